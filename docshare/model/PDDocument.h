// The shared document: its KDOC header, the views and the viewer it talks
// to, the page-offset table with the one page held in memory, the sharing
// and large-object tables with the temporary file they wait in, and the
// record and capture state of the recording.
#pragma once

#include "docshare/format/fonts/PDRuntimeFont.h"
#include "docshare/object/PDArray.h"
#include "docshare/object/PDDoc.h"
#include "docshare/model/PDCommands.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDObjStack.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/common/pdcommon/OXMemory.h"
#include "docshare/model/DvSessionCtrlContext.h"
#include "docshare/model/PDModelContext.h"
#include "docshare/model/PDAnimContext.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IPDApp;
class CPDAnimContext;
class CDvRemoteView;
class CFFSpace;
class CPDAnnotationPage;
class CPDArchive;
class CPDDataBlock;
class CPDFileArchive;
class CPDIDObject;
class CPDObjectTable;
class CPDView;
class CPDWbPage;
class CPDWbPageHeader;

class CDvZoomContext {
public:
    int32_t m_nOrgX = 0;
    int32_t m_nOrgY = 0;
    double m_zoomFactor = 1.0;
    int32_t m_lFitToWindow = -1;
};

// A page's zoom in one of the two views.
class CPDZoomContext {
public:
    int32_t m_nOrgX = 0;
    int32_t m_nOrgY = 0;
    float m_zoomFactor = 1.0f;
};

// Record and capture state of the header and of each page: the low nibble
// says recorded (2) or not (1), the high nibble captured (32) or not (16).
enum E_RVN2_RECORD_FLAG : uint32_t {
    E_RVN2_UN_READY = 0,
    E_RVN2_UN_RECORDED = 1,
    E_RVN2_RECORDED = 2,
    E_RVN2_UNCAPTURED = 16,
    E_RVN2_CPATUREd = 32,
};
constexpr uint32_t PD_RVN2_NEW_STATE = E_RVN2_CPATUREd | E_RVN2_UN_RECORDED;

// One announced page.
struct tagPDPageOffsetItem {
    // The header the session announced, owned; null for pages of a file.
    CPDWbPageHeader* pPageHeader = nullptr;
    // The shared data block that carries the page's content.
    DWORD dwEntityID = 0;
    uint8_t bReady = 0;
    uint16_t nPageNo = 0;
    tagPDURect16 rtPageFrame = {};
    // Offset of the page record in the page file; -1 not stored.
    int32_t dwPageOffset = 0;
    CPDZoomContext m_curPageZoomContext;
    CPDZoomContext m_focusPageZoomContext;
    uint8_t bDKXObject = 0;
    uint16_t nDKXDownloadRate = 0;
    uint8_t bCheckContainer = 0;
    uint32_t nRecorded = PD_RVN2_NEW_STATE;
};
typedef tagPDPageOffsetItem PDPageOffsetItem;

// A sharing table the session announced, waiting for the shared data block
// that carries it.
struct tagPDSharingObjectTableDataBlockItem {
    uint16_t nObjectTableID = 0;
    DWORD dwEntityID = 0;
    // The table has arrived and is stored.
    uint8_t bReady = 0;
};
typedef tagPDSharingObjectTableDataBlockItem PDSharingObjectTableDataBlockItem;

// A page's title; the text is owned by the entry.
struct tagPDPageTitleItem {
    wchar_t* lpszPageTitle;
    uint16_t nPageNo;
};
typedef tagPDPageTitleItem PDPageTitleItem;

// One information-text entry of the document.
struct tagPDInfoTextItem {
    uint8_t nIndex;
    uint32_t nStringID;
    uint32_t nTextID;
    uint16_t nPageNo;
};
typedef tagPDInfoTextItem PDInfoTextItem;

// The hidden slides of a document as the viewer sends them; the numbers
// belong to the record's user.
struct tagDVSlideStatusPdu {
    uint32_t nDocID;
    uint16_t nSlideCount;
    uint8_t nRecordProperty;
    uint16_t nRecordCount;
    uint16_t* pRecordUnits;
};

// Where one shape group's animation stands on a page (module heap).
struct tagPDAnimatingItem {
    // 1 produced by this side, 0 by the presenter.
    uint8_t bIsClient;
    // Already replayed.
    uint8_t bUsedFlag;
    uint32_t nPageNo;
    uint32_t dwAnimatingShapeGroupID;
    // All ones: no step.
    uint32_t nAnimatingStep;
    uint8_t nAction;
};
typedef tagPDAnimatingItem PDAnimatingItem;

struct tagPDAnimatingStatus {
    int32_t nPageNo;
    uint32_t dwAnimatingShapeGroupID;
    int32_t nAnimatingStep;
};
typedef tagPDAnimatingStatus PDAnimatingStatus;

// What an animation-event PDU asks (its Action, also of the record below,
// which the document sends as that PDU); the other actions are the page
// view's animation actions, played as they stand.
enum E_PD_ANIMPDU_ACTION : uint8_t {
    PD_ANIMPDU_ACTION_SHOWALLSHAPES = 8,
    // The page's animation back to its start.
    PD_ANIMPDU_ACTION_RESETPAGE = 9,
    // The group the page's next step plays, after a step.
    PD_ANIMPDU_ACTION_NEXTGROUP = 10,
    // A step its timer started.
    PD_ANIMPDU_ACTION_TIMERSTEP = 11,
    // One item of the presenter's animation state.
    PD_ANIMPDU_ACTION_ANIMATINGITEM = 12,
    // The page's animation steps replayed (or, with parameter 1 equal to
    // 13, its state saved).
    PD_ANIMPDU_ACTION_PAGESTEP = 13,
};

// What notice 10045 points at: one animation step for the views.
struct tagPDAnimationEventPDU {
    uint8_t Action;
    uint32_t PageID;
    uint32_t DocumentID;
    uint32_t ShapeGroupID;
    uint32_t Param;
    uint32_t Param1;
};

// Animation events of the recorded contexts: replay a context, send it to
// the server, drop it.
constexpr int PD_ANIM_EVENT_REPLAY = 133;
constexpr int PD_ANIM_EVENT_TO_SERVER = 134;
constexpr int PD_ANIM_EVENT_DROP = 135;

// Page numbers of the page being loaded and of the information page.
constexpr int PD_PAGE_LOADING = 65534;
constexpr int PD_PAGE_INFO = 65535;
// Document ids of the information and the quick-start documents.
constexpr DWORD PD_INFO_DOC_ID = 0x10000;
constexpr DWORD PD_QUICKSTART_DOC_ID = 0xffe0000;

// The shared document. Its files, one concern each (docshare/model):
//   PDDocument.cpp              construction, commands, header fields, what
//                               it tells and asks of its application and views
//   PDDocumentNavigation.cpp    the current and focus page and their zooms
//                               (ChangeCurrentPage), the navigation commands
//   PDDocumentSlides.cpp        the slide list, shown and hidden slides
//   PDDocumentTitles.cpp        page titles and information texts
//   PDDocumentPages.cpp         the page-offset table, the page file's pages
//   PDDocumentFile.cpp          document files read and written
//   PDDocumentTempFiles.cpp     the temporary page and shared-object files
//   PDDocumentShared.cpp        sharing and large-object tables, their objects
//   PDDocumentTables.cpp        the tables as a whole in archives and files
//   PDDocumentSharedData.cpp    shared-data blocks filed with pages and tables
//   PDDocumentAnnot.cpp         annotation pages, object edits, undo stacks
//   PDDocumentUndo.cpp          undo and redo applied
//   PDDocumentAnimation.cpp     what it keeps of its pages' animations
//   PDDocumentAnimReplay.cpp    animations replayed when a page is shown,
//                               the automatic animation
//   PDDocumentAnimSync.cpp      what it tells the others of its animations
//   PDDocumentRecord.cpp        recorded and captured state for a recording
//   PDObjectFactory.cpp         the objects it makes for records and texts
class CPDDocument : public CPDDoc {
public:
    // The application that shows the document; null in a program without
    // a viewer.
    explicit CPDDocument(IPDApp* pDvApp = nullptr);
    ~CPDDocument() override;

    uint8_t GetVersion() override { return m_pPDDocumentHeader ? m_pPDDocumentHeader->GetVersion() : 0; }
    uint8_t GetOriginalDocVersion() override
    {
        return m_pPDDocumentHeader ? m_pPDDocumentHeader->GetOriginalDocVersion() : 0;
    }
    void SetOriginalDocVersion(uint8_t nVersion)
    {
        if (m_pPDDocumentHeader)
            m_pPDDocumentHeader->SetOriginalDocVersion(nVersion);
    }

    // Commands of the viewer: a new document (the parameter is its id), the
    // reset, undo and redo, and PD_CMD_IGNORED_10129, _10313 and _10324 taken
    // without effect; false for the others.
    uint8_t HandleCommand(int nCmd, LPARAM lParam) override;
    // The document starts over on page 0 under the id; the views hear of it.
    void NewDocument(DWORD dwDocID);

    // Header fields; the offsets are -1 and the type empty without a header.
    const wchar_t* GetOriginalDocType() const override
    {
        return m_pPDDocumentHeader ? m_pPDDocumentHeader->GetOriginalDocType() : L"";
    }
    void SetOriginalDocType(const wchar_t* lpszType)
    {
        if (m_pPDDocumentHeader)
            m_pPDDocumentHeader->SetOriginalDocType(lpszType);
    }
    int32_t GetPageTableOffset() const { return m_pPDDocumentHeader ? m_pPDDocumentHeader->GetPageTableOffset() : -1; }
    void SetPageTableOffset(int32_t n)
    {
        if (m_pPDDocumentHeader)
            m_pPDDocumentHeader->SetPageTableOffset(n);
    }
    int32_t GetSharingObjectOffset() const
    {
        return m_pPDDocumentHeader ? m_pPDDocumentHeader->GetSharingObjectOffset() : -1;
    }
    void SetSharingObjectOffset(int32_t n)
    {
        if (m_pPDDocumentHeader)
            m_pPDDocumentHeader->SetSharingObjectOffset(n);
    }
    int32_t GetAnnotationObjectOffset() const
    {
        return m_pPDDocumentHeader ? m_pPDDocumentHeader->GetAnnotationObjectOffset() : -1;
    }
    void SetAnnotationObjectOffset(int32_t n)
    {
        if (m_pPDDocumentHeader)
            m_pPDDocumentHeader->SetAnnotationObjectOffset(n);
    }
    int32_t GetLargeObjectOffset() const
    {
        return m_pPDDocumentHeader ? m_pPDDocumentHeader->GetLargeObjectOffset() : -1;
    }
    void SetLargeObjectOffset(int32_t n)
    {
        if (m_pPDDocumentHeader)
            m_pPDDocumentHeader->SetLargeObjectOffset(n);
    }
    bool IsDocEmbedded() const { return GetLargeObjectOffset() != -1; }

    // Session control: presenter and rights, and the roster state the
    // network view mirrors.
    CDvSessionCtrlContext* GetSessionCtrlContext() { return &m_dvSessionCtrlContext; }
    bool CanDo(uint8_t bPresenterSide, uint32_t nRights) const
    {
        return m_dvSessionCtrlContext.CanDo(bPresenterSide, nRights);
    }
    void SetCanDo(uint8_t bPresenterSide, uint32_t nRights, uint8_t bEnable)
    {
        m_dvSessionCtrlContext.SetCanDo(bPresenterSide, nRights, bEnable);
    }
    bool IsPresenter() const { return m_dvSessionCtrlContext.IsPresenter(); }
    // Becoming presenter also turns the animations on.
    void SetPresenter(uint8_t bPresenter);
    // Both tell the views (10022) that the context changed.
    void UpdateSessionCtrlInfo();
    void HandleUpdateSessionCtrlInfo() { UpdateSessionCtrlInfo(); }
    void SetRosterState(int32_t lState);
    int32_t GetRosterState() const { return m_lRosterState; }

    // The information page (number 65535) made anew.
    void NewInfoPage();
    CPDWbPage* GetImportingPage() const { return m_pImportingPage; }
    void BeginImportFile() { m_bImporting = 1; }
    void EndImportPPTFile() { m_bImporting = 0; }
    void SetDocLoadingStatus(uint32_t nStatus) { m_nDocLoadingStatus = nStatus; }
    uint32_t GetDocLoadingStatus() const { return m_nDocLoadingStatus; }
    void SetOriginalFileName(const PDUTF16String& strName) { m_strOriginalFilleName = strName; }
    const PDUTF16String& GetOriginalFileName() const { return m_strOriginalFilleName; }
    bool IsBackgroundMode() const;
    // The application's fit mode, 0 without an application.
    int GetFit() const;
    void SetFit(int nFit);
    // False for null or the frame already held.
    bool ZpSetFrameSize(const tagPDRect* pFrame);
    // A quick-start property of the controls of a page (by control name,
    // null for the first control that has one; option of PDZpOption): the
    // page's answer, 0 when the page cannot be had.
    int ZpGetProperty(long nPageNo, const wchar_t* lpName, int eOption, void* pValue);
    int ZpSetProperty(long nPageNo, const wchar_t* lpName, int eOption, void* pValue);
    // Tells the application (10327) the new type.
    int HandleSetAppType(int nType);
    // Hands the information text to the current page, when there is one.
    void ReplaceInfoItem(uint8_t nItem, const wchar_t* lpszText, uint32_t nCharCount);
    // Traced; nothing goes to a clipboard. The current page, null without
    // pages or on the information page.
    CPDWbPage* ExportCurrentPageToClipboard();
    // A document keeps no thumbnail files of its own: traced (with pages)
    // as a step of the clean-up, nothing removed.
    void ClearAllThumbnailImageFile();
    // The first character of the name (when given) cleared; false.
    bool IsThumbnailImageFileExist(wchar_t* lpszName, int nPageNo);
    HDC SetStdDC(HDC hDC) { return hDC; }
    bool HasDKXEmbeddedObject() const { return false; }
    // What this module does not do: each answers true and changes nothing.
    bool GetLargeObjectInfo() { return true; }
    bool GetLargeObjectInfo(DWORD dwObjectID, PDUTF16String& strFileName);
    bool GetLargeObjectInfo(int nIndex, DWORD& dwObjectID, PDUTF16String& strFileName);
    bool SetLargeObjectInfo(DWORD dwObjectID, const PDUTF16String& strFileName);
    bool ClearAllTempFontFiles() { return true; }
    bool IsNormalZoomCurrentPage() const { return true; }
    bool StealDocment(CPDDocument* pFrom);
    bool OpenTempFileAsDoc(const wchar_t* lpszPathName);
    bool OpenFileAsInfoDoc(const wchar_t* lpszPathName);
    // And these do nothing: users, acknowledgements and session data are
    // the network view's, tags and rectangles the page's.
    void HandleUserJoin(DWORD dwUserID);
    void HandleUserLeft(DWORD dwUserID);
    void UpdateSessionDataToRemote() {}
    void ClearUserAckInfo() {}
    void ReplaceTagText(const wchar_t* lpszTagName, const wchar_t* lpszText);
    void CalculateObjectRect(CPDIDObject* pObject, tagPDRect* pRect);
    void OnWbViewChange(CPDView* pView);
    // The hooks around a page becoming current and leaving.
    void OnPageActive(CPDWbPage* pPage);
    void OnPageInactive(CPDWbPage* pPage);

    CPDDocumentHeader* GetPDDocumentHeader() { return m_pPDDocumentHeader; }
    // Takes ownership of the new header.
    void SetPDDocumentHeader(CPDDocumentHeader* pHeader);
    bool NewDocumentHeader();
    // All ones without a header; the setter does nothing without one.
    DWORD GetPageCount() const;
    void SetPageCount(DWORD nCount);

    // Views of the document by type; null when absent.
    CPDView* GetWbView() const;
    CPDView* GetSortView() const;
    CDvRemoteView* GetRemoteView() const;
    CPDView* GetCurrentView() const { return GetWbView(); }
    // The window of the whiteboard view (the application's page view); 0
    // without one.
    unsigned long GetCurrentViewWnd() const;
    // This module has no full-screen view: null.
    CPDView* GetFullScreenView() const { return nullptr; }
    // The network view's local user, 0 without one.
    DWORD GetUserId() const;
    bool IsSlideSort() const;
    // The whiteboard view's drawing tool back to none.
    void ResetDoc();

    // Annotation pages, object edits and their undo and redo
    // (PDDocumentAnnot.cpp).
    // False for a page already held or when the list cannot grow.
    bool AddAnnotationPage(CPDAnnotationPage* pPage);
    uint16_t GetAnnotationPageCount() const { return uint16_t(m_aAnnotationPages.GetCount()); }
    CPDAnnotationPage* GetAnnotationPageAt(int nIndex) const;
    // The first annotation page of the page number; null when none.
    CPDAnnotationPage* GetAnnotationPage(DWORD dwPageNo) const;
    CPDAnnotationPage* FindAnnotationPage(DWORD dwPageNo) const { return GetAnnotationPage(dwPageNo); }
    CPDAnnotationPage* GetCurrentAnnotationPage();
    bool ClearAllAnnotationPages();
    // 1 when added (at once for page -1), 0 without an annotation page; the
    // annotation page owns the object afterwards.
    int AddObjectToPage(int nPageNo, CPDIDObject* pObject);
    // Adds the object to the focus page with an undo entry; its id.
    DWORD AddAnnotationObject(CPDIDObject* pObject);
    // Deletes the object from the annotation page of the page number; 0
    // without one.
    int RemoveObject(int nPageNo, CPDIDObject* pObject);
    void HandleDeleteObject(int nPageNo, CPDIDObject* pObject);
    void ClearMyDrawing(int nPageNo);
    void ClearDrawing(int nPageNo);
    void ClearAllDrawing();
    bool ClearAllAnnotations(int nPageNo);
    void ClearAllPointers();
    void DeleteLocalPointer();
    uint8_t IsExistAnnotationOnCurrentPage(uint8_t nType);

    bool CanUndo() const { return m_undoStack.GetCount() > 0; }
    bool CanRedo() const { return m_redoStack.GetCount() > 0; }
    // The object's owner and record go into the entry; at most ten undo
    // entries are kept, the oldest dropped.
    void PushToUndoStack(PDObjAction nAction, int nPageNo, CPDIDObject* pObject);
    void PushToRedoStack(PDObjAction nAction, int nPageNo, CPDIDObject* pObject);
    // False when empty or the top entry is null (it is removed); the object
    // recreated from the record is the caller's (null when it does not read).
    bool PopFromUndoStack(PDObjAction& nAction, int& nPageNo, CPDIDObject*& pObject);
    bool PopFromRedoStack(PDObjAction& nAction, int& nPageNo, CPDIDObject*& pObject);
    void ClearUndoStack() { m_undoStack.RemoveAll(); }
    void ClearRedoStack() { m_redoStack.RemoveAll(); }
    void PushPageRotationToUndoStack(int nPageNo, int nDegree);
    void Undo();
    void Redo();

    // Document files (PDDocumentFile.cpp). Load is false only for a null
    // path or a file that cannot be opened; a damaged file is read as far
    // as its offsets lead.
    using CPDDoc::OpenFile;
    bool Load(const wchar_t* lpszPathName);
    // Load, then the pages announced; false when Load fails.
    bool OpenFile(const wchar_t* lpszPathName);
    bool LoadAllPagesData(CPDArchive& ar);
    bool LoadAllShareObjectsData(CPDArchive& ar);
    // Save type bit 1: the version-13 layout; bit 16: the document takes the
    // second path as its own. 0 when refused or the file cannot be had.
    uint8_t Save(const wchar_t* lpszPathName, uint8_t nSaveType, const wchar_t* lpszPathName2);
    uint8_t SaveAs(const wchar_t* lpszPathName);
    bool SaveAsOriginal(const wchar_t* lpszPathName);
    // The page records after the position.
    bool SaveAllPagesData(CPDArchive& ar);
    bool SaveAllShareObjectsData(CPDArchive& ar);
    // The version-13 encodings; aOffsets gets each page's offset from the
    // page table (-1 for a page without a record).
    bool SaveAllPageByEaly(CPDArchive& ar, std::vector<int32_t>& aOffsets);
    bool SaveAllShareObjectsByEarly(CPDArchive& ar);
    // A new last page, made the importing page (owned by the document).
    CPDWbPage* NewPage();
    // A previous importing page is saved first when modified, and deleted.
    void SetImportingPage(CPDWbPage* pPage);
    // A modified importing page appended to the page file, then deleted;
    // false only when it could not be stored.
    bool SaveImportingPage();

    // Application type: 1 presentation, 2 document view, 3 whiteboard.
    int GetAppType() const { return m_nAppType; }
    int OnSetAppType(int nType);
    bool IsPresentation() const { return m_nAppType == 1; }
    bool IsDocView() const { return m_nAppType == 2; }
    bool IsWhiteBoard() const { return m_nAppType == 3; }

    // The page in memory, null when none is loaded; with none and this
    // being the application's information document, the information page.
    CPDWbPage* GetCurrentPage();
    IPDPageContext* GetCurrentPageContext() override;
    // The current page's number; -2 without a page or without its header.
    int GetCurrentPageNo() override;
    CPDWbPage* GetWorkingPage() const { return m_pWorkingPage; }
    void SetWorkingPage(CPDWbPage* pPage) { m_pWorkingPage = pPage; }
    CPDWbPage* GetInfoPage() const { return m_pInfoPage; }

    double GetDocZoomFactor() const { return m_ZoomContext.m_zoomFactor; }
    // Negative factors are ignored; the zoom stays within 0.25 ... 4.0.
    void SetDocZoomFactor(double factor)
    {
        if (factor < 0)
            return;
        m_ZoomContext.m_zoomFactor = factor < 0.25 ? 0.25 : (factor > 4.0 ? 4.0 : factor);
    }
    int GetDocFitMode() const { return m_ZoomContext.m_lFitToWindow; }

    // Document zoom: notices 10023 to the views; 1.
    int OnDocZoomContextChanged();
    void SynchronizeViewport(int nPageNo, int32_t nOrgX, int32_t nOrgY, double factor);
    int HandleDocZoomIn();
    int HandleDocZoomOut();
    // Page zoom of the current and the focus position; each pulls the
    // other along while synchronised.
    void ChangeCurrentPageZoom(int nPageNo, float factor);
    void ChangeFocusPageZoom(int nPageNo, float factor);
    void SynchronizeZoomCurrentWithFocus(int nPageNo);
    void SynchronizeZoomFocusWithCurrent(int nPageNo);
    int HandleChangeFocusZoomCmd(int nPageNo, int nCmd);

    // The shown (current) page and the presenter's (focus) page. A change
    // of the current page keeps the replay time it came at
    // (PDRandomDraw.h), which seeds the random choices of what it shows.
    void ChangeCurrentPage(int nPageNo, uint8_t bAnimate);
    uint32_t GetPageShownSince() const { return m_dwPageShownSince; }
    void ChangeFocusPage(int nPageNo);
    void SynchronizeFocusWithCurrent();
    void SynchronizeCurrentWithFocus();
    // The page a navigation command leads to from nFrom; -1 for commands
    // it does not know.
    int CalcNewPagePos(int nFrom, int nCmd, int nParam);
    int HandleChangeFocusCmd(int nCmd, int nParam);
    int HandleChangeCurrentCmd(int nCmd, int nParam);
    void ChangeCurrentPageInBackground(uint32_t nParam);

    // The slide list: one entry per page, 1 shown, 0 hidden.
    void IntializeSlieStatus();
    // One shown entry per page and no slide counted yet.
    void ResetSlideList();
    bool SetDestSlideStatus(int nSlide, uint32_t nStatus);
    bool SetAllSlideToActive(int nCount);
    bool SetAllSlideToHide(int nCount);
    bool SetSlideStatus(int nSlideCount, const uint16_t* pSlides, int nCount, uint32_t nStatus);
    bool ClearAllSlideStatus();
    // The hidden slides in a new array of the record (the caller's).
    bool GetAllSlideStatus(tagDVSlideStatusPdu* pRecord);
    bool IsPageHidden(int nPageNo) const;
    bool HasHideSlides() const;
    bool IsCanSendSlideStatus() const;
    int GetTheFirstShowSlide() const;
    int GetTheLastShowSlide() const;
    int GetNextShowSlide(int nPageNo) const;
    int GetPrevShowSlide(int nPageNo) const;
    bool IsPPTType() const;
    int GetActivePageCount() const;
    int GetLastActivePage();
    uint32_t GetActivePageNo(int nPosition) const;
    int GetThumbnailPageNo(int nPageNo) const;
    int FindNextActivePage(int nPageNo);
    // Whether the current page can move on (or back) by slide or by step.
    uint8_t CanSwitchPage(uint8_t bNext);
    int GetSlideStatusCount() const { return int(m_aSlideStatus.size()); }
    void EndImportFile();

    // Animating items: per page, where each shape group's animation stands.
    bool AddAnimatingItem(tagPDAnimatingItem* pItem);
    bool InsertAnimatingItem(tagPDAnimatingItem* pItem);
    uint16_t GetAnimatingItemCount() const { return uint16_t(m_aAnimatingItem.size()); }
    uint16_t GetAnimatingItemCount(int nPageNo, uint8_t bIsClient) const;
    tagPDAnimatingItem* GetAnimatingItemAt(int nIndex) const;
    bool IsExistAnimatingItem(int nPageNo) const;
    bool ExistNullAnimatingItem() const;
    bool SetAnimatingItemAction(int nPageNo, uint8_t nAction);
    int DeleteAnimatingItemByID(int nPageNo, uint32_t dwGroupID, uint8_t bIsClient);
    int DeleteAnimatingItem(int nPageNo, uint8_t bDelete, uint8_t bIsClient);
    bool ClearAllAnimatingItems();
    void SaveCurrentPageAnimatingStatus(int nPageNo);
    bool IsUsedAnimationSetp(int nPageNo);
    void HandleAnimationPDU(int nPageNo, uint32_t dwGroupID, uint32_t nStep, uint8_t nAction, uint8_t bUsed,
                            uint8_t bIsClient);
    void SetAnimatingItem(int nPageNo, uint32_t dwGroupID, uint32_t nStep, uint8_t nAction, uint8_t bUsed,
                          uint8_t bIsClient);
    // Replays on the page being shown what arrived for it while it was not.
    void HandleAnimatingStep(int nPageNo);

    void SetAnimatingStatus(int nPageNo, uint32_t dwGroupID, int32_t nStep);
    tagPDAnimatingStatus* GetAnimatingStatus(int nPageNo) const;
    void ClearAnimatingStatus();

    // Animation contexts: at most one per page number, owned copies.
    void SetAnimContext(const CPDAnimContext* pContext, int nPageNo);
    CPDAnimContext* GetAnimContext(int nPageNo) const;
    bool IsThisPageExistForAnim(int nPageNo) const { return GetAnimContext(nPageNo) != nullptr; }
    bool ClearAllAnimatingItems(int nPageNo);
    void ClearAnimContexts();
    void ClearAnimationContext();
    void OnAnimEventReceive(int nPageNo, int nEvent, const CPDAnimContext* pContext, LPARAM lParam,
                            uint8_t bFromServer);
    bool IsNotPlayedPage(int nPageNo) const;
    // The animation events a page's timeline took since the page was last
    // shown, each with its record's time: a timeline made later (the page
    // read once its content came, or read again) plays them first, each as
    // at its time (CPDWbPage::PlayAnimEvents). Null when there are none.
    struct tagPDAnimEventRecord {
        int nEvent = 0;
        std::unique_ptr<CPDAnimContext> pContext;
        LPARAM lParam = 0;
        uint32_t dwTime = 0;
    };
    const std::vector<tagPDAnimEventRecord>* GetAnimEvents(int nPageNo) const;
    // The page's animation starts over: its events are forgotten and its
    // timeline, when the page is loaded, goes back to before any effect
    // played; as when the page is shown anew, or its animations are
    // cleared in the view.
    void RestartPageAnimation(int nPageNo);

    // Plays the rest of the current slide out at once and asks the view for
    // the next (or previous) page; false.
    bool PlayAllContentofNextSlide(uint8_t bNext, CPDView* pView);
    // Notice 10045 to the views with the step.
    void SendAnimatingCommand(int nPageNo, uint32_t dwGroupID, uint32_t nStep, uint8_t nAction);
    // The presenter's side brings the others up to date through the network
    // view: an animation event for the views (10046); every stored context
    // (replayed by the others, and sent on to the server); where each
    // animating item stands (action 12); the sync flag for the server and
    // the current page (action 13, Param1 13 and 0). Nothing without a
    // network view, and the re-sending ones only once items were updated.
    void OnAnimEventSend(int nPageNo, uint8_t nEvent, const CPDAnimContext* pContext, uint32_t nParam);
    void SyncCurrentXPAnimationToRemote();
    void SyncCurrentAnimationStausToRemote();
    void SendSyncFlageToServer();
    void SendSyncCurrentPduToRemote();
    bool IsShowAnimation() const;
    // Passes the remaining advance to the application.
    void AdjustAdvanceRemaining(uint32_t nRemaining);
    // The focus page's automatic animation: its length in milliseconds (0
    // without a focus page), started on a view (in the background without
    // showing it) and stopped.
    // Tells the focus page that the view goes to (1) or leaves full screen.
    void FullScreenNotify(uint8_t bToFullScreen);
    uint32_t GetAutoAnimationDuration(uint8_t bInitial);
    void StartAutoAnimation(void* pView, uint32_t nDuration, uint8_t bInBackground);
    void StopAutoAnimation();

    // Page titles: the last vertical tab of the caller's text becomes "-"
    // and a copy is stored; a text the caller cannot have changed gets the
    // "-" in the copy only. A null text stores an entry without text, which
    // GetPageTitle passes over.
    bool AddPageTitle(int nPageNo, wchar_t* lpszTitle);
    bool AddPageTitle(int nPageNo, const wchar_t* lpszTitle);
    const wchar_t* GetPageTitle(int nPageNo) const;
    bool ClearAllPageTitles();

    bool AddInfoTextItem(const tagPDInfoTextItem& item);
    uint16_t GetInfoTextItemCount() const { return uint16_t(m_aInfoTextItems.size()); }
    const tagPDInfoTextItem* GetInfoTextItemAt(int nIndex) const;
    const tagPDInfoTextItem* GetInfoTextItemByIndex(uint8_t nIndex) const;
    bool ClearAllInfoTextItems();

    // Loading pages: one page object is held in memory, the others are
    // records of the page file or are requested from the session.
    // The page made current; null beyond the page count or when the page
    // file cannot be opened.
    CPDWbPage* LoadPage(int nPageNo, uint8_t bThumbnail);
    CPDWbPage* GetPage(int nPageNo, uint8_t bThumbnail);
    CPDWbPage* GetFocusPage();
    // Makes the page (owned by the document from now on) the current and
    // working page; the old one is deleted.
    void SetCurrentPage(CPDWbPage* pPage, uint8_t bThumbnail);
    // The focus page's frame from 0, 0; a portrait letter page without one.
    tagPDRect GetFocusPageRect();
    // The header of the page's stored record, owned by the caller; null
    // when the page has none.
    CPDWbPageHeader* LoadPageHeader(int nPageNo);
    // 65535 for a page beyond the count or without a stored record.
    uint16_t GetPageRotationDegreeByPageID(int nPageNo);
    bool SetPageRotationDegreeByPageID(int nPageNo, int nDegree);
    // Objects of the page, or of the working page for null.
    DWORD AddObject(CPDIDObject* pObject, DWORD dwObjectSet, uint8_t bGlobal, CPDWbPage* pPage);
    CPDIDObject* GetObjectByID(DWORD dwObjectID, CPDWbPage* pPage);
    bool DeleteObjectByID(DWORD dwObjectID, CPDWbPage* pPage);

    // The page file: the block (a page record) appended to the chain, its
    // offset kept in the page's entry; false when it is not stored, with
    // *pbNotKept set when the block read but the page file could not take
    // it (not the data's fault).
    bool SavePageContentDataBlock(CPDDataBlock* pBlock, int nPageNo, bool* pbNotKept = nullptr);
    // The page's stored record as a new block (next offset -1); null when
    // the page has none.
    CPDDataBlock* GetPageContentDataBlock(int nPageNo);

    // Shared data: files an arrived block with its waiting page or sharing
    // table and refreshes the views; 1 when filed.
    uint8_t UpdateSharedDataBlock(DWORD dwEntityID, OXMemHandle hMem);
    bool AddSharingObjectTableDataBlockItem(tagPDSharingObjectTableDataBlockItem* pItem);
    uint16_t GetSharingObjectTableDataBlockItemCount() const
    {
        return static_cast<uint16_t>(m_aSharingObjectTableDataBlockItems.GetCount());
    }
    tagPDSharingObjectTableDataBlockItem* GetSharingObjectTableDataBlockItemAt(int nIndex) const;
    tagPDSharingObjectTableDataBlockItem* GetSharingObjectTableDataBlockItem(uint16_t nTableID) const;
    DWORD GetSharingObjectTableDataBlockItemEntityID(uint16_t nTableID) const;
    bool IsSharingObjectTableDataBlockExist(uint16_t nTableID, DWORD dwEntityID) const;
    bool IsSharingObjectTableDataBlockReady(uint16_t nTableID, DWORD dwEntityID) const;
    // True when no table is waiting.
    bool IsSharingObjectTableDataBlockReady() const;
    bool IsHoldOnCBServer(uint16_t nTableID) const;
    bool ClearAllSharingObjectTableDataBlockItems();
    bool BelongToCurrentPage(DWORD dwEntityID) const;
    bool BelongToFocusPage(DWORD dwEntityID) const;
    // What waits for the block: the number of the page whose content it is,
    // -1 for a sharing table (the objects the pages share), -2 nothing.
    int WaitingForSharedDataBlock(DWORD dwEntityID) const;
    void ClearCommSharedData();
    void ClearAllCommSharedData();
    CPDRuntimeFont& GetRuntimeFont() { return m_oRuntimeFont; }
    // The document's font space, made on first use (with its cache data
    // initialised); null when it cannot be made.
    CFFSpace* GetFFSpace();
    CFFSpace* GetFFSpaceIfAny() const { return m_pFFSpace; }
    // The font space's cache data; false without a font space.
    bool IntialCacheData();
    // Releases the font space's kit fonts and glyph cache between uses.
    bool ClearUpCacheData();
    // Merges the shared font once it merges (one that does not is tried
    // again by the next call); true.
    bool MergeFontByID(DWORD dwFontObjectID);
    // Merges every font of the sharing tables, stopping at the first that
    // fails; true when there is nothing to merge.
    bool MergeFontForConvert();

    // The page-offset table.
    bool AddPageOffsetItem(tagPDPageOffsetItem* pItem);
    uint16_t GetPageOffsetItemCount() const { return static_cast<uint16_t>(m_aPageOffsetItems.GetCount()); }
    tagPDPageOffsetItem* GetPageOffsetItemAt(int nIndex) const;
    tagPDPageOffsetItem* GetPageOffsetItem(int nPageNo) const;
    bool IsPageOffsetItemExist(int nPageNo) const { return GetPageOffsetItem(nPageNo) != nullptr; }
    int32_t GetPageOffset(int nPageNo) const;
    bool SetPageOffset(int nPageNo, int32_t nOffset);
    bool ClearAllPageOffsetItems();
    bool IsPageReady(int nPageNo) const;
    bool IsFocusPageReady() const { return IsPageReady(m_nFocusPagePos); }
    bool IsPageDataBlockReady(DWORD dwEntityID) const;
    bool IsPageDataBlockExist(int nPageNo, DWORD dwEntityID) const;
    CPDZoomContext* GetCurrentPageZoomContext(int nPageNo);
    CPDZoomContext* GetFocusPageZoomContext(int nPageNo);
    bool IsCurrentPageIsDKXObjectPage() const;
    // The fit mode from the first page's frame: 1 landscape, 2 otherwise.
    bool SetFitToWindowByFirstPage(bool bUpdate);

    // Sharing tables (global objects) and large-object tables.
    bool AddSharingObjectTable(CPDObjectTable* pTable);
    uint16_t GetSharingObjectTableCount() const
    {
        return static_cast<uint16_t>(m_aSharingObjectTables.GetCount());
    }
    CPDObjectTable* GetSharingObjectTableAt(int nIndex) const;
    bool IsSharingObjectTableExisting(CPDObjectTable* pTable) const;
    bool ClearAllSharingObjectTables();
    CPDObjectTable* GetObjectTableAvailable() const { return m_pObjectTableAvailable; }
    void SetObjectTableAvailable(CPDObjectTable* pTable);
    CPDObjectTable* NewObjectTableAvailable();
    // Closes the open sharing table into the shared-object file; false when
    // the file cannot be had.
    bool DumpObjectTableAvailable();
    // A received table, filed behind the others; 0 for null, a known id or
    // a file that cannot be had.
    int SetRefSharingObjectTable(CPDObjectTable* pTable);
    CPDIDObject* IsSharingObjectSaved(DWORD dwObjectID) const;
    CPDIDObject* IsSharingObjectCached(DWORD dwObjectID, int32_t& nOffset) const;
    void SetSharingObject(DWORD dwObjectID, CPDIDObject* pObject);
    // The object read from the shared-object file, owned by the caller; null
    // for offset -1, an empty file or a table the file does not hold.
    CPDIDObject* ReadSharingObject(DWORD dwObjectID, int32_t nOffset);
    CPDIDObject* GetSharingObjectByID(DWORD dwObjectID) override;
    CPDIDObject* CreateTextObject() override;
    // Through CPDObjectFactory::CreateObject with this document.
    CPDIDObject* CreateObjectFromArchive(CPDArchive& arFile, uint8_t nReadPolicy, IPDPageContext* pPage) override;

    bool AddLargeObjectTable(CPDObjectTable* pTable);
    uint16_t GetLargeObjectTableCount() const { return static_cast<uint16_t>(m_aLargeObjectTables.GetCount()); }
    CPDObjectTable* GetLargeObjectTableAt(int nIndex) const;
    bool ClearAllLargeObjectTables();
    CPDObjectTable* GetLargeObjectTableAvailable() const { return m_pLargeObjectTableAvailable; }
    void SetLargeObjectTableAvailable(CPDObjectTable* pTable);
    CPDObjectTable* NewLargeObjectTableAvailable();
    bool HasLargeObject() const { return m_pLargeObjectTableAvailable || m_aLargeObjectTables.GetCount() > 0; }
    CPDIDObject* GetLargeObjectByID(DWORD dwObjectID, int* pFind = nullptr);

    // The tables as a whole. Closes the open table, then writes each table
    // not written before; the number written.
    int DumpShareTableOfPage(CPDArchive& ar);
    // Each table of the list is filed (known ids are deleted); the list
    // ends empty.
    bool SetAllRefSharingObjectTables(CPDArrayBase<CPDObjectTable*, 16>& aTables);
    // The shared-object file written anew with the caller's tables.
    bool SetAllSharingObjectTables(CPDArrayBase<CPDObjectTable*, 16>& aTables);
    // New tables read in full from the shared-object file, appended to the
    // list (the caller's): all, or those the page header refers to.
    bool GetAllSharingObjectTables(CPDArrayBase<CPDObjectTable*, 16>& aTables);
    bool GetAllRefSharingObjectTables(CPDArrayBase<CPDObjectTable*, 16>& aTables, const CPDWbPageHeader* pHeader);
    // The referred tables no ready block carries, as new blocks of this
    // document with their table ids.
    bool GetAllRefSharingObjectTableDataBlocks(CPDArrayBase<CPDDataBlock*, 16>& aBlocks,
                                               CPDArrayBase<uint16_t, 16>& aTableIDs, const CPDWbPageHeader* pHeader);
    // The sharing tables' indexes from a document archive (at the header's
    // sharing-object offset), appended, or from the shared-object file in
    // place of those held; the count read.
    int LoadAllSharingObjectTables(CPDArchive& ar);
    int ResetAllSharingObjectTables();
    bool LoadAllLargeObjectsData(CPDArchive& ar);
    // True when any table was written.
    bool SaveAllLargeObjectsData(CPDArchive& ar);
    // Refers the page's header to the sharing tables holding a font the
    // subset uses on the page; false when the shared-object file cannot be
    // opened.
    bool SetRefObjectTablesOfFont(const CPDWordArray& aSubset, CPDWbPage* pPage);

    // The two temporary files: shared objects and pages.
    const std::string& GetTempFileName() const { return m_strTempFilename; }
    const std::string& GetTempPgxFileName() const { return m_strTempPgxFilename; }
    bool IsTempFileExist() const;
    bool IsTempPgxFileExist() const;
    bool IsTempFileEmpty() const;
    bool IsTempPgxFileEmpty() const;
    void DeleteTempFile();
    void DeleteTempPgxFile();

    // Record and capture state for the recording.
    bool RvnIsDocHeaderRecorded() const { return (m_nRvnIsDocHeaderRecorded & E_RVN2_RECORDED) != 0; }
    void RvnSetDocHeaderRecordedFlag(bool bRecorded);
    bool RvnIsDocHeaderCaptured() const { return (m_nRvnIsDocHeaderRecorded & E_RVN2_CPATUREd) != 0; }
    void RvnSetDocHeaderCapturedFlag(bool bCaptured);
    bool RvnIsPageRecorded(int nPageNo) const;
    void RvnSetPageRecordedFlag(int nPageNo, bool bRecorded);
    bool RvnIsPageCaptured(int nPageNo) const;
    void RvnSetPageCapturedFlag(int nPageNo, bool bCaptured);
    void RvnSetDocRecordedFlag(bool bRecorded);
    void RvnSetDocCapturedFlag(bool bCaptured);
    bool RvnIsDocRecorded() const;
    bool RvnIsDocCaptured() const;
    bool RvnRecordDocHeader(DWORD dwDocID, CDvRemoteView* pRemoteView, uint8_t bTOC);
    bool RvnRecordLargeObject() { return true; }
    // pPage: {document id, page number}.
    bool RvnRecordPage(const DWORD* pPage, CDvRemoteView* pRemoteView, uint8_t bTOC);
    bool RvnRecordDocument(CDvRemoteView* pRemoteView, int nPageNo, uint8_t bTOC);
    bool RvnRecordDocument(CDvRemoteView* pRemoteView, uint8_t bTOC);

    uint8_t m_bFromSwitchDoc = 0;
    uint8_t m_bImporting = 0;
    uint8_t m_bEnableAnimation = 1;
    int32_t m_lRosterState = 3;
    uint32_t m_nDocLoadingStatus = 0;
    PDUTF16String m_strOriginalFilleName;
    tagPDRect m_rcZpFrame = {0, 0, 0, 0};
    CDvSessionCtrlContext m_dvSessionCtrlContext;
    int m_nCurPagePos = -1;
    int m_nFocusPagePos = -1;
    uint32_t m_dwPageShownSince = 0;
    int32_t m_bSynchronize = 1;
    CDvZoomContext m_ZoomContext;
    CDvZoomContext m_SaveZoomContext;
    int m_nAppType = 2;
    CPDWbPage* m_pInfoPage = nullptr;
    CPDDocumentHeader* m_pPDDocumentHeader;
    CPDWbPage* m_pCurrentPage = nullptr;
    CPDWbPage* m_pImportingPage = nullptr;
    CPDWbPage* m_pWorkingPage = nullptr;
    uint8_t m_bOpenedByMe = 1;
    int m_nRefreshPage = -1;
    int m_nLastSlideViewed = 0;
    uint32_t m_nRvnIsDocHeaderRecorded = PD_RVN2_NEW_STATE;
    uint16_t m_sharingTableID = 0;
    CPDZoomContext cCurrentZoomContext;
    CPDZoomContext cFocusZoomContext;
    std::vector<uint32_t> m_aSlideStatus;
    std::vector<int> m_aActivePageList;
    int m_nActivePageCount = 0;
    int m_nHidePageCount = 0;
    std::vector<tagPDPageTitleItem> m_aPageTitlesItem;
    // The pages carry names.
    uint8_t m_bSlideName = 0;
    std::vector<tagPDInfoTextItem> m_aInfoTextItems;
    std::vector<tagPDAnimatingItem*> m_aAnimatingItem;
    std::vector<tagPDAnimatingStatus> m_aAnimatingStatus;
    tagPDAnimatingItem mCurrentPageAnimatingStatus = {};
    std::vector<CPDAnimContext*> m_aAnimContexts;
    std::vector<int> m_aNoPlayedPageNo;
    std::map<int, std::vector<tagPDAnimEventRecord>> m_aAnimEvents;
    uint8_t m_bIsSync = 0;
    uint32_t m_nTriggerType = 0;
    // The job (a print or conversion the host runs) the document belongs to.
    DWORD m_dwJobID = 0;
    // Opened from a file handed over before the meeting (a course material,
    // an agenda file).
    uint8_t m_bPreDownloaded = 0;
    // Course-material bits of the opening: 0x2 a course material shared with
    // the others (its header says so), 0x4 one opened in place of a
    // download (its pages are counted as they arrive, and it is not
    // announced again).
    uint32_t m_dwCourseMaterial = 0;
    // Shared by a panelist who neither presents nor hosts.
    uint8_t m_bOpenedByPanelist = 0;
    // Held for the viewer: a WMF opened, a course being cleared.
    uint8_t m_bOpenWMF = 0;
    uint8_t m_bInClearCourse = 0;
    uint8_t m_bNAVReady = 0;
    PDUTF16String m_strDocTypeX;
    // The page, owner node and id of the active object.
    int m_nActObjPagePos = 0;
    uint32_t m_dwActObjNodeId = 0;
    uint32_t m_dwActObjId = 0;
    uint8_t m_bNativeInfoDoc = 1;
    // The next object indexes.
    uint32_t m_dwGlobalObjectIndex = 0;
    uint32_t m_dwLocalObjectIndex = 0;
    // Loaded from a local file.
    int32_t m_bIsLocalFile = 0;
    // The font resource's handle.
    void* m_hPfr = nullptr;
    // Thumbnails in use; the document's end clears it.
    int32_t m_bThumbnail = 0;
    // All the document's data is here.
    uint8_t m_bIsDocDataReady = 0;
    CPDArrayBase<CPDAnnotationPage*, 16> m_aAnnotationPages;
    CPDObjStack m_undoStack;
    CPDObjStack m_redoStack;

protected:
    void Destroy();
    // A copy of the text with the page number; bMarkCopy: its last vertical
    // tab shown as "-".
    bool StorePageTitle(int nPageNo, const wchar_t* lpszTitle, bool bMarkCopy);
    // Undo and redo alike: the entry popped from one stack is applied and
    // its reverse pushed on the other.
    void ApplyEntry(CPDObjStack& oFrom, CPDObjStack& oTo, bool bUndo);
    bool PushEntry(CPDObjStack& oStack, PDObjAction nAction, int nPageNo, CPDIDObject* pObject);
    bool PopEntry(CPDObjStack& oStack, PDObjAction& nAction, int& nPageNo, CPDIDObject*& pObject);
    // Every page and sharing table has arrived, or the local side opened the
    // document.
    bool IsCompleteForSave() const;
    // The annotation pages behind the sections, each page header pointed at
    // its page's annotations; true when any was written.
    bool SaveAnnotationPages(CPDArchive& ar, int32_t nPageTable, const std::vector<int32_t>* pOffsets,
                             uint8_t nPolicy);
    // The importing page deleted; objects without a page go to the current
    // page again.
    void DropImportingPage();
    // A temporary file opened into the archive; false when it cannot be had.
    bool OpenTempArchive(const std::string& strPath, CPDFileArchive& ar) const;
    // One page record (header and body) from the position of one archive to
    // nTo of the other, its annotation offset cleared on request.
    bool CopyPageRecord(CPDArchive& from, CPDArchive& to, int32_t nTo, bool bNoAnnotations, CPDWbPageHeader& oHeader);
    // One table record from nFrom to nTo; its next-table offset in nNext.
    bool CopyTableRecord(CPDArchive& from, int32_t nFrom, CPDArchive& to, int32_t nTo, int32_t& nNext);
    void InitTempFileNames();
    // Opens a temporary file for reading and writing, created when absent
    // (0600, never through a link); -1 when it cannot be had.
    int OpenTempFile(const std::string& strPath) const;
    // Writes the table at the end of the shared-object file and links the
    // last table of the file's chain to it, the chain walked over nBefore
    // tables at most; false when the file cannot be had.
    bool AppendTableRecord(CPDObjectTable& oTable, size_t nBefore);
    // Where the page's record starts in the page file; -1 when it has none
    // (not announced, not arrived, or never stored).
    int32_t GetStoredPageOffset(int nPageNo) const;
    // Opens the page file on the page's stored record and reads its header;
    // the record's offset, or -1 when the page has none.
    int32_t OpenPageRecord(int nPageNo, CPDFileArchive& ar, CPDWbPageHeader& oHeader);
    // Attaches the page file; false when it cannot be had.
    bool OpenPageFile(CPDFileArchive& ar);
    // Where a table record of the shared-object file starts, with the
    // table's id.
    struct TableRecord {
        uint16_t nTableID;
        int32_t nOffset;
    };
    // The table records the shared-object file's chain gives from its
    // start, at most nMost of them.
    std::vector<TableRecord> WalkSharedTables(CPDArchive& ar, size_t nMost);
    // The shared-object file when it has content; null otherwise.
    CPDFileArchive* OpenSharedObjectFile();
    // A table with its objects read from the archive at the offset.
    CPDObjectTable* ReadSharedTableAt(CPDArchive& ar, int32_t nOffset);
    bool ReadSharedTables(CPDArrayBase<CPDObjectTable*, 16>& aTables, const CPDWbPageHeader* pHeader);
    // Appends the index-only tables of the chain starting at nBase; stops on
    // a loop or a damaged table; the count appended.
    int ReadTableIndexChain(CPDArchive& ar, int32_t nBase);
    // The type of an object of the shared-object file (its tables as
    // aRecords gives them) from its header; 0 when it is not there.
    uint16_t SharedObjectType(CPDArchive& ar, const std::vector<TableRecord>& aRecords, uint16_t nTableID,
                              int32_t nObjectOffset);
    // The entity is the page's content or a sharing table it refers to.
    bool IsEntityOfPage(int nPageNo, DWORD dwEntityID) const;
    // Changes the header of the stored record at the offset in place: its
    // next offset when pNext is given, its rotation when pDegree is; false
    // when the header does not read or would change its size.
    bool RewritePageRecordHeader(CPDArchive& ar, int32_t nOffset, const int32_t* pNext, const int* pDegree);

    CPDArrayBase<tagPDPageOffsetItem*, 16> m_aPageOffsetItems;
    // The first annotation page of each page number, beside
    // m_aAnnotationPages, ordered by number (the pages' numbers never
    // change).
    std::vector<std::pair<DWORD, CPDAnnotationPage*>> m_aAnnotationPagesByNo;
    CPDArrayBase<CPDObjectTable*, 16> m_aSharingObjectTables;
    CPDObjectTable* m_pObjectTableAvailable = nullptr;
    CPDArrayBase<CPDObjectTable*, 16> m_aLargeObjectTables;
    CPDObjectTable* m_pLargeObjectTableAvailable = nullptr;
    std::string m_strTempFilename;
    std::string m_strTempPgxFilename;
    CPDArrayBase<tagPDSharingObjectTableDataBlockItem*, 16> m_aSharingObjectTableDataBlockItems;
    CPDRuntimeFont m_oRuntimeFont;
    CFFSpace* m_pFFSpace = nullptr;
    // The fonts merged into the runtime font.
    std::vector<DWORD> m_aFontSetuppedID;
};

// The start of a document's temporary file names in the folder: the
// document id and the process id in decimal, kept apart, then the stamp.
std::string PDTempFileNameStem(const std::string& strDir, DWORD dwDocID, int nPid, const char* lpszStamp);

// The shared document: its KDOC header, the views and the viewer it talks
// to, the page-offset table with the one page held in memory, the sharing
// and large-object tables with the temporary file they wait in, and the
// record and capture state of the recording.
#pragma once

#include "docshare/model/PDArray.h"
#include "docshare/model/PDDoc.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDWbPageHeader.h"

#include <cstdint>
#include <string>
#include <vector>

class CDvApp;
class CDvRemoteView;
class CPDArchive;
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

// Page numbers of the page being loaded and of the information page.
constexpr int PD_PAGE_LOADING = 65534;
constexpr int PD_PAGE_INFO = 65535;
// Document ids of the information and the quick-start documents.
constexpr DWORD PD_INFO_DOC_ID = 0x10000;
constexpr DWORD PD_QUICKSTART_DOC_ID = 0xffe0000;

class CPDDocument : public CPDDoc {
public:
    explicit CPDDocument(CDvApp* pDvApp = nullptr);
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
    // The network view's local user, 0 without one.
    DWORD GetUserId() const;
    bool IsSlideSort() const;

    // Application type: 1 presentation, 2 document view, 3 whiteboard.
    int GetAppType() const { return m_nAppType; }
    int OnSetAppType(int nType);
    bool IsPresentation() const { return m_nAppType == 1; }
    bool IsDocView() const { return m_nAppType == 2; }
    bool IsWhiteBoard() const { return m_nAppType == 3; }

    // The page in memory, null when none is loaded; with none and this
    // being the application's information document, the information page.
    CPDWbPage* GetCurrentPage();
    // The current page's number; -2 without a page or without its header.
    int GetCurrentPageNo();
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
    CPDIDObject* GetSharingObjectByID(DWORD dwObjectID);

    bool AddLargeObjectTable(CPDObjectTable* pTable);
    uint16_t GetLargeObjectTableCount() const { return static_cast<uint16_t>(m_aLargeObjectTables.GetCount()); }
    CPDObjectTable* GetLargeObjectTableAt(int nIndex) const;
    bool ClearAllLargeObjectTables();
    CPDObjectTable* GetLargeObjectTableAvailable() const { return m_pLargeObjectTableAvailable; }
    void SetLargeObjectTableAvailable(CPDObjectTable* pTable);
    CPDObjectTable* NewLargeObjectTableAvailable();
    bool HasLargeObject() const { return m_pLargeObjectTableAvailable || m_aLargeObjectTables.GetCount() > 0; }
    CPDIDObject* GetLargeObjectByID(DWORD dwObjectID, int* pFind = nullptr);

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
    int m_nCurPagePos = -1;
    int m_nFocusPagePos = -1;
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

protected:
    void Destroy();
    void InitTempFileNames();
    // Opens a temporary file for reading and writing, created when absent
    // (0600, never through a link); -1 when it cannot be had.
    int OpenTempFile(const std::string& strPath) const;
    // Writes the table at the end of the shared-object file and links the
    // previous last table to it; false when the file cannot be had.
    bool AppendTableRecord(CPDObjectTable& oTable);

    CPDArrayBase<tagPDPageOffsetItem*, 16> m_aPageOffsetItems;
    CPDArrayBase<CPDObjectTable*, 16> m_aSharingObjectTables;
    CPDObjectTable* m_pObjectTableAvailable = nullptr;
    CPDArrayBase<CPDObjectTable*, 16> m_aLargeObjectTables;
    CPDObjectTable* m_pLargeObjectTableAvailable = nullptr;
    std::string m_strTempFilename;
    std::string m_strTempPgxFilename;
    // Where each table record of the shared-object file starts, by its
    // position in the file's chain, with the table's id.
    struct TableRecord {
        uint16_t nTableID;
        int32_t nOffset;
    };
    std::vector<TableRecord> m_aTableRecords;
};

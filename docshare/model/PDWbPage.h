// One page of a document held in memory: its header, the object tables that
// hold its objects and the registry through which objects are added,
// numbered, shared, found and deleted; the page record it is stored as, and
// its thumbnail file.
#pragma once

#include "docshare/object/PDArray.h"
#include "docshare/object/PDObject.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/DvPageContext.h"
#include "docshare/model/PDModelContext.h"

#include <cstdint>
#include <string>
#include <vector>

class CPDArchive;
class CPDDocument;
class IPDApp;
class CPDObjectTable;
class CPDShapeEffect;
class CPDAnimContext;
struct tagCentZpPDShapeGroup;
class IPDPageShapeGroup;
struct tagPDAnimObject;

// The default frame of a new page: 8.5 by 11 inches in twips.
constexpr uint16_t PD_PAGE_DEFAULT_WIDTH = 12240;
constexpr uint16_t PD_PAGE_DEFAULT_HEIGHT = 15840;
// Page bodies above this many bytes are tried compressed.
constexpr DWORD PD_PAGE_COMPRESS_THRESHOLD = 1024;
// Deflate expands at most about 1032 times.
constexpr uint64_t PD_PAGE_INFLATE_RATIO = 1032;

// What the page asks of its animation timeline. The animation engine's
// timeline is one; the page reaches it only through these, so the model does
// not link the engine.
// An interactive sequence of a page's timeline (the animation engine's), as
// the page hands it back to the timeline that gave it.
class IPDInteractiveSequence {
protected:
    ~IPDInteractiveSequence() = default;
};

class CPDPageTimeLine : public CPDIDObject {
public:
    virtual void SetPDWbPage(CPDWbPage* pPage) = 0;
    // Resolves the ids of the timeline's sequences, effects and behaviours
    // on its page, or registers there those it holds itself.
    virtual bool InitializeObject(CPDDocument& oDoc) = 0;
    // The first interactive sequence whose first effect is started by the
    // object of the id (its trigger shape); null when none is.
    virtual IPDInteractiveSequence* GetSequenceTriggeredBy(DWORD nShapeID) const = 0;
    // What the page's event handlers drive (the animation engine's driver).
    virtual bool OnTimer(tagPDRect* pBackgroundRect) = 0;
    virtual bool OnForwardOne(tagPDRect* pBackgroundRect) = 0;
    virtual bool OnBackwardOne(tagPDRect* pBackgroundRect) = 0;
    virtual bool OnShapeTrigger(tagPDRect* pBackgroundRect, IPDInteractiveSequence* pInteractiveSequence) = 0;
    virtual bool OnFlushAll(tagPDRect* pBackgroundRect) = 0;
    virtual bool OnAnimEventReceive(uint8_t nEventType, void* pAnimContext, tagPDRect* pBackgroundRect,
                                    uint32_t nParam) = 0;
    virtual void RestoreAnimContext(CPDAnimContext* pAnimContext, tagPDRect* pBackgroundRect) = 0;
    // What the sequences were doing as the page is left, for the document
    // to keep (the timeline's own context).
    virtual CPDAnimContext* SaveAnimContext() = 0;
    // Whether a click effect of the main sequence is still ahead (bNext) or
    // one has already played.
    virtual bool HasAnimationExist(uint8_t bNext) const = 0;
    virtual void FinishAnimation() = 0;
    // Pausing: the tick and the timer kept, the frames' resources released;
    // resuming shifts every pending tick by the time spent frozen.
    virtual void FreezeAnimation(uint8_t bReleaseAnimationResource) = 0;
    virtual void MeltAnimation(uint8_t bRebuildAnimationResource) = 0;
    // The timer made on the document's current view (again on a new view).
    virtual uint32_t CreateTimer() = 0;
    // Before the first play and when the page starts.
    virtual void InitializeAnimation() = 0;
    virtual void InitializeTrigger() = 0;
    // The frames: the page's groups in ascending z-order, the real
    // background (the page's bitmap), and the parts animating now.
    virtual void InitializeDrawingObjects(const std::vector<IPDPageShapeGroup*>& aGroups) = 0;
    virtual void SetRealBackgroundBitmap(uint32_t hBitmap) = 0;
    // The page's snapshot as the frames' background (0: none); a first one
    // (or any with bZPDoc) makes the frames' resources again.
    virtual void SetBackgroundBitmap(uint32_t hBitmap, uint8_t bZPDoc) = 0;
    virtual std::vector<tagPDAnimObject*> GetAnimObjectList() const = 0;
    // The frame the window shows while the page animates, lent out of the
    // timeline's off-screen context (0 when there is none) so that a control
    // effect can draw over it; given back, and the working background made
    // again from the page's groups.
    virtual uint32_t ExtractOffScreeBitMap() = 0;
    virtual void RestoreOffScreeBitMap(uint32_t hBmp) = 0;
    virtual void RebuildWorkingBackground() = 0;
    // Automatic animation: its length in milliseconds, started over the
    // page's rectangle, stopped.
    virtual int32_t GetAutoAnimationDuration(uint8_t bInitial) = 0;
    virtual void StartAutoAnimation(tagPDRect* pBackgroundRect, uint32_t nAutoAdvanceDuration) = 0;
    virtual void StopAutoAnimation() = 0;
    // Whether received events can play: the frames' resources are made.
    virtual bool IsReadyForEvents() const = 0;
    // Every effect undone and every sequence back to its start, the context
    // empty: the timeline as the page was read.
    virtual void ResetToStart(tagPDRect* pBackgroundRect) = 0;
};

class CPDWbPage : public CPDObject, public IPDPageContext {
public:
    explicit CPDWbPage(CPDDocument* pPDDocument = nullptr);
    ~CPDWbPage() override;
    CPDWbPage(const CPDWbPage&) = delete;
    CPDWbPage& operator=(const CPDWbPage&) = delete;

    // The header; the page destroys it when it owns it.
    void SetPDPageHeader(CPDWbPageHeader* pHeader, uint8_t bDeleteHeader);
    CPDWbPageHeader* GetPDPageHeader() const { return m_pPDPageHeader; }
    CPDWbPageHeader* GetPageHeader() const { return m_pPDPageHeader; }
    // 65534 without a header.
    int GetPageNo() const;
    void SetPageNo(int nPageNo);
    uint16_t GetPageWidth() const;
    uint16_t GetPageHeight() const;
    tagPDURect16 GetPageFrame() const;
    void SetPageBound(const tagPDURect16& rc);
    void SetPageFrame(uint16_t nWidth, uint16_t nHeight);
    void SetPageName(const uint16_t* lpszName);
    const uint16_t* GetPageName() const;
    // The header's transition; all zero, and not kept, without a header.
    tagPDTransition GetPageTransition() const
    {
        return m_pPDPageHeader ? m_pPDPageHeader->GetPDPageHeaderStru().PageTransition : tagPDTransition{};
    }
    void SetPageTransition(const tagPDTransition& t)
    {
        if (m_pPDPageHeader)
            m_pPDPageHeader->SetPageTransition(t);
    }

    void AttachWbDoc(CPDDocument* pDoc) { m_pPDDocument = pDoc; }
    CPDDocument* GetWbDoc() const { return m_pPDDocument; }
    CPDDocument* GetPDDocument() const { return m_pPDDocument; }
    // The application that shows the page's document; null without either.
    IPDApp* GetApp() const;
    void SetPageContext(const CDvPageContext& oContext) { m_dvPageContext = oContext; }
    const CDvPageContext& GetPageContext() const { return m_dvPageContext; }
    bool IsSlideSort() const;
    int GetLastViewedSlideIndex() const;
    bool IsBlankPage() const { return m_aObjectTables.GetCount() == 0; }
    bool HasDKXEmbeddedObject() const;
    // What this module does not do with a page: zoom ratios, tag texts and
    // quick-start backgrounds change nothing, there is no printing, no
    // notes text to recover, the snapshot base is taken as set, and shared
    // data blocks are the document's to know.
    void MakeZoomFactorFitWithThisRatio(double /*fRatio*/) {}
    void ReplaceTagText(const wchar_t* /*lpszTagName*/, const wchar_t* /*lpszText*/) {}
    void ZpSetBackground(const PDRect* /*pRect*/) {}
    bool Print(PDGraphicContext* /*pGC*/) { return false; }
    bool DoPrint(PDGraphicContext* /*pGC*/) { return false; }
    bool RecoverPPTSlideNotesText() { return false; }
    bool SetBaseBmpOfAnimSnapshot(uint32_t /*hBitmap*/) { return true; }
    bool IsSharedDataBlockReady() const { return false; }
    // The document's information text of the index, when it belongs to this
    // page, handed to its text run (object type 5) with the page's width.
    void ReplaceInfoItem(uint8_t nItem, const wchar_t* lpszText, uint32_t nCharCount, CPDDocument* pDoc);
    // Every page draw starts the text output's follow-the-pen points afresh
    // (reference (-1, -1), pen (0, 0)): a run that follows the pen lands
    // where the page puts it, not where the last frame's text ended.
    void ResetStatus();

    void SetSkipAnimationFlag(uint8_t bSkip) { m_bSkipAnimation = bSkip; }
    uint8_t GetSkipAnimationFlag() const { return m_bSkipAnimation; }
    // Set by a read that left object tables out (one did not read): the
    // page shows without them.
    bool IsPartlyRead() const { return m_bPartlyRead; }
    void OverrideTimerTigger() { m_bOverrideTimerTrigger = 1; }
    void RestoreTimerTrigger() { m_bOverrideTimerTrigger = 0; }
    bool IsTimerTriggerOverrided() const { return m_bOverrideTimerTrigger != 0; }
    bool IsModified() const { return m_bModified != 0; }
    void SetModifiedFlag(uint8_t bModified) { m_bModified = bModified; }
    uint8_t IsObjectDeleted() const { return m_bDeleteObject; }

    // Object tables.
    int GetObjectTableCount() const { return m_aObjectTables.GetCount(); }
    CPDObjectTable* GetObjectTableAt(int nIndex) const;
    bool AddObjectTable(CPDObjectTable* pTable);
    void RemoveAllObjectTables() { m_aObjectTables.RemoveAll(); }
    void ClearAllObjectTables();
    // A new table of the document, not added to the page; an unknown set
    // code gives set 0.
    CPDObjectTable* NewObjectTable(DWORD dwObjectSet);

    // The registry.
    CPDObjectTable* GetObjectTableAvailable(CPDIDObject* pObject, DWORD dwObjectSet, uint8_t bGlobal);
    // The object's id, or 0. An object equal to a stored one (sets 1 and
    // 1024) is destroyed and the stored one's id returned.
    DWORD AddObject(CPDIDObject* pObject, DWORD dwObjectSet, uint8_t bGlobal);
    DWORD CompareObject(CPDIDObject* pObject, DWORD dwObjectSet, uint8_t bGlobal);
    CPDIDObject* GetObjectByID(DWORD dwObjectID) override;
    CPDIDObject* GetObjectByIDandType(DWORD dwObjectID, DWORD dwObjectType) override;
    void AddRefSharingObjectTableID(uint16_t nTableID) override;
    // A timeline of the page's class read into one of its tables becomes the
    // page's timeline, owned by that table.
    void TakeTimeLineRead(CPDIDObject* pTimeLine) override;
    bool DeleteObjectByID(DWORD dwObjectID);

    // The page record (header, then the chain of tables, compressed when
    // that pays). 0 without a document.
    int SerializeToArchive(CPDArchive& arFile, uint8_t nWritePolicy);
    int SerializeFromArchive(CPDArchive& arFile, uint8_t nReadPolicy);
    // Tables other than shape groups first, then the shape groups.
    void ReorderObjectTable();

    // The page's thumbnail BMP under the module's temporary folder.
    const std::string& GetThumbnailImageFileName();
    bool IsThumbnailImageFileExist();
    bool IsThumbnailImageFileEmpty();
    void DeleteThumbnailImageFile();
    // lpBmi: a 40-byte BITMAPINFOHEADER (little-endian); lpBits:
    // biSizeImage bytes.
    bool WriteThumbnailImageFile(const uint8_t* lpBmi, const uint8_t* lpBits);

    // Drawing (the shape groups in z-order) and the snapshot of the page's
    // current look.
    using CPDObject::Draw;
    virtual void Draw(PDGraphicContext* pGC);
    void Draw(PDGraphicContext* pGC, uint8_t bShowAllShapeGroups, uint8_t bSortView, CPDWbPage* pPage);
    virtual bool DrawPageEdge(PDGraphicContext* pGC);
    void PaintOutsidePageBackground(void* pView, PDGraphicContext* pGC);
    void SetClientRect(PDGraphicContext* pGC, const PDRect& rc);
    void CreateSnapShot(void* pView);
    void InvalidSnapShot(uint8_t bDelInfo);
    void SetCurrentSnapShot(uint32_t hSnapShot, uint8_t bZpDoc);
    void DrawSnapShot(PDGraphicContext* pGC);
    void DrawView(void* pView, uint8_t bDrawAnnotation);
    uint32_t GetCurrentSnapShot() const { return m_hCurrentSnapShotBitmap; }
    uint32_t GetBackgroundSnapshot() const { return m_hBackgroundSnapShot; }
    HDC GetCurrentPageGC() const { return m_hCurrentGC; }

    // The screen and the two memory contexts of frame composition.
    void PrepareScreenGC(void* pView);
    void ReleaseScreenGC(void* pView);
    void PrepareGCs(void* pView);
    void ReleaseGCs(void* pView);
    void CreateBackgroundSnapShot(PDGraphicContext* pGC);
    void ReleaseBackgroundSnapShot();
    void RebuildBackground(PDRect* pRect, uint32_t uFlag);

    // Slide transitions composed off screen by the renderer.
    void PrepareSlideTransition(void* pView);
    void FinishSlideTransition(void* pView);
    int StartSlideTransition(uint32_t& hPreviousPageSnapShot, PDGraphicContext* pCurrentPageGC,
                             uint32_t hCurrentPageSnapShot, void* pView);
    int OnAfterTransitingOneStepCallback(PDRect* pRect, void* param, uint32_t uFlag);
    int OnAfterTransitingOneStepCallback(int32_t nLeft, int32_t nTop, int32_t nWidth, int32_t nHeight, void* param,
                                         uint32_t uFlag);

    // Frames of a shape group's animation step.
    void PrepareAnimatingShapeGroup(void* pView, IPDPageShapeGroup* pGroup);
    void FinishAnimatingShapeGroup(void* pView);
    int OnBeforeAnimatingOneStepCallback(IPDPageShapeGroup* pGroup, PDRect* pRect, void* param, uint32_t uFlag);
    int OnAfterAnimatingOneStepCallback(IPDPageShapeGroup* pGroup, PDRect* pRect, void* param, uint32_t uFlag);
    int OnAfterAnimatingOneStepCallback(IPDPageShapeGroup* pGroup, PDPoint* pPoint, PDSize* pSize, void* param,
                                        uint32_t uFlag);
    int OnAfterAnimatingOneStepCallback(IPDPageShapeGroup* pGroup, int32_t nLeft, int32_t nTop, int32_t nWidth,
                                        int32_t nHeight, void* param, uint32_t uFlag);
    // Redraws the higher groups that may overlap the box at pPoint of pSize
    // (every one without a box).
    int DrawHighZOrderShapeGroup(PDGraphicContext* pGC, PDPoint* pPoint, PDSize* pSize);
    bool EstimateAnimatingIntersectPossibility(IPDPageShapeGroup* pGroup, IPDPageShapeGroup* pAnimating);
    bool IntersectWithHighZGroupPossibility(const std::vector<IPDPageShapeGroup*>& aList,
                                            IPDPageShapeGroup* pGroup);

    // Shape-group animation of a page without timeline.
    void InitializeShapeGroup();
    void InitNotesShapeGroup();
    // The info document's shapes: each resolves its text box and knows its
    // group.
    void InitializeShapeForTextBox();
    static void AscendSortShapeGroup(std::vector<IPDPageShapeGroup*>& aList, uint8_t bOrder);
    // The shape groups of the page's tables of the object set, in table order.
    std::vector<IPDPageShapeGroup*> GetShapeGroupsOfSet(uint32_t nObjectSet) const;
    int GetIndexOfShapeGroup(IPDPageShapeGroup* pGroup) const;
    int GetIndexOfAnimatingShapeGroup(IPDPageShapeGroup* pGroup) const;
    IPDPageShapeGroup* GetAnimatingShapeGroupByIndex(int nIndex) const;
    IPDPageShapeGroup* GetFirstAnimatingShapeGroup() const;
    IPDPageShapeGroup* GetLastAnimatingShapeGroup() const;
    IPDPageShapeGroup* GetNextAnimatingShapeGroup(IPDPageShapeGroup* pGroup) const;
    IPDPageShapeGroup* GetPreviousAnimatingShapeGroup(IPDPageShapeGroup* pGroup) const;
    IPDPageShapeGroup* GetCurrentAnimatingShapeGroup() const { return m_pCurrentAnimatingShapeGroup; }
    IPDPageShapeGroup* SetCurrentAnimatingShapeGroup(IPDPageShapeGroup* pGroup);
    IPDPageShapeGroup* FindShapeGroupByID(DWORD dwID) const;
    void ResetAnimating();
    void DisableAnimating();
    void SaveCurrentAnimatingStatus();
    void PresetAnimatingStatus();
    void SaveLastAnimatingOverTime();
    uint32_t GetLastAnimatingOverTime() const { return m_dwLastAnimatingOverTime; }
    uint8_t HasAnimationExist(uint8_t bNext);
    uint32_t GetAutoAnimationDuration(uint8_t bInitial);
    void StartOneAnimating(void* pView, uint8_t bSendCommand);
    bool OnTimer(void* pView, WPARAM wParam, LPARAM lParam);
    void StartAutoAnimation(void* pView, uint32_t nAutoAdvanceDuration, uint8_t bInBackground);
    void StopAutoAnimation();
    void EnableAutoAnimationTimer(uint8_t bEnable, uint32_t nTickCount);
    void OnAutoAnimationTimer(void* pView, uint32_t nTickCount);
    void AdjustAdvanceRemaining(uint32_t nRemaining);
    void HideCurrentShapeGroup(IPDPageShapeGroup* pGroup);
    bool DimOrHidePreviousShapeGroup(IPDPageShapeGroup* pGroup, uint8_t bForce);
    void RestorePreviousShapeGroup(IPDPageShapeGroup* pGroup);
    void GotoFirstAnimating(void* pView);
    IPDPageShapeGroup* GotoLastAnimating(void* pView);
    void GotoAnimatingShape(void* pView, IPDPageShapeGroup* pGroup, uint32_t nStep);
    void GotoNextAnimatingStep(void* pView, IPDPageShapeGroup* pGroup, uint32_t nStep);
    void GotoPreviousAnimatingStep(void* pView, IPDPageShapeGroup* pGroup, uint32_t nStep);
    void ShowAllShape(void* pView);
    bool BackOneAnimating(void* pView, uint8_t bSendCommand);
    bool OnAnimationAction(void* pView, int nAction, DWORD dwGroupID, DWORD nParam);
    void SendAnimatingCommand(IPDPageShapeGroup* pGroup, uint8_t nAction);
    // The document shows animations (header bit 0x04 clear, animations on).
    bool IsDocShowAnimation() const;
    // The page's header says it has a timeline (0 without a header).
    uint8_t GetTimeLineFlag() const;
    // The presentation program version the document was imported from (the
    // low byte of the document header's Reserved3; 0 without a document or
    // header).
    uint8_t GetImportPPTVersion() const;
    // Slide animations of the page's timeline: the view's animation timer
    // (PD_PAGE_ANIM_TIMER), navigation keys, clicks on trigger shapes, all
    // played at once, received animation events and the stored context.
    // Pages without a timeline answer 0 / do nothing.
    uint8_t OnTimerXP(void* pView, unsigned long wParam, unsigned long lParam);
    uint8_t OnKeyEventXP(void* pView, uint16_t nVirtualKey, uint8_t bUpDown, unsigned long lParam);
    uint8_t OnMouseEventXP(void* pView, uint16_t nMouseEvent, uint16_t nMouseButton, PDPoint ptMousePos,
                           unsigned long lParam, IPDPageShapeGroup* pShapeGroup);
    void FlushAllAnimation();
    void RestoreAnimContext();
    // The document keeps what the timeline was doing, for the page's next
    // load to take up.
    void SaveAnimContext();
    // The context the document keeps for the page (none without a
    // document); a copy of the one given is kept (nothing without one).
    CPDAnimContext* GetAnimContext() const;
    void SetAnimContext(const CPDAnimContext* pAnimContext);
    void OnAnimEventReceive(uint8_t nEventType, void* pAnimContext, unsigned long nParam);
    // An animation event of the page's timeline for the others (with the
    // context it carries, or none): sent by the presenter's document only,
    // and only while it shows animations.
    void OnAnimEventSend(uint8_t nEventType, const CPDAnimContext* pAnimContext, uint32_t nParam);
    // Plays on the timeline the events the document kept for the page that
    // it has not played yet, each as at its record's time (the tick reads
    // back by the play clock's lead over it), once the timeline can take
    // them: its frames are made (the page view started its animation).
    void PlayAnimEvents();
    // Whether the document kept events for the page that it has not played.
    bool HasAnimEventsToPlay() const;
    // The timeline back to before any effect played, and no kept event
    // played on it.
    void RestartAnimationXP();
    // 0, 0, page width, page height (twips).
    tagPDRect GetPageRect() const;
    // Index in the group list of the first group the real background (the
    // background and master groups) leaves out; 1 by default.
    size_t GetIndexOfAnimSG() const { return m_nIndexOfAnimSG; }
    // Drawing under a timeline. The group list from the page's tables in
    // ascending z-order, also the timeline's while animations show.
    void InitializeShapeGroupXP();
    // The page without the parts animating now (every group as it stands
    // with bShowAllShapeGroups).
    void DrawXP(PDGraphicContext* pGC, uint8_t bShowAllShapeGroups, uint8_t bCrudeShow, CPDWbPage* pPage);
    // The first group, or with bZPDoc the background and master groups at
    // the bottom of the list; sets the index of the first one left out.
    void DrawRealBackground(PDGraphicContext* pGC, uint8_t bZPDoc);
    // The top-most group the animation shows whose bounds hold the point.
    IPDPageShapeGroup* GetShapeGroupFromMousePosForXP(PDPoint ptMousePos) const;
    // The real background's bitmap: the page's, lent to its timeline and
    // its effect player, who lose it when the page frees it.
    uint32_t GetRealBackgroundBitmap() const { return m_hRealBackgroundBitmap; }
    void SetRealBackgroundBitmap(uint32_t hRealBackgroundBitmap);
    void InvalidRealBackgroundBitmap();
    // With animations enabled: prepares the timeline once; starts its timer
    // and the sequences that do not wait for a click.
    void InitializeAnimationXP();
    void StartTimer();
    // The view changed (full screen on or off): the timer moves to it.
    void FullScreenNotify(uint8_t bToFullScreen);
    // Event 1 freezes the animation and releases its resources, 2 resumes
    // it; false for other events and without animations.
    bool OnUpdateEvent(void* pView, int nUpdateEvent, LPARAM lParam);

    // Input: mouse and keys of the page's window, page changes posted to
    // the application, and the quick-start controls' tag events.
    int OnMouseEvent(void* pView, int nMouseEvent, int nMouseButton, PDPoint ptMousePos, LPARAM lParam,
                     IPDPageShapeGroup* pShapeGroup);
    IPDPageShapeGroup* GetShapeGroupFromMousePosition(PDPoint ptMousePos) const;
    int OnKeyEvent(void* pView, int nVirtualKey, uint8_t bUpDown, LPARAM lParam);
    bool OnKillFocus();
    // While set, mouse events are not handled.
    void SetForgetMouseEvent(uint8_t bForget) { m_bForgetMouseEvent = bForget; }
    void HighlightShapeGroup(void* pView, IPDPageShapeGroup* pGroup);
    void UnhighlightShapeGroup(void* pView, IPDPageShapeGroup* pGroup);
    int AsyncNextPage();
    int AsyncPreviousPage();
    int AsyncSwitchPage(int nPage);
    int AsyncSwitchDoc(int nDoc, int nPage);
    int AsyncEndShow();
    int OnMouseEventZp(IPDPageShapeGroup* pGroup, int nMouseEvent, int nMouseButton);
    // A quick-start control's look change for its group; the page's effect
    // player is made and started on first use (false when it cannot be).
    bool OnShapeEffect(void* pShape, unsigned long nNfc, LPARAM lParam1, LPARAM lParam2);
    CPDShapeEffect* GetShapeEffect() const { return m_pShapeEffect; }
    // Quick-start pages laid out again inside a larger rectangle (twips):
    // the first call records the page's layout, every call places the
    // groups centred (backgrounds stretched) from that record.
    void ZpSetForegroundAndBackground(const PDRect* pRect);
    // Takes the texts' current positions, less how far the text moved, as
    // the recorded ones.
    void ZPRebuildCentralDataStruct();
    const std::vector<tagCentZpPDShapeGroup>* GetZpLayout() const { return pZpShapeGroups; }
    bool ClearUpCacheData();
    int ZpSetProperty(const wchar_t* lpName, int eOption, void* pValue);
    int ZpGetProperty(const wchar_t* lpName, int eOption, void* pValue);

    const std::vector<IPDPageShapeGroup*>& GetShapeGroupList() const { return m_aShapeGroupList; }
    const std::vector<IPDPageShapeGroup*>& GetAnimationShapeGroupList() const { return m_aAnimationShapeGroupList; }
    const std::vector<IPDPageShapeGroup*>& GetNotesShapeGroupList() const { return m_aNotesShapeGroupList; }
    const std::vector<IPDPageShapeGroup*>& GetHighZOrderList() const
    {
        return m_aCurrentHighZOrderVisibleShapeGroupList;
    }

    // The timeline of the page; the page owns it while m_nTimelineID is
    // 0xFFFFFFFF, a table of the page otherwise.
    CPDPageTimeLine* m_pCPDTimeLine = nullptr;
    CPDShapeEffect* m_pShapeEffect = nullptr;
    size_t m_nIndexOfAnimSG = 1;
    uint32_t m_hRealBackgroundBitmap = 0;
    // The recorded quick-start layout, one record per listed group.
    std::vector<tagCentZpPDShapeGroup>* pZpShapeGroups = nullptr;
    // Set when the texts changed: the layout's text records are rebuilt.
    uint8_t m_bRpdText = 0;
    DWORD m_nTimelineID = 0xFFFFFFFF;
    uint8_t m_bThumbnailPage = 0;
    uint8_t m_bPrintPage = 0;
    uint8_t m_bInPageInactive = 0;
    uint8_t m_bPainted = 0;

    // Frame composition.
    HDC m_hCurrentGC = 0;
    HDC m_hBackgroundGC = 0;
    HDC m_hBackgroundTempGC = 0;
    uint32_t m_hCurrentSnapShotBitmap = 0;
    uint32_t m_hBackgroundSnapShot = 0;
    uint32_t m_hSavedBitmap = 0;
    PDRect m_rcClient = {0, 0, 0, 0};
    std::vector<IPDPageShapeGroup*> m_aShapeGroupList;
    std::vector<IPDPageShapeGroup*> m_aCurrentHighZOrderVisibleShapeGroupList;
    std::vector<IPDPageShapeGroup*> m_aNotesShapeGroupList;
    std::vector<IPDPageShapeGroup*> m_aAnimationShapeGroupList;

    // Shape-group animation.
    IPDPageShapeGroup* m_pCurrentAnimatingShapeGroup = nullptr;
    uint32_t m_dwLastAnimatingOverTime = 0;
    // How many of the document's kept animation events of the page this
    // page (one reading of it) has played.
    size_t m_nAnimEventsPlayed = 0;
    uint8_t m_bAutoAnimationState = 0;
    uint8_t m_bIsAutoAnimationTimerEnabled = 0;

    // Input.
    IPDPageShapeGroup* m_pLastTimeMouseInShapeGroup = nullptr;

protected:
    void Destroy();
    // The table and item position of a local id's object; false when none.
    bool FindLocalItem(DWORD dwObjectID, CPDObjectTable*& pTable, int& nItem) const;
    bool Do_Write(CPDArchive& arFile, bool bEarly);
    bool Do_Read(CPDArchive& arFile, bool bEarly);
    // A table read for the page that it does not keep: gone with the
    // timeline it gave the page, if it did.
    void DeleteTableRead(CPDObjectTable* pTable);
    // The early timeline that follows the tables of an early page body.
    void ReadEarlyTimeLine(CPDArchive& arBody);
    bool IsEarlyLayout(uint8_t nPolicy) const;

    CPDDocument* m_pPDDocument;
    CPDWbPageHeader* m_pPDPageHeader = nullptr;
    CPDArrayBase<CPDObjectTable*, 16> m_aObjectTables;
    uint8_t m_bModified = 0;
    uint8_t m_bAnimated = 0;
    uint8_t m_bDeleteHeader = 0;
    CDvPageContext m_dvPageContext;
    std::string m_strThumbnailImageFile;
    uint8_t m_bForgetMouseEvent = 0;
    uint8_t m_bInTransiting = 0;
    uint8_t m_bOverrideTimerTrigger = 0;
    uint8_t m_bSkipAnimation = 0;
    bool m_bPartlyRead = false;
    uint8_t m_bDeleteObject = 0;
    uint32_t m_nAutoAnimationTriggerTick = 0xFFFFFFF6;
};

// The frame and view bases of the viewer: a view keeps the documents it is
// attached to and the one it shows, takes document notices, and routes a
// command through itself, its documents and its frame; the frame gives its
// active view a command first. The document model uses them as they stand
// here, without the viewer library.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/object/PDAnimContextBase.h"
#include "docshare/object/PDArray.h"
#include "docshare/object/PDDoc.h"
#include "docshare/object/PDObject.h"
#include "docshare/object/PDObjectNotice.h"

#include "base/OXTrace.h"

class CDvApp;
class CPDFrame;

// View types: the whiteboard page view, the slide sorter, the network view.
constexpr int PD_VIEW_WB = 1;
constexpr int PD_VIEW_SORT = 3;
constexpr int PD_VIEW_REMOTE = 4;

// The command that resets a document (its pointers cleared), the one a
// view's master document takes before its other documents.
constexpr int PD_CMD_RESET_DOCUMENT = 10142;

// Scroll bars of a view, where a platform provides them; nothing in this
// system implements it, and views without one answer 0.
class CPDScrollContext {
public:
    virtual ~CPDScrollContext() = default;
    virtual int GetScrollRange(int nBar, int32_t* pMin, int32_t* pMax) = 0;
    virtual int GetScrollPos(int nBar) = 0;
    virtual int GetScrollPage(int nBar) = 0;
    virtual int SetScrollRange(int nBar, int nMin, int nMax, BOOL bRedraw) = 0;
    virtual int SetScrollPos(int nBar, int nPos, BOOL bRedraw) = 0;
    virtual int SetScrollPage(int nBar, int nPage, BOOL bRedraw) = 0;
    virtual int GetScrollInfo(int nBar, void* pInfo) = 0;
    virtual int ShowScrollBar(int nBar, BOOL bShow) = 0;
    virtual int IsScrollBarVisible(int nBar) = 0;
    virtual int EnableScrollBar(int nBar, BOOL bEnable) = 0;
    virtual int IsScrollBarEnable(int nBar) = 0;
};

class CPDView : public CPDObject {
public:
    // The application is not kept: a view that needs one keeps its own. A
    // derived view's constructor sets its type.
    explicit CPDView(CDvApp* = nullptr) { m_nAuxObjectDataID = PD_NO_OBJECT; }
    // Detaches the view from every document still attached.
    ~CPDView() override
    {
        while (m_aDocs.GetCount() > 0) {
            CPDDoc* pDoc = static_cast<CPDDoc*>(m_aDocs[m_aDocs.GetCount() - 1]);
            const int nBefore = m_aDocs.GetCount();
            if (pDoc)
                pDoc->RemoveView(this);
            if (m_aDocs.GetCount() == nBefore)
                m_aDocs.RemoveAt(nBefore - 1);
        }
    }
    CPDView(const CPDView&) = delete;
    CPDView& operator=(const CPDView&) = delete;

    // The view's own command handler; true when it took the command.
    uint8_t HandleCommand(int, LPARAM) override { return false; }
    // Routes a command: the view itself, for PD_CMD_RESET_DOCUMENT its master
    // document, then each attached document in order, then the frame's own
    // handler. True when one of them took it.
    uint8_t OnCommand(int nCmd, LPARAM lParam) override
    {
        if (HandleCommand(nCmd, lParam))
            return true;
        if (nCmd == PD_CMD_RESET_DOCUMENT) {
            if (!m_pMasterDoc)
                OXAssert("pMasterDoc", "PDView.h", __LINE__);
            else if (m_pMasterDoc->HandleCommand(nCmd, lParam))
                return true;
        }
        for (int i = 0; i < m_aDocs.GetCount(); ++i) {
            CPDDoc* pDoc = static_cast<CPDDoc*>(m_aDocs[i]);
            if (!pDoc) {
                OXAssert("pDoc", "PDView.h", __LINE__);
                continue;
            }
            if (pDoc->HandleCommand(nCmd, lParam))
                return true;
        }
        return m_pFrame ? FrameHandleCommand(nCmd, lParam) : false;
    }
    virtual void PrepareDC(PDGraphicContext*) {}
    virtual void EndDCUsage(PDGraphicContext*) {}
    virtual void OnFrameAttach(CPDFrame*) {}
    virtual void OnFrameDetach(CPDFrame*) {}
    // The document notices of CPDDoc::NotifyViews.
    virtual int OnDocNotify(WPARAM, LPARAM) { return 0; }
    // The frame that gets what no view or document handles.
    void SetFrame(CPDFrame* pFrame) { m_pFrame = pFrame; }

    // The document the view shows.
    virtual CPDDoc* GetMasterDoc() const { return m_pMasterDoc; }
    // Only a document whose manager is enabled is shown.
    void SetMasterDoc(CPDDoc* pDoc)
    {
        if (pDoc && pDoc->IsEnableDoc())
            m_pMasterDoc = pDoc;
    }
    // An animation event for a page of the shown document, with the model's
    // animation context (the whiteboard view plays it on its focus page);
    // the base takes none.
    virtual void OnAnimEventReceive(int /*nPageNo*/, int /*nEvent*/, CPDAnimContextBase* /*pContext*/,
                                    LPARAM /*lParam*/)
    {
    }

    // The whiteboard view puts its drawing manager back to no current tool;
    // the other views have none.
    virtual void ResetCurrentTool() {}
    // The whiteboard view repaints the rectangle (all of its drawing area
    // for null), at once or deferred; the other views draw nothing.
    virtual void InvalidateClient(const tagPDRect16* /*pRect*/, BOOL /*bAtonce*/) {}
    // The slide sorter takes a deleted annotation out of its page images;
    // the other views learn of deletions through notice 10012.
    virtual void OnObjectDelete(tagNS_OBJDELETE* /*pParam*/) {}

    // Appends the document (the list grows by 16 entries); false when it is
    // null, already there or cannot be kept.
    bool AddDoc(CPDDoc* pDoc)
    {
        if (!pDoc) {
            OXAssert("pDoc", "PDView.h", __LINE__);
            return false;
        }
        void* p = pDoc;
        return m_aDocs.GetIndex(p) < 0 && m_aDocs.Add(p) != 0;
    }
    // Removes the first entry of the document; the master document is
    // forgotten when it is this one, listed or not.
    void RemoveDoc(CPDDoc* pDoc)
    {
        if (m_aDocs.GetCount() == 0)
            return;
        m_aDocs.Remove(static_cast<void*>(pDoc));
        if (pDoc == m_pMasterDoc)
            m_pMasterDoc = nullptr;
    }
    int GetDocCount() const { return m_aDocs.GetCount(); }
    // The document at nPos; null (with an assertion) outside the list.
    CPDDoc* GetDoc(int nPos) const
    {
        if (nPos < 0 || nPos >= m_aDocs.GetCount()) {
            OXAssert("nPos >= 0 && nPos < m_aDocs.GetCount()", "PDView.h", __LINE__);
            return nullptr;
        }
        return static_cast<CPDDoc*>(m_aDocs[nPos]);
    }
    int GetViewType() const { return m_nViewType; }
    CPDFrame* GetFrame() const { return m_pFrame; }
    void SetScrollContext(CPDScrollContext* p) { m_pScrollContext = p; }

    void LockOutput() { ++m_dwLockCount; }
    void UnlockOutput()
    {
        if (m_dwLockCount)
            --m_dwLockCount;
    }
    DWORD GetOutputLockCount() const { return m_dwLockCount; }

    int GetScrollRange(int nBar, int32_t* pMin, int32_t* pMax)
    {
        return m_pScrollContext ? m_pScrollContext->GetScrollRange(nBar, pMin, pMax) : 0;
    }
    int GetScrollPos(int nBar) { return m_pScrollContext ? m_pScrollContext->GetScrollPos(nBar) : 0; }
    int SetScrollRange(int nBar, int nMin, int nMax, BOOL bRedraw)
    {
        return m_pScrollContext ? m_pScrollContext->SetScrollRange(nBar, nMin, nMax, bRedraw) : 0;
    }
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw)
    {
        return m_pScrollContext ? m_pScrollContext->SetScrollPos(nBar, nPos, bRedraw) : 0;
    }
    int ShowScrollBar(int nBar, BOOL bShow) { return m_pScrollContext ? m_pScrollContext->ShowScrollBar(nBar, bShow) : 0; }
    int IsScrollBarVisible(int nBar) { return m_pScrollContext ? m_pScrollContext->IsScrollBarVisible(nBar) : 0; }

protected:
    // The frame's own handler (defined with CPDFrame below).
    uint8_t FrameHandleCommand(int nCmd, LPARAM lParam);

    CPDArray m_aDocs;
    CPDDoc* m_pMasterDoc = nullptr;
    CPDFrame* m_pFrame = nullptr;
    CPDScrollContext* m_pScrollContext = nullptr;
    DWORD m_dwLockCount = 0;
    int m_nViewType = 0;
    // The application; the base leaves it to the view that keeps one.
    CDvApp* m_pDvApp = nullptr;
};

// The frame that owns the views: its active view takes a command first, its
// own handler decides what the view leaves.
class CPDFrame : public CPDObject {
public:
    // The application is not kept by the constructor (SetApp).
    explicit CPDFrame(CDvApp* = nullptr) { m_nAuxObjectDataID = PD_NO_OBJECT; }
    uint8_t OnCommand(int nCmd, LPARAM lParam) override
    {
        if (m_pActiveView && m_pActiveView->OnCommand(nCmd, lParam))
            return true;
        return HandleCommand(nCmd, lParam);
    }
    CPDView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CPDView* pView) { m_pActiveView = pView; }
    CDvApp* GetApp() const { return m_pDvApp; }
    void SetApp(CDvApp* pDvApp) { m_pDvApp = pDvApp; }

protected:
    CPDView* m_pActiveView = nullptr;
    CDvApp* m_pDvApp = nullptr;
};

inline uint8_t CPDView::FrameHandleCommand(int nCmd, LPARAM lParam)
{
    return m_pFrame->HandleCommand(nCmd, lParam);
}

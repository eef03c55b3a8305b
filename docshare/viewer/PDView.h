// A view of the viewer application as the document model sees it: the
// documents it shows, its command handler and its document notices.
#pragma once

#include "docshare/model/PDArray.h"
#include "docshare/model/PDObject.h"

class CPDAnimContext;
class CPDDoc;
struct tagNS_OBJDELETE;
struct tagTSRect16;

// View types: the whiteboard page view, the slide sorter, the network view.
constexpr int PD_VIEW_WB = 1;
constexpr int PD_VIEW_SORT = 3;
constexpr int PD_VIEW_REMOTE = 4;

class CPDView {
public:
    explicit CPDView(int nViewType = 0) : m_nViewType(nViewType) {}
    virtual ~CPDView() = default;
    CPDView(const CPDView&) = delete;
    CPDView& operator=(const CPDView&) = delete;

    // True when the view handled the command.
    virtual bool HandleCommand(int, LPARAM) { return false; }
    // The document notices of CPDDoc::NotifyViews.
    virtual int OnDocNotify(WPARAM, LPARAM) { return 0; }

    // The document the view shows: its first one.
    virtual CPDDoc* GetMasterDoc() const { return m_aDocs.GetCount() ? static_cast<CPDDoc*>(m_aDocs[0]) : nullptr; }
    // An animation event for a page of the shown document (the whiteboard
    // view plays it on its focus page); the base takes none.
    virtual void OnAnimEventReceive(int /*nPageNo*/, int /*nEvent*/, CPDAnimContext* /*pContext*/, LPARAM /*lParam*/)
    {
    }

    // The whiteboard view puts its drawing manager back to no current tool;
    // the other views have none.
    virtual void ResetCurrentTool() {}
    // The whiteboard view repaints the rectangle (all of its drawing area
    // for null), at once or deferred; the other views draw nothing.
    virtual void InvalidateClient(const tagTSRect16* /*pRect*/, BOOL /*bAtonce*/) {}
    // The slide sorter takes a deleted annotation out of its page images;
    // the other views learn of deletions through notice 10012.
    virtual void OnObjectDelete(tagNS_OBJDELETE* /*pParam*/) {}

    // Adds the document once (the list grows by 16 entries); false only
    // when it cannot be added.
    bool AddDoc(CPDDoc* pDoc)
    {
        void* p = pDoc;
        return m_aDocs.GetIndex(p) >= 0 || m_aDocs.Add(p) != 0;
    }
    void RemoveDoc(CPDDoc* pDoc) { m_aDocs.Remove(static_cast<void*>(pDoc)); }
    int GetDocCount() const { return m_aDocs.GetCount(); }
    int GetViewType() const { return m_nViewType; }

protected:
    CPDArray m_aDocs;
    int m_nViewType;
};

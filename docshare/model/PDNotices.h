// What a document tells its views (CPDDoc::NotifyViews, the views'
// OnDocNotify): the code and what its parameter carries. The model sends most
// of them, the viewer and the remote view the rest; a code no view knows is
// passed over.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

class CPDView;

enum : unsigned {
    // The current page changed; the page number.
    PD_NOTIFY_CHANGE_PAGE = 10001,
    // The focus page changed; the page number.
    PD_NOTIFY_CHANGE_FOCUS_PAGE = 10002,
    // The current page's zoom changed; the page.
    PD_NOTIFY_CHANGE_ZOOM = 10003,
    // The focus page's zoom changed; the page.
    PD_NOTIFY_CHANGE_FOCUS_ZOOM = 10004,
    // The current page is about to change; the new page number.
    PD_NOTIFY_PRE_CHANGE_PAGE = 10005,
    // The focus page is about to change; the new page number.
    PD_NOTIFY_PRE_CHANGE_FOCUS_PAGE = 10006,
    // The views go full screen, and back (PD_NOTIFY_EXIT_FULL_SCREEN).
    PD_NOTIFY_FULL_SCREEN = 10007,
    // A page's drawings were cleared; the page number.
    PD_NOTIFY_CLEAR_DRAWING = 10008,
    // Every page's drawings were cleared.
    PD_NOTIFY_CLEAR_ALL_DRAWING = 10009,
    // An annotation was made; its creation record.
    PD_NOTIFY_OBJECT_CREATE = 10010,
    // The views' snapshot no longer shows the page (also
    // PD_NOTIFY_SNAPSHOT_STALE_AGAIN).
    PD_NOTIFY_SNAPSHOT_STALE = 10011,
    // An annotation was deleted; its deletion record.
    PD_NOTIFY_OBJECT_DELETE = 10012,
    // A document was made; its id.
    PD_NOTIFY_NEW_DOCUMENT = 10013,
    // A page was added; a tagNS_NEWPAGE.
    PD_NOTIFY_NEW_PAGE = 10014,
    // The document asks the application to take it up.
    PD_NOTIFY_DOCUMENT_READY = 10015,
    // A page chosen in the slide sorter for one view; a tagNS_SLIDESORT.
    PD_NOTIFY_SLIDE_SORT = 10016,
    // The presenter's viewport; the viewport record.
    PD_NOTIFY_SYNC_VIEWPORT = 10017,
    // The page needs repainting.
    PD_NOTIFY_REPAINT = 10018,
    PD_NOTIFY_SNAPSHOT_STALE_AGAIN = 10020,
    PD_NOTIFY_EXIT_FULL_SCREEN = 10021,
    // The session's control context.
    PD_NOTIFY_SESSION_CTRL = 10022,
    // The zoom context changed.
    PD_NOTIFY_ZOOM_CONTEXT = 10023,
    // A file's import begins and ends; the import record.
    PD_NOTIFY_BEGIN_IMPORT = 10024,
    PD_NOTIFY_END_IMPORT = 10025,
    // The presenter moved the focus page in the background; a
    // tagNS_CHANGEPAGE.
    PD_NOTIFY_CHANGE_PAGE_BACK = 10026,
    // The local side became presenter.
    PD_NOTIFY_PRESENTER = 10033,
    // The session's data changed (the first attach).
    PD_NOTIFY_UPDATE_SESSION_DATA = 10035,
    // Every pointer was cleared.
    PD_NOTIFY_CLEAR_POINTERS = 10042,
    // A page of the document is ready to show; the page number.
    PD_NOTIFY_PAGE_READY = 10043,
    // One animation step; the step record.
    PD_NOTIFY_ANIMATION_ACTION = 10045,
    // An animation event of a page's timeline; the event record.
    PD_NOTIFY_ANIM_EVENT = 10046,
    // The document's settings.
    PD_NOTIFY_DOCUMENT_SETTINGS = 10047,
    // The application's document list: show, close, rename or reorder a
    // document (its id).
    PD_NOTIFY_SWITCH_DOCUMENT = 10300,
    PD_NOTIFY_CLOSE_DOCUMENT = 10301,
    PD_NOTIFY_RENAME_DOCUMENT = 10302,
    PD_NOTIFY_REORDER_DOCUMENT = 10303,
    // The presenter advanced the page; the advance record.
    PD_NOTIFY_ADVANCE_PAGE = 10304,
    // The presenter was named.
    PD_NOTIFY_SET_PRESENTER = 10305,
    // An attendee's view asks for the presenter's viewport.
    PD_NOTIFY_NEED_SYNC_VIEWPORT = 10310,
    // The slides' status; the status record.
    PD_NOTIFY_SLIDES_STATUS = 10360,
};

// The page added (PD_NOTIFY_NEW_PAGE) and the page the focus moved to in the
// background (PD_NOTIFY_CHANGE_PAGE_BACK), each with its document's id; the
// record lives for the notice only.
struct tagNS_NEWPAGE {
    DWORD dwDocID;
    DWORD dwPageNo;
};
struct tagNS_CHANGEPAGE {
    DWORD dwDocID;
    int32_t nPageNo;
};
// The page chosen in the slide sorter (PD_NOTIFY_SLIDE_SORT) and the view
// that is to show it.
struct tagNS_SLIDESORT {
    int nPagePos;
    CPDView* pTargetView;
};

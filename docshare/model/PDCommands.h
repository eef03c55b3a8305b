// Command numbers of the document share (CPDObject::OnCommand and
// HandleCommand): what the documents, their views, the remote view and the
// application give one another. The reset command (10142), which a view
// routes to its master document first, is PD_CMD_RESET_DOCUMENT of
// docshare/object/PDView.h. The document's notices to its views are another
// set, PDNotices.h.
#pragma once

enum : int {
    // The page view: its focus page's zoom changed.
    PD_CMD_FOCUS_ZOOM_CHANGED = 10004,

    // The document starts over as a new document; the parameter is its id.
    PD_CMD_NEW_DOCUMENT = 10101,
    // The application adds a blank whiteboard page.
    PD_CMD_NEW_BLANK_PAGE = 10102,
    // Next, previous, first and last page of the focus (the parameter's low
    // 16 bits a page position); going to a page (its position).
    PD_CMD_NEXT_PAGE = 10105,
    PD_CMD_PREV_PAGE = 10106,
    PD_CMD_FIRST_PAGE = 10107,
    PD_CMD_LAST_PAGE = 10108,
    PD_CMD_GOTO_PAGE = 10151,
    // The application goes full screen by the parameter; the page view, with
    // 0, tells its views the full screen began.
    PD_CMD_FULL_SCREEN = 10109,
    // The page view tells its views the full screen ended.
    PD_CMD_EXIT_FULL_SCREEN = 10110,
    // The focus page's zoom one step in and out.
    PD_CMD_ZOOM_IN = 10111,
    PD_CMD_ZOOM_OUT = 10112,
    // The page view goes back to the zoom it saved last.
    PD_CMD_ZOOM_BACK = 10113,
    // The page view follows the presenter's page again.
    PD_CMD_SYNCHRONIZE = 10114,
    // The page view clears its page's annotations, every page's, the local
    // pointer.
    PD_CMD_CLEAR_DRAWING = 10117,
    PD_CMD_CLEAR_ALL_DRAWING = 10118,
    PD_CMD_DELETE_LOCAL_POINTER = 10119,
    // The presenter's page view sends its viewport; an attendee's, with 0,
    // asks for it.
    PD_CMD_SYNC_VIEWPORT = 10123,
    // The remote view tells its command target it read, wrote bytes.
    PD_CMD_BYTES_READ = 10131,
    PD_CMD_BYTES_WRITTEN = 10132,
    // The document zoom one step in and out, the fit mode off first.
    PD_CMD_DOC_ZOOM_IN = 10135,
    PD_CMD_DOC_ZOOM_OUT = 10136,
    // A page of a document is laid out anew (a tagNS_LAYOUTPAGE).
    PD_CMD_LAYOUT_PAGE = 10138,
    // The application lays out a document's pages again (its id).
    PD_CMD_UPDATE_PAGE_LAYOUT = 10139,
    // The pick tool asks its context to delete the annotation under a page
    // pixel point (an NS_PICK_OBJECT).
    PD_CMD_PICK_OBJECT = 10141,
    // The application's fit mode: fit the page, free zoom, fit the width.
    PD_CMD_FIT_PAGE = 10144,
    PD_CMD_FREE_ZOOM = 10145,
    PD_CMD_FIT_WIDTH = 10148,
    // The application shares a whiteboard.
    PD_CMD_SHARE_WHITEBOARD = 10150,
    // The page view zooms to the percentage (from 1).
    PD_CMD_ZOOM_PERCENT = 10153,
    // The application announces a document as a tab (the document).
    PD_CMD_TAB_ADDED = 10200,
    // A page view: make the page (its number) the focus page.
    PD_CMD_CHANGE_FOCUS_PAGE = 10201,
    // The remote view has its command target show a document list position.
    PD_CMD_SHOW_TAB = 10202,
    // The page view passes on that its document is ready (the document).
    PD_CMD_DOCUMENT_READY = 10203,
    // The application announces a tab gone (the document id).
    PD_CMD_TAB_REMOVED = 10207,
    // A page's data arrived (the index of its page-offset entry).
    PD_CMD_PAGE_ARRIVED = 10209,
    // The session attached (the application's attach argument), detached.
    PD_CMD_SESSION_ATTACH = 10307,
    PD_CMD_SESSION_DETACH = 10308,
    // The document undoes and redoes.
    PD_CMD_UNDO = 10311,
    PD_CMD_REDO = 10312,
    // The page view's session control, which does nothing.
    PD_CMD_SESSION_CONTROL = 10314,
    // The application leaves full screen.
    PD_CMD_LEAVE_FULL_SCREEN = 10320,
    // The application hears of a page a user updated.
    PD_CMD_USER_PAGE_UPDATED = 10325,
    // The application's command set (the document tells its type: 1 a
    // presentation, 2 a document view).
    PD_CMD_SET_CMD_SET = 10327,
    // The application answers whether session control applies into the
    // 32-bit flag the parameter points at.
    PD_CMD_QUERY_SESSION_CTRL = 10328,

    // Taken without effect: by the page view (10104 to 10147, 10504), by
    // the document (10129, 10324), by both (10313).
    PD_CMD_IGNORED_10104 = 10104,
    PD_CMD_IGNORED_10116 = 10116,
    PD_CMD_IGNORED_10120 = 10120,
    PD_CMD_IGNORED_10126 = 10126,
    PD_CMD_IGNORED_10127 = 10127,
    PD_CMD_IGNORED_10129 = 10129,
    PD_CMD_IGNORED_10143 = 10143,
    PD_CMD_IGNORED_10146 = 10146,
    PD_CMD_IGNORED_10147 = 10147,
    PD_CMD_IGNORED_10313 = 10313,
    PD_CMD_IGNORED_10324 = 10324,
    PD_CMD_IGNORED_10504 = 10504,

    // The page list gains an entry (the page-added notice's record).
    PD_CMD_ADD_PAGE_ENTRY = 50001,
    // The application shows and closes a document (its id).
    PD_CMD_SWITCH_DOCUMENT = 50002,
    PD_CMD_CLOSE_DOCUMENT = 50003,
    // The slide-sort view: the current page changed to the page number.
    PD_CMD_SORT_SELECT_PAGE = 50010,
};

// Command numbers the document, its views and the application take
// (CPDObject::OnCommand and HandleCommand) that the model gives or handles.
#pragma once

enum : int {
    // The document: start a new document (its id), reset it, undo, redo.
    PD_CMD_NEW_DOCUMENT = 10101,
    PD_CMD_RESET_DOCUMENT = 10142,
    PD_CMD_UNDO = 10311,
    PD_CMD_REDO = 10312,
    // A page view: make the page (its number) the focus page.
    PD_CMD_CHANGE_FOCUS_PAGE = 10201,
    // The slide-sort view: the current page changed to the page number.
    PD_CMD_SORT_SELECT_PAGE = 50010,
};

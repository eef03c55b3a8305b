// The viewer's notice vocabulary and its channel to the player layer: state
// changes and messages go out as (code, length, payload) with the payload's
// numbers written little-endian.
#pragma once

#include <cstdint>

enum PDCallbackType {
    PD_CB_DOC = 0,
    PD_CB_SLIDE = 1,
    PD_CB_STEP = 2,
    PD_CB_VIEW = 3,
    PD_CB_EVENT = 4,
    PD_CB_DKX = 5,
    PD_CB_PAINT = 6,
    PD_CB_ZP = 7,
    PD_CB_RP = 8,
    PD_CB_VS = 9,
};

enum PDCallbackCommand {
    PD_CB_DOC_BASE = 0,
    PD_CB_DOC_OPEN, PD_CB_DOC_OPEN_DONE, PD_CB_DOC_SELECT, PD_CB_DOC_MOVE, PD_CB_DOC_INSERT_PAGE,
    PD_CB_DOC_APPEND_WHITEBOARD, PD_CB_DOC_PRINT, PD_CB_DOC_PRINT_DONE, PD_CB_DOC_SAVE, PD_CB_DOC_SAVE_DONE,
    PD_CB_DOC_CLOSE, PD_CB_DOC_AGENDA_CLOSE, PD_CB_DOC_ADVANCE_START, PD_CB_DOC_ADVANCE_STOP,
    PD_CB_DOC_DOWNLOAD_INFO, PD_CB_DOC_PPT_DOC_SIZE, PD_CB_DOC_DLI, PD_CB_DOC_ACTIVE,
    PD_CB_SLIDE_BASE = 60,
    PD_CB_SLIDE_FIRST, PD_CB_SLIDE_LAST, PD_CB_SLIDE_PREVIOUS, PD_CB_SLIDE_NEXT, PD_CB_SLIDE_SELECT,
    PD_CB_SLIDE_RESET, PD_CB_SLIDE_ADD, PD_CB_SLIDE_MULTI_ADD, PD_CB_SLIDE_NOTES,
    PD_CB_STEP_BASE = 80,
    PD_CB_STEP_FIRST, PD_CB_STEP_LAST, PD_CB_STEP_PREVIOUS, PD_CB_STEP_NEXT, PD_CB_STEP_UI_STATUS,
    PD_CB_VIEW_BASE = 100,
    PD_CB_VIEW_SELECT, PD_CB_VIEW_ZOOM, PD_CB_VIEW_SYNC, PD_CB_VIEW_EXIT, PD_CB_VIEW_ENTER, PD_CB_VIEW_ROTATE,
    PD_CB_VIEW_SNAPSHOT, PD_CB_VIEW_IS_EXIT_FULLSCREEN, PD_CB_VIEW_IS_SUPPORT_ACCESSIBILITY,
    PD_CB_VIEW_FULLSCREEN_WINDOW_HANDLE,
    PD_CB_EVENT_BASE = 120,
    PD_CB_EVENT_ERROR, PD_CB_EVENT_ITFN, PD_CB_EVENT_NO_PRINTER,
    PD_CB_DKX_BASE = 130,
    PD_CB_DKX_MUTE_USER, PD_CB_DKX_MUTE_SELF, PD_CB_DKX_MUTE_ALL, PD_CB_DKX_MUTE_USER_STATUS,
    PD_CB_DKX_MUTE_SELF_STATUS, PD_CB_DKX_MUTE_ALL_STATUS, PD_CB_DKX_GET_HOST_ID, PD_CB_DKX_GET_PRESENTER_ID,
    PD_CB_DKX_GET_USER_INFO,
    PD_CB_PAINT_BASE = 150,
    PD_CB_PAINT_DRAW_INFO,
    PD_CB_ZP_BASE = 160,
    PD_CB_ZP_OPEN, PD_CB_ZP_ACTION, PD_CB_ZP_HIGHLIGHT,
    PD_CB_RP_BASE = 170,
    PD_CB_RP_IN_PROGRESS, PD_CB_RP_DRIVER_INSTALL_DONE, PD_CB_RP_SET_DEFAULT_PRINTER,
    PD_CB_OTHER_BASE = 200,
    PD_CB_PS_DOC_STATE, PD_CB_DOC_CONNECTED, PD_CB_VIEW_BUT_STATE,
    PD_CB_VS_START_VIDEO_SHARING = 300,
    PD_CB_VS_STOP_VIDEO_SHARING, PD_CB_VS_MEDIA_STREAMING_COMMAND, PD_CB_VS_MEDIA_STREAMING_DATA,
    PD_CB_VS_FULLSCREEN, PD_CB_VS_ENROLL_STREAMING_MEDIA_MODULE,
};

enum PDButtonID {
    PD_BUT_SYNC = 1,
    PD_BUT_ANNOTATION = 2,
    PD_BUT_SAVE = 3,
    PD_BUT_OPEN = 4,
    PD_BUT_PRINT = 5,
};

// User-interface change codes the viewer raises here.
constexpr int DV_UI_SYNC_BUTTON = 1282;
constexpr int DV_UI_MESSAGE_BOX = 1537;
constexpr int DV_UI_DOC_STATE = 1542;
// The document to select (u32 id), a tab's new title (u32 id, u32 length,
// UTF-8 bytes).
constexpr int DV_UI_SELECT_DOC = 259;
constexpr int DV_UI_RENAME_DOC = 260;

// Where the notices go: the player layer's notify_ui_change unless another
// sink is installed (null puts the player layer's back).
typedef void (*PFN_DvUiNotify)(int code, int length, uint8_t* data);
void DvSetUiNotify(PFN_DvUiNotify pfNotify);
class CPDMemArchive;
// The notice with the bytes written to the archive so far as its payload.
void DvNotifyUi(int nCode, CPDMemArchive& ar);

// PD_CB_VIEW_BUT_STATE (pParam1 a button, pParam2 its state): notice 1282
// with bit 0 of the state for the sync button, a trace line for every
// button. PD_CB_PS_DOC_STATE: notice 1542 with the document id (pParam1) and
// bit 0 of the state (pParam2). Other commands do nothing. Returns 0.
int SendGlobalCallbackMessage(PDCallbackType nType, PDCallbackCommand nCmd, void* pParam1, void* pParam2);
class CPDDoc;
// The document's state (1 enabled, plus 2 visible) as PD_CB_PS_DOC_STATE;
// true.
bool SendGlobalCallbackDocState(CPDDoc& doc);
// Notice 1537: title length, title, message length, message (null as
// empty); bCancel is not used.
void MessageBox(const char* ctitle, const char* message, int bCancel);

// The viewer's notice vocabulary and its channel to the player layer: state
// changes and messages go out as (code, length, payload) with the payload's
// numbers written little-endian.
#pragma once

#include "docshare/object/PDCallback.h"

#include <cstdint>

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
// Notice 1537: title length, title, message length, message (null as
// empty); bCancel is not used.
void MessageBox(const char* ctitle, const char* message, int bCancel);

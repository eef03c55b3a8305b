// The viewer's global callback as the document model calls it.
#pragma once

enum PDCallbackType {
    PD_CB_DOC = 0,
};

enum PDCallbackCommand {
    PD_CB_PS_DOC_STATE = 201,
};

// For PD_CB_PS_DOC_STATE: the viewer's notice 1542 with the document id
// (pParam1) and bit 0 of the state (pParam2). Returns 0.
int SendGlobalCallbackMessage(PDCallbackType nType, PDCallbackCommand nCmd, void* pParam1, void* pParam2);

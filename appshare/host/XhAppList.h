// The shareable top-level applications of the presenter's display, as the
// host session lists them, the screen sampler reads them and the conference
// is told them (module event 316).
#pragma once

#include "docshare/gdi/x11/XTimerBase.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace appshare {

struct tagXhAppListStruct {
    // 1 while the application is shared.
    int share = 0;
    // Bit 0: this very frame was picked by the presenter.
    uint32_t flag = 0;
    // The top-level (frame) window, a child of the root.
    Window winApp = 0;
    // The application's own window inside the frame (it carries WM_STATE).
    Window winClient = 0;
    Window winIcon = 0;
    // X client ids of the frame and of the application's window.
    uint32_t wmClientID = 0;
    uint32_t clientID = 0;
    // At most 127 characters and the terminator.
    char name[128] = {};
};
typedef tagXhAppListStruct XhAppListStruct;
typedef CXhArray<tagXhAppListStruct, 16> CXhAppList;

// The record of module event 316: the number of shared applications
// (u32), then per application its frame (u32), client window (u32), the
// name's length (u16) and the name without terminator; little-endian,
// field by field.
std::vector<uint8_t> XhSharedApplicationsRecord(const CXhAppList& list);

}  // namespace appshare

// Where the module's frames and the viewer's notices go: the framework's
// container callback, with the framework's frame record. The drawing layer's
// frame output (XFrameOutput.h) sends through these once installed, and every
// program that carries this header has them installed from its start.
#pragma once

#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/object/PDArchive.h"
#include "player/framework/rvn_pfw_interface.h"

#include <cstdint>

// The framework's container callback: (notice, value, container).
typedef void (*PFN_CC_NOTIFY)(uint32_t code, uintptr_t value, void* container);

inline PFN_CC_NOTIFY g_pfCCNotify = nullptr;
inline void* g_container = nullptr;

// What the module adds to a frame: the shown page's title (on the C heap;
// the receiver frees it) and whether the page is a screen-video page and
// shows the shared screen. The module entry installs it.
struct tagRDFramePage {
    char* title;
    int bSvsPage;
    int bSvsScreen;
};
typedef void (*PFN_RD_FRAME_PAGE)(tagRDFramePage& page);

inline PFN_RD_FRAME_PAGE g_pfFramePage = nullptr;

// Sends a frame notice (900) with the framework's frame record: flag bit 0
// a full frame (never for a screen-video page), bit 1 the shared screen
// shown. No buffer: the frame that marks the end of a paced run. Nothing
// without a callback.
inline void set_outputRGB(const uint8_t* buffer, int stride, int height, int bitCount, int fullscreen)
{
    if (!g_pfCCNotify)
        return;
    tagRDFramePage page = {nullptr, 0, 0};
    if (g_pfFramePage)
        g_pfFramePage(page);
    uint32_t flags = 0;
    if (fullscreen && !page.bSvsPage)
        flags |= 1;
    if (page.bSvsScreen)
        flags |= 2;
    rgb_t frame = {const_cast<uint8_t*>(buffer), uint32_t(stride), uint32_t(height), uint32_t(bitCount), flags,
                   page.title};
    g_pfCCNotify(900, reinterpret_cast<uintptr_t>(&frame), g_container);
}

// Notices of the viewer to the container: 770 carries a 32-bit value in a
// memory archive for notice 100, 769 sends 120, 1281 two values for 121,
// 99999999 sends 902 with the size.
inline void notify_ui_change(int code, int size, uint8_t* data)
{
    if (!g_pfCCNotify)
        return;
    auto read = [&](uint32_t* values, int n) {
        if (!data || size < 4 * n)
            return false;
        CPDMemArchive archive(data, DWORD(size), 0);
        for (int i = 0; i < n; ++i)
            archive >> values[i];
        return true;
    };
    uint32_t v[2] = {};
    switch (code) {
    case 770:
        if (read(v, 1))
            g_pfCCNotify(100, v[0], g_container);
        break;
    case 769:
        g_pfCCNotify(120, 0, g_container);
        break;
    case 1281:
        if (read(v, 2)) {
            uint16_t rec[2] = {uint16_t(v[0]), uint16_t(v[1])};
            g_pfCCNotify(121, reinterpret_cast<uintptr_t>(rec), g_container);
        }
        break;
    case 99999999:
        g_pfCCNotify(902, uint32_t(size), g_container);
        break;
    default:
        break;
    }
}

// The drawing layer's outputs go here in every program that carries this
// header (set before main, or when the module is loaded).
inline const bool g_bRDOutputInstalled = (g_pfXFrameOut = set_outputRGB, g_pfXUiNotice = notify_ui_change, true);

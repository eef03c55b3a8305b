// Where the module's frames and the viewer's notices go: the framework's
// container callback, with the framework's frame record. The drawing layer's
// frame output (XFrameOutput.h) sends through these once installed, and every
// program that carries this header has them installed from its start.
#pragma once

#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/object/PDArchive.h"
#include "player/framework/rvn_pfw_interface.h"

#include <cstdint>
#include <cstdlib>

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

// Converting on a stepped clock the frames are held back: the last one,
// with what it said of its page when it was made, leaves when a picture is
// due (RDSendHeldFrame, the framework's command RVN_CC_CMD_FRAME_DUE), so
// that the steps no picture shows (a slide transition's) cost no frame.
// Whatever would change it before then sends it first (XFrameOutput.h), so
// a picture shows what it showed when every frame was sent.
inline bool g_bRDHoldFrames = false;
inline bool g_bRDFrameHeld = false;
inline rgb_t g_oRDHeldFrame = {};

inline void RDSendFrame(rgb_t& frame)
{
    if (g_pfCCNotify)
        g_pfCCNotify(900, reinterpret_cast<uintptr_t>(&frame), g_container);
    else
        std::free(frame.title);
}

inline void RDHeldFrame(int bSend)
{
    if (!g_bRDFrameHeld)
        return;
    g_bRDFrameHeld = false;
    rgb_t frame = g_oRDHeldFrame;
    g_oRDHeldFrame = rgb_t{};
    // The frame is the buffer as it stands now: copies into it whose
    // read-back waits come in first.
    if (bSend && g_outputRGB)
        g_outputRGB->FlushCopies();
    if (bSend)
        RDSendFrame(frame);
    else
        std::free(frame.title);
}

inline void RDSendHeldFrame()
{
    RDHeldFrame(1);
}

inline void RDHoldFrames(bool bHold)
{
    if (!bHold)
        RDHeldFrame(1);
    g_bRDHoldFrames = g_bXFramesHeld = bHold;
}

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
    if (g_bRDHoldFrames && buffer) {
        // A newer frame of the buffer takes the held one's place.
        RDHeldFrame(0);
        g_oRDHeldFrame = frame;
        g_bRDFrameHeld = true;
        return;
    }
    RDSendFrame(frame);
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
inline const bool g_bRDOutputInstalled =
    (g_pfXFrameOut = set_outputRGB, g_pfXUiNotice = notify_ui_change, g_pfXFrameHeld = RDHeldFrame, true);

// Where the module's frames and the viewer's notices go: the framework's
// container callback, with the framework's frame record and notices
// (RVN_CC_NOTIFY_*, player/framework/rvn_pfw_interface.h). The drawing
// layer's frame output (XFrameOutput.h) sends through the sink RDFrameSink
// once the module's entry has handed it over (XSetFrameOutput).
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
        g_pfCCNotify(RVN_CC_NOTIFY_RGB, reinterpret_cast<uintptr_t>(&frame), g_container);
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
    g_bRDHoldFrames = bHold;
}

// Sends a frame notice (RVN_CC_NOTIFY_RGB) with the framework's frame record: flag bit 0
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

// Notices of the viewer (XUI_NOTICE_*) to the container: the tick's 32-bit
// value in a memory archive goes as RVN_CC_NOTIFY_START_TIMER, a changed view
// as RVN_CC_NOTIFY_REPAINT, the view's two sizes as RVN_CC_NOTIFY_VIEW_SIZE,
// the screen video's state as RVN_CC_NOTIFY_SVS_STATUS with its value.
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
    case XUI_NOTICE_TICK:
        if (read(v, 1))
            g_pfCCNotify(RVN_CC_NOTIFY_START_TIMER, v[0], g_container);
        break;
    case XUI_NOTICE_VIEW_CHANGED:
        g_pfCCNotify(RVN_CC_NOTIFY_REPAINT, 0, g_container);
        break;
    case XUI_NOTICE_VIEW_SIZE:
        if (read(v, 2)) {
            uint16_t rec[2] = {uint16_t(v[0]), uint16_t(v[1])};
            g_pfCCNotify(RVN_CC_NOTIFY_VIEW_SIZE, reinterpret_cast<uintptr_t>(rec), g_container);
        }
        break;
    case XUI_NOTICE_SCREEN_VIDEO:
        g_pfCCNotify(RVN_CC_NOTIFY_SVS_STATUS, uint32_t(size), g_container);
        break;
    default:
        break;
    }
}

// The drawing layer's outputs as the module's entry hands them over
// (XSetFrameOutput): frames, notices and held frames to the container.
class CRDFrameSink final : public IXFrameSink {
public:
    void OnFrame(const uint8_t* buffer, int stride, int height, int bitCount, int fullscreen) override
    {
        set_outputRGB(buffer, stride, height, bitCount, fullscreen);
    }
    void OnUiNotice(int code, int size, uint8_t* data) override { notify_ui_change(code, size, data); }
    void OnFrameHeld(int bSend) override { RDHeldFrame(bSend); }
};

inline IXFrameSink* RDFrameSink()
{
    static CRDFrameSink sink;
    return &sink;
}

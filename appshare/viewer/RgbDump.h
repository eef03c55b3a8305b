// The 24-bit copy of the viewer's desktop picture and the frames it hands
// the player framework (notice 900): the drawing callbacks refresh
// rectangles of the copy from the output pixmap and decide when a frame
// leaves; the pointer is composited into the copy only.
#pragma once

#include "player/framework/rvn_pfw_interface.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace appshare {

struct tagXvAsce;

// A frame goes to the framework as its notice RVN_CC_NOTIFY_RGB (900); its
// command RVN_CC_CMD_OUTPUT_SIZE (23) gives the view size.
// The colour of a frame where the picture cannot be read (teal, as the
// empty desktop at depth 24).
constexpr uint8_t kRgbResetBytes[3] = {128, 128, 0};

// The record of notice 900; valid during the callback only.
struct OUTPUTRGB {
    uint8_t* buffer;
    uint32_t stride;
    uint32_t height;
    uint32_t depth;
    // 1 when the frame follows a hatched pattern fill.
    uint32_t flags;
    char* title;
};

// The framework's container callback: (code, parameter, its data).
typedef void (*RgbNotifyProc)(int code, long param, void* data);

class CRGBDump {
public:
    CRGBDump();
    ~CRGBDump();
    CRGBDump(const CRGBDump&) = delete;
    CRGBDump& operator=(const CRGBDump&) = delete;

    // The callback is an RgbNotifyProc.
    void SetPFWHandler(void* callback, void* param);
    // Command 23 keeps a view size (frames are not scaled to it); any other
    // command is traced as unknown.
    void HandlePFWCmd(int cmd, long lParam, unsigned wParam);

    // A frame of width x height read whole from the viewer's picture and
    // sent. 1.
    int Initialize(tagXvAsce* pXvAsce, int width, int height, int depth);
    void Release();
    void ResetRGBBuf();
    // The whole frame refreshed and sent.
    int BitmapInit(tagXvAsce* pXvAsce);
    // The rectangle refreshed, then the frame sent with flags 0 (RegionInit)
    // or 1 (RegionHatch).
    int RegionInit(tagXvAsce* pXvAsce, int x, int y, int w, int h);
    int RegionHatch(tagXvAsce* pXvAsce, int x, int y, int w, int h);
    // The rectangle of the viewer's output pixmap copied into the frame;
    // what of it the pixmap does not hold becomes the reset colour.
    int BitmapBlt(tagXvAsce* pXvAsce, int x, int y, int w, int h);
    // Bottom-up rows padded to 4 bytes (as convert_XImage_to_RGB24 makes
    // them) copied into the frame at (x, y).
    int BitmapBlt2(const uint8_t* bits, int x, int y, int w, int h);
    // The frame sent; 0 when the callback was reached or none is set, 1
    // without a buffer or when the frame had to be re-made first.
    int BitmapDump(tagXvAsce* pXvAsce, int flags);

    int GetWidth() const { return m_nImageWidth; }
    int GetHeight() const { return m_nImageHeight; }
    const uint8_t* GetBits() const { return m_pBitmap; }
    bool NeedsResize() const { return m_bResize != 0; }
    int GetViewWidth() const { return m_nViewWidth; }
    int GetViewHeight() const { return m_nViewHeight; }

private:
    void FillReset(int x, int y, int w, int h);
    // Makes the frame take the rectangle: true when it must be re-made
    // first (it grew, or already waits for it). Beyond the largest frame it
    // keeps its size and the rectangle is cut to it.
    bool Grow(int x, int y, int w, int h);

    int m_nDepth = 24;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    uint32_t m_dwTimeStamp = 0;
    int m_bResize = 1;
    int m_bGetViewSize = 1;
    int m_nViewWidth = 0;
    int m_nViewHeight = 0;
    uint8_t* m_pBitmap = nullptr;
    uint8_t* m_pViewRGB = nullptr;
    RgbNotifyProc m_pfnCCNotifyPFW = nullptr;
    void* m_pCallbackParam = nullptr;
};

// The image as bottom-up 24-bit rows padded to 4 bytes (bytes 0, 1, 2 the
// pixel value's bits 0-7, 8-15, 16-23), from malloc; null for no image, an
// empty one or no memory.
uint8_t* convert_XImage_to_RGB24(XImage* image);
// The frame's bytes of an image of the viewer's picture: the pixel values
// bytes at depths 16 and 24, the colours the colour map shows for them at
// depth 8 (blue, green, red, like a 24-bit picture). Rows as
// convert_XImage_to_RGB24 makes them; from malloc.
uint8_t* XvImageToRGB24(const tagXvAsce* pXvAsce, XImage* image);
// Milliseconds of the wall clock in 32 bits; 0 when it cannot be read.
uint32_t timeGetTime();

// A frame sent when anything was drawn since the last (after each package
// the view session received).
void XvSendDrawnFrame(tagXvAsce* pXvAsce);

}  // namespace appshare

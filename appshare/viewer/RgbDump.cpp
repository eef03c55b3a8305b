#include "appshare/viewer/RgbDump.h"

#include "appshare/common/AsTrace.h"
#include "appshare/viewer/XvDrawState.h"
#include "appshare/viewer/XvPointer.h"
#include "common/LittleEndian.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace appshare {

namespace {

int64_t PaddedRow24(int w)
{
    return ((int64_t(w) * 24 + 31) / 32) * 4;
}

}  // namespace

uint32_t timeGetTime()
{
    timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) {
        XTorvaSessionTrace("timeGetTime() gettimeofday failed!");
        return 0;
    }
    return uint32_t(uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u);
}

uint8_t* convert_XImage_to_RGB24(XImage* image)
{
    if (!image || image->width < 1 || image->height < 1)
        return nullptr;
    const int w = image->width;
    const int h = image->height;
    const int64_t row = PaddedRow24(w);
    uint8_t* out = static_cast<uint8_t*>(malloc(size_t(row * h)));
    if (!out)
        return nullptr;
    // Pixels of 32 and 16 bits in little-endian order (the usual ZPixmap
    // images) are read directly; any other layout through XGetPixel.
    const int bpp = image->format == ZPixmap && image->byte_order == LSBFirst ? image->bits_per_pixel : 0;
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = out + (h - 1 - y) * row;
        const uint8_t* src = reinterpret_cast<const uint8_t*>(image->data) + int64_t(y) * image->bytes_per_line;
        for (int x = 0; x < w; ++x) {
            unsigned long pixel;
            if (bpp == 32)
                pixel = uint32_t(src[4 * x]) | uint32_t(src[4 * x + 1]) << 8 | uint32_t(src[4 * x + 2]) << 16;
            else if (bpp == 16)
                pixel = uint32_t(src[2 * x]) | uint32_t(src[2 * x + 1]) << 8;
            else
                pixel = XGetPixel(image, x, y);
            dst[x * 3] = uint8_t(pixel);
            dst[x * 3 + 1] = uint8_t(pixel >> 8);
            dst[x * 3 + 2] = uint8_t(pixel >> 16);
        }
        // The row's padding carries nothing; keep it defined.
        memset(dst + int64_t(w) * 3, 0, size_t(row - int64_t(w) * 3));
    }
    return out;
}

namespace {

// A channel of a TrueColor pixel widened to 8 bits by repeating its top
// bits (a 5-bit 31 gives 255).
uint8_t Channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    int bits = 0;
    while ((mask >> (shift + bits)) & 1)
        ++bits;
    uint32_t v = uint32_t((pixel & mask) >> shift);
    if (bits >= 8)
        return uint8_t(v >> (bits - 8));
    uint32_t out = 0;
    for (int have = 0; have < 8; have += bits)
        out = out << bits | v;
    return uint8_t(out >> ((8 + bits - 1) / bits * bits - 8));
}

}  // namespace

uint8_t* XvImageToRGB24(const tagXvAsce* pXvAsce, XImage* image)
{
    uint8_t* out = convert_XImage_to_RGB24(image);
    // Images of pixmaps carry no masks: the module's visual has them.
    const Visual* visual =
        pXvAsce && pXvAsce->dpyOutput ? appshare::XAsGetVisual(pXvAsce->dpyOutput, pXvAsce->screen) : nullptr;
    if (out && visual && (pXvAsce->depth == 15 || pXvAsce->depth == 16) && visual->red_mask) {
        // The frame carries colours: a 16-bit pixel's bytes are not blue,
        // green, red as a 24-bit one's are.
        const int64_t row = PaddedRow24(image->width);
        for (int y = 0; y < image->height; ++y) {
            uint8_t* p = out + y * row;
            for (int x = 0; x < image->width; ++x, p += 3) {
                const unsigned long pixel = LeRead16(p);
                p[0] = Channel(pixel, visual->blue_mask);
                p[1] = Channel(pixel, visual->green_mask);
                p[2] = Channel(pixel, visual->red_mask);
            }
        }
        return out;
    }
    if (!out || !pXvAsce || pXvAsce->depth != 8 || !pXvAsce->cmap || !pXvAsce->dpyOutput)
        return out;
    XColor colors[256];
    for (int i = 0; i < 256; ++i) {
        colors[i].pixel = static_cast<unsigned long>(i);
        colors[i].flags = DoRed | DoGreen | DoBlue;
    }
    XQueryColors(pXvAsce->dpyOutput, pXvAsce->cmap, colors, 256);
    const int64_t row = PaddedRow24(image->width);
    for (int y = 0; y < image->height; ++y) {
        uint8_t* p = out + y * row;
        for (int x = 0; x < image->width; ++x, p += 3) {
            const XColor& c = colors[p[0]];
            p[0] = uint8_t(c.blue >> 8);
            p[1] = uint8_t(c.green >> 8);
            p[2] = uint8_t(c.red >> 8);
        }
    }
    return out;
}

CRGBDump::CRGBDump()
{
    XTorvaSessionTrace("CRGBDump::CRGBDump()");
}

CRGBDump::~CRGBDump()
{
    Release();
    m_nViewWidth = 0;
    m_nViewHeight = 0;
    free(m_pViewRGB);
    m_pViewRGB = nullptr;
    XTorvaSessionTrace("CRGBDump::~CRGBDump()");
}

void CRGBDump::SetPFWHandler(void* callback, void* param)
{
    m_pfnCCNotifyPFW = reinterpret_cast<RgbNotifyProc>(callback);
    m_pCallbackParam = param;
    XTorvaSessionTrace("CRGBDump::SetPFWHandler() pfunCallback = %d,pparam = %d", callback ? 1 : 0,
                       param ? 1 : 0);
}

void CRGBDump::HandlePFWCmd(int cmd, long lParam, unsigned wParam)
{
    if (cmd != RVN_CC_CMD_OUTPUT_SIZE) {
        XTorvaSessionTrace("CRGBDump::HandlePFWCmd() Unknow command");
        return;
    }
    m_bGetViewSize = 1;
    m_nViewWidth = int(lParam);
    m_nViewHeight = int(wParam);
    free(m_pViewRGB);
    m_pViewRGB = nullptr;
    // The kept view buffer serves no frame; a size that cannot be had
    // keeps none.
    if (lParam > 0 && wParam > 0 && int64_t(lParam) * wParam <= (int64_t(1) << 28))
        m_pViewRGB = static_cast<uint8_t*>(malloc(size_t(lParam) * wParam * 3));
    XTorvaSessionTrace("CRGBDump::HandlePFWCmd() nViewWidth = %d,nViewHeight = %d", m_nViewWidth, m_nViewHeight);
}

int CRGBDump::Initialize(tagXvAsce* pXvAsce, int width, int height, int depth)
{
    Release();
    XTorvaSessionTrace("CRGBDump::Initialize() nWidth = %d,nHeight = %d,nDepth = %d", width, height, depth);
    if (!XvDesktopSizeFits(width, height)) {
        BitmapInit(pXvAsce);
        return 1;
    }
    m_pBitmap = static_cast<uint8_t*>(malloc(size_t(width) * size_t(height) * 3));
    if (!m_pBitmap) {
        XTorvaSessionTrace("CRGBDump::Initialize() no memory for %d x %d", width, height);
        return 1;
    }
    m_nImageWidth = width;
    m_nImageHeight = height;
    m_bResize = 0;
    BitmapInit(pXvAsce);
    return 1;
}

void CRGBDump::Release()
{
    XTorvaSessionTrace("CRGBDump::Release()");
    m_nImageWidth = 0;
    m_nImageHeight = 0;
    free(m_pBitmap);
    m_pBitmap = nullptr;
}

void CRGBDump::ResetRGBBuf()
{
    FillReset(0, 0, m_nImageWidth, m_nImageHeight);
}

void CRGBDump::FillReset(int x, int y, int w, int h)
{
    if (!m_pBitmap)
        return;
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = int(std::min<int64_t>(int64_t(x) + w, m_nImageWidth));
    const int bottom = int(std::min<int64_t>(int64_t(y) + h, m_nImageHeight));
    for (int row = top; row < bottom; ++row) {
        uint8_t* p = m_pBitmap + (size_t(row) * m_nImageWidth + left) * 3;
        for (int col = left; col < right; ++col, p += 3)
            memcpy(p, kRgbResetBytes, 3);
    }
}

int CRGBDump::BitmapInit(tagXvAsce* pXvAsce)
{
    if (!m_pBitmap || m_bResize == 1)
        return 0;
    XTorvaSessionTrace("CRGBDump::BitmapInit()");
    if (pXvAsce)
        pXvAsce->rcFrameDirty = XRectangle{0, 0, 0, 0};
    BitmapBlt(pXvAsce, 0, 0, m_nImageWidth, m_nImageHeight);
    BitmapDump(pXvAsce, 0);
    return 0;
}

int CRGBDump::RegionInit(tagXvAsce* pXvAsce, int x, int y, int w, int h)
{
    BitmapBlt(pXvAsce, x, y, w, h);
    return BitmapDump(pXvAsce, 0);
}

int CRGBDump::RegionHatch(tagXvAsce* pXvAsce, int x, int y, int w, int h)
{
    BitmapBlt(pXvAsce, x, y, w, h);
    return BitmapDump(pXvAsce, 1);
}

int CRGBDump::BitmapBlt(tagXvAsce* pXvAsce, int x, int y, int w, int h)
{
    if (!pXvAsce || w < 1 || h < 1)
        return 0;
    if (!m_pBitmap) {
        XTorvaSessionTrace("CRGBDump::BitmapBlt() m_pBitmap = NULL");
        return 0;
    }
    // What the frame must hold to take the rectangle; a larger frame is
    // made at the next send.
    if (Grow(x, y, w, h))
        return 0;
    // The part the output pixmap holds is read; the rest of the rectangle
    // shows the reset colour.
    const XRectangle in = get_effective_rect(x, y, w, h, 0, 0, pXvAsce->nHostDesktopWidth,
                                             pXvAsce->nHostDesktopHeight);
    FillReset(x, y, w, h);
    if (in.width == 0 || in.height == 0 || !pXvAsce->dpyOutput || !pXvAsce->pxOutput)
        return 0;
    XImage* image = XGetImage(pXvAsce->dpyOutput, pXvAsce->pxOutput, in.x, in.y, in.width, in.height, AllPlanes,
                              ZPixmap);
    if (!image)
        return 0;
    uint8_t* bits = XvImageToRGB24(pXvAsce, image);
    if (bits) {
        BitmapBlt2(bits, in.x, in.y, in.width, in.height);
        free(bits);
    }
    XDestroyImage(image);
    return 0;
}

int CRGBDump::BitmapBlt2(const uint8_t* bits, int x, int y, int w, int h)
{
    if (!m_pBitmap) {
        XTorvaSessionTrace("CRGBDump::BitmapBlt() m_pBitmap = NULL");
        return 0;
    }
    if (!bits || w < 1 || h < 1)
        return 0;
    if (Grow(x, y, w, h))
        return 0;
    m_dwTimeStamp = timeGetTime();
    const int64_t row = PaddedRow24(w);
    // Only what lies inside the frame is copied (a frame that could not
    // grow keeps its size).
    const int skipX = x < 0 ? -x : 0;
    const int64_t right = std::min<int64_t>(int64_t(x) + w, m_nImageWidth);
    if (right <= int64_t(x) + skipX)
        return 0;
    const size_t bytes = size_t(right - (x + skipX)) * 3;
    for (int r = 0; r < h; ++r) {
        const int64_t frameRow = int64_t(y) + h - 1 - r;
        if (frameRow < 0 || frameRow >= m_nImageHeight)
            continue;
        memcpy(m_pBitmap + (size_t(frameRow) * size_t(m_nImageWidth) + size_t(x + skipX)) * 3,
               bits + r * row + skipX * 3, bytes);
    }
    return 0;
}

bool CRGBDump::Grow(int x, int y, int w, int h)
{
    const int64_t width = std::max<int64_t>(m_nImageWidth, int64_t(x) + w);
    const int64_t height = std::max<int64_t>(m_nImageHeight, int64_t(y) + h);
    if (width != m_nImageWidth || height != m_nImageHeight) {
        if (!XvDesktopSizeFits(width, height)) {
            XTorvaSessionTrace("CRGBDump::BitmapBlt() frame of %lld x %lld refused", static_cast<long long>(width),
                               static_cast<long long>(height));
        } else {
            if (width != m_nImageWidth)
                XTorvaSessionTrace("CRGBDump::BitmapBlt() width src(%d) > dest(%d)", int(width), m_nImageWidth);
            if (height != m_nImageHeight)
                XTorvaSessionTrace("CRGBDump::BitmapBlt() height src(%d) > dest(%d)", int(height), m_nImageHeight);
            m_nImageWidth = int(width);
            m_nImageHeight = int(height);
            m_bResize = 1;
        }
    }
    if (m_bResize == 1) {
        XTorvaSessionTrace("CRGBDump::BitmapBlt() m_bResize = TRUE");
        return true;
    }
    return false;
}

int CRGBDump::BitmapDump(tagXvAsce* pXvAsce, int flags)
{
    if (!m_pBitmap) {
        XTorvaSessionTrace("CRGBDump::BitmapDump() m_pBitmap = NULL");
        return 1;
    }
    if (m_bResize == 1) {
        XTorvaSessionTrace("CRGBDump::BitmapDump() m_bResize = TRUE");
        Initialize(pXvAsce, m_nImageWidth, m_nImageHeight, 24);
        return 1;
    }
    if (!m_pfnCCNotifyPFW) {
        XTorvaSessionTrace("CRGBDump::BitmapDump() m_pfnCCNotifyPFW = %d", 0);
        return 0;
    }
    // Every frame carries what was drawn since the last: orders that send
    // no frame of their own (fills, text, lines, blits) showed only when a
    // later order happened to read their area again.
    if (pXvAsce && pXvAsce->pRGBDump == this)
        XvRefreshFrame(pXvAsce);
    OUTPUTRGB frame = {m_pBitmap, uint32_t(m_nImageWidth) * 3, uint32_t(m_nImageHeight), uint32_t(m_nDepth),
                       uint32_t(flags), nullptr};
    m_pfnCCNotifyPFW(RVN_CC_NOTIFY_RGB, reinterpret_cast<long>(&frame), m_pCallbackParam);
    return 0;
}

void XvSendDrawnFrame(tagXvAsce* pXvAsce)
{
    if (!pXvAsce || !pXvAsce->pRGBDump || pXvAsce->rcFrameDirty.width == 0 || pXvAsce->rcFrameDirty.height == 0)
        return;
    pXvAsce->pRGBDump->BitmapDump(pXvAsce, 0);
}

}  // namespace appshare

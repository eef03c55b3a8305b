// Palette colours and protocol bitmaps of the viewer.
#include "appshare/common/XvImage.h"

#include "appshare/common/AsTrace.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <new>
#include <vector>

namespace appshare {

namespace {

// The X base traces its failures into the module trace.
void ModuleTrace(const char* text)
{
    XTorvaSessionTrace("%s", text);
}

// The X base's drawing failures in the module's words.
void ModuleDrawFailed(XBaseDrawFailure what, int64_t a, int64_t b, const void* p)
{
    switch (what) {
    case kXBaseBrushNullStipple:
        XTorvaSessionTrace("XCreateTsBrush - create NULL brush bitmap fail");
        break;
    case kXBaseBrushHatch:
        XTorvaSessionTrace("XCreateTsBrush - unknown hatch type %d", int(a));
        break;
    case kXBaseBrushHatchBitmap:
        XTorvaSessionTrace("XCreateTsBrush create Hatch bitmap failed");
        break;
    case kXBaseBrushPatternSize:
        XTorvaSessionTrace("XCreateTsBrush - invalid pattern size %d,%d", int(a), int(b));
        break;
    case kXBaseBrushPatternBitmap:
        XTorvaSessionTrace("XCreateTsBrush create pattern bitmap failed");
        break;
    case kXBaseBrushBitmap:
        XTorvaSessionTrace("XCreateTsBrush create bitmap brush failed");
        break;
    case kXBaseBrushPixmap:
        XTorvaSessionTrace("XCreateTsBrush create pixmap brush failed");
        break;
    case kXBaseBrushStyle:
        XTorvaSessionTrace("Unknow brush style %d", int(a));
        break;
    case kXBasePenStyle:
        XTorvaSessionTrace("XSetLineAttr invalid pen style %d", int(a));
        break;
    case kXBaseBltSource:
        XTorvaSessionTrace("XBlt create source pixmap from DIB failed");
        break;
    case kXBaseBltBrush:
    case kXBaseFrameBrush:
        XTorvaSessionTrace("XBlt create TS brush failed");
        break;
    case kXBaseFrameList:
        // The list's address in hex, whole: a pointer is wider than %x.
        XTorvaSessionTrace("XFrameRegion invalid parameters numOfFrameRect=%d, pFrameRectList=%" PRIxPTR, int(a),
                           reinterpret_cast<uintptr_t>(p));
        break;
    case kXBaseFrameClip:
        XTorvaSessionTrace("XFrameRegion create clip region failed");
        break;
    case kXBasePathPointType:
        XTorvaSessionTrace("XCalcPolygonPoints - unknow path type %x", unsigned(a));
        break;
    }
}

constexpr tagXBaseModule kModuleXBase = {nullptr, ModuleTrace, ModuleDrawFailed};

}  // namespace

const tagXBaseModule* AsXBaseModule()
{
    return &kModuleXBase;
}

void GetColorRGB(Display*, tagXvPalette* pCTable, int index, XColor* pColor)
{
    if (!pColor)
        return;
    pColor->red = pColor->green = pColor->blue = 0;
    if (!pCTable || index < 0 || index >= 256 || pCTable->map[index] < 0)
        return;
    pColor->red = pCTable->pe[index].peRed;
    pColor->green = pCTable->pe[index].peGreen;
    pColor->blue = pCTable->pe[index].peBlue;
}

long XGetColorPixel(tagXvPalette* pCTable, const XColor* pColor)
{
    if (!pCTable || !pColor)
        return 0;
    // The X base's nearest-colour search answers the entry's X pixel (its
    // map value) itself.
    return long(::XDither8(pCTable, uint8_t(pColor->red), uint8_t(pColor->green), uint8_t(pColor->blue)));
}

int XImageFromTsDIB(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                    tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSColorRGB* pTsClrTable,
                    const uint8_t* lpTsBits, XImage** pImage)
{
    // The protocol's 16-bit pixels are 5-5-5 words (red in bits 10-14), each
    // field widened by 3 bits with 248 raised to 255; on 16- and 24-bit
    // displays they go to the X base as the 24-bit pixels they stand for
    // (its own 16-bit sources are 5-6-5). On 8-bit displays the base reads
    // them as 5-5-5 words already.
    if (nBitsPerPixel == 16 && ::g_xVisualInfo.depth != 8 && nWidth > 0 && nHeight > 0 && lpTsBits &&
        nWidth <= 0x7FFF && nHeight <= 0x7FFF) {
        const size_t srcRow = size_t((nWidth * 16 + 31) / 32 * 4);
        const size_t dstRow = size_t((nWidth * 24 + 31) / 32 * 4);
        std::vector<uint8_t> wide;
        try {
            wide.assign(dstRow * size_t(nHeight), 0);
        } catch (const std::bad_alloc&) {
            return 4;
        }
        auto widen = [](unsigned field) { return uint8_t(field == 31 ? 255 : field << 3); };
        for (int y = 0; y < nHeight; ++y) {
            const uint8_t* s = lpTsBits + srcRow * size_t(y);
            uint8_t* d = wide.data() + dstRow * size_t(y);
            for (int x = 0; x < nWidth; ++x) {
                const unsigned v = unsigned(s[2 * x]) | unsigned(s[2 * x + 1]) << 8;
                d[3 * x] = widen(v & 0x1F);
                d[3 * x + 1] = widen((v >> 5) & 0x1F);
                d[3 * x + 2] = widen((v >> 10) & 0x1F);
            }
        }
        return ::XImageFromTsDIB(display, pCTable, nWidth, nHeight, 24, backgroundColor, foregroundColor,
                                 pTsClrTable, wide.data(), pImage, -1, 0);
    }
    // The protocol's bitmaps of every depth keep their rows bottom-up; the X
    // base reads 1-bit sources in memory order, so they go to it reversed.
    if ((nBitsPerPixel == 0 || nBitsPerPixel == 1) && nWidth > 0 && nHeight > 1 && lpTsBits && nWidth <= 0x7FFF &&
        nHeight <= 0x7FFF) {
        const size_t row = size_t((nWidth + 31) / 32 * 4);
        std::vector<uint8_t> topDown;
        try {
            topDown.resize(row * size_t(nHeight));
        } catch (const std::bad_alloc&) {
            return 4;
        }
        for (int y = 0; y < nHeight; ++y)
            std::memcpy(topDown.data() + row * size_t(y), lpTsBits + row * size_t(nHeight - 1 - y), row);
        return ::XImageFromTsDIB(display, pCTable, nWidth, nHeight, nBitsPerPixel, backgroundColor, foregroundColor,
                                 pTsClrTable, topDown.data(), pImage, -1, 0);
    }
    // Default row length, bottom-up rows.
    return ::XImageFromTsDIB(display, pCTable, nWidth, nHeight, nBitsPerPixel, backgroundColor, foregroundColor,
                             pTsClrTable, lpTsBits, pImage, -1, 0);
}

Pixmap XPixmapFromTsDIB(Display* display, Drawable drawable, tagXvPalette* pCTable, int nWidth, int nHeight,
                        int nBitsPerPixel, tagTSColor backgroundColor, tagTSColor foregroundColor,
                        const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits)
{
    XImage* image = nullptr;
    if (XImageFromTsDIB(display, pCTable, nWidth, nHeight, nBitsPerPixel, backgroundColor, foregroundColor,
                        pTsClrTable, lpTsBits, &image) != 0 ||
        !image)
        return 0;
    Pixmap pixmap = 0;
    const int result = ::XPixmapFromImage(display, drawable, nWidth, nHeight, image, &pixmap);
    XDestroyImage(image);
    return result == 0 ? pixmap : 0;
}

int CreateDIB24FromXImage(Display* display, tagXvPalette* pCTable, XImage* image, uint8_t** pOutBits, int bOrder,
                          int bRGB)
{
    if (pOutBits)
        *pOutBits = nullptr;
    if (!image || !pOutBits || !image->data || image->width < 1 || image->height < 1)
        return 1;
    // The X base reads the image's rows in its byte order and masks of the
    // module's visual; this module gives the base no allocator of its own,
    // so the block is the C heap's.
    uint8_t* bits = nullptr;
    const int rc = ::CreateDIB24FromXImage(display, pCTable, image->width, image->height, image->bits_per_pixel,
                                           reinterpret_cast<const uint8_t*>(image->data), &bits,
                                           image->bytes_per_line, bOrder, image->byte_order == LSBFirst);
    if (rc != 0)
        return rc;
    if (bRGB) {
        const size_t row = size_t((image->width * 24 + 31) / 32 * 4);
        for (int y = 0; y < image->height; ++y)
            for (uint8_t* p = bits + row * size_t(y); p < bits + row * size_t(y) + size_t(image->width) * 3; p += 3)
                std::swap(p[0], p[2]);
    }
    *pOutBits = bits;
    return 0;
}

}  // namespace appshare

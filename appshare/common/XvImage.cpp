// Palette colours and protocol bitmaps of the viewer.
#include "appshare/common/XvImage.h"

#include "appshare/common/AsTrace.h"
#include "base/OXTrace.h"
#include "docshare/gdi/x11/XBaseModule.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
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

// The host's brush colours (set pattern bits in the background colour);
// drawing colours for 8-, 16- and 24-bit visuals only; frames undo their
// brush.
constexpr tagXBaseModule kModuleXBase = {nullptr, ModuleTrace, ModuleDrawFailed, 1, 1, 1};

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

namespace {

// X coordinates and sizes are 16 bits wide.
constexpr int kMaxSide = 0x7FFF;

int64_t ProtocolRow(int width, int bits)
{
    return (int64_t(width) * bits + 31) / 32 * 4;
}

// The default colour cube, [blue][green][red] level (0, 51, ..., 255): the
// palette entry of exactly that colour, or the nearest one for the four
// colours the palette lacks.
struct ColourCube {
    uint8_t entry[6][6][6];
};

const ColourCube& DefaultCube()
{
    static const ColourCube cube = [] {
        ColourCube c = {};
        for (int i = 0; i < 256; ++i) {
            const uint32_t rgb = ::g_Palette256[i];
            const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
            if (r % 51 == 0 && g % 51 == 0 && b % 51 == 0)
                c.entry[b / 51][g / 51][r / 51] = uint8_t(i);
        }
        c.entry[0][5][1] = 250;  // red 51, green 255, blue 0: 00FF00
        c.entry[1][5][0] = 90;   // red 0, green 255, blue 51: 33FF33
        c.entry[5][0][1] = 252;  // red 51, green 0, blue 255: 0000FF
        c.entry[5][1][0] = 200;  // red 0, green 51, blue 255: 3333FF
        return c;
    }();
    return cube;
}

// The pixel an 8-bit display shows a colour-table or deep pixel with: the
// cube cell of the colour's nearest levels.
uint8_t CubePixel(const tagXvPalette* pal, int red, int green, int blue)
{
    if (!pal)
        return 0;
    const int entry = DefaultCube().entry[(blue + 25) / 51][(green + 25) / 51][(red + 25) / 51];
    return uint8_t(pal->map[entry]);
}

// Stores a pixel at x of an image row of the module's depth straight into
// the image's memory: a byte at depth 8, a 16-bit word at 16, three bytes at
// 24, in the image's byte order (what the X library reads when it sends it).
void StorePixel(const XImage* img, uint8_t* row, int x, unsigned long pixel)
{
    const int bytes = img->bits_per_pixel / 8;
    uint8_t* d = row + int64_t(x) * bytes;
    for (int k = 0; k < bytes; ++k) {
        const int shift = 8 * (img->byte_order == MSBFirst ? bytes - 1 - k : k);
        d[k] = uint8_t(pixel >> shift);
    }
}

uint8_t* ImageRow(const XImage* img, int y)
{
    return reinterpret_cast<uint8_t*>(img->data) + int64_t(img->bytes_per_line) * y;
}

// The checks every converter makes: 0 when the bitmap can be converted, else
// the converter's result with its trace.
int CheckBitmap(const char* name, bool eightBit, int nWidth, int nHeight, int nBitsPerPixel, int wantBits,
                bool needTable, const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits)
{
    // Sides past X's 16 bits and missing bits are refused with the others.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxSide || nHeight > kMaxSide || !lpTsBits ||
        (wantBits > 0 && nBitsPerPixel != wantBits) || (needTable && !pTsClrTable)) {
        XTorvaSessionTrace("%s invalid parameters nWidth=%d, nHeight=%d, bpp=%d", name, nWidth, nHeight,
                           nBitsPerPixel);
        return 1;
    }
    const int depth = ::g_xVisualInfo.depth;
    if (eightBit ? depth != 8 : depth != 16 && depth != 24) {
        XTorvaSessionTrace("%s default depth is %d", name, depth);
        return 2;
    }
    return 0;
}

// A Z-format image of the module's visual and depth whose bits per pixel
// are the depth itself (a 24-bit image holds 3 bytes a pixel, the X library
// converts when it is sent); its block comes from the palette's module.
int MakeImage(const char* name, Display* display, const tagXvPalette* pal, int nWidth, int nHeight, XImage** pImage)
{
    const int depth = ::g_xVisualInfo.depth;
    XImage* img = ::g_xVisualInfo.visual ? XCreateImage(display, ::g_xVisualInfo.visual, unsigned(depth), ZPixmap, 0,
                                                        nullptr, unsigned(nWidth), unsigned(nHeight), 8, 0)
                                         : nullptr;
    if (!img) {
        XTorvaSessionTrace("%s CreateImage failed, depth=%d, width=%d, height=%d, nBytesPerLine=%d", name, depth,
                           nWidth, nHeight, int((int64_t(nWidth) * depth + 7) / 8));
        return 3;
    }
    const int64_t size = int64_t(img->bytes_per_line) * nHeight;
    img->data = size > 0 && size <= int64_t(UINT32_MAX)
                    ? static_cast<char*>(XBaseAlloc(XvPaletteModule(pal), uint32_t(size)))
                    : nullptr;
    if (!img->data) {
        XDestroyImage(img);
        XTorvaSessionTrace("%s alloc image bits failed size=%d", name, int(size));
        return 4;
    }
    img->bits_per_pixel = depth;
    *pImage = img;
    return 0;
}

// A 1-bit protocol bitmap: a set bit takes the background colour, a clear
// one the foreground colour; rows bottom-up.
int OneBit(const char* name, bool eightBit, Display* display, tagXvPalette* pal, int nWidth, int nHeight,
           int nBitsPerPixel, tagTSColor backgroundColor, tagTSColor foregroundColor, const uint8_t* lpTsBits,
           XImage** pImage)
{
    if (pImage)
        *pImage = nullptr;
    int rc = pImage ? CheckBitmap(name, eightBit, nWidth, nHeight, nBitsPerPixel, 1, false, nullptr, lpTsBits) : 1;
    XImage* img = nullptr;
    if (rc != 0 || (rc = MakeImage(name, display, pal, nWidth, nHeight, &img)) != 0)
        return rc;
    const unsigned long bg =
        ::XGetColor(display, pal, backgroundColor.c1, backgroundColor.c2, backgroundColor.c3);
    const unsigned long fg =
        ::XGetColor(display, pal, foregroundColor.c1, foregroundColor.c2, foregroundColor.c3);
    const int64_t row = ProtocolRow(nWidth, 1);
    for (int y = 0; y < nHeight; ++y) {
        const uint8_t* s = lpTsBits + row * (nHeight - 1 - y);
        uint8_t* d = ImageRow(img, y);
        for (int x = 0; x < nWidth; ++x)
            StorePixel(img, d, x, ((s[x / 8] >> (7 - x % 8)) & 1) ? bg : fg);
    }
    *pImage = img;
    return 0;
}

// A colour-table bitmap of 4 or 8 bits.
int TableBits(const char* name, bool eightBit, Display* display, tagXvPalette* pal, int nWidth, int nHeight,
              int nBitsPerPixel, int wantBits, const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits,
              XImage** pImage)
{
    if (pImage)
        *pImage = nullptr;
    int rc = pImage ? CheckBitmap(name, eightBit, nWidth, nHeight, nBitsPerPixel, wantBits, true, pTsClrTable,
                                  lpTsBits)
                    : 1;
    XImage* img = nullptr;
    if (rc != 0 || (rc = MakeImage(name, display, pal, nWidth, nHeight, &img)) != 0)
        return rc;
    const int64_t row = ProtocolRow(nWidth, wantBits);
    for (int y = 0; y < nHeight; ++y) {
        const uint8_t* s = lpTsBits + row * (nHeight - 1 - y);
        uint8_t* d = ImageRow(img, y);
        for (int x = 0; x < nWidth; ++x) {
            const int index = wantBits == 8 ? s[x] : (x & 1) ? (s[x / 2] & 0x0F) : (s[x / 2] >> 4);
            const tagTSColorRGB& c = pTsClrTable[index];
            if (eightBit)
                d[x] = CubePixel(pal, c.red, c.green, c.blue);
            else
                StorePixel(img, d, x, ::XGetColor(display, pal, c.red, c.green, c.blue));
        }
    }
    *pImage = img;
    return 0;
}

// A bitmap of 16, 24 or 32 bits a pixel.
int DeepBits(const char* name, bool eightBit, Display* display, tagXvPalette* pal, int nWidth, int nHeight,
             int nBitsPerPixel, const uint8_t* lpTsBits, XImage** pImage)
{
    if (pImage)
        *pImage = nullptr;
    int rc = pImage ? CheckBitmap(name, eightBit, nWidth, nHeight, nBitsPerPixel, 0, false, nullptr, lpTsBits) : 1;
    XImage* img = nullptr;
    if (rc != 0 || (rc = MakeImage(name, display, pal, nWidth, nHeight, &img)) != 0)
        return rc;
    *pImage = img;
    if (nBitsPerPixel != 16 && nBitsPerPixel != 24 && nBitsPerPixel != 32) {
        OXAssert("FALSE", "XvImage.cpp", __LINE__);
        return 0;
    }
    const int64_t row = ProtocolRow(nWidth, nBitsPerPixel);
    if (eightBit) {
        // 5-bit fields widen by 3 bits with the low 3 set (but 0 stays 0).
        auto widen = [](unsigned field) { return int(field ? field << 3 | 7 : 0); };
        for (int y = 0; y < nHeight; ++y) {
            const uint8_t* s = lpTsBits + row * (nHeight - 1 - y);
            uint8_t* d = ImageRow(img, y);
            for (int x = 0; x < nWidth; ++x) {
                if (nBitsPerPixel == 16) {
                    const unsigned v = unsigned(s[2 * x]) | unsigned(s[2 * x + 1]) << 8;
                    d[x] = CubePixel(pal, widen((v >> 10) & 0x1F), widen((v >> 5) & 0x1F), widen(v & 0x1F));
                } else {
                    const uint8_t* p = s + x * (nBitsPerPixel / 8);
                    d[x] = CubePixel(pal, p[2], p[1], p[0]);
                }
            }
        }
        return 0;
    }
    if (nBitsPerPixel != 16) {
        ::XFillImageFromTsDIB(display, pal, nWidth, nHeight, nBitsPerPixel, tagTSColor{}, tagTSColor{}, nullptr,
                              lpTsBits, img, -1, 0);
        return 0;
    }
    // The protocol's 16-bit pixels are 5-5-5 words (red in bits 10-14), each
    // field widened by 3 bits with 248 raised to 255; they go to the X base
    // as the 24-bit pixels they stand for (its own 16-bit sources are 5-6-5).
    const int64_t wideRow = ProtocolRow(nWidth, 24);
    std::vector<uint8_t> wide;
    try {
        wide.assign(size_t(wideRow) * size_t(nHeight), 0);
    } catch (const std::bad_alloc&) {
        XDestroyImage(img);
        *pImage = nullptr;
        XTorvaSessionTrace("%s alloc image bits failed size=%d", name, int(wideRow * nHeight));
        return 4;
    }
    auto widen = [](unsigned field) { return uint8_t(field == 31 ? 255 : field << 3); };
    for (int y = 0; y < nHeight; ++y) {
        const uint8_t* s = lpTsBits + row * y;
        uint8_t* d = wide.data() + wideRow * y;
        for (int x = 0; x < nWidth; ++x) {
            const unsigned v = unsigned(s[2 * x]) | unsigned(s[2 * x + 1]) << 8;
            d[3 * x] = widen(v & 0x1F);
            d[3 * x + 1] = widen((v >> 5) & 0x1F);
            d[3 * x + 2] = widen((v >> 10) & 0x1F);
        }
    }
    ::XFillImageFromTsDIB(display, pal, nWidth, nHeight, 24, tagTSColor{}, tagTSColor{}, nullptr, wide.data(), img,
                          -1, 0);
    return 0;
}

}  // namespace

int XImage8FromDIB1(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                    tagTSColor backgroundColor, tagTSColor foregroundColor, const uint8_t* lpTsBits, XImage** pImage)
{
    return OneBit("XImage8FromDIB1", true, display, pCTable, nWidth, nHeight, nBitsPerPixel, backgroundColor,
                  foregroundColor, lpTsBits, pImage);
}

int XImage8FromDIB4(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                    const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits, XImage** pImage)
{
    return TableBits("XImage8FromDIB4", true, display, pCTable, nWidth, nHeight, nBitsPerPixel, 4, pTsClrTable,
                     lpTsBits, pImage);
}

int XImage8FromDIB8(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                    const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits, XImage** pImage)
{
    return TableBits("XImage8FromDIB8", true, display, pCTable, nWidth, nHeight, nBitsPerPixel, 8, pTsClrTable,
                     lpTsBits, pImage);
}

int XImage8FromDIB(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                   const uint8_t* lpTsBits, XImage** pImage)
{
    return DeepBits("XImage8FromDIB", true, display, pCTable, nWidth, nHeight, nBitsPerPixel, lpTsBits, pImage);
}

int XImageFromDIB1(Display* display, int nWidth, int nHeight, int nBitsPerPixel, tagTSColor backgroundColor,
                   tagTSColor foregroundColor, const uint8_t* lpTsBits, XImage** pImage)
{
    return OneBit("XImageFromDIB1", false, display, nullptr, nWidth, nHeight, nBitsPerPixel, backgroundColor,
                  foregroundColor, lpTsBits, pImage);
}

int XImageFromDIB4(Display* display, int nWidth, int nHeight, int nBitsPerPixel, const tagTSColorRGB* pTsClrTable,
                   const uint8_t* lpTsBits, XImage** pImage)
{
    return TableBits("XImageFromDIB4", false, display, nullptr, nWidth, nHeight, nBitsPerPixel, 4, pTsClrTable,
                     lpTsBits, pImage);
}

int XImageFromDIB8(Display* display, int nWidth, int nHeight, int nBitsPerPixel, const tagTSColorRGB* pTsClrTable,
                   const uint8_t* lpTsBits, XImage** pImage)
{
    return TableBits("XImageFromDIB8", false, display, nullptr, nWidth, nHeight, nBitsPerPixel, 8, pTsClrTable,
                     lpTsBits, pImage);
}

int XImageFromDIB(Display* display, int nWidth, int nHeight, int nBitsPerPixel, const uint8_t* lpTsBits,
                  XImage** pImage)
{
    return DeepBits("XImageFromDIB", false, display, nullptr, nWidth, nHeight, nBitsPerPixel, lpTsBits, pImage);
}

int XImageFromTsDIB(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                    tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSColorRGB* pTsClrTable,
                    const uint8_t* lpTsBits, XImage** pImage)
{
    if (pImage)
        *pImage = nullptr;
    if (nWidth <= 0 || nHeight <= 0 || nBitsPerPixel < 0) {
        XTorvaSessionTrace("XImageFromTsDIB invalid parameters nWidth=%d, nHeight=%d, bpp=%d", nWidth, nHeight,
                           nBitsPerPixel);
        return 1;
    }
    const int depth = ::g_xVisualInfo.depth;
    if (depth == 16 || depth == 24) {
        switch (nBitsPerPixel) {
        case 0:
        case 1:
            return XImageFromDIB1(display, nWidth, nHeight, 1, backgroundColor, foregroundColor, lpTsBits, pImage);
        case 4:
            return XImageFromDIB4(display, nWidth, nHeight, 4, pTsClrTable, lpTsBits, pImage);
        case 8:
            return XImageFromDIB8(display, nWidth, nHeight, 8, pTsClrTable, lpTsBits, pImage);
        case 16:
        case 24:
        case 32:
            return XImageFromDIB(display, nWidth, nHeight, nBitsPerPixel, lpTsBits, pImage);
        default:
            XTorvaSessionTrace("XImageFromTsDIB - Unsupported nBitsPerPixel=%d for 24 bits display", nBitsPerPixel);
            return 1000;
        }
    }
    if (depth == 8) {
        switch (nBitsPerPixel) {
        case 0:
        case 1:
            return XImage8FromDIB1(display, pCTable, nWidth, nHeight, 1, backgroundColor, foregroundColor, lpTsBits,
                                   pImage);
        case 4:
            return XImage8FromDIB4(display, pCTable, nWidth, nHeight, 4, pTsClrTable, lpTsBits, pImage);
        case 8:
            return XImage8FromDIB8(display, pCTable, nWidth, nHeight, 8, pTsClrTable, lpTsBits, pImage);
        case 16:
        case 24:
        case 32:
            return XImage8FromDIB(display, pCTable, nWidth, nHeight, nBitsPerPixel, lpTsBits, pImage);
        default:
            XTorvaSessionTrace("XImageFromTsDIB - Unsupported nBitsPerPixel=%d for 8 bits display", nBitsPerPixel);
            return 1000;
        }
    }
    XTorvaSessionTrace("XImageFromTsDIB - Unsupported display depth=%d", depth);
    return 1000;
}

int XPixmapFromImage(Display* display, Drawable drawable, int nWidth, int nHeight, XImage* image, Pixmap* pPixmap)
{
    if (!display || !image || !pPixmap || nWidth <= 0 || nHeight <= 0)
        return 1;
    const int depth = ::g_xVisualInfo.depth;
    if (image->bits_per_pixel != depth) {
        XTorvaSessionTrace("XPixmapFromImage display depth is not equal to image's depthdepth=%d, image_depth=%d",
                           depth, image->bits_per_pixel);
        return 1;
    }
    const Pixmap px = XCreatePixmap(display, drawable, unsigned(nWidth), unsigned(nHeight), unsigned(depth));
    if (!px) {
        XTorvaSessionTrace("XPixmapFromImage create pixmap failed, width=%d, height=%d, depth=%d", nWidth, nHeight,
                           depth);
        return 2;
    }
    GC gc = XCreateGC(display, px, 0, nullptr);
    if (!gc) {
        XFreePixmap(display, px);
        XTorvaSessionTrace("XPixmapFromImage create GC failed");
        return 3;
    }
    XPutImage(display, px, gc, image, 0, 0, 0, 0, unsigned(image->width), unsigned(image->height));
    XFreeGC(display, gc);
    *pPixmap = px;
    return 0;
}

int XBitmapFromDIB(Display* display, Drawable drawable, int bitmapWidth, int bitmapHeight, const uint8_t* bitmapData,
                   Pixmap* pPixmap)
{
    if (bitmapWidth <= 0 || bitmapHeight <= 0 || bitmapWidth > kMaxSide || bitmapHeight > kMaxSide || !bitmapData ||
        !pPixmap) {
        XTorvaSessionTrace("XBitmapFromDIB invalid DIB info bitmapWidth=%d bitmapHeight=%d, bitmapData=%d",
                           bitmapWidth, bitmapHeight, bitmapData ? 1 : 0);
        return 1;
    }
    // X bitmaps take the leftmost pixel in the lowest bit.
    const size_t rowOut = size_t(bitmapWidth + 7) / 8;
    const int64_t rowIn = ProtocolRow(bitmapWidth, 1);
    const size_t size = rowOut * size_t(bitmapHeight);
    std::vector<char> packed;
    try {
        packed.assign(size, 0);
    } catch (const std::bad_alloc&) {
        XTorvaSessionTrace("XBitmapFromDIB alloc memory failed nSize=%d", int(size));
        return 2;
    }
    for (int y = 0; y < bitmapHeight; ++y) {
        const uint8_t* s = bitmapData + rowIn * (bitmapHeight - 1 - y);
        for (size_t x = 0; x < rowOut; ++x)
            packed[rowOut * size_t(y) + x] = char(::XRotateByte(s[x]));
    }
    const Pixmap px =
        XCreateBitmapFromData(display, drawable, packed.data(), unsigned(bitmapWidth), unsigned(bitmapHeight));
    if (!px) {
        XTorvaSessionTrace("XBitmapFromDIB create bitmap from data failed");
        return 3;
    }
    *pPixmap = px;
    return 0;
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
    const int result = appshare::XPixmapFromImage(display, drawable, nWidth, nHeight, image, &pixmap);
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

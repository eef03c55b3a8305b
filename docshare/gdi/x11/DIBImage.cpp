// DIB and X image conversions.
#include "docshare/gdi/x11/DIBImage.h"

#include "base/OXTrace.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/DibConvert.h"
#include "docshare/gdi/x11/XBaseModule.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Turns device-independent bitmaps into X images and pixmaps, and image memory back into 24-bit
// bitmaps. XImageFromTsDIB checks the arguments and makes the image; XFillImageFromTsDIB fills it,
// palette and 1-bit sources pixel by pixel, deeper ones through ToDepth8 or a row converter that
// ConverterFor takes from the dib_conversions tables. CreateDIB24FromXImage uses the same tables
// the other way, guided by g_xVisualInfo. Rows hides the row order from the loops behind a start
// pointer and a signed stride. SafeXGetImage reads a drawable while CXErrorTrap holds the
// process's X error handler.
constexpr char kUnit[] = "DIBImage.cpp";
// X coordinates and sizes are 16 bits wide.
constexpr int kMaxSide = 0x7FFF;

// Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 151 / 32 = 4 words
// or 16 bytes. The product is taken in 64 bits so that it cannot overflow before the division.
int64_t DefaultStride(int width, int bits)
{
    return (int64_t(width) * bits + 31) / 32 * 4;
}

// Bytes a row of width pixels needs at least.
int64_t RowBytes(int width, int bits)
{
    return (int64_t(width) * bits + 7) / 8;
}

void TraceLine(const tagXvPalette* pal, const std::string& text)
{
    XBaseTrace(XvPaletteModule(pal), text.c_str());
}

// A walk over rows from the top of the picture down: row y starts at first + y * stride, and the
// stride is negative when the rows lie bottom-up in memory.
struct RowWalk {
    const uint8_t* first;
    int stride;
};

// For bottom-up rows the walk starts at the last row in memory. With height 3 and stride 16 it
// starts at offset 32 and steps by -16, reaching offsets 32, 16 and 0. The height must be at least
// 1.
RowWalk Rows(const uint8_t* bits, int height, int stride, bool topDown)
{
    if (topDown)
        return {bits, stride};
    return {bits + int64_t(height - 1) * stride, -stride};
}

uint32_t PixelOf(Display* dpy, tagXvPalette* pal, const tagTSColorRGB& c)
{
    return XGetColor(dpy, pal, c.red, c.green, c.blue);
}

// Per-pixel conversion of 16-, 24- and 32-bit sources to an 8-bit image.
void ToDepth8(Display* dpy, tagXvPalette* pal, int w, int h, int bits, RowWalk rows, XImage* img)
{
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = rows.first + int64_t(y) * rows.stride;
        uint8_t* d = reinterpret_cast<uint8_t*>(img->data) + int64_t(y) * img->bytes_per_line;
        for (int x = 0; x < w; ++x) {
            uint8_t r, g, b;
            if (bits == 16) {
                const uint8_t lo = s[2 * x], hi = s[2 * x + 1];
                // A 16-bit pixel is read here as 5-5-5 with the low byte first; its top bit is
                // ignored. Each 5-bit field lands in the upper bits of its channel, and green is
                // joined from two bits of hi and three of lo.
                r = uint8_t((hi & 0x7C) << 1);
                g = uint8_t((((hi & 0x03) << 3) | (lo >> 5)) << 3);
                b = uint8_t(lo << 3);
                // Filling the low three bits of a non-zero channel makes full intensity 255
                // instead of 248, while zero stays 0, so black and white stay exact. A field of 1
                // becomes 8 | 7 = 15.
                if (r)
                    r |= 7;
                if (g)
                    g |= 7;
                if (b)
                    b |= 7;
            } else {
                // 24- and 32-bit pixels store blue, green, red in that order; the fourth byte of a
                // 32-bit pixel is skipped.
                const int n = bits / 8;
                b = s[n * x];
                g = s[n * x + 1];
                r = s[n * x + 2];
            }
            d[x] = uint8_t(XGetColor(dpy, pal, r, g, b));
        }
    }
}

// The converter for a 16-, 24- or 32-bit source on the image; null when no
// converter serves the pair.
DibConvertFn ConverterFor(int srcBits, XImage* img)
{
    // The converters write the image's memory directly, so its byte order matters: a
    // most-significant-byte-first image needs the table that swaps on the destination side.
    const dib_conversions& t = img->byte_order == LSBFirst ? dib_normal : dib_dst_byteswap;
    // GetMask leaves its outputs alone for a depth it does not know, so they need a value
    // beforehand.
    unsigned long r = 0, g = 0, b = 0;
    GetMask(img->depth, r, g, b);
    // When the image's red mask equals the canonical one the channels keep their order; otherwise
    // the reverse converter exchanges red and blue.
    const bool asis = img->red_mask == r;
    const int depth = img->depth;
    // Depth alone does not give the size of a pixel in memory: depth 24 may be stored in 4 bytes
    // or packed in 3, and the two need different converters.
    const bool wide = depth == 32 || (depth == 24 && img->bits_per_pixel == 32);
    const bool packed24 = depth == 24 && img->bits_per_pixel == 24;
    switch (srcBits) {
    case 16:
        if (depth == 16)
            return asis ? t.Convert_5x5_asis : t.Convert_565_reverse;
        if (packed24)
            return asis ? t.Convert_565_to_888_asis : t.Convert_565_to_888_reverse;
        if (wide)
            return asis ? t.Convert_565_to_0888_asis : t.Convert_565_to_0888_reverse;
        return nullptr;
    case 24:
        if (depth == 15)
            return asis ? t.Convert_888_to_555_asis : t.Convert_888_to_555_reverse;
        if (depth == 16)
            return asis ? t.Convert_888_to_565_asis : t.Convert_888_to_565_reverse;
        if (packed24)
            return asis ? t.Convert_888_asis : t.Convert_888_reverse;
        if (wide)
            return asis ? t.Convert_888_to_0888_asis : t.Convert_888_to_0888_reverse;
        return nullptr;
    case 32:
        // None of the three tables holds a converter from 32 bits to 5-5-5, so this pair yields
        // null just like an unlisted one. Callers must test the result.
        if (depth == 15)
            return asis ? t.Convert_0888_to_555_asis : t.Convert_0888_to_555_reverse;
        if (depth == 16)
            return asis ? t.Convert_0888_to_565_asis : t.Convert_0888_to_565_reverse;
        if (packed24)
            return asis ? t.Convert_0888_to_888_asis : t.Convert_0888_to_888_reverse;
        if (wide)
            return asis ? t.Convert_0888_asis : t.Convert_0888_reverse;
        return nullptr;
    default:
        return nullptr;
    }
}

// Catches the X errors of one request instead of the process-wide handler.
class CXErrorTrap {
public:
    explicit CXErrorTrap(Display* dpy) : m_dpy(dpy)
    {
        // Errors of earlier requests must arrive before the handler changes; otherwise they would
        // be counted here instead of reaching the handler they belong to.
        XSync(dpy, False);
        s_nErrors = 0;
        m_old = XSetErrorHandler(Handler);
    }
    // Does not sync, so a request made under the trap needs a call of Failed() before the trap
    // ends, or its error goes to the restored handler.
    ~CXErrorTrap() { XSetErrorHandler(m_old); }
    // Waits for the server and tells whether any request failed.
    bool Failed()
    {
        // X requests are buffered and their errors arrive later, so the count means something only
        // after this round trip.
        XSync(m_dpy, False);
        return s_nErrors != 0;
    }

private:
    // Returning at all is what matters: Xlib ignores the value, while its default handler would
    // end the process.
    static int Handler(Display*, XErrorEvent*)
    {
        ++s_nErrors;
        return 0;
    }

    Display* m_dpy;
    XErrorHandler m_old;
    // Static because Xlib passes no user pointer to an error handler. Traps therefore share one
    // count, and a new trap resets it, so they must not overlap.
    static int s_nErrors;
};

int CXErrorTrap::s_nErrors = 0;

}  // namespace

// Palette depths get zero masks, since their pixels are indices. Depths 24 and 32 share one layout
// because the fourth byte carries no colour.
void GetMask(int depth, unsigned long& rMask, unsigned long& gMask, unsigned long& bMask)
{
    switch (depth) {
    case 1:
    case 4:
    case 8:
        rMask = gMask = bMask = 0;
        break;
    case 15:
        rMask = 0x7C00;
        gMask = 0x03E0;
        bMask = 0x001F;
        break;
    case 16:
        rMask = 0xF800;
        gMask = 0x07E0;
        bMask = 0x001F;
        break;
    case 24:
    case 32:
        rMask = 0xFF0000;
        gMask = 0x00FF00;
        bMask = 0x0000FF;
        break;
    default:
        break;
    }
}

// Each byte holds two pixels, the left one in the high nibble: byte 0x3A gives index 3 at x = 0
// and index 10 at x = 1. The colour table must cover the indices 0 to 15 that occur. XPutPixel
// takes care of the image's own depth and byte order.
int XImageFromDIB4(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                   const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits, XImage* pImage, int nTsBytesPerLine,
                   int bOrder)
{
    if (nBitsPerPixel != 4 || !pImage || !lpTsBits || !pTsClrTable)
        return 1;
    // A negative stride asks for rows padded to 32 bits, so 5 pixels of 4 bits take 4 bytes.
    const int stride = nTsBytesPerLine < 0 ? int(DefaultStride(nWidth, 4)) : nTsBytesPerLine;
    const RowWalk rows = Rows(lpTsBits, nHeight, stride, bOrder != 0);
    for (int y = 0; y < nHeight; ++y) {
        const uint8_t* s = rows.first + int64_t(y) * rows.stride;
        for (int x = 0; x < nWidth; ++x) {
            const uint8_t byte = s[x / 2];
            const int index = (x & 1) ? (byte & 0x0F) : (byte >> 4);
            XPutPixel(pImage, x, y, PixelOf(display, pCTable, pTsClrTable[index]));
        }
    }
    return 0;
}

int XImageFromTsDIB(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                    tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSColorRGB* pTsClrTable,
                    const uint8_t* lpTsBits, XImage** pImage, int nTsBytesPerLine, int bOrder)
{
    if (!pImage)
        return DIB_BAD_ARGUMENT;
    *pImage = nullptr;
    // The side limit also bounds the arithmetic further down: the widest 32-bit row is 32767 * 4 =
    // 131068 bytes, so a default stride fits an int.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxSide || nHeight > kMaxSide || nBitsPerPixel < 0 ||
        !lpTsBits)
        return DIB_BAD_ARGUMENT;
    // A bit count of 0 is taken as a monochrome bitmap.
    const int bits = nBitsPerPixel == 0 ? 1 : nBitsPerPixel;
    const bool supported = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // Only palette sources look into the table, with no check of an index against its length, so
    // an 8-bit source may need 256 entries and a 4-bit one 16.
    if ((bits == 4 || bits == 8) && !pTsClrTable)
        return DIB_BAD_ARGUMENT;
    // A negative stride passes because it selects the default. An unsupported bit count skips this
    // test so that it gets its own answer below.
    if (supported && nTsBytesPerLine >= 0 && nTsBytesPerLine < RowBytes(nWidth, bits))
        return DIB_BAD_ARGUMENT;

    // The image comes first: without one even a bit count no converter
    // serves answers that no image could be made.
    XImage* img = NewXImage(display, nWidth, nHeight);
    if (!img)
        return DIB_NO_IMAGE;
    if (!supported) {
        TraceLine(pCTable, "XImageFromTsDIB not support");
        XDestroyImage(img);
        return DIB_NOT_SUPPORTED;
    }
    const int rc = XFillImageFromTsDIB(display, pCTable, nWidth, nHeight, bits, backgroundColor, foregroundColor,
                                       pTsClrTable, lpTsBits, img, nTsBytesPerLine, bOrder);
    // The image belongs to this function until it is filled; after a failure it is destroyed and
    // the caller keeps the null set at the start. On success the caller has to destroy it.
    if (rc != DIB_OK) {
        XDestroyImage(img);
        return rc;
    }
    *pImage = img;
    return DIB_OK;
}

// Repeats none of the argument checks of XImageFromTsDIB, so a direct caller must have made them,
// and bits must already be 1 rather than 0.
int XFillImageFromTsDIB(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int bits,
                        tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSColorRGB* pTsClrTable,
                        const uint8_t* lpTsBits, XImage* img, int nTsBytesPerLine, int bOrder)
{
    const int stride = nTsBytesPerLine < 0 ? int(DefaultStride(nWidth, bits)) : nTsBytesPerLine;

    if (bits == 1) {
        // Both colours are looked up once, before the loops. A set bit draws the background colour
        // and a clear bit the foreground colour.
        const uint32_t bg = XGetColor(display, pCTable, backgroundColor.c1, backgroundColor.c2, backgroundColor.c3);
        const uint32_t fg = XGetColor(display, pCTable, foregroundColor.c1, foregroundColor.c2, foregroundColor.c3);
        for (int y = 0; y < nHeight; ++y) {
            const uint8_t* s = lpTsBits + int64_t(y) * stride;
            // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right
            // by 5.
            for (int x = 0; x < nWidth; ++x)
                XPutPixel(img, x, y, ((s[x / 8] >> (7 - x % 8)) & 1) ? bg : fg);
        }
    } else if (bits == 4) {
        // The stride is already resolved here, so the negative default case does not occur again
        // in the callee.
        XImageFromDIB4(display, pCTable, nWidth, nHeight, 4, pTsClrTable, lpTsBits, img, stride, bOrder);
    } else if (bits == 8) {
        const RowWalk rows = Rows(lpTsBits, nHeight, stride, bOrder != 0);
        for (int y = 0; y < nHeight; ++y) {
            const uint8_t* s = rows.first + int64_t(y) * rows.stride;
            for (int x = 0; x < nWidth; ++x)
                XPutPixel(img, x, y, PixelOf(display, pCTable, pTsClrTable[s[x]]));
        }
    } else {
        const RowWalk rows = Rows(lpTsBits, nHeight, stride, bOrder != 0);
        // Depth 8 has to be split off first, because its pixels come from a colour lookup and
        // ConverterFor has no entry for it.
        if (img->depth == 8) {
            ToDepth8(display, pCTable, nWidth, nHeight, bits, rows, img);
        } else {
            DibConvertFn fn = ConverterFor(bits, img);
            if (!fn) {
                TraceLine(pCTable, "XImageFromDIB" + std::to_string(bits) + " not support for nBitsPerPixel=" +
                                       std::to_string(img->bits_per_pixel) + " depth=" + std::to_string(img->depth));
                // One way to get here is a 16-bit source on a depth 15 image, for which
                // ConverterFor has no case.
                if (bits == 16)
                    OXAssert("FALSE", kUnit, __LINE__);
                return DIB_NOT_SUPPORTED;
            }
            // The converter fills img->data row by row from the top of the picture; a negative
            // source stride turns bottom-up rows over on the way.
            fn(nWidth, nHeight, rows.first, rows.stride, img->data, img->bytes_per_line);
        }
    }
    return DIB_OK;
}

int CreateDIB24FromXImage(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                          const uint8_t* lpTsBits, uint8_t** pOutBits, int nTsBytesPerLine, int bOrder,
                          int bLbFirst)
{
    if (!pOutBits)
        return DIB_BAD_ARGUMENT;
    *pOutBits = nullptr;
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxSide || nHeight > kMaxSide || !lpTsBits)
        return DIB_BAD_ARGUMENT;
    const XVisualInfo& vi = g_xVisualInfo;
    // A 5-5-5 visual stores its pixels in 16-bit units.
    const int bits = (nBitsPerPixel == 16 && vi.depth == 15) ? 15 : nBitsPerPixel;
    // The output is made before the pixel size is looked at: when memory
    // runs out that is the answer, whatever the size.
    const int64_t outStride = DefaultStride(nWidth, 24);
    // With both sides at most 32767 the size is at most 98304 * 32767 = 3221127168 bytes, which
    // still fits 32 bits.
    uint8_t* out = static_cast<uint8_t*>(XBaseAlloc(XvPaletteModule(pCTable), uint32_t(outStride * nHeight)));
    if (!out)
        return DIB_NO_MEMORY;
    // Clears the padding too, which no converter fills: 5 pixels use 15 of the 16 bytes of a row.
    std::memset(out, 0, size_t(outStride * nHeight));
    // Here the X image is the source, so most-significant-byte-first data calls for the table that
    // swaps while reading.
    const dib_conversions& t = bLbFirst ? dib_normal : dib_src_byteswap;
    DibConvertFn fn = nullptr;
    switch (bits) {
    case 8:
        break;
    // The visual's red mask decides between the two converters, so that the output is blue, green,
    // red either way.
    case 15:
        fn = vi.red_mask == 0x7C00 ? t.Convert_555_to_888_asis : t.Convert_555_to_888_reverse;
        break;
    case 16:
        fn = vi.red_mask == 0xF800 ? t.Convert_565_to_888_asis : t.Convert_565_to_888_reverse;
        break;
    case 24:
        fn = vi.red_mask == 0xFF0000 ? t.Convert_888_asis : t.Convert_888_reverse;
        break;
    case 32:
        fn = vi.red_mask == 0xFF0000 ? t.Convert_0888_to_888_asis : t.Convert_0888_to_888_reverse;
        break;
    default:
        break;
    }
    if (bits != 8 && !fn) {
        TraceLine(pCTable, "not support for nBitsPerPixel=" + std::to_string(nBitsPerPixel));
        PDFreeMem(out);
        return DIB_NOT_SUPPORTED;
    }
    // 15 is only the name of the layout; its pixels still occupy 2 bytes each.
    const int srcPixelBits = bits == 15 ? 16 : bits;
    // There is no default stride in this direction: a negative one fails the comparison and is
    // refused. From here on a failure has to release the output block.
    if (nTsBytesPerLine < RowBytes(nWidth, srcPixelBits)) {
        PDFreeMem(out);
        return DIB_BAD_ARGUMENT;
    }
    // With bOrder zero the last source row is taken first, so a top-down image becomes a bottom-up
    // DIB; otherwise the rows keep their order.
    const RowWalk rows = Rows(lpTsBits, nHeight, nTsBytesPerLine, bOrder != 0);
    if (bits == 8) {
        uint8_t r = 0, g = 0, b = 0;
        for (int y = 0; y < nHeight; ++y) {
            const uint8_t* s = rows.first + int64_t(y) * rows.stride;
            uint8_t* d = out + y * outStride;
            for (int x = 0; x < nWidth; ++x) {
                // An 8-bit pixel is a palette index, so its channels come from a lookup for each
                // pixel.
                XGetColorRGB(display, pCTable, s[x], r, g, b);
                d[3 * x] = b;
                d[3 * x + 1] = g;
                d[3 * x + 2] = r;
            }
        }
    } else {
        fn(nWidth, nHeight, rows.first, rows.stride, out, int(outStride));
    }
    *pOutBits = out;
    return DIB_OK;
}

// The image stays the caller's and, on success, the pixmap becomes the caller's to free. On
// failure *pPixmap is not written.
int XPixmapFromImage(Display* display, Drawable drawable, int nWidth, int nHeight, XImage* image,
                     Pixmap* pPixmap)
{
    if (!display || !image || !pPixmap || nWidth <= 0 || nHeight <= 0)
        return 1;
    const int depth = g_xVisualInfo.depth;
    // XPutImage requires a ZPixmap image to have the depth of its target, and a mismatch would
    // only show up later as an X error.
    if (depth != image->depth)
        return 1;
    Pixmap px = XCreatePixmap(display, drawable, unsigned(nWidth), unsigned(nHeight), unsigned(depth));
    if (!px)
        return 2;
    GC gc = XCreateGC(display, px, 0, nullptr);
    if (!gc) {
        XFreePixmap(display, px);
        return 3;
    }
    // Copies no more than the image holds. If the pixmap is larger, the area beyond the image
    // keeps undefined contents.
    XPutImage(display, px, gc, image, 0, 0, 0, 0, unsigned(std::min(nWidth, image->width)),
              unsigned(std::min(nHeight, image->height)));
    XFreeGC(display, gc);
    *pPixmap = px;
    return 0;
}

// Takes bottom-up rows padded to 32 bits and hands X top-down rows padded to bytes. A width of 10
// reads 4 bytes a row and keeps 2. pPixmap must not be null; it is written only on success.
int XBitmapFromDIB(Display* display, Drawable drawable, int bitmapWidth, int bitmapHeight,
                   const uint8_t* bitmapData, Pixmap* pPixmap)
{
    if (bitmapWidth <= 0 || bitmapHeight <= 0 || !bitmapData || bitmapWidth > kMaxSide || bitmapHeight > kMaxSide)
        return 1;
    const int rowOut = (bitmapWidth + 7) / 8;
    const int rowIn = int(DefaultStride(bitmapWidth, 1));
    char* packed = new (std::nothrow) char[size_t(rowOut) * size_t(bitmapHeight)];
    if (!packed)
        return 2;
    for (int y = 0; y < bitmapHeight; ++y)
        std::memcpy(packed + int64_t(y) * rowOut, bitmapData + int64_t(bitmapHeight - 1 - y) * rowIn,
                    size_t(rowOut));
    Pixmap px = XCreateBitmapFromData(display, drawable, packed, unsigned(bitmapWidth), unsigned(bitmapHeight));
    delete[] packed;
    if (!px)
        return 3;
    *pPixmap = px;
    return 0;
}

// Differs from XBitmapFromDIB in its input: the rows are top-down and padded to 16 bits, so a
// width of 17 reads 4 bytes a row and keeps 3. When pPixmap is given, every failure stores 0 in
// it.
int XCreateBitmapFromDIB(Display* display, Drawable drawable, int bitmapWidth, int bitmapHeight,
                         const uint8_t* bitmapData, Pixmap* pPixmap)
{
    if (bitmapWidth <= 0 || bitmapHeight <= 0 || !bitmapData || bitmapWidth > kMaxSide ||
        bitmapHeight > kMaxSide) {
        if (pPixmap)
            *pPixmap = 0;
        return 1;
    }
    const int rowOut = (bitmapWidth + 7) / 8;
    const int rowIn = (bitmapWidth + 15) / 16 * 2;
    char* packed = new (std::nothrow) char[size_t(rowOut) * size_t(bitmapHeight)];
    if (!packed) {
        if (pPixmap)
            *pPixmap = 0;
        return 2;
    }
    // XCreateBitmapFromData takes the leftmost pixel from the lowest bit of a byte, while the
    // source has it in the highest, so each byte is mirrored.
    for (int y = 0; y < bitmapHeight; ++y)
        for (int x = 0; x < rowOut; ++x)
            packed[int64_t(y) * rowOut + x] = char(XRotateByte(bitmapData[int64_t(y) * rowIn + x]));
    Pixmap px = XCreateBitmapFromData(display, drawable, packed, unsigned(bitmapWidth), unsigned(bitmapHeight));
    delete[] packed;
    if (pPixmap)
        *pPixmap = px;
    return px ? 0 : 3;
}

// Bit i moves to bit 7 - i: 0x01 becomes 0x80 and 0xA0 becomes 0x05. Applying it twice gives the
// byte back.
uint8_t XRotateByte(uint8_t src)
{
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i)
        if (src & (1 << i))
            out |= uint8_t(0x80 >> i);
    return out;
}

// Moves raw pixel bytes without converting colours. Each pixel sits at the end of its 4 bytes
// after leading zeros: a 2-byte pixel 34 12 becomes 00 00 34 12. RotateXPixmapFromDIB32 takes the
// bytes back from the same place, so the two must keep the same offset.
int RotateCreateDIB32FromXImage(int nWidth, int nHeight, int nBitsPerPixel, int nTsBytesPerLine,
                                const uint8_t* lpTsBits, uint8_t** pOutBits)
{
    if (!pOutBits)
        return 1;
    *pOutBits = nullptr;
    const int b = nBitsPerPixel / 8;
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxSide || nHeight > kMaxSide || !lpTsBits || b < 1 || b > 4 ||
        nTsBytesPerLine < int64_t(nWidth) * b)
        return 1;
    // The largest size, 4 * 32767 * 32767 = 4294705156, just fits the 32-bit argument of the
    // allocation.
    const size_t size = size_t(4) * size_t(nWidth) * size_t(nHeight);
    uint8_t* out = static_cast<uint8_t*>(PDAllocMem(DWORD(size)));
    if (!out)
        return 2;
    std::memset(out, 0, size);
    for (int y = 0; y < nHeight; ++y) {
        const uint8_t* s = lpTsBits + int64_t(y) * nTsBytesPerLine;
        uint8_t* d = out + int64_t(y) * 4 * nWidth;
        for (int x = 0; x < nWidth; ++x)
            std::memcpy(d + 4 * x + (4 - b), s + b * x, size_t(b));
    }
    *pOutBits = out;
    return 0;
}

int RotateXPixmapFromDIB32(Display* display, Drawable drawable, int nWidth, int nHeight, const uint8_t* lpTsBits,
                           Pixmap* pPixmap)
{
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxSide || nHeight > kMaxSide || !lpTsBits)
        return 1;
    XImage* img = NewXImage(display, nWidth, nHeight);
    if (!img)
        return 3;
    // The image's own pixel size tells how many trailing bytes to take from each 4-byte pixel. It
    // has to match the size the block was packed from.
    const int b = img->bits_per_pixel / 8;
    for (int y = 0; y < nHeight; ++y) {
        const uint8_t* s = lpTsBits + int64_t(y) * 4 * nWidth;
        uint8_t* d = reinterpret_cast<uint8_t*>(img->data) + int64_t(y) * img->bytes_per_line;
        for (int x = 0; x < nWidth; ++x)
            std::memcpy(d + b * x, s + 4 * x + (4 - b), size_t(b));
    }
    Pixmap px = 0;
    // *pPixmap is written only when a pixmap was made, so the caller should set it to 0
    // beforehand.
    if (XPixmapFromImage(display, drawable, nWidth, nHeight, img, &px) == 0 && pPixmap)
        *pPixmap = px;
    // The pixmap has its own copy of the pixels on the server, so the image can go in either case.
    XDestroyImage(img);
    return 0;
}

// The last two arguments are ignored. The result can be smaller than asked for, so callers must go
// by the size in the image.
XImage* SafeXGetImage(Display* display, Drawable d, int x, int y, unsigned int width, unsigned int height,
                      unsigned long, int)
{
    if (!display || !d)
        return nullptr;
    CXErrorTrap trap(display);
    Window root;
    int gx, gy;
    unsigned int dw = 0, dh = 0, border, depth;
    const Status ok = XGetGeometry(display, d, &root, &gx, &gy, &dw, &dh, &border, &depth);
    // Failed() stands first so that the sync happens whatever XGetGeometry returned; the sizes are
    // used only after both tests.
    if (trap.Failed() || !ok)
        return nullptr;
    x = std::max(x, 0);
    y = std::max(y, 0);
    // XGetImage fails on a rectangle that reaches outside the drawable. Reading 100 columns from x
    // = 750 of an 800 wide drawable is cut to 50. The sums are 64-bit so that a large width cannot
    // wrap.
    const int64_t w = std::min<int64_t>(int64_t(x) + width, dw) - x;
    const int64_t h = std::min<int64_t>(int64_t(y) + height, dh) - y;
    if (w < 1 || h < 1)
        return nullptr;
    XImage* img = XGetImage(display, d, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    // The read can still fail after clipping, for instance on a window that is not viewable or one
    // that vanished since the size was asked.
    if (trap.Failed()) {
        if (img)
            XDestroyImage(img);
        return nullptr;
    }
    return img;
}

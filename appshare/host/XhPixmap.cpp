// Pixmap and colormap readers and their caches.
#include "appshare/host/XhPixmap.h"

#include "appshare/common/AsTrace.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace appshare {

namespace {

// Turns pixel data from packets into bottom-up protocol bitmaps and keeps them, with colormaps and
// image GCs, in tables shared by the whole process. The cached bitmap readers take a record and a
// signed slot number: a positive number looks a bitmap up, a negative one reads the pixels that
// follow into that slot. Byte and bit order come from the single server format held here, so it
// has to be set before pixel data is read. Pointers from the cached readers point into the slots
// and go stale once a slot is refilled or the caches are cleaned. No lock guards the tables, so
// calls must not overlap.
XhServerImageFormat g_serverFormat;
// Entries start as zeros, so a number named before its colours arrived yields 256 black colours.
TSColorRGB g_XRelay256ColormapEntries[kXhColormapSlots][256];

// A cached protocol bitmap with the geometry it was made for: a slot named
// again for another size or depth is a miss (its bytes would be read as a
// bitmap they are not, past their end).
struct XhPixmapSlot {
    // Owns the pixels; an empty vector marks a slot that was never filled or has been cleaned.
    std::vector<uint8_t> bits;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};
XhPixmapSlot g_XRelaySmallPixmapCache[kXhSmallPixmapSlots];
XhPixmapSlot g_XRelayMediumPixmapCache[kXhMediumPixmapSlots];
XhPixmapSlot g_XRelayLargePixmapCache[kXhLargePixmapSlots];

// The slot of a pixmap of this size; null outside its class.
XhPixmapSlot* PixmapSlot(int32_t n, int width, int height)
{
    XhPixmapSlot* table = g_XRelayMediumPixmapCache;
    int32_t size = kXhMediumPixmapSlots;
    // The size picks the table, so the same number means different slots: 5 is one slot for 32x32
    // and another for 100x100. Small needs both sides at most 48, large needs at least 640 by 480,
    // and the rest is medium, for example 700x400.
    if (width <= 48 && height <= 48) {
        table = g_XRelaySmallPixmapCache;
        size = kXhSmallPixmapSlots;
    } else if (width >= 640 && height >= 480) {
        table = g_XRelayLargePixmapCache;
        size = kXhLargePixmapSlots;
    }
    // Slot 0 is refused because the sign of the number carries meaning and 0 has none. That leaves
    // 1 to 63 for small, 1 to 31 for medium and 1 to 7 for large.
    if (n < 1 || n >= size)
        return nullptr;
    return &table[n];
}

}  // namespace

void XhSetServerImageFormat(const XhServerImageFormat& format)
{
    g_serverFormat = format;
}

// Gives a reference to the live format, so a holder sees later changes to it.
const XhServerImageFormat& XhGetServerImageFormat()
{
    return g_serverFormat;
}

uint32_t XhTsBitmapSize(int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0)
        return 0;
    // The width in bits is rounded up to whole 32-bit words: 10 pixels at 24 bits are 240 bits,
    // (240 + 31) / 32 = 8 words, 32 bytes a row. The product is formed in 64 bits and cut to 32
    // only at the end.
    return uint32_t((uint64_t(width) * uint64_t(bitsPerPixel) + 31) / 32 * 4 * uint64_t(height));
}

bool UseSubPixmap(int w, int h, int pxw, int pxh)
{
    // A fill larger than the pixmap on either side repeats it, so no part would do; such a fill
    // gets false. The zero checks also keep the division below from dividing by zero.
    if (pxw <= 0 || pxh <= 0 || w > pxw || h > pxh || (pxw <= 999 && pxh <= 999))
        return false;
    // Whole percent, rounded down: 300x300 out of 1000x1000 gives 9 and passes, 400x250 gives 10
    // and does not. The first factor is widened so the products do not overflow int.
    return int64_t(w) * h * 100 / (int64_t(pxw) * pxh) <= 9;
}

uint8_t* CreateTsBitmap(int width, int height, int bitsPerPixel)
{
    return new (std::nothrow) uint8_t[XhTsBitmapSize(width, height, bitsPerPixel)];
}

void DestroyTsBitmap(uint8_t* bits)
{
    delete[] bits;
}

void SetTsColorRGBByStippleType(TSColorRGB* entry, int type, const TSColor* fg, const TSColor* bg)
{
    // Works on a copy that starts as the entry's own colour, so a selector that picks nothing, or
    // a null fg or bg, writes the same colour back.
    TSColor c{};
    if (entry)
        c = XhToColor(*entry);
    SetTsColorByStippleType(&c, type, fg, bg);
    if (entry)
        *entry = TSColorRGB{c.c1, c.c2, c.c3};
}

void SetTsColorByStippleType(TSColor* entry, int type, const TSColor* fg, const TSColor* bg)
{
    if (!entry)
        return;
    switch (type) {
    case 0:
        if (fg)
            *entry = *fg;
        break;
    case 1:
        if (bg)
            *entry = *bg;
        break;
    case 2: *entry = TSColor{0, 0, 0}; break;
    case 3: *entry = TSColor{255, 255, 255}; break;
    default: break;
    }
}

uint8_t* CreateTsSubBitmap(int width, int height, int bitsPerPixel, const uint8_t* bits, int* pPartX, int* pPartY,
                           int* pPartWidth, int* pPartHeight)
{
    // Works on copies of the part's geometry; the caller's values change only on success.
    int px = *pPartX, py = *pPartY, pw = *pPartWidth, ph = *pPartHeight;
    if (!bits || bitsPerPixel <= 0 || px < 0 || py < 0 || pw <= 0 || ph <= 0 || px + pw > width ||
        py + ph > height)
        return nullptr;
    if (bitsPerPixel == 1 || bitsPerPixel == 4) {
        // Pixels per byte. Moving the left edge back to a multiple of it lets whole bytes be
        // copied without shifting. At 1 bit, px 13 and pw 10 become px 8 and pw 15; the right edge
        // stays at 23.
        const int align = bitsPerPixel == 1 ? 8 : 2;
        pw += px % align;
        px -= px % align;
    }
    const size_t inRow = XhTsBitmapSize(width, 1, bitsPerPixel), outRow = XhTsBitmapSize(pw, 1, bitsPerPixel);
    const size_t start = (size_t(px) * size_t(bitsPerPixel) + 7) / 8;
    // A padded output row can be longer than what is left of the source row. For a 32-pixel 1-bit
    // bitmap with px 24 and pw 8, both rows are 4 bytes but start is 3, so only 1 byte may be
    // copied. The rest of the row keeps the zeros of the allocation.
    const size_t copy = std::min(outRow, inRow - start);
    uint8_t* part = new (std::nothrow) uint8_t[outRow * size_t(ph)]();
    if (!part)
        return nullptr;
    // Rows are bottom-up in both: row i of the part from the top is the
    // bitmap's row py + i from the top.
    for (int i = 0; i < ph; ++i)
        std::memcpy(&part[size_t(ph - 1 - i) * outRow], bits + size_t(height - 1 - (py + i)) * inRow + start, copy);
    *pPartX = px;
    *pPartWidth = pw;
    return part;
}

int GetTsColormapFromStream(CXhRStream& s, TSColorRGB* table, tagXRelayColormap* pRecord)
{
    // Fields are read in wire order; the 2 bytes skipped after the flags belong to the record and
    // must be passed before the cache number.
    tagXRelayColormap rec{};
    s.ReadI16(rec.visualClass);
    s.ReadI16(rec.bitsPerRGBValue);
    s.ReadI16(rec.colormapEntries);
    s.ReadI16(rec.nplanes);
    rec.mid = XhReadI32(s);
    rec.free = XhReadI32(s);
    s.ReadI16(rec.flags);
    s.Seek(2, 1);
    if (rec.bitsPerRGBValue == 6 || rec.bitsPerRGBValue == 8) {
        const int32_t raw = XhReadI32(s);
        // The complement, not the negation, maps negative numbers to entries, so that entry 0 can
        // be sent too: -1 is entry 0 and -8 is entry 7. It also cannot overflow, whatever the
        // packet holds.
        const int32_t n = raw < 0 ? ~raw : raw;
        if (n < kXhColormapSlots) {
            if (raw < 0)
                for (TSColorRGB& entry : g_XRelay256ColormapEntries[n])
                    entry = XhReadRGB(s);
            // The table must have room for 256 colours, because the whole entry is copied whatever
            // colormapEntries says.
            if (table)
                std::memcpy(table, g_XRelay256ColormapEntries[n], sizeof g_XRelay256ColormapEntries[n]);
        }
    }
    if (pRecord)
        *pRecord = rec;
    return 0;
}

namespace {
tagXRelayGCPixmap g_XRelayGCPixmapCache[kXhGCSlots];
}

bool GetXRelayGCPixmapFromStream(CXhRStream& s, tagXRelayGCPixmap* pGC)
{
    uint32_t raw = 0;
    if (!s.ReadU32(raw))
        return false;
    int32_t m = int32_t(raw);
    if (m < 0) {
        m = ~m;
        // The size is checked before anything is stored, so a short record leaves the cached entry
        // as it was. The 24 bytes are the rop with 3 bytes of padding, three 32-bit values and two
        // colours.
        if (m >= kXhGCSlots || s.Remaining() < 24)
            return false;
        tagXRelayGCPixmap gc;
        gc.rop = XhReadU8(s);
        s.Seek(3, 1);
        s.ReadU32(gc.planeMask);
        s.ReadU32(gc.fgPixel);
        s.ReadU32(gc.bgPixel);
        gc.fgColor = XhReadRGB(s);
        gc.bgColor = XhReadRGB(s);
        // Stored whole after all fields are read. A later packet that names m without a sign gets
        // this copy; an entry never sent gives the default record and still counts as success.
        g_XRelayGCPixmapCache[m] = gc;
    } else if (m >= kXhGCSlots) {
        return false;
    }
    if (pGC)
        *pGC = g_XRelayGCPixmapCache[m];
    return true;
}

void XhInitPixmapCache()
{
    // An empty cache is all the set-up there is, so this also drops bitmaps left from earlier use.
    XhCleanupPixmapCache();
}

void XhTraceXRelayVisual(const tagXRelayVisual*) {}

void XhTraceXRelayPixmapInfo(const tagXRelayPixmapInfo*) {}

void XhTraceRegion(const XRelayBox*, int) {}

void XhCleanupPixmapCache()
{
    for (XhPixmapSlot* table : {g_XRelaySmallPixmapCache, g_XRelayMediumPixmapCache, g_XRelayLargePixmapCache}) {
        // The tables differ in length, so each must be walked with its own count.
        const int n = table == g_XRelaySmallPixmapCache    ? kXhSmallPixmapSlots
                      : table == g_XRelayMediumPixmapCache ? kXhMediumPixmapSlots
                                                           : kXhLargePixmapSlots;
        for (int i = 0; i < n; ++i)
            table[i] = XhPixmapSlot();
    }
}

uint8_t* XhCheckHitPixmap(int32_t pixmapCacheNo, int width, int height, int bitsPerPixel)
{
    XhPixmapSlot* slot = PixmapSlot(pixmapCacheNo, width, height);
    if (!slot || slot->bits.empty())
        return nullptr;
    // The slot is left as it is on a mismatch, so a later request with the right geometry can
    // still hit.
    if (slot->width != width || slot->height != height || slot->bitsPerPixel != bitsPerPixel) {
        XTorvaSessionTrace("XHost pixmap slot %d named for %dx%dx%d holds %dx%dx%d", int(pixmapCacheNo), width,
                           height, bitsPerPixel, slot->width, slot->height, slot->bitsPerPixel);
        return nullptr;
    }
    return slot->bits.data();
}

uint8_t* XhAllocPixmapCache(int32_t pixmapCacheNo, int width, int height, int bitsPerPixel, uint32_t nSize)
{
    XhPixmapSlot* slot = PixmapSlot(pixmapCacheNo, width, height);
    if (!slot || nSize == 0)
        return nullptr;
    // This may move or overwrite the old pixels, so a pointer taken from the same slot before must
    // not be used afterwards. The zeros matter to callers that write only some bits or bytes of a
    // row.
    slot->bits.assign(nSize, 0);
    // XhCheckHitPixmap compares against these three, so they must describe the bitmap as stored,
    // not the pixel format in the packet.
    slot->width = width;
    slot->height = height;
    slot->bitsPerPixel = bitsPerPixel;
    return slot->bits.data();
}

namespace {

// Reads the pixel data of the record into the slot's bitmap; the record's
// bits per pixel become the bitmap's. lpszReader names the reader in its
// trace; bSkipUnallocated moves past the pixel data of 16, 24 or 32 bits
// whose bitmap could not be had.
template <class Alloc>
const uint8_t* ReadPixels(CXhRStream& s, const tagXRelayVisual& visual, tagXRelayPixmapInfo& info, Alloc alloc,
                          const char* lpszReader, bool bSkipUnallocated)
{
    const int width = info.width, height = info.height;
    const int32_t bpl = info.bytesPerLine;
    int bits = info.bitsPerPixel;
    if (width == 0 || height == 0 || bpl <= 0)
        return nullptr;
    // 24-bit pixels in 4 bytes read as 32 (bytes a pixel, not bits: a long
    // row's byte count times 8 overflowed).
    if ((bits == 24 || bits == 32) && bpl / width <= 4)
        bits = bpl / width * 8;
    // Every source row must hold its pixels, and every row must be in the packet.
    const int64_t rowBytes = bits == 1 ? (width + 7) / 8 : int64_t(width) * (bits / 8);
    if (bits != 1 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        XTorvaSessionTrace("XHost.%s - Unsupported format %d", lpszReader, bits);
        return nullptr;
    }
    // The server's format decides row padding, bit order and byte order below, while the visual's
    // red mask decides which end of a pixel is red.
    const XhServerImageFormat& format = g_serverFormat;
    // 16-bit rows follow each other directly, padded by 2 bytes when the
    // width is not a multiple of pad / 16.
    int64_t sourceStride = bpl;
    if (bits == 16) {
        // A pad below 16 would make the unit 0 and the remainder below a division by zero. This is
        // also the state before any format has been set, so 16-bit images are refused until then.
        if (format.bitmapScanlinePad < 16)
            return nullptr;
        const int unit = format.bitmapScanlinePad / 16;
        // With a pad of 32 the unit is 2 pixels: a width of 5 takes 10 bytes plus 2 of padding, a
        // width of 6 takes 12 and no padding.
        sourceStride = int64_t(width) * 2 + (width % unit ? 2 : 0);
    }
    // These checks are what allow the loops below to read straight from the packet buffer. The
    // total is computed in 64 bits because bpl comes from the packet and is multiplied by a height
    // of up to 65535.
    if (rowBytes > bpl || sourceStride > bpl || int64_t(bpl) * height > s.Remaining())
        return nullptr;

    // 16- and 32-bit sources are expanded or packed to 24 bits; 1, 8 and 24 keep their count.
    const int outBits = bits == 16 || bits == 32 ? 24 : bits;
    const uint32_t size = XhTsBitmapSize(width, height, outBits);
    // Asked for only after every check on the data, so a malformed packet does not overwrite a
    // slot that holds a good bitmap.
    uint8_t* out = alloc(size, outBits);
    if (!out) {
        // Keeps the stream aligned for whatever follows the image; otherwise the position stays at
        // the start of the pixel data.
        if (bSkipUnallocated && bits != 1 && bits != 8)
            s.Seek(int32_t(int64_t(bpl) * height), 1);
        return nullptr;
    }
    const uint32_t outRow = size / uint32_t(height);
    const uint8_t* src = s.GetBuffer() + s.Tell();
    for (int r = 0; r < height; ++r) {
        // Source rows run top-down, so row 0 goes to the last row of the output.
        uint8_t* row = out + size_t(height - 1 - r) * outRow;
        const uint8_t* in = src + (bits == 16 ? sourceStride : int64_t(bpl)) * r;
        switch (bits) {
        case 1:
        case 8:
            // Source and output rows may be padded differently. Extra source padding is dropped,
            // and where the source row is shorter, the tail keeps the allocator's zeros.
            std::memcpy(row, in, std::min<size_t>(size_t(bpl), outRow));
            // Protocol bitmaps have the leftmost pixel in the top bit, so rows from a server that
            // puts it in the lowest bit are converted after the copy, leaving the packet itself
            // untouched.
            if (bits == 1 && format.bitmapBitOrder == 0)
                ConversCharBitOrder(int(std::min<size_t>(size_t(bpl), outRow)), row);
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                const uint16_t p = uint16_t(in[2 * x] | in[2 * x + 1] << 8);
                const int low = p & 31, green = p >> 5 & 63, high = p >> 11 & 31;
                // Scaling by 8 alone would end at 248, so the highest value is lifted to 255 to
                // keep white fully white; 30 still gives 240. Green has 6 bits and is scaled by 4
                // with the same exception.
                const uint8_t L = low == 31 ? 255 : uint8_t(low * 8);
                const uint8_t G = green == 63 ? 255 : uint8_t(green * 4);
                const uint8_t H = high == 31 ? 255 : uint8_t(high * 8);
                const bool lowIsRed = visual.redMask == 31;
                row[3 * x] = lowIsRed ? H : L;
                row[3 * x + 1] = G;
                row[3 * x + 2] = lowIsRed ? L : H;
            }
            break;
        case 24: {
            std::memcpy(row, in, std::min<size_t>(size_t(bpl), outRow));
            // The output wants blue first. Red comes first in memory when the red mask is 255 and
            // the server sends the low byte first, or when neither holds; in both cases the outer
            // bytes change places.
            const bool swap = (visual.redMask == 255) == (format.imageByteOrder == 0);
            for (int x = 0; swap && x < width; ++x)
                std::swap(row[3 * x], row[3 * x + 2]);
            break;
        }
        case 32:
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = in + 4 * x;
                uint8_t* o = row + 3 * x;
                const bool red255 = visual.redMask == 255;
                const bool msb = format.imageByteOrder == 1;
                // The unused byte is p[3] when the low byte comes first and p[0] when the high
                // byte does, so the colour bytes are p[0] to p[2] or p[1] to p[3]. The red mask
                // then decides which end is blue.
                const uint8_t b = !red255 ? (msb ? p[3] : p[0]) : (msb ? p[1] : p[2]);
                const uint8_t g = !red255 ? (msb ? p[2] : p[1]) : (msb ? p[2] : p[1]);
                const uint8_t rr = !red255 ? (msb ? p[1] : p[2]) : (msb ? p[3] : p[0]);
                o[0] = b, o[1] = g, o[2] = rr;
            }
            break;
        }
    }
    // Moves by the record's row size, not the stride used for 16-bit rows, since bpl is what the
    // packet spends on each row.
    s.Seek(int32_t(int64_t(bpl) * height), 1);
    // The record now describes the output. This is done last so that failed reads leave the record
    // as it came.
    info.bitsPerPixel = uint8_t(outBits);
    if (bits == 16)
        info.depth = 24;
    return out;
}

}  // namespace

namespace {

// The pixmap record; false when it does not fit.
bool ReadPixmapRecord(CXhRStream& s, tagXRelayPixmapInfo& info)
{
    if (s.Remaining() < 16)
        return false;
    s.ReadU32(info.id);
    s.ReadU16(info.width);
    s.ReadU16(info.height);
    info.depth = XhReadU8(s);
    info.bitsPerPixel = XhReadU8(s);
    s.Seek(2, 1);
    info.bytesPerLine = XhReadI32(s);
    return true;
}

// The pixmap record and its cache number; false when they do not fit.
bool ReadPixmapHead(CXhRStream& s, tagXRelayPixmapInfo& info, int32_t& n)
{
    // Checks for record and number together, 16 + 4 bytes, so a short packet is refused before
    // anything is consumed.
    if (s.Remaining() < 20 || !ReadPixmapRecord(s, info))
        return false;
    n = XhReadI32(s);
    return true;
}

// A reader's visual; a null one reads as a record of zeros.
const tagXRelayVisual& VisualOrZeros(const tagXRelayVisual* pVisual)
{
    // Static because a reference to it is returned; with a zero red mask the readers take blue as
    // the low end of a pixel.
    static const tagXRelayVisual kZeros{};
    return pVisual ? *pVisual : kZeros;
}

}  // namespace

namespace {

// The two cached readers: the record, its cache number, the slot's bitmap
// on a hit, else the pixel data read into the slot.
const uint8_t* CachedBitmapFromStream(CXhRStream& s, const tagXRelayVisual& visual, tagXRelayPixmapInfo* pInfo,
                                      const char* lpszReader, bool bSkipUnallocated)
{
    tagXRelayPixmapInfo info;
    int32_t n = 0;
    if (!ReadPixmapHead(s, info, n))
        return nullptr;
    // The bitmap a hit must be: 16- and 32-bit pixels are kept as 24.
    const int hitBits = info.bitsPerPixel == 16 || info.bitsPerPixel == 32 ? 24 : info.bitsPerPixel;
    const uint8_t* bits = n > 0 ? XhCheckHitPixmap(n, info.width, info.height, hitBits) : nullptr;
    if (bits) {
        // Makes a hit report the same depth and bit count as the read that filled the slot.
        if (info.bitsPerPixel == 16 || info.bitsPerPixel == 32)
            info.depth = info.bitsPerPixel = 24;
    } else {
        // A new pixmap arrives under its negated slot number.
        auto inSlot = [&info, n](uint32_t size, int outBits) {
            uint8_t* out = XhAllocPixmapCache(-n, info.width, info.height, outBits, size);
            if (!out)
                XTorvaSessionTrace("malloc pixmap cache fail");
            return out;
        };
        // INT32_MIN is excluded because it has no positive counterpart and -n would overflow.
        // Number 0 and a positive number that misses both end with null, and no pixel data is
        // consumed.
        bits = n < 0 && n != INT32_MIN ? ReadPixels(s, visual, info, inSlot, lpszReader, bSkipUnallocated) : nullptr;
    }
    // Written even when the bitmap is null, so the caller can still use the size; only a head that
    // does not fit leaves pInfo untouched.
    if (pInfo)
        *pInfo = info;
    return bits;
}

}  // namespace

const uint8_t* CreateTsBitmapFromStream(CXhRStream& s, const tagXRelayVisual* pVisual, tagXRelayPixmapInfo* pInfo)
{
    return CachedBitmapFromStream(s, VisualOrZeros(pVisual), pInfo, "CreateTsBitmapFromStream", false);
}

const uint8_t* CreateTsImageFromStream(CXhRStream& s, const tagXRelayVisual* pVisual, tagXRelayPixmapInfo* pInfo)
{
    return CachedBitmapFromStream(s, VisualOrZeros(pVisual), pInfo, "CreateTsImageFromStream", true);
}

uint8_t* CreateTsTextBitmapFromStream(CXhRStream& s, const tagXRelayVisual* pVisual, tagXRelayPixmapInfo* pInfo)
{
    const tagXRelayVisual& visual = VisualOrZeros(pVisual);
    tagXRelayPixmapInfo info;
    if (!ReadPixmapRecord(s, info))
        return nullptr;
    std::unique_ptr<uint8_t[]> bitmap;
    // Filled with 0 first: the rows' padding goes out as it stands.
    auto own = [&bitmap](uint32_t size, int) {
        bitmap.reset(new (std::nothrow) uint8_t[size]());
        return bitmap.get();
    };
    if (!ReadPixels(s, visual, info, own, "CreateTsTextBitmapFromStream", false))
        bitmap.reset();
    if (pInfo)
        *pInfo = info;
    // Hands the memory to the caller; until here the unique_ptr owns it, so no early exit can leak
    // it.
    return bitmap.release();
}

uint8_t* TsDIB24FromDIB8(int width, int height, int, const TSColorRGB* table, const uint8_t* bits)
{
    const size_t in = XhTsBitmapSize(width, 1, 8), out = XhTsBitmapSize(width, 1, 24);
    // Zeroed so that row padding has a defined value; a negative height counts as 0.
    uint8_t* dib = new (std::nothrow) uint8_t[out * size_t(height > 0 ? height : 0)]();
    if (!dib)
        return nullptr;
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) {
            // The index is an unchecked byte, so the table must have all 256 colours. Both bitmaps
            // are bottom-up, so row r maps to row r without flipping.
            const TSColorRGB& c = table[bits[in * size_t(r) + size_t(x)]];
            uint8_t* p = &dib[out * size_t(r) + 3 * size_t(x)];
            p[0] = c.blue, p[1] = c.green, p[2] = c.red;
        }
    return dib;
}

uint8_t* TsDIB24FromDIB1(int width, int height, int, TSColor fg, TSColor bg, const uint8_t* bits)
{
    const size_t in = XhTsBitmapSize(width, 1, 1), out = XhTsBitmapSize(width, 1, 24);
    uint8_t* dib = new (std::nothrow) uint8_t[out * size_t(height > 0 ? height : 0)]();
    if (!dib)
        return nullptr;
    // The colours are red, green, blue; the pixels blue, green, red.
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel is the top bit: x = 10 is tested in byte 1 with 0x80 >> 2, that
            // is 0x20.
            const bool set = bits[in * size_t(r) + size_t(x / 8)] & (0x80 >> (x % 8));
            const TSColor& c = set ? fg : bg;
            uint8_t* p = &dib[out * size_t(r) + 3 * size_t(x)];
            p[0] = c.c3, p[1] = c.c2, p[2] = c.c1;
        }
    return dib;
}

const uint8_t* CreateTs1BitBitmapFromPixmapStream(CXhRStream& s, const tagXRelayVisual*, unsigned long bitPlane,
                                                  tagXRelayPixmapInfo* pInfo)
{
    tagXRelayPixmapInfo info;
    int32_t n = 0;
    if (!ReadPixmapHead(s, info, n))
        return nullptr;
    const int width = info.width, height = info.height, bits = info.bitsPerPixel;
    const int32_t bpl = info.bytesPerLine;
    const uint32_t rowOut = uint32_t((width + 31) / 32 * 4);
    tagXRelayPixmapInfo out = info;
    out.depth = 1;
    out.bitsPerPixel = 1;
    out.bytesPerLine = int32_t(rowOut);
    // Filled before the lookup and the checks, so hits, reads and refusals past this point all
    // report the 1-bit geometry.
    if (pInfo)
        *pInfo = out;
    // Only a slot stored as 1 bit can hit, whatever bit count the record carries.
    if (const uint8_t* hit = n > 0 ? XhCheckHitPixmap(n, width, height, 1) : nullptr)
        return hit;
    const int bytesPerPixel = bits == 8 ? 1 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
    const bool known = bits == 1 || bytesPerPixel != 0;
    const int64_t rowIn = bits == 1 ? (width + 7) / 8 : int64_t(width) * bytesPerPixel;
    // Row size and packet length are checked only for known bit counts; for the others no pixel is
    // read, so a bad bpl does no harm and is not a reason to refuse.
    if (width == 0 || height == 0 || n >= 0 || n == INT32_MIN ||
        (known && (bpl <= 0 || rowIn > bpl || int64_t(bpl) * height > s.Remaining()))) {
        XTorvaSessionTrace("XHost.CreateTs1BitBitmapFromPixmapStream - %dx%d, %d bits, slot %d, %d bytes a row: not read",
                           width, height, bits, n, bpl);
        return nullptr;
    }
    uint8_t* bitmap = XhAllocPixmapCache(-n, width, height, 1, rowOut * uint32_t(height));
    if (!bitmap) {
        XTorvaSessionTrace("malloc pixmap cache fail");
        return nullptr;
    }
    // Another bit count: nothing is read, the slot keeps its cleared
    // bitmap and the order draws from it.
    if (!known) {
        XTorvaSessionTrace("XHost.CreateTs1BitBitmapFromPixmapStream - Unsupported format %d", bits);
        return bitmap;
    }
    const uint8_t* src = s.GetBuffer() + s.Tell();
    // Concerns pixels of several bytes only; bitmapBitOrder, used for 1-bit sources, is a separate
    // setting.
    const bool msbFirst = g_serverFormat.imageByteOrder == 1;
    for (int r = 0; r < height; ++r) {
        uint8_t* row = bitmap + size_t(height - 1 - r) * rowOut;
        const uint8_t* in = src + int64_t(bpl) * r;
        // A 1-bit source has a single plane, so its bits are taken over directly and bitPlane
        // plays no part.
        if (bits == 1) {
            std::memcpy(row, in, std::min<size_t>(size_t(bpl), rowOut));
            if (g_serverFormat.bitmapBitOrder == 0)
                ConversCharBitOrder(int(std::min<size_t>(size_t(bpl), rowOut)), row);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            for (int b = 0; b < bytesPerPixel; ++b) {
                const uint8_t byte = in[x * bytesPerPixel + b];
                // Rebuilds the server's pixel value so that bitPlane can be tested against it. The
                // bytes 12 34 56 (hex) give 0x123456 when the high byte comes first and 0x563412
                // otherwise.
                pixel |= uint32_t(byte) << (8 * (msbFirst ? bytesPerPixel - 1 - b : b));
            }
            if (pixel & bitPlane)
                row[x / 8] = uint8_t(row[x / 8] | 0x80 >> (x % 8));
        }
    }
    s.Seek(int32_t(int64_t(bpl) * height), 1);
    return bitmap;
}

}  // namespace appshare

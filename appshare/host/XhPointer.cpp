// Pointer orders: the presenter's pointer position and cursor shapes, and
// the built-in arrow sent while the screen is sampled.
#include "appshare/host/XhAsce.h"

#include "appshare/host/XhPixmap.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/common/AsTrace.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace appshare {

namespace {

// The built-in arrow as X cursor bitmaps, 32 x 32, rows top-down, leftmost
// pixel in the most significant bit; rows 3 to 18 carry the arrow.
constexpr uint32_t kArrowMaskRows[16] = {0x03000000, 0x03800000, 0x03C00000, 0x03E00000, 0x03F00000, 0x03F80000,
                                         0x03FC0000, 0x03FE0000, 0x03FF0000, 0x03FF0000, 0x03F80000, 0x03BC0000,
                                         0x033C0000, 0x001E0000, 0x001E0000, 0x000C0000};
// Set bits are drawn black and clear bits white, but only where the mask has a bit. In the arrow's
// second row the mask covers pixels 6 to 8 and the source reads 0, 1, 0 there: a black pixel
// between two white ones, which forms the outline.
constexpr uint32_t kArrowSourceRows[16] = {0xFCFFFFFF, 0xFD7FFFFF, 0xFDBFFFFF, 0xFDDFFFFF, 0xFDEFFFFF, 0xFDF7FFFF,
                                           0xFDFBFFFF, 0xFDFDFFFF, 0xFDFEFFFF, 0xFDF0FFFF, 0xFDB7FFFF, 0xFD5BFFFF,
                                           0xFCDBFFFF, 0xFFEDFFFF, 0xFFEDFFFF, 0xFFF3FFFF};
constexpr int kArrowSize = 32;
constexpr int kArrowFirstRow = 3;
// One bit a pixel: 32 * 32 / 8 = 128 bytes, with 4 bytes a row and therefore no padding.
constexpr int kArrowBytes = kArrowSize * kArrowSize / 8;

// Expands the 16 stored rows to 32, using other for the rows above and below, and runs at compile
// time.
constexpr std::array<uint8_t, kArrowBytes> ArrowBits(const uint32_t (&rows)[16], uint32_t other)
{
    std::array<uint8_t, kArrowBytes> bits{};
    for (int r = 0; r < kArrowSize; ++r) {
        const uint32_t v = r >= kArrowFirstRow && r < kArrowFirstRow + 16 ? rows[r - kArrowFirstRow] : other;
        // Takes the highest byte first, so the leftmost pixel lands in the top bit of the first
        // byte on every machine: 0x03800000 becomes 03 80 00 00.
        for (int k = 0; k < 4; ++k)
            bits[size_t(r * 4 + k)] = uint8_t(v >> (24 - 8 * k));
    }
    return bits;
}

}  // namespace

// The arrow's source and mask bitmaps, 128 bytes each.
constexpr std::array<uint8_t, kArrowBytes> cursor_arrow_bits = ArrowBits(kArrowSourceRows, 0xFFFFFFFF);
// Rows without the arrow are 0 here, which means not drawn; that is why the filler in the source
// rows has no visible effect.
constexpr std::array<uint8_t, kArrowBytes> cursor_arrow_mask_bits = ArrowBits(kArrowMaskRows, 0);

namespace {

uint8_t ReverseBits(uint8_t b)
{
    // Converts a copy, so the caller's byte, which may lie inside the packet, is not changed.
    uint8_t out = b;
    ConversCharBitOrder(1, &out);
    return out;
}

}  // namespace

namespace {

size_t CursorRowSize(int width)
{
    // X cursor rows and the protocol's mask rows are both padded to 32 bits, so one size serves
    // for both: 32 pixels take 4 bytes, 33 take 8.
    return size_t((width + 31) / 32 * 4);
}

// An X cursor mask (rows top-down) as the protocol's AND mask: rows
// bottom-up, every byte inverted.
uint8_t* CursorMaskFromRows(const uint8_t* bits, int width, int height)
{
    const size_t s = CursorRowSize(width);
    uint8_t* mask = new (std::nothrow) uint8_t[s * size_t(height)]();
    if (!mask)
        return nullptr;
    // In the X mask a set bit means drawn, in the AND mask a set bit keeps the screen, hence the
    // inversion. Zero padding bits turn into ones along the way.
    for (int r = 0; r < height; ++r)
        for (size_t b = 0; b < s; ++b)
            mask[size_t(height - 1 - r) * s + b] = uint8_t(~bits[size_t(r) * s + b]);
    return mask;
}

// The XOR image over an AND mask already bottom-up, from source rows
// top-down: drawn pixels take the foreground where the source bit is set,
// the background elsewhere. With reverse, each byte's bits are reversed
// first, the mask's in place (it goes out so).
uint8_t* CursorImageFromRows(const uint8_t* source, int width, int height, TSColorRGB fg, TSColorRGB bg,
                             uint8_t* lpMaskBits, bool reverse)
{
    const size_t s = CursorRowSize(width);
    // Image rows have 24 bits a pixel and their own padding, so they need a separate stride from
    // the 1-bit rows.
    const size_t imageRow = size_t((24 * width + 31) / 32 * 4);
    uint8_t* image = new (std::nothrow) uint8_t[imageRow * size_t(height)]();
    if (!image)
        return nullptr;
    for (int i = 0; i < height; ++i) {
        uint8_t* andRow = lpMaskBits + size_t(i) * s;
        // The mask and the image are already bottom-up while the source is top-down, so only the
        // source is indexed from its end.
        const uint8_t* sourceRow = source + size_t(height - 1 - i) * s;
        uint8_t* out = image + size_t(i) * imageRow;
        for (size_t b = 0; b < s; ++b) {
            // Must come before the mask bit is tested below. Because it changes the mask in place,
            // a second call with the same mask would turn the bits back; each mask goes through a
            // reversing call once.
            if (reverse)
                andRow[b] = ReverseBits(andRow[b]);
            const uint8_t src = reverse ? ReverseBits(sourceRow[b]) : sourceRow[b];
            for (int bit = 0; bit < 8; ++bit) {
                const int x = int(b) * 8 + bit;
                // Skips the padding bits past the width, which would write outside the row's
                // pixels, and the pixels that are not drawn. Those keep the zeros of the
                // allocation, and XOR with 0 leaves the screen as it is.
                if (x >= width || (andRow[b] & (0x80 >> bit)))
                    continue;
                const TSColorRGB& c = src & (0x80 >> bit) ? fg : bg;
                out[3 * x] = c.blue;
                out[3 * x + 1] = c.green;
                out[3 * x + 2] = c.red;
            }
        }
    }
    return image;
}

}  // namespace

uint8_t* CreateTsCursorMaskFromStream(CXhRStream& rStream, int width, int height)
{
    const size_t s = CursorRowSize(width);
    // Starts as zeros, which mean not drawn. Reading advances the stream past the mask, to where
    // the source bitmap begins.
    std::vector<uint8_t> rows(s * size_t(height), 0);
    rStream.Read(rows.data(), int32_t(rows.size()));
    return CursorMaskFromRows(rows.data(), width, height);
}

uint8_t* CreateTsCursorImageFromStream(CXhRStream& rStream, int width, int height, TSColorRGB fgColor,
                                       TSColorRGB bgColor, uint8_t* lpMaskBits)
{
    const int32_t size = int32_t(CursorRowSize(width) * size_t(height));
    // Reads the source in place without a length check, so the caller must have made sure that the
    // whole bitmap is in the packet. The mask's bits are still in the server's order at this point
    // and are reversed together with the source.
    uint8_t* image = CursorImageFromRows(rStream.GetBuffer() + rStream.Tell(), width, height, fgColor, bgColor,
                                         lpMaskBits, XhGetServerImageFormat().bitmapBitOrder == 0);
    // Moves on even when the image could not be allocated, so the position does not depend on
    // memory.
    rStream.Seek(size, 1);
    return image;
}

uint8_t* CreateTsCursorMaskFromBits(const uint8_t* bits, int width, int height)
{
    return CursorMaskFromRows(bits, width, height);
}

uint8_t* CreateTsCursorImageFromBits(const uint8_t* bits, int width, int height, TSColorRGB fgColor,
                                     TSColorRGB bgColor, uint8_t* lpMaskBits)
{
    // The built-in bits already have the leftmost pixel on top, so nothing is reversed and the
    // mask stays unchanged, whatever the server's format.
    return CursorImageFromRows(bits, width, height, fgColor, bgColor, lpMaskBits, false);
}

void CXhAsce::HandleXRelayMouseMovePdu(CXhRStream& rStream, uint16_t, long)
{
    // The presenter's position is sent only while sharing runs unpaused, outside a remote access
    // session, and with m_rMouseCtrlUserID at 0. Otherwise the coordinates are left unread.
    if (m_bSharingPaused || m_pHost->IsRemoteAccessSession() || m_rMouseCtrlUserID != 0 || !m_bTsStarted)
        return;
    const int32_t x = XhReadI32(rStream), y = XhReadI32(rStream);
    TSAPI_PointerMove(&m_tsAsce, TSPoint16{int16_t(x), int16_t(y)});
}

void CXhAsce::HandleXRelayMouseCursorPdu(CXhRStream& rStream, uint16_t, long)
{
    uint16_t width = 0, height = 0, hotX = 0, hotY = 0;
    rStream.ReadU16(width);
    rStream.ReadU16(height);
    rStream.ReadU16(hotX);
    rStream.ReadU16(hotY);
    const TSColorRGB fg = XhReadRGB(rStream), bg = XhReadRGB(rStream);
    const int64_t bitmapSize = int64_t(CursorRowSize(width)) * height;
    // Both bitmaps must lie in the packet (the source is read in place); a
    // cursor of no width or height goes as an empty shape.
    if (2 * bitmapSize > rStream.Remaining() || !m_bTsStarted) {
        XTorvaSessionTrace("Cursor of %ux%u without its bits dropped", width, height);
        return;
    }
    // The order is fixed twice over: the mask precedes the source in the packet, and making the
    // image needs the mask and may reverse its bits. So mask.get() is ready to send only after the
    // image has been made.
    const std::unique_ptr<uint8_t[]> mask(CreateTsCursorMaskFromStream(rStream, width, height));
    if (!mask)
        return;
    const std::unique_ptr<uint8_t[]> image(CreateTsCursorImageFromStream(rStream, width, height, fg, bg, mask.get()));
    if (!image)
        return;
    TSAPI_ChangeToColorPointer(&m_tsAsce, TSPoint16{int16_t(hotX), int16_t(hotY)}, width, height, mask.get(),
                               image.get());
}

void CXhAsce::ShareDummyMouseCursor()
{
    XTorvaSessionTrace("ShareDummyMouseCursor");
    if (!m_bTsStarted)
        return;
    // Both bitmaps are built on first use and kept in members, so later calls send the same
    // memory. If only the image fails, the mask stays and the next call tries just the image
    // again.
    if (!m_lpDummyCursorMask) {
        m_lpDummyCursorMask = CreateTsCursorMaskFromBits(cursor_arrow_mask_bits.data(), kArrowSize, kArrowSize);
        if (!m_lpDummyCursorMask)
            return;
    }
    if (!m_lpDummyCursorImage) {
        m_lpDummyCursorImage = CreateTsCursorImageFromBits(cursor_arrow_bits.data(), kArrowSize, kArrowSize, TSColorRGB{0, 0, 0},
                                                           TSColorRGB{255, 255, 255}, m_lpDummyCursorMask);
        if (!m_lpDummyCursorImage)
            return;
    }
    // The hot spot is pixel 7 of row 4, the topmost black pixel of the arrow; row 3 holds only
    // white outline.
    TSAPI_NewChangeToColorPointer(&m_tsAsce, TSPoint16{7, 4}, kArrowSize, kArrowSize, m_lpDummyCursorMask,
                                  m_lpDummyCursorImage);
}

void CXhAsce::ShareDummyMouseMove(int x, int y)
{
    // Depends on the started state alone: the pause and mouse control conditions of
    // HandleXRelayMouseMovePdu are not applied here. Coordinates are cut to 16 bits, so they must
    // fit that range.
    if (m_bTsStarted)
        TSAPI_NewPointerMove(&m_tsAsce, TSPoint16{int16_t(x), int16_t(y)});
}

}  // namespace appshare

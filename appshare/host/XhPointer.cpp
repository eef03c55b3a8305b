// Pointer orders: the presenter's pointer position and cursor shapes, and
// the built-in arrow sent while the screen is sampled.
#include "appshare/host/XhAsce.h"

#include "appshare/host/XhPixmap.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/common/AsTrace.h"

#include <cstring>

namespace appshare {

namespace {

// The built-in arrow as X cursor bitmaps, 32 x 32, rows top-down, leftmost
// pixel in the most significant bit; rows 3 to 18 carry the arrow.
constexpr uint32_t kArrowMaskRows[16] = {0x03000000, 0x03800000, 0x03C00000, 0x03E00000, 0x03F00000, 0x03F80000,
                                         0x03FC0000, 0x03FE0000, 0x03FF0000, 0x03FF0000, 0x03F80000, 0x03BC0000,
                                         0x033C0000, 0x001E0000, 0x001E0000, 0x000C0000};
constexpr uint32_t kArrowSourceRows[16] = {0xFCFFFFFF, 0xFD7FFFFF, 0xFDBFFFFF, 0xFDDFFFFF, 0xFDEFFFFF, 0xFDF7FFFF,
                                           0xFDFBFFFF, 0xFDFDFFFF, 0xFDFEFFFF, 0xFDF0FFFF, 0xFDB7FFFF, 0xFD5BFFFF,
                                           0xFCDBFFFF, 0xFFEDFFFF, 0xFFEDFFFF, 0xFFF3FFFF};
constexpr int kArrowSize = 32;
constexpr int kArrowFirstRow = 3;

std::vector<uint8_t> ArrowBits(const uint32_t (&rows)[16], uint32_t other)
{
    std::vector<uint8_t> bits;
    for (int r = 0; r < kArrowSize; ++r) {
        const uint32_t v = r >= kArrowFirstRow && r < kArrowFirstRow + 16 ? rows[r - kArrowFirstRow] : other;
        bits.insert(bits.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    }
    return bits;
}

uint8_t ReverseBits(uint8_t b)
{
    uint8_t out = b;
    ConversCharBitOrder(1, &out);
    return out;
}

}  // namespace

XhCursorShape XhCreateTsCursor(const uint8_t* mask, const uint8_t* source, int width, int height,
                               TSColorRGB fgColor, TSColorRGB bgColor, bool reverseBits)
{
    XhCursorShape shape;
    const size_t s = size_t((width + 31) / 32 * 4);
    const size_t imageRow = size_t((24 * width + 31) / 32 * 4);
    shape.andMask.assign(s * size_t(height), 0);
    shape.image.assign(imageRow * size_t(height), 0);
    for (int r = 0; r < height; ++r) {
        uint8_t* andRow = &shape.andMask[size_t(height - 1 - r) * s];
        const uint8_t* sourceRow = source + size_t(r) * s;
        uint8_t* out = &shape.image[size_t(height - 1 - r) * imageRow];
        for (size_t b = 0; b < s; ++b) {
            const uint8_t m = reverseBits ? ReverseBits(mask[size_t(r) * s + b]) : mask[size_t(r) * s + b];
            andRow[b] = uint8_t(~m);
            const uint8_t src = reverseBits ? ReverseBits(sourceRow[b]) : sourceRow[b];
            for (int bit = 0; bit < 8; ++bit) {
                const int x = int(b) * 8 + bit;
                if (x >= width || !(m & (0x80 >> bit)))
                    continue;
                const TSColorRGB& c = src & (0x80 >> bit) ? fgColor : bgColor;
                out[3 * x] = c.blue;
                out[3 * x + 1] = c.green;
                out[3 * x + 2] = c.red;
            }
        }
    }
    return shape;
}

void CXhAsce::HandleXRelayMouseMovePdu(CXhRStream& rStream)
{
    if (m_bSharingPaused || m_pSession->IsRemoteAccessSession() || m_rMouseCtrlUserID != 0 || !m_bTsStarted)
        return;
    const int32_t x = XhReadI32(rStream), y = XhReadI32(rStream);
    TSAPI_PointerMove(&m_tsAsce, TSPoint16{int16_t(x), int16_t(y)});
}

void CXhAsce::HandleXRelayMouseCursorPdu(CXhRStream& rStream)
{
    uint16_t width = 0, height = 0, hotX = 0, hotY = 0;
    rStream.ReadU16(width);
    rStream.ReadU16(height);
    rStream.ReadU16(hotX);
    rStream.ReadU16(hotY);
    const TSColorRGB fg = XhReadRGB(rStream), bg = XhReadRGB(rStream);
    const int64_t bitmapSize = int64_t((width + 31) / 32 * 4) * height;
    // Both bitmaps must lie in the packet; an empty cursor is no shape.
    if (width == 0 || height == 0 || 2 * bitmapSize > rStream.Remaining() || !m_bTsStarted) {
        XTorvaSessionTrace("Cursor of %ux%u without its bits dropped", width, height);
        return;
    }
    const uint8_t* mask = rStream.GetBuffer() + rStream.Tell();
    const XhCursorShape shape = XhCreateTsCursor(mask, mask + bitmapSize, width, height, fg, bg,
                                                 XhGetServerImageFormat().bitmapBitOrder == 0);
    rStream.Seek(int32_t(2 * bitmapSize), 1);
    TSAPI_ChangeToColorPointer(&m_tsAsce, TSPoint16{int16_t(hotX), int16_t(hotY)}, width, height,
                               shape.andMask.data(), shape.image.data());
}

void CXhAsce::ShareDummyMouseCursor()
{
    XTorvaSessionTrace("ShareDummyMouseCursor");
    if (!m_bTsStarted)
        return;
    if (m_dummyCursor.andMask.empty()) {
        const std::vector<uint8_t> mask = ArrowBits(kArrowMaskRows, 0);
        const std::vector<uint8_t> source = ArrowBits(kArrowSourceRows, 0xFFFFFFFF);
        m_dummyCursor = XhCreateTsCursor(mask.data(), source.data(), kArrowSize, kArrowSize, TSColorRGB{0, 0, 0},
                                         TSColorRGB{255, 255, 255}, false);
    }
    TSAPI_NewChangeToColorPointer(&m_tsAsce, TSPoint16{7, 4}, kArrowSize, kArrowSize, m_dummyCursor.andMask.data(),
                                  m_dummyCursor.image.data());
}

void CXhAsce::ShareDummyMouseMove(int x, int y)
{
    if (m_bTsStarted)
        TSAPI_NewPointerMove(&m_tsAsce, TSPoint16{int16_t(x), int16_t(y)});
}

}  // namespace appshare

// Receiving drawing orders: cache orders fill the remote caches, a drawing
// order follows, and the callbacks' arguments are written to a log that is
// compared with lines worked out by hand from the stream; then the cases
// where an order is drawn partly or dropped.
#include "appshare/protocol/tshapi/TsOrderPdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvDispatch.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"
#include "appshare/protocol/util/AsCache.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace appshare;
using namespace appshare_test;

namespace {

// The builders below put this id first in each order body, and SetUp makes it known with KnowPeer.
// A 9 after a callback's name in an expected line is this id as the callback received it.
constexpr uint32_t kShare = 9;

// One log shared by the callbacks, which are plain functions and so cannot reach the fixture.
// Being static it outlives a test, so SetUp empties it, and a test that checks in stages clears it
// in between.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// Builds one log entry from a callback's arguments. The setters return the object so calls chain,
// and the text reaches the log only when the object is destroyed. Each setter writes its own
// leading space, which is why expected tails such as kClassicRects begin with one.
class Line {
public:
    explicit Line(const char* name) { m_out << name; }
    // Taking int64_t makes the 8-bit arguments print as numbers, where a stream would print them
    // as characters. It also holds each 16-bit and 32-bit argument without changing its sign:
    // 0xDEADBEEF prints as 3735928559.
    Line& n(int64_t v)
    {
        m_out << ' ' << v;
        return *this;
    }
    Line& color(TSColor c)
    {
        m_out << " #" << OXTestHex(&c.c1, 1) << OXTestHex(&c.c2, 1) << OXTestHex(&c.c3, 1);
        return *this;
    }
    // Keeps a null pointer ("null") apart from a pointer to no bytes ("-"), so an expected line
    // can tell that a callback was given no data at all. The size is the caller's claim: that many
    // bytes must be readable.
    Line& hex(const void* p, uint64_t size)
    {
        m_out << ' ' << (p ? (size ? OXTestHex(p, size) : std::string("-")) : std::string("null"));
        return *this;
    }
    // A missing region arrives as count -1 with a null list and prints " rects -1 null". An
    // existing region without rectangles prints " rects 0". The loop runs for neither, so the list
    // is read only where there is something in it.
    Line& rects(int16_t count, const TSRect16* list)
    {
        m_out << " rects " << count;
        for (int16_t i = 0; i < count && list; ++i)
            m_out << " [" << list[i].left << ' ' << list[i].top << ' ' << list[i].right << ' ' << list[i].bottom << ']';
        if (!list)
            m_out << " null";
        return *this;
    }
    // The count is in colours of three bytes, not in bytes. A table that is present but given a
    // count of 0 prints only " table", which still differs from " table null".
    Line& table(const TSColorRGB* t, uint32_t count)
    {
        m_out << " table";
        if (!t)
            m_out << " null";
        for (uint32_t i = 0; t && i < count; ++i)
            m_out << ' ' << OXTestHex(&t[i], 3);
        return *this;
    }
    // The callbacks that pass a brush give no table length, so it is worked out from the depth: 1
    // bit means 2 colours, 8 bits 256, and 0 or more than 8 bits none. The table must therefore be
    // complete for its depth, or this would read past it. The pixel size comes from the padded row
    // length times the height, so a 0x0x0 brush asks for no bytes.
    Line& brush(const TSBrush* b, int16_t w, int16_t h, uint8_t bpp, const TSColorRGB* t, const uint8_t* data)
    {
        m_out << " brush style " << (b ? int(b->style) : -1) << ' ' << w << 'x' << h << 'x' << int(bpp);
        table(t, bpp && bpp <= 8 ? 1u << bpp : 0);
        return hex(data, TSRowBytes(uint16_t(w), bpp) * uint16_t(h));
    }
    // Logging on destruction means a chain on a temporary is logged at the end of its statement,
    // while a named Line is logged when its scope ends. OnText and OnExtText depend on the first,
    // OnPath on the second.
    ~Line() { Log().push_back(m_out.str()); }

private:
    std::ostringstream m_out;
};

uint32_t OnMemoryBlt(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, int16_t l, int16_t t, int16_t w, int16_t h,
                     uint8_t rop, int16_t sx, int16_t sy, TSColor bg, TSColor fg, int16_t bw, int16_t bh, uint8_t bpp,
                     TSColorRGB* table, int32_t ncolors, uint8_t* data, int16_t nRect, TSRect16* rects,
                     TSColor transparent)
{
    // The table is printed with the colour count the callback was given, and that count follows
    // it. A null table with a count of 0 reads "table null 0". The pixel bytes include the row
    // padding: 2 pixels of 24 bits are 6 bytes of colour in a row of 8.
    Line("MemoryBlt").n(share).n(app).n(bmp).n(l).n(t).n(w).n(h).n(rop).n(sx).n(sy).color(bg).color(fg).n(bw).n(bh).n(bpp)
        .table(table, uint32_t(ncolors))
        .n(ncolors)
        .hex(data, TSRowBytes(uint16_t(bw), bpp) * uint16_t(bh))
        .rects(nRect, rects)
        .color(transparent);
    return 0;
}

uint32_t OnPatternBlt(LPTsAsce, uint32_t share, uint16_t, uint16_t, int16_t l, int16_t t, int16_t w, int16_t h,
                      uint8_t rop, TSColor bg, TSColor fg, TSBrush* brush, int16_t bw, int16_t bh, uint8_t bpp,
                      TSColorRGB* table, uint8_t* data, int16_t nRect, TSRect16* rects, uint8_t extra)
{
    // The trailing number is the order's last byte, which comes after the region index.
    // PatternBlt() sends 0 there, hence the " 0" after the rectangles in the expected lines.
    Line("PatternBlt").n(share).n(l).n(t).n(w).n(h).n(rop).color(bg).color(fg).brush(brush, bw, bh, bpp, table, data)
        .rects(nRect, rects)
        .n(extra);
    return 0;
}

uint32_t OnLine(LPTsAsce, uint32_t share, uint16_t, uint16_t, uint8_t mix, int16_t x0, int16_t y0, int16_t x1,
                int16_t y1, TSColor bg, TSColor fg, uint8_t rop2, TSPen* pen, int16_t nRect, TSRect16* rects)
{
    // The pen is read without a null check, unlike the brush in Line::brush, so this callback
    // relies on being called with a pen.
    Line("Line").n(share).n(mix).n(x0).n(y0).n(x1).n(y1).color(bg).color(fg).n(rop2).n(pen->style).n(pen->width)
        .color(pen->color)
        .rects(nRect, rects);
    return 0;
}

uint32_t OnDestinationBlt(LPTsAsce, uint32_t share, uint16_t, uint16_t, int16_t l, int16_t t, int16_t w, int16_t h,
                          uint8_t rop, int16_t nRect, TSRect16* rects)
{
    Line("DestinationBlt").n(share).n(l).n(t).n(w).n(h).n(rop).rects(nRect, rects);
    return 0;
}

uint32_t OnOpaqueRectangle(LPTsAsce, uint32_t share, uint16_t, uint16_t, int16_t l, int16_t t, int16_t w, int16_t h,
                           TSColor c, int16_t nRect, TSRect16* rects)
{
    Line("OpaqueRectangle").n(share).n(l).n(t).n(w).n(h).color(c).rects(nRect, rects);
    return 0;
}

uint32_t OnFrame(LPTsAsce, uint32_t share, uint16_t, uint16_t, int16_t nFrame, TSRect16* frame, int16_t bw, int16_t bh,
                 uint8_t rop, TSColor, TSColor, TSBrush* brush, int16_t w, int16_t h, uint8_t bpp, TSColorRGB* table,
                 uint8_t* data, int16_t nRect, TSRect16* rects)
{
    Line("Frame").n(share).rects(nFrame, frame).n(bw).n(bh).n(rop).brush(brush, w, h, bpp, table, data)
        .rects(nRect, rects);
    return 0;
}

uint32_t OnMemory3WayBlt(LPTsAsce, uint32_t share, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t, uint8_t rop,
                         int16_t, int16_t, TSColor, TSColor, TSBrush* brush, int16_t bw, int16_t bh, uint8_t bbpp,
                         uint8_t* bdata, int16_t w, int16_t h, uint8_t bpp, TSColorRGB* table, uint8_t* data,
                         int16_t nRect, TSRect16* rects)
{
    // This callback gets no colour table for its brush, so the brush part shows "table null"
    // whatever was cached. The table of the bitmap itself is printed with count 0: only its being
    // null or not shows, not its colours.
    Line("Memory3WayBlt").n(share).n(rop).brush(brush, bw, bh, bbpp, nullptr, bdata).n(w).n(h).n(bpp)
        .table(table, 0)
        .hex(data, TSRowBytes(uint16_t(w), bpp) * uint16_t(h))
        .rects(nRect, rects);
    return 0;
}

uint32_t OnDesktopSave(LPTsAsce, uint32_t share, uint16_t, uint16_t, uint8_t action, uint32_t saveID, int16_t l,
                       int16_t t, int16_t r, int16_t b)
{
    Line("DesktopSave").n(share).n(action).n(saveID).n(l).n(t).n(r).n(b);
    return 0;
}

uint32_t OnIE5BitBlt(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, int16_t, int16_t, int16_t, int16_t,
                         int16_t sl, int16_t st, uint8_t rop, TSColor bk, TSColor text, int16_t nRect, TSRect16* rects,
                         uint16_t dest)
{
    // The destination rectangle is not logged here, so a change in those four arguments would pass
    // unnoticed. The two numbers after the ids are the source position.
    Line("IE5BitBlt").n(share).n(app).n(bmp).n(sl).n(st).n(rop).color(bk).color(text).rects(nRect, rects).n(dest);
    return 0;
}

uint32_t OnPie(LPTsAsce, uint32_t share, uint16_t, uint16_t, uint8_t style, TSRect16 bound, TSPoint16 a, TSPoint16 b,
               uint8_t dir, uint8_t, uint8_t, TSColor, TSColor, TSPen* pen, TSBrush* brush, int16_t w, int16_t h,
               uint8_t bpp, TSColorRGB* table, uint8_t* data, int16_t nRect, TSRect16* rects)
{
    // Logs one coordinate from each end of the rectangle and one from each point. With bounds
    // (-10, 0, 10, 20) and points (5, 0) and (0, 6) the line reads "-10 20 5 6", so swapped fields
    // or points would show.
    Line("Pie").n(share).n(style).n(bound.left).n(bound.bottom).n(a.x).n(b.y).n(dir).n(pen->width)
        .brush(brush, w, h, bpp, table, data)
        .rects(nRect, rects);
    return 0;
}

uint32_t OnFloodFill(LPTsAsce, uint32_t share, uint16_t, uint16_t, int16_t x, int16_t y, TSColor fill, uint8_t type,
                     TSColor, TSColor, TSBrush* brush, int16_t w, int16_t h, uint8_t bpp, TSColorRGB* table,
                     uint8_t* data, int16_t nRect, TSRect16* rects)
{
    Line("FloodFill").n(share).n(x).n(y).color(fill).n(type).brush(brush, w, h, bpp, table, data).rects(nRect, rects);
    return 0;
}

// Takes exactly n characters and looks for no terminator, so the logged text shows the count the
// callback was given. Each character is narrowed to one byte, which is enough for the ASCII
// strings used here.
std::string Chars(const uint16_t* s, uint32_t n)
{
    std::string out;
    for (uint32_t i = 0; i < n; ++i)
        out += char(s[i]);
    return out;
}

// Reads up to the first zero, so the name must be terminated. This is how the tests see where a
// face name was cut.
std::string FaceName(const TSFontAttribute* f)
{
    std::string out;
    for (const uint16_t* p = f->faceName(); *p; ++p)
        out += char(*p);
    return "'" + out + "' " + std::to_string(f->height) + " " + std::to_string(f->weight);
}

uint32_t OnText(LPTsAsce, uint32_t share, uint16_t, uint16_t, uint8_t, int16_t x, int16_t y, TSColor, TSColor,
                int16_t, uint32_t flags, TSFontAttribute* font, uint16_t n, uint16_t* text, int16_t nRect,
                TSRect16* rects, uint16_t tw, uint16_t th)
{
    Line("Text").n(share).n(x).n(y).n(flags);
    // The temporary Line above is already destroyed, so back() is the entry it just pushed and the
    // font and text are added to that entry. Keeping that Line in a variable would make this
    // change an older entry, or fail on an empty log.
    Log().back() += " font " + FaceName(font) + " '" + Chars(text, n) + "'";
    // A second entry with an empty name holds the rectangles and the two sizes, so each text drawn
    // adds two entries to the log. It starts with a space, as kClassicRects does.
    Line("").rects(nRect, rects).n(tw).n(th);
    return 0;
}

uint32_t OnExtText(LPTsAsce, uint32_t share, uint16_t, uint16_t, uint8_t, int16_t, int16_t, TSColor, TSColor,
                   int16_t, uint32_t flags, TSFontAttribute* font, int16_t cl, int16_t ct, int16_t cr, int16_t cb,
                   uint16_t n, uint16_t* text, int16_t* dx, int16_t nRect, TSRect16*, uint16_t, uint16_t)
{
    Line("ExtText").n(share).n(flags).n(cl).n(ct).n(cr).n(cb);
    // The advances are printed one for each character, so n may not exceed the number of advances
    // behind dx. A null dx is written out as "null" to show that none were passed.
    std::string line = " font " + FaceName(font) + " '" + Chars(text, n) + "' dx";
    for (uint16_t i = 0; dx && i < n; ++i)
        line += " " + std::to_string(dx[i]);
    if (!dx)
        line += " null";
    Log().back() += line + " rects " + std::to_string(nRect);
    return 0;
}

uint32_t OnPath(LPTsAsce, uint32_t share, uint16_t, uint16_t, uint8_t, int8_t draw, int8_t fill, TSColor, TSColor,
                uint8_t, TSPen*, uint8_t, TSBrush* brush, int16_t bw, int16_t bh, uint8_t bpp, TSColorRGB* table,
                uint8_t* data, uint16_t count, TSPoint16* points, uint8_t* types, int16_t nRect, TSRect16* rects)
{
    // A named Line is needed because the points are added in a loop. It is logged when the
    // function returns. Each point is printed with its type: x, y, type.
    Line line("Path");
    line.n(share).n(draw).n(fill).brush(brush, bw, bh, bpp, table, data).n(count);
    for (uint16_t i = 0; i < count; ++i)
        line.n(points[i].x).n(points[i].y).n(types[i]);
    line.rects(nRect, rects);
    return 0;
}

// Cache orders as the sender writes them.
std::vector<uint8_t> Region(uint8_t index, std::initializer_list<std::array<int16_t, 4>> rects)
{
    Bytes b;
    // The count is in rectangles, and an empty list is a valid order that makes an entry with
    // none. Negative coordinates go out as their 16-bit pattern: -1 is written as 0xFFFF and is
    // logged as -1 again.
    b.u32(kShare).u8(index).u16(uint16_t(rects.size()));
    for (const auto& r : rects)
        b.u16(uint16_t(r[0])).u16(uint16_t(r[1])).u16(uint16_t(r[2])).u16(uint16_t(r[3]));
    return Packet(kTSUpdateRegionOrder, b);
}
std::vector<uint8_t> Bitmap(uint8_t cacheId, uint8_t index, uint16_t w, uint16_t h, uint8_t bpp, uint8_t flag,
                            const std::vector<uint8_t>& data)
{
    // The byte count comes from the data, not from width, height and depth, so a test can send an
    // entry longer than its rows. Data for a raw bitmap must already have its rows padded to four
    // bytes. The slot index and the flag come after the count.
    return Packet(kTSCacheBitmapOrder, Bytes().u32(kShare).u8(cacheId).u16(w).u16(h).u8(bpp).u32(uint32_t(data.size()))
                                           .u8(index)
                                           .u8(flag)
                                           .raw(data));
}
std::vector<uint8_t> Color(uint8_t index, uint8_t r, uint8_t g, uint8_t b)
{
    return Packet(kTSCacheColorOrder, Bytes().u32(kShare).u8(index).u8(r).u8(g).u8(b));
}
std::vector<uint8_t> ColorTable(uint8_t index, const std::vector<uint8_t>& rgb)
{
    // The count is in colours, so rgb should hold a multiple of three bytes: 12 bytes give 4
    // colours.
    return Packet(kTSCacheColorTableOrder, Bytes().u32(kShare).u8(index).u16(uint16_t(rgb.size() / 3)).raw(rgb));
}
// A brush of the given style at origin (1, 2), hatch 3, colour 10 20 30, an
// 8-byte pattern 0xA0.. 0xA7.
std::vector<uint8_t> Brush(uint8_t index, uint8_t style)
{
    return Packet(kTSCacheBrushOrder, Bytes().u32(kShare).u8(index).u8(1).u8(2).u8(style).u8(3).u8(10).u8(20).u8(30)
                                          .raw({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
}
std::vector<uint8_t> Pen(uint8_t index)
{
    // Style 1, width 3 and colour 40 50 60, which OnLine logs as "1 3 #405060".
    return Packet(kTSCachePenOrder, Bytes().u32(kShare).u8(index).u8(1).u8(3).u8(0x40).u8(0x50).u8(0x60));
}
std::vector<uint8_t> Str(uint8_t type, uint8_t index, const std::string& s)
{
    Bytes b;
    // The length is in characters, each sent as 16 bits. It comes from the std::string, so a zero
    // inside the text is sent like any other character.
    b.u32(kShare).u8(index).u16(uint16_t(s.size()));
    for (char c : s)
        b.u16(uint8_t(c));
    return Packet(type, b);
}
std::vector<uint8_t> Font(uint8_t index, uint16_t faceNameLen, uint8_t faceNameIndex)
{
    // The length of the face name is sent apart from the name's index, so a font can ask for fewer
    // or more characters than the name entry holds. The height -12 and the weight 700 are what
    // FaceName prints after the name.
    return Packet(kTSUpdateFontPdu, Bytes().u32(kShare).u8(index).u16(faceNameLen).u8(faceNameIndex).u16(uint16_t(-12))
                                        .u16(6)
                                        .u16(0)
                                        .u16(0)
                                        .u16(700)
                                        .fill(5, 1));
}

// Type 53: colour table 2, cache id, destination (10, 20) 2 x 2, rop 0xCC,
// colours 1 and 2, source (0, 0), cache index, region.
std::vector<uint8_t> MemoryBlt(uint8_t cacheId, uint8_t index, uint8_t region)
{
    return Packet(kTSMemoryBltOrder, Bytes().u32(kShare).u16(3).u16(0).u8(2).u8(cacheId).u16(10).u16(20).u16(2).u16(2)
                                         .u8(0xCC)
                                         .u8(1)
                                         .u8(2)
                                         .u16(0)
                                         .u16(0)
                                         .u8(index)
                                         .u8(region));
}

std::vector<uint8_t> PatternBlt(uint8_t brush, uint8_t bitmapCacheId, uint8_t bitmapIndex)
{
    // Rectangle 5 6 7 8 and rop 0xF0, logged as 240. After the brush come colour table 2, the
    // place of the brush's bitmap, region 1 and a last byte of 0. The body is 25 bytes long.
    return Packet(kTSPatternBltOrder, Bytes().u32(kShare).u16(0).u16(0).u16(5).u16(6).u16(7).u16(8).u8(0xF0).u8(1).u8(2)
                                          .u8(brush)
                                          .u8(2)
                                          .u8(bitmapCacheId)
                                          .u8(bitmapIndex)
                                          .u8(1)
                                          .u8(0));
}

// A frame of region 2 with brush 5 (its bitmap in cache 4, slot 3).
std::vector<uint8_t> Frame(uint8_t clip)
{
    // Two regions are named: region 2 gives the rectangles of the frame itself, while clip is the
    // region passed as the callback's last list. The rop 0x5A is logged as 90.
    return Packet(kTSFrameOrder, Bytes().u32(kShare).u16(0).u16(0).u8(2).u16(3).u16(4).u8(0x5A).u8(1).u8(2).u8(5)
                                     .u8(0)
                                     .u8(4)
                                     .u8(3)
                                     .u8(clip));
}

std::vector<uint8_t> FloodFill(uint8_t brush, uint8_t colorTable, uint8_t bitmapCacheId, uint8_t bitmapIndex,
                               uint8_t region)
{
    // The point is (7, 8) and the fill is colour 2, so the expected lines begin "FloodFill 9 7 8
    // #445566". The bitmap's place is sent for every brush, although only style 4 uses it.
    return Packet(kTSFloodFillOrder, Bytes().u32(kShare).u16(0).u16(0).u16(7).u16(8).u8(2).u8(1).u8(2).u8(1).u8(brush)
                                         .u8(colorTable)
                                         .u8(bitmapCacheId)
                                         .u8(bitmapIndex)
                                         .u8(region));
}

// Gives each test a receiver with logging callbacks and a few filled caches. A test feeds packets
// and compares the log, the traces or the recorded assertions. GoogleTest builds a new fixture for
// each test, so cache entries do not carry over from one to the next, unlike the log and the
// traces.
class TsRcvOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log and the traces are emptied first because they are not members of the fixture and
        // would still hold what the last test left.
        Log().clear();
        ClearTraces();
        owner.KnowPeer(kShare);
        // A reference, so the assignments below change the receiver's own registration. Tests
        // later replace or empty single slots in the same place.
        tagTShareRegistration& r = owner.asce.g_pfnRegCallBack;
        r.pfnMemoryBlt = OnMemoryBlt;
        r.pfnPatternBlt = OnPatternBlt;
        r.pfnLine = OnLine;
        r.pfnDestinationBlt = OnDestinationBlt;
        r.pfnOpaqueRectangle = OnOpaqueRectangle;
        r.pfnText = OnText;
        r.pfnExtText = OnExtText;
        r.pfnPath = OnPath;
        r.pfnFrame = OnFrame;
        r.pfnMemory3WayBlt = OnMemory3WayBlt;
        r.pfnDesktopSave = OnDesktopSave;
        r.pfnIE5BitBlt = OnIE5BitBlt;
        r.pfnPie = OnPie;
        r.pfnFloodFill = OnFloodFill;
        // The classic block's caches: region 1 of two rectangles, colours
        // 1 and 2, and a 2 x 2 24-bit bitmap in cache 2, slot 4.
        Feed(Region(1, {{10, 20, 12, 22}, {-1, -2, 3, 4}}));
        // Colours 1 and 2 have six different byte values, so a swap of the two colours or of two
        // components shows in the log as something other than "#112233 #445566".
        Feed(Color(1, 0x11, 0x22, 0x33));
        Feed(Color(2, 0x44, 0x55, 0x66));
        // Each row is 2 x 3 = 6 bytes of colour and 2 of padding, 8 in all, so the two rows take
        // 16 bytes. The padding is zero and appears in the expected hex.
        Feed(Bitmap(2, 4, 2, 2, 24, 0, Bytes().raw({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0})));
    }
    void Feed(const std::vector<uint8_t>& packet) { owner.Receive(packet); }
    // A bitmap entry of any shape, put in place as a receiver could not.
    void PutBitmap(uint8_t cacheId, uint8_t index, uint16_t w, uint16_t h, uint8_t bpp, uint8_t flag,
                   const std::vector<uint8_t>& data)
    {
        // The entry is allocated for the bytes given, whatever the shape set below claims. That is
        // how tests get entries that are too short, too deep or of an unknown coding.
        tagTSBitmapCacheStruct* e = tagTSBitmapCacheStruct::Alloc(uint32_t(data.size()));
        e->bitmapWidth = w;
        e->bitmapHeight = h;
        e->bitmapBitsPerPixel = bpp;
        e->compressedFlag = flag;
        std::memcpy(e->bitmapData(), data.data(), data.size());
        // An ASSERT in a helper leaves only the helper, not the test that called it. If the entry
        // cannot be stored the failure is recorded and the test runs on without it.
        ASSERT_TRUE(CacheSetItem(TShBitmapCacheById(&owner.asce.g_remoteASCEInfo, cacheId), &e, index));
    }

    Owner owner;
};

// The tail that region 1 from SetUp gives to a log line. It shows that both rectangles arrive in
// order and that negative coordinates keep their sign.
const char kClassicRects[] = " rects 2 [10 20 12 22] [-1 -2 3 4]";

// The basic case that later tests vary: everything the order names is in the caches. The rop 0xCC
// is logged as 204, the 24-bit bitmap has no table, and the empty trace list shows that nothing
// was complained about.
TEST_F(TsRcvOrders, ClassicMemoryBltGivesThePixelsAndTheRectangle)
{
    Feed(MemoryBlt(2, 4, 1));
    EXPECT_EQ(Log(), std::vector<std::string>{std::string("MemoryBlt 9 3 0 10 20 2 2 204 0 0 #112233 #445566 2 2 24 "
                                                          "table null 0 0102030405060000070809"
                                                          "0a0b0c0000") +
                                              kClassicRects + " #000000"});
    EXPECT_TRUE(Traces().empty());
}

// 8 bits with a table of four colours: the table goes with its count.
TEST_F(TsRcvOrders, EightBitMemoryBltCarriesItsTable)
{
    Feed(ColorTable(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Three 8-bit pixels take 3 bytes, padded to a row of 4. Their values 0, 1 and 3 all lie
    // within the four colours of table 2.
    Feed(Bitmap(0, 7, 3, 1, 8, 0, {0, 1, 3, 0}));
    Feed(MemoryBlt(0, 7, 1));
    EXPECT_EQ(Log(), std::vector<std::string>{std::string("MemoryBlt 9 3 0 10 20 2 2 204 0 0 #112233 #445566 3 1 8 "
                                                          "table 010203 040506 070809 0a0b0c 4 00010300") +
                                              kClassicRects + " #000000"});
}

// Style 4 takes its pattern from the bitmap cache; other styles pass no
// bitmap whatever the order names.
TEST_F(TsRcvOrders, PatternBltBrushes)
{
    Feed(Brush(5, 4));
    Feed(Brush(6, 0));
    Feed(ColorTable(2, {0xFF, 0, 0, 0, 0xFF, 0}));
    // At 1 bit, 8 pixels fit in one byte and the row is padded to four, so two rows take 8 bytes.
    // A 1-bit bitmap needs a table of two colours, which is just what table 2 holds here.
    Feed(Bitmap(4, 3, 8, 2, 1, 0, {0xAA, 0, 0, 0, 0x55, 0, 0, 0}));
    Feed(PatternBlt(5, 4, 3));
    // The same cache and slot as the order before, but brush 6 has style 0. The expected brush is
    // 0x0x0 with null data although that bitmap exists, so the style decides and not the index.
    Feed(PatternBlt(6, 4, 3));
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         std::string("PatternBlt 9 5 6 7 8 240 #112233 #445566 brush style 4 8x2x1 table ff0000 "
                                     "00ff00 aa00000055000000") +
                             kClassicRects + " 0",
                         std::string("PatternBlt 9 5 6 7 8 240 #112233 #445566 brush style 0 0x0x0 table null null") +
                             kClassicRects + " 0",
                     }));
    // A table short of a colour for every pixel value does not go with the
    // brush.
    Log().clear();
    // The new table 2 replaces the one of two colours. One colour cannot cover both values of a
    // 1-bit pixel, so the brush is still drawn with its bits but with a null table. Line::brush
    // relies on this, as it would read two colours from any table passed.
    Feed(ColorTable(2, {0xFF, 0, 0}));
    Feed(PatternBlt(5, 4, 3));
    EXPECT_EQ(Log(), std::vector<std::string>{std::string("PatternBlt 9 5 6 7 8 240 #112233 #445566 brush style 4 "
                                                          "8x2x1 table null aa00000055000000") +
                                              kClassicRects + " 0"});
}

// With no callback registered an order still looks its pen and colours up
// (the pen first), so entries past their caches are asserted before the drop.
TEST_F(TsRcvOrders, LookupsComeBeforeTheEmptySlotDrop)
{
    // Empties every slot, so nothing can be drawn and the assertions are the only sign of how far
    // an order got.
    owner.asce.g_pfnRegCallBack = {};
    const std::vector<std::string> colours{"pColor", "pColor"};
    // The order of the names matters: the pen is asserted before the two colours, though the line
    // and rectangle orders carry their colours first.
    const std::vector<std::string> penColours{"pPen", "pColor", "pColor"};
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        std::vector<std::string> asserted;
    } const kCases[] = {
        {"opaque rectangle", Packet(kTSOpaqueRectangleOrder, Bytes().u32(kShare).fill(12, 0).u8(200).u8(0)),
         {"pColor"}},
        {"line", Packet(kTSLineOrder, Bytes().u32(kShare).u16(0).u16(0).u8(2).u16(1).u16(2).u16(3).u16(4).u8(200)
                                          .u8(201)
                                          .u8(13)
                                          .u8(100)
                                          .u8(0)),
         penColours},
        {"rectangle", Packet(kTSRectangleOrder, Bytes().u32(kShare).u16(0).u16(0).u8(2).u16(1).u16(2).u16(3).u16(4)
                                                    .u8(200)
                                                    .u8(201)
                                                    .fill(4, 0)
                                                    .u8(13)
                                                    .u8(100)
                                                    .u8(0)),
         penColours},
        {"surface blit", Packet(kTSIE5BitBltPdu, Bytes().u32(kShare).fill(16, 0).u8(0xCC).u8(200).u8(201).u8(2)
                                                     .u16(9)),
         colours},
    };
    // The surface blit below names region 2, and such an order is dropped without its region, so
    // it has to be there for the colours to be looked up. The other cases name region 0, which is
    // never sent.
    Feed(Region(2, {{0, 0, 5, 5}}));
    for (const Case& c : kCases) {
        // Assertions pile up over the whole run, so the number before the packet marks where this
        // case's own ones begin.
        const size_t before = LastAssertions(100000).size();
        Feed(c.packet);
        const std::vector<std::string> all = LastAssertedTexts(100000);
        // Compares only the texts added by this packet. The min keeps the start of the range
        // inside the list should it hold fewer entries than were counted before.
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(std::min(before, all.size())), all.end()), c.asserted)
            << c.name;
    }
    EXPECT_TRUE(Log().empty());
}

// What is drawn partly and what is dropped, order by order.
TEST_F(TsRcvOrders, MissingEntriesDrawPartlyOrDrop)
{
    // Everything but the region is available: colours 1 and 2 from SetUp and pen 3 fed below.
    // Region 200 is not, and the expected line shows the order drawn with count -1 and a null
    // list.
    const std::vector<uint8_t> line = Packet(kTSLineOrder, Bytes().u32(kShare).u16(0).u16(0).u8(2).u16(1).u16(2).u16(3)
                                                               .u16(4)
                                                               .u8(1)
                                                               .u8(2)
                                                               .u8(13)
                                                               .u8(3)
                                                               .u8(200));
    Feed(Pen(3));
    // The expected log and traces of one packet. Both empty means the order is dropped without a
    // word. The bodies that are too short must give exactly one trace and draw nothing; the
    // 17-byte rectangle and the 24-byte pattern blit are each one byte short of a full order.
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        std::vector<std::string> log;
        std::vector<std::string> traces;
    } const kCases[] = {
        {"memory blit without its region", MemoryBlt(2, 4, 200), {}, {}},
        {"memory blit without its bitmap", MemoryBlt(2, 5, 1), {}, {}},
        {"line without its region", line, {"Line 9 2 1 2 3 4 #112233 #445566 13 1 3 #405060 rects -1 null"}, {}},
        {"destination blit without its region",
         Packet(kTSDestinationBltOrder, Bytes().u32(kShare).u16(0).u16(0).u16(1).u16(2).u16(3).u16(4).u8(0x55).u8(99)),
         {"DestinationBlt 9 1 2 3 4 85 rects -1 null"},
         {}},
        {"destination blit with an empty region",
         Packet(kTSDestinationBltOrder, Bytes().u32(kShare).u16(0).u16(0).u16(1).u16(2).u16(3).u16(4).u8(0x55).u8(7)),
         {"DestinationBlt 9 1 2 3 4 85 rects 0"},
         {}},
        // The brush cache holds every index by value: a slot never sent is
        // the all-zero brush.
        {"pattern blit of a brush never sent",
         PatternBlt(77, 4, 3),
         {std::string("PatternBlt 9 5 6 7 8 240 #112233 #445566 brush style 0 0x0x0 table null null") + kClassicRects +
          " 0"},
         {}},
        {"bitmap brush without its bitmap", PatternBlt(5, 4, 9), {}, {}},
        // The callbacks are not told a table's length.
        {"flood fill with a table short of its brush's depth",
         FloodFill(5, 3, 4, 6, 99),
         {"FloodFill 9 7 8 #445566 1 brush style 4 8x1x1 table null aa000000 rects -1 null"},
         {}},
        {"flood fill with a 33-bit brush, told its depth",
         FloodFill(5, 3, 4, 7, 99),
         {"FloodFill 9 7 8 #445566 1 brush style 4 1x1x33 table null 0101010101010101 rects -1 null"},
         {}},
        {"opaque rectangle of 17 bytes", Packet(kTSOpaqueRectangleOrder, Bytes().u32(kShare).fill(13, 0)), {},
         {"TS_OPAQUERECTANGLE_ORDER_PDU Invalid Pdu"}},
        {"screen blit of 21 bytes", Packet(kTSScreenBltOrder, Bytes().u32(kShare).fill(17, 0)), {},
         {"TS_SCREENBLT_ORDER_PDU Invalid Pdu"}},
        {"pattern blit of 24 bytes", Packet(kTSPatternBltOrder, Bytes().u32(kShare).fill(20, 0)), {},
         {" TS_PATTERNBLT_ORDER_PDU Invalid Pdu "}},
    };
    // From here to the loop the caches get what the cases name. The case table above holds only
    // packets, so it could be built before the entries existed.
    Feed(Brush(5, 4));
    // Region 7 exists but has no rectangles, in contrast to region 99, which is never sent. The
    // two destination blits tell them apart: "rects 0" against "rects -1 null".
    Feed(Region(7, {}));
    Feed(ColorTable(3, {0xFF, 0, 0}));
    // One row of 8 pixels at 1 bit. With table 3 of a single colour the flood fill has to go ahead
    // without a table, since its callback could not know that the second colour is absent.
    Feed(Bitmap(4, 6, 8, 1, 1, 0, {0xAA, 0, 0, 0}));
    // One pixel of 33 bits needs a row of 8 bytes, as rows are padded to four. The flood fill
    // draws it and passes the depth on.
    PutBitmap(4, 7, 1, 1, 33, 0, std::vector<uint8_t>(8, 1));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Log and traces are emptied for each case so that a result cannot come from the case
        // before.
        Log().clear();
        ClearTraces();
        Feed(c.packet);
        EXPECT_EQ(Log(), c.log);
        EXPECT_EQ(Traces(), c.traces);
    }
}

// Cached bitmaps that cannot be drawn: a raw entry a byte short, a brush of
// 33 bits, a DLC brush (asserted) and a coding nobody knows; with 32 bits
// the brush is drawn without a table.
TEST_F(TsRcvOrders, UndrawableBitmapsDropTheOrder)
{
    Feed(Brush(5, 4));
    // 3 x 2 at 24 bits needs rows of 12 bytes: 24 in all.
    PutBitmap(0, 1, 3, 2, 24, 0, std::vector<uint8_t>(23, 1));
    Feed(MemoryBlt(0, 1, 1));
    EXPECT_TRUE(Log().empty());

    PutBitmap(4, 1, 1, 1, 33, 0, std::vector<uint8_t>(8, 1));
    Feed(PatternBlt(5, 4, 1));
    EXPECT_TRUE(Log().empty());
    // This drop leaves a trace, while the short memory blit before it left none: the comparison is
    // with the whole list since SetUp.
    EXPECT_EQ(Traces(), std::vector<std::string>{"TS_PATTERNBLT_ORDER_PDU invalid BPS"});

    ClearTraces();
    PutBitmap(4, 2, 1, 1, 24, kTSBitmapDlc, std::vector<uint8_t>(8, 1));
    Feed(PatternBlt(5, 4, 2));
    EXPECT_TRUE(Log().empty());
    // The text of the newest recorded assertion is "0". It is the only thing that sets this drop
    // apart from one for a missing entry, as the log is empty in both.
    ASSERT_EQ(LastAssertedTexts(1), std::vector<std::string>{"0"});

    PutBitmap(0, 2, 1, 1, 24, 7, std::vector<uint8_t>(4, 1));
    Feed(MemoryBlt(0, 2, 1));
    EXPECT_TRUE(Log().empty());

    // A coding nobody knows is asserted also when the entry claims more
    // than any coded picture may hold: a flood fill's brush, a memory blit.
    for (const uint16_t side : {1, 8200}) {
        // At 32 bits a side of 8200 claims 8200 x 8200 x 4 = 268,960,000 bytes, just over the
        // 268,435,456 of 8192 x 8192 x 4. A side of 1 stays far below, so the loop covers both
        // sides of that limit.
        SCOPED_TRACE(side);
        PutBitmap(4, 5, side, side, 32, 7, std::vector<uint8_t>(4, 1));
        PutBitmap(0, 5, side, side, 32, 7, std::vector<uint8_t>(4, 1));
        const size_t before = LastAssertions(100000).size();
        // Region 99 is missing, but a flood fill is drawn without its region, so the empty log
        // below can only come from the brush's bitmap.
        Feed(FloodFill(5, 0, 4, 5, 99));
        Feed(MemoryBlt(0, 5, 1));
        const std::vector<std::string> all = LastAssertedTexts(100000);
        // Exactly two new assertions, one for each order. A size check that dropped the large
        // entry before its coding was looked at would leave this list short.
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(std::min(before, all.size())), all.end()),
                  (std::vector<std::string>{"0", "0"}));
        EXPECT_TRUE(Log().empty());
    }

    // An entry whose rows would pass 4 GiB is not drawn.
    PutBitmap(0, 3, 65535, 65535, 32, 0, std::vector<uint8_t>(4, 1));
    // The rows would be 65535 x 4 = 262,140 bytes and the whole picture 17,179,344,900, which does
    // not fit in 32 bits. A size cut to 32 bits could look small enough to pass.
    Feed(MemoryBlt(0, 3, 1));
    EXPECT_TRUE(Log().empty());

    // The upper end of what a pattern brush may have: 32 bits is drawn and 33 is refused above. No
    // table is passed at this depth.
    PutBitmap(4, 3, 1, 1, 32, 0, {1, 2, 3, 4});
    Feed(PatternBlt(5, 4, 3));
    EXPECT_EQ(Log(), std::vector<std::string>{std::string("PatternBlt 9 5 6 7 8 240 #112233 #445566 brush style 4 "
                                                          "1x1x32 table null 01020304") +
                                              kClassicRects + " 0"});
}

// Depths past 32 bits: the memory blit and the shape brushes draw them as
// they stand; only the pattern blit refuses such a brush, and it traces that
// even when no callback would draw it.
TEST_F(TsRcvOrders, DeepBitmapsAreRefusedOnlyByPatternBrushes)
{
    Feed(Brush(5, 4));
    // 1 x 1 at 33 bits: a row of 8 bytes.
    PutBitmap(0, 1, 1, 1, 33, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    // The same shape as a brush bitmap, in the slot that Frame() names and that the pattern blit
    // below asks for.
    PutBitmap(4, 3, 1, 1, 33, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    Feed(MemoryBlt(0, 1, 1));
    Feed(Frame(1));
    // Region 2 is not fed in this test, so the frame's own list is "rects -1 null" while its
    // clipping list is region 1. A missing frame region does not drop the order.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         std::string("MemoryBlt 9 3 0 10 20 2 2 204 0 0 #112233 #445566 1 1 33 table null 0 "
                                     "0102030405060708") +
                             kClassicRects + " #000000",
                         "Frame 9 rects -1 null 3 4 90 brush style 4 1x1x33 table null 0102030405060708" +
                             std::string(kClassicRects),
                     }));
    Log().clear();
    // With the slot empty a pattern blit could not be drawn anyway, so the trace shows that the
    // depth is checked before the callback is.
    owner.asce.g_pfnRegCallBack.pfnPatternBlt = nullptr;
    Feed(PatternBlt(5, 4, 3));
    EXPECT_TRUE(Log().empty());
    // Exactly one trace since SetUp, so the memory blit and the frame at 33 bits caused none.
    EXPECT_EQ(Traces(), std::vector<std::string>{"TS_PATTERNBLT_ORDER_PDU invalid BPS"});
}

// Text: characters no more than the string holds, face names cut at their
// entry's length or at a zero, advances only with bit 0x40000 (and no more
// characters than advances), no text without its region.
TEST_F(TsRcvOrders, TextOrders)
{
    // Four characters, while the text orders below ask for 10. The log shows 'abcd', so the count
    // is cut to what the entry holds.
    Feed(Str(kTSUpdateStringPdu, 1, "abcd"));
    Feed(Str(kTSUpdateFontFaceNamePdu, 2, "Sans"));
    // The explicit length of 5 keeps the zero inside the literal; without it the string would end
    // at "Ab" and the test would lose its point.
    Feed(Str(kTSUpdateFontFaceNamePdu, 3, std::string("Ab\0cd", 5)));
    // The four fonts differ only in their names: length 4 of "Sans" gives all of it, 0 gives an
    // empty name, 9 is cut to the 4 characters there are, and 5 of "Ab", zero, "cd" ends at the
    // zero as 'Ab'.
    Feed(Font(1, 4, 2));
    Feed(Font(2, 0, 2));
    Feed(Font(3, 9, 2));
    Feed(Font(4, 5, 3));
    // Three advances for a string of four characters, one of them negative to check the sign.
    Feed(Packet(kTSUpdateDeltaXPdu, Bytes().u32(kShare).u8(1).u16(3).u16(7).u16(uint16_t(-8)).u16(9)));
    const auto text = [](uint8_t font, uint8_t region) {
        return Packet(kTSTextOrder, Bytes().u32(kShare).u16(0).u16(0).u8(1).u16(5).u16(6).u8(1).u8(2).u16(0).u32(0x10)
                                        .u8(font)
                                        .u16(10)
                                        .u8(1)
                                        .u8(region)
                                        .u16(40)
                                        .u16(12));
    };
    const auto ext = [](uint32_t flags, uint8_t deltaX) {
        return Packet(kTSExtTextOrder, Bytes().u32(kShare).u16(0).u16(0).u8(1).u16(5).u16(6).u8(1).u8(2).u16(0)
                                           .u32(flags)
                                           .u8(1)
                                           .u16(1)
                                           .u16(2)
                                           .u16(3)
                                           .u16(4)
                                           .u16(10)
                                           .u8(1)
                                           .u8(deltaX)
                                           .u8(1)
                                           .u16(40)
                                           .u16(12));
    };
    for (uint8_t font : {1, 2, 3, 4})
        Feed(text(font, 1));
    // Region 200 is missing and the next order names font 9, which was never sent. Neither adds a
    // line, so unlike the line and blit orders a text is not drawn in part.
    Feed(text(1, 200));
    Feed(text(9, 1));
    // Without the flag the advances are ignored although entry 1 exists: dx is null and all four
    // characters go out.
    Feed(ext(0, 1));
    // With the flag the count becomes the smallest of the 10 asked for, the 4 in the string and
    // the 3 advances, so 'abc' goes with 7 -8 9. A fourth character would have no advance to read.
    Feed(ext(kTSTextDeltaX, 1));
    // The flag is set but advance entry 2 was never sent. The expected log has no line for it, so
    // the order is dropped and not drawn without advances.
    Feed(ext(kTSTextDeltaX, 2));
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "Text 9 5 6 16 font 'Sans' -12 700 'abcd'",
                         std::string(kClassicRects) + " 40 12",
                         "Text 9 5 6 16 font '' -12 700 'abcd'",
                         std::string(kClassicRects) + " 40 12",
                         "Text 9 5 6 16 font 'Sans' -12 700 'abcd'",
                         std::string(kClassicRects) + " 40 12",
                         "Text 9 5 6 16 font 'Ab' -12 700 'abcd'",
                         std::string(kClassicRects) + " 40 12",
                         "ExtText 9 0 1 2 3 4 font 'Sans' -12 700 'abcd' dx null rects 2",
                         "ExtText 9 262144 1 2 3 4 font 'Sans' -12 700 'abc' dx 7 -8 9 rects 2",
                     }));
}

// The other shape orders: a frame's two regions apart, a three-way blit
// drawn without its missing brush bitmap, any save action, a surface blit
// only with its region, a pie and a flood fill with their brushes.
TEST_F(TsRcvOrders, ShapeOrders)
{
    Feed(Region(2, {{0, 0, 5, 5}}));
    Feed(Brush(5, 4));
    Feed(Brush(6, 0));
    Feed(Pen(3));
    // The bitmap that brush 5 uses in the frame and the pie. Its four bytes are one whole row, so
    // there is no padding to allow for.
    Feed(Bitmap(4, 3, 1, 1, 32, 0, {1, 2, 3, 4}));
    // Frame of region 2 clipped by region 1, then by a missing region.
    Feed(Frame(1));
    Feed(Frame(99));
    // Three-way blit of the classic bitmap with a style-4 brush whose
    // bitmap is missing, and with a brush of style 0.
    const auto threeWay = [](uint8_t brush) {
        // Takes the bitmap from cache 2, slot 4, and the brush's bitmap from cache 4, slot 77,
        // which is never filled. For brush 5 the expected line keeps "style 4" but has 0x0x0 and
        // null data; a pattern blit in the same position is dropped.
        return Packet(kTSMemory3WayBltOrder, Bytes().u32(kShare).u16(0).u16(0).u8(0).u8(2).u8(4).u16(10).u16(20).u16(2)
                                                 .u16(2)
                                                 .u8(0xB8)
                                                 .u16(0)
                                                 .u16(0)
                                                 .u8(1)
                                                 .u8(2)
                                                 .u8(brush)
                                                 .u8(4)
                                                 .u8(77)
                                                 .u8(1));
    };
    Feed(threeWay(5));
    Feed(threeWay(6));
    // Action 200 is passed on as it came. The save id has its top bit set, so it would print as a
    // negative number if it were treated as signed on the way.
    Feed(Packet(kTSDesktopSaveOrder, Bytes().u32(kShare).u16(0).u16(0).u8(200).u32(0xDEADBEEF).u16(1).u16(2).u16(3)
                                         .u16(4)));
    const auto surface = [](uint8_t region) {
        return Packet(kTSIE5BitBltPdu, Bytes().u32(kShare).u16(7).u16(8).u16(0).u16(0).u16(4).u16(4).u16(1).u16(2)
                                               .u8(0xCC)
                                               .u8(1)
                                               .u8(2)
                                               .u8(region)
                                               .u16(9));
    };
    // Region 99 is missing and this adds no line: the only IE5BitBlt entry expected is from the
    // next call, with region 2.
    Feed(surface(99));
    Feed(surface(2));
    // Mixes a negative bound, pen 3, brush 5 and the missing region 99. The pie is still drawn,
    // with "rects -1 null".
    Feed(Packet(kTSPieOrder, Bytes().u32(kShare).u16(0).u16(0).u8(1).u16(uint16_t(-10)).u16(0).u16(10).u16(20).u16(5)
                                 .u16(0)
                                 .u16(0)
                                 .u16(6)
                                 .u8(2)
                                 .u8(1)
                                 .u8(13)
                                 .u8(1)
                                 .u8(2)
                                 .u8(3)
                                 .u8(5)
                                 .u8(0)
                                 .u8(4)
                                 .u8(3)
                                 .u8(99)));
    // A flood fill clipped by region 2, then by region 3 of no rectangles:
    // an entry that exists passes its list, empty or not.
    Feed(Region(3, {}));
    Feed(FloodFill(6, 0, 0, 0, 2));
    Feed(FloodFill(6, 0, 0, 0, 3));
    // The two brush texts that occur below: one with its bitmap from the cache, one of a style
    // that passes no bitmap.
    const std::string brush4 = " brush style 4 1x1x32 table null 01020304";
    const std::string none = " brush style 0 0x0x0 table null null";
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "Frame 9 rects 1 [0 0 5 5] 3 4 90" + brush4 + kClassicRects,
                         "Frame 9 rects 1 [0 0 5 5] 3 4 90" + brush4 + " rects -1 null",
                         "Memory3WayBlt 9 184 brush style 4 0x0x0 table null null 2 2 24 table null "
                         "01020304050600000708090a0b0c0000" + std::string(kClassicRects),
                         "Memory3WayBlt 9 184" + none + " 2 2 24 table null 01020304050600000708090a0b0c0000" +
                             kClassicRects,
                         "DesktopSave 9 200 3735928559 1 2 3 4",
                         "IE5BitBlt 9 7 8 1 2 204 #112233 #445566 rects 1 [0 0 5 5] 9",
                         "Pie 9 1 -10 20 5 6 2 3" + brush4 + " rects -1 null",
                         "FloodFill 9 7 8 #445566 1" + none + " rects 1 [0 0 5 5]",
                         "FloodFill 9 7 8 #445566 1" + none + " rects 0",
                     }));

    // A raw brush bitmap a byte longer than its one row drops the frame; the
    // pie, path and flood fill draw it from its rows.
    Log().clear();
    // Replaces the bitmap in the same slot. One pixel of 32 bits needs 4 bytes and the entry now
    // has 5.
    Feed(Bitmap(4, 3, 1, 1, 32, 0, {1, 2, 3, 4, 5}));
    Feed(Frame(1));
    EXPECT_TRUE(Log().empty());
    // The expected line equals the one for the exact bitmap: the data printed is the row of 4
    // bytes, and the fifth is left out.
    Feed(FloodFill(5, 0, 4, 3, 99));
    // A path of no points: the final count is 0 and the body ends there. The draw byte 0xFF is
    // signed for the callback and is logged as -1.
    Feed(Packet(kTSPathOrder, Bytes().u32(kShare).u16(0).u16(0).u8(1).u8(0xFF).u8(1).u8(1).u8(2).u8(13).u8(0).u8(0)
                                  .u8(5)
                                  .u8(0)
                                  .u8(4)
                                  .u8(3)
                                  .u8(99)
                                  .u16(0)));
    EXPECT_EQ(Log(), (std::vector<std::string>{"FloodFill 9 7 8 #445566 1" + brush4 + " rects -1 null",
                                               "Path 9 -1 1" + brush4 + " 0 rects -1 null"}));
}

// A raw brush bitmap is drawn at any size its stored bytes hold, also past
// the 8192 x 8192 x 4 bytes a coded one may claim.
TEST_F(TsRcvOrders, RawBrushBitmapsOfAnySizeAreDrawn)
{
    // The callback reads none of the rows: the entry claims more bytes than
    // it holds.
    owner.asce.g_pfnRegCallBack.pfnFloodFill = [](LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, TSColor,
                                                  uint8_t, TSColor, TSColor, TSBrush*, int16_t w, int16_t h,
                                                  uint8_t bpp, TSColorRGB*, uint8_t* data, int16_t,
                                                  TSRect16*) -> uint32_t {
        // Logs whether there is a data pointer and not the bytes, because printing 8200 rows as
        // OnFloodFill does would read far beyond the 16 bytes stored.
        Line("FloodFill").n(uint16_t(w)).n(uint16_t(h)).n(bpp).n(data != nullptr);
        return 0;
    };
    Feed(Brush(5, 4));
    PutBitmap(4, 3, 8200, 8200, 32, 0, std::vector<uint8_t>(16, 1));
    // Raises the entry's claimed size to 268,960,000 bytes, exactly its rows, so that it counts as
    // complete. Only the field changes; the memory behind it stays at 16 bytes, so no callback
    // used here may touch the pixels.
    TShGetBitmapCacheItem(&owner.asce.g_remoteASCEInfo, 4, 3)->bitmapSize = 8200u * 4 * 8200;
    Feed(FloodFill(5, 0, 4, 3, 99));
    EXPECT_EQ(Log(), std::vector<std::string>{"FloodFill 8200 8200 32 1"});
}

// Path: the points read from the body, and a body one byte short of its
// lists dropped with a trace.
TEST_F(TsRcvOrders, PathReadsItsListsWithinTheBody)
{
    Feed(Brush(6, 0));
    // The fixed part is 23 bytes, ending in the 16-bit point count. All points follow, 4 bytes
    // each, and then all types, one byte each: 23 + 3 x 4 + 3 = 38.
    const std::vector<uint8_t> body = Bytes().u32(kShare).u16(0).u16(0).u8(1).u8(0xFF).u8(1).u8(1).u8(2).u8(13).u8(0)
                                          .u8(0)
                                          .u8(6)
                                          .u8(0)
                                          .u8(0)
                                          .u8(0)
                                          .u8(1)
                                          .u16(3)
                                          .u16(1)
                                          .u16(2)
                                          .u16(uint16_t(-3))
                                          .u16(4)
                                          .u16(5)
                                          .u16(6)
                                          .raw({6, 2, 3});
    // Fixes the length by hand, so that the body cut below is known to be short by just the last
    // type byte. As an ASSERT it ends the test here if the layout above is changed.
    ASSERT_EQ(body.size(), 38u);
    // With 37 bytes the points are all there and only one type is missing. The order is dropped
    // whole, with one trace, and not drawn with the two points that are complete.
    Feed(Packet(kTSPathOrder, std::vector<uint8_t>(body.begin(), body.end() - 1)));
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Traces(), std::vector<std::string>{"TS_PATH_ORDER_PDU Invalid Pdu"});
    Feed(Packet(kTSPathOrder, body));
    // Points and types come from separate lists in the body but are logged together: (1, 2) with
    // type 6, (-3, 4) with 2 and (5, 6) with 3. The 3 before them is the count.
    EXPECT_EQ(Log(), std::vector<std::string>{std::string("Path 9 -1 1 brush style 0 0x0x0 table null null 3 1 2 6 "
                                                          "-3 4 2 5 6 3") +
                                              kClassicRects});
}

}  // namespace

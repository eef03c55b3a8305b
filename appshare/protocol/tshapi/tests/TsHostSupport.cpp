// The host and viewer engines of the host side's tests.
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsImageEngine.h"
#include "appshare/protocol/tshapi/TsKeyFrameList.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "base/tests/OXTestSupport.h"
#include "imaging/ImgModules.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

using namespace appshare;

namespace appshare_test {

namespace {

// Points at the latest Host constructed and owns nothing. Engine hooks get just an engine pointer,
// so the flush hook goes through this to reach the Host's own Flush().
Host* g_host = nullptr;

// Takes the line by value and moves it, so a callback can build the text in place. Lines from all
// viewers land in the same log, and nothing in them tells which engine made the call.
void Log(std::string line)
{
    ViewerLog().push_back(std::move(line));
}

// Gives the byte count of a bitmap's pixel data. A zero or negative size gives 0, so a negative
// int16_t never turns into a huge unsigned length for Span to read.
uint64_t Rows(int64_t w, int64_t h, int64_t bpp)
{
    return w > 0 && h > 0 ? TSRowBytes(uint64_t(w), uint64_t(bpp)) * uint64_t(h) : 0;
}

// The callbacks from here on follow one pattern: ignore the engine pointer, turn the arguments
// into one line, return 0. Their parameter lists must match the registration table's pointer types
// exactly, which is why some take arguments they don't log.
uint32_t OnJoin(LPTsAsce, uint32_t share, uint8_t action, uint8_t nameLen, uint8_t* name, uint16_t capLen,
                uint8_t* cap)
{
    Log(Call("join", share, action, Span{name, nameLen}, Span{cap, capLen}));
    return 0;
}
uint32_t OnLocalInfo(LPTsAsce, uint32_t share, TSLocalInfo* info)
{
    Log(Call("desktop", share, info->sizeDesktop.width, info->sizeDesktop.height));
    return 0;
}
uint32_t OnLocalInfoEx(LPTsAsce, uint32_t share, TSLocalInfoEx* info, TSMonitorInfo* monitors)
{
    // The last value of this line is 1 or 0 for whether a monitor array came with the call, so a
    // count without an array reads differently from a count with one.
    std::string line = Call("screen", share, *info, int64_t(monitors != nullptr));
    // Monitors are added to the same line, so one callback stays one log entry. A null array skips
    // the loop whatever uMonitorsCount says.
    for (uint32_t i = 0; monitors && i < info->uMonitorsCount; ++i)
        line += ' ' + Call("monitor", monitors[i].uMonitorIndex, monitors[i].uColorBits, monitors[i].rcMonitor,
                           monitors[i].rcImage);
    Log(line);
    return 0;
}
uint32_t OnHostApp(LPTsAsce, uint32_t share, uint16_t app, uint8_t len, uint8_t* extra)
{
    Log(Call("hostapp", share, app, Span{extra, len}));
    return 0;
}
uint32_t OnUnhostApp(LPTsAsce, uint32_t share, uint16_t app)
{
    Log(Call("unhostapp", share, app));
    return 0;
}
uint32_t OnWindow(LPTsAsce, uint32_t share, uint16_t app, uint32_t window, uint8_t flag, TSRect16 rect)
{
    Log(Call("window", share, app, window, flag, rect));
    return 0;
}
uint32_t OnCapibility(LPTsAsce, uint32_t share, uint16_t len, uint8_t* cap)
{
    Log(Call("capibility", share, Span{cap, len}));
    return 0;
}
uint32_t OnPointerMove(LPTsAsce, uint32_t share, TSPoint16 p)
{
    Log(Call("pointermove", share, p));
    return 0;
}
uint32_t OnSystemPointer(LPTsAsce, uint32_t share)
{
    Log(Call("systempointer", share));
    return 0;
}
uint32_t OnMonoPointer(LPTsAsce, uint32_t share, TSPoint16 hot, uint16_t w, uint16_t h, uint8_t* andMask,
                       uint8_t* xorMask)
{
    // Both masks are one bit per pixel here, so they have the same length.
    Log(Call("monopointer", share, hot, w, h, Span{andMask, Rows(w, h, 1)}, Span{xorMask, Rows(w, h, 1)}));
    return 0;
}
uint32_t OnColorPointer(LPTsAsce, uint32_t share, TSPoint16 hot, uint16_t w, uint16_t h, uint16_t bpp,
                        uint8_t* andMask, uint8_t* xorMask)
{
    // Only the XOR mask has the pointer's colour depth; the AND mask stays at one bit per pixel.
    Log(Call("colorpointer", share, hot, w, h, bpp, Span{andMask, Rows(w, h, 1)}, Span{xorMask, Rows(w, h, bpp)}));
    return 0;
}
uint32_t OnDestinationBlt(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, int16_t l, int16_t t, int16_t w,
                          int16_t h, uint8_t rop, int16_t n, TSRect16* rects)
{
    Log(Call("dstblt", share, app, bmp, l, t, w, h, rop, RectList{n, rects}));
    return 0;
}
uint32_t OnPatternBlt(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, int16_t l, int16_t t, int16_t w,
                      int16_t h, uint8_t rop, TSColor bg, TSColor fg, TSBrush* brush, int16_t bw, int16_t bh,
                      uint8_t bbpp, TSColorRGB* table, uint8_t* bdata, int16_t n, TSRect16* rects, uint8_t extra)
{
    // No table length is passed, so it is derived from the brush depth: 1 bit gives 2 entries, 4
    // bits 16, 8 bits 256, and deeper brushes 0. The same rule is used by the other brush
    // callbacks that log a table.
    Log(Call("patblt", share, app, bmp, l, t, w, h, rop, bg, fg, brush, bw, bh, bbpp,
             ColorTable{table ? (bbpp <= 8 ? 1 << bbpp : 0) : 0, table}, Span{bdata, Rows(bw, bh, bbpp)},
             RectList{n, rects}, extra));
    return 0;
}
uint32_t OnScreenBlt(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, int16_t l, int16_t t, int16_t w,
                     int16_t h, uint8_t rop, int16_t sx, int16_t sy, int16_t n, TSRect16* rects)
{
    Log(Call("scrblt", share, app, bmp, l, t, w, h, rop, sx, sy, RectList{n, rects}));
    return 0;
}
uint32_t OnMemoryBlt(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, int16_t l, int16_t t, int16_t w,
                     int16_t h, uint8_t rop, int16_t sx, int16_t sy, TSColor bg, TSColor fg, int16_t bw, int16_t bh,
                     uint8_t bpp, TSColorRGB* table, int32_t ncolors, uint8_t* data, int16_t n, TSRect16* rects,
                     TSColor)
{
    // The table length comes from ncolors here, not from the depth. The final TSColor argument is
    // unnamed and not logged, so calls that differ only there give equal lines.
    Log(Call("memblt", share, app, bmp, l, t, w, h, rop, sx, sy, bg, fg, bw, bh, bpp, ColorTable{ncolors, table},
             Span{data, Rows(bw, bh, bpp)}, RectList{n, rects}));
    return 0;
}
uint32_t OnMemory3WayBlt(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, int16_t l, int16_t t, int16_t w,
                         int16_t h, uint8_t rop, int16_t sx, int16_t sy, TSColor bg, TSColor fg, TSBrush* brush,
                         int16_t bw, int16_t bh, uint8_t bbpp, uint8_t* bdata, int16_t mw, int16_t mh, uint8_t bpp,
                         TSColorRGB* table, uint8_t* data, int16_t n, TSRect16* rects)
{
    // Two bitmaps are logged: the brush's, bw x bh at bbpp, and the source's, mw x mh at bpp. The
    // colour table is sized by bpp, the source's depth, not by the brush's.
    Log(Call("mem3blt", share, app, bmp, l, t, w, h, rop, sx, sy, bg, fg, brush, bw, bh, bbpp,
             Span{bdata, Rows(bw, bh, bbpp)}, mw, mh, bpp, ColorTable{table ? (bpp <= 8 ? 1 << bpp : 0) : 0, table},
             Span{data, Rows(mw, mh, bpp)}, RectList{n, rects}));
    return 0;
}
uint32_t OnFrame(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, int16_t nf, TSRect16* frames, int16_t wv,
                 int16_t hh, uint8_t rop, TSColor bg, TSColor fg, TSBrush* brush, int16_t bw, int16_t bh, uint8_t bbpp,
                 TSColorRGB* table, uint8_t* bdata, int16_t n, TSRect16* rects)
{
    // Two rectangle lists go into the line: first the frames to draw, then at the end the list
    // that the other drawing calls also carry.
    Log(Call("frame", share, app, bmp, RectList{nf, frames}, wv, hh, rop, bg, fg, brush, bw, bh, bbpp,
             ColorTable{table ? (bbpp <= 8 ? 1 << bbpp : 0) : 0, table}, Span{bdata, Rows(bw, bh, bbpp)},
             RectList{n, rects}));
    return 0;
}
uint32_t OnRectangle(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, uint8_t mix, int16_t l, int16_t t,
                     int16_t r, int16_t b, TSColor bg, TSColor fg, uint8_t rop2, TSPen* pen, TSBrush* brush, int16_t bw,
                     int16_t bh, uint8_t bbpp, TSColorRGB* table, uint8_t* bdata, int16_t n, TSRect16* rects)
{
    Log(Call("rectangle", share, app, bmp, mix, l, t, r, b, bg, fg, rop2, pen, brush, bw, bh, bbpp,
             ColorTable{table ? (bbpp <= 8 ? 1 << bbpp : 0) : 0, table}, Span{bdata, Rows(bw, bh, bbpp)},
             RectList{n, rects}));
    return 0;
}
uint32_t OnOpaqueRectangle(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, int16_t l, int16_t t, int16_t w,
                           int16_t h, TSColor c, int16_t n, TSRect16* rects)
{
    Log(Call("opaquerect", share, app, bmp, l, t, w, h, c, RectList{n, rects}));
    return 0;
}
uint32_t OnLine(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, uint8_t mix, int16_t x0, int16_t y0, int16_t x1,
                int16_t y1, TSColor bg, TSColor fg, uint8_t rop2, TSPen* pen, int16_t n, TSRect16* rects)
{
    Log(Call("line", share, app, bmp, mix, x0, y0, x1, y1, bg, fg, rop2, pen, RectList{n, rects}));
    return 0;
}
uint32_t OnDesktopSave(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, uint8_t action, uint32_t id, int16_t l,
                       int16_t t, int16_t r, int16_t b)
{
    Log(Call("desktopsave", share, app, bmp, action, id, l, t, r, b));
    return 0;
}
uint32_t OnText(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, uint8_t mix, int16_t x, int16_t y, TSColor bg,
                TSColor fg, int16_t extra, uint32_t flags, TSFontAttribute* font, uint16_t nChars, uint16_t* text,
                int16_t n, TSRect16* rects, uint16_t tw, uint16_t th)
{
    Log(Call("text", share, app, bmp, mix, x, y, bg, fg, extra, flags, font, CharList{nChars, text},
             RectList{n, rects}, tw, th));
    return 0;
}
uint32_t OnExtText(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, uint8_t mix, int16_t x, int16_t y,
                   TSColor bg, TSColor fg, int16_t extra, uint32_t flags, TSFontAttribute* font, int16_t cl, int16_t ct,
                   int16_t cr, int16_t cb, uint16_t nChars, uint16_t* text, int16_t* dx, int16_t n, TSRect16* rects,
                   uint16_t tw, uint16_t th)
{
    // dx holds one 16-bit value per character, so its length in bytes is twice nChars: 3
    // characters give 6 bytes. A null dx is logged as "null".
    Log(Call("exttext", share, app, bmp, mix, x, y, bg, fg, extra, flags, font, cl, ct, cr, cb,
             CharList{nChars, text}, Span{dx, dx ? uint64_t(nChars) * 2 : 0}, RectList{n, rects}, tw, th));
    return 0;
}
uint32_t OnPointDevice(LPTsAsce, uint32_t share, uint32_t time, uint8_t flags, int16_t x, int16_t y)
{
    Log(Call("pointdevice", share, time, flags, x, y));
    return 0;
}
uint32_t OnCodePoint(LPTsAsce, uint32_t share, uint32_t time, uint8_t flags, uint16_t code)
{
    Log(Call("codepoint", share, time, flags, code));
    return 0;
}
uint32_t OnVirtualKey(LPTsAsce, uint32_t share, uint32_t time, uint8_t flags, uint16_t key, uint16_t ch)
{
    Log(Call("virtualkey", share, time, flags, key, ch));
    return 0;
}
uint32_t OnPath(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, uint8_t mix, int8_t draw, int8_t fill,
                TSColor bg, TSColor fg, uint8_t rop2, TSPen* pen, uint8_t ext, TSBrush* brush, int16_t bw, int16_t bh,
                uint8_t bbpp, TSColorRGB* table, uint8_t* bdata, uint16_t count, TSPoint16* points, uint8_t* types,
                int16_t n, TSRect16* rects)
{
    // count covers both arrays: there is one type byte for each point.
    Log(Call("path", share, app, bmp, mix, draw, fill, bg, fg, rop2, pen, ext, brush, bw, bh, bbpp,
             ColorTable{table ? (bbpp <= 8 ? 1 << bbpp : 0) : 0, table}, Span{bdata, Rows(bw, bh, bbpp)},
             PointList{count, points}, Span{types, count}, RectList{n, rects}));
    return 0;
}
uint32_t OnFloodFill(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, int16_t x, int16_t y, TSColor fill,
                     uint8_t type, TSColor bg, TSColor fg, TSBrush* brush, int16_t bw, int16_t bh, uint8_t bbpp,
                     TSColorRGB* table, uint8_t* bdata, int16_t n, TSRect16* rects)
{
    Log(Call("floodfill", share, app, bmp, x, y, fill, type, bg, fg, brush, bw, bh, bbpp,
             ColorTable{table ? (bbpp <= 8 ? 1 << bbpp : 0) : 0, table}, Span{bdata, Rows(bw, bh, bbpp)},
             RectList{n, rects}));
    return 0;
}
uint32_t OnPie(LPTsAsce, uint32_t share, uint16_t app, uint16_t bmp, uint8_t style, TSRect16 bound, TSPoint16 r1,
               TSPoint16 r2, uint8_t dir, uint8_t mix, uint8_t rop2, TSColor bg, TSColor fg, TSPen* pen, TSBrush* brush,
               int16_t bw, int16_t bh, uint8_t bbpp, TSColorRGB* table, uint8_t* bdata, int16_t n, TSRect16* rects)
{
    Log(Call("pie", share, app, bmp, style, bound, r1, r2, dir, mix, rop2, bg, fg, pen, brush, bw, bh, bbpp,
             ColorTable{table ? (bbpp <= 8 ? 1 << bbpp : 0) : 0, table}, Span{bdata, Rows(bw, bh, bbpp)},
             RectList{n, rects}));
    return 0;
}
uint32_t OnClearCacheLog(LPTsAsce, uint8_t action)
{
    Log(Call("clearcache", action));
    return 0;
}
uint32_t OnInputControl(LPTsAsce, uint8_t action)
{
    Log(Call("inputcontrol", action));
    return 0;
}
uint32_t OnControlCommand(LPTsAsce, uint32_t share, uint8_t command, uint8_t p1, uint32_t p2)
{
    Log(Call("controlcommand", share, command, p1, p2));
    return 0;
}
// Returns int32_t, unlike the other callbacks, because the function must have the exact type of
// pfnTransferBinaryData.
int32_t OnBinary(LPTsAsce, uint32_t share, uint16_t type, uint32_t p1, uint32_t p2, uint32_t length,
                 uint32_t section, uint8_t* data, uint16_t number)
{
    // length is logged as a plain number, while section says how many bytes of data are read. The
    // clipboard callback treats size and section the same way.
    Log(Call("binary", share, type, p1, p2, length, Span{data, section}, number));
    return 0;
}
uint32_t OnClipboard(LPTsAsce, uint32_t share, uint16_t format, uint8_t nameLen, uint8_t* name, uint32_t size,
                     uint32_t section, uint8_t* data, uint8_t last)
{
    Log(Call("clipboard", share, format, Span{name, nameLen}, size, Span{data, section}, last));
    return 0;
}
uint32_t OnConsole(LPTsAsce, uint32_t share, uint16_t app)
{
    // The receive entry's frame signal (share 0, console 0) is not a PDU.
    if (share || app)
        Log(Call("console", share, app));
    return 0;
}
uint32_t OnOutputToConsole(LPTsAsce, uint32_t share, uint16_t app, int8_t x, int8_t y, int8_t start, int8_t visible,
                           uint8_t* buffer)
{
    // The callback carries no length, so a fixed 4000 bytes are read whatever the other arguments
    // say. A buffer that is not null must hold at least that many.
    Log(Call("consoleoutput", share, app, x, y, start, visible, Span{buffer, 4000}));
    return 0;
}
uint32_t OnHilight(LPTsAsce, uint32_t share, uint32_t object, TSPen pen, uint16_t n, TSPoint16* points)
{
    // The pen arrives by value; its address is passed because the formatter for pens takes a
    // pointer.
    Log(Call("hilight", share, object, &pen, PointList{n, points}));
    return 0;
}
uint32_t OnLineAnnotation(LPTsAsce, uint32_t share, uint32_t object, uint8_t flag, TSPen pen, int16_t x0, int16_t y0,
                          int16_t x1, int16_t y1)
{
    Log(Call("lineannotation", share, object, flag, &pen, x0, y0, x1, y1));
    return 0;
}

}  // namespace

// Returns a reference to the one log of the process, so a test clears it through the same call.
// The function-local static is built on first use, whatever the order of other static objects.
std::vector<std::string>& ViewerLog()
{
    static std::vector<std::string> log;
    return log;
}

// The header's template widens other integer types to this overload, so a uint8_t of 65 prints as
// "65" and not as the character "A".
void Put(std::ostream& out, int64_t v)
{
    out << v;
}
// Prints the first three bytes as they lie in memory, so the text depends on the struct's field
// order.
void Put(std::ostream& out, const TSColor& c)
{
    out << '#' << OXTestHex(&c, 3);
}
void Put(std::ostream& out, const TSColorRGB& c)
{
    out << '#' << OXTestHex(&c, 3);
}
void Put(std::ostream& out, const TSPoint16& p)
{
    out << '(' << p.x << ',' << p.y << ')';
}
void Put(std::ostream& out, const TSRect16& r)
{
    out << '[' << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << ']';
}
// A missing pen gets a text of its own, so it can't be mistaken for a pen whose fields are zero.
void Put(std::ostream& out, const TSPen* p)
{
    if (!p) {
        out << "pen null";
        return;
    }
    out << "pen " << int(p->style) << ' ' << int(p->width) << ' ';
    Put(out, p->color);
}
// The whole struct is dumped byte for byte, so equal lines need every byte to match, including
// fields that the brush's style may not use.
void Put(std::ostream& out, const TSBrush* b)
{
    out << "brush " << (b ? OXTestHex(b, sizeof(*b)) : std::string("null"));
}
void Put(std::ostream& out, const TSLocalInfoEx& l)
{
    Put(out, l.rcScreen);
    Put(out, l.rcImage);
    out << ' ' << l.uMonitorsCount << ' ' << l.uReserved;
}
// Keeps three cases apart: "null" for no pointer, "-" for a pointer with no bytes, and the bytes
// themselves otherwise. With a null pointer the length is ignored.
void Put(std::ostream& out, const Span& s)
{
    out << (s.p ? (s.n ? OXTestHex(s.p, size_t(s.n)) : std::string("-")) : std::string("null"));
}
// The count is printed as given even when the list is null or the count is negative; the loop then
// adds no rectangles.
void Put(std::ostream& out, const RectList& r)
{
    out << "rects " << r.n;
    for (int64_t i = 0; r.list && i < r.n; ++i)
        Put(out, r.list[i]);
}
void Put(std::ostream& out, const PointList& p)
{
    out << "points " << p.n;
    for (int64_t i = 0; p.list && i < p.n; ++i)
        Put(out, p.list[i]);
}
// Prints each 16-bit unit as a decimal number, which keeps the log plain text whatever the
// characters are. No count is written.
void Put(std::ostream& out, const CharList& c)
{
    out << "chars";
    for (int64_t i = 0; c.list && i < c.n; ++i)
        out << ' ' << c.list[i];
}
// A null table prints -1, so it differs from a table that is present with 0 entries, as deeper
// bitmaps give.
void Put(std::ostream& out, const ColorTable& t)
{
    out << "table " << (t.list ? t.n : -1);
    for (int64_t i = 0; t.list && i < t.n; ++i)
        Put(out, t.list[i]);
}
void Put(std::ostream& out, const tagTSFontAttribute* f)
{
    if (!f) {
        out << "font null";
        return;
    }
    out << "font " << f->height << ' ' << f->averageWidth << ' ' << f->escapement << ' ' << f->orientation << ' '
        << f->weight << ' ' << int(f->charSet) << ' ' << int(f->outPrecision) << ' ' << int(f->clipPrecision) << ' '
        << int(f->quality) << ' ' << int(f->pitchAndFamily) << " face";
    // The face name has no length here: it is read up to its zero unit, so it must be terminated.
    for (const uint16_t* c = f->faceName(); *c; ++c)
        out << ' ' << *c;
}

// A new Host takes over as the one the flush hook serves. While two are alive, flushes of the
// earlier engine through the hook do nothing.
Host::Host(uint32_t shareID, uint32_t mainSize, uint32_t p0Size, uint32_t p1Size, uint32_t exSize)
    : Owner(shareID, mainSize, p0Size, p1Size, exSize)
{
    g_host = this;
    InstallHostHooks();
}

Host::~Host()
{
    // The check matters when an older Host is destroyed after a newer one was made: the newer must
    // stay registered.
    if (g_host == this)
        g_host = nullptr;
}

// Runs when the engine asks for a flush through the hook, or when a test calls it. The count goes
// up even if the buffers were empty, and blocks are added after those already waiting.
void Host::Flush()
{
    ++flushes;
    std::vector<SentBlock> blocks = TakeBlocks(asce);
    sent.insert(sent.end(), blocks.begin(), blocks.end());
}

// Copies each buffer that has data and then clears it, so a second call right away finds nothing
// to send. An empty buffer gives no block, and the order of the result is the order of sending.
std::vector<SentBlock> TakeBlocks(tagTsAsce& asce)
{
    std::vector<SentBlock> sent;
    struct Buf {
        const char* name;
        int32_t (*data)(LPTsAsce, uint8_t**, uint32_t*);
        int32_t (*clear)(LPTsAsce, uint32_t);
    } const kOrder[] = {
        {"p0", TShareGetBufferDataP0, TShareClearBufferP0},
        {"p1", TShareGetBufferDataP1, TShareClearBufferP1},
        {"main", TShareGetBufferData, TShareClearBuffer},
    };
    for (const Buf& b : kOrder) {
        uint8_t* mem = nullptr;
        uint32_t size = 0;
        // A result of 0 means success. The bytes are copied into the block before the clear, as
        // mem points at memory this function doesn't own.
        if (b.data(&asce, &mem, &size) == 0 && size) {
            sent.push_back({b.name, std::vector<uint8_t>(mem, mem + size), {}});
            b.clear(&asce, 0);
        }
    }
    uint8_t* mem = nullptr;
    uint32_t size = 0;
    if (TShareGetBufferDataEx(&asce, &mem, &size) != 0 || !size)
        return sent;
    // Runs end at a special option record; the record's body less its share
    // header is the run's option data.
    std::vector<uint8_t> run;
    // The extended buffer is copied whole and split into packets first, so the runs are built from
    // the copy.
    for (const auto& packet : Packets(std::vector<uint8_t>(mem, mem + size))) {
        if (packet.first == kTSNewSpecialOptionOrder) {
            // The body's first 4 bytes, the share header, are dropped, so the body must be at
            // least that long. The record itself doesn't go into the run's data, and a record with
            // no packets before it still gives a block, with empty data.
            sent.push_back({"ex", run, std::vector<uint8_t>(packet.second.begin() + 4, packet.second.end())});
            run.clear();
            continue;
        }
        // Packets() strips the header, so it is rebuilt here: the type byte, then the total size.
        run.insert(run.end(), packet.first);
        // The size counts the 5 header bytes too. A body of 7 bytes gives 12, written low byte
        // first as 0C 00 00 00.
        const uint32_t n = uint32_t(packet.second.size() + 5);
        for (int i = 0; i < 4; ++i)
            run.push_back(uint8_t(n >> (8 * i)));
        run.insert(run.end(), packet.second.begin(), packet.second.end());
    }
    // Packets after the last option record still go out, as a block with empty option data.
    if (!run.empty())
        sent.push_back({"ex", run, {}});
    TShareClearBufferEx(&asce, 0);
    return sent;
}

// The viewer's own share ID is the peer's plus 100, so with the default peer 7 it is 107 and the
// two engines never share an ID.
Viewer::Viewer(uint32_t peer) : Owner(peer + 100)
{
    InstallHostHooks();
    // A reference, so the assignments below change the engine's own table and not a copy.
    tagTShareRegistration& r = asce.g_pfnRegCallBack;
    r.pfnAsceJoin = OnJoin;
    r.pfnUpdateLocalInfo = OnLocalInfo;
    r.pfnUpdateLocalInfoEx = OnLocalInfoEx;
    r.pfnHostApplication = OnHostApp;
    r.pfnUnhostApplication = OnUnhostApp;
    r.pfnUpdateWindow = OnWindow;
    r.pfnCapibilityNegotiate = OnCapibility;
    r.pfnPointerMove = OnPointerMove;
    r.pfnChangeToSystemPointer = OnSystemPointer;
    r.pfnChangeToMonoPointer = OnMonoPointer;
    r.pfnChangeToColorPointer = OnColorPointer;
    r.pfnDestinationBlt = OnDestinationBlt;
    r.pfnPatternBlt = OnPatternBlt;
    r.pfnMemoryBlt = OnMemoryBlt;
    r.pfnMemory3WayBlt = OnMemory3WayBlt;
    r.pfnScreenBlt = OnScreenBlt;
    r.pfnFrame = OnFrame;
    r.pfnRectangle = OnRectangle;
    r.pfnOpaqueRectangle = OnOpaqueRectangle;
    r.pfnLine = OnLine;
    r.pfnDesktopSave = OnDesktopSave;
    r.pfnText = OnText;
    r.pfnExtText = OnExtText;
    r.pfnPointDeviceEvent = OnPointDevice;
    r.pfnCodePointEvent = OnCodePoint;
    r.pfnVirtualKeyEvent = OnVirtualKey;
    r.pfnPath = OnPath;
    r.pfnFloodFill = OnFloodFill;
    r.pfnPie = OnPie;
    r.pfnCreateConsole = OnConsole;
    r.pfnOutputToConsole = OnOutputToConsole;
    r.pfnClearCache = OnClearCacheLog;
    r.pfnInputControl = OnInputControl;
    r.pfnControlCommand = OnControlCommand;
    r.pfnTransferBinaryData = OnBinary;
    r.pfnTransferClipboard = OnClipboard;
    r.pfnHilightAnnotation = OnHilight;
    r.pfnLineAnnotation = OnLineAnnotation;
    // Without this the engine would not have the host as its peer; the callbacks are all in place
    // by then.
    KnowPeer(peer);
}

// Blocks are received in the order they were sent. The host's list is emptied afterwards, so to
// feed two viewers the same blocks a test must copy host.sent first.
void Viewer::Take(Host& host)
{
    for (const SentBlock& b : host.sent)
        Receive(b.data, b.option);
    host.sent.clear();
}

namespace {

// Leads from an engine back to its canvas, since a drawing callback is given only the engine
// pointer. It holds one entry per engine and doesn't own the canvases.
std::map<LPTsAsce, ScreenCanvas*>& Canvases()
{
    static std::map<LPTsAsce, ScreenCanvas*> canvases;
    return canvases;
}

// Draws only 24-bit bitmaps that come with data; other calls return 0 and leave the pixels as they
// were. The raster operation is ignored, so each blit counts as a plain copy.
uint32_t CanvasMemoryBlt(LPTsAsce a, uint32_t, uint16_t, uint16_t, int16_t left, int16_t top, int16_t w, int16_t h,
                         uint8_t, int16_t sx, int16_t sy, TSColor, TSColor, int16_t bw, int16_t bh, uint8_t bpp,
                         TSColorRGB*, int32_t, uint8_t* data, int16_t n, TSRect16* rects, TSColor)
{
    auto it = Canvases().find(a);
    if (it == Canvases().end() || bpp != 24 || !data || bw <= 0 || bh <= 0)
        return 0;
    const uint64_t stride = TSRowBytes(uint64_t(bw), 24);
    it->second->Paint(left, top, left + w, top + h, n, rects, [&](int x, int y) -> uint32_t {
        // Turns a canvas position into a bitmap position. With left 100 and sx 16, canvas column
        // 103 reads bitmap column 19.
        const int bx = x - left + sx, by = y - top + sy;
        // Positions outside the bitmap are painted 0, the same value as a pixel never drawn.
        if (bx < 0 || by < 0 || bx >= bw || by >= bh)
            return 0;
        // Rows are stored bottom up: in a bitmap 64 rows high, row 0 from the top is stored row
        // 63.
        const uint8_t* p = data + uint64_t(bh - 1 - by) * stride + 3 * uint64_t(bx);
        // The bytes lie in the order blue, green, red. Bytes 10 20 30 (hex) give 0x302010.
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    });
    return 0;
}

// Paints a value that identifies the brush instead of drawing its pattern, which is enough to tell
// whether two viewers got the same fill. A call without a brush draws nothing.
uint32_t CanvasPatternBlt(LPTsAsce a, uint32_t, uint16_t, uint16_t, int16_t left, int16_t top, int16_t w, int16_t h,
                          uint8_t, TSColor bg, TSColor, TSBrush* brush, int16_t, int16_t, uint8_t, TSColorRGB*,
                          uint8_t*, int16_t n, TSRect16* rects, uint8_t)
{
    auto it = Canvases().find(a);
    if (it == Canvases().end() || !brush)
        return 0;
    // A hatched fill's value also tells its hatch and background colour.
    uint32_t key = uint32_t(brush->color.red) << 16 | uint32_t(brush->color.green) << 8 | brush->color.blue;
    // The hatch is raised by one so that hatch 0 also changes the key. Red (FF0000) with hatch 0
    // on white: 100000 ^ 7FFFFF is 6FFFFF, and FF0000 ^ 6FFFFF is 90FFFF.
    if (brush->style == 2)
        key ^= uint32_t(brush->hatch + 1) << 20 ^ (uint32_t(bg.c1) << 16 | uint32_t(bg.c2) << 8 | bg.c3) >> 1;
    // Bit 24 keeps a fill apart from bitmap pixels and from undrawn ones: solid black becomes
    // 0x01000000, not 0. The mask stops the hatch bits from reaching that bit.
    const uint32_t value = 1u << 24 | (key & 0xFFFFFFu);
    it->second->Paint(left, top, left + w, top + h, n, rects, [value](int, int) { return value; });
    return 0;
}

}  // namespace

ScreenCanvas::ScreenCanvas(Viewer& viewer, int w, int h)
    : width(w), height(h), pixels(size_t(w) * size_t(h), 0), m_pAsce(&viewer.asce)
{
    // The entry has to exist for the two callbacks below to draw; without one they return at once.
    Canvases()[m_pAsce] = this;
    // Replaces the logging callbacks of the Viewer, so from here on memory blits and pattern fills
    // no longer appear in ViewerLog().
    viewer.asce.g_pfnRegCallBack.pfnMemoryBlt = CanvasMemoryBlt;
    viewer.asce.g_pfnRegCallBack.pfnPatternBlt = CanvasPatternBlt;
}

ScreenCanvas::~ScreenCanvas()
{
    // The canvas callbacks stay in the viewer's table. With the entry gone they find no canvas and
    // draw nothing.
    Canvases().erase(m_pAsce);
}

// The rectangle is half open: right and bottom are not painted. colour gets canvas coordinates and
// is called once per painted pixel, even where clip rectangles overlap.
void ScreenCanvas::Paint(int left, int top, int right, int bottom, int16_t numOfRect, const TSRect16* rects,
                         const std::function<uint32_t(int, int)>& colour)
{
    // Clamping to the canvas keeps the index into pixels in range. On a canvas 100 wide, a blit
    // from 90 to 120 paints columns 90 to 99.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            // No clip list means the whole rectangle is painted; otherwise a pixel must lie in at
            // least one of the rectangles.
            bool inside = numOfRect <= 0 || !rects;
            for (int16_t i = 0; !inside && i < numOfRect; ++i)
                inside = x >= rects[i].left && x < rects[i].right && y >= rects[i].top && y < rects[i].bottom;
            if (inside)
                pixels[size_t(y) * size_t(width) + size_t(x)] = colour(x, y);
        }
}

// cx and cy must be above 0, or the loops would not advance. other must be at least as wide and as
// high as this canvas, since it is read at the same positions.
std::vector<std::string> ScreenCanvas::AreasDiffering(const ScreenCanvas& other, int cx, int cy) const
{
    std::vector<std::string> out;
    for (int ay = 0; ay < height; ay += cy)
        for (int ax = 0; ax < width; ax += cx) {
            bool same = true;
            // Cells at the right and bottom edges are cut to the canvas: with width 100 and cx 64,
            // the second cell covers columns 64 to 99. The search of a cell ends at its first
            // difference.
            for (int y = ay; same && y < std::min(ay + cy, height); ++y)
                for (int x = ax; same && x < std::min(ax + cx, width); ++x)
                    same = pixels[size_t(y) * size_t(width) + size_t(x)] ==
                           other.pixels[size_t(y) * size_t(other.width) + size_t(x)];
            if (!same)
                out.push_back(std::to_string(ax) + "," + std::to_string(ay));
        }
    return out;
}

std::vector<size_t> KeyFrameBlocks(const std::vector<SentBlock>& recording)
{
    std::vector<size_t> out;
    // In the option data a PDU ID stands at byte 0, the kind at byte 4, and for a key frame the
    // number of IDs at byte 8. Asking for 10 bytes lets JumpPast() read that number; blocks
    // without option data are passed over.
    for (size_t i = 0; i < recording.size(); ++i)
        if (recording[i].option.size() >= 10 && TSLoadWORD(recording[i].option.data() + 4) == kTSKindKeyFrame)
            out.push_back(i);
    return out;
}

// k must be an index from KeyFrameBlocks(), because the key frame's fields are read without
// checking the kind or the size again.
std::vector<SentBlock> JumpPast(const std::vector<SentBlock>& recording, size_t k)
{
    const std::vector<uint8_t>& o = recording[k].option;
    std::set<uint32_t> ids;
    // Stops at the stated count or at the last whole ID, whichever comes first. An option of 22
    // bytes has room for three IDs, ending at bytes 14, 18 and 22.
    for (uint16_t i = 0; i < TSLoadWORD(o.data() + 8) && 10u + 4 * i + 4 <= o.size(); ++i)
        ids.insert(TSLoadDWORD(o.data() + 10 + 4 * i));
    std::vector<SentBlock> out;
    // Earlier blocks with no option data, such as those from the p0, p1 and main buffers, have no
    // ID to match and are left out.
    for (size_t i = 0; i < k; ++i)
        if (recording[i].option.size() >= 4 && ids.count(TSLoadDWORD(recording[i].option.data())))
            out.push_back(recording[i]);
    // Starts at k itself, so the key frame's own block is fed too, after the runs it names.
    out.insert(out.end(), recording.begin() + long(k), recording.end());
    return out;
}

// A packet is a type byte, a 4-byte size that includes these 5 header bytes, and the body. Bytes
// after the last whole packet are dropped without notice.
std::vector<std::pair<uint8_t, std::vector<uint8_t>>> Packets(const std::vector<uint8_t>& block)
{
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> packets;
    size_t at = 0;
    while (at + 5 <= block.size()) {
        const uint32_t size = TSLoadDWORD(block.data() + at + 1);
        // A size below 5 can't cover its own header, and 0 would keep the loop in place forever. A
        // size past the end means the packet is cut off; the packets found so far are still
        // returned.
        if (size < 5 || at + size > block.size())
            break;
        packets.emplace_back(block[at], std::vector<uint8_t>(block.begin() + long(at) + 5, block.begin() + long(at + size)));
        at += size;
    }
    return packets;
}

const TShareHooks& HostHooks()
{
    // The lambda captures nothing, as it must to become a plain function pointer, so it reads
    // g_host at each flush. Viewer engines use the same table, and the comparison keeps their
    // flushes from emptying the host's buffers.
    static const TShareHooks& hooks = HostHooks([](tagTsAsce* pAsce) {
        if (g_host && &g_host->asce == pAsce)
            g_host->Flush();
    });
    return hooks;
}

const TShareHooks& HostHooks(void (*pfnFlush)(tagTsAsce*))
{
    // Both libraries are opened on the first call only. If one fails to load, its handle is null
    // and the matching table entries below stay null.
    static void* gzip = dlopen(TSH_OXGZIP, RTLD_NOW);
    static void* jpeg = dlopen(TSH_OXJPEG, RTLD_NOW);
    // Static because the hooks table keeps a pointer to it. The zip module below can be a local,
    // since its two function pointers are copied out.
    static ImgJpegFunctions jpegTable{};
    // One table per flush, alive for the process.
    static std::map<void (*)(tagTsAsce*), TShareHooks> tables;
    ImgZipModule zip{};
    if (gzip)
        ImgBindZipCoders(gzip, &zip);
    if (jpeg)
        ImgBindJpegFunctions(jpeg, &jpegTable);
    // The first call for a flush function creates its table, and later calls fill in the same one.
    // Map elements don't move when others are added, so references handed out earlier stay valid.
    TShareHooks& hooks = tables[pfnFlush];
    hooks.pfnTrace = [](const char* line) { Traces().emplace_back(line); };
    hooks.pfnGZipCompress = zip.Compress;
    hooks.pfnGZipDecompress = zip.Decompress;
    hooks.pJpeg = jpeg ? &jpegTable : nullptr;
    hooks.pfnFlushBuffers = pfnFlush;
    // The three codecs are started on each call of this overload, not just the first.
    InitJpegEngine();
    InitZipEngine();
    InitDLCEngine();
    return hooks;
}

// Called by the constructors of both Host and Viewer; repeated calls set the same table again.
void InstallHostHooks()
{
    TShareSetOwner(&HostHooks());
}

}  // namespace appshare_test

// A block of packets through the receive entry into an owner whose
// callbacks read every byte they are handed (bitmaps by their rows, colour
// tables, rectangles, characters, advances, points, pointer masks, names,
// texts, console screens and sections, join names, capabilities, monitors),
// so that a size or count taken from the stream and not checked shows as a
// read past memory.
#include "appshare/protocol/tshapi/TsAnnotPdu.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

#include <cstdint>
#include <vector>

using namespace appshare;

namespace {

// The entry point builds an engine owner, puts the handlers below into its callback table and
// feeds it the input as one block. The handlers turn the counts, sizes and depths they are given
// into byte lengths and read that far from the pointers that came with them. A length beyond the
// real buffer becomes an out-of-bounds read, which a sanitizer reports with the handler on the
// stack. They return 0 and leave nothing behind but g_sink, which is volatile so that the compiler
// cannot drop the stores and the reads behind them.
volatile uint8_t g_sink;

// The sum depends on every byte, so none of the reads can be skipped. The length is 64-bit, which
// leaves room for count times element size. A null pointer reads nothing whatever the length, so
// data that is absent does not count as a failure.
void Touch(const void* p, uint64_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    uint8_t sum = 0;
    for (uint64_t i = 0; b && i < n; ++i)
        sum ^= b[i];
    g_sink = sum;
}

void Rects(int16_t n, const TSRect16* r)
{
    // The count is signed, and the test comes before the cast: -1 cast directly would become 2^64
    // - 1 bytes. Zero and negative counts read nothing.
    Touch(r, n > 0 ? uint64_t(n) * sizeof(TSRect16) : 0);
}

void Image(int16_t w, int16_t h, uint8_t bpp, const TSColorRGB* table, const uint8_t* data)
{
    // The casts to uint16_t make a negative size a large one, -1 counting as 65535, so a negative
    // size that comes with a data pointer asks for a huge read instead of none.
    Touch(data, TSRowBytes(uint16_t(w), bpp) * uint16_t(h));
    // Depths 1 to 8 index a table of 2^bpp colours, so 4 bits read 16 entries and 8 bits read 256.
    // Depth 0 and depths above 8 read no table.
    Touch(table, bpp && bpp <= 8 ? (1u << bpp) * sizeof(TSColorRGB) : 0);
}

void Font(const TSFontAttribute* f)
{
    // No length comes with the name, so the walk ends only at a zero 16-bit unit.
    const uint16_t* p = f->faceName();
    while (*p)
        ++p;
}

uint32_t OnDestinationBlt(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t, uint8_t,
                          int16_t n, TSRect16* r)
{
    Rects(n, r);
    return 0;
}
uint32_t OnPatternBlt(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t, uint8_t, TSColor,
                      TSColor, TSBrush*, int16_t bw, int16_t bh, uint8_t bpp, TSColorRGB* t, uint8_t* d, int16_t n,
                      TSRect16* r, uint8_t)
{
    Image(bw, bh, bpp, t, d);
    Rects(n, r);
    return 0;
}
uint32_t OnMemoryBlt(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t, uint8_t, int16_t,
                     int16_t, TSColor, TSColor, int16_t bw, int16_t bh, uint8_t bpp, TSColorRGB* t, int32_t nColors,
                     uint8_t* d, int16_t n, TSRect16* r, TSColor)
{
    Touch(d, TSRowBytes(uint16_t(bw), bpp) * uint16_t(bh));
    // This table has its own count, so the length comes from nColors and not from the depth as in
    // Image. A negative count widens to a huge length and shows at once if the table is not null.
    Touch(t, uint64_t(nColors) * sizeof(TSColorRGB));
    Rects(n, r);
    return 0;
}
uint32_t OnMemory3WayBlt(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t, uint8_t, int16_t,
                         int16_t, TSColor, TSColor, TSBrush*, int16_t bw, int16_t bh, uint8_t bbpp, uint8_t* bd,
                         int16_t w, int16_t h, uint8_t bpp, TSColorRGB*, uint8_t* d, int16_t n, TSRect16* r)
{
    // Two bitmaps arrive, each with its own size and depth. Both are passed on with a null table,
    // so only their rows are read.
    Image(bw, bh, bbpp, nullptr, bd);
    Image(w, h, bpp, nullptr, d);
    Rects(n, r);
    return 0;
}
uint32_t OnFrame(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t nf, TSRect16* rf, int16_t, int16_t, uint8_t, TSColor,
                 TSColor, TSBrush*, int16_t bw, int16_t bh, uint8_t bpp, TSColorRGB* t, uint8_t* d, int16_t n,
                 TSRect16* r)
{
    // Two separate rectangle lists arrive, each with its own count: nf goes with rf, n with r.
    Rects(nf, rf);
    Image(bw, bh, bpp, t, d);
    Rects(n, r);
    return 0;
}
uint32_t OnRectangle(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, int16_t, int16_t, int16_t, int16_t, TSColor,
                     TSColor, uint8_t, TSPen*, TSBrush*, int16_t bw, int16_t bh, uint8_t bpp, TSColorRGB* t,
                     uint8_t* d, int16_t n, TSRect16* r)
{
    Image(bw, bh, bpp, t, d);
    Rects(n, r);
    return 0;
}
uint32_t OnText(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, int16_t, int16_t, TSColor, TSColor, int16_t,
                uint32_t, TSFontAttribute* f, uint16_t nc, uint16_t* text, int16_t n, TSRect16* r, uint16_t, uint16_t)
{
    Font(f);
    // nc counts 16-bit characters, so 10 characters read 20 bytes.
    Touch(text, nc * 2u);
    Rects(n, r);
    return 0;
}
uint32_t OnExtText(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, int16_t, int16_t, TSColor, TSColor, int16_t,
                   uint32_t, TSFontAttribute* f, int16_t, int16_t, int16_t, int16_t, uint16_t nc, uint16_t* text,
                   int16_t* dx, int16_t n, TSRect16* r, uint16_t, uint16_t)
{
    Font(f);
    Touch(text, nc * 2u);
    // One 16-bit advance for each character gives the same byte length as the text. A null dx is
    // skipped by Touch.
    Touch(dx, nc * 2u);
    Rects(n, r);
    return 0;
}
uint32_t OnPath(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, int8_t, int8_t, TSColor, TSColor, uint8_t, TSPen*,
                uint8_t, TSBrush*, int16_t bw, int16_t bh, uint8_t bpp, TSColorRGB* t, uint8_t* d, uint16_t count,
                TSPoint16* points, uint8_t* types, int16_t n, TSRect16* r)
{
    Image(bw, bh, bpp, t, d);
    Touch(points, count * uint64_t(sizeof(TSPoint16)));
    // One type byte goes with each point, so the same count bounds both arrays.
    Touch(types, count);
    Rects(n, r);
    return 0;
}
uint32_t OnFloodFill(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, TSColor, uint8_t, TSColor, TSColor,
                     TSBrush*, int16_t bw, int16_t bh, uint8_t bpp, TSColorRGB* t, uint8_t* d, int16_t n, TSRect16* r)
{
    Image(bw, bh, bpp, t, d);
    Rects(n, r);
    return 0;
}
uint32_t OnPie(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, TSRect16, TSPoint16, TSPoint16, uint8_t, uint8_t,
               uint8_t, TSColor, TSColor, TSPen*, TSBrush*, int16_t bw, int16_t bh, uint8_t bpp, TSColorRGB* t,
               uint8_t* d, int16_t n, TSRect16* r)
{
    Image(bw, bh, bpp, t, d);
    Rects(n, r);
    return 0;
}

uint32_t OnColorPointer(LPTsAsce, uint32_t, TSPoint16, uint16_t w, uint16_t h, uint16_t bits, uint8_t* andMask,
                        uint8_t* xorMask)
{
    // The AND mask is read at 1 bit per pixel whatever the depth; only the XOR mask uses bits.
    // Each row length comes from TSRowBytes and is multiplied by the height.
    Touch(andMask, TSRowBytes(w, 1) * h);
    Touch(xorMask, TSRowBytes(w, bits) * h);
    return 0;
}

uint32_t OnFreehand(LPTsAsce, uint32_t, uint32_t, uint8_t, TSPen, uint16_t n, TSPoint16* p)
{
    Touch(p, n * uint64_t(sizeof(TSPoint16)));
    return 0;
}
uint32_t OnHilight(LPTsAsce, uint32_t, uint32_t, TSPen, uint16_t n, TSPoint16* p)
{
    Touch(p, n * uint64_t(sizeof(TSPoint16)));
    return 0;
}
uint32_t OnTextAnnotation(LPTsAsce, uint32_t, uint32_t, uint8_t, TSColor, int16_t, int16_t, TSAnnotFontAttribute* f,
                          uint16_t nameBytes, uint16_t textBytes, uint16_t* text)
{
    // The font name is read as a continuation of the fixed attribute, in one run of both sizes. A
    // nameBytes larger than what really follows the structure leaves the buffer.
    Touch(f, sizeof(*f) + nameBytes);
    // textBytes is already a byte length, so it is not doubled as the character counts in OnText
    // are.
    Touch(text, textBytes);
    return 0;
}
uint32_t OnPointerAnnotation(LPTsAsce, uint32_t, uint8_t, uint32_t, uint32_t, TSColor, int16_t, int16_t, uint8_t,
                             uint16_t n, uint16_t* text)
{
    Touch(text, n);
    return 0;
}

uint32_t OnOutputToConsole(LPTsAsce, uint32_t, uint16_t, int8_t, int8_t, int8_t, int8_t, uint8_t* buffer)
{
    // No argument is used as a length here: the handler expects 4000 readable bytes on every call.
    Touch(buffer, 4000);
    return 0;
}
uint32_t OnClipboard(LPTsAsce, uint32_t, uint16_t, uint8_t nameLength, uint8_t* name, uint32_t, uint32_t section,
                     uint8_t* content, uint8_t)
{
    Touch(name, nameLength);
    // section alone bounds the content read; the unnamed 32-bit value before it plays no part.
    Touch(content, section);
    return 0;
}
int32_t OnBinaryData(LPTsAsce, uint32_t, uint16_t, uint32_t, uint32_t, uint32_t, uint32_t section, uint8_t* data,
                     uint16_t)
{
    Touch(data, section);
    return 0;
}

// The connection PDUs and input events.
uint32_t OnJoin(LPTsAsce, uint32_t, uint8_t, uint8_t nameLength, uint8_t* name, uint16_t capLength, uint8_t* cap)
{
    Touch(name, nameLength);
    Touch(cap, capLength);
    return 0;
}
uint32_t OnLocalInfoEx(LPTsAsce, uint32_t, TSLocalInfoEx* info, TSMonitorInfo* monitors)
{
    // info is dereferenced for its count only when a monitor array came with it.
    Touch(monitors, monitors ? uint64_t(info->uMonitorsCount) * sizeof(TSMonitorInfo) : 0);
    return 0;
}
uint32_t OnHostApplication(LPTsAsce, uint32_t, uint16_t, uint8_t length, uint8_t* extra)
{
    Touch(extra, length);
    return 0;
}
uint32_t OnCapibility(LPTsAsce, uint32_t, uint16_t length, uint8_t* cap)
{
    Touch(cap, length);
    return 0;
}
uint32_t OnMonoPointer(LPTsAsce, uint32_t, TSPoint16, uint16_t w, uint16_t h, uint8_t* andMask, uint8_t* xorMask)
{
    // Both masks are 1 bit deep here, unlike in OnColorPointer, so they have the same length.
    Touch(andMask, TSRowBytes(w, 1) * h);
    Touch(xorMask, TSRowBytes(w, 1) * h);
    return 0;
}
uint32_t OnPointDevice(LPTsAsce, uint32_t, uint32_t, uint8_t flags, int16_t, int16_t)
{
    // These events carry plain values and no buffer, so there is no length to test.
    g_sink = flags;
    return 0;
}
uint32_t OnVirtualKey(LPTsAsce, uint32_t, uint32_t, uint8_t flags, uint16_t, uint16_t)
{
    g_sink = flags;
    return 0;
}

}  // namespace

// Input: one block of packets as recorded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A fresh engine for each input keeps cache contents of one run out of the next, so a failing
    // input can be replayed alone.
    appshare_test::Owner owner(1, 4096, 1024, 1024);
    // The peer is introduced before the block is received, so packets that name 9 as their sender
    // find it known.
    owner.KnowPeer(9);
    // This must be a reference: the assignments below have to land in the engine's own table, and
    // before Receive runs, or the handlers would not be called.
    tagTShareRegistration& reg = owner.asce.g_pfnRegCallBack;
    reg.pfnDestinationBlt = OnDestinationBlt;
    reg.pfnPatternBlt = OnPatternBlt;
    reg.pfnMemoryBlt = OnMemoryBlt;
    reg.pfnMemory3WayBlt = OnMemory3WayBlt;
    reg.pfnFrame = OnFrame;
    reg.pfnRectangle = OnRectangle;
    reg.pfnText = OnText;
    reg.pfnExtText = OnExtText;
    reg.pfnPath = OnPath;
    reg.pfnFloodFill = OnFloodFill;
    reg.pfnPie = OnPie;
    reg.pfnChangeToColorPointer = OnColorPointer;
    reg.pfnHilightAnnotation = OnHilight;
    reg.pfnFreehandAnnotation = OnFreehand;
    // The same handler serves two entries, as both pass a point count and a point array in the
    // same places.
    reg.pfnNewHilightAnnotation = OnFreehand;
    reg.pfnTextAnnotation = OnTextAnnotation;
    reg.pfnPointerAnnotation = OnPointerAnnotation;
    reg.pfnOutputToConsole = OnOutputToConsole;
    reg.pfnTransferClipboard = OnClipboard;
    reg.pfnTransferBinaryData = OnBinaryData;
    reg.pfnAsceJoin = OnJoin;
    reg.pfnUpdateLocalInfoEx = OnLocalInfoEx;
    reg.pfnHostApplication = OnHostApplication;
    reg.pfnCapibilityNegotiate = OnCapibility;
    reg.pfnChangeToMonoPointer = OnMonoPointer;
    reg.pfnPointDeviceEvent = OnPointDevice;
    reg.pfnVirtualKeyEvent = OnVirtualKey;
    // A copy, so that the sanitizers see every read past the block.
    owner.Receive(std::vector<uint8_t>(data, data + size));
    // The recorded traces are not tied to the owner, and a fuzzer runs many inputs in one process,
    // so they are emptied after each.
    appshare_test::ClearTraces();
    return 0;
}

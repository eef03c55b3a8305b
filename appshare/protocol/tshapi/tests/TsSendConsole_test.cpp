// The senders of console, surface, bitmap, cursor, control, annotation and
// transfer PDUs: which buffer each takes, their bodies, the limits, and a
// viewer that receives them.
#include "appshare/protocol/tshapi/TsConsolePdu.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace appshare;
using namespace appshare_test;

namespace {

// The packets waiting in one buffer.
std::vector<std::pair<uint8_t, std::vector<uint8_t>>> Waiting(Owner& o,
                                                              int32_t (*data)(LPTsAsce, uint8_t**, uint32_t*))
{
    uint8_t* mem = nullptr;
    uint32_t size = 0;
    data(&o.asce, &mem, &size);
    return Packets(mem ? std::vector<uint8_t>(mem, mem + size) : std::vector<uint8_t>());
}

TEST(TsSendConsole, ControlCommandsTakeTheirBuffer)
{
    struct Case {
        uint8_t command, param1;
        bool main;
    } const kCases[] = {{7, 5, true}, {7, 8, true}, {7, 6, false}, {6, 0, true}, {6, 77, true},
                        {10, 0, true}, {1, 3, false}, {11, 1, false}, {135, 2, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.command) + "/" + std::to_string(c.param1));
        Owner o(7);
        TSAPI_ControlCommand(&o.asce, c.command, c.param1, 0x01020304);
        const auto main = Waiting(o, TShareGetBufferData), p0 = Waiting(o, TShareGetBufferDataP0);
        const auto& packets = c.main ? main : p0;
        EXPECT_TRUE((c.main ? p0 : main).empty());
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].second, Bytes().u32(7).u8(c.command).u8(c.param1).u32(0x01020304).get());
    }
}

// A sender handed a count with no list behind it sends nothing (it would
// read the count's worth from nowhere); the same count of zero sends.
TEST(TsSendConsole, ACountWithANullListSendsNothing)
{
    const TSPen pen{};
    const TSPoint16 points[3] = {{1, 1}, {2, 2}, {3, 3}};
    const uint8_t types[3] = {6, 2, 3};
    const uint8_t bytes[4] = {1, 2, 3, 4};
    const tagTSAnnotFontAttribute font{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {'A'}};
    struct Case {
        const char* name;
        std::function<void(LPTsAsce, uint16_t)> send;  // with the count given
    } const kCases[] = {
        {"highlight", [&](LPTsAsce a, uint16_t n) { TSAPI_HilightAnnotation(a, 1, pen, n, n ? nullptr : points); }},
        {"freehand", [&](LPTsAsce a, uint16_t n) { TSAPI_FreehandAnnotation(a, 1, 0, pen, n, n ? nullptr : points); }},
        {"new highlight",
         [&](LPTsAsce a, uint16_t n) { TSAPI_NewHilightAnnotation(a, 1, 0, pen, n, n ? nullptr : points); }},
        {"text annotation",
         [&](LPTsAsce a, uint16_t n) { TSAPI_TextAnnotation(a, 2, 1, TSColor{}, 4, 5, &font, 2, n, nullptr); }},
        {"pointer annotation",
         [&](LPTsAsce a, uint16_t n) { TSAPI_PointerAnnotation(a, 1, 2, 3, TSColor{}, 4, 5, 6, n, nullptr); }},
        {"clipboard name",
         [&](LPTsAsce a, uint16_t n) { TSAPI_TransferClipboard(a, 13, uint8_t(n), nullptr, 4, 4, bytes, 1); }},
        {"clipboard content",
         [&](LPTsAsce a, uint16_t n) { TSAPI_TransferClipboard(a, 13, 0, nullptr, n, n, nullptr, 1); }},
        {"binary section", [&](LPTsAsce a, uint16_t n) { TSAPI_TransferBinaryData(a, 1, 2, 3, n, n, nullptr, 0); }},
        // The count stands for the font record here: none with a count.
        {"text annotation font record",
         [&](LPTsAsce a, uint16_t n) {
             TSAPI_TextAnnotation(a, 2, 1, TSColor{}, 4, 5, n ? nullptr : &font, 2, 0, nullptr);
         }},
        {"path points",
         [&](LPTsAsce a, uint16_t n) {
             TSAPI_Path(a, 0, 0, 1, 1, 2, TSColor{}, TSColor{}, 13, &pen, 0, nullptr, 0, 0, 0, nullptr, nullptr, n,
                        nullptr, types, 0, nullptr);
         }},
        {"path types",
         [&](LPTsAsce a, uint16_t n) {
             TSAPI_Path(a, 0, 0, 1, 1, 2, TSColor{}, TSColor{}, 13, &pen, 0, nullptr, 0, 0, 0, nullptr, nullptr, n,
                        points, nullptr, 0, nullptr);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Owner refused(7, 65536, 65536);
        c.send(&refused.asce, 3);
        EXPECT_TRUE(Waiting(refused, TShareGetBufferData).empty());
        EXPECT_TRUE(Waiting(refused, TShareGetBufferDataP0).empty());
        Owner empty(7, 65536, 65536);
        c.send(&empty.asce, 0);
        // The order, after the cache orders of its objects.
        EXPECT_GE(Waiting(empty, TShareGetBufferData).size() + Waiting(empty, TShareGetBufferDataP0).size(), 1u);
    }
}

TEST(TsSendConsole, BodiesAndLimits)
{
    Owner o(7, 65536, 65536);
    std::vector<TSPoint16> points(2000, TSPoint16{1, -1});
    TSPen pen{};
    ClearTraces();
    TSAPI_HilightAnnotation(&o.asce, 1, pen, 1999, points.data());
    TSAPI_HilightAnnotation(&o.asce, 1, pen, 2000, points.data());
    TSAPI_FreehandAnnotation(&o.asce, 1, 0, pen, 2000, points.data());
    EXPECT_TRUE(Traces().empty());
    TSAPI_NewHilightAnnotation(&o.asce, 1, 0, pen, 2000, points.data());
    EXPECT_EQ(Traces(), std::vector<std::string>{
                            "TSAPI_NewHilightAnnotation:annotation object canceled, to much points 2000,Max=2000"});
    // The face name starts in the record and runs on past its end.
    struct {
        tagTSAnnotFontAttribute attr;
        uint8_t rest[8];
    } font{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, {'C'}}, {'o', 0, 'u', 0, 'r', 0, 'i', 0}};
    const uint16_t text[3] = {'a', 'b', 'c'};
    TSAPI_TextAnnotation(&o.asce, 2, 1, TSColor{1, 2, 3}, 4, 5, &font.attr, 10, 6, text);
    TSAPI_PointerAnnotation(&o.asce, 1, 2, 3, TSColor{}, 4, 5, 6, 0, nullptr);
    const auto p0 = Waiting(o, TShareGetBufferDataP0);
    ASSERT_EQ(p0.size(), 3u);
    EXPECT_EQ(p0[0].first, kTSHilightAnnotationPdu);
    EXPECT_EQ(p0[0].second.size(), 15u + 4 * 1999);
    EXPECT_EQ(p0[1].first, kTSTextAnnotationPdu);
    ASSERT_EQ(p0[1].second.size(), 46u + 10 + 6);
    EXPECT_EQ(std::vector<uint8_t>(p0[1].second.begin() + 46, p0[1].second.end()),
              (std::vector<uint8_t>{'C', 0, 'o', 0, 'u', 0, 'r', 0, 'i', 0, 'a', 0, 'b', 0, 'c', 0}));
    EXPECT_EQ(p0[2].second.size(), 27u);

    // The console screen is the caller's 4000 bytes; without them, blank.
    std::vector<uint8_t> screen(4000);
    for (size_t i = 0; i < screen.size(); ++i)
        screen[i] = uint8_t(i * 7 + 1);
    // Its record needs no allocation: none failing is thrown to the caller.
    EXPECT_FALSE(CmCallWithAllocationsFailingAfter(0, [&] {
                     TSAPI_OutputToConsole(&o.asce, 3, 1, 2, 3, 1, screen.data());
                 }).bThrown);
    TSAPI_OutputToConsole(&o.asce, 3, 1, 2, 3, 1, nullptr);
    TSAPI_SendCursorImage(&o.asce, 32, 32, 24, nullptr, nullptr, 1, 2, TSColorRGB{}, 0);
    const std::vector<uint8_t> cursor(TSRowBytes(32, 24) * 32, 0x80);
    TSAPI_SendCursorImage(&o.asce, 32, 32, 24, nullptr, cursor.data(), 1, 2, TSColorRGB{}, 0);
    TSAPI_TransferClipboard(&o.asce, 13, 0, nullptr, 300, 0, nullptr, 1);
    const std::vector<uint8_t> blob(300, 0x42);
    TSAPI_TransferBinaryData(&o.asce, 1, 2, 3, 300, 300, blob.data(), 0);
    const auto main = Waiting(o, TShareGetBufferData);
    ASSERT_EQ(main.size(), 6u);
    EXPECT_EQ(main[0].second, Bytes().u32(7).u16(3).u8(1).u8(2).u8(3).u8(1).raw(screen).get());
    EXPECT_EQ(main[1].second, Bytes().u32(7).u16(3).u8(1).u8(2).u8(3).u8(1).fill(4000, 0).get());
    EXPECT_EQ(main[2].second.size(), 16u);
    EXPECT_EQ(TSLoadDWORD(main[2].second.data() + 12), 0u);
    EXPECT_EQ(main[3].second.size(), 16u + 4096);
    EXPECT_EQ(main[4].second, Bytes().u32(7).u16(13).u8(0).u32(300).u32(0).u8(1).get());
    EXPECT_EQ(main[5].second, Bytes().u32(7).u16(1).u32(2).u32(3).u32(300).u32(300).u16(0).raw(blob).get());
}

TEST(TsSendConsole, UpdatedBitmapCarriesTheSourceDepth)
{
    Host host;
    const std::vector<uint8_t> pixels(TSRowBytes(16, 16) * 16, 0x33);
    TSAPI_SendUpdatedBitmap(&host.asce, 16, 16, 16, nullptr, pixels.data(), nullptr, -3, 4);
    const auto main = Waiting(host, TShareGetBufferData);
    ASSERT_EQ(main.size(), 1u);
    TSUpdatedBitmapPDU pdu;
    pdu.SerializeFrom(main[0].second.data());
    EXPECT_EQ(pdu.bitmapBitsPerPixel, 16);
    EXPECT_EQ(pdu.compressedFlag, 1);
    EXPECT_EQ(pdu.positionX, -3);
    EXPECT_EQ(main[0].second.size(), 18u + pdu.bitmapSize);
    // The stream is a JPEG: it starts with SOI.
    EXPECT_EQ(main[0].second[18], 0xFF);
    EXPECT_EQ(main[0].second[19], 0xD8);
}

TEST(TsSendConsole, ViewerReceivesWhatWasSent)
{
    Host host;
    Viewer viewer;
    TSPen pen{};
    pen.style = 1;
    pen.width = 3;
    const TSPoint16 stroke[] = {{1, 2}, {3, 4}};
    const uint8_t name[] = {'t', 'x', 't'};
    const uint8_t content[] = {'h', 'i'};
    std::vector<uint8_t> screen(4000, ' ');
    TSAPI_CreateConsole(&host.asce, 4);
    TSAPI_OutputToConsole(&host.asce, 4, 1, 2, 3, 1, screen.data());
    TSAPI_InputControl(&host.asce, 2);
    TSAPI_ControlCommand(&host.asce, 10, 0, 0);
    TSAPI_HilightAnnotation(&host.asce, 9, pen, 2, stroke);
    TSAPI_LineAnnotation(&host.asce, 9, 1, pen, 1, 2, 3, 4);
    TSAPI_TransferClipboard(&host.asce, 1, 3, name, 2, 2, content, 1);
    TSAPI_TransferBinaryData(&host.asce, 5, 1, 2, 2, 2, content, 0);
    HandleFlushTShareBuffer(&host.asce);
    ViewerLog().clear();
    viewer.Take(host);
    // Priority 0 first, then the main buffer in order.
    EXPECT_EQ(ViewerLog(), (std::vector<std::string>{
                               Call("inputcontrol", 2),
                               Call("hilight", 7, 9, &pen, PointList{2, stroke}),
                               Call("lineannotation", 7, 9, 1, &pen, 1, 2, 3, 4),
                               Call("console", 7, 4),
                               Call("consoleoutput", 7, 4, 1, 2, 3, 1, Span{screen.data(), 4000}),
                               Call("controlcommand", 7, 10, 0, 0),
                               Call("clipboard", 7, 1, Span{name, 3}, 2, Span{content, 2}, 1),
                               Call("binary", 7, 5, 1, 2, 2, Span{content, 2}, 0),
                           }));
}

}  // namespace

// The dispatcher over every type 0 to 255: the cache orders store a body of
// exactly their fixed size and one four bytes longer, and drop one a byte
// short (with their family's trace where it has one); every other type is
// dropped without touching any cache, and without a trace unless it is a
// drawing order shorter than its record or a connection PDU that traces.
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvDispatch.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace appshare;
using namespace appshare_test;

namespace {

struct StoredType {
    uint8_t type;
    // A body of the fixed size whose counts are 0 and whose item is not zero.
    std::vector<uint8_t> body;
    const char* shortTrace;
};

std::vector<StoredType> StoredTypes()
{
    const auto head = [] { return Bytes().u32(9).u8(1); };
    return {
        {30, head().u16(0), "TS_UPDATEREGION_ORDER_PDU Invalid Pdu"},
        {31, Bytes().u32(9).u8(0).u16(3).u16(3).u8(8).u32(0).u8(1).u8(0), nullptr},
        {32, head().fill(15, 0x21), nullptr},
        {33, head().fill(5, 0x22), nullptr},
        {34, head().fill(3, 0x23), nullptr},
        {35, head().u16(0), nullptr},
        {36, head().u16(4).u16(5).u16(0).u16(0), "TS_UPDATEMONOPOINTER_ORDER_PDU Invalid Pdu"},
        {37, head().u16(4).u16(5).u16(0).u16(0), nullptr},
        {38, head().fill(18, 0x24), "TS_UPDATEFONT_PDU Invalid Pdu"},
        {39, head().u16(0), "TS_UPDATESTRING_PDU Invalid Pdu"},
        {40, head().u16(0), "TS_UPDATEFONTFACENAME_PDU Invalid Pdu"},
        {41, head().u16(0), nullptr},
        {181, Bytes().u32(9).u16(1).u32(5).u8(5).u16(3).u16(3).u8(8).u32(0).u8(0), nullptr},
    };
}

// Types with a receiver that traces: their fixed size and the trace of a
// shorter body (none for the destination and memory blits).
struct OrderSize {
    size_t size;
    const char* shortTrace;
    // What a body of the fixed size or more, all 0x11, traces.
    const char* longTrace = nullptr;
};
const std::map<int, OrderSize> kOrderSizes = {
    // The connection PDUs that trace: the desktop size, clear cache, pointer move.
    {2, {8, "TS_UPDATELOCALINFO_PDU Invalid Pdu",
         "TS_UPDATELOCALINFO_PDU local info {4369, 4369} and clear cache action=0!"}},
    {12, {5, nullptr, "TS_CLEARCACHE_PDU -----> action=17"}},
    {20, {8, "TS_POINTERMOVE_PDU Invalid Pdu "}},
    {50, {18, nullptr}},
    {51, {25, " TS_PATTERNBLT_ORDER_PDU Invalid Pdu "}},
    {52, {22, "TS_SCREENBLT_ORDER_PDU Invalid Pdu"}},
    {53, {27, nullptr}},
    {54, {30, nullptr}},
    {55, {21, "TS_FRAME_ORDER_PDU Invalid Pdu"}},
    {56, {26, "TS_RECTANGLE_ORDER_PDU Invalid Pdu"}},
    {57, {18, "TS_OPAQUERECTANGLE_ORDER_PDU Invalid Pdu"}},
    {58, {22, "TS_LINE_ORDER_PDU Invalid Pdu"}},
    {59, {21, "TS_DESKTOPSAVE_ORDER_PDU Invalid Pdu"}},
    {60, {30, "TS_TEXT_ORDER_PDU Invalid Pdu"}},
    {61, {39, "TS_EXTTEXT_ORDER_PDU Invalid Pdu"}},
    {62, {26, "TS_IE5BITBLT_ORDER_PDU Invalid Pdu"}},
    // The path's 0x1111 points never fit in these bodies.
    {128, {65536, "TS_PATH_ORDER_PDU Invalid Pdu"}},
    {129, {21, "TS_FLOODFILL_ORDER_PDU Invalid Pdu"}},
    {130, {36, "TS_PIE_ORDER_PDU Invalid Pdu"}},
    {42, {14, "TS_IE5MEMORYDC_ORDER_PDU Invalid Pdu"}},
    {146, {5, nullptr, "TS_INPUTCONTROL_PDU, pdu->action=17"}},
    // The highlight is read without its callback; 0x1111 points never fit.
    {113, {15, "TS_HILIGHT_ANNOTATION_PDU Invalid Pdu", "TS_HILIGHT_ANNOTATION_PDU Invalid Pdu"}},
    {182, {32, "Invalid Pdu TS_MEMORYBLT_NEWPDU"}},
    {184, {43, "TS_PATTERNBLT_ORDER_NEWPDU Invalid Pdu",
           "__TS_PATTERNBLT_ORDER_NEWPDU___MISSED REGION CACHED index pdu->regionIndex=17"}},
    {185, {14, "TS_CHANGECOLORBITSPOINTER_PDU Invalid Pdu", "TS_CHANGECOLORBITSPOINTER_PDU Invalid BPS"}},
    {187, {33, "TS_MEMORYBLT_ORDER_RAPPDU Invalid Pdu", "Invalid package"}},
};

TEST(TsRcvDispatch, EveryTypeAtItsSizeOneShortAndFourLong)
{
    std::map<int, StoredType> stored;
    for (const StoredType& s : StoredTypes())
        stored.emplace(s.type, s);
    // Types that store nothing all go to one engine, which must stay as new.
    Owner idle;
    idle.KnowPeer(9);
    const std::vector<std::string> untouched = DumpCaches(idle.asce.g_remoteASCEInfo);

    for (int type = 0; type < 256; ++type) {
        SCOPED_TRACE(type);
        const auto it = stored.find(type);
        if (it == stored.end()) {
            for (size_t n : {1u, 5u, 14u, 64u}) {
                const std::vector<uint8_t> body(n, 0x11);
                ClearTraces();
                EXPECT_EQ(TShReceiveDataCallBack(&idle.asce, uint8_t(type), body.data(), int32_t(n), 0), 0);
                const auto order = kOrderSizes.find(type);
                const char* trace = nullptr;
                if (order != kOrderSizes.end())
                    trace = n < order->second.size ? order->second.shortTrace : order->second.longTrace;
                if (trace)
                    EXPECT_EQ(Traces(), std::vector<std::string>{trace});
                else
                    EXPECT_TRUE(Traces().empty());
            }
            EXPECT_EQ(DumpCaches(idle.asce.g_remoteASCEInfo), untouched);
            continue;
        }
        const std::vector<uint8_t>& exact = it->second.body;
        std::vector<std::string> shortTraces;
        if (it->second.shortTrace)
            shortTraces.push_back(it->second.shortTrace);
        struct Variant {
            const char* name;
            std::vector<uint8_t> body;
            bool kept;
            std::vector<std::string> traces;
        } const kVariants[] = {
            {"exact", exact, true, {}},
            {"one short", std::vector<uint8_t>(exact.begin(), exact.end() - 1), false, shortTraces},
            {"four long", Bytes().raw(exact).fill(4, 0xEE), true, {}},
        };
        for (const Variant& v : kVariants) {
            SCOPED_TRACE(v.name);
            Owner o;
            o.KnowPeer(9);
            ClearTraces();
            EXPECT_EQ(TShReceiveDataCallBack(&o.asce, uint8_t(type), v.body.data(), int32_t(v.body.size()), 0), 0);
            EXPECT_EQ(Traces(), v.traces);
            EXPECT_EQ(DumpCaches(o.asce.g_remoteASCEInfo) != untouched, v.kept);
        }
    }
}

TEST(TsRcvDispatch, EmptyBodiesAreInvalidArguments)
{
    Owner o;
    ClearTraces();
    const uint8_t one = 1;
    EXPECT_EQ(TShReceiveDataCallBack(&o.asce, kTSCacheColorOrder, nullptr, 8, 0), 0);
    EXPECT_EQ(TShReceiveDataCallBack(&o.asce, kTSCacheColorOrder, &one, 0, 0), 0);
    EXPECT_EQ(TShReceiveDataCallBack(&o.asce, kTSCacheColorOrder, &one, -1, 0), 0);
    EXPECT_EQ(Traces(), std::vector<std::string>(3, "TShReceiveDataCallBack invalid argument"));
}

// The splitter refuses heads of type 0 and above 199 and sizes beyond the
// block, after dispatching what came before; a rest of 5 bytes is ignored.
TEST(TsRcvDispatch, SplitterStopsAtTheFirstInvalidHead)
{
    const std::vector<uint8_t> color = Packet(kTSCacheColorOrder, Bytes().u32(9).u8(1).u8(1).u8(2).u8(3));
    const std::vector<uint8_t> color2 = Packet(kTSCacheColorOrder, Bytes().u32(9).u8(2).u8(1).u8(2).u8(3));
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        std::string trace;
        bool second;
    } const kCases[] = {
        {"type 0", Join({color, Packet(0, {1}), color2}), "Invalid package is receieved. packet#=0", false},
        {"type 200", Join({color, Packet(200, {1}), color2}), "Invalid package is receieved. packet#=200", false},
        {"size past the end", Join({color, Bytes().u8(34).u32(14).u32(9).u8(2).u8(1).u8(2)}),
         "Invalid package is receieved. packet#=34", false},
        {"size below the head", Join({color, Bytes().u8(34).u32(4).u32(9).u8(2).u8(1).u8(2).u8(3)}),
         "Invalid package is receieved. packet#=34", false},
        {"five bytes left", Join({color, color2, Bytes().fill(5, 0xFF)}), "", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Owner o;
        o.KnowPeer(9);
        ClearTraces();
        EXPECT_EQ(TShRcvConnectDataCallBackX(&o.asce, c.block.data(), int32_t(c.block.size()), 0), 0);
        EXPECT_NE(CacheGetItem(&o.asce.g_remoteASCEInfo.colorCache, 1), nullptr);
        EXPECT_EQ(static_cast<uint8_t*>(CacheGetItem(&o.asce.g_remoteASCEInfo.colorCache, 1))[0], 1);
        EXPECT_EQ(static_cast<uint8_t*>(CacheGetItem(&o.asce.g_remoteASCEInfo.colorCache, 2))[0], c.second ? 1 : 0);
        EXPECT_EQ(Traces(), c.trace.empty() ? std::vector<std::string>() : std::vector<std::string>{c.trace});
        // The owner can tell beforehand that the splitter will stop short.
        ClearTraces();
        EXPECT_EQ(TShPacketsAreWhole(c.block.data(), int32_t(c.block.size())), c.trace.empty());
        EXPECT_EQ(Traces(), c.trace.empty() ? std::vector<std::string>() : std::vector<std::string>{c.trace});
    }
    EXPECT_TRUE(TShPacketsAreWhole(nullptr, 0));
    // No block, whatever length it is said to have: nothing is read.
    Owner o;
    EXPECT_EQ(TShRcvConnectDataCallBackX(&o.asce, nullptr, 12, 0), 0);
    EXPECT_TRUE(TShPacketsAreWhole(nullptr, 12));
}

}  // namespace

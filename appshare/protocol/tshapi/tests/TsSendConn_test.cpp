// The connection senders, the input events and clear cache, byte for byte
// and through a viewer engine; the receivers of the connection PDUs with the
// cases that decide when a peer becomes known; raster-operation tests and
// 16-bit strings.
#include "appshare/protocol/tshapi/TsConnPdu.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsKeyFrameList.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvDispatch.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSubUtil.h"
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace appshare;
using namespace appshare_test;

namespace {

std::vector<uint8_t> MainData(Owner& o)
{
    uint8_t* mem = nullptr;
    uint32_t size = 0;
    TShareGetBufferData(&o.asce, &mem, &size);
    return mem ? std::vector<uint8_t>(mem, mem + size) : std::vector<uint8_t>();
}

std::vector<uint8_t> P0Data(Owner& o)
{
    uint8_t* mem = nullptr;
    uint32_t size = 0;
    TShareGetBufferDataP0(&o.asce, &mem, &size);
    return mem ? std::vector<uint8_t>(mem, mem + size) : std::vector<uint8_t>();
}

void Dispatch(Owner& o, uint8_t type, const std::vector<uint8_t>& body)
{
    TShReceiveDataCallBack(&o.asce, type, body.data(), int32_t(body.size()), 0);
}

TEST(TsSubUtil, RasterOperationOperandsAndStrings)
{
    struct Case {
        uint8_t rop3;
        bool pattern, source, destination;
    } const kRop3[] = {
        {0xF0, true, false, false}, {0xCC, false, true, false}, {0x55, false, false, true},
        {0x5A, true, false, true},  {0x06, false, true, true},  {0x00, false, false, false},
    };
    for (const Case& c : kRop3) {
        SCOPED_TRACE(int(c.rop3));
        EXPECT_EQ(TSSub_IsRop3ReferencePattern(c.rop3), c.pattern);
        EXPECT_EQ(TSSub_IsRop3ReferenceSource(c.rop3), c.source);
        EXPECT_EQ(TSSub_IsRop3ReferenceDestination(c.rop3), c.destination);
    }
    for (int rop2 = 0; rop2 <= 17; ++rop2)
        EXPECT_EQ(TSSub_IsRop2ReferencePattern(uint8_t(rop2)), rop2 != 1 && rop2 != 6 && rop2 != 11 && rop2 != 16)
            << rop2;

    uint32_t word = 0;
    EXPECT_EQ(TSSub_SetBit(&word, 33, 1), 2u);
    EXPECT_EQ(TSSub_GetBit(word, 1), 1u);
    EXPECT_EQ(TSSub_SetBit(&word, 1, 0), 0u);

    const uint16_t five[] = {'a', 'b', 'c', 'd', 'e', 0};
    const uint16_t two[] = {'x', 'y', 0};
    uint16_t dst[8];
    std::fill(std::begin(dst), std::end(dst), 0xEEEE);
    EXPECT_EQ(TShStrNCopy(dst, five, 3), 3u);
    EXPECT_EQ(dst[2], 'c');
    EXPECT_EQ(dst[3], 0xEEEE);
    EXPECT_EQ(TShStrNCopy(dst, two, 3), 2u);
    EXPECT_EQ(dst[2], 0);
    EXPECT_EQ(TShStrCopy(dst, five), 5u);
    EXPECT_EQ(TShStrLen(dst), 5u);
    const uint16_t empty[] = {0};
    EXPECT_EQ(TShStrLen(empty), 0u);
}

TEST(TsSendConn, InputEventsByteForByteAndReceived)
{
    Host host;
    TSAPI_PointDeviceEvent(&host.asce, 0x12, 100, -5);
    TSAPI_VirtualKeyEvent(&host.asce, 0x0C, 16, 0x00E9);
    TSAPI_CodePointEvent(&host.asce, 0x20, 'A');
    const std::vector<uint8_t> expected =
        Join({Packet(kTSPointingDeviceEvent, Bytes().u32(7).u8(0x12).u8(0x64).u8(0x00).u8(0xFB).u8(0xFF)),
              Packet(kTSVirtualKeyEvent, Bytes().u32(7).u8(0x0C).u16(16).u16(0xE9)),
              Packet(kTSCodePointEvent, Bytes().u32(7).u8(0x20).u16('A'))});
    EXPECT_EQ(MainData(host), expected);

    // Handed on before any peer is known; bodies a byte short are dropped.
    Viewer viewer;
    viewer.KnowPeer(0);
    ViewerLog().clear();
    viewer.Receive(expected);
    for (const auto& packet : Packets(expected))
        Dispatch(viewer, packet.first, std::vector<uint8_t>(packet.second.begin(), packet.second.end() - 1));
    EXPECT_EQ(ViewerLog(), (std::vector<std::string>{Call("pointdevice", 7, 0, 0x12, 100, -5),
                                                     Call("virtualkey", 7, 0, 0x0C, 16, 0xE9),
                                                     Call("codepoint", 7, 0, 0x20, 'A')}));

    // An event while a packet of the main buffer is open is dropped.
    Owner o;
    ASSERT_EQ(TShBeginSendData(&o.asce, kTSCacheColorOrder), 0);
    TSAPI_PointDeviceEvent(&o.asce, 1, 2, 3);
    EXPECT_EQ(o.asce.g_commDataSize, 5u);
}

TEST(TsRcvConn, JoinsAnswerAndMakeThePeerKnown)
{
    struct Case {
        const char* name;
        uint32_t share;
        uint8_t action;
        bool called, answered;
        uint32_t peer;
    } const kCases[] = {
        {"ask and adopt", 7, 2 + 16, true, true, 7},
        {"already answered", 7, 2 + 4 + 16, true, false, 7},
        {"no ask", 7, 16, true, false, 0},
        {"our own join", 107, 2 + 16, false, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Viewer viewer;
        viewer.KnowPeer(0);
        ViewerLog().clear();
        Dispatch(viewer, kTSAscePdu, Bytes().u32(c.share).u8(c.action).u8(3).u16(2).raw({'b', 'o', 'b', 9, 8}));
        EXPECT_EQ(ViewerLog().size(), c.called ? 1u : 0u);
        if (c.called) {
            EXPECT_EQ(ViewerLog()[0], Call("join", c.share, c.action, Span{"bob", 3}, Span{"\x09\x08", 2}));
        }
        const std::vector<uint8_t> answer =
            Packet(kTSAscePdu, Bytes().u32(107).u8(14).u8(6).u16(0).raw({'t', 'e', 's', 't', 'e', 'r'}));
        EXPECT_EQ(P0Data(viewer), c.answered ? answer : std::vector<uint8_t>());
        EXPECT_EQ(viewer.asce.g_remoteASCEInfo.shareID, c.peer);
    }
    // A body without the name it announces is dropped.
    Viewer viewer;
    viewer.KnowPeer(0);
    ViewerLog().clear();
    Dispatch(viewer, kTSAscePdu, Bytes().u32(7).u8(18).u8(4).u16(0).raw({'b', 'o', 'b'}));
    EXPECT_TRUE(ViewerLog().empty());
}

TEST(TsRcvConn, DesktopMonitorsClearCacheAndPointers)
{
    Viewer viewer;
    viewer.KnowPeer(0);
    ViewerLog().clear();
    ClearTraces();
    // Before a peer: windows and applications are dropped, a pointer move is not.
    Dispatch(viewer, kTSUpdateWindowPdu, Bytes().u32(7).u16(1).u32(2).u8(3).fill(8, 0));
    Dispatch(viewer, kTSPointerMovePdu, Bytes().u32(7).u16(5).u16(6));
    Dispatch(viewer, kTSPointerMovePdu, Bytes().u32(7).u16(5).u8(6));
    // Only the first desktop size clears the caches.
    Dispatch(viewer, kTSUpdateLocalInfoPdu, Bytes().u32(7).u16(800).u16(600));
    Dispatch(viewer, kTSUpdateLocalInfoPdu, Bytes().u32(7).u16(1024).u16(768));
    Dispatch(viewer, kTSUpdateLocalInfoPdu, Bytes().u32(7).u16(1));
    // 17 monitors in 368 bytes: the count is reset, no array.
    Dispatch(viewer, kTSUpdateLocalInfoExPdu, Bytes().u32(7).fill(16, 0).u32(17).u32(0).fill(340, 0));
    // A monochrome pointer whose slot holds no shape is dropped.
    Dispatch(viewer, kTSMonoPointerPdu, Bytes().u32(7).u8(3));
    EXPECT_EQ(viewer.asce.g_remoteASCEInfo.lastUpdatedPointer, kTSPointerNone);
    Dispatch(viewer, kTSSystemPointerPdu, Bytes().u32(7));
    EXPECT_EQ(viewer.asce.g_remoteASCEInfo.lastUpdatedPointer, kTSPointerSystem);
    // Shapes whose bytes fall a byte short of their masks (32 x 2 at 1 bit:
    // 8 + 8; 1 x 1 at 24 bits: 4 + 4) are dropped and change nothing.
    struct Short {
        tagCache* cache;
        uint8_t type;
        uint16_t width;
        uint32_t bytes;
    };
    for (const Short& s : {Short{&viewer.asce.g_remoteASCEInfo.monoPointerCache, kTSMonoPointerPdu, 32, 15},
                           Short{&viewer.asce.g_remoteASCEInfo.colorPointerCache, kTSColorPointerPdu, 1, 7}}) {
        tagTSPointerCacheStruct* shape = tagTSPointerCacheStruct::Alloc(s.bytes);
        shape->hotSpot = {0, 0};
        shape->width = s.width;
        shape->height = s.width == 32 ? 2 : 1;
        shape->pointerDataSize = s.bytes;
        ASSERT_EQ(CacheSetItem(s.cache, &shape, 4), 1);
        Dispatch(viewer, s.type, Bytes().u32(7).u8(4));
        EXPECT_EQ(viewer.asce.g_remoteASCEInfo.lastUpdatedPointer, kTSPointerSystem);
    }
    // Clear cache 8 adopts its sender even when another peer is known; 16 does not.
    Dispatch(viewer, kTSClearCachePdu, Bytes().u32(8).u8(16));
    Dispatch(viewer, kTSClearCachePdu, Bytes().u32(8).u8(8));
    TSLocalInfoEx noMonitors{};
    noMonitors.uMonitorsCount = 0;
    EXPECT_EQ(ViewerLog(), (std::vector<std::string>{
                               Call("pointermove", 7, TSPoint16{5, 6}),
                               Call("clearcache", 0),
                               Call("desktop", 7, 800, 600),
                               Call("desktop", 7, 1024, 768),
                               Call("screen", 7, noMonitors, 0),
                               Call("systempointer", 7),
                               Call("clearcache", 16),
                               Call("clearcache", 8),
                           }));
    EXPECT_EQ(viewer.asce.g_remoteASCEInfo.shareID, 8u);
    EXPECT_EQ(Traces(), (std::vector<std::string>{
                            "TS_POINTERMOVE_PDU Invalid Pdu ",
                            "TS_UPDATELOCALINFO_PDU local info {800, 600} and clear cache action=0!",
                            "TS_UPDATELOCALINFO_PDU local info {1024, 768} and clear cache action=0!",
                            "TS_UPDATELOCALINFO_PDU Invalid Pdu",
                            " -> TS_UPDATELOCALINFOEX_PDU monitors count ERROR! count=[17] reset to 0!",
                            "TS_CLEARCACHE_PDU -----> action=16",
                            "TS_CLEARCACHE_PDU -----> action=8",
                        }));
}

TEST(TsSendConn, ConnectionSendersThroughAViewer)
{
    Host host;
    Viewer viewer;
    ViewerLog().clear();
    const uint8_t name[] = {'h', 'o', 's', 't'};
    const uint8_t cap[] = {1, 2, 3};
    TSAPI_AsceJoin(&host.asce, 2 + 4 + 16, 4, name, 3, cap);
    TSLocalInfo desktop{};
    desktop.sizeDesktop.width = 1280;
    desktop.sizeDesktop.height = 1024;
    TSAPI_UpdateLocalInfo(&host.asce, &desktop);
    TSLocalInfoEx screen{};
    screen.rcScreen = screen.rcImage = TSRect16{0, 0, 1280, 1024};
    screen.uMonitorsCount = 2;
    TSMonitorInfo monitors[2]{};
    for (int i = 0; i < 2; ++i) {
        monitors[i].uMonitorIndex = uint16_t(i);
        monitors[i].uColorBits = uint16_t(24 + 8 * i);
        monitors[i].rcMonitor = monitors[i].rcImage = TSRect16{int16_t(640 * i), 0, int16_t(640 * i + 640), 1024};
    }
    TSAPI_UpdateLocalInfoEx(&host.asce, &screen, monitors);
    TSAPI_UpdateLocalInfoEx(&host.asce, &screen, nullptr);
    TSAPI_HostApplication(&host.asce, 3, 2, cap);
    TSAPI_UnhostApplication(&host.asce, 3);
    TSAPI_UpdateWindow(&host.asce, 3, 0x10203, 1, TSRect16{1, 2, 3, 4});
    TSAPI_PointerMove(&host.asce, TSPoint16{-1, 9});
    TSAPI_ChangeToSystemPointer(&host.asce);
    TSAPI_ChangeToSystemPointer(&host.asce);
    const uint8_t masks[2 * 4 * 2] = {0xFF, 0, 0, 0, 0x0F, 0, 0, 0, 0xF0, 0, 0, 0, 0x3C, 0, 0, 0};
    TSAPI_ChangeToMonoPointer(&host.asce, TSPoint16{1, 1}, 8, 2, masks, masks + 8);
    TSAPI_ChangeToMonoPointer(&host.asce, TSPoint16{1, 1}, 8, 2, masks, masks + 8);
    TSAPI_ChangeToSystemPointer(&host.asce);
    TSAPI_CapibilityNegotiate(&host.asce, 3, cap);
    HandleFlushTShareBuffer(&host.asce);

    // Packet sizes as the host sent them: two monitors make a 68-byte body,
    // none a 28-byte one with count 0; unhost is 8 bytes.
    std::vector<std::pair<uint8_t, size_t>> sizes;
    for (const SentBlock& b : host.sent)
        for (const auto& p : Packets(b.data))
            sizes.emplace_back(p.first, p.second.size());
    EXPECT_EQ(sizes, (std::vector<std::pair<uint8_t, size_t>>{
                         {1, 8 + 4 + 3}, {2, 8}, {3, 68}, {3, 28}, {5, 10}, {5, 8}, {10, 19}, {20, 8}, {25, 4},
                         {36, 13 + 16}, {26, 5}, {25, 4}, {16, 6 + 3}}));
    viewer.Take(host);
    TSLocalInfoEx none = screen;
    none.uMonitorsCount = 0;
    std::string twoMonitors = Call("screen", 7, screen, 1);
    for (const TSMonitorInfo& m : monitors)
        twoMonitors += ' ' + Call("monitor", m.uMonitorIndex, m.uColorBits, m.rcMonitor, m.rcImage);
    EXPECT_EQ(ViewerLog(), (std::vector<std::string>{
                               Call("join", 7, 2 + 4 + 16, Span{name, 4}, Span{cap, 3}),
                               Call("desktop", 7, 1280, 1024),
                               twoMonitors,
                               Call("screen", 7, none, 0),
                               Call("hostapp", 7, 3, Span{cap, 2}),
                               Call("unhostapp", 7, 3),
                               Call("window", 7, 3, 0x10203, 1, TSRect16{1, 2, 3, 4}),
                               Call("pointermove", 7, TSPoint16{-1, 9}),
                               Call("systempointer", 7),
                               Call("monopointer", 7, TSPoint16{1, 1}, 8, 2, Span{masks, 8}, Span{masks + 8, 8}),
                               Call("systempointer", 7),
                               Call("capibility", 7, Span{cap, 3}),
                           }));
}

// The last pointer is the last one that went out: a change that found no
// room in the main buffer is sent again by the next change to it, which
// would otherwise be skipped as the one shown.
TEST(TsSendConn, LastPointerIsKeptOnlyWhenItsPduWentOut)
{
    const uint8_t masks[2 * 4 * 2] = {0xFF, 0, 0, 0, 0x0F, 0, 0, 0, 0xF0, 0, 0, 0, 0x3C, 0, 0, 0};
    struct Case {
        const char* name;
        std::function<void(LPTsAsce)> change;
        uint8_t type;
        uint8_t kind;
    } const kCases[] = {
        {"system", [](LPTsAsce a) { TSAPI_ChangeToSystemPointer(a); }, kTSSystemPointerPdu, kTSPointerSystem},
        {"monochrome",
         [&](LPTsAsce a) { TSAPI_ChangeToMonoPointer(a, TSPoint16{1, 1}, 8, 2, masks, masks + 8); },
         kTSMonoPointerPdu, kTSPointerMono},
        {"colour bits",
         [&](LPTsAsce a) { TSAPI_ChangeToColorBitsPointer(a, TSPoint16{1, 1}, 8, 2, 1, masks, masks + 8); },
         kTSChangeColorBitsPointerPdu, kTSPointerColor},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A main buffer too small for the pointer's packet (9 bytes the
        // smallest) and for a cached pointer's shape before it.
        Host host(7, 8);
        c.change(&host.asce);
        EXPECT_EQ(host.asce.g_localASCEInfo.lastUpdatedPointer, kTSPointerNone);
        std::vector<uint8_t> room(4096);
        ASSERT_EQ(TShareSetCommBuffer(&host.asce, room.data(), uint32_t(room.size())), 0);
        host.sent.clear();
        c.change(&host.asce);
        EXPECT_EQ(host.asce.g_localASCEInfo.lastUpdatedPointer, c.kind);
        std::vector<uint8_t> types;
        for (const SentBlock& b : host.sent)
            for (const auto& p : Packets(b.data))
                types.push_back(p.first);
        EXPECT_NE(std::find(types.begin(), types.end(), c.type), types.end());
    }
}

TEST(TsSendConn, KeyFramePointerMoveLeavesThePointerState)
{
    Host host;
    TShPClearKeyframeAll(&host.asce);
    TSAPI_ChangeToSystemPointer(&host.asce);
    host.sent.clear();
    TSAPI_NewPointerMove(&host.asce, TSPoint16{3, 4});
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].data, Packet(kTSPointerMovePdu, Bytes().u32(7).u16(3).u16(4)));
    ASSERT_EQ(host.sent[0].option.size(), 8u);
    EXPECT_EQ(TSLoadWORD(host.sent[0].option.data() + 4), kTSKindPointerMove);
    EXPECT_EQ(host.asce.g_localASCEInfo.lastUpdatedPointer, kTSPointerSystem);
    ASSERT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 1);
}

// A key-frame PDU is listed only when its record went out behind it (a list
// entry without one would name a PDU the stream lacks); the buffers are
// flushed whatever fitted.
TEST(TsSendConn, KeyFrameListNamesOnlyRecordsThatWentOut)
{
    struct Case {
        const char* name;
        uint32_t exSize;
        size_t moves;
        int listed;
    } const kCases[] = {
        {"room for both", 1000000, 1, 1},
        {"room for the move alone", 13, 1, 0},
        {"room for neither", 12, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Host host(7, 1000000, 24576, 24576, c.exSize);
        TShPClearKeyframeAll(&host.asce);
        host.sent.clear();
        host.flushes = 0;
        TSAPI_NewPointerMove(&host.asce, TSPoint16{3, 4});
        EXPECT_EQ(host.flushes, 1);
        size_t moves = 0;
        for (const SentBlock& b : host.sent)
            for (const auto& p : Packets(b.data))
                moves += p.first == kTSPointerMovePdu;
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), c.listed);
    }
}

// A pointer whose shape found no room in the cache is not named, classic or
// key-frame: the viewer would hold no such slot; the buffers are flushed all
// the same.
TEST(TsSendConn, PointerWithoutItsShapeIsNotSent)
{
    const uint8_t masks[2 * 4 * 2] = {0xFF, 0, 0, 0, 0x0F, 0, 0, 0, 0xF0, 0, 0, 0, 0x3C, 0, 0, 0};
    const std::vector<uint8_t> colour(8 * 2 * 3, 0x40);
    struct Case {
        const char* name;
        std::function<void(LPTsAsce)> change;
        uint8_t type;
        bool classic;
    } const kCases[] = {
        {"monochrome",
         [&](LPTsAsce a) { TSAPI_NewChangeToMonoPointer(a, TSPoint16{1, 1}, 8, 2, masks, masks + 8); },
         kTSMonoPointerPdu, false},
        {"colour",
         [&](LPTsAsce a) { TSAPI_NewChangeToColorPointer(a, TSPoint16{1, 1}, 8, 2, masks, colour.data()); },
         kTSColorPointerPdu, false},
        {"classic monochrome",
         [&](LPTsAsce a) { TSAPI_ChangeToMonoPointer(a, TSPoint16{1, 1}, 8, 2, masks, masks + 8); },
         kTSMonoPointerPdu, true},
        {"classic colour",
         [&](LPTsAsce a) { TSAPI_ChangeToColorPointer(a, TSPoint16{1, 1}, 8, 2, masks, colour.data()); },
         kTSColorPointerPdu, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Room for a pointer's 10-byte packet, not for its shape's order.
        Host host(7, c.classic ? 16 : 1000000, 24576, 24576, c.classic ? 1000000 : 16);
        host.sent.clear();
        const int flushes = host.flushes;
        c.change(&host.asce);
        for (const SentBlock& b : host.sent)
            for (const auto& p : Packets(b.data))
                EXPECT_NE(p.first, c.type);
        EXPECT_EQ(host.flushes, flushes + 1);
    }
}

// Senders read nothing they were not given: a missing name, capability list
// or extra information goes out as length 0; a missing record sends nothing
// and flushes nothing; a missing mask, or a monitor count no buffer could
// hold, sends nothing and flushes as the PDU would have.
TEST(TsSendConn, SendersReadOnlyWhatTheyWereGiven)
{
    const TSMonitorInfo monitor{};
    TSLocalInfoEx huge{};
    huge.uMonitorsCount = 0xFFFFFFFF;
    struct Case {
        const char* name;
        std::function<void(LPTsAsce)> send;
        std::vector<std::pair<uint8_t, size_t>> packets;  // type and body size
        int flushes;
    } const kCases[] = {
        {"join without name or capabilities", [](LPTsAsce a) { TSAPI_AsceJoin(a, 1, 5, nullptr, 3, nullptr); },
         {{kTSAscePdu, TSAscePDU::GetPDUSize()}}, 0},
        {"application without its information", [](LPTsAsce a) { TSAPI_HostApplication(a, 1, 3, nullptr); },
         {{kTSApplicationPdu, 8}}, 0},
        {"desktop size without its record", [](LPTsAsce a) { TSAPI_UpdateLocalInfo(a, nullptr); }, {}, 0},
        {"screen without its record", [&](LPTsAsce a) { TSAPI_UpdateLocalInfoEx(a, nullptr, &monitor); }, {}, 0},
        {"monitors past any buffer", [&](LPTsAsce a) { TSAPI_UpdateLocalInfoEx(a, &huge, &monitor); }, {}, 2},
        {"key-frame monitors past any buffer", [&](LPTsAsce a) { TSAPI_NewUpdateLocalInfoEx(a, &huge, &monitor); },
         {}, 2},
        {"colour-bits pointer without its masks",
         [](LPTsAsce a) { TSAPI_ChangeToColorBitsPointer(a, TSPoint16{1, 1}, 8, 2, 1, nullptr, nullptr); }, {}, 1},
        {"key-frame colour-bits pointer without its masks",
         [](LPTsAsce a) { TSAPI_NewChangeToColorBitsPointer(a, TSPoint16{1, 1}, 8, 2, 1, nullptr, nullptr); }, {},
         1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.sent.clear();
        const int flushes = host.flushes;
        c.send(&host.asce);
        EXPECT_EQ(host.flushes - flushes, c.flushes);
        HandleFlushTShareBuffer(&host.asce);
        std::vector<std::pair<uint8_t, size_t>> packets;
        for (const SentBlock& b : host.sent)
            for (const auto& p : Packets(b.data))
                packets.emplace_back(p.first, p.second.size());
        EXPECT_EQ(packets, c.packets);
    }
}

// A connection PDU goes into its buffer whole or not at all: one byte short
// of its packet leaves nothing (a short packet would be read as another).
TEST(TsSendConn, ConnectionPacketsGoWholeOrNotAtAll)
{
    const uint8_t name[4] = {'h', 'o', 's', 't'};
    TSLocalInfoEx screen{};
    screen.uMonitorsCount = 2;
    const TSMonitorInfo monitors[2] = {};
    enum Buffer { kP0, kP1, kMain };
    struct Case {
        const char* name;
        Buffer buffer;
        uint8_t type;
        uint32_t packet;
        std::function<void(LPTsAsce)> send;
    } const kCases[] = {
        {"join with a name", kP0, kTSAscePdu, 5 + TSAscePDU::GetPDUSize() + 4,
         [&](LPTsAsce a) { TSAPI_AsceJoin(a, 1, 4, name, 0, nullptr); }},
        {"application with its information", kP1, kTSApplicationPdu, 5 + 8 + 4,
         [&](LPTsAsce a) { TSAPI_HostApplication(a, 1, 4, name); }},
        {"screen with two monitors", kMain, kTSUpdateLocalInfoExPdu, 5 + 68,
         [&](LPTsAsce a) { TSAPI_UpdateLocalInfoEx(a, &screen, monitors); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (uint32_t room : {c.packet, c.packet - 1}) {
            Host host(7, c.buffer == kMain ? room : 1000000, c.buffer == kP0 ? room : 24576,
                      c.buffer == kP1 ? room : 24576);
            host.sent.clear();
            c.send(&host.asce);
            HandleFlushTShareBuffer(&host.asce);
            std::vector<size_t> sizes;
            for (const SentBlock& b : host.sent)
                for (const auto& p : Packets(b.data))
                    if (p.first == c.type)
                        sizes.push_back(p.second.size() + 5);
            EXPECT_EQ(sizes, room == c.packet ? std::vector<size_t>{c.packet} : std::vector<size_t>{}) << room;
        }
    }
}

TEST(TsSendConn, ClearCacheActions)
{
    Host host;
    const TSColor red{1, 2, 3};
    CacheSetItem(&host.asce.g_localASCEInfo.colorCache, &red, 4);
    TShPSet2KeyFrame(&host.asce, 5, kTSKindPatternFill, 0, 0, 0);
    g_GlobalCtrl.m_BlockWidth = 32;
    // A block held back for a missing cache item waits in the receive ordering.
    host.KnowPeer(9);
    host.Receive(Packet(kTSNewMemoryBltOrder, Bytes().u32(9).fill(28, 0)), Opt(5, 0, {{99, 3}}));
    ASSERT_GT(host.asce.g_rcvState.m_PendingPduList.GetCount(), 0);
    // Another engine of the process with a block held back as well.
    Owner other(11);
    other.KnowPeer(9);
    other.Receive(Packet(kTSNewMemoryBltOrder, Bytes().u32(9).fill(28, 0)), Opt(5, 0, {{99, 3}}));
    ASSERT_GT(other.asce.g_rcvState.m_PendingPduList.GetCount(), 0);
    // Its start set its own owner's table for the process: the host's again.
    InstallHostHooks();
    // 0x60 takes the 0x20 road alone: nothing sent, the control object and
    // this engine's receive ordering reset; the other engine's block stays.
    TSAPI_ClearCache(&host.asce, 0x60);
    EXPECT_EQ(host.asce.g_rcvState.m_PendingPduList.GetCount(), 0);
    EXPECT_GT(other.asce.g_rcvState.m_PendingPduList.GetCount(), 0);
    TSAPI_ClearCache(&host.asce, 0x40);
    EXPECT_GT(other.asce.g_rcvState.m_PendingPduList.GetCount(), 0);
    EXPECT_EQ(host.flushes, 0);
    EXPECT_EQ(g_GlobalCtrl.m_BlockWidth, 64);
    EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 0);
    EXPECT_EQ(static_cast<uint8_t*>(CacheGetItem(&host.asce.g_localASCEInfo.colorCache, 4))[0], 1);
    // 16: one 10-byte packet between two flushes, nothing cleared.
    TShPSet2KeyFrame(&host.asce, 5, kTSKindPatternFill, 0, 0, 0);
    TSAPI_ClearCache(&host.asce, 16);
    EXPECT_EQ(host.flushes, 2);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].data, Packet(kTSClearCachePdu, Bytes().u32(7).u8(16)));
    EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 1);
    // 0: sent, then every cache and the key-frame list emptied.
    ClearTraces();
    TSAPI_ClearCache(&host.asce, 0);
    EXPECT_EQ(host.sent.back().data, Packet(kTSClearCachePdu, Bytes().u32(7).u8(0)));
    EXPECT_EQ(static_cast<uint8_t*>(CacheGetItem(&host.asce.g_localASCEInfo.colorCache, 4))[0], 0);
    EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 0);
    EXPECT_EQ(Traces(), std::vector<std::string>{" key frame and local cache have been cleared, must refresh whole screen ! "});
}

TEST(TsSendConn, CreatorsWriteWholePacketsOrNothing)
{
    uint8_t pdu[64];
    uint32_t size = 99;
    const uint8_t name[] = {'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(TSAPI_CreateUserJoinPDU(9, 2, 5, name, pdu, &size), 18u);
    EXPECT_EQ(size, 18u);
    EXPECT_EQ(std::vector<uint8_t>(pdu, pdu + 18),
              Packet(kTSAscePdu, Bytes().u32(9).u8(2).u8(5).u16(0).raw({'a', 'b', 'c', 'd', 'e'})));
    EXPECT_EQ(TSAPI_CreateUserJoinPDU(9, 2, 0, nullptr, pdu, &size), 13u);
    EXPECT_EQ(TSAPI_CreateUpdateLocalPDU(9, 640, 480, pdu, &size), 13u);
    EXPECT_EQ(std::vector<uint8_t>(pdu, pdu + 13), Packet(kTSUpdateLocalInfoPdu, Bytes().u32(9).u16(640).u16(480)));
    EXPECT_EQ(TSAPI_CreateClearCachePDU(9, 16, pdu, &size), 10u);
    EXPECT_EQ(std::vector<uint8_t>(pdu, pdu + 10), Packet(kTSClearCachePdu, Bytes().u32(9).u8(16)));
    const std::vector<uint8_t> cap(31, 0x5A);
    EXPECT_EQ(TSAPI_CreateCapibilityNegotiatePDU(9, 31, cap.data(), pdu, &size), 42u);
    EXPECT_EQ(size, 42u);
    // A missing destination or part: nothing.
    std::fill(std::begin(pdu), std::end(pdu), 0xEE);
    EXPECT_EQ(TSAPI_CreateUserJoinPDU(9, 2, 5, nullptr, pdu, &size), 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(TSAPI_CreateCapibilityNegotiatePDU(9, 31, nullptr, pdu, &size), 0u);
    EXPECT_EQ(TSAPI_CreateClearCachePDU(9, 16, nullptr, &size), 0u);
    EXPECT_EQ(pdu[0], 0xEE);
    // Without a size pointer the size is only answered.
    EXPECT_EQ(TSAPI_CreateClearCachePDU(9, 16, pdu, nullptr), 10u);
    EXPECT_EQ(pdu[0], kTSClearCachePdu);
}

}  // namespace

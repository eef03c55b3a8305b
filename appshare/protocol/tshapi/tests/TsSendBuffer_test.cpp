// The four send buffers and the begin, send, end discipline, each case run
// over every buffer.
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

#include <gtest/gtest.h>

using namespace appshare;
using namespace appshare_test;

namespace {

struct BufferOps {
    const char* name;
    int32_t (*begin)(LPTsAsce, uint8_t);
    int32_t (*send)(LPTsAsce, const void*, uint32_t);
    int32_t (*end)(LPTsAsce);
    int32_t (*clear)(LPTsAsce, uint32_t);
    int32_t (*data)(LPTsAsce, uint8_t**, uint32_t*);
    uint8_t* (*freeTail)(LPTsAsce);
    uint32_t (*freeSize)(LPTsAsce);
    const char* beginTwice;  // assertion text of a nested begin
    const char* notOpen;     // assertion text of a send or end without a packet
    bool extended;
};

const BufferOps kBuffers[] = {
    {"main", TShBeginSendData, TShSendData, TShEndSendData, TShareClearBuffer, TShareGetBufferData,
     TShGetFreeSendBuffer, TShGetFreeSendBufferSize, "pAsce->g_bOnSendingData == 0", "pAsce->g_bOnSendingData!=0",
     false},
    {"p0", TShBeginSendDataP0, TShSendDataP0, TShEndSendDataP0, TShareClearBufferP0, TShareGetBufferDataP0,
     TShGetFreeSendBufferP0, TShGetFreeSendBufferSizeP0, "pAsce->g_bOnSendingDataP0 == 0",
     "pAsce->g_bOnSendingDataP0!=0", false},
    {"p1", TShBeginSendDataP1, TShSendDataP1, TShEndSendDataP1, TShareClearBufferP1, TShareGetBufferDataP1,
     TShGetFreeSendBufferP1, TShGetFreeSendBufferSizeP1, "pAsce->g_bOnSendingDataP1 == 0",
     "pAsce->g_bOnSendingDataP1!=0", false},
    {"ex", TShBeginSendDataEx, TShSendDataEx, TShEndSendDataEx, TShareClearBufferEx, TShareGetBufferDataEx,
     TShGetFreeSendBufferEx, TShGetFreeSendBufferSizeEx, "pAsce->g_bOnSendingDataEx == 0",
     "pAsce->g_bOnSendingDataEx != 0", true},
};

// An engine whose four buffers all have the given capacity.
struct Sized : Owner {
    explicit Sized(uint32_t size) : Owner(1, size, size, size, size) {}
};

std::vector<uint8_t> Filled(const BufferOps& b, Owner& o)
{
    uint8_t* mem = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(b.data(&o.asce, &mem, &size), 0);
    return mem ? std::vector<uint8_t>(mem, mem + size) : std::vector<uint8_t>();
}

TEST(TsSendBuffer, BeginNeedsSixFreeBytes)
{
    std::vector<std::string> expected;
    for (const BufferOps& b : kBuffers) {
        SCOPED_TRACE(b.name);
        Sized six(6), five(5);
        EXPECT_EQ(b.begin(&six.asce, 9), 0);
        EXPECT_EQ(b.begin(&five.asce, 9), 1);
        EXPECT_TRUE(Filled(b, five).empty());
        if (!b.extended)
            expected.push_back("0");
        EXPECT_EQ(b.end(&six.asce), 0);
        EXPECT_EQ(Filled(b, six), (std::vector<uint8_t>{9, 5, 0, 0, 0}));
    }
    EXPECT_EQ(LastAssertedTexts(expected.size()), expected);
}

// A buffer without memory, whatever capacity it was given, takes no packet
// and shows no free end; the getters skip outputs they are not given.
TEST(TsSendBuffer, BufferWithoutMemoryTakesNothing)
{
    std::vector<std::string> expected;
    for (const BufferOps& b : kBuffers) {
        SCOPED_TRACE(b.name);
        Sized o(64);
        if (b.extended)
            o.asce.g_commBufferEx = nullptr;
        else if (b.begin == TShBeginSendData)
            TShareSetCommBuffer(&o.asce, nullptr, 64);
        else
            (b.begin == TShBeginSendDataP0 ? TShareSetCommBufferP0 : TShareSetCommBufferP1)(&o.asce, nullptr, 64);
        EXPECT_EQ(b.begin(&o.asce, 9), 1);
        if (!b.extended)
            expected.push_back("0");
        EXPECT_EQ(b.freeTail(&o.asce), nullptr);
        EXPECT_EQ(b.freeSize(&o.asce), 0u);
        EXPECT_EQ(b.data(&o.asce, nullptr, nullptr), 0);
    }
    EXPECT_EQ(LastAssertedTexts(expected.size()), expected);
    Sized o(64);
    EXPECT_EQ(TShareGetCommBufferEx(&o.asce, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(TShareGetCommBuffer(&o.asce, nullptr, nullptr), 0);
}

TEST(TsSendBuffer, NestedBeginKeepsTheFirstPacket)
{
    std::vector<std::string> expected;
    for (const BufferOps& b : kBuffers) {
        SCOPED_TRACE(b.name);
        Sized o(64);
        ASSERT_EQ(b.begin(&o.asce, 20), 0);
        EXPECT_EQ(b.send(&o.asce, "abc", 3), 0);
        EXPECT_EQ(b.begin(&o.asce, 21), 1);
        expected.push_back(b.beginTwice);
        EXPECT_EQ(b.send(&o.asce, "d", 1), 0);
        EXPECT_EQ(b.end(&o.asce), 0);
        EXPECT_EQ(Filled(b, o), (std::vector<uint8_t>{20, 9, 0, 0, 0, 'a', 'b', 'c', 'd'}));
        // Without an open packet a send is refused; an end asserts, changes
        // nothing and answers 0.
        EXPECT_EQ(b.send(&o.asce, "e", 1), 1);
        EXPECT_EQ(b.end(&o.asce), 0);
        EXPECT_EQ(Filled(b, o), (std::vector<uint8_t>{20, 9, 0, 0, 0, 'a', 'b', 'c', 'd'}));
        expected.push_back(b.notOpen);
        expected.push_back(b.notOpen);
    }
    EXPECT_EQ(LastAssertedTexts(expected.size()), expected);
}

TEST(TsSendBuffer, OwnerAccessWaitsForTheOpenPacket)
{
    for (const BufferOps& b : kBuffers) {
        SCOPED_TRACE(b.name);
        Sized o(64);
        ASSERT_EQ(b.begin(&o.asce, 7), 0);
        ASSERT_EQ(b.end(&o.asce), 0);
        ASSERT_EQ(b.begin(&o.asce, 8), 0);
        EXPECT_EQ(b.clear(&o.asce, 0), 1);
        uint8_t* mem = reinterpret_cast<uint8_t*>(1);
        uint32_t size = 99;
        EXPECT_EQ(b.data(&o.asce, &mem, &size), 1);
        EXPECT_EQ(mem, nullptr);
        EXPECT_EQ(size, 0u);
        ASSERT_EQ(b.end(&o.asce), 0);
        EXPECT_EQ(Filled(b, o).size(), 10u);
        EXPECT_EQ(b.clear(&o.asce, 0), 0);
        EXPECT_TRUE(Filled(b, o).empty());
        // The extended buffer shows its free end whether or not a packet is open.
        EXPECT_EQ(b.freeTail(&o.asce) != nullptr, b.extended);
        EXPECT_EQ(b.freeSize(&o.asce), b.extended ? 64u : 0u);
    }
    Sized o(64);
    EXPECT_EQ(TShareSetCommBuffer(&o.asce, o.main.data(), 6), 0);
    ASSERT_EQ(TShBeginSendData(&o.asce, 1), 0);
    EXPECT_EQ(TShareSetCommBuffer(&o.asce, o.main.data(), 64), 1);
    EXPECT_EQ(TShGetFreeSendBufferSize(&o.asce), 1u);
}

TEST(TsSendBuffer, BytesEncodedInPlaceAreOnlyCounted)
{
    for (const BufferOps& b : kBuffers) {
        SCOPED_TRACE(b.name);
        Sized o(32);
        ASSERT_EQ(b.begin(&o.asce, 31), 0);
        uint8_t* tail = b.freeTail(&o.asce);
        ASSERT_NE(tail, nullptr);
        EXPECT_EQ(b.freeSize(&o.asce), 27u);
        TSMemArchive ar(tail, b.freeSize(&o.asce));
        TSRect16{1, 2, 3, 4}.SerializeTo(ar);
        EXPECT_EQ(b.send(&o.asce, tail, ar.dwBufferSize), 0);
        EXPECT_EQ(b.end(&o.asce), 0);
        EXPECT_EQ(Filled(b, o), (std::vector<uint8_t>{31, 13, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0}));
    }
}

// A packet that runs out of room leaves the buffer as it was before it.
TEST(TsSendBuffer, PacketOutOfRoomIsTakenBackWhole)
{
    for (const BufferOps& b : kBuffers) {
        SCOPED_TRACE(b.name);
        Sized o(16);
        ASSERT_EQ(b.begin(&o.asce, 3), 0);
        ASSERT_EQ(b.end(&o.asce), 0);
        ASSERT_EQ(b.begin(&o.asce, 4), 0);
        EXPECT_EQ(b.send(&o.asce, "1234", 4), 0);
        EXPECT_EQ(b.send(&o.asce, "5678", 4), 1);
        EXPECT_EQ(b.end(&o.asce), 0);
        EXPECT_EQ(Filled(b, o), (std::vector<uint8_t>{3, 5, 0, 0, 0}));
        // A count without its bytes is refused the same way.
        ASSERT_EQ(b.begin(&o.asce, 6), 0);
        EXPECT_EQ(b.send(&o.asce, nullptr, 2), 1);
        EXPECT_EQ(b.end(&o.asce), 0);
        EXPECT_EQ(Filled(b, o), (std::vector<uint8_t>{3, 5, 0, 0, 0}));
        // The room is there for the next packet.
        ASSERT_EQ(b.begin(&o.asce, 5), 0);
        EXPECT_EQ(b.send(&o.asce, "123456", 6), 0);
        EXPECT_EQ(b.end(&o.asce), 0);
        EXPECT_EQ(Filled(b, o).size(), 16u);
    }
    Sized o(7);
    ASSERT_EQ(TShBeginSendDataEx(&o.asce, 9), 0);
    EXPECT_EQ(TShSendDataInt16Ex(&o.asce, 0x0102), 0);
    EXPECT_EQ(TShSendDataInt16Ex(&o.asce, 0x0304), 1);
    EXPECT_TRUE(Filled(kBuffers[3], o).empty());
    ASSERT_EQ(TShBeginSendDataEx(&o.asce, 9), 0);
    EXPECT_EQ(TShSendDataInt32Ex(&o.asce, 1), 1);
    ASSERT_EQ(TShBeginSendDataEx(&o.asce, 9), 0);
    EXPECT_EQ(TShSendDataInt16Ex(&o.asce, 0xBEEF), 0);
    EXPECT_EQ(TShEndSendDataEx(&o.asce), 0);
    EXPECT_EQ(Filled(kBuffers[3], o), (std::vector<uint8_t>{9, 7, 0, 0, 0, 0xEF, 0xBE}));
}

TEST(TsSendBuffer, ExtendedBufferKeepsItsSentCountUntilCleared)
{
    Sized o(32);
    o.asce.g_commLastSendSizeEx = 10;
    uint8_t* mem = nullptr;
    uint32_t size = 0, sent = 0;
    EXPECT_EQ(TShareGetCommBufferEx(&o.asce, &mem, &size, &sent), 0);
    EXPECT_EQ(sent, 10u);
    EXPECT_EQ(TShareClearBufferEx(&o.asce, 0), 0);
    EXPECT_EQ(TShareGetCommBufferEx(&o.asce, &mem, &size, &sent), 0);
    EXPECT_EQ(sent, 0u);
    EXPECT_EQ(TShEndSendDiscardableData(1), 0);
}

TEST(TsSendBuffer, CapabilityPduGoesToPriorityOne)
{
    Owner o(0x01020304);
    EXPECT_EQ(TSAPI_CapibilityNegotiate(&o.asce, 0, nullptr), 0);
    const uint8_t cap[3] = {0xA, 0xB, 0xC};
    EXPECT_EQ(TSAPI_CapibilityNegotiate(&o.asce, 3, cap), 0);
    // A length without its list goes as no capability.
    EXPECT_EQ(TSAPI_CapibilityNegotiate(&o.asce, 3, nullptr), 0);
    EXPECT_EQ(Filled(kBuffers[2], o), Join({Packet(16, Bytes().u32(0x01020304).u16(0)),
                                            Packet(16, Bytes().u32(0x01020304).u16(3).u8(0xA).u8(0xB).u8(0xC)),
                                            Packet(16, Bytes().u32(0x01020304).u16(0))}));
    EXPECT_TRUE(Filled(kBuffers[0], o).empty());

    Owner small(1, 64, 64, 13);
    EXPECT_EQ(TSAPI_CapibilityNegotiate(&small.asce, 3, cap), 0);
    EXPECT_TRUE(Filled(kBuffers[2], small).empty());
}

}  // namespace

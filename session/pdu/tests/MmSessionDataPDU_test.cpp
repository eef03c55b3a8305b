// Data PDUs: commands, combined VoIP packets, the SVC, streaming and room
// video payload rules, and the playback data with a replaced tail.
#include "session/pdu/MmSessionDataPDU.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/pdu/tests/MmPduTestUtil.h"

namespace {

// Skips the type byte as the receiver does.
MmTestChain AfterType(const MmBytes& aBytes)
{
    return MmTestChain(aBytes.data() + 1, aBytes.size() - 1);
}

TEST(MmApplicationCommand, RoundTripOfAThreeByteCommand)
{
    const BYTE cmd[] = {0xC0, 0x00, 0x01};
    const CMmApplicationCommandPduQ4 sent(0x33, 0x11, 0x22, 3, sizeof(cmd), cmd, 0x0101);
    const MmBytes wire = MmEncode(sent);
    ASSERT_EQ(wire.size(), 21u);

    MmTestChain chain = AfterType(wire);
    CMmApplicationCommandPduQ4 got;
    EXPECT_EQ(got.GetPDUType(), MM_SESSION_PDU_TYPE_BASE);
    ASSERT_EQ(got.Decode(chain.Head()), CM_OK);
    EXPECT_EQ(got.GetSendType(), 3);
    EXPECT_EQ(got.GetID(), 0x11);
    EXPECT_EQ(got.GetConfID(), 0x22u);
    EXPECT_EQ(got.GetRecordFlag(), 0x0101);
    EXPECT_EQ(got.GetCommand(), std::string("\xC0\x00\x01", 3));
    EXPECT_EQ(got.GetCmdLength(), 3u);
    EXPECT_EQ(got.GetSessionID(), 0x33);

    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    EXPECT_EQ(sent.GetCmdLength(), 3u);
    EXPECT_TRUE(trace.Contains("Assert failed: m_dwLength == m_strCmd.length()"));

    // A command longer than its 16-bit length field cannot be sent.
    const std::string huge(70000, 'c');
    const CMmApplicationCommandPDURVN2 tooLong(1, 2, 3, 4, static_cast<DWORD>(huge.size()),
                                               reinterpret_cast<const BYTE*>(huge.data()), 0);
    CmResult rv = CM_OK;
    MmEncode(tooLong, &rv);
    EXPECT_EQ(rv, CM_ERROR_FAILURE);
}

// An encode that cannot put the whole PDU into the block says so: a command
// cut before its trailing session id, and a payload announced without bytes
// (the header before it is written, the payload is not read).
TEST(MmDataPduEncode, RefusesAPduItCannotWriteWhole)
{
    const BYTE cmd[] = {0xC0, 0x00, 0x01};
    const CMmApplicationCommandPDURVN2 command(0x33, 0x11, 0x22, 3, sizeof(cmd), cmd, 0);
    const CMmAppDataSvcEngine svc(0, 1, 2, 3, 4, nullptr, 3, 0, 200, 0);
    const AppMediaStreamingData streaming(0, 1, 2, 3, 4, 5, 3, nullptr, 0, 0);
    struct Case
    {
        const char* name;
        std::function<CmResult(CCmMessageBlock&)> encode;
        DWORD capacity;
        DWORD written;
    } const kCases[] = {
        {"command without room for its session id", [&](CCmMessageBlock& mb) { return command.Encode(mb); },
         command.GetLength() - 4, command.GetLength() - 4},
        {"80 announcing 3 bytes of a null payload", [&](CCmMessageBlock& mb) { return svc.Encode(mb); }, 64, 17},
        {"209 announcing 3 bytes of a null payload", [&](CCmMessageBlock& mb) { return streaming.Encode(mb); }, 64,
         25},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmMessageBlock mb(c.capacity);
        EXPECT_EQ(c.encode(mb), CM_ERROR_FAILURE);
        EXPECT_EQ(mb.GetChainedLength(), c.written);
    }
}

TEST(MmVOIPDataCombinedPDUQ4, DeliveredPacketsComeOutInOrder)
{
    // Count 2, channel 12, header fields, the RR value, packets of 3 and 5 bytes.
    const MmBytes wire =
        MmFromHex("48 02 0000000c 01 0100 012c 0007 04d2 00027100 52520000 00000003 010203 00000005 68656c6c6f");
    MmTestChain chain = AfterType(wire);
    CMmVOIPDataCombinedPDUQ4 pdu;
    ASSERT_EQ(pdu.Decode(chain.Head()), CM_OK);
    EXPECT_EQ(pdu.GetChannelID(), 12);
    EXPECT_EQ(pdu.GetRecordFlag(), 0x0100);
    EXPECT_TRUE(DataEncyFlagOpt::GetEncyFlag(pdu.GetRecordFlag()));

    CCmString packet;
    BYTE left = 0xFF;
    ASSERT_EQ(pdu.GetPacket(packet, &left), CM_OK);
    EXPECT_EQ(packet, std::string("\x01\x02\x03", 3));
    EXPECT_EQ(left, 1);
    ASSERT_EQ(pdu.GetPacket(packet, &left), CM_OK);
    EXPECT_EQ(packet, "hello");
    EXPECT_EQ(left, 0);

    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    EXPECT_EQ(pdu.GetPacket(packet, &left), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("CMmVOIPDataCombinedPDUQ4, GetPacket, packet_num=0, index=20 this="));
}

TEST(MmVOIPDataCombinedPDUQ4, FourBytesAfterTheHeaderAreNotEnough)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    const MmBytes wire = MmFromHex("48 01 0000000c 01 0100 012c 0007 04d2 00027100 52520000");
    MmTestChain chain = AfterType(wire);
    CMmVOIPDataCombinedPDUQ4 pdu;
    EXPECT_EQ(pdu.Decode(chain.Head()), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("CMmVOIPDataCombinedPDUQ4, Decode Error, dwChanLen = 4 this="));
}

TEST(MmVOIPDataCombinedPDUQ4, TheCountNeverReachesTheFlagBit)
{
    CMmVOIPDataCombinedPDUQ4 pdu(1, 0, TRUE, 0);
    const BYTE payload = 0x55;
    BYTE added = 0;
    for (int i = 0; i < 127; ++i)
        ASSERT_EQ(pdu.AddPacket(&payload, 1, &added), CM_OK);
    EXPECT_EQ(added, 127);
    EXPECT_EQ(pdu.AddPacket(&payload, 1, &added), CM_ERROR_FAILURE);
    const MmBytes wire = MmEncode(pdu);
    ASSERT_EQ(wire.size(), 19u + 127 * 5);
    EXPECT_EQ(wire[1], 0xFF);
    // The flag bit stays in the count: a second encode gives the same bytes
    // and no packet goes in behind it.
    EXPECT_EQ(pdu.GetPacketNum(), 0xFF);
    EXPECT_EQ(MmToHex(MmEncode(pdu)), MmToHex(wire));
    EXPECT_EQ(pdu.AddPacket(&payload, 1, &added), CM_ERROR_FAILURE);
    EXPECT_EQ(MmToHex(MmEncode(pdu)), MmToHex(wire));
}

TEST(MmAppDataSvcEngine, SubTypesAndOneDecodePerObject)
{
    const BYTE payload[] = {1, 2, 3};
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    const CMmAppDataSvcEngine sub2(0, 1, 2, 3, 4, payload, 3, 2, 200, 0);
    EXPECT_EQ(sub2.GetLength(), 0u);
    CCmMessageBlock mb(64);
    EXPECT_EQ(sub2.Encode(mb), CM_ERROR_FAILURE);
    // Type, sub type, record flag, source, channel, send type and session
    // are written before the sub type is refused.
    EXPECT_EQ(MmReadable(mb), MmFromHex("50 02 0000 00000001 00000002 03 00000004"));
    EXPECT_TRUE(trace.Contains("CMmAppDataSvcEngine, GetLength, Data Type Errror, 2"));
    EXPECT_TRUE(trace.Contains("CMmAppDataSvcEngine, Encode, Data Type Errror, 2"));

    const MmBytes wire = MmEncode(CMmAppDataSvcEngine(0x0104, 5, 6, 7, 8, payload, 3, 0, 0, 0));
    MmTestChain chain = AfterType(wire);
    CMmAppDataSvcEngine got;
    ASSERT_EQ(got.Decode(chain.Head()), CM_OK);
    EXPECT_EQ(got.GetRecordFlag(), 0x0104);
    EXPECT_EQ(got.GetFlowType(), 200);
    EXPECT_EQ(got.GetRecvedData(), std::string("\x01\x02\x03", 3));

    trace.Clear();
    MmTestChain again = AfterType(wire);
    EXPECT_EQ(got.Decode(again.Head()), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("Assert failed: m_recved_data.empty()"));
}

TEST(MmPayloadLength, MustFillTheRestExactly)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    MmTestChain svc(MmFromHex("00 0000 00000001 00000002 03 00000004 0002 41"));
    CMmAppDataSvcEngine pdu;
    EXPECT_EQ(pdu.Decode(svc.Head()), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("Assert failed: m_wDataLen == m_block.GetChainedLength()"));

    trace.Clear();
    MmTestChain stream(MmFromHex("00 c9 0100 00000061 00000062 00000063 04 0011 00000e10 01 0001 4142"));
    AppMediaStreamingData streaming;
    EXPECT_EQ(streaming.Decode(stream.Head()), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("Assert failed: m_wDataLen == msg_block.GetChainedLength()"));
}

TEST(MmPayloadLength, TheLongestPayloadGoesOutAndComesBack)
{
    const std::vector<BYTE> payload(65535, 0x3C);
    const MmBytes wire = MmEncode(AppMediaStreamingData(0, 201, 1, 2, 3, 4, 65535, payload.data(), 1, 0));
    ASSERT_EQ(wire.size(), 65535u + 27);
    MmTestChain chain = AfterType(wire);
    AppMediaStreamingData back;
    ASSERT_EQ(back.Decode(chain.Head()), CM_OK);
    EXPECT_EQ(back.GetRecvedData(), std::string(payload.begin(), payload.end()));

    CmResult rv = CM_OK;
    MmEncode(CMmAppDataSvcEngine(0, 1, 2, 3, 4, nullptr, 10, 1, 201, 0), &rv);
    EXPECT_EQ(rv, CM_ERROR_FAILURE);
}

TEST(MmPduRoomlinkVideoData, VersionDecidesTheProcessFlag)
{
    struct Case
    {
        const char* name;
        const char* body;
        CmResult rv;
        BYTE pflag;
    } const kCases[] = {
        {"version 1", "01 00000001 00000002 03 04 0005 0006 00000007 00000008 c0 0002 4142", CM_OK, 0xC0},
        {"version 0", "00 00000001 00000002 03 04 0005 0006 00000007 00000008 0002 4142", CM_OK, 0},
        {"version 2", "02 00000001 00000002 03 04 0005 0006 00000007 00000008 0002 4142", CM_ERROR_FAILURE, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MmTestChain chain(MmFromHex(c.body));
        CMmPduRoomlinkVideoData pdu;
        ASSERT_EQ(pdu.Decode(chain.Head()), c.rv);
        if (c.rv != CM_OK)
            continue;
        EXPECT_EQ(pdu.GetProcessFlag(), c.pflag);
        EXPECT_EQ(pdu.GetSeqID(), 6);
        EXPECT_EQ(pdu.GetTimeStamp(), 7u);
        EXPECT_EQ(pdu.GetRecvedData(), "AB");
        EXPECT_EQ(pdu.GetID(), 2);
    }
}

TEST(MmApplicationDataPDURVN2, TailReplacedAtEncode)
{
    const BYTE data[] = "ABCDEF";
    const BYTE tail[] = "xy";
    CMmApplicationDataPDURVN2 pdu(0x39, 6, data);
    CCmMessageBlock mb(pdu.GetLength());
    ASSERT_EQ(pdu.Encode(mb, 2, tail), CM_OK);
    EXPECT_EQ(MmReadable(mb), MmFromHex("27 00000039 0006 41424344 7879"));

    CCmMessageBlock refused(pdu.GetLength());
    EXPECT_EQ(pdu.Encode(refused, 7, tail), CM_ERROR_FAILURE);
    EXPECT_EQ(refused.GetChainedLength(), 0u);
}

TEST(MmAppDataPduQ4, RecordFlagAndData)
{
    MmTestChain chain(MmFromHex("02 0000aaaa 00000077 c8 03 0009 0100 01f4 00015f90 00000055 0004 72747021"));
    CMmAppDataPduQ4 pdu;
    ASSERT_EQ(pdu.Decode(chain.Head()), CM_OK);
    EXPECT_EQ(pdu.GetRecordFlag(), 0x0100);
    EXPECT_EQ(pdu.GetData(), "rtp!");
    EXPECT_EQ(pdu.GetDataLength(), 4u);
    EXPECT_EQ(pdu.GetSessionID(), 0x55);
}

}  // namespace

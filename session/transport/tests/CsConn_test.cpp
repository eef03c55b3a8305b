// Core of the reliable connections against a scripted base transport:
// reassembly across chunks, byte counting and ACKs, the packets refused in
// a state or role, undecodable input, size limits, send-buffer room and its
// OnSend, the direct path's partial sends, keep-alive as standalone ACK,
// the expiry of the unchecked-CRC window and the CRC options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/transport/CsConn.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTestClock.h"

namespace {

// Base transport that records what it is given and takes at most m_nTake
// bytes per call (all when negative), as a socket with a full buffer would.
class CsConnFakeTransport : public ICmTransport
{
public:
    // The probe holds this object as a plain member, so the reference counts do nothing and a
    // release can never delete it.
    DWORD AddReference() override { return 1; }
    DWORD ReleaseReference() override { return 1; }
    CmResult OpenWithSink(ICmTransportSink*) override { return CM_OK; }
    ICmTransportSink* GetSink() override { return nullptr; }
    // Takes what the budget allows, records exactly those bytes and moves the caller's read
    // position past them, so the caller is left holding the unsent rest. With m_nTake at 4, a
    // 14-byte packet leaves 4 bytes in m_strSent and 10 in the chain, and the result is
    // CM_ERROR_PARTIAL_DATA.
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* = nullptr) override
    {
        ++m_nCalls;
        DWORD len = aData.GetChainedLength();
        DWORD take = (m_nTake < 0 || static_cast<DWORD>(m_nTake) >= len) ? len : static_cast<DWORD>(m_nTake);
        // The copy has to come before the read pointer moves, or the accepted bytes would no
        // longer be in the chain to record.
        m_strSent += aData.FlattenChained().substr(0, take);
        aData.AdvanceChainedReadPtr(take);
        // The budget runs down across calls. Since take never exceeds it, it stops at 0 and cannot
        // turn negative, which would mean no limit; at 0, further data is refused until the test
        // sets the field again.
        if (m_nTake >= 0)
            m_nTake -= static_cast<long>(take);
        return take == len ? CM_OK : CM_ERROR_PARTIAL_DATA;
    }
    CmResult SetOption(DWORD, void*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult GetOption(DWORD, void*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult Disconnect(CmResult) override { return CM_OK; }

    std::string m_strSent;
    long m_nTake = -1;
    int m_nCalls = 0;
};

class CsConnUpperSink : public ICmTransportSink
{
public:
    void OnReceive(CCmMessageBlock& aData, ICmTransport*, CCmTransportParameter*) override
    {
        m_vecRecv.push_back(aData.FlattenChained());
    }
    void OnSend(ICmTransport*, CCmTransportParameter* aPara) override
    {
        ++m_nOnSend;
        // Keeps whether the latest OnSend came without a parameter block, which is how room in the
        // send buffer is announced.
        m_bNullPara = (aPara == nullptr);
    }
    // Ignored here, because the probe overrides OnDisconnect itself and keeps the reasons in
    // m_vecDisconn.
    void OnDisconnect(CmResult, ICmTransport*) override {}

    std::vector<std::string> m_vecRecv;
    int m_nOnSend = 0;
    bool m_bNullPara = false;
};

// Puts the connection straight into a chosen role and status, with no handshake, and opens its
// protected state to the tests. It also owns both neighbours, the transport below and the sink
// above, so a test drives one object only.
class CsConnProbe : public CCsConn
{
public:
    // A dwMaxBuf of 0 selects the direct path without a send buffer. Any other value is the room
    // of that buffer in bytes, packet headers included: 1000 is filled by one payload of 991 bytes
    // plus its 9-byte header.
    CsConnProbe(DWORD dwMaxBuf, BYTE byInstance, WORD wStatus) : CCsConn(dwMaxBuf)
    {
        m_byInstanceType = byInstance;
        m_cType = CTYPE_PDU_RELIABLE;
        m_bPDUNeedACK = TRUE;
        m_pITransport = &m_Transport;
        m_cBaseType = 1;
        SetCurrStatus(wStatus);
        OpenWithSink(&m_Upper);
    }
    // The reset has to happen in this destructor: m_Transport and m_Upper, which the base class
    // was pointed at, are destroyed before the base destructor runs.
    ~CsConnProbe() override { Reset(); }

    // Only records the reason and tears nothing down, so buffers and flags can still be inspected
    // afterwards. Tests compare the whole vector, which also catches a reason reported twice.
    void OnDisconnect(CmResult aReason, ICmTransport*) override { m_vecDisconn.push_back(aReason); }
    void OnConnectIndication(CmResult, ICmTransport*, ICmAcceptorConnectorId*) override {}

    // Plays one read of the base transport. Where a test cuts its bytes into several calls is
    // where the parser sees a packet break.
    void Feed(const std::string& bytes)
    {
        CCmMessageBlock mb(static_cast<DWORD>(bytes.size()), bytes.data(), 0, static_cast<DWORD>(bytes.size()));
        OnReceive(mb, &m_Transport);
    }
    CmResult Send(const std::string& bytes, DWORD* pHaveSent = nullptr)
    {
        CCmMessageBlock mb(static_cast<DWORD>(bytes.size()), bytes.data(), 0, static_cast<DWORD>(bytes.size()));
        CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
        CmResult rv = SendData(mb, &para);
        // Copied on failure as well, so a test can check that a refused send reported 0 bytes.
        if (pHaveSent)
            *pHaveSent = para.m_dwHaveSent;
        return rv;
    }
    DWORD Seq4ACK() const { return m_dwSeq4ACK; }
    DWORD Flags() const { return m_dwCRCFlags; }
    // Bytes received but not yet parsed, such as the front of a packet whose end has not come; 0
    // when nothing is held.
    DWORD Buffered() const { return m_pmbLocData ? m_pmbLocData->GetChainedLength() : 0; }
    CCsSendBuf& SendBuf() { return m_SendBuf; }
    void SetFlags(DWORD dwFlags) { m_dwCRCFlags = dwFlags; }
    // What option 141 turns on, without its 10 ms timer.
    void Coalesce(DWORD dwLen)
    {
        m_bTCPNegative = TRUE;
        m_dwNegativeLen = dwLen;
    }
    // Plays the expiry of the coalescing timer by hand. Whether the held bytes then go out depends
    // on the time passed, which the test moves through CCmTestClock.
    void CoalesceTimer() { OnTimer(&m_NegativeTimer); }

    CsConnFakeTransport m_Transport;
    CsConnUpperSink m_Upper;
    std::vector<CmResult> m_vecDisconn;
};

// Four bytes, highest first; each cast keeps only the low byte of the shifted value. 100 becomes
// 00 00 00 64.
std::string Be32(DWORD v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// A data packet with the ACK field in the long header form.
std::string LongData(const std::string& payload, DWORD ack = 0, char type = 6)
{
    // The header is 1 byte of type, 4 of ACK and 4 of length, 9 in all. That 9 is in the byte
    // counts throughout these tests: a payload of 10 makes a packet of 19.
    return std::string(1, type) + Be32(ack) + Be32(static_cast<DWORD>(payload.size())) + payload;
}

// The same in the short form with a given CRC field.
std::string ShortData(const std::string& payload, WORD crc, DWORD ack = 0)
{
    // The length field has 16 bits, so a payload above 65535 bytes would wrap here. With 2 bytes
    // of CRC and 2 of length this header is 9 bytes too, the same size as the long form.
    const WORD len = static_cast<WORD>(payload.size());
    return std::string(1, '\x06') + Be32(ack) + std::string{static_cast<char>(crc >> 8), static_cast<char>(crc)} +
           std::string{static_cast<char>(len >> 8), static_cast<char>(len)} + payload;
}

// Five bytes, type and ACK. The ACK value counts data packet bytes with their headers, so 19
// acknowledges one packet with a 10-byte payload.
std::string KeepAlive(DWORD ack) { return std::string(1, '\x04') + Be32(ack); }

} // namespace

// The cuts fall in two different places: after 5 bytes the type and ACK are in but the length is
// not, and after 55 the header is complete with 46 of the 100 payload bytes.
TEST(CsConnTest, ReassemblesAcrossChunksAndCountsHeaders)
{
    CsConnProbe conn(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    std::string payload(100, 'p');
    // A first byte unlike the rest makes a payload delivered from the wrong offset show up.
    payload[0] = 'a';
    std::string pdu = LongData(payload);
    ASSERT_EQ(109u, pdu.size());
    conn.Feed(pdu.substr(0, 5));
    conn.Feed(pdu.substr(5, 50));
    EXPECT_TRUE(conn.m_Upper.m_vecRecv.empty());
    conn.Feed(pdu.substr(55));
    ASSERT_EQ(1u, conn.m_Upper.m_vecRecv.size());
    EXPECT_EQ(payload, conn.m_Upper.m_vecRecv[0]);
    // The count to acknowledge covers the whole packet, 9 header bytes plus 100 of payload, not
    // the payload alone.
    EXPECT_EQ(109u, conn.Seq4ACK());
    EXPECT_TRUE(conn.m_vecDisconn.empty());
}

TEST(CsConnTest, AnEmptyDataPacketReachesTheSinkAndIsCounted)
{
    CsConnProbe conn(1000, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    ASSERT_EQ(CM_OK, conn.Send(std::string(10, 's')));
    ASSERT_EQ(19u, conn.SendBuf().GetRoomsUsed());
    // Alone, last in a read, and between two others.
    conn.Feed(LongData("", 19));
    // The ACK in an empty packet counts like any other: 19 covers the one packet sent, so the
    // buffer is free again.
    EXPECT_EQ(0u, conn.SendBuf().GetRoomsUsed());
    conn.Feed(LongData("a") + LongData("") + LongData("b"));
    EXPECT_EQ((std::vector<std::string>{"", "a", "", "b"}), conn.m_Upper.m_vecRecv);
    // Four headers of 9 bytes plus the payloads "a" and "b" make 38.
    EXPECT_EQ(4u * 9u + 2u, conn.Seq4ACK());
    EXPECT_EQ(0u, conn.Buffered());
    EXPECT_TRUE(conn.m_vecDisconn.empty());
}

TEST(CsConnTest, KeepAliveAckThenDataThenHalfPacket)
{
    CsConnProbe conn(1000, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    ASSERT_EQ(CM_OK, conn.Send(std::string(10, 's')));
    // The ACK field is 0 because nothing has been received yet.
    EXPECT_EQ(LongData(std::string(10, 's')), conn.m_Transport.m_strSent);
    EXPECT_EQ(19u, conn.SendBuf().GetRoomsUsed());
    std::string second = LongData("second");
    // One read carries a whole keep-alive (5 bytes), a whole data packet (14) and the first 7 of
    // the 15 bytes of another. The parser has to finish the first two and keep the 7 bytes for the
    // next read.
    conn.Feed(KeepAlive(19) + LongData("first") + second.substr(0, 7));
    EXPECT_EQ(0u, conn.SendBuf().GetRoomsUsed()); // the keep-alive's ACK freed it
    ASSERT_EQ(1u, conn.m_Upper.m_vecRecv.size());
    EXPECT_EQ("first", conn.m_Upper.m_vecRecv[0]);
    EXPECT_EQ(7u, conn.Buffered());
    conn.Feed(second.substr(7));
    ASSERT_EQ(2u, conn.m_Upper.m_vecRecv.size());
    EXPECT_EQ("second", conn.m_Upper.m_vecRecv[1]);
    // The 5 bytes of the keep-alive are left out: only the two data packets, 14 and 15 bytes, are
    // counted.
    EXPECT_EQ(14u + 15u, conn.Seq4ACK());
}

// Two reasons are told apart: 10009 for a packet that is well formed but not acceptable in this
// role or status, 20018 for bytes that cannot be decoded.
TEST(CsConnTest, RefusedAndUndecodableInput)
{
    struct Case
    {
        const char* name;
        BYTE instance;
        WORD status;
        std::string bytes;
        CmResult reason;
    };
    // The explicit lengths are needed because the bytes contain zeros, at which a string built
    // from the bare literal would end.
    std::string connReq = std::string("\x01", 1) + Be32(0) + std::string("\x00\x00\x01", 3);
    std::string connResp = std::string("\x02", 1) + Be32(0) + std::string("\x00\x00\x01", 3);
    // The last case announces 1048568 payload bytes; with the 9-byte header that is 1048577, one
    // more than the limit of 1048576. It is refused from the header alone, before any such payload
    // arrives.
    const Case cases[] = {
        {"data while connecting", CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_CONNECTED, LongData("x"), 10009},
        {"connect request to a client", CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND, connReq, 10009},
        {"connect response to a server", CCsConn::SERVER_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND, connResp, 10009},
        {"type 0", CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND, std::string(9, '\0'), 20018},
        {"type 7", CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND, std::string(9, '\x07'), 20018},
        {"1 MiB plus one", CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND,
         std::string(1, '\x06') + Be32(0) + Be32(1048568), 20018},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsConnProbe conn(0, c.instance, c.status);
        // The valid packet behind the bad one would reach the sink if the parser went on after
        // reporting, so the empty m_vecRecv below shows that it stopped.
        conn.Feed(c.bytes + LongData("after"));
        EXPECT_EQ(std::vector<CmResult>{c.reason}, conn.m_vecDisconn);
        EXPECT_TRUE(conn.m_Upper.m_vecRecv.empty());
    }
}

// The accepting side of the receive limit: 1048567 bytes of payload plus 9 of header are exactly
// 1048576. The packet must be held without a disconnect until its last byte is in.
TEST(CsConnTest, LargestPacketWaitsForItsPayload)
{
    CsConnProbe conn(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    conn.Feed(std::string(1, '\x06') + Be32(0) + Be32(1048567) + "abc");
    EXPECT_TRUE(conn.m_vecDisconn.empty());
    EXPECT_TRUE(conn.m_Upper.m_vecRecv.empty());
    conn.Feed(std::string(1048567 - 3, 'z'));
    ASSERT_EQ(1u, conn.m_Upper.m_vecRecv.size());
    EXPECT_EQ(1048567u, conn.m_Upper.m_vecRecv[0].size());
    EXPECT_EQ(1048576u, conn.Seq4ACK());
}

TEST(CsConnTest, DisconnectPacketStopsTheParser)
{
    CsConnProbe conn(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    std::string data = LongData("later");
    // The two bytes after the type are the reason, highest byte first: 00 2a is 42.
    conn.Feed(std::string("\x03\x00\x2a", 3) + data);
    EXPECT_EQ(std::vector<CmResult>{42}, conn.m_vecDisconn);
    EXPECT_TRUE(conn.m_Upper.m_vecRecv.empty());
    // The 3 bytes of the disconnect packet are consumed and the 14 behind it stay unparsed.
    EXPECT_EQ(data.size(), conn.Buffered());
}

// A control packet cut in the middle must wait for its rest just as a data packet does, and must
// have no effect before it is complete.
TEST(CsConnTest, ControlPacketSplitAcrossReads)
{
    CsConnProbe conn(1000, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    ASSERT_EQ(CM_OK, conn.Send(std::string(10, 's')));
    ASSERT_EQ(19u, conn.SendBuf().GetRoomsUsed());
    const std::string ka = KeepAlive(19);
    // Type and first ACK byte only. An ACK read now would be wrong, so the 19 bytes in the send
    // buffer must stay.
    conn.Feed(ka.substr(0, 2));
    EXPECT_TRUE(conn.m_vecDisconn.empty());
    EXPECT_EQ(19u, conn.SendBuf().GetRoomsUsed());
    conn.Feed(ka.substr(2) + LongData("next"));
    EXPECT_TRUE(conn.m_vecDisconn.empty());
    EXPECT_EQ(0u, conn.SendBuf().GetRoomsUsed());
    EXPECT_EQ(std::vector<std::string>{"next"}, conn.m_Upper.m_vecRecv);
    EXPECT_EQ(0u, conn.Buffered());

    CsConnProbe down(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    // Only the upper half of the reason is here; reporting already would give 0 instead of 42.
    down.Feed(std::string("\x03\x00", 2));
    EXPECT_TRUE(down.m_vecDisconn.empty());
    down.Feed(std::string("\x2a", 1));
    EXPECT_EQ(std::vector<CmResult>{42}, down.m_vecDisconn);
}

TEST(CsConnTest, SendSizeLimits)
{
    CsConnProbe conn(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    DWORD sent = 0;
    // One byte over the limit is refused before the base transport is called. The limit applies to
    // the payload: 1048576 bytes pass and go out with 9 more for the header.
    EXPECT_EQ(CM_ERROR_INVALID_ARG, conn.Send(std::string(1048577, 'b'), &sent));
    EXPECT_EQ(0, conn.m_Transport.m_nCalls);
    EXPECT_EQ(CM_OK, conn.Send(std::string(1048576, 'b'), &sent));
    EXPECT_EQ(1048576u, sent);
    EXPECT_EQ(1048576u + 9u, conn.m_Transport.m_strSent.size());

    // The short header form holds a 16-bit length only.
    CsConnProbe crc(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    CCmString key(24, 'k');
    BOOL on = TRUE;
    // The key and the IV are both set so that the size alone decides the two sends below; without
    // them the CRC could not be made and the send would fail for that reason.
    ASSERT_EQ(CM_OK, crc.SetOption(CM_OPT_TRANSPORT_CRC_KEY, &key));
    ASSERT_EQ(CM_OK, crc.SetOption(CM_OPT_TRANSPORT_ENABLE_CRC, &on));
    CCmString iv(16, 'i');
    ASSERT_EQ(CM_OK, crc.SetOption(CM_OPT_TRANSPORT_CRC_IV, &iv));
    // 65535 is the largest length 16 bits can hold; 65536 would be written as 0.
    EXPECT_EQ(CM_ERROR_INVALID_ARG, crc.Send(std::string(65536, 'b')));
    EXPECT_EQ(CM_OK, crc.Send(std::string(65535, 'b')));

    CsConnProbe down(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_UNCONNECTED);
    EXPECT_EQ(CM_ERROR_NOT_AVAILABLE, down.Send("x"));
}

// However many sends are refused while the buffer is full, the sink is owed a single OnSend, given
// when an ACK makes room.
TEST(CsConnTest, FullSendBufferOwesOneOnSend)
{
    CsConnProbe conn(1000, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    DWORD sent = 99;
    // 991 bytes and the 9-byte header fill the 1000 exactly, so even the one-byte payload below,
    // 10 bytes as a packet, finds no room.
    ASSERT_EQ(CM_OK, conn.Send(std::string(991, 'a'), &sent));
    EXPECT_EQ(991u, sent);
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(CM_ERROR_PARTIAL_DATA, conn.Send("b", &sent));
        EXPECT_EQ(0u, sent);
    }
    // Every refusal is traced.
    int nRefusals = 0;
    for (const TrvTraceRecord& r : trace.Records())
        nRefusals += std::string(r.text).find("CCsConn::SendData(), not enough rooms for the aData") != std::string::npos;
    EXPECT_EQ(2, nRefusals);
    EXPECT_EQ(0, conn.m_Upper.m_nOnSend);
    conn.Feed(KeepAlive(1000));
    EXPECT_EQ(1, conn.m_Upper.m_nOnSend);
    EXPECT_TRUE(conn.m_Upper.m_bNullPara);
    // The same ACK again frees nothing and no refusal is outstanding, so there is no second
    // OnSend.
    conn.Feed(KeepAlive(1000));
    EXPECT_EQ(1, conn.m_Upper.m_nOnSend);
}

// With a send buffer, data is accepted before the connection may send and is held back. Here
// nothing has reached the transport until the status allows data and the base transport's OnSend
// drains the buffer.
TEST(CsConnTest, BufferedDataWaitsForTheHandshake)
{
    CsConnProbe conn(1000, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_CONNECTED);
    ASSERT_EQ(CM_OK, conn.Send("queued"));
    EXPECT_EQ(0, conn.m_Transport.m_nCalls);
    conn.SetCurrStatus(CConnBase::STATUS_DATA_CAN_SEND);
    conn.OnSend(&conn.m_Transport);
    EXPECT_EQ(LongData("queued"), conn.m_Transport.m_strSent);
}

// Without a send buffer the connection still keeps the tail of a packet the transport took in
// part, since the peer could not parse the stream if that tail were lost.
TEST(CsConnTest, DirectPathKeepsTheUnsentRest)
{
    CsConnProbe conn(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    // "hello" makes a 14-byte packet: 4 bytes go out and 10 are kept. The payload counts as sent
    // in full, hence CM_OK and 5.
    conn.m_Transport.m_nTake = 4;
    DWORD sent = 0;
    EXPECT_EQ(CM_OK, conn.Send("hello", &sent));
    EXPECT_EQ(5u, sent);
    // Refused while those 10 bytes wait, because a new packet must not go out ahead of them. The
    // caller has to offer it again after OnSend.
    EXPECT_EQ(CM_ERROR_PARTIAL_DATA, conn.Send("world", &sent));
    conn.m_Transport.m_nTake = -1;
    conn.OnSend(&conn.m_Transport);
    EXPECT_EQ(1, conn.m_Upper.m_nOnSend);
    EXPECT_EQ(CM_OK, conn.Send("world"));
    // "world" appears once, so the refused attempt left nothing behind.
    EXPECT_EQ(LongData("hello") + LongData("world"), conn.m_Transport.m_strSent);
}

TEST(CsConnTest, KeepAliveCarriesTheAckAfter4096Bytes)
{
    for (DWORD total : {4095u, 4096u}) {
        SCOPED_TRACE(total);
        CsConnProbe conn(10000, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
        // The header is part of the total: 4086 payload bytes make 4095, still silent, and 4087
        // make 4096, where the keep-alive goes out carrying that count.
        conn.Feed(LongData(std::string(total - 9, 'r'), 0));
        EXPECT_EQ(total, conn.Seq4ACK());
        EXPECT_EQ(total == 4096 ? KeepAlive(4096) : std::string(), conn.m_Transport.m_strSent);
    }
}

TEST(CsConnTest, UncheckedCrcWindowEndsAfterThirtySeconds)
{
    // A fixed test clock lets the window run out without waiting.
    CCmTestClock::Scope clock(1000000);
    CCmString key(24, 'k');
    // With the CRC on, a zero field is taken at first and checked later.
    {
        CsConnProbe conn(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
        // AMB_MASK is the open window: while it is set, a packet with a zero CRC field is
        // accepted. Once it ends only CRC_MASK remains, and the same kind of packet is refused as
        // undecodable.
        conn.SetFlags(CRC_MASK | AMB_MASK);
        ASSERT_EQ(CM_OK, conn.SetOption(CM_OPT_TRANSPORT_CRC_KEY, &key));
        conn.Feed(ShortData("early", 0));
        EXPECT_EQ(1u, conn.m_Upper.m_vecRecv.size());
        // One millisecond past the thirty seconds.
        CCmTestClock::AdvanceMs(30001);
        conn.Feed(ShortData("late", 0));
        EXPECT_EQ(CRC_MASK, conn.Flags());
        EXPECT_EQ(std::vector<CmResult>{20018}, conn.m_vecDisconn);
        EXPECT_EQ(1u, conn.m_Upper.m_vecRecv.size());
    }
    // Without other mask bits the header goes back to the long form.
    {
        CsConnProbe conn(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
        DWORD zero = 0;
        // On a client, setting the send buffer length to 0 opens the window by itself, as the
        // flags below show.
        ASSERT_EQ(CM_OK, conn.SetOption(CM_OPT_TRANSPORT_SEND_BUF_LEN, &zero));
        EXPECT_EQ(static_cast<DWORD>(AMB_MASK), conn.Flags());
        ASSERT_EQ(CM_OK, conn.SetOption(CM_OPT_TRANSPORT_CRC_KEY, &key));
        // The short form is understood only while a mask bit is set. When the window closes here
        // no bit is left, so the next packet has to use the long form.
        conn.Feed(ShortData("short", 0));
        CCmTestClock::AdvanceMs(30001);
        conn.Feed(LongData("long"));
        EXPECT_EQ((std::vector<std::string>{"short", "long"}), conn.m_Upper.m_vecRecv);
        EXPECT_TRUE(conn.m_vecDisconn.empty());
    }
}

TEST(CsConnTest, CrcOptions)
{
    CsConnProbe conn(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    CCmString badKey(7, 'k');
    EXPECT_EQ(CM_ERROR_INVALID_ARG, conn.SetOption(CM_OPT_TRANSPORT_CRC_KEY, &badKey));
    BOOL on = TRUE;
    ASSERT_EQ(CM_OK, conn.SetOption(CM_OPT_TRANSPORT_ENABLE_CRC, &on));
    EXPECT_EQ(CM_ERROR_FAILURE, conn.Send("x")); // no key yet
    // Received data cannot be checked without a key either, and the connection reports 10009, not
    // the 20018 of a failed check.
    conn.Feed(ShortData("x", 0));
    EXPECT_EQ(std::vector<CmResult>{10009}, conn.m_vecDisconn);

    CCmString iv(16, 'i');
    ASSERT_EQ(CM_OK, conn.SetOption(CM_OPT_TRANSPORT_CRC_IV, &iv));
    // A 16-byte IV is marked by NEWIV_MASK, which tells the connection to use its own IV.
    EXPECT_EQ(static_cast<DWORD>(CRC_MASK | NEWIV_MASK), conn.Flags());
    CCmString shortIv(15, 'i');
    // An IV of another length is not an error: the call succeeds and the flag is cleared, which
    // takes the connection's own IV out of use.
    ASSERT_EQ(CM_OK, conn.SetOption(CM_OPT_TRANSPORT_CRC_IV, &shortIv));
    EXPECT_EQ(static_cast<DWORD>(CRC_MASK), conn.Flags());
    EXPECT_EQ(CM_ERROR_INVALID_ARG, conn.SetOption(CM_OPT_TRANSPORT_CRC_KEY, nullptr));
}

TEST(CsConnTest, CrcRoundTripBetweenTwoConnections)
{
    CCmString key("0123456789abcdef01234567");
    CCmString iv("fedcba9876543210");
    BOOL on = TRUE;
    CsConnProbe sender(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    CsConnProbe receiver(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    // Both ends need the same key and IV, or the receiver would compute a different CRC from the
    // one on the wire.
    for (CsConnProbe* p : {&sender, &receiver}) {
        ASSERT_EQ(CM_OK, p->SetOption(CM_OPT_TRANSPORT_ENABLE_CRC, &on));
        ASSERT_EQ(CM_OK, p->SetOption(CM_OPT_TRANSPORT_CRC_KEY, &key));
        ASSERT_EQ(CM_OK, p->SetOption(CM_OPT_TRANSPORT_CRC_IV, &iv));
        // A refused key leaves the one in use for both directions.
        CCmString badKey(17, 'x');
        EXPECT_EQ(CM_ERROR_INVALID_ARG, p->SetOption(CM_OPT_TRANSPORT_CRC_KEY, &badKey));
    }
    std::string payload(40, 'q');
    ASSERT_EQ(CM_OK, sender.Send(payload));
    std::string wire = sender.m_Transport.m_strSent;
    receiver.Feed(wire);
    EXPECT_EQ(std::vector<std::string>{payload}, receiver.m_Upper.m_vecRecv);
    // Offset 20 lies behind the 9 header bytes, at index 11 of the payload; one flipped bit must
    // be enough to fail the check.
    wire[20] ^= 1; // a payload byte under the CRC
    receiver.Feed(wire);
    EXPECT_EQ(std::vector<CmResult>{20018}, receiver.m_vecDisconn);
}

TEST(CsConnTest, ABufferedPacketWhoseCrcCannotBeMadeIsRefusedNotQueued)
{
    // The CRC keystream takes the connection's own IV or, without one, the
    // configured one; a packet taken without either would never go out.
    struct Case
    {
        const char* name;
        const char* settings;
        bool bOwnIv;
        WORD wStatus;
        CmResult rv;
    } const kCases[] = {
        {"no IV anywhere", "[Session]\n", false, CConnBase::STATUS_DATA_CAN_SEND, CM_ERROR_FAILURE},
        {"no IV, before the handshake ends", "[Session]\n", false, CConnBase::STATUS_CONNECTED, CM_ERROR_FAILURE},
        {"malformed configured IV", "[Session]\nPackageCrcIv=00112233\n", false, CConnBase::STATUS_DATA_CAN_SEND,
         CM_ERROR_FAILURE},
        {"configured IV", "[Session]\nPackageCrcIv=00112233445566778899aabbccddeeff\n", false,
         CConnBase::STATUS_DATA_CAN_SEND, CM_OK},
        {"own IV", "[Session]\n", true, CConnBase::STATUS_DATA_CAN_SEND, CM_OK},
    };
    const std::string payload = "payload";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CmTestSettingsHome home;
        // Written before the connection is made, with a new home for each case so that no IV
        // carries over. The malformed value has 8 hex digits, 4 bytes, where the accepted one has
        // 32, which give 16.
        home.WriteSettings(c.settings);
        CsConnProbe conn(10000, CCsConn::CLIENT_INSTANCE, c.wStatus);
        CCmString key(24, 'k');
        BOOL on = TRUE;
        ASSERT_EQ(CM_OK, conn.SetOption(CM_OPT_TRANSPORT_ENABLE_CRC, &on));
        ASSERT_EQ(CM_OK, conn.SetOption(CM_OPT_TRANSPORT_CRC_KEY, &key));
        if (c.bOwnIv) {
            CCmString iv(16, 'i');
            ASSERT_EQ(CM_OK, conn.SetOption(CM_OPT_TRANSPORT_CRC_IV, &iv));
        }
        // A start value other than 0 shows that the refusal really wrote the count.
        DWORD sent = 99;
        EXPECT_EQ(c.rv, conn.Send(payload, &sent));
        if (c.rv != CM_OK) {
            EXPECT_EQ(0u, sent);
            // In the case before the handshake ends the packet would otherwise be queued with
            // CM_OK, so the failure has to come from Send() itself and leave the queue empty.
            EXPECT_EQ(0u, conn.SendBuf().GetPDUCount());
            EXPECT_EQ(0, conn.m_Transport.m_nCalls);
            continue;
        }
        EXPECT_EQ(payload.size(), sent);
        // Short header with the ACK field: type, ACK, CRC, length.
        EXPECT_EQ(9 + payload.size(), conn.m_Transport.m_strSent.size());
    }
}

TEST(CsConnTest, UnreadConnectResponseIsSkipped)
{
    // The bare core leaves connect packets to its subclasses; one left in
    // place must not stall the parser.
    CsConnProbe conn(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    // The connect response takes 8 bytes: type, ACK and three more. Skipping exactly these puts
    // the parser at the start of "next".
    conn.Feed(std::string("\x02", 1) + Be32(0) + std::string("\x00\x01\x01", 3) + LongData("next"));
    EXPECT_EQ(std::vector<std::string>{"next"}, conn.m_Upper.m_vecRecv);
    EXPECT_TRUE(conn.m_vecDisconn.empty());
}

// Small packets are held and written together, but each keeps its own header, so the other end
// still receives them one by one.
TEST(CsConnTest, CoalescedWritesKeepTheirPackets)
{
    CCmTestClock::Scope clock(1000000);
    CsConnProbe conn(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    conn.Coalesce(100);
    DWORD sent = 0;
    // A held payload counts as sent: the caller gets CM_OK and its full length although the
    // transport has not been called.
    EXPECT_EQ(CM_OK, conn.Send("ab", &sent));
    EXPECT_EQ(2u, sent);
    EXPECT_EQ(CM_OK, conn.Send("cd"));
    EXPECT_EQ(0, conn.m_Transport.m_nCalls);
    // The two packets make 22 bytes, below the threshold of 100, so only time can release them.
    conn.CoalesceTimer(); // not yet 50 ms
    EXPECT_EQ(0, conn.m_Transport.m_nCalls);
    CCmTestClock::AdvanceMs(51);
    conn.CoalesceTimer();
    EXPECT_EQ(LongData("ab") + LongData("cd"), conn.m_Transport.m_strSent);
    // The threshold sends at once.
    std::string big(91, 'g');
    // 91 bytes and the header reach 100 exactly, which is enough to send without the timer.
    EXPECT_EQ(CM_OK, conn.Send(big));
    EXPECT_EQ(LongData("ab") + LongData("cd") + LongData(big), conn.m_Transport.m_strSent);

    CsConnProbe peer(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    peer.Feed(conn.m_Transport.m_strSent);
    EXPECT_EQ((std::vector<std::string>{"ab", "cd", big}), peer.m_Upper.m_vecRecv);
}

TEST(CsConnTest, OptionsOfTheCoreAndPassedOn)
{
    CsConnProbe conn(0, CCsConn::SERVER_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
    DWORD limit = 5000;
    ASSERT_EQ(CM_OK, conn.SetOption(CM_OPT_TRANSPORT_SEND_BUF_LEN, &limit));
    DWORD got = 0;
    ASSERT_EQ(CM_OK, conn.GetOption(CM_OPT_TRANSPORT_SEND_BUF_LEN, &got));
    EXPECT_EQ(5000u, got);
    DWORD zero = 0;
    ASSERT_EQ(CM_OK, conn.SetOption(CM_OPT_TRANSPORT_SEND_BUF_LEN, &zero));
    EXPECT_EQ(0u, conn.Flags()); // the unchecked-CRC window is a client's
    // Coalescing needs the direct path: refused with a send buffer.
    ASSERT_EQ(CM_OK, conn.SetOption(CM_OPT_TRANSPORT_SEND_BUF_LEN, &limit));
    DWORD negative = 4096;
    EXPECT_EQ(CM_ERROR_FAILURE, conn.SetOption(CM_OPT_TRANSPORT_TCP_NEGATIVE_LEN, &negative));
    DWORD type = 0;
    // An option the core does not handle goes down to the base transport, and this answer is the
    // fake's. After Reset() there is no transport to ask, so the result changes to
    // CM_ERROR_NOT_AVAILABLE.
    EXPECT_EQ(CM_ERROR_NOT_IMPLEMENTED, conn.GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &type));
    conn.Reset();
    EXPECT_EQ(CConnBase::STATUS_UNCONNECTED, conn.GetCurrStatus());
    EXPECT_EQ(CM_ERROR_NOT_AVAILABLE, conn.GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &type));
    EXPECT_EQ(5000u, (conn.GetOption(CM_OPT_TRANSPORT_SEND_BUF_LEN, &got), got));
}

// The fake transport answers every option with CM_ERROR_NOT_IMPLEMENTED, so CM_ERROR_INVALID_ARG
// shows that the connection refuses the null pointer itself before passing the option on.
TEST(CsConnTest, AnOptionWithoutItsValueIsRefused)
{
    // Options of the connection, one passed on and one nobody knows, with
    // and without a transport below.
    for (bool bTransport : {true, false}) {
        CsConnProbe conn(0, CCsConn::CLIENT_INSTANCE, CConnBase::STATUS_DATA_CAN_SEND);
        if (!bTransport)
            conn.Reset();
        // The casts give the list a single element type, which the loop needs to deduce it.
        for (DWORD code : {DWORD(CM_OPT_TRANSPORT_SEND_BUF_LEN), DWORD(CM_OPT_TRANSPORT_FIO_NREAD), DWORD(999)}) {
            SCOPED_TRACE(std::to_string(code) + (bTransport ? " with a transport" : " without"));
            EXPECT_EQ(CM_ERROR_INVALID_ARG, conn.SetOption(code, nullptr));
        }
    }
}

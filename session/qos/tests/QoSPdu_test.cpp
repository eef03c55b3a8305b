// QoS PDUs: what the byte-exact struct vectors (qos_pdu_struct.py) cannot
// show: decoding with the wrong class, empty and damaged blocks, PeekType,
// blocks without room, chained blocks and the assertion lines.
#include <gtest/gtest.h>

#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/tests/QoSTestKit.h"

namespace {

// A lost-packet request for 0x5A3C.
constexpr unsigned char kLostReq[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x5A, 0x3C};

// Presents an existing byte array as a filled block, so a test can decode literal bytes. The array
// is neither copied here nor handed over, and must outlive the wrapper.
class CWrapped
{
public:
    CWrapped(const void* p, size_t n)
        : m_Block(static_cast<DWORD>(n), static_cast<const char*>(p), CCmMessageBlock::DONT_DELETE,
                  static_cast<DWORD>(n))
    {
    }
    CCmMessageBlock m_Block;
};

TEST(QoSPduTest, DecodingWithTheWrongClassIsNotOkAndKeepsTheFields)
{
    TrvTraceDoubleClient trace;
    // Clearing first keeps trace lines from before this point out of the Contains check below.
    trace.Clear();
    CWrapped in(kLostReq, sizeof(kLostReq));
    // The flag starts as TRUE so that finding TRUE after the failed Decode shows that the field
    // was left alone.
    CQoSSnapShot snapshot(TRUE, 0, CQoSPduBase::QoS_SNAPSHOT);
    EXPECT_EQ(snapshot.Decode(in.m_Block), CM_ERROR_FAILURE);
    EXPECT_FALSE(snapshot.IsOK());
    EXPECT_EQ(snapshot.GetFlag(), TRUE);
    // The header has been read by now, yet GetType() answers 0 as long as the PDU is not OK. The
    // type byte it holds shows up only in the encoding below.
    EXPECT_EQ(snapshot.GetType(), 0);
    EXPECT_TRUE(trace.Contains("Assert failed: GetType() == QoS_SNAPSHOT"));

    // The header read stays, the field read none: encoded again it carries
    // the lost request's type before the snapshot's flag.
    CCmMessageBlock out(CQoSSnapShot::GetLength());
    ASSERT_EQ(snapshot.Encode(out), CM_OK);
    // The explicit length of 9 is needed because the literal contains zero bytes. It is made of
    // one type byte, four zero bytes and the flag as four bytes, high byte first.
    EXPECT_EQ(QoSBlockBytes(out), std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x01", 9));
}

TEST(QoSPduTest, ADecodedHeaderGivesTheTypeRead)
{
    CWrapped in(kLostReq, sizeof(kLostReq));
    // Type 9 is a deliberate mismatch: the QoS_LOST_REQ expected below can then only have come
    // from the block. The same holds for the id, which starts at 0.
    CQoSLostReq req(0, 0, 9);
    ASSERT_EQ(req.Decode(in.m_Block), CM_OK);
    EXPECT_EQ(req.GetType(), CQoSPduBase::QoS_LOST_REQ);
    EXPECT_EQ(req.GetID(), 0x5A3C);
}

TEST(QoSPduTest, EmptyBlockDecodesNotOkAndPeeksZero)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    // The 16 is capacity, not content: nothing has been written, so there is no type byte to peek.
    CCmMessageBlock empty(16);
    EXPECT_EQ(CQoSPduBase::PeekType(empty), 0);
    EXPECT_TRUE(trace.Contains("CQoSPduBase::PeekType failed to peek type"));
    EXPECT_EQ(empty.GetChainedLength(), 0u);

    CQoSLostReq req;
    EXPECT_EQ(req.Decode(empty), CM_ERROR_FAILURE);
    EXPECT_FALSE(req.IsOK());
    // As in the wrong-class test, a PDU that is not OK reports type 0, which is why the type
    // assertion is expected beside the m_bIsOK one.
    EXPECT_EQ(req.GetType(), 0);
    EXPECT_TRUE(trace.Contains("Assert failed: m_bIsOK"));
    EXPECT_TRUE(trace.Contains("Assert failed: GetType() == QoS_LOST_REQ"));
}

TEST(QoSPduTest, PeekTypeLeavesTheReadPosition)
{
    CWrapped in(kLostReq, sizeof(kLostReq));
    EXPECT_EQ(CQoSPduBase::PeekType(in.m_Block), CQoSPduBase::QoS_LOST_REQ);
    // The length still has to be all seven bytes after the peek; the Decode that follows brings it
    // down to 0.
    EXPECT_EQ(in.m_Block.GetChainedLength(), sizeof(kLostReq));
    CQoSLostReq req;
    ASSERT_EQ(req.Decode(in.m_Block), CM_OK);
    EXPECT_EQ(req.GetID(), 0x5A3C);
    EXPECT_EQ(req.GetType(), CQoSPduBase::QoS_LOST_REQ);
    EXPECT_EQ(req.GetReserve(), 0u);
    EXPECT_EQ(in.m_Block.GetChainedLength(), 0u);
}

TEST(QoSPduTest, DecodesAcrossAChain)
{
    // The probe of (3, 9, 12, 34000) split after its seventh byte.
    const unsigned char kHead[] = {0x05, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00};
    const unsigned char kTail[] = {0x00, 0x09, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x84, 0xD0};
    // The split falls inside the two-byte sequence number: its 0x00 ends the head and its 0x09
    // opens the tail, so Decode has to join one field across two blocks. The last four bytes are
    // the rate, 0x84D0 = 34000.
    CCmMessageBlock head(sizeof(kHead));
    head.Write(kHead, sizeof(kHead));
    CCmMessageBlock tail(sizeof(kTail));
    tail.Write(kTail, sizeof(kTail));
    head.Append(&tail);

    CQoSNetworkProbe probe;
    ASSERT_EQ(probe.Decode(head), CM_OK);
    EXPECT_EQ(probe.GetProbePacketType(), CQoSNetworkProbe::PROBE_RESULT);
    EXPECT_EQ(probe.GetSequence(), 9);
    EXPECT_EQ(probe.GetReceivedPacketNum(), 12);
    EXPECT_EQ(probe.GetReceiveRate(), 34000);
    EXPECT_EQ(head.GetChainedLength(), 0u);
}

TEST(QoSPduTest, EncodingIntoTooSmallABlockIsNotOk)
{
    struct Case
    {
        const char* name;
        CQoSPduBase* pdu;
        DWORD dwRoom;
    };
    CQoSLostReq lost(7);
    CQoSSnapShot snapshot(TRUE);
    CQoSNetworkProbe probe(2, 7, 100, 5000);
    CQoSAwareLog log(CQoSAwareLog::LOG_METRICS, 1, "rtt=50");
    // Each room is one byte short of the full encoding: 7 for lost, 9 for snapshot, 17 for probe
    // and 15 for the log with its six characters. A change to a PDU's layout means changing its
    // number here.
    const Case kCases[] = {
        {"lost", &lost, 6}, {"snapshot", &snapshot, 8}, {"probe", &probe, 16}, {"log", &log, 14}};
    for (const Case& c : kCases) {
        // The cases share the same assertion lines, so the name is what tells a reader which PDU
        // failed.
        SCOPED_TRACE(c.name);
        CCmMessageBlock mb(c.dwRoom);
        EXPECT_EQ(c.pdu->Encode(mb), CM_ERROR_FAILURE);
        EXPECT_FALSE(c.pdu->IsOK());
    }
}

TEST(QoSPduTest, AwareLogLimits)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    // LOG_MAX is no log type: asserted, and stored all the same.
    CQoSAwareLog bad(CQoSAwareLog::LOG_MAX, 1, "x");
    EXPECT_TRUE(trace.Contains("Assert failed: type<LOG_MAX"));
    EXPECT_EQ(bad.GetLogType(), 255);

    // A text length of 0xFFFF marks a corrupt string.
    const unsigned char kCorrupt[] = {0x06, 0, 0, 0, 0, 0x01, 0x01, 0xFF, 0xFF, 'a'};
    // After the five header bytes come the log type, the version and the two length bytes. The
    // single 'a' behind them must not end up as text.
    CWrapped in(kCorrupt, sizeof(kCorrupt));
    CQoSAwareLog log;
    EXPECT_EQ(log.Decode(in.m_Block), CM_ERROR_FAILURE);
    EXPECT_TRUE(log.GetLog().empty());

    // A decoded empty text replaces the text held before.
    const unsigned char kEmpty[] = {0x06, 0, 0, 0, 0, 0x00, 0x02, 0x00, 0x00};
    // The object starts with other text and another version, so the checks below can tell decoded
    // values from leftovers.
    CQoSAwareLog reused(CQoSAwareLog::LOG_CHARACTER, 1, "old text");
    CWrapped empty(kEmpty, sizeof(kEmpty));
    ASSERT_EQ(reused.Decode(empty.m_Block), CM_OK);
    EXPECT_TRUE(reused.GetLog().empty());
    EXPECT_EQ(reused.GetStatVer(), 2);
    // Five header bytes, type, version and a two-byte length add up to 9; the eight characters of
    // the old text would have made it 17.
    EXPECT_EQ(reused.GetLength(), 9u);
}

TEST(QoSPduTest, FreshGettersAssertUntilEncodedOrDecoded)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    // The level is readable straight after construction, but the type reads 0 until a successful
    // Encode or Decode marks the PDU as OK.
    CQoSWIFIEng wifi(3);
    EXPECT_EQ(wifi.GetLevel(), 3);
    EXPECT_EQ(wifi.GetType(), 0);
    EXPECT_TRUE(trace.Contains("Assert failed: m_bIsOK"));
    CCmMessageBlock mb(CQoSWIFIEng::GetLength());
    ASSERT_EQ(wifi.Encode(mb), CM_OK);
    EXPECT_EQ(wifi.GetType(), CQoSPduBase::QoS_WIFI_ENG);
}

}  // namespace

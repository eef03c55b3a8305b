// Send buffer: room accounting, numbering and its restart, the encoded bytes
// of the packet going out, acknowledgements (matching, not matching, the
// peer's restarted numbering) and resending after a reconnection.
#include <gtest/gtest.h>

#include <string>

#include "session/transport/CsSendBuf.h"
#include "toolkit/CmMessageBlock.h"

namespace {

const unsigned char kSendBufIv[CS_PDU_IV_LEN] = {};

class CsSendBufProbe : public CCsSendBuf
{
public:
    explicit CsSendBufProbe(DWORD dwMax) : CCsSendBuf(dwMax) {}
    void SetNextSeq(DWORD dwSeq) { m_dwPDUStartSeq = dwSeq; }
    DWORD NextSeq() const { return m_dwPDUStartSeq; }
    CCsPduSendItem* Front() const { return m_listPDU.empty() ? nullptr : m_listPDU.front(); }
    CCsPduSendItem* Back() const { return m_listPDU.empty() ? nullptr : m_listPDU.back(); }
};

DWORD AddBytes(CCsSendBuf& buf, DWORD len, BOOL needAck = TRUE, char fill = 'd')
{
    std::string data(len, fill);
    CCmMessageBlock mb(len + 1);
    mb.Write(data.data(), len);
    AES_KEY key{};
    DWORD taken = buf.AddDataPDU(&mb, needAck, key, 0, kSendBufIv, CS_PDU_IV_LEN);
    EXPECT_EQ(taken ? 0u : len, mb.GetChainedLength()); // consumed only when taken
    return taken;
}

// Takes the waiting bytes as a transport would and reports them sent.
std::string SendOne(CCsSendBuf& buf)
{
    CCmMessageBlock* pmb = nullptr;
    buf.GetData(pmb);
    if (!pmb)
        return std::string();
    std::string out = pmb->FlattenChained();
    pmb->AdvanceChainedReadPtr(pmb->GetChainedLength());
    buf.DataSentLen(static_cast<DWORD>(out.size()));
    return out;
}

} // namespace

TEST(CsSendBufTest, RoomLimit)
{
    CCsSendBuf buf(1000);
    EXPECT_EQ(0u, AddBytes(buf, 992));
    EXPECT_EQ(991u, AddBytes(buf, 991));
    EXPECT_EQ(1000u, buf.GetRoomsUsed());
    EXPECT_EQ(0u, AddBytes(buf, 0));
    EXPECT_EQ(0u, buf.AddKeepAlivePDU());
    // A disconnect goes in without a room check.
    EXPECT_EQ(3u, buf.AddDisconnPDU(7));
    SendOne(buf);
    SendOne(buf);
    buf.ClearAllSent();
    EXPECT_EQ(0u, buf.GetRoomsUsed());
    EXPECT_EQ(991u, AddBytes(buf, 991));
}

TEST(CsSendBufTest, RefusesAMissingOrShortIvOrNoData)
{
    struct Case
    {
        const char* name;
        bool data;
        const unsigned char* iv;
        DWORD ivLen;
    };
    const Case cases[] = {
        {"no IV", true, nullptr, CS_PDU_IV_LEN},
        {"IV one byte short", true, kSendBufIv, CS_PDU_IV_LEN - 1},
        {"no data", false, kSendBufIv, CS_PDU_IV_LEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsSendBufProbe buf(1000);
        ASSERT_EQ(5u, AddBytes(buf, 5));
        const DWORD used = buf.GetRoomsUsed();
        const DWORD next = buf.NextSeq();
        CCmMessageBlock mb(4);
        mb.Write("abcd", 4);
        AES_KEY key{};
        EXPECT_EQ(0u, buf.AddDataPDU(c.data ? &mb : nullptr, TRUE, key, 0, c.iv, c.ivLen));
        EXPECT_EQ(4u, mb.GetChainedLength());
        EXPECT_EQ(used, buf.GetRoomsUsed());
        EXPECT_EQ(next, buf.NextSeq());
        EXPECT_EQ(buf.Front(), buf.Back()); // only the first packet is queued
    }
}

TEST(CsSendBufTest, NumberingEncodingAndAcks)
{
    CsSendBufProbe buf(100000);
    buf.SetSeq4ACK(0x42);
    ASSERT_EQ(100u, AddBytes(buf, 100));
    EXPECT_EQ(1u, buf.Front()->GetSeqStart());
    EXPECT_EQ(109u, buf.Front()->GetSeqEnd());
    EXPECT_EQ(110u, buf.NextSeq());

    // Still the cursor: an ACK covering it frees nothing.
    EXPECT_EQ(0, buf.DoACK(109));
    EXPECT_EQ(1u, buf.GetPDUCount());

    // The ACK field carries the receive count of the moment it goes out.
    buf.SetSeq4ACK(0x43);
    ASSERT_EQ(10u, AddBytes(buf, 10));
    std::string first = SendOne(buf);
    EXPECT_EQ(std::string("\x06\x00\x00\x00\x42\x00\x00\x00\x64", 9) + std::string(100, 'd'), first);
    std::string second = SendOne(buf);
    EXPECT_EQ(std::string("\x06\x00\x00\x00\x43\x00\x00\x00\x0a", 9) + std::string(10, 'd'), second);

    EXPECT_EQ(-1, buf.DoACK(50)); // inside a range
    EXPECT_EQ(0, buf.DoACK(0));   // just before the first
    EXPECT_EQ(2u, buf.GetPDUCount());
    EXPECT_EQ(0, buf.DoACK(109));
    EXPECT_EQ(109u, buf.GetSeqACKed());
    EXPECT_EQ(1u, buf.GetPDUCount());
    EXPECT_EQ(19u, buf.GetRoomsUsed());
    EXPECT_EQ(0, buf.DoACK(128));
    EXPECT_EQ(-2, buf.DoACK(128));
}

TEST(CsSendBufTest, KeepAliveOnlyWhenIdle)
{
    CCsSendBuf buf(100);
    buf.SetSeq4ACK(9);
    ASSERT_EQ(10u, AddBytes(buf, 10));
    EXPECT_EQ(0u, buf.AddKeepAlivePDU());
    SendOne(buf);
    EXPECT_EQ(5u, buf.AddKeepAlivePDU());
    EXPECT_EQ(std::string("\x04\x00\x00\x00\x09", 5), SendOne(buf));
    // Any ACK reaching it frees the keep-alive too.
    EXPECT_EQ(0, buf.DoACK(19));
    EXPECT_EQ(0u, buf.GetPDUCount());
    EXPECT_EQ(0u, buf.GetRoomsUsed());
}

TEST(CsSendBufTest, NumberingRestartsBelowTheLimit)
{
    CsSendBufProbe buf(100000);
    buf.SetNextSeq(0xFFF00000u - 100);
    ASSERT_EQ(191u, AddBytes(buf, 191));
    EXPECT_EQ(CS_PDU_TYPE_DATA_START, buf.Front()->GetType());
    EXPECT_EQ(1u, buf.Front()->GetSeqStart());
    EXPECT_EQ(200u, buf.Front()->GetSeqEnd());
    EXPECT_EQ(std::string("\x05", 1), SendOne(buf).substr(0, 1));
}

TEST(CsSendBufTest, LowerAckRewindsOnlyOverARestart)
{
    // Old numbering: two packets, then one that opens a new range, then one more.
    const DWORD limit = 0xFFF00000u;
    CsSendBufProbe buf(100000);
    buf.SetNextSeq(limit - 300);
    ASSERT_EQ(91u, AddBytes(buf, 91)); // limit-300 .. limit-201
    ASSERT_EQ(91u, AddBytes(buf, 91)); // limit-200 .. limit-101
    ASSERT_EQ(192u, AddBytes(buf, 192));
    ASSERT_EQ(CS_PDU_TYPE_DATA_START, buf.Back()->GetType());
    EXPECT_EQ(201u, buf.Back()->GetSeqEnd());
    ASSERT_EQ(50u, AddBytes(buf, 50)); // 202 .. 260
    for (int i = 0; i < 4; ++i)
        SendOne(buf);
    ASSERT_EQ(0, buf.DoACK(limit - 201));
    EXPECT_EQ(3u, buf.GetPDUCount());
    // The peer counts from 1 again: what came before the restart arrived.
    EXPECT_EQ(0, buf.DoACK(201));
    EXPECT_EQ(1u, buf.GetPDUCount());
    EXPECT_EQ(201u, buf.GetSeqACKed());
    EXPECT_EQ(59u, buf.GetRoomsUsed());

    // A lower ACK with no restart queued frees nothing.
    CsSendBufProbe plain(100000);
    ASSERT_EQ(100u, AddBytes(plain, 100));
    ASSERT_EQ(100u, AddBytes(plain, 100));
    SendOne(plain);
    SendOne(plain);
    ASSERT_EQ(0, plain.DoACK(109));
    EXPECT_EQ(0, plain.DoACK(109)); // the same again: exactly before the next
    EXPECT_EQ(-1, plain.DoACK(5));
    EXPECT_EQ(1u, plain.GetPDUCount());
    EXPECT_EQ(109u, plain.GetRoomsUsed());
}

TEST(CsSendBufTest, ReconnectResendsWhatIsStillQueued)
{
    CCsSendBuf buf(100000);
    ASSERT_EQ(100u, AddBytes(buf, 100, TRUE, 'a'));
    ASSERT_EQ(100u, AddBytes(buf, 100, TRUE, 'b'));
    ASSERT_EQ(100u, AddBytes(buf, 100, TRUE, 'c'));
    SendOne(buf);
    SendOne(buf); // 'c' is the cursor, half taken
    CCmMessageBlock* pmb = nullptr;
    buf.GetData(pmb);
    pmb->AdvanceChainedReadPtr(20);

    EXPECT_EQ(-1, buf.DoReconnACK(50));
    EXPECT_EQ(3u, buf.GetPDUCount());
    buf.SetSeq4ACK(77);
    EXPECT_EQ(0, buf.DoReconnACK(109));
    EXPECT_EQ(2u, buf.GetPDUCount());
    std::string again = SendOne(buf);
    EXPECT_EQ(std::string("\x06\x00\x00\x00\x4d", 5), again.substr(0, 5));
    EXPECT_EQ(std::string(100, 'b'), again.substr(9));
    EXPECT_EQ(std::string(100, 'c'), SendOne(buf).substr(9));
    EXPECT_EQ(std::string(), SendOne(buf));

    CCsSendBuf empty(100);
    EXPECT_EQ(0, empty.DoReconnACK(5));
    CCmMessageBlock* none = nullptr;
    EXPECT_EQ(15, empty.GetData(none));
    EXPECT_EQ(nullptr, none);
}

TEST(CsSendBufTest, ResetAndDestruction)
{
    auto* buf = new CCsSendBuf(1000);
    AddBytes(*buf, 10);
    AddBytes(*buf, 10);
    buf->AddDisconnPDU(1);
    buf->SetMaxBufLen(0);
    EXPECT_EQ(0u, buf->GetPDUCount());
    EXPECT_EQ(0u, buf->GetRoomsUsed());
    buf->SetMaxBufLen(1000);
    AddBytes(*buf, 10);
    AddBytes(*buf, 10);
    AddBytes(*buf, 10);
    delete buf; // frees the three (the sanitizer checks for leaks)
}

// The transport-facing half of the HTTP channels: buffering what the
// transport cannot take, the limit on waiting bytes, failures of the transport
// reported to the sender, bytes after a response passed on raw, disconnection
// and the options the base keeps itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/http/CmChannelHttpBase.h"
#include "session/http/CmHttpAtom.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThreadManager.h"

namespace {

// Runs a channel derived from CCmChannelHttpBase between two doubles on the test's stack, with no
// real connection. Bytes going down pass from Send through SendData_i to CBaseTransport::SendData,
// which adds what it takes to m_strSent; bytes coming up enter at the channel's OnReceive, pass
// ParserHttpProtocol_t and end as text in CBaseSink::m_Events. The tests steer this path by
// setting m_nTake, m_nFail, m_nHead and m_nResult between calls. Attach must come first, since
// sending without a transport is refused.
CCmMessageBlock* BaseBlock(const std::string& aText)
{
    auto* pMb = new CCmMessageBlock(static_cast<DWORD>(aText.size()));
    pMb->Write(aText.data(), static_cast<DWORD>(aText.size()));
    return pMb;
}

// Stands below the channel: takes at most m_nTake bytes per send, or fails.
class CBaseTransport : public ICmTransport
{
public:
    // Only counts and never deletes, as the doubles live on the stack. The count shows whether the
    // channel has let go of its transport.
    DWORD AddReference() override { return ++m_nRefs; }
    DWORD ReleaseReference() override { return --m_nRefs; }
    CmResult OpenWithSink(ICmTransportSink* aSink) override
    {
        m_pSink = aSink;
        return CM_OK;
    }
    ICmTransportSink* GetSink() override { return m_pSink; }
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter*) override
    {
        // Fails before the block is touched, so neither the read pointer nor m_strSent moves.
        if (m_nFail != CM_OK)
            return m_nFail;
        const DWORD have = aData.GetChainedLength();
        const DWORD take = have < m_nTake ? have : m_nTake;
        // Copied before the read pointer advances; afterwards the taken bytes would be missing
        // from the text. With "abcdef" and m_nTake 3, "abc" is recorded, "def" stays in the block
        // and the result is CM_ERROR_PARTIAL_DATA.
        const std::string text = aData.FlattenChained();
        m_strSent += text.substr(0, take);
        aData.AdvanceChainedReadPtr(take);
        return take == have ? CM_OK : CM_ERROR_PARTIAL_DATA;
    }
    CmResult SetOption(DWORD, void*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult GetOption(DWORD, void*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult Disconnect(CmResult aReason) override
    {
        m_Disconnects.push_back(aReason);
        return CM_OK;
    }

    DWORD m_nRefs = 0;
    DWORD m_nTake = 1000000;
    CmResult m_nFail = CM_OK;
    std::string m_strSent;
    std::vector<CmResult> m_Disconnects;
    ICmTransportSink* m_pSink = nullptr;
};

class CBaseSink : public ICmTransportSink
{
public:
    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter*) override
    {
        m_Events.push_back("receive:" + aData.FlattenChained());
        // Kept so that a test can tell whether the channel passed its own identity upwards or that
        // of the transport below it.
        m_pLastId = aTrptId;
    }
    void OnSend(ICmTransport* aTrptId, CCmTransportParameter*) override
    {
        m_Events.push_back("send");
        m_pLastId = aTrptId;
    }
    void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) override
    {
        m_Events.push_back("disconnect:" + std::to_string(aReason));
        m_pLastId = aTrptId;
    }
    std::vector<std::string> m_Events;
    ICmTransport* m_pLastId = nullptr;
};

// A channel whose "response" is its first m_nHead bytes, answered with m_nResult.
class CBaseChannel : public CCmChannelHttpBase
{
public:
    explicit CBaseChannel(ICmTransport* aSelf) : CCmChannelHttpBase(aSelf) {}
    CmResult ParserHttpProtocol_t(CCmMessageBlock& aData) override
    {
        // Whatever is left unread in the block after this is what the base may hand on: of
        // "HEADtunnel" with m_nHead 4, "tunnel" remains.
        aData.AdvanceChainedReadPtr(m_nHead);
        return m_nResult;
    }
    void Attach(ICmTransport* aTransport, ICmTransportSink* aSink)
    {
        // Makes the channel the transport's sink, then gives the channel both neighbours directly,
        // without any connecting. A null aSink is allowed and leaves nobody to tell.
        aTransport->OpenWithSink(this);
        m_pTransport = aTransport;
        m_pSink = aSink;
    }
    ICmTransport* Held() { return m_pTransport.Get(); }
    CCmHttpRequestHead& Request() { return m_RequestHeader; }

    DWORD m_nHead = 0;
    CmResult m_nResult = CM_OK;
};

class CmChannelHttpBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCmThreadManager::CleanupOnlyOne();
        ASSERT_NE(CCmThreadManager::Instance(), nullptr);
    }
    void TearDown() override { CCmThreadManager::CleanupOnlyOne(); }

    CmResult Send(CBaseChannel& aChannel, const std::string& aText)
    {
        CCmMessageBlock* pMb = BaseBlock(aText);
        const CmResult rv = aChannel.SendData_i(*pMb);
        // The block is gone as soon as the call returns, so bytes the channel holds back must not
        // depend on it. The waiting-bytes test sends such bytes in later calls.
        delete pMb;
        return rv;
    }

    // Lends its address as the channel's identity. No transport object lives there, so Self() may
    // be compared but not called through.
    int m_nSelf = 0;
    ICmTransport* Self() { return reinterpret_cast<ICmTransport*>(&m_nSelf); }
};

} // namespace

TEST_F(CmChannelHttpBaseTest, WaitingBytesGoOutOnSendAndTheLimitRefusesMore)
{
    CBaseTransport transport;
    CBaseSink sink;
    CBaseChannel channel(Self());
    EXPECT_EQ(Send(channel, "x"), CM_ERROR_NOT_INITIALIZED);
    channel.Attach(&transport, &sink);

    transport.m_nTake = 3;
    // Succeeds although only half went out: the transport took "abc" and "def" waits in the
    // channel.
    EXPECT_EQ(Send(channel, "abcdef"), CM_OK);
    EXPECT_EQ(transport.m_strSent, "abc");
    // Appended while bytes wait; the transport takes what it can meanwhile.
    EXPECT_EQ(Send(channel, "gh"), CM_OK);
    // Order is kept: the three bytes taken this time are the older "def", and "gh" is now what
    // waits.
    EXPECT_EQ(transport.m_strSent, "abcdef");

    DWORD limit = 0;
    EXPECT_EQ(channel.SetOption_i(CM_OPT_TRANSPORT_SEND_BUF_LEN, &limit), CM_OK);
    // With "gh" waiting and a limit of zero there is no room for more. The refused "ij" is not
    // kept either, as the next flush ends at "h".
    EXPECT_EQ(Send(channel, "ij"), CM_ERROR_PARTIAL_DATA);

    transport.m_nTake = 100;
    // The transport's signal that it can take more: the channel empties its waiting bytes, then
    // passes one "send" to its sink under its own identity.
    channel.OnSend(&transport);
    EXPECT_EQ(transport.m_strSent, "abcdefgh");
    EXPECT_EQ(sink.m_Events, (std::vector<std::string>{"send"}));
    EXPECT_EQ(sink.m_pLastId, Self());
    // The limit is still zero, but it counts waiting bytes only: nothing waits now and the
    // transport takes both bytes at once.
    EXPECT_EQ(Send(channel, "ij"), CM_OK);
    EXPECT_EQ(transport.m_strSent, "abcdefghij");

    // A transport that refuses outright is reported, and nothing waits.
    transport.m_nFail = CM_ERROR_NOT_INITIALIZED;
    EXPECT_EQ(Send(channel, "kl"), CM_ERROR_NOT_INITIALIZED);
    transport.m_nFail = CM_OK;
    channel.OnSend(&transport);
    EXPECT_EQ(transport.m_strSent, "abcdefghij");
    channel.Close_t(CM_OK);
}

TEST_F(CmChannelHttpBaseTest, ReceivedBytesAfterTheResponseReachTheSinkRaw)
{
    // Each row gives the bytes the parser consumes, its result, the events expected and whether
    // the channel drops its transport. A fully consumed block brings no empty "receive", an
    // incomplete response stays silent although ten bytes are unread, and another error closes the
    // channel with that error as the reason.
    const struct
    {
        DWORD head;
        CmResult result;
        std::vector<std::string> events;
        bool closed;
    } cases[] = {
        {4, CM_OK, {"receive:tunnel"}, false},
        {10, CM_OK, {}, false},
        {0, CM_ERROR_PARTIAL_DATA, {}, false},
        {0, 20008, {"disconnect:20008"}, true},
    };
    for (const auto& c : cases) {
        CBaseTransport transport;
        CBaseSink sink;
        CBaseChannel channel(Self());
        channel.Attach(&transport, &sink);
        channel.m_nHead = c.head;
        channel.m_nResult = c.result;
        CCmMessageBlock* pMb = BaseBlock("HEADtunnel");
        channel.OnReceive(*pMb, &transport);
        delete pMb;
        EXPECT_EQ(sink.m_Events, c.events) << c.result;
        EXPECT_EQ(channel.Held() == nullptr, c.closed);
        EXPECT_EQ(transport.m_Disconnects.size(), c.closed ? 1u : 0u);
        // Comes after the checks, so that nothing closing does to the transport enters the counts
        // above.
        channel.Close_t(CM_OK);
    }
}

TEST_F(CmChannelHttpBaseTest, DisconnectionAndOptions)
{
    CBaseTransport transport;
    CBaseSink sink;
    CBaseChannel channel(Self());
    DWORD value = 0;
    EXPECT_EQ(channel.GetOption_i(CM_OPT_TRANSPORT_TRAN_TYPE, &value), CM_OK);
    EXPECT_EQ(value, 48u);
    EXPECT_EQ(channel.GetOption_i(CM_OPT_TRANSPORT_SEND_BUF_LEN, &value), CM_OK);
    EXPECT_EQ(value, 1048576u);
    // No transport is attached yet, and this option is not one the base answers itself, so there
    // is nobody to ask.
    EXPECT_EQ(channel.GetOption_i(CM_OPT_TRANSPORT_FD, &value), CM_ERROR_NULL_POINTER);
    EXPECT_EQ(channel.SetOption_i(CM_OPT_TRANSPORT_FD, &value), CM_ERROR_NULL_POINTER);

    CCmMessageBlock* pBody = BaseBlock("0123456789");
    // The length is taken from the block, ten bytes here, and written to the head as text.
    EXPECT_EQ(channel.SetContentLength_i(channel.Request(), pBody), CM_OK);
    CCmString length;
    EXPECT_TRUE(channel.Request().GetHeader(CCmHttpAtomList::Content_Length, length));
    EXPECT_EQ(length, "10");
    value = TRUE;
    EXPECT_EQ(channel.SetOption_i(CM_OPT_HTTP_HEAD_NO_CONTENT_LENGTH, &value), CM_OK);
    // With the option on, a null body neither removes the header nor sets it to zero: the earlier
    // "10" stays.
    EXPECT_EQ(channel.SetContentLength_i(channel.Request(), nullptr), CM_OK);
    EXPECT_TRUE(channel.Request().GetHeader(CCmHttpAtomList::Content_Length, length));
    EXPECT_EQ(length, "10");
    delete pBody;

    channel.Attach(&transport, &sink);
    // A loss reported from below goes both ways: the sink hears the reason, the transport is
    // disconnected with the same one, and the channel's reference is given up, which brings the
    // count back to 0.
    channel.OnDisconnect(20007, &transport);
    EXPECT_EQ(sink.m_Events, (std::vector<std::string>{"disconnect:20007"}));
    EXPECT_EQ(transport.m_Disconnects, (std::vector<CmResult>{20007}));
    EXPECT_EQ(transport.m_nRefs, 0u);

    // Without a sink nobody is told.
    CBaseTransport second;
    channel.Attach(&second, nullptr);
    channel.OnDisconnect(20007, &second);
    // Still the single event from the first transport, while the second one was disconnected all
    // the same.
    EXPECT_EQ(sink.m_Events.size(), 1u);
    EXPECT_EQ(second.m_Disconnects.size(), 1u);
}

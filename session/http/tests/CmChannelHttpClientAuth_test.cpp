// The client channel's answer to a 401 of nginx's auth_basic: credentials
// from the host, refused ones asked again at most three times, a cancel, and
// what the server's error log and our trace show of the password.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/CmHttpUrl.h"
#include "session/http/tests/CmChannelEventSink.h"
#include "session/http/tests/CmHttpTestPeers.h"
#include "session/transport/tests/CmTransportTestUtil.h"

namespace {

// Fetches files from a local nginx through a real client channel and judges the outcome by the
// sink's events, the server's error log and the trace. Fetch does the work for each test: it
// stores the host's answer in the shared credentials object, opens the channel on the network
// thread, waits on the test's thread and then takes the channel down. The credentials must be
// stored before the channel opens, because the 401 is answered from them without a further call
// from the test.
size_t CountOf(const std::string& aText, const std::string& aWhat)
{
    size_t n = 0;
    for (size_t pos = aText.find(aWhat); pos != std::string::npos; pos = aText.find(aWhat, pos + 1))
        ++n;
    return n;
}

class CmChannelHttpClientAuthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Nginx.Put("open.bin", "public");
        std::filesystem::create_directories(m_Nginx.Root() + "/private");
        m_Nginx.Put("private/data.bin", "the vault");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // nginx starts. The {PLAIN} prefix tells nginx that the password is stored as it is.
        std::ofstream(m_Nginx.Dir() + "/htpasswd") << "alice:{PLAIN}s3cret-pw\n";
        ASSERT_TRUE(m_Nginx.Start("    location /private/ { auth_basic \"vault\"; auth_basic_user_file " +
                                  m_Nginx.Dir() + "/htpasswd; }\n"));
        // The host answers without being asked: no observer registered.
        CCmHttpAuthInfoGetterByUpperLayer::Instance()->RegisterNotifaction(nullptr);
    }

    // Opens a channel for aName with the host's answer set to aUser and
    // aPassword, and waits for its end or for its body.
    std::vector<std::string> Fetch(const std::string& aName, const std::string& aUser, const std::string& aPassword,
                                   const std::string& aBody)
    {
        // The object is shared by the whole process, so every fetch overwrites what the one before
        // left there.
        CCmHttpAuthInfoGetterByUpperLayer::Instance()->SetUserNameAndPassword(aUser, aPassword, FALSE);
        CChannelEventSink sink;
        CCmChannelHttpClient* pChannel = nullptr;
        OnNetwork([&] {
            auto* pUrl = new CCmHttpUrl;
            pUrl->AddReference();
            EXPECT_TRUE(pUrl->Init(CCmString(m_Nginx.Url(aName))));
            pChannel = new CCmChannelHttpClient(pUrl, DWORD(0));
            pChannel->AddReference();
            pUrl->ReleaseReference();
            sink.m_pChannel = pChannel;
            EXPECT_EQ(pChannel->AsyncOpen(&sink), CM_OK);
        });
        CmTestWaitUntil([&] {
            const auto events = sink.Events();
            // Tests that expect no body pass an empty one; their wait ends through m_bDone when
            // the channel disconnects.
            return sink.m_bDone.load() || (!events.empty() && events.back() == "receive " + aBody);
        });
        OnNetwork([&] {
            // Read before the channel is released, on the thread that runs it. Without a record
            // the user name stays empty, which is what the failure tests check.
            if (CCmHttpProxyInfo* pRecord = pChannel->GetWwwAuthInfo())
                m_strRecordUser = pRecord->GetUserName();
            pChannel->Disconnect(CM_OK);
            pChannel->ReleaseReference();
        });
        // The sink is a local, so the network thread is flushed after the channel's release and
        // before the sink goes out of scope.
        FlushNetwork();
        return sink.Events();
    }

    CmTestNginx m_Nginx;
    std::string m_strRecordUser;
};

TEST_F(CmChannelHttpClientAuthTest, RightCredentialsOpenTheDoorOnANewConnection)
{
    TrvTraceDoubleClient trace;
    const auto events = Fetch("private/data.bin", "alice", "s3cret-pw", "the vault");
    // The first connect met the 401 and the second carried the credentials. The 401's own page
    // does not reach the sink.
    EXPECT_EQ(events, (std::vector<std::string>{"connect 0", "connect 0", "receive the vault"}));
    EXPECT_EQ(m_strRecordUser, "alice");
    // Shows that the header was traced at all; without this, the two checks for missing text would
    // also pass on an empty trace.
    EXPECT_TRUE(trace.Contains("Authorization: ****"));
    EXPECT_FALSE(trace.Contains("s3cret-pw"));
    EXPECT_FALSE(trace.Contains("YWxpY2U6czNjcmV0LXB3"));
    EXPECT_EQ(m_Nginx.ErrorLog().find("s3cret-pw"), std::string::npos);
}

TEST_F(CmChannelHttpClientAuthTest, WrongCredentialsAreAskedForThreeTimesThenTheChannelEnds)
{
    const auto events = Fetch("private/data.bin", "alice", "wrong-pw", "");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "disconnect 20019");
    // One connection without credentials plus three with them. The log counts only 3, since a
    // request without a password cannot mismatch.
    EXPECT_EQ(std::count(events.begin(), events.end(), "connect 0"), 4);
    // Three requests, each with the wrong password once; never a fourth.
    EXPECT_EQ(CountOf(m_Nginx.ErrorLog(), "password mismatch"), 3u);
    EXPECT_EQ(m_Nginx.ErrorLog().find("wrong-pw"), std::string::npos);
    EXPECT_TRUE(m_strRecordUser.empty());
}

TEST_F(CmChannelHttpClientAuthTest, ACancelEndsTheChannelAndEmptiesTheRecord)
{
    // An empty name and password count as the host's cancel: the channel ends after its first
    // connection and no password is sent.
    const auto events = Fetch("private/data.bin", "", "", "");
    EXPECT_EQ(events, (std::vector<std::string>{"connect 0", "disconnect 20020"}));
    EXPECT_TRUE(m_strRecordUser.empty());
    EXPECT_EQ(CountOf(m_Nginx.ErrorLog(), "password mismatch"), 0u);
}

TEST_F(CmChannelHttpClientAuthTest, AnOpenFileNeedsNoCredentials)
{
    // The same empty answer does no harm here: the server asks for nothing, so the body arrives on
    // the first connection.
    const auto events = Fetch("open.bin", "", "", "public");
    EXPECT_EQ(events, (std::vector<std::string>{"connect 0", "receive public"}));
}

} // namespace

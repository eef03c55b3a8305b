// Responses of real servers, captured by curl as they came over the wire and
// fed to the response parser whole, byte by byte and at random splits: the
// body must equal what curl decoded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/http/tests/CmHttpFeed.h"
#include "session/http/tests/CmHttpTestPeers.h"

namespace {

void ExpectBodyInEveryCut(const CmTestCurlCapture& aCapture, const char* aCoding)
{
    ASSERT_FALSE(aCapture.strRaw.empty());
    ASSERT_FALSE(aCapture.strBody.empty());
    ASSERT_NE(aCapture.strRaw.find(aCoding), std::string::npos) << aCapture.strRaw.substr(0, 400);
    const size_t n = aCapture.strRaw.size();
    std::vector<std::pair<std::string, CmHttpCuts>> feeds = {
        {"whole", CmHttpWhole(n)},
        {"byte by byte", CmHttpByteByByte(n)},
        {"1460-byte blocks", CmHttpBlocksOf(n, 1460)},
    };
    for (unsigned seed = 1; seed <= 4; ++seed)
        feeds.push_back({"random splits, seed " + std::to_string(seed), CmHttpRandomCuts(n, seed)});
    for (const auto& feed : feeds) {
        SCOPED_TRACE(feed.first);
        CCmHttpResponseHead head;
        const CmHttpFeedResult out = CmHttpFeed(aCapture.strRaw, feed.second, FALSE, &head);
        EXPECT_EQ(out.nResult, CM_OK);
        EXPECT_TRUE(out.bFinished);
        EXPECT_EQ(head.GetStatus(), 200);
        EXPECT_EQ(out.nDeliveries, 1);
        EXPECT_TRUE(out.strBody == aCapture.strBody)
            << "body of " << out.strBody.size() << " bytes, curl decoded " << aCapture.strBody.size();
        EXPECT_EQ(out.strLeftover, "");
    }
}

}  // namespace

// nginx serving a text file (sent gzip-compressed and chunked to a client
// that accepts gzip) and a binary file (sent with its length).
class CmHttpNginxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; m_strText.size() < 60000; ++i)
            m_strText += "line " + std::to_string(i * 7919 % 100003) + " of the served text\n";
        for (int i = 0; i < 30000; ++i)
            m_strBinary += static_cast<char>((i * 131) & 0xFF);
        m_Nginx.Put("text.txt", m_strText);
        m_Nginx.Put("data.bin", m_strBinary);
        ASSERT_TRUE(m_Nginx.Start());
    }

    std::string m_strText;
    std::string m_strBinary;
    CmTestNginx m_Nginx;
};

TEST_F(CmHttpNginxTest, GzipChunked)
{
    const CmTestCurlCapture capture = CmTestCurl(m_Nginx.Url("text.txt"), "-H 'Accept-Encoding: gzip'");
    ExpectBodyInEveryCut(capture, "Transfer-Encoding: chunked\r\n");
    // What curl decoded is the compressed text.
    EXPECT_EQ(capture.strBody.substr(0, 2), "\x1f\x8b");
}

TEST_F(CmHttpNginxTest, ContentLength)
{
    const CmTestCurlCapture capture = CmTestCurl(m_Nginx.Url("data.bin"));
    ExpectBodyInEveryCut(capture, "Content-Length: 30000\r\n");
    EXPECT_TRUE(capture.strBody == m_strBinary);
}

class CmHttpPythonServerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Server.Start()); }

    CmTestChunkedServer m_Server;
};

TEST_F(CmHttpPythonServerTest, StreamedChunked)
{
    const CmTestCurlCapture capture = CmTestCurl(m_Server.Url("/chunked"));
    ExpectBodyInEveryCut(capture, "Transfer-Encoding: chunked\r\n");
    EXPECT_EQ(capture.strBody.size(), 25603u);
    // The trailer is in the raw response, not in the body.
    EXPECT_NE(capture.strRaw.find("X-Checksum: none"), std::string::npos);
}

TEST_F(CmHttpPythonServerTest, ContentLength)
{
    const CmTestCurlCapture capture = CmTestCurl(m_Server.Url("/length"));
    ExpectBodyInEveryCut(capture, "Content-Length: 25603\r\n");
    EXPECT_EQ(capture.strBody.substr(capture.strBody.size() - 3), "end");
}

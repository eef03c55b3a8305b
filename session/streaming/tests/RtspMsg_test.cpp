// The RTSP message model: building and encoding requests and responses,
// reading header values of parsed messages, the request and status lines.
#include <gtest/gtest.h>

#include <string>

#include "session/streaming/RtspMsg.h"
#include "session/streaming/RtspMsgParser.h"

namespace {

// Parses a whole message in one call; the holder keeps the caller's reference.
CCmComAutoPtr<RtspMsg> ParseWhole(const std::string& aText)
{
    RtspMsg* pMsg = nullptr;
    DWORD used = 0;
    // Neither the result nor the used count reaches the caller, so a test that needs a complete
    // message has to check the completion flag.
    RtspMsgParser::PreParse(aText.data(), static_cast<DWORD>(aText.size()), used, nullptr, pMsg);
    CCmComAutoPtr<RtspMsg> holder;
    holder.ParaOut() = pMsg;
    return holder;
}

} // namespace

TEST(RtspMsgModel, RequestsEncodeTheirLinesOnce)
{
    // The constructor writes the CSeq and Session lines. Host and path go into the request line
    // separately, with the "/" between them added by the message.
    RtspPlayMsg play(5, "42");
    play.SetHost("h:554");
    play.SetFilePath("a");
    const std::string kPlay = "PLAY rtsp://h:554/a RTSP/1.0\r\nCSeq: 5\r\nSession: 42\r\n\r\n";
    EXPECT_EQ(kPlay, play.Encode());
    // Each call adds the empty line again: a message is encoded once.
    EXPECT_EQ(kPlay + "\r\n", play.Encode());
    EXPECT_FALSE(play.HasBody());

    RtspOptionsMsg options(1);
    options.SetHost("*");
    EXPECT_EQ("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n", options.Encode());

    // CSeq is written as a signed 32-bit decimal: 2^31 comes out negative.
    // Session is the server's text.
    RtspTeardownMsg teardown(0x80000000u, "3nbzvGv5Jq9Tn3Ts");
    // With no file path set, the URL ends after the host and gets no "/".
    teardown.SetHost("h");
    EXPECT_EQ("TEARDOWN rtsp://h RTSP/1.0\r\nCSeq: -2147483648\r\nSession: 3nbzvGv5Jq9Tn3Ts\r\n\r\n",
              teardown.Encode());
}

// Every numeric header line is a signed 32-bit decimal, as the peers print
// their values: below 2^31 as it is, from 2^31 on negative.
TEST(RtspMsgModel, NumericHeadersAreSignedDecimals)
{
    struct Case {
        const char* header;
        // A pointer to member lets one loop run the same values through each append method.
        void (RtspMsg::*append)(DWORD);
    } const kCases[] = {
        {"CSeq", &RtspMsg::AppendCSeqHdr},
        {"Blocksize", &RtspMsg::AppendBlocksizeHdr},
        {"RequiredVersion", &RtspMsg::AppendRequiredVersionHdr},
        {"ClientVersion", &RtspMsg::AppendClientVersionHdr},
        {"Features", &RtspMsg::AppendFeaturesHdr},
    };
    // The values sit on both sides of the sign change: 2^31 - 1 is the last one printed as it is,
    // 2^31 the first negative one, and 2^32 - 1 comes out as -1.
    const struct {
        DWORD value;
        const char* text;
    } kValues[] = {{0, "0"}, {2147483647u, "2147483647"}, {2147483648u, "-2147483648"}, {0xFFFFFFFFu, "-1"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.header);
        // A new message for each header keeps the lines apart. Its constructor has already written
        // "CSeq: 1", with which the expected text starts.
        RtspOptionsMsg msg(1);
        std::string want = "CSeq: 1\r\n";
        for (const auto& v : kValues) {
            (msg.*c.append)(v.value);
            // Appending adds a line and replaces none, so four values give four lines, also for
            // CSeq.
            want += std::string(c.header) + ": " + v.text + "\r\n";
        }
        EXPECT_EQ(want, msg.GetHeaders());
    }
}

TEST(RtspMsgModel, BodyHeadersCloseTheHeaders)
{
    const std::string sdp(120, 'x');
    RtspDescribeMsg describe(2);
    describe.SetHost("h");
    describe.SetFilePath("t");
    describe.AppendAcceptHdr("application/sdp");
    // Writes the two content headers and the empty line along with the body, so Accept and other
    // headers must be appended before it.
    describe.AppendSdpData(sdp);
    const std::string text = describe.Encode();
    EXPECT_EQ("DESCRIBE rtsp://h/t RTSP/1.0\r\nCSeq: 2\r\nAccept: application/sdp\r\n"
              "Content-Type: application/sdp\r\nContent-Length: 120\r\n\r\n" + sdp,
              text);
    // Encoding twice is harmless here, unlike for a message without a body: the empty line is
    // already in place and is not added again.
    EXPECT_EQ(text, describe.Encode());

    // An empty SDP leaves the message as it was.
    RtspDescribeMsg empty(3);
    empty.SetHost("h");
    // No content headers and no empty line are written for "", so Encode() still closes the
    // headers itself.
    empty.AppendSdpData("");
    EXPECT_EQ("DESCRIBE rtsp://h RTSP/1.0\r\nCSeq: 3\r\n\r\n", empty.Encode());
}

TEST(RtspMsgModel, ParsedHeaderValuesReadLazily)
{
    // Mixes repeated, unknown and oddly filled headers, to show how each getter treats its value.
    CCmComAutoPtr<RtspMsg> msg = ParseWhole(
        "RTSP/1.0 454 Session Not Found\r\ncseq: 7\r\nSession: 42;timeout=60\r\n"
        "Content-Type: application/sdp; charset=x\r\nPing: 123|9 tail\r\nX-Unknown: 1\r\n"
        "RequiredVersion: 12 junk\r\nCSeq: 8\r\n\r\n");
    ASSERT_TRUE(msg.Get());
    ASSERT_EQ(RTSP_MSG_COMPLETE, msg->GetCompletionFlag());
    EXPECT_TRUE(msg->IsResponse());
    EXPECT_TRUE(msg->IsValid());
    // The later of two CSeq lines counts, although they are spelled differently.
    EXPECT_EQ("8", msg->GetCSeq());
    EXPECT_EQ("42;timeout=60", msg->GetSessionId());
    EXPECT_EQ("application/sdp; charset=x", msg->GetContentType());
    // Ping ends at the first blank, while Session and Content-Type above keep their whole value.
    EXPECT_EQ("123|9", msg->GetPing());
    EXPECT_EQ("", msg->GetContentBase());
    // Reading stops after the digits, so "12 junk" gives 12. Content-Length is stricter and
    // refuses such text.
    EXPECT_EQ(12u, msg->GetRequiredVersion());
    // An absent numeric header reads as 0 and cannot be told from one that says 0.
    EXPECT_EQ(0u, msg->GetFeatures());
    EXPECT_EQ(0, msg->GetContentLength());
    EXPECT_EQ(nullptr, msg->GetTransport(TRANS_UDP));
    // Asked a second time because a lookup that found nothing must give the same answer again.
    EXPECT_EQ(nullptr, msg->GetTransport(TRANS_UDP));
    EXPECT_EQ(nullptr, msg->GetRange());
    RtspResponse* response = dynamic_cast<RtspResponse*>(msg.Get());
    ASSERT_TRUE(response);
    EXPECT_EQ(454u, response->GetStatusCode());

    CCmComAutoPtr<RtspMsg> noCSeq = ParseWhole("RTSP/1.0 200 OK\r\nSession: 1\r\n\r\n");
    // The message parses to its end, yet without a CSeq it is not valid.
    EXPECT_FALSE(noCSeq->IsValid());
}

// A recorded header entry is read only where it lies within the stored
// header text: one that reaches past its end is no header.
TEST(RtspMsgModel, AHeaderEntryPastTheHeaderTextIsAbsent)
{
    const std::string text = "RTSP/1.0 200 OK\r\nCSeq: 3\r\nPing: 77\r\n\r\n";
    // The entry starts that far behind the value "77" and reaches that far
    // past the end of the header text.
    struct Case
    {
        // The first case is the control: an entry reaching exactly to the end is still read, one
        // byte more makes it absent.
        const char* name;
        int32_t offset;
        int32_t pastEnd;
        const char* ping;
    } const kCases[] = {
        {"to the end", 0, 0, "77"},
        {"one past the end", 0, 1, ""},
        {"far past", 1 << 20, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmComAutoPtr<RtspMsg> msg = ParseWhole(text);
        ASSERT_TRUE(msg.Get());
        // Looked up in the stored text, so the test does not depend on where that text begins.
        const size_t at = msg->GetHeaders().find("77");
        ASSERT_NE(at, std::string::npos);
        // Counts from "77" to the end, line end included; GetPing() cuts the value at the blank
        // space and still gives "77".
        const int32_t toEnd = static_cast<int32_t>(msg->GetHeaders().size() - at);
        // Replaces the entry the parser recorded with a chosen start and length. In the last case
        // the start alone is 2^20 bytes too far.
        msg->SetHeadersMap(RTSP_PING_HDR, HeaderValueData{static_cast<int32_t>(at) + c.offset,
                                                          static_cast<DWORD>(toEnd + c.pastEnd)});
        EXPECT_EQ(c.ping, msg->GetPing());
    }
}

TEST(RtspMsgModel, TransportAndRangeOfAParsedMessage)
{
    CCmComAutoPtr<RtspMsg> msg =
        ParseWhole("RTSP/1.0 200 OK\r\nCSeq: 3\r\nTransport: RTP/AVP/TCP;unicast;interleaved=2-3\r\n"
                   "Range: npt=12.5-20\r\n\r\n");
    // Asking for UDP first must not spoil the TCP lookup that follows.
    EXPECT_EQ(nullptr, msg->GetTransport(TRANS_UDP));
    RtspTransportSpec* tcp = msg->GetTransport(TRANS_TCP);
    ASSERT_TRUE(tcp);
    EXPECT_EQ(2u, tcp->m_uChannelA);
    // The same pointer comes back, so the spec belongs to the message and the caller must not
    // delete it.
    EXPECT_EQ(tcp, msg->GetTransport(TRANS_TCP));
    ASSERT_TRUE(msg->GetRange());
    EXPECT_DOUBLE_EQ(12.5, msg->GetRange()->GetStartTime());
    EXPECT_DOUBLE_EQ(20, msg->GetRange()->GetEndTime());

    // A copy owns copies of the parsed values.
    RtspMsg copy(*msg.Get());
    ASSERT_TRUE(copy.GetTransport(TRANS_TCP));
    // Different pointers but equal contents: the copy can be destroyed without touching the
    // original's spec.
    EXPECT_NE(tcp, copy.GetTransport(TRANS_TCP));
    EXPECT_TRUE(*tcp == *copy.GetTransport(TRANS_TCP));
    EXPECT_EQ("3", copy.GetCSeq());
}

TEST(RtspMsgModel, StatusAndRequestLines)
{
    // A missing or non-numeric code gives 0, and a tab with a blank before the code is skipped
    // like a single blank.
    struct Case
    {
        const char* line;
        DWORD status;
    } const kStatus[] = {
        {"RTSP/1.0 454 Session Not Found\r\n", 454}, {"RTSP\r\n", 0}, {"RTSP/1.0 OK\r\n", 0},
        {"RTSP/1.0\t 200\r\n", 200},
    };
    for (const Case& k : kStatus) {
        SCOPED_TRACE(k.line);
        RtspResponse response;
        response.SetStartLine(k.line);
        EXPECT_EQ(k.status, response.GetStatusCode());
    }

    // The port stays with the host, and the path loses the "/" in front: "h:554/a/trackID=1"
    // splits into "h:554" and "a/trackID=1". An unknown method does not keep host and path from
    // being read.
    struct RequestCase
    {
        const char* line;
        RtspMethodsType method;
        const char* host;
        const char* path;
    } const kRequests[] = {
        {"OPTIONS * RTSP/1.0\r\n", RTSP_OPTIONS_MTHD, "*", ""},
        {"SETUP rtsp://h:554/a/trackID=1 RTSP/1.0\r\n", RTSP_SETUP_MTHD, "h:554", "a/trackID=1"},
        {"DESCRIBE rtsp://h RTSP/1.0\r\n", RTSP_DESCRIBE_MTHD, "h", ""},
        {"get_parameter rtsp://h/x RTSP/1.0\r\n", RTSP_GET_PARAMETER_MTHD, "h", "x"},
        {"FETCH rtsp://h/x RTSP/1.0\r\n", RTSP_UNKNOWN_MTHD, "h", "x"},
    };
    for (const RequestCase& k : kRequests) {
        SCOPED_TRACE(k.line);
        RtspRequest request;
        request.SetStartLine(k.line);
        EXPECT_EQ(k.method, request.GetMethod());
        EXPECT_EQ(k.host, request.GetHost());
        EXPECT_EQ(k.path, request.GetFilePath());
    }
}

TEST(RtspMsgModel, ResponsesBuiltForARequest)
{
    CCmComAutoPtr<RtspMsg> parsed =
        ParseWhole("SETUP rtsp://h/a RTSP/1.0\r\nCSeq: 4\r\nSession: 77\r\n"
                   "Transport: RTP/AVP;unicast;client_port=5000-5001\r\n\r\n");
    // Points into the message held by parsed, which has to stay alive while request is used.
    RtspRequest* request = dynamic_cast<RtspRequest*>(parsed.Get());
    ASSERT_TRUE(request);
    EXPECT_EQ(RTSP_SETUP_MTHD, request->GetMethod());
    // Takes CSeq and Session over from the request, so the answer can be matched to it.
    RtspResponse response(request, RTSP_200_STATUS);
    // The client ports come from the request's Transport header, the server ports from the
    // arguments.
    response.AppendTransHdr(request, 6000, 6001, TRANS_UDP);
    // Times are written with three decimals, so 1.5 becomes 1.500.
    response.AppendNPTRangeHdr(0, 1.5);
    response.AppendPublicHdr("OPTIONS, PLAY");
    EXPECT_EQ("RTSP/1.0 200 OK\r\nCSeq: 4\r\nSession: 77\r\n"
              "Transport: RTP/AVP;unicast;client_port=5000-5001;server_port=6000-6001;mode=\"PLAY\"\r\n"
              "Range: npt=0.000-1.500\r\nPublic: OPTIONS, PLAY\r\n\r\n",
              response.Encode());

    // A request without CSeq and Session, so the response has no such lines to take over.
    CCmComAutoPtr<RtspRequest> bare(new RtspRequest());
    RtspResponse plain(bare.Get(), RTSP_NULL_STATUS);
    // The null status has neither code nor reason, which leaves just the two separating blanks.
    EXPECT_EQ("RTSP/1.0  \r\n\r\n", plain.Encode());
    plain.SetStatusCodeType(RTSP_461_STATUS);
    // Setting the status later rewrites the start line. It is read directly because a second
    // Encode() would add another empty line.
    EXPECT_EQ("RTSP/1.0 461 Unsupported Transport\r\n", plain.GetStartLine());
}

TEST(RtspMsgModel, VocabularyLookups)
{
    // Header names are matched without regard to case, and an empty name is unknown, not an error.
    EXPECT_EQ(RTSP_CSEQ_HDR, RtspUtil::GetHeaderInNumber(CharData("CSeq")));
    EXPECT_EQ(RTSP_CONTENT_LENGTH_HDR, RtspUtil::GetHeaderInNumber(CharData("content-LENGTH")));
    EXPECT_EQ(RTSP_FEATURES_HDR, RtspUtil::GetHeaderInNumber(CharData("Features")));
    EXPECT_EQ(RTSP_UNKNOWN_HDR, RtspUtil::GetHeaderInNumber(CharData("")));
    EXPECT_EQ(RTSP_UNKNOWN_MTHD, RtspUtil::GetMethodInNumber(CharData("")));
    EXPECT_EQ(RTSP_SET_PARAMETER_MTHD, RtspUtil::GetMethodInNumber(CharData("SET_PARAMETER")));
    const CharData& reason = RtspUtil::GetStatusInString(RTSP_505_STATUS);
    // Built from pointer and length, so the text need not end in a NUL.
    EXPECT_EQ("RTSP Version not supported", std::string(reason.GetPtr(), reason.GetLen()));
}

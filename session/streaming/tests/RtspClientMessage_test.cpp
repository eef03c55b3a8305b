// The client message builder: every request byte for byte, the ticket in
// the request URI, the buffer bound, and decoding of responses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "session/streaming/RtspClientMessage.h"
#include "session/streaming/tests/RtspFixtures.h"

namespace {

const char kOffer[] = "v=0\r\ns=Torva_AB\r\n";
const char kIlbcOffer[] = "v=0\r\ns=Torva_AB\r\nm=audio 49170 RTP/AVP 102\r\n";

// The encoder's output: its text, checked for the zero byte behind it.
struct Encoded
{
    CmResult rv = -1;
    std::string text;
};

template <class Fn>
Encoded EncodeInto(Fn aEncode, DWORD aBufSize = RTSP_REQUEST_BUFFER_SIZE)
{
    std::vector<char> buf(aBufSize + 1, '#');
    char* p = buf.data();
    DWORD len = 0;
    Encoded out;
    out.rv = aEncode(p, len, aBufSize);
    if (out.rv == CM_OK) {
        out.text.assign(p, len);
        EXPECT_EQ('\0', p[len]);
    } else {
        EXPECT_EQ('#', p[0]) << "nothing is written on failure";
    }
    return out;
}

} // namespace

TEST(RtspClientMessage, RequestsByteForByte)
{
    CRtspClientMessage builder("10.1.2.3:554", "tkt", 3);
    CRtspClientMessage emptyPath("10.1.2.3:554", "", 0);
    ClientInfoEx info = {3, 0x01020304, 0x80000001};
    const DWORD one = 1, two = 2, five = 5;
    const std::string sid = "42";

    struct Case
    {
        const char* name;
        Encoded got;
        std::string want;
    } const kCases[] = {
        {"options", EncodeInto([&](char*& p, DWORD& n, DWORD b) {
             return builder.EncodeOptions(p, n, one, "*", nullptr, nullptr, b);
         }),
         "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n"},
        {"options with ping", EncodeInto([&](char*& p, DWORD& n, DWORD b) {
             return builder.EncodeOptions(p, n, five, "*", "1234|7", nullptr, b);
         }),
         "OPTIONS * RTSP/1.0\r\nCSeq: 5\r\nPing: 1234|7\r\n\r\n"},
        {"options keep-alive", EncodeInto([&](char*& p, DWORD& n, DWORD b) {
             return builder.EncodeOptions(p, n, five, "*", "p", "r", b);
         }),
         "OPTIONS * RTSP/1.0\r\nCSeq: 5\r\nPing: p\r\nDelayReport: r\r\n\r\n"},
        {"describe", EncodeInto([&](char*& p, DWORD& n, DWORD b) {
             return builder.EncodeDescribe(p, n, two, info, kOffer, nullptr, b);
         }),
         "DESCRIBE rtsp://10.1.2.3:554/tkt RTSP/1.0\r\nCSeq: 2\r\nRequiredVersion: 3\r\nClientVersion: 16909060\r\n"
         "Features: -2147483647\r\nAccept: application/sdp\r\nContent-Type: application/sdp\r\nContent-Length: 17\r\n"
         "\r\nv=0\r\ns=Torva_AB\r\n"},
        {"describe ilbc, empty path", EncodeInto([&](char*& p, DWORD& n, DWORD b) {
             return emptyPath.EncodeDescribe(p, n, two, info, kIlbcOffer, nullptr, b);
         }),
         "DESCRIBE rtsp://10.1.2.3:554 RTSP/1.0\r\nCSeq: 2\r\nRequiredVersion: 3\r\nClientVersion: 16909060\r\n"
         "Features: -2147483647\r\nAccept: application/sdp\r\nContent-Type: application/sdp\r\nContent-Length: 44\r\n"
         "\r\nv=0\r\ns=Torva_AB\r\nm=audio 49170 RTP/AVP 102\r\n"},
        {"setup udp", EncodeInto([&](char*& p, DWORD& n, DWORD b) {
             return builder.EncodeSetup(p, n, two, 2000, "192.168.0.9", nullptr, FALSE, 0, b);
         }),
         "SETUP rtsp://10.1.2.3:554/tkt RTSP/1.0\r\nCSeq: 2\r\n"
         "Transport: RTP/AVP;unicast;destination=192.168.0.9;client_port=2000-2001;mode=\"PLAY\"\r\n\r\n"},
        {"setup tcp", EncodeInto([&](char*& p, DWORD& n, DWORD b) {
             return builder.EncodeSetup(p, n, two, 0, "192.168.0.9", nullptr, TRUE, 0, b);
         }),
         "SETUP rtsp://10.1.2.3:554/tkt RTSP/1.0\r\nCSeq: 2\r\n"
         "Transport: RTP/AVP/TCP;unicast;destination=192.168.0.9;mode=\"PLAY\"\r\n\r\n"},
        {"setup udp and tcp", EncodeInto([&](char*& p, DWORD& n, DWORD b) {
             return builder.EncodeSetup(p, n, two, 2000, "192.168.0.9", nullptr, TRUE, 3000, b);
         }),
         "SETUP rtsp://10.1.2.3:554/tkt RTSP/1.0\r\nCSeq: 2\r\n"
         "Transport: RTP/AVP;unicast;destination=192.168.0.9;client_port=2000-2001;mode=\"PLAY\","
         "RTP/AVP/TCP;unicast;destination=192.168.0.9;client_port=3000;mode=\"PLAY\"\r\n\r\n"},
        {"play", EncodeInto([&](char*& p, DWORD& n, DWORD b) { return builder.EncodePlay(p, n, five, sid, nullptr, b); }),
         "PLAY rtsp://10.1.2.3:554/tkt RTSP/1.0\r\nCSeq: 5\r\nSession: 42\r\n\r\n"},
        {"pause", EncodeInto([&](char*& p, DWORD& n, DWORD b) { return builder.EncodePause(p, n, five, sid, b); }),
         "PAUSE rtsp://10.1.2.3:554/tkt RTSP/1.0\r\nCSeq: 5\r\nSession: 42\r\n\r\n"},
        {"teardown", EncodeInto([&](char*& p, DWORD& n, DWORD b) { return builder.EncodeTeardown(p, n, five, sid, b); }),
         "TEARDOWN rtsp://10.1.2.3:554/tkt RTSP/1.0\r\nCSeq: 5\r\nSession: 42\r\n\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CM_OK, c.got.rv);
        EXPECT_EQ(c.want, c.got.text);
    }
    EXPECT_EQ(31u, kCases[0].got.text.size());
}

TEST(RtspClientMessage, TheTicketTravelsAsAPathSegment)
{
    // Base64 tickets go as they are; what may not stand in a path is escaped,
    // so a ticket can neither end the request line nor add a header.
    const std::string ticket = std::string("ab+/=_-.~:@!$&'()*,;") + "\r\nX: y %?#\x01\x7F\xC3\xA9\"<>\\^`{|}[]";
    CRtspClientMessage builder("h", ticket.data(), static_cast<DWORD>(ticket.size()));
    const DWORD one = 1;
    const std::string sid = "9";
    Encoded got = EncodeInto([&](char*& p, DWORD& n, DWORD b) { return builder.EncodePlay(p, n, one, sid, nullptr, b); });
    ASSERT_EQ(CM_OK, got.rv);
    EXPECT_EQ("PLAY rtsp://h/ab+/=_-.~:@!$&'()*,;%0D%0AX:%20y%20%25%3F%23%01%7F%C3%A9%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D"
              " RTSP/1.0\r\nCSeq: 1\r\nSession: 9\r\n\r\n",
              got.text);
    // A ticket holding a NUL byte keeps its length.
    CRtspClientMessage nul("h", "a\0b", 3);
    got = EncodeInto([&](char*& p, DWORD& n, DWORD b) { return nul.EncodeTeardown(p, n, one, sid, b); });
    EXPECT_EQ("TEARDOWN rtsp://h/a%00b RTSP/1.0\r\nCSeq: 1\r\nSession: 9\r\n\r\n", got.text);
}

TEST(RtspClientMessage, RequestsThatDoNotFitOrLackArgumentsAreRefused)
{
    CRtspClientMessage builder("h", "t", 1);
    const DWORD one = 1;
    const std::string sid = "9";
    // 31 bytes and the zero byte fit 32, not 31.
    EXPECT_EQ(CM_OK, EncodeInto([&](char*& p, DWORD& n, DWORD b) {
                  return builder.EncodeOptions(p, n, one, "*", nullptr, nullptr, b);
              }, 32).rv);
    EXPECT_EQ(CM_ERROR_FAILURE, EncodeInto([&](char*& p, DWORD& n, DWORD b) {
                  return builder.EncodeOptions(p, n, one, "*", nullptr, nullptr, b);
              }, 31).rv);
    const std::string longTicket(RTSP_REQUEST_BUFFER_SIZE, 'A');
    CRtspClientMessage big("h", longTicket.data(), static_cast<DWORD>(longTicket.size()));
    EXPECT_EQ(CM_ERROR_FAILURE,
              EncodeInto([&](char*& p, DWORD& n, DWORD b) { return big.EncodePlay(p, n, one, sid, nullptr, b); }).rv);

    char* none = nullptr;
    DWORD len = 0;
    EXPECT_EQ(CM_ERROR_NULL_POINTER, builder.EncodeOptions(none, len, one, "*", nullptr, nullptr));
    EXPECT_EQ(CM_ERROR_NULL_POINTER, EncodeInto([&](char*& p, DWORD& n, DWORD b) {
                  return builder.EncodeOptions(p, n, one, nullptr, nullptr, nullptr, b);
              }).rv);
    EXPECT_EQ(CM_ERROR_NULL_POINTER, EncodeInto([&](char*& p, DWORD& n, DWORD b) {
                  return builder.EncodeSetup(p, n, one, 2000, nullptr, nullptr, FALSE, 0, b);
              }).rv);
    EXPECT_EQ(CM_ERROR_INVALID_ARG, EncodeInto([&](char*& p, DWORD& n, DWORD b) {
                  return builder.EncodeSetup(p, n, one, 0, "1.2.3.4", nullptr, FALSE, 0, b);
              }).rv);
}

TEST(RtspClientMessage, DecodingRemembersSessionCSeqAndServerPort)
{
    CRtspClientMessage builder("h", "t", 1);
    size_t count = 0;
    const RtspFixture* fixtures = RtspFixtures(&count);
    for (size_t i = 0; i < count; ++i) {
        const RtspFixture& f = fixtures[i];
        SCOPED_TRACE(f.name);
        const std::string text = f.text + "RTSP/1.0 200";
        DWORD used = 0;
        EXPECT_EQ(f.status, builder.DecodeResponse(text.data(), static_cast<DWORD>(text.size()), used));
        EXPECT_EQ(f.text.size(), used);
        const std::string session = f.session;
        EXPECT_EQ(session.substr(0, session.find(';')), builder.GetSessionId());
        EXPECT_EQ(strtoul(f.cseq, nullptr, 10), builder.GetCseq());
        EXPECT_EQ(f.udpServerPort != 0, builder.IsTransportUdp() != 0);
        if (f.udpServerPort != 0) {
            EXPECT_EQ(f.udpServerPort, builder.GetServerPort());
        }
    }
    // No Transport header: not UDP, the port stays as the last one.
    const DWORD port = builder.GetServerPort();
    EXPECT_EQ(6970u, port);
    DWORD used = 0;
    const std::string plain = "RTSP/1.0 200 OK\r\nCSeq: 9\r\n\r\n";
    EXPECT_EQ(200u, builder.DecodeResponse(plain.data(), static_cast<DWORD>(plain.size()), used));
    EXPECT_FALSE(builder.IsTransportUdp());
    EXPECT_EQ(port, builder.GetServerPort());

    // Half a response, a request and a refused length give 0.
    for (const std::string& text : {plain.substr(0, 20), std::string("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n"),
                                    std::string("RTSP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(0u, builder.DecodeResponse(text.data(), static_cast<DWORD>(text.size()), used));
    }

    std::string ping = "old";
    const std::string pong = "RTSP/1.0 200 OK\r\nCSeq: 4\r\nPing: 1700000000|12\r\n\r\n";
    EXPECT_EQ(200u, builder.DecodePingResponse(pong.data(), static_cast<DWORD>(pong.size()), used, ping));
    EXPECT_EQ("1700000000|12", ping);
    EXPECT_EQ(200u, builder.DecodePingResponse(plain.data(), static_cast<DWORD>(plain.size()), used, ping));
    EXPECT_EQ("", ping);
}

TEST(RtspClientMessage, SessionIdsAreTextUpToTheirParameters)
{
    struct Case
    {
        const char* value;
        const char* id;
    } const kCases[] = {
        {"42", "42"},
        {"2003036947", "2003036947"},
        // A stock server's id and its time-out parameter.
        {"3nbzvGv5Jq9Tn3Ts;timeout=60", "3nbzvGv5Jq9Tn3Ts"},
        {"  x-y_z.1$+  ;timeout=5", "x-y_z.1$+"},
        {"", ""},
        {";timeout=60", ""},
        {"a\x01b", ""},
        {"\xC3\xA9", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.id, CRtspClientMessage::SessionIdOf(c.value));
    }
    EXPECT_EQ("", CRtspClientMessage::SessionIdOf(std::string(257, 'a')));
    EXPECT_EQ(std::string(256, 'a'), CRtspClientMessage::SessionIdOf(std::string(256, 'a')));
}

TEST(RtspClientMessage, SetupNamesTheFirstStreamOfTheDescription)
{
    struct Case
    {
        const char* name;
        const char* control;
        const char* base;
        const char* host;
        const char* path;
    } const kCases[] = {
        {"relative below the base", "stream=0", "rtsp://127.0.0.1:38449/VGlj+2V0=/", "127.0.0.1:38449",
         "VGlj+2V0=/stream=0"},
        {"relative without a base", "trackID=1", "", "10.1.2.3:554", "tkt/trackID=1"},
        {"absolute", "rtsp://media.example:8554/live/track2", "rtsp://x/", "media.example:8554", "live/track2"},
        {"absolute path", "/other/track", "rtsp://h:1/a/b", "h:1", "other/track"},
        {"base without a path", "s1", "RTSP://h:2", "h:2", "s1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string host = "unset", path = "unset";
        ASSERT_TRUE(CRtspClientMessage::ResolveControl(c.control, c.base, "10.1.2.3:554", "tkt", host, path));
        EXPECT_EQ(c.host, host);
        EXPECT_EQ(c.path, path);
    }
    // Nothing a request line cannot carry, and no other scheme.
    for (const char* control : {"", "a b", "http://h/x", "rtsp://", "x\r\nY: z"}) {
        SCOPED_TRACE(control);
        std::string host = "unset", path = "unset";
        EXPECT_FALSE(CRtspClientMessage::ResolveControl(control, "", "h", "p", host, path));
        EXPECT_EQ("unset", host);
    }
    EXPECT_EQ("stream=0", CRtspClientMessage::FirstMediaControl("v=0\r\na=control:*\r\nm=video 0 RTP/AVP 96\r\n"
                                                                "a=control:stream=0\r\nm=audio 0 RTP/AVP 0\r\n"
                                                                "a=control:stream=1\r\n"));
    EXPECT_EQ("", CRtspClientMessage::FirstMediaControl("v=0\na=control:x\nm=audio 0 RTP/AVP 0\n"));
    EXPECT_EQ("", CRtspClientMessage::FirstMediaControl("m=audio 0 RTP/AVP 0\na=control: * \n"));

    // The GStreamer server's description of a presentation with video and
    // audio: SETUP names its first stream, PLAY the presentation.
    const std::string describe =
        "RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: application/sdp\r\n"
        "Content-Base: rtsp://127.0.0.1:38449/tkt/\r\nContent-Length: 104\r\n\r\n"
        "v=0\r\na=control:*\r\nm=video 0 RTP/AVP 96\r\na=control:stream=0\r\n"
        "m=audio 0 RTP/AVP 97\r\na=control:stream=1\r\n\r\n";
    CRtspClientMessage builder("10.1.2.3:554", "tkt", 3);
    DWORD used = 0;
    ASSERT_EQ(200u, builder.DecodeResponse(describe.data(), static_cast<DWORD>(describe.size()), used));
    const DWORD three = 3;
    Encoded got = EncodeInto([&](char*& p, DWORD& n, DWORD b) {
        return builder.EncodeSetup(p, n, three, 0, "10.0.0.2", nullptr, TRUE, 0, b);
    });
    EXPECT_EQ(0u, got.text.find("SETUP rtsp://127.0.0.1:38449/tkt/stream=0 RTSP/1.0\r\n")) << got.text;
    got = EncodeInto([&](char*& p, DWORD& n, DWORD b) { return builder.EncodePlay(p, n, three, "s", nullptr, b); });
    EXPECT_EQ(0u, got.text.find("PLAY rtsp://10.1.2.3:554/tkt RTSP/1.0\r\n")) << got.text;
}

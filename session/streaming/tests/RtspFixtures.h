// Responses the parser and the client are checked against: written by hand
// and recorded from a GStreamer RTSP server.
#pragma once

#include <string>

// Holds a table of complete RTSP responses, each stored with the values a correct reading of it
// must give, so tests can loop over the rows instead of repeating texts. A test asks for the table
// and its length, feeds a row's text to the parser and compares the result with the rest of the
// row. Text and expectations sit side by side and must be changed together. Nothing is modified
// after construction, so tests can share the table in any order.
struct RtspFixture
{
    // Label put into the failure trace, so a failing row can be told from the others.
    const char* name;
    // Exactly one message with nothing after it: the split test takes text.size() as the number of
    // bytes the parser must use. Where there is a body, Content-Length has to match it, as 10 does
    // for "0123456789".
    std::string text;
    // What the complete response gives.
    unsigned status;
    // The whole header value with its parameters, as in "98765;timeout=60". A response without a
    // Session header has "" here, not null, because the value is compared with a string.
    const char* session;
    // Kept as text, since the parser returns the header value unconverted.
    const char* cseq;
    // First server port of the UDP offer, 0 when there is none; first
    // channel of the TCP offer, -1 when there is none.
    unsigned udpServerPort;
    // Signed because 0 is a real channel: "interleaved=0-1" gives 0, so absence needs a value of
    // its own.
    int tcpChannel;
};

// Inline, so several test sources can include the header. aCount is written unconditionally and
// must not be null. The caller borrows the returned array and must not free it.
inline const RtspFixture* RtspFixtures(size_t* aCount)
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid. Values follow the member order of the struct. A new row needs a text starting with
    // "RTSP", as the split test expects cuts of one to three bytes to be unknown and longer ones
    // to parse.
    static const RtspFixture kFixtures[] = {
        {"plain", "RTSP/1.0 200 OK\r\nCSeq: 2\r\nSession: 42\r\n\r\n", 200, "42", "2", 0, -1},
        {"udp setup",
         "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 98765;timeout=60\r\n"
         "Transport: RTP/AVP;unicast;destination=10.0.0.2;client_port=2000-2001;server_port=6970-6971\r\n\r\n",
         200, "98765;timeout=60", "3", 6970, -1},
        {"tcp setup",
         "RTSP/1.0 200 OK\r\nCSeq: 4\r\nTransport: RTP/AVP/TCP;unicast;destination=10.0.0.2;interleaved=0-1\r\n"
         "Session: 7\r\n\r\n",
         200, "7", "4", 0, 0},
        {"body", "RTSP/1.0 404 Not Found\r\ncontent-length: 10\r\nCseq: 5\r\n\r\n0123456789", 404, "", "5", 0, -1},
        // Answers of the GStreamer RTSP server of the interop test to the
        // client's requests, as they came (RtspInterop_test.cpp prints them).
        {"server options",
         "RTSP/1.0 200 OK\r\n"
         "CSeq: 1\r\n"
         "Public: OPTIONS, DESCRIBE, ANNOUNCE, GET_PARAMETER, PAUSE, PLAY, RECORD, SETUP, SET_PARAMETER, TEARDOWN\r\n"
         "Server: GStreamer RTSP server\r\n"
         "Date: Thu, 17 Dec 2026 12:14:01 GMT\r\n"
         "\r\n",
         200, "", "1", 0, -1},
        {"server describe",
         "RTSP/1.0 200 OK\r\n"
         "CSeq: 2\r\n"
         "Content-Type: application/sdp\r\n"
         "Content-Base: rtsp://127.0.0.1:38449/VGlj+2V0=/\r\n"
         "Server: GStreamer RTSP server\r\n"
         "Date: Thu, 17 Dec 2026 12:14:01 GMT\r\n"
         "Content-Length: 515\r\n"
         "\r\n"
         "v=0\r\n"
         "o=- 10474984975349208144 1 IN IP4 127.0.0.1\r\n"
         "s=Session streamed with GStreamer\r\n"
         "i=rtsp-server\r\n"
         "t=0 0\r\n"
         "a=tool:GStreamer\r\n"
         "a=type:broadcast\r\n"
         "a=control:*\r\n"
         "a=range:npt=now-\r\n"
         "m=video 0 RTP/AVP 96\r\n"
         "c=IN IP4 0.0.0.0\r\n"
         "a=rtpmap:96 H264/90000\r\n"
         "a=framerate:10\r\n"
         "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=Z2QACqzZQoR+XARAAAADAEAAAAUDxIllgA==,aOvjyyLA;profile-level-id=64000a;level-asymmetry-allowed=1\r\n"
         "a=control:stream=0\r\n"
         "a=ts-refclk:local\r\n"
         "a=mediaclk:sender\r\n"
         "a=ssrc:3789564714 cname:user2535923519@host-5e3efd10\r\n",
         200, "", "2", 0, -1},
        {"server tcp setup",
         "RTSP/1.0 200 OK\r\n"
         "CSeq: 3\r\n"
         "Transport: RTP/AVP/TCP;unicast;interleaved=0-1;ssrc=E1E02B2A;mode=\"PLAY\"\r\n"
         "Server: GStreamer RTSP server\r\n"
         "Session: 2003036947\r\n"
         "Date: Thu, 17 Dec 2026 12:14:01 GMT\r\n"
         "\r\n",
         200, "2003036947", "3", 0, 0},
        {"server play",
         "RTSP/1.0 200 OK\r\n"
         "CSeq: 4\r\n"
         "RTP-Info: url=rtsp://127.0.0.1:38449/VGlj+2V0=;seq=31706;rtptime=156745867\r\n"
         "Range: npt=0-\r\n"
         "Server: GStreamer RTSP server\r\n"
         "Session: 2003036947\r\n"
         "Date: Thu, 17 Dec 2026 12:14:01 GMT\r\n"
         "\r\n",
         200, "2003036947", "4", 0, -1},
        {"server teardown",
         "RTSP/1.0 200 OK\r\n"
         "CSeq: 5\r\n"
         "Server: GStreamer RTSP server\r\n"
         "Session: 2003036947\r\n"
         "Connection: close\r\n"
         "Date: Thu, 17 Dec 2026 12:14:01 GMT\r\n"
         "\r\n",
         200, "2003036947", "5", 0, -1},
    };
    *aCount = sizeof(kFixtures) / sizeof(kFixtures[0]);
    // The count came from the array's own size, so an added row is picked up by the loops without
    // further edits.
    return kFixtures;
}

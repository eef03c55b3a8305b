// Responses the parser and the client are checked against.
#pragma once

#include <string>

struct RtspFixture
{
    const char* name;
    std::string text;
    // What the complete response gives.
    unsigned status;
    const char* session;
    const char* cseq;
    // First server port of the UDP offer, 0 when there is none; first
    // channel of the TCP offer, -1 when there is none.
    unsigned udpServerPort;
    int tcpChannel;
};

inline const RtspFixture* RtspFixtures(size_t* aCount)
{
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
    };
    *aCount = sizeof(kFixtures) / sizeof(kFixtures[0]);
    return kFixtures;
}

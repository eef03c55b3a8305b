// Fuzzes the RTSP client's answer reassembly over a sequence of received
// blocks: each block is a length byte and that many bytes. The receive
// buffer holds exactly 8192 bytes, so held bytes beyond it would overflow.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "session/streaming/RTSPClient.h"
#include "session/streaming/tests/RtspFakeTransport.h"
#include "session/streaming/fuzz/StreamingFuzzBlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRtspFakeSession session;
    CRtspFakeTransport transport;
    CRTSPClient client(&session, nullptr, nullptr);
    client.InitRTSPClientMsg("h:554", "t", 1);
    std::vector<BYTE> receive(CRTSPClient::MAX_HELD_RESPONSE);
    std::vector<char> request(RTSP_REQUEST_BUFFER_SIZE);
    BYTE* pReceive = receive.data();
    char* pRequest = request.data();
    ForEachFuzzBlock(data, size, [&](CCmMessageBlock& block) {
        DWORD status = 0;
        client.GetRTSPClientStatus(status);
        DWORD decodeLen = 0;
        if (status == CRTSPClient::CMRGC_Playing) {
            std::string ping;
            client.ParseRTSPResponse(&block, pReceive, decodeLen, ping);
        } else {
            DWORD port = 0;
            client.RecvRTSPResponse(&block, pReceive, decodeLen, port);
            client.SendRTSPRequest(pRequest, &transport, "127.0.0.1");
        }
        if (decodeLen > CRTSPClient::MAX_HELD_RESPONSE)
            abort();
    });
    return 0;
}

// Fuzzes the session's split of received bytes into RTSP answers and
// interleaved frames across reads: each read is a length byte and that many
// bytes. The client starts waiting for PLAY's answer, so answers, frames,
// commands and the reassembly all meet.
#include <cstdint>

#include "session/streaming/Session.h"
#include "session/streaming/fuzz/StreamingFuzzBlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSession* s_pSession = new CSession(nullptr);
    s_pSession->Disconnect();
    CRTSPClient* pClient = s_pSession->GetRTSPClient();
    pClient->InitRTSPClientMsg("127.0.0.1", "t", 1);
    for (int i = 0; i < 3; ++i)
        pClient->SwitchRTSPClientStatus();
    ForEachFuzzBlock(data, size, [](CCmMessageBlock& block) { s_pSession->OnRecvDataEx(block); });
    return 0;
}

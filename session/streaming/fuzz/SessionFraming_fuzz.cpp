// Fuzzes the session's split of received bytes into RTSP answers and
// interleaved frames across reads: each read is a length byte and that many
// bytes. The client starts waiting for PLAY's answer, so answers, frames,
// commands and the reassembly all meet.
#include <cstdint>
#include <string>

#include "session/streaming/Session.h"
#include "toolkit/CmMessageBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSession* s_pSession = new CSession(nullptr);
    s_pSession->Disconnect();
    CRTSPClient* pClient = s_pSession->GetRTSPClient();
    pClient->InitRTSPClientMsg("127.0.0.1", "t", 1);
    for (int i = 0; i < 3; ++i)
        pClient->SwitchRTSPClientStatus();
    size_t at = 0;
    while (at < size) {
        size_t n = data[at++];
        if (n == 255)
            n = 4096;
        if (n > size - at)
            n = size - at;
        std::string bytes(reinterpret_cast<const char*>(data + at), n);
        at += n;
        CCmMessageBlock block(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(bytes.size()));
        s_pSession->OnRecvDataEx(block);
    }
    return 0;
}

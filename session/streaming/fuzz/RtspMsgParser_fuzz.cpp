// Fuzzes the incremental parser with the input cut at random points: the
// first two bytes seed the cuts, the rest is the received text. Every
// message is read through all of its getters once complete.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/streaming/RtspMsgParser.h"

namespace {

void ReadEverything(RtspMsg* aMsg)
{
    aMsg->GetCSeq();
    aMsg->GetSessionId();
    aMsg->GetContentBase();
    aMsg->GetContentType();
    aMsg->GetPing();
    aMsg->GetDelayReprot();
    aMsg->GetContentLength();
    aMsg->GetRequiredVersion();
    aMsg->GetClientVersion();
    aMsg->GetFeatures();
    aMsg->GetTransport(TRANS_UDP);
    aMsg->GetTransport(TRANS_TCP);
    aMsg->GetRange();
    aMsg->IsValid();
    if (RtspResponse* response = dynamic_cast<RtspResponse*>(aMsg))
        response->GetStatusCode();
    if (RtspRequest* request = dynamic_cast<RtspRequest*>(aMsg)) {
        request->GetMethod();
        request->GetBlocksize();
        request->GetAccept();
    }
    aMsg->Encode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    unsigned seed = data[0] | (data[1] << 8);
    const char* text = reinterpret_cast<const char*>(data + 2);
    const size_t total = size - 2;
    size_t at = 0;
    CCmComAutoPtr<RtspMsg> pending;
    while (at < total) {
        seed = seed * 1103515245u + 12345u;
        const size_t chunk = 1 + (seed >> 16) % (total - at);
        RtspMsg* pMsg = nullptr;
        DWORD used = 0;
        RtspMsgParser::PreParse(text + at, static_cast<DWORD>(chunk), used, pending.Get(), pMsg);
        CCmComAutoPtr<RtspMsg> msg;
        msg.ParaOut() = pMsg;
        if (used > chunk)
            abort();
        if (!pMsg || pMsg->GetFirstWordUnknown()) {
            pending = nullptr;
        } else if (pMsg->GetCompletionFlag() == RTSP_MSG_COMPLETE) {
            ReadEverything(pMsg);
            pending = nullptr;
        } else if (used < chunk) {
            // Only a refused length stops short of the bytes given.
            if (pMsg->GetContentLength() >= 0)
                abort();
            ReadEverything(pMsg);
            pending = nullptr;
        } else {
            pending = pMsg;
        }
        at += used == 0 ? 1 : used;
    }
    return 0;
}

// Parsing one 300-byte RTSP answer (a SETUP answer with Transport and
// Session), whole and cut in two, and the client builder's decode of it,
// which also reads the status, Session, CSeq and the UDP offer.
#include <benchmark/benchmark.h>

#include <string>

#include "session/streaming/RtspClientMessage.h"
#include "session/streaming/RtspMsgParser.h"

namespace {

// Builds one fixed answer and times three loops over it, each building the text before timing
// starts so only parsing is measured. The two PreParse loops own the messages they get back and
// release them in every pass, while the decode loop reuses a single builder. Throughput counts the
// full text once per pass, so the three rates compare directly.
std::string Answer300()
{
    std::string text =
        "RTSP/1.0 200 OK\r\nCSeq: 3\r\nServer: GStreamer RTSP server\r\nSession: 1996193344;timeout=60\r\n"
        "Transport: RTP/AVP;unicast;destination=10.0.0.2;client_port=2000-2001;server_port=6970-6971;"
        "ssrc=FB667726;mode=\"PLAY\"\r\nDate: Thu, 17 Dec 2026 12:13:51 GMT\r\nCache-Control: no-cache\r\nX-Pad: ";
    // Pads to exactly 300 bytes: the text so far is 277 long and the closing blank line takes 4,
    // so 19 fill bytes go in. Headers growing past 296 would wrap the unsigned count.
    text += std::string(300 - text.size() - 4, 'p');
    text += "\r\n\r\n";
    return text;
}

void BM_PreParseWhole(benchmark::State& state)
{
    const std::string text = Answer300();
    for (auto _ : state) {
        RtspMsg* pMsg = nullptr;
        DWORD used = 0;
        RtspMsgParser::PreParse(text.data(), static_cast<DWORD>(text.size()), used, nullptr, pMsg);
        benchmark::DoNotOptimize(pMsg->GetCompletionFlag());
        pMsg->ReleaseReference();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PreParseWhole);

void BM_PreParseInTwo(benchmark::State& state)
{
    const std::string text = Answer300();
    // Byte 150 falls inside the Transport line, just after "client_port=2", so the second call
    // must resume in mid-value.
    const DWORD cut = 150;
    for (auto _ : state) {
        RtspMsg* pFirst = nullptr;
        DWORD used = 0;
        RtspMsgParser::PreParse(text.data(), cut, used, nullptr, pFirst);
        RtspMsg* pMsg = nullptr;
        RtspMsgParser::PreParse(text.data() + cut, static_cast<DWORD>(text.size()) - cut, used, pFirst, pMsg);
        benchmark::DoNotOptimize(pMsg->GetCompletionFlag());
        pMsg->ReleaseReference();
        // The first message is the second call's input, so it is released only after that call;
        // each result gets its own release.
        pFirst->ReleaseReference();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PreParseInTwo);

void BM_DecodeResponse(benchmark::State& state)
{
    const std::string text = Answer300();
    CRtspClientMessage builder("h", "t", 1);
    for (auto _ : state) {
        DWORD used = 0;
        benchmark::DoNotOptimize(builder.DecodeResponse(text.data(), static_cast<DWORD>(text.size()), used));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeResponse);

} // namespace

// The response parser on large and cut-up input: a chunked body of 100 MiB
// and of 10 MiB fed in 1460-byte blocks (the time must grow linearly), beside
// a plain copy of the same bytes in the same blocks; and heads of 4 KiB and
// 16 KiB fed one byte per call (linear again, not quadratic).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "session/http/CmHttpParser.h"

namespace {

constexpr size_t kBlock = 1460;

// Chunks of the sizes nginx and common servers write, cycling.
std::string ChunkedResponse(size_t aBodyLen)
{
    static const size_t kSizes[] = {8192, 4096, 32768, 1000, 16384};
    std::string raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n";
    raw.reserve(aBodyLen + aBodyLen / 500 + 64);
    size_t done = 0;
    for (size_t i = 0; done < aBodyLen; ++i) {
        const size_t n = std::min(kSizes[i % 5], aBodyLen - done);
        char line[32];
        std::snprintf(line, sizeof(line), "%zx\r\n", n);
        raw += line;
        for (size_t k = 0; k < n; ++k)
            raw += static_cast<char>((done + k) * 7);
        raw += "\r\n";
        done += n;
    }
    raw += "0\r\n\r\n";
    return raw;
}

// Counts what the parser hands out.
class CCountingSink : public ICmTransportSink
{
public:
    void OnReceive(CCmMessageBlock& aData, ICmTransport*, CCmTransportParameter*) override
    {
        m_nBytes += aData.GetChainedLength();
    }
    void OnSend(ICmTransport*, CCmTransportParameter*) override {}
    void OnDisconnect(CmResult, ICmTransport*) override {}

    size_t m_nBytes = 0;
};

// Streams the body out piece by piece, as the client channel does with skip mode.
void Parse(const std::string& aRaw, size_t aBlock, BOOL aSkip, benchmark::State& aState)
{
    CCmHttpResponseHead head;
    CCmHttpParserT<CCmHttpResponseHead> parser(head);
    parser.m_bSkipContentLength = aSkip;
    CCountingSink sink;
    for (size_t pos = 0; pos < aRaw.size() && !parser.IsFinished(); pos += aBlock) {
        const DWORD len = static_cast<DWORD>(std::min(aBlock, aRaw.size() - pos));
        CCmMessageBlock mb(len, aRaw.data() + pos, CCmMessageBlock::DONT_DELETE, len);
        const CmResult rv = parser.Analyse(mb);
        if (rv == CM_OK)
            parser.OnReceiveAfterAnalyse(&sink, nullptr);
        else if (rv != CM_ERROR_PARTIAL_DATA) {
            aState.SkipWithError("the parser failed");
            return;
        }
    }
    if (!parser.IsFinished())
        aState.SkipWithError("the response did not end");
    benchmark::DoNotOptimize(sink.m_nBytes);
}

void BM_ChunkedBody(benchmark::State& state)
{
    const std::string raw = ChunkedResponse(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state)
        Parse(raw, kBlock, TRUE, state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
}
BENCHMARK(BM_ChunkedBody)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The reference: the same bytes copied block by block into a reused buffer.
void BM_MemcpyBlocks(benchmark::State& state)
{
    const std::string raw = ChunkedResponse(static_cast<size_t>(state.range(0)) << 20);
    std::string out;
    out.reserve(64 * 1024);
    for (auto _ : state) {
        size_t total = 0;
        for (size_t pos = 0; pos < raw.size(); pos += kBlock) {
            const size_t len = std::min(kBlock, raw.size() - pos);
            if (out.size() + len > out.capacity())
                out.clear();
            out.append(raw.data() + pos, len);
            total += len;
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
}
BENCHMARK(BM_MemcpyBlocks)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// A head of about aKiB KiB in header lines of 80 bytes.
std::string LongHead(size_t aKiB)
{
    std::string raw = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; raw.size() + 84 < aKiB * 1024; ++i)
        raw += "X-Header-" + std::to_string(i % 10) + ": " + std::string(60, 'v') + "\r\n";
    raw += "Content-Length: 0\r\n\r\n";
    return raw;
}

void BM_HeadByteByByte(benchmark::State& state)
{
    const std::string raw = LongHead(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        Parse(raw, 1, FALSE, state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
}
BENCHMARK(BM_HeadByteByByte)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

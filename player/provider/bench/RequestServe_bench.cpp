// Request manager speed, driven by the process's 30 ms tick as the provider
// drives it: an init request to its init-finished response over about 50 MB
// of index data, and a rest-of-file stream request over a raw file of 50 or
// 200 MB (bench/serve_bench.sh runs each size alone for its peak memory and
// times cat over the same container).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "player/provider/RequestManager.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "toolkit/CmLittleEndian.h"
#include "tools/converter/sample/RecordingWriter.h"

using namespace provider_test;

namespace {

constexpr DWORD kIndexRecord = 1000;
constexpr DWORD kIndexBytes = 50u * 1000 * 1000;

// Counts what the engine would be handed.
class ServeCountingSink : public IReqManagerSink
{
public:
    void OnStatus(DWORD) override {}
    int OnDataReady(DWORD, const BYTE*) override
    {
        finished = true;
        return 0;
    }
    int OnDataReady(DWORD, const BYTE* pHead, DWORD dwDataLen, const BYTE*) override
    {
        bytes += dwDataLen;
        ++responses;
        ended = pHead[12] != 0;
        return 0;
    }
    uint64_t bytes = 0;
    uint64_t responses = 0;
    bool finished = false;
    bool ended = false;
};

// A container with one index file of kIndexBytes (1000-byte records) or one
// raw file of the given size, written in blocks so the writer stays small.
std::string WriteContainer(bool index, DWORD dwDataBytes)
{
    static std::map<std::pair<bool, DWORD>, std::string> s_paths;
    std::string& path = s_paths[{index, dwDataBytes}];
    if (!path.empty())
        return path;
    path = FreshDir("serve") + "bench.svk";
    const DWORD dwFile = 72 + dwDataBytes;
    BYTE head[24 + 32];
    WriteWord(head, 2);
    WriteWord(head + 2, 0);
    WriteDword(head + 4, 0);
    WriteDword(head + 8, sizeof(head) + dwFile);
    WriteDword(head + 12, 0);
    WriteDword(head + 16, 1);
    WriteDword(head + 20, 0);
    BYTE* entry = head + 24;
    for (int i = 0; i < 32; ++i)
        entry[i] = 0;
    WriteWord(entry, index ? 0x10f : 0x10e);
    WriteWord(entry + 2, 7);
    WriteDword(entry + 8, dwFile);
    WriteDword(entry + 16, sizeof(head));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string fileHead = rvn_test::RecordingFileHeader(0x10000, 0);
    if (fd < 0 || write(fd, head, sizeof(head)) != ssize_t(sizeof(head)) ||
        write(fd, fileHead.data(), fileHead.size()) != ssize_t(fileHead.size()))
        std::abort();
    std::string block(1000 * kIndexRecord, 'r');
    for (DWORD at = 0; at < block.size(); at += kIndexRecord)
        WriteDword(reinterpret_cast<BYTE*>(&block[at]), kIndexRecord);
    for (DWORD done = 0; done < dwDataBytes; done += block.size()) {
        const size_t n = std::min<size_t>(block.size(), dwDataBytes - done);
        if (write(fd, block.data(), n) != ssize_t(n))
            std::abort();
    }
    close(fd);
    return path;
}

// A local manager on the container, ticked by the controller's timer.
template <class Done>
bool Serve(const std::string& path, ServeCountingSink& sink, const std::vector<BYTE>& pdu, Done done)
{
    CRequestManager* m = new CRequestManager(CRequestManager::Mode_Local, 900, &sink, 1, nullptr);
    std::string p = path;
    bool ok = m->SetCommand(CRequestManager::Cmd_OpenContainer, &p[0]) == 0;
    CRequestManagerCtrl* ctrl = CRequestManagerCtrl::Instance();
    ctrl->Append(m);
    if (ok && pdu[0] == 4) {
        const BYTE status[] = {8, 1, 1};
        m->AppendReq(sizeof(status), status);
    }
    ok = ok && m->AppendReq(static_cast<DWORD>(pdu.size()), pdu.data()) == 0 && PumpUntil(done);
    ctrl->Remove(m);
    delete m;
    return ok;
}

void BM_InitToFinished(benchmark::State& state)
{
    StartThreads();
    const std::string path = WriteContainer(true, kIndexBytes);
    for (auto _ : state) {
        ServeCountingSink sink;
        if (!Serve(path, sink, {1, 1, 0}, [&] { return sink.finished; }) || sink.bytes != kIndexBytes)
            state.SkipWithError("init not served");
        state.counters["responses"] = double(sink.responses);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kIndexBytes);
}
BENCHMARK(BM_InitToFinished)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ServeRestOfFile(benchmark::State& state)
{
    StartThreads();
    const DWORD dwBytes = static_cast<DWORD>(state.range(0)) * 1000 * 1000;
    const std::string path = WriteContainer(false, dwBytes);
    std::vector<BYTE> pdu = {4, 2, 0, 1, 0, 0, 0, 20, 20, 0, 0, 0, 72, 0, 0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        ServeCountingSink sink;
        if (!Serve(path, sink, pdu, [&] { return sink.ended; }) || sink.bytes != dwBytes)
            state.SkipWithError("stream not served");
        state.counters["responses"] = double(sink.responses);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * dwBytes);
}
BENCHMARK(BM_ServeRestOfFile)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

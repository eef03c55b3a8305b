// An online download end to end: 100 MB of one raw-data file from the fake
// recording server on 127.0.0.1 (the play protocol in 60000-byte responses
// over the client media session's bound TCP data link), through the
// provider's dispatcher and request list into the record's cache file,
// from the download request until the file holds every byte. The test clock
// only moves the session's held-back connection candidates at the join.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "player/provider/tests/ProviderTestUtil.h"
#include "player/provider/tests/RvnOnlineServer.h"

using namespace feeder_test;
using namespace online_test;

namespace {

constexpr DWORD kFileID = 1020;
constexpr DWORD kDataSize = 100u * 1000u * 1000u;
constexpr DWORD kRecordID = 78;

template <class Pred>
bool PumpFor(Pred pred, int aSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(aSeconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        provider_test::HeartBeat();
    }
    return true;
}

void BM_ServerDownload(benchmark::State& state)
{
    provider_test::StartThreads();
    CCmTestClock::Scope clock;
    RvnSetServerSessionFactory(&PlainHttpSession);
    RvnSetSecondsClock(&ToolkitSeconds);
    const std::string dir = provider_test::FreshDir("serverdownload");
    if (chdir(dir.c_str()) != 0)
        std::abort();
    RecordingServer server;
    if (!server.Start(PlayableCopy(MEETING_SVK))) {
        state.SkipWithError("the fake recording server did not start");
        return;
    }
    server.CommandSync("rec addraw 20 " + std::to_string(kFileID) + " " + std::to_string(72 + kDataSize));
    RecordingProviderSink sink;
    CRVNProvider p(&sink);
    const std::string file = dir + std::to_string(kRecordID) + "/f" + std::to_string(kFileID) + "_4.dat";
    if (!JoinAndBind(p, server, sink, kRecordID) || Download(p, std::string("\x01\x01\x00", 3)) != 0 ||
        !PumpFor([&] { return !sink.data.empty() && sink.data.back() == std::string("\x01", 1); }, 30) ||
        !PumpFor([&] { return std::filesystem::exists(file); }, 30)) {
        state.SkipWithError("the online join did not complete");
        return;
    }
    WORD num = 0;
    for (auto _ : state) {
        ++num;
        std::error_code ec;
        std::filesystem::resize_file(file, 72, ec);
        if (Download(p, RawRequest(num, {{20, kFileID, 72, 0}})) != 0) {
            state.SkipWithError("the download request was refused");
            break;
        }
        const bool done = PumpFor(
            [&] {
                std::error_code ec;
                return sink.notifies.size() == num && std::filesystem::file_size(file, ec) >= 72ull + kDataSize;
            },
            300);
        if (!done) {
            state.SkipWithError("the download did not complete");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
    p.LeaveRVNProvider(0);
    for (int i = 0; i < 5; ++i)
        Step(1000);
    RvnSetServerSessionFactory(nullptr);
    RvnSetSecondsClock(nullptr);
}

}  // namespace

BENCHMARK(BM_ServerDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

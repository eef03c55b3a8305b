// The provider's side of an online download: 100 MB of raw-data responses in
// 1 MiB pieces, handed in by a session double as the server's answers to one
// download request, through the response dispatcher and the request list
// into the record's cache file, until the file holds every byte. (The
// transport of the client media session is not part of this figure.)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "player/provider/RvnProvider.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "player/provider/tests/RvnProviderTestUtil.h"

using namespace feeder_test;

namespace {

constexpr DWORD kPiece = 1u << 20;
constexpr DWORD kPieces = 100;
constexpr DWORD kRecordID = 77;

void JoinAndList(CRVNProvider& p)
{
    tagRVNSessionInfo info;
    std::string addr = "127.0.0.1";
    info.pszAddr = &addr[0];
    info.dwRecordID = kRecordID;
    if (p.JoinRVNProvider(info, 0) != 0)
        std::abort();
    p.OnSessionJoin(0, 0, CMmSID(7), CMmSID(8));
    BYTE init[] = {1, 1, 0};
    p.DownloadRequest(3, init);
    std::string list = FileList({{20, 4, 20, 72 + kPiece * kPieces, FileHeader(0x10000), "raw20"}});
    p.OnReceiveData(CMmSID(7), 0, 0, 0, static_cast<DWORD>(list.size()), reinterpret_cast<BYTE*>(&list[0]));
    BYTE done[] = {1};
    p.OnReceiveData(CMmSID(7), 0, 0, 0, 1, done);
}

void BM_ProviderDownload(benchmark::State& state)
{
    provider_test::StartThreads();
    const std::string dir = provider_test::FreshDir("download");
    if (chdir(dir.c_str()) != 0)
        std::abort();
    RvnSetServerSessionFactory(&MakeFakeSession);
    RecordingProviderSink sink;
    CRVNProvider p(&sink);
    const std::string file = dir + std::to_string(kRecordID) + "/raw20";
    std::string piece = DataResponse(4, 0, {{20, 20, 0, std::string(kPiece, 'r')}});
    std::string last = DataResponse(4, 0, {{20, 20, 1, std::string(kPiece, 'z')}});
    WORD num = 0;
    for (auto _ : state) {
        state.PauseTiming();
        JoinAndList(p);
        ++num;
        for (std::string* s : {&piece, &last}) {
            (*s)[1] = static_cast<char>(num & 0xFF);
            (*s)[2] = static_cast<char>(num >> 8);
        }
        state.ResumeTiming();
        std::string req = RawRequest(num, {{20, 20, 72, kPiece * kPieces}});
        p.DownloadRequest(static_cast<uint32_t>(req.size()), reinterpret_cast<uint8_t*>(&req[0]));
        for (DWORD i = 0; i < kPieces; ++i) {
            std::string& s = i + 1 < kPieces ? piece : last;
            p.OnReceiveData(CMmSID(7), 0, 0, 0, static_cast<DWORD>(s.size()), reinterpret_cast<BYTE*>(&s[0]));
            provider_test::HeartBeat();
        }
        const bool written = provider_test::PumpUntil([&] {
            std::error_code ec;
            return std::filesystem::file_size(file, ec) >= 72ull + kPiece * kPieces;
        });
        state.PauseTiming();
        if (!written || sink.notifies.size() != 1) {
            state.SkipWithError("the download did not complete");
            break;
        }
        sink.notifies.clear();
        p.LeaveRVNProvider(0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPiece * kPieces);
    RvnSetServerSessionFactory(nullptr);
}

}  // namespace

BENCHMARK(BM_ProviderDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Container reading speed: opening (header, entries and conference header
// only) and a sequential read of a 200 MB contained file through the
// asynchronous proxy in 512 KiB pieces, beside a bare pread loop over the
// same bytes. bench/container_bench.sh adds dd and an strace count.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "player/provider/PlayDataFile.h"
#include "player/provider/PlayFileHandler.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

using namespace provider_test;

namespace {

constexpr DWORD kBigSize = 200u * 1024 * 1024;
constexpr DWORD kPiece = 512 * 1024;
constexpr int kSmallFiles = 40;

// A container of kSmallFiles small files, a conference file and one big raw
// file, written once per run; the big file's bytes are streamed.
const std::string& ContainerPath()
{
    static std::string s_path;
    if (!s_path.empty())
        return s_path;
    s_path = FreshDir("bench") + "big.svk";
    rvn_test::SvkWriter w;
    for (int i = 0; i < kSmallFiles; ++i)
        w.File(0x10f, static_cast<uint32_t>(i), std::string(1000, char('a' + i % 26)));
    w.File(0x112, 0, rvn_test::RecordingFileHeader(0x10000, 1234) + std::string(4000, 'c'));
    // The big file's entry is written with a placeholder body and patched.
    w.File(0x10e, 0, std::string());
    std::string head = w.Build();
    const uint32_t total = static_cast<uint32_t>(head.size()) + kBigSize;
    const size_t lastEntry = 24 + 32 * (kSmallFiles + 1);
    for (int i = 0; i < 4; ++i) {
        head[8 + i] = static_cast<char>(total >> (8 * i));
        head[lastEntry + 8 + i] = static_cast<char>(kBigSize >> (8 * i));
    }
    const int fd = open(s_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size()))
        std::abort();
    const std::string block(1 << 20, 'r');
    for (DWORD done = 0; done < kBigSize; done += block.size())
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            std::abort();
    close(fd);
    return s_path;
}

class FreeingParent : public IFileOpStatus
{
public:
    void OnFileOpStatus(CCacheFileManager::LinkType, CCacheFileManager::OpType, int32_t) override {}
    void OnDataReady(unsigned char* pData, DWORD, const tagDataInfo&) override { delete[] pData; }
    int32_t GetFileStatus(CCacheFileManager::LinkType) override { return 0; }
};

// Counts what arrives and frees it.
class CountingSink : public IFileOpSink
{
public:
    void OnFileOpStatus(CCacheFileManager::LinkType, CCacheFileManager::OpType, int32_t) override {}
    void OnDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo&) override
    {
        bytes += dwLength;
        delete[] pData;
        if (onData)
            onData();
    }

    uint64_t bytes = 0;
    std::function<void()> onData;
};

bool OpenOnce(const std::string& path, IFileOpStatus* parent)
{
    CDownloadFileHandler reader(0);
    reader.Initialize(parent);
    std::vector<tagFileDescriber> files;
    const bool ok = reader.OpenDownloadedFile(path, files) == CM_OK && files.size() == kSmallFiles + 2;
    reader.Destroy();
    return ok;
}

void BM_OpenContainer(benchmark::State& state)
{
    const std::string& path = ContainerPath();
    CCmComAutoPtr<FreeingParent> parent(new FreeingParent());
    for (auto _ : state) {
        if (!OpenOnce(path, parent.Get()))
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_OpenContainer)->Unit(benchmark::kMicrosecond);
// One open, so that strace counts the reads of exactly one index reading.
BENCHMARK(BM_OpenContainer)->Name("BM_OpenContainerOnce")->Iterations(1);

// Reads the big file in pieces with a window of kInFlight requests, as a
// reader that asks for the next piece when one arrives; the buffers change
// owner with the data and are freed by the receiver.
void BM_ProxySequentialRead(benchmark::State& state)
{
    constexpr int kInFlight = 8;
    const std::string& path = ContainerPath();
    StartThreads();
    for (auto _ : state) {
        CountingSink sink;
        CPlayFileHandler* handler = CCacheFileManager::Instance()->CreatePlayFileHandler(900, 1, 1);
        handler->Initialize(&sink);
        std::vector<tagFileDescriber> files;
        if (handler->OpenDownloadedFile(path, files) != CM_OK) {
            state.SkipWithError("open failed");
            handler->Destroy();
            break;
        }
        tagDataInfo info;
        info.m_wDataType = 20;
        info.m_dwFileID = 20;
        info.m_bFileType = 4;
        DWORD dwNext = 0;
        auto issue = [&] {
            if (dwNext >= kBigSize)
                return;
            handler->ReadData(info, new unsigned char[kPiece], dwNext, kPiece);
            dwNext += kPiece;
        };
        sink.onData = issue;
        for (int i = 0; i < kInFlight; ++i)
            issue();
        PumpUntil([&] { return sink.bytes >= kBigSize; });
        if (sink.bytes != kBigSize)
            state.SkipWithError("short read");
        handler->Destroy();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBigSize);
}
BENCHMARK(BM_ProxySequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreadSequential(benchmark::State& state)
{
    const std::string& path = ContainerPath();
    std::vector<char> buf(kPiece);
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        for (off_t off = 0; pread(fd, buf.data(), buf.size(), off) > 0; off += kPiece) {
        }
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBigSize);
}
BENCHMARK(BM_PreadSequential)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

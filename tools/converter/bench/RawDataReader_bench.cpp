// Records per second of the data reader streaming a 500 000-record data file
// into a handler that does nothing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/converter/RawDataReader.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace {

constexpr int kRecords = 500000;

class NullHandler : public ISessionHandler
{
public:
    DWORD consume(WORD, DWORD, BYTE*, DWORD length) override { return length; }
};

// Records of 16 to 112 bytes, written once per process and removed at its end.
class CDataFile
{
public:
    // The process's id in the name: another run beside it writes its own.
    CDataFile()
        : m_path((std::filesystem::temp_directory_path() / ("rvn_bench_500k." + std::to_string(getpid()) + ".dat"))
                     .string())
    {
        rvn_test::DatWriter dat;
        for (int i = 0; i < kRecords; ++i)
            dat.Record(0x40, static_cast<uint32_t>(i) * 10, std::string(16 + i % 97, 'v'));
        dat.Save(m_path);
    }
    ~CDataFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

const std::string& DataFile()
{
    static const CDataFile s_file;
    return s_file.path();
}

void BM_ReadAllRecords(benchmark::State& state)
{
    const std::string& path = DataFile();
    // The progress line would interleave with the results.
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    NullHandler handler;
    for (auto _ : state) {
        RawDataReader reader(path.c_str());
        if (reader.init() != 0 || reader.readAll(&handler) != 1)
            state.SkipWithError("reading failed");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    (void)quiet;
}
BENCHMARK(BM_ReadAllRecords)->Unit(benchmark::kMillisecond);

}  // namespace

// Splice run numbers, slices and flag-file listing of the video modes.
#include "tools/converter/video/SpliceInfo.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tools/converter/RawDataReader.h"
#include "tools/converter/TextNumber.h"

namespace rvntool {

namespace {

// Reloads of the flag-file list before a run stops waiting for the next run.
constexpr int kSpliceReloads = 181;
constexpr int kSpliceGiveUpAfter = 180;

}  // namespace

std::string PrefixDir(const char* prefix)
{
    const char* slash = prefix ? std::strrchr(prefix, '/') : nullptr;
    if (!slash)
        return ".";
    return std::string(prefix, static_cast<size_t>(slash - prefix));
}

int32_t EnvNumber(const char* name)
{
    const char* value = std::getenv(name);
    return value ? ReadInt32(value) : 0;
}

int32_t SpliceNum()
{
    return EnvNumber("SPLICE_NUM");
}

int32_t SpliceTotal()
{
    return EnvNumber("TOTAL_SPLICE");
}

uint32_t SplicePollMs()
{
    const char* value = std::getenv("RVNTOOL_SPLICE_POLL_MS");
    if (!value)
        return 1000;
    // At most a minute between looks, so the wait stays a wait.
    const int32_t ms = ReadInt32(value);
    return ms < 0 ? 0 : ms > 60000 ? 60000 : static_cast<uint32_t>(ms);
}

SpliceSlice ClassifySplice(int64_t size, int64_t pos, int32_t n, int32_t total)
{
    if (size < 1 || pos < 1 || !CSpliceRun{n, total}.Splits())
        return SpliceSlice::None;
    const int64_t part = size / total;
    if (pos < part * (n - 1))
        return SpliceSlice::Earlier;
    if (pos < part * n || n == total)
        return SpliceSlice::Own;
    return SpliceSlice::Beyond;
}

bool SpliceDecidedBySlice(const RawDataReader* reader, const CSpliceRun& run, bool& skip)
{
    skip = false;
    if (!reader)
        return true;
    switch (ClassifySplice(reader->getDataSize(), reader->getCurrPos(), run.n, run.total)) {
    case SpliceSlice::Earlier:
        skip = true;
        return true;
    case SpliceSlice::None:
    case SpliceSlice::Own:
        return true;
    case SpliceSlice::Beyond:
        break;
    }
    return false;
}

bool ListFlagTimes(const std::string& dir, const char* flag, std::vector<DWORD>& times)
{
    times.clear();
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    const std::string start = std::string(flag) + "-";
    while (const dirent* entry = readdir(d)) {
        if (std::strncmp(entry->d_name, start.c_str(), start.size()) != 0)
            continue;
        const char* dash = std::strrchr(entry->d_name, '-');
        times.push_back(rvntool::ReadDigits(dash + 1));
    }
    closedir(d);
    std::sort(times.begin(), times.end());
    return true;
}

bool SpliceCheckSkip(const RawDataReader* reader, const CSpliceRun& run, const std::string& prefix, const char* flag,
                     DWORD t, std::vector<DWORD>& times, bool& gaveUp, const std::function<void()>& beforeWaiting)
{
    bool skip = false;
    if (SpliceDecidedBySlice(reader, run, skip))
        return skip;
    const int32_t n = run.n;
    if (gaveUp)
        return false;
    // Every run's flag, not just the first n + 1 to appear: a later run that
    // starts sooner than run n + 1 would otherwise pass for it.
    const size_t needed = static_cast<size_t>(run.total);
    const std::string dir = PrefixDir(prefix.c_str());
    int reloads = 0;
    if (times.size() < needed && beforeWaiting)
        beforeWaiting();
    while (times.size() < needed && reloads < kSpliceReloads) {
        ListFlagTimes(dir, flag, times);
        ++reloads;
        if (times.size() < needed)
            usleep(static_cast<useconds_t>(SplicePollMs()) * 1000);
    }
    if (times.size() < needed) {
        if (reloads >= kSpliceGiveUpAfter)
            gaveUp = true;
        return false;
    }
    // The next run begins with the frame at its flag time; this run stops
    // before it so that the frame is written once.
    return times[static_cast<size_t>(n)] <= t;
}

}  // namespace rvntool

// Reading "pause_time.txt" and answering the modes' time questions.
#include "tools/converter/PauseTime.h"

#include <cstdio>
#include <cstring>

#include "tools/converter/FilePtr.h"
#include "tools/converter/TextNumber.h"

namespace {

// Loads tab-separated start and end times into one list, which the queries then walk without
// changing it. Loading replaces the list, so it comes before any query; an empty list means no
// pauses, and times pass through unchanged. The sums take intervals in any order, while
// decrease_pause_time relies on ascending, non-overlapping ones.
constexpr size_t kPauseNameMax = 4096;
constexpr int kPauseLineMax = 1024;  // 1023 characters and the terminator

}  // namespace

int CPauseTime::load_pause_ts(const char* path)
{
    if (!path)
        return 0;
    m_vecPause.clear();

    char name[kPauseNameMax];
    const char* slash = std::strrchr(path, '/');
    // "out/rec" gives "out/pause_time.txt"; "/rec" has an empty directory part and gives
    // "/pause_time.txt".
    const int written = slash ? std::snprintf(name, sizeof(name), "%.*s/pause_time.txt",
                                              static_cast<int>(slash - path), path)
                              : std::snprintf(name, sizeof(name), "pause_time.txt");
    if (written < 0 || static_cast<size_t>(written) >= sizeof(name))
        return 0;
    rvntool::CFilePtr fp = rvntool::OpenInputFile(name);
    if (!fp)
        return 0;

    char line[kPauseLineMax];
    while (std::fgets(line, sizeof(line), fp.get())) {
        const DWORD t1 = static_cast<DWORD>(rvntool::ReadInt32(line));
        const char* tab = std::strchr(line, '\t');
        // Ends the whole list, not just this line: intervals after a blank line are not read.
        if (t1 == 0 || !tab)
            break;
        const DWORD t2 = static_cast<DWORD>(rvntool::ReadInt32(tab + 1));
        // Keeps t2 - t1 from wrapping around in the unsigned sums.
        if (t2 <= t1)
            continue;
        m_vecPause.push_back({t1, t2});
    }
    return 1;
}

DWORD CPauseTime::get_pause_time(DWORD t) const
{
    DWORD sum = 0;
    for (const _time_span_t& span : m_vecPause) {
        if (span.t2 <= t)
            sum += span.t2 - span.t1;
    }
    return sum;
}

bool CPauseTime::is_skipped(DWORD t) const
{
    for (const _time_span_t& span : m_vecPause) {
        if (in_pause_range_for_start(t, span))
            return true;
    }
    return false;
}

bool CPauseTime::in_pause_range_for_start(DWORD t, const _time_span_t& span)
{
    return span.t1 <= t && t < span.t2;
}

DWORD CPauseTime::get_total_pause_time() const
{
    DWORD sum = 0;
    for (const _time_span_t& span : m_vecPause)
        sum += span.t2 - span.t1;
    return sum;
}

DWORD CPauseTime::decrease_pause_time(DWORD t) const
{
    DWORD passed = 0;
    for (const _time_span_t& span : m_vecPause) {
        // With pauses 100-200 and 300-350, t = 250 stops here at the second and gives 250 - 100 =
        // 150.
        if (span.t1 > t)
            return t - passed;
        // Same pauses: t = 320 gives 300 - 100 = 200, as does t = 350.
        if (t <= span.t2)
            return span.t1 - passed;
        passed += span.t2 - span.t1;
    }
    return t - passed;
}

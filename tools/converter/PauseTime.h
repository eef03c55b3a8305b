// The pause intervals of a recording, read from "pause_time.txt" beside the
// outputs, and the time questions the modes ask of them.
#pragma once

#include <vector>

#include "audio/convert/TimeSpan.h"
#include "toolkit/CmDef.h"

// Intervals stay in file order, neither sorted nor merged; each has t2 > t1.
// Sums and differences are unsigned 32-bit, like the recording's times.
class CPauseTime
{
public:
    CPauseTime() = default;

    // Reads "pause_time.txt" in the directory of path (an output prefix or any
    // file beside the outputs), or in the working directory when path has no
    // "/". 1 when the file was read, 0 when path is null or the file cannot be
    // opened; the old list is dropped either way for a non-null path.
    int load_pause_ts(const char* path);

    // The list itself, for the recorded-audio converter.
    std::vector<_time_span_t>& getPauseVector() { return m_vecPause; }

    // Pause time of the intervals that ended at or before t.
    DWORD get_pause_time(DWORD t) const;
    // Whether t lies in a pause: start included, end excluded.
    bool is_skipped(DWORD t) const;
    static bool in_pause_range_for_start(DWORD t, const _time_span_t& span);
    DWORD get_total_pause_time() const;
    // t on the time line without the pauses; a time inside a pause, its end
    // included, maps to the moment the pause began.
    DWORD decrease_pause_time(DWORD t) const;

private:
    std::vector<_time_span_t> m_vecPause;
};

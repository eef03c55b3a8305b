// Fuzzes the reading of "pause_time.txt" and the time questions over
// whatever intervals it yields.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/converter/PauseTime.h"
#include "tools/converter/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& dir = rvn_fuzz::WorkDir();
    std::ofstream(dir + "/pause_time.txt", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CPauseTime pause;
    // The load must return 1 for any contents, an empty file included.
    if (pause.load_pause_ts((dir + "/prefix").c_str()) != 1)
        std::abort();
    DWORD total = 0;
    for (const _time_span_t& span : pause.getPauseVector()) {
        if (span.t2 <= span.t1)
            std::abort();
        // Spans 100-300 and 500-600 add up to 200 + 100 = 300, the total compared after the loop.
        total += span.t2 - span.t1;
        // Probes both edges of the span and their neighbours; the arithmetic is unsigned, so t1 =
        // 0 makes the first probe the largest DWORD.
        for (DWORD t : {span.t1 - 1, span.t1, span.t2 - 1, span.t2, span.t2 + 1}) {
            if (CPauseTime::in_pause_range_for_start(t, span) && !pause.is_skipped(t))
                std::abort();
            // The results are dropped: these two calls only have to run without a crash or a
            // sanitizer report.
            pause.decrease_pause_time(t);
            pause.get_pause_time(t);
        }
    }
    if (pause.get_total_pause_time() != total)
        std::abort();
    return 0;
}

// Fuzzes the shared-screen side files "time_list.txt" and "mp4duration.txt":
// the input is written as both.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/converter/fuzz/FuzzFiles.h"
#include "tools/converter/video/SVSRawHandler.h"

// Feeds the same arbitrary bytes to LoadTimeList and CDuration and aborts unless both return 1,
// even for empty input, with values in range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& dir = rvn_fuzz::WorkDir();
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the loaders run.
    for (const char* name : {"/time_list.txt", "/mp4duration.txt"})
        std::ofstream(dir + name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::string prefix = dir + "/out";

    std::vector<int32_t> times;
    if (LoadTimeList(prefix.c_str(), times) != 1)
        std::abort();
    for (int32_t t : times) {
        if (t < 1)
            std::abort();
    }
    CDuration duration;
    if (duration.load_duration(prefix.c_str()) != 1)
        std::abort();
    // A duration of 0x80000000 or more turns negative in the cast and aborts; 0 passes.
    if (static_cast<int32_t>(duration.get_duration()) < 0)
        std::abort();
    return 0;
}

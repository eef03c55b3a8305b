// The launch-text file of "rvnplay --params FILE" of any bytes: the reader
// gives the file's first 22 lines, each without its closing carriage
// return, a null item for an empty line and for every line the file lacks.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "programs/rvnplay/LauncherFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once, removed at the end (kept on the heap, so that it outlives
    // the other statics).
    static const std::string& s_file = *[] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rvnplay_params.XXXXXX").string();
        const int fd = mkstemp(&tmpl[0]);
        if (fd < 0)
            std::abort();
        close(fd);
        std::atexit([] { unlink(s_file.c_str()); });
        return new std::string(tmpl);
    }();
    FILE* out = std::fopen(s_file.c_str(), "wb");
    if (!out || (size && std::fwrite(data, 1, size, out) != size))
        std::abort();
    std::fclose(out);

    std::vector<std::string> items;
    std::vector<bool> present;
    if (!ReadParamsFile(s_file.c_str(), items, present) || items.size() != kLaunchItems ||
        present.size() != kLaunchItems)
        std::abort();
    // The same lines cut by hand.
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (int i = 0; i < kLaunchItems; ++i) {
        std::string line;
        if (at < text.size()) {
            const size_t end = text.find('\n', at);
            line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? text.size() : end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
        }
        if (items[i] != line || present[i] != !line.empty())
            std::abort();
    }
    return 0;
}

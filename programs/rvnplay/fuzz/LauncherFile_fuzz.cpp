// The launcher's parameter file of any bytes through the reader rvnplay
// runs for "--online FILE FOLDER", in a private folder. The first input
// byte picks the file's name (bit 0: this launch's own name, which the
// reader removes; else one it must leave) and how FOLDER is written (bit
// 1: with a trailing slash); the rest is the file. A file taken gives the
// 22 texts, a saved recording (item 11 "1", a path in item 2) or an online
// one (item 11 "0", the ticket's, random number's and options' lengths as
// given), and only this launch's own file goes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "programs/rvnplay/LauncherFile.h"

namespace {

// Made once, removed at the end (kept on the heap, so that it outlives the
// other statics).
const std::string& Folder()
{
    static const std::string* const s_dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rvnplay_fuzz.XXXXXX").string();
        if (!mkdtemp(&tmpl[0]))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Folder(), ec);
        });
        return new std::string(tmpl);
    }();
    return *s_dir;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string& folder = Folder();
    const bool own = data[0] & 1;
    const std::string file =
        folder + (own ? "/torvaparameters.txt" + std::to_string(static_cast<long>(getpid())) : "/params.txt");
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        std::abort();
    if (size > 1 && std::fwrite(data + 1, 1, size - 1, out) != size - 1)
        std::abort();
    std::fclose(out);

    std::vector<std::string> items;
    std::vector<bool> present;
    std::string problem;
    const std::string given = (data[0] & 2) ? folder + "/" : folder;
    // The reader enters the folder, as the player works there; the fuzzer's
    // own relative paths (its corpus, its artifacts) stay where they were.
    static const int s_cwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool read = ReadLauncherFile(file.c_str(), given.c_str(), items, present, problem);
    if (s_cwd < 0 || fchdir(s_cwd) != 0)
        std::abort();
    if (items.size() != kLaunchItems || present.size() != kLaunchItems)
        std::abort();
    // The launch's own file goes once read, whatever it held; another stays.
    if (Exists(file) == own)
        std::abort();
    unlink(file.c_str());
    if (!read) {
        if (problem.empty())
            std::abort();
        return 0;
    }
    if (!present[0] || !present[10] || (items[10] != "1" && items[10] != "0"))
        std::abort();
    if (items[10] == "1" && (!present[1] || items[1].empty()))
        std::abort();
    if (items[10] == "0" && (items[1].empty() || items[5] != std::to_string(items[4].size()) ||
                             items[7] != std::to_string(items[6].size()) ||
                             items[11] != std::to_string(items[12].size())))
        std::abort();
    for (int i = 0; i < kLaunchItems; ++i) {
        if (!present[i] && !items[i].empty())
            std::abort();
    }
    return 0;
}

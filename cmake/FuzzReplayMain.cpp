// Replays a fuzz target's seed corpus (files or folders given on the command
// line) in builds without libFuzzer, so the seeds run with the ordinary tests.
//
//   <program> [--target=<fuzz target>] <file or folder>...
//
// A program that replays several targets of one folder is this file included
// after RVN_FUZZ_REPLAY_ENTRIES is defined as a list of { "name", entry }
// (each target's LLVMFuzzerTestOneInput compiled under another name); its
// first argument then names the target.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#ifndef RVN_FUZZ_REPLAY_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
#endif

namespace {

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

int RunFile(FuzzEntry entry, const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", p.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    entry(bytes.data(), bytes.size());
    return 0;
}

}  // namespace

#ifdef RVN_FUZZ_REPLAY_ENTRIES
namespace {
struct NamedFuzzEntry {
    const char* name;
    FuzzEntry entry;
};
const NamedFuzzEntry kFuzzEntries[] = {RVN_FUZZ_REPLAY_ENTRIES};
}  // namespace
#endif

int main(int argc, char** argv)
{
    int first = 1;
    const char* target = nullptr;
    if (argc > 1 && std::strncmp(argv[1], "--target=", 9) == 0) {
        target = argv[1] + 9;
        first = 2;
    }
#ifdef RVN_FUZZ_REPLAY_ENTRIES
    FuzzEntry entry = nullptr;
    for (const NamedFuzzEntry& e : kFuzzEntries) {
        if (target && std::strcmp(e.name, target) == 0)
            entry = e.entry;
    }
    if (!entry) {
        std::fprintf(stderr, "%s: name a fuzz target with --target=<name>; this program replays:\n", argv[0]);
        for (const NamedFuzzEntry& e : kFuzzEntries)
            std::fprintf(stderr, "  %s\n", e.name);
        return 2;
    }
#else
    (void)target;
    const FuzzEntry entry = LLVMFuzzerTestOneInput;
#endif
    int files = 0;
    for (int i = first; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p)) {
                if (e.is_regular_file()) {
                    if (RunFile(entry, e.path()) != 0)
                        return 1;
                    ++files;
                }
            }
        } else {
            if (RunFile(entry, p) != 0)
                return 1;
            ++files;
        }
    }
    std::printf("replayed %d inputs\n", files);
    return files > 0 ? 0 : 1;
}

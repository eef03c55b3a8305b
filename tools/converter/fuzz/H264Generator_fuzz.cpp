// Fuzzes mode g: the sample's frame index and the span list (the input's
// two parts, split at its first zero byte), checking every pair written.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/converter/H264Generator.h"
#include "tools/converter/fuzz/FuzzFiles.h"

namespace {

const char kSampleStream[] = "\x00\x00\x00\x01\x67\x42\x00\x0a\x00\x00\x00\x01\x65\x88\x84";

void Save(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rvn_fuzz::QuietStdout();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string dir = rvn_fuzz::WorkDir();
    rvn_fuzz::EmptyDir(dir);
    const std::string stream(kSampleStream, sizeof(kSampleStream) - 1);
    Save(dir + "/sample.off", input.substr(0, cut));
    Save(dir + "/sample.avc", stream);
    Save(dir + "/spans.txt", cut == std::string::npos ? std::string() : input.substr(cut + 1));
    std::filesystem::create_directory(dir + "/out");

    H264Generator generator;
    generator.SetArgs((dir + "/sample").c_str(), (dir + "/spans.txt").c_str(), (dir + "/out/f").c_str());
    if (generator.init() != 0)
        std::abort();
    // A sample the generator refuses fails the spans it was asked for, with
    // nothing written; the output folder is writable.
    const int rv = generator.start();
    if (rv != RVN_EXIT_OK && rv != RVN_EXIT_FAILED)
        std::abort();
    for (const auto& e : std::filesystem::directory_iterator(dir + "/out")) {
        if (rv != RVN_EXIT_OK)
            std::abort();
        if (e.path().extension() != ".avc")
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (written != stream)
            std::abort();
    }
    return 0;
}

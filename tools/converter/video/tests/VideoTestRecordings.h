// Shared pieces of the video modes' tests: the fake engine installed for a
// scope, environment and working-directory guards, and readers of the output
// pairs checked with ffprobe.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "testing/TestScopedEnv.h"
#include "tools/converter/DataHandler.h"
#include "tools/converter/video/tests/FakeTranscoder.h"

namespace rvn_test {

class ScopedFakeEngine
{
public:
    explicit ScopedFakeEngine(const FakeEngineConfig& config) { InstallFakeEngine(config); }
    ~ScopedFakeEngine() { UninstallFakeEngine(); }
};

using ScopedEnv = TestScopedEnv;

class ScopedCwd
{
public:
    explicit ScopedCwd(const std::string& dir);
    ~ScopedCwd();

private:
    std::string m_old;
};

struct OffLine
{
    uint32_t time;
    uint32_t stamp;
    uint32_t size;
};

// A closed output pair "<name>_<first>_<last>.avc" with its ".off".
struct OutputPair
{
    std::string avc;
    std::string off;
    uint32_t first;
    uint32_t last;
    std::vector<OffLine> lines;
    bool wellFormed;  // every line "%u\t\t%u\t%u\n"
};

// Closed pairs of prefix name in dir, sorted by their first time.
std::vector<OutputPair> ListPairs(const std::string& dir, const std::string& name);
// Runs a mode's handler in this process: init, then start; the result, with
// what it printed in out.
int RunHandler(IDataHandler& handler, std::string* out);

// Files of dir whose names begin with start, sorted.
std::vector<std::string> ListFiles(const std::string& dir, const std::string& start);
// Every name under dir (links not followed), relative to it.
std::set<std::string> FilesUnder(const std::string& dir);

// The PSNR in dB of the luma planes of two I420 pictures of the given size
// (99 when they are equal).
double PsnrY(const std::string& a, const std::string& b, int width, int height);

// Frames ffprobe decodes from a raw H.264 file; -1 when ffprobe fails.
int FfprobeFrameCount(const std::string& path);
// The picture types ffprobe reports, one letter a frame ("IPP...").
std::string FfprobePictureTypes(const std::string& path);

// A fake-engine set-up over a stream of the given size: its access units
// and its SPS with the size.
FakeEngineConfig FakeConfigFor(const std::string& stream, uint32_t width, uint32_t height);
// Adds a further stream's SPS and size.
void AddFakeSize(FakeEngineConfig& config, const std::string& stream, uint32_t width, uint32_t height);

}  // namespace rvn_test

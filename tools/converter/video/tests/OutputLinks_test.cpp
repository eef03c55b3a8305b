// The built rvntool never writes through a symbolic link planted at the name
// of one of its outputs: every mode refuses such an output with a line
// naming it and status 4, and the link's target keeps its bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/converter/DataHandler.h"
#include "tools/converter/rl/RlRawHandler.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "tools/converter/video/tests/ModeInputs.h"
#include "tools/converter/video/tests/VideoTestRecordings.h"

namespace rvn_test {
namespace {

const char kVictim[] = "victim";
const char kVictimBytes[] = "not the tool's to write";

struct LinkCase
{
    const char* name;
    void (*prepare)(const std::string& dir);
    std::vector<std::string> args;
    const char* link;  // planted in the test folder, pointing at the victim
    int status;
    const char* line;  // shown when the output is refused
};

const LinkCase kLinkCases[] = {
    {"CameraPair", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "out_0.avc", RVN_EXIT_OUTPUT,
     "create output file out_0.avc failed: File exists"},
    {"CameraIndex", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "out_0.off", RVN_EXIT_OUTPUT,
     "create output file out_0.off failed: File exists"},
    {"CameraFlag", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "S_V_C-100", RVN_EXIT_OUTPUT,
     "create flag file ./S_V_C-100 failed: Too many levels of symbolic links"},
    // Written only when absent: an earlier run's file, or a link, is left
    // as it is.
    {"CameraSize", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "camera_size.txt", 0, nullptr},
    {"SplitFile", CameraInputs, {"p", "cam.idx", "cam.dat", "part"}, "part.dat", RVN_EXIT_OUTPUT,
     "cannot create split file part.dat: Too many levels of symbolic links"},
    {"SharedScreenPcm", SharedScreenInputs, {"s", "svs.idx", "svs.dat", "out", "64", "48"}, "out_1000.pcm",
     RVN_EXIT_OUTPUT, "open output file out_1000.pcm failed: Too many levels of symbolic links"},
    {"MixedPcm", PcmInputs, {"m", "mix", "a_1000.pcm"}, "mix_1000.pcm", RVN_EXIT_OUTPUT,
     "create output file mix_1000.pcm failed: Too many levels of symbolic links"},
    {"FillerPair", FillerInputs, {"g", "sample", "spans.txt", "filler"}, "filler_1000_5000.off", RVN_EXIT_OUTPUT,
     "cannot create the filler pair file filler_1000_5000.off: Too many levels of symbolic links"},
    {"RoomVideoResolution", RoomVideoInputs, {"t", "rl.idx", "rl.dat", "out/rl", kRlResolutionWord},
     "out/resolution_64_48", RVN_EXIT_OUTPUT,
     "create output file out/resolution_64_48 failed: Too many levels of symbolic links"},
};

class OutputLinkTest : public ::testing::TestWithParam<LinkCase>
{
protected:
    static void SetUpTestSuite() { ConfigureDefaultIV(true); }
    void SetUp() override { ASSERT_FALSE(ModeInputStream().empty()); }
};

TEST_P(OutputLinkTest, LinkIsNotFollowed)
{
    const LinkCase& c = GetParam();
    const std::string dir = NewTestDir(std::string("links_") + c.name);
    c.prepare(dir);
    WriteFile(dir + "/" + kVictim, kVictimBytes);
    const std::string link = dir + "/" + c.link;
    // The victim seen from the link's own folder.
    const std::string target = std::filesystem::relative(dir + "/" + kVictim, std::filesystem::path(link).parent_path());
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));

    const ToolRun run = RunRvntool(c.args, dir);
    EXPECT_EQ(run.status, c.status) << run.out;
    if (c.line) {
        EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    }
    EXPECT_EQ(ReadFile(dir + "/" + kVictim), kVictimBytes);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(Modes, OutputLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

}  // namespace
}  // namespace rvn_test

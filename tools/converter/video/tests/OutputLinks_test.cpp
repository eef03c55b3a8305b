// The built rvntool never writes through a symbolic link planted at the name
// of one of its outputs, nor leaves its result under a working name: every
// mode refuses such a name before it starts (status 4, a line naming it),
// writes nothing, and the link and its target keep their bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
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
    // Else at this input of the run: a link to an input is a link too.
    const char* input = nullptr;
};

const LinkCase kLinkCases[] = {
    {"CameraPair", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "out_0.avc"},
    {"CameraIndex", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "out_0.off"},
    // The closed names carry the times of the pair's frames: a link at the
    // name the pair would take, and one at a name it would not.
    {"CameraClosedPair", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "out_100_400.avc"},
    {"CameraClosedIndex", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "out_100_400.off"},
    {"CameraOtherPair", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "out_5_6.avc"},
    {"CameraFlag", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "S_V_C-100"},
    {"CameraSize", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "camera_size.txt"},
    {"CameraSizeAtInput", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "camera_size.txt", "cam.dat"},
    {"CameraPairAtInput", CameraInputs, {"v", "cam.idx", "cam.dat", "out"}, "out_0.avc", "cam.idx"},
    {"SplitFile", CameraInputs, {"p", "cam.idx", "cam.dat", "part"}, "part.dat"},
    {"LaterSplitFile", CameraInputs, {"p", "cam.idx", "cam.dat", "part"}, "part.dat_1_.dat"},
    {"SharedScreenPcm", SharedScreenInputs, {"s", "svs.idx", "svs.dat", "out", "64", "48"}, "out_1000.pcm"},
    {"SharedScreenPair", SharedScreenInputs, {"s", "svs.idx", "svs.dat", "out", "64", "48"}, "out_1100_1400.avc"},
    {"SharedScreenFlag", SharedScreenInputs, {"s", "svs.idx", "svs.dat", "out", "64", "48"}, "S_V_S-1100"},
    {"MixedPcm", PcmInputs, {"m", "mix", "a_1000.pcm"}, "mix_1000.pcm"},
    {"FillerPair", FillerInputs, {"g", "sample", "spans.txt", "filler"}, "filler_1000_5000.off"},
    {"RoomVideoPair", RoomVideoInputs, {"t", "rl.idx", "rl.dat", "out/rl", "getdata", "48", "64"},
     "out/rl_100_400.avc"},
    {"RoomVideoFlag", RoomVideoInputs, {"t", "rl.idx", "rl.dat", "out/rl", "getdata", "48", "64"}, "out/R_L-100"},
    {"RoomVideoResolution", RoomVideoInputs, {"t", "rl.idx", "rl.dat", "out/rl", kRlResolutionWord},
     "out/resolution_64_48"},
    {"AudioPcm", AudioInputs, {"a", "voip.json", "out"}, "out_1000.pcm"},
    {"SilentAudioPcm", AudioInputs, {"a", "silent.json", "out"}, "out_0.pcm"},
};

class OutputLinkTest : public ::testing::TestWithParam<LinkCase>
{
protected:
    static void SetUpTestSuite() { ConfigureDefaultIV(true); }
    void SetUp() override { ASSERT_FALSE(ModeInputStream().empty()); }
};

TEST_P(OutputLinkTest, LinkIsRefusedBeforeAnythingIsWritten)
{
    const LinkCase& c = GetParam();
    const std::string dir = NewTestDir(std::string("links_") + c.name);
    c.prepare(dir);
    WriteFile(dir + "/" + kVictim, kVictimBytes);
    const std::string pointed = dir + "/" + (c.input ? c.input : kVictim);
    const std::string pointedBytes = ReadFile(pointed);
    const std::string link = dir + "/" + c.link;
    // The file pointed at, seen from the link's own folder.
    const std::string target = std::filesystem::relative(pointed, std::filesystem::path(link).parent_path());
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    const std::set<std::string> before = FilesUnder(dir);

    const ToolRun run = RunRvntool(c.args, dir);
    EXPECT_EQ(run.status, RVN_EXIT_OUTPUT) << run.out;
    EXPECT_EQ(ErrorLines(run.err), std::vector<std::string>{"rvntool: the output name " + std::string(c.link) +
                                                            " is taken by a symbolic link, which the run did not "
                                                            "make and does not write through; refused before "
                                                            "anything was written."});
    EXPECT_EQ(FilesUnder(dir), before);
    EXPECT_EQ(ReadFile(pointed), pointedBytes);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(Modes, OutputLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

}  // namespace
}  // namespace rvn_test

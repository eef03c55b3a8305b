// The built rvntool's command line: usage text, mode letters and exit
// statuses; and the path helper of the tool object.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/converter/RVNTool.h"
#include "tools/converter/tests/ConverterTestUtil.h"

namespace rvn_test {
namespace {

constexpr const char* kUsageFirstLine =
    "\x1b[1m\x1b[37mUsage\x1b[0m\x1b[1m\x1b[32m: rvntool (a|v|s|m) args...\x1b[0m\n";
constexpr const char* kNotReady = "Handler is not ready!\n";

TEST(RVNToolCommandLineTest, ExitStatusTable)
{
    // A usage error prints the usage text; one whose cause the usage text
    // does not show (a value) also names it on standard error.
    constexpr const char* kEmptyPrefix = "rvntool: the output prefix is empty: it names the outputs (folder/name).\n";
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        int status;
        bool usage;
        bool notReady;
        const char* err;  // standard error as it stands; null: one "rvntool: " line
    } const kCases[] = {
        {"no mode letter", {}, 1, true, false, ""},
        {"a letter not in the table", {"x", "a", "b"}, 1, true, false, ""},
        {"an empty mode argument", {"", "a", "b", "c"}, 1, true, false, ""},
        {"g with two arguments", {"g", "sample", "spans"}, 1, true, false, ""},
        {"g with four arguments", {"g", "sample", "spans", "out", "more"}, 1, true, false, ""},
        {"g with an empty prefix", {"g", "sample", "spans", ""}, 1, true, false, kEmptyPrefix},
        {"the word audio selects a", {"audio", "cfg.json", "out"}, 1, true, false,
         "bad input json! cfg.json: No such file or directory\n"},
        // The usage text follows the line that names the configuration.
        {"a with a folder as its configuration", {"a", ".", "out"}, 1, false, false,
         "bad input json! .: not a regular file (a directory)\n"},
        {"a with one argument", {"a", "cfg.json"}, 1, true, false, ""},
        {"a with an empty prefix", {"a", "cfg.json", ""}, 1, true, false, kEmptyPrefix},
        {"the word video selects v", {"video", "x.idx", "x.dat", "out"}, 1, false, false, nullptr},
        {"v with two arguments", {"v", "x.idx", "x.dat"}, 1, true, false, ""},
        {"v with five arguments", {"v", "x.idx", "x.dat", "out", "1", "2"}, 1, true, false, ""},
        {"v with an empty prefix", {"v", "x.idx", "x.dat", ""}, 1, true, false, kEmptyPrefix},
        {"p with four arguments", {"p", "x.idx", "x.dat", "out", "1"}, 1, false, false, nullptr},
        {"p with an empty prefix", {"p", "x.idx", "x.dat", ""}, 1, true, false, kEmptyPrefix},
        {"s with a zero height", {"s", "x.idx", "x.dat", "out", "640", "0"}, 1, true, false,
         "rvntool: the output height \"0\" is no number of 2 or more.\n"},
        {"s with a negative width", {"s", "x.idx", "x.dat", "out", "-640", "480"}, 1, true, false,
         "rvntool: the output width \"-640\" is no number of 2 or more.\n"},
        {"s with a width that is no number", {"s", "x.idx", "x.dat", "out", "wide", "480"}, 1, true, false,
         "rvntool: the output width \"wide\" is no number of 2 or more.\n"},
        {"s with four arguments", {"s", "x.idx", "x.dat", "out", "640"}, 1, true, false, ""},
        {"s with an empty prefix", {"s", "x.idx", "x.dat", "", "640", "480"}, 1, true, false, kEmptyPrefix},
        {"s with its five arguments", {"screen", "x.idx", "x.dat", "out", "640", "480"}, 1, false, false, nullptr},
        {"m with only the prefix", {"m", "out"}, 1, true, false, ""},
        {"m with an empty prefix", {"m", "", "a_0.pcm"}, 1, true, false, kEmptyPrefix},
        {"m whose only file is refused fails", {"mix", "out", "a_0.pcm"}, 1, false, false, nullptr},
        {"t with five arguments", {"t", "x.idx", "x.dat", "out", "getdata", "720"}, 1, true, false, ""},
        {"t with a zero width", {"t", "x.idx", "x.dat", "out", "getdata", "720", "0"}, 1, true, false,
         "rvntool: the output width \"0\" is no number of 2 or more.\n"},
        {"t with a negative height", {"t", "x.idx", "x.dat", "out", "getdata", "-720", "1280"}, 1, true, false,
         "rvntool: the output height \"-720\" is no number of 2 or more.\n"},
        {"t with an empty prefix", {"t", "x.idx", "x.dat", "", "resolution"}, 1, true, false, kEmptyPrefix},
        {"t with six arguments", {"t", "x.idx", "x.dat", "out", "getdata", "720", "1280"}, 1, false, false, nullptr},
        {"t with four arguments", {"t", "x.idx", "x.dat", "out", "resolution"}, 1, false, false, nullptr},
    };
    const std::string dir = NewTestDir("command_line");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunRvntool(c.args, dir);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out.rfind(kUsageFirstLine, 0) == 0, c.usage) << run.out;
        EXPECT_EQ(run.out.find(kNotReady) != std::string::npos, c.notReady) << run.out;
        if (c.err)
            EXPECT_EQ(run.err, c.err);
        else
            EXPECT_TRUE(run.err.rfind("rvntool: ", 0) == 0 && run.err.find('\n') == run.err.size() - 1) << run.err;
    }
}

TEST(RVNToolCommandLineTest, HandlerResultIsTheExitStatus)
{
    // Mode g returns -1 for a span list that cannot be opened: status 255,
    // with the span list named.
    const std::string dir = NewTestDir("handler_result");
    const ToolRun run = RunRvntool({"generate", "sample", "no_such_spans.txt", "out"}, dir);
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.out.find("span list no_such_spans.txt cannot be opened: No such file or directory."), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "rvntool: span list no_such_spans.txt cannot be opened: No such file or directory.\n");
    EXPECT_EQ(run.out.find("Usage"), std::string::npos);
}

TEST(RVNToolCommandLineTest, UsageText)
{
    const ToolRun run = RunRvntool({});
    const std::string& text = run.out;
    ASSERT_EQ(text.rfind(kUsageFirstLine, 0), 0u);
    for (const char* piece : {
             "\t-'v': convert RVN SVC raw data to AVC stream file.\n\t-'a': convert RVN VOIP/Tel raw data",
             "PCM files,\n\t      depending on 'pause' event and channel switch.\n\t-'m': mix",
             "\t-'g': generate H264 stream file.\n\n\x1b[1m\x1b[37margs description:\n\x1b[0m\t-args for a:",
             "\t-args for g:\x1b[1m\x1b[32m sample_name conf_file output_path_prefix\n\x1b[0m\t-args for s:",
             "output_path_prefix getdata hight width \n\x1b[0m",
             "e.g output_svs_4098.pcm, testout_1232.pcm\n\n\x1b[1m\x1b[37mAPPENDIX\x1b[0m: The audiocfg.json's "
             "format should follow:\n\t{\n",
         }) {
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    }
    // The split mode works but is not named.
    EXPECT_EQ(text.find("'p'"), std::string::npos);

    // The appendix is sixteen tab-led lines of a valid audiocfg.json.
    const std::string appendix = text.substr(text.find("follow:\n") + 8);
    int lines = 0;
    for (size_t at = 0; at < appendix.size(); at = appendix.find('\n', at) + 1) {
        EXPECT_EQ(appendix[at], '\t');
        ++lines;
    }
    EXPECT_EQ(lines, 16);
    EXPECT_EQ(appendix.back(), '\n');
    const std::string jsonPath = NewTestDir("usage") + "/audiocfg.json";
    WriteFile(jsonPath, appendix);
    std::string parsed;
    ASSERT_EQ(RunTool("python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); "
                      "print(d['recording_starttime'], d['wav_files'][0]['filename'], "
                      "d['voip_files'][0]['idx_filename'].split('/')[-1])\" " + jsonPath,
                      &parsed),
              0);
    EXPECT_EQ(parsed, "1342158344000 1.wav voip.qmv.20.idx_0\n");
}

TEST(RVNToolTest, UnifyPath)
{
    RVNTool tool(RVN_MODE_GENERATE);
    const std::string cwd = std::filesystem::current_path().string();
    char dst[RVN_PATH_MAX];
    ASSERT_TRUE(tool.unifyPath(dst, "a/b"));
    EXPECT_EQ(std::string(dst), cwd + "/a/b");
    ASSERT_TRUE(tool.unifyPath(dst, "/a/b"));
    EXPECT_EQ(std::string(dst), "/a/b");
    EXPECT_FALSE(tool.unifyPath(dst, nullptr));
    // A result that does not fit is refused rather than cut.
    char small[8];
    EXPECT_FALSE(tool.unifyPath(small, "relative/path", sizeof(small)));
}

TEST(RVNToolTest, ProcessWithoutHandler)
{
    RVNTool tool(RVN_MODE_AUDIO);
    CapturedOutput capture;
    capture.Start();
    EXPECT_EQ(tool.process(), 1);
    capture.Stop();
    EXPECT_EQ(capture.out(), kNotReady);
}

}  // namespace
}  // namespace rvn_test

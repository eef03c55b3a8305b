// The built rvntool's command line: usage text, mode letters and exit
// statuses; and the path helper of the tool object.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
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
    // does not show (a value) also names it on standard error. An empty
    // prefix names outputs in the working folder: the run goes on to its
    // inputs.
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
        {"g with an empty prefix", {"g", "sample", "spans", ""}, 255, false, false,
         "rvntool: span list spans cannot be opened: No such file or directory.\n"},
        {"the word audio selects a", {"audio", "cfg.json", "out"}, 1, true, false,
         "bad input json!\n: No such file or directory\ncfg.json: No such file or directory\n"},
        // The usage text follows the line that names the configuration.
        {"a with a folder as its configuration", {"a", ".", "out"}, 1, false, false,
         "bad input json!\n: Is a directory\n.: not a regular file (a directory)\n"},
        {"a with one argument", {"a", "cfg.json"}, 1, true, false, ""},
        {"a with an empty prefix", {"a", "cfg.json", ""}, 1, true, false,
         "bad input json!\n: No such file or directory\ncfg.json: No such file or directory\n"},
        {"the word video selects v", {"video", "x.idx", "x.dat", "out"}, 1, false, false, nullptr},
        {"v with two arguments", {"v", "x.idx", "x.dat"}, 1, true, false, ""},
        {"v with five arguments", {"v", "x.idx", "x.dat", "out", "1", "2"}, 1, true, false, ""},
        {"v with an empty prefix", {"v", "x.idx", "x.dat", ""}, 1, false, false, nullptr},
        {"p with four arguments", {"p", "x.idx", "x.dat", "out", "1"}, 1, false, false, nullptr},
        {"p with an empty prefix", {"p", "x.idx", "x.dat", ""}, 1, false, false, nullptr},
        {"s with a zero height", {"s", "x.idx", "x.dat", "out", "640", "0"}, 1, true, false,
         "rvntool: the output height \"0\" is no number of 2 or more.\n"},
        {"s with a negative width", {"s", "x.idx", "x.dat", "out", "-640", "480"}, 1, true, false,
         "rvntool: the output width \"-640\" is no number of 2 or more.\n"},
        {"s with a width that is no number", {"s", "x.idx", "x.dat", "out", "wide", "480"}, 1, true, false,
         "rvntool: the output width \"wide\" is no number of 2 or more.\n"},
        {"s with four arguments", {"s", "x.idx", "x.dat", "out", "640"}, 1, true, false, ""},
        {"s with an empty prefix", {"s", "x.idx", "x.dat", "", "640", "480"}, 1, false, false, nullptr},
        {"s with its five arguments", {"screen", "x.idx", "x.dat", "out", "640", "480"}, 1, false, false, nullptr},
        {"m with only the prefix", {"m", "out"}, 1, true, false, ""},
        {"m with an empty prefix", {"m", "", "a_0.pcm"}, 1, false, false, nullptr},
        {"m whose only file is refused fails", {"mix", "out", "a_0.pcm"}, 1, false, false, nullptr},
        {"t with five arguments", {"t", "x.idx", "x.dat", "out", "getdata", "720"}, 1, true, false, ""},
        {"t with a zero width", {"t", "x.idx", "x.dat", "out", "getdata", "720", "0"}, 1, true, false,
         "rvntool: the output width \"0\" is no number of 2 or more.\n"},
        {"t with a negative height", {"t", "x.idx", "x.dat", "out", "getdata", "-720", "1280"}, 1, true, false,
         "rvntool: the output height \"-720\" is no number of 2 or more.\n"},
        {"t with an empty prefix", {"t", "x.idx", "x.dat", "", "resolution"}, 1, false, false, nullptr},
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

// An empty prefix names the outputs "_<n>.pcm" in the working folder. A run
// over it takes only what is its own there: a run that fails removes the
// files a killed run of that prefix left (its lock and its working file)
// and nothing else, and one that ends well replaces only its output; the
// outputs of other prefixes and a killed run of another prefix stay.
TEST(RVNToolCommandLineTest, AnEmptyPrefixTakesOnlyItsOwnNamesInTheWorkingFolder)
{
    const std::string dir = NewTestDir("empty_prefix");
    WriteFile(dir + "/failing.json",
              R"({"recording_starttime":"0","recording_endtime":"10","wav_files":[{"filename":"no.wav","starttime":"0"}]})");
    WriteFile(dir + "/silent.json", R"({"recording_starttime":"0","recording_endtime":"10"})");
    // Killed runs as they leave their files: prefix "" writing _0.pcm, and
    // prefix x writing x_0.pcm.
    const std::string killed = "rvntool-999999-0123456789abcdef", other = "rvntool-999998-fedcba9876543210";
    const std::map<std::string, std::string> kept = {
        {"_5.pcm", "an earlier output at another start"},
        {"x_0.pcm", "an output of prefix x"},
        {"notes.txt", "a file of the user"},
        {other + ".lock", "1 x_0.pcm\n"},
        {"." + other + "-1.part", "half of x_0.pcm"},
        {"failing.json", ReadFile(dir + "/failing.json")},
        {"silent.json", ReadFile(dir + "/silent.json")},
    };
    for (const auto& file : kept)
        WriteFile(dir + "/" + file.first, file.second);
    WriteFile(dir + "/_0.pcm", "an earlier output");
    WriteFile(dir + "/" + killed + ".lock", "1 _0.pcm\n");
    WriteFile(dir + "/." + killed + "-1.part", "half of _0.pcm");
    const auto contents = [&dir]() {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            files[entry.path().filename().string()] = ReadFile(entry.path().string());
        return files;
    };

    const ToolRun failed = RunRvntool({"a", "failing.json", ""}, dir);
    EXPECT_EQ(failed.status, 1) << failed.out;
    EXPECT_NE(failed.err.find("removed 2 files that a killed run left: ." + killed + "-1.part, " + killed + ".lock"),
              std::string::npos)
        << failed.err;
    std::map<std::string, std::string> expected = kept;
    expected["_0.pcm"] = "an earlier output";
    EXPECT_EQ(contents(), expected);

    const ToolRun silent = RunRvntool({"a", "silent.json", ""}, dir);
    EXPECT_EQ(silent.status, 0) << silent.out << silent.err;
    expected["_0.pcm"] = std::string(10 * 32, '\0');
    EXPECT_EQ(contents(), expected);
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

// Filler generation: mode g of the built rvntool on a sample made by ffmpeg,
// checked with ffprobe, and the generator's index rewriting.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/converter/SVSGenerator.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace rvn_test {
namespace {

constexpr int kSampleFrames = 3;

// Frames ffprobe counts in an H.264 elementary stream.
int CountFrames(const std::string& path)
{
    std::string out;
    EXPECT_EQ(RunTool("ffprobe -v error -f h264 -count_frames -select_streams v:0 -show_entries "
                      "stream=nb_read_frames -of csv=p=0 " + path,
                      &out),
              0)
        << "ffprobe is needed by this test";
    return std::atoi(out.c_str());
}

std::set<std::string> FilesIn(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// A sample "sample.avc" of three frames and its index at 0, 40 and 80 ms.
std::string MakeSample(const std::string& dir,
                       const std::string& index = "0\t\t0\t1200\n40\t\t40\t300\n80\t\t80\t310\n")
{
    EXPECT_TRUE(MakeH264(dir + "/sample.avc", kSampleFrames)) << "ffmpeg with libx264 is needed by this test";
    WriteFile(dir + "/sample.off", index);
    return dir + "/sample";
}

TEST(H264GeneratorTest, ModeGWritesAPairPerSpan)
{
    const std::string dir = NewTestDir("mode_g");
    MakeSample(dir);
    std::filesystem::create_directories(dir + "/out");
    WriteFile(dir + "/spans.txt", "1000 5000\n2000 1000\n2000\n6000 6000\n7000\t8000\n7000 9000\n");

    const ToolRun run = RunRvntool({"g", "sample", "spans.txt", "out/filler"}, dir);
    EXPECT_EQ(run.status, 0) << run.out;

    EXPECT_EQ(FilesIn(dir + "/out"), (std::set<std::string>{"filler_1000_5000.avc", "filler_1000_5000.off",
                                                            "filler_7000_9000.avc", "filler_7000_9000.off"}));
    const std::string sample = ReadFile(dir + "/sample.avc");
    for (const char* pair : {"/out/filler_1000_5000", "/out/filler_7000_9000"}) {
        SCOPED_TRACE(pair);
        EXPECT_EQ(ReadFile(dir + pair + ".avc"), sample);
        EXPECT_EQ(CountFrames(dir + pair + ".avc"), kSampleFrames);
    }
    EXPECT_EQ(ReadFile(dir + "/out/filler_1000_5000.off"), "1000\t\t0\t1200\n1040\t\t40\t300\n5000\t\t80\t310\n");
    EXPECT_EQ(ReadFile(dir + "/out/filler_7000_9000.off"), "7000\t\t0\t1200\n7040\t\t40\t300\n9000\t\t80\t310\n");
}

// A span line longer than 1023 characters is read in pieces of that length,
// each a line of its own: its rest makes a pair and counts in the line
// numbers.
TEST(H264GeneratorTest, ModeGReadsALongLineInPieces)
{
    const std::string dir = NewTestDir("mode_g_pieces");
    MakeSample(dir);
    std::string first = "3000 4000";
    first.resize(1023, ' ');
    WriteFile(dir + "/spans.txt", first + "1000 2000\n2000 1000\n");

    const ToolRun run = RunRvntool({"g", "sample", "spans.txt", "filler"}, dir);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"sample.avc", "sample.off", "spans.txt", "filler_1000_2000.avc",
                                                   "filler_1000_2000.off", "filler_3000_4000.avc",
                                                   "filler_3000_4000.off"}));
    EXPECT_EQ(ReadFile(dir + "/filler_1000_2000.off"), "1000\t\t0\t1200\n1040\t\t40\t300\n2000\t\t80\t310\n");
    EXPECT_EQ(ErrorLines(run.err),
              std::vector<std::string>{
                  "rvntool: span list spans.txt, line 3 \"2000 1000\": its begin is not before its end; skipped."})
        << run.err;
}

TEST(H264GeneratorTest, ModeGFailuresAreReported)
{
    // A run that fails says why on standard error, as it says each line of
    // the span list it skipped by its number and text.
    struct Case
    {
        const char* name;
        bool sample;
        const char* spans;
        const char* prefix;
        int status;
        const char* message;  // on standard output
        std::vector<std::string> errors;
    } const kCases[] = {
        {"spans without a sample", false, "1000 5000\n", "filler", 1,
         "filler sample sample is not usable (filler sample index sample.off cannot be opened: No such file or "
         "directory): no filler is written.",
         {"rvntool: filler sample sample is not usable (filler sample index sample.off cannot be opened: No such "
          "file or directory): no filler is written."}},
        {"no span and no sample", false, "2000 1000\n", "filler", 0, "",
         {"rvntool: span list spans.txt, line 1 \"2000 1000\": its begin is not before its end; skipped."}},
        {"an empty span list", true, "", "filler", 0, "", {}},
        {"a span list of blank lines", true, "\n  \n", "filler", 0, "", {}},
        {"a reversed span list", true, "5000 1000\n9000 9000\n", "filler", 0, "",
         {"rvntool: span list spans.txt, line 1 \"5000 1000\": its begin is not before its end; skipped.",
          "rvntool: span list spans.txt, line 2 \"9000 9000\": its begin is not before its end; skipped."}},
        {"a span list of garbage", true, "garbage\nx 5000\n1000 y\n1000\t5000\n", "filler", 0, "",
         {"rvntool: span list spans.txt, line 1 \"garbage\": no begin time (a number of milliseconds) at its "
          "start; skipped.",
          "rvntool: span list spans.txt, line 2 \"x 5000\": no begin time (a number of milliseconds) at its "
          "start; skipped.",
          "rvntool: span list spans.txt, line 3 \"1000 y\": no end time (a number of milliseconds) after the "
          "blank; skipped.",
          "rvntool: span list spans.txt, line 4 \"1000\t5000\": no blank between its begin and end times; "
          "skipped."}},
        {"a pair that cannot be created", true, "1000 5000\n", "no_such_dir/filler", 4,
         "the output folder no_such_dir does not exist",
         {"rvntool: the output folder no_such_dir does not exist; nothing was converted."}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir("mode_g_failure");
        if (c.sample)
            MakeSample(dir);
        WriteFile(dir + "/spans.txt", c.spans);
        const ToolRun run = RunRvntool({"g", "sample", "spans.txt", c.prefix}, dir);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_EQ(ErrorLines(run.err), c.errors) << run.err;
        std::set<std::string> files = FilesIn(dir);
        files.erase("sample.avc");
        files.erase("sample.off");
        EXPECT_EQ(files, std::set<std::string>{"spans.txt"});
    }
}

TEST(H264GeneratorTest, GeneratorSpans)
{
    const std::string dir = NewTestDir("generator");
    // Two entries share the largest time.
    SVSGenerator generator(MakeSample(dir, "0 0 100\n40 1 200\n80 2 300\n80 3 400\n").c_str());
    ASSERT_TRUE(generator.IsLoaded());
    generator.SetOutputPrefix((dir + "/f").c_str());

    EXPECT_EQ(generator.Generate(2000, 2000), 1);
    EXPECT_EQ(ReadFile(dir + "/f_2000_2000.off"), "2000\t\t0\t100\n2040\t\t1\t200\n2000\t\t2\t300\n2000\t\t3\t400\n");
    EXPECT_EQ(generator.Generate(3000, 2999), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/f_3000_2999.off"));

    // An output that cannot be created leaves nothing behind.
    generator.SetOutputPrefix((dir + "/missing_dir/f").c_str());
    EXPECT_EQ(generator.Generate(1, 2), 0);
    generator.SetOutputPrefix(nullptr);
    EXPECT_EQ(generator.Generate(1, 2), 0);
}

TEST(H264GeneratorTest, UnusableSamples)
{
    struct Case
    {
        const char* name;
        const char* index;    // null: no index file
        const char* stream;   // null: no stream file
        std::uintmax_t size;  // above 0: the stream's size (a sparse file)
        const char* said;     // null: any text
    } const kCases[] = {
        {"no index file", nullptr, "stream", 0, nullptr},
        {"an index without a frame", "\n", "stream", 0, nullptr},
        {"no stream file", "0 0 10\n", nullptr, 0, nullptr},
        {"an empty stream file", "0 0 10\n", "", 0, nullptr},
        // A sample stream's size is kept in 32 bits: a larger one is refused
        // before anything is read, not taken as its size modulo 4 GiB.
        {"a stream past 4 GiB", "0 0 10\n", "", (std::uintmax_t{1} << 32) + 1, "is empty or too large"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir("unusable");
        if (c.index)
            WriteFile(dir + "/s.off", c.index);
        if (c.stream)
            WriteFile(dir + "/s.avc", c.stream);
        if (c.size > 0)
            std::filesystem::resize_file(dir + "/s.avc", c.size);
        CapturedOutput output;
        output.Start();
        SVSGenerator generator((dir + "/s").c_str());
        output.Stop();
        EXPECT_FALSE(generator.IsLoaded());
        // The cause is the caller's to name, where a failure needs it.
        EXPECT_EQ(output.out(), "");
        EXPECT_NE(generator.LoadFailure(), "");
        if (c.said) {
            EXPECT_NE(generator.LoadFailure().find(c.said), std::string::npos) << generator.LoadFailure();
        }
        EXPECT_EQ(generator.Generate(0, 10), 0);
    }
}

}  // namespace
}  // namespace rvn_test

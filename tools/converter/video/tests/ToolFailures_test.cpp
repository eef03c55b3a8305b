// The built rvntool over the real video engine and its modules, on camera
// recordings that cannot be converted: each failure ends with one line
// naming its cause on standard error and a non-zero status, never with empty
// output and status 0, and leaves no file named like a finished output; and
// damaged record lengths cost only their own frame.
#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <vector>

#include "crypto/CmCryptoSettings.h"
#include "tools/converter/DataHandler.h"
#include "tools/converter/rl/RlRawHandler.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "tools/converter/video/tests/ModeInputs.h"
#include "tools/converter/video/tests/VideoTestRecordings.h"

namespace rvn_test {
namespace {

constexpr int kFrames = 10;

bool Contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// Lines of text holding piece.
int CountLines(const std::string& text, const std::string& piece)
{
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

class ToolFailureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ConfigureDefaultIV(true);
        s_stream = MakeAllIdrH264(CmTestHome::Dir() + "/failures.h264", kFrames, 64, 48);
    }

    void SetUp() override { ASSERT_FALSE(s_stream.empty()); }

    static std::vector<uint32_t> Times()
    {
        std::vector<uint32_t> times;
        for (int i = 0; i < kFrames; ++i)
            times.push_back(100 + static_cast<uint32_t>(i) * 100);
        return times;
    }

    // An encrypted camera recording of the stream, with one index point per
    // frame, saved as cam.idx and cam.dat in dir.
    static CameraRecording Save(const std::string& dir, const KeyDescription& key = MakeKey(16, 16))
    {
        CameraRecording rec = MakeCameraRecordingAt(s_stream, key, DefaultIV(), 'P', Times());
        rec.idx.Save(dir + "/cam.idx");
        rec.dat.Save(dir + "/cam.dat");
        return rec;
    }

    // The frames of the closed pairs of "out" in dir, after checking that
    // ffprobe decodes as many as their indexes list.
    static int FramesOut(const std::string& dir)
    {
        int frames = 0;
        for (const OutputPair& pair : ListPairs(dir, "out")) {
            EXPECT_EQ(static_cast<int>(pair.lines.size()), FfprobeFrameCount(pair.avc)) << pair.avc;
            frames += static_cast<int>(pair.lines.size());
        }
        return frames;
    }

    static std::string s_stream;
};

std::string ToolFailureTest::s_stream;

TEST_F(ToolFailureTest, CleanRecordingConvertsEveryFrame)
{
    const std::string dir = NewTestDir("failures_clean");
    Save(dir);
    const ToolRun run = RunRvntool({"v", "cam.idx", "cam.dat", "out"}, dir);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(FramesOut(dir), kFrames) << run.out;
}

// A clean recording converts without a word of trouble: no engine error for
// the congestion extension a recorded stream never has, and no cut reported
// for an index whose last point names the data file's very end, where the
// next record would have gone.
TEST_F(ToolFailureTest, CleanRecordingSaysNothingUntrue)
{
    const std::string dir = NewTestDir("failures_clean_quiet");
    CameraRecording rec = Save(dir);
    rec.idx.Point(100 + kFrames * 100, static_cast<uint32_t>(rec.dat.bytes().size()));
    rec.idx.Save(dir + "/cam.idx");
    const ToolRun run = RunRvntool({"v", "cam.idx", "cam.dat", "out"}, dir);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(ErrorLines(run.err).empty()) << run.err;
    EXPECT_EQ(run.out.find("MVX Error"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("past the end"), std::string::npos) << run.out;
    EXPECT_EQ(FramesOut(dir), kFrames) << run.out;
}

struct FailureCase
{
    const char* name;
    std::vector<std::string> args;
    void (*prepare)(const std::string& dir);
    int status;
    std::vector<std::string> lines;  // one of them shows
};

const FailureCase kFailureCases[] = {
    // The line on standard output names the file; the one on standard error
    // its cause too.
    {"IndexIsADirectory", {"v", ".", "cam.dat", "out"}, nullptr, RVN_EXIT_FAILED,
     {"error file input[.].", "error file input[.]: not a regular file (a directory)."}},
    {"DataFileIsADirectory", {"v", "cam.idx", ".", "out"}, nullptr, RVN_EXIT_FAILED,
     {"error file open .\n", "error file open .: not a regular file (a directory)"}},
    {"IndexWithoutKey", {"v", "nokey.idx", "cam.dat", "out"},
     [](const std::string& dir) { IdxWriter().Point(100, 72).Save(dir + "/nokey.idx"); }, RVN_EXIT_NO_KEY,
     {"get key from index file failed!"}},
    {"WrongKey", {"v", "wrong.idx", "cam.dat", "out"},
     [](const std::string& dir) {
         KeyDescription other = MakeKey(16, 16);
         other.dwMeetingKey ^= 0x5A5A;
         IdxWriter().KeyRecord(0x40, 20, 100, other.Encode()).Save(dir + "/wrong.idx");
     },
     RVN_EXIT_NO_KEY, {"the key from the index file does not decipher this recording"}},
    {"KeyWithoutIVAndMalformedDefaultIV", {"v", "noiv.idx", "cam.dat", "out"},
     [](const std::string& dir) {
         IdxWriter().KeyRecord(0x40, 18, 100, MakeKey(16, 0).Encode()).Save(dir + "/noiv.idx");
         setenv(CM_CRYPTO_DEFAULT_IV_ENV, "0011", 1);
     },
     RVN_EXIT_NO_KEY, {"is malformed: it must be 32 hexadecimal digits."}},
    {"RecordsWithoutAPicture", {"v", "cam.idx", "empty.dat", "out"},
     [](const std::string& dir) {
         DatWriter dat;
         dat.Record(0x40, 100, CameraPayload('P', std::string(12, '\x80')));
         dat.Save(dir + "/empty.dat");
     },
     RVN_EXIT_NO_PICTURE, {"no picture size: none of the 1 camera payloads of empty.dat gave a picture"}},
    // A key description that names a cipher the tool does not know: its
    // enciphered payloads, taken as clear, give nothing, and the key is
    // named as the cause, not the pictures.
    {"KeyNamingAnUnknownCipher", {"v", "odd.idx", "cam.dat", "out"},
     [](const std::string& dir) {
         KeyDescription odd = MakeKey(16, 16);
         odd.bEncryption = 0xFF;
         IdxWriter().KeyRecord(0x40, 20, 100, odd.Encode()).Save(dir + "/odd.idx");
     },
     RVN_EXIT_NO_KEY, {"the key description of odd.idx names cipher 255 (0xFF), which the tool cannot decipher"}},
    {"KeyNamingCipherOne", {"v", "odd.idx", "cam.dat", "out"},
     [](const std::string& dir) {
         KeyDescription odd = MakeKey(16, 16);
         odd.bEncryption = 1;
         IdxWriter().KeyRecord(0x40, 20, 100, odd.Encode()).Save(dir + "/odd.idx");
     },
     RVN_EXIT_NO_KEY, {"the key description of odd.idx names cipher 1 (0x01), which the tool cannot decipher"}},
    // A key description that says clear over enciphered payloads: its own
    // cipher byte set to 0, and the index of a clear recording (no key
    // material) beside enciphered data. The key and the data are named as
    // what does not fit, not the transcoder.
    {"KeySayingClearOverEncipheredData", {"v", "clear.idx", "cam.dat", "out"},
     [](const std::string& dir) {
         KeyDescription clear = MakeKey(16, 16);
         clear.bEncryption = 0;
         IdxWriter().KeyRecord(0x40, 20, 100, clear.Encode()).Save(dir + "/clear.idx");
     },
     RVN_EXIT_NO_KEY,
     {"the key description of clear.idx says clear (cipher byte 0), but the payloads of cam.dat do not parse as "
      "H.264: "}},
    {"ClearRecordingsIndexOverEncipheredData", {"v", "clear.idx", "cam.dat", "out"},
     [](const std::string& dir) {
         IdxWriter().KeyRecord(0x40, 18, 100, MakeKey(0, 0, 0).Encode()).Save(dir + "/clear.idx");
     },
     RVN_EXIT_NO_KEY, {"the key description of clear.idx says clear (cipher byte 0), but the payloads of cam.dat"}},
    {"PauseOverTheWholeRecording", {"v", "cam.idx", "cam.dat", "out"},
     [](const std::string& dir) { WriteFile(dir + "/pause_time.txt", "50\t100000\n"); }, RVN_EXIT_NO_PICTURE,
     {"the pause intervals of pause_time.txt cover all 31 camera records of cam.dat: there is no picture"}},
    // The output folder is looked at before the recording is read.
    {"OutputFolderMissing", {"v", "cam.idx", "cam.dat", "missing/out"}, nullptr, RVN_EXIT_OUTPUT,
     {"the output folder missing does not exist; nothing was converted."}},
    {"OutputFolderIsAFile", {"v", "cam.idx", "cam.dat", "cam.dat/out"}, nullptr, RVN_EXIT_OUTPUT,
     {"the output folder cam.dat is a regular file, not a folder; nothing was converted."}},
    {"SplitFilesCannotBeCreated", {"p", "cam.idx", "cam.dat", "missing/part"}, nullptr, RVN_EXIT_OUTPUT,
     {"the output folder missing does not exist; nothing was converted."}},
};

class ToolFailureCaseTest : public ToolFailureTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ToolFailureCaseTest, EndsWithALineAndItsStatus)
{
    const FailureCase& c = GetParam();
    const std::string dir = NewTestDir(std::string("failures_") + c.name);
    Save(dir);
    if (c.prepare)
        c.prepare(dir);
    const ToolRun run = RunRvntool(c.args, dir);
    ConfigureDefaultIV(true);
    EXPECT_EQ(run.status, c.status) << run.out;
    bool shown = false;
    for (const std::string& line : c.lines)
        shown = shown || Contains(run.out, line);
    EXPECT_TRUE(shown) << run.out;
    EXPECT_TRUE(ListPairs(dir, "out").empty());
    const std::vector<std::string> errors = ErrorLines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    bool named = false;
    for (const std::string& line : c.lines)
        named = named || Contains(errors[0], line);
    EXPECT_TRUE(named) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolFailureCaseTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Runs of the other modes, and runs that failed after writing: one line on
// standard error names the failure, and nothing named like a finished output
// is left. A data file cut short of its index still converts, and says so.
struct OutputCase
{
    const char* name;
    std::vector<std::string> args;
    void (*prepare)(const std::string& dir);
    int status;
    const char* error;      // in the one line on standard error
    const char* finished;   // names of finished outputs begin so
    int finishedLeft;       // how many the run leaves
};

void Pcm(const std::string& dir, const char* name)
{
    WriteFile(dir + "/" + name, std::string(3200, '\x01'));
}

void RoomVideoOf(const std::string& dir, const std::string& bytes)
{
    IdxWriter().Point(100, 72).Save(dir + "/rl.idx");
    WriteFile(dir + "/rl.dat", bytes);
}

const OutputCase kOutputCases[] = {
    {"MixOfAMissingFile", {"m", "mix", "missing_100.pcm"}, nullptr, RVN_EXIT_FAILED, "no PCM file to mix", "mix_",
     0},
    {"MixOfANameWithoutOffset", {"m", "mix", "nooffset.pcm"}, [](const std::string& dir) { Pcm(dir, "nooffset.pcm"); },
     RVN_EXIT_FAILED, "no PCM file to mix", "mix_", 0},
    // The mix is made of what there is, and the track left out is told.
    {"MixOfOneGoodFile", {"m", "mix", "missing_100.pcm", "a_200.pcm"},
     [](const std::string& dir) { Pcm(dir, "a_200.pcm"); }, RVN_EXIT_OK,
     "missing_100.pcm is left out of the mix: it cannot be read: No such file or directory.", "mix_200.pcm", 1},
    {"RoomVideoOfGarbage", {"t", "rl.idx", "rl.dat", "rl", "getdata"},
     [](const std::string& dir) {
         std::string garbage(5000, '\0');
         for (size_t i = 0; i < garbage.size(); ++i)
             garbage[i] = static_cast<char>(i * 131 + 7);
         RoomVideoOf(dir, garbage);
     },
     RVN_EXIT_NO_PICTURE, "no room-video payload in the recording", "rl_", 0},
    {"RoomVideoOfACameraRecording", {"t", "cam.idx", "cam.dat", "rl", "getdata"}, nullptr, RVN_EXIT_NO_PICTURE,
     "no room-video payload in the recording", "rl_", 0},
    {"RoomVideoResolutionOfACameraRecording", {"t", "cam.idx", "cam.dat", "rl", kRlResolutionWord}, nullptr,
     RVN_EXIT_NO_PICTURE, "cam.dat holds no room-video payload: there is no picture to convert.", "resolution_", 0},
    // A link at the flag file's name is refused before anything is written.
    {"CameraFlagRefused", {"v", "cam.idx", "cam.dat", "out"},
     [](const std::string& dir) { ASSERT_EQ(0, symlink("victim", (dir + "/S_V_C-100").c_str())); }, RVN_EXIT_OUTPUT,
     "the output name S_V_C-100 is taken by a symbolic link", "out_", 0},
    {"SplitWithoutKey", {"p", "nokey.idx", "cam.dat", "part"},
     [](const std::string& dir) { IdxWriter().Point(100, 72).Save(dir + "/nokey.idx"); }, RVN_EXIT_NO_KEY,
     "get key from index file failed!", "part", 0},
    // Runs that had nothing to write say why.
    {"SharedScreenOfAnEmptyDataFile", {"s", "svs.idx", "empty.dat", "out", "64", "48"},
     [](const std::string& dir) {
         SharedScreenInputs(dir);
         WriteFile(dir + "/empty.dat", "");
     },
     RVN_EXIT_NO_PICTURE, "nothing was converted: empty.dat is empty.", "out_", 0},
    {"SharedScreenOfAHeaderOnly", {"s", "svs.idx", "head.dat", "out", "64", "48"},
     [](const std::string& dir) {
         SharedScreenInputs(dir);
         WriteFile(dir + "/head.dat", ReadFile(dir + "/svs.dat").substr(0, 72));
     },
     RVN_EXIT_NO_PICTURE, "nothing was converted: head.dat holds no record (72 bytes, the file header at most).",
     "out_", 0},
    {"SplitOfAHeaderOnly", {"p", "cam.idx", "head.dat", "part"},
     [](const std::string& dir) { WriteFile(dir + "/head.dat", ReadFile(dir + "/cam.dat").substr(0, 72)); },
     RVN_EXIT_OK, "head.dat holds no camera packet: part.dat is a data file without records.", "part.dat", 1},
    {"MixOfAPartOfAMillisecond", {"m", "mix", "a_200.pcm"},
     [](const std::string& dir) { WriteFile(dir + "/a_200.pcm", std::string(1001, '\x01')); }, RVN_EXIT_OK,
     "a_200.pcm: its last 9 of 1001 bytes are less than a millisecond of 16 kHz 16-bit PCM (32 bytes) and are "
     "left out of the mix.",
     "mix_200.pcm", 1},
    {"MixOfAnEmptyFile", {"m", "mix", "a_200.pcm", "b_300.pcm"},
     [](const std::string& dir) {
         Pcm(dir, "a_200.pcm");
         WriteFile(dir + "/b_300.pcm", "");
     },
     RVN_EXIT_OK, "b_300.pcm is left out of the mix: it is empty.", "mix_200.pcm", 1},
    // A track given through a link named like a mix is an input, not a
    // name the run writes.
    {"MixOfALinkNamedLikeAMix", {"m", "mix", "a_1000.pcm", "mix_2000.pcm"},
     [](const std::string& dir) {
         Pcm(dir, "a_1000.pcm");
         ASSERT_EQ(0, symlink("a_1000.pcm", (dir + "/mix_2000.pcm").c_str()));
     },
     RVN_EXIT_OK, nullptr, "mix_1000.pcm", 1},
    // The output folder is looked at before anything is read.
    {"MixIntoAMissingFolder", {"m", "nodir/mix", "a_200.pcm"}, [](const std::string& dir) { Pcm(dir, "a_200.pcm"); },
     RVN_EXIT_OUTPUT, "the output folder nodir does not exist; nothing was converted.", "nodir", 0},
    {"SharedScreenIntoAMissingFolder", {"s", "svs.idx", "svs.dat", "nodir/out", "64", "48"}, SharedScreenInputs,
     RVN_EXIT_OUTPUT, "the output folder nodir does not exist; nothing was converted.", "nodir", 0},
    {"RoomVideoIntoAFile", {"t", "cam.idx", "cam.dat", "cam.idx/rl", "getdata"}, nullptr, RVN_EXIT_OUTPUT,
     "the output folder cam.idx is a regular file, not a folder; nothing was converted.", "rl_", 0},
    // A file at a pair's working name is none of the tool's (a pair is never
    // on disk under it): it is left as it is, and the run goes on.
    {"FileAtTheWorkingName", {"v", "cam.idx", "cam.dat", "out"},
     [](const std::string& dir) { WriteFile(dir + "/out_0.avc", "not the tool's"); }, RVN_EXIT_OK, nullptr, "out_",
     3},
    // Records that all carry the time 0 convert, but not without a word.
    {"RecordsAllAtTimeZero", {"v", "cam.idx", "zero.dat", "out"},
     [](const std::string& dir) {
         std::string bytes = ReadFile(dir + "/cam.dat");
         for (size_t at = 72; at + 10 <= bytes.size();) {
             const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])); };
             const uint32_t length = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
             bytes.replace(at + 4, 4, std::string(4, '\0'));
             at += 10 + length;
         }
         WriteFile(dir + "/zero.dat", bytes);
     },
     RVN_EXIT_OK, "every record of zero.dat carries the time 0 ms", "out_0_0.", 2},
    {"DataFileCutShort", {"v", "cam.idx", "cut.dat", "out"},
     [](const std::string& dir) {
         const std::string bytes = ReadFile(dir + "/cam.dat");
         WriteFile(dir + "/cut.dat", bytes.substr(0, bytes.size() * 2 / 3));
     },
     RVN_EXIT_OK, "records past the end of the data file: it is cut short", "out_", 2},
};

class OutputFailureTest : public ToolFailureTest, public ::testing::WithParamInterface<OutputCase>
{
};

TEST_P(OutputFailureTest, OneLineOnStandardErrorAndNoFinishedNameLeft)
{
    const OutputCase& c = GetParam();
    const std::string dir = NewTestDir(std::string("output_failures_") + c.name);
    Save(dir);
    if (c.prepare)
        c.prepare(dir);
    const ToolRun run = RunRvntool(c.args, dir);
    EXPECT_EQ(run.status, c.status) << run.out;
    const std::vector<std::string> errors = ErrorLines(run.err);
    if (c.error) {
        ASSERT_EQ(errors.size(), 1u) << run.err;
        EXPECT_EQ(errors[0].rfind("rvntool: ", 0), 0u) << errors[0];
        EXPECT_TRUE(Contains(errors[0], c.error)) << errors[0];
    } else {
        EXPECT_TRUE(errors.empty()) << run.err;
    }
    EXPECT_EQ(static_cast<int>(ListFiles(dir, c.finished).size()), c.finishedLeft) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFailureTest, ::testing::ValuesIn(kOutputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

// A missing output folder is found before the recording is read: no pass
// shows progress, no statistics are printed.
TEST_F(ToolFailureTest, OutputFolderIsLookedAtFirst)
{
    const std::string dir = NewTestDir("failures_folder_first");
    Save(dir);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"v", "cam.idx", "cam.dat", "nodir/out"},
                                                 std::vector<std::string>{"p", "cam.idx", "cam.dat", "nodir/out"}}) {
        SCOPED_TRACE(args[0]);
        const ToolRun run = RunRvntool(args, dir);
        EXPECT_EQ(run.status, RVN_EXIT_OUTPUT) << run.out;
        EXPECT_EQ(run.err, "rvntool: the output folder nodir does not exist; nothing was converted.\n");
        EXPECT_FALSE(Contains(run.out, "StatInfo")) << run.out;
        EXPECT_FALSE(Contains(run.out, "NEED Encrypt")) << run.out;
    }
}

// A folder its user may not write in (also when the tests run as root).
TEST_F(ToolFailureTest, ReadOnlyOutputFolder)
{
    const std::string dir = NewTestDir("failures_read_only");
    Save(dir);
    std::filesystem::create_directories(dir + "/ro");
    std::filesystem::permissions(dir + "/ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const ToolRun run = RunRvntoolUnprivileged({"v", "cam.idx", "cam.dat", "ro/out"}, dir);
    std::filesystem::permissions(dir + "/ro", std::filesystem::perms::owner_all);
    EXPECT_EQ(run.status, RVN_EXIT_OUTPUT) << run.out;
    EXPECT_TRUE(Contains(run.out, "the output folder ro cannot be written in: Permission denied")) << run.out;
}

TEST_F(ToolFailureTest, MissingModuleIsAFailure)
{
    // A copy of the program's folder without one module: hard links, or
    // copies where the temporary folder is on another file system.
    const std::string programDir = std::filesystem::path(RVNTOOL_PATH).parent_path().string();
    for (const char* module : {"gormenc.so", "gormdec.so"}) {
        SCOPED_TRACE(module);
        const std::string dir = NewTestDir("failures_module");
        const std::string from = "'" + programDir + "' '" + dir + "/bin'";
        ASSERT_EQ(RunTool("cp -al " + from + " 2>/dev/null || { rm -rf '" + dir + "/bin'; cp -a " + from + "; }"), 0);
        ASSERT_TRUE(std::filesystem::remove(dir + "/bin/" + module));
        Save(dir);
        const ToolRun run = RunRvntool({"v", "cam.idx", "cam.dat", "out"}, dir, dir + "/bin/rvntool");
        EXPECT_NE(run.status, 0) << run.out;
        EXPECT_TRUE(Contains(run.out, "init SVC handler failed for output data") ||
                    Contains(run.out, "returned no frame: nothing was converted."))
            << run.out;
        EXPECT_TRUE(ListPairs(dir, "out").empty());
    }
}

// The record's offset in the data file and the new length it is given.
struct Damage
{
    size_t offset;
    uint32_t length;
};

struct DamageCase
{
    const char* name;
    Damage (*pick)(const std::vector<size_t>& firstOfFrame, size_t size);
    const char* message;
    int frames;  // the first record of a frame holds its parameter sets
    // What the lost record costs, summed up after the stretch, each line at
    // the damaged frame's time ({t}), its recording time also after a pause.
    std::vector<const char*> costs;
    const char* pauses = nullptr;  // pause_time.txt
};

constexpr const char* kLostFrame =
    "1 frame at {t} ms: no picture could be decoded (of what arrived of them, or of a frame before that they build on); "
    "left out.";
constexpr const char* kMissingPacket = "1 packet at {t} ms: missing from the stream (sequence numbers skipped).";
constexpr const char* kConcealedFrame =
    "1 frame at {t} ms: after damage, before the next key frame; pictures partly concealed.";

// Reading goes on at the frame's next record, which reads whole: a frame whose
// parameter sets came before still decodes, from the packets it has left.
const DamageCase kDamageCases[] = {
    {"FirstRecord", [](const std::vector<size_t>& first, size_t) { return Damage{first[0], 0xFFFFFFFFu}; },
     "runs past the end of the file; skipped to the next record that reads whole", kFrames - 1, {kLostFrame}},
    {"MiddleRecord", [](const std::vector<size_t>& first, size_t) { return Damage{first[kFrames / 2], 5000}; },
     "runs over the record the index places at", kFrames, {kMissingPacket, kConcealedFrame}},
    {"LastRecordPastTheEnd",
     [](const std::vector<size_t>& first, size_t size) {
         return Damage{first[kFrames - 1], static_cast<uint32_t>(size)};
     },
     "runs past the end of the file; skipped to the next record that reads whole", kFrames,
     {kMissingPacket, kConcealedFrame}},
    // The frames of 300 and 400 ms paused: the output's times after them are
    // 200 ms earlier than the recording's.
    {"MiddleRecordAfterAPause", [](const std::vector<size_t>& first, size_t) { return Damage{first[kFrames / 2], 5000}; },
     "runs over the record the index places at", kFrames - 2, {kMissingPacket, kConcealedFrame}, "250\t450\n"},
};

class DamagedLengthTest : public ToolFailureTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(DamagedLengthTest, CostsOnlyItsRecord)
{
    const DamageCase& c = GetParam();
    const std::string dir = NewTestDir(std::string("failures_damaged_") + c.name);
    const CameraRecording rec = Save(dir);
    // The first record of each frame, found from the data file's framing.
    std::string bytes = rec.dat.bytes();
    std::vector<size_t> firstOfFrame;
    uint32_t lastTime = 0;
    for (size_t at = 72; at + 10 <= bytes.size();) {
        const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])); };
        const uint32_t length = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        const uint32_t time = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
        if (firstOfFrame.empty() || time != lastTime)
            firstOfFrame.push_back(at);
        lastTime = time;
        at += 10 + length;
    }
    ASSERT_EQ(firstOfFrame.size(), static_cast<size_t>(kFrames));
    const Damage damage = c.pick(firstOfFrame, bytes.size());
    const auto byteAt = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
    const uint32_t frameTime = byteAt(damage.offset + 4) | byteAt(damage.offset + 5) << 8 |
                               byteAt(damage.offset + 6) << 16 | byteAt(damage.offset + 7) << 24;
    for (int b = 0; b < 4; ++b)
        bytes[damage.offset + b] = static_cast<char>(damage.length >> (8 * b));
    WriteFile(dir + "/cam.dat", bytes);
    if (c.pauses)
        WriteFile(dir + "/pause_time.txt", c.pauses);

    const ToolRun run = RunRvntool({"v", "cam.idx", "cam.dat", "out"}, dir);
    EXPECT_EQ(run.status, 0) << run.out;
    // Reported once, though both passes read it: a line on standard output,
    // and the stretch in one line on standard error.
    EXPECT_EQ(CountLines(run.out, "\nrecord at " + std::to_string(damage.offset) + " claims"), 1) << run.out;
    EXPECT_TRUE(Contains(run.out, c.message)) << run.out;
    const std::vector<std::string> errors = ErrorLines(run.err);
    ASSERT_EQ(errors.size(), 1 + c.costs.size()) << run.err;
    EXPECT_EQ(errors[0].rfind("rvntool: cam.dat: damaged data skipped from byte " + std::to_string(damage.offset), 0),
              0u)
        << errors[0];
    for (size_t i = 0; i < c.costs.size(); ++i) {
        std::string cost = c.costs[i];
        cost.replace(cost.find("{t}"), 3, std::to_string(frameTime));
        EXPECT_EQ(errors[1 + i], "rvntool: cam.dat: " + cost) << run.err;
    }
    EXPECT_EQ(FramesOut(dir), c.frames) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedLengthTest, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace rvn_test

// Mode t over room-video recordings made from a libx264 stream: output pairs
// that ffprobe decodes, one per new-pair tag, the messages for damaged
// payloads, and the resolution pass's marker file; run through the built
// rvntool and the video engine.
#include "tools/converter/rl/RlRawHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "tools/converter/video/tests/VideoTestRecordings.h"

namespace rvn_test {
namespace {

// Checks the room-video conversion from outside and its payload unpacker from inside. The fixture
// tests cut a short H.264 stream into payloads and PDUs, write them as an index and a data file,
// run the tool in a fresh test folder, and then judge its exit status, its printed messages and
// the files it leaves. One encoded stream is shared by the whole suite, and each test builds its
// own recording from it, damaging the PDUs where a failure is wanted. The last test needs no tool
// run and calls the unpacking functions directly on small byte strings.
constexpr int kFrames = 12;

// Holds the shared stream and the steps the tests have in common. The helpers are static and keep
// nothing between tests, so the stream is the only shared state, and no test may change it.
class RoomVideoTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once before the first test of the suite: 12 pictures of 64 by 48.
        s_stream = MakeIdrOnceH264(CmTestHome::Dir() + "/room.h264", kFrames, 64, 48);
    }

    // A fatal failure in SetUp skips the test body, so the tests may split the stream and index
    // its frames without checking for an empty one.
    void SetUp() override { ASSERT_FALSE(s_stream.empty()); }

    // Evenly spaced times from 5000 on: 12 of them end at 6100, which is where the expected spans
    // in the tests come from.
    static std::vector<uint32_t> Times(int count)
    {
        std::vector<uint32_t> times;
        for (int i = 0; i < count; ++i)
            times.push_back(5000 + static_cast<uint32_t>(i) * 100);
        return times;
    }

    // Saves the recording and runs the tool inside dir, which is why the arguments are relative
    // names. The out folder has to exist before the run, as the tool ends with status 4 without
    // it.
    static ToolRun Run(const std::string& dir, const IdxWriter& idx, const DatWriter& dat, const std::string& word)
    {
        idx.Save(dir + "/rl.idx");
        dat.Save(dir + "/rl.dat");
        std::vector<std::string> args = {"t", "rl.idx", "rl.dat", "out/rl", word};
        // The two size arguments go only with a converting run; the resolution pass is there to
        // find the size itself.
        if (word != kRlResolutionWord) {
            args.push_back("48");
            args.push_back("64");
        }
        RunTool("mkdir -p '" + dir + "/out'");
        return RunRvntool(args, dir);
    }

    // One payload's segments at ms, the index pointing at its first.
    static void AddPayload(IdxWriter& idx, DatWriter& dat, uint32_t ms, const std::vector<std::string>& pdus)
    {
        // The index gets a single entry for each payload however many segments follow, so pdus
        // must hold at least one element.
        idx.Point(ms, dat.Record(0, ms, pdus[0]));
        for (size_t k = 1; k < pdus.size(); ++k)
            dat.Record(0, ms, pdus[k]);
    }

    static std::string s_stream;
};

std::string RoomVideoTest::s_stream;

TEST_F(RoomVideoTest, OnePairPerNewPairTagThatFfprobeDecodes)
{
    // Segments of 200 bytes cut the IDR unit into several PDUs.
    const RlRecording rec = MakeRlRecording(s_stream, Times(kFrames), 200, {6});
    ASSERT_EQ(rec.units, kFrames);
    // Twelve units and one tag make 13 records when nothing is split, so more than 13 shows that
    // at least one unit was cut into segments.
    ASSERT_GT(rec.records, kFrames + 1);
    const std::string dir = NewTestDir("room_pairs");
    const ToolRun run = Run(dir, rec.idx, rec.dat, "getdata");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Succesfully finished RL conversion."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" multiple\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("check sum error"), std::string::npos) << run.out;

    // Every unit fed comes out as one picture of the pair its time falls in;
    // room-video indexes carry recording times.
    const std::vector<OutputPair> pairs = ListPairs(dir + "/out", "rl");
    ASSERT_EQ(pairs.size(), 2u) << run.out;
    // Unit 5 at 5500 closes the first pair and unit 6 at 5600 opens the second, six pictures in
    // each.
    const uint32_t kSpans[2][2] = {{5000, 5500}, {5600, 6100}};
    for (size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(pairs[i].avc);
        EXPECT_TRUE(pairs[i].wellFormed);
        EXPECT_EQ(pairs[i].first, kSpans[i][0]);
        EXPECT_EQ(pairs[i].last, kSpans[i][1]);
        EXPECT_EQ(FfprobeFrameCount(pairs[i].avc), kFrames / 2) << ReadFile(pairs[i].off);
        // Each pair must decode by itself, so the second one also has to open with an intra
        // picture, although it begins in the middle of the input.
        EXPECT_EQ(FfprobePictureTypes(pairs[i].avc).substr(0, 1), "I");
        ASSERT_FALSE(pairs[i].lines.empty());
        EXPECT_EQ(pairs[i].lines.front().time, kSpans[i][0]);
        EXPECT_EQ(pairs[i].lines.back().time, kSpans[i][1]);
    }
    // There is one such file for the whole recording, named with its first time, and the second
    // pair adds none.
    EXPECT_EQ(ListFiles(dir + "/out", "R_L-"), std::vector<std::string>{"R_L-5000"});
}

TEST_F(RoomVideoTest, BareUnitsAndStartCodeUnitsGiveTheSameStream)
{
    std::string avc[2];
    std::string off[2];
    // Slot 0 holds the result of units with start codes and slot 1 that of bare units. No tag is
    // given, so each run must leave one pair with all 12 pictures.
    for (const bool startCodes : {true, false}) {
        SCOPED_TRACE(startCodes ? "units with start codes" : "bare units");
        const RlRecording rec = MakeRlRecording(s_stream, Times(kFrames), 200, {}, startCodes);
        const std::string dir = NewTestDir(startCodes ? "room_start_codes" : "room_bare_units");
        const ToolRun run = Run(dir, rec.idx, rec.dat, "getdata");
        EXPECT_EQ(run.status, 0) << run.out;
        const std::vector<OutputPair> pairs = ListPairs(dir + "/out", "rl");
        ASSERT_EQ(pairs.size(), 1u) << run.out;
        EXPECT_EQ(FfprobeFrameCount(pairs[0].avc), kFrames);
        EXPECT_EQ(pairs[0].lines.size(), static_cast<size_t>(kFrames));
        avc[startCodes ? 0 : 1] = ReadFile(pairs[0].avc);
        off[startCodes ? 0 : 1] = ReadFile(pairs[0].off);
    }
    // Two empty files would compare equal, so the comparison below counts only once there is
    // output.
    EXPECT_FALSE(avc[0].empty());
    // Comparing inside EXPECT_TRUE keeps two binary streams from being printed when they differ.
    EXPECT_TRUE(avc[0] == avc[1]) << "the two streams differ";
    EXPECT_EQ(off[0], off[1]);
}

TEST_F(RoomVideoTest, PausesShiftTimesOnlyAfterGapsOfOneAndAHalfSeconds)
{
    // Units 0-5 at 5000 + 100 i, then units 6-11 after a gap; a 300 ms
    // pause ended inside the gap.
    struct Case
    {
        const char* name;
        // Time between unit 5 at 5500 and unit 6. The pause from 5600 to 5900 lies inside it in
        // both cases.
        uint32_t gap;
        // With a gap of 1499, unit 6 comes at 6999 and keeps that time. With 1500 it comes at 7000
        // and the 300 ms of the pause are taken off, giving 6700.
        uint32_t sixth;  // the index time of unit 6
    } const kCases[] = {
        {"1499 ms apart keep the paused time", 1499, 6999},
        {"1500 ms apart refresh it", 1500, 6700},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> times = Times(6);
        for (uint32_t i = 0; i < 6; ++i)
            times.push_back(5500 + c.gap + i * 100);
        const RlRecording rec = MakeRlRecording(s_stream, times, 500);
        const std::string dir = NewTestDir(c.gap == 1500 ? "room_pause_refresh" : "room_pause_keep");
        // The pause file goes into the out folder before Run is called, so the folder is made here
        // already; mkdir -p in Run then finds it there and does nothing.
        RunTool("mkdir -p '" + dir + "/out'");
        WritePauseFile(dir + "/out", {{5600, 5900}});
        const ToolRun run = Run(dir, rec.idx, rec.dat, "getdata");
        EXPECT_EQ(run.status, 0) << run.out;
        const std::vector<OutputPair> pairs = ListPairs(dir + "/out", "rl");
        ASSERT_EQ(pairs.size(), 1u) << run.out;
        std::vector<uint32_t> lineTimes;
        // A picture may have several lines with the same time, so neighbours with equal times are
        // counted once and each unit leaves one entry.
        for (const OffLine& line : pairs[0].lines) {
            if (lineTimes.empty() || lineTimes.back() != line.time)
                lineTimes.push_back(line.time);
        }
        // Has to be fatal, since the checks below index up to entry 11.
        ASSERT_EQ(lineTimes.size(), 12u) << ReadFile(pairs[0].off);
        EXPECT_EQ(lineTimes[5], 5500u);
        EXPECT_EQ(lineTimes[6], c.sixth);
        // Units 6 to 11 are 100 ms apart, so the last lies 500 after the sixth: 7499 without the
        // shift and 7200 with it. The shift must hold for the rest of the run, not just for the
        // first unit after the gap.
        EXPECT_EQ(lineTimes[11], c.sixth + 500);
    }
}

TEST_F(RoomVideoTest, ResolutionPassWritesOnlyItsMarker)
{
    const RlRecording rec = MakeRlRecording(s_stream, Times(kFrames), 500);
    const std::string dir = NewTestDir("room_resolution");
    const ToolRun run = Run(dir, rec.idx, rec.dat, kRlResolutionWord);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("RLSession Handler will run as OUTPUT_STAT_INFO mode"), std::string::npos) << run.out;
    // The marker carries its result in its name, width before height, and the file itself is
    // empty. The converting runs pass the same numbers the other way round, 48 and then 64.
    EXPECT_EQ(ListFiles(dir + "/out", "resolution_"), std::vector<std::string>{"resolution_64_48"}) << run.out;
    EXPECT_EQ(ReadFile(dir + "/out/resolution_64_48"), "");
    // The pass decodes to learn the size but must leave no converted output behind.
    EXPECT_TRUE(ListFiles(dir + "/out", "rl_").empty());
}

TEST_F(RoomVideoTest, FailuresEndWithTheirStatus)
{
    // Chooses what the data file holds: the whole recording, a single PDU that carries no video,
    // or units the decoder can make no picture of.
    enum Records
    {
        kPictures,
        kNoVideoPdu,
        kUnitsOfNoPicture,
    };
    struct Case
    {
        const char* name;
        const char* word;
        Records records;
        // Output prefix given to the tool. Only the out folder is created, so a prefix under
        // missing tests the folder check.
        const char* prefix;
        // 3 is expected when the input yields no picture and 4 when the output folder is missing.
        int status;
        const char* message;
    } const kCases[] = {
        {"a resolution pass without a picture", "resolution", kNoVideoPdu, "out/rl", 3,
         "holds no room-video payload: there is no picture to convert."},
        {"a resolution pass of units that give no picture", "resolution", kUnitsOfNoPicture, "out/rl", 3,
         "no picture size: none of the 3 room-video payloads of rl.dat gave a picture the decoder could read"},
        {"units that give no picture", "getdata", kUnitsOfNoPicture, "out/rl", 3,
         "the transcoder was given 3 payloads and returned no frame: nothing was converted."},
        // The output folder is looked at before the recording is read.
        {"an output folder that does not exist", "getdata", kPictures, "missing/rl", 4,
         "the output folder missing does not exist; nothing was converted."},
        {"a marker that cannot be created", "resolution", kPictures, "missing/rl", 4,
         "the output folder missing does not exist; nothing was converted."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir("room_failures");
        RunTool("mkdir -p '" + dir + "/out'");
        // Only the data file is replaced below; the index remains that of the whole recording.
        RlRecording rec = MakeRlRecording(s_stream, Times(kFrames), 500);
        if (c.records == kNoVideoPdu) {
            rec.dat = DatWriter();
            // The length is given explicitly because the bytes contain zeros, at which a plain
            // literal would end. The second byte, 0x4f, is the type 79 that the tool reports when
            // it skips such a PDU.
            rec.dat.Record(0, 5000, std::string("\0\x4f\0\0\0\1", 6));
        } else if (c.records == kUnitsOfNoPicture) {
            // Slices of a picture whose parameter sets never came.
            rec.dat = DatWriter();
            const std::vector<std::vector<std::string>> frames = SplitFrames(s_stream);
            // Takes the last unit of frames 1 to 3 and leaves out frame 0, at times 5100 to 5300.
            // The limit of 5000 bytes lets each fit in one PDU, so front() is the whole payload,
            // and the three records are the 3 named in the messages.
            for (uint32_t i = 1; i <= 3; ++i)
                rec.dat.Record(0, 5000 + i * 100, RlSendDataPdus(RlNalPayload(i, {frames[i].back()}), 5000).front());
        }
        rec.idx.Save(dir + "/rl.idx");
        rec.dat.Save(dir + "/rl.dat");
        std::vector<std::string> args = {"t", "rl.idx", "rl.dat", c.prefix, c.word};
        // Making one side a std::string compares the characters; two plain char pointers would be
        // compared by address.
        if (std::string(c.word) != kRlResolutionWord) {
            args.push_back("48");
            args.push_back("64");
        }
        const ToolRun run = RunRvntool(args, dir);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        // A failed run must not print the success message as well, whatever its status says.
        EXPECT_EQ(run.out.find("Succesfully finished"), std::string::npos) << run.out;
    }
}

TEST_F(RoomVideoTest, DamagedPayloadsAreDroppedWithTheirMessage)
{
    const std::vector<std::vector<std::string>> frames = SplitFrames(s_stream);
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));

    using Pdus = std::vector<std::string>;
    struct Case
    {
        const char* name;
        // Changes the PDUs of one unit in place before they are written. The lambdas capture
        // nothing, so they convert to a plain function pointer.
        void (*damage)(Pdus& pdus);
        const char* message;
    } const kCases[] = {
        {"a corrupted byte in a middle segment",
         [](Pdus& p) { p[1].back() = static_cast<char>(p[1].back() ^ 0x20); }, "handle_sdin_h264 check sum error\n"},
        {"a lost middle segment", [](Pdus& p) { p.erase(p.begin() + 1); },
         "handle_sdin_h264 error, data length not match\n"},
        {"a last segment without its first", [](Pdus& p) { p.erase(p.begin(), p.end() - 1); },
         "handle_sdin_h264, error user_packet==NULL\n"},
        {"a first segment again before the last", [](Pdus& p) { p.insert(p.begin() + 1, p[0]); },
         "handle_sdin_h264, remove last unfinished segments\n"},
        {"a segment past the announced length", [](Pdus& p) { p.insert(p.begin() + 1, p[1]); },
         "handle_sdin_h264, error remove unfinished segments\n"},
        {"a single segment with a wrong sum",
         [](Pdus& p) {
             // Sequence number 3, then a unit of length 2 holding ab: 8 bytes, which fit in one
             // PDU under the limit of 100.
             p.assign(1, RlSendDataPdus(std::string("\0\0\0\3\0\2ab", 8), 100).front());
             // The byte is changed after the PDU was built, so the sum stored in it still belongs
             // to ab and no longer matches.
             p[0].back() = 'c';
         },
         "handle_sdin_h264 check sum error\n"},
        {"another domain PDU type", [](Pdus& p) { p.insert(p.begin(), std::string("\0\x4f\0\0\0\1", 6)); },
         "error pdu type[79] with len=6. Skipped!\n"},
        {"a PDU cut short", [](Pdus& p) { p.insert(p.begin(), p[0].substr(0, 9)); }, "error: exception catched...\n"},
        {"an empty single segment", [](Pdus& p) { p.insert(p.begin(), RlSendDataPdus(std::string(), 100).front()); },
         "handle_sdin_h264 ignore, data length is 0\n"},
        {"a unit length past the payload",
         [](Pdus& p) { p.insert(p.begin(), RlSendDataPdus(std::string("\0\0\0\1\0\x09" "abc", 9), 100).front()); },
         "handle_sdin_h264, The data is not correct! uLen=9 temp_data_len=9 offset=6\n"},
    };
    // Unit 0 (the IDR unit) arrives whole; unit k + 1 is damaged as case k
    // says. All in one run: each message shows, and the run goes on.
    constexpr size_t kCaseCount = sizeof kCases / sizeof kCases[0];
    // Unit 0 has to stay whole for the decoder to start, so the ten cases take units 1 to 10 and
    // unit 11 is left undamaged. A further case needs more frames once the count reaches kFrames.
    static_assert(kCaseCount < kFrames, "one unit per case");
    IdxWriter idx;
    DatWriter dat;
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint32_t ms = 5000 + static_cast<uint32_t>(i) * 100;
        // A limit of 40 bytes forces several segments. The cases need a first, a middle and a last
        // one, hence the check for at least three below; with two, p[1] would be the last segment.
        Pdus pdus = RlSendDataPdus(RlNalPayload(static_cast<uint32_t>(i), frames[i]), 40);
        if (i >= 1 && i <= kCaseCount) {
            ASSERT_GE(pdus.size(), 3u);
            kCases[i - 1].damage(pdus);
        }
        AddPayload(idx, dat, ms, pdus);
    }
    const std::string dir = NewTestDir("room_damage");
    const ToolRun run = Run(dir, idx, dat, "getdata");
    EXPECT_EQ(run.status, 0) << run.out;
    // In the last case the payload has 9 bytes: 4 of sequence number, 2 of length and 3 of data.
    // The length says 9 but only 3 bytes follow offset 6, which is what its message reports.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    }
    // Unit 11 comes after all the damaged ones, so its message shows that none of them stopped the
    // run. The blank after the number ends it.
    EXPECT_NE(run.out.find("uSeq=11 "), std::string::npos) << run.out;
    const std::vector<OutputPair> pairs = ListPairs(dir + "/out", "rl");
    ASSERT_EQ(pairs.size(), 1u) << run.out;
    // Lost units leave later pictures without their references, so the test asks for some pictures
    // and fixes no number.
    EXPECT_GT(FfprobeFrameCount(pairs[0].avc), 0);
}

// A first segment announcing more than a payload may hold loses that
// payload alone: its later segments find no payload to join, with their
// message, and the next payload is fed.
TEST_F(RoomVideoTest, AFirstSegmentAnnouncingTooMuchLosesOnlyItsPayload)
{
    const std::vector<std::vector<std::string>> frames = SplitFrames(s_stream);
    IdxWriter idx;
    DatWriter dat;
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t ms = 5000 + i * 100;
        std::vector<std::string> pdus = RlSendDataPdus(RlNalPayload(i, frames[i]), 40);
        // Later segments must exist, since they are what triggers the message expected below.
        ASSERT_GE(pdus.size(), 3u);
        if (i == 1) {
            // The whole length stands at bytes 28 to 31 of a first segment:
            // the choice (2), the head fields (25) and the segmentation (1).
            const std::string payload = RlNalPayload(i, frames[i]);
            std::string& first = pdus[0];
            // Reads the length as big-endian. The casts to uint8_t keep bytes of 0x80 and above
            // from turning negative where char is signed.
            const uint32_t whole = static_cast<uint8_t>(first[28]) << 24 | static_cast<uint8_t>(first[29]) << 16 |
                                   static_cast<uint8_t>(first[30]) << 8 | static_cast<uint8_t>(first[31]);
            // Proves that bytes 28 to 31 really are the length before they are overwritten; if the
            // PDU layout changes, the test stops here and does not damage some other field.
            ASSERT_EQ(whole, payload.size());
            const std::string tooMuch("\x04\x00\x00\x01", 4);  // 64 MiB + 1
            // Four bytes replace four, so the PDU keeps its size and only the announced length is
            // wrong.
            first.replace(28, 4, tooMuch);
        }
        AddPayload(idx, dat, ms, pdus);
    }
    const std::string dir = NewTestDir("room_too_long");
    const ToolRun run = Run(dir, idx, dat, "getdata");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("handle_sdin_h264, error user_packet==NULL\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("uSeq=0 "), std::string::npos) << run.out;
    // Units 0 and 2 must be fed while unit 1 is missing altogether, so the bad length neither lets
    // its payload through nor spoils the one after it.
    EXPECT_EQ(run.out.find("uSeq=1 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("uSeq=2 "), std::string::npos) << run.out;
}

TEST_F(RoomVideoTest, ADecodingFailureReachesTheToolsTraceFiles)
{
    const std::string dir = NewTestDir("room_trace");
    const std::string home = dir + "/home";
    RunTool("mkdir -p '" + home + "/logs'");
    const std::vector<std::vector<std::string>> frames = SplitFrames(s_stream);
    IdxWriter idx;
    DatWriter dat;
    // A PDU cut short ahead of two whole units.
    dat.Record(0, 5000, RlSendDataPdus(RlNalPayload(0, frames[0]), 500).front().substr(0, 9));
    for (uint32_t i = 0; i < 2; ++i) {
        for (const std::string& pdu : RlSendDataPdus(RlNalPayload(i, frames[i]), 500))
            dat.Record(0, 5000 + i * 100, pdu);
    }
    // Declared outside the block so that the result outlives the environment change, which is
    // limited to the one run.
    ToolRun run;
    {
        ScopedEnv env("TORVA_MS_HOME", home.c_str());
        run = Run(dir, idx, dat, "getdata");
    }
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("error: exception catched..."), std::string::npos) << run.out;

    // Errors go to the day's info, warning and error files of the process.
    for (const char* kind : {"info", "warning", "error"}) {
        SCOPED_TRACE(kind);
        const std::vector<std::string> names = ListFiles(home + "/logs", std::string("rvntool_") + kind + "_");
        // Exactly one file of each kind is expected, and the checks below read names[0].
        ASSERT_EQ(names.size(), 1u);
        // rvntool_<kind>_MMDDYYYY_0.<pid>.log
        const std::string rest = names[0].substr(std::string("rvntool_").size() + std::strlen(kind) + 1);
        // The first character that is not a digit stands at 8, so the date has exactly eight
        // digits.
        EXPECT_EQ(rest.find_first_not_of("0123456789"), 8u) << names[0];
        EXPECT_EQ(rest.substr(8, 3), "_0.") << names[0];
        // The process number starts at 11, behind the date and the three characters _0. and must
        // run up to the extension. With a three-digit number the rest is 18 characters long and
        // the digits end at 14.
        EXPECT_EQ(rest.find_first_not_of("0123456789", 11), rest.size() - 4) << names[0];
        EXPECT_EQ(rest.substr(rest.size() - 4), ".log") << names[0];
        const std::string text = ReadFile(home + "/logs/" + names[0]);
        const size_t at = text.find("] Error:T120 ASSERTX ");
        ASSERT_NE(at, std::string::npos) << text;
        // Cuts out the one line that holds the error, so the file and line texts are not found in
        // some other message.
        const std::string line = text.substr(at, text.find('\n', at) - at);
        EXPECT_NE(line.find(" at file "), std::string::npos) << line;
        EXPECT_NE(line.find(", line "), std::string::npos) << line;
    }
}

TEST(RoomVideoPayloadTest, UnpacksUnitsUpToTheFirstBadLength)
{
    // seq, units and bad are the expected results: the sequence number read, the unpacked bytes
    // and whether the walk met a length that runs past the end.
    struct Case
    {
        const char* name;
        std::string payload;
        DWORD seq;
        std::string units;
        bool bad;
    } const kCases[] = {
        {"shorter than a sequence number", std::string("\0\0\1", 3), 0, "", false},
        {"sequence number and one length", std::string("\0\0\1\2\0\1", 6), 0x102, "", false},
        {"two bare units", std::string("\1\2\3\4\0\2ab\0\1c", 11), 0x01020304,
         std::string("\0\0\0\1ab\0\0\0\1c", 11), false},
        {"units with 4- and 3-byte start codes", std::string("\0\0\0\1\0\5\0\0\0\1a\0\4\0\0\1b", 17), 1,
         std::string("\0\0\0\1a\0\0\1b", 9), false},
        {"an empty unit", std::string("\0\0\0\1\0\0\0\1z", 9), 1, std::string("\0\0\0\1z", 5), false},
        {"the second unit runs past the end", std::string("\0\0\0\1\0\1a\0\5bc", 10), 1,
         std::string("\0\0\0\1a", 5), true},
        {"every unit one byte", std::string("\0\0\0\1\0\1a\0\1b\0\1c", 13), 1,
         std::string("\0\0\0\1a\0\0\0\1b\0\0\0\1c", 15), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The output can be longer than the input, as a bare unit trades its 2-byte length for a
        // 4-byte start code. In the last case 13 bytes with three one-byte units become 15, so the
        // room may not simply be the payload size.
        const size_t room = RlUnpackedRoom(static_cast<DWORD>(c.payload.size()));
        // One byte more than the room, filled with 0xEE, so that a write past the end shows up in
        // the last check of the loop.
        std::vector<BYTE> out(room + 1, 0xEE);
        const CRlNalWalk walk =
            RlUnpackNals(reinterpret_cast<const BYTE*>(c.payload.data()), static_cast<DWORD>(c.payload.size()),
                         out.data());
        EXPECT_EQ(walk.seq, c.seq);
        // Units before a bad length are kept, and an empty unit leaves no start code behind.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), walk.total), c.units);
        EXPECT_EQ(walk.bad, c.bad);
        EXPECT_LE(walk.total, room);
        EXPECT_EQ(out[room], 0xEE);
    }
    const std::string bytes("\x01\xff\x80", 3);
    // 1 + 255 + 128 = 384 = 0x180: the bytes are added as unsigned values and the sum is not cut
    // to 8 bits.
    EXPECT_EQ(::RlByteSum(reinterpret_cast<const BYTE*>(bytes.data()), 3), 0x180u);
    // The leading colons pick the converter's function, because inside this namespace the plain
    // name finds the test library's own. The two have to agree.
    EXPECT_EQ(::RlByteSum(reinterpret_cast<const BYTE*>(bytes.data()), 3), rvn_test::RlByteSum(bytes));
}

}  // namespace
}  // namespace rvn_test

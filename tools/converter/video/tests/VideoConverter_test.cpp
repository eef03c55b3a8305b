// The video converter on its own: the transcoder's cipher, the split test,
// engine start-up, output names, empty pairs and out-of-order frames.
#include "tools/converter/FilePtr.h"
#include "tools/converter/ToolLog.h"
#include "tools/converter/video/VideoConverter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "tools/converter/video/tests/VideoTestRecordings.h"

namespace rvn_test {
namespace {

// Flattens a key description into the struct that VideoConverter::init takes and that the cipher
// tests unpack into InitForUDP. The lengths come from the vectors, and the copies are not bounded
// here, so the random number and the IV must fit the struct's arrays. The tests for oversized
// lengths therefore raise only the length field afterwards and leave the bytes alone.
tagEncrypt_key_info KeyInfo(const KeyDescription& key)
{
    // Value-initialised, so the bytes behind a short random number or IV are zero and not stack
    // contents.
    tagEncrypt_key_info info = {};
    info.bEncryption = key.bEncryption;
    info.dwMeetingKey = key.dwMeetingKey;
    info.dwSiteID = key.dwSiteID;
    info.dwConfID = key.dwConfID;
    info.dwRandomNumLen = static_cast<WORD>(key.random.size());
    std::memcpy(info.pRandomNum, key.random.data(), key.random.size());
    info.dwIVLen = static_cast<DWORD>(key.iv.size());
    std::memcpy(info.iv, key.iv.data(), key.iv.size());
    return info;
}

// One RTP packet: header with the marker set, then a payload.
std::string Packet(uint32_t rtpTs, uint32_t ssrc, const std::string& payload = "\x41\x9a\x00")
{
    ByteWriter w;
    // The first byte 0x80 is RTP version 2 with no padding, extension or contributing sources,
    // which makes the header exactly 12 bytes. The second is the marker bit plus payload type 98.
    // The sequence number is 1 in each packet, so tests built on this tell packets apart by time
    // stamp, source and payload only.
    w.u8(0x80).u8(0x80 | 98).be16(1).be32(rtpTs).be32(ssrc).raw(payload);
    return w.str();
}

// The payload is encrypted by the test's own PayloadCipher and decrypted by VideoEncrypt, so an
// error made the same way in both directions of VideoEncrypt could not hide. The argument checks
// run on the same cipher after a successful start, which shows that the arguments cause the
// refusals and not a missing key.
TEST(VideoEncryptTest, DecryptsWhatTheSenderEncryptedAndChecksArguments)
{
    const KeyDescription key = MakeKey(32, 16);
    VideoEncrypt cipher;
    tagEncrypt_key_info info = KeyInfo(key);
    ASSERT_EQ(0, cipher.InitForUDP(info.pRandomNum, info.dwRandomNumLen, info.dwConfID, info.dwSiteID,
                                   info.dwMeetingKey, info.iv, info.dwIVLen));
    const std::string plain = "a recorded payload of some length";
    // Held in a non-const string because Decrypt takes a mutable pointer.
    std::string sealed = PayloadCipher(key, DefaultIV()).Encrypt(plain);
    unsigned char* out = nullptr;
    int outLength = 0;
    ASSERT_EQ(0, cipher.Decrypt(reinterpret_cast<unsigned char*>(&sealed[0]), static_cast<int>(sealed.size()), &out,
                                outLength));
    // Compared by the returned length, not as a C string, so wrong padding removal shows up as a
    // longer or shorter text. This has to happen before FreeBlock gives the block back.
    EXPECT_EQ(plain, std::string(reinterpret_cast<char*>(out), static_cast<size_t>(outLength)));

    EXPECT_EQ(MVX_E_INVALIDARG, cipher.Decrypt(nullptr, 4, &out, outLength));
    EXPECT_EQ(MVX_E_INVALIDARG, cipher.Decrypt(reinterpret_cast<unsigned char*>(&sealed[0]), 0, &out, outLength));
    EXPECT_EQ(MVX_E_INVALIDARG, cipher.Encrypt(nullptr, 4, &out, outLength));
    EXPECT_EQ(MVX_E_INVALIDARG, cipher.InitForUDP(nullptr, 0, 1, 2, 3, nullptr, 0));
    EXPECT_EQ(MVX_E_INVALIDARG, cipher.InitForE2E(nullptr, 16, 0));
    EXPECT_EQ(0, cipher.FreeBlock(out));
    // A payload that is no block-mode ciphertext fails.
    unsigned char odd[5] = {1, 2, 3, 4, 5};
    // Pointer and length are acceptable arguments here, so the answer is MVX_E_FAIL and not
    // MVX_E_INVALIDARG: callers can tell a bad call from bad data.
    EXPECT_EQ(MVX_E_FAIL, cipher.Decrypt(odd, sizeof(odd), &out, outLength));
}

TEST(VideoEncryptTest, UnencryptedRecordingPassesPayloadsThrough)
{
    VideoEncrypt cipher;
    // Has to come before InitForUDP: the next call passes the same null key material that the
    // previous test sees refused with MVX_E_INVALIDARG, and it succeeds only because encryption is
    // off.
    cipher.isEncrypt(0);
    EXPECT_EQ(0, cipher.InitForUDP(nullptr, 0, 1, 2, 3, nullptr, 0));
    unsigned char data[3] = {7, 8, 9};
    unsigned char* out = nullptr;
    int outLength = 0;
    ASSERT_EQ(0, cipher.Decrypt(data, 3, &out, outLength));
    // The output is the caller's own buffer, not a copy. Here it is an array on the stack, so
    // there is no block to hand to FreeBlock, unlike after a real decryption.
    EXPECT_EQ(data, out);
    EXPECT_EQ(3, outLength);
}

// One converter takes the rows in order, so each row is judged against the time stamp and source
// the row before it left behind, and rows cannot be reordered or removed alone. At 90000 ticks a
// second the limit of five seconds is 450000 ticks: 1000000 to 1450000 is exactly that and stays,
// 1450000 to 1900001 is one tick more and cuts.
TEST(VideoConverterTest, SplitModeCutsAtJumpsAboveFiveSecondsAndAtNewSources)
{
    struct Case
    {
        const char* name;
        uint32_t ts;
        uint32_t ssrc;
        int result;
    } const kCases[] = {
        {"the very first packet", 1000000, 7, 0},
        {"450000 ticks later", 1450000, 7, 0},
        {"450001 ticks later", 1900001, 7, kVideoSplitHere},
        {"450001 ticks back", 1450000, 7, kVideoSplitHere},
        {"a small step", 1453000, 7, 0},
        {"a new source", 1456000, 8, kVideoSplitHere},
        {"the new source goes on", 1459000, 8, 0},
        {"a time stamp that wraps by a little", 0xFFFFFF00u, 8, kVideoSplitHere},
        {"across the wrap", 0x100u, 8, 0},
        {"a packet too short for a header", 0, 0, 0},
    };
    const std::string dir = NewTestDir("converter_split");
    VideoConverter converter(VIDEO_KIND_CAMERA, (dir + "/out").c_str(), 0, 0);
    // Splitting needs no engine.
    ASSERT_EQ(0, converter.init_params(SPILT_ROW_DATA, 0, 0));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A source of 0 in the table selects a packet of three bytes, shorter than the 12 of an
        // RTP header. The explicit length keeps its last byte, a zero, which would otherwise end
        // the string.
        std::string packet = c.ssrc ? Packet(c.ts, c.ssrc) : std::string("\x80\x62\x00", 3);
        // The recording time is 10 for every row, so a cut can come only from what the RTP header
        // says.
        EXPECT_EQ(c.result, converter.inputData(10, reinterpret_cast<BYTE*>(&packet[0]),
                                                static_cast<DWORD>(packet.size()), false));
    }
}

TEST(VideoConverterTest, EngineThatDoesNotStartFailsInit)
{
    FakeEngineConfig config;
    config.initResult = MVX_E_FAIL;
    ScopedFakeEngine engine(config);
    VideoConverter converter(VIDEO_KIND_CAMERA, "out", 0, 0);
    tagEncrypt_key_info info = KeyInfo(MakeKey(16, 0, 0));
    CapturedOutput output;
    output.Start();
    // The engine's own MVX_E_FAIL is not passed on: init answers 1 for an engine that does not
    // start, while a refused trace sink comes back with its own code, as the next test shows.
    EXPECT_EQ(1, converter.init(&info));
    output.Stop();
    EXPECT_NE(output.out().find("mvx::MvxInit(0) failed!"), std::string::npos) << output.out();
}

// The engine starts before the converter traces into it, and the answer to
// that last call is init's: a sink the engine refuses fails init.
TEST(VideoConverterTest, TraceSinkIsSetLastAndItsResultIsInits)
{
    const std::vector<std::string> kAll = {"MvxInit", "MvxCreateTrancoderEngine", "MvxSetExternalTraceSink"};
    struct Case
    {
        const char* name;
        int32_t initResult;
        int32_t traceSinkResult;
        int result;
        std::vector<std::string> calls;
    } const kCases[] = {
        {"started", 0, 0, 0, kAll},
        {"sink refused", 0, MVX_E_FAIL, MVX_E_FAIL, kAll},
        {"engine does not start", MVX_E_FAIL, 0, 1, {"MvxInit"}},
    };
    tagEncrypt_key_info info = KeyInfo(MakeKey(16, 0, 0));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeEngineConfig config;
        config.initResult = c.initResult;
        config.traceSinkResult = c.traceSinkResult;
        // Made anew for each case; the exact call lists below match only if the log starts empty.
        // It is declared before the converter, so the converter is destroyed first, while the fake
        // engine is still in place.
        ScopedFakeEngine engine(config);
        VideoConverter converter(VIDEO_KIND_CAMERA, "out", 0, 0);
        EXPECT_EQ(c.result, converter.init(&info));
        EXPECT_EQ(c.calls, GetFakeLog().entryCalls);
    }
}

// A random number longer than the converter holds is refused with its line,
// not copied.
TEST(VideoConverterTest, RandomNumberPastItsRoomIsRefused)
{
    ScopedFakeEngine engine(FakeEngineConfig{});
    VideoConverter converter(VIDEO_KIND_CAMERA, "out", 0, 0);
    tagEncrypt_key_info info = KeyInfo(MakeKey(16, 0, 0));
    // One past the limit, the smallest length that must be refused. Only the field changes after
    // KeyInfo has copied the 16 bytes.
    info.dwRandomNumLen = ENCRYPT_RANDOM_NUM_LEN + 1;
    CapturedOutput output;
    output.Start();
    EXPECT_EQ(1, converter.init(&info));
    output.Stop();
    EXPECT_NE(output.out().find("m_keyInfo->dwRandomNumLen > ENCRYPT_RANDOM_NUM_LEN!"), std::string::npos)
        << output.out();
}

// A transcoder that does not start gives its own result and a line naming
// the cause.
TEST(VideoConverterTest, TranscoderThatDoesNotStartIsReportedByCause)
{
    struct Case
    {
        const char* name;
        int32_t initResult;
        int result;
        const char* line;
    } const kCases[] = {
        {"decoder", MVX_E_NODECODER, MVX_E_NODECODER, "video decoding does not start"},
        {"encoder", MVX_E_NOENCODER, MVX_E_NOENCODER, "video encoding does not start"},
        {"anything else", -1, -1, "the transcoder does not start, result -1"},
        {"started", 0, 0, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeEngineConfig config;
        config.transcoderInitResult = c.initResult;
        ScopedFakeEngine engine(config);
        VideoConverter converter(VIDEO_KIND_CAMERA, "out", 0, 0);
        tagEncrypt_key_info info = KeyInfo(MakeKey(16, 0, 0));
        CapturedOutput output;
        output.Start();
        // Engine start-up succeeds in every row; the transcoder is started by init_params, so that
        // is where the configured result has to appear.
        ASSERT_EQ(0, converter.init(&info));
        EXPECT_EQ(c.result, converter.init_params(OUTPUT_STAT_INFO, 0, 0));
        output.Stop();
        if (c.line) {
            EXPECT_NE(output.out().find(c.line), std::string::npos) << output.out();
        }
    }
    ScopedFakeEngine engine(FakeEngineConfig{});
    VideoConverter converter(VIDEO_KIND_CAMERA, "out", 0, 0);
    tagEncrypt_key_info info = KeyInfo(MakeKey(16, 0, 0));
    CapturedOutput output;
    output.Start();
    ASSERT_EQ(0, converter.init(&info));
    ASSERT_EQ(0, converter.init_params(OUTPUT_STAT_INFO, 0, 0));
    int height = 0, width = 0;
    // No packet has been fed, so there are no statistics to take a picture size from, and the
    // answer is 1.
    EXPECT_EQ(1, converter.getScaleByStat(height, width, false));
    output.Stop();
}

// The engine's trace lines, of every level, are discarded. The converter
// takes itself out of the engine when it goes.
TEST(VideoConverterTest, EngineTraceLinesAreDiscarded)
{
    ScopedFakeEngine engine(FakeEngineConfig{});
    tagEncrypt_key_info info = KeyInfo(MakeKey(16, 0, 0));
    CapturedOutput output;
    output.Start();
    {
        // Lives in an inner scope so that its destructor runs before the sink is checked below,
        // with the fake engine still there to record the removal.
        VideoConverter converter(VIDEO_KIND_CAMERA, "out", 0, 0);
        ASSERT_EQ(0, converter.init(&info));
        EXPECT_EQ(&converter, GetFakeLog().traceSink);
        const std::string error = "MVX Error: CMvxModule::LoadModule cannot open gormenc.so\n";
        EXPECT_EQ(0, converter.Trace(MVX_TRACE_LEVEL_ERROR, error.c_str(), static_cast<int32_t>(error.size())));
        // The lengths are passed by hand and must match the texts: 14 characters here and 11 in
        // the next call.
        EXPECT_EQ(0, converter.Trace(MVX_TRACE_LEVEL_WARNING, "MVX Warning: w", 14));
        EXPECT_EQ(0, converter.Trace(MVX_TRACE_LEVEL_INFO, "MVX Info: i", 11));
    }
    output.Stop();
    EXPECT_EQ(nullptr, GetFakeLog().traceSink);
    // All three texts contain "MVX", so this one search covers every level.
    EXPECT_EQ(output.out().find("MVX"), std::string::npos) << output.out();
}

TEST(VideoConverterTest, IvLongerThanSixteenBytesIsRefused)
{
    ScopedFakeEngine engine(FakeEngineConfig{});
    VideoConverter converter(VIDEO_KIND_CAMERA, "out", 0, 0);
    tagEncrypt_key_info info = KeyInfo(MakeKey(16, 16));
    // The struct still holds a 16-byte IV; only the stated length is one too many, which is enough
    // for init to refuse it.
    info.dwIVLen = 17;
    CapturedOutput output;
    output.Start();
    EXPECT_EQ(1, converter.init(&info));
    output.Stop();
    EXPECT_NE(output.out().find("m_keyInfo->dwIVLen > IV_LENGTH!"), std::string::npos);
}

// Models a converter used for two passes. The engine belongs to the converter's whole life, so the
// second init must not start it again, while each init_params makes a fresh transcoder: one
// engine, two transcoders.
TEST(VideoConverterTest, EngineStartsOnceAndStopsOnceAcrossPasses)
{
    ScopedFakeEngine engine(FakeEngineConfig{});
    tagEncrypt_key_info info = KeyInfo(MakeKey(16, 16));
    {
        VideoConverter converter(VIDEO_KIND_CAMERA, "out", 0, 0);
        ASSERT_EQ(0, converter.init(&info));
        ASSERT_EQ(0, converter.init_params(OUTPUT_STAT_INFO, 0, 0));
        ASSERT_EQ(0, converter.init(&info));
        ASSERT_EQ(0, converter.init_params(OUTPUT_STAT_INFO, 0, 0));
    }
    // Read only after the converter is gone, because the engine's stop and the release of the last
    // transcoder are part of the counts.
    const FakeLog& log = GetFakeLog();
    EXPECT_EQ(1, log.inits);
    EXPECT_EQ(1, log.uninits);
    EXPECT_EQ(1, log.enginesDestroyed);
    EXPECT_EQ(2, log.transcodersCreated);
    EXPECT_EQ(2, log.transcodersDestroyed);
}

// A converter whose transcoder could not be made again refuses what it is
// fed in either mode, also when the transcoder goes at a camera jump, and
// feeds no transcoder.
TEST(VideoConverterTest, PacketsWithoutATranscoderAreRefused)
{
    struct Case
    {
        const char* name;
        int mode;
        bool setUpAgain;  // a second, refused, set-up before the packets
        uint32_t time;    // of the packets, in ms
    } const kCases[] = {
        {"statistics, set up again", OUTPUT_STAT_INFO, true, 10},
        {"output, set up again", OUTPUT_DATA, true, 10},
        {"output, made again at a camera jump", OUTPUT_DATA, false, 20000},
    };
    tagEncrypt_key_info info = KeyInfo(MakeKey(16, 0, 0));
    const std::string dir = NewTestDir("converter_no_transcoder");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeEngineConfig config;
        // The fake engine makes one transcoder and refuses the next. The first init_params uses it
        // up, so the failure falls on the replacement, made either by the second set-up or inside
        // inputData.
        config.transcoderLimit = 1;
        ScopedFakeEngine engine(config);
        VideoConverter converter(VIDEO_KIND_CAMERA, (dir + "/out").c_str(), 48, 64);
        CapturedOutput output;
        output.Start();
        ASSERT_EQ(0, converter.init(&info));
        ASSERT_EQ(0, converter.init_params(c.mode, 48, 64));
        if (c.setUpAgain) {
            EXPECT_EQ(1, converter.init_params(c.mode, 48, 64));
        }
        // 90 ticks to the millisecond keeps RTP time in step with recording time: 10 ms gives 900,
        // 20000 ms gives 1800000.
        std::string packet = Packet(90 * c.time, 7);
        // Sent twice because the refusal must last: after a failed replacement, the second packet
        // must not be accepted or reach a transcoder that no longer exists.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(1, converter.inputData(c.time, reinterpret_cast<BYTE*>(&packet[0]),
                                             static_cast<DWORD>(packet.size()), false));
        }
        output.Stop();
        // A failed set-up does not reset the mode.
        EXPECT_EQ(c.mode, converter.getMode());
        EXPECT_TRUE(GetFakeLog().inputTimes.empty());
    }
}

// Gives the output tests a fake engine configured from a real H.264 stream, so that pairs with
// frames and index lines get written. Note the order of the sizes: the stream and the fake
// configuration are given 64 then 48, the converters 48 then 64.
class ConverterOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string stream = MakeIdrOnceH264(CmTestHome::Dir() + "/converter_units.h264", 6, 64, 48);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // engine configured from an empty stream.
        ASSERT_FALSE(stream.empty());
        m_config = FakeConfigFor(stream, 64, 48);
    }

    // A shared-screen converter writing dir/out, from the data file
    // "svs.dat", fed one packet a time and flushed with its transcoder.
    static void FeedSvs(const std::string& dir, const std::vector<uint32_t>& times, std::string (*packet)(uint32_t))
    {
        tagEncrypt_key_info info = KeyInfo(MakeKey(16, 0, 0));
        VideoConverter converter(VIDEO_KIND_SVS, (dir + "/out").c_str(), 48, 64);
        converter.setSource("svs.dat");
        // A fatal assertion in a helper leaves only the helper; the calling test goes on and then
        // fails on its missing pairs or times.
        ASSERT_EQ(0, converter.init(&info));
        // Opens the first pair and has to come before any packet. Unlike the camera test at the
        // end, this path calls no init_params.
        converter.switch_new_outfile(true);
        for (uint32_t t : times) {
            std::string bytes = packet(t);
            // The result is not checked, since one of the tests sends a packet that is left out;
            // the tests judge the files, the log and the output instead.
            converter.inputData(t, reinterpret_cast<BYTE*>(&bytes[0]), static_cast<DWORD>(bytes.size()), true);
        }
        converter.flush(true);
    }

    FakeEngineConfig m_config;
};

TEST_F(ConverterOutputTest, PairsAreNumberedFromTheSpliceRunAndEmptyPairsVanish)
{
    const std::string dir = NewTestDir("converter_names");
    ScopedFakeEngine engine(m_config);
    // Run 3 makes the working names start at 3 * 1000: the first pair is out_3000, the second
    // out_3001.
    ScopedEnv splice("SPLICE_NUM", "3");
    tagEncrypt_key_info info = KeyInfo(MakeKey(16, 0, 0));
    CapturedOutput output;
    output.Start();
    {
        VideoConverter converter(VIDEO_KIND_SVS, (dir + "/out").c_str(), 48, 64);
        ASSERT_EQ(0, converter.init(&info));
        ASSERT_EQ(0, converter.switch_new_outfile(true));
        // RTP time 9000 is 100 ms, deliberately unlike the recording time of 4000 ms below, so the
        // index line shows which clock was used.
        std::string packet = Packet(9000, 5);
        converter.inputData(4000, reinterpret_cast<BYTE*>(&packet[0]), static_cast<DWORD>(packet.size()), true);
        converter.switch_new_outfile(false);
        // The second pair gets no frame.
        converter.flush(false);
    }
    output.Stop();
    EXPECT_NE(output.out().find("new output " + dir + "/out_3000\n"), std::string::npos) << output.out();
    EXPECT_NE(output.out().find("new output " + dir + "/out_3001\n"), std::string::npos) << output.out();
    const std::vector<OutputPair> pairs = ListPairs(dir, "out");
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(1u, pairs.size());
    EXPECT_EQ(4000u, pairs[0].first);
    EXPECT_EQ(4000u, pairs[0].last);
    ASSERT_EQ(1u, pairs[0].lines.size());
    // Shared-screen indexes carry recording times.
    EXPECT_EQ(4000u, pairs[0].lines[0].time);
    // The whole listing is compared, so neither the empty second pair nor a file under a working
    // name may remain. A finished pair is renamed to its first and last times, here both 4000.
    EXPECT_EQ((std::vector<std::string>{"out_4000_4000.avc", "out_4000_4000.off"}), ListFiles(dir, "out"));
    // The flag file of a run that is not split takes its name at the run's
    // end, after everything else.
    EXPECT_TRUE(ListFiles(dir, "S_V_S").empty());
    EXPECT_TRUE(rvntool::CommitOutputs().empty());
    EXPECT_EQ((std::vector<std::string>{"S_V_S-4000"}), ListFiles(dir, "S_V_S"));
}

TEST_F(ConverterOutputTest, FrameOutOfTimeOrderIsWrittenAndMarked)
{
    const std::string dir = NewTestDir("converter_order");
    ScopedFakeEngine engine(m_config);
    CapturedOutput output;
    output.Start();
    FeedSvs(dir, {2000u, 1000u, 3000u}, [](uint32_t t) { return Packet(t * 90, 5); });
    output.Stop();
    const std::vector<OutputPair> pairs = ListPairs(dir, "out");
    ASSERT_EQ(1u, pairs.size());
    ASSERT_EQ(3u, pairs[0].lines.size());
    // Index lines keep the order of arrival; nothing is sorted.
    EXPECT_EQ(2000u, pairs[0].lines[0].time);
    EXPECT_EQ(1000u, pairs[0].lines[1].time);
    EXPECT_EQ(3000u, pairs[0].lines[2].time);
    EXPECT_NE(output.out().find("frame at 1000 follows frame at 2000: out of time order\n"), std::string::npos)
        << output.out();
    // The name takes the smallest and largest times, not those of the first and last frames to
    // arrive: 1000 although 2000 came first.
    EXPECT_EQ(1000u, pairs[0].first);
    EXPECT_EQ(3000u, pairs[0].last);
}

// A packet whose RTP header does not read (version 0) is left out and noted,
// not handed to the engine, which would take it for a new source; the
// packets around it are fed.
TEST_F(ConverterOutputTest, PacketWhoseHeaderDoesNotReadIsNotFed)
{
    const std::string dir = NewTestDir("converter_bad_header");
    ScopedFakeEngine engine(m_config);
    CapturedOutput output;
    output.Start();
    FeedSvs(dir, {1000u, 2000u, 3000u}, [](uint32_t t) {
        std::string packet = Packet(t * 90, 5);
        if (t == 2000)
            packet[0] = 0x00;
        return packet;
    });
    // Called while output is still captured, so that the closing report with the count of left-out
    // records can be searched below.
    rvntool::ReportEnd(0);
    output.Stop();
    EXPECT_EQ((std::vector<uint32_t>{1000u, 3000u}), GetFakeLog().inputTimes);
    EXPECT_NE(output.out().find("svs.dat: 1 record at 2000 ms: no RTP packet that reads; left out.\n"),
              std::string::npos)
        << output.out();
}

// A camera pair whose stream file is full ends before the next key frame,
// never inside a frame or a GOP: the new pair's transcoder starts with a
// picture it can decode, and no frame is lost.
TEST_F(ConverterOutputTest, FullCameraPairEndsBeforeAKeyFrame)
{
    const std::string dir = NewTestDir("converter_full_pair");
    ScopedFakeEngine engine(m_config);
    tagEncrypt_key_info info = KeyInfo(MakeKey(16, 0, 0));
    // Frames of two packets each, 40 ms apart; key frames (a parameter set
    // first) at frames 0 and 4.
    const std::string sps("\x67\x42\x00\x1e", 4);
    const std::string idr("\x65\x88\x80", 3);
    const std::string slice("\x41\x9a\x00", 3);
    CapturedOutput output;
    output.Start();
    {
        VideoConverter converter(VIDEO_KIND_CAMERA, (dir + "/out").c_str(), 48, 64);
        ASSERT_EQ(0, converter.init(&info));
        ASSERT_EQ(0, converter.init_params(OUTPUT_DATA, 48, 64));
        ASSERT_EQ(0, converter.switch_new_outfile(true));
        // Full after its first frame's bytes.
        converter.setMaxStreamFile(1);
        for (uint32_t frame = 0; frame < 7; ++frame) {
            const bool key = frame % 4 == 0;
            for (const std::string& payload : {key ? sps : slice, key ? idr : slice}) {
                // Both packets of a frame share one time stamp, and 3600 ticks are the 40 ms by
                // which the recording time advances.
                std::string packet = Packet(90000 + frame * 3600, 5, payload);
                converter.inputData(1000 + frame * 40, reinterpret_cast<BYTE*>(&packet[0]),
                                    static_cast<DWORD>(packet.size()), false);
            }
        }
        converter.flush(true);
    }
    output.Stop();
    const std::vector<OutputPair> pairs = ListPairs(dir, "out");
    ASSERT_EQ(2u, pairs.size()) << output.out();
    EXPECT_EQ(1000u, pairs[0].first);
    // Frame 3 is at 1000 + 3 * 40 = 1120 and frame 4 at 1160, so the cut lies exactly between
    // them; frame 6 ends the second pair at 1240.
    EXPECT_EQ(1120u, pairs[0].last);
    EXPECT_EQ(1160u, pairs[1].first);
    EXPECT_EQ(1240u, pairs[1].last);
    // Four frames and three: none is dropped or written twice at the change of pairs.
    EXPECT_EQ(pairs[0].lines.size() + pairs[1].lines.size(), 7u);
    // The second pair's first payload asked for a key frame, and only it.
    const FakeLog& log = GetFakeLog();
    ASSERT_EQ(log.inputIdr.size(), 14u);
    // Seven frames of two payloads make 14 entries, and frame 4 begins at entry 4 * 2 = 8, its
    // parameter set. Entry 0 is left out, so the test does not fix what the very first payload
    // asks for.
    for (size_t i = 1; i < log.inputIdr.size(); ++i)
        EXPECT_EQ(log.inputIdr[i], i == 8) << i;
}

}  // namespace
}  // namespace rvn_test

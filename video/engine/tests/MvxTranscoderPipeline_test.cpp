// The transcoder end to end with the real codec modules: inputs made by
// ffmpeg's libx264 (or raw BGR24 frames), packetised into RTP here, run
// through the statistics and transcoding pipelines, and the H.264 output
// checked with ffprobe and ffmpeg. Also the parameter checks of Init.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "video/codec/tests/CodecTestUtil.h"
#include "video/engine/MvxClient.h"
#include "video/engine/MvxTranscoderPipeline.h"
#include "video/engine/tests/ListenChannelTestUtil.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

namespace {

using mvxlistentest::XorCipher;
using mvxrtptest::Bytes;

const uint32_t kSsrc = 0x24681357;
const uint32_t kRtpBase = 90000; // one second into the RTP clock
const uint32_t kRtpStep = 3000;  // 30 frames per second at 90 kHz
const size_t kMtu = 1000;

class CRecordingSink : public IMvxTranscoderSink
{
public:
    struct Unit
    {
        uint32_t id;
        Bytes data;
        uint32_t ts;
        MvxFrameFlag flag;
    };
    int32_t OnOutputData(uint32_t id, unsigned char* data, uint32_t size, uint32_t ts, MvxFrameFlag flag) override
    {
        units.push_back({id, Bytes(data, data + size), ts, flag});
        return MVX_S_OK;
    }
    int32_t OnOutputStatInfo(MvxTransStat*) override
    {
        ++statCalls;
        return MVX_S_OK;
    }

    Bytes Stream() const
    {
        Bytes all;
        for (const Unit& u : units)
            all.insert(all.end(), u.data.begin(), u.data.end());
        return all;
    }

    std::vector<Unit> units;
    int statCalls = 0;
};

// One encoded frame: the encoder hands each layer (the parameter sets of an
// IDR frame apart from its slices) to the sink in a call of its own, all
// with the frame's time stamp and flag.
struct COutputFrame
{
    uint32_t ts;
    MvxFrameFlag flag;
    Bytes data;
};

std::vector<COutputFrame> Frames(const std::vector<CRecordingSink::Unit>& units)
{
    std::vector<COutputFrame> frames;
    for (const CRecordingSink::Unit& u : units) {
        EXPECT_EQ(0u, u.id);
        if (frames.empty() || frames.back().ts != u.ts)
            frames.push_back({u.ts, u.flag, {}});
        EXPECT_EQ(frames.back().flag, u.flag) << "one flag for every layer of a frame";
        frames.back().data.insert(frames.back().data.end(), u.data.begin(), u.data.end());
    }
    return frames;
}

// The NAL units of an Annex B stream grouped by access unit (the encodes
// below write a delimiter before each).
std::vector<std::vector<Bytes>> AccessUnits(const Bytes& stream)
{
    std::vector<std::vector<Bytes>> aus;
    for (Bytes& nal : mvxrtptest::SplitAnnexB(stream)) {
        if ((nal[0] & 0x1F) == 9 || aus.empty())
            aus.emplace_back();
        aus.back().push_back(std::move(nal));
    }
    return aus;
}

// RTP packets of a stream, one access unit per timestamp: single NAL unit
// packets, FU-A above the MTU. With a cipher, each unit is enciphered as a
// sender does before packing it: the first 12 bytes stay clear, SEI and
// short units stay clear altogether.
std::vector<Bytes> Packetise(const Bytes& stream, IMvxEncryptSink* cipher)
{
    std::vector<Bytes> packets;
    uint16_t seq = 65500; // across the 16-bit wrap
    const std::vector<std::vector<Bytes>> aus = AccessUnits(stream);
    for (size_t i = 0; i < aus.size(); ++i) {
        const uint32_t ts = kRtpBase + static_cast<uint32_t>(i) * kRtpStep;
        for (size_t k = 0; k < aus[i].size(); ++k) {
            Bytes nal = aus[i][k];
            if (cipher && nal.size() + 4 > 16 && (nal[0] & 0x1F) != 6) {
                unsigned char* out = nullptr;
                int outLen = 0;
                EXPECT_EQ(MVX_S_OK, cipher->Encrypt(nal.data() + 12, static_cast<int>(nal.size() - 12), &out, outLen));
                nal.resize(12);
                nal.insert(nal.end(), out, out + outLen);
                cipher->FreeBlock(out);
            }
            const bool lastOfFrame = k + 1 == aus[i].size();
            if (nal.size() <= kMtu) {
                packets.push_back(mvxlistentest::MakeRtp(seq++, ts, kSsrc, nal, lastOfFrame));
                continue;
            }
            for (size_t pos = 1; pos < nal.size(); pos += kMtu - 2) {
                const size_t end = std::min(nal.size(), pos + kMtu - 2);
                Bytes fu = {static_cast<unsigned char>((nal[0] & 0xE0) | 28),
                            static_cast<unsigned char>((nal[0] & 0x1F) | (pos == 1 ? 0x80 : 0) |
                                                       (end == nal.size() ? 0x40 : 0))};
                fu.insert(fu.end(), nal.begin() + static_cast<long>(pos), nal.begin() + static_cast<long>(end));
                packets.push_back(mvxlistentest::MakeRtp(seq++, ts, kSsrc, fu, lastOfFrame && end == nal.size()));
            }
        }
    }
    return packets;
}

// An H.264 stream of testsrc2 from libx264 without B-frames, an access unit
// delimiter before every frame and a key frame every keyint frames.
Bytes X264(const mvxrtptest::TempDir& dir, const std::string& size, int frames, int keyint)
{
    const std::string out = dir.File("x264_" + size + ".h264");
    std::ostringstream cmd;
    cmd << "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" << size << ":rate=30 -frames:v " << frames
        << " -c:v libx264 -pix_fmt yuv420p -bf 0 -x264-params aud=1:keyint=" << keyint << ":min-keyint=" << keyint
        << ":scenecut=0 -f h264 " << out;
    EXPECT_EQ(0, mvxrtptest::RunCommand(cmd.str())) << "ffmpeg with libx264 is needed: " << cmd.str();
    return mvxrtptest::ReadFile(out);
}

struct ProbedFrame
{
    uint32_t width;
    uint32_t height;
    bool key;
};

// Every frame ffprobe decodes from an H.264 elementary stream, in order.
std::vector<ProbedFrame> Probe(const std::string& path)
{
    std::string out;
    EXPECT_EQ(0, mvxrtptest::RunCommand("ffprobe -v error -f h264 -show_entries frame=width,height,key_frame "
                                        "-of csv=p=0 " + path, &out))
        << "ffprobe is needed";
    std::vector<ProbedFrame> frames;
    for (const std::string& line : mvxrtptest::Lines(out)) {
        unsigned key = 0, w = 0, h = 0;
        // ffprobe writes the entries in its own order: key_frame, width, height.
        if (sscanf(line.c_str(), "%u,%u,%u", &key, &w, &h) == 3)
            frames.push_back({w, h, key != 0});
    }
    return frames;
}

class MvxTranscoderPipelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        ASSERT_EQ((uint32_t)MVX_S_OK, MvxInit(0));
        MvxSetModuleDir(REAL_MODULE_DIR);
        ASSERT_EQ(MVX_S_OK, MvxCreateTrancoderEngine(&factory));
    }
    void TearDown() override
    {
        if (factory)
            factory->Release();
        MvxSetModuleDir(nullptr);
        EXPECT_EQ((uint32_t)MVX_S_OK, MvxUninit());
    }

    IMvxTranscoder* NewTranscoder()
    {
        IMvxTranscoder* t = nullptr;
        EXPECT_EQ(MVX_S_OK, factory->CreateTranscoder(&t));
        return t;
    }

    // The converter's parameters: recorded RTP to one H.264 output.
    static MvxTranscoderParams StreamParams(uint32_t width, uint32_t height, uint32_t outputs = 1)
    {
        MvxTranscoderParams p{};
        CMvxTranscoder(nullptr).GetDefaultTransParams(&p);
        p.in_format.video_type = MvxRTPStream;
        p.output_num = outputs;
        p.output_settings[0].type = MvxAVCStream;
        p.output_settings[0].codec_type = videoCodecH264AVC;
        p.output_settings[0].width = width;
        p.output_settings[0].height = height;
        p.output_settings[0].idr_interval = 60;
        p.resize_mode = FIT_METHORD;
        return p;
    }

    static void Feed(IMvxTranscoder* t, std::vector<Bytes> packets, MvxFrameFlag flag = MVX_FRAME_FLAG_NOSETTING)
    {
        for (Bytes& p : packets) {
            MvxVideoFormat f{MvxRTPStream, 0, 0, 0.0f, 0};
            ASSERT_EQ(MVX_S_OK, t->InputData(f, p.data(), static_cast<uint32_t>(p.size()), flag, false));
        }
    }

    // Runs the RTP stream through a transcoder to 320x180 and gives the
    // output as the user's sink saw it.
    std::vector<CRecordingSink::Unit> Transcode(const Bytes& stream, IMvxEncryptSink* cipher)
    {
        CRecordingSink sink;
        IMvxTranscoder* t = NewTranscoder();
        int32_t mode = MVX_TRANSCODER_MODE_TRANSCODE;
        t->SetOption(TRASCODER_OPTION_MODE, &mode);
        if (cipher)
            t->SetOption(TRASCODER_OPTION_ENCRYPT, cipher);
        MvxTranscoderParams p = StreamParams(320, 180);
        EXPECT_EQ(MVX_S_OK, t->Init(&p, &sink));
        Feed(t, Packetise(stream, cipher));
        EXPECT_EQ(MVX_S_OK, t->Flush());
        EXPECT_EQ(MVX_S_OK, t->Uninit());
        t->Release();
        return sink.units;
    }

    mvxrtptest::TempDir dir;
    RecordingTraceSink trace;
    IMvxTranscoderEngine* factory = nullptr;
};

TEST_F(MvxTranscoderPipelineTest, InitRefusesWhatItCannotBuild)
{
    struct Case
    {
        const char* name;
        MvxVideoType input;
        uint32_t outputs;
        int32_t result;
    } const kCases[] = {
        {"nine outputs", MvxRTPStream, 9, MVX_E_INVALIDARG},
        {"statistics of raw frames", MvxBGR24, 0, MVX_E_INVALID_PARAMS},
        {"unknown input type", MvxUnknown, 1, -1},
        {"input type 19", static_cast<MvxVideoType>(19), 1, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingTraceSink lines;
        CRecordingSink sink;
        IMvxTranscoder* t = NewTranscoder();
        ASSERT_NE(nullptr, t);
        MvxTranscoderParams p = StreamParams(320, 180, c.outputs);
        p.in_format.video_type = c.input;
        EXPECT_EQ(c.result, t->Init(&p, &sink));
        EXPECT_FALSE(lines.Contains("CMvxEngineImp::CreateVideoListenChannel end")) << "no channel was made";
        EXPECT_FALSE(lines.Contains("CMvxEngineImp::AddSourceChannel end"));
        EXPECT_EQ(MVX_S_OK, t->Uninit());
        EXPECT_EQ(0u, t->Release());
        EXPECT_TRUE(sink.units.empty());
    }
    EXPECT_EQ(MVX_E_INVALIDARG, MvxCreateTrancoderEngine(nullptr));
    EXPECT_EQ(MVX_E_POINTER, factory->CreateTranscoder(nullptr));
}

// A module that is not there makes Init fail with a result that names the
// side that cannot start, and the loader's line shows the file with handle 0.
TEST_F(MvxTranscoderPipelineTest, InitNamesTheSideWhoseModuleIsMissing)
{
    struct Case
    {
        const char* name;
        const char* missing;
        uint32_t outputs;
        int32_t result;
    } const kCases[] = {
        {"decoder module", "gormdec.so", 1, MVX_E_NODECODER},
        {"processing module", "libgormvp.so", 1, MVX_E_NODECODER},
        {"encoder module", "gormenc.so", 1, MVX_E_NOENCODER},
        {"extractor module, statistics", "extractor.so", 0, MVX_E_NODECODER},
        {"decoder module, statistics", "gormdec.so", 0, MVX_S_OK},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A folder with every module but one.
        const std::string modules = dir.File(std::string("without_") + c.missing) + "/";
        ASSERT_EQ(0, mvxrtptest::RunCommand("mkdir -p '" + modules + "' && for m in gormdec.so gormenc.so "
                                            "libgormvp.so extractor.so; do [ $m = " + c.missing +
                                            " ] || ln -sf '" + std::string(REAL_MODULE_DIR) + "'$m '" + modules + "'$m; done"));
        MvxSetModuleDir(modules.c_str());
        RecordingTraceSink lines;
        CRecordingSink sink;
        IMvxTranscoder* t = NewTranscoder();
        MvxTranscoderParams p = StreamParams(320, 180, c.outputs);
        EXPECT_EQ(c.result, t->Init(&p, &sink));
        if (c.result != MVX_S_OK) {
            EXPECT_TRUE(lines.Contains("CMvxModule::LoadModule " + modules + c.missing + ", handle is 0"));
        }
        EXPECT_EQ(MVX_S_OK, t->Uninit());
        EXPECT_EQ(0u, t->Release());
    }
}

TEST_F(MvxTranscoderPipelineTest, OptionsVersionAndUninitWithoutInit)
{
    int major = 0, minor = 0;
    EXPECT_EQ(MVX_S_OK, factory->GetVersion(major, minor));
    EXPECT_EQ(1, major);
    EXPECT_EQ(0, minor);

    IMvxTranscoder* idle = NewTranscoder();
    EXPECT_EQ(MVX_S_OK, idle->Uninit()) << "nothing was built";
    EXPECT_EQ(0u, idle->Release());

    // Options 0 and 7, and a mode without a value, are ignored: a mode of 1
    // given through the first two leaves the transcoder in mode 0, so an
    // H.264 output of RTP input is re-encoded (a source channel is built)
    // rather than extracted.
    IMvxTranscoder* t = NewTranscoder();
    int32_t extract = MVX_TRANSCODER_MODE_EXTRACT;
    EXPECT_EQ(MVX_S_OK, t->SetOption(TRASCODER_OPTION_UNKNOWN, &extract));
    EXPECT_EQ(MVX_S_OK, t->SetOption(static_cast<MvxTranscoderOption>(7), &extract));
    EXPECT_EQ(MVX_S_OK, t->GetOption(TRASCODER_OPTION_MODE, &extract));
    // A mode option without its value is ignored too, not read through null.
    EXPECT_EQ(MVX_S_OK, t->SetOption(TRASCODER_OPTION_MODE, nullptr));
    CRecordingSink sink;
    MvxTranscoderParams p = StreamParams(320, 180);
    ASSERT_EQ(MVX_S_OK, t->Init(&p, &sink));
    EXPECT_TRUE(trace.Contains("CMvxEngineImp::AddSourceChannel end, ssrc_id=100"));
    EXPECT_EQ(MVX_S_OK, t->Uninit());
    t->Release();
}

// Two libx264 encodes of different sizes, one after the other in one RTP
// stream: the statistics pass counts the frames of each size as ffprobe
// does, in the order the sizes first appear, key frames or not.
TEST_F(MvxTranscoderPipelineTest, StatisticsPassCountsFramesPerSize)
{
    Bytes stream = X264(dir, "176x144", 24, 10);
    const Bytes second = X264(dir, "320x180", 13, 10);
    stream.insert(stream.end(), second.begin(), second.end());
    ASSERT_TRUE(mvxrtptest::WriteFile(dir.File("both.h264"), stream));

    std::vector<std::pair<std::pair<uint32_t, uint32_t>, uint32_t>> expected; // first-seen order
    for (const ProbedFrame& f : Probe(dir.File("both.h264"))) {
        if (expected.empty() || expected.back().first != std::make_pair(f.width, f.height))
            expected.push_back({{f.width, f.height}, 0});
        ++expected.back().second;
    }
    ASSERT_EQ(2u, expected.size());
    ASSERT_EQ(24u, expected[0].second);

    IMvxTranscoder* t = NewTranscoder();
    MvxTransStat stat{};
    MvxTransStat::FormatInfo callersOwn{};
    stat.info_num = 5;
    stat.pFormatInfo = &callersOwn;
    EXPECT_EQ(MVX_S_OK, t->GetTransStat(&stat));
    EXPECT_EQ(0u, stat.info_num) << "nothing seen yet";
    EXPECT_EQ(&callersOwn, stat.pFormatInfo) << "left as the caller had it";

    XorCipher cipher;
    t->SetOption(TRASCODER_OPTION_ENCRYPT, static_cast<IMvxEncryptSink*>(&cipher));
    CRecordingSink sink;
    MvxTranscoderParams p = StreamParams(0, 0, 0);
    ASSERT_EQ(MVX_S_OK, t->Init(&p, &sink));
    // Without a source channel the IDR flag forces nothing; the packets
    // still go on.
    Feed(t, Packetise(stream, &cipher), MVX_FRAME_FLAG_IDR);
    EXPECT_EQ(MVX_S_OK, t->Flush());

    ASSERT_EQ(MVX_S_OK, t->GetTransStat(&stat));
    ASSERT_EQ(expected.size(), stat.info_num);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].first.first, stat.pFormatInfo[i].Format.width);
        EXPECT_EQ(expected[i].first.second, stat.pFormatInfo[i].Format.height);
        EXPECT_EQ(expected[i].second, stat.pFormatInfo[i].frame_num);
    }
    EXPECT_EQ(0u, stat.total_num);
    MvxTransStat again{};
    ASSERT_EQ(MVX_S_OK, t->GetTransStat(&again));
    EXPECT_EQ(stat.pFormatInfo, again.pFormatInfo) << "no new size: the same array";

    EXPECT_TRUE(sink.units.empty()) << "a statistics pass outputs nothing";
    EXPECT_EQ(0, sink.statCalls);
    EXPECT_GT(cipher.calls, 0);
    EXPECT_EQ(MVX_S_OK, t->Uninit());
    t->Release();
    EXPECT_EQ(0, cipher.live);
}

// Recorded RTP video to 320x180 with the converter's parameters: every
// frame that comes out is at the output size, IDR frames at 0, 60 and 120,
// time stamps on the RTP clock; enciphered input gives the very same bytes.
TEST_F(MvxTranscoderPipelineTest, TranscodeToFixedSizeWithIdrInterval)
{
    const int kFrames = 125;
    const Bytes stream = X264(dir, "240x180", kFrames, 250);

    const std::vector<COutputFrame> out = Frames(Transcode(stream, nullptr));
    ASSERT_GT(out.size(), 120u);
    Bytes all;
    std::vector<uint32_t> inputStamps;
    for (uint32_t i = 0; i < kFrames; ++i)
        inputStamps.push_back((kRtpBase + i * kRtpStep) / 90);
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(inputStamps.end(), std::find(inputStamps.begin(), inputStamps.end(), out[i].ts))
            << "ms of the RTP clock: " << out[i].ts;
        if (i > 0) {
            EXPECT_LT(out[i - 1].ts, out[i].ts);
        }
        EXPECT_EQ(i % 60 == 0 ? MVX_FRAME_FLAG_IDR : MVX_FRAME_FLAG_NOSETTING, out[i].flag);
        all.insert(all.end(), out[i].data.begin(), out[i].data.end());
    }
    ASSERT_TRUE(mvxrtptest::WriteFile(dir.File("out.h264"), all));
    const std::vector<ProbedFrame> frames = Probe(dir.File("out.h264"));
    ASSERT_EQ(out.size(), frames.size()) << "every frame the sink got decodes";
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(320u, frames[i].width);
        EXPECT_EQ(180u, frames[i].height);
        EXPECT_EQ(i == 0 || i == 60 || i == 120, frames[i].key);
    }

    XorCipher cipher;
    const std::vector<COutputFrame> enciphered = Frames(Transcode(stream, &cipher));
    EXPECT_GT(cipher.calls, 2 * kFrames) << "each unit enciphered here and deciphered by the channel";
    EXPECT_EQ(0, cipher.live) << "every block given back";
    ASSERT_EQ(out.size(), enciphered.size());
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].ts, enciphered[i].ts);
        EXPECT_EQ(out[i].flag, enciphered[i].flag);
        ASSERT_EQ(out[i].data, enciphered[i].data);
    }
}

// Every input frame comes out, each on its own RTP time.
TEST_F(MvxTranscoderPipelineTest, TranscodeGivesEveryFrameOnItsOwnStamp)
{
    const uint32_t kFrames = 6;
    const std::vector<COutputFrame> out = Frames(Transcode(X264(dir, "240x180", kFrames, 250), nullptr));
    ASSERT_EQ(kFrames, out.size());
    for (uint32_t i = 0; i < kFrames; ++i)
        EXPECT_EQ((kRtpBase + i * kRtpStep) / 90, out[i].ts) << i;
}

// Mode 1 with an H.264 output: the recorded stream is extracted, not
// re-encoded, so every decoded picture is the input's (ffmpeg's framemd5).
TEST_F(MvxTranscoderPipelineTest, ExtractionKeepsEveryPicture)
{
    const Bytes stream = X264(dir, "192x108", 40, 15);
    ASSERT_TRUE(mvxrtptest::WriteFile(dir.File("in.h264"), stream));

    CRecordingSink sink;
    IMvxTranscoder* t = NewTranscoder();
    int32_t extract = MVX_TRANSCODER_MODE_EXTRACT;
    t->SetOption(TRASCODER_OPTION_MODE, &extract);
    MvxTranscoderParams p = StreamParams(320, 180);
    ASSERT_EQ(MVX_S_OK, t->Init(&p, &sink));
    EXPECT_FALSE(trace.Contains("CMvxEngineImp::AddSourceChannel end")) << "nothing is encoded";
    Feed(t, Packetise(stream, nullptr));
    EXPECT_EQ(MVX_S_OK, t->Flush());
    EXPECT_EQ(MVX_S_OK, t->Uninit());
    t->Release();

    ASSERT_EQ(40u, sink.units.size());
    for (size_t i = 0; i < sink.units.size(); ++i)
        EXPECT_EQ((kRtpBase + i * kRtpStep) / 90, sink.units[i].ts) << i;
    ASSERT_TRUE(mvxrtptest::WriteFile(dir.File("out.avc"), sink.Stream()));
    auto md5s = [](const std::string& path) {
        std::string out;
        EXPECT_EQ(0, mvxrtptest::RunCommand("ffmpeg -nostdin -v error -f h264 -i " + path +
                                            " -f framemd5 - | grep -v '^#' | cut -d, -f6", &out));
        return out;
    };
    const std::string expected = md5s(dir.File("in.h264"));
    EXPECT_EQ(40u, mvxrtptest::Lines(expected).size());
    EXPECT_EQ(expected, md5s(dir.File("out.avc")));
}

// Rendered BGR24 frames, as the player framework passes them, to H.264 at
// another size: ffprobe decodes every frame at the output size, and the
// picture is the source's scaled (PSNR against ffmpeg's own scaling).
TEST_F(MvxTranscoderPipelineTest, RawFramesToH264)
{
    const int kFrames = 20;
    const uint32_t kInW = 176, kInH = 144, kOutW = 320, kOutH = 240;
    const std::string raw = dir.File("in.bgr");
    std::ostringstream make;
    make << "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" << kInW << "x" << kInH
         << ":rate=30 -frames:v " << kFrames << " -pix_fmt bgr24 -f rawvideo " << raw;
    ASSERT_EQ(0, mvxrtptest::RunCommand(make.str())) << make.str();
    Bytes frames = mvxrtptest::ReadFile(raw);
    const size_t frameSize = kInW * kInH * 3;
    ASSERT_EQ(frameSize * kFrames, frames.size());

    CRecordingSink sink;
    IMvxTranscoder* t = NewTranscoder();
    MvxTranscoderParams p{};
    t->GetDefaultTransParams(&p);
    p.in_format = MvxVideoFormat{MvxBGR24, kInW, kInH, 30.0f, 0};
    p.output_num = 1;
    MvxOutputParam& o = p.output_settings[0];
    o.type = MvxAVCStream;
    o.codec_type = videoCodecH264AVC;
    o.width = kOutW;
    o.height = kOutH;
    o.frame_rate = 30.0f;
    o.idr_interval = 60;
    o.rc_mode = MVX_RC_MODE_CBR;
    o.bitrate = 1500000;
    p.resize_mode = STRETCH_METHORD;
    ASSERT_EQ(MVX_S_OK, t->Init(&p, &sink));
    for (int i = 0; i < kFrames; ++i) {
        MvxVideoFormat f{MvxBGR24, kInW, kInH, 30.0f, static_cast<uint32_t>(i * 33)};
        // The caller asks for an IDR frame at 10.
        EXPECT_EQ(MVX_S_OK, t->InputData(f, frames.data() + i * frameSize, static_cast<uint32_t>(frameSize),
                                         i == 10 ? MVX_FRAME_FLAG_IDR : MVX_FRAME_FLAG_NOSETTING, false));
    }
    EXPECT_EQ(MVX_S_OK, t->Flush());
    EXPECT_EQ(MVX_S_OK, t->Uninit());
    t->Release();

    const std::vector<COutputFrame> out = Frames(sink.units);
    ASSERT_EQ(static_cast<size_t>(kFrames), out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(i * 33, out[i].ts) << "the caller's time stamp";
        EXPECT_EQ(i == 0 || i == 10 ? MVX_FRAME_FLAG_IDR : MVX_FRAME_FLAG_NOSETTING, out[i].flag) << i;
    }
    ASSERT_TRUE(mvxrtptest::WriteFile(dir.File("raw.h264"), sink.Stream()));
    const std::vector<ProbedFrame> probed = Probe(dir.File("raw.h264"));
    ASSERT_EQ(static_cast<size_t>(kFrames), probed.size());
    for (size_t i = 0; i < probed.size(); ++i) {
        EXPECT_EQ(kOutW, probed[i].width);
        EXPECT_EQ(kOutH, probed[i].height);
        EXPECT_EQ(i == 0 || i == 10, probed[i].key) << i;
    }

    // PSNR against ffmpeg's own scaling of the source, frame by frame.
    std::ostringstream compare;
    const std::string size = std::to_string(kOutW) + "x" + std::to_string(kOutH);
    compare << "ffmpeg -nostdin -v error -y -f h264 -i " << dir.File("raw.h264")
            << " -f rawvideo -pix_fmt yuv420p " << dir.File("out.yuv") << " && ffmpeg -nostdin -v error -y "
            << "-f rawvideo -pix_fmt bgr24 -s " << kInW << "x" << kInH << " -i " << raw << " -vf scale=" << size
            << " -f rawvideo -pix_fmt yuv420p " << dir.File("ref.yuv") << " && ffmpeg -nostdin -v info "
            << "-f rawvideo -pix_fmt yuv420p -s " << size << " -i " << dir.File("out.yuv")
            << " -f rawvideo -pix_fmt yuv420p -s " << size << " -i " << dir.File("ref.yuv")
            << " -lavfi psnr -f null - 2>&1";
    std::string report;
    EXPECT_EQ(0, mvxrtptest::RunCommand(compare.str(), &report)) << report;
    const size_t at = report.find("average:");
    ASSERT_NE(std::string::npos, at) << report;
    EXPECT_GE(atof(report.c_str() + at + 8), 30.0) << report.substr(at, 60);
}

} // namespace

// Reassembly against a real encoder: a 300-frame H.264 stream made by
// ffmpeg's libx264, packetised into RTP (single NAL unit and FU-A packets,
// sequence numbers across the 16-bit wrap), fed into a transcoding listen
// channel. Every frame handed to the decoder must equal its access unit and
// the count must equal ffprobe's; likewise with every unit AES-encrypted
// behind its clear prefix, through the real extractor, and in split mode.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "video/codec/MvxModule.h"
#include "video/engine/tests/ListenChannelTestUtil.h"

using namespace mvxlistentest;

namespace {

typedef std::vector<unsigned char> Bytes;

const int kFrames = 300;
const uint32_t kSsrc = 0x0BADCAFE;
const int kMaxPayload = 300;  // small, so that many units go as FU-A
const uint32_t kRtpBase = 0x7FFF0000;
const uint16_t kFirstSeq = 65000;

std::string RunCommand(const std::string& cmd)
{
    std::string out;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f)
        return out;
    char buf[256];
    while (fgets(buf, sizeof(buf), f))
        out += buf;
    pclose(f);
    return out;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The NAL units of an Annex B stream, without their start codes.
std::vector<Bytes> SplitNals(const Bytes& s)
{
    std::vector<size_t> starts;  // first byte of each unit
    std::vector<size_t> codes;   // first byte of each start code
    for (size_t i = 0; i + 3 <= s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            codes.push_back(i > 0 && s[i - 1] == 0 ? i - 1 : i);
            starts.push_back(i + 3);
            i += 2;
        }
    }
    std::vector<Bytes> nals;
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? codes[k + 1] : s.size();
        nals.emplace_back(s.begin() + static_cast<long>(starts[k]), s.begin() + static_cast<long>(end));
    }
    return nals;
}

// Access units, cut at their delimiters (x264 writes them on request).
std::vector<std::vector<Bytes>> SplitAccessUnits(const Bytes& stream)
{
    std::vector<std::vector<Bytes>> aus;
    for (Bytes& nal : SplitNals(stream)) {
        if ((nal[0] & 0x1F) == 9 || aus.empty())
            aus.emplace_back();
        aus.back().push_back(std::move(nal));
    }
    return aus;
}

Bytes Joined(const std::vector<Bytes>& au)
{
    Bytes out;
    for (const Bytes& nal : au) {
        Bytes sc = WithStartCode(nal);
        out.insert(out.end(), sc.begin(), sc.end());
    }
    return out;
}

const unsigned char kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const unsigned char kIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// AES-128-CBC with padding: the ciphertext is longer than the text, so the
// channel must cope with a cipher that changes lengths.
Bytes Aes(const unsigned char* p, int len, bool encrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(static_cast<size_t>(len) + 32);
    int n1 = 0, n2 = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, kIv, encrypt ? 1 : 0);
    bool ok = EVP_CipherUpdate(ctx, out.data(), &n1, p, len) == 1 && EVP_CipherFinal_ex(ctx, out.data() + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    out.resize(ok ? static_cast<size_t>(n1 + n2) : 0);
    return out;
}

class AesSink : public IMvxEncryptSink
{
public:
    int32_t Encrypt(unsigned char*, int, unsigned char**, int&) override { return MVX_E_NOTIMPL; }
    int32_t Decrypt(unsigned char* p, int len, unsigned char** out, int& outLen) override
    {
        Bytes clear = Aes(p, len, false);
        if (clear.empty())
            return MVX_E_FAIL;
        *out = new unsigned char[clear.size()];
        memcpy(*out, clear.data(), clear.size());
        outLen = static_cast<int>(clear.size());
        ++blocks;
        return MVX_S_OK;
    }
    int32_t FreeBlock(unsigned char* p) override
    {
        delete[] p;
        --blocks;
        return MVX_S_OK;
    }
    int blocks = 0;
};

// What a sending encryption stage does: units longer than 16 bytes with
// their start code, other than SEI, keep 12 bytes clear after the start code.
Bytes EncryptUnit(const Bytes& nal)
{
    if (nal.size() + 4 <= 16 || (nal[0] & 0x1F) == 6)
        return nal;
    Bytes out(nal.begin(), nal.begin() + 12);
    Bytes c = Aes(nal.data() + 12, static_cast<int>(nal.size() - 12), true);
    out.insert(out.end(), c.begin(), c.end());
    return out;
}

// RTP packets of every unit, through the transport's own packetiser.
std::vector<Bytes> Packetise(const std::vector<std::vector<Bytes>>& aus, bool encrypt)
{
    IMvxRTPSession* session = nullptr;
    CreateMvxRTPSession(&session, nullptr, kSsrc, 2);
    std::vector<Bytes> packets;
    uint16_t seq = kFirstSeq;
    auto take = [&](CMvxRtpPacket& p) {
        p.set_sequence_number(seq++);
        packets.emplace_back(p.get_buffer(), p.get_buffer() + p.get_packet_size());
    };
    for (size_t i = 0; i < aus.size(); ++i) {
        uint32_t ts = kRtpBase + static_cast<uint32_t>(i) * 3000;
        for (const Bytes& plain : aus[i]) {
            Bytes nal = encrypt ? EncryptUnit(plain) : plain;
            int len = static_cast<int>(nal.size());
            if (len <= kMaxPayload) {
                CMvxRtpPacket p(1500);
                EXPECT_EQ(0, session->CreateSinglePacket(ts, len, nal.data(), &p));
                take(p);
            } else {
                int count = (len - 1 + kMaxPayload - 1) / kMaxPayload;
                std::vector<CMvxRtpPacket> fu(static_cast<size_t>(count), CMvxRtpPacket(1500));
                EXPECT_EQ(0, session->CreateFuaPackets(ts, len, nal.data(), count, fu.data()));
                for (CMvxRtpPacket& p : fu)
                    take(p);
            }
        }
    }
    DestroyMvxRTPSession(session);
    return packets;
}

class ListenInteropTest : public ::testing::Test
{
protected:
    // The stream and ffprobe's count are made once into the working folder
    // and reused by the later test processes (each written under a
    // temporary name first, so parallel runs never read half a file).
    static void SetUpTestSuite()
    {
        std::error_code ec;
        std::string tmpl = (std::filesystem::temp_directory_path(ec) / "mvxlisten_interopXXXXXX").string();
        ASSERT_FALSE(ec);
        ASSERT_NE(nullptr, mkdtemp(&tmpl[0]));
        s_dir = tmpl;
        const std::string stream = "listen_interop_x264.h264", count = stream + ".frames";
        if (access(count.c_str(), R_OK) != 0) {
            const std::string tmpStream = s_dir + "/in.h264", tmpCount = s_dir + "/in.frames";
            std::ostringstream make;
            make << "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=160x96:rate=30 -frames:v " << kFrames
                 << " -c:v libx264 -pix_fmt yuv420p -x264-params aud=1:keyint=60:min-keyint=60:scenecut=0 -f h264 "
                 << tmpStream;
            ASSERT_EQ(0, system(make.str().c_str())) << "ffmpeg with libx264 is needed: " << make.str();
            std::string probe = RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                           "stream=nb_read_frames -of csv=p=0 " + tmpStream);
            ASSERT_FALSE(probe.empty()) << "ffprobe is needed";
            std::ofstream(tmpCount) << probe;
            ASSERT_EQ(0, rename(tmpStream.c_str(), stream.c_str()));
            ASSERT_EQ(0, rename(tmpCount.c_str(), count.c_str()));
        }
        std::ifstream(count) >> s_probeCount;
        s_aus = SplitAccessUnits(ReadFile(stream));
    }
    static void TearDownTestSuite() { rmdir(s_dir.c_str()); }

    void SetUp() override { ASSERT_EQ(0u, CreateVideoSampleAllocator(16, &alloc)); }
    void TearDown() override { alloc->Release(); }

    CMvxVideoListenChannel* NewChannel(RecordingDecoder* decoder)
    {
        CMvxVideoListenChannel* ch = new CMvxVideoListenChannel(&engine, 0, &monitor, MVX_TRANSCODING_APP, alloc);
        ch->AddRef();
        if (decoder) {
            decoder->AddRef();
            ch->RegisterComponent(MVX_DECODER, static_cast<IMvxDecoder*>(decoder), nullptr);
        }
        return ch;
    }
    void Feed(CMvxVideoListenChannel* ch, const std::vector<Bytes>& packets)
    {
        for (const Bytes& p : packets) {
            Bytes copy = p;
            ASSERT_EQ(MVX_S_OK, ch->InputPacket(copy.data(), static_cast<int>(copy.size()), 0, MVX_RTP));
        }
    }
    void ExpectAccessUnits(RecordingDecoder& decoder)
    {
        std::lock_guard<std::mutex> lock(decoder.mutex);
        ASSERT_EQ(static_cast<size_t>(s_probeCount), decoder.frames.size());
        for (size_t i = 0; i < decoder.frames.size(); ++i) {
            ASSERT_EQ(Joined(s_aus[i]), decoder.frames[i]) << "frame " << i;
            ASSERT_EQ((kRtpBase + static_cast<uint32_t>(i) * 3000) / 90, decoder.stamps[i]);
        }
    }

    static std::string s_dir;
    static int s_probeCount;
    static std::vector<std::vector<Bytes>> s_aus;
    FakeListenEngine engine;
    FakeMonitor monitor;
    IMvxVideoSampleAllocator* alloc = nullptr;
};

std::string ListenInteropTest::s_dir;
int ListenInteropTest::s_probeCount = 0;
std::vector<std::vector<Bytes>> ListenInteropTest::s_aus;

TEST_F(ListenInteropTest, SyncTranscodingChannelHandsOnEveryAccessUnit)
{
    ASSERT_EQ(kFrames, s_probeCount);
    ASSERT_EQ(static_cast<size_t>(kFrames), s_aus.size());
    std::vector<Bytes> packets = Packetise(s_aus, false);
    ASSERT_GT(packets.size(), static_cast<size_t>(65536 - kFirstSeq));  // the wrap is crossed

    RecordingDecoder* decoder = new RecordingDecoder();
    decoder->AddRef();
    CMvxVideoListenChannel* ch = NewChannel(decoder);
    ASSERT_EQ(MVX_S_OK, ch->StartReceive(MvxAVCStream, videoCodecH264AVC, Mvx_LCTM_Sync));
    Feed(ch, packets);
    // A frame whose packets all came goes on once the next begins; the last
    // waits for Flush.
    EXPECT_EQ(static_cast<size_t>(kFrames) - 1, decoder->FrameCount());
    ch->Flush();
    ExpectAccessUnits(*decoder);
    EXPECT_EQ(kSsrc, ch->GetSourceID());
    ch->Release();
    decoder->Release();
}

TEST_F(ListenInteropTest, EncryptedStreamGivesTheSameFrames)
{
    std::vector<Bytes> packets = Packetise(s_aus, true);
    RecordingDecoder* decoder = new RecordingDecoder();
    decoder->AddRef();
    CMvxVideoListenChannel* ch = NewChannel(decoder);
    AesSink cipher;
    ASSERT_EQ(MVX_S_OK, ch->StartReceive(MvxAVCStream, videoCodecH264AVC, Mvx_LCTM_Sync));
    ch->RegisterComponent(MVX_CRYPTION, static_cast<IMvxEncryptSink*>(&cipher), nullptr);
    ch->SetComponentStatus(MVX_CRYPTION, 1);
    Feed(ch, packets);
    ch->Flush();
    ExpectAccessUnits(*decoder);
    EXPECT_EQ(0, cipher.blocks);
    ch->Release();
    decoder->Release();
}

TEST_F(ListenInteropTest, SplitModeHandsOnEveryAccessUnitToo)
{
    const size_t kSplitFrames = 60;
    std::vector<std::vector<Bytes>> head(s_aus.begin(), s_aus.begin() + kSplitFrames);
    std::vector<Bytes> packets = Packetise(head, false);
    RecordingDecoder* decoder = new RecordingDecoder();
    decoder->AddRef();
    CMvxVideoListenChannel* ch = NewChannel(decoder);
    ASSERT_EQ(MVX_S_OK, ch->StartReceive(MvxAVCStream, videoCodecH264AVC, Mvx_LCTM_Split));
    // Room for the whole input, however far the pump thread lags.
    ASSERT_EQ(MVX_S_OK, ch->SetMaxRtpBufferSize(static_cast<uint32_t>(packets.size()) + 10));
    Feed(ch, packets);
    // The last frame goes once it has waited a second alone.
    ASSERT_TRUE(decoder->WaitFrames(kSplitFrames, 5000)) << decoder->FrameCount();
    {
        std::lock_guard<std::mutex> lock(decoder->mutex);
        for (size_t i = 0; i < kSplitFrames; ++i)
            ASSERT_EQ(Joined(s_aus[i]), decoder->frames[i]) << "frame " << i;
    }
    ch->Release();
    decoder->Release();
}

// With no decoder registered the channel makes its own over the real
// extractor module: what it extracts is again a stream of 300 frames for
// ffprobe, and in statistics mode it reports the picture size alone.
TEST_F(ListenInteropTest, RealExtractorGivesEveryFrame)
{
    MvxSetModuleDir(REAL_MODULE_DIR);
    std::vector<Bytes> packets = Packetise(s_aus, false);
    RecordingNotifySink extracted, sizes;
    for (RecordingNotifySink* sink : {&extracted, &sizes}) {
        CMvxVideoListenChannel* ch = NewChannel(nullptr);
        ASSERT_EQ(MVX_S_OK, ch->StartReceive(MvxAVCStream, videoCodecH264AVC, Mvx_LCTM_Sync));
        ch->SetListenChannelSink(sink);
        if (sink == &sizes)
            ch->SetParams(MVX_STATISTIC_ONLY, 1, nullptr, 0);
        Feed(ch, packets);
        ch->Flush();
        ch->SetListenChannelSink(nullptr);
        ch->Release();
    }
    MvxSetModuleDir(nullptr);

    ASSERT_EQ(static_cast<size_t>(kFrames), extracted.units.size());
    const std::string out = s_dir + "/out.h264";
    {
        std::ofstream f(out, std::ios::binary);
        for (size_t i = 0; i < extracted.units.size(); ++i) {
            EXPECT_TRUE(extracted.outputs[i]);
            f.write(reinterpret_cast<const char*>(extracted.units[i].data()),
                    static_cast<long>(extracted.units[i].size()));
        }
    }
    int count = atoi(RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=nb_read_frames -of csv=p=0 " + out).c_str());
    EXPECT_EQ(s_probeCount, count);
    unlink(out.c_str());

    // The extractor reads sizes from the sequence parameter set in force, so
    // every frame reports one, the key frames' and those between.
    ASSERT_EQ(static_cast<size_t>(kFrames), sizes.formats.size());
    for (size_t i = 0; i < sizes.formats.size(); ++i) {
        EXPECT_FALSE(sizes.outputs[i]);
        EXPECT_TRUE(sizes.units[i].empty());
        EXPECT_EQ(160u, sizes.formats[i].width);
        EXPECT_EQ(96u, sizes.formats[i].height);
    }
}

}  // namespace

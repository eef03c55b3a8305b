// Decoding interop: H.264 streams made by ffmpeg's libx264 go through the
// decoder front and the real decoder and processing modules to I420, and
// every picture's MD5 must equal ffmpeg's own framemd5 of the same stream.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "testing/TestTempFolder.h"
#include "video/codec/MvxVideoDecoder.h"
#include "video/codec/tests/CodecTestUtil.h"

namespace {

std::string Md5Hex(const std::vector<unsigned char>& data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 15];
    }
    return out;
}

std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The last field of every frame line of ffmpeg's framemd5 output.
std::vector<std::string> ReadFrameMd5(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::string::size_type comma = line.rfind(',');
        std::string md5 = line.substr(comma + 1);
        md5.erase(0, md5.find_first_not_of(' '));
        out.push_back(md5);
    }
    return out;
}

// Cuts an Annex B stream at its access unit delimiters (x264 writes them on
// request), each unit keeping its start codes.
std::vector<std::vector<unsigned char>> SplitAccessUnits(const std::vector<unsigned char>& s)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 4 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 0 && s[i + 3] == 1 && (s[i + 4] & 0x1F) == 9)
            starts.push_back(i);
    std::vector<std::vector<unsigned char>> units;
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
        units.emplace_back(s.begin() + starts[k], s.begin() + end);
    }
    return units;
}

// Holds up to `limit` pictures as the player's panel does, each one across
// the decoding of those after it, and reads the oldest only when it lets go
// of it: the decoder must not have written into a picture still held.
class CHoldingDecoderSink : public IMvxVideoDecoderSink
{
public:
    explicit CHoldingDecoderSink(size_t limit) : m_limit(limit) {}
    ~CHoldingDecoderSink() { LetGoAll(); }

    int32_t OnDecoded(int, uint32_t, int, int, void* sample) override
    {
        IMvxVideoSample* s = static_cast<IMvxVideoSample*>(sample);
        s->AddRef();
        m_held.push_back(s);
        maxHeld = std::max(maxHeld, m_held.size());
        if (m_held.size() > m_limit)
            LetGoOldest();
        return 0;
    }
    int32_t OnMessage(MvxCodecMessageType, void*) override { return 0; }
    int32_t OnKeyFrameLost() override { return 0; }
    int32_t OnLTRrecoveryRequest(void*) override { return 0; }
    int32_t OnLTRMarking(void*) override { return 0; }

    void LetGoAll()
    {
        while (!m_held.empty())
            LetGoOldest();
    }

    std::vector<std::vector<unsigned char>> pictures;
    size_t maxHeld = 0;

private:
    void LetGoOldest()
    {
        IMvxVideoSample* s = m_held.front();
        m_held.erase(m_held.begin());
        unsigned char* d = nullptr;
        uint32_t len = 0;
        s->GetDataPointer(&d);
        s->GetDataLength(&len);
        pictures.emplace_back(d, d + len);
        s->Release();
    }

    size_t m_limit;
    std::vector<IMvxVideoSample*> m_held;
};

struct InteropCase
{
    const char* name;
    const char* profile;
    const char* x264params; // appended to "aud=1"
    int width, height;
};

// hold 0: each picture is read as it is delivered; otherwise up to hold
// pictures are held across further decoding (CHoldingDecoderSink).
void DecodeAndCompare(const InteropCase* cases, size_t count, int frames = 6, size_t hold = 0)
{
    const CTestTempFolder folder("mvxcodec_interop");
    const std::string& dir = folder.Path();
    CModuleDirScope modules(RealModuleDir());

    for (size_t k = 0; k < count; ++k) {
        const InteropCase& c = cases[k];
        SCOPED_TRACE(c.name);
        const std::string stream = dir + "/in.h264", md5s = dir + "/ref.md5";
        std::ostringstream make;
        make << "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" << c.width << "x" << c.height
             << ":rate=25 -frames:v " << frames << " -c:v libx264 -profile:v " << c.profile
             << " -pix_fmt yuv420p -x264-params aud=1" << c.x264params << " -f h264 " << stream;
        ASSERT_EQ(0, system(make.str().c_str())) << "ffmpeg with libx264 is needed: " << make.str();
        std::ostringstream ref;
        ref << "ffmpeg -nostdin -v error -y -i " << stream << " -pix_fmt yuv420p -f framemd5 " << md5s;
        ASSERT_EQ(0, system(ref.str().c_str()));
        const std::vector<std::string> expected = ReadFrameMd5(md5s);
        ASSERT_EQ(size_t(frames), expected.size());

        IMvxVideoSampleAllocator* alloc = nullptr;
        ASSERT_EQ(0u, CreateVideoSampleAllocator(16, &alloc));
        CMvxVideoDecoder* front = new CMvxVideoDecoder(alloc);
        front->AddRef();
        CRecordingDecoderSink recorder;
        CHoldingDecoderSink holder(hold);
        IMvxVideoDecoderSink& sink = hold ? static_cast<IMvxVideoDecoderSink&>(holder) : recorder;
        ASSERT_EQ(MVX_S_OK, front->Init(MvxI420, videoCodecH264AVC, &sink));
        uint32_t ts = 0;
        for (std::vector<unsigned char>& au : SplitAccessUnits(ReadFile(stream))) {
            EXPECT_EQ(MVX_S_OK, front->DecodeFrame(ts, au.data(), static_cast<int>(au.size())));
            ts += 40;
        }
        // Pictures the decoder still holds for reordering.
        int32_t eos = 1;
        front->SetOption(DECODER_OPTION_END_OF_STREAM, &eos);
        for (int i = 0; i < 16 && recorder.pictures.size() < expected.size(); ++i)
            front->DecodeFrame(ts, nullptr, 0);
        front->Unint();
        front->Release();
        if (hold) {
            // Pictures held past the decoder's end are still whole.
            holder.LetGoAll();
            alloc->Release();
            EXPECT_EQ(hold, holder.maxHeld - 1);
            ASSERT_EQ(expected.size(), holder.pictures.size());
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(expected[i], Md5Hex(holder.pictures[i])) << "picture " << i;
        } else {
            alloc->Release();
            ASSERT_EQ(expected.size(), recorder.pictures.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(c.width, recorder.pictures[i].width);
                EXPECT_EQ(c.height, recorder.pictures[i].height);
                EXPECT_EQ(expected[i], Md5Hex(recorder.pictures[i].data));
            }
        }
        unlink(stream.c_str());
        unlink(md5s.c_str());
    }
}

// Sizes that are not whole macroblocks exercise the SPS cropping; libx264
// refuses odd sizes in 4:2:0.
TEST(MvxDecodeInteropTest, X264StreamsDecodeBitExactToI420)
{
    const InteropCase kCases[] = {
        {"baseline QCIF", "baseline", "", 176, 144},
        {"baseline cropped 98x62", "baseline", "", 98, 62},
        {"main CABAC weighted P 322x178", "main", ":bframes=0", 322, 178},
    };
    DecodeAndCompare(kCases, sizeof(kCases) / sizeof(kCases[0]));
}

// Held pictures refer to the decoder's own: eight of them held across the
// decoding of the following ones (as the player's panel holds pictures
// handed over ahead of their time), over a stream longer than libavcodec's
// references, keep ffmpeg's bytes.
TEST(MvxDecodeInteropTest, PicturesHeldAcrossDecodingKeepTheirBytes)
{
    const InteropCase kCases[] = {
        {"main P 322x178", "main", ":bframes=0:ref=4:keyint=12", 322, 178},
        {"baseline 640x360", "baseline", ":ref=3", 640, 360},
    };
    DecodeAndCompare(kCases, sizeof(kCases) / sizeof(kCases[0]), 30, 8);
}

// The extractor passes a plain AVC stream through unchanged in content:
// ffmpeg decodes its output to the same pictures, and the size-only mode
// reports the size ffprobe reads from the stream.
TEST(MvxDecodeInteropTest, ExtractorOutputDecodesAndSizesMatchFfprobe)
{
    const CTestTempFolder folder("mvxcodec_extract");
    const std::string dir = folder.Path(), stream = dir + "/in.h264", out = dir + "/out.h264";
    CModuleDirScope modules(RealModuleDir());
    ASSERT_EQ(0, system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=208x120:rate=25 -frames:v 6 "
                         "-c:v libx264 -profile:v baseline -pix_fmt yuv420p -x264-params aud=1 -f h264 " +
                         stream).c_str()))
        << "ffmpeg with libx264 is needed";
    const std::string probe = dir + "/probe.txt";
    ASSERT_EQ(0, system(("ffprobe -v error -show_streams " + stream + " > " + probe).c_str()));
    int probedW = 0, probedH = 0;
    {
        std::ifstream in(probe);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("width=", 0) == 0)
                probedW = atoi(line.c_str() + 6);
            if (line.rfind("height=", 0) == 0)
                probedH = atoi(line.c_str() + 7);
        }
    }
    ASSERT_EQ(208, probedW);

    IMvxVideoSampleAllocator* alloc = nullptr;
    ASSERT_EQ(0u, CreateVideoSampleAllocator(16, &alloc));
    CMvxVideoDecoder* front = new CMvxVideoDecoder(alloc);
    front->AddRef();
    CRecordingDecoderSink sink;
    ASSERT_EQ(MVX_S_OK, front->Init(MvxAVCStream, videoCodecH264AVC, &sink));
    const std::vector<std::vector<unsigned char>> units = SplitAccessUnits(ReadFile(stream));
    for (std::vector<unsigned char> au : units)
        front->DecodeFrame(0, au.data(), static_cast<int>(au.size()));
    ASSERT_EQ(units.size(), sink.pictures.size());
    {
        std::ofstream o(out, std::ios::binary);
        for (const DecodedPicture& p : sink.pictures) {
            EXPECT_EQ(30, p.colorSpace);
            o.write(reinterpret_cast<const char*>(p.data.data()), static_cast<std::streamsize>(p.data.size()));
        }
    }
    int32_t sizeOnly = 1;
    front->SetOption(DECODER_OPTION_FRAME_NUM, &sizeOnly);
    sink.pictures.clear();
    std::vector<unsigned char> first = units[0];
    front->DecodeFrame(0, first.data(), static_cast<int>(first.size()));
    ASSERT_EQ(1u, sink.pictures.size());
    EXPECT_EQ(probedW, sink.pictures[0].width);
    EXPECT_EQ(probedH, sink.pictures[0].height);
    front->Unint();
    front->Release();
    alloc->Release();

    const std::string a = dir + "/a.md5", b = dir + "/b.md5";
    ASSERT_EQ(0, system(("ffmpeg -nostdin -v error -y -i " + stream + " -f framemd5 " + a).c_str()));
    ASSERT_EQ(0, system(("ffmpeg -nostdin -v error -y -i " + out + " -f framemd5 " + b).c_str()));
    EXPECT_EQ(ReadFrameMd5(a), ReadFrameMd5(b));
    EXPECT_EQ(6u, ReadFrameMd5(b).size());
    for (const std::string& f : {stream, out, probe, a, b})
        unlink(f.c_str());
}

}  // namespace

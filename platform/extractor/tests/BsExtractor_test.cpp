// Checks the extractor module, loaded as the engine loads it, on a
// two-layer SVC stream made with OpenH264's encoder and on libx264 streams
// made with ffmpeg; sizes are checked against ffprobe and extracted output
// is decoded by ffmpeg.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wels/codec_api.h>

#include <set>
#include <string>
#include <vector>

#include "platform/extractor/MvxBsExtractorApi.h"
#include "platform/gormdec/tests/FfmpegTool.h"
#include "platform/gormdec/tests/H264Units.h"

using gormtest::CScratchDir;
using Bytes = std::vector<uint8_t>;

namespace {

// Two spatial layers, 160 x 90 and 320 x 180; neither height is a multiple
// of 16, so both SPS carry cropping.
std::vector<Bytes> EncodeSvc(int frames)
{
    // Returns one access unit for each coded frame. The list is empty when the encoder can't be
    // set up and shorter than frames when it skips some, so callers check the count.
    std::vector<Bytes> units;
    ISVCEncoder* enc = nullptr;
    if (WelsCreateSVCEncoder(&enc) != 0 || !enc)
        return units;
    SEncParamExt p;
    // The defaults have to come first, since this call fills the whole structure and would wipe
    // the settings below.
    enc->GetDefaultParams(&p);
    p.iUsageType = CAMERA_VIDEO_REAL_TIME;
    p.iPicWidth = 320;
    p.iPicHeight = 180;
    p.fMaxFrameRate = 15;
    p.iTargetBitrate = 600000;
    p.iRCMode = RC_BITRATE_MODE;
    p.iSpatialLayerNum = 2;
    p.iTemporalLayerNum = 1;
    const int sizes[2][2] = {{160, 90}, {320, 180}};
    for (int i = 0; i < 2; ++i) {
        SSpatialLayerConfig& l = p.sSpatialLayers[i];
        l.iVideoWidth = sizes[i][0];
        l.iVideoHeight = sizes[i][1];
        l.fFrameRate = 15;
        l.iSpatialBitrate = i == 0 ? 200000 : 400000;
        l.iMaxSpatialBitrate = UNSPECIFIED_BIT_RATE;
        l.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
    }
    if (enc->InitializeExt(&p) != 0) {
        WelsDestroySVCEncoder(enc);
        return units;
    }
    const int w = 320, h = 180;
    // I420 holds a full luma plane and two quarter-size chroma planes: 320 * 180 * 3 / 2 = 86400
    // bytes, with U starting at 57600 and V at 72000.
    Bytes yuv(static_cast<size_t>(w) * h * 3 / 2);
    for (int f = 0; f < frames; ++f) {
        // A diagonal gradient that shifts by 4 levels a frame, over chroma that changes too, makes
        // each picture differ from the one before.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                yuv[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x + y + 4 * f) & 0xFF);
        std::fill(yuv.begin() + w * h, yuv.end(), static_cast<uint8_t>(100 + f));
        SSourcePicture pic{};
        pic.iColorFormat = videoFormatI420;
        pic.iPicWidth = w;
        pic.iPicHeight = h;
        pic.iStride[0] = w;
        pic.iStride[1] = pic.iStride[2] = w / 2;
        pic.pData[0] = yuv.data();
        pic.pData[1] = yuv.data() + w * h;
        pic.pData[2] = yuv.data() + w * h * 5 / 4;
        // Timestamps are in milliseconds; 66 is close to one frame at 15 frames a second.
        pic.uiTimeStamp = f * 66;
        SFrameBSInfo info{};
        if (enc->EncodeFrame(&pic, &info) != 0 || info.eFrameType == videoFrameTypeSkip)
            continue;
        // The NAL units of a layer lie back to back in pBsBuf, so the sum of their lengths is the
        // layer's size. Joining the layers in order gives the full access unit.
        Bytes au;
        for (int l = 0; l < info.iLayerNum; ++l) {
            const SLayerBSInfo& li = info.sLayerInfo[l];
            int len = 0;
            for (int n = 0; n < li.iNalCount; ++n)
                len += li.pNalLengthInByte[n];
            au.insert(au.end(), li.pBsBuf, li.pBsBuf + len);
        }
        units.push_back(au);
    }
    enc->Uninitialize();
    WelsDestroySVCEncoder(enc);
    return units;
}

std::set<int> NalTypes(const Bytes& s)
{
    std::set<int> types;
    // Four-byte start codes are found as well, since they end in the same three bytes. The bound i
    // + 3 keeps the header byte inside the buffer, and the low five bits of that byte are the NAL
    // type.
    for (size_t i = 0; i + 3 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1)
            types.insert(s[i + 3] & 0x1F);
    return types;
}

Bytes Join(const std::vector<Bytes>& units)
{
    Bytes all;
    for (const Bytes& u : units)
        all.insert(all.end(), u.begin(), u.end());
    return all;
}

std::string Probe(const std::string& file)
{
    const std::string out = file + ".probe";
    EXPECT_TRUE(gormtest::Run("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 " +
                              file + " -o " + out));
    std::string s = gormtest::ReadText(out);
    // The trailing line break goes, so the result has the same "width,height" form as Size and the
    // two compare as strings.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

std::string FrameMd5s(const std::string& file)
{
    const std::string out = file + ".md5";
    EXPECT_TRUE(gormtest::Run("ffmpeg -y -i " + file + " -pix_fmt yuv420p -f framemd5 " + out));
    std::string all, text = gormtest::ReadText(out);
    // Lines starting with # are the header of the framemd5 format. From the others only the last
    // column, the hash, is kept, so streams with different timestamps still compare equal when
    // their pictures match. The result has one line for each frame.
    for (size_t pos = 0; pos < text.size();) {
        const size_t eol = text.find('\n', pos);
        const std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        if (!line.empty() && line[0] != '#')
            all += line.substr(line.find_last_of(", ") + 1) + "\n";
        pos = eol == std::string::npos ? text.size() : eol + 1;
    }
    return all;
}

class BsExtractorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gormtest::HaveTool("ffmpeg")) << "ffmpeg is needed";
        ASSERT_TRUE(gormtest::HaveTool("ffprobe")) << "ffprobe is needed";
        // RTLD_NOW resolves all symbols here, so a module with an unresolved function fails at
        // loading and not in the middle of a test.
        m_hModule = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_hModule, nullptr) << dlerror();
        m_pfnCreate = reinterpret_cast<LPCreateBsExtractor>(dlsym(m_hModule, "CreateBsExtractor"));
        m_pfnDestroy = reinterpret_cast<LPDestroyBsExtractor>(dlsym(m_hModule, "DestroyBsExtractor"));
        ASSERT_TRUE(m_pfnCreate && m_pfnDestroy);
        ASSERT_EQ(m_pfnCreate(&m_pEx), 0);
        // What the engine's adapter sets.
        ASSERT_EQ(m_pEx->SetTargetDid(BS_EXTRACTOR_TARGET_BASE_LAYER), 0);
        ASSERT_EQ(m_pEx->SetOutputMode(1, 1), 0);
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has failed, hence the null checks. The object goes before
        // dlclose because its code and vtable live in the module.
        if (m_pEx)
            m_pfnDestroy(m_pEx);
        if (m_hModule)
            dlclose(m_hModule);
    }

    std::string Size(const Bytes& au)
    {
        // A result of 0 doesn't mean that a size was found: a unit with no known SPS succeeds too
        // and gives "0,0".
        int32_t len = static_cast<int32_t>(au.size()), w = 0, h = 0;
        EXPECT_EQ(m_pEx->GetPictureSize(au.data(), &len, &w, &h), 0);
        return std::to_string(w) + "," + std::to_string(h);
    }

    Bytes Extract(const Bytes& au)
    {
        int32_t len = static_cast<int32_t>(au.size()), outLen = 0;
        unsigned char* out = nullptr;
        EXPECT_EQ(m_pEx->Extract(au.data(), &len, &out, &outLen), 0);
        EXPECT_LE(outLen, len);
        // The bytes are copied because the module's buffer is valid only until the next call on
        // the object.
        return out ? Bytes(out, out + outLen) : Bytes();
    }

    void* m_hModule = nullptr;
    LPCreateBsExtractor m_pfnCreate = nullptr;
    LPDestroyBsExtractor m_pfnDestroy = nullptr;
    IBsExtractor* m_pEx = nullptr;
};

TEST_F(BsExtractorTest, BaseLayerOfSvcIsPlainAvcThatFfmpegDecodes)
{
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::vector<Bytes> units = EncodeSvc(6);
    // All six frames must be coded, as the picture count below relies on it.
    ASSERT_EQ(units.size(), 6u);
    const Bytes full = Join(units);
    // Without this check an encoder that made a single layer would let the test pass with nothing
    // to remove.
    ASSERT_TRUE(NalTypes(full).count(20) && NalTypes(full).count(15)) << "the encoder made no SVC layers";

    std::vector<Bytes> base;
    for (const Bytes& au : units)
        base.push_back(Extract(au));
    const Bytes avc = Join(base);
    for (int t : {14, 15, 20})
        EXPECT_EQ(NalTypes(avc).count(t), 0u) << "NAL type " << t;

    gormtest::WriteFile(dir / "full.h264", full);
    gormtest::WriteFile(dir / "base.h264", avc);
    EXPECT_EQ(Probe(dir / "base.h264"), "160,90");
    EXPECT_EQ(Size(units[0]), "160,90");
    // ffmpeg reads only the base layer of the scalable stream, so the
    // extracted stream must decode to the very same pictures.
    const std::string md5 = FrameMd5s(dir / "base.h264");
    // One hash line for each of the six frames. Equal but empty lists would satisfy the comparison
    // below on their own.
    EXPECT_EQ(std::count(md5.begin(), md5.end(), '\n'), 6);
    EXPECT_EQ(md5, FrameMd5s(dir / "full.h264"));

    // The enhancement layer: its subset SPS gives the size, and nothing is
    // dropped when it is the target.
    ASSERT_EQ(m_pEx->SetTargetDid(1), 0);
    EXPECT_EQ(Size(units[0]), "320,180");
    // The output mode still asks for the AVC rewrite, but that applies to base-layer output only,
    // so the unit comes back byte for byte.
    EXPECT_EQ(Extract(units[1]), units[1]);
    // A target above the layers present stands for the highest one.
    ASSERT_EQ(m_pEx->SetTargetDid(5), 0);
    EXPECT_EQ(Size(units[0]), "320,180");
}

TEST_F(BsExtractorTest, SizeOfAvcStreamsMatchesFfprobe)
{
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    // 176 x 144 is a whole number of macroblocks and needs no cropping. 202 x 118 is coded as 208
    // x 128 and 98 x 58 as 112 x 64, so a reader that ignored cropping would report those sizes.
    struct Case
    {
        const char* name;
        int w, h;
        const char* profile;
    } const kCases[] = {
        {"QCIF", 176, 144, "baseline"},
        {"uneven", 202, 118, "main"},
        {"high with cropping", 98, 58, "high"},
    };
    // The same extractor serves all cases, so the SPS in each first unit must replace the one
    // remembered from the case before.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string es = dir / "s.h264";
        ASSERT_TRUE(gormtest::Run("ffmpeg -y -f lavfi -i testsrc2=size=" + std::to_string(c.w) + "x" +
                                  std::to_string(c.h) + ":rate=25 -frames:v 3 -c:v libx264 -pix_fmt yuv420p -profile:v " +
                                  c.profile + " -x264-params aud=1 -f h264 " + es));
        const std::vector<Bytes> units = gormtest::SplitAccessUnits(gormtest::ReadFile(es));
        ASSERT_EQ(units.size(), 3u);
        EXPECT_EQ(Size(units[0]), Probe(es));
        // No SPS in the later units: the size is the SPS in force.
        EXPECT_EQ(Size(units[1]), Probe(es));
        EXPECT_EQ(Size(units[2]), Probe(es));
        for (const Bytes& au : units)
            EXPECT_EQ(Extract(au), au);
    }
}

TEST_F(BsExtractorTest, UnitWithoutSpsHasNoSizeUntilOneWasSeen)
{
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string es = dir / "s.h264";
    ASSERT_TRUE(gormtest::Run("ffmpeg -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 2 -c:v libx264 "
                              "-pix_fmt yuv420p -x264-params aud=1 -f h264 " + es));
    const std::vector<Bytes> units = gormtest::SplitAccessUnits(gormtest::ReadFile(es));
    ASSERT_EQ(units.size(), 2u);
    // The order of these calls is the test: the later unit is asked first, then the one with the
    // SPS, then the later one again. The fixture's new extractor remembers nothing from other
    // tests.
    EXPECT_EQ(Size(units[1]), "0,0"); // its PPS and SPS are unknown yet
    EXPECT_EQ(Size(units[0]), "64,48");
    EXPECT_EQ(Size(units[1]), "64,48");
}

TEST_F(BsExtractorTest, RefusesBadUnits)
{
    // A slice extension of dependency layer 1 alone: nothing of it belongs
    // to the base layer.
    constexpr uint8_t kEnhancementOnly[] = {0x00, 0x00, 0x00, 0x01, 0x74, 0x80, 0x10, 0x03, 0x88, 0x84};
    constexpr uint8_t kNoStartCode[] = {0x67, 0x42, 0xC0, 0x1E};
    unsigned char* out = nullptr;
    // The value -1 can't come from a successful call, so finding it unchanged shows that a refused
    // unit leaves the outputs alone.
    int32_t outLen = -1, w = 0, h = 0;
    struct Case
    {
        const char* name;
        const uint8_t* p;
        int32_t len;
    } const kCases[] = {
        {"enhancement only", kEnhancementOnly, sizeof kEnhancementOnly},
        {"no start code", kNoStartCode, sizeof kNoStartCode},
        {"null", nullptr, 4},
        {"empty", kEnhancementOnly, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, because Extract takes the length by pointer.
        int32_t len = c.len;
        EXPECT_NE(m_pEx->Extract(c.p, &len, &out, &outLen), 0);
        EXPECT_EQ(outLen, -1);
        EXPECT_EQ(out, nullptr);
    }
    int32_t len = sizeof kNoStartCode;
    EXPECT_NE(m_pEx->GetPictureSize(kNoStartCode, &len, &w, &h), 0);
    EXPECT_EQ(w, 0);
    // 8 is one past the largest dependency_id, which has three bits, and -2 is one below
    // BS_EXTRACTOR_TARGET_BASE_LAYER.
    EXPECT_NE(m_pEx->SetTargetDid(8), 0);
    EXPECT_NE(m_pEx->SetTargetDid(-2), 0);
}

} // namespace

// Decodes libx264 streams made by ffmpeg through the decoder module, loaded
// as the engine loads it, and checks every picture against ffmpeg's own
// per-frame MD5s of the same stream.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/extractor/BsParse.h"
#include "platform/gormdec/GopRecord.h"
#include "platform/gormdec/MvxSvcDecoderApi.h"
#include "platform/gormdec/tests/FfmpegTool.h"
#include "platform/gormdec/tests/H264Units.h"
#include "platform/gormvp/MvxGormVP.h"
#include "testing/CmAllocationCounter.h"

using gormtest::CScratchDir;

namespace {

std::string Md5Hex(const uint8_t* p, size_t n)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(p, n, md, &len, EVP_md5(), nullptr);
    std::string hex;
    char b[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(b, sizeof b, "%02x", md[i]);
        hex += b;
    }
    return hex;
}

// MD5 of a picture's planes as ffmpeg's framemd5 hashes a yuv420p frame.
std::string PictureMd5(unsigned char* const planes[3], int w, int h, int strideY, int strideC)
{
    std::vector<uint8_t> buf;
    for (int i = 0; i < 3; ++i) {
        const int rows = i == 0 ? h : (h + 1) / 2, cols = i == 0 ? w : (w + 1) / 2;
        const int stride = i == 0 ? strideY : strideC;
        for (int r = 0; r < rows; ++r)
            buf.insert(buf.end(), planes[i] + static_cast<size_t>(r) * stride,
                       planes[i] + static_cast<size_t>(r) * stride + cols);
    }
    return Md5Hex(buf.data(), buf.size());
}

struct CStream
{
    std::vector<std::vector<uint8_t>> units;
    std::vector<std::string> md5s; // ffmpeg's, in display order
};

// Encodes a short test pattern with libx264 and has ffmpeg hash its decoding.
CStream MakeStream(const CScratchDir& dir, int w, int h, const char* profile, int bframes)
{
    const std::string es = dir / "s.h264", md5 = dir / "s.md5";
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string enc = "ffmpeg -y -f lavfi -i testsrc2=size=" + size +
                            ":rate=25 -frames:v 8 -c:v libx264 -pix_fmt yuv420p -profile:v " + profile +
                            " -bf " + std::to_string(bframes) + " -g 4 -x264-params aud=1 -f h264 " + es;
    EXPECT_TRUE(gormtest::Run(enc)) << enc;
    const std::string hash = "ffmpeg -y -i " + es + " -pix_fmt yuv420p -f framemd5 " + md5;
    EXPECT_TRUE(gormtest::Run(hash)) << hash;
    CStream s;
    s.units = gormtest::SplitAccessUnits(gormtest::ReadFile(es));
    std::istringstream lines(gormtest::ReadText(md5));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        s.md5s.push_back(line.substr(line.find_last_of(", ") + 1));
    }
    return s;
}

// The access units of a 176x144 libx264 stream of the test pattern, without
// B-frames; libx264's default of three reference pictures.
std::vector<std::vector<uint8_t>> EncodeUnits(const CScratchDir& dir, const char* profile, int frames, int gop)
{
    const std::string es = dir / "e.h264";
    const std::string enc = "ffmpeg -y -f lavfi -i testsrc2=size=176x144:rate=25 -frames:v " + std::to_string(frames) +
                            " -c:v libx264 -pix_fmt yuv420p -bf 0 -g " + std::to_string(gop) +
                            " -x264-params aud=1 -profile:v " + profile + " -f h264 " + es;
    EXPECT_TRUE(gormtest::Run(enc)) << enc;
    return gormtest::SplitAccessUnits(gormtest::ReadFile(es));
}

// The Y planes of the pictures ffmpeg decodes, on one thread, from the units
// written as one stream.
std::vector<std::vector<uint8_t>> FfmpegLuma(const CScratchDir& dir, const std::vector<std::vector<uint8_t>>& units,
                                             int w, int h)
{
    const std::string es = dir / "f.h264", yuv = dir / "f.yuv";
    std::vector<uint8_t> stream;
    for (const std::vector<uint8_t>& u : units)
        stream.insert(stream.end(), u.begin(), u.end());
    gormtest::WriteFile(es, stream);
    const std::string dec = "ffmpeg -y -threads 1 -i " + es + " -f rawvideo -pix_fmt yuv420p " + yuv;
    EXPECT_TRUE(gormtest::Run(dec)) << dec;
    const std::vector<uint8_t> raw = gormtest::ReadFile(yuv);
    const size_t picture = static_cast<size_t>(w) * h * 3 / 2;
    std::vector<std::vector<uint8_t>> luma;
    for (size_t at = 0; at + picture <= raw.size(); at += picture)
        luma.emplace_back(raw.begin() + static_cast<std::ptrdiff_t>(at),
                          raw.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(w) * h));
    return luma;
}

double LumaPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double squares = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        squares += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squares);
}

// How many 16x16 luma blocks of the two pictures are the same.
int SameMacroblocks(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h)
{
    int same = 0;
    for (int y0 = 0; y0 < h; y0 += 16) {
        for (int x0 = 0; x0 < w; x0 += 16) {
            bool equal = true;
            for (int y = y0; y < y0 + 16 && y < h && equal; ++y)
                equal = std::equal(a.begin() + y * w + x0, a.begin() + y * w + std::min(x0 + 16, w),
                                   b.begin() + y * w + x0);
            same += equal ? 1 : 0;
        }
    }
    return same;
}

class GormDecoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gormtest::HaveTool("ffmpeg")) << "ffmpeg is needed";
        m_hModule = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_hModule, nullptr) << dlerror();
        m_pfnCreate = reinterpret_cast<LPCreateSVCDecoder>(dlsym(m_hModule, "CreateSVCDecoder"));
        m_pfnDestroy = reinterpret_cast<LPDestroySVCDecoder>(dlsym(m_hModule, "DestroySVCDecoder"));
        ASSERT_TRUE(m_pfnCreate && m_pfnDestroy);
        ASSERT_EQ(m_pfnCreate(&m_pDec), 0);
        ASSERT_NE(m_pDec, nullptr);
    }
    void TearDown() override
    {
        if (m_pDec)
            m_pfnDestroy(m_pDec);
        if (m_hModule)
            dlclose(m_hModule);
    }

    // Starts the decoder with what the engine's adapter passes.
    int32_t Start(VIDEO_BITSTREAM_TYPE type)
    {
        SVCDecodingParam p{};
        p.output_color_format = vVideoFormat_I420;
        p.target_dq_layer = 255;
        p.ec_active_flag = 1;
        p.video_property = {8, type};
        return m_pDec->Initialize(&p, 0);
    }

    // The engine's pattern: one call with the access unit, then one without
    // a source that must hand out that unit's picture; at the end, calls
    // without a source bring nothing more. Returns the pictures' MD5s.
    std::vector<std::string> DecodeLikeEngine(const CStream& s)
    {
        std::vector<std::string> got;
        unsigned char* planes[3] = {};
        BufferInfo info{};
        for (size_t i = 0; i < s.units.size(); ++i) {
            SCOPED_TRACE(i);
            const std::vector<uint8_t>& au = s.units[i];
            EXPECT_EQ(m_pDec->DecodeFrame2(au.data(), static_cast<int32_t>(au.size()), planes, &info), 0);
            EXPECT_EQ(info.buffer_status, 0);
            EXPECT_EQ(m_pDec->DecodeFrame2(nullptr, 0, planes, &info), 0);
            if (info.buffer_status != 1) {
                ADD_FAILURE() << "no picture right after its unit";
                continue;
            }
            const SysMemBuffer& b = info.UsrData.system_buffer;
            EXPECT_EQ(b.format, vVideoFormat_I420);
            got.push_back(PictureMd5(planes, b.width, b.height, b.stride[0], b.stride[1]));
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(m_pDec->DecodeFrame2(nullptr, 0, planes, &info), 0);
            EXPECT_EQ(info.buffer_status, 0) << "a picture left over at the end";
        }
        int32_t end = 1;
        EXPECT_EQ(m_pDec->SetOption(DECODER_OPTION_END_OF_STREAM, &end), 0);
        EXPECT_EQ(m_pDec->DecodeFrame2(nullptr, 0, planes, &info), 0);
        EXPECT_EQ(info.buffer_status, 0);
        return got;
    }

    // Writes the units as one stream, has ffmpeg decode it on one thread and
    // decodes the units through the module: each must give its picture,
    // within a rounding of ffmpeg's (Y-PSNR over 60 dB).
    void ExpectPicturesLikeFfmpeg(const CScratchDir& dir, const std::vector<std::vector<uint8_t>>& units, int w,
                                  int h)
    {
        const std::vector<std::vector<uint8_t>> theirs = FfmpegLuma(dir, units, w, h);
        ASSERT_EQ(theirs.size(), units.size());
        const std::vector<std::vector<uint8_t>> ours = ModuleLuma(units, w, h);
        ASSERT_EQ(ours.size(), units.size()) << "every unit gives its picture";
        for (size_t i = 0; i < units.size(); ++i)
            EXPECT_GT(LumaPsnr(ours[i], theirs[i]), 60) << "Y-PSNR against ffmpeg's picture " << i;
    }

    // Decodes the units through the module as the engine does: the Y plane
    // of each unit's picture.
    std::vector<std::vector<uint8_t>> ModuleLuma(const std::vector<std::vector<uint8_t>>& units, int w, int h)
    {
        std::vector<std::vector<uint8_t>> luma;
        EXPECT_EQ(Start(VIDEO_BITSTREAM_AVC), 0);
        unsigned char* planes[3] = {};
        BufferInfo info{};
        for (size_t i = 0; i < units.size(); ++i) {
            m_pDec->DecodeFrame2(units[i].data(), static_cast<int32_t>(units[i].size()), planes, &info);
            EXPECT_EQ(m_pDec->DecodeFrame2(nullptr, 0, planes, &info), 0);
            const SysMemBuffer& b = info.UsrData.system_buffer;
            if (info.buffer_status != 1 || b.width != w || b.height != h) {
                ADD_FAILURE() << "unit " << i << " gives no picture of its size";
                return luma;
            }
            std::vector<uint8_t> y(static_cast<size_t>(w) * h);
            for (int r = 0; r < h; ++r)
                std::copy(planes[0] + r * b.stride[0], planes[0] + r * b.stride[0] + w, y.begin() + r * w);
            luma.push_back(std::move(y));
        }
        EXPECT_EQ(m_pDec->Uninitialize(), 0);
        return luma;
    }

    void* m_hModule = nullptr;
    LPCreateSVCDecoder m_pfnCreate = nullptr;
    LPDestroySVCDecoder m_pfnDestroy = nullptr;
    ISVCDecoder* m_pDec = nullptr;
};

TEST_F(GormDecoderTest, PicturesMatchFfmpegFrameMd5)
{
    struct Case
    {
        const char* name;
        int w, h;
        const char* profile;
        int bframes;
    } const kCases[] = {
        {"QCIF baseline", 176, 144, "baseline", 0},
        {"uneven baseline", 202, 118, "baseline", 0},
        // OpenH264 2.3 does not reproduce libx264's B-frames bit-exactly, so
        // the main-profile streams use CABAC and P-frames only.
        {"main", 320, 240, "main", 0},
        {"uneven main", 98, 58, "main", 0},
        // libx264's default, as the recordings the transcoder reads.
        {"high", 240, 180, "high", 0},
    };
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const CStream s = MakeStream(dir, c.w, c.h, c.profile, c.bframes);
        ASSERT_EQ(s.md5s.size(), 8u);
        ASSERT_EQ(s.units.size(), 8u);
        ASSERT_EQ(Start(VIDEO_BITSTREAM_AVC), 0);
        EXPECT_EQ(DecodeLikeEngine(s), s.md5s);
        EXPECT_EQ(m_pDec->Uninitialize(), 0);
    }
}

// With B-frames every unit still gives its picture right after it (so in
// decoding order): none is lost or left over, and the key picture comes first.
TEST_F(GormDecoderTest, BFramesGiveEachPictureRightAfterItsUnit)
{
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const CStream s = MakeStream(dir, 160, 96, "main", 3);
    ASSERT_EQ(Start(VIDEO_BITSTREAM_AVC), 0);
    const std::vector<std::string> got = DecodeLikeEngine(s);
    ASSERT_EQ(got.size(), s.md5s.size());
    EXPECT_EQ(got[0], s.md5s[0]);
}

// A picture not taken before the next unit is fed is dropped: the next call
// without a source hands out the picture of the unit just fed, never an
// older one, and nothing piles up.
TEST_F(GormDecoderTest, PictureNotTakenBeforeTheNextUnitIsDropped)
{
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const CStream s = MakeStream(dir, 176, 144, "baseline", 0);
    ASSERT_EQ(Start(VIDEO_BITSTREAM_AVC), 0);
    unsigned char* planes[3] = {};
    BufferInfo info{};
    for (size_t i = 0; i < s.units.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t>& au = s.units[i];
        EXPECT_EQ(m_pDec->DecodeFrame2(au.data(), static_cast<int32_t>(au.size()), planes, &info), 0);
        if (i % 3 == 1)
            continue;
        EXPECT_EQ(m_pDec->DecodeFrame2(nullptr, 0, planes, &info), 0);
        ASSERT_EQ(info.buffer_status, 1);
        const SysMemBuffer& b = info.UsrData.system_buffer;
        EXPECT_EQ(PictureMd5(planes, b.width, b.height, b.stride[0], b.stride[1]), s.md5s[i]);
    }
    // The last unit (7) was not taken: its own picture is still there, once.
    ASSERT_EQ(s.units.size() % 3, 2u);
    EXPECT_EQ(m_pDec->DecodeFrame2(nullptr, 0, planes, &info), 0);
    ASSERT_EQ(info.buffer_status, 1);
    const SysMemBuffer& b = info.UsrData.system_buffer;
    EXPECT_EQ(PictureMd5(planes, b.width, b.height, b.stride[0], b.stride[1]), s.md5s.back());
    EXPECT_EQ(m_pDec->DecodeFrame2(nullptr, 0, planes, &info), 0);
    EXPECT_EQ(info.buffer_status, 0);
}

// Slots 2 and 4 hand a picture out in the same call that feeds the unit.
TEST_F(GormDecoderTest, ImmediateSlotsHandOutPictures)
{
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const CStream s = MakeStream(dir, 176, 144, "baseline", 0);
    ASSERT_EQ(Start(VIDEO_BITSTREAM_SVC), 0);
    std::vector<std::string> got;
    std::vector<uint8_t> packed(200 * 144 * 3 / 2);
    for (size_t i = 0; i < s.units.size(); ++i) {
        const std::vector<uint8_t>& au = s.units[i];
        int32_t w = 0, h = 0;
        if (i % 2 == 0) {
            unsigned char* planes[3] = {};
            int32_t stride[2] = {};
            EXPECT_EQ(m_pDec->DecodeFrame(au.data(), static_cast<int32_t>(au.size()), planes, stride, w, h), 0);
            ASSERT_EQ(w, 176);
            got.push_back(PictureMd5(planes, w, h, stride[0], stride[1]));
        } else {
            // A row size of 200 bytes: the picture is written with padding.
            int32_t len = static_cast<int32_t>(packed.size()), fmt = 0;
            EXPECT_EQ(m_pDec->DecodeFrameEx(au.data(), static_cast<int32_t>(au.size()), packed.data(), 200, len, w,
                                            h, fmt),
                      0);
            ASSERT_EQ(len, 200 * 144 + 2 * 100 * 72);
            EXPECT_EQ(fmt, vVideoFormat_I420);
            unsigned char* planes[3] = {packed.data(), packed.data() + 200 * 144,
                                        packed.data() + 200 * 144 + 100 * 72};
            got.push_back(PictureMd5(planes, w, h, 200, 100));
        }
    }
    EXPECT_EQ(got, s.md5s);

    // A buffer too small keeps the picture for the next call.
    m_pDec->Uninitialize();
    ASSERT_EQ(Start(VIDEO_BITSTREAM_AVC), 0);
    int32_t len = 1000, w = 0, h = 0, fmt = 0;
    EXPECT_EQ(m_pDec->DecodeFrameEx(s.units[0].data(), static_cast<int32_t>(s.units[0].size()), packed.data(), 176,
                                    len, w, h, fmt),
              dsDstBufNeedExpand);
    EXPECT_EQ(len, 176 * 144 * 3 / 2);
    len = static_cast<int32_t>(packed.size());
    EXPECT_EQ(m_pDec->DecodeFrameEx(nullptr, 0, packed.data(), 176, len, w, h, fmt), 0);
    EXPECT_EQ(w, 176);
    unsigned char* planes[3] = {packed.data(), packed.data() + 176 * 144, packed.data() + 176 * 144 * 5 / 4};
    EXPECT_EQ(PictureMd5(planes, 176, 144, 176, 88), s.md5s[0]);
}

// A picture lost from the stream: the next picture refers to the lost one
// and those before it by index, and a standard decoder stands a copy of the
// last picture in for each one lost. The module does the same, so every
// picture after a loss is ffmpeg's decoding of the same damaged stream (which
// outputs no picture for the ones lost) but for a rounding here and there;
// without the stand-ins the references slip and the pictures come some 25 dB
// away. The stand-ins are CAVLC pictures: CABAC streams (libx264's main and
// high profile, weighted too) get them under a PPS of the module's own.
TEST_F(GormDecoderTest, LostPicturesAreStoodInForAsFfmpegDoes)
{
    struct Case
    {
        const char* name;
        const char* profile;
    } const kCases[] = {{"baseline", "baseline"}, {"main", "main"}, {"high", "high"}};
    const std::vector<size_t> lost = {3, 7, 8};
    const int w = 176, h = 144;
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Three reference pictures, one key picture.
        const std::vector<std::vector<uint8_t>> units = EncodeUnits(dir, c.profile, 14, 100);
        ASSERT_EQ(units.size(), 14u);
        std::vector<std::vector<uint8_t>> kept;
        for (size_t i = 0; i < units.size(); ++i) {
            if (std::find(lost.begin(), lost.end(), i) == lost.end())
                kept.push_back(units[i]);
        }
        ExpectPicturesLikeFfmpeg(dir, kept, w, h);
    }
}

// libx264 without B-frames numbers frames modulo 16 and derives the order
// counts from the numbers. A picture lost where the number wraps (frame 16,
// number 0) leaves libavcodec, and ffmpeg, with order counts below those
// already out for the pictures after it, which are then dropped up to the
// next wrap. The module feeds its own stand-in for the lost picture, so every
// unit after the loss gives its picture: the stream's own with the drift of
// the stand-in (some 26 to 30 dB from the undamaged decoding here).
TEST_F(GormDecoderTest, LossWhereTheFrameNumberWrapsLosesNoLaterPicture)
{
    const int w = 176, h = 144;
    const size_t lost = 16;
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::vector<std::vector<uint8_t>> units = EncodeUnits(dir, "baseline", 30, 100);
    ASSERT_EQ(units.size(), 30u);
    const std::vector<std::vector<uint8_t>> whole = FfmpegLuma(dir, units, w, h);
    ASSERT_EQ(whole.size(), units.size());
    std::vector<std::vector<uint8_t>> kept = units;
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(lost));
    const std::vector<std::vector<uint8_t>> ours = ModuleLuma(kept, w, h);
    ASSERT_EQ(ours.size(), kept.size()) << "every unit gives its picture";
    for (size_t i = 0; i < ours.size(); ++i) {
        const size_t picture = i < lost ? i : i + 1;
        EXPECT_GT(LumaPsnr(ours[i], whole[picture]), 22) << "Y-PSNR against the undamaged decoding, picture " << picture;
    }
}

// A picture cut short by a lost packet: OpenH264 decodes its slice as far as
// it goes, conceals the rest and keeps it as a reference, but hands it out
// only when whole. The module hands it out, as a standard decoder does, with
// the macroblocks before the cut as the stream's own (ffmpeg's decoding of
// the whole stream), a predicted picture and a key picture alike; the
// picture after it comes out too.
TEST_F(GormDecoderTest, PictureCutShortIsHandedOut)
{
    struct Case
    {
        const char* name;
        const char* gop;
        size_t cut;
    } const kCases[] = {{"predicted", "100", 5}, {"key", "7", 7}};
    const int w = 176, h = 144;
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string es = dir / "c.h264", yuv = dir / "c.yuv";
        const std::string enc = std::string("ffmpeg -y -f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 10 -c:v "
                                            "libx264 -pix_fmt yuv420p -bf 0 -profile:v baseline -x264-params aud=1 -g ") +
                                c.gop + " -f h264 " + es;
        ASSERT_TRUE(gormtest::Run(enc)) << enc;
        const std::string dec = "ffmpeg -y -threads 1 -i " + es + " -f rawvideo -pix_fmt yuv420p " + yuv;
        ASSERT_TRUE(gormtest::Run(dec)) << dec;
        const std::vector<uint8_t> whole = gormtest::ReadFile(yuv);
        std::vector<std::vector<uint8_t>> units = gormtest::SplitAccessUnits(gormtest::ReadFile(es));
        ASSERT_EQ(units.size(), 10u);
        const size_t picture = w * h * 3 / 2;
        ASSERT_EQ(whole.size(), units.size() * picture);
        // The top macroblock row changes from the picture before (the
        // pattern's clock), so a repeated picture would not pass.
        ASSERT_FALSE(std::equal(whole.begin() + c.cut * picture, whole.begin() + c.cut * picture + 16 * w,
                                whole.begin() + (c.cut - 1) * picture));
        units[c.cut].resize(units[c.cut].size() * 9 / 10);

        ASSERT_EQ(Start(VIDEO_BITSTREAM_AVC), 0);
        unsigned char* planes[3] = {};
        BufferInfo info{};
        for (size_t i = 0; i <= c.cut + 1; ++i) {
            SCOPED_TRACE(i);
            m_pDec->DecodeFrame2(units[i].data(), static_cast<int32_t>(units[i].size()), planes, &info);
            m_pDec->DecodeFrame2(nullptr, 0, planes, &info);
            ASSERT_EQ(info.buffer_status, 1) << "every unit gives its picture";
            if (i != c.cut)
                continue;
            const SysMemBuffer& b = info.UsrData.system_buffer;
            ASSERT_EQ(b.width, w);
            for (int r = 0; r < 16; ++r)
                ASSERT_TRUE(std::equal(planes[0] + r * b.stride[0], planes[0] + r * b.stride[0] + w,
                                       whole.begin() + c.cut * picture + r * w))
                    << "row " << r << " is not the stream's own";
        }
        EXPECT_EQ(m_pDec->Uninitialize(), 0);
    }
}

// A picture cut short mid-stream. libavcodec (and ffmpeg) gives up, with the
// macroblocks lost, the fifty before the point where it finds the loss;
// OpenH264 keeps every one that arrived. The module takes the macroblocks
// OpenH264 kept: of a key picture, with libavcodec's concealment of the rest,
// whose healing over the pictures built on it is a standard decoder's; of a
// predicted picture after a whole key picture, by handing the rest of the
// group to OpenH264. More of the damaged picture is the stream's own than in
// ffmpeg's decoding, and the pictures after it to the end of the group are
// nearer the undamaged ones, CAVLC and CABAC alike.
TEST_F(GormDecoderTest, PictureCutShortKeepsEveryMacroblockThatArrived)
{
    struct Case
    {
        const char* name;
        const char* profile;
        int gop;
        size_t cut;
        size_t keep; // tenths of the unit that arrive
    } const kCases[] = {{"key, baseline, 3/10", "baseline", 10, 10, 3},
                        {"key, main, 5/10", "main", 10, 10, 5},
                        {"predicted, baseline, 5/10", "baseline", 100, 5, 5},
                        {"predicted, main, 5/10", "main", 100, 5, 5}};
    const int w = 176, h = 144;
    const size_t frames = 20;
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> units = EncodeUnits(dir, c.profile, frames, c.gop);
        ASSERT_EQ(units.size(), frames);
        const std::vector<std::vector<uint8_t>> whole = FfmpegLuma(dir, units, w, h);
        units[c.cut].resize(units[c.cut].size() * c.keep / 10);
        const std::vector<std::vector<uint8_t>> theirs = FfmpegLuma(dir, units, w, h);
        const std::vector<std::vector<uint8_t>> ours = ModuleLuma(units, w, h);
        ASSERT_EQ(whole.size(), frames);
        ASSERT_EQ(theirs.size(), frames);
        ASSERT_EQ(ours.size(), frames);
        for (size_t i = 0; i < c.cut; ++i)
            EXPECT_TRUE(ours[i] == whole[i]) << i;
        EXPECT_GT(SameMacroblocks(ours[c.cut], whole[c.cut], w, h),
                  SameMacroblocks(theirs[c.cut], whole[c.cut], w, h));
        // A key picture is libavcodec's concealment with more of the stream
        // in it, at its own time and after; OpenH264's concealment of a
        // predicted picture can start lower but does better over the group.
        const size_t groupEnd = std::min(frames, (c.cut / static_cast<size_t>(c.gop) + 1) * c.gop);
        double oursSum = 0, theirsSum = 0;
        for (size_t i = c.cut; i < groupEnd; ++i) {
            const double o = LumaPsnr(ours[i], whole[i]), t = LumaPsnr(theirs[i], whole[i]);
            if (c.gop < 100) {
                EXPECT_GE(o, t) << i;
            }
            oursSum += o;
            theirsSum += t;
        }
        EXPECT_GT(oursSum, theirsSum) << "mean Y-PSNR over the rest of the group";
    }
}

// What libavcodec reads of a predicted picture cut short can stay with it:
// the whole key picture right after such a one has been seen to come out
// with its levels shifted, depending on where the cut falls. After damage
// the module decodes a whole key picture with a libavcodec started anew (and
// given the parameter sets the stream sent before, which a key unit may
// have lost), so it is the stream's own picture wherever the picture before
// was cut.
TEST_F(GormDecoderTest, WholeKeyPictureAfterACutIsTheStreamsOwn)
{
    const int w = 176, h = 144;
    const size_t frames = 12, key = 10;
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::vector<std::vector<uint8_t>> units = EncodeUnits(dir, "baseline", frames, 10);
    ASSERT_EQ(units.size(), frames);
    const std::vector<std::vector<uint8_t>> whole = FfmpegLuma(dir, units, w, h);
    ASSERT_EQ(whole.size(), frames);
    // The key unit without its parameter sets.
    std::vector<uint8_t> bare;
    std::vector<gormext::CNalSpan> nals;
    ASSERT_TRUE(gormext::SplitNalUnits(units[key].data(), units[key].size(), nals));
    for (const gormext::CNalSpan& n : nals) {
        const uint8_t type = units[key][n.header] & 0x1F;
        if (type != 7 && type != 8)
            bare.insert(bare.end(), units[key].begin() + static_cast<std::ptrdiff_t>(n.begin),
                        units[key].begin() + static_cast<std::ptrdiff_t>(n.end));
    }
    ASSERT_LT(bare.size(), units[key].size());
    const size_t size = units[key - 1].size();
    for (const bool withSets : {true, false}) {
        for (size_t keep = size / 2; keep < size; keep += 13) {
            SCOPED_TRACE(std::to_string(keep) + (withSets ? "" : ", key unit without parameter sets"));
            std::vector<std::vector<uint8_t>> cut = units;
            cut[key - 1].resize(keep);
            if (!withSets)
                cut[key] = bare;
            const std::vector<std::vector<uint8_t>> ours = ModuleLuma(cut, w, h);
            ASSERT_EQ(ours.size(), frames);
            EXPECT_TRUE(ours[key] == whole[key]) << "the key picture";
            EXPECT_TRUE(ours[key + 1] == whole[key + 1]) << "the picture after it";
        }
    }
}

// The module's own key picture of macroblocks carried as they are decodes,
// in ffmpeg, to exactly the samples it was made of, taken from two pictures
// macroblock by macroblock; samples past the cropped edge come from it. The
// predicted pictures after it replace the macroblocks they carry (the last
// one or one before skipped ones) and keep the rest.
TEST_F(GormDecoderTest, PcmPicturesDecodeToTheirSamples)
{
    const int w = 170, h = 138; // cropped: 11 x 9 macroblocks
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string es = dir / "p.h264", yuv = dir / "p.yuv";
    const std::string enc = "ffmpeg -y -f lavfi -i testsrc2=size=170x138:rate=25 -frames:v 1 -c:v libx264 "
                            "-pix_fmt yuv420p -profile:v baseline -f h264 " + es;
    ASSERT_TRUE(gormtest::Run(enc)) << enc;
    const std::vector<uint8_t> stream = gormtest::ReadFile(es);
    std::vector<gormext::CNalSpan> nals;
    ASSERT_TRUE(gormext::SplitNalUnits(stream.data(), stream.size(), nals));
    gormext::CSpsInfo sps{};
    gormext::CPpsInfo pps{};
    std::vector<uint8_t> sets;
    for (const gormext::CNalSpan& n : nals) {
        const uint8_t* p = stream.data() + n.header;
        const size_t len = n.end - n.header;
        const uint8_t type = p[0] & 0x1F;
        if (type == 7)
            ASSERT_TRUE(gormext::ParseSps(p, len, sps));
        else if (type == 8)
            ASSERT_TRUE(gormext::ParsePps(p, len, pps));
        else
            continue;
        sets.insert(sets.end(), stream.begin() + static_cast<std::ptrdiff_t>(n.begin),
                    stream.begin() + static_cast<std::ptrdiff_t>(n.end));
    }
    ASSERT_EQ(sps.mbCount, 99u);

    // Two pictures of every sample value, zeros included (the emulation
    // bytes), with strides wider than the rows.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2, strideY = w + 6, strideC = cw + 3;
    std::vector<uint8_t> planes[2][3];
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 3; ++i) {
            const int rows = i == 0 ? h : ch, stride = i == 0 ? strideY : strideC;
            planes[k][i].resize(static_cast<size_t>(rows) * stride);
            for (size_t j = 0; j < planes[k][i].size(); ++j)
                planes[k][i][j] = static_cast<uint8_t>(k == 0 ? (j * 7 + i) % 256 : (j % 5 == 0 ? 0 : 255 - j % 97));
        }
    }
    auto view = [&](int k) {
        return gormext::CPictureView{{planes[k][0].data(), planes[k][1].data(), planes[k][2].data()},
                                     {strideY, strideC},
                                     w,
                                     h};
    };
    std::vector<bool> fromFirst(sps.mbCount);
    for (size_t mb = 0; mb < fromFirst.size(); ++mb)
        fromFirst[mb] = mb % 3 != 1;
    std::vector<uint8_t> key;
    ASSERT_TRUE(gormext::MakePcmKeyPicture(sps, pps, 3, 0, view(0), view(1), fromFirst, key));
    sets.insert(sets.end(), key.begin(), key.end());
    // Which picture each macroblock of each decoded frame shows.
    std::vector<std::vector<int>> from(1, std::vector<int>(sps.mbCount));
    for (size_t mb = 0; mb < fromFirst.size(); ++mb)
        from[0][mb] = fromFirst[mb] ? 0 : 1;
    for (const int k : {1, 0}) {
        std::vector<bool> changed(sps.mbCount);
        from.push_back(from.back());
        for (size_t mb = 0; mb < changed.size(); ++mb) {
            changed[mb] = k == 1 ? mb % 4 == 0 : (mb % 5 == 3 || mb + 1 == changed.size());
            if (changed[mb])
                from.back()[mb] = k;
        }
        std::vector<uint8_t> picture;
        const uint32_t frameNum = static_cast<uint32_t>(from.size() - 1);
        ASSERT_TRUE(gormext::MakePcmPicture(sps, pps, frameNum, 2 * frameNum, view(k), changed, picture));
        sets.insert(sets.end(), picture.begin(), picture.end());
    }
    gormtest::WriteFile(es, sets);
    const std::string dec = "ffmpeg -y -threads 1 -i " + es + " -f rawvideo -pix_fmt yuv420p " + yuv;
    ASSERT_TRUE(gormtest::Run(dec)) << dec;
    const std::vector<uint8_t> got = gormtest::ReadFile(yuv);
    ASSERT_EQ(got.size(), from.size() * (static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cw) * ch));
    size_t at = 0;
    for (size_t f = 0; f < from.size(); ++f) {
        for (int i = 0; i < 3; ++i) {
            const int rows = i == 0 ? h : ch, cols = i == 0 ? w : cw, stride = i == 0 ? strideY : strideC;
            const int size = i == 0 ? 16 : 8;
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < cols; ++x, ++at) {
                    const size_t mb = static_cast<size_t>(y / size) * sps.widthMbs + static_cast<size_t>(x / size);
                    const uint8_t want = planes[from[f][mb]][i][static_cast<size_t>(y) * stride + x];
                    ASSERT_EQ(got[at], want) << "frame " << f << ", plane " << i << " at " << x << "," << y;
                }
            }
        }
    }
    // What it cannot be written for.
    gormext::CPpsInfo cabac = pps;
    cabac.cabac = true;
    EXPECT_FALSE(gormext::MakePcmKeyPicture(sps, cabac, 3, 0, view(0), view(1), fromFirst, key));
    gormext::CPictureView small = view(0);
    small.width = 150;
    EXPECT_FALSE(gormext::MakePcmKeyPicture(sps, pps, 3, 0, small, view(1), fromFirst, key));
    EXPECT_FALSE(gormext::MakePcmPicture(sps, cabac, 1, 2, view(0), fromFirst, key));
    EXPECT_FALSE(gormext::MakePcmPicture(sps, pps, 1, 2, small, fromFirst, key));
    fromFirst.pop_back();
    EXPECT_FALSE(gormext::MakePcmKeyPicture(sps, pps, 3, 0, view(0), view(1), fromFirst, key));
    EXPECT_FALSE(gormext::MakePcmPicture(sps, pps, 1, 2, view(0), fromFirst, key));
}

// The record of a group replays the parameter sets known at its start, then
// what was added since, in order. It stays within its bounds: a group over
// them is dropped up to the next start, the parameter sets of what comes
// meanwhile still noted, and a parameter set longer than any a stream needs
// is not kept as one.
TEST(GopRecordTest, ReplaysTheGroupWithinItsBounds)
{
    using Buffers = std::vector<std::vector<uint8_t>>;
    auto pps = [](uint32_t id, size_t padding) {
        std::vector<uint8_t> nal;
        gormext::CPpsInfo info{};
        EXPECT_TRUE(gormext::MakeFillPps(gormext::CSpsInfo{}, id, nal, info));
        nal.insert(nal.end(), padding, 0xFF);
        return nal;
    };
    CGormGopRecord r;
    auto add = [&](const std::vector<uint8_t>& b) { return r.Add(b.data(), b.size()); };
    auto replay = [&]() {
        Buffers out;
        r.Replay([&](const uint8_t* p, size_t n) { out.emplace_back(p, p + n); });
        return out;
    };
    auto sets = [&]() {
        Buffers out;
        r.ReplayParameterSets([&](const uint8_t* p, size_t n) { out.emplace_back(p, p + n); });
        return out;
    };
    const std::vector<uint8_t> unit = {0, 0, 0, 1, 0x09, 0x10}; // an access unit delimiter
    const std::vector<uint8_t> pps3 = pps(3, 0), pps5 = pps(5, 0);

    r.Start();
    EXPECT_TRUE(add(pps3));
    EXPECT_TRUE(add(unit));
    EXPECT_EQ(replay(), (Buffers{pps3, unit}));
    r.Start();
    EXPECT_TRUE(add(unit));
    EXPECT_EQ(replay(), (Buffers{pps3, unit})) << "the sets known at the start come first";
    EXPECT_TRUE(add(pps(4, CGormGopRecord::kMaxSetBytes)));
    EXPECT_EQ(sets(), (Buffers{pps3})) << "a set too long to be one is not kept";

    r.Start();
    for (size_t i = 0; i < CGormGopRecord::kMaxBuffers; ++i)
        ASSERT_TRUE(add(unit)) << i;
    EXPECT_FALSE(add(unit));
    EXPECT_FALSE(r.Whole()) << "one buffer too many";
    EXPECT_FALSE(add(pps5));
    EXPECT_EQ(sets(), (Buffers{pps3, pps5})) << "a dropped group still notes its sets";

    r.Start();
    EXPECT_TRUE(r.Whole());
    EXPECT_FALSE(add(std::vector<uint8_t>(CGormGopRecord::kMaxBytes + 1, 0xFF)));
    EXPECT_FALSE(r.Whole()) << "one byte too many";
    r.Reset();
    EXPECT_TRUE(sets().empty());
}

// Each unit fed to the module is kept while its group is whole: the record
// keeps its storage from group to group rather than allocating for each
// unit, so once a group of a size has been through, another of that size
// (its parameter sets noted again, replayed, dropped when a second decoder
// takes over) allocates nothing.
TEST(GopRecordTest, ASecondGroupAllocatesNothing)
{
    CScratchDir dir;
    const std::vector<std::vector<uint8_t>> units = EncodeUnits(dir, "main", 8, 100);
    ASSERT_EQ(units.size(), 8u);
    CGormGopRecord r;
    size_t replayed = 0, fed = 0;
    auto group = [&]() {
        r.Start();
        for (const std::vector<uint8_t>& u : units)
            EXPECT_TRUE(r.Add(u.data(), u.size()));
        replayed = 0;
        r.Replay([&](const uint8_t*, size_t n) { replayed += n; });
        r.Drop();
        for (const std::vector<uint8_t>& u : units)
            EXPECT_FALSE(r.Add(u.data(), u.size()));
    };
    for (const std::vector<uint8_t>& u : units)
        fed += u.size();
    group();
    group();
    const uint64_t before = CmAllocationCount() + CmArrayAllocationCount();
    group();
    EXPECT_EQ(CmAllocationCount() + CmArrayAllocationCount() - before, 0u);
    size_t sets = 0;
    r.ReplayParameterSets([&](const uint8_t*, size_t n) { sets += n; });
    EXPECT_GT(sets, 0u);
    EXPECT_EQ(replayed, sets + fed) << "the sets known at the start, then every unit";
}

// Memory that runs out at any allocation the module makes while it takes a
// unit (the key unit with its parameter sets, a unit after it) ends that call
// with a result and no exception, and the stream's pictures come again from
// its next key picture.
TEST_F(GormDecoderTest, MemoryRunningOutAtAnyAllocationIsAResult)
{
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::vector<std::vector<uint8_t>> units = EncodeUnits(dir, "baseline", 8, 4);
    ASSERT_EQ(units.size(), 8u);
    unsigned char* planes[3] = {};
    BufferInfo info{};
    auto feed = [&](size_t i, int32_t& r, int32_t& rTake) {
        r = m_pDec->DecodeFrame2(units[i].data(), static_cast<int32_t>(units[i].size()), planes, &info);
        rTake = m_pDec->DecodeFrame2(nullptr, 0, planes, &info);
    };
    for (size_t at : {size_t(0), size_t(1)}) {
        bool complete = false;
        for (int64_t k = 0; k < 2000 && !complete; ++k) {
            SCOPED_TRACE(testing::Message() << "unit " << at << ", allocation " << k);
            ASSERT_EQ(Start(VIDEO_BITSTREAM_AVC), 0);
            int32_t r = 0, rTake = 0;
            for (size_t i = 0; i < at; ++i)
                feed(i, r, rTake);
            const CmFailingRun run = CmCallWithAllocationsFailingAfter(k, [&] { feed(at, r, rTake); });
            complete = !run.bFailed;
            ASSERT_FALSE(run.bThrown) << "an exception left the module";
            if (!complete) {
                EXPECT_TRUE(r != 0 || rTake != 0 || info.buffer_status == 1) << "the failure went unreported";
            }
            for (size_t i = at + 1; i < units.size(); ++i) {
                feed(i, r, rTake);
                if (i >= 4) {
                    EXPECT_EQ(info.buffer_status, 1) << "no picture from unit " << i;
                }
            }
            EXPECT_EQ(m_pDec->Uninitialize(), 0);
        }
        EXPECT_TRUE(complete) << "unit " << at << " took more allocations than were tried";
    }
}

TEST_F(GormDecoderTest, OptionsAndRefusals)
{
    unsigned char* planes[3] = {};
    BufferInfo info{};
    const uint8_t junk[] = {0x00, 0x00, 0x00, 0x01, 0x65, 0xFF, 0x00, 0x13};
    // Nothing decodes before the start call.
    EXPECT_EQ(m_pDec->DecodeFrame2(junk, sizeof junk, planes, &info), dsInitialOptExpected);
    EXPECT_NE(m_pDec->Initialize(nullptr, 0), 0);

    ASSERT_EQ(Start(VIDEO_BITSTREAM_AVC), 0);
    int32_t v = -1;
    EXPECT_EQ(m_pDec->GetOption(DECODER_OPTION_DATAFORMAT, &v), 0);
    EXPECT_EQ(v, vVideoFormat_I420);
    int32_t rgb = vVideoFormat_RGB;
    EXPECT_EQ(m_pDec->SetOption(DECODER_OPTION_DATAFORMAT, &rgb), 0);
    EXPECT_EQ(m_pDec->GetOption(DECODER_OPTION_DATAFORMAT, &v), 0);
    EXPECT_EQ(v, vVideoFormat_RGB);
    int32_t gpu = GPU_MODE;
    EXPECT_NE(m_pDec->SetOption(DECODER_OPTION_MODE, &gpu), 0);
    EXPECT_NE(m_pDec->SetOption(DECODER_OPTION_FRAME_NUM, &v), 0);
    EXPECT_NE(m_pDec->GetOption(DECODER_OPTION_VHD_DEC_STATE, &v), 0);
    EXPECT_NE(m_pDec->GetOption(DECODER_OPTION_TEMPORAL_ID, nullptr), 0);
    // A single-layer stream answers what its slice headers tell; long-term
    // marking is read by the layered decoder only.
    for (DECODER_OPTION o : {DECODER_OPTION_TEMPORAL_ID, DECODER_OPTION_FRAME_NUM, DECODER_OPTION_IDR_PIC_ID}) {
        SCOPED_TRACE(o);
        EXPECT_EQ(m_pDec->GetOption(o, &v), 0);
    }
    EXPECT_NE(m_pDec->GetOption(DECODER_OPTION_LTR_MARKING_FLAG, &v), 0);

    // A unit with a slice and no parameter sets is refused; it gives no
    // picture and the decoder stays usable.
    EXPECT_NE(m_pDec->DecodeFrame2(junk, sizeof junk, planes, &info), 0);
    EXPECT_EQ(m_pDec->DecodeFrame2(nullptr, 0, planes, &info), 0);
    EXPECT_EQ(info.buffer_status, 0);
    EXPECT_EQ(m_pDec->DecodeFrame2(junk, 0, planes, &info), dsInvalidArgument);
}

// The slice-header answers of a plain AVC stream follow its units: the frame
// number of the last one and the id of the last key picture.
TEST_F(GormDecoderTest, FrameNumberAndKeyIdFollowTheStream)
{
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    // libx264 numbers its key pictures 0, 1, ...; one every fourth picture.
    const std::vector<std::vector<uint8_t>> units = EncodeUnits(dir, "baseline", 8, 4);
    const int32_t kFrameNum[] = {0, 1, 2, 3, 0, 1, 2, 3};
    const int32_t kIdrId[] = {0, 0, 0, 0, 1, 1, 1, 1};
    ASSERT_EQ(units.size(), 8u);
    ASSERT_EQ(Start(VIDEO_BITSTREAM_AVC), 0);
    unsigned char* planes[3] = {};
    BufferInfo info{};
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(m_pDec->DecodeFrame2(units[i].data(), static_cast<int32_t>(units[i].size()), planes, &info), 0);
        int32_t v = -1;
        EXPECT_EQ(m_pDec->GetOption(DECODER_OPTION_FRAME_NUM, &v), 0);
        EXPECT_EQ(v, kFrameNum[i]);
        EXPECT_EQ(m_pDec->GetOption(DECODER_OPTION_IDR_PIC_ID, &v), 0);
        EXPECT_EQ(v, kIdrId[i]);
        EXPECT_EQ(m_pDec->GetOption(DECODER_OPTION_VCL_NAL, &v), 0);
        EXPECT_EQ(v, 1);
    }
}

} // namespace

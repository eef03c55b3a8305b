// Video processing against the scripted processing module: where each
// resize method puts the picture window and the black borders, the cropper's
// windows, and the failure paths.
#include "video/codec/MvxVideoProcessingImpl.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/TestTempFolder.h"
#include "video/codec/tests/CodecTestUtil.h"
#include "video/platform/MvxI420Layout.h"

namespace {

// A delivered picture with its own copy of the bytes. The sample pointer holds no reference and
// serves only to compare identities, so it must not be dereferenced.
struct Picture
{
    MvxVideoFormat format;
    std::vector<unsigned char> data;
    const IMvxVideoSample* sample;
};

class CRecordingDeliverer : public IMvxVideoDeliverer, public CKbUnknown
{
public:
    // The interface declares these methods as well, so each is passed explicitly to the counting
    // base class.
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }
    uint32_t DeliverImage(IMvxVideoSample* s) override
    {
        Picture p{};
        unsigned char* d = nullptr;
        uint32_t len = 0;
        s->GetVideoFormat(&p.format);
        s->GetDataPointer(&d);
        s->GetDataLength(&len);
        // The bytes are copied during the call because the sample may be reused once the delivery
        // is over.
        p.data.assign(d, d + len);
        p.sample = s;
        pictures.push_back(p);
        return 0;
    }
    std::vector<Picture> pictures;
};

class MvxVideoProcessingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The module directory must be set before the processing object is created, since creation
        // fails when the module cannot be loaded.
        MvxSetModuleDir(FakeModuleDir().c_str());
        ASSERT_EQ(0u, CreateVideoSampleAllocator(16, &m_pAlloc));
        ASSERT_EQ(MVX_S_OK, CreateVideoProcessing(MvxRGB24, m_pAlloc, &m_pProc));
        // The sink is a fixture member, so its lifetime is not governed by its count; the test
        // holds a reference of its own.
        m_sink.AddRef();
        void* p = nullptr;
        ASSERT_EQ(0u, m_pProc->QueryInterface(MVXIID_IMvxVideoProvider, &p));
        // This reference comes from QueryInterface and is released separately in TearDown.
        m_pProvider = static_cast<IMvxVideoProvider*>(p);
        m_pProvider->AppendVideoDeliverer(&m_sink);
    }
    void TearDown() override
    {
        // The sink is detached while the provider is still alive, and the allocator goes last
        // because the processing object works with it.
        m_pProvider->RemoveVideoDeliverer(&m_sink);
        m_pProvider->Release();
        m_pProc->Release();
        m_pAlloc->Release();
        MvxSetModuleDir(nullptr);
    }

    // Output parameters at 15 frames per second with time stamp 0. Tests set input values that
    // differ, to see which side a delivered field came from.
    void SetParams(MvxResizeMethod method, uint32_t ow, uint32_t oh, MvxVideoType type = MvxI420)
    {
        MvxProcessingParam param{};
        param.out_format = {type, ow, oh, 15.0f, 0};
        param.method = method;
        m_pProc->SetProcessParams(&param);
    }

    // A grey I420 input of the given size fed through the raw-frame entry.
    uint32_t Feed(uint32_t w, uint32_t h, MvxVideoType type = MvxI420)
    {
        // Sized as I420 whatever the type: 64x48 gives 4608 bytes.
        std::vector<unsigned char> in(GetI420Layout(w, h).size, 0x40);
        // Time stamp 99 differs from the 0 in the output parameters.
        MvxVideoFormat f = {type, w, h, 15.0f, 99};
        return m_pProc->Process(f, in.data(), static_cast<unsigned int>(in.size()), f, nullptr, 0);
    }

    IMvxVideoSampleAllocator* m_pAlloc = nullptr;
    IMvxVideoProcessing* m_pProc = nullptr;
    IMvxVideoProvider* m_pProvider = nullptr;
    CRecordingDeliverer m_sink;
};

// Checks that the picture is the scripted module's fill inside the window and
// black (luma 0, chroma 128) outside it.
void ExpectWindow(const Picture& pic, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    const uint32_t OW = pic.format.width, OH = pic.format.height;
    const MvxI420Layout l = GetI420Layout(OW, OH);
    // The size is asserted first because the loops below index the planes without further checks.
    ASSERT_EQ(l.size, pic.data.size());
    // Wrong bytes are counted and reported once, so a misplaced window does not print thousands of
    // failures.
    int wrong = 0;
    for (uint32_t r = 0; r < OH; ++r)
        for (uint32_t c = 0; c < OW; ++c) {
            const bool in = c >= x && c < x + w && r >= y && r < y + h;
            wrong += pic.data[r * OW + c] != (in ? 0xAA : 0x00);
        }
    for (uint32_t r = 0; r < l.chromaHeight; ++r)
        for (uint32_t c = 0; c < l.chromaWidth; ++c) {
            // Chroma has half the resolution, with the offset rounded down and the size rounded
            // up. A window at 110,94 of 100x50 covers chroma columns 55 to 104 and rows 47 to 71.
            const bool in = c >= x / 2 && c < x / 2 + (w + 1) / 2 && r >= y / 2 && r < y / 2 + (h + 1) / 2;
            wrong += pic.data[l.uOffset + r * l.chromaWidth + c] != (in ? 0x55 : 0x80);
            wrong += pic.data[l.vOffset + r * l.chromaWidth + c] != (in ? 0x55 : 0x80);
        }
    EXPECT_EQ(0, wrong);
}

TEST_F(MvxVideoProcessingTest, ResizeMethodsPlaceWindowAndBorders)
{
    struct Case
    {
        const char* name;
        MvxResizeMethod method;
        uint32_t W, H, OW, OH;
        // Fitting 640x480 into 320x180 scales by 180/480 to 240x180, which leaves (320 - 240) / 2
        // = 40 columns on each side. Centring 50 rows in 240 would give 95, but 94 is expected: an
        // even row, so luma and chroma borders line up.
        uint32_t x, y, w, h; // expected window in the delivered picture
    } const kCases[] = {
        {"fit pillarbox", FIT_METHORD, 640, 480, 320, 180, 40, 0, 240, 180},
        {"fit letterbox", FIT_METHORD, 1280, 720, 320, 240, 0, 30, 320, 180},
        {"unknown is fit", UNKNOWN_METHORD, 640, 480, 320, 180, 40, 0, 240, 180},
        {"stretch", STRETCH_METHORD, 640, 480, 320, 180, 0, 0, 320, 180},
        {"center small input", CENTER_METHORD, 100, 50, 320, 240, 110, 94, 100, 50},
        {"center wide input is fit", CENTER_METHORD, 320, 50, 320, 240, 0, 94, 320, 50},
        {"clip covers then crops", CLIP_METHORD, 640, 480, 320, 180, 0, 0, 320, 180},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The fixture's sink is shared by the cases, so each starts from an empty list.
        m_sink.pictures.clear();
        SetParams(c.method, c.OW, c.OH);
        ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), Feed(c.W, c.H));
        // Asserted before the list is indexed, and it also rules out a second delivery.
        ASSERT_EQ(1u, m_sink.pictures.size());
        const Picture& pic = m_sink.pictures[0];
        EXPECT_EQ(MvxI420, pic.format.video_type);
        EXPECT_EQ(c.OW, pic.format.width);
        EXPECT_EQ(c.OH, pic.format.height);
        // For the clip case the window is the whole picture, so any border left by the crop would
        // count as wrong.
        ExpectWindow(pic, c.x, c.y, c.w, c.h);
    }
}

TEST_F(MvxVideoProcessingTest, ScaleWindowGeometry)
{
    // Clipping takes the larger ratio so that the output is covered: 320/640 beats 180/480, giving
    // 320x240, and the 60 surplus rows are left for a crop.
    const MvxScaleWindow clip = MvxGetScaleWindow(CLIP_METHORD, 640, 480, 320, 180);
    EXPECT_EQ(320u, clip.outWidth);
    EXPECT_EQ(240u, clip.outHeight);
    const MvxScaleWindow clipTall = MvxGetScaleWindow(CLIP_METHORD, 480, 640, 320, 180);
    EXPECT_EQ(320u, clipTall.outWidth);
    // 640 * 320 / 480 is 426.67, and the fraction is dropped.
    EXPECT_EQ(426u, clipTall.outHeight);
}

// The steps build on one another. The first picture stays in the sink, and later ones are popped
// after checking, so the next is found at index 1 again.
TEST_F(MvxVideoProcessingTest, SameSizeIsCopiedAndWrongOutputTypeFails)
{
    SetParams(FIT_METHORD, 64, 48);
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), Feed(64, 48));
    ASSERT_EQ(1u, m_sink.pictures.size());
    // The input's own 0x40 must arrive, not the scripted module's fill, which shows that the
    // picture was copied and not scaled.
    EXPECT_EQ(std::vector<unsigned char>(64 * 48 * 3 / 2, 0x40), m_sink.pictures[0].data);
    EXPECT_FLOAT_EQ(15.0f, m_sink.pictures[0].format.frame_rate);

    // A decoded sample of the output's type and size: a new sample with its
    // bytes goes on, in the output's format with the sample's time stamp.
    IMvxVideoSample* in = nullptr;
    ASSERT_EQ(0u, m_pAlloc->GetSample(GetI420Layout(64, 48).size, &in));
    unsigned char* pIn = nullptr;
    in->GetDataPointer(&pIn);
    for (uint32_t i = 0; i < GetI420Layout(64, 48).size; ++i)
        pIn[i] = static_cast<unsigned char>(i * 7);
    // A rate of 30 against the output's 15, and a time stamp of 1234 against 0, tell which of the
    // two formats supplied each field.
    MvxVideoFormat decoded = {MvxI420, 64, 48, 30.0f, 1234};
    in->SetVideoFormat(&decoded);
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), m_pProc->DeliverImage(in));
    ASSERT_EQ(2u, m_sink.pictures.size());
    const Picture& copied = m_sink.pictures[1];
    // The deliverer must not be handed the input sample itself.
    EXPECT_NE(in, copied.sample);
    EXPECT_EQ(std::vector<unsigned char>(pIn, pIn + GetI420Layout(64, 48).size), copied.data);
    EXPECT_FLOAT_EQ(15.0f, copied.format.frame_rate);
    EXPECT_EQ(1234u, copied.format.time_stamp);
    // Released only now because the comparisons above still read through pIn.
    in->Release();
    // This ends the life of the element that copied refers to, so copied must not be used below.
    m_sink.pictures.pop_back();
    // The sample's time stamp stays in the parameters; set them anew.
    SetParams(FIT_METHORD, 64, 48);

    // A packed picture of the output's size: converted, then copied into a
    // new sample in the output's format.
    std::vector<unsigned char> rgb(64 * 48 * 3, 0x10);
    MvxVideoFormat packed = {MvxRGB24, 64, 48, 30.0f, 99};
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK),
              m_pProc->Process(packed, rgb.data(), static_cast<unsigned int>(rgb.size()), packed, nullptr, 0));
    ASSERT_EQ(2u, m_sink.pictures.size());
    const Picture& converted = m_sink.pictures[1];
    EXPECT_EQ(MvxI420, converted.format.video_type);
    EXPECT_EQ(64u, converted.format.width);
    EXPECT_EQ(48u, converted.format.height);
    EXPECT_FLOAT_EQ(15.0f, converted.format.frame_rate);
    // The 0 comes from the parameters just set; the raw-frame entry does not take over the 99 of
    // the input format.
    EXPECT_EQ(0u, converted.format.time_stamp);
    // The scripted module's conversion mark over the whole luma plane.
    ASSERT_EQ(GetI420Layout(64, 48).size, converted.data.size());
    // Only the luma plane is compared, the first 64 * 48 bytes.
    EXPECT_EQ(std::vector<unsigned char>(64 * 48, 0x5A),
              std::vector<unsigned char>(converted.data.begin(), converted.data.begin() + 64 * 48));
    m_sink.pictures.pop_back();

    SetParams(FIT_METHORD, 64, 48, MvxRGB24);
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), Feed(64, 48, MvxRGB24));
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_FAIL), Feed(64, 48, MvxYV12));
    // Neither refused call may deliver anything, so only the first picture is left.
    EXPECT_EQ(1u, m_sink.pictures.size());

    // A buffer shorter than its format says is refused, not read past.
    SetParams(FIT_METHORD, 32, 24);
    // 100 bytes stand against the 4608 that 64x48 needs as I420 and the 9216 it needs as RGB24.
    // Both formats are tried.
    std::vector<unsigned char> shortBuf(100, 0);
    MvxVideoFormat f = {MvxI420, 64, 48, 15.0f, 0};
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG),
              m_pProc->Process(f, shortBuf.data(), static_cast<unsigned int>(shortBuf.size()), f, nullptr, 0));
    f.video_type = MvxRGB24;
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG),
              m_pProc->Process(f, shortBuf.data(), static_cast<unsigned int>(shortBuf.size()), f, nullptr, 0));
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), m_pProc->SetProcessParams(nullptr));

    // An odd size is copied with its rounded-up chroma planes.
    SetParams(FIT_METHORD, 63, 47);
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), Feed(63, 47));
    ASSERT_EQ(2u, m_sink.pictures.size());
    // 63x47 luma takes 2961 bytes, and each chroma plane is rounded up to 32x24, for 4497 in all.
    EXPECT_EQ(std::vector<unsigned char>(63 * 47 + 2 * 32 * 24, 0x40), m_sink.pictures[1].data);
}

// A deliverer that takes a sample from the processing's allocator while it
// is handed a picture, as an encoder behind it does.
class CTakingDeliverer : public CRecordingDeliverer
{
public:
    // The allocator pointer is borrowed without a reference, so the allocator must outlive this
    // object.
    explicit CTakingDeliverer(IMvxVideoSampleAllocator* pAlloc) : m_pAlloc(pAlloc) {}
    uint32_t DeliverImage(IMvxVideoSample* s) override
    {
        // A sample is taken while the processing call is still running, which is when a picture
        // released too early would be handed out again.
        IMvxVideoSample* taken = nullptr;
        EXPECT_EQ(0u, m_pAlloc->GetSample(1000, &taken));
        // Kept for its address alone; the sample is released just below, so it must not be read
        // later.
        m_taken.push_back(taken);
        if (taken)
            taken->Release();
        return CRecordingDeliverer::DeliverImage(s);
    }
    IMvxVideoSampleAllocator* m_pAlloc;
    std::vector<const IMvxVideoSample*> m_taken;
};

// The pictures a call takes besides the one it delivers stay held until the
// deliverers have had it: a deliverer taking a sample meanwhile gets another.
TEST_F(MvxVideoProcessingTest, PicturesOfTheCallAreHeldThroughDelivery)
{
    struct Case
    {
        const char* name;
        MvxResizeMethod method;
        MvxVideoType type;
        uint32_t w, h, ow, oh;
    };
    // In the first case the RGB24 picture is converted into one sample and scaled into another. In
    // the second, 640x480 is scaled to 320x240 and then cropped to 320x180, so the scaled picture
    // is not the one delivered.
    const Case cases[] = {
        {"converted input", FIT_METHORD, MvxRGB24, 64, 48, 32, 24},
        {"scaled picture a clip replaced", CLIP_METHORD, MvxI420, 640, 480, 320, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTakingDeliverer taker(m_pAlloc);
        // The object lives on the stack, so the test keeps a reference of its own, as it does for
        // the fixture's sink.
        taker.AddRef();
        m_pProvider->AppendVideoDeliverer(&taker);
        SetParams(c.method, c.ow, c.oh);
        // The allocator's only free sample is the one the call takes first.
        IMvxVideoSample* primed = nullptr;
        ASSERT_EQ(0u, m_pAlloc->GetSample(1000, &primed));
        // Releasing it puts it back with the allocator, ready for the next request. The pointer is
        // kept only for the comparison below.
        primed->Release();
        // RGB24 takes three bytes per pixel and 64x48 needs 9216; the I420 size comes from the
        // layout helper.
        std::vector<unsigned char> in(c.type == MvxRGB24 ? c.w * c.h * 3 : GetI420Layout(c.w, c.h).size, 0x40);
        MvxVideoFormat f = {c.type, c.w, c.h, 15.0f, 0};
        EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK),
                  m_pProc->Process(f, in.data(), static_cast<unsigned int>(in.size()), f, nullptr, 0));
        // Must happen before the end of the loop body, where taker is destroyed while the provider
        // lives on.
        m_pProvider->RemoveVideoDeliverer(&taker);
        ASSERT_EQ(1u, taker.m_taken.size());
        // Getting the primed sample here would mean that the call had let go of it before the
        // deliverers were done.
        EXPECT_NE(primed, taker.m_taken[0]);
        ASSERT_EQ(1u, taker.pictures.size());
        EXPECT_EQ(c.ow, taker.pictures[0].format.width);
        EXPECT_EQ(c.oh, taker.pictures[0].format.height);
    }
}

TEST_F(MvxVideoProcessingTest, DeliverImageCropsSamples)
{
    // With cropping, 320x180 acts as a base to cut to and not as the output size: 1280x800 comes
    // out as 1280x720.
    SetParams(CROP_METHORD, 320, 180);
    IMvxVideoSample* s = nullptr;
    const MvxI420Layout in = GetI420Layout(1280, 800);
    ASSERT_EQ(0u, m_pAlloc->GetSample(in.size, &s));
    unsigned char* d = nullptr;
    s->GetDataPointer(&d);
    // Each luma row is filled with the low byte of its number, so one pixel tells which input row
    // it came from.
    for (uint32_t r = 0; r < 800; ++r)
        memset(d + r * 1280, static_cast<int>(r & 0xFF), 1280);
    memset(d + in.uOffset, 0x80, in.size - in.uOffset);
    MvxVideoFormat f = {MvxI420, 1280, 800, 30.0f, 1234};
    s->SetVideoFormat(&f);
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK), m_pProc->DeliverImage(s));
    // The sink has copied the bytes by now, so the sample can go before the checks.
    s->Release();
    ASSERT_EQ(1u, m_sink.pictures.size());
    const Picture& pic = m_sink.pictures[0];
    EXPECT_EQ(1280u, pic.format.width);
    EXPECT_EQ(720u, pic.format.height);
    EXPECT_EQ(1234u, pic.format.time_stamp);
    EXPECT_EQ(40, pic.data[0]);              // first row is input row 40
    // Output row 719 is input row 40 + 719 = 759, stored as 247 in a byte.
    EXPECT_EQ(759 & 0xFF, pic.data[719 * 1280]);
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), m_pProc->DeliverImage(nullptr));
}

TEST(MvxVideoCropperTest, WindowsFollowTheBase)
{
    struct Case
    {
        const char* name;
        uint32_t BW, BH, W, H;
        MvxVideoType type;
        int32_t result;
        // The expected window is the largest whole multiple of the base that fits. For 300x200 and
        // base 160x90, the width allows one and the height two, so it is 160x90; 640x400 with base
        // 320x180 allows two both ways, giving 640x360.
        uint32_t CW, CH;
        // Dropping whole rows of a packed picture only moves its start, so no copy is needed. The
        // I420 case also loses only rows, but its three planes lie one after another and have to
        // be copied together.
        bool same; // the input sample itself comes back
    } const kCases[] = {
        {"nothing to cut", 320, 180, 1280, 720, MvxRGB24, MVX_S_OK, 1280, 720, true},
        {"whole rows move the pointer", 320, 180, 1280, 800, MvxRGB24, MVX_S_OK, 1280, 720, true},
        {"centre of 300x200", 160, 90, 300, 200, MvxRGB24, MVX_S_OK, 160, 90, false},
        {"640x400", 320, 180, 640, 400, MvxI420, MVX_S_OK, 640, 360, false},
        {"smaller than base", 320, 180, 319, 180, MvxRGB24, MVX_E_INVALIDARG, 0, 0, false},
        {"RGBA not handled", 160, 90, 320, 180, MvxRGBA32, MVX_E_NOTIMPL, 0, 0, false},
        {"zero base", 0, 90, 320, 180, MvxRGB24, MVX_E_INVALIDARG, 0, 0, false},
    };
    IMvxVideoSampleAllocator* alloc = nullptr;
    ASSERT_EQ(0u, CreateVideoSampleAllocator(16, &alloc));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMvxVideoCropper cropper;
        // Init accepts even the zero base; the refusal is expected from Crop.
        ASSERT_TRUE(cropper.Init(c.BW, c.BH, alloc));
        IMvxVideoSample* in = nullptr;
        // Four bytes per pixel are enough for each type in the table.
        ASSERT_EQ(0u, alloc->GetSample(c.W * c.H * 4, &in));
        unsigned char* d = nullptr;
        in->GetDataPointer(&d);
        const uint32_t row = c.type == MvxI420 ? c.W : c.W * 3;
        // In the I420 case the fill runs on past the luma plane, where its values do not matter
        // because only luma is checked.
        for (uint32_t i = 0; i < c.W * c.H * 3; ++i)
            d[i] = static_cast<unsigned char>(i / row); // the luma row number
        MvxVideoFormat f = {c.type, c.W, c.H, 10.0f, 5};
        in->SetVideoFormat(&f);
        in->SetDataLength(c.type == MvxI420 ? GetI420Layout(c.W, c.H).size : c.W * c.H * 3);
        IMvxVideoSample* out = nullptr;
        // On a refusal out has to stay null, which the else branch checks.
        EXPECT_EQ(c.result, cropper.Crop(true, in, &out));
        if (c.result == MVX_S_OK) {
            ASSERT_NE(nullptr, out);
            MvxVideoFormat of{};
            out->GetVideoFormat(&of);
            EXPECT_EQ(c.CW, of.width);
            EXPECT_EQ(c.CH, of.height);
            EXPECT_EQ(c.same, out == in);
            unsigned char* od = nullptr;
            // Read through the sample again, since a crop without a copy changes where its data
            // starts.
            out->GetDataPointer(&od);
            // The first row of the window is input row (H - CH) / 2.
            EXPECT_EQ(static_cast<unsigned char>((c.H - c.CH) / 2), od[0]);
            if (c.W == 1280 && c.H == 800) {
                // 40 rows of 1280 * 3 = 3840 bytes are skipped, and the pointer still lies inside
                // the input's buffer.
                EXPECT_EQ(d + 40 * 3840, od);
            }
            // Crop returns a reference of its own even when out is the input sample, so both
            // releases are needed.
            out->Release();
        } else {
            EXPECT_EQ(nullptr, out);
        }
        in->Release();
    }
    alloc->Release();
}

// A cropper never given an allocator cannot make the sample a copy needs.
TEST(MvxVideoCropperTest, CopyWithoutAnAllocatorIsRefused)
{
    IMvxVideoSampleAllocator* alloc = nullptr;
    ASSERT_EQ(0u, CreateVideoSampleAllocator(16, &alloc));
    IMvxVideoSample* in = nullptr;
    ASSERT_EQ(0u, alloc->GetSample(GetI420Layout(64, 36).size, &in));
    MvxVideoFormat f = {MvxI420, 64, 36, 10.0f, 5};
    in->SetVideoFormat(&f);
    in->SetDataLength(GetI420Layout(64, 36).size);
    CMvxVideoCropper cropper;
    // Only the base is set; Init, which would supply the allocator, is not called. 64x36 is
    // exactly four times 16x9, so there is nothing to cut.
    ASSERT_EQ(MVX_S_OK, cropper.SetCropBase(16, 9));
    IMvxVideoSample* out = nullptr;
    // Passing false here asks for a copy even though the window is the whole picture, and there is
    // nothing to make the new sample with.
    EXPECT_EQ(MVX_E_OUTOFMEMORY, cropper.Crop(false, in, &out));
    EXPECT_EQ(nullptr, out);
    in->Release();
    alloc->Release();
}

TEST(MvxVideoCropperTest, BufferFormCropsIntoItsOwnBuffer)
{
    CMvxVideoCropper cropper;
    cropper.SetCropBase(2, 2);
    // A 4x3 YUY2 picture: the window is 2x2 at x = 1, y = 0.
    std::vector<unsigned char> yuy2(4 * 3 * 2);
    for (size_t i = 0; i < yuy2.size(); ++i)
        yuy2[i] = static_cast<unsigned char>(i);
    // The format goes in with the picture's size and comes back with the window's.
    MvxVideoFormat f = {MvxYUY2, 4, 3, 0.0f, 0};
    unsigned char* out = nullptr;
    unsigned int len = 0;
    // On success out points into a buffer that belongs to the cropper, so the test does not free
    // it and reads it while the cropper is alive.
    ASSERT_EQ(MVX_S_OK, cropper.Crop(yuy2.data(), static_cast<int>(yuy2.size()), f, out, len));
    // A row is 4 * 2 = 8 bytes and x = 1 starts at byte 2, so the window takes bytes 2 to 5 and 10
    // to 13.
    const unsigned char kWindow[] = {2, 3, 4, 5, 10, 11, 12, 13};
    EXPECT_EQ(sizeof(kWindow), len);
    EXPECT_EQ(2u, f.width);
    EXPECT_EQ(2u, f.height);
    EXPECT_EQ(0, memcmp(out, kWindow, sizeof(kWindow)));
    // 400x300 in YUY2 needs 240000 bytes, while the buffer passed in has 24.
    MvxVideoFormat big = {MvxYUY2, 400, 300, 0.0f, 0};
    EXPECT_EQ(MVX_E_INVALIDARG, cropper.Crop(yuy2.data(), static_cast<int>(yuy2.size()), big, out, len));
}

// Odd sizes keep the last chroma row and column: a 3x3 window of a 5x5 I420
// picture takes 2x2 chroma from 3x3 planes.
TEST(MvxVideoCropperTest, OddSizedI420KeepsRoundedUpChroma)
{
    CMvxVideoCropper cropper;
    cropper.SetCropBase(3, 3);
    // 25 luma bytes are followed by two chroma planes of 3x3, as 5 / 2 is rounded up.
    std::vector<unsigned char> pic(25 + 2 * 9);
    for (size_t i = 0; i < pic.size(); ++i)
        pic[i] = static_cast<unsigned char>(i);
    std::vector<unsigned char> want;
    // The window starts at (5 - 3) / 2 = 1 in both directions.
    for (int r = 1; r < 4; ++r)
        for (int c = 1; c < 4; ++c)
            want.push_back(pic[r * 5 + c]);
    // The luma offset 1 halves to 0, so each chroma plane gives its top left 2x2 block with a row
    // step of 3. With 9 luma bytes that makes 17.
    for (int plane = 0; plane < 2; ++plane)
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                want.push_back(pic[25 + plane * 9 + r * 3 + c]);
    MvxVideoFormat f = {MvxI420, 5, 5, 0.0f, 0};
    unsigned char* out = nullptr;
    unsigned int len = 0;
    ASSERT_EQ(MVX_S_OK, cropper.Crop(pic.data(), static_cast<int>(pic.size()), f, out, len));
    EXPECT_EQ(3u, f.width);
    EXPECT_EQ(3u, f.height);
    // Asserted first because len sets how far the next line reads from out.
    ASSERT_EQ(want.size(), len);
    EXPECT_EQ(want, std::vector<unsigned char>(out, out + len));
}

TEST(MvxVideoColorspaceConverterTest, LoadsOnlyForPackedOutputTypes)
{
    CModuleDirScope dir(FakeModuleDir());
    CMvxVideoColorspaceConverter csc;
    IGormVP* vp = nullptr;
    RecordingTraceSink trace;
    EXPECT_FALSE(csc.Init(MvxRGBA32, &vp));
    // The trace names the refused type by its number.
    EXPECT_TRUE(trace.Contains("CMvxVideoColorspaceConverter::Init() invalid argument. unknown videotype 8"));
    EXPECT_FALSE(csc.Init(MvxUnknown, &vp));
    // A refused call leaves the caller's interface pointer alone.
    EXPECT_EQ(nullptr, vp);
    // A good type without a place for the interface is refused as such.
    trace.Clear();
    // The trace was cleared first because the earlier refusals had logged the unknown type
    // message, which must be absent here.
    EXPECT_FALSE(csc.Init(MvxI420, nullptr));
    EXPECT_TRUE(trace.Contains("CMvxVideoColorspaceConverter::Init() invalid argument. ppGormVP is null"));
    EXPECT_FALSE(trace.Contains("unknown videotype"));
    EXPECT_TRUE(csc.Init(MvxI420, &vp));
    EXPECT_NE(nullptr, vp);
    uint32_t w = 0, h = 0, len = 0;
    EXPECT_TRUE(csc.GetInformation(MvxUnknown, 101, 51, w, h, len));
    // 101x51 is rounded down to even sizes, and 100 * 50 * 3 / 2 gives the 7500 bytes.
    EXPECT_EQ(100u, w);
    EXPECT_EQ(50u, h);
    EXPECT_EQ(7500u, len);
    csc.Uninit();
    // Information is available only between Init and Uninit; the second Uninit below checks that
    // repeating it does no harm.
    EXPECT_FALSE(csc.GetInformation(MvxUnknown, 101, 51, w, h, len));
    csc.Uninit();
}

TEST(MvxVideoColorspaceConverterTest, MissingModuleFailsCreation)
{
    // The folder has no module in it, so loading fails. It is declared first and so removed last,
    // after the directory scope has ended.
    const CTestTempFolder folder("mvxcodec_novp");
    // Declared outside the inner block so that the messages can still be read after it.
    RecordingTraceSink trace;
    {
        CModuleDirScope dir(folder.Path() + "/");
        IMvxVideoSampleAllocator* alloc = nullptr;
        ASSERT_EQ(0u, CreateVideoSampleAllocator(16, &alloc));
        IMvxVideoProcessing* proc = nullptr;
        EXPECT_EQ(MVX_E_FAIL, CreateVideoProcessing(MvxRGB24, alloc, &proc));
        // A failed creation must not leave a half-built object with the caller.
        EXPECT_EQ(nullptr, proc);
        alloc->Release();
    }
    EXPECT_TRUE(trace.Contains("CMvxVideoColorspaceConverter::Init() dlopen failed"));
}

}  // namespace

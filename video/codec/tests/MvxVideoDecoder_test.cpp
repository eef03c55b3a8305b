// Decoder front, H.264 SVC decoder adapter and extractor adapter against the
// scripted fake modules: choice of decoder, picture geometry, recovery and
// long-term-reference reports, extraction and size-only reports, and a
// missing module.
#include "video/codec/MvxVideoDecoder.h"

#include "video/codec/MvxEncoder.h"
#include "video/codec/MvxExtractor.h"
#include "video/codec/MvxH264SvcDecoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gormvp/MvxGormVP.h"
#include "testing/TestTempFolder.h"
#include "video/codec/tests/CodecTestUtil.h"

namespace {

// Drives the front, or an adapter made by a test, over the fake modules. Decoder, Vp and Extractor
// reach the scripts that set what a module answers and record what it was asked; m_sink collects
// what comes out.
class MvxVideoDecoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MvxSetModuleDir(FakeModuleDir().c_str());
        ASSERT_EQ(MVX_S_OK, static_cast<int32_t>(CreateVideoSampleAllocator(16, &m_pAlloc)));
        m_pFront = new CMvxVideoDecoder(m_pAlloc);
        // The reference taken here is the fixture's own, and TearDown gives it back.
        m_pFront->AddRef();
    }
    void TearDown() override
    {
        // The result is ignored because many tests have already called Unint and a second call on
        // the front fails. The decoder goes first, then the front, then the allocator that the
        // front was given.
        m_pFront->Unint();
        m_pFront->Release();
        m_pAlloc->Release();
        MvxSetModuleDir(nullptr);
        // Checked after every test of the fixture: a test that leaves a module reference behind
        // fails here, even if its own checks passed.
        EXPECT_EQ(0, g_moduleRefCount);
        EXPECT_EQ(0, g_ExtModuleRefCount);
    }

    // The script is looked up through the group's global pointer at each call, since modules load
    // and unload within a test. Ask for it after Init, and not after the last reference is gone.
    FakeModuleScript* Decoder() { return ScriptOf(g_pDecodeModule); }
    FakeModuleScript* Vp() { return ScriptOf(g_pVPModule); }
    FakeModuleScript* Extractor() { return ScriptOf(g_pExtractorModule); }

    // Hands the front one small unit, a start code and a few bytes. With the fakes the outcome
    // comes from the script and not from these bytes, so the same unit serves for success and
    // failure.
    int32_t Decode(uint32_t ts = 40)
    {
        unsigned char au[] = {0, 0, 0, 1, 0x65, 0x88, 0x80};
        return m_pFront->DecodeFrame(ts, au, sizeof(au));
    }

    IMvxVideoSampleAllocator* m_pAlloc = nullptr;
    CMvxVideoDecoder* m_pFront = nullptr;
    CRecordingDecoderSink m_sink;
};

TEST_F(MvxVideoDecoderTest, FrontChoosesDecoderByOutputAndCodec)
{
    // Stream output selects the extractor and picture output the decoder, whatever the H.264
    // flavour. The module slots show which group was loaded.
    ASSERT_EQ(MVX_S_OK, m_pFront->Init(MvxAVCStream, videoCodecH264SVC, &m_sink));
    ASSERT_NE(nullptr, Extractor());
    EXPECT_EQ(1, Extractor()->liveExtractors);
    EXPECT_EQ(-1, Extractor()->lastTargetDid);
    EXPECT_EQ(MVX_S_OK, m_pFront->Unint());
    // The front let go of its decoder in the first call, so a second one has nothing to end and
    // says so.
    EXPECT_EQ(MVX_E_FAIL, m_pFront->Unint());
    EXPECT_EQ(nullptr, g_pExtractorModule);

    ASSERT_EQ(MVX_S_OK, m_pFront->Init(MvxI420, videoCodecH264AVC, &m_sink));
    ASSERT_NE(nullptr, Decoder());
    EXPECT_EQ(1, Decoder()->liveDecoders);
    EXPECT_EQ(VIDEO_BITSTREAM_AVC, Decoder()->lastBsType);
    // The decode group brings the processing module along, and the adapter takes one interface
    // from it.
    EXPECT_EQ(1, Vp()->liveVps);
    EXPECT_EQ(MVX_S_OK, m_pFront->Unint());
    EXPECT_EQ(nullptr, g_pDecodeModule);

    // Init accepts VP8, yet no decoder stands behind the front: decoding, options and the
    // point-to-point switch all fail. A good result from Init is thus no proof that a unit can be
    // decoded.
    EXPECT_EQ(MVX_S_OK, m_pFront->Init(MvxAVCStream, videoCodecVp8, &m_sink));
    EXPECT_EQ(MVX_E_FAIL, Decode());
    int32_t v = 0;
    EXPECT_EQ(MVX_E_FAIL, m_pFront->GetOption(DECODER_OPTION_DATAFORMAT, &v));
    EXPECT_EQ(MVX_E_FAIL, m_pFront->SetP2Pmode(true));
}

// Made without an allocator the front reports it and neither takes nor gives
// back a reference through null; over the tree's extractor a unit to extract
// is refused for want of a sample.
TEST(MvxVideoDecoderFront, MadeWithoutAnAllocatorReportsIt)
{
    // Listens before the constructor runs, because the constructor writes the line that is looked
    // for.
    RecordingTraceSink trace;
    CMvxVideoDecoder* pFront = new CMvxVideoDecoder(nullptr);
    pFront->AddRef();
    EXPECT_TRUE(trace.Contains("Assert failed: pAlloc"));
    {
        CModuleDirScope modules(RealModuleDir());
        CRecordingDecoderSink sink;
        ASSERT_EQ(MVX_S_OK, pFront->Init(MvxAVCStream, videoCodecH264AVC, &sink));
        unsigned char au[] = {0, 0, 0, 1, 0x65, 0x88, 0x80};
        // Init gets by without an allocator; it is first needed when the extracted unit has to be
        // put into a sample.
        EXPECT_EQ(MVX_E_OUTOFMEMORY, pFront->DecodeFrame(40, au, sizeof(au)));
        EXPECT_TRUE(trace.Contains("(m_pAlloc)"));
        EXPECT_TRUE(sink.pictures.empty());
        // Called inside the block, while the sink and the module folder are still in place.
        EXPECT_EQ(MVX_S_OK, pFront->Unint());
    }
    EXPECT_EQ(0u, pFront->Release());
}

TEST_F(MvxVideoDecoderTest, QueryInterfaceAnswersDecoderAndRoot)
{
    void* p = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK), m_pFront->QueryInterface(MVXIID_IMvxDecoder, &p));
    // Each answered query adds a reference, which is released through the pointer received. The
    // comparison uses a cast because a base class may lie at another address than the object
    // itself.
    EXPECT_EQ(static_cast<IMvxDecoder*>(m_pFront), p);
    static_cast<IMvxDecoder*>(p)->Release();
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK), m_pFront->QueryInterface(KBIID_IKbUnknown, &p));
    // The route through CKbUnknown names which root is meant: the class must hand out that one as
    // its identity.
    EXPECT_EQ(static_cast<IKbUnknown*>(static_cast<CKbUnknown*>(m_pFront)), p);
    static_cast<IKbUnknown*>(p)->Release();
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_NOINTERFACE), m_pFront->QueryInterface(MVXIID_IMvxEncoder, &p));
}

TEST_F(MvxVideoDecoderTest, PictureGeometryByOutputType)
{
    struct Case
    {
        const char* name;
        MvxVideoType type;
        int width, height;
        // Bytes expected in the sample. I420 rounds chroma sides up: 641 x 361 has planes of 321 x
        // 181, in all 347603. RGB24 rows are padded to a multiple of 4: 101 * 3 = 303 becomes 304.
        // YUY2 stores pixels in pairs, so 99 counts as 100 and a row takes 200.
        uint32_t size;
        int32_t result;
    } const kCases[] = {
        {"I420 VGA", MvxI420, 640, 480, 460800, MVX_S_OK},
        {"I420 odd", MvxI420, 641, 361, 641 * 361 + 2 * 321 * 181, MVX_S_OK},
        {"RGB24 VGA", MvxRGB24, 640, 480, 921600, MVX_S_OK},
        {"RGB24 odd rows padded", MvxRGB24, 101, 3, 304 * 3, MVX_S_OK},
        {"YUY2", MvxYUY2, 99, 4, 200 * 4, MVX_S_OK},
        {"RGBA has no conversion", MvxRGBA32, 64, 64, 0, MVX_E_FAIL},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingTraceSink trace;
        m_sink.pictures.clear();
        // RGBA passes Init as well; the lack of a conversion shows when the first picture arrives.
        ASSERT_EQ(MVX_S_OK, m_pFront->Init(c.type, videoCodecH264SVC, &m_sink));
        // The script exists once Init has loaded the module, so the size is set afterwards and
        // before the unit.
        Decoder()->width = c.width;
        Decoder()->height = c.height;
        EXPECT_EQ(c.result, Decode(1234));
        if (c.result == MVX_S_OK) {
            ASSERT_EQ(1u, m_sink.pictures.size());
            const DecodedPicture& pic = m_sink.pictures[0];
            EXPECT_EQ(GetColorSpace(c.type), pic.colorSpace);
            EXPECT_EQ(1234u, pic.timeStamp);
            EXPECT_EQ(c.width, pic.width);
            EXPECT_EQ(c.height, pic.height);
            EXPECT_EQ(c.size, pic.data.size());
            // The processing module is used even when the output is I420 like the source, so the
            // destination format is recorded for each type that works.
            EXPECT_EQ(GetColorSpace(c.type), Vp()->lastDstFormat);
            EXPECT_EQ(vVideoFormat_I420, Vp()->lastSrcFormat);
        } else {
            EXPECT_TRUE(m_sink.pictures.empty());
            EXPECT_TRUE(trace.Contains("unknown colorspace type! m_iColorSpace = 2"));
        }
        // The front refuses an Init while it holds a decoder, so each case ends with Unint. That
        // also unloads the fakes.
        m_pFront->Unint();
    }
}

TEST_F(MvxVideoDecoderTest, OddSizedI420IsCopiedWithRoundedUpChroma)
{
    ASSERT_EQ(MVX_S_OK, m_pFront->Init(MvxI420, videoCodecH264AVC, &m_sink));
    // A 5 x 3 picture needs chroma planes of 3 x 2, which makes 15 + 6 + 6 = 27 bytes without row
    // padding. Both sides are odd so that rounding down would lose a column and a row.
    Decoder()->width = 5;
    Decoder()->height = 3;
    ASSERT_EQ(MVX_S_OK, Decode());
    ASSERT_EQ(1u, m_sink.pictures.size());
    // The fake's planes: Y = x + 3y, U = 100 + x + y, V = 200 - x - y.
    const std::vector<unsigned char> kExpected = {0, 1, 2,   3,   4,   3,   4,   5,   6,   7,   6,  7,
                                                  8, 9, 10,  100, 101, 102, 101, 102, 103, 200, 199, 198,
                                                  199, 198, 197};
    EXPECT_EQ(kExpected, m_sink.pictures[0].data);
}

TEST_F(MvxVideoDecoderTest, UnknownOutputTypesAndArguments)
{
    EXPECT_EQ(MVX_E_NOTIMPL, m_pFront->Init(MvxYV12, videoCodecH264SVC, &m_sink));
    // Ends whatever the failed Init left in the front, so that the next one can start.
    m_pFront->Unint();
    ASSERT_EQ(MVX_S_OK, m_pFront->Init(MvxI420, videoCodecH264SVC, &m_sink));
    unsigned char au[] = {0, 0, 0, 1};
    // A unit with a pointer but no length is an error, while no pointer and no length is the
    // accepted request for a held picture below.
    EXPECT_EQ(MVX_E_INVALIDARG, m_pFront->DecodeFrame(0, au, 0));
    EXPECT_EQ(MVX_E_INVALIDARG, m_pFront->SetOption(DECODER_OPTION_MODE, nullptr));
    // A null source only asks for a held picture.
    Decoder()->width = 16;
    Decoder()->height = 16;
    EXPECT_EQ(MVX_S_OK, m_pFront->DecodeFrame(7, nullptr, 0));
    EXPECT_EQ(1u, m_sink.pictures.size());
    EXPECT_EQ(MVX_S_OK, Decode());
    EXPECT_EQ(2u, m_sink.pictures.size());
}

TEST_F(MvxVideoDecoderTest, RetriedInitHoldsOneGroupReference)
{
    CMvxH264SvcDecoder* dec = new CMvxH264SvcDecoder(m_pAlloc);
    dec->AddRef();
    EXPECT_EQ(MVX_E_NOTIMPL, dec->Init(MvxYV12, videoCodecH264SVC, &m_sink));
    EXPECT_EQ(MVX_S_OK, dec->Init(MvxI420, videoCodecH264SVC, &m_sink));
    // One reference, although Init ran twice on this adapter: the refused output type must not
    // leave a second one that no Unint would give back.
    EXPECT_EQ(1, g_moduleRefCount);
    EXPECT_EQ(1, Decoder()->liveDecoders);
    EXPECT_EQ(MVX_S_OK, dec->Unint());
    EXPECT_EQ(0, g_moduleRefCount);
    dec->Unint(); // a second teardown gives nothing back twice
    EXPECT_EQ(0, g_moduleRefCount);
    dec->Release();
}

// An outside decoder that did not start is not counted as started: nothing
// is decoded through it, and the next Init starts it again.
// A start that reports a failure still leaves the adapter initialised, with
// its processing interface taken: Init returns the start's result once, and
// a later Init does not start the decoder again.
TEST_F(MvxVideoDecoderTest, FailedStartStillCountsAsInitialised)
{
    ASSERT_EQ(0, InitDecodeModule()); // keeps the fake loaded so it can be scripted first
    Decoder()->initResult = dsInitialOptExpected;
    // Counted relative to the start, because the group is already loaded when the adapter arrives.
    const int32_t vps = Vp()->liveVps;
    CMvxH264SvcDecoder* dec = new CMvxH264SvcDecoder(m_pAlloc);
    dec->AddRef();
    EXPECT_EQ(dsInitialOptExpected, dec->Init(MvxI420, videoCodecH264SVC, &m_sink));
    EXPECT_EQ(1, Decoder()->liveDecoders);
    EXPECT_EQ(vps + 1, Vp()->liveVps);
    // A marker that no start would write. The fake records the stream type when a decoder is
    // started, so a second start would replace the -7.
    Decoder()->lastBsType = -7;
    EXPECT_EQ(MVX_S_OK, dec->Init(MvxI420, videoCodecH264SVC, &m_sink));
    EXPECT_EQ(-7, Decoder()->lastBsType) << "the decoder was started again";

    Decoder()->initResult = 0;
    Decoder()->width = 16;
    Decoder()->height = 16;
    unsigned char au[] = {0, 0, 0, 1, 0x65, 0x88, 0x80};
    EXPECT_EQ(MVX_S_OK, dec->DecodeFrame(40, au, sizeof(au)));
    EXPECT_EQ(1u, m_sink.pictures.size());
    EXPECT_EQ(MVX_S_OK, dec->Unint());
    // Can still be read after Unint because the test holds its own reference to the group. The
    // UninitDecodeModule at the end gives that up, which the count check in TearDown relies on.
    EXPECT_EQ(0, Decoder()->liveDecoders);
    EXPECT_EQ(vps, Vp()->liveVps);
    dec->Release();
    UninitDecodeModule();
}

// A picture the decoder reports with a side outside 1..16384 is refused
// before any size is computed from it.
TEST_F(MvxVideoDecoderTest, PicturesOfImpossibleSizesAreRefused)
{
    struct Case
    {
        // Each side exceeds the limit by one while the other is small, so width and height are
        // shown to be checked separately.
        int32_t width, height;
    } const kCases[] = {{16385, 16}, {16, 16385}};
    ASSERT_EQ(0, InitDecodeModule());
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        RecordingTraceSink trace;
        CMvxH264SvcDecoder* dec = new CMvxH264SvcDecoder(m_pAlloc);
        dec->AddRef();
        // The group stays loaded across the cases, and so does its script; the start result is
        // therefore set each time.
        Decoder()->initResult = 0;
        ASSERT_EQ(MVX_S_OK, dec->Init(MvxI420, videoCodecH264SVC, &m_sink));
        Decoder()->width = c.width;
        Decoder()->height = c.height;
        unsigned char au[] = {0, 0, 0, 1, 0x65, 0x88, 0x80};
        EXPECT_EQ(MVX_E_FAIL, dec->DecodeFrame(40, au, sizeof(au)));
        EXPECT_TRUE(trace.Contains("bad picture from decoder"));
        EXPECT_TRUE(m_sink.pictures.empty());
        // There is no Unint before this: the last Release has to end the decoder and give back its
        // module reference, or TearDown would find the group still in use.
        dec->Release();
    }
    UninitDecodeModule();
}

TEST_F(MvxVideoDecoderTest, RecoveryDecisions)
{
    struct Case
    {
        const char* name;
        MvxVideoCodecType codec;
        bool p2p;
        // The decoder is called twice per unit, with the data and then without, to fetch the
        // picture. The fields first and second script those two results, and temporalId is the
        // layer the decoder reports.
        int32_t first, second, temporalId;
        int keyFrameLost;
        size_t ltrRequests;
        // A failed unit is reported as failed even when no recovery is asked for, as for a loss in
        // layer 2. For AVC the layer and the point-to-point mode make no difference; for SVC they
        // choose between a key frame, a long-term reference and nothing.
        int32_t result;
    } const kCases[] = {
        {"AVC any failure", videoCodecH264AVC, true, dsBitstreamError, 0, 3, 1, 0, MVX_E_FAIL},
        {"AVC flush failure", videoCodecH264AVC, false, 0, dsRefLost, 3, 1, 0, MVX_E_FAIL},
        {"SVC base layer loss", videoCodecH264SVC, false, dsRefLost, 0, 0, 1, 0, MVX_E_FAIL},
        {"SVC high layer loss ignored", videoCodecH264SVC, false, dsRefLost, 0, 2, 0, 0, MVX_E_FAIL},
        {"SVC ref lost in layer 1", videoCodecH264SVC, false, dsRefLost, 0, 1, 1, 0, MVX_E_FAIL},
        {"SVC no parameter sets", videoCodecH264SVC, false, dsNoParamSets, 0, 3, 1, 0, MVX_E_FAIL},
        {"SVC p2p base layer loss asks LTR", videoCodecH264SVC, true, dsRefLost, 0, 0, 0, 1, MVX_E_FAIL},
        {"SVC p2p no parameter sets", videoCodecH264SVC, true, dsNoParamSets, 0, 0, 1, 0, MVX_E_FAIL},
        {"SVC success", videoCodecH264SVC, true, 0, 0, 0, 0, 0, MVX_S_OK},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CRecordingDecoderSink sink;
        ASSERT_EQ(MVX_S_OK, m_pFront->Init(MvxI420, c.codec, &sink));
        // Set after Init, since the front passes the mode to the decoder it holds and fails
        // without one.
        m_pFront->SetP2Pmode(c.p2p);
        FakeModuleScript* s = Decoder();
        s->firstResult = c.first;
        s->secondResult = c.second;
        s->temporalId = c.temporalId;
        s->frameNum = 9;
        s->idrPicId = 3;
        EXPECT_EQ(c.result, Decode());
        EXPECT_EQ(c.keyFrameLost, sink.keyFrameLost);
        // Stops the case on a wrong number, so that element 0 is not read from an empty list.
        ASSERT_EQ(c.ltrRequests, sink.ltrRequests.size());
        if (c.ltrRequests) {
            // Type 1, IDR 3, last correct -1 (none seen yet), current 9; big-endian words.
            const std::vector<unsigned char> kRequest = {0, 0, 0, 1, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 9};
            EXPECT_EQ(kRequest, sink.ltrRequests[0]);
        }
        m_pFront->Unint();
    }
}

// In point-to-point mode a good base-layer picture updates the last correct
// frame of the next recovery request; a decoder that does not fill the frame
// number leaves none (-1), not the IDR picture id it gave just before.
TEST_F(MvxVideoDecoderTest, LastCorrectFrameOfTheRecoveryRequest)
{
    struct Case
    {
        const char* name;
        int32_t frameNum;
        unsigned char lastCorrect[4];
    } const kCases[] = {
        {"frame number given", 7, {0, 0, 0, 7}},
        {"frame number left unfilled", -1, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CRecordingDecoderSink sink;
        ASSERT_EQ(MVX_S_OK, m_pFront->Init(MvxI420, videoCodecH264SVC, &sink));
        m_pFront->SetP2Pmode(true);
        FakeModuleScript* s = Decoder();
        // The picture is in the base layer, which is what lets a good one count as last correct
        // and a lost one raise the request.
        s->temporalId = 0;
        s->idrPicId = 3;
        s->frameNum = c.frameNum;
        s->firstResult = 0;
        EXPECT_EQ(MVX_S_OK, Decode());
        // The same script now reports a loss. For the first case the good picture had frame number
        // 7, so the request must carry 7 as its last correct frame.
        s->firstResult = dsRefLost;
        EXPECT_EQ(MVX_E_FAIL, Decode());
        ASSERT_EQ(1u, sink.ltrRequests.size());
        const std::vector<unsigned char>& request = sink.ltrRequests[0];
        ASSERT_EQ(16u, request.size());
        // The request is four words of four bytes: type, IDR picture id, last correct frame,
        // current frame. Bytes 8 to 11 are the third word.
        EXPECT_EQ(std::vector<unsigned char>(c.lastCorrect, c.lastCorrect + 4),
                  std::vector<unsigned char>(request.begin() + 8, request.begin() + 12));
        s->firstResult = 0;
        s->temporalId = -1;
        // Unloads the module, so s must not be used after this line.
        m_pFront->Unint();
    }
}

// Without data the outside decoder is only asked for held pictures, with
// length 0 whatever length the caller gave.
TEST_F(MvxVideoDecoderTest, NoDataReachesTheDecoderAsLengthZero)
{
    ASSERT_EQ(MVX_S_OK, m_pFront->Init(MvxI420, videoCodecH264SVC, &m_sink));
    Decoder()->maxNullSrcLen = 0;
    // The 100 is a false length: were it passed on, the fake would record 100 as the largest
    // length seen with a null source.
    EXPECT_EQ(MVX_S_OK, m_pFront->DecodeFrame(40, nullptr, 100));
    EXPECT_EQ(0, Decoder()->maxNullSrcLen);
}

TEST_F(MvxVideoDecoderTest, LongTermReferenceMarkIsReportedAfterFlush)
{
    ASSERT_EQ(MVX_S_OK, m_pFront->Init(MvxI420, videoCodecH264AVC, &m_sink));
    Decoder()->ltrMarking = 1;
    Decoder()->idrPicId = 2;
    Decoder()->ltrMarkedFrameNum = 5;
    EXPECT_EQ(MVX_S_OK, Decode());
    ASSERT_EQ(1u, m_sink.ltrMarks.size());
    // Three words, high byte first: type 4, IDR picture id 2, marked frame 5.
    const std::vector<unsigned char> kMark = {0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 5};
    EXPECT_EQ(kMark, m_sink.ltrMarks[0]);
    // A failed unit gives no mark report.
    Decoder()->firstResult = dsBitstreamError;
    // The marking is still scripted, so the failure alone holds the report back.
    EXPECT_EQ(MVX_E_FAIL, Decode());
    EXPECT_EQ(1u, m_sink.ltrMarks.size());
}

// A unit decoded with errors still gives its concealed picture, at once and
// with its own time, so that no picture is left for a later unit to take;
// the failure is reported once.
TEST_F(MvxVideoDecoderTest, FailedUnitHandsOutItsConcealedPictureWithItsOwnTime)
{
    ASSERT_EQ(MVX_S_OK, m_pFront->Init(MvxI420, videoCodecH264AVC, &m_sink));
    Decoder()->width = 32;
    Decoder()->height = 16;
    Decoder()->firstResult = dsRefLost;
    // Taken as a base so that the next check counts the calls for this unit: 2, the data and then
    // the fetch, even though the first one failed.
    const int32_t calls = Decoder()->decodeCalls;
    EXPECT_EQ(MVX_E_FAIL, Decode(700));
    EXPECT_EQ(calls + 2, Decoder()->decodeCalls);
    EXPECT_EQ(1, m_sink.keyFrameLost);
    ASSERT_EQ(1u, m_sink.pictures.size());
    EXPECT_EQ(700u, m_sink.pictures[0].timeStamp);

    Decoder()->firstResult = 0;
    EXPECT_EQ(MVX_S_OK, Decode(740));
    ASSERT_EQ(2u, m_sink.pictures.size());
    EXPECT_EQ(740u, m_sink.pictures[1].timeStamp);
    // Still 1: the good unit neither repeats nor adds a report.
    EXPECT_EQ(1, m_sink.keyFrameLost);
}

TEST_F(MvxVideoDecoderTest, ExtractorDeliversExtractedUnitsAndSizes)
{
    ASSERT_EQ(MVX_S_OK, m_pFront->Init(MvxAVCStream, videoCodecH264SVC, &m_sink));
    // The fake keeps the first 5 of the 11 bytes, and exactly those must reach the sink.
    Extractor()->extractKeep = 5;
    unsigned char au[] = {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x14};
    EXPECT_EQ(MVX_S_OK, m_pFront->DecodeFrame(80, au, sizeof(au)));
    ASSERT_EQ(1u, m_sink.pictures.size());
    EXPECT_EQ(videoFormatAVC, m_sink.pictures[0].colorSpace);
    // The extracted unit is not a decoded picture, so it is delivered with no size and with the
    // stream type as its format.
    EXPECT_EQ(0, m_sink.pictures[0].width);
    EXPECT_EQ(MvxAVCStream, m_sink.pictures[0].sampleType);
    EXPECT_EQ(std::vector<unsigned char>(au, au + 5), m_sink.pictures[0].data);

    // A module that claims more than it was given is not trusted.
    Extractor()->extractKeep = sizeof(au) + 1;
    EXPECT_EQ(MVX_E_FAIL, m_pFront->DecodeFrame(80, au, sizeof(au)));
    EXPECT_EQ(1u, m_sink.pictures.size());

    Extractor()->extractKeep = -1;
    int32_t unused = 0;
    EXPECT_EQ(MVX_S_OK, m_pFront->SetOption(DECODER_OPTION_MODE, &unused));
    EXPECT_EQ(MVX_S_OK, m_pFront->DecodeFrame(80, au, sizeof(au)));
    EXPECT_EQ(2u, m_sink.pictures.size());

    // From here on the extractor reports picture sizes instead of units. The report at the end has
    // 352 x 288 and the unit's time, but no data.
    EXPECT_EQ(MVX_S_OK, m_pFront->SetOption(DECODER_OPTION_FRAME_NUM, &unused));
    EXPECT_EQ(MVX_S_OK, m_pFront->DecodeFrame(120, au, sizeof(au)));
    EXPECT_EQ(2u, m_sink.pictures.size()); // size 0 x 0: no report
    Extractor()->pictureWidth = 352;
    Extractor()->pictureHeight = 288;
    EXPECT_EQ(MVX_S_OK, m_pFront->DecodeFrame(160, au, sizeof(au)));
    ASSERT_EQ(3u, m_sink.pictures.size());
    EXPECT_EQ(352, m_sink.pictures[2].width);
    EXPECT_EQ(288, m_sink.pictures[2].height);
    EXPECT_EQ(160u, m_sink.pictures[2].timeStamp);
    EXPECT_TRUE(m_sink.pictures[2].data.empty());
}

// A second Init keeps the decoder held; each extractor gives back only the
// module reference it holds; bad unit arguments never reach the module.
TEST_F(MvxVideoDecoderTest, ExtractorReferencesAndUnitArguments)
{
    ASSERT_EQ(MVX_S_OK, m_pFront->Init(MvxAVCStream, videoCodecH264SVC, &m_sink));
    // The refusal must leave the first extractor alone, so one live extractor and one reference
    // remain.
    EXPECT_EQ(MVX_E_FAIL, m_pFront->Init(MvxAVCStream, videoCodecH264SVC, &m_sink));
    EXPECT_EQ(1, Extractor()->liveExtractors);
    EXPECT_EQ(1, g_ExtModuleRefCount);

    // A second extractor beside the front's shares the loaded module and raises the count to 2.
    // Its repeated Unint is answered with MVX_S_OK but must not take the front's reference, which
    // would unload a module still in use.
    CMvxExtractor* other = new CMvxExtractor(m_pAlloc);
    other->AddRef();
    ASSERT_EQ(MVX_S_OK, other->Init(MvxAVCStream, videoCodecH264SVC, &m_sink));
    EXPECT_EQ(2, g_ExtModuleRefCount);
    EXPECT_EQ(MVX_S_OK, other->Unint());
    EXPECT_EQ(MVX_S_OK, other->Unint());
    other->Release();
    EXPECT_EQ(1, g_ExtModuleRefCount);

    unsigned char au[] = {0, 0, 0, 1, 0x67, 0x42};
    Extractor()->extractKeep = 4;
    const struct
    {
        const char* name;
        unsigned char* src;
        int len;
        int32_t rv;
    } kUnits[] = {
        {"null unit", nullptr, 6, MVX_S_OK},
        {"length 0", au, 0, MVX_E_INVALIDARG},
        {"negative length", au, -1, MVX_E_INVALIDARG},
        {"the unit", au, 6, MVX_S_OK},
    };
    for (const auto& c : kUnits) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rv, m_pFront->DecodeFrame(40, c.src, c.len));
    }
    // Of the four calls just the last gives a picture; a unit from the others would raise the
    // number.
    EXPECT_EQ(1u, m_sink.pictures.size());
}

TEST_F(MvxVideoDecoderTest, MissingModulesFailWithClearLine)
{
    const CTestTempFolder folder("mvxcodec_nomod");
    MvxSetModuleDir((folder.Path() + "/").c_str());
    {
        RecordingTraceSink trace;
        // Loading the group does not fail by itself; Init stops when the creating entry cannot be
        // found, and the traced line names that pointer.
        EXPECT_EQ(MVX_E_FAIL, m_pFront->Init(MvxI420, videoCodecH264SVC, &m_sink));
        EXPECT_TRUE(trace.Contains("Assert failed: (spfuncCreate)"));
        EXPECT_FALSE(trace.Contains("not found in"));
        // The front still holds the adapter whose start failed, so the call reaches it and is
        // answered with MVX_E_POINTER. Unint then has something to end and succeeds.
        EXPECT_EQ(MVX_E_POINTER, Decode());
        EXPECT_EQ(MVX_S_OK, m_pFront->Unint());
        EXPECT_EQ(MVX_E_FAIL, m_pFront->Init(MvxAVCStream, videoCodecH264SVC, &m_sink));
        EXPECT_TRUE(trace.Contains("Assert failed: (m_lpCreateExtractor)"));
        EXPECT_FALSE(trace.Contains("not found in"));
        // Unlike the decoder, the extractor answers MVX_S_OK without its module and delivers
        // nothing. The failed Init and the empty sink are the signs to go by here.
        EXPECT_EQ(MVX_S_OK, Decode());
        EXPECT_TRUE(m_sink.pictures.empty());
    }
}

}  // namespace

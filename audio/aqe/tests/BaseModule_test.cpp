// The module base: links, hooks, the report sink, block measures, the
// sample-type change, resampling and passing blocks on.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/aqe/tests/AqeModuleTestTools.h"
#include "testing/CmAllocationCounter.h"

namespace {

using namespace aqemod;

// Drives a bare processing module with hand-made blocks and checks result codes, read and write
// positions, format fields and samples after each call. The class only makes the base's input
// entry points public, so what is measured is the base's own behaviour. Blocks are converted in
// place or resampled from a source to a destination, and reach linked modules only between Start
// and Stop. A module keeps its resampler and that resampler's history from call to call, so tests
// that compare samples take care which module a block goes through.
class CPlainModule : public CBaseModule
{
public:
    using CBaseModule::OnInputData;
};

TEST(BaseModuleTest, LengthsOtherThanTenTwentyThirtyAreRefused)
{
    Held<CPlainModule> m;
    // 480 samples are 30 ms at 16 kHz, enough for the longest accepted length, so the refusals
    // below come from the length value and not from a shortage of data.
    BlockPtr b = Block16(16000, std::vector<int16_t>(480, 1));
    for (int len : {15, 40, 0, -10, 5}) {
        SCOPED_TRACE(len);
        EXPECT_EQ(m->OnInputData(b.Get(), len), 20003);
        // In the two-block form one bad length is enough for a refusal, whichever of the two
        // blocks it belongs to.
        EXPECT_EQ(m->OnInputData(b.Get(), len, b.Get(), 10), 20003);
        EXPECT_EQ(m->OnInputData(b.Get(), 10, b.Get(), len), 20003);
        // The two conversions return the error code in the same unsigned value as a count, so a
        // caller has to tell 20003 apart from a real length.
        EXPECT_EQ(m->ChangeMsLenToSamples(b.Get(), len), 20003u);
        EXPECT_EQ(m->ChangeMsLenToBytes(b.Get(), len), 20003u);
        EXPECT_EQ(m->ResampleEx(b.Get(), b.Get(), len), 20003);
        EXPECT_EQ(m->SendToNext(b.Get(), len), 20003);
    }
    for (int len : {10, 20, 30}) {
        EXPECT_EQ(m->OnInputData(b.Get(), len), 0);
        // 16 samples of 2 bytes make 32 bytes per millisecond: 20 ms gives 640.
        EXPECT_EQ(m->ChangeMsLenToBytes(b.Get(), len), (DWORD)len * 32);
    }
    EXPECT_EQ(m->OnInputData(nullptr, 10), 20002);
    // Null is looked for ahead of the length: 15 alone would give 20003, but with a null block in
    // either place the answer is 20002.
    EXPECT_EQ(m->OnInputData(nullptr, 15, b.Get(), 10), 20002);
    EXPECT_EQ(m->OnInputData(b.Get(), 15, nullptr, 10), 20002);
}

TEST(BaseModuleTest, LinksAreMadeOnceAndTakenDownOnlyWhileStopped)
{
    Held<CPlainModule> m, a, b, c;
    EXPECT_EQ(m->Connect(a.Get()), 0);
    EXPECT_EQ(m->Connect(b.Get()), 20001);
    EXPECT_EQ(m->Connect(b.Get(), c.Get()), 20001);
    // One reference belongs to the holder and one to the link. The refused calls above did not add
    // another.
    EXPECT_EQ(a->GetReference(), 2u);
    // Only the module that is actually linked can be named here. The right module is refused as
    // well while the module is running, and accepted after Stop.
    EXPECT_EQ(m->UnConnect(b.Get()), 20001);
    m->Start();
    EXPECT_EQ(m->UnConnect(a.Get()), 20001);
    m->Stop();
    EXPECT_EQ(m->UnConnect(a.Get()), 0);
    EXPECT_EQ(a->GetReference(), 1u);
    EXPECT_EQ(m->Connect(b.Get(), c.Get()), 0);
    // The order of the pair counts: b and c are both linked, but swapped they do not match their
    // places.
    EXPECT_EQ(m->UnConnect(c.Get(), b.Get()), 20001);
    EXPECT_EQ(m->UnConnect(b.Get(), c.Get()), 0);
    EXPECT_EQ(m->Connect(nullptr), 20002);

    EXPECT_EQ(m->ConnectBuffer(a.Get(), b.Get()), 0);
    EXPECT_EQ(m->ConnectBuffer(a.Get(), b.Get()), 20001);
    EXPECT_EQ(m->UnConnectBuffer(b.Get(), a.Get()), 20001);
    EXPECT_EQ(m->UnConnectBuffer(a.Get(), b.Get()), 0);

    EXPECT_EQ(m->ConnectSingleBuffer(nullptr), 20002);
    EXPECT_EQ(m->ConnectSingleBuffer(a.Get()), 0);
    // Unlike the other links, this one is replaced without a refusal. The link to a is released,
    // which brings its count back to 1, and from then on only b can be unlinked.
    EXPECT_EQ(m->ConnectSingleBuffer(b.Get()), 0);
    EXPECT_EQ(a->GetReference(), 1u);
    EXPECT_EQ(m->UnConnectSingleBuffer(a.Get()), 20001);
    EXPECT_EQ(m->UnConnectSingleBuffer(b.Get()), 0);
}

TEST(BaseModuleTest, HooksAndCollectorReplaceRefuseAndRemoveByTheRules)
{
    Held<CPlainModule> m;
    CRecordingHook h1, h2;
    // Setting a hook accepts only sides 0 and 1, so 2 is refused here, although removal takes it.
    EXPECT_EQ(m->SetTrvMediaProc(&h1, 2), 20001);
    EXPECT_EQ(m->SetTrvMediaProc(nullptr, 1), 20002);
    EXPECT_EQ(m->RmvTrvMediaProc(&h1, 0), 0);  // empty side
    EXPECT_EQ(m->SetTrvMediaProc(&h1, 0), 0);
    EXPECT_EQ(m->RmvTrvMediaProc(&h2, 2), 20001);  // any other value names the output side
    EXPECT_EQ(m->RmvTrvMediaProc(&h1, 2), 0);
    EXPECT_EQ(m->SetTrvMediaProc(&h1, 1), 0);
    EXPECT_EQ(m->RmvTrvMediaProcAll(), 0);
    // h2 was never set, so 0 here means that side 1 is empty. Had h1 still been there, the
    // mismatch would have given 20001, as it does for the other side above.
    EXPECT_EQ(m->RmvTrvMediaProc(&h2, 1), 0);

    CFakeCollector c1, c2;
    EXPECT_EQ(m->SetInfoCollect(nullptr), 20002);
    EXPECT_EQ(m->RmvInfoCollect(&c1), 0);
    EXPECT_EQ(m->SetInfoCollect(&c1), 0);
    // A second collector is refused, not swapped in: the first has to be removed by its own
    // address before another can be set.
    EXPECT_EQ(m->SetInfoCollect(&c2), 20001);
    EXPECT_EQ(m->RmvInfoCollect(&c2), 20001);
    EXPECT_EQ(m->RmvInfoCollect(&c1), 0);
}

TEST(BaseModuleTest, HookSeesTheChannelAndLengthAndNeedsEnoughData)
{
    Held<CPlainModule> m;
    CRecordingHook hook;
    hook.m_zero = true;
    m->SetChannelID(7);
    // 160 samples at 16 kHz are 10 ms, or 320 bytes. A 20 ms call needs 640, so it is refused
    // before the hook is called, and the 10 ms call passes on exactly 320.
    BlockPtr b = Block16(16000, std::vector<int16_t>(160, 100));
    EXPECT_EQ(m->OutputProcessData(&hook, b.Get(), 20), 20046);
    EXPECT_TRUE(hook.m_lengths.empty());
    EXPECT_EQ(m->OutputProcessData(&hook, b.Get(), 10), 0);
    EXPECT_EQ(hook.m_channels, std::vector<int>{7});
    EXPECT_EQ(hook.m_lengths, std::vector<int>{320});
    // The hook cleared the memory it was given, and the block itself now reads zero, so hooks work
    // on the block's own samples and not on a copy.
    EXPECT_EQ(Shorts(b.Get()), std::vector<int16_t>(160, 0));
    EXPECT_EQ(m->OutputProcessData(nullptr, b.Get(), 10), 20002);
}

TEST(BaseModuleTest, BlockMeasures)
{
    Held<CPlainModule> m;
    BlockPtr b = Block16(16000, std::vector<int16_t>(160));
    EXPECT_EQ(m->GetMeidiaBlockTime(b.Get()), 10u);
    b->AdvanceReadPtr(2);
    // 159 samples remain, which is 9.9375 ms, and the fraction is dropped.
    EXPECT_EQ(m->GetMeidiaBlockTime(b.Get()), 9u);
    // A rate of 0 must give a time of 0, since the measure would otherwise divide by it.
    b->GetWaveFormat()->nSamplesPerSec = 0;
    EXPECT_EQ(m->GetMeidiaBlockTime(b.Get()), 0u);
    // Null is handled differently by the two measures: the rate falls back to 48000, while the
    // time returns the error code in place of a duration.
    EXPECT_EQ(m->GetSampRate(nullptr), 48000u);
    EXPECT_EQ(m->GetMeidiaBlockTime(nullptr), 20002u);
    EXPECT_EQ(m->GetSupportSampRate(), AE_SAMPLE_RATE_16K);
}

TEST(BaseModuleTest, TypeChangeValuesAndRoundTrip)
{
    Held<CPlainModule> m;
    BlockPtr b = Block16(16000, {100, -3, 0, 32767, -32768, 7});
    // Two samples are marked as read before the change, to check that the conversion covers the
    // whole block and not just its unread part.
    b->AdvanceReadPtr(4);
    EXPECT_EQ(m->ChangeDataType(b.Get(), AE_SHORT_16_TYPE), 0);
    // Each sample gains 0.5 and doubles in width, so the read position goes from byte 4 to byte 8
    // and still stands at the third sample. Rate fields derived from the width have to follow:
    // 16000 * 4 is 64000 bytes per second.
    ASSERT_EQ(m->ChangeDataType(b.Get(), AE_FLOAT_32_TYPE), 0);
    EXPECT_EQ(b->GetWaveFormat()->nBlockAlign, 4);
    EXPECT_EQ(b->GetWaveFormat()->wBitsPerSample, 32);
    EXPECT_EQ(b->GetWaveFormat()->nAvgBytesPerSec, 64000u);
    EXPECT_EQ(b->GetProperty()->dataType, AE_FLOAT_32_TYPE);
    EXPECT_EQ(b->GetLeftLength(), 16u);
    EXPECT_EQ(b->GetReadPtr() - b->GetBeginePtr(), 8);
    EXPECT_EQ(Floats(b.Get()), (std::vector<float>{0.5f, 32767.5f, -32767.5f, 7.5f}));
    // Stepping back reaches the samples read earlier. Had they stayed 16-bit, these 8 bytes would
    // not hold 100.5 and -2.5.
    b->BackwardReadPtr(8);
    EXPECT_EQ(Floats(b.Get())[0], 100.5f);
    EXPECT_EQ(Floats(b.Get())[1], -2.5f);
    b->AdvanceReadPtr(8);

    // The way back halves the positions again but is not exact for negative samples: -32768 became
    // -32767.5 and returns as -32767, whereas 7 became 7.5 and returns as 7.
    ASSERT_EQ(m->ChangeDataType(b.Get(), AE_SHORT_16_TYPE), 0);
    EXPECT_EQ(b->GetReadPtr() - b->GetBeginePtr(), 4);
    EXPECT_EQ(b->GetLeftLength(), 8u);
    EXPECT_EQ(b->GetWaveFormat()->nBlockAlign, 2);
    EXPECT_EQ(b->GetWaveFormat()->wBitsPerSample, 16);
    EXPECT_EQ(b->GetWaveFormat()->nAvgBytesPerSec, 32000u);
    EXPECT_EQ(b->GetWaveFormat()->nSamplesPerSec, 16000u);
    // 32767.5 clamps, -32767.5 truncates toward zero.
    EXPECT_EQ(Shorts(b.Get()), (std::vector<int16_t>{0, 32767, -32767, 7}));
}

TEST(BaseModuleTest, FloatToShortClampsAndTruncates)
{
    Held<CPlainModule> m;
    // The inputs cover both rails, truncation on either side of zero (1.9 to 1, -2.7 to -2) and
    // NaN, which must become 0 by rule because converting it to an integer is undefined in C++.
    BlockPtr b = BlockFloat(16000, {40000.0f, -40000.0f, 1.9f, -2.7f, NAN, 32767.9f, -32768.0f});
    ASSERT_EQ(m->ChangeDataType(b.Get(), AE_SHORT_16_TYPE), 0);
    EXPECT_EQ(Shorts(b.Get()), (std::vector<int16_t>{32767, -32768, 1, -2, 0, 32767, -32768}));
}

// Every 16-bit value, and floats of every kind (fractions either side of
// zero, the rails and beyond, infinities, NaN), over lengths that end
// anywhere in a group of eight samples: the whole block is converted in
// place, each sample exactly as the per-sample rule says.
TEST(BaseModuleTest, TypeChangesOfWholeBlocksFollowThePerSampleRule)
{
    Held<CPlainModule> m;
    std::vector<int16_t> every(65536);
    for (size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<int16_t>(i);
    for (size_t n : {every.size(), size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{17}, size_t{2999}}) {
        SCOPED_TRACE(n);
        const std::vector<int16_t> x(every.begin(), every.begin() + static_cast<std::ptrdiff_t>(n));
        // The block needs 4 bytes per sample to be widened in place. All 65536 values take 262144
        // bytes, far beyond the helper's default of 12000.
        BlockPtr b = Block16(16000, x, static_cast<uint32_t>(4 * n + 4));
        ASSERT_EQ(m->ChangeDataType(b.Get(), AE_FLOAT_32_TYPE), 0);
        const std::vector<float> f = Floats(b.Get());
        ASSERT_EQ(f.size(), n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(f[i], static_cast<float>(x[i]) + 0.5f) << i;
    }
    const float kSpecial[] = {0.0f,      -0.0f,     0.99f,    -0.99f,    1.5f,     -1.5f,     32766.99f, 32767.0f,
                              32767.5f,  32768.0f,  -32768.0f, -32768.5f, -32769.0f, 1e9f,    -1e9f,     INFINITY,
                              -INFINITY, NAN,       -NAN,      12345.67f, -23456.78f};
    uint32_t lcg = 7;
    for (size_t n : {size_t{1}, size_t{6}, size_t{8}, size_t{15}, size_t{16}, size_t{23}, size_t{1440}}) {
        SCOPED_TRACE(n);
        std::vector<float> x(n);
        // Every third sample comes from the table of special values, and the others spread from
        // -40000 to just below 40000, so both rails are crossed often. The fixed seed gives the
        // same input on each run.
        for (size_t i = 0; i < n; ++i) {
            lcg = lcg * 1664525u + 1013904223u;
            x[i] = i % 3 == 0 ? kSpecial[(lcg >> 8) % (sizeof(kSpecial) / sizeof(kSpecial[0]))]
                              : (static_cast<float>(lcg >> 8) / 16777216.0f - 0.5f) * 80000.0f;
        }
        BlockPtr b = BlockFloat(16000, x);
        ASSERT_EQ(m->ChangeDataType(b.Get(), AE_SHORT_16_TYPE), 0);
        const std::vector<int16_t> s = Shorts(b.Get());
        ASSERT_EQ(s.size(), n);
        for (size_t i = 0; i < n; ++i) {
            const float v = x[i];
            // Both comparisons are false for NaN, so it falls through to the isnan test, which has
            // to stand before the cast.
            const int16_t want = v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : std::isnan(v) ? 0 : static_cast<int16_t>(v);
            ASSERT_EQ(s[i], want) << "float " << v;
        }
    }
}

TEST(BaseModuleTest, WideningWithoutRoomIsRefusedAndLeavesTheBlock)
{
    Held<CPlainModule> m;
    // As floats, 3001 samples need 12004 bytes, 4 more than the block holds. The refusal has to
    // come before any sample is changed, since length and type must still read as before.
    BlockPtr b = Block16(16000, std::vector<int16_t>(3001, 5));  // 6002 of 12000 bytes
    EXPECT_EQ(m->ChangeDataType(b.Get(), AE_FLOAT_32_TYPE), 20001);
    EXPECT_EQ(b->GetLeftLength(), 6002u);
    EXPECT_EQ(b->GetProperty()->dataType, AE_SHORT_16_TYPE);
    // Null gives 20001 here, not the 20002 that the other calls use for it. A data type that is
    // neither of the two known ones gets the same code.
    EXPECT_EQ(m->ChangeDataType(nullptr, AE_FLOAT_32_TYPE), 20001);
    b->GetProperty()->dataType = static_cast<TRVAE_DATA_TYPE>(8);
    EXPECT_EQ(m->ChangeDataType(b.Get(), AE_FLOAT_32_TYPE), 20001);
}

TEST(BaseModuleTest, ResampleCountsAndRefusals)
{
    Held<CPlainModule> m;
    // 441 samples are exactly 10 ms at 44.1 kHz. They are used up completely and give 160 samples
    // at 16 kHz, which is 320 bytes.
    BlockPtr src = Block16(44100, std::vector<int16_t>(441, 1000));
    BlockPtr dst(new CTrvAeMediaBlock(12000));
    EXPECT_EQ(m->Resample(src.Get(), 44100, dst.Get(), 16000, 10), 0);
    EXPECT_EQ(src->GetLeftLength(), 0u);
    EXPECT_EQ(dst->GetLeftLength(), 320u);

    // One sample short of 10 ms: nothing is read and nothing written, so the 880 bytes are still
    // there for a later call.
    BlockPtr shortSrc = Block16(44100, std::vector<int16_t>(440, 1000));
    BlockPtr dst2(new CTrvAeMediaBlock(12000));
    EXPECT_EQ(m->Resample(shortSrc.Get(), 44100, dst2.Get(), 16000, 10), 20045);
    EXPECT_EQ(shortSrc->GetLeftLength(), 880u);
    EXPECT_EQ(dst2->GetLeftLength(), 0u);
    EXPECT_EQ(m->Resample(nullptr, 44100, dst2.Get(), 16000, 10), 20002);
    EXPECT_EQ(m->Resample(shortSrc.Get(), 0, dst2.Get(), 16000, 10), 20045);

    // A destination without room for the output moves nothing.
    BlockPtr full(new CTrvAeMediaBlock(12000));
    // Only 100 bytes are free, while 160 float samples need 640. The source must keep its 1920
    // bytes, or the audio would be lost.
    full->AdvanceWritePtr(12000 - 100);
    BlockPtr src3 = BlockFloat(48000, std::vector<float>(480, 1.0f));
    EXPECT_EQ(m->Resample(src3.Get(), 48000, full.Get(), 16000, 10), 20045);
    EXPECT_EQ(src3->GetLeftLength(), 1920u);
}

// A block of the given width and rate whose read and write positions stand
// `offset` bytes past its beginning, then holding the bytes given.
BlockPtr BlockAt(uint32_t rate, uint16_t width, DWORD offset, const void* bytes = nullptr, DWORD n = 0)
{
    BlockPtr b(new CTrvAeMediaBlock(12000));
    CBaseModule::SetWaveFormat(b->GetWaveFormat(), 20, 1, 1, rate, rate * width, width, width * 8);
    // Any width other than 4 is labelled 16-bit here, so the 8-bit and 24-bit cases further down
    // differ from real 16-bit blocks only in their wave format.
    b->GetProperty()->dataType = width == 4 ? AE_FLOAT_32_TYPE : AE_SHORT_16_TYPE;
    // The write position moves first so that the read position can follow without passing it. The
    // block is then empty but begins offset bytes in.
    b->AdvanceWritePtr(offset);
    b->AdvanceReadPtr(offset);
    if (n) {
        std::memcpy(b->GetWritePtr(), bytes, n);
        b->AdvanceWritePtr(n);
    }
    return b;
}

// Positions off a sample boundary resample from where they stand, sample for
// sample as the same block on a boundary.
TEST(BaseModuleTest, ResampleFromPositionsOffASampleBoundary)
{
    struct Case
    {
        const char* name;
        uint16_t width;
        uint32_t inRate;
        DWORD srcOffset;
        DWORD dstOffset;
    } const kCases[] = {
        {"16-bit, source off by one", 2, 44100, 1, 0},
        {"16-bit, destination off by one", 2, 44100, 0, 1},
        {"float, both off", 4, 48000, 2, 3},
        {"float, source off by one", 4, 48000, 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const uint32_t nIn = c.inRate / 100;
        std::vector<BYTE> bytes(nIn * c.width);
        for (uint32_t i = 0; i < nIn; i++) {
            const double v = 8000.0 * std::sin(2 * M_PI * 1000.0 * i / c.inRate);
            if (c.width == 2) {
                const int16_t x = static_cast<int16_t>(std::lround(v));
                std::memcpy(&bytes[i * 2], &x, 2);
            } else {
                const float x = static_cast<float>(v);
                std::memcpy(&bytes[i * 4], &x, 4);
            }
        }
        const DWORD n = static_cast<DWORD>(bytes.size());
        // Two modules are needed because a resampler carries history into its next block. Sent
        // through one module, the second block could differ from the first even with equal
        // offsets.
        Held<CPlainModule> onBoundary, off;
        BlockPtr src = BlockAt(c.inRate, c.width, 0, bytes.data(), n);
        BlockPtr dst = BlockAt(16000, c.width, 0);
        ASSERT_EQ(onBoundary->Resample(src.Get(), (int)c.inRate, dst.Get(), 16000, 10), 0);
        BlockPtr offSrc = BlockAt(c.inRate, c.width, c.srcOffset, bytes.data(), n);
        BlockPtr offDst = BlockAt(16000, c.width, c.dstOffset);
        ASSERT_EQ(off->Resample(offSrc.Get(), (int)c.inRate, offDst.Get(), 16000, 10), 0);
        EXPECT_EQ(offSrc->GetLeftLength(), 0u);
        ASSERT_EQ(offDst->GetLeftLength(), 160u * c.width);
        EXPECT_EQ(0, std::memcmp(offDst->GetReadPtr(), dst->GetReadPtr(), 160u * c.width));
    }
}

// A width the resampler does not take converts nothing: its source is passed
// over, its destination keeps its write position. Fewer input samples than
// one output sample move the source alone, and so do 16-bit rates whose
// counts miss the exact ratio (110 samples at 11025 Hz would be 79.8), which
// the resampler refuses without writing.
TEST(BaseModuleTest, ResampleWithoutOutputMovesOnlyTheSource)
{
    struct Case
    {
        const char* name;
        uint16_t width;
        uint32_t blockRate;  // the rate the input samples are counted at
        int inRate;
        DWORD moved;  // bytes the source's read position moves on
    } const kCases[] = {
        {"8-bit", 1, 8000, 8000, 80},
        {"24-bit", 3, 8000, 8000, 240},
        {"16-bit, no output sample", 2, 100, 16000, 2},
        {"float, no output sample", 4, 100, 16000, 4},
        {"16-bit, counts off the exact ratio", 2, 11025, 11025, 220},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Held<CPlainModule> m;
        const std::vector<BYTE> bytes(600, 0x11);
        BlockPtr src = BlockAt(c.blockRate, c.width, 0, bytes.data(), (DWORD)bytes.size());
        BlockPtr dst = BlockAt(8000, c.width, 0);
        const DWORD space = dst->GetWriteSpace();
        EXPECT_EQ(m->Resample(src.Get(), c.inRate, dst.Get(), 8000, 10), 20045);
        // Here 20045 goes with a source that has moved on: 8000 / 100 * 3 is 240 bytes for 24-bit,
        // and 11025 / 100 cut to 110 samples gives 220 for 16-bit. The same code for a shortage of
        // input leaves the source alone, so a caller cannot tell from the code whether input was
        // consumed.
        EXPECT_EQ(src->GetLeftLength(), bytes.size() - c.moved);
        EXPECT_EQ(dst->GetLeftLength(), 0u);
        EXPECT_EQ(dst->GetWriteSpace(), space);
    }
}

// Without memory for the aligned copies of a block off a sample boundary
// nothing is written: the destination's write position stays, so a consumer
// that checks the length refuses it; the block after it is whole.
TEST(BaseModuleTest, ResampleWithoutMemoryWritesNothing)
{
    for (uint16_t width : {2, 4}) {
        SCOPED_TRACE(width);
        Held<CPlainModule> m;
        const std::vector<BYTE> bytes(480 * width, 0x11);
        BlockPtr first = BlockAt(48000, width, 0, bytes.data(), (DWORD)bytes.size());
        BlockPtr firstDst = BlockAt(16000, width, 0);
        ASSERT_EQ(m->Resample(first.Get(), 48000, firstDst.Get(), 16000, 10), 0);  // the resampler is made
        // The offset of one byte forces the aligned copies. With the resampler already made, they
        // are what is left for the failing allocation to hit.
        BlockPtr src = BlockAt(48000, width, 1, bytes.data(), (DWORD)bytes.size());
        BlockPtr dst = BlockAt(16000, width, 0);
        const DWORD space = dst->GetWriteSpace();
        AeResult r = 0;
        const CmFailingRun run =
            CmCallWithAllocationsFailingAfter(0, [&] { r = m->Resample(src.Get(), 48000, dst.Get(), 16000, 10); });
        ASSERT_FALSE(run.bThrown);
        // This confirms that an allocation was attempted and failed. Without it the test could
        // pass on a path that needs no memory.
        EXPECT_TRUE(run.bFailed);
        EXPECT_EQ(r, 20045);
        // The input is used up even though nothing came out, so these 10 ms are dropped and the
        // next call starts with the block after them.
        EXPECT_EQ(src->GetLeftLength(), 0u);
        EXPECT_EQ(dst->GetLeftLength(), 0u);
        EXPECT_EQ(dst->GetWriteSpace(), space);
        BlockPtr next = BlockAt(48000, width, 1, bytes.data(), (DWORD)bytes.size());
        // The same destination is used again: as its write position did not move, it ends up with
        // exactly one block of 160 samples.
        EXPECT_EQ(m->Resample(next.Get(), 48000, dst.Get(), 16000, 10), 0);
        EXPECT_EQ(dst->GetLeftLength(), 160u * width);
    }
}

// One resampler serves a module's float and 16-bit blocks alike: NaN left in
// its history by a float block comes out of the 16-bit entry as 0.
TEST(BaseModuleTest, NanHistoryLeavesTheSixteenBitEntryAsZero)
{
    Held<CPlainModule> m;
    BlockPtr nan = BlockFloat(48000, std::vector<float>(480, NAN));
    BlockPtr dst(new CTrvAeMediaBlock(12000));
    ASSERT_EQ(m->Resample(nan.Get(), 48000, dst.Get(), 16000, 10), 0);
    // With silence as input, anything but 0 in the output can only come from the history that the
    // NaN block left in the same module.
    BlockPtr zeros = Block16(48000, std::vector<int16_t>(480, 0));
    BlockPtr dst16(new CTrvAeMediaBlock(12000));
    ASSERT_EQ(m->Resample(zeros.Get(), 48000, dst16.Get(), 16000, 10), 0);
    EXPECT_EQ(Shorts(dst16.Get()), std::vector<int16_t>(160, 0));
}

TEST(BaseModuleTest, ResampleExConvertsASineToTheModuleRate)
{
    Held<CPlainModule> m;
    // 1 kHz at 48 kHz in float, three 10 ms blocks; the last one is checked.
    std::vector<float> sine(1440);
    for (size_t i = 0; i < sine.size(); i++)
        sine[i] = 10000.0f * (float)std::sin(2 * M_PI * 1000.0 * i / 48000.0);
    BlockPtr src = BlockFloat(48000, sine);
    std::vector<float> out;
    // The source is read on by 10 ms per turn, 1920 of its 5760 bytes, into a new destination.
    // Only the last output is kept, so the start-up of the resampler does not enter the
    // measurement.
    for (int k = 0; k < 3; k++) {
        BlockPtr dst(new CTrvAeMediaBlock(12000));
        ASSERT_EQ(m->ResampleEx(src.Get(), dst.Get(), 10), 0);
        EXPECT_EQ(dst->GetWaveFormat()->nSamplesPerSec, 16000u);
        EXPECT_EQ(dst->GetWaveFormat()->nAvgBytesPerSec, 64000u);
        out = Floats(dst.Get());
    }
    ASSERT_EQ(out.size(), 160u);
    double energy = 0;
    for (float v : out)
        energy += (double)v * v;
    // 10 ms hold ten whole periods of 1 kHz, so the level does not depend on phase. A sine of
    // amplitude 10000 has an RMS of about 7071, and 300 allows roughly 4 percent.
    EXPECT_NEAR(std::sqrt(energy / out.size()), 10000.0 / std::sqrt(2.0), 300.0);

    EXPECT_EQ(m->ResampleEx(src.Get(), nullptr, 10), 20044);
    BlockPtr dst(new CTrvAeMediaBlock(12000));
    EXPECT_EQ(m->ResampleEx(src.Get(), dst.Get(), 10), 20044);  // nothing left
    // Successful calls above set the destination to 16000. After a refusal it reads 48000, so its
    // format may be relied on only when the result is 0.
    EXPECT_EQ(dst->GetWaveFormat()->nSamplesPerSec, 48000u);
}

TEST(BaseModuleTest, SendToNextGivesTheBlockToNextAndACopyToExtra)
{
    Held<CPlainModule> m;
    Held<CRecordingModule> next, extra;
    BlockPtr b = Block16(16000, std::vector<int16_t>(160, 9));
    b->SetTimeStamp(1234);
    EXPECT_EQ(m->SendToNext(b.Get(), 10), 20001);
    // The first argument is the extra link and the second the main one. Being linked is not
    // enough: until Start the block is refused with the same 20001 as without links.
    m->Connect(extra.Get(), next.Get());
    EXPECT_EQ(m->SendToNext(b.Get(), 10), 20001);  // stopped
    EXPECT_EQ(next->Count(), 0u);
    m->Start();
    // Only the extra module returns 77, and SendToNext passes that on although the next module
    // returned 0. Both still receive the block.
    extra->m_result = 77;
    EXPECT_EQ(m->SendToNext(b.Get(), 10), 77);
    ASSERT_EQ(next->Count(), 1u);
    ASSERT_EQ(extra->Count(), 1u);
    // The next module gets the very same object, so changes it makes are seen by the sender. The
    // extra one gets a block of its own, with time stamp, format and samples carried over.
    EXPECT_EQ(next->m_blocks[0].Get(), b.Get());
    CTrvAeMediaBlock* copy = extra->m_blocks[0].Get();
    EXPECT_NE(copy, b.Get());
    EXPECT_EQ(copy->GetTimeStamp(), 1234u);
    EXPECT_EQ(Shorts(copy), Shorts(b.Get()));
    EXPECT_EQ(copy->GetWaveFormat()->nSamplesPerSec, 16000u);
    EXPECT_EQ(m->SendToNext(nullptr, 10), 20002);
    m->Stop();
}

TEST(BaseModuleTest, CopyRefusesASourceThatDoesNotFit)
{
    Held<CPlainModule> m;
    BlockPtr src = Block16(16000, std::vector<int16_t>(100, 1));
    BlockPtr dst(new CTrvAeMediaBlock(12000));
    // 100 bytes are free and the source holds 200. The copy is refused as a whole instead of being
    // cut short, which the unchanged 11900 confirms.
    dst->AdvanceWritePtr(12000 - 100);
    EXPECT_EQ(m->CopyMediaBlock(dst.Get(), src.Get()), 20001);
    EXPECT_EQ(dst->GetLeftLength(), 11900u);
    EXPECT_EQ(m->CopyMediaBlock(dst.Get(), nullptr), 20002);
    EXPECT_EQ(m->CopyMediaBlockInfo(nullptr, src.Get()), 20002);
    EXPECT_EQ(CBaseModule::SetWaveFormat(nullptr, 20, 1, 1, 1, 1, 1, 1), 20002);
}

}  // namespace

// Run lengths of the DLC lossless coder.
#include "appshare/protocol/dlc/RunLengthCompressor.h"

#include "appshare/protocol/dlc/LosslessCompressor.h"

namespace appshare {

namespace {

// Golomb bits: fixed LPS share 2^(-11/8), MPS 0.
constexpr int32_t kGolombShift = -11;
constexpr int32_t kGolombAdjust = -8;

}  // namespace

// The smallest k with 2^k >= n: 1 gives 0, 5 gives 3 and 16384 gives 14, which is why 15 context
// rows are enough.
uint32_t CRunLengthCompressor::BitsOfRun(uint32_t n)
{
    uint32_t k = 0;
    while (n > (1u << k))
        ++k;
    return k;
}

CMQCoder& CRunLengthCompressor::Coder() const
{
    return m_pCompressor->Coder();
}

// Only stores the pointer and does not call the owner.
CRunLengthCompressor::CRunLengthCompressor(CLosslessCompressor* pCompressor) : m_pCompressor(pCompressor)
{
    for (uint32_t n = 0; n <= kMaxRunLength; ++n)
        m_quickTable[n] = uint8_t(BitsOfRun(n));
    Initialize();
}

// The decoder must start from the same contexts as the encoder, or it would read the bits
// differently.
void CRunLengthCompressor::Initialize()
{
    for (auto& row : m_sameLengthContext)
        for (auto& c : row)
            c = TPriorityTableIndex();
}

// Needs x < width, and the result is at least 1. The cap keeps it within m_quickTable.
uint32_t CRunLengthCompressor::RunAbove(uint32_t x, uint32_t width, const uint32_t* above)
{
    uint32_t c = above[x];
    uint32_t end = width - x > kMaxRunLength ? x + kMaxRunLength : width;
    uint32_t j = x + 1;
    while (j < end && above[j] == c)
        ++j;
    return j - x;
}

int CRunLengthCompressor::PredictRunLength(uint32_t* argPWidth, uint32_t argImageWidth,
                                           const CLineReader* argLineReader, uint32_t argIndex)
{
    uint32_t x = *argPWidth;
    const uint32_t* above = argLineReader->m_pPrevLineBits;
    const uint32_t* cur = argLineReader->m_pLineBits;
    uint32_t prevRun = RunAbove(x, argImageWidth, above);
    uint32_t c = above[x];
    uint32_t i = x;
    // Counts pixels that match the colour above, so a differing first pixel gives a run of 0.
    while (i < x + prevRun && cur[i] == c)
        ++i;
    uint32_t curRun = i - x;
    *argPWidth = i;
    uint32_t k = m_quickTable[prevRun];
    TPriorityTableIndex* ctx = &m_sameLengthContext[k][argIndex & 3];
    if (curRun == prevRun) {
        Coder().CompressOneBit(ctx, 1, 0);
        return 1;
    }
    if (Coder().CompressOneBit(ctx, 0, 0) && k) {
        // Folds lengths from both ends so that very short and nearly complete runs get the small
        // numbers. For prevRun 5, lengths 0, 4, 1, 3, 2 become 0, 1, 2, 3, 4. With prevRun 1 only
        // length 0 is left, so k is 0 and nothing more is written.
        uint32_t n = curRun > (prevRun - 1) / 2 ? 2 * (prevRun - curRun) - 1 : 2 * curRun;
        GolombEncoder(k, prevRun, n);
    }
    return 0;
}

int CRunLengthCompressor::DecodePredictRunLength(uint32_t* argPWidth, uint32_t argImageWidth,
                                                 const CLineReader* argLineReader, uint32_t argIndex)
{
    uint32_t x = *argPWidth;
    uint32_t prevRun = RunAbove(x, argImageWidth, argLineReader->m_pPrevLineBits);
    uint32_t k = m_quickTable[prevRun];
    TPriorityTableIndex* ctx = &m_sameLengthContext[k][argIndex & 3];
    // A read that fails leaves the coder's error and an empty run.
    uint32_t bit = 0;
    uint32_t curRun = 0;
    if (Coder().DecompressOneBit(ctx, &bit, 0)) {
        uint32_t n = 0;
        // For k = 0 the length must be 0. GolombDecoder is skipped, as it would read a bit that
        // was never written.
        if (bit)
            curRun = prevRun;
        else if (!k || GolombDecoder(k, prevRun, &n))
            curRun = (n & 1) ? prevRun - (n + 1) / 2 : n / 2;
    }
    *argPWidth = x + curRun;
    return curRun == prevRun;
}

// Truncated binary code for argN < argM: the first t values take one bit less. With argM 5 and 3
// bits, t is 3, so 2 is written as 10 and 4 as 4 + 3 = 111.
int CRunLengthCompressor::GolombEncoder(uint32_t argNumofBits, uint32_t argM, uint32_t argN)
{
    uint32_t t = (1u << argNumofBits) - argM;
    uint32_t bits = argNumofBits - 1, value = argN;
    if (argN >= t) {
        bits = argNumofBits;
        value = argN + t;
    }
    for (uint32_t b = bits; b-- > 0;)
        if (!Coder().CompressOneBit2((value >> b) & 1, kGolombShift, kGolombAdjust, 0))
            return 0;
    return 1;
}

int CRunLengthCompressor::GolombDecoder(uint32_t argNumofBits, uint32_t argM, uint32_t* argPN)
{
    uint32_t t = (1u << argNumofBits) - argM;
    uint32_t n = 0, bit = 0;
    for (uint32_t b = 0; b + 1 < argNumofBits; ++b) {
        if (!Coder().DecompressOneBit2(&bit, kGolombShift, kGolombAdjust, 0))
            return 0;
        n = 2 * n + bit;
    }
    // A prefix of t or more marks a long code. In the example 11 is 3, the next bit 1 makes 7, and
    // 7 - 3 gives back 4. The result stays below argM.
    if (n >= t) {
        if (!Coder().DecompressOneBit2(&bit, kGolombShift, kGolombAdjust, 0))
            return 0;
        n = 2 * n + bit - t;
    }
    *argPN = n;
    return 1;
}

}  // namespace appshare

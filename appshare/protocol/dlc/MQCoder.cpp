// The DLC arithmetic coder: interval arithmetic without multiplication, a
// pending byte with a count of pending 0xFF bytes for carries, output in
// 64-byte batches.
#include "appshare/protocol/dlc/MQCoder.h"

#include <array>
#include <cstring>
#include <new>

namespace appshare {

namespace {

// adjust and probability are offsets into the exponent table, where eight steps halve a value: -9
// gives the less probable bit about 2^(-9/8), or 46%, of the width the exponent stands for. lps
// and mps are the next states after the less and the more probable bit; is1 is the more probable
// bit's value.
struct Row {
    int16_t adjust, probability;
    uint8_t lps, mps, is1;
};

// States 0 to 52 and 86 to 92; the others follow a rule (below).
constexpr Row kLadder[] = {
    {-9, -9, 1, 2, 1},     {-5, -17, 4, 3, 0},    {-4, -20, 4, 5, 1},    {-4, -21, 7, 6, 0},
    {-9, -9, 7, 8, 1},     {-3, -24, 8, 9, 1},    {-3, -24, 11, 10, 0},  {-9, -10, 12, 11, 0},
    {-8, -11, 12, 13, 1},  {-3, -28, 13, 14, 1},  {-3, -26, 16, 15, 0},  {-7, -13, 17, 16, 0},
    {-9, -9, 17, 18, 1},   {-6, -14, 18, 19, 1},  {-2, -31, 19, 20, 1},  {-3, -28, 22, 21, 0},
    {-6, -14, 23, 22, 0},  {-9, -10, 24, 23, 0},  {-9, -10, 24, 25, 1},  {-5, -16, 25, 26, 1},
    {-2, -33, 26, 27, 1},  {-2, -30, 29, 28, 0},  {-5, -16, 30, 29, 0},  {-8, -11, 31, 30, 0},
    {-11, -8, 31, 32, 1},  {-7, -13, 32, 33, 1},  {-5, -18, 33, 34, 1},  {-2, -35, 34, 35, 1},
    {-2, -31, 37, 36, 0},  {-5, -18, 38, 37, 0},  {-7, -13, 39, 38, 0},  {-9, -9, 40, 39, 0},
    {-9, -10, 40, 41, 1},  {-6, -14, 41, 42, 1},  {-4, -19, 42, 43, 1},  {-2, -37, 43, 44, 1},
    {-2, -32, 89, 94, 0},  {-4, -19, 87, 89, 0},  {-6, -14, 86, 87, 0},  {-9, -10, 45, 86, 0},
    {-9, -9, 45, 46, 1},   {-8, -11, 46, 47, 1},  {-6, -15, 47, 48, 1},  {-4, -22, 48, 50, 1},
    {-2, -38, 50, 56, 1},  {-11, -8, 46, 86, 0},  {-8, -11, 45, 47, 1},  {-6, -14, 45, 48, 1},
    {-5, -17, 46, 49, 1},  {-4, -20, 47, 50, 1},  {-3, -23, 47, 51, 1},  {-3, -26, 48, 52, 1},
    {-3, -29, 48, 53, 1},
};
// The climb for a run of zeros: each more probable bit moves one state up, 86 to 92, then into the
// skewed run at 93.
constexpr Row kLadderTail[] = {
    {-8, -11, 45, 87, 0}, {-6, -14, 45, 88, 0}, {-5, -17, 86, 89, 0}, {-4, -20, 87, 90, 0},
    {-3, -23, 87, 91, 0}, {-3, -26, 88, 92, 0}, {-3, -29, 88, 93, 0},
};

constexpr TPriorityTableItem Item(const Row& r)
{
    return {r.adjust, r.probability, r.lps, r.mps, r.is1};
}

// The two skewing runs: states 53 to 85 (MPS 1) and 93 to 125 (MPS 0).
constexpr TPriorityTableItem Skewed(uint32_t s, uint32_t first, uint32_t lpsBase, uint8_t is1)
{
    uint32_t last = first + 32;
    // State 54 gets probability -32 - 3 = -35, falls back to 49 + 2 / 2 = 50 and climbs to 55. The
    // last state, 85 or 125, reaches -128 and stays there on the more probable bit.
    return {-2, int16_t(-32 - 3 * int32_t(s - first)), uint8_t(lpsBase + (s - (first - 1)) / 2),
            uint8_t(s == last ? last : s + 1), is1};
}

constexpr std::array<TPriorityTableItem, kPriorityStates> MakePriorityTable()
{
    std::array<TPriorityTableItem, kPriorityStates> t{};
    for (uint32_t s = 0; s < kPriorityStates; ++s) {
        if (s <= 52)
            t[s] = Item(kLadder[s]);
        else if (s <= 85)
            t[s] = Skewed(s, 53, 49, 1);
        else if (s <= 92)
            t[s] = Item(kLadderTail[s - 86]);
        else
            t[s] = Skewed(s, 93, 89, 0);
    }
    return t;
}

// Entry i of the unshifted table; ExponentTable[k] is entry 178 + k.
constexpr uint32_t kExponentEntries = kExponentMax - kExponentMin + 1;
constexpr std::array<uint32_t, kExponentEntries> MakeExponentTable()
{
    std::array<uint32_t, kExponentEntries> t{};
    // 2^(30 - j/8) rounded up, for the top eight entries.
    constexpr uint32_t kTop[8] = {1073741824u, 984625594u, 902905651u, 827968133u,
                                  759250125u,  696235435u, 638450709u, 585461881u};
    t[243] = 0;
    for (int j = 0; j < 8; ++j)
        t[242 - j] = kTop[j];
    // Below, each entry halves the one eight places up, except a few small
    // ones that are fixed (the halvings below them start from those).
    constexpr struct {
        int index;
        uint32_t value;
    } kFixed[] = {{0, 0},  {1, 0},   {5, 1},   {6, 1},   {12, 2},  {16, 3},
                  {19, 4}, {25, 7},  {29, 10}, {30, 11}, {31, 12}, {32, 13}};
    // Runs downwards because entry i is made from entry i + 8, rounding up: t[233] = (984625594 +
    // 1) / 2 = 492312797. A fixed value also feeds the entry eight below it, so 13 at 32 gives 7
    // at 24.
    for (int i = 234; i >= 0; --i) {
        t[i] = (t[i + 8] + 1) / 2;
        for (auto f : kFixed)
            if (f.index == i)
                t[i] = f.value;
    }
    return t;
}

constexpr std::array<uint32_t, kExponentEntries> kExponentTable = MakeExponentTable();
// These two entries are 64 apart and differ by a factor of 256, one byte. Renormalising relies on
// that: shifting a byte out adds 64 to the exponent.
static_assert(kExponentTable[178] == (1u << 22) && kExponentTable[242] == (1u << 30));

}  // namespace

// Encoder and decoder split the interval with these same numbers, so changing one entry makes
// streams coded with the old tables undecodable.
const std::array<TPriorityTableItem, kPriorityStates> PriorityTable = MakePriorityTable();
const std::array<uint32_t, kExponentEntries> _ExponentTable = kExponentTable;

// Nothing is copied, so pBuf must outlive the reads. A block owned until now is freed first.
void CCoderBuffer::AssignBuffer(const uint8_t* pBuf, uint32_t bufSize)
{
    DestroyBuffer();
    // A view is only read from.
    m_pStart = const_cast<uint8_t*>(pBuf);
    m_pCurr = m_pStart;
    m_pEnd = m_pStart + bufSize;
    m_bExternalBuf = 1;
}

int CCoderBuffer::ReAlloc(uint32_t argSize)
{
    // A view is dropped without being freed, and its bytes are not carried into the new block.
    if (m_bExternalBuf) {
        m_pStart = m_pCurr = m_pEnd = nullptr;
        m_bExternalBuf = 0;
    }
    if (m_pStart && uint32_t(m_pEnd - m_pStart) >= argSize)
        return 1;
    uint8_t* p = new (std::nothrow) uint8_t[argSize ? argSize : 1];
    // The old block is still in place here, so a failed allocation loses no bytes already written.
    if (!p)
        return 0;
    uint32_t used = GetDataLength();
    if (used)
        std::memcpy(p, m_pStart, used);
    delete[] m_pStart;
    m_pStart = p;
    m_pCurr = p + used;
    m_pEnd = p + argSize;
    return 1;
}

int CCoderBuffer::Write(const uint8_t* pBuf, uint32_t bufLen)
{
    uint32_t size = m_pStart ? uint32_t(m_pEnd - m_pStart) : 0;
    if (m_bExternalBuf || uint32_t(m_pEnd - m_pCurr) < bufLen) {
        // Doubling keeps repeated small writes cheap; a large write gets just what it needs. A
        // full 40-byte buffer taking 100 bytes grows to 140, not 80. The 64-bit sum cannot wrap,
        // so sizes beyond 32 bits are refused.
        uint64_t want = uint64_t(size) * 2;
        if (want < uint64_t(size) + bufLen)
            want = uint64_t(size) + bufLen;
        if (want > UINT32_MAX || !ReAlloc(uint32_t(want)))
            return 0;
    }
    if (bufLen)
        std::memcpy(m_pCurr, pBuf, bufLen);
    m_pCurr += bufLen;
    return 1;
}

// Running out of data is no failure: the result is still 1, and only *pBufLen tells how many bytes
// came, possibly 0.
int CCoderBuffer::Read(uint8_t* pBuf, uint32_t* pBufLen)
{
    uint32_t left = m_pStart ? uint32_t(m_pEnd - m_pCurr) : 0;
    uint32_t n = *pBufLen < left ? *pBufLen : left;
    if (n)
        std::memcpy(pBuf, m_pCurr, n);
    m_pCurr += n;
    *pBufLen = n;
    return 1;
}

uint8_t* CCoderBuffer::HandOverBuffer()
{
    // A view is not ours to give away, so it yields null. The pointers are cleared as well, so the
    // length has to be taken beforehand.
    uint8_t* p = m_bExternalBuf ? nullptr : m_pStart;
    m_pStart = m_pCurr = m_pEnd = nullptr;
    m_bExternalBuf = 0;
    return p;
}

void CCoderBuffer::DestroyBuffer()
{
    if (!m_bExternalBuf)
        delete[] m_pStart;
    m_pStart = m_pCurr = m_pEnd = nullptr;
    m_bExternalBuf = 0;
}

int CMQCoder::StartCompress(uint32_t bufSize)
{
    m_base = 0;
    // This is ExponentTable[64], matching the exponent set next. From base 0, the sum of base and
    // width cannot pass 2^30 until a byte has been shifted out, so no carry comes before there is
    // a pending byte to take it.
    m_curr = 0x40000000;
    m_exponentShift = 64;
    m_extendBase = 0;
    m_extendCnt = 0;
    m_numOfFF = 0;
    m_curPos = 0;
    m_error = 0;
    if (!m_buffer.ReAlloc(bufSize))
        return 0;
    // ReAlloc keeps a block that is large enough along with its write position; without the
    // rewind, new output would follow the old.
    m_buffer.ResetCurrPointer();
    return 1;
}

int CMQCoder::FlushStage()
{
    if (m_curPos && !m_buffer.Write(m_smallBuf, m_curPos)) {
        m_error = 1;
        return 0;
    }
    m_curPos = 0;
    return 1;
}

int CMQCoder::Output(uint8_t byte)
{
    m_smallBuf[m_curPos++] = byte;
    return m_smallBuf + m_curPos < m_endPos ? 1 : FlushStage();
}

void CMQCoder::LowerExponentAfterMps(int32_t adjust)
{
    // adjust is a low first guess, and the loop climbs to the first entry not below the width.
    // First bit in state 0, more probable: width 1073741824 - 492312797 = 581429027, guess 64 - 9
    // = 55, stop at 57, whose entry is 585461881.
    m_exponentShift += adjust;
    // The width never exceeds ExponentTable[64] = 2^30, so the search stops there.
    while (m_exponentShift < 64 && m_curr > ExponentTable[m_exponentShift])
        ++m_exponentShift;
}

int CMQCoder::Renormalise()
{
    // An exponent below 1 means a width of at most 2^22, so shifting by 8 keeps it within 2^30.
    // Very skewed states can need two rounds: 1 - 128 = -127, then -63, then 1.
    while (m_exponentShift < 1) {
        uint8_t top = uint8_t(m_base >> 24);
        if (!m_extendCnt) {
            m_extendBase = top;
            m_extendCnt = 1;
        } else if (top != 0xFF) {
            if (!Output(m_extendBase))
                return 0;
            for (; m_numOfFF; --m_numOfFF)
                if (!Output(0xFF))
                    return 0;
            m_extendBase = top;
        } else {
            // A later carry would ripple through a 0xFF, so it is only counted until a different
            // byte settles it.
            ++m_numOfFF;
        }
        m_base <<= 8;
        m_curr <<= 8;
        m_exponentShift += 64;
    }
    return 1;
}

int CMQCoder::EncodeBit(uint32_t bit, int32_t e, int32_t adjust, uint32_t mps, bool* pMps)
{
    // The less probable bit owns the lowest q of the interval, the more probable bit the rest.
    // After renormalising the exponent is at least 1, so even -128 stays inside the table.
    uint32_t q = ExponentTable[m_exponentShift + e];
    *pMps = bit == mps;
    if (*pMps) {
        // The sum leaves 32 bits, so the carry goes into bytes already shifted out. With 0x3A
        // pending and two 0xFF behind it, 0x3B and 0x00 are written and the last 0x00 becomes the
        // pending byte.
        if (uint64_t(m_base) + q > UINT32_MAX) {
            if (m_numOfFF) {
                if (!Output(uint8_t(m_extendBase + 1)))
                    return 0;
                for (uint32_t n = 1; n < m_numOfFF; ++n)
                    if (!Output(0))
                        return 0;
                m_extendBase = 0;
                m_numOfFF = 0;
            } else {
                ++m_extendBase;
            }
        }
        m_base += q;
        m_curr -= q;
        // The width still rounds up to the same exponent, so there is nothing to search or shift.
        if (m_curr > ExponentTable[m_exponentShift - 1])
            return 1;
        LowerExponentAfterMps(adjust);
    } else {
        m_curr = q;
        m_exponentShift += e;
    }
    return Renormalise();
}

// Codes the bit and moves the context on: from state 0 a 1 leads to state 2, a 0 to state 1. The
// last argument is ignored.
int CMQCoder::CompressOneBit(TPriorityTableIndex* pIndex, uint32_t bit, uint32_t)
{
    const TPriorityTableItem& r = PriorityTable[pIndex->priorityTableIndex];
    bool mps = false;
    int ok = EncodeBit(bit, r.exponent_probability, r.exponent_adjust, r.Is_1_MPS, &mps);
    pIndex->priorityTableIndex = mps ? r.nextIndex_MPS : r.nextIndex_LPS;
    return ok;
}

// Codes with a fixed probability given by the caller; no context is read or changed.
int CMQCoder::CompressOneBit2(uint32_t bit, int32_t shift, int32_t adjust, uint32_t ismpsbit1)
{
    bool mps = false;
    return EncodeBit(bit, shift, adjust, ismpsbit1, &mps);
}

int CMQCoder::FinishCompress()
{
    // The batched bytes come before the pending byte and its 0xFF run, which are written straight
    // to the buffer, so the batch must go first.
    if (!FlushStage())
        return 0;
    uint8_t tail[8];
    uint32_t n = 0;
    if (m_extendCnt) {
        if (!m_buffer.Write(&m_extendBase, 1))
            m_error = 1;
        for (; m_numOfFF && !m_error; --m_numOfFF) {
            uint8_t ff = 0xFF;
            if (!m_buffer.Write(&ff, 1))
                m_error = 1;
        }
    }
    // Base, then width, high byte first. The base completes the code value; the decoder leaves the
    // last four bytes, the width, out of its view.
    for (uint32_t v : {m_base, m_curr})
        for (int s = 24; s >= 0; s -= 8)
            tail[n++] = uint8_t(v >> s);
    if (!m_error && !m_buffer.Write(tail, sizeof tail))
        m_error = 1;
    return m_error ? 0 : 1;
}

int CMQCoder::Write(const uint8_t* pBuf, uint32_t bufLen)
{
    if (!m_buffer.Write(pBuf, bufLen)) {
        m_error = 1;
        return 0;
    }
    return 1;
}

int CMQCoder::StartDecompress(const uint8_t* pCompressedBits, uint32_t bufSize)
{
    m_curr = 0x40000000;
    m_exponentShift = 64;
    m_error = 0;
    if (!pCompressedBits || bufSize < 4) {
        m_buffer.AssignBuffer(pCompressedBits, 0);
        return 0;
    }
    // Cuts off the width that FinishCompress wrote last.
    m_buffer.AssignBuffer(pCompressedBits, bufSize - 4);
    return 1;
}

int CMQCoder::Read(uint8_t* pBuf, uint32_t* pBufLen)
{
    return m_buffer.Read(pBuf, pBufLen);
}

// Mirrors EncodeBit, but m_base here is the code value's distance from the interval's low end, so
// comparing it with q tells which part was chosen. The exponent steps must match the encoder's
// exactly, or later bits decode wrongly.
int CMQCoder::DecodeBit(uint32_t* pBit, int32_t e, int32_t adjust, uint32_t mps, bool* pMps)
{
    if (m_error)
        return 0;
    uint32_t q = ExponentTable[m_exponentShift + e];
    *pMps = m_base >= q;
    if (*pMps) {
        *pBit = mps;
        m_base -= q;
        m_curr -= q;
        if (m_curr > ExponentTable[m_exponentShift - 1])
            return 1;
        LowerExponentAfterMps(adjust);
    } else {
        *pBit = 1 - mps;
        m_curr = q;
        m_exponentShift += e;
    }
    // Takes in a byte at the same points where the encoder shifted one out. When input runs out
    // the error sticks, and later calls fail at once; *pBit has been set by then but must not be
    // used.
    while (m_exponentShift < 1) {
        int byte = m_buffer.ReadByte();
        if (byte < 0) {
            m_error = 1;
            return 0;
        }
        m_base = (m_base << 8) | uint32_t(byte);
        m_curr <<= 8;
        m_exponentShift += 64;
    }
    return 1;
}

int CMQCoder::DecompressOneBit(TPriorityTableIndex* pIndex, uint32_t* pBit, uint32_t)
{
    const TPriorityTableItem& r = PriorityTable[pIndex->priorityTableIndex];
    bool mps = false;
    int ok = DecodeBit(pBit, r.exponent_probability, r.exponent_adjust, r.Is_1_MPS, &mps);
    // The context moves only on success, by the same rule as in CompressOneBit, so both sides stay
    // in the same state.
    if (ok)
        pIndex->priorityTableIndex = mps ? r.nextIndex_MPS : r.nextIndex_LPS;
    return ok;
}

// shift, adjust and ismpsbit1 must equal those given to CompressOneBit2 for this bit, since the
// stream does not carry them.
int CMQCoder::DecompressOneBit2(uint32_t* pBit, int32_t shift, int32_t adjust, uint32_t ismpsbit1)
{
    bool mps = false;
    return DecodeBit(pBit, shift, adjust, ismpsbit1, &mps);
}

}  // namespace appshare

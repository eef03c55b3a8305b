// The DLC lossless coder: the picture model on top of the arithmetic coder,
// the colour tree and the run model. Every decision of the encoder is one
// bit; the decoder takes the same decisions in the same order from what it
// has already decoded.
#include "appshare/protocol/dlc/LosslessCompressor.h"

#include <algorithm>

#include "common/BigEndian.h"

namespace appshare {

namespace {

// Four pixels around column x of three lines: index 2 is column x.
struct Window {
    // Indices 0 and 1 are the two columns to the left and index 3 the one to the right, so a full
    // window needs 2 <= x <= width - 2.
    uint32_t cur[4], up[4], upup[4];
};

// Packs eight comparisons of neighbouring pixels into an index from 0 to 255; a flat area gives 0.
// It leaves out cur[2] and cur[3], which the decoder does not have yet. Example: with one colour
// throughout except for up[3], bits 32 and 16 are set, which gives 48.
uint32_t Context(const Window& w)
{
    return (w.cur[0] != w.cur[1] ? 128 : 0) | (w.up[1] != w.up[0] ? 64 : 0) | (w.up[3] != w.up[2] ? 32 : 0) |
           (w.up[3] != w.upup[3] ? 16 : 0) | (w.up[1] != w.cur[1] ? 8 : 0) | (w.upup[1] != w.up[1] ? 4 : 0) |
           (w.up[1] != w.up[2] ? 2 : 0) | (w.upup[2] != w.up[2] ? 1 : 0);
}

// Bits of the context that must be clear (with the pixel equal to its left)
// for the run shortcut: above-left, above and above-right equal the left.
constexpr uint32_t kRunShortcutMask = 32 | 8 | 2;
// Has the shortcut bits set, so after a run the loops load a fresh window instead of trying
// another run at once.
constexpr uint32_t kAfterRunContext = 255;

// The horizontal context of line 0 and 1: pixels below 0 count as pixel 0.
uint32_t FirstLinesContext(const uint32_t* line, uint32_t x)
{
    // With the clamp, x = 1 gives 3, since the pixels compared are all pixel 0. For the pixels A A
    // B before x = 3 the result is 2: the last two differ, the first two are equal.
    auto at = [line](int64_t i) { return line[i < 0 ? 0 : i]; };
    int64_t i = x;
    return (at(i - 2) == at(i - 1) ? 1 : 0) + (at(i - 2) == at(i - 3) ? 2 : 0);
}

uint32_t LastPixelContext(const uint32_t* line, uint32_t x, uint32_t width)
{
    // Here x is the last column and at least 2. At width 3, column x - 3 would lie before the
    // line, so the index is fixed.
    if (width <= 3)
        return 3;
    return (line[x - 3] == line[x - 2] ? 2 : 0) + (line[x - 1] == line[x - 2] ? 1 : 0);
}

// An index from 0 to 3 for the run model, taken from the window of the pixel before the run; a run
// at the start of a line passes 3 instead.
uint32_t RunColumn(const Window& w)
{
    return (w.up[0] != w.cur[0] ? 1 : 0) + (w.up[0] != w.up[1] ? 2 : 0);
}

}  // namespace

void CColorPairList::Initialize()
{
    // Starting over needs no walk through old pairs. The nodes live in m_pairPool, so the bucket
    // heads become empty rings and the whole pool is chained through m_next as the free list.
    m_availPairList = nullptr;
    for (CColorPair& head : m_pairHashTable) {
        head = CColorPair();
        head.m_next = head.m_prev = &head;
    }
    for (CColorPair& p : m_pairPool) {
        p.m_next = m_availPairList;
        m_availPairList = &p;
    }
}

uint32_t CColorPairList::GetHashIndex(uint32_t argPixel)
{
    // Adds the four bytes, swaps the two halves of the sum's low byte and masks the result:
    // 0x00102030 adds up to 0x60, which becomes 0x06 before the mask. The mask needs kBuckets to
    // be a power of two.
    uint16_t b = uint16_t((argPixel & 0xFF) + ((argPixel >> 8) & 0xFF) + ((argPixel >> 16) & 0xFF) + (argPixel >> 24));
    b = uint16_t(((b & 0xF0) >> 4) + ((b << 4) & 0xFF));
    return b & (kBuckets - 1);
}

CColorPair* CColorPairList::AllocColorPair()
{
    CColorPair* p = m_availPairList;
    // An exhausted pool gives null, and no old pair is reused. Encoder and decoder allocate in the
    // same order, so both stop learning pairs at the same point.
    if (!p)
        return nullptr;
    m_availPairList = p->m_next;
    *p = CColorPair();
    return p;
}

// Adds the head node of one left colour at the front of its bucket. Its m_next2 ring, empty at
// first, holds the colours seen to the right of that colour.
CColorPair* CColorPairList::CreateListItem(uint32_t argHashIndex, uint32_t argPixel)
{
    CColorPair* item = AllocColorPair();
    if (!item)
        return nullptr;
    CColorPair* head = &m_pairHashTable[argHashIndex];
    item->m_pixel = argPixel;
    item->m_next2 = item->m_prev2 = item;
    item->m_next = head->m_next;
    item->m_prev = head;
    head->m_next->m_prev = item;
    head->m_next = item;
    return item;
}

// A new pair goes directly behind the head, so the latest successor is tested first. When the ring
// is empty, argPHead->m_next2 is the head itself, and the same four links still close the ring.
CColorPair* CColorPairList::CreateSubListItem(CColorPair* argPHead, uint32_t argNextPixel)
{
    CColorPair* pair = AllocColorPair();
    if (!pair)
        return nullptr;
    pair->m_pixel = argPHead->m_pixel;
    pair->m_nextPixel = argNextPixel;
    pair->m_next2 = argPHead->m_next2;
    pair->m_prev2 = argPHead;
    argPHead->m_next2->m_prev2 = pair;
    argPHead->m_next2 = pair;
    return pair;
}

// Moves a pair that matched to the front. The decoder makes the same move, which keeps its order
// of tests equal to the encoder's.
void CColorPairList::LRU_AdjustSubList(CColorPair* argPHead, CColorPair* argPItem)
{
    if (argPHead->m_next2 == argPItem)
        return;
    argPItem->m_prev2->m_next2 = argPItem->m_next2;
    argPItem->m_next2->m_prev2 = argPItem->m_prev2;
    argPItem->m_next2 = argPHead->m_next2;
    argPItem->m_prev2 = argPHead;
    argPHead->m_next2->m_prev2 = argPItem;
    argPHead->m_next2 = argPItem;
}

CColorPair* CColorPairList::FindItem(uint32_t argPixel)
{
    CColorPair* head = &m_pairHashTable[GetHashIndex(argPixel)];
    for (CColorPair* p = head->m_next; p != head; p = p->m_next)
        if (p->m_pixel == argPixel)
            return p;
    return nullptr;
}

// Non-null means that argNextPixel has been coded as a known successor of argPixel; null sends
// CodePair to the colour tree. The caller must already have ruled out the colours in the recent
// list, because the decoder passes over them without reading a bit.
CColorPair* CColorPairList::CheckAndCreateColorPair(uint32_t argPixel, uint32_t argNextPixel)
{
    CColorPair* item = FindItem(argPixel);
    if (!item) {
        // No bit is coded for a left colour not seen before: the decoder's own lookup fails as
        // well and tells it the same.
        item = CreateListItem(GetHashIndex(argPixel), argPixel);
        if (item)
            CreateSubListItem(item, argNextPixel);
        return nullptr;
    }
    CMQCoder& coder = m_pCompressor->Coder();
    for (CColorPair* p = item->m_next2; p != item; p = p->m_next2) {
        if (p->m_nextPixel == argNextPixel) {
            if (!coder.CompressOneBit(&p->m_pairContext, 1, 0))
                return nullptr;
            LRU_AdjustSubList(item, p);
            return p;
        }
        // One 0 bit for each pair passed over, except those whose colour is already excluded. With
        // the successors B, C, D, where C is recent and D is to be coded, the bits are 0 and 1.
        if (!m_pCompressor->InRecent(p->m_nextPixel) && !coder.CompressOneBit(&p->m_pairContext, 0, 0))
            return nullptr;
    }
    CreateSubListItem(item, argNextPixel);
    return nullptr;
}

int CColorPairList::DecompressCheckAndCreateColorPair(uint32_t argPixel, uint32_t* argPNextPixel)
{
    CColorPair* item = FindItem(argPixel);
    if (!item) {
        // The tree supplies the colour first, since the new pair cannot be built before it is
        // known.
        if (!m_pCompressor->ColorTree().DecompressOneColor(argPNextPixel))
            return 0;
        item = CreateListItem(GetHashIndex(argPixel), argPixel);
        if (item)
            CreateSubListItem(item, *argPNextPixel);
        return 1;
    }
    CMQCoder& coder = m_pCompressor->Coder();
    for (CColorPair* p = item->m_next2; p != item; p = p->m_next2) {
        if (m_pCompressor->InRecent(p->m_nextPixel))
            continue;
        uint32_t bit = 0;
        if (!coder.DecompressOneBit(&p->m_pairContext, &bit, 0))
            return 0;
        if (bit) {
            *argPNextPixel = p->m_nextPixel;
            LRU_AdjustSubList(item, p);
            return 1;
        }
    }
    // Each pair tested gave a 0 bit, so the colour comes from the tree and is then learned as the
    // first successor.
    if (!m_pCompressor->ColorTree().DecompressOneColor(argPNextPixel))
        return 0;
    CreateSubListItem(item, *argPNextPixel);
    return 1;
}

CLosslessCompressor::CLosslessCompressor()
    : m_colorPairList(this), m_runLengthCoder(this), m_colorTreeCoder(this)
{
}

bool CLosslessCompressor::InRecent(uint32_t c) const
{
    // The list ends at m_pRecentColorCurr, which is one past the last colour; entries from there
    // on do not count.
    return std::find(m_recentCheckedColors, static_cast<const uint32_t*>(m_pRecentColorCurr), c) != m_pRecentColorCurr;
}

void CLosslessCompressor::ResetModels()
{
    // Encoder and decoder adapt these contexts bit by bit, so both must begin from the same state.
    // A context left out here would carry its state over from the picture before.
    for (auto& c : m_horizontalIndex)
        c = TPriorityTableIndex();
    for (auto& c : m_adjacentContext)
        c = TPriorityTableIndex();
    m_verticalIndex = m_aContext = m_apContext = m_anContext = m_an2Context = TPriorityTableIndex();
    m_bNeedCompare = 1;
    EmptyRecent();
    m_colorPairList.Initialize();
    m_runLengthCoder.Initialize();
    m_colorTreeCoder.Initialize();
}

int CLosslessCompressor::StartCompress(uint32_t argTotalColors, uint32_t argImageWidth, uint32_t argImageHeight)
{
    ResetModels();
    // Set after ResetModels, which initializes the tree coder.
    m_colorTreeCoder.SetTotalColors(argTotalColors);
    m_width = argImageWidth;
    m_height = argImageHeight;
    // The buffer starts at the raw picture's size, cut to 32 bits, and grows
    // as needed.
    return m_coder.StartCompress(argImageWidth * argImageHeight * 4);
}

int CLosslessCompressor::CompressVersionNumber()
{
    uint8_t v = m_version;
    return m_coder.Write(&v, 1);
}

int CLosslessCompressor::CompressColorNumber(uint32_t argNum)
{
    uint8_t b[6];
    uint32_t n = 0;
    if (argNum <= 191) {
        b[n++] = uint8_t(argNum);
    } else if (argNum <= 16574) {
        // Two bytes run from 0xC000 for 192 to 0xFFFE for 16574, which leaves FF FF free to mark
        // the long form. Example: 1000 + 0xBF40 = 0xC328, and the decoder gets 3 * 256 + 40 + 192
        // = 1000.
        uint32_t v = argNum + 0xBF40;
        b[n++] = uint8_t(v >> 8);
        b[n++] = uint8_t(v);
    } else {
        b[n++] = 0xFF;
        b[n++] = 0xFF;
        BeWrite32(b + n, argNum);
        n += 4;
    }
    return m_coder.Write(b, n);
}

int CLosslessCompressor::FinishCompress()
{
    m_colorTreeCoder.UnInitialize();
    return m_coder.FinishCompress();
}

int CLosslessCompressor::CodePair(uint32_t left, uint32_t cur)
{
    return m_colorPairList.CheckAndCreateColorPair(left, cur) ? 1 : m_colorTreeCoder.CompressOneColor(cur);
}

int CLosslessCompressor::DecodePair(uint32_t left, uint32_t* cur)
{
    return m_colorPairList.DecompressCheckAndCreateColorPair(left, cur);
}

// Only the left neighbour predicts here. The recent list is emptied once and nothing is pushed in
// the loop, so the pair list can test each successor it holds.
int CLosslessCompressor::PredictForFirstLine()
{
    const uint32_t* line = m_lines.m_pLineBits;
    EmptyRecent();
    if (!m_colorTreeCoder.CompressOneColor(line[0]))
        return 0;
    for (uint32_t x = 1; x < m_width; ++x) {
        uint32_t same = line[x] == line[x - 1];
        if (!Bit(&m_horizontalIndex[FirstLinesContext(line, x)], same))
            return 0;
        if (!same && !CodePair(line[x - 1], line[x]))
            return 0;
    }
    return 1;
}

int CLosslessCompressor::PredictForSecondLine()
{
    const uint32_t* line = m_lines.m_pLineBits;
    const uint32_t* above = m_lines.m_pPrevLineBits;
    uint32_t same = line[0] == above[0];
    if (!Bit(&m_verticalIndex, same) || (!same && !m_colorTreeCoder.CompressOneColor(line[0])))
        return 0;
    for (uint32_t x = 1; x < m_width; ++x) {
        uint32_t cur = line[x], left = line[x - 1];
        same = cur == left;
        if (!Bit(&m_horizontalIndex[FirstLinesContext(line, x)], same))
            return 0;
        if (same)
            continue;
        // When the pixel above equals the left one, the horizontal bit has already said that cur
        // differs from it, so no second bit is spent.
        if (above[x] != left) {
            uint32_t vertical = above[x] == cur;
            if (!Bit(&m_verticalIndex, vertical))
                return 0;
            if (vertical)
                continue;
        }
        EmptyRecent();
        // The pixel above is excluded by now, either tested or equal to left, so the pair list may
        // skip it. For left A, above B and cur C the bits are 0 and 0, and then the successors of
        // A are searched without B.
        PushRecent(above[x]);
        if (!CodePair(left, cur))
            return 0;
    }
    return 1;
}

// Codes columns 0 and 1, which are too close to the edge for a full window. *x comes in as 2 and
// moves only when a run is coded from column 2.
int CLosslessCompressor::PredictForFirstTwoPixels(uint32_t* x)
{
    const uint32_t* line = m_lines.m_pLineBits;
    const uint32_t* above = m_lines.m_pPrevLineBits;
    uint32_t same = line[0] == above[0];
    if (!Bit(&m_verticalIndex, same) || (!same && !m_colorTreeCoder.CompressOneColor(line[0])))
        return 0;
    if (m_width == 1)
        return 1;
    same = line[1] == line[0];
    // 3 is the index that FirstLinesContext gives for column 1.
    if (!Bit(&m_horizontalIndex[3], same))
        return 0;
    if (!same) {
        if (above[1] != line[0]) {
            uint32_t vertical = above[1] == line[1];
            if (!Bit(&m_verticalIndex, vertical))
                return 0;
            if (vertical)
                return 1;
        }
        EmptyRecent();
        PushRecent(above[1]);
        return CodePair(line[0], line[1]);
    }
    if (m_width >= 3 && line[1] == above[0] && line[1] == above[1] && line[1] == above[2]) {
        // After a result of 0 the pixel at *x is taken to differ from its left neighbour, so its
        // equality bit is left out. Another result keeps m_bNeedCompare set and the bit is coded.
        if (!m_runLengthCoder.PredictRunLength(x, m_width, &m_lines, 3))
            m_bNeedCompare = 0;
    }
    return 1;
}

// The last column has no right neighbour, so it gets the simpler left and upper tests. Its
// equality bit is coded whatever m_bNeedCompare says, and DecodeLastPixel reads it the same way.
int CLosslessCompressor::PredictLastPixel(uint32_t* x, int* pKnown)
{
    const uint32_t* line = m_lines.m_pLineBits;
    uint32_t above = m_lines.m_pPrevLineBits[*x];
    uint32_t cur = line[*x], left = line[*x - 1];
    uint32_t known = cur == left;
    if (!Bit(&m_horizontalIndex[LastPixelContext(line, *x, m_width)], known))
        return 0;
    if (!known && above != left) {
        known = above == cur;
        if (!Bit(&m_verticalIndex, known))
            return 0;
        if (!known)
            PushRecent(above);
    }
    *pKnown = int(known);
    ++*x;
    return 1;
}

// Codes one segment: the pixels from *px on that share the first one's colour. On return *px is
// the column after it, and *pKnown tells whether a bit has already named the colour; if not,
// CompressImage codes it afterwards. The length thus goes out before the colour, and pixels
// further along the line above still get a chance to name it.
int CLosslessCompressor::PredictUsingAdjacentPixels(uint32_t* px, int* pKnown)
{
    uint32_t x = *px;
    if (x >= m_width - 1)
        return PredictLastPixel(px, pKnown);
    auto load = [this](uint32_t at) {
        Window w;
        for (int i = 0; i < 4; ++i) {
            w.cur[i] = m_lines.m_pLineBits[at - 2 + i];
            w.up[i] = m_lines.m_pPrevLineBits[at - 2 + i];
            w.upup[i] = m_lines.m_pPrevPrevLineBits[at - 2 + i];
        }
        return w;
    };
    Window w = load(x);
    uint32_t ctx = Context(w);
    uint32_t known = 0;
    // Set at the start of a line. Later segments begin on a pixel that ended the one before by
    // differing from its left, so there the bit would say nothing new.
    if (m_bNeedCompare) {
        known = w.cur[2] == w.cur[1];
        if (!Bit(&m_adjacentContext[ctx], known))
            return 0;
        m_bNeedCompare = 0;
    }
    if (!known) {
        // The left colour is excluded at this point, either by the bit just coded or by the way
        // the previous segment ended.
        PushRecent(w.cur[1]);
        struct {
            uint32_t color;
            TPriorityTableIndex* context;
        } const candidates[] = {{w.up[2], &m_aContext}, {w.up[1], &m_apContext}, {w.up[3], &m_anContext}};
        // A colour already tested costs no bit. With left A, above A, above-left B, above-right C
        // and the pixel itself C, the bits are 0 for B and 1 for C.
        for (const auto& c : candidates) {
            if (known || InRecent(c.color))
                continue;
            known = w.cur[2] == c.color;
            if (!Bit(c.context, known))
                return 0;
            if (!known)
                PushRecentBounded(c.color);
        }
    }
    ++x;
    for (;;) {
        if (x >= m_width - 1)
            break;
        // w and ctx still belong to the pixel before x. If that pixel equals its left and the
        // three pixels above it have the same colour, a run length takes the place of single bits.
        if (!(ctx & kRunShortcutMask) && w.cur[2] == w.cur[1]) {
            // A result of 0 ends the segment at x; otherwise the loop goes on with single tests
            // behind the run.
            if (!m_runLengthCoder.PredictRunLength(&x, m_width, &m_lines, RunColumn(w)))
                break;
            ctx = kAfterRunContext;
            continue;
        }
        w = load(x);
        ctx = Context(w);
        uint32_t same = w.cur[2] == w.cur[1];
        if (!Bit(&m_adjacentContext[ctx], same))
            return 0;
        // x stays on the differing pixel, which becomes the start of the next segment.
        if (!same)
            break;
        // Each step along the segment brings a new pixel above-right into view, and its colour is
        // tested as long as the segment's own is still unnamed.
        if (!known && !InRecent(w.up[3])) {
            known = w.cur[2] == w.up[3];
            if (!Bit(&m_an2Context, known))
                return 0;
            if (!known)
                PushRecentBounded(w.up[3]);
        }
        ++x;
    }
    *px = x;
    *pKnown = int(known);
    return 1;
}

int CLosslessCompressor::CompressImage(uint32_t argImageWidth, uint32_t argImageHeight, const uint32_t* argPBits,
                                       uint32_t argBytesPerLine)
{
    if (!argPBits)
        return 0;
    // An empty picture succeeds without a bit being coded.
    if (!argImageWidth || !argImageHeight)
        return 1;
    // Lines are counted in whole pixels and a remainder of one to three bytes is dropped, so 4098
    // bytes give 1024.
    size_t stride = (argBytesPerLine & ~3u) / 4;
    // Lines narrower than the picture would be read past their end, as the
    // decoder refuses to write them.
    if (stride < argImageWidth)
        return 0;
    m_width = argImageWidth;
    m_height = argImageHeight;
    m_lines = CLineReader();
    m_lines.Initialize(m_width);
    // The encoder only reads through the line reader.
    uint32_t* bits = const_cast<uint32_t*>(argPBits);
    for (uint32_t y = 0; y < m_height; ++y) {
        m_lines.CopyOneLineImage(bits + y * stride);
        if (y == 0) {
            if (!PredictForFirstLine())
                return 0;
            continue;
        }
        if (y == 1) {
            if (!PredictForSecondLine())
                return 0;
            continue;
        }
        // Must come before PredictForFirstTwoPixels, which may clear it after a run.
        m_bNeedCompare = 1;
        uint32_t x = 2;
        if (!PredictForFirstTwoPixels(&x))
            return 0;
        while (x < m_width) {
            uint32_t x0 = x;
            EmptyRecent();
            int known = 0;
            if (!PredictUsingAdjacentPixels(&x, &known))
                return 0;
            // The pair is keyed by the pixel left of the segment, hence x0: x is already past the
            // segment.
            if (!known && !CodePair(m_lines.m_pLineBits[x0 - 1], m_lines.m_pLineBits[x0]))
                return 0;
        }
    }
    return 1;
}

// Reads, in this order, the version byte, the colour count, four bytes for the arithmetic decoder
// and the coded colour table. The models must be reset first, since decoding the table already
// uses them.
int CLosslessCompressor::StartDecompress(uint32_t argImageWidth, uint32_t argImageHeight,
                                         const uint8_t* argPCompressedBits, uint32_t argBufSize)
{
    ResetModels();
    m_colorTreeCoder.SetTotalColors(0);
    m_width = argImageWidth;
    m_height = argImageHeight;
    if (!m_coder.StartDecompress(argPCompressedBits, argBufSize))
        return 0;
    uint8_t b[6];
    uint32_t n = 1;
    // A stream with a higher version than this coder's is refused.
    if (!m_coder.Read(b, &n) || n != 1 || b[0] > m_version)
        return 0;
    n = 1;
    if (!m_coder.Read(b, &n) || n != 1)
        return 0;
    uint32_t colors = b[0];
    if (b[0] > 191) {
        n = 1;
        if (!m_coder.Read(b + 1, &n) || n != 1)
            return 0;
        if (b[0] == 0xFF && b[1] == 0xFF) {
            n = 4;
            if (!m_coder.Read(b + 2, &n) || n != 4)
                return 0;
            colors = BeRead32(b + 2);
        } else {
            // The inverse of CompressColorNumber's two-byte form: C0 00 gives 192 and FF FE gives
            // 16574.
            colors = (b[0] & 63u) * 256 + b[1] + 192;
        }
    }
    // Bounds the table loop below by the picture's size, with a 64-bit product so that a large
    // picture does not wrap. A 10 x 10 picture may name up to 104 colours.
    if (colors > uint64_t(argImageWidth) * argImageHeight + 4)
        return 0;
    n = 4;
    if (!m_coder.Read(b, &n) || n != 4)
        return 0;
    m_coder.SetBase(BeRead32(b));
    m_colorTreeCoder.SetTotalColors(colors);
    for (uint32_t i = 0; i < colors; ++i) {
        // The value itself is dropped; the call matters for the state it leaves in the tree and
        // for moving the coder past the table.
        uint32_t c = 0;
        if (!m_colorTreeCoder.DecompressOneColor(&c))
            return 0;
    }
    return 1;
}

// Mirrors PredictForFirstLine. Each pixel is written before the next bit is read, because the next
// context is computed from the line itself.
int CLosslessCompressor::DecodeFirstLine()
{
    uint32_t* line = m_lines.m_pLineBits;
    EmptyRecent();
    if (!m_colorTreeCoder.DecompressOneColor(&line[0]))
        return 0;
    for (uint32_t x = 1; x < m_width; ++x) {
        uint32_t same = 0;
        if (!ReadBit(&m_horizontalIndex[FirstLinesContext(line, x)], &same))
            return 0;
        if (same)
            line[x] = line[x - 1];
        else if (!DecodePair(line[x - 1], &line[x]))
            return 0;
    }
    return 1;
}

int CLosslessCompressor::DecodeSecondLine()
{
    uint32_t* line = m_lines.m_pLineBits;
    const uint32_t* above = m_lines.m_pPrevLineBits;
    uint32_t same = 0;
    if (!ReadBit(&m_verticalIndex, &same))
        return 0;
    if (same)
        line[0] = above[0];
    else if (!m_colorTreeCoder.DecompressOneColor(&line[0]))
        return 0;
    for (uint32_t x = 1; x < m_width; ++x) {
        uint32_t left = line[x - 1];
        if (!ReadBit(&m_horizontalIndex[FirstLinesContext(line, x)], &same))
            return 0;
        if (same) {
            line[x] = left;
            continue;
        }
        // The same condition as in the encoder. A bit read on one side but not written on the
        // other would shift everything decoded after it.
        if (above[x] != left) {
            uint32_t vertical = 0;
            if (!ReadBit(&m_verticalIndex, &vertical))
                return 0;
            if (vertical) {
                line[x] = above[x];
                continue;
            }
        }
        EmptyRecent();
        // Must match the encoder's push, or the pair search would read a bit for a pair that the
        // encoder passed over silently.
        PushRecent(above[x]);
        if (!DecodePair(left, &line[x]))
            return 0;
    }
    return 1;
}

int CLosslessCompressor::DecodeFirstTwoPixels(uint32_t* x)
{
    uint32_t* line = m_lines.m_pLineBits;
    const uint32_t* above = m_lines.m_pPrevLineBits;
    uint32_t same = 0;
    if (!ReadBit(&m_verticalIndex, &same))
        return 0;
    if (same)
        line[0] = above[0];
    else if (!m_colorTreeCoder.DecompressOneColor(&line[0]))
        return 0;
    if (m_width == 1)
        return 1;
    if (!ReadBit(&m_horizontalIndex[3], &same))
        return 0;
    if (!same) {
        if (above[1] != line[0]) {
            uint32_t vertical = 0;
            if (!ReadBit(&m_verticalIndex, &vertical))
                return 0;
            if (vertical) {
                line[1] = above[1];
                return 1;
            }
        }
        EmptyRecent();
        PushRecent(above[1]);
        return DecodePair(line[0], &line[1]);
    }
    // Written before the test below, which reads it.
    line[1] = line[0];
    if (m_width >= 3 && line[1] == above[0] && line[1] == above[1] && line[1] == above[2]) {
        uint32_t start = *x;
        const int matched = m_runLengthCoder.DecodePredictRunLength(x, m_width, &m_lines, 3);
        // The run decoder moves *x, and the columns it passed over take the colour of column 1.
        std::fill(line + start, line + *x, line[1]);
        if (!matched)
            m_bNeedCompare = 0;
    }
    return 1;
}

// *pColor is final only when *pKnown is set; otherwise DecompressImage overwrites it with the
// colour from DecodePair.
int CLosslessCompressor::DecodeLastPixel(uint32_t* x, int* pKnown, uint32_t* pColor)
{
    const uint32_t* line = m_lines.m_pLineBits;
    uint32_t above = m_lines.m_pPrevLineBits[*x];
    uint32_t left = line[*x - 1];
    uint32_t known = 0;
    if (!ReadBit(&m_horizontalIndex[LastPixelContext(line, *x, m_width)], &known))
        return 0;
    *pColor = left;
    if (!known && above != left) {
        if (!ReadBit(&m_verticalIndex, &known))
            return 0;
        *pColor = above;
        if (!known)
            PushRecent(above);
    }
    *pKnown = int(known);
    ++*x;
    return 1;
}

// The mirror of PredictUsingAdjacentPixels. Pixels from x0 on are written
// once their colour is known; until then the context takes the unknown
// colour as different from every colour it was tested against.
int CLosslessCompressor::DecodeUsingAdjacentPixels(uint32_t* px, int* pKnown, uint32_t* pColor)
{
    uint32_t x = *px;
    if (x >= m_width - 1)
        return DecodeLastPixel(px, pKnown, pColor);
    const uint32_t x0 = x;
    uint32_t* line = m_lines.m_pLineBits;
    uint32_t known = 0, color = 0;
    auto load = [&](uint32_t at) {
        Window w;
        for (int i = 0; i < 4; ++i) {
            uint32_t col = at - 2 + i;
            // While the colour is unknown, columns from x0 on have not been written, so they are
            // not read from the line. The context bits that the 0 would falsify are set right by
            // contextOf.
            w.cur[i] = col < x0 ? line[col] : (known ? color : 0);
            w.up[i] = m_lines.m_pPrevLineBits[col];
            w.upup[i] = m_lines.m_pPrevPrevLineBits[col];
        }
        return w;
    };
    // Past x0 an unknown colour differs from the pixel above-left, and from
    // its left neighbour only at x0 + 1.
    auto contextOf = [&](const Window& w, uint32_t at) {
        uint32_t ctx = Context(w);
        // Bits 128 and 8 are the ones that look at cur. At x0 + 1, cur[0] is the pixel before the
        // segment, so 128 is set; from x0 + 2 on both pixels lie inside the segment, so it is
        // clear.
        if (!known)
            ctx = (ctx & ~128u) | 8u | (at == x0 + 1 ? 128u : 0u);
        return ctx;
    };
    Window w = load(x);
    uint32_t ctx = Context(w);
    bool equalLeft = false;
    if (m_bNeedCompare) {
        if (!ReadBit(&m_adjacentContext[ctx], &known))
            return 0;
        m_bNeedCompare = 0;
        color = w.cur[1];
        // Takes the place of the encoder's comparison of w.cur[2] with w.cur[1], whose pixels the
        // decoder may not have yet.
        equalLeft = known;
    }
    if (!known) {
        PushRecent(w.cur[1]);
        struct {
            uint32_t color;
            TPriorityTableIndex* context;
        } const candidates[] = {{w.up[2], &m_aContext}, {w.up[1], &m_apContext}, {w.up[3], &m_anContext}};
        for (const auto& c : candidates) {
            if (known || InRecent(c.color))
                continue;
            if (!ReadBit(c.context, &known))
                return 0;
            if (known)
                color = c.color;
            else
                PushRecentBounded(c.color);
        }
    }
    if (known)
        line[x] = color;
    // Kept for RunColumn, which must see the window of the pixel before the run, as it does in the
    // encoder.
    uint32_t prevUp0 = w.up[0], prevUp1 = w.up[1], prevCur0 = w.cur[0];
    ++x;
    for (;;) {
        if (x >= m_width - 1)
            break;
        if (known && equalLeft && !(ctx & kRunShortcutMask)) {
            Window prev = {};
            prev.up[0] = prevUp0;
            prev.up[1] = prevUp1;
            prev.cur[0] = prevCur0;
            uint32_t start = x;
            const int matched = m_runLengthCoder.DecodePredictRunLength(&x, m_width, &m_lines, RunColumn(prev));
            std::fill(line + start, line + x, color);
            if (!matched)
                break;
            ctx = kAfterRunContext;
            continue;
        }
        w = load(x);
        ctx = contextOf(w, x);
        uint32_t same = 0;
        if (!ReadBit(&m_adjacentContext[ctx], &same))
            return 0;
        if (!same)
            break;
        if (!known && !InRecent(w.up[3])) {
            if (!ReadBit(&m_an2Context, &known))
                return 0;
            if (known) {
                color = w.up[3];
                // The colour was named late, so the columns already passed are filled now: with x0
                // = 5 and x = 8 these are 5 to 7, and column 8 is written just below.
                std::fill(line + x0, line + x, color);
            } else {
                PushRecentBounded(w.up[3]);
            }
        }
        if (known)
            line[x] = color;
        equalLeft = true;
        prevUp0 = w.up[0];
        prevUp1 = w.up[1];
        prevCur0 = w.cur[0];
        ++x;
    }
    *px = x;
    *pKnown = int(known);
    *pColor = color;
    return 1;
}

int CLosslessCompressor::DecompressImage(uint32_t argImageWidth, uint32_t argImageHeight, uint32_t argBytesPerLine,
                                         uint32_t* argPUncompressed)
{
    if (!argPUncompressed)
        return 0;
    m_width = argImageWidth;
    m_height = argImageHeight;
    // An empty picture succeeds and nothing is written.
    if (!argImageWidth || !argImageHeight)
        return 1;
    size_t stride = (argBytesPerLine & ~3u) / 4;
    if (stride < m_width)
        return 0;
    m_lines = CLineReader();
    m_lines.Initialize(m_width);
    for (uint32_t y = 0; y < m_height; ++y) {
        m_lines.CopyOneLineImage(argPUncompressed + y * stride);
        if (y == 0) {
            if (!DecodeFirstLine())
                return 0;
            continue;
        }
        if (y == 1) {
            if (!DecodeSecondLine())
                return 0;
            continue;
        }
        m_bNeedCompare = 1;
        uint32_t x = 2;
        if (!DecodeFirstTwoPixels(&x))
            return 0;
        uint32_t* line = m_lines.m_pLineBits;
        while (x < m_width) {
            uint32_t x0 = x;
            EmptyRecent();
            int known = 0;
            uint32_t color = 0;
            if (!DecodeUsingAdjacentPixels(&x, &known, &color))
                return 0;
            // line[x0 - 1] is final by now, so the lookup starts from the same left colour as the
            // encoder's.
            if (!known && !DecodePair(line[x0 - 1], &color))
                return 0;
            // A segment without a named colour, and the last column, are first written here; for
            // the others this repeats the same colour.
            std::fill(line + x0, line + x, color);
        }
    }
    return 1;
}

int CLosslessCompressor::FinishDecompress()
{
    m_colorTreeCoder.UnInitialize();
    return m_coder.FinishDecompress();
}

}  // namespace appshare

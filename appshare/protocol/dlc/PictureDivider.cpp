// The DLC picture divider and colour collector.
#include "appshare/protocol/dlc/PictureDivider.h"

#include "common/LittleEndian.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace appshare {

// Finds the colours that fill solid rectangles of a 32-bit picture and keeps them in a weighted,
// sorted list. RetrieveColorList takes the picture line by line: ScanOneLine cuts a line into
// runs, CombineLineOperation merges these into the blocks still open above, and BlockTest hands
// ended blocks that qualify to the collector. Light colours can be dropped only after the blocks
// reaching the last line are tested, as weights add up until then. The collector's list and bucket
// index must change together, since lookups enter the list through the index. The isolated-pixel
// tests share none of this state.
const uint32_t g_WeightByBlockSize[17] = {0,    0,    0,    0,    0,    0,    867,  1387, 2220,
                                          2553, 2936, 3376, 3883, 4465, 5135, 5905, 6791};

namespace {

// Buckets of the colour index, and its entry for the sentinel.
constexpr uint32_t kColorBuckets = 32;

}  // namespace

CColorObject::CColorObject() : m_next(nullptr), m_prev(nullptr), m_color(0), m_accuWeight(0) {}

// Sets only the new object's own links; the caller must still point both neighbours at it.
CColorObject::CColorObject(CColorObject* argNext, CColorObject* argPrev, uint32_t argColor)
    : m_next(argNext), m_prev(argPrev), m_color(argColor), m_accuWeight(0)
{
}

CColorList::~CColorList()
{
    DestroyColorList();
}

void CColorList::DestroyColorList()
{
    if (m_head) {
        // The list is circular, so the walk ends at the sentinel, which is deleted last because
        // the loop compares against it. The null test also ends the walk for a sentinel whose
        // links were never set.
        for (CColorObject* p = m_head->m_next; p && p != m_head;) {
            CColorObject* next = p->m_next;
            delete p;
            p = next;
        }
        delete m_head;
        // The bucket index still holds the old addresses here. The collector's methods look at
        // m_head first, and a null one keeps them off the index until Initialize has refilled it.
        m_head = nullptr;
    }
    m_listCount = 0;
}

CVectorDWORD::~CVectorDWORD()
{
    delete[] m_pStartAddr;
}

int CVectorDWORD::Realloc(uint32_t argSize)
{
    if (GetTotalCount() >= argSize)
        return 1;
    Entry* p = new (std::nothrow) Entry[argSize];
    if (!p)
        return 0;
    // The count comes from the old pointers, so it is taken before they are replaced. All three
    // pointers then move to the new array together.
    const uint32_t valid = GetValidCount();
    for (uint32_t i = 0; i < valid; ++i)
        p[i] = m_pStartAddr[i];
    delete[] m_pStartAddr;
    m_pStartAddr = p;
    m_pCurr = p + valid;
    m_pTailAddr = p + argSize;
    return 1;
}

CVectorDWORD::Entry* CVectorDWORD::FillVectorData(Entry* argPDest, uint32_t argCount, Entry argFillValue)
{
    for (uint32_t i = 0; i < argCount; ++i)
        *argPDest++ = argFillValue;
    return argPDest;
}

int CColorCollector::Initialize()
{
    m_andOperand = kColorBuckets - 1;
    // The old list goes before anything is allocated, so a failure below leaves the collector
    // without a list, not with the earlier one.
    m_colorList.DestroyColorList();
    CColorObject* sentinel = new (std::nothrow) CColorObject();
    if (!sentinel || !m_vector.Realloc(kColorBuckets + 1)) {
        delete sentinel;
        return 0;
    }
    // An empty list is a sentinel linked to itself, with all 33 index entries naming it. Insertion
    // and removal therefore need no null tests at the ends of the list.
    sentinel->m_next = sentinel->m_prev = sentinel;
    m_colorList.m_head = sentinel;
    m_vector.m_pCurr = CVectorDWORD::FillVectorData(m_vector.m_pStartAddr, kColorBuckets + 1,
                                                    CVectorDWORD::Entry(sentinel));
    return 1;
}

// Searches bucket k from its end towards its start, which finds the insertion point in the same
// pass. With 1 and 33 in bucket 1, adding 65 stops at once, as 33 is smaller, and links 65 in
// front of the start of bucket 2.
int CColorCollector::CheckAndCreateColorObject(uint32_t argPixel, CColorObject** argPPColor, int* argPNewCreated)
{
    if (!m_colorList.m_head && !Initialize())
        return 0;
    const uint32_t k = argPixel & m_andOperand;
    // Backwards from the start of the next bucket: the new object goes
    // before `cur`.
    CColorObject* cur = BucketStart(k + 1);
    // While `cur` is not the start of bucket k, its predecessor still belongs to the bucket, so
    // the sentinel's colour 0 is never compared with the pixel.
    while (cur != BucketStart(k)) {
        CColorObject* prev = cur->m_prev;
        if (prev->m_color == argPixel) {
            if (argPPColor)
                *argPPColor = prev;
            if (argPNewCreated)
                *argPNewCreated = 0;
            return 1;
        }
        if (prev->m_color < argPixel)
            break;
        cur = prev;
    }
    CColorObject* obj = new (std::nothrow) CColorObject(cur, cur->m_prev, argPixel);
    if (!obj)
        return 0;
    // The predecessor is reached through cur->m_prev, so this link must be set before the next
    // line overwrites cur->m_prev.
    cur->m_prev->m_next = obj;
    cur->m_prev = obj;
    m_colorList.AddCount(1);
    // If the object went to the front of its bucket, entry k must now name it, and so must lower
    // entries of empty buckets that pointed on to `cur`. Entry k + 1 keeps `cur`, which marks the
    // end of bucket k. An insertion further inside the bucket matches no entry.
    for (uint32_t j = k + 1; j-- > 0;)
        if (BucketStart(j) == cur)
            SetBucketStart(j, obj);
    if (argPPColor)
        *argPPColor = obj;
    if (argPNewCreated)
        *argPNewCreated = 1;
    return 1;
}

int CColorCollector::AddOneColor(uint32_t argPixel, uint32_t argBlockSize, CColorObject** argPPColor)
{
    CColorObject* obj = nullptr;
    int bNew = 0;
    if (!CheckAndCreateColorObject(argPixel, &obj, &bNew))
        return 0;
    // Small blocks add up: three of area 8 give 3 * 2220 = 6660, just under the keeping weight of
    // 6791, and a fourth lifts the colour over it. Sizes from 16 set the keeping weight directly
    // and never index the table.
    if (argBlockSize < 16)
        obj->m_accuWeight = (bNew ? 0 : obj->m_accuWeight) + g_WeightByBlockSize[argBlockSize];
    else
        obj->m_accuWeight = kKeepWeight;
    if (argPPColor)
        *argPPColor = obj;
    return 1;
}

CColorObject* CColorCollector::CompareColorWithList(uint32_t argPixel) const
{
    if (!m_colorList.m_head)
        return nullptr;
    const uint32_t k = argPixel & m_andOperand;
    // Colours ascend within a bucket, so the first one not below the pixel decides the search. An
    // empty bucket has equal start and end entries and yields null.
    for (CColorObject* p = BucketStart(k); p != BucketStart(k + 1); p = p->m_next)
        if (p->m_color >= argPixel)
            return p->m_color == argPixel ? p : nullptr;
    return nullptr;
}

uint32_t CColorCollector::Weight(uint32_t argPixel) const
{
    const CColorObject* p = CompareColorWithList(argPixel);
    return p ? p->m_accuWeight : 0;
}

// Unlinks the light colours and repairs the index in the same pass. Going downwards means the
// corrected start of the following bucket is already known when a bucket is handled; it ends the
// walk and serves as the start of a bucket left empty.
void CColorCollector::RemoveLowWeightColors()
{
    if (!m_colorList.m_head)
        return;
    // From the last bucket down; `next` is where the following bucket
    // starts once it has been corrected.
    CColorObject* before = BucketStart(kColorBuckets);
    CColorObject* next = before;
    for (uint32_t k = kColorBuckets; k-- > 0;) {
        CColorObject* start = BucketStart(k);
        CColorObject* first = next;
        // Compares the uncorrected starts of this bucket and the next; equal ones mean the bucket
        // was empty. `before` is only compared, never followed, because its object may have been
        // deleted in the previous round.
        if (start != before) {
            for (CColorObject* p = start; p != next;) {
                CColorObject* following = p->m_next;
                if (p->m_accuWeight < kKeepWeight) {
                    p->m_prev->m_next = p->m_next;
                    p->m_next->m_prev = p->m_prev;
                    delete p;
                    m_colorList.AddCount(-1);
                } else if (first == next) {
                    first = p;
                }
                p = following;
            }
        }
        // An empty bucket points on to the next one's corrected start, which
        // may no longer be the object it named.
        SetBucketStart(k, first);
        before = start;
        next = first;
    }
}

uint32_t CColorCollector::GetColorNotFoundInList() const
{
    CColorObject* head = m_colorList.m_head;
    if (!head)
        return 0;
    // Windows of 64 values: the colours falling into one are marked, the
    // first value left unmarked is free.
    for (uint64_t base = 0; base <= 0xFFFFFFFFu; base += 64) {
        uint64_t marked = 0;
        for (const CColorObject* p = head->m_next; p != head; p = p->m_next)
            if (p->m_color >= base && p->m_color - base < 64)
                marked |= uint64_t(1) << (p->m_color - base);
        if (marked != ~uint64_t(0))
            for (uint32_t i = 0; i < 64; ++i)
                if (!(marked & (uint64_t(1) << i)))
                    return uint32_t(base + i);
    }
    return 0;
}

std::vector<uint32_t> CColorCollector::Colors() const
{
    std::vector<uint32_t> out;
    CColorObject* head = m_colorList.m_head;
    if (!head)
        return out;
    out.reserve(m_colorList.m_listCount);
    for (const CColorObject* p = head->m_next; p != head; p = p->m_next)
        out.push_back(p->m_color);
    return out;
}

// Close means that each channel differs by less than maxDiff: with 10, a difference of 9 in all
// three still counts as close, while 10 in a single one does not.
int RangeColor_CheckAdjacentPixel(uint32_t currPixel, uint32_t checkColor, const CColorInfo* i, uint32_t maxDiff)
{
    auto close = [&](uint32_t mask, uint32_t shift) {
        // Signed values are needed, as an unsigned difference would wrap when the second channel
        // is larger.
        int32_t a = int32_t((currPixel & mask) >> shift), b = int32_t((checkColor & mask) >> shift);
        return uint32_t(std::abs(a - b)) < maxDiff;
    };
    return close(i->m_redMask, i->m_redShift) && close(i->m_greenMask, i->m_greenShift) &&
           close(i->m_blueMask, i->m_blueShift);
}

namespace {

bool SameBgr(const uint8_t* a, const uint8_t* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

// Asks whether no pixel in the lines above and below has this colour and whether the pixel is
// slightly darker than its surroundings. Left and right neighbours may have the same colour; they
// only enter the average.
int IsAlonePoint(const uint8_t* pCurr, uint32_t dwBytesPerLine)
{
    const uint8_t* up = pCurr - dwBytesPerLine;
    const uint8_t* down = pCurr + dwBytesPerLine;
    const uint8_t* six[6] = {up - 4, up, up + 4, down - 4, down, down + 4};
    for (const uint8_t* n : six)
        if (SameBgr(n, pCurr))
            return 0;
    int32_t total = 0;
    for (int c = 0; c < 3; ++c) {
        int32_t sum = pCurr[c - 4] + pCurr[c + 4];
        for (const uint8_t* n : six)
            sum += n[c];
        // Signed differences are summed over the channels, so one can offset another. With all
        // neighbours at 200, a pixel at 160 gives 3 * 40 = 120 and passes, one at 140 gives 180
        // and fails, and a brighter one goes negative and fails.
        total += sum / 8 - pCurr[c];
    }
    return total >= 0 && total < 150;
}

int IsAlonePointFor8Bit(const uint8_t* pCurr, uint32_t dwBytesPerLine, uint32_t* dwMatchedColor)
{
    const uint8_t* up = pCurr - dwBytesPerLine;
    const uint8_t* down = pCurr + dwBytesPerLine;
    const uint8_t* six[6] = {up - 4, up, up + 4, down - 4, down, down + 4};
    // Unlike IsAlonePoint, this compares all four bytes, so a differing fourth byte makes two
    // pixels unequal.
    for (const uint8_t* n : six)
        if (LeRead32(n) == LeRead32(pCurr))
            return 0;
    auto d = [pCurr](const uint8_t* n) {
        return std::abs(n[0] - pCurr[0]) + std::abs(n[1] - pCurr[1]) + std::abs(n[2] - pCurr[2]);
    };
    int32_t total = d(pCurr - 4) + d(pCurr + 4);
    for (const uint8_t* n : six)
        total += d(n);
    // The total covers eight neighbours, so the limit means an average distance below 200 each.
    // *dwMatchedColor is written only when the answer is 1.
    if (total > 1599)
        return 0;
    // Left, above, above-left, above-right: a later one only when nearer.
    const uint8_t* order[4] = {pCurr - 4, up, up - 4, up + 4};
    const uint8_t* best = order[0];
    for (const uint8_t* n : order)
        if (d(n) < d(best))
            best = n;
    *dwMatchedColor = LeRead32(best);
    return 1;
}

// Writes a run's length at its first pixel only; the other entries keep what they held. A A B
// gives 2 at index 0 and 1 at index 2.
void CPictureDivider::ScanOneLine(const uint32_t* argPLineBits, uint32_t argWidth, uint32_t* argPJmpArray)
{
    uint32_t x = 0;
    while (x < argWidth) {
        uint32_t e = x + 1;
        while (e < argWidth && argPLineBits[e] == argPLineBits[x])
            ++e;
        argPJmpArray[x] = e - x;
        x = e;
    }
    // The array needs argWidth + 1 entries. This last one makes a step from the line's end land at
    // twice the width, so CombineLineOperation sees a block there that no run can reach the end
    // of.
    argPJmpArray[argWidth] = argWidth;
}

void CPictureDivider::BlockTest(const uint32_t* pJmpArray, uint32_t argWidth, const CColorInfo* pColorInfo,
                                CColorCollector* argCollector, const uint32_t* line, uint32_t x, uint32_t c,
                                uint64_t area, const uint32_t* below)
{
    // Large blocks count without the gradient tests. The area is clamped because a plain cast
    // could turn a huge one into a small size.
    if (area >= kBlockAreaLimit) {
        argCollector->AddOneColor(c, uint32_t(area > 0xFFFFFFFFu ? 0xFFFFFFFFu : area));
        return;
    }
    if (area < COLORBLOCK_CONSTANT)
        return;
    if (below && RangeColor_CheckAdjacentPixel(c, *below, pColorInfo, kColorCloseness))
        return;
    // Looking right along the block's last line: a close colour there makes
    // it a gradient step.
    uint32_t i = x + pJmpArray[x];
    // Neighbouring blocks can share a colour when they began on different lines, so these are
    // skipped to reach the first different colour.
    while (i < argWidth) {
        if (line[i] != c)
            break;
        i += pJmpArray[i];
    }
    if (i < argWidth && RangeColor_CheckAdjacentPixel(line[i], c, pColorInfo, kColorCloseness))
        return;
    // Areas of 6 to 15 add a table weight here, and those of 16 to 399 set the keeping weight.
    argCollector->AddOneColor(c, uint32_t(area));
}

// A block lives on only if a run of its colour covers its whole width; otherwise it is tested and
// ended. Example: AAAABB above AAAAAB. The A block of 4 continues, the B block is tested, and new
// blocks start for the A at 4 and the B at 5. New entries are written only left of aLeft, so the
// old lengths that BlockTest reads to the right are still intact. The width must be at least 1.
void CPictureDivider::CombineLineOperation(uint32_t* pJmpArray, uint32_t* pHeightArray, const uint32_t* pJmpCur,
                                           uint32_t argWidth, uint32_t currHeight, const CLineReader* argLineReader,
                                           const CColorInfo* pColorInfo, CColorCollector* argCollector)
{
    const uint32_t width = argWidth;
    const uint32_t y = currHeight;
    uint32_t* jmp = pJmpArray;
    uint32_t* hgt = pHeightArray;
    const uint32_t* jcur = pJmpCur;
    const uint32_t* prev = argLineReader->m_pPrevLineBits;
    const uint32_t* cur = argLineReader->m_pLineBits;
    auto test = [&](uint32_t x, uint32_t c, const uint32_t* below) {
        BlockTest(jmp, width, pColorInfo, argCollector, prev, x, c, uint64_t(jmp[x]) * (y - hgt[x]), below);
    };
    auto newBlock = [&](uint32_t from, uint32_t to) {
        jmp[from] = to - from;
        hgt[from] = y;
    };
    uint32_t lastXOff = 0, aLeft = 0, prevColor = cur[0], xOff = jcur[0];
    while (xOff < width) {
        uint32_t color = cur[xOff];
        uint32_t aRight = aLeft + jmp[aLeft];
        while (xOff >= aRight) {
            // The block continues, so its length and first line stay untouched and its area keeps
            // growing. Only the part of the run to its left becomes a new block.
            if (prev[aLeft] == prevColor) {
                if (lastXOff < aLeft)
                    newBlock(lastXOff, aLeft);
                aLeft = aRight;
                lastXOff = aLeft;
            } else {
                test(aLeft, prev[aLeft], &prevColor);
                aLeft = aRight;
            }
            aRight = aLeft + jmp[aLeft];
        }
        // This block reaches beyond the run's end, so it ends even if its colour matches. In that
        // case the next run's colour is the one that differs below it, and that is what the test
        // receives.
        if (aLeft < xOff) {
            uint32_t c = prev[aLeft];
            const uint32_t* below = c == prevColor ? &color : &prevColor;
            test(aLeft, c, below);
            aLeft += jmp[aLeft];
        }
        if (lastXOff < xOff)
            newBlock(lastXOff, xOff);
        prevColor = color;
        lastXOff = xOff;
        xOff += jcur[xOff];
    }
    // The main loop stops before the last run is merged, so the blocks above that run are handled
    // here.
    if (lastXOff < width) {
        while (aLeft < width && aLeft + jmp[aLeft] <= width) {
            uint32_t next = aLeft + jmp[aLeft];
            if (prev[aLeft] != prevColor) {
                test(aLeft, prev[aLeft], &prevColor);
            } else {
                if (lastXOff < aLeft)
                    newBlock(lastXOff, aLeft);
                lastXOff = next;
            }
            aLeft = next;
        }
        if (lastXOff < width)
            newBlock(lastXOff, width);
    }
}

int CPictureDivider::RetrieveColorList(uint32_t argWidth, uint32_t argHeight, const uint32_t* pImageBits,
                                       uint32_t argBytesPerLine, CColorCollector* argCollector,
                                       uint32_t cTransparentColor)
{
    if (!argCollector || !pImageBits)
        return 0;
    // The block arrays; no memory for them answers 0.
    std::unique_ptr<uint32_t[]> jmp(new (std::nothrow) uint32_t[size_t(argWidth) + 1]());
    std::unique_ptr<uint32_t[]> height(new (std::nothrow) uint32_t[size_t(argWidth) + 1]());
    std::unique_ptr<uint32_t[]> jmpCur(new (std::nothrow) uint32_t[size_t(argWidth) + 1]());
    if (!jmp || !height || !jmpCur)
        return 0;
    // Black and white get the keeping weight, so they survive the final removal whatever the
    // picture holds. A transparent colour of 0 needs no entry of its own. Colours already in the
    // collector are not cleared.
    argCollector->AddOneColor(0, 16);
    argCollector->AddOneColor(0xFFFFFF, 16);
    if (cTransparentColor)
        argCollector->AddOneColor(cTransparentColor, 16);
    // A picture without lines or pixels has none to read.
    if (!argWidth || !argHeight)
        return 1;
    size_t stride = (argBytesPerLine & ~3u) / 4;
    CLineReader reader;
    reader.Initialize(argWidth);
    reader.CopyOneLineImage(const_cast<uint32_t*>(pImageBits));
    ScanOneLine(pImageBits, argWidth, jmp.get());
    for (uint32_t y = 1; y < argHeight; ++y) {
        const uint32_t* cur = pImageBits + y * stride;
        reader.CopyOneLineImage(const_cast<uint32_t*>(cur));
        ScanOneLine(cur, argWidth, jmpCur.get());
        CombineLineOperation(jmp.get(), height.get(), jmpCur.get(), argWidth, y, &reader, &m_colorInfo, argCollector);
    }
    const uint32_t* last = pImageBits + size_t(argHeight - 1) * stride;
    // Blocks still open at the bottom have no line below to end them, so they are tested here
    // without a colour underneath.
    for (uint32_t x = 0; x < argWidth; x += jmp[x])
        BlockTest(jmp.get(), argWidth, &m_colorInfo, argCollector, last, x, last[x],
                  uint64_t(jmp[x]) * (argHeight - height[x]), nullptr);
    argCollector->RemoveLowWeightColors();
    return 1;
}

// Gives each colour of the picture the keeping weight, with no block test. A pixel equal to its
// left, upper or upper-left neighbour is skipped, because that colour is already listed; the first
// column and first line lack some of these neighbours and compare with fewer.
int CPictureDivider::CollectAllColors(uint32_t argWidth, uint32_t argHeight, const uint32_t* pImageBits,
                                      uint32_t, CColorCollector* argCollector)
{
    if (!argCollector || !pImageBits)
        return 0;
    const size_t stride = argWidth;
    for (uint32_t y = 0; y < argHeight; ++y) {
        const uint32_t* line = pImageBits + y * stride;
        const uint32_t* up = y ? line - stride : nullptr;
        for (uint32_t x = 0; x < argWidth; ++x) {
            uint32_t c = line[x];
            bool add = !up ? (x == 0 || c != line[x - 1])
                           : (x == 0 ? c != up[0] : c != line[x - 1] && c != up[x] && c != up[x - 1]);
            if (add && !argCollector->AddOneColor(c, 16))
                return 0;
        }
    }
    return 1;
}

}  // namespace appshare

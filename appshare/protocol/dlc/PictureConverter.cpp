// The DLC picture converter and the codec's palettes.
#include "appshare/protocol/dlc/PictureConverter.h"

#include "common/LittleEndian.h"

#include <array>
#include <cstring>
#include <new>

namespace appshare {

namespace {

// Entry 36r + 6g + b holds the cube colour with channel steps r, g and b of 0x33: r = 1, g = 2, b
// = 3 gives entry 51, 0x336699. Entries 216 to 223 take the interface colours, and 224 to 255 stay
// zero.
constexpr std::array<uint32_t, 256> MakePalette8()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b)
                t[36 * r + 6 * g + b] = (0x33 * r) << 16 | (0x33 * g) << 8 | (0x33 * b);
    constexpr uint32_t kInterface[8] = {0xECE9D8, 0x5F5F5F, 0xD4D0C8, 0x777777,
                                        0xF1F1F1, 0xF8F8F8, 0xD8E4F8, 0xC6D6EF};
    for (uint32_t i = 0; i < 8; ++i)
        t[216 + i] = kInterface[i];
    return t;
}

constexpr std::array<uint32_t, 256> kPalette8 = MakePalette8();

// Adding 25 before the division by 51 moves the switch to the midpoint between two steps: 25 gives
// 50 / 51 = 0, while 26 gives 51 / 51 = 1 and so 51. For 255 the quotient is 280 / 51 = 5, so the
// result never exceeds 255.
constexpr std::array<uint8_t, 256> MakeRoundColorTable()
{
    std::array<uint8_t, 256> t{};
    for (uint32_t v = 0; v < 256; ++v)
        t[v] = uint8_t((v + 25) / 51 * 51);
    return t;
}

// The largest square, 255 * 255 = 65025, still fits in 16 bits.
constexpr std::array<uint16_t, 511> MakeSquareTable()
{
    std::array<uint16_t, 511> t{};
    for (int32_t i = 0; i < 511; ++i)
        t[size_t(i)] = uint16_t((i - 255) * (i - 255));
    return t;
}

constexpr uint32_t Red(uint32_t c)
{
    return (c >> 16) & 0xFF;
}
constexpr uint32_t Green(uint32_t c)
{
    return (c >> 8) & 0xFF;
}
constexpr uint32_t Blue(uint32_t c)
{
    return c & 0xFF;
}

// The squared distance summed red, green, blue, given up (returned as
// `limit`) as soon as the partial sum is not below `limit`.
uint32_t DistanceBelow(uint32_t a, uint32_t b, uint32_t limit)
{
    // The differences run from -255 to 255 and index SquareTable2 directly, which is why that
    // pointer stands in the middle of its table.
    uint32_t d = SquareTable2[int32_t(Red(a)) - int32_t(Red(b))];
    if (d >= limit)
        return limit;
    d += SquareTable2[int32_t(Green(a)) - int32_t(Green(b))];
    if (d >= limit)
        return limit;
    d += SquareTable2[int32_t(Blue(a)) - int32_t(Blue(b))];
    return d < limit ? d : limit;
}

// Keys of the 8-bit mapping: 5 bits of red, 6 of green, 5 of blue.
constexpr uint32_t kKeyMask8 = 0xF8FCF8;
// Bit 24 lies outside both key masks, so no masked pixel can equal this value.
constexpr uint32_t kNoKey = 0x1000000;
// Keys of the 16-colour mapping: 3 bits a channel; the distance the search
// for the nearest of the 16 starts from.
constexpr uint32_t kKeyMask4 = 0xE0E0E0;
// Larger than the greatest possible distance, 3 * 65025 = 195075, so the first palette entry tried
// always replaces it.
constexpr uint32_t kNoMatch4 = 0xFFFFFF;
// Compared with the whole packed colour, so red weighs most: a rounded colour of 0x33FFFF is below
// it, one of 0x660000 above.
constexpr uint32_t kCubeKeepLimit = 0x454545;

}  // namespace

// The macros spell out the 256 entries of kPalette8 as constant expressions, because a plain array
// cannot be initialised from a std::array. They are undefined again inside the braces.
const uint32_t ColorPaletteFor8Bits[256] = {
#define P(i) kPalette8[i]
#define P8(i) P(i), P(i + 1), P(i + 2), P(i + 3), P(i + 4), P(i + 5), P(i + 6), P(i + 7)
#define P64(i) P8(i), P8(i + 8), P8(i + 16), P8(i + 24), P8(i + 32), P8(i + 40), P8(i + 48), P8(i + 56)
    P64(0), P64(64), P64(128), P64(192),
#undef P64
#undef P8
#undef P
};

const uint32_t ColorPaletteFor4Bits[16] = {0x000000, 0xC0C0C0, 0x808080, 0xFFFFFF, 0x000080, 0x0000FF,
                                           0x800080, 0xFF00FF, 0x008000, 0x00FF00, 0x808000, 0xFFFF00,
                                           0x800000, 0xFF0000, 0x008080, 0x00FFFF};

const uint32_t* const KeepColorTable = ColorPaletteFor8Bits + 216;

const std::array<uint8_t, 256> RoundColorTable = MakeRoundColorTable();
const std::array<uint16_t, 511> SquareTable = MakeSquareTable();
// Points at entry 255, the square of 0, so index -255 reaches the first entry and 255 the last.
const uint16_t* const SquareTable2 = SquareTable.data() + 255;

// The chain heads hold null links until Initialize has run, so it must succeed before the first
// insertion or search.
CHashColorMap g_hashColorMap;

namespace {

// One pair of links of an entry: into a circular list after argPrev, and out.
template <CMatchColorPair* CMatchColorPair::*Next, CMatchColorPair* CMatchColorPair::*Prev>
void LinkAfter(CMatchColorPair* p, CMatchColorPair* argPrev)
{
    // The new entry takes over argPrev's successor before argPrev's own link is overwritten; in
    // the other order the rest of the list would be lost. It also works when argPrev is alone and
    // linked to itself.
    p->*Prev = argPrev;
    p->*Next = argPrev->*Next;
    (p->*Next)->*Prev = p;
    argPrev->*Next = p;
}

template <CMatchColorPair* CMatchColorPair::*Next, CMatchColorPair* CMatchColorPair::*Prev>
void Unlink(CMatchColorPair* p)
{
    (p->*Prev)->*Next = p->*Next;
    (p->*Next)->*Prev = p->*Prev;
    // The neighbours are already joined. An entry that was alone in its list ends with null links
    // too, so whoever holds a head pointer to it must reset that pointer.
    p->*Next = p->*Prev = nullptr;
}

}  // namespace

void CMatchColorPair::InsertAfter(CMatchColorPair* argPrev)
{
    LinkAfter<&CMatchColorPair::m_next, &CMatchColorPair::m_prev>(this, argPrev);
}

void CMatchColorPair::Remove()
{
    Unlink<&CMatchColorPair::m_next, &CMatchColorPair::m_prev>(this);
}

void CMatchColorPair::LRU_InsertAfter(CMatchColorPair* argPrev)
{
    LinkAfter<&CMatchColorPair::m_rnext, &CMatchColorPair::m_rprev>(this, argPrev);
}

void CMatchColorPair::LRU_Remove()
{
    Unlink<&CMatchColorPair::m_rnext, &CMatchColorPair::m_rprev>(this);
}

// Empties the map for a new picture. The pool is allocated on the first call and reused after
// that; 0 means the allocation failed, and a later call tries again.
int CHashColorMap::Initialize()
{
    if (!m_memPool) {
        m_memPool.reset(new (std::nothrow) CMatchColorPair[kPoolSize]);
        if (!m_memPool)
            return 0;
    }
    // A head linked to itself is an empty chain: Find stops at once, and insertion and removal
    // need no null tests.
    for (CMatchColorPair& head : m_hashArray)
        head.m_next = head.m_prev = &head;
    m_usedHead = nullptr;
    m_freeHead = nullptr;
    // Running backwards leaves m_memPool[0] at the front of the free list. That list is singly
    // linked through m_rnext and ends in null.
    for (uint32_t i = kPoolSize; i-- > 0;) {
        m_memPool[i] = CMatchColorPair();
        m_memPool[i].m_rnext = m_freeHead;
        m_freeHead = &m_memPool[i];
    }
    m_freeNum = kPoolSize;
    return 1;
}

// The entry comes back in the used list but in no hash chain, still holding its old colours if it
// was reused. The caller must fill it and chain it before the next allocation, since reuse begins
// by unlinking the entry from its chain.
CMatchColorPair* CHashColorMap::AllocColorPair()
{
    CMatchColorPair* p;
    if (m_freeNum) {
        p = m_freeHead;
        m_freeHead = p->m_rnext;
        --m_freeNum;
    } else {
        // The oldest used entry leaves its chain and the used list.
        p = m_usedHead->m_rprev;
        p->Remove();
        // Only in a list of one is the newest entry also the oldest; the list then becomes empty
        // rather than keeping a head with null links.
        if (p == m_usedHead) {
            m_usedHead = nullptr;
        } else {
            p->LRU_Remove();
        }
    }
    // To the front of the circular used list.
    if (!m_usedHead) {
        p->m_rnext = p->m_rprev = p;
    } else {
        // Between the oldest and the newest entry: with C newest, then B and A, the new D goes in
        // after A and before C. Moving the head to D then makes the order D, C, B, A, and D's
        // m_rprev is the oldest, A.
        p->LRU_InsertAfter(m_usedHead->m_rprev);
    }
    m_usedHead = p;
    return p;
}

// No search for an entry with the same key is made; the caller does that with Find. A second entry
// for a key would use up a pool slot and, being at the front of the chain, hide the first.
void CHashColorMap::InsertWithoutCheck(uint32_t color, uint32_t matchedColor)
{
    CMatchColorPair* p = AllocColorPair();
    p->m_color = color;
    p->m_matchedColor = matchedColor;
    p->InsertAfter(&m_hashArray[GetHashIndex(color)]);
}

// The walk ends on returning to the head, whose own m_color is never compared, so its zero is not
// mistaken for an answer for black. A hit leaves the used list as it is: entries are reused by age
// since insertion, not since last use.
CMatchColorPair* CHashColorMap::Find(uint32_t color)
{
    CMatchColorPair* head = &m_hashArray[GetHashIndex(color)];
    for (CMatchColorPair* p = head->m_next; p != head; p = p->m_next)
        if (p->m_color == color)
            return p;
    return nullptr;
}

// One source line's pixels as 0x00RRGGBB.
struct CPictureConverter::Reader {
    uint32_t nDepth = 0;
    const uint32_t* pPalette = nullptr;
    // Left shifts of the blue, green and red masks of spread pixels.
    uint32_t masks[3] = {};
    uint32_t shifts[3] = {};

    // With masks 0x1F, 0x7E0 and 0xF800 the shifts are 3, 5 and 8, so 0xFFFF becomes 0xF8FCF8. The
    // low bits of each channel stay zero; they are not filled from the high ones.
    uint32_t Spread(uint32_t v) const
    {
        // Masks in another order than blue low, red high spill into the
        // neighbouring bytes; shifts stay below 32.
        return ((v & masks[0]) << shifts[0]) | ((v & masks[1]) << shifts[1]) | ((v & masks[2]) << shifts[2]);
    }

    template <uint32_t nBits>
    uint32_t At(const uint8_t* line, uint32_t x) const
    {
        // Blue is the first byte in memory. The fourth byte of a 32-bit pixel is not read, which
        // leaves the top byte of the result zero.
        if constexpr (nBits == 32 || nBits == 24) {
            const uint8_t* p = line + size_t(x) * (nBits / 8);
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        } else if constexpr (nBits == 16) {
            const uint8_t* p = line + size_t(x) * 2;
            return Spread(LeRead16(p));
        } else if constexpr (nBits == 8) {
            // MakeReader sets the palette or checked masks, so one of the two ways is ready. The
            // palette needs an entry for every index that occurs in the source.
            return pPalette ? pPalette[line[x]] : Spread(line[x]);
        } else {
            // Packed indices, the leftmost pixel in the most significant bits.
            constexpr uint32_t kPerByte = 8 / nBits;
            // For 2-bit indices, x = 5 is the second pixel of byte 1: the shift is 8 - 2 * (1 + 1)
            // = 4, which picks bits 5 and 4.
            const uint32_t shift = 8 - nBits * (x % kPerByte + 1);
            return pPalette[(line[x / kPerByte] >> shift) & ((1u << nBits) - 1)];
        }
    }

    // Every pixel of the picture, line by line: f(y, x, pixel).
    template <uint32_t nBits, typename F>
    void Each(const uint8_t* pSrc, uint32_t nLineBytes, uint32_t w, uint32_t h, F f) const
    {
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* line = pSrc + size_t(y) * nLineBytes;
            for (uint32_t x = 0; x < w; ++x)
                f(y, x, At<nBits>(line, x));
        }
    }

    // Chooses the instantiation once per picture, so the pixel loop holds no test of the depth. A
    // depth not listed visits no pixel.
    template <typename F>
    void Each(const uint8_t* pSrc, uint32_t nLineBytes, uint32_t w, uint32_t h, F f) const
    {
        switch (nDepth) {
        case 32: Each<32>(pSrc, nLineBytes, w, h, f); break;
        case 24: Each<24>(pSrc, nLineBytes, w, h, f); break;
        case 16: Each<16>(pSrc, nLineBytes, w, h, f); break;
        case 8: Each<8>(pSrc, nLineBytes, w, h, f); break;
        case 4: Each<4>(pSrc, nLineBytes, w, h, f); break;
        case 2: Each<2>(pSrc, nLineBytes, w, h, f); break;
        case 1: Each<1>(pSrc, nLineBytes, w, h, f); break;
        default: break;
        }
    }
};

// Must precede any conversion. The palette's entries are not copied, so the caller's table has to
// outlive the conversions.
void CPictureConverter::Initialize(const DLCColorInfo* pColorInfo, const DLCImageInfo* pimgInfo,
                                   uint32_t dwDstLineBytes)
{
    m_dwWidth = pimgInfo->dwWidth;
    m_dwHeight = pimgInfo->dwHeight;
    m_dwLineBytes = pimgInfo->dwLineBytes;
    m_bitDepth = pColorInfo->dwBitDepth;
    m_dwDstLineBytes = dwDstLineBytes;
    m_redMask = pColorInfo->dwRMask;
    m_greenMask = pColorInfo->dwGMask;
    m_blueMask = pColorInfo->dwBMask;
    m_pColorTable = pColorInfo->pColorTable;
}

uint32_t CPictureConverter::GetValidBits(uint32_t value)
{
    return uint32_t(__builtin_popcount(value));
}

// Tests only range and bit count: 0xF800, 0x7E0 and 0x1F pass with 5 + 6 + 5 = 16. MakeReader
// relies on these bounds for its shifts.
int CPictureConverter::IsValidMaskFor16Bit(uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
    for (uint32_t m : {redMask, greenMask, blueMask})
        if (m == 0 || m >= 0x10000)
            return 0;
    return GetValidBits(redMask) + GetValidBits(greenMask) + GetValidBits(blueMask) <= 16;
}

int CPictureConverter::IsValidMaskFor8Bit(uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
    for (uint32_t m : {redMask, greenMask, blueMask})
        if (m == 0 || m >= 0x100)
            return 0;
    return GetValidBits(redMask) + GetValidBits(greenMask) + GetValidBits(blueMask) <= 8;
}

bool CPictureConverter::MakeReader(uint32_t nDepth, const uint8_t* pSrcData, Reader& r) const
{
    // Computed in 64 bits so that a large width cannot wrap. Adding 7 rounds up to whole bytes:
    // nine 1-bit pixels need (9 + 7) / 8 = 2.
    if (!pSrcData || uint64_t(m_dwLineBytes) < (uint64_t(m_dwWidth) * nDepth + 7) / 8)
        return false;
    r.nDepth = nDepth;
    // Below 8 bits a palette is required, as At reads it without a test. At 8 bits it is optional
    // and takes precedence over the masks.
    if (nDepth < 8 || (nDepth == 8 && m_pColorTable)) {
        r.pPalette = m_pColorTable;
        return r.pPalette != nullptr;
    }
    if (nDepth == 16 || nDepth == 8) {
        const bool bValid = nDepth == 16 ? IsValidMaskFor16Bit(m_redMask, m_greenMask, m_blueMask)
                                         : IsValidMaskFor8Bit(m_redMask, m_greenMask, m_blueMask);
        if (!bValid)
            return false;
        // Each channel's top bit lands on its byte's top bit.
        const int32_t blue = 8 - int32_t(GetValidBits(m_blueMask));
        // Green is taken to sit directly above blue, and red above green, so each shift follows
        // from the one before. Masks of 5, 6 and 5 bits give 3, then 3 - 6 + 8 = 5, then 5 - 5 + 8
        // = 8; 8-bit masks of 2, 3 and 3 bits give 6, 11 and 16.
        const int32_t green = blue - int32_t(GetValidBits(m_greenMask)) + 8;
        const int32_t red = green - int32_t(GetValidBits(m_redMask)) + 8;
        // With at most 16 bits in all and no mask empty, green and red cannot be negative here.
        // This turns away a blue mask of more than eight bits: nine would give 8 - 9 = -1, not a
        // valid shift.
        if (blue < 0 || green < 0 || red < 0)
            return false;
        r.masks[0] = m_blueMask;
        r.masks[1] = m_greenMask;
        r.masks[2] = m_redMask;
        r.shifts[0] = uint32_t(blue);
        r.shifts[1] = uint32_t(green);
        r.shifts[2] = uint32_t(red);
    }
    return true;
}

// All checks come before the first write, so a failure leaves the destination untouched. Bytes
// beyond the width in each destination line are not written.
int CPictureConverter::ConvertTo32Bit(uint32_t nDepth, const uint8_t* pSrcData, uint8_t* pDstData) const
{
    Reader r;
    if (!pDstData || uint64_t(m_dwDstLineBytes) < uint64_t(m_dwWidth) * 4 || !MakeReader(nDepth, pSrcData, r))
        return 0;
    r.Each(pSrcData, m_dwLineBytes, m_dwWidth, m_dwHeight, [&](uint32_t y, uint32_t x, uint32_t v) {
        std::memcpy(pDstData + size_t(y) * m_dwDstLineBytes + size_t(x) * 4, &v, 4);
    });
    return 1;
}

int CPictureConverter::ConvertImageFor32BitMode(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    // The stored depth is consulted only here and in ConvertImageFor8BitMode; the conversions
    // named by depth go by their names.
    return m_bitDepth == 32 ? ConvertTo32BitFrom32Bit(pSrcData, pDstData) : 0;
}

int CPictureConverter::ConvertImageFor8BitMode(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return m_bitDepth == 32 ? ConvertTo8BitFrom32Bit(pSrcData, pDstData) : 0;
}

int CPictureConverter::ConvertTo32BitFrom32Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertTo32Bit(32, pSrcData, pDstData);
}

int CPictureConverter::ConvertTo32BitFrom24Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertTo32Bit(24, pSrcData, pDstData);
}

int CPictureConverter::ConvertTo32BitFrom16Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertTo32Bit(16, pSrcData, pDstData);
}

int CPictureConverter::ConvertTo32BitFrom8Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertTo32Bit(8, pSrcData, pDstData);
}

int CPictureConverter::ConvertTo32BitFrom4Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertTo32Bit(4, pSrcData, pDstData);
}

int CPictureConverter::ConvertTo32BitFrom2Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertTo32Bit(2, pSrcData, pDstData);
}

int CPictureConverter::ConvertTo32BitFrom1Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertTo32Bit(1, pSrcData, pDstData);
}

// Despite the name the output is 32-bit colour, not indices. Lines are m_dwDstLineBytes apart,
// unlike the other conversions to 8 bits, and the colour map is not used.
int CPictureConverter::ConvertTo8BitFrom8Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertTo32BitFrom8Bit(pSrcData, pDstData);
}

int CPictureConverter::ConvertTo4BitFrom4Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertTo32BitFrom4Bit(pSrcData, pDstData);
}

// Starts from the nearest cube colour and lets the interface colours compete. Key 0xE8E8D8 rounds
// to 0xFFFFCC at distance 529 + 529 + 144 = 1202; 0xECE9D8 is only 16 + 1 + 0 = 17 away and wins.
uint32_t CPictureConverter::MatchColorFor8Bits(uint32_t key)
{
    uint32_t c = uint32_t(RoundColorTable[Red(key)]) << 16 | uint32_t(RoundColorTable[Green(key)]) << 8 |
                 RoundColorTable[Blue(key)];
    // A rounded red of 0 or 0x33 always ends here whatever green and blue are, without a look at
    // the interface colours.
    if (c <= kCubeKeepLimit)
        return c;
    uint32_t d = DistanceBelow(key, c, UINT32_MAX);
    for (uint32_t k = 0; k < kKeepColors; ++k) {
        // The best distance so far is the limit, so a poor candidate is dropped after one or two
        // channels. A tie returns the limit and keeps the earlier choice, the cube colour first of
        // all.
        uint32_t dk = DistanceBelow(key, KeepColorTable[k], d);
        if (dk < d) {
            d = dk;
            c = KeepColorTable[k];
        }
    }
    return c;
}

// Masked white, 0xE0E0E0, lies 3 * 32 * 32 = 3072 from 0xC0C0C0 but 3 * 31 * 31 = 2883 from
// 0xFFFFFF, so it still becomes white. Of equally near colours the earlier in the palette wins.
uint32_t CPictureConverter::MatchColorFor4Bits(uint32_t key)
{
    uint32_t c = 0, d = kNoMatch4;
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t dk = DistanceBelow(key, ColorPaletteFor4Bits[k], d);
        if (dk < d) {
            d = dk;
            c = ColorPaletteFor4Bits[k];
        }
    }
    return c;
}

int CPictureConverter::ConvertToPalette(uint32_t nDepth, const uint8_t* pSrcData, uint8_t* pDstData,
                                        const uint32_t* pSeeds, uint32_t nSeeds, uint32_t keyMask,
                                        uint32_t (*match)(uint32_t)) const
{
    Reader r;
    // Initialize comes last, so a rejected source leaves the map alone. On success it forgets the
    // previous picture's answers, which is needed because the two palettes share one map and their
    // answers differ.
    if (!pDstData || !MakeReader(nDepth, pSrcData, r) || !g_hashColorMap.Initialize())
        return 0;
    // The map has just been emptied and the seeds of a palette are distinct, so the insertion
    // needs no search. Being the oldest entries, they are also the first to be reused when the
    // pool runs out.
    for (uint32_t k = 0; k < nSeeds; ++k)
        g_hashColorMap.InsertWithoutCheck(pSeeds[k], pSeeds[k]);
    // The last key starts each line at one that no pixel has.
    uint32_t lastKey = kNoKey, last = 0;
    r.Each(pSrcData, m_dwLineBytes, m_dwWidth, m_dwHeight, [&](uint32_t y, uint32_t x, uint32_t v) {
        // Pixels that differ only in the dropped low bits share one answer, and the match sees the
        // key rather than the pixel: 0xECE9D8 is looked up as 0xE8E8D8 in the 8-bit mapping.
        const uint32_t key = v & keyMask;
        if (x == 0)
            lastKey = kNoKey;
        // Within a run of equal keys the previous answer is used again without touching the map.
        if (key != lastKey) {
            lastKey = key;
            if (const CMatchColorPair* found = g_hashColorMap.Find(key)) {
                last = found->m_matchedColor;
            } else {
                last = match(key);
                g_hashColorMap.InsertWithoutCheck(key, last);
            }
        }
        // Output lines are packed at width * 4 bytes and m_dwDstLineBytes plays no part, so the
        // destination must hold width * height * 4 bytes. The widening to size_t keeps the offset
        // from wrapping at 32 bits.
        std::memcpy(pDstData + (size_t(y) * m_dwWidth + x) * 4, &last, 4);
    });
    return 1;
}

// Seeds, mask and match function form one set and must change together: the map stores whatever
// the match returns under the masked key.
int CPictureConverter::ConvertTo8BitFrom32Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertToPalette(32, pSrcData, pDstData, KeepColorTable, kKeepColors, kKeyMask8, MatchColorFor8Bits);
}

int CPictureConverter::ConvertTo8BitFrom24Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertToPalette(24, pSrcData, pDstData, KeepColorTable, kKeepColors, kKeyMask8, MatchColorFor8Bits);
}

int CPictureConverter::ConvertTo8BitFrom16Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertToPalette(16, pSrcData, pDstData, KeepColorTable, kKeepColors, kKeyMask8, MatchColorFor8Bits);
}

int CPictureConverter::ConvertTo4BitFrom32Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertToPalette(32, pSrcData, pDstData, ColorPaletteFor4Bits, 16, kKeyMask4, MatchColorFor4Bits);
}

int CPictureConverter::ConvertTo4BitFrom24Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertToPalette(24, pSrcData, pDstData, ColorPaletteFor4Bits, 16, kKeyMask4, MatchColorFor4Bits);
}

int CPictureConverter::ConvertTo4BitFrom16Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertToPalette(16, pSrcData, pDstData, ColorPaletteFor4Bits, 16, kKeyMask4, MatchColorFor4Bits);
}

// The source is first turned into colour through its palette or masks, so it is the colour that is
// matched, not the index.
int CPictureConverter::ConvertTo4BitFrom8Bit(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    return ConvertToPalette(8, pSrcData, pDstData, ColorPaletteFor4Bits, 16, kKeyMask4, MatchColorFor4Bits);
}

}  // namespace appshare

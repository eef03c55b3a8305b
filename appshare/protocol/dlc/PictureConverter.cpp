// The DLC picture converter and the codec's palettes.
#include "appshare/protocol/dlc/PictureConverter.h"

#include <array>
#include <new>

namespace appshare {

namespace {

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

// The nearest multiple of 51, halves rounded up.
constexpr uint32_t RoundColor(uint32_t v)
{
    return (v + 25) / 51 * 51;
}

constexpr uint32_t Square(int32_t d)
{
    return uint32_t(d * d);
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
    uint32_t d = Square(int32_t(Red(a)) - int32_t(Red(b)));
    if (d >= limit)
        return limit;
    d += Square(int32_t(Green(a)) - int32_t(Green(b)));
    if (d >= limit)
        return limit;
    d += Square(int32_t(Blue(a)) - int32_t(Blue(b)));
    return d < limit ? d : limit;
}

// Keys of the 8-bit mapping: 5 bits of red, 6 of green, 5 of blue.
constexpr uint32_t kKeyMask8 = 0xF8FCF8;
constexpr uint32_t kNoKey = 0x1000000;
constexpr uint32_t kCubeKeepLimit = 0x454545;

}  // namespace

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

CHashColorMap g_hashColorMap;

int CHashColorMap::Initialize()
{
    if (!m_memPool) {
        m_memPool.reset(new (std::nothrow) Pair[kPoolSize]);
        if (!m_memPool)
            return 0;
    }
    for (int32_t& h : m_hashArray)
        h = -1;
    m_usedHead = -1;
    m_freeHead = -1;
    for (int32_t i = int32_t(kPoolSize) - 1; i >= 0; --i) {
        m_memPool[i] = Pair{-1, -1, m_freeHead, -1, 0, 0};
        m_freeHead = i;
    }
    m_freeNum = kPoolSize;
    return 1;
}

void CHashColorMap::ChainRemove(int32_t i)
{
    Pair& p = m_memPool[i];
    if (p.prev >= 0)
        m_memPool[p.prev].next = p.next;
    else
        m_hashArray[GetHashIndex(p.color)] = p.next;
    if (p.next >= 0)
        m_memPool[p.next].prev = p.prev;
}

int32_t CHashColorMap::AllocColorPair()
{
    int32_t i;
    if (m_freeNum) {
        i = m_freeHead;
        m_freeHead = m_memPool[i].rnext;
        --m_freeNum;
    } else {
        // The oldest used entry leaves its chain and the used list.
        i = m_memPool[m_usedHead].rprev;
        ChainRemove(i);
        Pair& p = m_memPool[i];
        if (i == m_usedHead) {
            m_usedHead = -1;
        } else {
            m_memPool[p.rprev].rnext = p.rnext;
            m_memPool[p.rnext].rprev = p.rprev;
        }
    }
    // To the front of the circular used list.
    Pair& p = m_memPool[i];
    if (m_usedHead < 0) {
        p.rnext = p.rprev = i;
    } else {
        int32_t oldest = m_memPool[m_usedHead].rprev;
        p.rnext = m_usedHead;
        p.rprev = oldest;
        m_memPool[oldest].rnext = i;
        m_memPool[m_usedHead].rprev = i;
    }
    m_usedHead = i;
    return i;
}

void CHashColorMap::InsertWithoutCheck(uint32_t color, uint32_t matchedColor)
{
    int32_t i = AllocColorPair();
    Pair& p = m_memPool[i];
    uint32_t h = GetHashIndex(color);
    p.color = color;
    p.matched = matchedColor;
    p.prev = -1;
    p.next = m_hashArray[h];
    if (p.next >= 0)
        m_memPool[p.next].prev = i;
    m_hashArray[h] = i;
}

int64_t CHashColorMap::Find(uint32_t color) const
{
    for (int32_t i = m_hashArray[GetHashIndex(color)]; i >= 0; i = m_memPool[i].next)
        if (m_memPool[i].color == color)
            return m_memPool[i].matched;
    return -1;
}

void CPictureConverter::Initialize(const DLCColorInfo* pColorInfo, const DLCImageInfo* pimgInfo,
                                   uint32_t dwDstLineBytes)
{
    m_dwWidth = pimgInfo->dwWidth;
    m_dwHeight = pimgInfo->dwHeight;
    m_dwLineBytes = pimgInfo->dwLineBytes;
    m_bitDepth = pColorInfo->dwBitDepth;
    m_dwDstLineBytes = dwDstLineBytes;
}

int CPictureConverter::ConvertImageFor32BitMode(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    if (m_bitDepth != 32)
        return 0;
    for (uint32_t y = 0; y < m_dwHeight; ++y) {
        const uint8_t* s = pSrcData + size_t(y) * m_dwLineBytes;
        uint32_t* d = reinterpret_cast<uint32_t*>(pDstData + size_t(y) * m_dwDstLineBytes);
        for (uint32_t x = 0; x < m_dwWidth; ++x, s += 4)
            d[x] = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
    }
    return 1;
}

uint32_t CPictureConverter::MatchColorFor8Bits(uint32_t key)
{
    uint32_t c = RoundColor(Red(key)) << 16 | RoundColor(Green(key)) << 8 | RoundColor(Blue(key));
    if (c <= kCubeKeepLimit)
        return c;
    uint32_t d = DistanceBelow(key, c, UINT32_MAX);
    for (uint32_t k = 0; k < kKeepColors; ++k) {
        uint32_t dk = DistanceBelow(key, KeepColorTable[k], d);
        if (dk < d) {
            d = dk;
            c = KeepColorTable[k];
        }
    }
    return c;
}

int CPictureConverter::ConvertImageFor8BitMode(const uint8_t* pSrcData, uint8_t* pDstData) const
{
    if (m_bitDepth != 32 || !g_hashColorMap.Initialize())
        return 0;
    for (uint32_t k = 0; k < kKeepColors; ++k)
        g_hashColorMap.InsertWithoutCheck(KeepColorTable[k], KeepColorTable[k]);
    for (uint32_t y = 0; y < m_dwHeight; ++y) {
        const uint8_t* s = pSrcData + size_t(y) * m_dwLineBytes;
        uint32_t* d = reinterpret_cast<uint32_t*>(pDstData + size_t(y) * m_dwWidth * 4);
        uint32_t lastKey = kNoKey, last = 0;
        for (uint32_t x = 0; x < m_dwWidth; ++x, s += 4) {
            uint32_t key = (uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16) & kKeyMask8;
            if (key != lastKey) {
                lastKey = key;
                int64_t found = g_hashColorMap.Find(key);
                if (found >= 0) {
                    last = uint32_t(found);
                } else {
                    last = MatchColorFor8Bits(key);
                    g_hashColorMap.InsertWithoutCheck(key, last);
                }
            }
            d[x] = last;
        }
    }
    return 1;
}

}  // namespace appshare

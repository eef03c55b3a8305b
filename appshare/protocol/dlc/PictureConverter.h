// Brings the caller's bitmap into the DLC encoder's working form, 32-bit
// pixels 0x00RRGGBB: true colour only clears the fourth byte; the 8-bit
// palette mode maps each pixel to the nearest of 216 web-safe and 8
// interface colours, remembering recent answers in a hashed colour map.
// Conversions from 24-, 16-, 8-, 4-, 2- and 1-bit sources and to the
// 16-colour palette are here too, though no encoder mode asks for them.
#pragma once

#include "appshare/protocol/dlc/Dlc.h"

#include <array>
#include <cstdint>
#include <memory>

namespace appshare {

extern const uint32_t ColorPaletteFor8Bits[256];
extern const uint32_t ColorPaletteFor4Bits[16];
// The eight interface colours: entries 216 to 223 of the 8-bit palette.
extern const uint32_t* const KeepColorTable;
constexpr uint32_t kKeepColors = 8;

// The nearest multiple of 51 of a channel value, halves rounded up.
extern const std::array<uint8_t, 256> RoundColorTable;
// (i - 255)^2 at entry i; SquareTable2[d] = d^2 for d from -255 to 255.
extern const std::array<uint16_t, 511> SquareTable;
extern const uint16_t* const SquareTable2;

// One remembered answer of the palette mapping: linked in its hash chain
// (m_next, m_prev) and in the free or the used list (m_rnext, m_rprev).
class CMatchColorPair {
public:
    // Into a circular chain after argPrev, and out of it.
    void InsertAfter(CMatchColorPair* argPrev);
    void Remove();
    // Into a circular used list after argPrev, and out of it.
    void LRU_InsertAfter(CMatchColorPair* argPrev);
    void LRU_Remove();

    CMatchColorPair* m_next = nullptr;
    CMatchColorPair* m_prev = nullptr;
    CMatchColorPair* m_rnext = nullptr;
    CMatchColorPair* m_rprev = nullptr;
    uint32_t m_color = 0;
    uint32_t m_matchedColor = 0;
};

// The answers of the palette mapping for recent keys: 512 entries, reused
// oldest first, in 4096 hash chains (each headed by an entry of its own).
class CHashColorMap {
public:
    static constexpr uint32_t kPoolSize = 512;
    static constexpr uint32_t kChains = 4096;

    CHashColorMap() = default;
    CHashColorMap(const CHashColorMap&) = delete;
    CHashColorMap& operator=(const CHashColorMap&) = delete;

    int Initialize();
    static uint32_t GetHashIndex(uint32_t color) { return ((color >> 12) ^ color) & 0xFFF; }
    // A free entry, else the oldest used one out of its chain; at the front
    // of the used list.
    CMatchColorPair* AllocColorPair();
    void InsertWithoutCheck(uint32_t color, uint32_t matchedColor);
    // The entry of the key, or null.
    CMatchColorPair* Find(uint32_t color);

private:
    std::unique_ptr<CMatchColorPair[]> m_memPool;
    uint32_t m_freeNum = 0;
    CMatchColorPair* m_freeHead = nullptr;
    CMatchColorPair* m_usedHead = nullptr;  // newest; its m_rprev is the oldest
    CMatchColorPair m_hashArray[kChains];
};

class CPictureConverter {
public:
    void Initialize(const DLCColorInfo* pColorInfo, const DLCImageInfo* pimgInfo, uint32_t dwDstLineBytes);
    // 1 on success; both fail unless the source is 32-bit.
    int ConvertImageFor32BitMode(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertImageFor8BitMode(const uint8_t* pSrcData, uint8_t* pDstData) const;
    // The 16-colour mode is not offered.
    int ConvertImageFor4BitMode(const uint8_t*, uint8_t*) const { return 0; }

    // Every conversion reads the source of the depth its name gives, lines
    // m_dwLineBytes apart, and returns 1, or 0 for null pointers, lines too
    // short for the width, invalid masks or an indexed source without a
    // palette. To 32 bits: 0x00RRGGBB in lines m_dwDstLineBytes apart.
    // 16-bit and mask-coded 8-bit pixels are spread by their masks (blue
    // lowest, then green, then red); 8-bit pixels with a palette and the 4-,
    // 2- and 1-bit indices (most significant first) are palette entries.
    int ConvertTo32BitFrom32Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertTo32BitFrom24Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertTo32BitFrom16Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertTo32BitFrom8Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertTo32BitFrom4Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertTo32BitFrom2Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertTo32BitFrom1Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    // The 8-bit palette mapping of each pixel read as above, lines 4 x width
    // bytes apart.
    int ConvertTo8BitFrom32Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertTo8BitFrom24Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertTo8BitFrom16Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    // Indexed sources as they are: ConvertTo32BitFrom8Bit, ConvertTo32BitFrom4Bit.
    int ConvertTo8BitFrom8Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertTo4BitFrom4Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    // The 16-colour mapping: keys of 3 bits a channel, the nearest of the
    // 16 colours, lines 4 x width bytes apart.
    int ConvertTo4BitFrom32Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertTo4BitFrom24Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertTo4BitFrom16Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertTo4BitFrom8Bit(const uint8_t* pSrcData, uint8_t* pDstData) const;

    // The number of set bits.
    static uint32_t GetValidBits(uint32_t value);
    // Every mask below 0x10000 (256) and not 0, at most 16 (8) bits in all.
    static int IsValidMaskFor16Bit(uint32_t redMask, uint32_t greenMask, uint32_t blueMask);
    static int IsValidMaskFor8Bit(uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

    // The palette colour of one key (without the map): 8-bit mode, and the
    // 16 colours.
    static uint32_t MatchColorFor8Bits(uint32_t key);
    static uint32_t MatchColorFor4Bits(uint32_t key);

private:
    struct Reader;
    // The source's pixel reader for the depth; false when the source cannot
    // be read so (lines, masks, palette).
    bool MakeReader(uint32_t nDepth, const uint8_t* pSrcData, Reader& r) const;
    int ConvertTo32Bit(uint32_t nDepth, const uint8_t* pSrcData, uint8_t* pDstData) const;
    // The mapping through g_hashColorMap seeded with the palette's colours.
    int ConvertToPalette(uint32_t nDepth, const uint8_t* pSrcData, uint8_t* pDstData, const uint32_t* pSeeds,
                         uint32_t nSeeds, uint32_t keyMask, uint32_t (*match)(uint32_t)) const;

    uint32_t m_dwWidth = 0;
    uint32_t m_dwHeight = 0;
    uint32_t m_bitDepth = 0;
    uint32_t m_dwLineBytes = 0;
    uint32_t m_dwDstLineBytes = 0;
    uint32_t m_redMask = 0;
    uint32_t m_greenMask = 0;
    uint32_t m_blueMask = 0;
    const uint32_t* m_pColorTable = nullptr;
};

// The process-wide map of the palette mapping (no lock: palette conversions
// run one at a time).
extern CHashColorMap g_hashColorMap;

}  // namespace appshare

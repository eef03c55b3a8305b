// Brings the caller's bitmap into the DLC encoder's working form, 32-bit
// pixels 0x00RRGGBB: true colour only clears the fourth byte; the 8-bit
// palette mode maps each pixel to the nearest of 216 web-safe and 8
// interface colours, remembering recent answers in a hashed colour map.
#pragma once

#include "appshare/protocol/dlc/Dlc.h"

#include <cstdint>
#include <memory>

namespace appshare {

extern const uint32_t ColorPaletteFor8Bits[256];
extern const uint32_t ColorPaletteFor4Bits[16];
// The eight interface colours: entries 216 to 223 of the 8-bit palette.
extern const uint32_t* const KeepColorTable;
constexpr uint32_t kKeepColors = 8;

// The answers of the palette mapping for recent keys: 512 entries, reused
// oldest first, in 4096 hash chains.
class CHashColorMap {
public:
    static constexpr uint32_t kPoolSize = 512;
    static constexpr uint32_t kChains = 4096;

    int Initialize();
    static uint32_t GetHashIndex(uint32_t color) { return ((color >> 12) ^ color) & 0xFFF; }
    void InsertWithoutCheck(uint32_t color, uint32_t matchedColor);
    // The answer for the key, or -1.
    int64_t Find(uint32_t color) const;

private:
    struct Pair {
        int32_t next, prev;    // hash chain
        int32_t rnext, rprev;  // free or used list
        uint32_t color, matched;
    };
    int32_t AllocColorPair();
    void ChainRemove(int32_t i);

    std::unique_ptr<Pair[]> m_memPool;
    uint32_t m_freeNum = 0;
    int32_t m_freeHead = -1;
    int32_t m_usedHead = -1;  // newest; its rprev is the oldest
    int32_t m_hashArray[kChains];
};

class CPictureConverter {
public:
    void Initialize(const DLCColorInfo* pColorInfo, const DLCImageInfo* pimgInfo, uint32_t dwDstLineBytes);
    // 1 on success; both fail unless the source is 32-bit.
    int ConvertImageFor32BitMode(const uint8_t* pSrcData, uint8_t* pDstData) const;
    int ConvertImageFor8BitMode(const uint8_t* pSrcData, uint8_t* pDstData) const;
    // The 16-colour mode is not offered.
    int ConvertImageFor4BitMode(const uint8_t*, uint8_t*) const { return 0; }

    // The palette colour of one pixel of the 8-bit mode (without the map).
    static uint32_t MatchColorFor8Bits(uint32_t key);

private:
    uint32_t m_dwWidth = 0;
    uint32_t m_dwHeight = 0;
    uint32_t m_bitDepth = 0;
    uint32_t m_dwLineBytes = 0;
    uint32_t m_dwDstLineBytes = 0;
};

// The process-wide map of the palette mapping (no lock: palette conversions
// run one at a time).
extern CHashColorMap g_hashColorMap;

}  // namespace appshare

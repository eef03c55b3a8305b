// Which colours of a picture are lossless colours: rectangles of one colour
// (blocks) are tracked down the picture, each ended block gives its colour a
// weight by its area, gradient steps give none, and colours that stay light
// are dropped. Also the isolated-pixel tests the encoder applies afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace appshare {

constexpr uint32_t COLORBLOCK_CONSTANT = 6;
constexpr uint32_t kBlockAreaLimit = 400;
constexpr uint32_t kColorCloseness = 10;
constexpr uint32_t kKeepWeight = 6791;
extern const uint32_t g_WeightByBlockSize[17];

// The colours with their weights, in list order: by bucket (colour & 31),
// then by ascending colour.
class CColorCollector {
public:
    int Initialize();
    int AddOneColor(uint32_t argPixel, uint32_t argBlockSize);
    bool CompareColorWithList(uint32_t argPixel) const;
    void RemoveLowWeightColors();
    // The smallest value that is no colour of the list.
    uint32_t GetColorNotFoundInList() const;
    uint32_t GetColorCount() const { return uint32_t(m_colors.size()); }
    // The colours in list order.
    std::vector<uint32_t> Colors() const;
    uint32_t Weight(uint32_t argPixel) const;

private:
    static uint64_t Key(uint32_t c) { return uint64_t(c & 31) << 32 | c; }
    std::map<uint64_t, uint32_t> m_colors;
};

struct CColorInfo {
    uint32_t m_redMask = 0xFF0000, m_greenMask = 0xFF00, m_blueMask = 0xFF;
    uint32_t m_redShift = 16, m_greenShift = 8, m_blueShift = 0;
};

int RangeColor_CheckAdjacentPixel(uint32_t currPixel, uint32_t checkColor, const CColorInfo* pColorInfo,
                                  uint32_t maxDiff);
// pCurr is a 4-byte pixel (blue, green, red, unused) with neighbours on all
// sides; the line above starts dwBytesPerLine bytes before.
int IsAlonePoint(const uint8_t* pCurr, uint32_t dwBytesPerLine);
int IsAlonePointFor8Bit(const uint8_t* pCurr, uint32_t dwBytesPerLine, uint32_t* dwMatchedColor);

class CPictureDivider {
public:
    // 0 on a null picture or collector, or when memory runs out.
    int RetrieveColorList(uint32_t argWidth, uint32_t argHeight, const uint32_t* pImageBits,
                          uint32_t argBytesPerLine, CColorCollector* argCollector, uint32_t cTransparentColor);
    int CollectAllColors(uint32_t argWidth, uint32_t argHeight, const uint32_t* pImageBits, uint32_t argBytesPerLine,
                         CColorCollector* argCollector);
    static void ScanOneLine(const uint32_t* argPLineBits, uint32_t argWidth, uint32_t* argPJmpArray);

private:
    struct Blocks;
    void CombineLineOperation(Blocks& b, uint32_t currHeight, const uint32_t* prev, const uint32_t* cur);
    // The test of a block that has just ended at x (area A, colour c on
    // `line`); below is the colour under it, or none.
    void BlockTest(Blocks& b, const uint32_t* line, uint32_t x, uint32_t c, uint64_t area, const uint32_t* below);

    CColorInfo m_colorInfo;
};

}  // namespace appshare

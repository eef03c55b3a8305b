// Which colours of a picture are lossless colours: rectangles of one colour
// (blocks) are tracked down the picture, each ended block gives its colour a
// weight by its area, gradient steps give none, and colours that stay light
// are dropped. Also the isolated-pixel tests the encoder applies afterwards.
#pragma once

#include "appshare/protocol/dlc/RunLengthCompressor.h"

#include <cstdint>
#include <vector>

namespace appshare {

constexpr uint32_t COLORBLOCK_CONSTANT = 6;
constexpr uint32_t kBlockAreaLimit = 400;
constexpr uint32_t kColorCloseness = 10;
constexpr uint32_t kKeepWeight = 6791;
extern const uint32_t g_WeightByBlockSize[17];

// One colour of a collector's list with the weight gathered for it.
class CColorObject {
public:
    // The list's sentinel: no links, colour and weight 0.
    CColorObject();
    CColorObject(CColorObject* argNext, CColorObject* argPrev, uint32_t argColor);

    CColorObject* m_next;
    CColorObject* m_prev;
    uint32_t m_color;  // 0x00RRGGBB
    uint32_t m_accuWeight;
};

// The collector's circular list: its sentinel (null until the collector is
// initialised) and the number of colour objects behind it. It owns them.
class CColorList {
public:
    CColorList() = default;
    ~CColorList();
    CColorList(const CColorList&) = delete;
    CColorList& operator=(const CColorList&) = delete;

    // Deletes every object and the sentinel; the count becomes 0.
    void DestroyColorList();
    void AddCount(int32_t n) { m_listCount = uint32_t(int64_t(m_listCount) + n); }

    CColorObject* m_head = nullptr;
    uint32_t m_listCount = 0;
};

// A growable array of machine words: start, end of the valid entries, end of
// the capacity. Its entries are pointer-wide, as the bucket index it serves
// holds the addresses of colour objects.
class CVectorDWORD {
public:
    typedef uintptr_t Entry;

    CVectorDWORD() = default;
    ~CVectorDWORD();
    CVectorDWORD(const CVectorDWORD&) = delete;
    CVectorDWORD& operator=(const CVectorDWORD&) = delete;

    // Grows the capacity to exactly argSize entries when it is smaller,
    // keeping the valid ones; 0 when the array cannot be allocated (nothing
    // changes then), else 1.
    int Realloc(uint32_t argSize);
    // Writes argCount copies of the value; the end of what it wrote.
    static Entry* FillVectorData(Entry* argPDest, uint32_t argCount, Entry argFillValue);
    uint32_t GetTotalCount() const { return m_pStartAddr ? uint32_t(m_pTailAddr - m_pStartAddr) : 0; }
    uint32_t GetValidCount() const { return m_pStartAddr ? uint32_t(m_pCurr - m_pStartAddr) : 0; }

    Entry* m_pStartAddr = nullptr;
    Entry* m_pCurr = nullptr;
    Entry* m_pTailAddr = nullptr;
};

// The colours with their weights: one circular list behind the sentinel, by
// bucket (colour & 31), then by ascending colour, with a bucket index of 33
// entries (entry k the first object of bucket k, or of the next bucket that
// has one, or the sentinel; entry 32 always the sentinel).
class CColorCollector {
public:
    CColorCollector() = default;
    CColorCollector(const CColorCollector&) = delete;
    CColorCollector& operator=(const CColorCollector&) = delete;

    // Destroys a list there was and makes an empty one; 0 when an allocation
    // fails.
    int Initialize();
    // The colour's object, inserted when missing (*argPNewCreated tells
    // which); 0 when it cannot be allocated. A collector not yet initialised
    // is initialised first.
    int CheckAndCreateColorObject(uint32_t argPixel, CColorObject** argPPColor, int* argPNewCreated);
    // Weighs the colour by a block of argBlockSize (16 or more sets the
    // keeping weight); its object through argPPColor when given. 0 when the
    // object cannot be allocated.
    int AddOneColor(uint32_t argPixel, uint32_t argBlockSize, CColorObject** argPPColor = nullptr);
    // The colour's object, or null.
    CColorObject* CompareColorWithList(uint32_t argPixel) const;
    // Deletes every colour lighter than the keeping weight.
    void RemoveLowWeightColors();
    // The smallest value that is no colour of the list (0 without a list).
    uint32_t GetColorNotFoundInList() const;
    uint32_t GetColorCount() const { return m_colorList.m_listCount; }
    // The list, for walking it in order from its sentinel.
    const CColorList& ColorList() const { return m_colorList; }
    // The colours in list order.
    std::vector<uint32_t> Colors() const;
    // A colour's weight (0 when it is not listed).
    uint32_t Weight(uint32_t argPixel) const;

private:
    CColorObject* BucketStart(uint32_t k) const { return reinterpret_cast<CColorObject*>(m_vector.m_pStartAddr[k]); }
    void SetBucketStart(uint32_t k, CColorObject* p) { m_vector.m_pStartAddr[k] = CVectorDWORD::Entry(p); }

    CColorList m_colorList;
    CVectorDWORD m_vector;
    uint32_t m_andOperand = 31;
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
    // Lines are argWidth pixels apart, whatever argBytesPerLine says.
    int CollectAllColors(uint32_t argWidth, uint32_t argHeight, const uint32_t* pImageBits, uint32_t argBytesPerLine,
                         CColorCollector* argCollector);
    static void ScanOneLine(const uint32_t* argPLineBits, uint32_t argWidth, uint32_t* argPJmpArray);
    // Merges the runs of line currHeight (argLineReader's current line, its
    // previous line the one above) into the blocks: pJmpArray and
    // pHeightArray hold each block's length and first line at its start,
    // pJmpCur each run's length at its start.
    static void CombineLineOperation(uint32_t* pJmpArray, uint32_t* pHeightArray, const uint32_t* pJmpCur,
                                     uint32_t argWidth, uint32_t currHeight, const CLineReader* argLineReader,
                                     const CColorInfo* pColorInfo, CColorCollector* argCollector);

private:
    // The test of a block that has just ended at x (area A, colour c on
    // `line`); below is the colour under it, or none.
    static void BlockTest(const uint32_t* pJmpArray, uint32_t argWidth, const CColorInfo* pColorInfo,
                          CColorCollector* argCollector, const uint32_t* line, uint32_t x, uint32_t c, uint64_t area,
                          const uint32_t* below);

    CColorInfo m_colorInfo;
};

}  // namespace appshare

// The process-wide state of the sharing engine: the growable pointer array
// of its lists, the control object with the key-frame list, the RAP block
// list, the image switches and the screen image for transparency tests, and
// the process-wide PDU identifiers of the key-frame stream. Every engine
// record of the process shares them; calls must not overlap.
#pragma once

#include <cstdint>

namespace appshare {

// A growable array of untyped pointers. It owns its slot array; the
// elements belong to whoever set the release function, which ReleaseAll
// gives every element.
class CTShareArray {
public:
    typedef void (*PFN_RELEASE)(void* lpv);

    CTShareArray() = default;
    ~CTShareArray();
    CTShareArray(const CTShareArray&) = delete;
    CTShareArray& operator=(const CTShareArray&) = delete;

    int32_t GetCount() const { return m_nUsed; }
    // 1, or 0 when growing fails or (with bCheckDuplicate) the pointer is
    // already there. Grows by 32 slots.
    int32_t Add(void* lpv, int32_t bCheckDuplicate = 0);
    // 1, or 0 for an index outside the array.
    int32_t RemoveAt(int32_t i);
    // Frees the slot array; the elements are not released.
    void RemoveAll();
    // Releases every element through the release function, then RemoveAll.
    void ReleaseAll();
    void SetRelease(PFN_RELEASE pfnRelease) { m_pfnRelease = pfnRelease; }
    // The element, or null outside the array (asserting when it has no slots).
    void* operator[](int32_t i) const;
    int32_t GetIndex(const void* lpv) const;
    int32_t GetAlloc() const { return m_nAlloc; }

private:
    void** m_ppHead = nullptr;
    int32_t m_nAlloc = 0;
    int32_t m_nUsed = 0;
    PFN_RELEASE m_pfnRelease = nullptr;
};

// The process-wide control object. The receive queue and group state of the
// key-frame stream belong to each engine record instead (TsRcvEntry.h), so
// that one engine's start or end leaves another's queue alone.
class CTShareGlobalControl {
public:
    CTShareGlobalControl();
    ~CTShareGlobalControl();
    CTShareGlobalControl(const CTShareGlobalControl&) = delete;
    CTShareGlobalControl& operator=(const CTShareGlobalControl&) = delete;

    // Every field to its start value (the statistics counters stay); the
    // lists release their elements, the screen image is freed.
    void Initialize();
    // Replaces the screen image: allocated (filled with 0x00FF00FF) only when
    // transparency tests are on and both sizes are non-zero.
    void InitScreenSize(int16_t width, int16_t height);
    int32_t CanTransScreenImage(const uint8_t* bitmapData, int16_t bitmapWidth, int16_t bitmapHeight,
                                uint8_t bitmapBitsPerPixel) const;
    // Appends a block of the RAP blit being built (note the order: x, width,
    // y, height); 1, or 0 when it could not be stored.
    int32_t AddBlockCache(uint8_t bCached, uint32_t cacheIndex, uint16_t x, uint16_t width, uint16_t y,
                          uint16_t height);
    // Frees every block and empties the list.
    void ResetRAPBlockCacheList();

    uint32_t m_bRAPImageTransparent;
    uint32_t m_bRAPImageBlockCache;
    CTShareArray m_KeyFramePduList;
    uint32_t m_bCachableBitmap;
    uint32_t m_bAllowShowBlock;
    uint32_t m_bDLCCompress;
    uint32_t m_nDLCQuality;
    uint32_t m_bShowLossless;
    uint32_t m_bShowLossy;
    CTShareArray m_RAPBlockCacheList;
    uint32_t m_bBlockShow;
    uint16_t m_BlockWidth;
    uint16_t m_BlockHeight;
    uint32_t m_bTransparentShow;
    uint8_t* m_pScreenData;
    int16_t m_nScreenCX;
    int16_t m_nScreenCY;
    int8_t m_nColorBits;
    uint32_t m_SamplingBmpSizeCompressBefore;
    uint32_t m_SamplingBmpSizeCompressAfter;
    uint32_t m_SamplingScreenChangedTimes;
    uint32_t m_SamplingFoundCachedBlocks;
    uint32_t m_nKeyFrameTimer;
    uint32_t s_myKeyFrameLastSendTime;
};

extern CTShareGlobalControl g_GlobalCtrl;

// The next process-wide PDU identifier: 1, 2, ... 0xFFFFFFFE, 1, ...; never 0
// or 0xFFFFFFFF.
uint32_t TShPGetUniqueGlobalPduID();
// Continues the numbering after dwLast (a host that resumes a stream).
void TShPSetLastGlobalPduID(uint32_t dwLast);

}  // namespace appshare

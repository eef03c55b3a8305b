// The control object, its pointer array and the PDU identifier counter.
#include "appshare/protocol/tshapi/TsGlobalCtrl.h"

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsKeyFrameList.h"
#include "appshare/protocol/tshapi/TsKeyFramePdu.h"
#include "appshare/protocol/tshapi/TsWire.h"
#include "base/OXTick.h"

#include <cstring>
#include <new>

namespace appshare {

namespace {

constexpr int32_t kArrayGrowth = 32;
constexpr uint32_t kScreenFill = 0x00FF00FF;
// The comparison is strict, so 1024 pixels is the smallest area accepted: 32 x 32 passes, 33 x 31
// does not.
constexpr int32_t kTransparentMinPixels = 1023;

// Holds the last identifier issued, not the next one.
uint32_t g_dwUniquePduID = 0;

}  // namespace

// Constructed during static initialisation, so the memory hook and the tick call in Initialize
// already run before main.
CTShareGlobalControl g_GlobalCtrl;

// Frees the pointer array only. Objects the array owns must go through ReleaseAll first.
CTShareArray::~CTShareArray()
{
    RemoveAll();
}

// Returns 0 for a refused duplicate and for failed memory alike. When 0 comes back the pointer was
// not stored, so the caller still owns it.
int32_t CTShareArray::Add(void* lpv, int32_t bCheckDuplicate)
{
    if (bCheckDuplicate && GetIndex(lpv) >= 0)
        return 0;
    if (m_nUsed == m_nAlloc) {
        const int32_t nAlloc = m_nAlloc + kArrayGrowth;
        void** ppHead = static_cast<void**>(TShAllocMem(uint32_t(nAlloc) * uint32_t(sizeof(void*))));
        if (!ppHead)
            return 0;
        if (m_nUsed)
            std::memcpy(ppHead, m_ppHead, size_t(m_nUsed) * sizeof(void*));
        // The old block is freed only after the new one has been obtained and filled, so a failed
        // allocation leaves the array as it was.
        TShFreeMem(m_ppHead);
        m_ppHead = ppHead;
        m_nAlloc = nAlloc;
    }
    m_ppHead[m_nUsed++] = lpv;
    return 1;
}

int32_t CTShareArray::RemoveAt(int32_t i)
{
    if (i < 0 || i >= m_nUsed)
        return 0;
    // Closes the gap and keeps the order: removing index 1 of 5 moves 3 pointers. The removed
    // object is not released.
    std::memmove(m_ppHead + i, m_ppHead + i + 1, size_t(m_nUsed - i - 1) * sizeof(void*));
    --m_nUsed;
    return 1;
}

void CTShareArray::RemoveAll()
{
    TShFreeMem(m_ppHead);
    m_ppHead = nullptr;
    m_nAlloc = 0;
    m_nUsed = 0;
}

void CTShareArray::ReleaseAll()
{
    // The release function must not add to or remove from this array, because the loop reads its
    // live count and block.
    if (m_pfnRelease) {
        for (int32_t i = 0; i < m_nUsed; ++i)
            m_pfnRelease(m_ppHead[i]);
    }
    RemoveAll();
}

void* CTShareArray::operator[](int32_t i) const
{
    // An array without a block asserts, while an index out of range just gives null. An array
    // emptied by RemoveAt keeps its block and does not assert.
    if (!m_ppHead) {
        TSH_ASSERT("m_ppHead != __null");
        return nullptr;
    }
    if (i < 0 || i >= m_nUsed)
        return nullptr;
    return m_ppHead[i];
}

int32_t CTShareArray::GetIndex(const void* lpv) const
{
    for (int32_t i = 0; i < m_nUsed; ++i) {
        if (m_ppHead[i] == lpv)
            return i;
    }
    return -1;
}

// m_pScreenData has to be null before the body runs, since Initialize frees it. The sampling
// counters are set here and not in Initialize, so a later reset keeps them.
CTShareGlobalControl::CTShareGlobalControl()
    : m_pScreenData(nullptr),
      m_SamplingBmpSizeCompressBefore(0),
      m_SamplingBmpSizeCompressAfter(0),
      m_SamplingScreenChangedTimes(0),
      m_SamplingFoundCachedBlocks(0)
{
    // With release functions set, the lists own their entries and ReleaseAll destroys them. The
    // cast below gives delete the real type.
    m_KeyFramePduList.SetRelease(TShReleaseKeyFrameEntry);
    m_RAPBlockCacheList.SetRelease([](void* lpv) { delete static_cast<TSRAPBlockCache*>(lpv); });
    Initialize();
}

CTShareGlobalControl::~CTShareGlobalControl()
{
    // Resetting doubles as teardown: it releases the entries and the screen copy, which the
    // arrays' own destructors would not do.
    Initialize();
}

void CTShareGlobalControl::Initialize()
{
    m_bRAPImageTransparent = 0;
    m_bRAPImageBlockCache = 1;
    m_KeyFramePduList.ReleaseAll();
    m_bCachableBitmap = 1;
    m_bAllowShowBlock = 0;
    m_bDLCCompress = 1;
    m_nDLCQuality = 35;
    m_bShowLossless = 1;
    m_bShowLossy = 1;
    m_RAPBlockCacheList.ReleaseAll();
    m_bBlockShow = 1;
    m_BlockWidth = 64;
    m_BlockHeight = 64;
    m_bTransparentShow = 1;
    TShFreeMem(m_pScreenData);
    m_pScreenData = nullptr;
    m_nScreenCX = 0;
    m_nScreenCY = 0;
    m_nColorBits = 0;
    m_nKeyFrameTimer = 1000;
    s_myKeyFrameLastSendTime = GetTickCount();
}

void CTShareGlobalControl::InitScreenSize(int16_t width, int16_t height)
{
    TShFreeMem(m_pScreenData);
    m_pScreenData = nullptr;
    // Size and depth are recorded even when no screen copy is made below. Initialize clears the
    // transparency flag, so it must be set before this call for a copy to exist.
    m_nScreenCX = width;
    m_nScreenCY = height;
    m_nColorBits = 32;
    if (!m_bRAPImageTransparent || width == 0 || height == 0)
        return;
    // Each pixel takes 4 bytes, so a row is width x 4 bytes (already 32-bit
    // aligned); negative sizes describe no image.
    if (width < 0 || height < 0)
        return;
    // Even 32767 x 32767 pixels of 4 bytes make 4294705156 bytes, which still fits 32 bits.
    const uint32_t dwPixels = uint32_t(width) * uint32_t(height);
    m_pScreenData = static_cast<uint8_t*>(TShAllocMem(dwPixels * 4));
    if (!m_pScreenData)
        return;
    for (uint32_t i = 0; i < dwPixels; ++i)
        TSWriteDWORD(m_pScreenData + i * 4, kScreenFill);
}

int32_t CTShareGlobalControl::CanTransScreenImage(const uint8_t*, int16_t bitmapWidth, int16_t bitmapHeight,
                                                  uint8_t bitmapBitsPerPixel) const
{
    // The depth is 0 until InitScreenSize sets it to 32, and the null test covers a copy that was
    // skipped or could not be allocated.
    return m_bRAPImageTransparent && bitmapBitsPerPixel == uint8_t(m_nColorBits) &&
           int32_t(bitmapWidth) * bitmapHeight > kTransparentMinPixels && m_pScreenData != nullptr;
}

// The arguments run x, width, y, height, unlike the usual x, y, width, height; all four share a
// type, so a swap compiles unnoticed.
int32_t CTShareGlobalControl::AddBlockCache(uint8_t bCached, uint32_t cacheIndex, uint16_t x, uint16_t width,
                                            uint16_t y, uint16_t height)
{
    auto* p = new (std::nothrow) TSRAPBlockCache{};
    if (!p)
        return 0;
    p->bCached = bCached;
    p->cacheIndex = cacheIndex;
    p->x = x;
    p->y = y;
    p->width = width;
    p->height = height;
    if (!m_RAPBlockCacheList.Add(p)) {
        // The list did not take the entry, so it is still owned here.
        delete p;
        return 0;
    }
    return 1;
}

void CTShareGlobalControl::ResetRAPBlockCacheList()
{
    m_RAPBlockCacheList.ReleaseAll();
}

uint32_t TShPGetUniqueGlobalPduID()
{
    ++g_dwUniquePduID;
    // 0 and 0xFFFFFFFF are never handed out: after 0xFFFFFFFE comes 1.
    if (g_dwUniquePduID == 0 || g_dwUniquePduID == 0xFFFFFFFF)
        g_dwUniquePduID = 1;
    return g_dwUniquePduID;
}

void TShPSetLastGlobalPduID(uint32_t dwLast)
{
    // The next identifier follows this value: 41 makes it 42, and 0xFFFFFFFF wraps to 1.
    g_dwUniquePduID = dwLast;
}

}  // namespace appshare

// The viewer's cache of pixmaps made from protocol bitmaps: four lists by
// the size of the bits (small, medium-small, medium, large) with fixed
// limits, the oldest entry of a full list replaced. An entry is found again
// when size, depth, colours, colour table and every byte of the bits are
// the same; the checksum only spares the byte comparison of most misses.
#pragma once

#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/gdi/x11/TsRecords.h"
#include "docshare/gdi/x11/XTimerBase.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace appshare {

// The checksum of the requested bits, computed at most once per lookup.
// Its four operations are its only slots: a context lives on the stack of
// one lookup and is never deleted through a pointer.
class CXvPixmapCacheContext {
public:
    virtual bool operator!() const { return !m_bInitStatus; }
    virtual void SetInitStatus(int bInit) { m_bInitStatus = bInit; }
    virtual void SetCheckSum(uint32_t dwCheckSum)
    {
        SetInitStatus(1);
        m_dwCheckSum = dwCheckSum;
    }
    virtual uint32_t GetCheckSum() const { return m_dwCheckSum; }

    int m_bInitStatus = 0;
    uint32_t m_dwCheckSum = 0;
};

class IXvPixmapCache {
public:
    virtual Pixmap Create(Display* display, Drawable drawable, tagXvPalette* pCTable, int nWidth, int nHeight,
                          int nBitsPerPixel, tagTSColor backgroundColor, tagTSColor foregroundColor,
                          const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits) = 0;
    // 0 when the entry shows this bitmap, 1 otherwise.
    virtual int Compare(Display* display, Drawable drawable, tagXvPalette* pCTable, int nWidth, int nHeight,
                        int nBitsPerPixel, tagTSColor backgroundColor, tagTSColor foregroundColor,
                        const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits,
                        CXvPixmapCacheContext& pcContext) = 0;
    virtual int Destroy(Display* display) = 0;
    virtual Pixmap GetPixmap() = 0;
    virtual ~IXvPixmapCache() = default;

    // Bytes of the bits: rows padded to 4 bytes (a depth below 1 counts as
    // 1); -1 for sizes that are not positive or pass 2 GiB.
    static int64_t CalcBitsSize(int nWidth, int nHeight, int nBitsPerPixel);
    // Colour-table entries a depth addresses: 2 for 0 and 1, else 1 << nbpp.
    static int CalcColors(int nbpp);
    // A wrapping 32-bit sum over the bytes as they lie in memory: the bytes
    // up to the next 4-byte boundary, the last bytes and the whole words
    // between, so the same bytes at another alignment sum differently.
    static uint32_t CalcCheckSum(const void* lpData, int64_t nSize);
    static uint32_t CalcImageBitsCheckSum(int nWidth, int nHeight, int nBpp, const void* lpData);
};

// An entry that keeps its own copy of the bits (and of the colour table of
// depths up to 8).
class CXvPixmapMemBlockCache : public IXvPixmapCache {
public:
    ~CXvPixmapMemBlockCache() override;
    Pixmap Create(Display* display, Drawable drawable, tagXvPalette* pCTable, int nWidth, int nHeight,
                  int nBitsPerPixel, tagTSColor backgroundColor, tagTSColor foregroundColor,
                  const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits) override;
    int Compare(Display* display, Drawable drawable, tagXvPalette* pCTable, int nWidth, int nHeight,
                int nBitsPerPixel, tagTSColor backgroundColor, tagTSColor foregroundColor,
                const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits,
                CXvPixmapCacheContext& pcContext) override;
    // Frees the copies and the pixmap (the display is needed for it).
    int Destroy(Display* display) override;
    Pixmap GetPixmap() override { return m_px; }

    int m_tsWidth = 0;
    int m_tsHeight = 0;
    int m_tsBpp = 0;
    tagTSColor m_tsBgColor = {0, 0, 0};
    tagTSColor m_tsFgColor = {0, 0, 0};
    tagTSColorRGB* m_tsColorTable = nullptr;
    int64_t m_tsBitsSize = 0;
    uint8_t* m_tsBits = nullptr;
    uint32_t m_tsCheckSum = 0;
    Pixmap m_px = 0;
};

typedef CXhArray<IXvPixmapCache*, 16> CXvPixmapCacheList;

class CXvPixmapCacheMgr : public IXBrushTiles {
public:
    CXvPixmapCacheMgr() = default;
    // Releases the lists' memory; Cleanup frees the entries first.
    virtual ~CXvPixmapCacheMgr();
    CXvPixmapCacheMgr(const CXvPixmapCacheMgr&) = delete;
    CXvPixmapCacheMgr& operator=(const CXvPixmapCacheMgr&) = delete;

    // A pixmap of the display depth showing the bitmap, owned by the cache;
    // 0 when it cannot be made.
    Pixmap CreatePixmap(Display* display, Drawable drawable, tagXvPalette* pCTable, int nWidth, int nHeight,
                        int nBitsPerPixel, tagTSColor backgroundColor, tagTSColor foregroundColor,
                        const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits);
    // The X base's brush tiles of bitmaps deeper than 1 bit: CreatePixmap's.
    Pixmap BrushTile(Display* display, Drawable drawable, tagXvPalette* pal, int width, int height,
                     int bitsPerPixel, tagTSColor backgroundColor, tagTSColor foregroundColor,
                     const tagTSColorRGB* colorTable, const uint8_t* bits) override;
    void Cleanup(Display* display);
    // The list for a bits size, its limit through nList.
    CXvPixmapCacheList* GetCacheList(int64_t nSize, int* nList);
    IXvPixmapCache* AllocPixmapCacheObject(int64_t nSize);

    CXvPixmapCacheList m_smallPixmap;
    CXvPixmapCacheList m_mediumSmallPixmap;
    CXvPixmapCacheList m_mediumPixmap;
    CXvPixmapCacheList m_largePixmap;
    // The last entry made while its list could not grow: never found again,
    // its pixmap handed out all the same; freed by the next such entry or
    // the clean-up.
    IXvPixmapCache* m_pUnlisted = nullptr;

private:
    void DropUnlisted(Display* display);
};

}  // namespace appshare

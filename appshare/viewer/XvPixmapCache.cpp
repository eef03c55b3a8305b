// The viewer's pixmap cache.
#include "appshare/viewer/XvPixmapCache.h"

#include "appshare/common/XvImage.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

namespace appshare {

namespace {

bool SameColor(const tagTSColor& a, const tagTSColor& b)
{
    return a.c1 == b.c1 && a.c2 == b.c2 && a.c3 == b.c3;
}

}  // namespace

int64_t IXvPixmapCache::CalcBitsSize(int nWidth, int nHeight, int nBitsPerPixel)
{
    if (nWidth <= 0 || nHeight <= 0)
        return -1;
    // Depths below 1 are counted as one bit, in step with CalcColors, which gives them two
    // colours.
    const int64_t b = nBitsPerPixel < 1 ? 1 : nBitsPerPixel;
    // A row of 10 pixels at 24 bits is 240 bits: (240 + 31) / 32 gives 8 words or 32 bytes, so
    // three rows take 96. The width is widened first so that a size past the limit shows in the
    // next test instead of wrapping in 32 bits.
    const int64_t size = (int64_t(nWidth) * b + 31) / 32 * 4 * nHeight;
    return size > INT32_MAX ? -1 : size;
}

int IXvPixmapCache::CalcColors(int nbpp)
{
    if (nbpp <= 1)
        return 2;
    // 4 bits give 16 entries and 8 bits 256. From 31 on the shift would leave the range of int, so
    // 0 is returned.
    return nbpp >= 31 ? 0 : 1 << nbpp;
}

uint32_t IXvPixmapCache::CalcCheckSum(const void* lpData, int64_t nSize)
{
    const auto* p = static_cast<const uint8_t*>(lpData);
    // CalcImageBitsCheckSum relies on this: the -1 that CalcBitsSize returns for a bad size
    // arrives here as nSize and comes out as 0.
    if (!p || nSize <= 0)
        return 0;
    uint32_t sum = 0;
    // The bytes up to the next 4-byte boundary (1 to 4) come first, so the
    // sum is of the bits as they lie in memory; never past the buffer.
    const int64_t toBoundary = 4 - int64_t(reinterpret_cast<uintptr_t>(p) % 4);
    // With p two bytes past a boundary and 11 bytes, head is 2, rest 9, tail 1 and words 2. An
    // aligned p still has a head of 4, not 0.
    const int64_t head = nSize < toBoundary ? nSize : toBoundary;
    for (int64_t i = 0; i < head; ++i)
        sum += uint32_t(uint8_t(~p[i])) << (8 * i);
    const int64_t rest = nSize - head;
    const int64_t tail = rest % 4;
    // Taken backwards from the end: the last byte is added unshifted, the one before it shifted by
    // 8.
    for (int64_t i = 0; i < tail; ++i)
        sum += uint32_t(uint8_t(~p[nSize - 1 - i])) << (8 * i);
    const int64_t words = (rest - tail) / 4;
    for (int64_t k = 0; k < words; ++k) {
        uint32_t w;
        std::memcpy(&w, p + head + 4 * k, 4);
        // The word's index, doubled, is mixed in, so the same words in another order can give
        // another sum.
        sum += ~(uint32_t(2 * k) ^ w);
    }
    return sum;
}

uint32_t IXvPixmapCache::CalcImageBitsCheckSum(int nWidth, int nHeight, int nBpp, const void* lpData)
{
    return CalcCheckSum(lpData, CalcBitsSize(nWidth, nHeight, nBpp));
}

// Frees memory only. The pixmap needs a display to be freed, so Destroy must run before an entry
// is deleted or the pixmap stays allocated on the X server.
CXvPixmapMemBlockCache::~CXvPixmapMemBlockCache()
{
    std::free(m_tsColorTable);
    std::free(m_tsBits);
}

Pixmap CXvPixmapMemBlockCache::Create(Display* display, Drawable drawable, tagXvPalette* pCTable, int nWidth,
                                      int nHeight, int nBitsPerPixel, tagTSColor backgroundColor,
                                      tagTSColor foregroundColor, const tagTSColorRGB* pTsClrTable,
                                      const uint8_t* lpTsBits)
{
    // An entry already made returns its pixmap and ignores the arguments; to hold another bitmap
    // it must go through Destroy first.
    if (m_px)
        return m_px;
    const int64_t size = CalcBitsSize(nWidth, nHeight, nBitsPerPixel);
    if (size < 1 || !lpTsBits)
        return 0;
    m_tsWidth = nWidth;
    m_tsHeight = nHeight;
    m_tsBpp = nBitsPerPixel;
    m_tsBgColor = backgroundColor;
    m_tsFgColor = foregroundColor;
    m_px = XPixmapFromTsDIB(display, drawable, pCTable, nWidth, nHeight, nBitsPerPixel, backgroundColor,
                            foregroundColor, pTsClrTable, lpTsBits);
    if (!m_px)
        return 0;
    m_tsBitsSize = size;
    m_tsBits = static_cast<uint8_t*>(std::malloc(size_t(size)));
    // The pixmap exists by now, so a failure from here on goes through Destroy, which frees it and
    // leaves the entry empty.
    if (!m_tsBits) {
        Destroy(display);
        return 0;
    }
    std::memcpy(m_tsBits, lpTsBits, size_t(size));
    m_tsCheckSum = CalcCheckSum(m_tsBits, size);
    if (nBitsPerPixel <= 8 && pTsClrTable) {
        // The whole table of the depth is read, 256 entries at 8 bits, so the caller's table must
        // be that long even if the bitmap uses fewer colours.
        const size_t n = size_t(CalcColors(nBitsPerPixel));
        m_tsColorTable = static_cast<tagTSColorRGB*>(std::malloc(n * sizeof(tagTSColorRGB)));
        if (!m_tsColorTable) {
            Destroy(display);
            return 0;
        }
        std::memcpy(m_tsColorTable, pTsClrTable, n * sizeof(tagTSColorRGB));
    }
    return m_px;
}

// The tests run from cheap to dear: measurements, colours, checksum, then the bytes and the colour
// table. An entry without a pixmap never matches.
int CXvPixmapMemBlockCache::Compare(Display*, Drawable, tagXvPalette*, int nWidth, int nHeight, int nBitsPerPixel,
                                    tagTSColor backgroundColor, tagTSColor foregroundColor,
                                    const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits,
                                    CXvPixmapCacheContext& pcContext)
{
    if (!m_px || m_tsWidth != nWidth || m_tsHeight != nHeight || m_tsBpp != nBitsPerPixel || !lpTsBits)
        return 1;
    // The two colours count only at 1 bit. Deeper bitmaps that differ in nothing else share one
    // pixmap.
    if (nBitsPerPixel <= 1 && (!SameColor(m_tsBgColor, backgroundColor) || !SameColor(m_tsFgColor, foregroundColor)))
        return 1;
    const int64_t size = CalcBitsSize(nWidth, nHeight, nBitsPerPixel);
    if (m_tsBitsSize != size)
        return 1;
    // The first entry to get this far fills the context and later ones reuse the sum, so one
    // context must serve one set of bits only.
    if (!pcContext)
        pcContext.SetCheckSum(CalcCheckSum(lpTsBits, size));
    if (m_tsCheckSum != pcContext.GetCheckSum())
        return 1;
    // Different bits can have equal sums, so only the comparison of the bytes settles a match.
    // Both buffers hold size bytes, since the sizes were found equal above.
    if (std::memcmp(m_tsBits, lpTsBits, size_t(size)) != 0)
        return 1;
    if (nBitsPerPixel > 8 || !pTsClrTable || !m_tsColorTable)
        return 0;
    for (int i = 0; i < CalcColors(nBitsPerPixel); ++i) {
        const tagTSColorRGB& a = m_tsColorTable[i];
        const tagTSColorRGB& b = pTsClrTable[i];
        if (a.red != b.red || a.green != b.green || a.blue != b.blue)
            return 1;
    }
    return 0;
}

// Puts every field back to its initial value, so a second call does nothing and Create can fill
// the entry again. Without a display the pixmap's id is forgotten but the pixmap is not freed.
int CXvPixmapMemBlockCache::Destroy(Display* display)
{
    std::free(m_tsColorTable);
    m_tsColorTable = nullptr;
    std::free(m_tsBits);
    m_tsBits = nullptr;
    if (m_px && display)
        XFreePixmap(display, m_px);
    m_px = 0;
    m_tsWidth = m_tsHeight = m_tsBpp = 0;
    m_tsBgColor = m_tsFgColor = {0, 0, 0};
    m_tsBitsSize = 0;
    m_tsCheckSum = 0;
    return 0;
}

// There is no display here to free pixmaps with, and m_pUnlisted is not deleted either, so Cleanup
// has to come before destruction.
CXvPixmapCacheMgr::~CXvPixmapCacheMgr()
{
    m_smallPixmap.RemoveAll();
    m_mediumSmallPixmap.RemoveAll();
    m_mediumPixmap.RemoveAll();
    m_largePixmap.RemoveAll();
}

CXvPixmapCacheList* CXvPixmapCacheMgr::GetCacheList(int64_t nSize, int* nList)
{
    // The upper bounds are inclusive and must stay in ascending order, as the first match wins. A
    // 64 by 64 bitmap at 24 bits has 192 * 64 = 12288 bytes and is still small; one pixel wider it
    // has 12544 and goes to the next list. The last bound takes any size, which CreatePixmap needs
    // because it dereferences the result untested.
    struct Class {
        int64_t upTo;
        CXvPixmapCacheList* list;
        int limit;
    } const classes[] = {{12288, &m_smallPixmap, 12},
                         {49152, &m_mediumSmallPixmap, 4},
                         {196608, &m_mediumPixmap, 4},
                         {INT64_MAX, &m_largePixmap, 2}};
    for (const Class& c : classes)
        if (nSize <= c.upTo) {
            if (nList)
                *nList = c.limit;
            return c.list;
        }
    return nullptr;
}

IXvPixmapCache* CXvPixmapCacheMgr::AllocPixmapCacheObject(int64_t)
{
    // Every entry keeps its bits, so a checksum hit is confirmed by them.
    return new (std::nothrow) CXvPixmapMemBlockCache();
}

// Tiles share the lists and limits of all other pixmaps, so a tile can be evicted by any later
// bitmap of its size class.
Pixmap CXvPixmapCacheMgr::BrushTile(Display* display, Drawable drawable, tagXvPalette* pal, int width, int height,
                                     int bitsPerPixel, tagTSColor backgroundColor, tagTSColor foregroundColor,
                                     const tagTSColorRGB* colorTable, const uint8_t* bits)
{
    return CreatePixmap(display, drawable, pal, width, height, bitsPerPixel, backgroundColor, foregroundColor,
                        colorTable, bits);
}

// The pixmap returned stays the cache's: the caller must not free it, nor count on it after
// further calls, which may evict it. The large list holds two, so a third different large bitmap
// frees the first.
Pixmap CXvPixmapCacheMgr::CreatePixmap(Display* display, Drawable drawable, tagXvPalette* pCTable, int nWidth,
                                       int nHeight, int nBitsPerPixel, tagTSColor backgroundColor,
                                       tagTSColor foregroundColor, const tagTSColorRGB* pTsClrTable,
                                       const uint8_t* lpTsBits)
{
    const int64_t size = IXvPixmapCache::CalcBitsSize(nWidth, nHeight, nBitsPerPixel);
    if (size < 1 || !lpTsBits)
        return 0;
    int limit = 0;
    CXvPixmapCacheList& list = *GetCacheList(size, &limit);
    CXvPixmapCacheContext context;
    // A hit does not move the entry, so eviction goes by the order of creation and not by the last
    // use.
    for (int i = list.GetCount() - 1; i >= 0; --i)
        if (list[i]->Compare(display, drawable, pCTable, nWidth, nHeight, nBitsPerPixel, backgroundColor,
                             foregroundColor, pTsClrTable, lpTsBits, context) == 0)
            return list[i]->GetPixmap();
    // Room is made before the new entry exists, so the oldest is lost even when the creation below
    // fails. Destroy comes before delete because the destructor cannot free the pixmap.
    if (list.GetCount() >= limit) {
        IXvPixmapCache* oldest = list[0];
        list.RemoveAt(0, 1);
        oldest->Destroy(display);
        delete oldest;
    }
    IXvPixmapCache* entry = AllocPixmapCacheObject(size);
    if (!entry)
        return 0;
    const Pixmap px = entry->Create(display, drawable, pCTable, nWidth, nHeight, nBitsPerPixel, backgroundColor,
                                    foregroundColor, pTsClrTable, lpTsBits);
    if (!px) {
        entry->Destroy(display);
        delete entry;
        return 0;
    }
    if (!list.Add(entry)) {
        // Not listed, so never found again; its pixmap is still drawn with.
        // The cache holds the last such entry until the next one or the
        // clean-up, like an entry of a full list until it is evicted.
        DropUnlisted(display);
        m_pUnlisted = entry;
    }
    return px;
}

void CXvPixmapCacheMgr::DropUnlisted(Display* display)
{
    if (!m_pUnlisted)
        return;
    m_pUnlisted->Destroy(display);
    delete m_pUnlisted;
    m_pUnlisted = nullptr;
}

void CXvPixmapCacheMgr::Cleanup(Display* display)
{
    DropUnlisted(display);
    for (CXvPixmapCacheList* list : {&m_smallPixmap, &m_mediumSmallPixmap, &m_mediumPixmap, &m_largePixmap}) {
        for (int i = list->GetCount() - 1; i >= 0; --i) {
            (*list)[i]->Destroy(display);
            delete (*list)[i];
        }
        // The pointers are dangling after the loop. Emptying the list drops them and leaves the
        // cache ready for use.
        list->RemoveAll();
    }
}

}  // namespace appshare

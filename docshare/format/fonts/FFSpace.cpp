// The font space's kit objects, typeface streams and font selection.
#include "docshare/format/fonts/FFSpace.h"

#include "docshare/common/pdcommon/PDWideFunc.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/object/PDDoc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// This remainder lies one past the last tracked entry. A slot must be compared with it before it
// is used as an index into the tracking arrays.
constexpr int FF_SLOT_UNTRACKED = FF_TRACKED_FONTS;

// Codes that differ by a multiple of FF_FONT_SLOTS share a slot, so an occupied slot does not
// prove that it holds the code asked for.
int SlotOf(uint16_t nCode) { return nCode % FF_FONT_SLOTS; }

// The face name as a terminated wide string (a full array has no zero).
std::wstring FaceName(const wchar_t (&name)[32])
{
    size_t n = 0;
    while (n < 32 && name[n])
        ++n;
    return std::wstring(name, n);
}

}  // namespace

// ---- typeface streams ----

CFFDynamicFont::~CFFDynamicFont() { Release(); }

// The input stream goes before the buffer it was made on. Clearing both pointers makes a second
// call harmless, as when the destructor runs after a failed load.
void CFFDynamicFont::Release()
{
    if (m_pIn)
        Delete_InputStream(m_pIn, nullptr);
    m_pIn = nullptr;
    delete[] m_pStreamBuffer;
    m_pStreamBuffer = nullptr;
}

// Copies nSize bytes into a buffer of its own and opens an input stream on it, so the caller's
// memory or file is not needed afterwards. The file is read from its current position and wins
// over pBuffer when both are given. Both members must be empty on entry, since they are
// overwritten without being released.
bool CFFDynamicFont::Load(tsiMemObject* pMemHandler, const uint8_t* pBuffer, FILE* pFile, uint32_t nSize,
                          int* pErrCode)
{
    m_pStreamBuffer = new (std::nothrow) uint8_t[nSize > 0 ? nSize : 1];
    if (!m_pStreamBuffer) {
        *pErrCode = FF_ERR_MEMORY;
        return false;
    }
    if (pFile) {
        // A short read counts as a failure, so a truncated font never reaches the kit.
        if (std::fread(m_pStreamBuffer, 1, nSize, pFile) != nSize || std::ferror(pFile)) {
            Release();
            *pErrCode = FF_ERR_FILE_READ;
            return false;
        }
    } else if (pBuffer) {
        std::memcpy(m_pStreamBuffer, pBuffer, nSize);
    } else {
        Release();
        *pErrCode = FF_ERR_ARGUMENT;
        return false;
    }
    // If no stream can be made, the buffer stays in the member, and Release or the destructor
    // frees it.
    m_pIn = New_InputStream3(pMemHandler, m_pStreamBuffer, nSize, pErrCode);
    return m_pIn != nullptr;
}

// Loads the bytes and registers them with the font manager when they are a PFR typeface. Another
// type that is read without error is kept but not registered.
void CFFDynamicFont::ReadStream(FF_FM_Class* pFM, tsiMemObject* pMemHandler, const uint8_t* pBuffer, FILE* pFile,
                                uint32_t nSize, int* pErrCode)
{
    *pErrCode = FF_ERR_NONE;
    if (!pFM || !Load(pMemHandler, pBuffer, pFile, nSize, pErrCode))
        return;
    if (FF_FontTypeFromStream(m_pIn, pErrCode) == FF_FONTTYPE_PFR) {
        // The number of streams before the addition is the index that the new one gets.
        // ReloadStream needs it later to replace the same stream.
        m_nStreamIndex = static_cast<uint16_t>(pFM->streams.size());
        FF_FM_AddTypefaceStream(pFM, m_pIn, nullptr, pErrCode);
    }
}

// Swaps in new bytes under the same stream index, or leaves the object as it was and reports an
// error.
void CFFDynamicFont::ReloadStream(FF_FM_Class* pFM, tsiMemObject* pMemHandler, const uint8_t* pBuffer, FILE* pFile,
                                  uint32_t nSize, int* pErrCode)
{
    *pErrCode = FF_ERR_NONE;
    if (!pFM)
        return;
    // The kit reads the old bytes until it has taken the new ones: they are
    // released only then, and kept when the new ones are refused.
    InputStream* pOldIn = m_pIn;
    uint8_t* pOldBuffer = m_pStreamBuffer;
    // The members are emptied first so that Load does not overwrite the only pointers to the old
    // stream and buffer.
    m_pIn = nullptr;
    m_pStreamBuffer = nullptr;
    bool bTaken = Load(pMemHandler, pBuffer, pFile, nSize, pErrCode);
    if (bTaken) {
        if (FF_FontTypeFromStream(m_pIn, pErrCode) == FF_FONTTYPE_PFR)
            FF_FM_ReloadTypefaceStream(pFM, m_pIn, nullptr, m_nStreamIndex, pErrCode);
        else if (m_nStreamIndex != FF_NO_FONT)
            *pErrCode = FF_ERR_STREAM;  // the kit's fonts of this stream need a typeface
        bTaken = *pErrCode == FF_ERR_NONE;
    }
    if (!bTaken) {
        // Loading can fail without an error code. One is supplied because the caller judges
        // success by the code alone.
        if (*pErrCode == FF_ERR_NONE)
            *pErrCode = FF_ERR_STREAM;
        Release();
        m_pIn = pOldIn;
        m_pStreamBuffer = pOldBuffer;
        return;
    }
    if (pOldIn)
        Delete_InputStream(pOldIn, nullptr);
    delete[] pOldBuffer;
}

// ---- construction ----

CFFSpace::CFFSpace(CPDDoc* pDoc)
{
    FFInitialize();
    m_bIsCleared = 0;
    m_pDoc = pDoc;
    nTextGreyScaleLevel = 3;
}

CFFSpace::~CFFSpace()
{
    FFUnInitialize();
    m_bIsCleared = 1;
}

// Empties every member, then creates the memory handler first because the cache and the font
// manager are built on it. Returns 0, or 3, 2 or 4 when the handler, the cache or the manager
// fails. Since the pointers are cleared beforehand, FFUnInitialize can tell after a partial start
// which objects exist.
int CFFSpace::FFInitialize()
{
    m_pCM = nullptr;
    m_pFM = nullptr;
    m_pMemHandler = nullptr;
    m_pScaler = nullptr;
    m_nCurrentFontCode = FF_NO_FONT;
    m_pCurFontDesc = nullptr;
    for (int i = 0; i < FF_TRACKED_FONTS; ++i) {
        m_FontIndicatorList[i] = nullptr;
        m_pFontRefArray[i] = {0, 0};
    }
    m_Platform = {};
    m_TextInfo = {};
    int err = 0;
    m_pMemHandler = tsi_NewMemhandler(&err);
    if (!m_pMemHandler)
        return 3;
    m_pCM = FF_CM_New(m_pMemHandler, static_cast<int32_t>(FF_GLYPH_CACHE_SIZE), &err);
    if (!m_pCM)
        return 2;
    m_pFM = FF_FM_New(m_pMemHandler, &err);
    if (!m_pFM)
        return 4;
    FF_CM_SetFilter(m_pCM, 0, nullptr, nullptr);
    m_Platform.m_fHorzFactor = 1.0;
    m_Platform.m_fVertFactor = 1.0;
    m_fCurrentAspectRatio = 1.0;
    return 0;
}

// Deletes every tracked font from the kit together with its indicator and reference count.
// Deleting a font frees its scalers, so callers must purge and forget m_pScaler before calling
// this.
void CFFSpace::DeleteTrackedFonts()
{
    for (int i = 0; i < FF_TRACKED_FONTS; ++i) {
        CFFFontIndicator* p = m_FontIndicatorList[i];
        if (!p)
            continue;
        if (m_pFM && p->m_nFontCode < FF_NO_FONT) {
            // The font is made the manager's current one before it is deleted, as DropOneFont does
            // too.
            m_pFM->currentFont = p->m_nFontCode;
            FF_FM_DeleteFont(m_pFM, p->m_nFontCode, nullptr);
        }
        m_pFontRefArray[i] = {0, 0};
        delete p;
        m_FontIndicatorList[i] = nullptr;
    }
}

// Takes the kit objects down, with the memory handler last because the others were created from
// it. If the manager or the cache reports an error, the function returns 4 or 2 at once and keeps
// that pointer and whatever comes after it.
int CFFSpace::FFUnInitialize()
{
    if (m_pScaler)
        T2K_PurgeMemory(m_pScaler, 1, nullptr);
    m_pScaler = nullptr;
    while (!m_DynamicFontList.IsEmpty())
        delete static_cast<CFFDynamicFont*>(m_DynamicFontList.RemoveTail());
    DeleteTrackedFonts();
    if (m_pFM) {
        int err = 0;
        FF_FM_Delete(m_pFM, &err);
        if (err)
            return 4;
        m_pFM = nullptr;
    }
    if (m_pCM) {
        int err = 0;
        FF_CM_Delete(m_pCM, &err);
        if (err)
            return 2;
        m_pCM = nullptr;
    }
    tsi_DeleteMemhandler(m_pMemHandler);
    m_pMemHandler = nullptr;
    m_nCurrentFontCode = FF_NO_FONT;
    m_pCurFontDesc = nullptr;
    m_fCurrentAspectRatio = 1.0;
    m_Platform = {};
    m_TextInfo = {};
    return 0;
}

// Recreates the glyph cache on first use after ClearUpCacheData and costs one test otherwise,
// which is why so many methods start with it. It does not bring a font back: none is current until
// FFSelectFont runs. If creation fails the flag stays set, so the next call tries again.
bool CFFSpace::IntialCacheData()
{
    if (m_bIsCleared) {
        if (!m_pCM) {
            int err = 0;
            m_pCM = FF_CM_New(m_pMemHandler, static_cast<int32_t>(FF_GLYPH_CACHE_SIZE), &err);
            if (!m_pCM)
                return false;
        }
        m_bIsCleared = 0;
    }
    return true;
}

// Drops the created fonts and the glyph cache, but keeps the manager, the memory handler and the
// typeface streams, so fonts can be selected again without loading them anew. Calling it twice is
// harmless. If the cache cannot be deleted the flag stays 0, and a later call tries again.
bool CFFSpace::ClearUpCacheData()
{
    if (m_bIsCleared)
        return true;
    // The purge uses the scaler and so must come before the fonts that own it are deleted.
    if (m_pScaler)
        T2K_PurgeMemory(m_pScaler, 1, nullptr);
    m_pScaler = nullptr;
    DeleteTrackedFonts();
    if (m_pCM) {
        int err = 0;
        FF_CM_Delete(m_pCM, &err);
        if (err)
            return false;
        m_pCM = nullptr;
    }
    m_nCurrentFontCode = FF_NO_FONT;
    m_pCurFontDesc = nullptr;
    m_bIsCleared = 1;
    return true;
}

// ---- streams ----

uint32_t CFFSpace::FFAddFont(uint8_t nDeliveryType, FFDELIVERYSPECS deliverySpecs)
{
    IntialCacheData();
    auto* p = new (std::nothrow) CFFDynamicFont;
    if (!p)
        return 0;
    int err = 0;
    if (nDeliveryType == 1) {
        // A file that cannot be sought to the stream's bytes would deliver
        // others.
        FILE* f = deliverySpecs.file.pDeliveryFile;
        if (f && std::fseek(f, deliverySpecs.file.nFileOffset, SEEK_SET) != 0)
            err = FF_ERR_FILE_READ;
        else
            p->ReadStream(m_pFM, m_pMemHandler, nullptr, f, deliverySpecs.file.nSize, &err);
    } else if (nDeliveryType == 2) {
        p->ReadStream(m_pFM, m_pMemHandler, deliverySpecs.mem.pMem, nullptr, deliverySpecs.mem.nSize, &err);
    } else {
        p->ReadStream(m_pFM, m_pMemHandler, nullptr, nullptr, 0, &err);
    }
    if (err) {
        delete p;
        return 0;
    }
    const DWORD pos = m_DynamicFontList.AddTail(p);
    if (nDeliveryType == 1)
        std::fclose(deliverySpecs.file.pDeliveryFile);
    return pos;
}

// Replaces the bytes of a font added earlier, with the same file ownership as FFAddFont: closed on
// success, left open on failure.
bool CFFSpace::FFReloadFont(uint8_t nDeliveryType, FFDELIVERYSPECS deliverySpecs, uint32_t pos)
{
    // Created fonts and cached glyphs stem from the old bytes, so they go first. This happens even
    // when pos turns out to be invalid, and callers must select a font again after any call.
    ClearUpCacheData();
    if (pos == 0)
        return false;
    auto* p = static_cast<CFFDynamicFont*>(m_DynamicFontList.GetAt(pos));
    if (!p)
        return false;
    int err = 0;
    if (nDeliveryType == 1) {
        // A file that cannot be sought to the stream's bytes would deliver
        // others.
        FILE* f = deliverySpecs.file.pDeliveryFile;
        if (f && std::fseek(f, deliverySpecs.file.nFileOffset, SEEK_SET) != 0)
            err = FF_ERR_FILE_READ;
        else
            p->ReloadStream(m_pFM, m_pMemHandler, nullptr, f, deliverySpecs.file.nSize, &err);
    } else if (nDeliveryType == 2) {
        p->ReloadStream(m_pFM, m_pMemHandler, deliverySpecs.mem.pMem, nullptr, deliverySpecs.mem.nSize, &err);
    } else {
        p->ReloadStream(m_pFM, m_pMemHandler, nullptr, nullptr, 0, &err);
    }
    m_nCurrentFontCode = FF_NO_FONT;
    m_pCurFontDesc = nullptr;
    if (err)
        return false;
    if (nDeliveryType == 1)
        std::fclose(deliverySpecs.file.pDeliveryFile);
    return true;
}

bool CFFSpace::FFSetCurGlyphindex(uint16_t nCurGlyphindex)
{
    if (!m_pFM)
        return false;
    FF_FM_SetGlyphIndexMode(m_pFM, static_cast<int16_t>(nCurGlyphindex));
    return true;
}

// ---- slots ----

void CFFSpace::AddIndicator(CFFFontIndicator* pIndicator)
{
    IntialCacheData();
    const int slot = SlotOf(pIndicator->m_nFontCode);
    if (slot == FF_SLOT_UNTRACKED) {
        delete pIndicator;
        return;
    }
    delete m_FontIndicatorList[slot];
    m_FontIndicatorList[slot] = pIndicator;
}

// Clears the slot without comparing codes, so it also removes the indicator of another font that
// shares the slot.
void CFFSpace::RemoveIndicator(uint16_t nFontCode)
{
    IntialCacheData();
    const int slot = SlotOf(nFontCode);
    if (slot == FF_SLOT_UNTRACKED)
        return;
    delete m_FontIndicatorList[slot];
    m_FontIndicatorList[slot] = nullptr;
}

// Tells whether the code's slot is occupied, not whether this very code occupies it.
bool CFFSpace::IsUseing(uint16_t nFontCode)
{
    IntialCacheData();
    const int slot = SlotOf(nFontCode);
    return nFontCode != FF_NO_FONT && slot != FF_SLOT_UNTRACKED && m_FontIndicatorList[slot] != nullptr;
}

// Counts selections per slot. When another code takes over the slot, counting starts again at 1
// and the former code's count is lost.
void CFFSpace::AddFontRefCount(uint16_t nFontCode)
{
    IntialCacheData();
    const int slot = SlotOf(nFontCode);
    if (slot == FF_SLOT_UNTRACKED)
        return;
    PDFontRefEntry& e = m_pFontRefArray[slot];
    if (e.nRefCount && e.nFontCode == nFontCode)
        ++e.nRefCount;
    else
        e = {nFontCode, 1};
}

void CFFSpace::ZeroFontRefCount(uint16_t nFontCode)
{
    IntialCacheData();
    const int slot = SlotOf(nFontCode);
    if (nFontCode == FF_NO_FONT || slot == FF_SLOT_UNTRACKED)
        return;
    m_pFontRefArray[slot] = {0, 0};
}

// Returns the tracked font selected most often. The strict comparison lets the lowest slot win a
// tie, and with no counts at all the current font's code is returned.
uint16_t CFFSpace::FindMaxCountFont()
{
    IntialCacheData();
    uint16_t nMax = 0;
    int found = -1;
    for (int i = 0; i < FF_TRACKED_FONTS; ++i) {
        if (m_pFontRefArray[i].nRefCount > nMax) {
            nMax = static_cast<uint16_t>(m_pFontRefArray[i].nRefCount);
            found = i;
        }
    }
    return found < 0 ? GetCurrentFontCode() : m_pFontRefArray[found].nFontCode;
}

// Signals memory pressure once more than half of the handler's pointers are in use: with a maximum
// of 1000, at 501.
bool CFFSpace::IsNeedDeleteFont(FF_FM_Class* pFM)
{
    IntialCacheData();
    return pFM && pFM->mem && pFM->mem->numPointers > pFM->mem->maxPointers / 2;
}

// ---- selection ----

int32_t CFFSpace::FF_FM_GetFaceIndex(FF_FM_Class* pFM, const char* pFaceName8, const wchar_t* pFaceName16,
                                     int16_t nWeight, int16_t nGlyphindex)
{
    if (!pFM)
        return -1;
    std::u16string want;
    if (pFaceName8) {
        // Going through unsigned char widens byte 0xE9 to 0x00E9; a signed char would become
        // 0xFFE9 and match nothing.
        for (const char* s = pFaceName8; *s; ++s)
            want.push_back(static_cast<unsigned char>(*s));
    } else if (pFaceName16) {
        for (const wchar_t* s = pFaceName16; *s; ++s)
            want.push_back(static_cast<char16_t>(*s));
    }
    for (size_t i = 0; i < pFM->logical.size(); ++i) {
        const FF_PhysicalFont& p = pFM->physical[pFM->logical[i].fragments[0]];
        if (p.weight != nWeight || p.glyphIndexMode != nGlyphindex)
            continue;
        std::u16string name = p.name16;
        if (name.empty())
            for (char ch : p.name8)
                name.push_back(static_cast<unsigned char>(ch));
        if (name == want)
            return static_cast<int32_t>(i);
    }
    // An unmatched description takes the first face.
    return 0;
}

// Two descriptions share a created font only if everything that shapes it is equal, including the
// angle and factors that go into its matrix. The factors are compared exactly, so the slightest
// difference creates another font. Face names ignore case.
bool CFFSpace::SameDesc(const FFFontDesc_t& a, const FFFontDesc_t& b) const
{
    return a.escapementAngle == b.escapementAngle && a.height == b.height && a.width == b.width &&
           a.weight == b.weight && a.style == b.style && a.charset == b.charset && a.fXFactor == b.fXFactor &&
           a.fYFactor == b.fYFactor && a.cGlyphIndex == b.cGlyphIndex &&
           _wcscasecmp(FaceName(a.faceName).c_str(), FaceName(b.faceName).c_str()) == 0;
}

// Searches the tracked fonts for an equal description, so FF_NO_FONT means that the font has to be
// created.
uint16_t CFFSpace::FFFindFont(const FFFontDesc_t* pFontDesc)
{
    IntialCacheData();
    if (!pFontDesc)
        return FF_NO_FONT;
    for (int i = 0; i < FF_TRACKED_FONTS; ++i) {
        const CFFFontIndicator* p = m_FontIndicatorList[i];
        if (p && p->m_pFontDesc && SameDesc(*p->m_pFontDesc, *pFontDesc))
            return p->m_nFontCode;
    }
    return FF_NO_FONT;
}

// Compares the stored code as well, because another font may occupy the shared slot. The
// description belongs to the tracked indicator, so the pointer must not be kept beyond changes to
// the slot.
FFFontDesc_t* CFFSpace::FFGetFontDescByFontCode(uint16_t nFontCode)
{
    IntialCacheData();
    const int slot = SlotOf(nFontCode);
    if (nFontCode == FF_NO_FONT || slot == FF_SLOT_UNTRACKED)
        return nullptr;
    CFFFontIndicator* p = m_FontIndicatorList[slot];
    return p && p->m_nFontCode == nFontCode ? p->m_pFontDesc : nullptr;
}

int16_t CFFSpace::FFGetFontHeight(uint16_t nFontCode)
{
    const FFFontDesc_t* p = FFGetFontDescByFontCode(nFontCode);
    return p ? p->height : 0;
}

// Returns the typeface data of the font's first fragment, which stands for the whole logical font.
// Null means that the font is not created or its logical index is out of range.
PFR_t* CFFSpace::FFGetPfr(uint16_t nFontCode)
{
    FF_CreatedFont* f = FF_FM_FindCreated(m_pFM, nFontCode);
    if (!f || f->logicalIndex >= static_cast<int>(m_pFM->logical.size()))
        return nullptr;
    return &m_pFM->physical[m_pFM->logical[f->logicalIndex].fragments[0]].pfr;
}

ffextFontInfo_t* CFFSpace::FFGetFontInfo(uint16_t nFontCode)
{
    PFR_t* p = FFGetPfr(nFontCode);
    return p ? &p->fontInfo : nullptr;
}

// Scales a value in font units to pixels for the current font and rounds half away from zero. With
// height -24, font height 1200 and factor 1, an ascent of 900 gives 18 and a value of -100 gives
// -2. The current code and description must be set before the call, or the result is 0.
double CFFSpace::FFVertScale(int16_t nValue, double yFactor)
{
    IntialCacheData();
    const ffextFontInfo_t* fi = FFGetFontInfo(m_nCurrentFontCode);
    if (!fi || !m_pCurFontDesc || fi->height == 0)
        return 0;
    const double s = nValue > 0 ? 0.5 : -0.5;
    return std::trunc(std::abs(m_pCurFontDesc->height) * static_cast<double>(nValue) * yFactor / fi->height + s);
}

// Frees one font to make room for a new one. The choice is the most often selected font, unless it
// is untracked or is the manager's current font; then the current font goes.
void CFFSpace::DropOneFont()
{
    const uint16_t nCandidate = FindMaxCountFont();
    const uint16_t nCurrent = m_pFM->currentFont;
    if (IsUseing(nCandidate) && nCandidate != nCurrent) {
        // The candidate is current just for its deletion, then the former font is restored. The
        // scaler held by the space belongs to that other font and stays usable.
        m_pFM->currentFont = nCandidate;
        FF_FM_DeleteFont(m_pFM, nCandidate, nullptr);
        RemoveIndicator(nCandidate);
        m_pFM->currentFont = nCurrent;
        ZeroFontRefCount(nCandidate);
        return;
    }
    if (nCurrent != FF_NO_FONT)
        FF_FM_DeleteFont(m_pFM, nCurrent, nullptr);
    RemoveIndicator(nCurrent);
    ZeroFontRefCount(nCurrent);
    // Deleting the current font has purged and freed its scalers in the kit:
    // the space only forgets the one it held. Its description is read only
    // while a font is current, and the next selection sets it anew.
    m_pScaler = nullptr;
    m_nCurrentFontCode = FF_NO_FONT;
}

// Makes the described font current: finds or creates it, selects its scaler and derives the
// metrics that layout uses. Returns 0 on success, 1 when the description, manager, face, creation
// or memory fails, 5 when the cache flush fails, and 6 when the slot is untracked or no scaler is
// obtained. The caller's angle is reduced in place.
int CFFSpace::FFSelectFont(FFFontDesc_t* pFontDesc)
{
    IntialCacheData();
    if (!pFontDesc)
        return 1;
    // Angles are tenths of a degree, so 4050 becomes 450, or 45 degrees. The remainder keeps its
    // sign: -900 stays -900 and counts as a different font from 2700.
    pFontDesc->escapementAngle = static_cast<int16_t>(pFontDesc->escapementAngle % 3600);
    const double a = pFontDesc->escapementAngle * M_PI / 1800;
    m_Platform.m_sinrot = std::sin(a);
    m_Platform.m_cosrot = std::cos(a);
    // Layout reads these values with the current font, so they are set before the lookup and also
    // refreshed for a font that already exists.
    m_Platform.m_sinrot65536 = static_cast<int32_t>(m_Platform.m_sinrot * 65536);
    m_Platform.m_cosrot65536 = static_cast<int32_t>(m_Platform.m_cosrot * 65536);
    m_Platform.m_sinrot32768 = static_cast<int32_t>(m_Platform.m_sinrot * 32768);
    m_Platform.m_cosrot32768 = static_cast<int32_t>(m_Platform.m_cosrot * 32768);

    uint16_t code = FFFindFont(pFontDesc);
    const bool bFound = code != FF_NO_FONT;
    if (!bFound) {
        if (!m_pFM)
            return 1;
        const std::wstring name = FaceName(pFontDesc->faceName);
        const int32_t nFace = FF_FM_GetFaceIndex(m_pFM, nullptr, name.c_str(), pFontDesc->weight, pFontDesc->cGlyphIndex);
        if (pFontDesc->height == 0)
            return 1;
        if (nFace < 0) {
            m_nCurrentFontCode = FF_NO_FONT;
            return 1;
        }
        // Room is made before the creation, so the new font cannot be the one that is dropped.
        if (GetFontCount() > FF_MAX_LIVE_FONTS || IsNeedDeleteFont(m_pFM))
            DropOneFont();

        // The lowest style bit slants the glyphs: without rotation and at factor 1, a point 100
        // units high moves 23 to the right.
        const double k = (pFontDesc->style & 1) ? 0.23 : 0;
        const int32_t sx = static_cast<int32_t>(65536 * pFontDesc->fXFactor);
        const int32_t sy = static_cast<int32_t>(65536 * pFontDesc->fYFactor);
        const int32_t s = m_Platform.m_sinrot65536, c = m_Platform.m_cosrot65536;
        // The matrix scales first, then slants, then rotates. It becomes part of the created font,
        // which is why another angle or factor needs another font.
        const int32_t matrix[4] = {util_FixMul(c, sx), util_FixMul(static_cast<int32_t>(c * k - s), sy),
                                   util_FixMul(s, sx), util_FixMul(static_cast<int32_t>(s * k + c), sy)};
        FFSIZE size;
        size.cx = pFontDesc->width;
        size.cy = pFontDesc->height;
        FF_STYLE_DESC style;
        style.params[0] = 0x14000;
        bool bFlush = false;
        int err = 0;
        code = FF_FM_CreateFont(m_pFM, nFace, &bFlush, matrix, size, &style, &err);
        if (code == FF_NO_FONT)
            return 1;  // the kit refused: nothing is tracked for it
        // When creation asks for a flush, cached glyphs must go before anything is rendered with
        // the new code.
        if (bFlush) {
            FF_CM_Flush(m_pCM, &err);
            if (err)
                return 5;
        }
        auto* pIndicator = new (std::nothrow) CFFFontIndicator;
        // A copy is tracked, since the caller may change or drop its description after the call.
        auto* pCopy = new (std::nothrow) FFFontDesc_t(*pFontDesc);
        if (!pIndicator || !pCopy) {
            delete pIndicator;
            delete pCopy;
            // Without an indicator the font could never be found or dropped again, so it is
            // deleted from the kit at once.
            FF_FM_DeleteFont(m_pFM, code, nullptr);
            return 1;
        }
        pIndicator->m_pFontDesc = pCopy;
        pIndicator->m_nFontCode = code;
        AddIndicator(pIndicator);
    }
    // Every request counts, also for the font that is already current; FindMaxCountFont relies on
    // these counts.
    AddFontRefCount(code);

    if (code == m_nCurrentFontCode && m_fCurrentAspectRatio == m_Platform.m_fAspectRatio)
        return 0;
    if (code == FF_NO_FONT)
        return 0;
    // AddIndicator has already discarded the indicator for such a code, so there would be no
    // description to work with.
    if (SlotOf(code) == FF_SLOT_UNTRACKED)
        return 6;

    FF_CreatedFont* f = FF_FM_FindCreated(m_pFM, code);
    if (bFound && f && m_pFM->currentFont == code && !f->scalers.empty()) {
        m_pScaler = f->scalers.back();
    } else {
        // Both codes are cleared before the selection, so that a failure leaves no font current
        // instead of the former code with a scaler that no longer fits it.
        m_pFM->currentFont = FF_NO_FONT;
        m_nCurrentFontCode = FF_NO_FONT;
        int err = 0;
        m_pScaler = FF_FM_SelectFont(m_pFM, code, m_Platform.m_fAspectRatio, &err);
        if (!m_pScaler || err) {
            m_pScaler = nullptr;
            return 6;
        }
    }
    // The code and description must be set before the metrics below, because FFVertScale reads
    // both.
    m_nCurrentFontCode = code;
    m_fCurrentAspectRatio = m_Platform.m_fAspectRatio;
    m_pCurFontDesc = FFGetFontDescByFontCode(code);

    if (const ffextFontInfo_t* fi = FFGetFontInfo(code)) {
        const double y = pFontDesc->fYFactor;
        m_TextInfo.nAscent = static_cast<int32_t>(FFVertScale(fi->ascent, y));
        m_TextInfo.nDescent = static_cast<int32_t>(FFVertScale(fi->descent, y));
        m_TextInfo.nInternalLeading = static_cast<int32_t>(FFVertScale(fi->internalLeading, y));
        m_TextInfo.nExternalLeading = static_cast<int32_t>(FFVertScale(fi->externalLeading, y));
        m_TextInfo.nHeight = static_cast<int32_t>(FFVertScale(fi->height, y));
        m_TextInfo.nUnderlinePos = static_cast<int32_t>(FFVertScale(fi->underlinePos, y));
        m_TextInfo.nUnderlineThickness = static_cast<int32_t>(FFVertScale(fi->underlineThickness, y));
        m_TextInfo.nStrikePos = static_cast<int32_t>(FFVertScale(fi->strikethroughPos, y));
        m_TextInfo.nStrikeThickness = static_cast<int32_t>(FFVertScale(fi->strikethroughThickness, y));
    }
    if (m_pDoc && _wcscasecmp(m_pDoc->GetOriginalDocType(), L"PPT") == 0) {
        // PPT documents get lines of half the thickness but at least one pixel: 5 becomes 2, and
        // both 1 and 0 become 1.
        m_TextInfo.nUnderlineThickness = m_TextInfo.nUnderlineThickness > 1 ? m_TextInfo.nUnderlineThickness / 2 : 1;
        m_TextInfo.nStrikeThickness = m_TextInfo.nStrikeThickness > 1 ? m_TextInfo.nStrikeThickness / 2 : 1;
    }
    // By the usual font convention a negative height excludes the internal leading, so it is added
    // to the ascent here: 18 with leading 4 becomes 22.
    if (pFontDesc->height < 0)
        m_TextInfo.nAscent += m_TextInfo.nInternalLeading;
    return 0;
}

tagTSColor CFFSpace::GetBkColor(tagXvAsce xv) const { return xv.font_bkcolor; }

// Divides by the platform factors and rounds to the nearest integer. A factor near zero leaves
// both dimensions unchanged, which avoids a division by zero.
void CFFSpace::FFPixelSizeToPointSize(FFSIZE& size) const
{
    const double h = m_Platform.m_fHorzFactor, v = m_Platform.m_fVertFactor;
    if (std::fabs(h) < 0.001 || std::fabs(v) < 0.001)
        return;
    size.cx = static_cast<int32_t>(std::lround(size.cx / h));
    size.cy = static_cast<int32_t>(std::lround(size.cy / v));
}

// Copies nSize bytes that start 40 bytes into pInfo. The source must therefore hold at least nSize
// + 40 bytes, and the two buffers must not overlap.
void CFFSpace::GetDIBits(const uint8_t* pInfo, uint8_t* pBits, uint32_t nSize)
{
    if (pInfo && pBits)
        std::memcpy(pBits, pInfo + 40, nSize);
}

uint32_t CFFSpace::TSCOLORTOCOLOREF(tagTSColorRGB c) { return c.red; }

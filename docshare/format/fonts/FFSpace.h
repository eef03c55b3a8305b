// The document's font space: the typeface streams of its embedded PFR fonts,
// font selection by description with the created fonts tracked by slot, the
// current font's scaler and metrics, text measurement and layout, and text
// output onto a device context.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/format/fonts/PDTextBitmap.h"
#include "docshare/object/PDList.h"
#include "docshare/object/PDObject.h"
#include "platform/fontkit/FontKit.h"

#include <cstdio>

class CPDDoc;
struct tagXvAsce;
struct tagTSColor;
struct tagTSColorRGB;

constexpr int FF_TRACKED_FONTS = 128;
constexpr uint32_t FF_GLYPH_CACHE_SIZE = 0x100000;
// Fonts live on until this many exist; the next selection drops one first.
constexpr int FF_MAX_LIVE_FONTS = 63;

struct FFFontDesc_tag {
    int16_t escapementAngle;
    int16_t orientation;
    int16_t width;
    int16_t height;
    int16_t weight;
    uint16_t style;  // bit 0 italic, bit 2 strike-out, bit 3 underline
    uint8_t charset;
    wchar_t faceName[32];
    double fXFactor;
    double fYFactor;
    int8_t cGlyphIndex;
};
typedef FFFontDesc_tag FFFontDesc_t;

// Where a typeface stream comes from: type 1 a file, type 2 memory.
union FFDELIVERYSPECS {
    struct {
        FILE* pDeliveryFile;
        long nFileOffset;
        uint32_t nSize;
    } file;
    struct {
        const uint8_t* pMem;
        uint32_t nSize;
    } mem;
};

struct PDFontRefEntry {
    uint16_t nFontCode;
    uint32_t nRefCount;
};

struct FFPlatformState_t {
    HDC m_hDC;
    int16_t m_YAxisDirection;
    double m_fAspectRatio;
    double m_sinrot, m_cosrot;
    int32_t m_sinrot65536, m_cosrot65536;
    int32_t m_sinrot32768, m_cosrot32768;
    double m_fHorzFactor, m_fVertFactor;
};

struct FFLogFontInfo_t {
    int32_t nAscent, nDescent, nHeight, nInternalLeading, nExternalLeading;
    int32_t nUnderlinePos, nUnderlineThickness, nStrikePos, nStrikeThickness;
};

struct FFPOINT {
    int32_t x, y;
};
struct FFRECT {
    int32_t left, top, right, bottom;
};

// What one text output computes before drawing.
struct FFTextOutInfo_t {
    int32_t nTextWidth;
    int32_t nUnderlineWidth;
    int32_t xRef, yRef;
    FFRECT rcBound;
    int32_t xStartPos, yStartPos;  // 16.16
    FFPOINT ptNextPoint;
    FFPOINT OuterBoundPolygon[4];
    FFPOINT ptUnderlineStart, ptUnderlineEnd, ptStrikeStart, ptStrikeEnd;
    uint8_t bRightToLeftText;
};

// Text alignment flags of FFGetTextAlign.
constexpr uint32_t FF_TA_TOP = 0x01;
constexpr uint32_t FF_TA_BASELINE = 0x02;
constexpr uint32_t FF_TA_BOTTOM = 0x04;
constexpr uint32_t FF_TA_LEFT = 0x10;
constexpr uint32_t FF_TA_RIGHT = 0x20;
constexpr uint32_t FF_TA_CENTER = 0x40;
constexpr uint32_t FF_TA_UPDATECP = 0x80;

// One created font: a copy of the description it was made for.
class CFFFontIndicator : public CPDObject {
public:
    CFFFontIndicator() = default;
    ~CFFFontIndicator() override { delete m_pFontDesc; }
    CFFFontIndicator(const CFFFontIndicator&) = delete;
    CFFFontIndicator& operator=(const CFFFontIndicator&) = delete;

    FFFontDesc_t* m_pFontDesc = nullptr;
    uint16_t m_nFontCode = FF_NO_FONT;
    T2K* m_pScaler = nullptr;
};

// One typeface stream: its bytes and the kit's input stream over them.
class CFFDynamicFont : public CPDObject {
public:
    CFFDynamicFont() = default;
    ~CFFDynamicFont() override;
    CFFDynamicFont(const CFFDynamicFont&) = delete;
    CFFDynamicFont& operator=(const CFFDynamicFont&) = delete;

    void ReadStream(FF_FM_Class* pFM, tsiMemObject* pMemHandler, const uint8_t* pBuffer, FILE* pFile, uint32_t nSize,
                    int* pErrCode);
    void ReloadStream(FF_FM_Class* pFM, tsiMemObject* pMemHandler, const uint8_t* pBuffer, FILE* pFile,
                      uint32_t nSize, int* pErrCode);

    InputStream* m_pIn = nullptr;
    uint8_t* m_pStreamBuffer = nullptr;
    uint16_t m_nStreamIndex = FF_NO_FONT;

private:
    // Fills a new buffer and opens the input stream; false on an error.
    bool Load(tsiMemObject* pMemHandler, const uint8_t* pBuffer, FILE* pFile, uint32_t nSize, int* pErrCode);
    void Release();
};

// Stream delivery errors.
constexpr int FF_ERR_FILE_READ = 48;

class CFFSpace : public CPDObject {
public:
    explicit CFFSpace(CPDDoc* pDoc);
    ~CFFSpace() override;
    CFFSpace(const CFFSpace&) = delete;
    CFFSpace& operator=(const CFFSpace&) = delete;

    int FFInitialize();
    int FFUnInitialize();
    bool IntialCacheData();
    bool ClearUpCacheData();
    void SetClearFlag(uint8_t b) { m_bIsCleared = b; }
    uint8_t GetClearFlag() const { return m_bIsCleared; }
    void SetDoc(CPDDoc* pDoc) { m_pDoc = pDoc; }
    CPDDoc* GetDoc() const { return m_pDoc; }

    // Drawing state.
    void FFSetDC(HDC hDC) { m_Platform.m_hDC = hDC; }
    void SetYAxisDirection(int16_t nDir) { m_Platform.m_YAxisDirection = nDir < 1 ? -1 : 1; }
    void FFSetAspectRatio(double fRatio) { m_Platform.m_fAspectRatio = fRatio; }
    void FFReset() {}
    // Text runs that follow the current position: the start (device
    // pixels) of the last run that began afresh, and the pen where the last
    // output left it. Each document's font space keeps its own, so that the
    // runs of one viewer do not follow another's.
    FFPOINT& FollowStart() { return m_ptFollowStart; }
    FFPOINT& FollowPen() { return m_ptFollowPen; }
    // No text followed yet: reference (-1, -1), pen (0, 0).
    void ResetFollowPoints()
    {
        m_ptFollowStart = {-1, -1};
        m_ptFollowPen = {0, 0};
    }

    // Typeface streams; a handle is the stream's list position, 0 for none.
    uint32_t FFAddFont(uint8_t nDeliveryType, FFDELIVERYSPECS deliverySpecs);
    bool FFReloadFont(uint8_t nDeliveryType, FFDELIVERYSPECS deliverySpecs, uint32_t pos);
    bool FFSetCurGlyphindex(uint16_t nCurGlyphindex);

    // Fonts.
    int FFSelectFont(FFFontDesc_t* pFontDesc);
    uint16_t FFFindFont(const FFFontDesc_t* pFontDesc);
    FFFontDesc_t* FFGetFontDescByFontCode(uint16_t nFontCode);
    int16_t FFGetFontHeight(uint16_t nFontCode);
    PFR_t* FFGetPfr(uint16_t nFontCode);
    ffextFontInfo_t* FFGetFontInfo(uint16_t nFontCode);
    double FFVertScale(int16_t nValue, double yFactor);
    int GetFontCount() const { return m_pFM ? m_pFM->numCreated : 0; }
    uint16_t GetCurrentFontCode() const { return m_pFM ? m_pFM->currentFont : FF_NO_FONT; }
    int32_t FF_FM_GetFaceIndex(FF_FM_Class* pFM, const char* pFaceName8, const wchar_t* pFaceName16, int16_t nWeight,
                               int16_t nGlyphindex);

    // Bookkeeping by slot (code modulo 129; slot 128 is never tracked).
    void AddIndicator(CFFFontIndicator* pIndicator);
    void RemoveIndicator(uint16_t nFontCode);
    bool IsUseing(uint16_t nFontCode);
    void AddFontRefCount(uint16_t nFontCode);
    void ZeroFontRefCount(uint16_t nFontCode);
    uint16_t FindMaxCountFont();
    bool IsNeedDeleteFont(FF_FM_Class* pFM);

    // Measurement and layout.
    int32_t FFGetTextExtent(const wchar_t* pCodes, int32_t nCount, const int32_t* lpdx);
    int32_t FFGetUnderlineExtent(const wchar_t* pCodes, int32_t nCount, const int32_t* lpdx);
    uint32_t FFGetTextAlign(HDC hDC);
    void FFCalculateStartPos(int32_t x, int32_t y, int32_t nExtent, FFLogFontInfo_t TextInfo, int32_t* xInc,
                             int32_t* yInc, uint8_t bRightToLeftText);
    void FFGetTextBoundBox(const wchar_t* pCodes, int32_t nCount, const int32_t* lpdx, FFTextOutInfo_t* pTextOutInfo);
    void FFGetTextOuterBoundPolygon(FFTextOutInfo_t& TextOutInfo, FFLogFontInfo_t TextInfo);
    void FFRotatePoint16Dot16(FFPOINT& pt, FFPOINT origin);
    void FFTransformXFunits(int32_t nUnits, double* dx, double* dy);
    bool IsNeedAdjust(T2K* pScaler, const wchar_t* pCodes, int32_t nCount, const int32_t* lpDx);
    void FFGetTextBestAdvance(const wchar_t* pCodes, int32_t nCount, int32_t* lpdx, FFTextOutInfo_t* pTextOutInfo,
                              T2KLayout* pOutAdvanceWidth);
    static void FF_LayoutString(const T2KCharInfo* cArr, const int32_t LineWidthGoal[2], T2KLayout* out);

    // Output.
    void FFTextOut(int32_t x, int32_t y, const wchar_t* pCodes, int32_t nCount, int32_t* lpdx,
                   FFPOINT* ptCurrentPoint, FFFontDesc_t* pFontDesc, tagPDPoint ptCentroid, uint8_t bIsCustom);
    void FFTextOutCustom(int32_t x, int32_t y, const wchar_t* pCodes, int32_t nCount, int32_t* lpdx,
                         FFPOINT* ptCurrentPoint);
    bool CopyCharDataToBitmap(T2K* pScaler, int nBitCount, PDTextScaleBitmap* pTextBitmap, float x, float y);
    void FFMakeDIB(int32_t x, int32_t y, T2K* pScaler, int nBitCount, uint8_t* pBits, uint32_t nSize,
                   uint32_t nLineBytes, uint8_t red, uint8_t green, uint8_t blue, uint8_t nTransparency);

    tagTSColor GetBkColor(tagXvAsce xv) const;
    // Divides cx and cy by the horizontal and vertical factors, rounded half
    // away from zero; unchanged when a factor is below 0.001 in magnitude.
    void FFPixelSizeToPointSize(FFSIZE& size) const;
    // The red byte as a colour value.
    static uint32_t TSCOLORTOCOLOREF(tagTSColorRGB c);
    // Copies nSize bytes of the pixel data after a bitmap information
    // record's 40-byte header.
    static void GetDIBits(const uint8_t* pInfo, uint8_t* pBits, uint32_t nSize);

    // Read-only views for callers and tests.
    T2K* GetScaler() const { return m_pScaler; }
    const FFLogFontInfo_t& GetTextInfo() const { return m_TextInfo; }
    const FFPlatformState_t& GetPlatform() const { return m_Platform; }
    FF_FM_Class* GetFontManager() const { return m_pFM; }
    FF_CM_Class* GetGlyphCache() const { return m_pCM; }
    int GetStreamCount() const { return m_DynamicFontList.GetCount(); }

    uint8_t nTextGreyScaleLevel = 3;

private:
    // Deletes every tracked kit font and its indicator.
    void DeleteTrackedFonts();
    void DropOneFont();
    bool SameDesc(const FFFontDesc_t& a, const FFFontDesc_t& b) const;
    // Renders one character of the current font (command 19).
    int RenderChar(wchar_t c);
    // The width of the first nMeasured characters, measured by the first
    // fragment with a glyph for each of the first nTested ones.
    int32_t MeasureText(const wchar_t* pCodes, int32_t nMeasured, int32_t nTested);
    // The target of the text output's device context; null without one.
    tagXvAsce* Target() const;
    // The advance pair of character i: from its width when widths are given.
    void CharAdvance(const T2K* t, const int32_t* lpdx, int32_t i, int32_t* dx, int32_t* dy);
    // Bound box, current point, underline width, outer polygon and opaque
    // background of a run about to be drawn.
    void PlaceRun(tagXvAsce& xv, const wchar_t* pCodes, int32_t nCount, const int32_t* lpdx, FFPOINT* ptCurrentPoint,
                  FFTextOutInfo_t& info);

    FF_CM_Class* m_pCM = nullptr;
    FF_FM_Class* m_pFM = nullptr;
    tsiMemObject* m_pMemHandler = nullptr;
    T2K* m_pScaler = nullptr;
    uint16_t m_nCurrentFontCode = FF_NO_FONT;
    FFFontDesc_t* m_pCurFontDesc = nullptr;
    CPDPtrList m_DynamicFontList{10};
    CFFFontIndicator* m_FontIndicatorList[FF_TRACKED_FONTS] = {};
    PDFontRefEntry m_pFontRefArray[FF_TRACKED_FONTS] = {};
    uint8_t m_bIsCleared = 0;
    FFPlatformState_t m_Platform = {};
    FFPOINT m_ptFollowStart = {0, 0};
    FFPOINT m_ptFollowPen = {0, 0};
    FFLogFontInfo_t m_TextInfo = {};
    double m_fCurrentAspectRatio = 1.0;
    CPDDoc* m_pDoc = nullptr;
};

// The arithmetic every part of the presentation renderer shares: lengths,
// points and rectangles between twips and device pixels through a device
// context, the document's compact values as floats and COLORREF colours,
// the offset-and-scale matrix of animated freeforms, and bitmap ids
// resolved into packed DIB records.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/model/PDPptRecords.h"

#include <cstdint>

class CPDBitmap;
class CPDDocument;
class CPDWbPage;
struct tagDMatrix;

// Twips to pixels. The point and rectangle forms keep signs and add the
// view origin (rounded half away from zero); the width, height and size
// forms that return BOOL convert the magnitude; the 16-bit forms read a
// signed 16-bit twip value and return the signed pixel length. Nothing
// changes in mapping mode 1. A null pointer is success with nothing done.
BOOL PDPointsLPtoDP(HDC hDC, POINT* lpPoints, int nCount);
BOOL PDPointsLPtoDP(HDC hDC, const tagPDPoint* lpPoints, int nCount, POINT* lpPoints32);
BOOL PDPoints16LPtoDP(HDC hDC, const tagPDPoint16* lpPoints, int nCount, POINT* lpPoints32);
BOOL PDRectLPtoDP(HDC hDC, RECT* lpRect);
RECT PDRect16LPtoDP(HDC hDC, const tagPDRect16* lpRect);
LONG PDWidth16LPtoDP(HDC hDC, const int16_t* lpWidth);
LONG PDHeight16LPtoDP(HDC hDC, const int16_t* lpHeight);
BOOL PDWidthLPtoDP(HDC hDC, LONG* lpWidth);
BOOL PDHeightLPtoDP(HDC hDC, LONG* lpHeight);
BOOL PDSizeLPtoDP(HDC hDC, SIZE* lpSize);
SIZE PDSizeLPtoDP(HDC hDC, const tagPDSize* lpSize);
SIZE PDSize16LPtoDP(HDC hDC, const tagPDSize16* lpSize);
// The signed 16-bit twip length that a wider stored length leaves in its
// low 16 bits, converted as PDWidth16LPtoDP does.
LONG PDLow16WidthLPtoDP(HDC hDC, int32_t nWidth);

// Pixels to twips, whatever the mapping mode.
BOOL PDPointsDPtoLP(HDC hDC, POINT* lpPoints, int nCount);
BOOL PDPoints16DPtoLP(HDC hDC, const tagPDPoint* lpPoints, int nCount, POINT* lpPoints32);
BOOL PDRectDPtoLP(HDC hDC, RECT* lpRect);
RECT PDRect16DPtoLP(HDC hDC, const tagPDRect16* lpRect);
LONG PDWidth16DPtoLP(HDC hDC, const int16_t* lpWidth);
LONG PDHeight16DPtoLP(HDC hDC, const int16_t* lpHeight);
BOOL PDWidthDPtoLP(HDC hDC, LONG* lpWidth);
BOOL PDHeightDPtoLP(HDC hDC, LONG* lpHeight);
BOOL PDSizeDPtoLP(HDC hDC, SIZE* lpSize);
SIZE PDSizeDPtoLP(HDC hDC, const tagPDSize* lpSize);

// Tenths of a degree to radians with the factor 0.00174533 (not pi/1800),
// in single precision; 0 gives exactly 0.
float ConvertPDRotationToWindowsRotation(int16_t nRotation);
// red + green x 256 + blue x 65536.
uint32_t ConvertPDColorToWindowsColor(tagPDColor pdColor);
float ConvertPDBrightlessToWindowsBrightless(uint8_t nBrightless);
float ConvertPDContrastToWindowsContrast(uint8_t nContrast);
// 0 opaque to 1 transparent.
float ConvertPDTransparencyToWindowsTransparency(uint8_t nTransparency);
float ConvertPDBulletSizeToWindowsBulletSize(uint8_t nBulletSize);
float ConvertPDAngleToWindowsAngle(uint16_t nAngle);
float PDPercentToPPTPercent(int32_t nPercent);
float ConvertPDAdjustmentToPPTAdjustment(int32_t nAdjust);
// The colour's red, green and blue bytes of a COLORREF.
inline tagPDColor PDColorOfWindowsColor(uint32_t cr)
{
    return {uint8_t(cr), uint8_t(cr >> 8), uint8_t(cr >> 16)};
}

// Adds the offset to every point, then scales each axis whose factor is
// not exactly 1 about the centre (truncating toward zero after + 0.5).
void DMatrixPoints(POINT* pPoint, LONG nPointNum, const tagDMatrix* pDMatrix);

// The bitmap of the id as one block (see tagPDPptPicture), looked up on
// pPage, else on the document's current page; the all-zero record when
// there is no such bitmap, it cannot be decoded or memory is short. The
// XML form keeps more codings as they are stored (documents imported from
// the XML format).
tagPDPptPicture RenderPDBitmapID(uint32_t nBitmapID, CPDDocument* pDoc, CPDWbPage* pPage);
tagPDPptPicture RenderPDBitmapIDXML(uint32_t nBitmapID, CPDDocument* pDoc, CPDWbPage* pPage);
// The colour table a stored bitmap goes to its decoder with: exactly 2^bits
// entries of 3 bytes, the stored ones first and zeros after them. None (null,
// 0) without a stored table or from 30 bits on, where 3 x 2^bits bytes pass
// the largest block the heap hands out (and 3 << 32 passes 32 bits). False
// when memory is short. The caller frees pTable with PDFreeMem.
bool PDPptBitmapColorTable(const CPDBitmap& bmp, uint8_t*& pTable, DWORD& nSize);

// Media and fonts are not resolved by this renderer: all-zero records.
struct tagPDPptVideo {
    int32_t nVideoFormat;
    int32_t nTimeLength;
    int32_t nDataSize;
    uint8_t* pStream;
};
struct tagPDPptSound {
    int32_t nSoundFormat;
    int32_t nTimeLength;
    int32_t nDataSize;
    uint8_t* pStream;
};
struct tagPDPptFont {
    float nSize;
    float nBaselineOffset;
    BOOL bBold;
    BOOL bItalic;
    BOOL bEmboss;
    BOOL bUnderline;
    BOOL bSubscript;
    BOOL bSuperscript;
    BOOL bAutoRotateNumbers;
    uint32_t crColor;
    char* pszName;
    char* pszNameAscii;
    char* pszNameComplexScript;
    char* pszNameFarEast;
    char* pszNameOther;
    BOOL bShadow;
    BOOL bEmbedded;
    BOOL bEmbeddable;
    int nCharSet;
};
tagPDPptVideo RenderPDVideoID(uint32_t nVideoID, CPDDocument* pDoc);
tagPDPptSound RenderPDSoundID(uint32_t nSoundID, CPDDocument* pDoc);
tagPDPptFont RenderPDFontID(uint32_t nFontID, CPDDocument* pDoc);

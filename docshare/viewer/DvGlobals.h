// The viewer's module-wide functions: the application and palette of the
// module, colour and integer conversions, the vector helpers and line hit
// test of the drawing tools, arrow-head geometry, compressed blocks in
// archives, and file helpers.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/x11/PDGraphics.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/DvCheckMark.h"

#include <cstdint>
#include <string>

class CDvApp;
class CDvPalette;

// The module's viewer application (null before the instance exists and
// after it is deleted), which the module's entry points (RVNNewInstance and
// RVNDeleteInstance, docshare/playback/RvnDvEntry.cpp) and the viewer's own
// code reach it by. The viewer keeps it here; the layers below never ask
// it, they reach the application through their document or the drawing
// context they draw on (DvGetDrawApp, docshare/gdi/x11/PDDrawApp.h).
void DvSetApp(CDvApp* pDvApp);
CDvApp* DvGetApp();
// The module's palette; null before the display layer starts.
CDvPalette* GetDvPalette();
// The meeting's session number the live client gives (0 until given); the
// recorder records nothing in a breakout session.
void DvSetMeetingSession(int nSession);
int DvGetMeetingSession();

// The UTF-8 form of a wide text; empty for null.
std::string DvUtf8(const wchar_t* lpszText);
// At most n bytes of a UTF-8 text, cut at a character boundary.
std::string DvCutUtf8(const std::string& s, size_t n);
// An address as trace lines give it: "0x" and its hexadecimal digits.
std::string DvHexAddress(const void* p);

// COLORREF (red in bits 0-7, green 8-15, blue 16-23) to a document colour.
tagPDColor XWindowColorToPDColor(uint32_t XWindowColor);
// The low 16 bits as a signed short.
int16_t LongToShort(int32_t x);

// 0.0 (or null) for a null operand.
double DvDotProduct(const tagDVVECTOR2D* pA, const tagDVVECTOR2D* pB);
tagDVVECTOR2D* DvSubtractVectors(const tagDVVECTOR2D* pA, const tagDVVECTOR2D* pB, tagDVVECTOR2D* pR);
double DvVectorSquared(const tagDVVECTOR2D* pA);
double DvVectorMagnitude(const tagDVVECTOR2D* pA);
// The length of A less its projection on B.
double DvGetLengthOfNormal(const tagDVVECTOR2D* pA, const tagDVVECTOR2D* pB);
// Whether the mouse lies within nWidth of the segment (inside its bounding
// box grown by nWidth); FALSE for a segment of no length.
BOOL DvHitTestLine(POINT pt0, POINT pt1, POINT ptMouse, int nWidth);

// The arrow head at pt2 of the line from pt1: the two wings in aPoints[0]
// and [2], the tip (a tenth beyond pt2) in [1]; FALSE for a line shorter
// than 3. The head is at most half the line long.
BOOL CalcArrowPoints(const POINT& pt1, const POINT& pt2, POINT* aPoints, double dArrowLength, double dArrowWidth);

// One compressed block (u32 size, u32 stored size, the bytes; more than
// 2048 bytes deflated when that is smaller); FALSE for no data.
BOOL DvCompressToArchive(CPDArchive& ar, unsigned char* lpData, DWORD dwSize);
// The block's bytes in a new array (array delete) with their size; null for
// an empty archive, a size of 0 or a damaged block.
unsigned char* DvDecompressFromArchive(CPDArchive& ar, DWORD& dwSize);
BOOL DvCompressFileToArchive(CPDArchive& ar, const wchar_t* lpPathname);
BOOL DvDecompressFileFromArchive(CPDArchive& ar, const wchar_t* lpPathname);

// Removes the file of the wide name (ignored failures; nothing for null).
void DeleteFile(const wchar_t* wchFileName);
// Whether the file can be opened for reading.
BOOL FileExists(const wchar_t* lpszPath);
// The first u32 of the file (its signature); 0 when it cannot be read.
uint32_t GetFileInfo(const char* lpszFileName);
// Paints the banner for media playback cannot show, centred on (x, y) of the
// context's output (shifted by its viewport origin); the bitmap in *hBmp
// (0 at first, the caller's to free) keeps the banner between calls.
// Nothing when no bitmap can be made.
void PlayMediaNoSupport(HDC hDC, int x, int y, HBITMAP* hBmp);
// The module's directory with a trailing "/": 0, or -1 for no buffer.
int DvGetDllModulePath(char* Path, int PathSize);

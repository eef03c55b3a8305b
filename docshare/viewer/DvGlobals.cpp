// Module-wide functions of the viewer.
#include "docshare/viewer/DvGlobals.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDMem.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/PDCompressBlock.h"
#include "docshare/viewer/DvApp.h"
#include "imaging/DvModulePath.h"

#include <cinttypes>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

// The module's one application global, g_pDvApp, serves the document
// model and the viewer alike; only a viewer application is given back here.
void DvSetApp(CDvApp* pDvApp)
{
    PDGlobal::SetApp(pDvApp);
}

CDvApp* DvGetApp()
{
    // The cast gives null both when no application is set and when the one set is not a CDvApp, so
    // callers must check the result.
    return dynamic_cast<CDvApp*>(g_pDvApp);
}

CDvPalette* GetDvPalette()
{
    return g_palette;
}

namespace {

// Atomic, so the number can be set on one thread and read on another without a lock. It guards no
// other data.
std::atomic<int> s_nMeetingSession{0};

} // namespace

void DvSetMeetingSession(int nSession)
{
    s_nMeetingSession = nSession;
}

int DvGetMeetingSession()
{
    return s_nMeetingSession;
}

tagPDColor XWindowColorToPDColor(uint32_t XWindowColor)
{
    // Bits 24-31 are dropped. 0x00336699 gives the bytes 0x99, 0x66, 0x33 in that order.
    return {uint8_t(XWindowColor & 0xFF), uint8_t((XWindowColor >> 8) & 0xFF), uint8_t((XWindowColor >> 16) & 0xFF)};
}

int16_t LongToShort(int32_t x)
{
    // Nothing is clamped, the high half is simply cut off: 40000 becomes -25536 and 65536 becomes
    // 0.
    return int16_t(uint16_t(uint32_t(x) & 0xFFFF));
}

double DvDotProduct(const tagDVVECTOR2D* pA, const tagDVVECTOR2D* pB)
{
    return pA && pB ? pA->x * pB->x + pA->y * pB->y : 0.0;
}

tagDVVECTOR2D* DvSubtractVectors(const tagDVVECTOR2D* pA, const tagDVVECTOR2D* pB, tagDVVECTOR2D* pR)
{
    // The operands are checked before pR is written. pR may be the same vector as pA or pB,
    // because each component is read before it is overwritten.
    if (!pA || !pB || !pR)
        return nullptr;
    pR->x = pA->x - pB->x;
    pR->y = pA->y - pB->y;
    return pR;
}

double DvVectorSquared(const tagDVVECTOR2D* pA)
{
    return pA ? pA->x * pA->x + pA->y * pA->y : 0.0;
}

double DvVectorMagnitude(const tagDVVECTOR2D* pA)
{
    return std::sqrt(DvVectorSquared(pA));
}

double DvGetLengthOfNormal(const tagDVVECTOR2D* pA, const tagDVVECTOR2D* pB)
{
    // This may come before the null check, since DvDotProduct answers 0.0 for a null pB.
    const double bb = DvDotProduct(pB, pB);
    // A null or zero-length B has no direction to project on and would make the division below one
    // by zero, so the whole length of A is the answer (0.0 for a null A).
    if (!pA || !pB || bb == 0.0)
        return DvVectorMagnitude(pA);
    // For A = (3, 4) and B = (10, 0), bb is 100 and k is 0.3, so c is (3, 0), d is (0, 4) and the
    // result is 4.
    const double k = DvDotProduct(pA, pB) / bb;
    const tagDVVECTOR2D c = {k * pB->x, k * pB->y};
    tagDVVECTOR2D d = {};
    return DvVectorMagnitude(DvSubtractVectors(pA, &c, &d));
}

BOOL DvHitTestLine(POINT pt0, POINT pt1, POINT ptMouse, int nWidth)
{
    // The box limits the hit to the segment's ends, because the distance taken below is to the
    // endless line. For (0,0)-(10,0) and width 2, a mouse at (50,0) has distance 0 but fails here,
    // as 50 > 12. The sums are 64-bit so that large coordinates do not overflow.
    const int64_t left = std::min(pt0.x, pt1.x) - int64_t(nWidth), right = std::max(pt0.x, pt1.x) + int64_t(nWidth);
    const int64_t top = std::min(pt0.y, pt1.y) - int64_t(nWidth), bottom = std::max(pt0.y, pt1.y) + int64_t(nWidth);
    if (ptMouse.x < left || ptMouse.x > right || ptMouse.y < top || ptMouse.y > bottom)
        return 0;
    // Without this, DvGetLengthOfNormal would fall back to the distance from pt0 and a click near
    // the point would count as a hit.
    if (pt0.x == pt1.x && pt0.y == pt1.y)
        return 0;
    const tagDVVECTOR2D a = {double(ptMouse.x) - pt0.x, double(ptMouse.y) - pt0.y};
    const tagDVVECTOR2D b = {double(pt1.x) - pt0.x, double(pt1.y) - pt0.y};
    return DvGetLengthOfNormal(&a, &b) <= nWidth ? 1 : 0;
}

BOOL CalcArrowPoints(const POINT& pt1, const POINT& pt2, POINT* aPoints, double dArrowLength, double dArrowWidth)
{
    const double dx = double(pt2.x) - pt1.x, dy = double(pt2.y) - pt1.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The minimum length also keeps len, a divisor below, away from zero.
    if (!aPoints || (pt1.x == pt2.x && pt1.y == pt2.y) || len < 3.0)
        return 0;
    // L divides below as well, so dArrowLength must be above zero.
    const double L = std::min(dArrowLength, len * 0.5);
    const double W = dArrowWidth;
    // (ix, iy) is the middle of the head's base, L back from pt2. For (0,0) to (100,0), length 10
    // and width 5, it is (90, 0), the wings are (90, 5) and (90, -5), and the tip is (101, 0).
    const int32_t ix = int32_t(pt2.x + (double(pt1.x) - pt2.x) * L / len);
    const int32_t iy = int32_t(pt2.y + (double(pt1.y) - pt2.y) * L / len);
    const int32_t a = int32_t(W * (double(pt2.x) - ix) / L + ix + 0.5);
    const int32_t b = int32_t((double(pt2.y) - iy) * W / L + iy + 0.5);
    // (p, q) runs along the line, W long up to rounding. Its two quarter turns, (-q, p) and (q,
    // -p), give the wings.
    const int32_t p = a - ix, q = b - iy;
    aPoints[0] = {ix - q, iy + p};
    aPoints[2] = {ix + q, iy - p};
    aPoints[1] = {int32_t((double(pt2.x) - ix) * 1.1 + ix + 0.5), int32_t(1.1 * (double(pt2.y) - iy) + iy + 0.5)};
    return 1;
}

BOOL DvCompressToArchive(CPDArchive& ar, unsigned char* lpData, DWORD dwSize)
{
    return PDCompressBlock::CompressToArchive(ar, lpData, dwSize) ? 1 : 0;
}

unsigned char* DvDecompressFromArchive(CPDArchive& ar, DWORD& dwSize)
{
    return PDCompressBlock::DecompressFromArchive(ar, dwSize);
}

BOOL DvCompressFileToArchive(CPDArchive& ar, const wchar_t* lpPathname)
{
    // A null name ends the test before the archive is touched.
    return lpPathname && PDCompressBlock::CompressFileToArchive(ar, lpPathname) ? 1 : 0;
}

BOOL DvDecompressFileFromArchive(CPDArchive& ar, const wchar_t* lpPathname)
{
    return lpPathname && PDCompressBlock::DecompressFileFromArchive(ar, lpPathname) ? 1 : 0;
}

void DeleteFile(const wchar_t* wchFileName)
{
    // This calls the overload for a narrow path. The converted string is a temporary that lives
    // until that call returns.
    if (wchFileName)
        DeleteFile(PDUTF16String(wchFileName).toUTF8().c_str());
}

BOOL FileExists(const wchar_t* lpszPath)
{
    if (!lpszPath)
        return 0;
    // The test opens the file, so one that exists but may not be read by this process counts as
    // missing.
    const int fd = open(PDUTF16String(lpszPath).toUTF8().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    close(fd);
    return 1;
}

uint32_t GetFileInfo(const char* lpszFileName)
{
    if (!lpszFileName)
        return 0;
    CPDFileArchive ar;
    if (!ar.OpenFile(PDUTF16String(lpszFileName, 65001).c_str(), 3, 1))
        return 0;
    uint32_t dwSignature = 0;
    ar >> dwSignature;
    return dwSignature;
}

int DvGetDllModulePath(char* Path, int PathSize)
{
    if (!Path || PathSize <= 0)
        return -1;
    // Cleared first, so the trace below can print Path as a string even when the lookup writes
    // nothing.
    std::memset(Path, 0, size_t(PathSize));
    const int nResult = PDTorvaModulePathName(Path, PathSize);
    char achLine[532];
    // The cap of 492 leaves room for the longer line too: 20 characters before the path, 12 after
    // it and the terminator make 525 of the 532 bytes.
    std::snprintf(achLine, sizeof(achLine), "DvGetDllModulePath -%.492s", Path);
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
    if (nResult != 0) {
        std::snprintf(achLine, sizeof(achLine), "DvGetDllModulePath -%.492s- failed !!!", Path);
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
    }
    return nResult;
}

std::string DvUtf8(const wchar_t* lpszText)
{
    std::string out;
    // The converted buffer is this function's to free once its text is copied; a failed conversion
    // gives an empty string.
    if (char* p = lpszText ? WcharToUtf8(lpszText) : nullptr) {
        out = p;
        PDFreeMem(p);
    }
    return out;
}

std::string DvHexAddress(const void* p)
{
    char achText[24];
    std::snprintf(achText, sizeof achText, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return achText;
}

std::string DvCutUtf8(const std::string& s, size_t n)
{
    if (s.size() <= n)
        return s;
    // s[n] is the first byte cut off. While it is a continuation byte (10xxxxxx), the cut lies
    // inside a character and moves back. For the bytes 61 C3 A9 and n = 2, A9 moves the cut to 1,
    // leaving only 61.
    while (n > 0 && (uint8_t(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

// Text measurement and layout in the current font: widths, baseline start by
// alignment, glyph bounding box, background polygon and line ends, and the
// fitting of caller widths to the font's advances.
#include "docshare/format/fonts/FFSpace.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/GraphicContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint16_t kRenderCommand = 19;

// Rounds a 16.16 value to the nearest whole pixel: 0x18000 (1.5) gives 2 and 0x17FFF gives 1.
// High16 rounds down instead, so -1 becomes -1 and not 0.
int32_t Pixels(int32_t v) { return (v + 0x8000) >> 16; }
int32_t High16(int32_t v) { return v >> 16; }

}  // namespace

// Renders the character in the current font. The scaler is passed by address and the call may
// change it, so callers read m_pScaler again after each call instead of keeping an earlier
// pointer. A nonzero result means that no glyph metrics may be read.
int CFFSpace::RenderChar(wchar_t c)
{
    int err = 0;
    FF_CM_RenderGlyph(m_pCM, m_nCurrentFontCode, &m_pScaler, static_cast<uint16_t>(c & 0xFFFF), 0, 0,
                      nTextGreyScaleLevel, kRenderCommand, &err);
    return err;
}

// The result points into the graphic context and is valid as long as that context is. It is null
// when the platform's DC has no context.
tagXvAsce* CFFSpace::Target() const
{
    CGraphicContext* pGC = DvGetGraphicContext(m_Platform.m_hDC);
    return pGC ? &pGC->m_struXvAsce : nullptr;
}

// Caller widths are in hundredths of a pixel and win over the font: 250 and 310 add up to 560,
// which gives 5.6 + 0.5, cut to 6. The characters are not read in that case, so pCodes may be
// null.
int32_t CFFSpace::FFGetTextExtent(const wchar_t* pCodes, int32_t nCount, const int32_t* lpdx)
{
    IntialCacheData();
    if (lpdx) {
        // Summing in double keeps long lines from overflowing 32 bits before the division by 100.
        double sum = 0;
        for (int32_t i = 0; i < nCount; ++i)
            sum += lpdx[i];
        return static_cast<int32_t>(sum / 100 + 0.5);
    }
    return MeasureText(pCodes, nCount, nCount);
}

// Measures the first nMeasured characters, but picks the font fragment by the first nTested. The
// two differ for underlines, where trimmed trailing spaces still take part in the choice.
int32_t CFFSpace::MeasureText(const wchar_t* pCodes, int32_t nMeasured, int32_t nTested)
{
    if (!pCodes || nMeasured <= 0 || m_nCurrentFontCode == FF_NO_FONT || m_nCurrentFontCode % FF_FONT_SLOTS == 128)
        return 0;
    // The glyph test reads the characters given, not past them. Without
    // memory for the copies there is no width.
    const int32_t nCopy = std::max(nMeasured, nTested);
    // The extra zeroed element leaves room for the terminator at text[nMeasured], even when
    // nMeasured equals nCopy.
    std::unique_ptr<uint16_t[]> text(new (std::nothrow) uint16_t[static_cast<size_t>(nCopy) + 1]());
    std::unique_ptr<int16_t[]> kern(new (std::nothrow) int16_t[static_cast<size_t>(nCopy)]());
    if (!text || !kern)
        return 0;
    for (int32_t i = 0; i < nCopy; ++i)
        text[i] = static_cast<uint16_t>(pCodes[i] & 0xFFFF);
    // The first fragment with every character measures; else the current
    // scaler does.
    T2K* pMeasure = nullptr;
    const FF_CreatedFont* f = FF_FM_FindCreated(m_pFM, m_nCurrentFontCode);
    const size_t nFragments = f ? f->scalers.size() : 0;
    for (size_t k = 0; k < nFragments && !pMeasure; ++k) {
        T2K* t = f->scalers[k];
        bool bAll = true;
        // Glyph index 0 means that the fragment lacks the character. An embedded zero character
        // ends the test early, so what follows it has no say in the choice.
        for (int32_t i = 0; i < nTested && text[i] && bAll; ++i)
            bAll = GetSfntClassGlyphIndex(t->font, text[i]) != 0;
        if (bAll)
            pMeasure = t;
    }
    if (!pMeasure)
        pMeasure = m_pScaler;
    // The text is cut after the fragment test, since the test may need the characters beyond the
    // measured ones.
    text[nMeasured] = 0;
    return T2K_MeasureTextInX(pMeasure, text.get(), kern.get(), nMeasured);
}

// Width to underline, without trailing spaces. At least one character stays: "ab" with two spaces
// measures 2 of 4 characters, and a string of three spaces measures 1.
int32_t CFFSpace::FFGetUnderlineExtent(const wchar_t* pCodes, int32_t nCount, const int32_t* lpdx)
{
    const int32_t nWhole = nCount;
    while (pCodes && nCount > 1 && pCodes[nCount - 1] == L' ')
        --nCount;
    if (lpdx)
        return FFGetTextExtent(pCodes, nCount, lpdx);
    // The fragment is chosen by the whole string, trailing spaces too.
    IntialCacheData();
    return MeasureText(pCodes, nCount, nWhole);
}

// Translates the DC's text alignment bits to the FF_TA flags. A DC without a context counts as 0,
// which is left and top.
uint32_t CFFSpace::FFGetTextAlign(HDC hDC)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    const uint32_t align = pGC ? pGC->m_struXvAsce.text_align : 0;
    // Centre (6) contains the bit of right (2), and baseline (0x18) contains the bit of bottom
    // (8), so the whole masked field is compared and not a single bit.
    uint32_t flags = (align & 6) == 2 ? FF_TA_RIGHT : (align & 6) == 6 ? FF_TA_CENTER : FF_TA_LEFT;
    flags |= (align & 0x18) == 0x18 ? FF_TA_BASELINE : (align & 0x18) == 8 ? FF_TA_BOTTOM : FF_TA_TOP;
    if (align & 1)
        flags |= FF_TA_UPDATECP;
    return flags;
}

// Finds where the baseline starts, in 16.16, from the reference point in pixels. The alignment
// offsets are turned with the text, so the sines and cosines must be those of the selected font.
// Whole-pixel metrics times a 16.16 sine or cosine are already 16.16 and need no shift.
void CFFSpace::FFCalculateStartPos(int32_t x, int32_t y, int32_t nExtent, FFLogFontInfo_t TextInfo, int32_t* xInc,
                                   int32_t* yInc, uint8_t)
{
    // Pixel coordinates must lie within -32768 to 32767, or their 16.16 form does not fit in 32
    // bits.
    const int32_t X = x * 65536, Y = y * 65536, A = TextInfo.nAscent, D = TextInfo.nDescent, E = nExtent;
    const int32_t s = m_Platform.m_sinrot65536, c = m_Platform.m_cosrot65536;
    const int32_t s2 = m_Platform.m_sinrot32768, c2 = m_Platform.m_cosrot32768;
    const int32_t d = m_Platform.m_YAxisDirection;
    const uint32_t flags = FFGetTextAlign(m_Platform.m_hDC);
    const int h = (flags & FF_TA_CENTER) ? 1 : (flags & FF_TA_RIGHT) ? 2 : 0;
    const int v = (flags & FF_TA_BASELINE) ? 1 : (flags & FF_TA_BOTTOM) ? 2 : 0;
    int32_t sx = X, sy = Y;
    // Top alignment moves from the top of the text to its baseline. With y = 100, ascent 12 and no
    // rotation, the baseline is at 88 when y grows upward (d = 1) and at 112 when it grows
    // downward (d = -1). At 90 degrees the same 12 pixels go into x instead.
    if (v == 0) {
        sx += A * s;
        sy -= d * (A * c);
    } else if (v == 2) {
        sx -= D * s;
        sy += d * (D * c);
    }
    if (h == 1) {
        // The sine and cosine scaled by 32768 give half the extent directly: 50 * 32768 is 25
        // pixels in 16.16.
        sx -= E * c2;
        sy -= d * (E * s2);
    } else if (h == 2) {
        sx -= E * c;
        sy -= d * (E * s);
    }
    *xInc = sx;
    *yInc = sy;
}

// Splits a length along the baseline into x and y parts scaled by 65536. Doubles are needed
// because callers pass hundredths of a pixel: 40000 * 65536 no longer fits in 32 bits.
void CFFSpace::FFTransformXFunits(int32_t nUnits, double* dx, double* dy)
{
    *dx = static_cast<double>(nUnits) * m_Platform.m_cosrot65536;
    *dy = static_cast<double>(nUnits) * m_Platform.m_sinrot65536;
}

// Gives the pen movement for character i in 16.16, from the glyph or, when given, from the
// caller's width. An unrotated width of 850 becomes 850 * 65536 / 100 = 557056, or 8.5 pixels. The
// scaler must still hold the rendered glyph, so this comes before its purge.
void CFFSpace::CharAdvance(const T2K* t, const int32_t* lpdx, int32_t i, int32_t* dx, int32_t* dy)
{
    *dx = t->xAdvanceWidth16Dot16;
    *dy = t->yAdvanceWidth16Dot16;
    if (lpdx) {
        double fx, fy;
        FFTransformXFunits(lpdx[i], &fx, &fy);
        *dx = static_cast<int32_t>(fx / 100);
        *dy = static_cast<int32_t>(fy / 100);
    }
}

// Walks the pen over the string and merges the pixel boxes of the glyphs. The reference point,
// text width and direction in pInfo must be set beforehand, since the start position is derived
// from them. If a glyph fails, rcBound keeps its old value while the start position is already new
// and ptNextPoint is zero.
void CFFSpace::FFGetTextBoundBox(const wchar_t* pCodes, int32_t nCount, const int32_t* lpdx,
                                 FFTextOutInfo_t* pInfo)
{
    const int32_t d = m_Platform.m_YAxisDirection;
    FFCalculateStartPos(pInfo->xRef, pInfo->yRef, pInfo->nTextWidth, m_TextInfo, &pInfo->xStartPos,
                        &pInfo->yStartPos, pInfo->bRightToLeftText);
    pInfo->ptNextPoint = {0, 0};
    int32_t penX = pInfo->xStartPos, penY = pInfo->yStartPos;
    // The limits start inverted so that the first glyph's box replaces them. Top and bottom depend
    // on d, because top is the larger y when the axis points up and the smaller one when it points
    // down.
    int32_t minX = 32767, maxX = -32767, top = d * -32767, bottom = d * 32767;
    FFRECT last = {0, 0, 0, 0};
    auto take = [&](const FFRECT& b) {
        if (d > 0) {
            top = std::max(top, b.top);
            bottom = std::min(bottom, b.bottom);
        } else {
            top = std::min(top, b.top);
            bottom = std::max(bottom, b.bottom);
        }
    };
    for (int32_t i = 0; i < nCount; ++i) {
        if (RenderChar(pCodes[i]) != 0 || !m_pScaler)
            return;
        const T2K* t = m_pScaler;
        FFRECT b;
        b.left = Pixels(penX) + (t->fLeft26Dot6 >> 6);
        // In right-to-left text the pen stands at the right edge of the glyph's cell, so the box
        // moves left by one advance.
        if (pInfo->bRightToLeftText)
            b.left -= High16(t->xAdvanceWidth16Dot16);
        b.right = b.left + t->width;
        // With d = 1, a pen at y = 88, a glyph top of 640 (10 pixels in 26.6) and height 12, the
        // box runs from 98 down to 86.
        b.top = d * (t->fTop26Dot6 >> 6) + Pixels(penY);
        b.bottom = b.top - d * t->height;
        minX = std::min(minX, b.left);
        maxX = std::max(maxX, b.right);
        take(b);
        last = b;
        int32_t dx = 0, dy = 0;
        CharAdvance(t, lpdx, i, &dx, &dy);
        penX += pInfo->bRightToLeftText ? -dx : dx;
        penY += d * dy;
        // The purge must follow the last read through t, as the metrics belong to the glyph being
        // dropped.
        T2K_PurgeMemory(m_pScaler, 1, nullptr);
    }
    // After at least one glyph this repeats a box already merged and changes nothing. For an empty
    // string it merges the zero box, so top and bottom become 0.
    take(last);
    pInfo->rcBound.left = std::min(minX, maxX);
    pInfo->rcBound.right = std::max(minX, maxX);
    pInfo->rcBound.top = top;
    pInfo->rcBound.bottom = bottom;
    pInfo->ptNextPoint = {Pixels(penX), Pixels(penY)};
}

// Turns pt about origin by the angle of the last font selection. The factor d mirrors y, so the
// turn looks the same on screen whichever way the axis points. Both differences are taken before
// pt.x is overwritten, because the new y needs the old x.
void CFFSpace::FFRotatePoint16Dot16(FFPOINT& pt, FFPOINT origin)
{
    const double dx = pt.x - origin.x, dy = pt.y - origin.y;
    const int32_t d = m_Platform.m_YAxisDirection;
    const double s = m_Platform.m_sinrot, c = m_Platform.m_cosrot;
    pt.x = static_cast<int32_t>(dx * c - (d * dy) * s) + origin.x;
    pt.y = static_cast<int32_t>((d * dx) * s + dy * c) + origin.y;
}

// Builds the text rectangle unrotated in 16.16 around the reference point, then turns its corners
// and the underline and strike ends about that point. The corners run start-top, start-bottom,
// end-bottom, end-top.
void CFFSpace::FFGetTextOuterBoundPolygon(FFTextOutInfo_t& info, FFLogFontInfo_t TextInfo)
{
    const int32_t x = info.xRef * 65536, y = info.yRef * 65536;
    const int32_t W = info.nUnderlineWidth * 65536, H = TextInfo.nHeight * 65536;
    const int32_t A = TextInfo.nAscent * 65536, D = TextInfo.nDescent * 65536;
    const int32_t U = TextInfo.nUnderlinePos * 65536, S = TextInfo.nStrikePos * 65536;
    const int32_t d = m_Platform.m_YAxisDirection;
    const uint32_t flags = FFGetTextAlign(m_Platform.m_hDC);
    // Text direction matters for left alignment alone. With x = 100 and width 40 the text spans
    // 100 to 140, or 100 to 60 when right-to-left; centred it spans 80 to 120 and right-aligned 60
    // to 100.
    int32_t x01 = x, x23 = info.bRightToLeftText ? x - W : x + W;
    if (flags & FF_TA_CENTER) {
        x01 = x - W / 2;
        x23 = x + W / 2;
    } else if (flags & FF_TA_RIGHT) {
        x01 = x - W;
        x23 = x;
    }
    int32_t y03 = y, y12 = y - d * H;
    if (flags & FF_TA_BASELINE) {
        y03 = y + d * A;
        y12 = y - d * D;
    } else if (flags & FF_TA_BOTTOM) {
        y03 = y + d * H;
        y12 = y;
    }
    FFPOINT p[4] = {{x01, y03}, {x01, y12}, {x23, y12}, {x23, y03}};
    // Line positions count upward from the baseline and the top edge lies A above it, so a line
    // lies A - U below the top: ascent 12 and position -2 give 14. These points must be taken
    // before the loop below, which rotates p in place and reduces it to pixels.
    FFPOINT u0 = {p[0].x, p[0].y - d * (A - U)}, u1 = {p[3].x, p[3].y - d * (A - U)};
    FFPOINT s0 = {p[0].x, p[0].y - d * (A - S)}, s1 = {p[3].x, p[3].y - d * (A - S)};
    const FFPOINT origin = {x, y};
    for (FFPOINT& q : p) {
        FFRotatePoint16Dot16(q, origin);
        q = {q.x >> 16, q.y >> 16};
    }
    auto line = [&](FFPOINT q) {
        FFRotatePoint16Dot16(q, origin);
        return FFPOINT{static_cast<int16_t>(q.x >> 16), static_cast<int16_t>(q.y >> 16)};
    };
    for (int i = 0; i < 4; ++i)
        info.OuterBoundPolygon[i] = p[i];
    info.ptUnderlineStart = line(u0);
    info.ptUnderlineEnd = line(u1);
    info.ptStrikeStart = line(s0);
    info.ptStrikeEnd = line(s1);
}

// Tells whether the caller's widths are near enough to the font's advances to be refitted. Missing
// widths, fewer than three characters, a failed glyph or a zero width or advance all answer false.
bool CFFSpace::IsNeedAdjust(T2K* pScaler, const wchar_t* pCodes, int32_t nCount, const int32_t* lpDx)
{
    if (!pScaler || !pCodes || !lpDx || nCount < 3)
        return false;
    int64_t sum = 0;
    for (int32_t i = 0; i < nCount; ++i)
        sum += lpDx[i];
    // The whole width stands on the first character, as in 1500, 0, 0, so the widths say nothing
    // about single characters and must be spread.
    if (lpDx[1] == 0 && lpDx[0] == sum)
        return true;
    // The last character is left out, since its width may include extra room; FFGetTextBestAdvance
    // treats it separately too.
    for (int32_t i = 0; i + 1 < nCount; ++i) {
        if (RenderChar(pCodes[i]) != 0 || !m_pScaler)
            return false;
        const float a = static_cast<float>(Pixels(m_pScaler->xAdvanceWidth16Dot16));
        T2K_PurgeMemory(m_pScaler, 1, nullptr);
        if (std::fabs(a) < 0.01f || lpDx[i] == 0)
            return false;
        const float ratio = (lpDx[i] / 100.0f) / a;
        // A width of 900 on an 8 pixel advance is 1.125 times the advance and passes; 1200 is 1.5
        // times and fails. Spaces may be stretched up to ten times, as in justified text.
        if (ratio > (pCodes[i] == L' ' ? 10.0f : 1.4f))
            return false;
    }
    return true;
}

// Replaces the widths in lpdx with ones fitted to pInfo->nTextWidth while staying close to the
// font's own advances. pOut needs room for nCount entries. Each early return comes before lpdx is
// written, so on failure the widths stay as given.
void CFFSpace::FFGetTextBestAdvance(const wchar_t* pCodes, int32_t nCount, int32_t* lpdx, FFTextOutInfo_t* pInfo,
                                    T2KLayout* pOut)
{
    if (!m_pScaler || !m_pCM || !pOut || !pCodes || !lpdx || nCount <= 0)
        return;
    // Without memory for the characters the widths stay as given.
    std::unique_ptr<T2KCharInfo[]> cArr(new (std::nothrow) T2KCharInfo[static_cast<size_t>(nCount) + 1]());
    if (!cArr)
        return;
    for (int32_t i = 0; i < nCount; ++i) {
        if (RenderChar(pCodes[i]) != 0 || !m_pScaler)
            return;
        const T2K* t = m_pScaler;
        T2KCharInfo& ci = cArr[i];
        ci.charCode = static_cast<uint16_t>(pCodes[i] & 0xFFFF);
        ci.glyphIndex = t->glyphIndex;
        ci.AdvanceWidth16Dot16[0] = t->xAdvanceWidth16Dot16;
        ci.AdvanceWidth16Dot16[1] = t->yAdvanceWidth16Dot16;
        ci.LinearAdvanceWidth16Dot16[0] = t->xLinearAdvanceWidth16Dot16;
        ci.LinearAdvanceWidth16Dot16[1] = t->yLinearAdvanceWidth16Dot16;
        ci.Corner[0] = t->fLeft26Dot6;
        ci.Corner[1] = t->fTop26Dot6;
        ci.Dimension[0] = t->width;
        ci.Dimension[1] = t->height;
        pOut[i].BestAdvanceWidth16Dot16[0] = t->xAdvanceWidth16Dot16;
        pOut[i].BestAdvanceWidth16Dot16[1] = t->yAdvanceWidth16Dot16;
        T2K_PurgeMemory(m_pScaler, 1, nullptr);
    }
    // The zero character code ends the array for FF_LayoutString, which gets no count.
    cArr[nCount] = {};
    int32_t ideal[2] = {0, 0};
    T2K_GetIdealLineWidth(m_pScaler, cArr.get(), ideal, pOut);

    const int32_t s = m_Platform.m_sinrot65536, c = m_Platform.m_cosrot65536;
    int axis = 0;
    int32_t factor = c;
    if (c != 0) {
        // The layout works on one axis. Once the slope passes about one half, y is used: 20
        // degrees has slope 0.364 and stays on x, 30 degrees has 0.577 and goes to y. This also
        // keeps the divisor used at the end well away from zero.
        const int32_t slope = util_FixDiv(s, c);
        if (slope < -32767 || slope > 32767) {
            axis = s != 0 ? 1 : 0;
            factor = s != 0 ? s : c;
        }
    } else if (s != 0) {
        axis = 1;
        factor = s;
    }
    const int32_t nLast = nCount - 1;
    // The last glyph's advance in hundredths of a pixel, to compare with lpdx. Zero must leave
    // here, since both L and factor are divisors below.
    const int32_t L = High16(pOut[nLast].BestAdvanceWidth16Dot16[axis]) * 100;
    if (L == 0 || factor == 0)
        return;
    int32_t goal[2] = {ideal[0], ideal[1]};
    // A last width over 1.5 times its advance carries extra room that must not be spread over the
    // line, so it is replaced by the natural advance. With text width 100, last width 2000 and
    // advance 8, w is 79 and the unrotated goal is 87.
    if (static_cast<double>(lpdx[nLast]) / L > 1.5) {
        const int32_t w = static_cast<int32_t>(pInfo->nTextWidth - (lpdx[nLast] / 100 + 0.5));
        goal[axis] = static_cast<int32_t>((static_cast<int64_t>(w) * factor + pOut[nLast].BestAdvanceWidth16Dot16[axis]) >> 16);
    } else {
        goal[axis] = static_cast<int32_t>((static_cast<int64_t>(factor) * pInfo->nTextWidth) >> 16);
    }
    FF_LayoutString(cArr.get(), goal, pOut);
    for (int32_t i = 0; i < nCount; ++i) {
        // 64 bits hold advance x 100 in 16.16 of any advance, so wide advances keep their true width; only
        // a width past the 32-bit range is capped.
        const int64_t q = (static_cast<int64_t>(pOut[i].BestAdvanceWidth16Dot16[axis]) * 100 * 65536) / factor;
        const int64_t w = q >> 16;
        lpdx[i] = w > INT32_MAX ? INT32_MAX : w < INT32_MIN ? INT32_MIN : static_cast<int32_t>(w);
    }
}

// Changes the advances in out until their sum meets the goal in pixels, on x when its goal is
// nonzero and else on y. A small error is shared by all characters; a larger one goes to the
// spaces first, then to all characters in whole pixels, then in fractions. cArr must end with a
// zero character code.
void CFFSpace::FF_LayoutString(const T2KCharInfo* cArr, const int32_t LineWidthGoal[2], T2KLayout* out)
{
    const int k = LineWidthGoal[0] != 0 ? 0 : 1;
    int n = 0;
    while (cArr[n].charCode != 0)
        ++n;
    if (n == 0)
        return;
    int64_t sum = 0;
    int spaces = 0;
    int32_t spaceAdvance = 0;
    for (int i = 0; i < n; ++i) {
        sum += out[i].BestAdvanceWidth16Dot16[k];
        if (cArr[i].charCode == 0x20) {
            ++spaces;
            spaceAdvance = cArr[i].LinearAdvanceWidth16Dot16[k];
        }
    }
    const int32_t total = static_cast<int32_t>(sum >> 16);
    // A positive error means that the line is too wide. Step is how one pixel of correction
    // changes the error, and delta is the same correction in 16.16.
    int32_t error = total - LineWidthGoal[k];
    const int32_t step = error <= 0 ? 1 : -1;
    const int32_t delta = error <= 0 ? 65536 : -65536;
    if (std::abs(error) <= n) {
        const int32_t absErr = std::abs(error);
        for (int i = 0; i < n; ++i)
            out[i].BestAdvanceWidth16Dot16[k] += static_cast<int32_t>(static_cast<int64_t>(delta) * absErr / n);
        error = static_cast<int32_t>(error + static_cast<double>(n) * step * absErr / n);
    }
    if (error != 0 && spaces > 0) {
        // Spaces may shrink to about half their linear advance or grow to twice it: 4 pixels may
        // become 2 to 8. For a zero or negative advance lo exceeds hi, so the spaces stay
        // unchanged.
        const int32_t lo = spaceAdvance / 2 + 1, hi = spaceAdvance * 2;
        bool bDone = false;
        while (!bDone) {
            bool bMoved = false;
            // Each pass gives every space one pixel in turn, which keeps the change even. The
            // first space that would leave the range ends the whole stage, and the error left over
            // goes to all characters.
            for (int i = 0; i < n && !bDone; ++i) {
                if (cArr[i].charCode != 0x20)
                    continue;
                const int32_t t = out[i].BestAdvanceWidth16Dot16[k] + delta;
                if (t < lo || t > hi) {
                    bDone = true;
                    break;
                }
                out[i].BestAdvanceWidth16Dot16[k] = t;
                error += step;
                bMoved = true;
                if (error == 0)
                    bDone = true;
            }
            if (!bMoved)
                break;
        }
    }
    if (std::abs(error) >= n) {
        // Ten pixels short over four characters gives m = 2: each gains 2 pixels and the error
        // goes from -10 to -2. The last stage then adds 32768, half a pixel, to each.
        const int32_t m = std::abs(error / n);
        for (int i = 0; i < n; ++i)
            out[i].BestAdvanceWidth16Dot16[k] += delta * m;
        error += n * step * m;
    }
    if (error != 0) {
        const int32_t f = static_cast<int32_t>((static_cast<int64_t>(std::abs(error)) * 65536) / n);
        for (int i = 0; i < n; ++i)
            out[i].BestAdvanceWidth16Dot16[k] += error > 0 ? -f : f;
    }
}

// The page view's laser pointer: showing, hiding and following it.
#include "docshare/viewer/DvWbView.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvGlobals.h"

#include "docshare/model/PDRotate.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/gdi/x11/XFrameOutput.h"

#include <algorithm>
#include <cmath>

namespace {

// Half the disc's side; the hidden square is two pixels wider.
constexpr int kDiscRadius = 7;
constexpr int kHideRadius = 8;
constexpr int kFullCircle = 23040;
// How close to the window's edge the pointer comes before the view moves.
constexpr int kEdge = 15;

// A float of page-image pixels truncated toward zero, in 64 bits.
int64_t Trunc(float v)
{
    if (!std::isfinite(v))
        return 0;
    const double d = std::trunc(double(v));
    return d >= 9.2e18 ? INT64_MAX : (d <= -9.2e18 ? INT64_MIN : int64_t(d));
}

// A window coordinate as X takes it: signed 16 bits, clamped (a position
// near 2^31 twips would otherwise wrap onto the window).
int Clamp16(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

int Clamp32(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

void CDvWbView::SetLaserPointerDocAndPage(DWORD dwDocID, DWORD dwPageID)
{
    m_dwLPDocID = dwDocID;
    m_dwLPPageID = dwPageID;
}

void CDvWbView::InitSectorValue()
{
    m_nSectorX = m_nSectorY = -1;
    m_nLPCurrentX = m_nLPCurrentY = -1;
}

bool CDvWbView::IsLaserPointerShown() const
{
    if (PDRotate::GetCurrentPageDegree() == 0)
        return m_nLaserPointerX >= 1 && m_nLaserPointerY >= 1;
    return m_nLaserPointerX != -1 && m_nLaserPointerY != -1;
}

void CDvWbView::DrawLaserPointer(int lx, int ly, BOOL bDraw)
{
    const int nDegree = PDRotate::GetCurrentPageDegree();
    int64_t px = Trunc(SIGNEDTWIPToX(lx, m_hScreenDC)), py = Trunc(SIGNEDTWIPToY(ly, m_hScreenDC));
    if (nDegree != 0) {
        tagPDSize page = {0, 0};
        PDRotate::GetPageAndClientSize(&page, nullptr);
        tagPDPoint src = {Clamp32(px), Clamp32(py)}, dst = src;
        PDRotate::RotatePoint(&src, page.width, page.height, nDegree, &dst);
        px = dst.x;
        py = dst.y;
    }
    // Pixels beyond the 16 bits X draws in are held there before they turn
    // back into twips (whose 32 bits a position near 2^31 would pass).
    px = Clamp16(px);
    py = Clamp16(py);
    const int nTwipX = SIGNEDXToTWIP(Clamp32(px), m_hScreenDC), nTwipY = SIGNEDYToTWIP(Clamp32(py), m_hScreenDC);
    if (bDraw && m_nLaserPointerX == nTwipX && m_nLaserPointerY == nTwipY)
        return;
    if (IsLaserPointerShown())
        HideLaserPointer();
    if (!bDraw)
        return;
    PanLaserPointer(Clamp32(px - GetViewOrgX()), Clamp32(py - GetViewOrgY()));
    m_nLaserPointerX = SIGNEDXToTWIP(Clamp32(px), m_hScreenDC);
    m_nLaserPointerY = SIGNEDYToTWIP(Clamp32(py), m_hScreenDC);
    ShowLaserPointer(Clamp16(px - GetViewOrgX()), Clamp16(py - GetViewOrgY()));
}

void CDvWbView::DrawLaserPointer()
{
    CPDDocument* pDoc = Doc();
    if (!pDoc || pDoc->GetDocID() != m_dwLPDocID || int(m_dwLPPageID) != pDoc->m_nCurPagePos ||
        !IsLaserPointerShown())
        return;
    ShowLaserPointer(Clamp16(Trunc(SIGNEDTWIPToX(m_nLaserPointerX, m_hScreenDC)) - GetViewOrgX()),
                     Clamp16(Trunc(SIGNEDTWIPToY(m_nLaserPointerY, m_hScreenDC)) - GetViewOrgY()));
}

void CDvWbView::ShowLaserPointer(int x, int y)
{
    Display* dpy = g_pDvDisplay;
    if (!dpy || !m_pScreenGC || !m_pScreenGC->m_struXvAsce.gc || !m_hWnd)
        return;
    if (PDRotate::GetCurrentPageDegree() == 0 && (!IsLaserPointerShown() || x < 0 || y < 0))
        return;
    GC gc = m_pScreenGC->m_struXvAsce.gc;
    XSetFunction(dpy, gc, GXcopy);
    tagXvPalette* pPal = &m_pScreenGC->m_struXvAsce.palDefault;
    auto disc = [&](Drawable d, int dx, int dy) {
        for (int i = 0; i < 6; ++i) {
            const uint8_t v = uint8_t(255 - 51 * i);
            XSetForeground(dpy, gc, XGetColor(dpy, pPal, 255, v, v));
            const unsigned side = unsigned(2 * kDiscRadius + 1 - 2 * i);
            XFillArc(dpy, d, gc, x - kDiscRadius + i - dx, y - kDiscRadius + i - dy, side, side, 0, kFullCircle);
        }
        XSetForeground(dpy, gc, XGetColor(dpy, pPal, 255, 0, 0));
        XFillArc(dpy, d, gc, x - 2 - dx, y - 2 - dy, 5, 5, 0, kFullCircle);
    };
    // The disc over the current frame: drawn over the frame buffer's picture
    // of its square and copied into the window, so that the frame holds it
    // also while the window is not shown (converting). Without a picture of
    // the page it goes straight to the window.
    CPDWbPage* pPage = GetFocusPage();
    const int side = 2 * kDiscRadius + 1;
    if (!pPage || !pPage->GetCurrentSnapShot() ||
        !RD_DrawOverOutput(dpy, m_hWnd, x - kDiscRadius, y - kDiscRadius, side, side, disc))
        disc(m_hWnd, 0, 0);
}

void CDvWbView::HideLaserPointer()
{
    const int x = Clamp16(Trunc(SIGNEDTWIPToX(m_nLaserPointerX, m_hScreenDC)) - GetViewOrgX());
    const int y = Clamp16(Trunc(SIGNEDTWIPToY(m_nLaserPointerY, m_hScreenDC)) - GetViewOrgY());
    m_nLaserPointerX = m_nLaserPointerY = -1;
    const tagPDRect16 rc = {int16_t(Clamp16(int64_t(x) - kHideRadius)), int16_t(Clamp16(int64_t(y) - kHideRadius)),
                             int16_t(Clamp16(int64_t(x) + kHideRadius)), int16_t(Clamp16(int64_t(y) + kHideRadius))};
    InvalidateClient(&rc, 0);
}

void CDvWbView::PanLaserPointer(int x, int y)
{
    CPDDocument* pDoc = Doc();
    if (!pDoc || GetViewPagePos() < 0)
        return;
    const tagPDPageOffsetItem* pItem = pDoc->GetPageOffsetItem(GetViewPagePos());
    if (!pItem)
        return;
    const int64_t LPX = XToTWIP(m_hScreenDC, Clamp32(int64_t(GetViewOrgX()) + x));
    const int64_t LPY = YToTWIP(m_hScreenDC, Clamp32(int64_t(GetViewOrgY()) + y));
    int64_t nPageW = uint16_t(pItem->rtPageFrame.right - pItem->rtPageFrame.left);
    int64_t nPageH = uint16_t(pItem->rtPageFrame.bottom - pItem->rtPageFrame.top);
    const int nDegree = PDRotate::GetCurrentPageDegree();
    if (nDegree == 90 || nDegree == 270)
        std::swap(nPageW, nPageH);
    const int64_t pw = TWIPX(int(nPageW), m_pDvApp), ph = TWIPY(int(nPageH), m_pDvApp);
    if (nPageW < LPX || nPageH < LPY)
        return;
    const int64_t vw = m_rect.right - m_rect.left, vh = m_rect.bottom - m_rect.top;
    const int64_t rgnW = nPageW / 3, rgnH = nPageH / 3;
    if (rgnW == 0 || rgnH == 0)
        return;
    int64_t sx = LPX / rgnW, sy = LPY / rgnH;
    if (sx == m_nSectorX && sy == m_nSectorY) {
        int64_t ny = vh < int64_t(y) + kEdge ? m_nSectorY + 1 : m_nSectorY;
        ny = std::min<int64_t>(ny, 2);
        if (y < kEdge)
            ny -= 1;
        ny = std::max<int64_t>(ny, 0);
        int64_t nx = vw < int64_t(x) + kEdge ? m_nSectorX + 1 : m_nSectorX;
        nx = std::min<int64_t>(nx, 2);
        if (x < kEdge)
            nx -= 1;
        nx = std::max<int64_t>(nx, 0);
        if (nx != m_nSectorX) {
            sx = nx;
            sy = ny;
        } else if (ny == m_nSectorY) {
            return;
        } else {
            sy = ny;
        }
    } else {
        m_nSectorX = int(sx);
        m_nSectorY = int(sy);
    }
    // A sector larger than the window: zoom out once so that one fits.
    if (vw - 4 < pw / 3 || vh - 6 < ph / 3) {
        // A window with no room for a sector wants zoom 0 (the least the
        // document takes) or less (which it ignores).
        const tagDvScreenMetrics m = ScreenMetrics();
        double dWanted;
        if (double(rgnW) / double(rgnH) >= double(vw - 4) / double(vh - 6))
            dWanted = double((vw - 4) * m.nWidthMm * 1440) / (m.nWidthPx * 25.4) / double(rgnW);
        else
            dWanted = double((vh - 6) * m.nHeightMm * 1440) / (m.nHeightPx * 25.4) / double(rgnH);
        if (pDoc->GetDocZoomFactor() > dWanted) {
            pDoc->SetDocZoomFactor(dWanted);
            pDoc->OnDocZoomContextChanged();
            return;
        }
    }
    const long nOldX = GetViewOrgX(), nOldY = GetViewOrgY();
    const int64_t oy = ph > vh - 6 ? sy * ph / 3 : 0;
    const int64_t ox = pw > vw - 4 ? sx * pw / 3 : 0;
    // A page no taller (or wider) than the drawing area has no room to move
    // in: the origin stays at its edge (a negative limit moved the page
    // down past its top).
    const int64_t limitY = std::max<int64_t>(ph - m_drawHeight, 0), limitX = std::max<int64_t>(pw - m_drawWidth, 0);
    SetViewOrgY(long(oy > 0 && oy > limitY ? limitY : oy));
    SetViewOrgX(long(ox > 0 && ox > limitX ? limitX : ox));
    if (GetViewOrgX() != nOldX || GetViewOrgY() != nOldY)
        InvalidateClient(nullptr, 0);
}

// How a page paints itself and composes the frames of animations and slide
// transitions off screen: a snapshot of its current look, a background
// snapshot each frame is drawn into, the groups above the animated one drawn
// over it, only the changed rectangle shown, and the frames paced to the RGB
// output.
#include "docshare/model/PDWbPage.h"

#include "docshare/model/PDShapeEffect.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDPPT.h"
#include "docshare/model/PDPageShapeGroup.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/model/PDApp.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace {

constexpr uint32_t kFrameIntermediate = 0x01;
// Two bits that must both be set: 0x02 or 0x04 alone is not the last frame. With 0x07 both the
// last and the intermediate flag are set, and the step callbacks then treat the frame as the last
// one.
constexpr uint32_t kFrameLast = 0x06;
// The frame changed nothing to show, so the copy to the screen is left out. The handling of a last
// frame still takes place.
constexpr uint32_t kFrameNothing = 0x08;
// The groups above the animated one are not drawn over the frame.
constexpr uint32_t kFrameNoHighGroups = 0x10;

bool IsLastFrame(uint32_t uFlag) { return (uFlag & kFrameLast) == kFrameLast; }

bool Overlap(const PDRect& a, const PDRect& b)
{
    // Rectangles that merely share an edge do not overlap: 0 to 10 and 10 to 20 give false here
    // but true in Touch.
    return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

bool Touch(const PDRect& a, const PDRect& b)
{
    // Edges count, so groups lying directly against each other are taken as connected. This may
    // draw a group too many but leaves none out.
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

// Entry effects that stay within the shape's own bounds.
bool StaysWithinBounds(uint16_t e)
{
    // An effect not named here counts as one that may leave the bounds, and the groups above are
    // then drawn without comparing rectangles. An effect should be added only if none of its
    // frames passes the shape's edge.
    switch (e) {
    case 0x0000: case 0x0101: case 0x0102: case 0x0301: case 0x0302: case 0x0401: case 0x0402: case 0x0601:
    case 0x0901: case 0x0902: case 0x0C01: case 0x0C02: case 0x0D11: case 0x0F04:
        return true;
    default:
        break;
    }
    return (e >= 0x0A01 && e <= 0x0A08) || (e >= 0x0B01 && e <= 0x0B04) || (e >= 0x0D09 && e <= 0x0D0C) ||
           (e >= 0x0D17 && e <= 0x0D1C) || (e >= 0x0E01 && e <= 0x0E04);
}

// The output's flags around one frame: full-frame detection off, a frame
// sent at once only for the last one.
void BeginOutputFrame(uint32_t uFlag)
{
    if (!g_outputRGB)
        return;
    g_outputRGB->m_bDetectFullscreen = 0;
    g_outputRGB->m_bAutoSave = IsLastFrame(uFlag) ? 1 : 0;
}

void EndOutputFrame()
{
    // The flag set by BeginOutputFrame is read here, so the sync must come before both flags
    // return to their normal values below.
    DoSync4Record(g_outputRGB ? g_outputRGB->m_bAutoSave : 0);
    if (g_outputRGB) {
        g_outputRGB->m_bDetectFullscreen = 1;
        g_outputRGB->m_bAutoSave = 1;
    }
}

}  // namespace

// Drawing.

void CPDWbPage::Draw(PDGraphicContext* pGC)
{
    ResetStatus();
    // A page animated by its timeline or showing control effects leaves
    // the parts animating now to their frames.
    const bool bXP = m_pCPDTimeLine || m_pShapeEffect;
    // With animations shown only the groups visible at the current step are painted; without them
    // every group is, whatever its animation state.
    if (IsDocShowAnimation())
        bXP ? DrawXP(pGC, 0, 0, this) : Draw(pGC, 0, 0, this);
    else
        bXP ? DrawXP(pGC, 1, 1, nullptr) : Draw(pGC, 1, 1, nullptr);
    m_bPainted = 1;
}

void CPDWbPage::Draw(PDGraphicContext* pGC, uint8_t bShowAllShapeGroups, uint8_t, CPDWbPage*)
{
    RemoveClipRgn(pGC);
    // Painting is limited to the page's area, except on the information page, which may reach
    // beyond it.
    if (GetPageNo() != PD_PAGE_INFO)
        IntersectGCClipRect(pGC, 0, 0, GetPageWidth(), GetPageHeight());
    IPDApp* pApp = GetApp();
    if (pApp && pApp->IsInfoDoc(m_pPDDocument))
        return;
    if (!m_pPDPageHeader || int32_t(m_pPDPageHeader->GetPageSize()) <= 0 || m_aShapeGroupList.empty()) {
        RemoveClipRgn(pGC);
        return;
    }
    // The list is sorted by ascending z-order, so later groups are painted over earlier ones.
    for (IPDPageShapeGroup* pGroup : m_aShapeGroupList)
        if (bShowAllShapeGroups || pGroup->IsVisible())
            pGroup->Draw(pGC, bShowAllShapeGroups, this);
    RemoveClipRgn(pGC);
}

bool CPDWbPage::DrawPageEdge(PDGraphicContext* pGC)
{
    // Without a context or an X output there is no edge to draw, and the call still reports
    // success.
    CGraphicContext* pCtx = DvGetGraphicContext(pGC ? *pGC : 0);
    if (!pCtx || !pCtx->m_struXvAsce.dpyOutput)
        return true;
    tagXvAsce& as = pCtx->m_struXvAsce;
    Display* dpy = as.dpyOutput;
    const Drawable d = XvGetOutput(&as);
    const int w = TWIPX(GetPageWidth(), *pGC), h = TWIPY(GetPageHeight(), *pGC);
    XGCValues v = {};
    v.foreground = XGetColor(dpy, &as.palDefault, 0, 0, 128);
    v.background = XGetColor(dpy, &as.palDefault, 255, 255, 255);
    v.line_width = 1;
    v.line_style = LineOnOffDash;
    v.cap_style = CapButt;
    v.join_style = JoinMiter;
    GC gc = XCreateGC(dpy, d, GCForeground | GCBackground | GCLineWidth | GCLineStyle | GCCapStyle | GCJoinStyle, &v);
    if (gc) {
        // X draws one pixel more than the width and height given: 99 covers the pixels 0 to 99 of
        // a page 100 wide. The test for 0 keeps a negative size from becoming a huge unsigned one.
        XDrawRectangle(dpy, d, gc, 0, 0, unsigned(w > 0 ? w - 1 : 0), unsigned(h > 0 ? h - 1 : 0));
        XFreeGC(dpy, gc);
    }
    return true;
}

void CPDWbPage::PaintOutsidePageBackground(void* pView, PDGraphicContext* pGC)
{
    RemoveClipRgn(pGC);
    // The page itself is cut out of the clip region, so whatever the application paints here
    // cannot touch it.
    ExcludeGCClipRect(pGC, 0, 0, GetPageWidth(), GetPageHeight());
    if (IPDApp* pApp = GetApp())
        pApp->PaintOutsidePageBackground(pView, pGC);
}

void CPDWbPage::SetClientRect(PDGraphicContext*, const PDRect& rc)
{
    // Only a page with notes groups keeps a client rectangle.
    if (m_aNotesShapeGroupList.empty())
        return;
    const bool bSet = m_rcClient.right != m_rcClient.left || m_rcClient.bottom != m_rcClient.top;
    // A new rectangle of the same width is ignored, even if its height differs. The first one is
    // taken whatever its width, since a rectangle without any extent counts as not set.
    if (bSet && m_rcClient.right - m_rcClient.left == rc.right - rc.left)
        return;
    m_rcClient = rc;
}

// Snapshots.

// The snapshot is the background the timeline's frames and the control
// effects' draw over: each new one goes to them, and none stays with them
// once it is deleted.
void CPDWbPage::CreateSnapShot(void* pView)
{
    DeleteGCObject(m_hCurrentSnapShotBitmap);
    m_hCurrentSnapShotBitmap = 0;
    if (IPDApp* pApp = GetApp())
        m_hCurrentSnapShotBitmap = pApp->CreateSnapShot(pView);
    if (m_pCPDTimeLine)
        m_pCPDTimeLine->SetBackgroundBitmap(m_hCurrentSnapShotBitmap, 0);
    if (m_pShapeEffect)
        m_pShapeEffect->SetBackgroundBitmap(m_hCurrentSnapShotBitmap);
}

void CPDWbPage::InvalidSnapShot(uint8_t bDelInfo)
{
    // The information page keeps its snapshot unless the caller asks explicitly for it to be
    // deleted.
    if (GetPageNo() == PD_PAGE_INFO && !bDelInfo)
        return;
    DeleteGCObject(m_hCurrentSnapShotBitmap);
    m_hCurrentSnapShotBitmap = 0;
    // The timeline and the control effects hold the same handle, so it is taken from them too;
    // otherwise their next frame would draw from a deleted bitmap.
    if (m_pCPDTimeLine)
        m_pCPDTimeLine->SetBackgroundBitmap(0, 0);
    if (m_pShapeEffect)
        m_pShapeEffect->SetBackgroundBitmap(0);
    InvalidRealBackgroundBitmap();
}

void CPDWbPage::SetCurrentSnapShot(uint32_t hSnapShot, uint8_t bZpDoc)
{
    // The page takes over the new handle and deletes the old one. When both are the same, deleting
    // would destroy the bitmap just handed in.
    if (hSnapShot != m_hCurrentSnapShotBitmap)
        DeleteGCObject(m_hCurrentSnapShotBitmap);
    m_hCurrentSnapShotBitmap = hSnapShot;
    if (m_pCPDTimeLine)
        m_pCPDTimeLine->SetBackgroundBitmap(hSnapShot, bZpDoc);
}

void CPDWbPage::DrawSnapShot(PDGraphicContext* pGC)
{
    // Without a snapshot the page is painted directly, so the caller gets a picture in either
    // case.
    if (!m_hCurrentSnapShotBitmap)
        Draw(pGC);
    else
        DisplayBitmap(pGC, nullptr, m_hCurrentSnapShotBitmap, nullptr, 0);
}

void CPDWbPage::DrawView(void* pView, uint8_t bDrawAnnotation)
{
    // The old snapshot has to go first: a new one is made from the present state of the groups,
    // and the screen is then filled from it.
    InvalidSnapShot(0);
    CreateSnapShot(pView);
    PrepareScreenGC(pView);
    if (!m_hCurrentGC)
        return;
    DrawSnapShot(&m_hCurrentGC);
    if (bDrawAnnotation) {
        if (IPDApp* pApp = GetApp()) {
            pApp->PrepareGC(pView, &m_hCurrentGC);
            pApp->DrawAnnotation(pView, &m_hCurrentGC);
        }
    }
    // The screen context is gone after this call. A caller in the middle of an animation has to
    // prepare it again before showing more frames.
    ReleaseScreenGC(pView);
}

// Contexts.

void CPDWbPage::PrepareScreenGC(void* pView)
{
    IPDApp* pApp = GetApp();
    if (!m_pPDDocument || !pApp)
        return;
    // A context still held is given back first, so repeated calls do not pile up contexts.
    if (m_hCurrentGC)
        pApp->ReleaseGC(pView, &m_hCurrentGC);
    m_hCurrentGC = pApp->CreateGC(pView);
}

void CPDWbPage::ReleaseScreenGC(void* pView)
{
    IPDApp* pApp = GetApp();
    if (!m_pPDDocument || !m_hCurrentGC)
        return;
    if (pApp)
        pApp->ReleaseGC(pView, &m_hCurrentGC);
    m_hCurrentGC = 0;
}

void CPDWbPage::PrepareGCs(void* pView)
{
    IPDApp* pApp = GetApp();
    if (!m_pPDDocument || !pApp)
        return;
    // Three contexts are set up: the screen, the background in which frames are composed, and a
    // temporary one through which CopyBitmap reaches the current snapshot.
    PrepareScreenGC(pView);
    if (m_hBackgroundGC)
        DeleteGC(&m_hBackgroundGC);
    m_hBackgroundGC = pApp->CreateMemoryGC(pView);
    pApp->PrepareGC(pView, &m_hBackgroundGC);
    if (m_hBackgroundTempGC)
        DeleteGC(&m_hBackgroundTempGC);
    m_hBackgroundTempGC = pApp->CreateMemoryGC(pView);
    pApp->PrepareGC(pView, &m_hBackgroundTempGC);
}

void CPDWbPage::ReleaseGCs(void* pView)
{
    if (!m_pPDDocument)
        return;
    // ReleaseBackgroundSnapShot must have run before this, as it needs the background context to
    // put its former bitmap back.
    ReleaseScreenGC(pView);
    if (m_hBackgroundGC)
        DeleteGC(&m_hBackgroundGC);
    if (m_hBackgroundTempGC)
        DeleteGC(&m_hBackgroundTempGC);
    m_hBackgroundGC = 0;
    m_hBackgroundTempGC = 0;
}

void CPDWbPage::CreateBackgroundSnapShot(PDGraphicContext* pGC)
{
    if (!m_pPDDocument)
        return;
    if (m_hBackgroundSnapShot) {
        // The old background bitmap is still selected in the context, so the saved one is put back
        // before it is deleted.
        if (m_hSavedBitmap && m_hBackgroundGC)
            SelectGCObject(&m_hBackgroundGC, m_hSavedBitmap);
        DeleteGCObject(m_hBackgroundSnapShot);
        m_hBackgroundSnapShot = 0;
        m_hSavedBitmap = 0;
    }
    // Frames are drawn into a copy, so the current snapshot stays unchanged and can restore the
    // parts a frame has painted over.
    m_hBackgroundSnapShot = CloneBitmap(pGC, m_hCurrentSnapShotBitmap);
    if (m_hBackgroundSnapShot)
        m_hSavedBitmap = SelectGCObject(pGC, m_hBackgroundSnapShot);
}

void CPDWbPage::ReleaseBackgroundSnapShot()
{
    if (!m_pPDDocument)
        return;
    if (m_hSavedBitmap && m_hBackgroundGC)
        SelectGCObject(&m_hBackgroundGC, m_hSavedBitmap);
    DeleteGCObject(m_hBackgroundSnapShot);
    // Both handles are cleared, so a second call has no bitmap left to put back or delete.
    m_hSavedBitmap = 0;
    m_hBackgroundSnapShot = 0;
}

void CPDWbPage::RebuildBackground(PDRect* pRect, uint32_t uFlag)
{
    if (!m_pPDDocument)
        return;
    // Only an intermediate frame needs the rectangle wiped back to the snapshot; after a last
    // frame the composed picture has to stay.
    if (uFlag & kFrameIntermediate)
        CopyBitmap(&m_hBackgroundGC, m_hBackgroundSnapShot, &m_hBackgroundTempGC, m_hCurrentSnapShotBitmap, pRect,
                   0);
}

// Slide transitions.

void CPDWbPage::PrepareSlideTransition(void* pView)
{
    PrepareGCs(pView);
    if (m_hBackgroundGC)
        CreateBackgroundSnapShot(&m_hBackgroundGC);
}

void CPDWbPage::FinishSlideTransition(void* pView)
{
    ReleaseBackgroundSnapShot();
    ReleaseGCs(pView);
}

int CPDWbPage::StartSlideTransition(uint32_t& hPreviousPageSnapShot, PDGraphicContext* pCurrentPageGC,
                                    uint32_t hCurrentPageSnapShot, void* pView)
{
    // Without a picture of the previous page there is nothing to move from, and the transition
    // counts as done.
    if (!hPreviousPageSnapShot)
        return 1;
    m_bInTransiting = 1;
    // The page holds the caller's bitmap as its own snapshot during the transition. Who owns it
    // afterwards is settled below.
    SetCurrentSnapShot(hPreviousPageSnapShot, 0);
    PrepareSlideTransition(pView);
    // Automatic saving is off while the starting picture is drawn, so that it is not put out as a
    // frame of its own.
    if (g_outputRGB)
        g_outputRGB->m_bAutoSave = 0;
    if (m_hCurrentGC)
        DrawSnapShot(&m_hCurrentGC);
    if (g_outputRGB)
        g_outputRGB->m_bAutoSave = 1;
    const bool result = IPDPPT::TransitSlide(&m_hBackgroundGC, pCurrentPageGC, hCurrentPageSnapShot, this, pView);
    if (result) {
        FinishSlideTransition(pView);
        // The last frame replaces the snapshot and deletes the previous page's bitmap, so the
        // caller's handle is cleared. If no last frame came, both handles are still equal: the
        // page lets go and the bitmap stays with the caller.
        if (hPreviousPageSnapShot == m_hCurrentSnapShotBitmap)
            m_hCurrentSnapShotBitmap = 0;
        else
            hPreviousPageSnapShot = 0;
    } else {
        // The renderer played nothing: the previous page's pixmap stays the
        // caller's and the composition is undone.
        FinishSlideTransition(pView);
        if (hPreviousPageSnapShot == m_hCurrentSnapShotBitmap)
            m_hCurrentSnapShotBitmap = 0;
    }
    m_bInTransiting = 0;
    return result;
}

int CPDWbPage::OnAfterTransitingOneStepCallback(PDRect* pRect, void*, uint32_t uFlag)
{
    BeginOutputFrame(uFlag);
    // A transition's rectangle may reach past the page (a circle's box, a
    // wipe's last strip): only the page's pixels are shown and restored.
    // Beyond the pictures X copies nothing and asks the window to be
    // exposed there, which the view answers with white until its next full
    // paint.
    PDRect rc = pRect ? *pRect : PDRect{};
    const IPDDrawApp* pApp = GetApp();
    const int32_t w = TWIPX(GetPageWidth(), pApp), h = TWIPY(GetPageHeight(), pApp);
    if (pRect && w > 0 && h > 0) {
        // On a page of 800 by 600 pixels, the rectangle -20, 0, 900, 300 becomes 0, 0, 800, 300.
        // One that starts at 850 ends up with right equal to left and so is empty, not reversed.
        rc.left = std::max(rc.left, 0);
        rc.top = std::max(rc.top, 0);
        rc.right = std::max(std::min(rc.right, w), rc.left);
        rc.bottom = std::max(std::min(rc.bottom, h), rc.top);
        pRect = &rc;
    }
    if (!(uFlag & kFrameNothing) && m_hCurrentGC)
        DisplayBitmap(&m_hCurrentGC, &m_hBackgroundGC, m_hBackgroundSnapShot, pRect, 0);
    if (IsLastFrame(uFlag)) {
        // The composed picture becomes the current snapshot, and its ownership moves with it. The
        // background handle is cleared below so that the later release does not delete it.
        SetCurrentSnapShot(m_hBackgroundSnapShot, 0);
        // The bitmap now belongs to the snapshot, so the context gets its former one back and no
        // longer draws into it.
        if (m_hSavedBitmap && m_hBackgroundGC)
            SelectGCObject(&m_hBackgroundGC, m_hSavedBitmap);
        m_hSavedBitmap = 0;
        m_hBackgroundSnapShot = 0;
    } else if (uFlag & kFrameIntermediate) {
        // The area is restored from the previous page's picture, so the next frame starts without
        // traces of this one.
        CopyBitmap(&m_hBackgroundGC, m_hBackgroundSnapShot, &m_hBackgroundTempGC, m_hCurrentSnapShotBitmap, pRect, 0);
    }
    EndOutputFrame();
    return 1;
}

int CPDWbPage::OnAfterTransitingOneStepCallback(int32_t nLeft, int32_t nTop, int32_t nWidth, int32_t nHeight,
                                                 void* param, uint32_t uFlag)
{
    // Turns position and size into edges: 10, 20, 100, 50 becomes left 10, top 20, right 110,
    // bottom 70.
    PDRect rc = {nLeft, nTop, nLeft + nWidth, nTop + nHeight};
    return OnAfterTransitingOneStepCallback(&rc, param, uFlag);
}

// Animation frames.

bool CPDWbPage::EstimateAnimatingIntersectPossibility(IPDPageShapeGroup* pGroup, IPDPageShapeGroup* pAnimating)
{
    if (!pGroup || !pAnimating)
        return false;
    // An effect that may leave the shape's bounds can reach any group, so the rectangles are not
    // compared.
    if (!StaysWithinBounds(pAnimating->GetAnimatingEntryEffect()))
        return true;
    return Overlap(pGroup->GetDisplayBoundRect(1), pAnimating->GetDisplayBoundRect(1));
}

bool CPDWbPage::IntersectWithHighZGroupPossibility(const std::vector<IPDPageShapeGroup*>& aList,
                                                   IPDPageShapeGroup* pGroup)
{
    const PDRect rc = pGroup->GetDisplayBoundRect(0);
    // A group that does not meet the animated one must still be drawn again if it touches a group
    // already chosen, or that group would be painted over it.
    for (IPDPageShapeGroup* p : aList)
        if (Touch(rc, p->GetDisplayBoundRect(1)))
            return true;
    return false;
}

void CPDWbPage::PrepareAnimatingShapeGroup(void* pView, IPDPageShapeGroup* pGroup)
{
    if (!pGroup)
        return;
    PrepareGCs(pView);
    m_aCurrentHighZOrderVisibleShapeGroupList.clear();
    const uint32_t z = pGroup->GetZOrder();
    size_t i = 0;
    // Skips to the first visible group above the animated one. From there on z-order is not tested
    // again, which holds only while the list is sorted in ascending order.
    while (i < m_aShapeGroupList.size() &&
           !(m_aShapeGroupList[i]->IsVisible() && m_aShapeGroupList[i]->GetZOrder() > z))
        ++i;
    for (; i < m_aShapeGroupList.size(); ++i) {
        IPDPageShapeGroup* p = m_aShapeGroupList[i];
        // Each group is compared with those chosen before it, so a chain of touching groups is
        // followed upwards: C is taken because it touches B, and B because it overlaps the
        // animated group.
        if (p->IsVisible() && (EstimateAnimatingIntersectPossibility(p, pGroup) ||
                               IntersectWithHighZGroupPossibility(m_aCurrentHighZOrderVisibleShapeGroupList, p)))
            m_aCurrentHighZOrderVisibleShapeGroupList.push_back(p);
    }
    // An existing snapshot is used again. It has to show the page as it is before the step, since
    // all frames are built on it.
    if (!m_hCurrentSnapShotBitmap) {
        CreateSnapShot(pView);
        if (m_hCurrentGC)
            DrawSnapShot(&m_hCurrentGC);
    }
    // Comes after the snapshot has been made, because the background is a copy of it.
    if (m_hBackgroundGC)
        CreateBackgroundSnapShot(&m_hBackgroundGC);
}

void CPDWbPage::FinishAnimatingShapeGroup(void* pView)
{
    // The bitmap is released before the contexts, because it has to be taken out of the background
    // context while that still exists.
    ReleaseBackgroundSnapShot();
    ReleaseGCs(pView);
}

int CPDWbPage::DrawHighZOrderShapeGroup(PDGraphicContext* pGC, PDPoint* pPoint, PDSize* pSize)
{
    PDRect clip = {};
    // Without a position and size there is no clip rectangle, and all the groups collected for
    // this step are drawn.
    const PDRect* pClipRect = nullptr;
    if (pPoint && pSize) {
        clip = {pPoint->x, pPoint->y, pPoint->x + pSize->width, pPoint->y + pSize->height};
        pClipRect = &clip;
    }
    std::vector<IPDPageShapeGroup*> aDraw;
    for (IPDPageShapeGroup* p : m_aCurrentHighZOrderVisibleShapeGroupList) {
        if (pClipRect) {
            const PDRect b = p->GetDisplayBoundRect(1);
            const bool bOutside = pClipRect->right < b.left || b.right < pClipRect->left ||
                                  pClipRect->bottom < b.top || b.bottom < pClipRect->top;
            // A group outside the changed rectangle is still drawn if it touches one already
            // picked for drawing, as it lies above that one.
            if (bOutside && !IntersectWithHighZGroupPossibility(aDraw, p))
                continue;
        }
        aDraw.push_back(p);
    }
    const bool bWholePage =
        std::any_of(aDraw.begin(), aDraw.end(), [](IPDPageShapeGroup* p) { return p->HasTransparentSolidFill(); });
    // If one of the groups has a transparent solid fill, the whole page is drawn again, so that
    // what shines through it is there as well.
    if (bWholePage) {
        Draw(pGC);
    } else {
        for (IPDPageShapeGroup* p : aDraw)
            p->GetPageObject()->Draw(pGC, nullptr);
    }
    // Counts the groups collected for the step, including those left out because of the rectangle.
    return int(m_aCurrentHighZOrderVisibleShapeGroupList.size());
}

int CPDWbPage::OnBeforeAnimatingOneStepCallback(IPDPageShapeGroup* pGroup, PDRect*, void* param, uint32_t)
{
    // Only when a group was really dimmed or hidden do the screen and both pictures have to be
    // renewed before the step.
    if (DimOrHidePreviousShapeGroup(pGroup, 0)) {
        DrawView(param, 1);
        // DrawView has released the screen context, which the coming frames need to be shown.
        if (!m_hCurrentGC)
            PrepareScreenGC(param);
        // The background was copied from the former snapshot, so all of it is replaced by the new
        // one. Otherwise the frames would bring back the look from before the after-effect.
        CopyBitmap(&m_hBackgroundGC, m_hBackgroundSnapShot, &m_hBackgroundTempGC, m_hCurrentSnapShotBitmap, nullptr,
                   0);
    }
    return 0;
}

int CPDWbPage::OnAfterAnimatingOneStepCallback(IPDPageShapeGroup* pGroup, PDRect* pRect, void* param, uint32_t uFlag)
{
    BeginOutputFrame(uFlag);
    if (!(uFlag & kFrameNothing) && pRect) {
        if (!(uFlag & kFrameNoHighGroups)) {
            PDPoint at = {pRect->left, pRect->top};
            PDSize size = {pRect->right - pRect->left, pRect->bottom - pRect->top};
            // The groups above are drawn into the background before anything is shown, so the
            // animated group does not appear in front of them even for a moment.
            DrawHighZOrderShapeGroup(&m_hBackgroundGC, &at, &size);
        }
        pRect->left = std::max(pRect->left, 0);
        pRect->top = std::max(pRect->top, 0);
        pRect->right = std::max(std::min(pRect->right, int32_t(GetPageWidth())), pRect->left);
        pRect->bottom = std::max(std::min(pRect->bottom, int32_t(GetPageHeight())), pRect->top);
        if (m_hCurrentGC)
            DisplayBitmap(&m_hCurrentGC, &m_hBackgroundGC, m_hBackgroundSnapShot, pRect, 0, param);
    }
    if (IsLastFrame(uFlag)) {
        if (pGroup && pGroup->GetAfterEffect() == 1) {
            // The group disappears once its step ends. The current snapshot does not contain the
            // frames just shown, so drawing it takes the group off the screen.
            pGroup->Hide(this);
            if (m_hCurrentGC)
                DrawSnapShot(&m_hCurrentGC);
        } else if (pGroup && pGroup->GetCurrentAnimatingChildStep() == pGroup->GetAnimatingChildSteps()) {
            // With the last child step done the composed picture becomes the page's snapshot. The
            // area around the page is painted first, because the snapshot covers that too.
            PaintOutsidePageBackground(param, &m_hBackgroundGC);
            SetCurrentSnapShot(m_hBackgroundSnapShot, 0);
            if (m_hSavedBitmap && m_hBackgroundGC)
                SelectGCObject(&m_hBackgroundGC, m_hSavedBitmap);
            // Cleared because the bitmap now belongs to the current snapshot; releasing the
            // background must not delete it.
            m_hSavedBitmap = 0;
            m_hBackgroundSnapShot = 0;
        } else {
            // More child steps follow, so the finished area is copied into the current snapshot.
            // The next child step then builds on this result.
            CopyBitmap(&m_hBackgroundTempGC, m_hCurrentSnapShotBitmap, &m_hBackgroundGC, m_hBackgroundSnapShot, pRect,
                       0);
        }
    } else if ((uFlag & kFrameIntermediate) && pRect) {
        // Puts the area back to the state before the frame, so that the next one is not drawn over
        // it.
        CopyBitmap(&m_hBackgroundGC, m_hBackgroundSnapShot, &m_hBackgroundTempGC, m_hCurrentSnapShotBitmap, pRect, 2);
    }
    EndOutputFrame();
    return 1;
}

int CPDWbPage::OnAfterAnimatingOneStepCallback(IPDPageShapeGroup* pGroup, PDPoint* pPoint, PDSize* pSize,
                                                void* param, uint32_t uFlag)
{
    // Without a position or size a null rectangle is passed on: nothing is shown, but a last frame
    // is still completed and the output flags are restored.
    if (!pPoint || !pSize)
        return OnAfterAnimatingOneStepCallback(pGroup, static_cast<PDRect*>(nullptr), param, uFlag);
    return OnAfterAnimatingOneStepCallback(pGroup, pPoint->x, pPoint->y, pSize->width, pSize->height, param, uFlag);
}

int CPDWbPage::OnAfterAnimatingOneStepCallback(IPDPageShapeGroup* pGroup, int32_t nLeft, int32_t nTop, int32_t nWidth,
                                                int32_t nHeight, void* param, uint32_t uFlag)
{
    PDRect rc = {nLeft, nTop, nLeft + nWidth, nTop + nHeight};
    return OnAfterAnimatingOneStepCallback(pGroup, &rc, param, uFlag);
}

bool CPDWbPage::IsDocShowAnimation() const
{
    if (!m_pPDDocument)
        return false;
    CPDDocumentHeader* pHeader = m_pPDDocument->GetPDDocumentHeader();
    // This header bit overrules the document's own setting, so animations stay off while it is
    // set.
    if (pHeader && (pHeader->GetDocHeaderStruct()->Reserved1 & 0x04))
        return false;
    return m_pPDDocument->IsShowAnimation();
}

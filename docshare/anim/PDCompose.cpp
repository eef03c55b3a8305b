// The frames of an animated page: the contexts and bitmaps they are made
// in, the copies under the dirty rectangles, the rebuild of the working
// background and the drawing of the animated parts in z-order.
#include "docshare/anim/PDTimeLine.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/model/PDAnimDrawing.h"
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDAnnotTurned.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDPageShapeGroup.h"
#include "docshare/model/PDShapeEffect.h"
#include "docshare/model/PDApp.h"

#include <new>

namespace {

// Gives the table below an entry with the exact signature it needs; the arguments pass through
// unchanged.
int DisplayBitmapOp(PDGraphicContext* pGC, PDGraphicContext* pMemoryGC, uint32_t hBitmap, PDRect* pRect,
                    int32_t nMargin, void* param, uint32_t hDestBitmap)
{
    return DisplayBitmap(pGC, pMemoryGC, hBitmap, pRect, nMargin, param, hDestBitmap);
}

// Filled by position, so the functions must stand in the order in which PDAnimBitmapOps declares
// its members.
constexpr PDAnimBitmapOps kEngineOps = {SelectGCObject, DeleteGC, DeleteGCObject, CloneBitmap, DisplayBitmapOp,
                                        CopyBitmap};
// One pointer for all timelines. It is never null, which is why the calls through it make no
// check.
const PDAnimBitmapOps* g_pOps = &kEngineOps;

// Margins of the copies of the dirty list, in pixels.
constexpr int32_t kFrameMargin = 4;

// The cast is unchecked: p must not be null, and its pShapeGroup must really point to a
// CPDIDObject.
CPDIDObject* GroupOf(const PDAnimObject* p)
{
    return static_cast<CPDIDObject*>(p->pShapeGroup);
}

void DrawTarget(PDGraphicContext* pGC, CPDIDObject* p, PDAnimObject* pAnimObject, CPDWbPage* pPage)
{
    PDDrawGroupXP(p, pGC, 0, 0, pAnimObject, pPage);
}

void DrawStatic(PDGraphicContext* pGC, CPDIDObject* p, const std::vector<PDAnimObject*>& aAnimObjects,
                CPDWbPage* pPage)
{
    PDDrawGroupStaticXP(p, pGC, 0, aAnimObjects, pPage);
}

}  // namespace

// Null puts the engine's functions back. The table is kept by address, so it must outlive its use,
// and the change reaches timelines that already hold handles made through the former table.
void CPDTimeLine::SetBitmapOps(const PDAnimBitmapOps* pOps)
{
    g_pOps = pOps ? pOps : &kEngineOps;
}

// Goes from page to document to view and gives null as soon as one of them is missing, which the
// callers take as "nothing to draw for".
void* CPDTimeLine::GetDvWbView() const
{
    CPDWbPage* pPage = GetOwnPage();
    CPDDocument* pDoc = pPage ? pPage->GetPDDocument() : nullptr;
    return pDoc ? pDoc->GetWbView() : nullptr;
}

// Can be called again at any time: each handle is made only while it is still zero, so a later
// call fills in what an earlier one could not make.
void CPDTimeLine::PrepareAnimation()
{
    if (m_bIsAnimationPrepared)
        return;
    // The contexts are lent by the module's viewer application for the
    // current view of the page's document.
    void* pView = GetDvWbView();
    IPDApp* pApp = PDModuleApp();
    if (!pView || !pApp)
        return;
    if (!m_hBackgroundGC) {
        m_hBackgroundGC = pApp->CreateMemoryGC(pView);
        pApp->PrepareGC(pView, &m_hBackgroundGC);
    }
    if (!m_hOffscreenGC) {
        m_hOffscreenGC = pApp->CreateMemoryGC(pView);
        pApp->PrepareGC(pView, &m_hOffscreenGC);
    }
    // The clone needs a background bitmap to copy, so without one the contexts are made but this
    // step waits. Selecting the clone returns the bitmap it displaces, which FinishAnimation puts
    // back before deleting.
    if (m_hBackgroundBitmap && !m_hOffscreenBitmap) {
        m_hOffscreenBitmap = g_pOps->CloneBitmap(&m_hBackgroundGC, m_hBackgroundBitmap);
        if (m_hOffscreenBitmap && m_hOffscreenGC)
            m_hSavedOsBitmap = g_pOps->SelectGCObject(&m_hOffscreenGC, m_hOffscreenBitmap);
    }
    if (!m_hScreenGC)
        m_hScreenGC = pApp->CreateGC(pView);
    if (!m_hTempGC) {
        m_hTempGC = pApp->CreateMemoryGC(pView);
        pApp->PrepareGC(pView, &m_hTempGC);
    }
    // Unlike the offscreen clone, this one stays unselected; RebuildWorkingBackground selects it
    // only while it draws.
    if (m_hBackgroundBitmap && !m_hTempBitmap)
        m_hTempBitmap = g_pOps->CloneBitmap(&m_hBackgroundGC, m_hBackgroundBitmap);
    // Set only when all six handles exist. As long as one is missing, the next call goes through
    // the steps again.
    m_bIsAnimationPrepared =
        m_hBackgroundGC && m_hOffscreenGC && m_hOffscreenBitmap && m_hScreenGC && m_hTempGC && m_hTempBitmap;
}

// Releases what PrepareAnimation made and zeroes each handle, so a second call does nothing more.
// m_hBackgroundBitmap and m_hRealBackgroundBitmap are not deleted here, as they come from outside.
void CPDTimeLine::FinishAnimation()
{
    if (m_hBackgroundGC)
        g_pOps->DeleteGC(&m_hBackgroundGC);
    m_hBackgroundGC = 0;
    // The clone is taken out of its context first, so that neither the context nor the bitmap is
    // deleted while the two are still joined.
    if (m_hOffscreenGC) {
        if (m_hOffscreenBitmap)
            g_pOps->SelectGCObject(&m_hOffscreenGC, m_hSavedOsBitmap);
        g_pOps->DeleteGC(&m_hOffscreenGC);
    }
    m_hOffscreenGC = 0;
    m_hSavedOsBitmap = 0;
    if (m_hOffscreenBitmap)
        g_pOps->DeleteGCObject(m_hOffscreenBitmap);
    m_hOffscreenBitmap = 0;
    if (m_hScreenGC) {
        // The window's context goes back to the view that lent it; without
        // one it is left for the view to release.
        void* pView = GetDvWbView();
        if (IPDApp* pApp = PDModuleApp(); pApp && pView)
            pApp->ReleaseGC(pView, &m_hScreenGC);
    }
    m_hScreenGC = 0;
    if (m_hTempGC)
        g_pOps->DeleteGC(&m_hTempGC);
    m_hTempGC = 0;
    if (m_hTempBitmap)
        g_pOps->DeleteGCObject(m_hTempBitmap);
    m_hTempBitmap = 0;
    m_bIsAnimationPrepared = 0;
}

// Takes the clone out of its context and hands out its handle. The member keeps the handle too, so
// FinishAnimation still deletes it and the caller must not. Until RestoreOffScreeBitMap is called,
// drawing in the context does not reach this bitmap.
uint32_t CPDTimeLine::ExtractOffScreeBitMap()
{
    if (!m_hOffscreenGC)
        return 0;
    g_pOps->SelectGCObject(&m_hOffscreenGC, m_hSavedOsBitmap);
    return m_hOffscreenBitmap;
}

// Expects the handle that ExtractOffScreeBitMap returned: hBmp is selected but not stored in
// m_hOffscreenBitmap, which is the one FinishAnimation deletes.
void CPDTimeLine::RestoreOffScreeBitMap(uint32_t hBmp)
{
    if (!m_hOffscreenGC || !hBmp)
        return;
    m_hSavedOsBitmap = g_pOps->SelectGCObject(&m_hOffscreenGC, hBmp);
}

// Zero is stored and nothing else happens. With bZPDoc the handles are dropped and the background
// rebuilt on each call; otherwise only the step from no bitmap to a first one prepares anew, and
// swapping one bitmap for another keeps the clones.
void CPDTimeLine::SetBackgroundBitmap(uint32_t hBitmap, uint8_t bZPDoc)
{
    const uint32_t hBefore = m_hBackgroundBitmap;
    m_hBackgroundBitmap = hBitmap;
    if (!hBitmap)
        return;
    if (bZPDoc) {
        FinishAnimation();
        RebuildBackground();
    } else if (!hBefore) {
        FinishAnimation();
        PrepareAnimation();
    }
}

// Copies the pointers, not the objects, in list order. RebuildWorkingBackground takes the first
// entry as the lowest animated part, and DrawAllAnimObjects walks the list in step with the page,
// so the order must be the z-order.
std::vector<PDAnimObject*> CPDTimeLine::GetAnimObjectList() const
{
    std::vector<PDAnimObject*> a;
    for (int i = 0; i < m_aAnimObjects.GetCount(); ++i)
        a.push_back(m_aAnimObjects[i]);
    return a;
}

void CPDTimeLine::InitializeDrawingObjects(const std::vector<IPDPageShapeGroup*>& aGroups)
{
    // A missing group keeps its place, so the others keep the page's indexes.
    m_aDrawingObjects.clear();
    for (IPDPageShapeGroup* g : aGroups)
        m_aDrawingObjects.push_back(g ? g->GetPageObject() : nullptr);
}

// ---------------------------------------------------------------- copies

namespace {

// Every rectangle of the list, or the one given with margin 0.
template <typename Copy>
void ForEachUpdate(const CPDArrayBase<tagPDRect, 16>& aDirty, const tagPDRect* pUpdateRect, int32_t nListMargin,
                   Copy copy)
{
    // The callback gets a local copy, so it cannot alter the dirty list. A given rectangle
    // replaces the list: with three dirty rectangles and pUpdateRect set there is one copy, not
    // four. With neither, nothing is copied.
    if (pUpdateRect) {
        PDRect r = *pUpdateRect;
        copy(&r, 0);
        return;
    }
    for (int i = 0; i < aDirty.GetCount(); ++i) {
        PDRect r = aDirty[i];
        copy(&r, nListMargin);
    }
}

}  // namespace

// Wipes the last frame's parts by putting the background back under them. It has to run before
// DrawAllAnimObjects, which draws into the same bitmap.
void CPDTimeLine::UpdateOffscreenFromBackground(const tagPDRect* pUpdateRect)
{
    ForEachUpdate(m_aDirtyRects, pUpdateRect, kFrameMargin, [this](PDRect* r, int32_t m) {
        g_pOps->CopyBitmap(&m_hOffscreenGC, m_hOffscreenBitmap, &m_hBackgroundGC, m_hBackgroundBitmap, r, m);
    });
}

// Makes the present frame part of the working background, so the parts in it stay until
// RebuildWorkingBackground starts again from the real one.
void CPDTimeLine::UpdateBackgroundFromOffscreen(const tagPDRect* pUpdateRect)
{
    ForEachUpdate(m_aDirtyRects, pUpdateRect, kFrameMargin, [this](PDRect* r, int32_t m) {
        g_pOps->CopyBitmap(&m_hBackgroundGC, m_hBackgroundBitmap, &m_hOffscreenGC, m_hOffscreenBitmap, r, m);
    });
}

void CPDTimeLine::UpdateScreenFromOffscreen(const tagPDRect* pUpdateRect)
{
    ForEachUpdate(m_aDirtyRects, pUpdateRect, kFrameMargin, [this](PDRect* r, int32_t m) {
        g_pOps->DisplayBitmap(&m_hScreenGC, &m_hOffscreenGC, m_hOffscreenBitmap, r, m, nullptr, 0);
    });
}

void CPDTimeLine::UpdateScreenFromBackground(const tagPDRect* pUpdateRect)
{
    // Margin 0 for the listed rectangles as well, where the other three copies widen them by
    // kFrameMargin.
    ForEachUpdate(m_aDirtyRects, pUpdateRect, 0, [this](PDRect* r, int32_t m) {
        g_pOps->DisplayBitmap(&m_hScreenGC, &m_hBackgroundGC, m_hBackgroundBitmap, r, m, nullptr, 0);
    });
}

// ---------------------------------------------------------------- drawing

void CPDTimeLine::RebuildWorkingBackground()
{
    // The real background is only read here; the working one, m_hBackgroundBitmap, receives the
    // result. Both are needed.
    if (!m_hRealBackgroundBitmap || !m_hBackgroundBitmap)
        return;
    CPDWbPage* pPage = GetOwnPage();
    const size_t nFirst = pPage ? pPage->GetIndexOfAnimSG() : 1;
    PrepareAnimation();
    if (!m_hTempGC || !m_hTempBitmap)
        return;
    // Everything is composed in the temporary bitmap, and the working background changes in one
    // copy at the end.
    const uint32_t hKept = g_pOps->SelectGCObject(&m_hTempGC, m_hTempBitmap);
    g_pOps->DisplayBitmap(&m_hTempGC, &m_hBackgroundGC, m_hRealBackgroundBitmap, nullptr, 0, nullptr, 0);
    const std::vector<PDAnimObject*> aAnimObjects = GetAnimObjectList();
    // Transparent groups at or above the lowest animated part are drawn
    // with every frame instead.
    CPDIDObject* pLowest = aAnimObjects.empty() ? nullptr : GroupOf(aAnimObjects.front());
    // Stays true once the lowest animated group is met. If that is group 2, a transparent group 1
    // is drawn in here, a transparent group 3 is left to DrawAllAnimObjects, and an opaque group 3
    // is still drawn in. With no animated part it stays false and every group goes in.
    bool bReached = false;
    for (size_t i = nFirst; i < m_aDrawingObjects.size(); ++i) {
        CPDIDObject* p = m_aDrawingObjects[i];
        bReached = bReached || (pLowest && p == pLowest);
        if (!bReached || !PDGroupHasTransparencyFill(p))
            DrawStatic(&m_hTempGC, p, aAnimObjects, pPage);
    }
    tagPDRect rcPage = pPage ? pPage->GetPageRect() : tagPDRect{};
    g_pOps->CopyBitmap(&m_hBackgroundGC, m_hBackgroundBitmap, &m_hTempGC, m_hTempBitmap, &rcPage, 0);
    // Frees the temporary bitmap from its context again, so that FinishAnimation can delete it
    // unselected.
    g_pOps->SelectGCObject(&m_hTempGC, hKept);
}

void CPDTimeLine::DrawAllAnimObjects()
{
    PrepareAnimation();
    // Entry 0 is not drawn by the loop below, so a list of one has nothing to draw.
    if (m_aDrawingObjects.size() < 2)
        return;
    CPDWbPage* pPage = GetOwnPage();
    const std::vector<PDAnimObject*> aAnimObjects = GetAnimObjectList();
    // The cursor moves only when the group it points at comes by. With groups A, B, C, D and parts
    // in B and D, A is skipped, B is drawn, C is redrawn if needed and D is drawn. An entry out of
    // z-order would hold up all those after it.
    size_t nCursor = 0;
    for (size_t i = 1; i < m_aDrawingObjects.size(); ++i) {
        CPDIDObject* p = m_aDrawingObjects[i];
        if (nCursor < aAnimObjects.size() && GroupOf(aAnimObjects[nCursor]) == p) {
            // The first target's index decides for the whole group whether the still parts go
            // under or over the animated ones.
            const int32_t nParagraph = aAnimObjects[nCursor]->nParagraphIndex;
            if (nParagraph >= 0)
                DrawStatic(&m_hOffscreenGC, p, aAnimObjects, pPage);
            // Uses up all the targets of this group: three animated paragraphs of one shape give
            // one still drawing and three target drawings.
            while (nCursor < aAnimObjects.size() && GroupOf(aAnimObjects[nCursor]) == p)
                DrawTarget(&m_hOffscreenGC, p, aAnimObjects[nCursor++], pPage);
            // The parts a whole-shape target leaves out are drawn over it.
            if (nParagraph < 0 && nParagraph != PD_ANIM_TEXT_ONLY)
                DrawStatic(&m_hOffscreenGC, p, aAnimObjects, pPage);
            continue;
        }
        // Groups below the lowest animated one are already in the working background and nothing
        // that moves lies beneath them.
        if (nCursor == 0)
            continue;
        // RebuildWorkingBackground left these out, so they are drawn in every frame, whether or
        // not a dirty rectangle touches them.
        if (PDGroupHasTransparencyFill(p)) {
            DrawTarget(&m_hOffscreenGC, p, nullptr, pPage);
            continue;
        }
        auto* d = dynamic_cast<IPDAnimDrawing*>(p);
        if (!d)
            continue;
        // An opaque group above is already in the background and needs redrawing only where a part
        // beneath it may have covered it. One hit is enough; the break keeps it from being drawn
        // twice.
        const tagPDRect rc = d->GetCurDrawingRectXP(1);
        for (int k = 0; k < m_aDirtyRects.GetCount(); ++k) {
            if (RectIntersect(rc, m_aDirtyRects[k])) {
                DrawTarget(&m_hOffscreenGC, p, nullptr, pPage);
                break;
            }
        }
    }
}

// Draws into the offscreen bitmap, so it belongs after DrawAllAnimObjects if the annotations are
// to lie above the moving parts.
void CPDTimeLine::DrawAnnotation()
{
    CPDWbPage* pPage = GetOwnPage();
    void* pView = GetDvWbView();
    IPDApp* pApp = PDModuleApp();
    if (m_hOffscreenGC && pPage && pView && pApp)
        pApp->DrawAnnotation(pView, &m_hOffscreenGC);
}

// ---------------------------------------------------------------- effects

namespace {

// The timeline of a quick-start control's look changes: the frames only.
class CPDEffectTimeLine : public IPDEffectTimeLine {
public:
    void SetPDWbPage(CPDWbPage* pPage) override { m_oTimeLine.SetPDWbPage(pPage); }
    void InitializeDrawingObjects(const std::vector<IPDPageShapeGroup*>& aGroups) override
    {
        m_oTimeLine.InitializeDrawingObjects(aGroups);
    }
    void SetRealBackgroundBitmap(uint32_t hBitmap) override { m_oTimeLine.SetRealBackgroundBitmap(hBitmap); }
    void SetBackgroundBitmapForZP(uint32_t hBitmap) override { m_oTimeLine.SetBackgroundBitmapForZP(hBitmap); }
    void FinishAnimation() override { m_oTimeLine.FinishAnimation(); }
    void PrepareAnimation() override { m_oTimeLine.PrepareAnimation(); }
    void AddOneDirtyRect(const PDRect& rc) override { m_oTimeLine.AddOneDirtyRect(&rc); }
    void FreeDirtyRects() override { m_oTimeLine.FreeDirtyRects(); }
    void AddOneAnimObject(PDAnimObject* pObject) override { m_oTimeLine.AddOneAnimObject(pObject); }
    void RemoveOneAnimObject(PDAnimObject* pObject) override { m_oTimeLine.RemoveOneAnimObject(pObject); }
    void RebuildBackground() override { m_oTimeLine.RebuildBackground(); }
    // A frame runs in this order: background into offscreen, animated parts, annotations, then
    // offscreen to screen. Each step draws over or reads the result of the one before.
    void UpdateOffscreenFromBackground() override { m_oTimeLine.UpdateOffscreenFromBackground(); }
    void DrawAllAnimObjects() override { m_oTimeLine.DrawAllAnimObjects(); }
    void DrawAnnotation() override { m_oTimeLine.DrawAnnotation(); }
    void UpdateScreenFromOffscreen() override { m_oTimeLine.UpdateScreenFromOffscreen(); }
    void UpdateBackgroundFromOffscreen() override { m_oTimeLine.UpdateBackgroundFromOffscreen(); }
    std::vector<PDAnimObject*> GetAnimObjectList() const override { return m_oTimeLine.GetAnimObjectList(); }

private:
    CPDTimeLine m_oTimeLine;
};

}  // namespace

// Returns null instead of throwing when memory runs out. The caller owns the object, and the
// timeline inside it lives exactly as long.
IPDEffectTimeLine* PDAnimNewEffectTimeLine()
{
    return new (std::nothrow) CPDEffectTimeLine;
}

// The look changes of quick-start controls (greyed, shown or hidden,
// hovered, checked, recoloured): the page's effect player changes the
// control's group and redraws only that group over the page's current
// picture through a private animation timeline.
#pragma once

#include "docshare/model/PDText.h"

#include <cstdint>
#include <vector>

class CPDWbPage;
class CPDShapeGroup;
class CPDTextBox;
class IPDPageShapeGroup;

enum tagPDShapeEfectType : int {
    PD_SHAPE_EFECT_TYPE_GRAYSCALE = 0,
    PD_SHAPE_EFECT_TYPE_VISIBLE = 1,
    PD_SHAPE_EFECT_TYPE_MOUSEOVER_I = 2,
    PD_SHAPE_EFECT_TYPE_MOUSEOVER_T = 3,
    PD_SHAPE_EFECT_TYPE_MOUSEOVER_H = 4,
    PD_SHAPE_EFECT_TYPE_CHECKED = 5,
    PD_SHAPE_ENABLE_RESTORE_T = 6,
    PD_SHAPE_ENABLE_RESTORE_H = 7,
    PD_SHAPE_ENABLE_RESTORE_C = 8,
    PD_SHAPE_ENABLE_GRAY_C = 9,
};
typedef tagPDShapeEfectType PDShapeEfectType;

// The effect type a control notice selects; -1 for notices that are no
// shape effect.
int PDShapeEffectTypeOfNotice(unsigned long nNfc);

// What the effect player needs of the animation engine's timeline; the
// engine installs a maker of its timelines. Whole-area operations.
class IPDEffectTimeLine {
public:
    virtual ~IPDEffectTimeLine() = default;
    virtual void SetPDWbPage(CPDWbPage* pPage) = 0;
    virtual void InitializeDrawingObjects(const std::vector<IPDPageShapeGroup*>& groups) = 0;
    virtual void SetRealBackgroundBitmap(uint32_t hBitmap) = 0;
    virtual void SetBackgroundBitmapForZP(uint32_t hBitmap) = 0;
    virtual void FinishAnimation() = 0;
    virtual void PrepareAnimation() = 0;
    virtual void AddOneDirtyRect(const PDRect& rc) = 0;
    virtual void FreeDirtyRects() = 0;
    virtual void AddOneAnimObject(PDAnimObject* pObject) = 0;
    virtual void RemoveOneAnimObject(PDAnimObject* pObject) = 0;
    virtual void RebuildBackground() = 0;
    virtual void UpdateOffscreenFromBackground() = 0;
    virtual void DrawAllAnimObjects() = 0;
    virtual void DrawAnnotation() = 0;
    virtual void UpdateScreenFromOffscreen() = 0;
    virtual void UpdateBackgroundFromOffscreen() = 0;
    // The parts registered now, in z-order.
    virtual std::vector<PDAnimObject*> GetAnimObjectList() const = 0;
};

class CPDShapeEffect {
public:
    CPDShapeEffect() = default;
    virtual ~CPDShapeEffect();
    CPDShapeEffect(const CPDShapeEffect&) = delete;
    CPDShapeEffect& operator=(const CPDShapeEffect&) = delete;

    // False for a null page; without a timeline the effects still change
    // the groups but draw nothing.
    bool Startup(void* pPage);
    void Shutdown();
    void OnShapeEffect(void* pShape, PDShapeEfectType eType, LPARAM lParam1, LPARAM lParam2);
    void SetBackgroundBitmap(unsigned long hBitmap);
    void SetRealBackgroundBitmap(unsigned long hBitmap);
    IPDEffectTimeLine* GetTimeLine() const { return m_pTimeLine; }

    void PrepareDraw(PDShapeEfectType eType);
    void Draw();
    void FinishDraw();

    void OnGrayScale(uint8_t bRestore);
    void OnVisible(uint8_t bVisible, LPARAM lParam);
    void OnMouseOverImage(uint8_t bOver);
    void OnMouseOverText(PDColor* pColors, unsigned long nCount);
    void OnMouseOverHyperLink(PDColor* pColors, unsigned long nCount);
    void OnCheck(uint8_t bChecked);
    void OnRestoreText(PDColor* pColors, unsigned long nCount);
    void OnRestoreCheckBox(PDColor* pColors, unsigned long nCount);
    void OnPreParationForGrayScaleCheckBox(PDColor* pColors, unsigned long nCount);

private:
    // The text box of the group's item, resolved on the page; null when any
    // link is missing.
    CPDTextBox* ItemTextBox(size_t nItem) const;
    void RecolourText(CPDTextBox* pBox, PDColor* pColors, unsigned long nCount, bool bRecords);
    // The page timeline's frame lent by PrepareDraw goes back into its
    // off-screen context.
    void GiveBackPageFrame();
    void HoverText(PDColor* pColors, unsigned long nCount, bool bButton);

    CPDWbPage* m_pPage = nullptr;
    CPDShapeGroup* m_pShape = nullptr;
    IPDEffectTimeLine* m_pTimeLine = nullptr;
    PDAnimObject m_struAnimObj = {};
    // The page timeline's frame while this effect draws over it; 0 else.
    uint32_t m_hPageFrame = 0;
};

// Shape groups (class code 80): shapes placed at positions on the page with
// their action and animation settings, tags and quick-start controls, the
// group's animation progress and highlight, the answers the page needs for
// mouse events, visibility and redraw rectangles, and the group record in
// the early and current layouts (items beyond 255 follow the current one).
#pragma once

#include "docshare/model/PDObject.h"
#include "docshare/model/PDPageShapeGroup.h"
#include "docshare/model/PDShapeGroupAnimation.h"
#include "docshare/model/PDTags.h"

#include <vector>

class CPDShape;
class CPDShapeGroup;
class CPDActionSettings;
class CPDAnimationSettings;
class CPDTextBox;
struct tagPDTextAnimation;

enum SliderType : uint16_t {
    Slider_None = 0,
    Slider_Shape = 1,
    Slider_Master = 2,
    Slider_TitleMaster = 3,
    Slider_BK = 4,
    Slider_Notes = 5,
};

// Flag bits of the group record.
constexpr uint8_t PD_GROUP_FLAG_MORE_ITEMS = 0x40;
constexpr uint8_t PD_GROUP_FLAG_BOUND_RECT = 0x80;

struct tagPDShapeGroup {
    uint8_t Flag;
    uint8_t nShapeNum;
    PDPoint ShapeGroupPosition;
    PDSize ShapeGroupSize;
    int16_t Rotation;
    uint16_t nZOrderPosition;
    uint32_t ActionSettings;
    uint32_t AnimationSettings;
    uint32_t WebAlternativeText;
    PDRect16 DisplayBoundRect;
    uint32_t Tags;
    SliderType eSliderType;
};
typedef tagPDShapeGroup PDShapeGroup;

struct tagPDShapeItem {
    PDPoint ShapePosition;
    CPDShape* pShape;  // the page's object table owns it
};
typedef tagPDShapeItem PDShapeItem;

// What a group asks of its page when a click or mouse-over acts, and where
// quick-start notices go; the page installs itself (the navigation and the
// shape effects live with the page and the viewer).
class IPDShapeGroupPage {
public:
    virtual ~IPDShapeGroupPage() = default;
    virtual void AsyncNextPage(CPDWbPage* pPage) = 0;
    virtual void AsyncPreviousPage(CPDWbPage* pPage) = 0;
    virtual void AsyncSwitchPage(CPDWbPage* pPage, int nPage) = 0;
    virtual void AsyncEndShow(CPDWbPage* pPage) = 0;
    virtual void OnShapeEffect(CPDWbPage* pPage, CPDShapeGroup* pGroup, unsigned long nNfc, LPARAM lParam1,
                               LPARAM lParam2) = 0;
    // The document's page 0 made current (CPDDocument::GetPage), for tags
    // asked for while no page is current; null when it cannot be had.
    virtual CPDWbPage* GetFirstPage(CPDDocument* pDoc) = 0;
};

// A group takes part in the page's drawing and animation through the page's
// group interface; its steps are counted and played by the animation base.
class CPDShapeGroup : public CPDIDObject,
                      public CPDTagsContainer,
                      public IPDPageShapeGroup,
                      public CPDShapeGroupAnimation {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    using CPDIDObject::Draw;
    CPDShapeGroup();
    ~CPDShapeGroup() override;

    // The page services of every group (null: none).
    static void SetPageActions(IPDShapeGroupPage* pActions);

    DWORD GetSerializeSize() override { return 12 * static_cast<DWORD>(m_struPDShapeGroup.nShapeNum) + 64; }
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, CPDWbPage* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;
    void Draw(PDGraphicContext* pGC, CPDWbPage* pPage) override;
    // With bForceShow the group is drawn as after its animation, shown.
    void Draw(PDGraphicContext* pGC, uint8_t bForceShow, CPDWbPage* pPage) override;
    CPDIDObject* GetPageObject() override { return this; }

    // Items.
    uint16_t GetShapeItemCount() const { return static_cast<uint16_t>(m_aShapeItems.size()); }
    int GetItemCount() override { return static_cast<int>(m_aShapeItems.size()); }
    PDShapeItem* GetShapeItemAt(size_t i) const { return i < m_aShapeItems.size() ? m_aShapeItems[i] : nullptr; }
    // Takes the item (allocated with new) when it is added.
    bool AddShapeItem(PDShapeItem* pItem);
    bool DeleteShapeItemAt(size_t i);
    void DeleteAllShapeItems();
    void AdjustPositionForReplaceText(PDPoint pos);

    // Record.
    void SetPDShapeGroupStru(const PDShapeGroup& rec) { m_struPDShapeGroup = rec; }
    const PDShapeGroup& GetPDShapeGroupStru() const { return m_struPDShapeGroup; }
    uint8_t GetShapeNum() const { return m_struPDShapeGroup.nShapeNum; }
    void SetShapeNum(uint8_t n) { m_struPDShapeGroup.nShapeNum = n; }
    uint32_t GetZOrder() override { return m_struPDShapeGroup.nZOrderPosition; }
    uint16_t GetZOrderPosition() override { return m_struPDShapeGroup.nZOrderPosition; }
    PDRect GetNormalBoundRect() override;
    bool HasTransparentSolidFill() override;

    // Settings.
    bool HasActionSettins() const { return m_struPDShapeGroup.ActionSettings != PD_NO_OBJECT; }
    bool HasAnimationSettings() override { return m_struPDShapeGroup.AnimationSettings != PD_NO_OBJECT; }
    CPDActionSettings* GetPDActionSettings();
    CPDAnimationSettings* GetPDAnimationSettings(CPDWbPage* pPage);
    uint16_t GetAnimatingEntryEffect() override;
    uint32_t GetAnimationOrder() override;
    uint8_t GetAfterEffect() override;
    uint32_t GetPDTextAnimation();
    // The text animation of the settings (all zero without them).
    tagPDTextAnimation GetTextAnimation() override;
    bool IsAnimationTriggedByTimer();
    bool IsTimerTriggered() override { return IsAnimationTriggedByTimer(); }
    bool TimerTrigAnimation(uint32_t dwLastAnimatingTime, uint32_t dwCurrentTime) override;
    void OverrideTimerTigger() override { CPDShapeGroupAnimation::OverrideTimerTigger(); }
    void RestoreTimerTrigger() { m_bOverrideTimerTrigger = 0; }
    void DisableAnimating() override;

    // Tags.
    CPDTags* GetTags();
    bool ZpGetProperty(const wchar_t* lpName, PDZpOption eOption, void** pValue);
    bool ZpSetProperty(const wchar_t* lpName, PDZpOption eOption, void* pValue);
    bool HasTags() override { return GetTags() != nullptr; }
    void OnTagEvent(int nEvent, WPARAM wParam, LPARAM lParam) override;
    // The page's forms: pValue of a get is where the value's pointer goes.
    bool ZpSetProperty(const wchar_t* lpName, int eOption, void* pValue) override;
    bool ZpGetProperty(const wchar_t* lpName, int eOption, void* pValue) override;
    void SetTagName(const wchar_t*, const wchar_t*, CPDDocument*) {}
    bool Notify(unsigned long nNfc, unsigned long nCtrlID, LPARAM lParam1, LPARAM lParam2) override;

    // Mouse.
    bool DoesNeedMouseClick() override;
    bool DoesNeedMouseMove();
    bool DoesNeedHighlightWhenMouseOver();
    bool DoesNeedHighlightWhenMouseClick() { return DoesNeedHighlightWhenMouseOver(); }
    void OnMouseClickAboveShape(CPDWbPage* pPage, void*) override { ActOnMouseClick(pPage); }
    // The click's action; false when the click does nothing here.
    bool ActOnMouseClick(CPDWbPage* pPage);
    void OnMouseMoveAboveShape(CPDWbPage* pPage, void* pView);
    void Highlight() override { m_bHighlight = 1; }
    void Unhighlight() override { m_bHighlight = 0; }
    bool GetHighlightStatus() const { return m_bHighlight != 0; }

    // Visibility after animation.
    bool IsVisible() override;
    void Hide(CPDWbPage* pPage) override;
    void UnHide(CPDWbPage* pPage) override;
    void Dim(CPDWbPage* pPage) override;
    void UnDim(CPDWbPage* pPage) override;
    bool IsHidden();
    bool IsDimed();

    // Rectangles.
    void SetDisplayBoundRect();
    // The whole group's rectangle, or under animation the part that moves.
    PDRect GetDisplayBoundRect(uint8_t bAnimated) override;

    // Steps, counted and played by the animation base.
    bool IsAnimating() override { return CPDShapeGroupAnimation::IsAnimating(); }
    bool IsAnimatingOver() override { return CPDShapeGroupAnimation::IsAnimatingOver(); }
    uint32_t GetAnimatingSteps() override { return CPDShapeGroupAnimation::GetAnimatingSteps(); }
    uint32_t GetCurAnimatingStep() override { return m_dwCurrentAnimatingStep; }
    uint32_t GetAnimatingChildSteps() override { return CPDShapeGroupAnimation::GetAnimatingChildSteps(); }
    uint32_t GetCurrentAnimatingChildStep() override { return m_dwCurrentAnimatingChildStep; }
    void GotoAnimatingStepN(uint32_t nStep) override { CPDShapeGroupAnimation::GotoAnimatingStepN(nStep); }
    void GotoBeforeLastStepAnimating(CPDWbPage* pPage) override
    {
        CPDShapeGroupAnimation::GotoBeforeLastStepAnimating(pPage);
    }
    bool BackOneStep(CPDWbPage* pPage) override { return CPDShapeGroupAnimation::BackOneStep(pPage); }
    void ResetAnimating(CPDWbPage* pPage) override { CPDShapeGroupAnimation::ResetAnimating(pPage); }
    void Animating(PDGraphicContext* pGC, CPDWbPage* pPage, void* pView) override
    {
        CPDShapeGroupAnimation::Animating(pGC, pPage, pView);
    }
    // Where a step stands, as the animation engine sets it while it plays
    // frames outside Animating.
    void SetAnimating(uint8_t b) { m_bInAnimating = b; }
    void SetAnimatingOver(uint8_t b) { m_bIsAnimatingOver = b; }
    void SetCurrentAnimatingStep(uint32_t n, uint32_t nChild)
    {
        m_dwCurrentAnimatingStep = n;
        m_dwCurrentAnimatingChildStep = nChild;
    }
    CPDTextBox* GetAnimatingTextBox();
    void SaveProperties();
    void ResaveProperties()
    {
        m_bIsPropertiesSaved = 0;
        SaveProperties();
    }
    void RestoreProperties();
    // The reference frame of the animated group before and during its
    // animation, and its centre (position plus half the size).
    PDPoint GetOrgRefPosition() const;
    PDPoint GetCurRefPosition() const { return m_struPDShapeGroup.ShapeGroupPosition; }
    PDSize GetOrgRefSize() const;
    PDSize GetCurRefSize() const { return m_struPDShapeGroup.ShapeGroupSize; }
    int16_t GetOrgRefRotation() const;
    int16_t GetCurRefRotation() const { return m_struPDShapeGroup.Rotation; }
    PDPoint GetOrgAnimCenter() const;
    PDPoint GetCurAnimCenter() const;

    // Greys every item's shape and the texts of its text box, or restores
    // them (bRestore set).
    void OnGrayScale(uint8_t bRestore);

    uint8_t m_bVisibleForZP = 1;
    uint8_t m_bXPVisibleForZP = 1;

private:
    void WriteCore(CPDArchive& ar);
    bool ReadCore(CPDArchive& ar, CPDWbPage* pPage);
    // Items of the 8-byte form, read as one block; false when the archive
    // does not hold them.
    bool ReadItems(CPDArchive& ar, DWORD nCount, CPDWbPage* pPage);
    void ResolveItem(int32_t x, int32_t y, uint32_t nID, CPDWbPage* pPage);
    CPDShape* FirstShape() const;
    // Calls f(shape, its text box or null) for every item's shape.
    template <typename F>
    void ForEachShape(CPDWbPage* pPage, F&& f);
    // Whether f holds for every item's shape (a group without items: true).
    template <typename F>
    bool AllShapes(F&& f);

    // The animation base's facts about this group.
    bool FirstItemHasShape() override { return FirstShape() != nullptr; }
    bool FirstShapeHasTextBox() override;
    bool FirstShapeIsVisibleFrame() override;
    uint32_t TextBoxAnimatingSteps(const tagPDTextAnimation& anim) override;
    uint32_t TextBoxAnimatingChildSteps(uint32_t nCurrentStep, const tagPDTextAnimation& anim) override;
    int TextBoxBuildAnimInfo() override;
    int TextBoxClearAnimInfo() override;
    void SaveAllProperties() override;
    void OnStepBegins(CPDWbPage* pPage, void* pView) override;
    void AnimateChildStep(uint16_t nEntryEffect, PDGraphicContext* pGC, CPDWbPage* pPage, void* pView) override;
    void UnDimGroup(CPDWbPage* pPage) override { UnDim(pPage); }
    void UnHideGroup(CPDWbPage* pPage) override { UnHide(pPage); }

    uint8_t m_bIsHidden = 0;
    uint8_t m_bHighlight = 0;
    // Whether the record read carried the further-item count, and its value.
    uint8_t m_bMoreCountRead = 0;
    int32_t m_nMoreCountRead = 0;
    // The type byte of an early body as read, -1 when none was read.
    int16_t m_nEarlyBodyType = -1;
    std::vector<PDShapeItem*> m_aShapeItems;
    PDShapeGroup m_struPDShapeGroup;
    CPDActionSettings* m_pActionSettings = nullptr;
    CPDAnimationSettings* m_pAnimationSettings = nullptr;
    CPDTags* m_pTags = nullptr;
    uint8_t m_nStatus = 0;
    float m_fOpacity = 1.0f;
    PDPoint m_struOrgPosition = {};
    PDSize m_struOrgSize = {};
    int16_t m_nOrgRotation = 0;
    uint8_t m_bIsPropertiesSaved = 0;
};

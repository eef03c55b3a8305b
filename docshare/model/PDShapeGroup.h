// Shape groups (class code 80): shapes placed at positions on the page with
// their action and animation settings, tags and quick-start controls, the
// group's animation progress and highlight, the answers the page needs for
// mouse events, visibility and redraw rectangles, and the group record in
// the early and current layouts (items beyond 255 follow the current one).
#pragma once

#include "docshare/model/PDObject.h"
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

class CPDShapeGroup : public CPDIDObject, public CPDTagsContainer {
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
    void Draw(PDGraphicContext* pGC, uint8_t bForceShow, CPDWbPage* pPage);

    // Items.
    uint16_t GetShapeItemCount() const { return static_cast<uint16_t>(m_aShapeItems.size()); }
    size_t GetItemCount() const { return m_aShapeItems.size(); }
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
    uint16_t GetZOrder() const { return m_struPDShapeGroup.nZOrderPosition; }
    void GetNormalBoundRect(PDRect* pRect) const;

    // Settings.
    bool HasActionSettins() const { return m_struPDShapeGroup.ActionSettings != PD_NO_OBJECT; }
    bool HasAnimationSettings() const { return m_struPDShapeGroup.AnimationSettings != PD_NO_OBJECT; }
    CPDActionSettings* GetPDActionSettings();
    CPDAnimationSettings* GetPDAnimationSettings(CPDWbPage* pPage);
    uint16_t GetAnimatingEntryEffect();
    uint32_t GetAnimationOrder();
    uint32_t GetPDTextAnimation();
    bool IsAnimationTriggedByTimer();
    bool TimerTrigAnimation(uint32_t dwLastAnimatingTime, uint32_t dwCurrentTime);
    void OverrideTimerTigger() { m_bOverrideTimerTrigger = 1; }
    void RestoreTimerTrigger() { m_bOverrideTimerTrigger = 0; }
    bool IsTimerTriggerOverrided() const { return m_bOverrideTimerTrigger != 0; }
    void DisableAnimating();

    // Tags.
    CPDTags* GetTags();
    bool ZpGetProperty(const wchar_t* lpName, PDZpOption eOption, void** pValue);
    bool ZpSetProperty(const wchar_t* lpName, PDZpOption eOption, void* pValue);
    void SetTagName(const wchar_t*, const wchar_t*, CPDDocument*) {}
    bool Notify(unsigned long nNfc, unsigned long nCtrlID, LPARAM lParam1, LPARAM lParam2) override;

    // Mouse.
    bool DoesNeedMouseClick();
    bool DoesNeedMouseMove();
    bool DoesNeedHighlightWhenMouseOver();
    bool DoesNeedHighlightWhenMouseClick() { return DoesNeedHighlightWhenMouseOver(); }
    bool OnMouseClickAboveShape(CPDWbPage* pPage, void* pView);
    void OnMouseMoveAboveShape(CPDWbPage* pPage, void* pView);
    void Highlight() { m_bHighlight = 1; }
    void Unhighlight() { m_bHighlight = 0; }
    bool GetHighlightStatus() const { return m_bHighlight != 0; }

    // Visibility after animation.
    bool IsVisible();
    void Hide(CPDWbPage* pPage);
    void UnHide(CPDWbPage* pPage);
    void Dim();
    void UnDim(CPDWbPage* pPage);
    bool IsHidden();
    bool IsDimed();

    // Rectangles.
    void SetDisplayBoundRect();
    void GetDisplayBoundRect(PDRect* pRect, uint8_t bWhole);

    // Animation state the shapes and the page read (the stepping belongs to
    // the page's animation).
    bool IsAnimating() const { return m_bInAnimating != 0; }
    bool IsAnimatingOver() const { return m_bIsAnimatingOver != 0; }
    void SetAnimating(uint8_t b) { m_bInAnimating = b; }
    void SetAnimatingOver(uint8_t b) { m_bIsAnimatingOver = b; }
    uint32_t GetCurrentAnimatingStep() const { return m_dwCurrentAnimatingStep; }
    uint32_t GetCurrentAnimatingChildStep() const { return m_dwCurrentAnimatingChildStep; }
    void SetCurrentAnimatingStep(uint32_t n, uint32_t nChild)
    {
        m_dwCurrentAnimatingStep = n;
        m_dwCurrentAnimatingChildStep = nChild;
    }
    bool IsPureTextBoxAnimation();
    bool HasTextBoxAnimation();
    bool DoesntAnimateAttachedShape();
    CPDTextBox* GetAnimatingTextBox();
    uint32_t GetAnimatingSteps();
    uint8_t GetDrawFlag();
    void SaveProperties();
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
    tagPDTextAnimation TextAnimation();

    uint8_t m_bInAnimating = 0;
    uint8_t m_bIsAnimatingOver = 0;
    uint8_t m_bIsHidden = 0;
    uint8_t m_bIsDimed = 0;
    uint32_t m_dwAnimatingSteps = 0;
    uint32_t m_dwTextBoxAnimatingSteps = 0;
    uint32_t m_dwAnimatingChildSteps = 0;
    uint32_t m_dwCurrentAnimatingStep = 0;
    uint32_t m_dwCurrentAnimatingChildStep = 0;
    uint8_t m_bOverrideTimerTrigger = 0;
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

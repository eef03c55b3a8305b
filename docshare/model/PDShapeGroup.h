// Shape groups (class code 80): shapes placed at positions on the page with
// their action and animation settings, tags and quick-start controls, the
// group's animation progress and highlight, the answers the page needs for
// mouse events, visibility and redraw rectangles, and the group record in
// the early and current layouts (items beyond 255 follow the current one).
#pragma once

#include "docshare/model/PDAnimDrawing.h"
#include "docshare/model/PDAnimSelect.h"
#include "docshare/model/PDAnimTarget.h"
#include "docshare/object/PDObject.h"
#include "docshare/model/PDPageShapeGroup.h"
#include "docshare/model/PDShapeGroupAnimation.h"
#include "docshare/model/PDTags.h"

#include <functional>
#include <vector>

class CPDShape;
class CPDShapeGroup;
class CPDActionSettings;
class CPDAnimationSettings;
class IPDInteractiveSequence;
class CPDTextBox;
struct tagPDTextAnimation;
class CPDDocument;
class CPDWbPage;

enum SliderType : uint16_t {
    Slider_None = 0,
    Slider_Shape = 1,
    Slider_Master = 2,
    Slider_TitleMaster = 3,
    Slider_BK = 4,
    Slider_Notes = 5,
};

// Flag bits of the group record.
// The group carries a transparency fill.
constexpr uint8_t PD_GROUP_FLAG_TRANSPARENCY_FILL = 0x20;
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
// group interface; its steps are counted and played by the animation base,
// and the animation engine drives it through the target interface.
class CPDShapeGroup : public CPDIDObject,
                      public CPDTagsContainer,
                      public IPDPageShapeGroup,
                      public CPDShapeGroupAnimation,
                      public IPDAnimTarget,
                      public IPDAnimDrawing,
                      protected CPDAnimPartState {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    using CPDIDObject::Draw;
    CPDShapeGroup();
    ~CPDShapeGroup() override;

    // Which parts a target reaches: the shapes for a null target, -1 and
    // -2; the text for every target but -2 and -4.
    static bool IsAnimShape(const PDAnimObject* pAnimObject);
    static bool IsAnimText(const PDAnimObject* pAnimObject);
    // For the static drawing of a page: whether no target of the list
    // claims the shapes (-1, -2) or the text (-1, -3). Null entries are
    // skipped.
    static bool IsAnimShape(const std::vector<PDAnimObject*>& aExcludeAnimObjects);
    static bool IsAnimText(const std::vector<PDAnimObject*>& aExcludeAnimObjects);

    // The page services of every group (null: none).
    static void SetPageActions(IPDShapeGroupPage* pActions);

    DWORD GetSerializeSize() override { return 12 * static_cast<DWORD>(m_struPDShapeGroup.nShapeNum) + 64; }
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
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
    uint8_t GetShapeNum() const override { return m_struPDShapeGroup.nShapeNum; }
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
    uint32_t GetAnimationSeedID() override { return GetObjectID(); }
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
    bool OnMouseClickAboveShape(CPDWbPage* pPage, void*) override { return ActOnMouseClick(pPage); }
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
    void Dim() override;
    void UnDim(CPDWbPage* pPage) override;
    bool IsHidden();
    bool IsDimed();

    // Rectangles.
    void SetDisplayBoundRect();
    // The whole group's rectangle, or under animation the part that moves.
    PDRect GetDisplayBoundRect(uint8_t bWhole) override;
    // As above into *pRect, which is left as it is where there is nothing to
    // answer (no first shape, or no animated text box).
    void GetDisplayBoundRect(PDRect* pRect, uint8_t bWhole);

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
    // The group's, then every shape's and every text box's.
    void SaveAllProperties() override;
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
    // The rotation saved at the first asking.
    int16_t GetOrgRotation()
    {
        SaveProperties();
        return m_nOrgRotation;
    }
    int16_t GetCurRefRotation() const { return m_struPDShapeGroup.Rotation; }
    // The centre of the shapes' original union (turned with an originally
    // turned group), cached at the first request; the current one moves
    // with the reference frame.
    PDPoint GetOrgAnimCenter();
    PDPoint GetCurAnimCenter();

    // Greys every item's shape and the texts of its text box, or restores
    // them (bRestore set).
    void OnGrayScale(uint8_t bRestore);

    // The animation target interface. A whole-group target keeps status,
    // opacity, skew, mask and key colour on the group; a shapes-only target
    // reaches the first shape, a text target the first shape's text box.
    void SetVisibility(uint8_t bVisible, PDAnimObject* pAnimObject) override;
    // Whether every part the target reaches is visible (1 when none is).
    uint8_t GetVisibility(PDAnimObject* pAnimObject) override;
    // Whether anything of the group shows: a visible shape that draws more
    // than an empty text frame, or whose text box shows text.
    uint8_t GetVisibleForXP();
    // The interactive sequence of the page's timeline that a click on this
    // group starts; null without page, timeline or such a sequence.
    IPDInteractiveSequence* IsInteractiveSequenceTrigger(CPDWbPage* pPage) const;
    bool HasTransparencyFill() const override { return (m_struPDShapeGroup.Flag & PD_GROUP_FLAG_TRANSPARENCY_FILL) != 0; }
    void SetTransparencyFlag(uint8_t bHas)
    {
        m_struPDShapeGroup.Flag = static_cast<uint8_t>(bHas ? m_struPDShapeGroup.Flag | PD_GROUP_FLAG_TRANSPARENCY_FILL
                                                            : m_struPDShapeGroup.Flag & ~PD_GROUP_FLAG_TRANSPARENCY_FILL);
    }
    void SetAnimStatus(uint8_t nAnimStatus, uint8_t bTrue, PDAnimObject* pAnimObject) override;
    uint8_t GetAnimStatus(uint8_t nAnimStatus, PDAnimObject* pAnimObject) override;
    uint8_t GetAnimStatus(PDAnimObject* pAnimObject);
    void ResetOpacity(float fOpacity, PDAnimObject* pAnimObject) override;
    float GetOpacity(PDAnimObject* pAnimObject) override;
    void ResetSkew(int16_t nSkewX, int16_t nSkewY, PDAnimObject* pAnimObject) override;
    // The reached part's two skew values, or null.
    int16_t* GetSkew(PDAnimObject* pAnimObject) override;
    void InitializeDrawingMask(PDGraphicContext* pGC, uint8_t bReveal, PDAnimObject* pAnimObject) override;
    void UninitializeDrawingMask(PDAnimObject* pAnimObject) override;
    void SetDrawingMask(PDDrawingMask& struDrawingMask, PDAnimObject* pAnimObject) override;
    PDDrawingMask GetDrawingMask(PDAnimObject* pAnimObject) override;
    PDColor GetTransparencyColor(PDGraphicContext* pGC, PDAnimObject* pAnimObject);

    // Placement. The setters are absolute (a second call replaces the
    // first): the reference frame becomes the original one moved, scaled or
    // turned, and the group and its shapes are placed from it.
    void Offset(long nXOffset, long nYOffset, PDAnimObject* pAnimObject);
    void ResetPosition(int32_t nNewXPos, int32_t nNewYPos, PDAnimObject* pAnimObject) override;
    void Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject);
    // A zero original side counts as 1.
    void ResetSize(int32_t nNewWidth, int32_t nNewHeight, PDAnimObject* pAnimObject) override;
    void Rotate(int32_t nRotatedDegree, PDAnimObject* pAnimObject);
    void ResetRotation(int16_t nNewDegree, PDAnimObject* pAnimObject) override { Rotate(nNewDegree, pAnimObject); }
    // The record from the reference frame: scaled about the frame's centre
    // and turned about the animation centre.
    void AdjustLocation(PDAnimObject* pAnimObject);
    // Whole group: the group's saved and reference values; a shapes target:
    // the first shape's; otherwise zero.
    PDPoint GetOrgPosition(PDAnimObject* pAnimObject);
    PDSize GetOrgSize(PDAnimObject* pAnimObject) override;
    PDPoint GetOrgRefPosition(PDAnimObject* pAnimObject) override;
    PDPoint GetCurRefPosition(PDAnimObject* pAnimObject) override;
    PDSize GetOrgRefSize(PDAnimObject* pAnimObject) override;
    PDSize GetCurRefSize(PDAnimObject* pAnimObject) override;
    int16_t GetOrgRefRotation(PDAnimObject* pAnimObject) override;
    int16_t GetCurRefRotation(PDAnimObject* pAnimObject) override;
    PDRect GetOrgBoundRectXP();
    PDRect GetCurBoundRectXP();

    // The shapes' colour lists one after another (PDAllocMem, the caller
    // frees it), and written back in the same order; with 0x400 a group of
    // more than one shape gives and takes nothing.
    PDColor* GetCurColor(uint32_t& nColorCount, uint16_t nGetFor, PDAnimObject* pAnimObject) override;
    void ResetColor(const PDColor* pNewColor, uint32_t nColorCount, uint16_t nChangeFor, PDAnimObject* pAnimObject) override;

    // Every shape's fill or line transparency; the first shape's answers.
    void ResetTransparency(uint8_t nTransparency, uint8_t nChangeFor, PDAnimObject* pAnimObject) override;

    // ---- faces and shadow of a group of one shape, for the shapes targets
    void FaceOff(uint8_t nAttribute, uint8_t bOn, PDAnimObject* pAnimObject) override;
    uint8_t GetFace(uint8_t nAttribute, PDAnimObject* pAnimObject) override;
    PDShadowFormat GetCurShadowFormat(PDAnimObject* pAnimObject) override;
    void ResetShadowFormat(const PDShadowFormat& struShadow, uint8_t nChangeType, PDAnimObject* pAnimObject) override;
    // Picture attributes of a group of one picture.
    void ResetPictureAtrr(uint32_t nValue, uint8_t nChangeFor, PDAnimObject* pAnimObject) override;
    void ResetPictureContrast(float fValue, PDAnimObject* pAnimObject) override;
    uint32_t GetCurPictureAtrr(uint8_t nGetFor, PDAnimObject* pAnimObject) override;

    // ---- the text of a group of one shape: unit splitting and numbering
    // over the first shape's text box (nothing, zero or -1 for a group of
    // several shapes or without a text box)
    void InitializeTextXP(int32_t nParagraph, uint8_t nTextUnitEffect) override;
    uint32_t GetParagraphCountXP();
    uint32_t GetWordCountXP();
    uint32_t GetWordCountAtParagraphXP(int32_t nParagraph);
    uint32_t GetCharacterCountXP();
    uint32_t GetCharacterCountAtParagraphXP(int32_t nParagraph);
    int32_t GetParagraphIndexByWordIndex(int32_t& nWord) override;
    int32_t GetParagraphIndexByCharIndex(int32_t& nIndex) override;
    void GetCharIndexInParagraphByCharIndex(int32_t& nIndex) override;
    void GetCharIndicesByWordIndex(int32_t nWord, int32_t& nFrom, int32_t& nTo) override;
    void GetCharIndicesByWordIndexInParagraph(int32_t nParagraph, int32_t nWord, int32_t& nFrom,
                                              int32_t& nTo) override;
    bool HasAnyTextBox();
    // The same counts under the engine's names.
    bool HasTextBox() override { return HasAnyTextBox(); }
    DWORD GetParagraphCount() { return GetParagraphCountXP(); }
    DWORD GetWordCount() override { return GetWordCountXP(); }
    DWORD GetCharacterCount() override { return GetCharacterCountXP(); }
    DWORD GetWordCountAtParagraph(int32_t nParagraph) override { return GetWordCountAtParagraphXP(nParagraph); }
    DWORD GetCharacterCountAtParagraph(int32_t nParagraph) override
    {
        return GetCharacterCountAtParagraphXP(nParagraph);
    }
    // Font changes of the first shape's text (setters only in a group of
    // one shape); lists are PDAllocMem, freed by the caller.
    uint32_t* GetFontName(uint32_t& nFontCount, uint8_t bForBulletOnly, PDAnimObject* pAnimObject) override;
    void ResetFontName(const uint32_t* pFontName, uint32_t nFontCount, uint8_t bForBulletOnly,
                       PDAnimObject* pAnimObject) override;
    uint16_t* GetFontWeight(uint32_t& nWeightCount, PDAnimObject* pAnimObject) override;
    void ResetFontWeight(const uint16_t* pWeight, uint32_t nWeightCount, PDAnimObject* pAnimObject) override;
    uint8_t GetFontStyle(uint8_t nStyles, PDAnimObject* pAnimObject) override;
    void ResetFontStyle(uint8_t nValue, uint8_t nStyles, PDAnimObject* pAnimObject) override;
    void ResetFontSize(float fXFactor, float fYFactor, PDAnimObject* pAnimObject) override;
    tagPDBulletFormat GetCurBulletFormat(uint8_t nGetFor, PDAnimObject* pAnimObject) override;
    void ResetBulletFormat(const tagPDBulletFormat& struBullet, uint8_t nChange, PDAnimObject* pAnimObject) override;
    // The size of a text target is its reference size.
    PDSize GetFontSize(PDAnimObject* pAnimObject) override { return GetCurRefSize(pAnimObject); }
    PDSize GetOrgFontSize(PDAnimObject* pAnimObject) override { return GetOrgRefSize(pAnimObject); }
    uint8_t GetCurTransparency(uint8_t nGetFor, PDAnimObject* pAnimObject) override;

    // Drawing rectangles, twips: the union over the shapes, a shape whose
    // rectangle is all zero starting the union afresh.
    PDRect GetOrgDrawingRectXP();
    PDRect GetCurDrawingRectXP(uint8_t bWithSkew) override;
    PDRect GetCurDrawingRectXP(PDAnimObject* pAnimObject, uint8_t bWithSkew) override;
    PDRect GetCurDrawingRectWithOrgRotation();
    PDRect GetCurDrawingRectWithOrgRotation(PDAnimObject* pAnimObject);

    // Drawing for the frames of a slide animation (IPDAnimDrawing): the
    // target's parts as they are now; with bForceShow the whole group
    // shown, otherwise through the target's skew, opacity or mask (the
    // first status bit it has) unless bCrudeShow; the parts that neither the
    // target nor the list animates (paragraphs and text units through the
    // text box's own forms).
    void DrawXP(PDGraphicContext* pGC, uint8_t bForceShow, uint8_t bCrudeShow, PDAnimObject* pAnimObject,
                CPDWbPage* pPage) override;
    void DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage);
    void DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject,
                const std::vector<PDAnimObject*>& aAnimObjects, CPDWbPage* pPage) override;
    // The compositing steps over the background saved under the target: the
    // background back where the mask is clear (zoomed to the target when
    // its size differs by more than 2 pixels), the drawing blended by the
    // opacity, and the skewed bound (1 pixel wider and taller) filled with
    // the key colour under the drawing. The target draws without a page
    // (its formats from the document's current page). The skew itself is
    // not drawn: the engine's SkewBitmapX has no pixels of its own.
    void Mask(PDGraphicContext* pGC, PDAnimObject* pAnimObject);
    void Opacity(PDGraphicContext* pGC, PDAnimObject* pAnimObject);
    void Skew(PDGraphicContext* pGC, PDAnimObject* pAnimObject);

    // Whether the group shows of its own (quick-start visibility) and
    // whether the animation shows it.
    uint8_t GetVisibleForZP() override { return m_bVisibleForZP; }
    void SetXPVisibleForZP(uint8_t bVisible) override { m_bXPVisibleForZP = bVisible; }
    uint8_t m_bVisibleForZP = 1;
    uint8_t m_bXPVisibleForZP = 1;

private:
    void WriteCore(CPDArchive& ar, bool bEarly);
    bool ReadCore(CPDArchive& ar, CPDWbPage* pPage);
    // Items of the 8-byte form, read as one block; false when the archive
    // does not hold them.
    bool ReadItems(CPDArchive& ar, DWORD nCount, CPDWbPage* pPage);
    void ResolveItem(int32_t x, int32_t y, uint32_t nID, CPDWbPage* pPage);
    CPDShape* FirstShape() const;
    // The first shape when the target names the shapes but not the whole
    // group; null otherwise.
    CPDShape* TargetShape(const PDAnimObject* pAnimObject) const;
    // A group of no size draws nothing unless the target is its text.
    bool HasNothingToDrawXP(PDAnimObject* pAnimObject) const;
    // Every item's shape without its text when bShapes, and its text box
    // through drawText when given.
    // In a presentation a shape that clips to its frame and is not turned
    // draws clipped to its live box. With bTargetWhenTurned the shape gets
    // the target only when it draws clipped or turned.
    void DrawItemsXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, bool bShapes,
                     const std::function<void(CPDTextBox&)>& drawText, CPDWbPage* pPage,
                     bool bTargetWhenTurned = false);
    // The first shape's text box for a target that selects text but not
    // the whole group.
    CPDTextBox* TargetTextBox(const PDAnimObject* pAnimObject) const;
    // The first shape's text box when the group record counts one shape
    // (bAtMostOne: at most one).
    CPDTextBox* SingleTextBox(bool bAtMostOne) const;
    // The first shape of a group of one shape, for a target that selects
    // the shapes.
    CPDShape* SingleShape(const PDAnimObject* pAnimObject) const;
    template <typename FShape, typename FText>
    void FanOut(const PDAnimObject* pAnimObject, FShape&& fShape, FText&& fText);
    template <typename T, typename F, typename FText>
    T SavedQuery(const PDAnimObject* pAnimObject, const T& whole, F&& fromShape, FText&& fromText);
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
    PDPoint m_struOrgPosition = {};
    PDSize m_struOrgSize = {};
    PDPoint m_struOrgCentroid = {};
    PDPoint m_struCurRefPosition = {};
    PDSize m_struCurRefSize = {};
    int16_t m_nOrgRotation = 0;
    int16_t m_nCurRefRotation = 0;
    uint8_t m_bIsPropertiesSaved = 0;
};

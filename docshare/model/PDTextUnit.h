// Text animation units: a paragraph animated word by word or letter by
// letter cuts its text runs into smaller runs and groups them into units,
// each of which an effect can move, recolour, fade or mask on its own. Also
// the state every text level (text box, paragraph, unit) keeps for
// animation, and how a target names a level.
#pragma once

#include "docshare/model/PDAnimPartState.h"
#include "docshare/object/PDObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPDParagraph;
class CPDShape;
class CPDText;
class CPDWbPage;
class CPDShapeGroup;
class CPDTextBox;
class IPDBullet;
struct tagPDBulletFormat;
struct tagPDAnimObject;
typedef tagPDAnimObject PDAnimObject;

// How an effect animates text: as one object, by letter or by word.
constexpr uint8_t PD_TEXT_UNIT_OBJECT = 0;
constexpr uint8_t PD_TEXT_UNIT_LETTER = 1;
constexpr uint8_t PD_TEXT_UNIT_WORD = 2;

// ---------------------------------------------------------------- splitting plan

// A run as the splitting sees it: its characters (null when the run has no
// string; the splitting then skips it), how many of them it reads, and
// whether the run reads right to left.
struct tagPDSplitItem {
    const uint32_t* pChars;
    uint32_t nCount;
    bool bRightToLeft;
};

// One piece to cut: characters nFrom to nTo (inclusive) of run nItem. With
// bNewUnit the piece opens a new unit; otherwise it joins the current one
// (at first the paragraph's first unit, which always exists).
struct tagPDTextCut {
    uint32_t nItem;
    uint32_t nFrom;
    uint32_t nTo;
    bool bNewUnit;
};

// Words end at a space inside a run; a word running on into the next run
// stays one unit, and a run of nothing but spaces ends the unit before it.
// Each word takes the spaces before it within its run.
std::vector<tagPDTextCut> PDPlanWordCuts(const std::vector<tagPDSplitItem>& aItems);
// One unit for each character that is not a space, holding the spaces walked
// over before it; right-to-left runs are walked from their end.
std::vector<tagPDTextCut> PDPlanLetterCuts(const std::vector<tagPDSplitItem>& aItems);
// The non-space character indexes of the first and last character of word
// nWord, counting words within each run (a word never runs on here). A word
// past the last gives the last word; without non-space text nFrom is 0 and
// nTo is left as it was.
void PDCharIndicesByWord(const std::vector<tagPDSplitItem>& aItems, int32_t nWord, int32_t& nFrom, int32_t& nTo);
// Non-space characters of the runs.
uint32_t PDNonSpaceCount(const std::vector<tagPDSplitItem>& aItems);

// ---------------------------------------------------------------- levels

// The state a text box, a paragraph and a unit keep for animation: status,
// key colour, mask, opacity and skew (CPDAnimPartState), and geometry: the
// original bounds and centre (computed on first use; (0, 0) counts as not
// computed), and the reference frame the behaviours set absolutely, saved
// from the shape group's original rectangle.
class CPDTextAnimLevel : public CPDAnimPartState {
public:
    // A paragraph owns its units as levels, so that the paragraph needs
    // nothing of the unit but this.
    virtual ~CPDTextAnimLevel();
    PDPoint m_struOrgPosition = {};
    PDSize m_struOrgSize = {};
    PDPoint m_struOrgCentroid = {};
    int16_t m_nOrgRotation = 0;
    PDPoint m_struOrgRefPosition = {};
    PDSize m_struOrgRefSize = {};
    int16_t m_nOrgRefRotation = 0;
    PDPoint m_struCurRefPosition = {};
    PDSize m_struCurRefSize = {};
    int16_t m_nCurRefRotation = 0;
    uint8_t m_bIsPropertiesSaved = 0;

    // Takes the group's original rectangle as the reference frame, once;
    // nothing without a group.
    void SaveReference(CPDShapeGroup* pGroup);
    void OffsetReference(int32_t nXOffset, int32_t nYOffset);
    // Units round halves away from zero; paragraphs and text boxes add a
    // half and cut towards zero, negative values included.
    void ScaleReference(float fXFactor, float fYFactor, bool bRoundAway);
    void RotateReference(int32_t nRotatedDegree);
    // The centre of the original bounds, turned about the shape's centre by
    // the level's original rotation; cached.
    PDPoint OrgAnimCenter(PDPoint struPosition, PDSize struSize, CPDShape* pShape);
    PDPoint CurAnimCenter(PDPoint struOrgCenter) const;

    // ---- status, opacity, skew, mask and key colour of the level a target
    // names; a setter reaches nothing and a getter gives its default where
    // the named paragraph or unit is missing.
    // The part state a target names (a unit's own); null where it is missing.
    virtual CPDAnimPartState* TargetState(const PDAnimObject*) { return this; }
    void SetAnimStatus(uint8_t nAnimStatus, uint8_t bTrue, PDAnimObject* pAnimObject);
    uint8_t GetAnimStatus(uint8_t nAnimStatus, PDAnimObject* pAnimObject);
    uint8_t GetAnimStatus(PDAnimObject* pAnimObject) { return GetAnimStatus(0xFF, pAnimObject); }
    void ResetOpacity(float fOpacity, PDAnimObject* pAnimObject);
    float GetOpacity(PDAnimObject* pAnimObject);
    void ResetSkew(int16_t nSkewX, int16_t nSkewY, PDAnimObject* pAnimObject);
    int16_t* GetSkew(PDAnimObject* pAnimObject);
    void UninitializeDrawingMask(PDAnimObject* pAnimObject);
    void SetDrawingMask(PDDrawingMask& struDrawingMask, PDAnimObject* pAnimObject);
    PDDrawingMask GetDrawingMask(PDAnimObject* pAnimObject);
    PDColor GetTransparencyColor(PDGraphicContext* pGC, PDAnimObject* pAnimObject);

protected:
    // The record a missing part answers with: that of the nearest level
    // above it that exists.
    virtual PDDrawingMask MaskOfMissing(const PDAnimObject*) { return m_struDrawingMask; }
};

// The group and the shape a paragraph's text box belongs to (null when missing).
CPDShape* PDTextBoxShape(CPDTextBox* pTextBox);
CPDShapeGroup* PDTextBoxGroup(CPDTextBox* pTextBox);

// ---------------------------------------------------------------- unit

class CPDTextUnit : public CPDTextAnimLevel {
public:
    explicit CPDTextUnit(CPDParagraph* pParagraph);
    ~CPDTextUnit() override;
    CPDTextUnit(const CPDTextUnit&) = delete;
    CPDTextUnit& operator=(const CPDTextUnit&) = delete;

    CPDParagraph* GetParagraph() const { return m_pCPDParagraph; }
    IPDBullet* GetBullet() const { return m_pBullet; }
    void SetBullet(IPDBullet* pBullet) { m_pBullet = pBullet; }
    // Takes the cut run and marks it as the unit's.
    void AddText(std::unique_ptr<CPDText> pText);
    size_t GetTextCount() const { return m_aCPDText.size(); }
    CPDText* GetText(size_t i) const { return i < m_aCPDText.size() ? m_aCPDText[i].get() : nullptr; }

    // ---- geometry
    void SaveProperties();
    void RestoreProperties() {}
    PDPoint GetOrgPosition();
    PDSize GetOrgSize();
    int16_t GetOrgRotation();
    PDPoint GetOrgAnimCenter();
    PDPoint GetCurAnimCenter();
    PDPoint GetOrgRefPosition(PDAnimObject*);
    PDPoint GetCurRefPosition(PDAnimObject*);
    PDSize GetOrgRefSize(PDAnimObject*);
    PDSize GetCurRefSize(PDAnimObject*);
    int16_t GetOrgRefRotation(PDAnimObject*);
    int16_t GetCurRefRotation(PDAnimObject*);
    void Offset(long nXOffset, long nYOffset, PDAnimObject* pAnimObject);
    void Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject);
    void Rotate(int32_t nRotatedDegree, PDAnimObject* pAnimObject);
    void ResetFontSize(float fXFactor, float fYFactor, PDAnimObject* pAnimObject);
    // Font sizes are not read back: always a zero size.
    PDSize GetFontSize(PDAnimObject*) { return {}; }
    // Bullet formats are not animated.
    tagPDBulletFormat GetCurBulletFormat(uint8_t nGetFor, PDAnimObject* pAnimObject);
    void ResetBulletFormat(const tagPDBulletFormat&, uint8_t, PDAnimObject*) {}

    // ---- rectangles
    PDRect GetCurDrawingRectXP(PDAnimObject* pAnimObject, uint8_t bWithSkew);
    PDRect GetOrgDrawingRectXP(PDAnimObject* pAnimObject);
    PDRect GetCurDrawingRectWithOrgRotation(PDAnimObject* pAnimObject);

    // ---- appearance
    void SetVisibility(uint8_t bVisible, PDAnimObject* pAnimObject);
    uint8_t GetVisibility(PDAnimObject* pAnimObject);
    // Value lists as PDAllocMem lists the caller frees, null with a count
    // of 0 when empty; the Append forms add to a list being built.
    PDColor* GetCurColor(uint32_t& nCount, uint16_t nGetFor, PDAnimObject* pAnimObject);
    void AppendCurColor(std::vector<PDColor>& aColors, uint16_t nGetFor, PDAnimObject* pAnimObject);
    void ResetColor(const PDColor* pColors, uint32_t nCount, uint32_t& nUsed, uint16_t nChangeFor,
                    PDAnimObject* pAnimObject);
    // As ResetColor, told apart from the count whether each element uses
    // up its colour.
    void WriteColors(const PDColor* pColors, uint32_t nCount, bool bAdvance, uint32_t& nUsed, uint16_t nChangeFor,
                     PDAnimObject* pAnimObject);
    void OnGrayScale(uint8_t bRestore);
    // For the bullet alone: the bullet text's name when the unit has one,
    // else its first run's; of a list of several names it spends one on the
    // bullet.
    uint32_t* GetFontName(uint32_t& nCount, uint8_t bBulletOnly, PDAnimObject* pAnimObject);
    void AppendFontName(std::vector<uint32_t>& aNames, uint8_t bBulletOnly);
    void ResetFontName(const uint32_t* pNames, uint32_t nCount, uint32_t& nUsed, uint8_t bBulletOnly,
                       PDAnimObject* pAnimObject);
    uint16_t* GetFontWeight(uint32_t& nCount, PDAnimObject* pAnimObject);
    void AppendFontWeight(std::vector<uint16_t>& aWeights);
    void ResetFontWeight(const uint16_t* pWeights, uint32_t nCount, uint32_t& nUsed, PDAnimObject* pAnimObject);
    uint8_t GetFontStyle(uint8_t nStyles, PDAnimObject* pAnimObject);
    void ResetFontStyle(uint8_t nValue, uint8_t nStyles, PDAnimObject* pAnimObject);

    // ---- status, opacity, skew, mask, key colour (the unit's own)
    CPDAnimPartState& State() { return *this; }
    void InitializeDrawingMask(PDGraphicContext* pGC, uint8_t bReveal, PDAnimObject* pAnimObject);
    // Its bullet, then its cut runs.
    void DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage);

private:
    CPDParagraph* m_pCPDParagraph;
    // A bullet text item the unit may carry beside its runs; the splitting
    // never sets it and the unit does not own it.
    CPDText* m_pBulletText = nullptr;
    std::vector<std::unique_ptr<CPDText>> m_aCPDText;
    IPDBullet* m_pBullet = nullptr;  // the paragraph's; not owned
};

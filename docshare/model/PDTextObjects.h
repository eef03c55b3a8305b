// The text box and the paragraph as the document model makes them (the
// object factory's types 90 and 92): the records of the formats with what
// the model adds over its runs, shapes, groups and drawing engine: the word
// and letter units a paragraph is cut into, word and character numbering
// across a text box, the operations of an animation target for all of the
// text, one paragraph or one unit, and drawing while the page animates.
#pragma once

#include "docshare/format/text/PDTextObjects.h"
#include "docshare/model/PDTextUnit.h"
#include "docshare/object/PDArray.h"

#include <cstddef>
#include <memory>
#include <vector>

class CPDShape;
class CPDText;
class CPDTextBox;
class CPDWbPage;

// A paragraph under animation: its word or letter units cut from its runs,
// its bullet object, and the target operations for the whole paragraph or
// one of its units. Only the object factory makes paragraphs for a page, so
// every paragraph a text box or a run is bound to is one of these.
class CPDParagraph : public CPDParagraphRecord, public CPDTextAnimLevel {
public:
    // The text box the paragraph is bound to, the model's.
    CPDTextBox* GetTextBox() const;

    // ---- animation units
    // Build the unit list; only while it is empty. Without runs the
    // paragraph has one empty unit.
    void SplitTextByWord() override;
    void SplitTextByCharacter();
    // Splits by the mode unless there are units: the first split decides
    // whether the units are words or letters.
    void InitializeTextXP(uint8_t nMode);
    void UninitializeTextXP();
    // The units, split by the mode first when there are none.
    DWORD GetAnimUnitCount(uint8_t nMode);
    size_t GetTextUnitCount() const { return m_aCPDTextUnit.size(); }
    CPDTextUnit* GetTextUnit(int32_t nIndex) const;
    // Whether a target concerns the whole paragraph (no target, or no
    // character range) rather than one of its units.
    static bool IsAnimAllText(const PDAnimObject* pAnimObject);
    static bool IsAnimOneTextUnit(const PDAnimObject* pAnimObject) { return !IsAnimAllText(pAnimObject); }
    // The unit a target names; null for the whole paragraph or an index
    // outside the units.
    CPDTextUnit* TargetUnit(const PDAnimObject* pAnimObject) const;
    void GetCharIndicesByWordIndex(int32_t nWord, int32_t& nFrom, int32_t& nTo);
    // A copy of the cut runs once split, else of the paragraph's own runs,
    // as CPDText pointers in a storage of exactly their count: what walks it
    // is not disturbed by a split or a rebinding on the way. Empty when there
    // is no memory for the copy.
    CPDPtrArray GetTextArray() const;
    // The run texts that are the document's runs, as bound.
    const std::vector<CPDText*>& OwnRuns() const { return m_aOwnRuns; }
    // A text bullet (types 1 and 2) over the bullet text or a picture bullet
    // (type 3) over the picture the format names on the page (else on the
    // document's current page); null otherwise.
    std::unique_ptr<IPDBullet> CreateBullet(int32_t nType, CPDWbPage* pPage);
    std::unique_ptr<IPDBullet> CreateBullet(int32_t nType, IPDPageContext* pPage) override;

    // ---- the paragraph as an animation target: for the whole paragraph
    // its own state, passed to its bullet and runs where it moves or
    // changes them; otherwise the named unit's.
    void SaveProperties();
    void RestoreProperties() {}
    PDPoint GetOrgPosition(CPDWbPage* pPage);
    PDSize GetOrgSize();
    PDPoint GetOrgPosition(PDAnimObject* pAnimObject);
    PDSize GetOrgSize(PDAnimObject* pAnimObject);
    PDPoint GetOrgAnimCenter();
    PDPoint GetCurAnimCenter();
    PDPoint GetOrgRefPosition(PDAnimObject* pAnimObject);
    PDPoint GetCurRefPosition(PDAnimObject* pAnimObject);
    PDSize GetOrgRefSize(PDAnimObject* pAnimObject);
    PDSize GetCurRefSize(PDAnimObject* pAnimObject);
    int16_t GetOrgRefRotation(PDAnimObject* pAnimObject);
    int16_t GetCurRefRotation(PDAnimObject* pAnimObject);
    void Offset(long nXOffset, long nYOffset, PDAnimObject* pAnimObject);
    void Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject);
    void Rotate(int32_t nRotatedDegree, PDAnimObject* pAnimObject);
    void ResetFontSize(float fXFactor, float fYFactor, PDAnimObject* pAnimObject);
    // Font sizes are not read back: always a zero size.
    PDSize16 GetFontSize(PDAnimObject*) { return {}; }
    tagPDBulletFormat GetCurBulletFormat(uint8_t, PDAnimObject*) { return {}; }
    void ResetBulletFormat(const tagPDBulletFormat&, uint8_t, PDAnimObject*) {}

    PDRect GetCurDrawingRectXP(PDAnimObject* pAnimObject, uint8_t bWithSkew);
    PDRect GetOrgDrawingRectXP(PDAnimObject* pAnimObject);
    PDRect GetCurDrawingRectWithOrgRotation(PDAnimObject* pAnimObject);

    void SetVisibility(uint8_t bVisible, PDAnimObject* pAnimObject);
    uint8_t GetVisibility(PDAnimObject* pAnimObject);
    uint8_t GetVisibleForXP();
    // The part state of the level a target names (the paragraph's own for
    // the whole paragraph); null for a unit outside the units.
    CPDAnimPartState* TargetState(const PDAnimObject* pAnimObject) override;
    void InitializeDrawingMask(PDGraphicContext* pGC, uint8_t bReveal, PDAnimObject* pAnimObject);

    // Null with the count untouched when the named part is missing.
    PDColor* GetCurColor(uint32_t& nCount, uint16_t nGetFor, PDAnimObject* pAnimObject);
    void AppendCurColor(std::vector<PDColor>& aColors, uint16_t nGetFor, PDAnimObject* pAnimObject);
    void ResetColor(const PDColor* pColors, uint32_t nCount, uint32_t& nUsed, uint16_t nChangeFor,
                    PDAnimObject* pAnimObject);
    // The Write forms are told apart from the count whether each element
    // uses up its value: the rest of a longer list goes on advancing when
    // one value is left.
    void WriteColors(const PDColor* pColors, uint32_t nCount, bool bAdvance, uint32_t& nUsed, uint16_t nChangeFor,
                     PDAnimObject* pAnimObject);
    void OnGrayScale(uint8_t bRestore);
    uint32_t* GetFontName(uint32_t& nCount, uint8_t bBulletOnly, PDAnimObject* pAnimObject);
    void AppendFontName(std::vector<uint32_t>& aNames, uint8_t bBulletOnly, PDAnimObject* pAnimObject);
    void ResetFontName(const uint32_t* pNames, uint32_t nCount, uint32_t& nUsed, uint8_t bBulletOnly,
                       PDAnimObject* pAnimObject);
    void WriteFontNames(const uint32_t* pNames, uint32_t nCount, bool bAdvance, uint32_t& nUsed,
                        uint8_t bBulletOnly, PDAnimObject* pAnimObject);
    uint16_t* GetFontWeight(uint32_t& nCount, PDAnimObject* pAnimObject);
    void AppendFontWeight(std::vector<uint16_t>& aWeights, PDAnimObject* pAnimObject);
    void ResetFontWeight(const uint16_t* pWeights, uint32_t nCount, uint32_t& nUsed, PDAnimObject* pAnimObject);
    void WriteFontWeights(const uint16_t* pWeights, uint32_t nCount, bool bAdvance, uint32_t& nUsed,
                          PDAnimObject* pAnimObject);
    uint8_t GetFontStyle(uint8_t nStyles, PDAnimObject* pAnimObject);
    void ResetFontStyle(uint8_t nValue, uint8_t nStyles, PDAnimObject* pAnimObject);

    // ---- drawing
    // On the page given, else on the document's current page.
    void Draw(void* pGC, CPDWbPage* pPage) override;
    // A page's draw, taken to the one above: on the page when it is the
    // model's, else (a page context of another kind) on that context.
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;

    // ---- drawing while the page animates
    // A unit (character index 0 or more) or the whole paragraph; the rest
    // of it around the parts a list names.
    void DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage);
    void DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, const std::vector<PDAnimObject*>& aAnimObjects,
                CPDWbPage* pPage);

    // The picture bullet alone: imported documents (original version 100
    // and later) place the picture where the paragraph's bound begins,
    // turned with it about the centre of its text box's shape; older ones
    // have the picture object (type 3) draw itself.
    void DrawPictureBullet(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage);

protected:
    void OnStringTextChanged() override;
    CPDParagraph* GetModelParagraph() override { return this; }
    std::vector<IPDUnitText*> GetSplitTexts() const override;

private:
    // A target naming one unit goes to that unit (to none when it does not
    // exist): true then, false for the whole paragraph.
    template <typename F>
    bool ToUnit(const PDAnimObject* pAnimObject, F&& f)
    {
        if (IsAnimAllText(pAnimObject))
            return false;
        if (CPDTextUnit* pUnit = TargetUnit(pAnimObject))
            f(*pUnit);
        return true;
    }
    // The runs as the splitting reads them.
    std::vector<tagPDSplitItem> SplitItems() const;
    void ApplyCuts(const std::vector<tagPDTextCut>& aCuts);
    // The bullet text as a run, when it is one.
    CPDText* BulletRun() const;

    std::vector<CPDText*> m_aCPDText;  // cut runs in cutting order; the units own them
    std::vector<std::unique_ptr<CPDTextUnit>> m_aCPDTextUnit;
    std::vector<CPDText*> m_aOwnRuns;  // the run texts that are runs
};

// A text box under animation: word and character numbering across its
// paragraphs, and the target operations for all of its text or one
// paragraph (and, through the paragraph, one unit).
class CPDTextBox : public CPDTextBoxRecord, public CPDTextAnimLevel {
public:
    // The bound paragraphs as the model's, one by one or as a range.
    CPDParagraph* GetBoundParagraph(size_t i) const
    {
        return static_cast<CPDParagraph*>(CPDTextBoxRecord::GetBoundParagraph(i));
    }
    class Paragraphs;
    Paragraphs BoundParagraphs() const;

    // ---- animation units and their numbering
    // Splits the paragraph of that index, or every paragraph for a negative
    // index, by the mode (PD_TEXT_UNIT_WORD or _LETTER) unless it has units.
    void InitializeTextXP(int32_t nParagraph, uint8_t nMode);
    // 0 for an index outside the paragraphs.
    DWORD GetAnimUnitCountAtParagraphEx(int32_t nParagraph, uint8_t nMode);
    // Whether a target concerns all of the text (no target, -1 or -3).
    static bool IsAnimAllParagraph(const PDAnimObject* pAnimObject);
    // Whether a list leaves every paragraph alone: empty, or only shapes
    // targets (-2).
    static bool IsAnimAllParagraph(const std::vector<PDAnimObject*>& aAnimObjects);
    // The paragraph holding text-box-wide word (character) number n, with n
    // made paragraph-local; -1 with n unchanged past the last one or for a
    // negative n. Words are the paragraphs' word units.
    int32_t GetParagraphIndexByWordIndex(int32_t& nWord);
    int32_t GetParagraphIndexByCharIndex(int32_t& nIndex);
    void GetCharIndexInParagraphByCharIndex(int32_t& nIndex);
    // The paragraph-local character indexes of a text-box-wide word; left
    // unchanged past the text.
    void GetCharIndicesByWordIndex(int32_t nWord, int32_t& nFrom, int32_t& nTo);
    void GetCharIndicesByWordIndexInParagraph(int32_t nParagraph, int32_t nWord, int32_t& nFrom, int32_t& nTo);
    // The paragraph a target names; null for all of the text or an index
    // outside the paragraphs.
    CPDParagraph* TargetParagraph(const PDAnimObject* pAnimObject) const;

    // ---- the text box as an animation target: for all of the text its own
    // state, passed to every paragraph where it moves or changes the runs;
    // otherwise the named paragraph's.
    void SaveProperties(CPDWbPage* pPage);
    // Takes the box's and its paragraphs' geometry again, where the text
    // stands now (after the page was laid out anew).
    void ResaveProperties(CPDWbPage* pPage);
    void RestoreProperties() {}
    PDPoint GetOrgPosition(CPDWbPage* pPage);
    PDSize GetOrgSize();
    int16_t GetOrgRotation();
    PDPoint GetOrgPosition(PDAnimObject* pAnimObject);
    PDSize GetOrgSize(PDAnimObject* pAnimObject);
    PDPoint GetOrgAnimCenter();
    PDPoint GetCurAnimCenter();
    PDPoint GetOrgRefPosition(PDAnimObject* pAnimObject);
    PDPoint GetCurRefPosition(PDAnimObject* pAnimObject);
    PDSize GetOrgRefSize(PDAnimObject* pAnimObject);
    PDSize GetCurRefSize(PDAnimObject* pAnimObject);
    int16_t GetOrgRefRotation(PDAnimObject* pAnimObject);
    int16_t GetCurRefRotation(PDAnimObject* pAnimObject);
    void Offset(long nXOffset, long nYOffset, PDAnimObject* pAnimObject);
    void Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject);
    void Rotate(int32_t nRotatedDegree, PDAnimObject* pAnimObject);
    void ResetFontSize(float fXFactor, float fYFactor, PDAnimObject* pAnimObject);
    PDSize GetFontSize(PDAnimObject*) { return {}; }
    // Where a run should turn and scale about for a target: the text box's,
    // paragraph's or unit's centre.
    PDPoint CalcOrgAnimCenter(PDAnimObject* pAnimObject);
    PDPoint CalcCurAnimCenter(PDAnimObject* pAnimObject);

    PDRect GetCurDrawingRectXP(uint8_t bWithSkew);
    PDRect GetCurDrawingRectXP(PDAnimObject* pAnimObject, uint8_t bWithSkew);
    PDRect GetOrgDrawingRectXP();
    PDRect GetCurDrawingRectWithOrgRotation();
    PDRect GetCurDrawingRectWithOrgRotation(PDAnimObject* pAnimObject);

    void SetVisibility(uint8_t bVisible, PDAnimObject* pAnimObject);
    uint8_t GetVisibility(PDAnimObject* pAnimObject);
    uint8_t GetVisibleForXP();
    // The part state of the level a target names: the text box's own for
    // all of the text; null where the paragraph or unit does not exist.
    CPDAnimPartState* TargetState(const PDAnimObject* pAnimObject) override;
    void InitializeDrawingMask(PDGraphicContext* pGC, uint8_t bReveal, PDAnimObject* pAnimObject);

    // Null with the count untouched when the named part is missing.
    PDColor* GetCurColor(uint32_t& nCount, uint16_t nGetFor, PDAnimObject* pAnimObject);
    void AppendCurColor(std::vector<PDColor>& aColors, uint16_t nGetFor, PDAnimObject* pAnimObject);
    void ResetColor(const PDColor* pColors, uint32_t nCount, uint32_t& nUsed, uint16_t nChangeFor,
                    PDAnimObject* pAnimObject);
    // The rest of a longer list, its advancing told apart from the count.
    void WriteColors(const PDColor* pColors, uint32_t nCount, bool bAdvance, uint32_t& nUsed, uint16_t nChangeFor,
                     PDAnimObject* pAnimObject);
    void OnGrayScale(uint8_t bRestore);
    uint32_t* GetFontName(uint32_t& nCount, uint8_t bBulletOnly, PDAnimObject* pAnimObject);
    void AppendFontName(std::vector<uint32_t>& aNames, uint8_t bBulletOnly, PDAnimObject* pAnimObject);
    void ResetFontName(const uint32_t* pNames, uint32_t nCount, uint32_t& nUsed, uint8_t bBulletOnly,
                       PDAnimObject* pAnimObject);
    uint16_t* GetFontWeight(uint32_t& nCount, PDAnimObject* pAnimObject);
    void AppendFontWeight(std::vector<uint16_t>& aWeights, PDAnimObject* pAnimObject);
    void ResetFontWeight(const uint16_t* pWeights, uint32_t nCount, uint32_t& nUsed, PDAnimObject* pAnimObject);
    uint8_t GetFontStyle(uint8_t nStyles, PDAnimObject* pAnimObject);
    void ResetFontStyle(uint8_t nValue, uint8_t nStyles, PDAnimObject* pAnimObject);
    // Bullet formats are not animated: the reading gives zeros at every
    // level and a change reaches the paragraphs named, which keep theirs.
    tagPDBulletFormat GetCurBulletFormat(uint8_t, PDAnimObject*) { return {}; }
    void ResetBulletFormat(const tagPDBulletFormat& struBullet, uint8_t nChange, PDAnimObject* pAnimObject);


    // ---- drawing while the page animates (PDTextDrawXP.cpp): the part a
    // target names in its current state (crude: the items' coarse drawing),
    // and the rest of the text around the parts a list names.
    void DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage);
    void DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, const std::vector<PDAnimObject*>& aAnimObjects,
                CPDWbPage* pPage);

    // The client rectangle the animation keeps with the text box; zero at construction.
    PDRect m_rcClient = {0, 0, 0, 0};

protected:
    PDDrawingMask MaskOfMissing(const PDAnimObject* pAnimObject) override;
};

// The bound paragraphs of a text box in order, null entries included.
class CPDTextBox::Paragraphs {
public:
    class Iterator {
    public:
        Iterator(const CPDTextBox& box, size_t i) : m_pBox(&box), m_nIndex(i) {}
        CPDParagraph* operator*() const { return m_pBox->GetBoundParagraph(m_nIndex); }
        Iterator& operator++()
        {
            ++m_nIndex;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return m_nIndex != o.m_nIndex; }

    private:
        const CPDTextBox* m_pBox;
        size_t m_nIndex;
    };
    explicit Paragraphs(const CPDTextBox& box) : m_box(box) {}
    Iterator begin() const { return {m_box, 0}; }
    Iterator end() const { return {m_box, m_box.GetBoundParagraphCount()}; }
    bool empty() const { return m_box.GetBoundParagraphCount() == 0; }

private:
    const CPDTextBox& m_box;
};

inline CPDTextBox::Paragraphs CPDTextBox::BoundParagraphs() const
{
    return Paragraphs(*this);
}

inline CPDTextBox* CPDParagraph::GetTextBox() const
{
    return static_cast<CPDTextBox*>(CPDParagraphRecord::GetTextBox());
}

// The records of text boxes, rulers and paragraphs: their bodies in both
// forms; a text box bound to its shape with its paragraphs, drawn whole,
// zoom-placed or step by step as its group animates, with its display
// rectangles and after-effects; a paragraph bound to its run texts. The
// object factory makes the model's text box and paragraph
// (docshare/model/PDTextObjects.h), which add their animation to these.
#pragma once

#include "docshare/format/PDFormatObjects.h"
#include "docshare/format/text/PDTextBoxShape.h"
#include "docshare/format/text/PDTextUnits.h"

#include "docshare/common/pdcommon/PDMem.h"

#include <memory>
#include <new>
#include <vector>

// Reads nCount part records into items, replacing those held; a part that
// cannot be allocated is read into a temporary and dropped.
// Replaces items with one part per record, each given the document.
template <typename T, typename R>
void PDSetPartItems(std::vector<std::unique_ptr<T>>& items, const R* pRecs, DWORD nRecs, CPDDoc* pDoc,
                    R T::*pRecord)
{
    items.clear();
    for (DWORD i = 0; i < nRecs; ++i) {
        std::unique_ptr<T> p(new (std::nothrow) T);
        if (!p)
            continue;
        p->SetPDDocument(pDoc);
        (*p).*pRecord = pRecs[i];
        items.push_back(std::move(p));
    }
}

template <typename T>
bool PDReadPartItems(PDBodyIn& in, CPDDoc* pDoc, std::vector<std::unique_ptr<T>>& items, DWORD nCount,
                     bool bEarly)
{
    items.clear();
    for (DWORD i = 0; i < nCount && in.Ok(); ++i) {
        std::unique_ptr<T> p(new (std::nothrow) T);
        T temp;
        T& item = p ? *p : temp;
        item.SetPDDocument(pDoc);
        if (bEarly ? !item.ReadEarly(in) : !pdformat::ReadEmbedded(item, pDoc, in))
            return false;
        if (p)
            items.push_back(std::move(p));
    }
    return in.Ok();
}

class CPDParagraph;
class CPDShape;
class CPDText;
class CPDTextBox;
class CPDWbPage;
class CPDParagraphRecord;
class IPDBullet;
struct tagPDBulletFormat;

struct tagPDTextBox {
    tagPDRect16 Margin;  // twips between the shape's rectangle and the text
    uint8_t Orientation;
    uint8_t Flag;
    uint8_t HorizontalAnchor;
    uint8_t VerticalAnchor;
    uint32_t Ruler;  // id of the ruler; not in the body
    uint16_t ParagraphNum;
};

// The text frame of a shape (type 90): its margins, layout bytes and the
// ids of its paragraphs.
class CPDTextBoxRecord : public CPDIDObject, public CPDZoomPlacementState {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    ~CPDTextBoxRecord() override { PDFreeMem(m_pParagraphData); }
    CPDTextBoxRecord(const CPDTextBoxRecord&) = delete;
    CPDTextBoxRecord& operator=(const CPDTextBoxRecord&) = delete;

    const tagPDTextBox& GetPDTextBoxStru() const { return m_struPDTextBox; }
    void SetPDTextBoxStru(const tagPDTextBox& rec) { m_struPDTextBox = rec; }
    const unsigned char* GetParagraphData() const { return m_pParagraphData; }
    DWORD GetParagraphDataSize() const { return m_dwParagraphDataSize; }
    // Takes the id buffer (a PDAllocMem block), freeing the one held.
    void SetExtraData(unsigned char* pParagraphData, DWORD dwParagraphDataSize);
    DWORD GetParagraphCount() const { return m_struPDTextBox.ParagraphNum; }

    // The width of the header's size field for n paragraph ids.
    static uint8_t HeaderSizeWidth(DWORD nParagraphs);

    DWORD GetSerializeSize() override { return 32 + 4 * static_cast<DWORD>(m_struPDTextBox.ParagraphNum); }
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

    // ---- binding (defined with the shape, docshare/model/PDShape.cpp)
    // Only the first shape is taken; the paragraphs its ids name are then
    // looked up on the document's current page.
    void SetShape(CPDShape* pShape);
    // The same with the paragraphs looked up on pPage; nothing without a page.
    void SetPrintingShape(CPDShape* pShape, CPDWbPage* pPage);
    // Binds the paragraphs of the ids in order; ids that name no paragraph
    // are left out.
    void InitializeParagraph(IPDPageContext* pPage = nullptr);
    CPDShape* GetShape() const { return m_pCPDShape; }
    // What the text asks of the shape and its group, taken from the shape
    // as it is set; null without a shape.
    IPDTextBoxShape* GetShapeLink() const { return m_pShapeLink; }
    size_t GetBoundParagraphCount() const { return m_aParagraph.size(); }
    CPDParagraphRecord* GetBoundParagraph(size_t i) const
    {
        return i < m_aParagraph.size() ? m_aParagraph[i] : nullptr;
    }

    // Tags name nothing in a text box.
    void SetTagName(const wchar_t*, const wchar_t*, CPDDoc*) {}

    // ---- counts, kept once counted (words; characters other than the space)
    DWORD GetWordCount();
    DWORD GetCharacterCount();
    DWORD GetWordCountAtParagraph(long nIndex);
    DWORD GetCharacterCountAtParagraph(long nIndex);

    // ---- drawing
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override { DrawTextBox(pGC, pPage); }
    // What the shape draws its text with (defined with the shape).
    void Draw(void* pGC, CPDWbPage* pPage);
    // Whole, or as far as its group's text animation has come.
    void DrawTextBox(void* pGC, IPDPageContext* pPage);
    void DrawWholeTextBox(void* pGC, IPDPageContext* pPage);
    // Every run text placed about the anchor of the text's union; false,
    // drawing nothing, without a zoom anchor.
    bool DrawCustomTextBox(void* pGC);

    // ---- rectangles
    tagPDRect GetDisplayBoundRect();
    void SetDisplayBoundRect();
    // Widened for the shape's rotation and its shadow.
    void InflateDisplayBoundRect(tagPDRect* pRect);
    const tagPDRect& GetTextBoxBound() const { return m_struTextBoxBound; }

    // ---- moves of the texts, passed to every paragraph
    void SaveTextLocation();
    void RestoreTextLocation();
    void ResetTextLocation(long nXOffset, long nYOffset, float fXFactor, float fYFactor, const tagPDPoint* pRefPoint);
    void AdjustPositionForReplaceText(const tagPDPoint& offset);
    void Shadow(void* pGC, tagPDAnimObject* pAnimObject, IPDPageContext* pPage);

    // ---- build-up by paragraph, word or letter
    DWORD GetAnimatingSteps(const tagPDTextAnimation& anim);
    // First and last paragraph of the current step; with bRebuild 0 from
    // the list held, otherwise from the group's step (kPDNoTextStep when
    // no text step has begun).
    long GetCurAnimParagraphStart(uint8_t bRebuild);
    long GetCurAnimParagraphEnd(uint8_t bRebuild);
    bool BuildAnimInfo();
    bool BuildCurAnimObject(DWORD nStep, const tagPDTextAnimation& anim);
    const std::vector<DWORD>& GetCurAnimParagraphs();
    void ClearAnimInfo();
    bool IsAnimInfoBuilt() const { return m_bIsBuildPragraphs; }
    // The shape and the step are not consulted.
    DWORD GetAnimatingChildSteps(const CPDShape& oShape, long nStep, const tagPDTextAnimation& anim);
    long GetCurrentWordIndex();
    long GetCurrentCharacterIndex() { return GetCurrentWordIndex(); }
    long GetCurAnimWordIndex();
    long GetCurAnimCharIndex() { return GetCurAnimWordIndex(); }
    long GetCurrentParagraphIndex();

    void DrawCurrentAnimatingTextPart(void* pGC);
    void DrawVisibleTextPart(void* pGC);
    void DrawParagraphAt(void* pGC, long nIndex, uint8_t bReverse);
    void DrawCurAnimParagraphs(void* pGC, const std::vector<DWORD>& list);
    void DrawWordAt(void* pGC, long k);
    void DrawCharacterAt(void* pGC, long k);
    void DrawCurAnimWord(void* pGC, const std::vector<DWORD>& list, long k);
    void DrawCurAnimChar(void* pGC, const std::vector<DWORD>& list, long k);
    void DrawWordAtParagraph(void* pGC, long nParagraph, long nWord, uint8_t bReverse);
    void DrawCharacterAtParagraph(void* pGC, long nParagraph, long nChar, uint8_t bReverse);

    void Dim(const tagPDColor& color);
    void UnDim();
    void Hide();
    void UnHide();
    bool IsDimed() const { return m_bIsDimed; }
    bool IsHidden() const { return m_bIsHidden; }

    // The placement operations take the six zoom-placement values: the
    // custom-draw flag, the anchor, the x and y offsets and factors.
    void AdjustCurObjectLocation(uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor);
    void AdjustCurTextBoxLocation(uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor);
    void AdjustCurAnimParagraphsPos(const std::vector<DWORD>& list, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor);
    void AdjustCurParagraphLocation(long nIndex, uint8_t bReverse, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor);
    void AdjustCurWordLocation(long nParagraph, long k, uint8_t bReverse, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor);
    void AdjustCurCharaterLocation(long nParagraph, long k, uint8_t bReverse, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor);
    void AdjustCurAnimWordPos(const std::vector<DWORD>& list, long k, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor);
    void AdjustCurAnimCharPos(const std::vector<DWORD>& list, long k, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor);

    tagPDRect GetCurrentDisplayBoundRect();
    tagPDRect GetCurAnimParagraphBoundRect(const std::vector<DWORD>& list);
    tagPDRect GetParagraphBoundRectAt(long nIndex, uint8_t bReverse);
    tagPDRect GetWordBoundRectAtParagraph(long nParagraph, long nWord, uint8_t bReverse);
    tagPDRect GetCharacterBoundRectAtParagraph(long nParagraph, long nChar, uint8_t bReverse);
    tagPDRect GetWordBoundRectAt(long k);
    tagPDRect GetCharacterBoundRectAt(long k);
    tagPDRect GetCurAnimWordBoundRect(const std::vector<DWORD>& list, long k);
    tagPDRect GetCurAnimCharBoundRect(const std::vector<DWORD>& list, long k);
    DWORD GetCurAnimWordCount(const std::vector<DWORD>& list);
    DWORD GetCurAnimCharCount(const std::vector<DWORD>& list);

protected:
    // Made only as the model's text box, which the object factory creates.
    CPDTextBoxRecord() { SetObjectType(90); }

private:
    // The ids written: those the buffer holds, at most ParagraphNum.
    uint16_t IdsToWrite() const;
    void WriteBody(CPDArchive& ar);
    bool ReadBody(PDBodyIn& in);
    bool HasGroup() const;
    // The outline levels of the bound paragraphs.
    std::vector<uint8_t> Levels() const;
    DWORD TextStep();
    // The bound paragraph of index n, counted from the last with bReverse;
    // null when it is none.
    CPDParagraphRecord* ParagraphAt(long nIndex, uint8_t bReverse) const;
    // Where running unit k of the paragraphs (all bound ones, or those of
    // pList) falls.
    CPDParagraphRecord* FindUnit(const std::vector<DWORD>* pList, bool bWords, long k, DWORD* pUnit);
    void ForRange(long nFirst, long nLast, void (CPDParagraphRecord::*pfn)());
    // The paragraphs a dim or hide reaches at the current step (all of them
    // with bAllAtOnce) and whether that is the whole text; false when the
    // step names no valid paragraphs.
    bool EffectRange(bool bAllAtOnce, long* pFirst, long* pEnd, bool* pWhole);

    tagPDTextBox m_struPDTextBox = {};
    unsigned char* m_pParagraphData = nullptr;
    DWORD m_dwParagraphDataSize = 0;
    CPDShape* m_pCPDShape = nullptr;
    IPDTextBoxShape* m_pShapeLink = nullptr;
    std::vector<CPDParagraphRecord*> m_aParagraph;  // owned by the page
    bool m_bIsBuildPragraphs = false;
    std::vector<DWORD> m_aCurAnimParagraphs;
    tagPDRect m_struDisplayBoundRect = {};
    DWORD m_dwParagraphCount = 0;  // kept at 0
    DWORD m_dwWordCount = 0;
    DWORD m_dwCharacterCount = 0;
    bool m_bIsDimed = false;
    bool m_bIsHidden = false;
    tagPDRect m_struTextBoxBound = {};
};


struct tagPDRuler {
    uint16_t RulerLevelNum;
    uint16_t TableStopNum;
    int16_t DefaultTabSpacing;  // twips
};

struct tagPDRulerLevel {
    int16_t FirstMargin;  // twips
    int16_t LeftMargin;
};

struct tagPDTabStop {
    uint8_t TabType;
    int16_t Position;  // twips
};

class CPDRulerLevel : public CPDFormatPart {
public:
    DWORD GetSerializeSize() override { return 16; }
    bool Compare(CPDObject* pObject) override;
    bool operator==(const CPDRulerLevel& o) const
    {
        return m_struRulerLevel.FirstMargin == o.m_struRulerLevel.FirstMargin &&
               m_struRulerLevel.LeftMargin == o.m_struRulerLevel.LeftMargin;
    }
    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;

    tagPDRulerLevel m_struRulerLevel = {};
};

class CPDTabStop : public CPDFormatPart {
public:
    DWORD GetSerializeSize() override { return 15; }
    bool Compare(CPDObject* pObject) override;
    bool operator==(const CPDTabStop& o) const
    {
        return m_struTabStop.TabType == o.m_struTabStop.TabType && m_struTabStop.Position == o.m_struTabStop.Position;
    }
    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;

    tagPDTabStop m_struTabStop = {};
};

// The indents of each outline level of a text box and its tab stops (type 91).
class CPDRuler : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDRuler() { SetObjectType(91); }

    const tagPDRuler& GetPDRulerStru() const { return m_struPDRuler; }
    void SetPDRulerStru(const tagPDRuler& rec) { m_struPDRuler = rec; }
    // Replaces the levels when pLevels is given and the tab stops when
    // pStops is given; the record's counts are the caller's.
    void SetExtraData(const tagPDRulerLevel* pLevels, DWORD nLevels, const tagPDTabStop* pStops, DWORD nStops);
    void ClearRulerLevelArray() { m_aRulerLevel.clear(); }
    void ClearTabStopArray() { m_aTabStop.clear(); }
    size_t GetRulerLevelCount() const { return m_aRulerLevel.size(); }
    size_t GetTabStopCount() const { return m_aTabStop.size(); }
    const tagPDRulerLevel& GetRulerLevel(size_t i) const { return m_aRulerLevel[i]->m_struRulerLevel; }
    const tagPDTabStop& GetTabStop(size_t i) const { return m_aTabStop[i]->m_struTabStop; }

    DWORD GetSerializeSize() override;
    bool IntializeIDObject(CPDDoc& oDoc) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

private:
    // The counts written are those of the items held.
    void WriteRecord(CPDArchive& ar);

    tagPDRuler m_struPDRuler = {};
    std::vector<std::unique_ptr<CPDRulerLevel>> m_aRulerLevel;
    std::vector<std::unique_ptr<CPDTabStop>> m_aTabStop;
};

// ---------------------------------------------------------------- paragraph

struct tagPDBulletFormat {
    uint8_t BulletType;  // 0 none, 1 and 2 text, 3 picture
    uint8_t NumberedStyle;
    uint16_t Char;
    uint16_t StartValue;
    uint8_t Number;
    uint32_t Picture;  // id of the picture bullet, 0xFFFFFFFF none
    uint8_t RelativeSize;
    tagPDColor BulletColor;
    uint32_t Font;  // id of the text drawing the bullet; 0 and 0xFFFFFFFF none
};

struct tagPDParagraphFormat {
    uint8_t Alignment;
    uint8_t BaseLineAlignment;
    uint8_t LineRuleAfter;
    int16_t SpaceAfter;
    uint8_t LineRuleBefore;
    int16_t SpaceBefore;
    uint8_t LineRuleWithin;
    int16_t SpaceWidth;
    uint8_t TextDirection;
    uint8_t WordWrap;
    uint8_t FarEastLineBreakControl;
    uint8_t HangingPunctuation;
    tagPDBulletFormat BulletFormat;
};

struct tagPDParagraph {
    tagPDPoint BoundPosition;  // twips; 16 bits on the stream
    tagPDSize BoundSize;
    uint8_t IndentLevel;
    uint8_t LanguageID;
    tagPDParagraphFormat ParagraphFormat;
    uint32_t TextCount;  // 16-bit values of the text data
    uint16_t TextRunNum;
};

struct tagPDTextRun {
    uint32_t FirstCharIndex;
    uint32_t Length;
    tagPDColor TextColor;
    uint32_t Font;  // id of the text holding the run's characters
};

bool operator==(const tagPDBulletFormat& a, const tagPDBulletFormat& b);
bool operator==(const tagPDParagraphFormat& a, const tagPDParagraphFormat& b);
bool operator==(const tagPDTextRun& a, const tagPDTextRun& b);

class CPDParagraphRecord;

// The bullet format inside its paragraph's record.
class CPDBulletFormat : public CPDFormatPart {
public:
    explicit CPDBulletFormat(CPDParagraphRecord& oParagraph) : m_oParagraph(oParagraph) {}
    DWORD GetSerializeSize() override { return 32; }
    bool Compare(CPDObject* pObject) override;
    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;
    tagPDBulletFormat& GetPDBulletFormat();

private:
    CPDParagraphRecord& m_oParagraph;
};

// The paragraph format inside its paragraph's record; its current body
// carries the bullet format as a complete record, its early body the
// bullet fields alone.
class CPDParagraphFormat : public CPDFormatPart {
public:
    using CPDFormatPart::Do_Read;
    using CPDFormatPart::Do_Write;
    explicit CPDParagraphFormat(CPDParagraphRecord& oParagraph)
        : m_oParagraph(oParagraph), m_oBulletFormat(oParagraph)
    {
    }
    DWORD GetSerializeSize() override { return 52; }
    bool Compare(CPDObject* pObject) override;
    bool IntializeIDObject(CPDDoc& oDoc) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;
    tagPDParagraphFormat& GetParagraphFormat();
    CPDBulletFormat& GetBulletFormat() { return m_oBulletFormat; }

private:
    void WriteOwnCore(CPDArchive& ar);
    void ReadOwnCore(PDBodyIn& in);

    CPDParagraphRecord& m_oParagraph;
    CPDBulletFormat m_oBulletFormat;
};

class CPDTextRun : public CPDFormatPart {
public:
    DWORD GetSerializeSize() override { return 28; }
    bool Compare(CPDObject* pObject) override;
    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;

    tagPDTextRun m_struTextRun = {};
};

// One paragraph of a text box (type 92): where its text sits, its format
// with the bullet, the runs naming the texts that draw its characters and
// its text data.
class CPDParagraphRecord : public CPDIDObject,
                           public CPDTextLocationMoves<CPDParagraphRecord>,
                           public CPDZoomPlacementState {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    ~CPDParagraphRecord() override;
    CPDParagraphRecord(const CPDParagraphRecord&) = delete;
    CPDParagraphRecord& operator=(const CPDParagraphRecord&) = delete;

    const tagPDParagraph& GetPDParagraphStru() const { return m_struPDParagraph; }
    tagPDParagraph& PDParagraphStru() { return m_struPDParagraph; }
    void SetPDParagraphStru(const tagPDParagraph& rec);
    const unsigned char* GetTextData() const { return m_pTextData; }
    DWORD GetTextDataSize() const { return m_dwTextDataSize; }
    // Replaces the runs when pRuns is given; then takes the text data (a
    // PDAllocMem block of nDataSize bytes), freeing the one held.
    void SetExtraData(const tagPDTextRun* pRuns, DWORD nRuns, unsigned char* pData, DWORD nDataSize);
    size_t GetTextRunCount() const { return m_aTextRunArray.size(); }
    const tagPDTextRun& GetTextRun(size_t i) const { return m_aTextRunArray[i]->m_struTextRun; }
    CPDParagraphFormat& GetParagraphFormat() { return m_oParagraphFormat; }
    const tagPDRect& GetCachedBoundRect() const { return m_struBoundRect; }

    // The run texts (owned by the page) and the bullet text, as bound.
    void AddText(IPDUnitText* pText)
    {
        m_aStringText.push_back(pText);
        OnStringTextChanged();
    }
    const std::vector<IPDUnitText*>& GetStringText() const { return m_aStringText; }
    void SetBulletText(IPDUnitText* pText) { m_pBulletText = pText; }
    IPDUnitText* GetBulletText() const { return m_pBulletText; }
    // The characters of the run texts other than the space; kept once counted.
    DWORD GetCharacterCount(IPDPageContext* pPage = nullptr);
    // Build the word or character units once, when there are run texts; the
    // word units come after the paragraph's word text units.
    void InitializeWordData(IPDPageContext* pPage = nullptr);
    void InitializeCharacterData(IPDPageContext* pPage = nullptr);
    // The same on the model's page (defined with the model's paragraph).
    void InitializeWordData(CPDWbPage* pPage);
    void InitializeCharacterData(CPDWbPage* pPage);
    // Delete every unit, so that the next build cuts the texts again.
    void UnInitializeWordData();
    void UnInitializeCharacterData();
    size_t GetWordUnitCount() const { return m_aCPDWord.size(); }
    size_t GetCharacterUnitCount() const { return m_aCPDCharacter.size(); }
    // Nothing is drawn, and the rectangle is all zero, for an index past the units.
    void DrawWordAt(void* pGC, long nIndex);
    void DrawCharacterAt(void* pGC, long nIndex);
    tagPDRect GetWordBoundRectAt(DWORD nIndex) { return PDUnitBoundRectAt(m_aCPDWord, nIndex); }
    tagPDRect GetCharacterBoundRectAt(DWORD nIndex) { return PDUnitBoundRectAt(m_aCPDCharacter, nIndex); }
    // The unit of that index takes the placement for its next draw; a
    // negative index gives it to every unit.
    void AdjustCurWordLocation(long nIndex, const tagPDZoomPlacement& z);
    void AdjustCurCharacterLocation(long nIndex, const tagPDZoomPlacement& z);
    void AdjustCurWordLocation(long nIndex, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset,
                               float fXFactor, float fYFactor)
    {
        AdjustCurWordLocation(nIndex,
                              PDMakeZoomPlacement(bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor));
    }
    void AdjustCurCharacterLocation(long nIndex, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset,
                                    float fXFactor, float fYFactor)
    {
        AdjustCurCharacterLocation(nIndex,
                                   PDMakeZoomPlacement(bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor));
    }
    CPDWord* GetWordUnit(size_t i) const { return i < m_aCPDWord.size() ? m_aCPDWord[i].get() : nullptr; }
    CPDCharacter* GetCharacterUnit(size_t i) const
    {
        return i < m_aCPDCharacter.size() ? m_aCPDCharacter[i].get() : nullptr;
    }

    // ---- binding to the text box and the run texts
    // Only the first text box is taken; then the texts are bound.
    void SetTextBox(CPDTextBoxRecord* pTextBox, IPDPageContext* pPage);
    CPDTextBoxRecord* GetTextBox() const { return m_pCPDTextBox; }
    // Looks the bullet text and the run texts up (on pPage, else the
    // document's current page) and builds the units the group's text
    // animation steps through.
    void InitializeText(IPDPageContext* pPage);
    // The word units, built when there are none: the units the text box's
    // word steps count and draw.
    DWORD GetWordCount();
    // Builds the word text units that an animation of the paragraph cuts
    // its runs into, when it has none; a record alone has none to build.
    virtual void SplitTextByWord() {}
    // The union of the run texts and the bullet text grown by a 32nd on
    // each side; kept once computed.
    tagPDRect GetBoundRect();

    // ---- the same over the model's text box, page and texts (defined with
    // the model's paragraph, docshare/model/PDParagraphAnim.cpp)
    void SetTextBox(CPDTextBox* pTextBox, CPDWbPage* pPage);
    void InitializeText(CPDWbPage* pPage);
    DWORD GetCharacterCount(CPDWbPage* pPage);
    void AddText(CPDText* pText);
    int DeleteTextByUsageID(CPDText* pKeep, unsigned short nUsage, CPDWbPage* pPage);
    void Shadow(void* pGC, tagPDAnimObject* pAnimObject, CPDWbPage* pPage);
    bool GetAdjustedPosition(long nZoomFlag, CPDText* pAdjustText, tagPDPoint* pZoomedPosition);
    int16_t GetSpaceBeforeText(CPDText* pText);
    void AdjustPositionForReplaceText(CPDText* pRefText, tagPDPoint refPoint, tagPDPoint offset);

    // ---- drawing and after-effects
    // What a page draws the paragraph with: the model's paragraph draws it
    // on that page, and takes the page objects' draw to it; a record alone
    // knows no model page and draws on the document's current page.
    virtual void Draw(void* pGC, CPDWbPage*) { DrawParagraph(pGC, nullptr); }
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override { DrawParagraph(pGC, pPage); }
    // Hidden paragraphs are drawn only while their group animates.
    void DrawParagraph(void* pGC, IPDPageContext* pPage);
    void Dim(const tagPDColor& color);
    void UnDim();
    void Hide();
    void UnHide();
    bool IsDimed() const { return m_bIsDimed; }
    bool IsHidden() const { return m_bIsHidden; }
    void AdjustParagraphLocation(const tagPDZoomPlacement& z) { SetZoomPlacement(z); }
    void AdjustParagraphLocation(uint8_t bIsCurstomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor,
                                 float fYFactor)
    {
        SetZoomPlacement(bIsCurstomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor);
    }
    // A text's point placed about the anchor of the paragraph's rectangle.
    bool GetAdjustedPosition(long nZoomFlag, IPDUnitText* pText, tagPDPoint* pResult);
    // The bullet text, the picture bullet and the run texts' shadows.
    void Shadow(void* pGC, tagPDAnimObject* pAnimObject, IPDPageContext* pPage);

    // ---- geometry and moves of the texts
    // The union of the run texts' character rectangles; kept once computed
    // (the same store as the align rectangle).
    tagPDRect GetTextRect();
    // The shape's rectangle less the text box margins; kept once computed.
    tagPDRect GetTextAlignRect();
    // 1.2 times the first run text's font height, times the line spacing
    // when a rule is set; 0 without run texts.
    int16_t GetLineHeight();
    // The gap before a run text: from the paragraph's left edge for the
    // first, else from the text before it on the same line with that
    // text's trailing spaces.
    int16_t GetSpaceBeforeText(IPDUnitText* pText);
    void AdjustPositionForReplaceText(const tagPDPoint& offset);
    // Moves the texts of another usage that lie more than 80 twips below
    // the reference point.
    void AdjustPositionForReplaceText(IPDUnitText* pRefText, const tagPDPoint& refPoint, const tagPDPoint& offset);
    // Unlists the run texts of a usage other than pKeep; those the page
    // does not own are deleted and counted.
    int DeleteTextByUsageID(IPDUnitText* pKeep, uint16_t nUsage, IPDPageContext* pPage);
    // Paragraphs carry no tags: nothing is set or kept.
    void SetTagName(const wchar_t*, const wchar_t*, CPDDoc*) {}
    void InializeTag(IPDPageContext*) {}
    void UnInitializeTagData() {}
    bool HasTagName() const { return false; }
    // Keeps a copy of the texts the paragraph was cut into, or of the
    // run-text list when it was not cut, once.
    void RestoreStringText();
    const std::vector<IPDUnitText*>& GetOrgStringText() const { return m_aOrgCPDText; }

    // The paragraph's bullet object (owned), made from the bullet format
    // when the runs are bound.
    IPDBullet* GetBullet() const { return m_pBullet.get(); }
    unsigned char HasBullet() const;

    DWORD GetSerializeSize() override;
    bool IntializeIDObject(CPDDoc& oDoc) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

protected:
    // Made only as the model's paragraph, which the object factory creates.
    CPDParagraphRecord();
    // What the model's paragraph answers for: the bullet it draws (types 1
    // and 2 its bullet run, 3 a picture of the page), null here; and that
    // the run texts bound changed.
    virtual std::unique_ptr<IPDBullet> CreateBullet(int32_t nType, IPDPageContext* pPage);
    virtual void OnStringTextChanged() {}
    // The paragraph as the model's, which the word and character units
    // name; null for a record alone.
    virtual CPDParagraph* GetModelParagraph() { return nullptr; }
    // The texts the model cut the run texts into; none here.
    virtual std::vector<IPDUnitText*> GetSplitTexts() const;

private:
    // The counts written are those of the runs and text data written.
    void WriteBody(CPDArchive& ar, bool bEarly);
    bool ReadTextData(PDBodyIn& in);
    void FreeTextData();
    IPDUnitText* FindText(IPDPageContext* pPage, uint32_t dwID);
    // Placed by the zoom placement when one is set, else as the page shows it.
    void DrawText(void* pGC, IPDUnitText& text, IPDPageContext* pPage);
    // The picture object (type 3) the bullet format names draws itself.
    void DrawPictureObject(void* pGC, IPDPageContext* pPage);
    friend class CPDTextLocationMoves<CPDParagraphRecord>;
    template <typename F>
    void ForTexts(F f)
    {
        PDForBulletAndTexts(m_pBulletText, m_aStringText, f);
    }
    // Passes f to every text when the state changes, then sets it.
    template <typename F>
    void SwitchTexts(bool& bState, bool bOn, F f);

    CPDTextBoxRecord* m_pCPDTextBox = nullptr;
    std::vector<IPDUnitText*> m_aOrgCPDText;
    tagPDRect m_struTextRect = {};
    bool m_bIsDimed = false;
    bool m_bIsHidden = false;
    CPDParagraphFormat m_oParagraphFormat;
    std::vector<std::unique_ptr<CPDTextRun>> m_aTextRunArray;
    tagPDParagraph m_struPDParagraph = {};
    unsigned char* m_pTextData = nullptr;
    DWORD m_dwTextDataSize = 0;
    tagPDRect m_struBoundRect = {};
    IPDUnitText* m_pBulletText = nullptr;
    std::vector<IPDUnitText*> m_aStringText;
    DWORD m_dwWordCount = 0;
    DWORD m_dwCharacterCount = 0;
    // Set when the paragraph owns its run texts (notes text); never here.
    bool m_bNotesText = false;
    // Tag state; the tag operations fill none of it.
    std::vector<IPDUnitText*> m_aTagCPDText;
    bool m_bSetTag = false;
    std::vector<std::unique_ptr<CPDWord>> m_aCPDWord;
    std::vector<std::unique_ptr<CPDCharacter>> m_aCPDCharacter;
    std::unique_ptr<IPDBullet> m_pBullet;
};

// No tag name marks a conference or an ITFN text in this module.
inline bool IsTelConferenceTag(const wchar_t*)
{
    return false;
}
inline bool IsITFNTag(const wchar_t*)
{
    return false;
}

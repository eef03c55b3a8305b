// Text boxes, rulers and paragraphs as the object factory creates them. The
// text box and the paragraph carry their record through unchanged until
// their bodies are read here.
#pragma once

#include "docshare/format/PDFormatObjects.h"
#include "docshare/format/text/PDTextUnits.h"

#include "docshare/common/pdcommon/PDMem.h"

#include <memory>
#include <new>
#include <vector>

// Reads nCount part records into items, replacing those held; a part that
// cannot be allocated is read into a temporary and dropped.
// Replaces items with one part per record, each given the document.
template <typename T, typename R>
void PDSetPartItems(std::vector<std::unique_ptr<T>>& items, const R* pRecs, DWORD nRecs, CPDDocument* pDoc,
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
bool PDReadPartItems(PDBodyIn& in, CPDDocument* pDoc, std::vector<std::unique_ptr<T>>& items, DWORD nCount,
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

class CPDShape;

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
class CPDTextBox : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDTextBox() { SetObjectType(90); }
    ~CPDTextBox() override { PDFreeMem(m_pParagraphData); }
    CPDTextBox(const CPDTextBox&) = delete;
    CPDTextBox& operator=(const CPDTextBox&) = delete;

    const tagPDTextBox& GetPDTextBoxStru() const { return m_struPDTextBox; }
    void SetPDTextBoxStru(const tagPDTextBox& rec) { m_struPDTextBox = rec; }
    const unsigned char* GetParagraphData() const { return m_pParagraphData; }
    DWORD GetParagraphDataSize() const { return m_dwParagraphDataSize; }
    // Takes the id buffer (a PDAllocMem block), freeing the one held.
    void SetExtraData(unsigned char* pParagraphData, DWORD dwParagraphDataSize);
    DWORD GetParagraphCount() const { return m_struPDTextBox.ParagraphNum; }

    // The shape that holds the box, bound once (a second call is ignored).
    void SetShape(CPDShape* pShape)
    {
        if (!m_pShape)
            m_pShape = pShape;
    }
    void SetPrintingShape(CPDShape* pShape, CPDWbPage*) { SetShape(pShape); }
    CPDShape* GetShape() const { return m_pShape; }
    // The rectangle the box's text covers on the page, kept once set; until
    // the layout sets it, the holding shape's box.
    PDRect* GetDisplayBoundRect();
    PDRect* GetCurrentDisplayBoundRect() { return GetDisplayBoundRect(); }
    void SetDisplayBoundRect(const PDRect& rc) { m_struDisplayBoundRect = rc; }
    // The after-animation states of the box's text.
    void Hide() { m_bIsHidden = 1; }
    void UnHide() { m_bIsHidden = 0; }
    bool IsHidden() const { return m_bIsHidden != 0; }
    void Dim(PDColor crDimColor)
    {
        m_bIsDimed = 1;
        m_crDimColor = crDimColor;
    }
    void UnDim() { m_bIsDimed = 0; }
    bool IsDimed() const { return m_bIsDimed != 0; }
    // The width of the header's size field for n paragraph ids.
    static uint8_t HeaderSizeWidth(DWORD nParagraphs);

    DWORD GetSerializeSize() override { return 32 + 4 * static_cast<DWORD>(m_struPDTextBox.ParagraphNum); }
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, CPDWbPage* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

private:
    // The ids written: those the buffer holds, at most ParagraphNum.
    uint16_t IdsToWrite() const;
    void WriteBody(CPDArchive& ar);
    bool ReadBody(PDBodyIn& in);

    tagPDTextBox m_struPDTextBox = {};
    unsigned char* m_pParagraphData = nullptr;
    DWORD m_dwParagraphDataSize = 0;
    CPDShape* m_pShape = nullptr;
    PDRect m_struDisplayBoundRect = {};
    uint8_t m_bIsHidden = 0;
    uint8_t m_bIsDimed = 0;
    PDColor m_crDimColor = {};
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
    bool IntializeIDObject(CPDDocument& oDoc) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, CPDWbPage* pPage) override;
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

class CPDParagraph;

// The bullet format inside its paragraph's record.
class CPDBulletFormat : public CPDFormatPart {
public:
    explicit CPDBulletFormat(CPDParagraph& oParagraph) : m_oParagraph(oParagraph) {}
    DWORD GetSerializeSize() override { return 32; }
    bool Compare(CPDObject* pObject) override;
    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;
    tagPDBulletFormat& GetPDBulletFormat();

private:
    CPDParagraph& m_oParagraph;
};

// The paragraph format inside its paragraph's record; its current body
// carries the bullet format as a complete record, its early body the
// bullet fields alone.
class CPDParagraphFormat : public CPDFormatPart {
public:
    using CPDFormatPart::Do_Read;
    using CPDFormatPart::Do_Write;
    explicit CPDParagraphFormat(CPDParagraph& oParagraph) : m_oParagraph(oParagraph), m_oBulletFormat(oParagraph) {}
    DWORD GetSerializeSize() override { return 52; }
    bool Compare(CPDObject* pObject) override;
    bool IntializeIDObject(CPDDocument& oDoc) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, CPDWbPage* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;
    tagPDParagraphFormat& GetParagraphFormat();
    CPDBulletFormat& GetBulletFormat() { return m_oBulletFormat; }

private:
    void WriteOwnCore(CPDArchive& ar);
    void ReadOwnCore(PDBodyIn& in);

    CPDParagraph& m_oParagraph;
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
class CPDParagraph : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDParagraph();
    ~CPDParagraph() override;
    CPDParagraph(const CPDParagraph&) = delete;
    CPDParagraph& operator=(const CPDParagraph&) = delete;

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
    void AddText(IPDUnitText* pText) { m_aStringText.push_back(pText); }
    const std::vector<IPDUnitText*>& GetStringText() const { return m_aStringText; }
    void SetBulletText(IPDUnitText* pText) { m_pBulletText = pText; }
    IPDUnitText* GetBulletText() const { return m_pBulletText; }
    // The text box that lays the paragraph out, as bound.
    void SetTextBox(CPDTextBox* pTextBox) { m_pTextBox = pTextBox; }
    CPDTextBox* GetTextBox() const { return m_pTextBox; }
    // The characters of the run texts other than the space; kept once counted.
    DWORD GetCharacterCount(CPDWbPage* pPage);
    // Build the word or character units once, when there are run texts.
    void InitializeWordData(CPDWbPage* pPage);
    void InitializeCharacterData(CPDWbPage* pPage);
    size_t GetWordUnitCount() const { return m_aCPDWord.size(); }
    size_t GetCharacterUnitCount() const { return m_aCPDCharacter.size(); }
    // Nothing is drawn, and the rectangle is all zero, for an index past the units.
    void DrawWordAt(void* pGC, long nIndex);
    void DrawCharacterAt(void* pGC, long nIndex);
    tagPDRect GetWordBoundRectAt(DWORD nIndex) { return PDUnitBoundRectAt(m_aCPDWord, nIndex); }
    tagPDRect GetCharacterBoundRectAt(DWORD nIndex) { return PDUnitBoundRectAt(m_aCPDCharacter, nIndex); }

    DWORD GetSerializeSize() override;
    bool IntializeIDObject(CPDDocument& oDoc) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, CPDWbPage* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

private:
    // The counts written are those of the runs and text data written.
    void WriteBody(CPDArchive& ar, bool bEarly);
    bool ReadTextData(PDBodyIn& in);
    void FreeTextData();

    CPDParagraphFormat m_oParagraphFormat;
    std::vector<std::unique_ptr<CPDTextRun>> m_aTextRunArray;
    tagPDParagraph m_struPDParagraph = {};
    unsigned char* m_pTextData = nullptr;
    DWORD m_dwTextDataSize = 0;
    tagPDRect m_struBoundRect = {};
    IPDUnitText* m_pBulletText = nullptr;
    std::vector<IPDUnitText*> m_aStringText;
    CPDTextBox* m_pTextBox = nullptr;
    DWORD m_dwCharacterCount = 0;
    std::vector<std::unique_ptr<CPDWord>> m_aCPDWord;
    std::vector<std::unique_ptr<CPDCharacter>> m_aCPDCharacter;
};

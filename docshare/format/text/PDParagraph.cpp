// The paragraph (type 92) with its paragraph and bullet formats and its text
// runs, in the current and early forms.
#include "docshare/format/text/PDTextObjects.h"

#include "docshare/format/text/PDBulletFace.h"

#include <algorithm>
#include <cstring>

namespace {

// Stores, loads and compares a paragraph, its formats and its text runs, and builds the words and
// characters it is drawn by. The format objects work on the paragraph's own record, so reading a
// format changes the paragraph directly. The current stream form writes the format, bullet and
// runs as embedded objects, while the early form writes their fields in line. In both, the counts
// come before the runs and the runs before the text, and readers have to follow the writers' field
// order. Words and characters are built from the run texts on request and kept until they are
// cleared.
bool SameColor(const tagPDColor& a, const tagPDColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

// Covers the same nine fields that WriteCore stores; a field added to one belongs in the other and
// in ReadCore too.
bool operator==(const tagPDBulletFormat& a, const tagPDBulletFormat& b)
{
    return a.BulletType == b.BulletType && a.NumberedStyle == b.NumberedStyle && a.Char == b.Char &&
           a.StartValue == b.StartValue && a.Number == b.Number && a.Picture == b.Picture &&
           a.RelativeSize == b.RelativeSize && SameColor(a.BulletColor, b.BulletColor) && a.Font == b.Font;
}

// Covers the twelve fields of WriteOwnCore plus the bullet, so two paragraphs that differ only in
// their bullets have different formats.
bool operator==(const tagPDParagraphFormat& a, const tagPDParagraphFormat& b)
{
    return a.Alignment == b.Alignment && a.BaseLineAlignment == b.BaseLineAlignment &&
           a.LineRuleAfter == b.LineRuleAfter && a.SpaceAfter == b.SpaceAfter &&
           a.LineRuleBefore == b.LineRuleBefore && a.SpaceBefore == b.SpaceBefore &&
           a.LineRuleWithin == b.LineRuleWithin && a.SpaceWidth == b.SpaceWidth &&
           a.TextDirection == b.TextDirection && a.WordWrap == b.WordWrap &&
           a.FarEastLineBreakControl == b.FarEastLineBreakControl && a.HangingPunctuation == b.HangingPunctuation &&
           a.BulletFormat == b.BulletFormat;
}

bool operator==(const tagPDTextRun& a, const tagPDTextRun& b)
{
    return a.FirstCharIndex == b.FirstCharIndex && a.Length == b.Length && SameColor(a.TextColor, b.TextColor) &&
           a.Font == b.Font;
}

// ---------------------------------------------------------------- bullet format

tagPDBulletFormat& CPDBulletFormat::GetPDBulletFormat()
{
    // This is a reference into the paragraph's record, not a copy: what is assigned through it
    // changes the paragraph, and it is valid only as long as the paragraph lives.
    return m_oParagraph.PDParagraphStru().ParagraphFormat.BulletFormat;
}

void CPDBulletFormat::WriteCore(CPDArchive& ar)
{
    const tagPDBulletFormat& b = GetPDBulletFormat();
    ar << b.BulletType << b.NumberedStyle << b.Char << b.StartValue << b.Number << b.Picture << b.RelativeSize;
    pdformat::WriteColor(ar, b.BulletColor);
    ar << b.Font;
}

void CPDBulletFormat::ReadCore(PDBodyIn& in)
{
    // Reading goes into a copy that is stored only if every field arrived, so a body that ends
    // early leaves the bullet as it was.
    tagPDBulletFormat b = GetPDBulletFormat();
    in >> b.BulletType >> b.NumberedStyle >> b.Char >> b.StartValue >> b.Number >> b.Picture >> b.RelativeSize >>
        b.BulletColor >> b.Font;
    if (in.Ok())
        GetPDBulletFormat() = b;
}

bool CPDBulletFormat::Compare(CPDObject* pObject)
{
    // A null or foreign object makes the cast give null, and the result is then false.
    CPDBulletFormat* pOther = dynamic_cast<CPDBulletFormat*>(pObject);
    return pOther && pOther->GetObjectType() == GetObjectType() && pOther->GetPDBulletFormat() == GetPDBulletFormat();
}

// ---------------------------------------------------------------- paragraph format

tagPDParagraphFormat& CPDParagraphFormat::GetParagraphFormat()
{
    return m_oParagraph.PDParagraphStru().ParagraphFormat;
}

bool CPDParagraphFormat::IntializeIDObject(CPDDoc& oDoc)
{
    // The bullet is an object of its own and needs the document too; whoever sets up the paragraph
    // format has to pass it on here.
    m_oBulletFormat.SetPDDocument(&oDoc);
    return true;
}

void CPDParagraphFormat::WriteOwnCore(CPDArchive& ar)
{
    const tagPDParagraphFormat& f = GetParagraphFormat();
    ar << f.Alignment << f.BaseLineAlignment << f.LineRuleAfter << f.SpaceAfter << f.LineRuleBefore << f.SpaceBefore
       << f.LineRuleWithin << f.SpaceWidth << f.TextDirection << f.WordWrap << f.FarEastLineBreakControl
       << f.HangingPunctuation;
}

void CPDParagraphFormat::ReadOwnCore(PDBodyIn& in)
{
    tagPDParagraphFormat f = GetParagraphFormat();
    in >> f.Alignment >> f.BaseLineAlignment >> f.LineRuleAfter >> f.SpaceAfter >> f.LineRuleBefore >>
        f.SpaceBefore >> f.LineRuleWithin >> f.SpaceWidth >> f.TextDirection >> f.WordWrap >>
        f.FarEastLineBreakControl >> f.HangingPunctuation;
    if (in.Ok()) {
        // The whole structure is assigned next, so the bullet is taken from the record to make
        // sure that only the format's own fields change.
        f.BulletFormat = GetParagraphFormat().BulletFormat;
        GetParagraphFormat() = f;
    }
}

// The early form: the bullet's fields follow directly, without an object of their own around them.
// Do_Write stores the same fields but embeds the bullet.
void CPDParagraphFormat::WriteCore(CPDArchive& ar)
{
    WriteOwnCore(ar);
    m_oBulletFormat.WriteCore(ar);
}

void CPDParagraphFormat::ReadCore(PDBodyIn& in)
{
    ReadOwnCore(in);
    m_oBulletFormat.ReadCore(in);
}

bool CPDParagraphFormat::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, HeaderSizeWidth());
    WriteOwnCore(arFile);
    return pdformat::WriteEmbedded(m_oBulletFormat, GetPDDocument(), arFile);
}

bool CPDParagraphFormat::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    // The announced size, counted from the current position, sets the end that reading is held to.
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    ReadOwnCore(in);
    // The bullet is tried only after the own fields were read and stored, so a false result can
    // still leave those changed. The paragraph's Do_Read covers this by putting back its saved
    // record.
    return in.Ok() && pdformat::ReadEmbedded(m_oBulletFormat, GetPDDocument(), in);
}

bool CPDParagraphFormat::Compare(CPDObject* pObject)
{
    CPDParagraphFormat* pOther = dynamic_cast<CPDParagraphFormat*>(pObject);
    return pOther && pOther->GetObjectType() == GetObjectType() &&
           pOther->GetParagraphFormat() == GetParagraphFormat();
}

// ---------------------------------------------------------------- text run

void CPDTextRun::WriteCore(CPDArchive& ar)
{
    ar << m_struTextRun.FirstCharIndex << m_struTextRun.Length;
    pdformat::WriteColor(ar, m_struTextRun.TextColor);
    ar << m_struTextRun.Font;
}

void CPDTextRun::ReadCore(PDBodyIn& in)
{
    // As with the bullet, a run that is cut short leaves the old values in place.
    tagPDTextRun r = m_struTextRun;
    in >> r.FirstCharIndex >> r.Length >> r.TextColor >> r.Font;
    if (in.Ok())
        m_struTextRun = r;
}

bool CPDTextRun::Compare(CPDObject* pObject)
{
    CPDTextRun* pOther = dynamic_cast<CPDTextRun*>(pObject);
    return pOther && pOther->GetObjectType() == GetObjectType() && pOther->m_struTextRun == m_struTextRun;
}

// ---------------------------------------------------------------- paragraph

CPDParagraphRecord::CPDParagraphRecord() : m_oParagraphFormat(*this)
{
    SetObjectType(92);
}

CPDParagraphRecord::~CPDParagraphRecord()
{
    FreeTextData();
    // Notes text is the paragraph's own; other run texts are the page's.
    if (m_bNotesText)
        for (IPDUnitText* p : m_aStringText)
            delete p;
}

// Pointer and size are cleared together because WriteBody derives the text count from both.
void CPDParagraphRecord::FreeTextData()
{
    PDFreeMem(m_pTextData);
    m_pTextData = nullptr;
    m_dwTextDataSize = 0;
}

void CPDParagraphRecord::SetPDParagraphStru(const tagPDParagraph& rec)
{
    // Only the record is replaced; the runs and the text data come through SetExtraData.
    m_struPDParagraph = rec;
    // The rectangle belonged to the old record.
    m_struBoundRect = {};
}

// Takes over pData, which is later released with PDFreeMem and so has to come from the matching
// allocator. Null pRuns keeps the present runs, whereas null pData drops the present text.
void CPDParagraphRecord::SetExtraData(const tagPDTextRun* pRuns, DWORD nRuns, unsigned char* pData, DWORD nDataSize)
{
    if (pRuns)
        PDSetPartItems(m_aTextRunArray, pRuns, nRuns, GetPDDocument(), &CPDTextRun::m_struTextRun);
    // When the caller hands back the block already held, freeing it would leave m_pTextData
    // pointing at released memory.
    if (pData != m_pTextData)
        FreeTextData();
    m_pTextData = pData;
    m_dwTextDataSize = nDataSize;
}

DWORD CPDParagraphRecord::GetSerializeSize()
{
    // The counts are the record's own: 2 runs and 10 text values give 80 + 32 + 20 = 132 bytes.
    return 80 + 16 * static_cast<DWORD>(m_struPDParagraph.TextRunNum) + 2 * m_struPDParagraph.TextCount;
}

bool CPDParagraphRecord::IntializeIDObject(CPDDoc& oDoc)
{
    m_oParagraphFormat.SetPDDocument(&oDoc);
    for (auto& p : m_aTextRunArray)
        p->SetPDDocument(&oDoc);
    return true;
}

// Serves both stream forms, which share the order of fields and differ only in how the format and
// the runs are wrapped.
void CPDParagraphRecord::WriteBody(CPDArchive& ar, bool bEarly)
{
    const tagPDParagraph& r = m_struPDParagraph;
    // The bounds keep their low 16 bits on the stream.
    ar << static_cast<int16_t>(r.BoundPosition.x) << static_cast<int16_t>(r.BoundPosition.y)
       << static_cast<int16_t>(r.BoundSize.width) << static_cast<int16_t>(r.BoundSize.height) << r.IndentLevel
       << r.LanguageID;
    if (bEarly)
        m_oParagraphFormat.WriteCore(ar);
    else
        pdformat::WriteEmbedded(m_oParagraphFormat, GetPDDocument(), ar);
    // Announce only the runs and text values written; the record keeps
    // what it says.
    const uint16_t nRuns = static_cast<uint16_t>(std::min<size_t>(m_aTextRunArray.size(), 0xFFFF));
    // A text value is two bytes and an odd last byte is left out: 7 bytes count as 3 values, and 6
    // bytes are written.
    const uint32_t nTextCount = m_pTextData ? m_dwTextDataSize / 2 : 0;
    ar << nTextCount << nRuns;
    // nRuns is at most 65535, so the 16-bit counter reaches it and stops without wrapping.
    for (uint16_t i = 0; i < nRuns; ++i) {
        CPDTextRun& run = *m_aTextRunArray[i];
        if (bEarly)
            run.WriteCore(ar);
        else
            pdformat::WriteEmbedded(run, GetPDDocument(), ar);
    }
    if (nTextCount)
        ar.Write(m_pTextData, 2 * nTextCount);
}

bool CPDParagraphRecord::ReadTextData(PDBodyIn& in)
{
    // Doubling in 64 bits matters: a count of 0x80000000 would wrap to 0 in 32 bits and pass for a
    // paragraph without text.
    const uint64_t nSize = 2 * static_cast<uint64_t>(m_struPDParagraph.TextCount);
    // No text values: the size becomes 0 and the data held stays with the record.
    if (nSize == 0) {
        m_dwTextDataSize = 0;
        return true;
    }
    // Tested before allocating, so a damaged count cannot ask for more memory than the body could
    // fill.
    if (!in.Room(static_cast<int64_t>(nSize)))
        return false;
    unsigned char* pData = static_cast<unsigned char*>(PDAllocMem(static_cast<DWORD>(nSize)));
    // Running out of memory does not fail the read: the text is stepped over and the text held
    // before stays.
    if (!pData) {
        in.Archive().Seek(PDSEEK_CUR, static_cast<int32_t>(nSize));
        return true;
    }
    if (in.Archive().Read(pData, static_cast<DWORD>(nSize)) != nSize) {
        PDFreeMem(pData);
        in.Fail();
        return false;
    }
    // The old text is released only now that the new text is complete, so a failed read does not
    // lose it.
    FreeTextData();
    m_pTextData = pData;
    m_dwTextDataSize = static_cast<DWORD>(nSize);
    return true;
}

bool CPDParagraphRecord::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 4);
    WriteBody(arFile, false);
    return true;
}

bool CPDParagraphRecord::Do_Write_Early(CPDArchive& arFile)
{
    return WriteEarlyRecord(arFile, 4, [&] {
        WriteBody(arFile, true);
        return true;
    });
}

bool CPDParagraphRecord::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    // The indent level and language are read straight into the record, and the embedded format
    // writes to it as well. The copy undoes all of that if anything fails up to and including the
    // two counts.
    const tagPDParagraph old = m_struPDParagraph;
    tagPDParagraph& r = m_struPDParagraph;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    in >> x >> y >> cx >> cy >> r.IndentLevel >> r.LanguageID;
    if (!in.Ok() || !pdformat::ReadEmbedded(m_oParagraphFormat, GetPDDocument(), in)) {
        r = old;
        return false;
    }
    uint32_t nTextCount = 0;
    uint16_t nRuns = 0;
    in >> nTextCount >> nRuns;
    if (!in.Ok()) {
        r = old;
        return false;
    }
    // The bounds come back as signed 16-bit values, so an x of 40000 passed to WriteBody returns
    // as -25536.
    r.BoundPosition = {x, y};
    r.BoundSize = {cx, cy};
    // This has to be set before ReadTextData, which takes the size of the text from the record.
    r.TextCount = nTextCount;
    r.TextRunNum = nRuns;
    // A body that ends here keeps the runs and text data held before.
    if (in.AtEnd())
        return true;
    if (!PDReadPartItems(in, GetPDDocument(), m_aTextRunArray, nRuns, false))
        return false;
    // A body may also end after its runs; the text data held before then stays.
    if (in.AtEnd())
        return true;
    return ReadTextData(in);
}

bool CPDParagraphRecord::Do_Read_Early(CPDArchive& arFile)
{
    const int64_t nEnd = pdformat::ReadEarlyHeader(m_oObjectHeader, arFile);
    // A negative end means that the header could not be read, so there is no record end to move
    // to.
    if (nEnd < 0)
        return false;
    PDBodyIn in(arFile, nEnd);
    tagPDParagraph& r = m_struPDParagraph;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    in >> x >> y >> cx >> cy >> r.IndentLevel >> r.LanguageID;
    bool bRead = in.Ok() && m_oParagraphFormat.ReadEarly(in);
    if (bRead) {
        r.BoundPosition = {x, y};
        r.BoundSize = {cx, cy};
        in >> r.TextCount >> r.TextRunNum;
        // Each step runs only if the one before it succeeded. Unlike Do_Read, this form does not
        // accept a body that ends before its runs or text as complete.
        bRead = in.Ok() && PDReadPartItems(in, GetPDDocument(), m_aTextRunArray, r.TextRunNum, true) &&
                ReadTextData(in);
    }
    // The archive moves to the end of the record whether or not the body was read, so the caller
    // can go on with what follows.
    arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nEnd));
    return bRead;
}

// ---------------------------------------------------------------- units

DWORD CPDParagraphRecord::GetCharacterCount(IPDPageContext* pPage)
{
    // Zero doubles as "not counted yet", so a paragraph of nothing but spaces is counted again on
    // each call.
    if (m_dwCharacterCount)
        return m_dwCharacterCount;
    DWORD n = 0;
    for (IPDUnitText* pText : m_aStringText) {
        const uint32_t* s = nullptr;
        // Only the space character 0x20 is left out: "a b c" counts 3, and a tab would count as a
        // character. A null entry adds nothing.
        for (DWORD i = 0, nChars = pText ? PDStringCharCount(*pText, pPage, s) : 0; i < nChars; ++i)
            n += s[i] != 0x20;
    }
    m_dwCharacterCount = n;
    return n;
}

void CPDParagraphRecord::InitializeWordData(IPDPageContext* pPage)
{
    // The split runs on every call, even when the words have already been built.
    SplitTextByWord();
    // Words are built once; UnInitializeWordData has to clear them before changed text can show in
    // new ones.
    if (!m_aCPDWord.empty() || m_aStringText.empty())
        return;
    m_aCPDWord = PDBuildWords(m_aStringText, m_pBulletText, pPage);
    for (auto& p : m_aCPDWord)
        p->SetParagraph(GetModelParagraph());
}

void CPDParagraphRecord::InitializeCharacterData(IPDPageContext* pPage)
{
    // The result is not used here: the call is made to fill m_dwCharacterCount.
    GetCharacterCount(pPage);
    if (!m_aCPDCharacter.empty() || m_aStringText.empty())
        return;
    m_aCPDCharacter = PDBuildCharacters(m_aStringText, m_pBulletText, pPage);
    for (auto& p : m_aCPDCharacter)
        p->SetParagraph(GetModelParagraph());
}

void CPDParagraphRecord::UnInitializeWordData()
{
    m_aCPDWord.clear();
}

void CPDParagraphRecord::UnInitializeCharacterData()
{
    m_aCPDCharacter.clear();
}

void CPDParagraphRecord::DrawWordAt(void* pGC, long nIndex)
{
    // An index outside the list draws nothing, and so does any index before InitializeWordData has
    // filled it. The sign is tested before the cast, which would turn -1 into a huge number.
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_aCPDWord.size())
        m_aCPDWord[nIndex]->Draw(pGC);
}

void CPDParagraphRecord::DrawCharacterAt(void* pGC, long nIndex)
{
    // The same bounds rule holds here for the list that InitializeCharacterData fills.
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_aCPDCharacter.size())
        m_aCPDCharacter[nIndex]->Draw(pGC);
}

// Word and letter units cut from arbitrary UTF-16 runs, and word and
// character numbers turned into paragraph-local ones. The bytes give the
// runs of up to four paragraphs of a text box in a one-shape group (spaces,
// right-to-left runs, empty runs and NULs included), then indexes and
// targets. Every non-space character lands in exactly one unit in order, a
// letter split has one unit per non-space character (at least one), each
// cut run belongs to the unit that holds it, conversions stay inside the
// text, and the group's text operations over any target read nothing
// outside.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/tests/PDTextTestPage.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool Empty() const { return m_i >= m_n; }
    uint8_t U8() { return m_i < m_n ? m_p[m_i++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    int32_t I32() { return static_cast<int32_t>(U16() | static_cast<uint32_t>(U16()) << 16); }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
};

void Check(bool b)
{
    if (!b)
        abort();
}

std::vector<uint32_t> NonSpace(const uint32_t* s, uint32_t n)
{
    std::vector<uint32_t> a;
    for (uint32_t i = 0; s && i < n && s[i] != 0; ++i)
        if (s[i] != 0x20)
            a.push_back(s[i]);
    return a;
}

// Every non-space character of the paragraph's runs, in the order the
// split meets them.
std::vector<uint32_t> Expected(CPDParagraph& p, bool bLetters)
{
    std::vector<uint32_t> a;
    for (IPDUnitText* t : p.GetStringText()) {
        auto* pRun = dynamic_cast<CPDText*>(t);
        std::vector<uint32_t> s = NonSpace(pRun->GetString(nullptr), pRun->GetCharCount());
        if (bLetters && (pRun->GetPDTextStru().MixAndUnicodeAndDeltaAndRtl & PD_TEXT_MIX_RTL))
            a.insert(a.end(), s.rbegin(), s.rend());
        else
            a.insert(a.end(), s.begin(), s.end());
    }
    return a;
}

void CheckUnits(CPDParagraph& p, bool bLetters)
{
    const std::vector<uint32_t> expected = Expected(p, bLetters);
    std::vector<uint32_t> got;
    Check(p.GetTextUnitCount() >= 1);
    for (size_t i = 0; i < p.GetTextUnitCount(); ++i) {
        CPDTextUnit* u = p.GetTextUnit(static_cast<int32_t>(i));
        size_t nHere = 0;
        for (size_t k = 0; k < u->GetTextCount(); ++k) {
            CPDText* t = u->GetText(k);
            Check(t->GetTextUnit() == u);
            const std::vector<uint32_t> s = NonSpace(t->GetString(nullptr), t->GetCharCount());
            nHere += s.size();
            got.insert(got.end(), s.begin(), s.end());
        }
        if (bLetters)
            Check(nHere == 1 || (expected.empty() && nHere == 0));
    }
    Check(got == expected);
    if (bLetters)
        Check(p.GetTextUnitCount() == (expected.empty() ? 1 : expected.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    static const bool s_bHome = !PDTestUseHome().empty();
    (void)s_bHome;
    Reader in(data, size);
    const uint8_t nFlags = in.U8();
    const bool bLetters = nFlags & 1;
    const size_t nParagraphs = 1 + (in.U8() & 3);
    const size_t nRuns = in.U8() & 15;

    PDTextTestPage pg;
    std::vector<std::vector<tagPDTextRun>> aRuns(nParagraphs);
    for (size_t r = 0; r < nRuns && !in.Empty(); ++r) {
        const uint8_t h = in.U8();
        const uint32_t nUnits = in.U8() & 63;
        std::vector<uint8_t> utf16;
        for (uint32_t i = 0; i < 2 * nUnits; ++i)
            utf16.push_back(in.U8());
        // The count may claim more characters than the string holds.
        const uint32_t nCount = (h & 0x40) ? nUnits + (in.U8() & 7) : nUnits;
        aRuns[h % nParagraphs].push_back(
            {0, nCount, {}, pg.Run(utf16.data(), nUnits, nCount, {0, static_cast<int32_t>(100 * r)}, h & 0x80, {})});
    }
    std::vector<uint32_t> aIds;
    for (const auto& runs : aRuns)
        aIds.push_back(pg.Paragraph(runs));
    CPDShape* pShape = pg.Shape({0, 0}, {1000, 500}, pg.TextBox(aIds));
    CPDShapeGroup* pGroup = pg.Group({0, 0}, {1000, 500}, {pShape});
    CPDTextBox* pBound = pShape->GetCPDTextBox(nullptr);
    Check(pBound != nullptr);

    pGroup->InitializeTextXP(-1, bLetters ? PD_TEXT_UNIT_LETTER : PD_TEXT_UNIT_WORD);
    // Counts over the current page.
    CPDWbPage* const pNoPage = nullptr;
    uint32_t nChars = 0;
    for (size_t i = 0; i < pBound->GetBoundParagraphCount(); ++i) {
        CPDParagraph* p = pBound->GetBoundParagraph(i);
        CheckUnits(*p, bLetters);
        nChars += p->GetCharacterCount(pNoPage);
    }

    while (!in.Empty()) {
        const int32_t n = in.I32();
        int32_t nWord = n;
        const int32_t nAt = pGroup->GetParagraphIndexByWordIndex(nWord);
        // A negative number stays as it is in the first paragraph.
        Check(nAt == -1 ? nWord == n
                        : nAt >= 0 && static_cast<size_t>(nAt) < nParagraphs && (nWord >= 0 || nWord == n));
        int32_t nChar = n;
        const int32_t nCharAt = pGroup->GetParagraphIndexByCharIndex(nChar);
        Check(nCharAt == -1 ? nChar == n && (n < 0 || static_cast<uint32_t>(n) >= nChars)
                            : n < 0 ? nChar == n
                                    : nChar >= 0 && static_cast<uint32_t>(nChar) <
                                                        pBound->GetBoundParagraph(nCharAt)->GetCharacterCount(pNoPage));
        int32_t nFrom = -7;
        int32_t nTo = -7;
        pGroup->GetCharIndicesByWordIndex(n, nFrom, nTo);
        if (nTo != -7)
            Check(nFrom >= 0 && nFrom <= nTo && static_cast<uint32_t>(nTo) < nChars);
        // A target anywhere: a paragraph or unit index from the bytes.
        PDAnimObject o = {pGroup, static_cast<int8_t>(in.U8()), static_cast<int8_t>(in.U8()), 0, 0};
        if (o.nTextUnitIndex < 0)
            o.nCharIndexFrom = -1;
        pGroup->Offset(n & 0xFFF, 7, &o);
        pGroup->Scale(-1.5f, 2.0f, &o);
        pGroup->Rotate(n, &o);
        pGroup->ResetOpacity(0.5f, &o);
        pGroup->SetVisibility(n & 1, &o);
        (void)pGroup->GetVisibility(&o);
        (void)pGroup->GetSkew(&o);
        (void)pGroup->GetCurDrawingRectXP(&o, 1);
        uint32_t nColours = 0;
        PDColor* pColours = pGroup->GetCurColor(nColours, 0x31, &o);
        pGroup->ResetColor(pColours, nColours, 0x31, &o);
        PDFreeMem(pColours);
        const PDColor three[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
        pGroup->ResetColor(three, static_cast<uint32_t>(n & 3), 0x30, &o);
    }
    return 0;
}

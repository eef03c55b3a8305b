// The language-to-character-set table, the footer's slide-number field and
// the text-record conversions that have nothing to convert.
#include "docshare/render/PDPptTextHelpers.h"

#include "docshare/common/pdcommon/PDMem.h"

#include <cstdio>
#include <cstring>

// Finds a character set by language, expands one field in a footer text and answers nothing for
// the office text records. ParserFooter reads this global when it runs, so the number has to be
// set before the call; the other functions use no shared state.
int32_t g_nCurrentSlide = 0;

namespace {

struct Charset {
    int32_t nLanguage;
    uint8_t nCharset;
};

// Matched on the whole identifier, sublanguage included: 0x0407 gives 0, while 0x0C07 has no row
// and falls to the default.
constexpr Charset kCharsets[] = {
    {0x0401, 178}, {0x0402, 238}, {0x0404, 136}, {0x0405, 238}, {0x0406, 0},   {0x0407, 0},   {0x0408, 161},
    {0x0409, 0},   {0x040A, 0},   {0x040B, 0},   {0x040C, 0},   {0x040D, 177}, {0x040E, 238}, {0x0410, 0},
    {0x0411, 128}, {0x0412, 129}, {0x0413, 0},   {0x0415, 238}, {0x0418, 238}, {0x0419, 204}, {0x041A, 238},
    {0x041B, 238}, {0x041D, 0},   {0x041F, 162}, {0x0422, 204}, {0x0424, 238}, {0x0425, 204}, {0x0426, 204},
    {0x0429, 178}, {0x0804, 134}, {0x0807, 0},   {0x0809, 0},   {0x0810, 0},   {0x081A, 238}, {0x0C09, 0},
    {0x0C0A, 0},   {0x0C0C, 0},   {0x0C1A, 238}, {0x1009, 0},   {0x100C, 0},   {0x1409, 0},   {0x1C09, 0},
};

// The single angle quotation marks U+2039 and U+203A; the ordinary < and > stay plain text.
constexpr uint16_t kFieldStart = 0x2039;
constexpr uint16_t kFieldEnd = 0x203A;

}  // namespace

uint8_t OfficeLanguageIDToCharset(int32_t nLanguageID)
{
    for (const Charset& c : kCharsets)
        if (c.nLanguage == nLanguageID)
            return c.nCharset;
    return 1;
}

int32_t ParserFooter(uint16_t** ppText, int32_t nLength)
{
    if (!ppText || !*ppText || nLength < 1)
        return 0;
    const uint16_t* text = *ppText;
    const int32_t n = nLength;
    int32_t start = -1, end = -1;
    bool bSlideNumber = false;
    // A later start mark replaces an earlier one, and an end mark before any start is skipped. The
    // loop stops at the first end that closes a field.
    for (int32_t i = 0; i < n && end < 0; ++i) {
        if (text[i] == kFieldStart) {
            start = i;
            bSlideNumber = i + 2 < n && text[i + 1] == u'#' && text[i + 2] == kFieldEnd;
        } else if (text[i] == kFieldEnd && start >= 0) {
            end = i;
        }
    }
    if (end < 0)
        return n;
    // For a text of five units, then the slide-number field, on slide 7: n is 8, start 5, end 7
    // and the field 3 units. The digits 0000000007 take its place and the length becomes 15.
    const int32_t field = end - start + 1;
    if (n - field < 1)
        return n - field;
    char digits[16] = "";
    int32_t r = 0;
    if (bSlideNumber)
        r = std::snprintf(digits, sizeof(digits), "%10.10d", g_nCurrentSlide);
    const int32_t length = n - field + r;
    // When the block cannot be had, the old text and its length stand.
    auto* out = static_cast<uint16_t*>(PDAllocMem0(DWORD(length) * 2 + 2));
    if (!out)
        return n;
    std::memcpy(out, text, size_t(start) * 2);
    for (int32_t i = 0; i < r; ++i)
        out[start + i] = uint16_t(uint8_t(digits[i]));
    // The units after the field, with the terminator.
    std::memcpy(out + start + r, text + end + 1, size_t(n - end) * 2);
    // Freed only after head and tail are copied, since text still points into this block.
    PDFreeMem(*ppText);
    *ppText = out;
    return length;
}

// This and the entries below leave their arguments unread, so null is accepted for each.
uint32_t GenPDTextBoxID(CPDDocument*, const tagPptTextBox*)
{
    return 0;
}

uint32_t GenPDParagraphID(CPDDocument*, const tagPptParagraph*)
{
    return 0;
}

uint32_t GenPDRulerID(CPDDocument*, const tagPptRuler*)
{
    return 0;
}

uint32_t GenPDStringObjectID(CPDDocument*, const tagPptTextRun*)
{
    return 0;
}

uint32_t GenPDFontID(CPDDocument*, const tagPptFont*)
{
    return 0;
}

uint32_t GenPDBulletFontID(CPDDocument*, const tagPptBullet*)
{
    return 0;
}

uint32_t ConvertPptLogFont(CPDDocument*, const tagPptFont*)
{
    return 0;
}

uint32_t ConvertPptTextRun(CPDDocument*, const tagPptTextRun*)
{
    return 0;
}

uint32_t ConvertPptBulletChar(CPDDocument*, const tagPptBullet*)
{
    return 0;
}

uint32_t ConvertPDTextRunData(CPDDocument*, const tagPptTextRun*)
{
    return 0;
}

CPDTextBox* ConvertPptTextBox(CPDDocument*, const tagPptTextBox*)
{
    return nullptr;
}

CPDRuler* ConvertPptRuler(CPDDocument*, const tagPptRuler*)
{
    return nullptr;
}

CPDParagraph* ConvertPptParagraph(CPDDocument*, const tagPptParagraph*)
{
    return nullptr;
}

uint8_t TestPptLogFont(CPDDocument*, const tagPptTextRun*, const tagPptFont*, uint32_t, uint32_t)
{
    return 0;
}

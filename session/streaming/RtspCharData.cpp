// Character ranges and the mask-driven cursor of the RTSP stack.
#include "session/streaming/RtspCharData.h"

#include <array>
#include <cstring>

#include "toolkit/CmTrace.h"

namespace {

// Sorts bytes into classes through tables built at compile time and moves a cursor over text that
// it does not own. InMask defines each class, MakeMask spreads it over 256 entries, and the
// parser's static pointers hand the tables out as masks. A scan checks the cursor, looks for a
// stop position within the range and moves the cursor there, in most cases through Take, which
// also reports the span passed over. Once the cursor check has passed, FALSE means that the range
// ran out and the cursor now stands at its end, so a caller that wants to try again must have kept
// its own starting position.
enum MaskKind { kNonWord, kDigit, kNonSpace, kEol, kEolSpace };

constexpr bool InMask(MaskKind aKind, unsigned c)
{
    switch (aKind) {
    case kNonWord:
        // Digits are not word characters here, so GetNextWord on "Port2:" yields "Port" and stops
        // at the "2".
        return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_');
    case kDigit:
        return c >= '0' && c <= '9';
    case kNonSpace:
        // Line ends count as non-space, which keeps GetThruSpaces from running on into the next
        // line.
        return c != ' ' && c != '\t';
    case kEol:
        return c == '\r' || c == '\n';
    case kEolSpace:
        return c == '\r' || c == '\n' || c == ' ' || c == '\t';
    }
    return false;
}

constexpr std::array<unsigned char, 256> MakeMask(MaskKind aKind)
{
    std::array<unsigned char, 256> mask{};
    for (unsigned c = 0; c < 256; ++c)
        mask[c] = InMask(aKind, c) ? 1 : 0;
    return mask;
}

constexpr std::array<unsigned char, 256> kMaskNonWord = MakeMask(kNonWord);
constexpr std::array<unsigned char, 256> kMaskDigit = MakeMask(kDigit);
constexpr std::array<unsigned char, 256> kMaskNonSpace = MakeMask(kNonSpace);
constexpr std::array<unsigned char, 256> kMaskEol = MakeMask(kEol);
constexpr std::array<unsigned char, 256> kMaskEolSpace = MakeMask(kEolSpace);

constexpr std::array<unsigned char, 130> MakeFoldTable()
{
    std::array<unsigned char, 130> table{};
    for (unsigned c = 0; c < 130; ++c)
        table[c] = static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
    return table;
}

constexpr std::array<unsigned char, 130> kFoldTable = MakeFoldTable();

// The table covers codes 0 to 129 only, so the bound check must come before the lookup; "A" (65)
// becomes 97, while byte 200 is returned as it is.
inline unsigned char Fold(unsigned char c)
{
    return c < 130 ? kFoldTable[c] : c;
}

} // namespace

// Code that indexes this pointer directly must keep the index below 130, as Fold does.
const unsigned char* const CharData::s_CaseInsensitiveArray = kFoldTable.data();

// These pointers refer to constexpr tables, so they are set before any dynamic initializer runs
// and can be used from other static objects.
const unsigned char* const CharDataParser::s_MaskNonWord = kMaskNonWord.data();
const unsigned char* const CharDataParser::s_MaskDigit = kMaskDigit.data();
const unsigned char* const CharDataParser::s_MaskNonSpace = kMaskNonSpace.data();
const unsigned char* const CharDataParser::s_MaskEol = kMaskEol.data();
const unsigned char* const CharDataParser::s_MaskEolSpace = kMaskEolSpace.data();

// A null text gives length 0 without calling strlen, but the pointer stays null, so the
// comparisons below still assert and return FALSE.
CharData::CharData(const char* aText) : m_CharPtr(aText), m_CharLen(aText ? static_cast<DWORD>(strlen(aText)) : 0) {}

CharData::~CharData()
{
    CM_ASSERTE(m_CharPtr);
}

char CharData::operator[](DWORD aIndex) const
{
    CM_ASSERTE_RETURN(m_CharPtr && aIndex < m_CharLen, 0);
    return m_CharPtr[aIndex];
}

BOOL CharData::IsEqualNoCase(const char* aData, DWORD aLen) const
{
    CM_ASSERTE_RETURN(aData, FALSE);
    CM_ASSERTE_RETURN(m_CharPtr, FALSE);
    // Comparing lengths first also bounds the loop: aData is read for exactly aLen bytes and needs
    // no terminator.
    if (aLen != m_CharLen)
        return FALSE;
    for (DWORD i = 0; i < aLen; ++i) {
        if (Fold(static_cast<unsigned char>(m_CharPtr[i])) != Fold(static_cast<unsigned char>(aData[i])))
            return FALSE;
    }
    return TRUE;
}

BOOL CharData::IsEmptyLine() const
{
    CM_ASSERTE_RETURN(m_CharPtr, FALSE);
    return m_CharLen == 2 && m_CharPtr[0] == '\r' && m_CharPtr[1] == '\n';
}

// A null range or null text leaves both pointers null, which avoids arithmetic on a null pointer
// and makes CheckCursor refuse every later scan.
CharDataParser::CharDataParser(const CharData* aData)
    : m_CurPtr(aData ? aData->GetPtr() : nullptr),
      m_EndPtr(aData && aData->GetPtr() ? aData->GetPtr() + aData->GetLen() : nullptr)
{
}

bool CharDataParser::CheckCursor() const
{
    CM_ASSERTE_RETURN(m_CurPtr, false);
    CM_ASSERTE_RETURN(m_EndPtr, false);
    CM_ASSERTE_RETURN(m_CurPtr <= m_EndPtr, false);
    return true;
}

void CharDataParser::Take(CharData* aOutbuf, const char* aStop)
{
    // The span begins at the old cursor, so it must be stored before the cursor moves.
    if (aOutbuf)
        aOutbuf->Set(m_CurPtr, static_cast<DWORD>(aStop - m_CurPtr));
    m_CurPtr = aStop;
}

BOOL CharDataParser::ParseUntil(CharData* aOutbuf, const unsigned char* aMask)
{
    if (!CheckCursor())
        return FALSE;
    const char* p = m_CurPtr;
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise become a negative
    // index.
    while (p < m_EndPtr && !aMask[static_cast<unsigned char>(*p)])
        ++p;
    Take(aOutbuf, p);
    return p < m_EndPtr;
}

BOOL CharDataParser::ParseThru(CharData* aOutbuf, const unsigned char* aMask)
{
    if (!CheckCursor())
        return FALSE;
    const char* p = m_CurPtr;
    while (p < m_EndPtr && aMask[static_cast<unsigned char>(*p)])
        ++p;
    Take(aOutbuf, p);
    return p < m_EndPtr;
}

BOOL CharDataParser::ParseUntil(CharData* aOutbuf, char aStopChar)
{
    if (!CheckCursor())
        return FALSE;
    const char* p = static_cast<const char*>(memchr(m_CurPtr, aStopChar, static_cast<size_t>(m_EndPtr - m_CurPtr)));
    // Without a match the whole remainder is still handed out and consumed; only the return value
    // tells the two cases apart.
    Take(aOutbuf, p ? p : m_EndPtr);
    return p != nullptr;
}

BOOL CharDataParser::ParseThru(CharData* aOutbuf, char aStopChar)
{
    if (!CheckCursor())
        return FALSE;
    const char* p = static_cast<const char*>(memchr(m_CurPtr, aStopChar, static_cast<size_t>(m_EndPtr - m_CurPtr)));
    Take(aOutbuf, p ? p + 1 : m_EndPtr);
    return p != nullptr;
}

BOOL CharDataParser::GetNextLine(CharData* aOutbuf)
{
    if (!CheckCursor())
        return FALSE;
    const char* p = m_CurPtr;
    while (p < m_EndPtr && !kMaskEol[static_cast<unsigned char>(*p)])
        ++p;
    if (p == m_EndPtr) {
        Take(aOutbuf, p);
        return FALSE;
    }
    // CR LF counts as one line end, so "a\r\nb" yields a line of 3 bytes and leaves the cursor on
    // "b".
    if (*p == '\r' && p + 1 < m_EndPtr && p[1] == '\n')
        ++p;
    Take(aOutbuf, p + 1);
    return TRUE;
}

BOOL CharDataParser::GetNextWord(CharData* aOutbuf)
{
    return ParseUntil(aOutbuf, s_MaskNonWord);
}

BOOL CharDataParser::GetThruSpaces(CharData* aOutbuf)
{
    return ParseUntil(aOutbuf, s_MaskNonSpace);
}

BOOL CharDataParser::GetThruLength(CharData* aOutbuf, int aLength)
{
    if (!CheckCursor())
        return FALSE;
    const size_t remain = static_cast<size_t>(m_EndPtr - m_CurPtr);
    // A negative length counts as 0, which gives an empty span and TRUE.
    const size_t want = aLength > 0 ? static_cast<size_t>(aLength) : 0;
    const bool whole = want <= remain;
    Take(aOutbuf, m_CurPtr + (whole ? want : remain));
    return whole;
}

BOOL CharDataParser::GetNextInteger(DWORD& aNum)
{
    if (!CheckCursor())
        return FALSE;
    DWORD value = 0;
    const char* p = m_CurPtr;
    while (p < m_EndPtr && kMaskDigit[static_cast<unsigned char>(*p)]) {
        value = value * 10u + static_cast<DWORD>(*p - '0');
        ++p;
    }
    m_CurPtr = p;
    // Digits that touch the end of the range may be the start of a longer number, so "12" alone
    // fails while "12\r" gives 12. With no digit at the cursor the result is 0 and TRUE.
    if (p == m_EndPtr)
        return FALSE;
    aNum = value;
    return TRUE;
}

BOOL CharDataParser::GetNextDouble(double& aDoubleNum)
{
    aDoubleNum = 0;
    DWORD whole = 0;
    if (!GetNextInteger(whole))
        return FALSE;
    aDoubleNum = whole;
    if (m_CurPtr < m_EndPtr && *m_CurPtr == '.')
        ++m_CurPtr;
    const char* p = m_CurPtr;
    while (p < m_EndPtr && kMaskDigit[static_cast<unsigned char>(*p)])
        ++p;
    if (p < m_EndPtr) {
        // Each fraction digit weighs a tenth of the one before: "12.25;" gives 12 + 2 * 0.1 + 5 *
        // 0.01.
        double m = 0.1;
        for (const char* d = m_CurPtr; d < p; ++d) {
            aDoubleNum += (*d - '0') * m;
            m *= 0.1;
        }
    }
    m_CurPtr = p;
    return TRUE;
}

char CharDataParser::GetCurChar() const
{
    // A zero byte inside the text also reads as 0; AtEnd tells that case from the end of the
    // range.
    if (!CheckCursor() || m_CurPtr == m_EndPtr)
        return 0;
    return *m_CurPtr;
}

// The lowest layer of the RTSP stack: a non-owning character range and a
// cursor over it whose scanning operations classify each byte through one
// 256-entry mask lookup, so RTSP text is taken apart without copying.
#pragma once

#include "toolkit/CmDef.h"

// A range of characters owned by someone else; the text must outlive it.
class CharData
{
public:
    CharData() : m_CharPtr(nullptr), m_CharLen(0) {}
    CharData(const char* aPtr, DWORD aLen) : m_CharPtr(aPtr), m_CharLen(aLen) {}
    explicit CharData(const char* aText);
    CharData(const CharData& aOther) = default;
    CharData& operator=(const CharData& aOther) = default;
    // Traces an assertion when the range was never set.
    ~CharData();

    void Set(const char* aPtr, DWORD aLen)
    {
        m_CharPtr = aPtr;
        m_CharLen = aLen;
    }
    void SetLen(DWORD aLen) { m_CharLen = aLen; }
    DWORD GetLen() const { return m_CharLen; }
    const char* GetPtr() const { return m_CharPtr; }
    char operator[](DWORD aIndex) const;

    // Equal length and equal characters once ASCII letters are folded to
    // lower case; bytes from 130 up compare as they are.
    BOOL IsEqualNoCase(const char* aData, DWORD aLen) const;
    // Exactly CR LF.
    BOOL IsEmptyLine() const;

    // Maps "A" to "Z" onto "a" to "z" and every other code below 130 onto itself.
    static const unsigned char* const s_CaseInsensitiveArray;

private:
    const char* m_CharPtr;
    DWORD m_CharLen;
};

// A cursor over one range. Every scanning operation may give the span it
// passed over in aOutbuf (null: not wanted); none reads outside the range.
class CharDataParser
{
public:
    CharDataParser() : m_CurPtr(nullptr), m_EndPtr(nullptr) {}
    explicit CharDataParser(const CharData* aData);

    // Characters not in the mask; TRUE when it stopped at one in the mask.
    BOOL ParseUntil(CharData* aOutbuf, const unsigned char* aMask);
    // Characters in the mask; TRUE when it stopped at one outside the mask.
    BOOL ParseThru(CharData* aOutbuf, const unsigned char* aMask);
    // Characters other than aStopChar; TRUE when it stopped at aStopChar.
    BOOL ParseUntil(CharData* aOutbuf, char aStopChar);
    // Characters up to and including aStopChar; TRUE when it was found.
    BOOL ParseThru(CharData* aOutbuf, char aStopChar);
    // One line with its end (CR, LF, or CR LF); FALSE for a partial line.
    BOOL GetNextLine(CharData* aOutbuf);
    // The run of letters, "-" and "_" at the cursor, possibly empty.
    BOOL GetNextWord(CharData* aOutbuf);
    BOOL GetThruSpaces(CharData* aOutbuf);
    // aLength characters, or all that remain; TRUE when there were aLength.
    BOOL GetThruLength(CharData* aOutbuf, int aLength);
    // The decimal digits at the cursor (modulo 2^32; 0 for none); FALSE, with
    // aNum unchanged, when the digits run to the end of the range.
    BOOL GetNextInteger(DWORD& aNum);
    // A decimal number with an optional fraction.
    BOOL GetNextDouble(double& aDoubleNum);
    // The character at the cursor, 0 at the end of the range.
    char GetCurChar() const;

    const char* GetCurPtr() const { return m_CurPtr; }
    const char* GetEndPtr() const { return m_EndPtr; }
    bool AtEnd() const { return m_CurPtr >= m_EndPtr; }

    static const unsigned char* const s_MaskNonWord;
    static const unsigned char* const s_MaskDigit;
    static const unsigned char* const s_MaskNonSpace;
    static const unsigned char* const s_MaskEol;
    static const unsigned char* const s_MaskEolSpace;

private:
    bool CheckCursor() const;
    // Moves the cursor to aStop and gives the span passed over.
    void Take(CharData* aOutbuf, const char* aStop);

    const char* m_CurPtr;
    const char* m_EndPtr;
};

// Static functions over zero-terminated wide text (4-byte characters), some
// keeping the argument conventions of a desktop platform's string calls, and
// two over 8-bit text.
#pragma once

#include <cstdint>

class PDString {
public:
    // 0 for null.
    static int Length(const wchar_t* lpszText);

    // Characters up to 255 through the C library's 8-bit case mapping.
    static void ToLower(wchar_t& ch);
    static void ToUpper(wchar_t& ch);
    static void ToLower(wchar_t* lpszText);
    static void ToUpper(wchar_t* lpszText);

    // A negative length compares as many characters as the shorter text
    // has; a null text equals only a null text.
    static bool Equals(const wchar_t* a, const wchar_t* b, int nLength);

    // First occurrence of sub, searched from `from` on; null when either
    // text is null or empty, sub is longer than text, or from lies outside
    // the text.
    static const wchar_t* Find(const wchar_t* lpszText, const wchar_t* lpszSub, const wchar_t* lpszFrom);
    static wchar_t* Find(wchar_t* lpszText, const wchar_t* lpszSub, const wchar_t* lpszFrom);
    static const wchar_t* Find(const wchar_t* lpszText, const wchar_t* lpszSub, int nStart);
    static wchar_t* Find(wchar_t* lpszText, const wchar_t* lpszSub, int nStart);

    // Last occurrence of sub that ends at or before `from` (null: the end of
    // the text); null when from lies beyond the end or nothing fits.
    static const wchar_t* ReverseFind(const wchar_t* lpszText, const wchar_t* lpszSub, const wchar_t* lpszFrom);
    static wchar_t* ReverseFind(wchar_t* lpszText, const wchar_t* lpszSub, const wchar_t* lpszFrom);
    // nStart counts from the end: the last nStart characters are not
    // searched; a negative nStart searches the whole text.
    static const wchar_t* ReverseFind(const wchar_t* lpszText, const wchar_t* lpszSub, int nStart);
    static wchar_t* ReverseFind(wchar_t* lpszText, const wchar_t* lpszSub, int nStart);

    static void Replace(wchar_t* lpszText, wchar_t chFrom, wchar_t chTo);

    // First ch among the first nLength characters (zeros do not stop it).
    static const wchar_t* wcschrn(const wchar_t* lpszText, wchar_t ch, int nLength);
    // The same; on a match nLength becomes the characters from the match to
    // the end of the range.
    static const wchar_t* wcschrnu(const wchar_t* lpszText, wchar_t ch, int& nLength);
    // First position p, at most l1 - l2, where the l2 characters of s2 are found.
    static const wchar_t* wcsstrn(const wchar_t* s1, int l1, const wchar_t* s2, int l2);
    // The same; on a match l1 is reduced by p.
    static const wchar_t* wcsstrnu(const wchar_t* s1, int& l1, const wchar_t* s2, int l2);

    static wchar_t* lstrcat(wchar_t* lpszDest, const wchar_t* lpszSrc);
    static const wchar_t* lstrrchr(const wchar_t* lpszText, wchar_t ch);
    // The text and its terminator when nMax is negative or large enough,
    // else exactly nMax characters and no terminator; null for null pointers.
    static wchar_t* lstrcpyn(wchar_t* lpszDest, const wchar_t* lpszSrc, int nMax);
    static wchar_t* Copy(wchar_t* lpszDest, const wchar_t* lpszSrc, int nMax);
    // Appends src to dest within a buffer of nSize characters, terminator
    // included; the result is always terminated.
    static wchar_t* lstrcatn(wchar_t* lpszDest, int nSize, const wchar_t* lpszSrc);
    // Bounded formatted print: the count, 0, or -1 when the text was cut (the
    // buffer then ends at index nSize - 1).
    static int lsprintfn(wchar_t* lpszDest, int nSize, const wchar_t* lpszFormat, ...);

    // A text longer than nLength characters is cut to nLength - 3 of them
    // followed by "...".
    static void Truncate(wchar_t* lpszText, int nLength);

    static int pdstrlen(const char* lpszText);
    // Decimal text as a 32-bit value; a positive overflow gives 0, a
    // negative one the smallest value.
    static int32_t pdatoi(const char* lpszText);
};

// Number formatting, bounded formatted print and case-blind equality of
// wide text.
#include "docshare/common/pdcommon/PDWideFunc.h"

#include <cstdarg>
#include <cwchar>
#include <cwctype>

namespace {

wchar_t* FormatUnsigned(uint32_t value, bool bMinus, wchar_t* out, int radix)
{
    if (!out)
        return out;
    if (radix < 2 || radix > 36) {
        out[0] = L'\0';
        return out;
    }
    wchar_t achDigits[34];
    int n = 0;
    do {
        uint32_t digit = value % static_cast<uint32_t>(radix);
        achDigits[n++] = static_cast<wchar_t>(digit < 10 ? L'0' + digit : L'a' + (digit - 10));
        value /= static_cast<uint32_t>(radix);
    } while (value);
    wchar_t* p = out;
    if (bMinus)
        *p++ = L'-';
    while (n > 0)
        *p++ = achDigits[--n];
    *p = L'\0';
    return out;
}

}  // namespace

wchar_t* _ltow(int32_t value, wchar_t* out, int radix)
{
    if (radix == 10 && value < 0)
        return FormatUnsigned(0u - static_cast<uint32_t>(value), true, out, radix);
    return FormatUnsigned(static_cast<uint32_t>(value), false, out, radix);
}

wchar_t* _itow(int value, wchar_t* out, int radix)
{
    return _ltow(static_cast<int32_t>(value), out, radix);
}

wchar_t* _ultow(uint32_t value, wchar_t* out, int radix)
{
    return FormatUnsigned(value, false, out, radix);
}

int _swprintf(wchar_t* buffer, size_t nSize, const wchar_t* format, ...)
{
    if (!buffer || !format || nSize == 0)
        return -1;
    va_list args;
    va_start(args, format);
    int n = std::vswprintf(buffer, nSize, format, args);
    va_end(args);
    if (n < 0)
        buffer[nSize - 1] = L'\0';
    return n;
}

int _wcscasecmp(const wchar_t* a, const wchar_t* b)
{
    if (!a)
        a = L"";
    if (!b)
        b = L"";
    if (std::wcslen(a) != std::wcslen(b))
        return 1;
    for (; *a; ++a, ++b) {
        if (std::towupper(static_cast<wint_t>(*a)) != std::towupper(static_cast<wint_t>(*b)))
            return 1;
    }
    return 0;
}

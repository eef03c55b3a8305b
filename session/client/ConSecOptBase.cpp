// In-place text helpers of the client session's option and answer texts.
#include "session/client/ConSecOptBase.h"

#include <cstring>

unsigned int ConSecOptBase::get_content_len(const char* pcon)
{
    return pcon ? static_cast<unsigned int>(std::strlen(pcon)) : 0;
}

// The digits are built backwards in scratch first, which is what allows the fit to be checked
// before the caller's buffer is touched.
int ConSecOptBase::streamnumber(char* outputptr, int outputlen, uint32_t val)
{
    if (!outputptr || outputlen <= 0)
        return 0;
    // The digit loop below would produce nothing for zero.
    if (val == 0) {
        outputptr[0] = '0';
        return 1;
    }
    char scratch[64];
    int n = 0;
    // The remainders come out lowest digit first, so 443 lands in scratch as 3, 4, 4 and the copy
    // loop turns it round.
    while (val != 0) {
        scratch[n++] = static_cast<char>('0' + val % 10);
        val /= 10;
    }
    if (n > outputlen)
        return 0;
    for (int i = 0; i < n; ++i)
        outputptr[i] = scratch[n - 1 - i];
    return n;
}

// On null or empty input nextseg is not written, so callers set it before the call.
int32_t ConSecOptBase::retrieve_number(const char* pcon, int conlen, const char*& nextseg)
{
    if (!pcon || conlen < 1)
        return 0;
    uint32_t value = 0; // wraps at 32 bits, without undefined overflow
    int i = 0;
    while (i < conlen && pcon[i] >= '0' && pcon[i] <= '9') {
        value = value * 10u + static_cast<uint32_t>(pcon[i] - '0');
        ++i;
    }
    nextseg = pcon + i;
    return static_cast<int32_t>(value);
}

const char* ConSecOptBase::consearch(const char* par, int parlen, const char* substr, int sublen)
{
    if (!par || !substr || parlen <= 0 || sublen <= 0 || sublen > parlen)
        return nullptr;
    // sublen is at most parlen here, so the last position still leaves sublen bytes to compare.
    for (int pos = 0; pos <= parlen - sublen; ++pos) {
        if (std::memcmp(par + pos, substr, static_cast<size_t>(sublen)) == 0)
            return par + pos;
    }
    return nullptr;
}

// A missing key returns false and leaves the cursor alone. A key without digits after it returns
// true with outputval unchanged, so the caller's preset value stands. With the key "id=", the text
// "id=12&x" gives 12 and leaves the cursor at "&x".
bool ConSecOptBase::key_number(const char*& pcon, int& conlen, const char* keycon, int keylen, int32_t& outputval)
{
    const char* found = consearch(pcon, conlen, keycon, keylen);
    if (!found)
        return false;
    conlen -= static_cast<int>(found - pcon) + keylen;
    pcon = found + keylen;
    if (conlen <= 0)
        return true;
    const char* next = pcon;
    const int32_t value = retrieve_number(pcon, conlen, next);
    if (next != pcon) {
        outputval = value;
        conlen -= static_cast<int>(next - pcon);
        pcon = next;
    }
    return true;
}

bool ConSecOptBase::key_strcontent(const char*& pcon, int& conlen, const char*& outputptr, int& outputlen,
                                   const char* keycon, int keylen, const char* pend, int lenend)
{
    const char* found = consearch(pcon, conlen, keycon, keylen);
    if (!found)
        return false;
    conlen -= static_cast<int>(found - pcon) + keylen;
    pcon = found + keylen;
    if (conlen <= 0) {
        outputptr = nullptr;
        outputlen = 0;
        return true;
    }
    const char* end = consearch(pcon, conlen, pend, lenend);
    // Without an end marker the whole rest is the value and the cursor is used up.
    if (!end) {
        outputptr = pcon;
        outputlen = conlen;
        pcon += conlen;
        conlen = 0;
        return true;
    }
    const int distance = static_cast<int>(end - pcon);
    // An empty value still returns true, so callers have to test outputptr or outputlen as well.
    if (distance == 0) {
        outputptr = nullptr;
        outputlen = 0;
        return true;
    }
    outputptr = pcon;
    outputlen = distance;
    pcon = end;
    conlen -= distance;
    return true;
}

// portval is written only when digits follow the colon, so callers preset it with their default.
// "host:8080/x" gives an address length of 4, port 8080 and a result of 9. With a colon at the
// very start, the whole text is taken as the address.
int ConSecOptBase::split_ipaddr_port(const char* pcon, int lencon, const char*& outaddr, int& outaddrlen,
                                     uint16_t& portval)
{
    if (!pcon || lencon <= 0)
        return 0;
    outaddr = pcon;
    outaddrlen = lencon;
    const void* colon = std::memchr(pcon, ':', static_cast<size_t>(lencon));
    if (!colon || colon == pcon)
        return lencon;
    const int before = static_cast<int>(static_cast<const char*>(colon) - pcon);
    outaddrlen = before;
    if (before + 1 >= lencon)
        return lencon;
    const char* digits = pcon + before + 1;
    const char* next = digits;
    const int32_t value = retrieve_number(digits, lencon - before - 1, next);
    if (next == digits)
        return static_cast<int>(next - pcon);
    // Only the low 16 bits are kept, so 65616 becomes 80; SplitHostPort checks the range
    // separately.
    portval = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
    return static_cast<int>(next - pcon);
}

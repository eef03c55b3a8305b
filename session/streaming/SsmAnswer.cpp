// The SSM answer's values.
#include "session/streaming/SsmAnswer.h"

#include <cstring>

namespace {

// The value after aKey up to aEnd (or the text's end), searched from aFrom;
// false when the key is missing or the value empty. aNext is where the
// value ends.
bool FindValue(const CCmString& aText, const char* aKey, const char* aEnd, size_t aFrom, CCmString& aValue,
               size_t& aNext)
{
    const size_t key = aText.find(aKey, aFrom);
    if (key == CCmString::npos)
        return false;
    const size_t start = key + std::strlen(aKey);
    size_t end = aText.find(aEnd, start);
    if (end == CCmString::npos)
        end = aText.size();
    aNext = end;
    if (end == start)
        return false;
    aValue = aText.substr(start, end - start);
    return true;
}

// Host before the first ":", then the decimal port when digits follow it; a
// port beyond 16 bits keeps the default.
bool SplitHostPort(const CCmString& aValue, CCmString& aHost, WORD& aPort)
{
    const size_t colon = aValue.find(':');
    aHost = aValue.substr(0, colon);
    if (aHost.empty())
        return false;
    if (colon == CCmString::npos)
        return true;
    unsigned long ulPort = 0;
    size_t i = colon + 1;
    bool bDigits = false;
    for (; i < aValue.size() && aValue[i] >= '0' && aValue[i] <= '9' && ulPort <= 65535; ++i) {
        ulPort = ulPort * 10 + static_cast<unsigned long>(aValue[i] - '0');
        bDigits = true;
    }
    if (bDigits && ulPort <= 65535)
        aPort = static_cast<WORD>(ulPort);
    return true;
}

} // namespace

int ParseSsmAnswer(const char* pText, size_t nLength, CSsmAnswer& aAnswer)
{
    if (!pText)
        return SSM_ANSWER_NO_SERVER;
    // Up to the first NUL, as the answer is read as text.
    const size_t nText = ::strnlen(pText, nLength);
    const CCmString strText(pText, nText);
    CSsmAnswer found;
    CCmString strValue;
    size_t next = 0;
    if (!FindValue(strText, "rtsp://", "/", 0, strValue, next))
        return SSM_ANSWER_NO_SERVER;
    if (!SplitHostPort(strValue, found.strHost, found.wPort))
        return SSM_ANSWER_NO_HOST;
    size_t after = 0;
    if (FindValue(strText, "&SSLGateway=", "&GLW", next, strValue, after)) {
        if (!SplitHostPort(strValue, found.strGatewayHost, found.wGatewayPort))
            return SSM_ANSWER_BAD_GATEWAY;
        found.bGateway = true;
    }
    aAnswer = found;
    return 0;
}

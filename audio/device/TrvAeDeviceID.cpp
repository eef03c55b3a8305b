// Reading and writing the wave id text of a device identity.
#include "audio/device/TrvAeDeviceID.h"

#include <cctype>
#include <cstdio>

#include "toolkit/CmString.h"


int TrvAeParseWaveID(const char* pText)
{
    if (!pText)
        return TRVAE_WAVEID_NONE;
    const char* p = pText;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool bNegative = false;
    if (*p == '+' || *p == '-') {
        bNegative = (*p == '-');
        ++p;
    }
    // "0x" counts as a prefix only when a digit follows; otherwise the "0"
    // alone is the number.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && CmHexDigitValue(p[2]) >= 0)
        p += 2;
    if (CmHexDigitValue(*p) < 0)
        return TRVAE_WAVEID_NONE;
    uint32_t value = 0;
    for (int d; (d = CmHexDigitValue(*p)) >= 0; ++p)
        value = (value << 4) | static_cast<uint32_t>(d);
    if (bNegative)
        value = 0u - value;
    return static_cast<int>(static_cast<int32_t>(value));
}

std::string TrvAeHexText(int nValue)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%#x", static_cast<unsigned>(nValue));
    return text;
}

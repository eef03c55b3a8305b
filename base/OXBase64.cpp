// Base64 encoder and decoder of the player modules.
#include "base/OXBase64.h"

#include "base/OXTrace.h"

namespace {

constexpr char kUnit[] = "oxmisc";

constexpr char s_achBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
unsigned char s_bBase64DecodeTable[256];

bool FillDecodeTable()
{
    for (unsigned char& b : s_bBase64DecodeTable)
        b = 0;
    int bCode = 0;
    for (char c = 'A'; c <= 'Z'; ++c)
        s_bBase64DecodeTable[static_cast<unsigned char>(c)] = static_cast<unsigned char>(bCode++);
    for (char c = 'a'; c <= 'z'; ++c)
        s_bBase64DecodeTable[static_cast<unsigned char>(c)] = static_cast<unsigned char>(bCode++);
    for (char c = '0'; c <= '9'; ++c)
        s_bBase64DecodeTable[static_cast<unsigned char>(c)] = static_cast<unsigned char>(bCode++);
    s_bBase64DecodeTable[static_cast<unsigned char>('+')] = static_cast<unsigned char>(bCode++);
    s_bBase64DecodeTable[static_cast<unsigned char>('/')] = static_cast<unsigned char>(bCode++);
    OX_ASSERT(kUnit, bCode == 64);
    return true;
}

}  // namespace

void XBase64InitDecodeTable()
{
    // Filled once, also when threads decode for the first time together.
    static const bool s_bFilled = FillDecodeTable();
    (void)s_bFilled;
}

uint32_t XBase64CalcEncodeBufSize(unsigned char*, uint32_t dwDataLength)
{
    return dwDataLength / 3 * 4 + 4;
}

uint32_t XBase64Encode(unsigned char* lpData, uint32_t dwDataLength, unsigned char* lpBuf, uint32_t dwBufLength)
{
    OX_ASSERT(kUnit, lpData);
    OX_ASSERT(kUnit, dwBufLength >= XBase64CalcEncodeBufSize(lpData, dwDataLength));
    // Going on after those checks would write past the caller's buffer.
    if (!lpData || !lpBuf || dwBufLength < XBase64CalcEncodeBufSize(lpData, dwDataLength))
        return 0;

    uint32_t dwOut = 0;
    uint32_t i = 0;
    for (; dwDataLength - i >= 3; i += 3) {
        const unsigned b0 = lpData[i], b1 = lpData[i + 1], b2 = lpData[i + 2];
        lpBuf[dwOut++] = s_achBase64[b0 >> 2];
        lpBuf[dwOut++] = s_achBase64[((b0 << 4) | (b1 >> 4)) & 63];
        lpBuf[dwOut++] = s_achBase64[((b1 << 2) | (b2 >> 6)) & 63];
        lpBuf[dwOut++] = s_achBase64[b2 & 63];
    }
    if (dwDataLength - i == 1) {
        const unsigned b0 = lpData[i];
        lpBuf[dwOut++] = s_achBase64[b0 >> 2];
        lpBuf[dwOut++] = s_achBase64[(b0 & 3) << 4];
        lpBuf[dwOut++] = '=';
        lpBuf[dwOut++] = '=';
    } else if (dwDataLength - i == 2) {
        const unsigned b0 = lpData[i], b1 = lpData[i + 1];
        lpBuf[dwOut++] = s_achBase64[b0 >> 2];
        lpBuf[dwOut++] = s_achBase64[((b0 << 4) | (b1 >> 4)) & 63];
        lpBuf[dwOut++] = s_achBase64[(b1 & 15) << 2];
        lpBuf[dwOut++] = '=';
    }
    return dwOut;
}

uint32_t XBase64Decode(unsigned char* lpText, uint32_t dwTextLength, unsigned char* lpBuf, uint32_t dwBufLength)
{
    OX_ASSERT(kUnit, dwTextLength % 4 == 0);
    if (!lpText || !lpBuf)
        return 0;
    XBase64InitDecodeTable();

    const uint32_t dwGroups = dwTextLength / 4;
    uint32_t dwCount = 0;
    for (uint32_t g = 0; g < dwGroups; ++g) {
        const unsigned char* c = lpText + 4 * g;
        dwCount += c[2] == '=' ? 1 : (c[3] == '=' ? 2 : 3);
    }
    if (dwCount > dwBufLength)
        return 0;

    uint32_t dwOut = 0;
    for (uint32_t g = 0; g < dwGroups; ++g) {
        const unsigned char* c = lpText + 4 * g;
        const unsigned a = s_bBase64DecodeTable[c[0]], b = s_bBase64DecodeTable[c[1]];
        const unsigned d2 = s_bBase64DecodeTable[c[2]], d3 = s_bBase64DecodeTable[c[3]];
        unsigned char bytes[3] = {
            static_cast<unsigned char>(a << 2 | b >> 4),
            static_cast<unsigned char>(b << 4 | d2 >> 2),
            static_cast<unsigned char>(d2 << 6 | d3),
        };
        uint32_t dwCounted = 3;
        if (c[2] == '=') {
            bytes[1] = bytes[2] = 0;
            dwCounted = 1;
        } else if (c[3] == '=') {
            bytes[2] = 0;
            dwCounted = 2;
        }
        for (uint32_t k = 0; k < 3 && dwOut + k < dwBufLength; ++k)
            lpBuf[dwOut + k] = bytes[k];
        dwOut += dwCounted;
    }
    return dwOut;
}

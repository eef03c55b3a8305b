// Base64 of the framework's launch parameters.
#include "player/framework/rvn_base64.h"

#include <cstddef>
#include <new>

// Turns each three bytes into four characters and back through two lookup tables. Decode has the
// reverse table built from the encoding alphabet on first use, so the two agree. Both directions
// fill a zeroed buffer with a byte to spare for the terminator, and set out and outLen only on
// success.
const unsigned char CRVNBase64Algorithm::s_EncodeTable[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
unsigned char CRVNBase64Algorithm::s_DecodeTable[256];
bool CRVNBase64Algorithm::s_bDecodeTableInit = false;

// Built on the GTK thread, the only one that decodes.
void CRVNBase64Algorithm::InitDecodeTable()
{
    if (s_bDecodeTableInit)
        return;
    for (unsigned char& v : s_DecodeTable)
        v = 0;
    // Inverts the alphabet: "a" stands at index 26, so its entry becomes 26.
    for (unsigned char value = 0; value < 64; ++value)
        s_DecodeTable[s_EncodeTable[value]] = value;
    s_bDecodeTableInit = true;
}

int CRVNBase64Algorithm::Encode(unsigned char* in, uint32_t len, unsigned char*& out, uint32_t& outLen)
{
    // Beyond it the buffer's size wraps and the groups would be written past it.
    if (len > kMaxEncodeLen)
        return 1;
    // Can exceed the text: 3 bytes reserve 8 characters but fill 4, so outLen is counted from the
    // write position instead.
    const uint32_t size = GetEncodeBufSize(len);
    unsigned char* buffer = new (std::nothrow) unsigned char[size_t(size) + 1]();
    if (!buffer)
        return 1;
    // A null input gives an empty text and success, whatever len says.
    if (!in)
        len = 0;
    unsigned char* text = buffer;
    uint32_t i = 0;
    // Bytes 77, 97, 110 split into 19, 22, 5, 46, giving "TWFu".
    for (; len - i >= 3; i += 3) {
        const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
        *text++ = s_EncodeTable[b0 >> 2];
        *text++ = s_EncodeTable[(b0 & 3) << 4 | b1 >> 4];
        *text++ = s_EncodeTable[(b1 & 15) << 2 | b2 >> 6];
        *text++ = s_EncodeTable[b2 & 63];
    }
    // The last group is padded to four characters: 77 alone gives "TQ==", 77 and 97 give "TWE=".
    if (len - i == 1) {
        *text++ = s_EncodeTable[in[i] >> 2];
        *text++ = s_EncodeTable[(in[i] & 3) << 4];
        *text++ = '=';
        *text++ = '=';
    } else if (len - i == 2) {
        *text++ = s_EncodeTable[in[i] >> 2];
        *text++ = s_EncodeTable[(in[i] & 3) << 4 | in[i + 1] >> 4];
        *text++ = s_EncodeTable[(in[i + 1] & 15) << 2];
        *text++ = '=';
    }
    outLen = uint32_t(text - buffer);
    out = buffer;
    return 0;
}

int CRVNBase64Algorithm::Decode(unsigned char* in, uint32_t len, unsigned char*& out, uint32_t& outLen)
{
    if (len % 4 != 0 || (len && !in))
        return 1;
    InitDecodeTable();
    unsigned char* buffer = new (std::nothrow) unsigned char[size_t(GetDecodeBufSize(len)) + 1]();
    if (!buffer)
        return 1;
    // Every group writes its three bytes; those "=" leaves out are zeroed
    // and the next group writes over them.
    uint32_t kept = 0;
    for (uint32_t g = 0; g < len; g += 4) {
        const unsigned char* c = in + g;
        const unsigned x0 = s_DecodeTable[c[0]], x1 = s_DecodeTable[c[1]];
        const unsigned x2 = s_DecodeTable[c[2]], x3 = s_DecodeTable[c[3]];
        unsigned char* bytes = buffer + kept;
        // The casts drop the bits that belong to the byte before: in "TWE=", 22 << 4 | 4 >> 2 is
        // 353, stored as 97.
        bytes[0] = static_cast<unsigned char>(x0 << 2 | x1 >> 4);
        bytes[1] = static_cast<unsigned char>(x1 << 4 | x2 >> 2);
        bytes[2] = static_cast<unsigned char>(x2 << 6 | x3);
        // The third character is tested first, as "TQ==" has "=" in both places and must give one
        // byte.
        const uint32_t n = c[2] == '=' ? 1 : c[3] == '=' ? 2 : 3;
        for (uint32_t k = n; k < 3; ++k)
            bytes[k] = 0;
        kept += n;
    }
    outLen = kept;
    out = buffer;
    return 0;
}

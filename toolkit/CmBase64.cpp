// Base64 string and buffer codecs over one alphabet and one group coder.
#include "toolkit/CmBase64.h"

#include <cstdint>

#include "toolkit/CmTrace.h"

namespace {

constexpr char six2pr[64 + 1] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The buffer codec's own copy of the alphabet.
constexpr char s_base64[64 + 1] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

template <class T>
struct CmBase64DecodeTable
{
    T v[256];
};

// Each alphabet character maps to its 6-bit value, every other byte to aOutside.
template <class T>
constexpr CmBase64DecodeTable<T> MakeDecodeTable(T aOutside)
{
    CmBase64DecodeTable<T> t{};
    for (int i = 0; i < 256; ++i)
        t.v[i] = aOutside;
    for (int i = 0; i < 64; ++i)
        t.v[static_cast<unsigned char>(six2pr[i])] = static_cast<T>(i);
    return t;
}

// The string decoder: 64 ends the data.
constexpr CmBase64DecodeTable<int32_t> pr2six = MakeDecodeTable<int32_t>(64);
// The buffer decoder: characters outside the alphabet count as 0. Built
// once, at compile time, and never written: decoders on any thread read it
// while others may call xbase64_init_decode_table.
constexpr CmBase64DecodeTable<unsigned char> s_base64_decode_table = MakeDecodeTable<unsigned char>(0);

// Writes 4 * ceil(aLen / 3) characters; a final group of one or two bytes is
// coded with zeros for the missing bytes and padded with "=".
void EncodeGroups(const char* aAlphabet, const unsigned char* aData, size_t aLen, char* aOut)
{
    for (size_t i = 0; i < aLen; i += 3) {
        const size_t left = aLen - i;
        const unsigned b0 = aData[i];
        const unsigned b1 = left > 1 ? aData[i + 1] : 0;
        const unsigned b2 = left > 2 ? aData[i + 2] : 0;
        *aOut++ = aAlphabet[b0 >> 2];
        *aOut++ = aAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        *aOut++ = left > 1 ? aAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
        *aOut++ = left > 2 ? aAlphabet[b2 & 0x3F] : '=';
    }
}

size_t EncodedLength(size_t aLen)
{
    return (aLen + 2) / 3 * 4;
}

// Four 6-bit values to three bytes; bits above the sixth are shifted out of
// the byte, so a value of 64 contributes the bit 4 to byte 0.
void DecodeGroup(const unsigned aValues[4], unsigned char aOut[3])
{
    aOut[0] = static_cast<unsigned char>(aValues[0] << 2 | aValues[1] >> 4);
    aOut[1] = static_cast<unsigned char>(aValues[1] << 4 | aValues[2] >> 2);
    aOut[2] = static_cast<unsigned char>(aValues[2] << 6 | aValues[3]);
}

}  // namespace

extern "C" void CM_Base64Encode(const unsigned char* bufin, DWORD nbytes, CCmString& sbDest)
{
    sbDest.clear();
    CM_ASSERTE_RETURN_VOID(bufin || nbytes == 0);
    sbDest.resize(EncodedLength(nbytes));
    EncodeGroups(six2pr, bufin, nbytes, &sbDest[0]);
}

extern "C" void CM_Base64Decode(const char* bufInput, CCmString& sbDest)
{
    sbDest.clear();
    CM_ASSERTE_RETURN_VOID(bufInput);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bufInput);
    while (*p == ' ' || *p == '\t')
        ++p;
    size_t n = 0;
    while (pr2six.v[p[n]] <= 63)
        ++n;

    const size_t whole = n / 4;
    const size_t rem = n % 4;
    // A lone last character is not Base64 but still yields its one byte.
    sbDest.resize(whole * 3 + (rem == 0 ? 0 : rem == 3 ? 2 : 1));
    unsigned char* out = reinterpret_cast<unsigned char*>(&sbDest[0]);
    unsigned values[4];
    unsigned char bytes[3];
    for (size_t g = 0; g < whole; ++g, p += 4, out += 3) {
        for (int k = 0; k < 4; ++k)
            values[k] = static_cast<unsigned>(pr2six.v[p[k]]);
        DecodeGroup(values, out);
    }
    if (rem != 0) {
        // The byte that ended the run counts with its table value 64; nothing
        // past it is read.
        for (size_t k = 0; k < 4; ++k)
            values[k] = k < rem ? static_cast<unsigned>(pr2six.v[p[k]]) : k == rem ? 64 : 0;
        DecodeGroup(values, bytes);
        for (size_t k = 0; k < (rem == 3 ? 2u : 1u); ++k)
            out[k] = bytes[k];
    }
}

size_t xbase64_calc_encode_buf_size(const unsigned char* /*data*/, size_t data_len)
{
    return data_len / 3 * 4 + 4;
}

size_t xbase64_calc_decode_buf_size(size_t buf_len)
{
    return buf_len / 4 * 3;
}

size_t xbase64_encode(const unsigned char* data, size_t data_len, char* buf, size_t buf_len)
{
    CM_ASSERTE_RETURN(data, 0);
    CM_ASSERTE_RETURN(buf, 0);
    CM_ASSERTE(buf_len >= xbase64_calc_encode_buf_size(data, data_len));
    const size_t need = EncodedLength(data_len);
    if (buf_len < need)
        return 0;
    EncodeGroups(s_base64, data, data_len, buf);
    return need;
}

void xbase64_init_decode_table()
{
    // The table is complete from the start; a later fill would only race
    // with decoders on other threads.
}

size_t xbase64_decode(const char* buf, size_t buf_len, unsigned char* data, size_t len)
{
    CM_ASSERTE_RETURN(buf, 0);
    CM_ASSERTE_RETURN(data, 0);
    CM_ASSERTE(buf_len % 4 == 0);
    size_t pos = 0;
    unsigned values[4];
    unsigned char bytes[3];
    for (size_t i = 0; i + 4 <= buf_len; i += 4) {
        const unsigned char* group = reinterpret_cast<const unsigned char*>(buf + i);
        for (int k = 0; k < 4; ++k)
            values[k] = s_base64_decode_table.v[group[k]];
        DecodeGroup(values, bytes);
        const size_t count = group[2] == '=' ? 1 : group[3] == '=' ? 2 : 3;
        for (size_t k = 0; k < 3 && pos + k < len; ++k)
            data[pos + k] = k < count ? bytes[k] : 0;
        if (pos + count > len) {
            CM_ASSERTE(pos + count <= len);
            return len;
        }
        pos += count;
    }
    return pos;
}

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) into
// buffers the caller frees with delete[].
#pragma once

#include <cstdint>

class CRVNBase64Algorithm {
public:
    // 0, out holding the zero-terminated text; 1 when no buffer can be had,
    // or len is above kMaxEncodeLen (its text would not fit a 32-bit length).
    static int Encode(unsigned char* in, uint32_t len, unsigned char*& out, uint32_t& outLen);
    // 0, out holding the bytes and a zero; 1, nothing allocated, when len is
    // not a multiple of 4, the text is null though len is not 0, or no buffer
    // can be had. A character outside the alphabet counts as 0, white space
    // included; a group whose third character is "=" gives one byte, one
    // whose fourth is "=" two, wherever the group stands.
    static int Decode(unsigned char* in, uint32_t len, unsigned char*& out, uint32_t& outLen);
    // Wraps for n above kMaxEncodeLen.
    static uint32_t GetEncodeBufSize(uint32_t n) { return (n / 3 + 1) * 4; }
    static constexpr uint32_t kMaxEncodeLen = 0xBFFFFFFCu;
    static uint32_t GetDecodeBufSize(uint32_t n) { return (n / 4) * 3; }
    static void InitDecodeTable();

private:
    // The RFC 4648 alphabet, values 0 to 63.
    static const unsigned char s_EncodeTable[65];
    // Value of each byte; 0 for a byte outside the alphabet ("=" too).
    static unsigned char s_DecodeTable[256];
    static bool s_bDecodeTableInit;
};

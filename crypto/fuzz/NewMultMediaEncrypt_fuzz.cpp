// Fuzzes the media payload cipher with arbitrary payloads, lengths, clear
// prefixes and modes: decryption of foreign bytes must fail cleanly, and
// what the cipher encrypts must decrypt to the same payload.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto/NewMultMediaEncrypt.h"

namespace {

CNewMultMediaEncrypt& Cipher(bool bStream)
{
    static CNewMultMediaEncrypt* s_ciphers[2] = {nullptr, nullptr};
    CNewMultMediaEncrypt*& c = s_ciphers[bStream ? 1 : 0];
    if (!c) {
        BYTE random[24];
        for (size_t i = 0; i < sizeof(random); ++i)
            random[i] = static_cast<BYTE>(i * 29 + 3);
        BYTE iv[16];
        DWORD ivLen = 0;
        CNewMultMediaEncrypt::CreateIV(random, sizeof(random), 11, 22, 33, iv, ivLen);
        c = new CNewMultMediaEncrypt();
        // A small first size, so that growth is exercised too.
        if (c->InitialEx(random, sizeof(random), 11, 22, 33, bStream, 16, iv, 16, 2) != CM_OK)
            std::abort();
    }
    return *c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool bStream = (data[0] & 1) != 0;
    const DWORD offset = static_cast<DWORD>(data[1]) | (static_cast<DWORD>(data[2] & 0x7F) << 8);
    std::string payload(reinterpret_cast<const char*>(data + 3), size - 3);
    LPBYTE in = reinterpret_cast<LPBYTE>(&payload[0]);
    const DWORD len = static_cast<DWORD>(payload.size());
    CNewMultMediaEncrypt& c = Cipher(bStream);

    LPBYTE out = nullptr;
    DWORD outLen = 0;
    if (c.MultiMediaDataDecrypt(in, len, out, outLen, offset) == CM_OK && outLen > len)
        std::abort();

    LPBYTE sealed = nullptr;
    DWORD sealedLen = 0;
    if (c.MultiMediaDataEncrypt(in, len, sealed, sealedLen, offset) != CM_OK)
        std::abort();
    const std::string copy(reinterpret_cast<char*>(sealed), sealedLen);
    if (c.MultiMediaDataDecrypt(reinterpret_cast<LPBYTE>(const_cast<char*>(copy.data())), sealedLen, out, outLen,
                                offset) != CM_OK ||
        outLen != len || std::memcmp(out, in, len) != 0)
        std::abort();
    return 0;
}

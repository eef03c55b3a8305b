// Runs the data-cipher dispatcher over arbitrary modes, key and IV lengths
// and data: a refusal hands out nothing, and what it encrypts decrypts to
// the data again (block mode keeps the zero bytes that complete a block).
//   byte 0: bit 0 encrypt, bit 1 stream, bit 2 a mode other than AES;
//   byte 1: the key length (0 to 63); byte 2: the IV length (0 to 31);
//   then the key, the IV and the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/CmCryptoSettings.h"
#include "crypto/CmDataCryptoHandler.h"
#include "crypto/RiVirova.h"

namespace {

constexpr WORD kAesMode = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 65536)
        return 0;
    // Data without a 16-byte IV of its own uses the configured default.
    static const bool s_bDefaultIV = setenv(CM_CRYPTO_DEFAULT_IV_ENV, "000102030405060708090a0b0c0d0e0f", 1) == 0;
    (void)s_bDefaultIV;
    const bool bEncrypt = (data[0] & 1) != 0;
    const bool bStream = (data[0] & 2) != 0;
    const WORD mode = (data[0] & 4) ? static_cast<WORD>(kAesMode + 1 + (data[0] >> 3)) : kAesMode;
    const size_t keyLen = data[1] & 63;
    const size_t ivLen = data[2] & 31;
    if (size < 3 + keyLen + ivLen)
        return 0;
    // Exact copies, so that any read past one of them shows.
    const uint8_t* p = data + 3;
    std::vector<BYTE> key(p, p + keyLen);
    std::vector<BYTE> iv(p + keyLen, p + keyLen + ivLen);
    std::vector<BYTE> in(p + keyLen + ivLen, data + size);
    BYTE none = 0;
    LPBYTE keyPtr = key.empty() ? &none : key.data();
    LPBYTE ivPtr = iv.empty() ? nullptr : iv.data();
    LPBYTE inPtr = in.empty() ? &none : in.data();

    LPBYTE out = reinterpret_cast<LPBYTE>(0x1);
    int outLen = -1;
    const CmResult rv = CCmDataCryptoHandler::CryptoData(mode, inPtr, static_cast<int>(in.size()), keyPtr,
                                                         static_cast<int>(key.size()), bEncrypt, out, outLen, bStream,
                                                         ivPtr, static_cast<int>(iv.size()));
    if (rv != CM_OK) {
        if (out)
            std::abort();  // a refusal hands out nothing
        return 0;
    }
    if (!out || outLen < 0 || (bStream && static_cast<size_t>(outLen) != in.size()))
        std::abort();
    if (bEncrypt) {
        LPBYTE back = nullptr;
        int backLen = 0;
        if (CCmDataCryptoHandler::CryptoData(mode, out, outLen, keyPtr, static_cast<int>(key.size()), FALSE, back,
                                             backLen, bStream, ivPtr, static_cast<int>(iv.size())) != CM_OK ||
            static_cast<size_t>(backLen) < in.size() || (!in.empty() && std::memcmp(back, in.data(), in.size()) != 0))
            std::abort();
        for (int i = static_cast<int>(in.size()); i < backLen; ++i) {
            if (back[i] != 0)
                std::abort();
        }
        IRiVirova::Free(back);
    }
    IRiVirova::Free(out);
    return 0;
}

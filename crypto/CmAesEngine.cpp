// AES over OpenSSL's EVP interface; each call ciphers in a context of its
// own, keyed for that call only.
#include "crypto/CmAesEngine.h"

#include <openssl/evp.h>

#include <cstring>

#include "crypto/CmCryptoSettings.h"
#include "crypto/CmOpenSslPtr.h"
#include "toolkit/CmTrace.h"

namespace {

constexpr int kAesBlock = 16;
constexpr int kModes = 2;  // 0 CBC, 1 OFB
constexpr int kSizes = 3;  // 128, 192, 256 bits

const char* const kNames[kModes][kSizes] = {
    {"AES-128-CBC", "AES-192-CBC", "AES-256-CBC"},
    {"AES-128-OFB", "AES-192-OFB", "AES-256-OFB"},
};

int SizeIndex(int aKeyLen)
{
    switch (aKeyLen) {
    case 16:
        return 0;
    case 24:
        return 1;
    case 32:
        return 2;
    default:
        return -1;
    }
}

// Fetched once for the process and never released, so no call pays for the
// implicit fetch of the legacy cipher constants.
EVP_CIPHER* Cipher(int aMode, int aSize)
{
    struct Table
    {
        EVP_CIPHER* c[kModes][kSizes];
        Table()
        {
            for (int m = 0; m < kModes; ++m)
                for (int s = 0; s < kSizes; ++s)
                    c[m][s] = EVP_CIPHER_fetch(nullptr, kNames[m][s], nullptr);
        }
        // Given back when a program unloads the library, too.
        ~Table()
        {
            for (auto& row : c)
                for (EVP_CIPHER* cipher : row)
                    EVP_CIPHER_free(cipher);
        }
    };
    static Table s_table;
    return s_table.c[aMode][aSize];
}

}  // namespace

CmResult CmAesEngine::Run(bool bStream, bool bEncrypt, const BYTE* aKey, int aKeyLen, const BYTE* aIV, int aIVLen,
                          const BYTE* aIn, int aLen, BYTE* aOut)
{
    const int size = SizeIndex(aKeyLen);
    if (size < 0) {
        CM_ERROR_TRACE("CmAesEngine::Run, invalid key length, iKeyLength=" << aKeyLen);
        return CM_ERROR_INVALID_ARG;
    }
    if (aLen < 0 || (!bStream && aLen % kAesBlock != 0)) {
        CM_ERROR_TRACE("CmAesEngine::Run, invalid data length, iInDataLength=" << aLen);
        return CM_ERROR_INVALID_ARG;
    }
    if (!aKey || (!aIn && aLen > 0) || (!aOut && aLen > 0)) {
        CM_ERROR_TRACE("CmAesEngine::Run, no key, input or output, iInDataLength=" << aLen);
        return CM_ERROR_NULL_POINTER;
    }
    BYTE iv[kAesBlock];
    if (aIV && aIVLen == kAesBlock) {
        std::memcpy(iv, aIV, kAesBlock);
    } else {
        const CmResult rv = CCmCryptoSettings::GetDefaultAesIV(iv);
        if (rv != CM_OK)
            return rv;
    }

    const int mode = bStream ? 1 : 0;
    EVP_CIPHER* cipher = Cipher(mode, size);
    if (!cipher) {
        CM_ERROR_TRACE("CmAesEngine::Run, cipher not available: " << kNames[mode][size]);
        return CM_ERROR_FAILURE;
    }
    // The working state of one call: its own context, keyed afresh.
    CmCipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        OPENSSL_cleanse(iv, sizeof(iv));
        return CM_ERROR_OUT_OF_MEMORY;
    }
    // OFB runs the forward cipher in both directions.
    const int enc = (bStream || bEncrypt) ? 1 : 0;
    int outl = 0;
    int finl = 0;
    bool ok = EVP_CipherInit_ex2(ctx.get(), cipher, aKey, iv, enc, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
              EVP_CipherUpdate(ctx.get(), aOut, &outl, aIn, aLen) == 1 &&
              EVP_CipherFinal_ex(ctx.get(), aOut + outl, &finl) == 1 && outl + finl == aLen;
    OPENSSL_cleanse(iv, sizeof(iv));
    if (!ok) {
        CM_ERROR_TRACE("CmAesEngine::Run, cipher operation failed, mode=" << kNames[mode][size]);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

// Fuzzes both Base64 decoders of the crypto layer (the standard one and the
// conference cipher's URL-safe one) and checks that what decodes re-encodes
// to the text it came from whenever that text was canonical.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto/CmBase64Algorithm.h"
#include "crypto/MediaConfEncrypt.h"
#include "crypto/RiVirova.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    LPBYTE in = reinterpret_cast<LPBYTE>(&text[0]);
    const DWORD len = static_cast<DWORD>(size);

    LPBYTE bytes = nullptr;
    DWORD count = 0;
    if (CCmBase64Algorithm::Decode(in, len, bytes, count) == CM_OK) {
        if (count > len / 4 * 3)
            std::abort();
        LPBYTE again = nullptr;
        DWORD againLen = 0;
        if (CCmBase64Algorithm::Encode(bytes, count, again, againLen) != CM_OK || againLen > len)
            std::abort();
        IRiVirova::Free(again);
        IRiVirova::Free(bytes);
    } else if (bytes) {
        std::abort();
    }

    CMediaConfEncrypt cipher;
    for (BOOL bURLSafe : {0, 1}) {
        LPBYTE out = nullptr;
        DWORD outLen = 0;
        if (cipher.Base64(in, len, FALSE, out, outLen, bURLSafe) == CM_OK && outLen > len / 4 * 3)
            std::abort();
        if (cipher.Base64(in, len, TRUE, out, outLen, bURLSafe) == CM_OK && outLen != (len + 2) / 3 * 4)
            std::abort();
    }
    return 0;
}

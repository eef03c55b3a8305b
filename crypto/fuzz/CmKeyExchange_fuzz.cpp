// Unwraps arbitrary session-key envelopes with the key-exchange handler, in
// both of its modes: RSA-OAEP ciphertext and PKCS#7 signed-and-enveloped PEM
// text, checked against the CA certificate.
//   byte 0: the mode (even: RSA-OAEP, odd: PKCS#7); the rest: the envelope.
// The identity below exists for this target only (a self-signed 1024-bit
// key that unwraps the seeds); it protects nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "crypto/CmKeyExchangeHandler.h"
#include "crypto/RiVirova.h"
#include "crypto/RiVirovaImp.h"

namespace {

constexpr const char kCertificate[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIICJTCCAY6gAwIBAgIUGnfbz3h/wmo5y5lmg8Nan+3mma4wDQYJKoZIhvcNAQEL\n"
    "BQAwHTEbMBkGA1UEAwwSZnV6ei1vbmx5IGlkZW50aXR5MCAXDTI2MTIxNzA3MTYx\n"
    "MVoYDzIxMjYxMTIzMDcxNjExWjAdMRswGQYDVQQDDBJmdXp6LW9ubHkgaWRlbnRp\n"
    "dHkwgZ8wDQYJKoZIhvcNAQEBBQADgY0AMIGJAoGBAOK6XAHqwozZNuBPi1QjC8a0\n"
    "6Q6XyaDwnjUt+abOC90rr7FsZZ7cUC93yrfH3lhZ2696mKVc+diEaM5I6EqstxPf\n"
    "71HFaVDM7VN7sbGgy7VUNHMGIFfrD0rKlB/bOsPFwKJTO9pf3fevqdXgZq6+pvnS\n"
    "OawYAE+cCHckiNiJPZOpAgMBAAGjYDBeMB0GA1UdDgQWBBT+eXO0Fk55TnGx2gD8\n"
    "IjGe07cMJjAfBgNVHSMEGDAWgBT+eXO0Fk55TnGx2gD8IjGe07cMJjAPBgNVHRMB\n"
    "Af8EBTADAQH/MAsGA1UdDwQEAwICpDANBgkqhkiG9w0BAQsFAAOBgQBSZu/yT2f7\n"
    "86/yoqzZjqbmKNX6UjhHf+hrVlQIKpLSJNe7klr94HK+qvx1oTzmK0VZWuQnkPF2\n"
    "vqilG0ztHIxVNRmiv+MUF4yPrKfY4m0zaq9GmTY1KFqVmbA0oao+3Hk7HYXatJ5i\n"
    "71YuztyBnvQG5lkskRmIZwp1humcki82bw==\n"
    "-----END CERTIFICATE-----\n";

constexpr const char kPrivateKey[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIICdwIBADANBgkqhkiG9w0BAQEFAASCAmEwggJdAgEAAoGBAOK6XAHqwozZNuBP\n"
    "i1QjC8a06Q6XyaDwnjUt+abOC90rr7FsZZ7cUC93yrfH3lhZ2696mKVc+diEaM5I\n"
    "6EqstxPf71HFaVDM7VN7sbGgy7VUNHMGIFfrD0rKlB/bOsPFwKJTO9pf3fevqdXg\n"
    "Zq6+pvnSOawYAE+cCHckiNiJPZOpAgMBAAECgYBne1dzKIsTbjC1wJh/Fl/RmdCl\n"
    "cHH+mtQawZkooPKZR88w06CuGTAf+jT0HK1G9fxm4zW4g+8k+4o6XNxo+Nu1wliQ\n"
    "QS6ahZs6mttzSrgPipJ6LOWbzC2l8GRRbsNd9xAiYOprEtWD0AdLBosVTRqmED0a\n"
    "l9LuClooTQt31Tu5gQJBAPz5XaT2ksbY/yMrdUH2LMsFe8QsTv0WrTsUQBrzQrC7\n"
    "E1qzULH4MHRzMTSVjOgXpbmiXt50jSl0B06o9NmDK20CQQDlcKAIoZxew5q/LH2i\n"
    "uaXRQzEMr/jklCfQLpZlYcFaMK5AYhfo6VmixzhxSxu+L5V1M1CbIiHqH1WwDFn+\n"
    "BketAkEArms4l76yYIvJDfSuujYDmE9FkHKEW5fBBNTnhi1nM/coVwb/glV/AytR\n"
    "J9Jc/sEfMKi1BGgT1Br91sxDVZ1M2QJBAJqp6xcmahRvYxdP1HknECIaWywkS3E6\n"
    "dgQeA3/f/8jeW/hGp7t34daa2O92JAN2bBePOdz5i0cZTFfaW6ejcBkCQB0LejTN\n"
    "4/FP0p0PY4uUaRG8Rrd+XczQUmvit9vgM7uOaScuWvz45uoWXWlAOu7wMPlG/mXh\n"
    "tE9smhvYB4btzdU=\n"
    "-----END PRIVATE KEY-----\n";

CRiVirova* Identity()
{
    static CRiVirova* s_crypto = [] {
        auto* crypto = new CRiVirova();
        crypto->AddReference();
        if (crypto->Init(kCertificate, kCertificate, kPrivateKey, "") != CM_OK)
            std::abort();
        return crypto;
    }();
    return s_crypto;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    const WORD mode = (data[0] & 1) ? 257 : 256;
    // An exact copy, so that a read past the envelope shows.
    std::string envelope(reinterpret_cast<const char*>(data + 1), size - 1);
    LPBYTE key = reinterpret_cast<LPBYTE>(0x1);
    int keyLength = -1;
    const CmResult rv = CCmKeyExchangehandler::DecryptSessionKey(
        mode, Identity(), reinterpret_cast<LPBYTE>(&envelope[0]), static_cast<int>(envelope.size()), key, keyLength);
    if (rv == CM_OK) {
        if (!key || keyLength <= 0)
            std::abort();
        IRiVirova::Free(key);
    } else if (key) {
        // Only a refused RSA unwrap hands out an array, wiped.
        if (mode != IRiVirova::Key_Exchange_Mode_RSA || key == reinterpret_cast<LPBYTE>(0x1))
            std::abort();
        IRiVirova::Free(key);
    }
    return 0;
}

// Looks the crypto layer's secrets up in the environment and the toolkit's
// configuration file, and keeps what it found.
#include "crypto/CmCryptoSettings.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "toolkit/CmConfig.h"
#include "toolkit/CmTrace.h"

namespace {

// Long enough for the seed text with room to spare.
constexpr DWORD kValueLen = 2048;

struct CCmCryptoSettingsCache
{
    std::mutex lock;
    bool bIV = false;
    BYTE iv[CM_CRYPTO_AES_IV_LEN] = {};
    bool bTicketRN = false;
    CCmString ticketRN;
    bool bSeed = false;
    CCmString seed;
};

CCmCryptoSettingsCache& Cache()
{
    static CCmCryptoSettingsCache s_cache;
    return s_cache;
}

// The environment wins over the file; false when neither has a non-empty value.
bool LookUp(const char* aEnv, const char* aKey, CCmString& aValue)
{
    const char* env = std::getenv(aEnv);
    if (env && *env) {
        aValue = env;
        return true;
    }
    char buf[kValueLen];
    if (!get_string_param(CM_CRYPTO_SETTINGS_SECTION, aKey, buf, sizeof(buf)))
        return false;
    aValue = buf;
    std::memset(buf, 0, sizeof(buf));
    return !aValue.empty();
}

bool ParseIV(const CCmString& aText, BYTE aIV[CM_CRYPTO_AES_IV_LEN])
{
    long len = 0;
    unsigned char* iv = OPENSSL_hexstr2buf(aText.c_str(), &len);
    const bool ok = iv && len == CM_CRYPTO_AES_IV_LEN;
    if (ok)
        std::memcpy(aIV, iv, CM_CRYPTO_AES_IV_LEN);
    OPENSSL_free(iv);
    return ok;
}

// Fills aCached on first success; the caller holds the cache lock.
CmResult Fetch(const char* aEnv, const char* aKey, bool& aFound, CCmString& aCached)
{
    if (aFound)
        return CM_OK;
    if (!LookUp(aEnv, aKey, aCached)) {
        CM_ERROR_TRACE("CCmCryptoSettings, not configured: set the environment variable "
                       << aEnv << " or the key " << aKey << " of section [" CM_CRYPTO_SETTINGS_SECTION "]");
        return CM_ERROR_NOT_AVAILABLE;
    }
    aFound = true;
    return CM_OK;
}

CmResult GetText(const char* aEnv, const char* aKey, bool& aFound, CCmString& aCached, CCmString& aText)
{
    std::lock_guard<std::mutex> guard(Cache().lock);
    const CmResult rv = Fetch(aEnv, aKey, aFound, aCached);
    if (rv == CM_OK)
        aText = aCached;
    return rv;
}

}  // namespace

CmResult CCmCryptoSettings::GetDefaultAesIV(BYTE aIV[CM_CRYPTO_AES_IV_LEN])
{
    CCmCryptoSettingsCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (!cache.bIV) {
        CCmString text;
        bool bFound = false;
        const CmResult rv = Fetch(CM_CRYPTO_DEFAULT_IV_ENV, CM_CRYPTO_DEFAULT_IV_KEY, bFound, text);
        if (rv != CM_OK)
            return rv;
        if (!ParseIV(text, cache.iv)) {
            CM_ERROR_TRACE("CCmCryptoSettings::GetDefaultAesIV, the default AES IV is not 16 bytes in hexadecimal");
            return CM_ERROR_INVALID_ARG;
        }
        cache.bIV = true;
    }
    std::memcpy(aIV, cache.iv, CM_CRYPTO_AES_IV_LEN);
    return CM_OK;
}

CmResult CCmCryptoSettings::GetTicketHardCodeRN(CCmString& aText)
{
    CCmCryptoSettingsCache& cache = Cache();
    return GetText(CM_CRYPTO_TICKET_RN_ENV, CM_CRYPTO_TICKET_RN_KEY, cache.bTicketRN, cache.ticketRN, aText);
}

CmResult CCmCryptoSettings::GetRandomSeed(CCmString& aText)
{
    CCmCryptoSettingsCache& cache = Cache();
    return GetText(CM_CRYPTO_RANDOM_SEED_ENV, CM_CRYPTO_RANDOM_SEED_KEY, cache.bSeed, cache.seed, aText);
}

void CCmCryptoSettings::Reload()
{
    CCmCryptoSettingsCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.bIV = false;
    std::memset(cache.iv, 0, sizeof(cache.iv));
    cache.bTicketRN = false;
    cache.ticketRN.assign(cache.ticketRN.size(), '\0');
    cache.ticketRN.clear();
    cache.bSeed = false;
    cache.seed.assign(cache.seed.size(), '\0');
    cache.seed.clear();
}

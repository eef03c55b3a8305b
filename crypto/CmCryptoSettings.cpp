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

// One setting's state: found (and cached), or missing and already reported.
struct CCmSettingState
{
    bool bFound = false;
    bool bReported = false;
};

struct CCmCryptoSettingsCache
{
    std::mutex lock;
    CCmSettingState iv;
    BYTE ivValue[CM_CRYPTO_AES_IV_LEN] = {};
    CCmSettingState ticketRN;
    CCmString ticketRNValue;
    CCmSettingState seed;
    CCmString seedValue;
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

// Fills aCached on first success; the caller holds the cache lock. A missing
// value is looked for again on every use (the host may still configure it),
// but reported only once, so a caller that needs it per payload does not
// flood the trace.
CmResult Fetch(const char* aEnv, const char* aKey, CCmSettingState& aState, CCmString& aCached)
{
    if (aState.bFound)
        return CM_OK;
    if (!LookUp(aEnv, aKey, aCached)) {
        if (!aState.bReported) {
            aState.bReported = true;
            CM_ERROR_TRACE("CCmCryptoSettings, not configured: set the environment variable "
                           << aEnv << " or the key " << aKey << " of section [" CM_CRYPTO_SETTINGS_SECTION "]");
        }
        return CM_ERROR_NOT_AVAILABLE;
    }
    aState.bFound = true;
    return CM_OK;
}

CmResult GetText(const char* aEnv, const char* aKey, CCmSettingState& aState, CCmString& aCached, CCmString& aText)
{
    std::lock_guard<std::mutex> guard(Cache().lock);
    const CmResult rv = Fetch(aEnv, aKey, aState, aCached);
    if (rv == CM_OK)
        aText = aCached;
    return rv;
}

}  // namespace

CmResult CCmCryptoSettings::GetDefaultAesIV(BYTE aIV[CM_CRYPTO_AES_IV_LEN])
{
    CCmCryptoSettingsCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (!cache.iv.bFound) {
        CCmString text;
        CmResult rv = Fetch(CM_CRYPTO_DEFAULT_IV_ENV, CM_CRYPTO_DEFAULT_IV_KEY, cache.iv, text);
        if (rv == CM_OK && !ParseIV(text, cache.ivValue)) {
            cache.iv.bFound = false;
            if (!cache.iv.bReported) {
                cache.iv.bReported = true;
                CM_ERROR_TRACE("CCmCryptoSettings::GetDefaultAesIV, the default AES IV is not 16 bytes in hexadecimal");
            }
            rv = CM_ERROR_INVALID_ARG;
        }
        if (rv != CM_OK)
            return rv;
    }
    std::memcpy(aIV, cache.ivValue, CM_CRYPTO_AES_IV_LEN);
    return CM_OK;
}

CmResult CCmCryptoSettings::GetTicketHardCodeRN(CCmString& aText)
{
    CCmCryptoSettingsCache& cache = Cache();
    return GetText(CM_CRYPTO_TICKET_RN_ENV, CM_CRYPTO_TICKET_RN_KEY, cache.ticketRN, cache.ticketRNValue, aText);
}

CmResult CCmCryptoSettings::GetRandomSeed(CCmString& aText)
{
    CCmCryptoSettingsCache& cache = Cache();
    return GetText(CM_CRYPTO_RANDOM_SEED_ENV, CM_CRYPTO_RANDOM_SEED_KEY, cache.seed, cache.seedValue, aText);
}

void CCmCryptoSettings::Reload()
{
    CCmCryptoSettingsCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.iv = CCmSettingState();
    std::memset(cache.ivValue, 0, sizeof(cache.ivValue));
    cache.ticketRN = CCmSettingState();
    cache.ticketRNValue.assign(cache.ticketRNValue.size(), '\0');
    cache.ticketRNValue.clear();
    cache.seed = CCmSettingState();
    cache.seedValue.assign(cache.seedValue.size(), '\0');
    cache.seedValue.clear();
}

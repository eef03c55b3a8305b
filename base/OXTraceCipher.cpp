// Cipher of the trace records. The key and vector come from the environment
// or the configuration file; they never appear in a message. One given
// nowhere is the library's built-in value. One that is given but cannot be
// used drops every record and is said once on standard error; after such a
// lookup the file is read again only when it or the environment values have
// changed.
#include "base/OXTraceCipher.h"

#include "base/OXCharStr.h"
#include "base/OXConfig.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>

namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kIvSize = 16;

// The built-in key is not held whole: each of its bytes is the complement of
// the exclusive-or of the two tables' bytes at its place.
constexpr unsigned char kKeyTableA[kKeySize] = {
    0x29, 0x72, 0xbb, 0x04, 0x4d, 0x96, 0xdf, 0x28, 0x71, 0xba, 0x03, 0x4c, 0x95, 0xde, 0x27, 0x70,
    0xb9, 0x02, 0x4b, 0x94, 0xdd, 0x26, 0x6f, 0xb8, 0x01, 0x4a, 0x93, 0xdc, 0x25, 0x6e, 0xb7, 0x00,
};
constexpr unsigned char kKeyTableB[kKeySize] = {
    0x5c, 0xf3, 0x8a, 0x21, 0xb8, 0x4f, 0xe6, 0x7d, 0x14, 0xab, 0x42, 0xd9, 0x70, 0x07, 0x9e, 0x35,
    0xcc, 0x63, 0xfa, 0x91, 0x28, 0xbf, 0x56, 0xed, 0x84, 0x1b, 0xb2, 0x49, 0xe0, 0x77, 0x0e, 0xa5,
};
constexpr unsigned char kBuiltInIv[kIvSize] = {
    0x3c, 0x91, 0x5e, 0x07, 0xa8, 0x42, 0xd6, 0x1b, 0x6f, 0xe3, 0x20, 0x95, 0x7a, 0xc4, 0x58, 0x0d,
};

void BuiltInKey(unsigned char* pOut)
{
    for (size_t i = 0; i < kKeySize; ++i)
        pOut[i] = static_cast<unsigned char>(~(kKeyTableA[i] ^ kKeyTableB[i]));
}

// What a lookup of the settings depended on: the two environment values
// (hashed, never kept) and the configuration file's path and identity.
struct SettingsSource {
    size_t nEnvHash = 0;
    char achPath[kOXConfigPathSize] = {};
    bool bFile = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
    struct timespec ctime = {};
};

struct CipherState {
    std::mutex mutex;
    bool bReady = false;
    bool bReported = false;
    // Set after a lookup that found no usable key: until the source changes
    // the lookup would find the same, so the file is not read again (a
    // process without a key traces many lines, each of which asked).
    bool bMissKnown = false;
    SettingsSource miss;
    unsigned char key[kKeySize] = {};
    unsigned char iv[kIvSize] = {};
};

CipherState g_cipher;

// Exactly 2 * nSize hexadecimal digits; out is written only on success.
bool ParseHex(const char* lpszText, unsigned char* pOut, size_t nSize)
{
    if (std::strlen(lpszText) != 2 * nSize)
        return false;
    unsigned char tmp[kKeySize];
    for (size_t i = 0; i < nSize; ++i) {
        int hi = OXHexDigitValue(lpszText[2 * i]);
        int lo = OXHexDigitValue(lpszText[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            OPENSSL_cleanse(tmp, sizeof(tmp));
            return false;
        }
        tmp[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    std::memcpy(pOut, tmp, nSize);
    OPENSSL_cleanse(tmp, sizeof(tmp));
    return true;
}

const char kNotSet[] = "is not set";

// Reads one setting into pOut; returns a complaint for the notice (kNotSet
// when it is given nowhere), or null.
const char* ReadSetting(const char* lpszEnv, const char* lpszParam, unsigned char* pOut, size_t nSize)
{
    char buf[256];
    const char* lpszValue = std::getenv(lpszEnv);
    if (!lpszValue || !*lpszValue) {
        if (!OXGetParamString("Trace", lpszParam, buf, sizeof(buf)))
            return kNotSet;
        lpszValue = buf;
    }
    bool bOk = ParseHex(lpszValue, pOut, nSize);
    OPENSSL_cleanse(buf, sizeof(buf));
    return bOk ? nullptr : (nSize == kKeySize ? "is not 64 hexadecimal digits" : "is not 32 hexadecimal digits");
}

size_t HashEnv(const char* lpszName)
{
    const char* lpszValue = std::getenv(lpszName);
    // An unset variable hashes apart from an empty one.
    return lpszValue ? std::hash<std::string_view>()(lpszValue) : 0x9e3779b9u;
}

SettingsSource CurrentSource()
{
    SettingsSource src;
    src.nEnvHash = HashEnv(OX_TRACE_KEY_ENV) * 31 + HashEnv(OX_TRACE_IV_ENV);
    GetTorvaConfigFileName(src.achPath);
    struct stat st;
    if (src.achPath[0] && stat(src.achPath, &st) == 0) {
        src.bFile = true;
        src.dev = st.st_dev;
        src.ino = st.st_ino;
        src.size = st.st_size;
        src.mtime = st.st_mtim;
        src.ctime = st.st_ctim;
    }
    return src;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameSource(const SettingsSource& a, const SettingsSource& b)
{
    return a.nEnvHash == b.nEnvHash && std::strcmp(a.achPath, b.achPath) == 0 && a.bFile == b.bFile &&
           (!a.bFile || (a.dev == b.dev && a.ino == b.ino && a.size == b.size && SameTime(a.mtime, b.mtime) &&
                         SameTime(a.ctime, b.ctime)));
}

// Called with the state's mutex held.
bool LoadLocked()
{
    if (g_cipher.bReady)
        return true;
    // Taken before the lookup: a change during it differs at the next call.
    const SettingsSource source = CurrentSource();
    if (g_cipher.bMissKnown && SameSource(source, g_cipher.miss))
        return false;
    const char* lpszKeyFault = ReadSetting(OX_TRACE_KEY_ENV, OX_TRACE_KEY_PARAM, g_cipher.key, kKeySize);
    if (lpszKeyFault == kNotSet) {
        BuiltInKey(g_cipher.key);
        lpszKeyFault = nullptr;
    }
    const char* lpszIvFault = ReadSetting(OX_TRACE_IV_ENV, OX_TRACE_IV_PARAM, g_cipher.iv, kIvSize);
    if (lpszIvFault == kNotSet) {
        std::memcpy(g_cipher.iv, kBuiltInIv, kIvSize);
        lpszIvFault = nullptr;
    }
    if (!lpszKeyFault && !lpszIvFault) {
        g_cipher.bReady = true;
        return true;
    }
    OPENSSL_cleanse(g_cipher.key, kKeySize);
    OPENSSL_cleanse(g_cipher.iv, kIvSize);
    g_cipher.miss = source;
    g_cipher.bMissKnown = true;
    if (!g_cipher.bReported) {
        g_cipher.bReported = true;
        std::fprintf(stderr,
                     "liboxbase: trace records are dropped: the trace cipher key (%s, or %s in the "
                     "\"Trace\" section of torva.cfg) %s; the vector (%s, or %s) %s\n",
                     OX_TRACE_KEY_ENV, OX_TRACE_KEY_PARAM, lpszKeyFault ? lpszKeyFault : "is usable",
                     OX_TRACE_IV_ENV, OX_TRACE_IV_PARAM, lpszIvFault ? lpszIvFault : "is usable");
    }
    return false;
}

}  // namespace

int OXTraceCipherReady()
{
    std::lock_guard<std::mutex> guard(g_cipher.mutex);
    return LoadLocked() ? 1 : 0;
}

void OXTraceCipherForget()
{
    std::lock_guard<std::mutex> guard(g_cipher.mutex);
    OPENSSL_cleanse(g_cipher.key, kKeySize);
    OPENSSL_cleanse(g_cipher.iv, kIvSize);
    g_cipher.bReady = false;
    g_cipher.bReported = false;
    g_cipher.bMissKnown = false;
}

void Unixtrvtra_encrypt(unsigned char* pBuf, int nLength)
{
    OXTraceEncipher(pBuf, nLength);
}

int OXTraceEncipher(unsigned char* pBuf, int nLength)
{
    if (!pBuf || nLength < 0 || nLength % 16 != 0)
        return 0;
    unsigned char key[kKeySize];
    unsigned char iv[kIvSize];
    {
        std::lock_guard<std::mutex> guard(g_cipher.mutex);
        if (!LoadLocked())
            return 0;
        std::memcpy(key, g_cipher.key, kKeySize);
        std::memcpy(iv, g_cipher.iv, kIvSize);
    }
    int bOk = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int nOut = 0;
    int nFinal = 0;
    if (ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 && EVP_EncryptUpdate(ctx, pBuf, &nOut, pBuf, nLength) == 1 &&
        EVP_EncryptFinal_ex(ctx, pBuf + nOut, &nFinal) == 1 && nOut + nFinal == nLength) {
        bOk = 1;
    }
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key, sizeof(key));
    OPENSSL_cleanse(iv, sizeof(iv));
    return bOk;
}

// The sharing sessions' payload cipher over the crypto module.
#include "appshare/common/XAsCipher.h"

#include "appshare/common/AsTrace.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace appshare {

namespace {

void Cleanse(void* p, size_t n)
{
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    while (n--)
        *v++ = 0;
}

}  // namespace

const CXAsCipher::Texts CXAsCipher::kViewerTexts = {"can't find libvazodiz_jni.so lib module",
                                                    "I can't find CryptoDataEx symbol"};
const CXAsCipher::Texts CXAsCipher::kPresenterTexts = {"Not find libvazodiz_jni.so lib",
                                                       "I can't find CrytoDataEx symbol"};

CXAsCipher::CXAsCipher(const Texts& texts, std::string modulePath)
    : m_texts(texts), m_modulePath(std::move(modulePath))
{
}

CXAsCipher::~CXAsCipher()
{
    Close();
    Cleanse(AesKey, sizeof AesKey);
    Cleanse(IVKey, sizeof IVKey);
}

void CXAsCipher::SetKey(const unsigned char* key)
{
    if (!key)
        return;
    std::memcpy(AesKey, key, sizeof AesKey);
    m_bHasKey = true;
}

void CXAsCipher::SetIv(const unsigned char* iv)
{
    if (!iv)
        return;
    std::memcpy(IVKey, iv, sizeof IVKey);
    m_bAesIVEncrypt = 1;
}

void CXAsCipher::SetFlag(int flag)
{
    if (flag < 1) {
        XTorvaSessionTrace("Disable encrypt communcation data mode!");
        m_bAesEncrypt = 0;
        m_bAsked = false;
        return;
    }
    XTorvaSessionTrace("Enter encrypt communcation data mode!");
    m_bAesEncrypt = 1;
    m_bAsked = true;
    Open();
}

void CXAsCipher::Open()
{
    char path[1024] = {};
    if (!m_modulePath.empty())
        std::snprintf(path, sizeof path, "%s", m_modulePath.c_str());
    else
        TorvaModulePathName(kAsCipherModule, path, int(sizeof path));
    XTorvaSessionTrace("AES lib module is %s", path);
    // Each request for the cipher opens the module again (the one opened
    // before is let go).
    Close();
    lpEncryptLibHandle = path[0] ? dlopen(path, RTLD_LAZY) : nullptr;
    if (!lpEncryptLibHandle) {
        XTorvaSessionTrace("%s", m_texts.noModule);
        m_bAesEncrypt = 0;
        return;
    }
    pfnCryptoDataEx = reinterpret_cast<PFN_CryptoDataEx>(dlsym(lpEncryptLibHandle, "CryptoDataEx"));
    pfnCryptoDataEx2 = reinterpret_cast<PFN_CryptoDataEx2>(dlsym(lpEncryptLibHandle, "CryptoDataEx2"));
    // The module's own release of its buffers, where it has one.
    m_pfnFree = reinterpret_cast<PFN_Free>(dlsym(lpEncryptLibHandle, "Free"));
    if (!pfnCryptoDataEx)
        XTorvaSessionTrace("%s", m_texts.noCryptoDataEx);
    if (!pfnCryptoDataEx2)
        XTorvaSessionTrace("I can't find CrytoDataEx2 symbol");
    if (!pfnCryptoDataEx || !pfnCryptoDataEx2) {
        Close();
        m_bAesEncrypt = 0;
    }
}

void CXAsCipher::Close()
{
    if (lpEncryptLibHandle)
        dlclose(lpEncryptLibHandle);
    lpEncryptLibHandle = nullptr;
    pfnCryptoDataEx = nullptr;
    pfnCryptoDataEx2 = nullptr;
    m_pfnFree = nullptr;
}

int CXAsCipher::Run(const unsigned char* in, unsigned long inLen, int bEncrypt, unsigned char*& out,
                    unsigned long& outLen)
{
    const bool withIv = m_bAesIVEncrypt != 0;
    if (!m_bHasKey || (withIv ? !pfnCryptoDataEx2 : !pfnCryptoDataEx) || inLen > INT_MAX || (!in && inLen))
        return -1;
    unsigned char* p = nullptr;
    int n = 0;
    unsigned char* data = const_cast<unsigned char*>(in);
    const int rc = withIv ? pfnCryptoDataEx2(data, int(inLen), AesKey, kAsCipherKeySize, IVKey, kAsCipherIvSize,
                                               bEncrypt, &p, &n, 0, kAsCipherDataMode)
                          : pfnCryptoDataEx(data, int(inLen), AesKey, kAsCipherKeySize, bEncrypt, &p, &n, 0,
                                              kAsCipherDataMode);
    auto release = [this](unsigned char* q) {
        if (q)
            m_pfnFree ? m_pfnFree(q) : std::free(q);
    };
    if (rc != 0 || n < 0 || (!p && n > 0)) {
        release(p);
        return rc != 0 ? rc : -1;
    }
    out = static_cast<unsigned char*>(std::malloc(size_t(n) + 1));
    if (!out) {
        release(p);
        return -1;
    }
    if (n)
        std::memcpy(out, p, size_t(n));
    release(p);
    outLen = static_cast<unsigned long>(n);
    return 0;
}

int CXAsCipher::Encrypt(const unsigned char* in, unsigned long inLen, unsigned char*& out, unsigned long& outLen)
{
    // The package's two 16-bit header words stay in clear.
    constexpr unsigned long kClear = 4;
    if (!in || inLen < kClear)
        return -1;
    unsigned char* body = nullptr;
    unsigned long bodyLen = 0;
    const int rc = Run(in + kClear, inLen - kClear, 1, body, bodyLen);
    if (rc != 0)
        return rc;
    unsigned char* all = static_cast<unsigned char*>(std::malloc(bodyLen + kClear));
    if (!all) {
        std::free(body);
        return -1;
    }
    std::memcpy(all, in, kClear);
    if (bodyLen)
        std::memcpy(all + kClear, body, bodyLen);
    std::free(body);
    out = all;
    outLen = bodyLen + kClear;
    return 0;
}

int CXAsCipher::Decrypt(const unsigned char* in, unsigned long inLen, unsigned char*& out, unsigned long& outLen)
{
    return Run(in, inLen, 0, out, outLen);
}

}  // namespace appshare

// The crypto module loader and the module's cipher over it.
#include "docshare/common/pdcommon/PDCrypto.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "imaging/DvModulePath.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <new>

tagCryptoEngine g_CryptoEngine = {nullptr, nullptr, nullptr, nullptr};

namespace {

constexpr char kCryptoModule[] = "librivirova_jni.so";
// The application's key material; none while it has handed in none.
const CDvSessionKeys* s_pKeys = nullptr;
// The flag IsEnabled reads: the registered remote view's conference context's
// PKI flag, else the cipher's own.
uint8_t s_bOwnFlag = 0;
uint8_t* s_pbEnabled = &s_bOwnFlag;

bool RunCipher(int bEncrypt, unsigned char* lpData, DWORD nDataLen, unsigned char*& pOut, DWORD& nOutLen)
{
    nOutLen = 0;
    // The module takes an int length: one it would read as negative is
    // refused here. Without a key the call is made with an empty one, which
    // the module refuses.
    if (!lpData || nDataLen == 0 || nDataLen > 0x7FFFFFFF)
        return false;
    unsigned char* pKey = s_pKeys ? s_pKeys->m_pSessionKey : nullptr;
    const int nKey = pKey ? int(s_pKeys->m_nSessionKeyLen) : 0;
    unsigned char* pIV = s_pKeys ? s_pKeys->m_pIVec : nullptr;
    const int nIV = pIV ? int(s_pKeys->m_nIVecLen) : 0;
    unsigned char* p = nullptr;
    int n = 0;
    const int nResult = s_pKeys && s_pKeys->m_bNewCrypto
                            ? CryptoDataEx2(lpData, int(nDataLen), pKey, nKey, pIV, nIV, bEncrypt, &p, &n, 0,
                                            PD_CRYPTO_DATA_AES)
                            : CryptoDataEx(lpData, int(nDataLen), pKey, nKey, bEncrypt, &p, &n, 0,
                                           PD_CRYPTO_DATA_AES);
    if (nResult != 0) {
        if (p)
            CryptoFree(p);
        return false;
    }
    pOut = p;
    nOutLen = n > 0 ? DWORD(n) : 0;
    return true;
}

}  // namespace

void InitCryptoEngine()
{
    g_CryptoEngine = {nullptr, nullptr, nullptr, nullptr};
}

void* LoadCryptoEngine()
{
    char achName[260];
    DvGetDllFilePath(kCryptoModule, achName, sizeof(achName));
    return LoadCryptoEngineFrom(achName);
}

void* LoadCryptoEngineFrom(const char* lpszModule)
{
    // The record is cleared, not freed: a module loaded before keeps the
    // loader's reference and stays mapped.
    InitCryptoEngine();
    void* h = lpszModule ? dlopen(lpszModule, RTLD_LAZY) : nullptr;
    if (!h)
        return nullptr;
    g_CryptoEngine.hModule = h;
    g_CryptoEngine.pfCryptoDataEx = reinterpret_cast<PFN_CryptoDataEx>(dlsym(h, "CryptoDataEx"));
    g_CryptoEngine.pfCryptoDataEx2 = reinterpret_cast<PFN_CryptoDataEx2>(dlsym(h, "CryptoDataEx2"));
    g_CryptoEngine.pfFree = reinterpret_cast<PFN_CryptoFree>(dlsym(h, "Free"));
    if (!g_CryptoEngine.pfCryptoDataEx || !g_CryptoEngine.pfCryptoDataEx2 || !g_CryptoEngine.pfFree) {
        FreeCryptoEngine();
        return nullptr;
    }
    return h;
}

void FreeCryptoEngine()
{
    if (g_CryptoEngine.hModule)
        dlclose(g_CryptoEngine.hModule);
    InitCryptoEngine();
}

int CryptoDataEx(unsigned char* lpInData, int iInDataLength, unsigned char* lpKey, int iKeyLength, int bEncrypt,
                 unsigned char** lpOutData, int* iOutDataLength, int bStream, int nType)
{
    if (!g_CryptoEngine.hModule || !g_CryptoEngine.pfCryptoDataEx)
        return PD_CRYPTO_NO_MODULE;
    return g_CryptoEngine.pfCryptoDataEx(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData,
                                         iOutDataLength, bStream, nType);
}

int CryptoDataEx2(unsigned char* lpInData, int iInDataLength, unsigned char* lpKey, int iKeyLength,
                  unsigned char* lpIVec, int iIVecLength, int bEncrypt, unsigned char** lpOutData,
                  int* iOutDataLength, int bStream, int nType)
{
    if (!g_CryptoEngine.hModule || !g_CryptoEngine.pfCryptoDataEx2)
        return PD_CRYPTO_NO_MODULE;
    return g_CryptoEngine.pfCryptoDataEx2(lpInData, iInDataLength, lpKey, iKeyLength, lpIVec, iIVecLength, bEncrypt,
                                          lpOutData, iOutDataLength, bStream, nType);
}

void CryptoFree(void* p)
{
    if (p && g_CryptoEngine.hModule && g_CryptoEngine.pfFree)
        g_CryptoEngine.pfFree(p);
}

bool CPDCrypto::IsEnabled()
{
    return *s_pbEnabled != 0;
}

void CPDCrypto::UsePKIFlag(uint8_t* pbFlag)
{
    s_pbEnabled = pbFlag ? pbFlag : &s_bOwnFlag;
}

void CPDCrypto::SetEnabled(bool bEnabled)
{
    *s_pbEnabled = bEnabled ? 1 : 0;
}

void CPDCrypto::UseSessionKeys(const CDvSessionKeys* pKeys)
{
    s_pKeys = pKeys;
}

void CPDCrypto::ForgetSessionKeys(const CDvSessionKeys* pKeys)
{
    if (s_pKeys == pKeys)
        s_pKeys = nullptr;
}

bool CPDCrypto::EncryptData(unsigned char* lpData, DWORD nDataLen, unsigned char*& pEncryptedData,
                            DWORD& nEncryptedDataLen)
{
    return RunCipher(1, lpData, nDataLen, pEncryptedData, nEncryptedDataLen);
}

bool CPDCrypto::DecryptData(unsigned char* lpData, DWORD nDataLen, unsigned char*& pDecryptedData,
                            DWORD& nDecryptedDataLen)
{
    return RunCipher(0, lpData, nDataLen, pDecryptedData, nDecryptedDataLen);
}

bool CPDCrypto::DecryptDataToString(unsigned char* lpData, DWORD nDataLen, char*& pDecryptedString)
{
    unsigned char* pOut = nullptr;
    DWORD nOut = 0;
    if (!DecryptData(lpData, nDataLen, pOut, nOut) || !pOut)
        return false;
    if (nOut == 0) {
        FreeData(pOut);
        return false;
    }
    // The length is at most an int's, so the 5 more never wrap; a block the
    // module heap refuses (2 GiB and more) is a failure.
    auto* p = static_cast<char*>(PDAllocMem(nOut + 5));
    if (p) {
        std::memcpy(p, pOut, nOut);
        p[nOut] = 0;
        pDecryptedString = p;
    }
    FreeData(pOut);
    return p != nullptr;
}

void CPDCrypto::FreeData(unsigned char* lpData)
{
    CryptoFree(lpData);
}

void CPDCrypto::FreeString(char* lpString)
{
    PDFreeMem(lpString);
}

bool CDvSessionKeys::Replace(uint8_t*& p, int32_t& n, const uint8_t* pFrom, int32_t nSize, int32_t nMax)
{
    if (pFrom == nullptr || nSize < 1 || nSize > nMax)
        return false;
    auto* pNew = new (std::nothrow) uint8_t[size_t(nSize)];
    if (!pNew)
        return false;
    std::copy(pFrom, pFrom + nSize, pNew);
    Free(p, n);
    p = pNew;
    n = nSize;
    return true;
}

bool CDvSessionKeys::SetSessionKey(const uint8_t* pKey, int32_t nSize)
{
    return Replace(m_pSessionKey, m_nSessionKeyLen, pKey, nSize, 32);
}

bool CDvSessionKeys::SetIVec(const uint8_t* pIVec, int32_t nSize)
{
    return Replace(m_pIVec, m_nIVecLen, pIVec, nSize, 16);
}

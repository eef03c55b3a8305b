// The document-share cipher: the one place through which the module
// enciphers and deciphers (PDU bodies, document and page header texts,
// annotations), over the crypto module "librivirova_jni.so" that the host's
// end-to-end encryption loads, with the session key the host hands over.
// Buffers it returns go back through FreeData.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>
#include <vector>

class CDvArmContext;
class CDvRemoteView;
class IArmNodeController;

// The crypto module's modes (the last argument of both calls): two key
// exchanges and the data mode (AES), the only one used here.
enum CryptoType {
    Key_Exchange_Mode_RSA = 256,
    Key_Exchange_Mode_PKCS7 = 257,
    Data_Encrypt_Mode_AES = 512,
};
constexpr int PD_CRYPTO_DATA_AES = Data_Encrypt_Mode_AES;
// Result of a guarded crypto call when no module (or entry) is there.
constexpr int PD_CRYPTO_NO_MODULE = -1;

// The crypto module's entries, as the module exports them. Out buffers are
// the module's and go back through its Free.
typedef int (*PFN_CryptoDataEx)(unsigned char* lpInData, int iInDataLength, unsigned char* lpKey, int iKeyLength,
                                int bEncrypt, unsigned char** lpOutData, int* iOutDataLength, int bStream, int nType);
typedef int (*PFN_CryptoDataEx2)(unsigned char* lpInData, int iInDataLength, unsigned char* lpKey, int iKeyLength,
                                 unsigned char* lpIVec, int iIVecLength, int bEncrypt, unsigned char** lpOutData,
                                 int* iOutDataLength, int bStream, int nType);
typedef void (*PFN_CryptoFree)(void* p);

struct tagCryptoEngine {
    void* hModule;
    PFN_CryptoDataEx pfCryptoDataEx;
    PFN_CryptoDataEx2 pfCryptoDataEx2;
    PFN_CryptoFree pfFree;
};
typedef tagCryptoEngine CryptoEngine;

// The module's one record of the loaded crypto module.
extern tagCryptoEngine g_CryptoEngine;

// Clears the record (the viewer's start).
void InitCryptoEngine();
// Loads "librivirova_jni.so" by bare name (the module's run path finds it
// beside the module) with its three entries; null, with the record clear,
// when the module or any entry is missing.
void* LoadCryptoEngine();
// The same with another module file (a path or a bare name).
void* LoadCryptoEngineFrom(const char* lpszModule);
// Closes the module and clears the record.
void FreeCryptoEngine();
// The module's entries, guarded: PD_CRYPTO_NO_MODULE without touching the
// outputs when no module is loaded.
int CryptoDataEx(unsigned char* lpInData, int iInDataLength, unsigned char* lpKey, int iKeyLength, int bEncrypt,
                 unsigned char** lpOutData, int* iOutDataLength, int bStream, int nType);
int CryptoDataEx2(unsigned char* lpInData, int iInDataLength, unsigned char* lpKey, int iKeyLength,
                  unsigned char* lpIVec, int iIVecLength, int bEncrypt, unsigned char** lpOutData,
                  int* iOutDataLength, int bStream, int nType);
void CryptoFree(void* p);

// The session key (1 to 32 bytes) and initialisation vector (1 to 16 bytes)
// of the document-share cipher. Material of another length is refused and
// the earlier material stays in force.
// The application holds them (its key fields); a new key or vector goes into
// a new buffer that replaces the earlier one, which is wiped and freed, as
// the material is when its holder goes.
class CDvSessionKeys {
public:
    CDvSessionKeys() = default;
    ~CDvSessionKeys() { FreeSessionKeys(); }
    CDvSessionKeys(const CDvSessionKeys&) = delete;
    CDvSessionKeys& operator=(const CDvSessionKeys&) = delete;

    bool SetSessionKey(const uint8_t* pKey, int32_t nSize);
    bool SetIVec(const uint8_t* pIVec, int32_t nSize);
    // The key and the vector wiped, freed and nulled.
    void FreeSessionKeys()
    {
        Free(m_pSessionKey, m_nSessionKeyLen);
        Free(m_pIVec, m_nIVecLen);
    }
    std::vector<uint8_t> GetSessionKey() const { return Bytes(m_pSessionKey, m_nSessionKeyLen); }
    std::vector<uint8_t> GetIVec() const { return Bytes(m_pIVec, m_nIVecLen); }

    uint8_t* m_pSessionKey = nullptr;
    int32_t m_nSessionKeyLen = 0;
    uint8_t* m_pIVec = nullptr;
    int32_t m_nIVecLen = 0;
    // The cipher's newer form (the live client's new-crypto flag).
    int m_bNewCrypto = 0;

private:
    static void Free(uint8_t*& p, int32_t& n)
    {
        if (p) {
            volatile uint8_t* v = p;
            for (int32_t i = 0; i < n; ++i)
                v[i] = 0;
            delete[] p;
        }
        p = nullptr;
        n = 0;
    }
    static std::vector<uint8_t> Bytes(const uint8_t* p, int32_t n)
    {
        return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    }
    static bool Replace(uint8_t*& p, int32_t& n, const uint8_t* pFrom, int32_t nSize, int32_t nMax);
};

class CPDCrypto {
public:
    // The remote view and its conference context, which the view registers
    // as it is made (null as it goes): whole-PDU encryption of the
    // conference transport goes through the node controller the view holds
    // and its application entity. These four and the two pointers are
    // defined with the remote view (docshare/playback), above this floor.
    static void SetRemoteView(CDvRemoteView* pRemoteView);
    // Fetches the node controller; nothing else needs making ready.
    static void Initialize();
    // The node controller the remote view holds; null without a view or
    // controller.
    static IArmNodeController* GetArmEngine();
    // Asks that controller to switch whole-PDU encryption on (-211) or off
    // (-212) with {the context's application-entity handle, 4}; nothing
    // without a view and a controller.
    static void EncryptEntirePDU(bool bEncrypt);

    // Whether senders encipher and field readers decipher: the PKI flag of
    // the remote view's conference context (the cipher's own flag while no
    // view is registered); SetEnabled sets that flag.
    static bool IsEnabled();
    static void SetEnabled(bool bEnabled);
    // The flag IsEnabled reads, which the remote view hands in as it
    // registers (null: the cipher's own).
    static void UsePKIFlag(uint8_t* pbFlag);
    // Whose session key, initialisation vector and new-crypto flag (which
    // selects the call with the vector) the cipher uses, read at each call:
    // the viewer application's, which it hands in as it is made. Without
    // them the module is called with an empty key, which it refuses.
    static void UseSessionKeys(const CDvSessionKeys* pKeys);
    // Those keys go out of use, if they are the ones in use.
    static void ForgetSessionKeys(const CDvSessionKeys* pKeys);

    // False for null or empty input, for a length above 0x7FFFFFFF, without
    // a crypto module, or when the module reports an error (as it does for
    // the empty key it is given while none is set).
    static bool EncryptData(unsigned char* lpData, DWORD nDataLen, unsigned char*& pEncryptedData,
                            DWORD& nEncryptedDataLen);
    static bool DecryptData(unsigned char* lpData, DWORD nDataLen, unsigned char*& pDecryptedData,
                            DWORD& nDecryptedDataLen);
    // The deciphered bytes with a zero byte behind them (in a block of the
    // length plus 5 from the module heap, freed with FreeString).
    static bool DecryptDataToString(unsigned char* lpData, DWORD nDataLen, char*& pDecryptedString);
    static void FreeData(unsigned char* lpData);
    static void FreeString(char* lpString);

    static CDvRemoteView* s_pRemoteView;
    static CDvArmContext* s_pArmContext;
};

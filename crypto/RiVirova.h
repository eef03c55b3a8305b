// The crypto interface of the media library over OpenSSL: certificates and
// session keys per object, and stand-alone digests, Base64, file and data
// cipher helpers. Buffers handed out are freed with IRiVirova::Free.
#pragma once

#include "crypto/CmBase64Algorithm.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmReferenceControl.h"

// Slot order after the reference counting and the destructor pair is part of
// the contract.
class CM_OS_EXPORT IRiVirova : public ICmReferenceControl
{
public:
    enum CryptoType
    {
        Key_Exchange_Mode_RSA = 256,
        Key_Exchange_Mode_PKCS7 = 257,
        Data_Encrypt_Mode_AES = 512,
    };

    virtual ~IRiVirova() {}

    // CA mode: the CA certificate and its private key from PEM files.
    virtual CmResult Init(const char* cafile, const char* cakeyfile, const char* passwd) = 0;
    // Client mode: PEM texts in memory; every argument may be null.
    virtual CmResult Init(const char* cacert, const char* clientCert, const char* clientPrivKey,
                          const char* passwd) = 0;
    virtual void Destroy() = 0;
    // 256..511 set the key-exchange mode, 512 and above the data mode.
    virtual CmResult SetMode(CryptoType nType) = 0;
    // A new RSA key pair (PEM, encrypted under passwd) and a request for it.
    virtual CmResult CreateReqPrivatePair(const char* username, const char* passwd, char*& certReq,
                                          char*& privKey) = 0;
    // A certificate for the PEM request, signed by the CA (CA mode only).
    virtual CmResult CreateCert(const char* certReq, DWORD dwSerial, char*& cert) = 0;
    virtual BOOL VefityPrivateKey(const char* strPriKey, const char* strPasswd) = 0;
    // A random key of 16 or 32 bytes.
    virtual CmResult CreateSessionKey(int iKeyLen, LPBYTE& lpKey) = 0;
    virtual CmResult EncryptSessionKey(LPBYTE lpKey, int iKeyLen, const char* strRecvCert, LPBYTE& lpEKey,
                                       int& iEKeyLength) = 0;
    virtual CmResult DecryptSessionKey(LPBYTE lpEKey, int iEKeyLength, LPBYTE& lpKey, int& iKeyLength) = 0;
    virtual CmResult CryptoData(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream, LPBYTE lpIV,
                                int iIVLength) = 0;

    // Stand-alone helpers. Every allocating helper leaves its out pointer
    // null when it fails.
    static void Free(void* p);
    static CmResult SHA256(LPBYTE lpInData, DWORD dwInLen, LPBYTE& lpOutData);
    static CmResult MD5(LPBYTE lpInData, DWORD dwInLen, LPBYTE& lpOutData);
    static CmResult HMacSha256(LPBYTE lpInData, DWORD dwInLen, LPBYTE lpKey, int iKeyLength, LPBYTE& lpOutData,
                               int& dwOutDataLength);
    static CmResult Base64(LPBYTE lpInData, DWORD dwInLen, BOOL bEncode, LPBYTE& lpOutData, DWORD& dwOutLen);
    // The whole file, followed by a zero byte in the buffer.
    static CmResult ReadFromFile(const char* strFileName, LPBYTE& lpData, int& iDataLength);
    static CmResult SaveToFile(LPBYTE lpData, int iDataLength, const char* strFileName);
    static CmResult CryptoDataEx(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                 LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream, LPBYTE lpIV, int iIVLength,
                                 CryptoType nType);
};

// A new crypto object with a reference count of 0.
extern "C" CM_OS_EXPORT IRiVirova* CreateCrypto();

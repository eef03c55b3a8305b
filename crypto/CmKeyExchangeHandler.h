// Session-key exchange of the crypto object: RSA-OAEP wrapping, or a PKCS#7
// signed-and-enveloped PEM text, behind the dispatcher of the exchange modes.
// Wrapped and unwrapped keys are new arrays freed with IRiVirova::Free; on
// failure the out pointer is null, but for a refused RSA unwrap, which hands
// out its array wiped, to be freed the same way.
#pragma once

#include "crypto/CmBase64Algorithm.h"
#include "toolkit/CmDef.h"

class CRiVirova;

class CM_OS_EXPORT CCmKeyExchange_RSA
{
public:
    // Wraps for the public key of the receiver's PEM certificate.
    static CmResult EncryptSessionKey(CRiVirova* pCrypto, LPBYTE lpKey, int iKeyLen, const char* strRecvCert,
                                      LPBYTE& lpEKey, int& iEKeyLength);
    // Unwraps with the crypto object's own private key.
    static CmResult DecryptSessionKey(CRiVirova* pCrypto, LPBYTE lpEKey, int iEKeyLength, LPBYTE& lpKey,
                                      int& iKeyLength);

private:
    // rv as it is; a refusal of OpenSSL's (CM_ERROR_FAILURE) is first told
    // to the error BIO with OpenSSL's queue.
    __attribute__((visibility("hidden"))) static CmResult Reported(CmResult rv);
};

class CM_OS_EXPORT CCmKeyExchange_PKCS7
{
public:
    // Signs with the own certificate and key (SHA-1) and envelopes for the
    // receiver (AES-128-CBC); the result is the envelope's PEM text.
    static CmResult EncryptSessionKey(CRiVirova* pCrypto, LPBYTE lpKey, int iKeyLen, const char* strRecvCert,
                                      LPBYTE& lpEKey, int& iEKeyLength);
    // Opens the envelope with the own key and checks every signer against the
    // loaded CA certificate; an envelope without a signer is refused.
    static CmResult DecryptSessionKey(CRiVirova* pCrypto, LPBYTE lpEKey, int iEKeyLength, LPBYTE& lpKey,
                                      int& iKeyLength);
};

class CM_OS_EXPORT CCmKeyExchangehandler
{
public:
    // Mode 256 is RSA, 257 PKCS#7; others give CM_ERROR_INVALID_ARG.
    static CmResult EncryptSessionKey(WORD nMode, CRiVirova* pCrypto, LPBYTE lpKey, int iKeyLen,
                                      const char* strRecvCert, LPBYTE& lpEKey, int& iEKeyLength);
    static CmResult DecryptSessionKey(WORD nMode, CRiVirova* pCrypto, LPBYTE lpEKey, int iEKeyLength, LPBYTE& lpKey,
                                      int& iKeyLength);
};

// The crypto object behind IRiVirova: a CA certificate and key (CA mode) or a
// client certificate, key and pass phrase (client mode), with certificate
// issuing, session keys and the key-exchange and data-cipher modes.
#pragma once

#include <openssl/types.h>
#include <openssl/x509.h>

#include "crypto/RiVirova.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"

class CM_OS_EXPORT CRiVirova : public IRiVirova, public CCmReferenceControlT<CCmMutexThread>
{
public:
    // Handed to OpenSSL's PEM readers for their password callback.
    struct pw_cb_data
    {
        const char* password;
        const char* prompt_info;
    };

    CRiVirova();
    ~CRiVirova() override;

    DWORD AddReference() override;
    DWORD ReleaseReference() override;

    CmResult Init(const char* cafile, const char* cakeyfile, const char* passwd) override;
    CmResult Init(const char* cacert, const char* clientCert, const char* clientPrivKey, const char* passwd) override;
    void Destroy() override;
    CmResult SetMode(CryptoType nType) override;
    CmResult CreateReqPrivatePair(const char* username, const char* passwd, char*& certReq, char*& privKey) override;
    CmResult CreateCert(const char* certReq, DWORD dwSerial, char*& cert) override;
    BOOL VefityPrivateKey(const char* strPriKey, const char* strPasswd) override;
    CmResult CreateSessionKey(int iKeyLen, LPBYTE& lpKey) override;
    CmResult EncryptSessionKey(LPBYTE lpKey, int iKeyLen, const char* strRecvCert, LPBYTE& lpEKey,
                               int& iEKeyLength) override;
    CmResult DecryptSessionKey(LPBYTE lpEKey, int iEKeyLength, LPBYTE& lpKey, int& iKeyLength) override;
    CmResult CryptoData(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                        LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream, LPBYTE lpIV, int iIVLength) override;

    // What the key-exchange handlers read.
    static BIO* GetBioError();
    X509* GetCaCert() const { return m_pCaCert; }
    const CCmString& GetClientCert() const { return m_strClientCert; }
    const CCmString& GetClientPriKey() const { return m_strClientPriKey; }
    const CCmString& GetClientPasswd() const { return m_strClientPasswd; }

private:
    // The helpers below serve the key-exchange handlers of this library and
    // stay inside it: the exported class has none of them.
    friend class CCmKeyExchange_RSA;
    friend class CCmKeyExchange_PKCS7;
    friend struct CRiVirovaTestPeer;

    // Texts for the error BIO; nothing is written while there is none.
    __attribute__((visibility("hidden"))) static void PrintError(const char* aFormat, ...)
        __attribute__((format(printf, 1, 2)));
    // OpenSSL's error list of this thread to the error BIO, which also empties it.
    __attribute__((visibility("hidden"))) static void PrintErrorList();
    // aLabel, the time and a line break to the error BIO.
    __attribute__((visibility("hidden"))) static void PrintTime(const char* aLabel, const ASN1_TIME* aTime);

    // A certificate or private key from PEM text; null on failure.
    __attribute__((visibility("hidden"))) static X509* load_cert_mem(const char* aPem);
    __attribute__((visibility("hidden"))) static EVP_PKEY* load_key_mem(const char* aPem, const char* aPasswd);

    // OpenSSL callbacks: PEM pass phrase, chain verification, and the
    // progress of an RSA key generation, one character to standard error.
    __attribute__((visibility("hidden"))) static int password_callback(char* buf, int bufsiz, int verify,
                                                                        void* cb_data);
    __attribute__((visibility("hidden"))) static int verify_callback(int ok, X509_STORE_CTX* ctx);
    __attribute__((visibility("hidden"))) static void callback(int p, int n, void* arg);

    // The only format the loaders take.
    enum
    {
        FORMAT_PEM = 3
    };

    // PEM files; failures are reported to the trace and to err. No engine
    // is used and a key is never read from standard input.
    static X509* load_cert(BIO* err, const char* file, int format, ENGINE* e, const char* cert_descrip);
    static EVP_PKEY* load_key(BIO* err, const char* file, int format, int maybe_stdin, const char* pass, ENGINE* e,
                              const char* key_descrip);
    static int mkreq(X509_REQ** req, EVP_PKEY* pkey, const char* username);
    static int add_ext(X509* cert, int nid, const char* value);
    // An extension made without context, pushed on a request's stack; 1 or 0.
    static int add_ext_req(STACK_OF(X509_EXTENSION)* sk, int nid, const char* value);
    // Shared by both Init forms: algorithm tables and the error BIO, which
    // an initialised object holds until its Destroy.
    static CmResult PrepareOpenSsl();
    static void HoldBioError();

    BOOL m_bInitialized;
    X509* m_pCaCert;
    EVP_PKEY* m_pCaKey;
    CCmString m_strClientCert;
    CCmString m_strClientPriKey;
    CCmString m_strClientPasswd;
    CryptoType m_KeyExchangeMode;
    CryptoType m_DataEncryptMode;

    static BIO* s_pBioError;
    static DWORD s_dwBioErrorRef;
};

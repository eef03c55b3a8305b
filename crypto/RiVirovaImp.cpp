// Certificates, key pairs, session keys and the mode dispatch of the crypto
// object, over OpenSSL 3.
#include "crypto/RiVirovaImp.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "crypto/CmBioErrorTrace.h"
#include "crypto/CmCryptoSettings.h"
#include "crypto/CmDataCryptoHandler.h"
#include "crypto/CmKeyExchangeHandler.h"
#include "crypto/CmOpenSslPtr.h"
#include "toolkit/CmTrace.h"

// One error BIO serves all objects. PrepareOpenSsl creates it when it is null, and the Destroy
// that brings the count to 0 ends it and sets it back to null, so a later Init creates a new one.
// Both statics are read and written under BioErrorLock.
BIO* CRiVirova::s_pBioError = nullptr;
// Counts objects whose Init succeeded, not users of the pointer: HoldBioError adds one at the end
// of Init and Destroy takes one off.
DWORD CRiVirova::s_dwBioErrorRef = 0;

namespace {

// Guards the shared error BIO and its count of initialised objects: objects
// of two threads start, print and end independently.
std::mutex& BioErrorLock()
{
    // The mutex is allocated once and never deleted, so it still works for objects that end during
    // static destruction at process exit.
    static std::mutex* const s_pLock = new std::mutex;
    return *s_pLock;
}

// A text to an error BIO, ordered with the other writers of the shared one;
// aBio is read under the lock, so the shared one may be passed as it is.
void VPrintTo(BIO* const& aBio, const char* aFormat, va_list aArgs)
{
    char text[1024];
    // Formatted before the lock is taken, so other threads wait only for the write. Text beyond
    // 1,023 characters is cut off, and with no BIO it is dropped.
    std::vsnprintf(text, sizeof(text), aFormat, aArgs);
    std::lock_guard<std::mutex> lock(BioErrorLock());
    if (aBio)
        BIO_puts(aBio, text);
}

// The same to an error BIO a helper was given.
void PrintTo(BIO* aBio, const char* aFormat, ...) __attribute__((format(printf, 2, 3)));
void PrintTo(BIO* aBio, const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    VPrintTo(aBio, aFormat, args);
    va_end(args);
}

// OpenSSL's error list of this thread to aBio, which also empties it; aBio
// is read under the lock, as in VPrintTo.
void PrintErrorListTo(BIO* const& aBio)
{
    std::lock_guard<std::mutex> lock(BioErrorLock());
    if (aBio)
        ERR_print_errors(aBio);
    else
        ERR_clear_error();
}

constexpr int kRsaBits = 1536;
constexpr unsigned kRsaExponent = 65537;
// 365 days of 86,400 seconds, counted from the moment CreateCert runs.
constexpr long kCertValidSeconds = 31536000;
constexpr size_t kPemBufSize = 4096;
constexpr size_t kSeedBlockSize = 5120;
constexpr int kRandomDrawSize = 1024;
// Also the step of the loop in CreateSessionKey, which is why that method takes only lengths made
// of whole digests.
constexpr int kMd5Len = 16;

// The PEM text in a memory BIO as a new NUL-terminated array of at least
// kPemBufSize zeroed bytes; null when it cannot be allocated.
char* CopyPem(BIO* aMem)
{
    char* data = nullptr;
    // The pointer leads into the BIO's own memory, so the text has to be copied before the BIO is
    // freed.
    const long len = BIO_get_mem_data(aMem, &data);
    if (len < 0 || (len > 0 && !data))
        return nullptr;
    // One byte is added for the NUL, then the minimum applies: a text of 1,200 bytes gets 4,096,
    // one of 4,096 bytes gets 4,097.
    const size_t size = static_cast<size_t>(len) + 1 > kPemBufSize ? static_cast<size_t>(len) + 1 : kPemBufSize;
    char* out = new (std::nothrow) char[size];
    if (!out)
        return nullptr;
    std::memset(out, 0, size);
    if (len > 0)
        std::memcpy(out, data, static_cast<size_t>(len));
    return out;
}

// The wipe comes before clear(), because the size that bounds it is gone afterwards. An empty text
// has no first character to point at and is skipped.
void Cleanse(CCmString& aText)
{
    if (!aText.empty())
        OPENSSL_cleanse(&aText[0], aText.size());
    aText.clear();
}

// One MD5 digest of 1,024 fresh random bytes into aOut.
bool RandomDigest(BYTE* aOut)
{
    BYTE random[kRandomDrawSize];
    unsigned int len = 0;
    // aOut must have room for 16 bytes. The result is kept in a variable rather than returned at
    // once, so the random block is wiped on success and on failure alike.
    const bool ok = RAND_bytes(random, sizeof(random)) == 1 &&
                    EVP_Digest(random, sizeof(random), aOut, &len, EVP_md5(), nullptr) == 1 && len == kMd5Len;
    OPENSSL_cleanse(random, sizeof(random));
    return ok;
}

}  // namespace

// Until SetMode is called, session keys are exchanged in PKCS7 mode and data is ciphered with AES.
CRiVirova::CRiVirova()
    : m_bInitialized(FALSE),
      m_pCaCert(nullptr),
      m_pCaKey(nullptr),
      m_KeyExchangeMode(Key_Exchange_Mode_PKCS7),
      m_DataEncryptMode(Data_Encrypt_Mode_AES)
{
}

// Both free functions accept null, which is what Destroy leaves behind. The client key and
// password are wiped here because Destroy does not touch them.
CRiVirova::~CRiVirova()
{
    X509_free(m_pCaCert);
    EVP_PKEY_free(m_pCaKey);
    Cleanse(m_strClientPriKey);
    Cleanse(m_strClientPasswd);
}

DWORD CRiVirova::AddReference()
{
    return CCmReferenceControlT<CCmMutexThread>::AddReference();
}

DWORD CRiVirova::ReleaseReference()
{
    return CCmReferenceControlT<CCmMutexThread>::ReleaseReference();
}

// The lock covers only the reading of the pointer. The caller borrows the BIO and must not free
// it; it lives only as long as the count keeps it.
BIO* CRiVirova::GetBioError()
{
    std::lock_guard<std::mutex> lock(BioErrorLock());
    return s_pBioError;
}

void CRiVirova::PrintError(const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    VPrintTo(s_pBioError, aFormat, args);
    va_end(args);
}

void CRiVirova::PrintTime(const char* aLabel, const ASN1_TIME* aTime)
{
    // Held over all three writes, so label, time and line end stay together. The mutex is not
    // recursive: calling PrintError from here would deadlock.
    std::lock_guard<std::mutex> lock(BioErrorLock());
    if (!s_pBioError)
        return;
    BIO_puts(s_pBioError, aLabel);
    ASN1_TIME_print(s_pBioError, aTime);
    BIO_puts(s_pBioError, "\n");
}

void CRiVirova::PrintErrorList()
{
    PrintErrorListTo(s_pBioError);
}

// Run at the start of both Init forms. It makes sure the error BIO exists, since loading reports
// to it, but does not count the object. If loading then fails, the BIO stays and the next Init
// uses it again.
CmResult CRiVirova::PrepareOpenSsl()
{
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS |
                            OPENSSL_INIT_ADD_ALL_DIGESTS,
                        nullptr);
    {
        std::lock_guard<std::mutex> lock(BioErrorLock());
        if (!s_pBioError)
            s_pBioError = CCmBioErrorTrace::Create();
        if (s_pBioError)
            return CM_OK;
    }
    CM_ERROR_TRACE("CRiVirova::Init, create s_pBioError fail");
    return CM_ERROR_FAILURE;
}

// Called once all steps of Init that can fail are past, so a failed Init has nothing to give back
// and each successful one matches a single decrement in Destroy.
void CRiVirova::HoldBioError()
{
    std::lock_guard<std::mutex> lock(BioErrorLock());
    ++s_dwBioErrorRef;
}

// Certificate and key are held by local owners until both have loaded. If the key fails, the
// certificate is freed, the members stay as they were and Init may be tried again.
CmResult CRiVirova::Init(const char* cafile, const char* cakeyfile, const char* passwd)
{
    if (m_bInitialized) {
        CM_ERROR_TRACE("CRiVirova::Init, already initialized");
        return CM_ERROR_ALREADY_INITIALIZED;
    }
    CM_ASSERTE_RETURN(cafile, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(cakeyfile, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(passwd, CM_ERROR_NULL_POINTER);
    CM_INFO_TRACE("CRiVirova::Init," << " cafile=" << cafile << " cakeyfile=" << cakeyfile);

    CCmClearErrorGuard guard;
    CmResult rv = PrepareOpenSsl();
    if (rv != CM_OK)
        return rv;
    CmX509Ptr cert(load_cert(GetBioError(), cafile, FORMAT_PEM, nullptr, "CA Certificate"));
    if (!cert) {
        CM_ERROR_TRACE("CRiVirova::Init, load ca certificate fail");
        return CM_ERROR_FAILURE;
    }
    CmPkeyPtr key(load_key(GetBioError(), cakeyfile, FORMAT_PEM, 0, passwd, nullptr, "Private key"));
    if (!key) {
        CM_ERROR_TRACE("CRiVirova::Init, load ca private key fail");
        return CM_ERROR_FAILURE;
    }
    m_pCaCert = cert.release();
    m_pCaKey = key.release();
    HoldBioError();
    m_bInitialized = TRUE;
    return CM_OK;
}

// A null argument leaves the member as it was, including a client text kept from an earlier
// initialisation. Only the CA certificate is parsed here; client certificate, key and password are
// stored as texts and not checked.
CmResult CRiVirova::Init(const char* cacert, const char* clientCert, const char* clientPrivKey, const char* passwd)
{
    if (m_bInitialized) {
        CM_ERROR_TRACE("CRiVirova::Init, already initialized");
        return CM_ERROR_ALREADY_INITIALIZED;
    }
    CCmClearErrorGuard guard;
    CmResult rv = PrepareOpenSsl();
    if (rv != CM_OK)
        return rv;
    if (cacert) {
        CM_INFO_TRACE("CRiVirova::Init, loading CA Certificate, cacert=" << cacert);
        X509* cert = load_cert_mem(cacert);
        if (!cert) {
            CM_ERROR_TRACE("CRiVirova::Init, load CA Certificate fail");
            return CM_ERROR_FAILURE;
        }
        X509_free(m_pCaCert);
        m_pCaCert = cert;
    }
    if (clientCert) {
        CM_INFO_TRACE("CRiVirova::Init, clientCert=" << clientCert);
        m_strClientCert = clientCert;
    }
    if (clientPrivKey) {
        // The old key is wiped first, because the assignment may reuse or release its storage
        // without clearing it.
        Cleanse(m_strClientPriKey);
        m_strClientPriKey = clientPrivKey;
    }
    if (passwd) {
        Cleanse(m_strClientPasswd);
        m_strClientPasswd = passwd;
    }
    HoldBioError();
    m_bInitialized = TRUE;
    return CM_OK;
}

// Returns the object to the state in which Init is accepted again. The client texts and both modes
// are kept.
void CRiVirova::Destroy()
{
    CCmClearErrorGuard guard;
    if (!m_bInitialized) {
        CM_ERROR_TRACE("CRiVirova::Destroy, crypto has not initialized yet");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(BioErrorLock());
        CM_ASSERTE_RETURN_VOID(s_dwBioErrorRef > 0);
        // With two initialised objects the count is 2: the first Destroy makes it 1 and the BIO
        // stays, the second makes it 0 and ends it. The lock keeps another thread from printing to
        // it meanwhile.
        if (--s_dwBioErrorRef == 0) {
            CCmBioErrorTrace::Destory(s_pBioError);
            s_pBioError = nullptr;
        }
    }
    X509_free(m_pCaCert);
    // Set to null, as the key is below, because the destructor frees the same members again.
    m_pCaCert = nullptr;
    EVP_PKEY_free(m_pCaKey);
    m_pCaKey = nullptr;
    m_bInitialized = FALSE;
}

CmResult CRiVirova::SetMode(CryptoType nType)
{
    const int type = static_cast<int>(nType);
    // The higher range has to be tested first, since 512 is also at least 256. So 512 sets the
    // data mode, 257 the key-exchange mode, and 100 is refused. Only the range is checked, not
    // whether the value is one of the enum's.
    if (type >= Data_Encrypt_Mode_AES) {
        m_DataEncryptMode = nType;
        return CM_OK;
    }
    if (type >= Key_Exchange_Mode_RSA) {
        m_KeyExchangeMode = nType;
        return CM_OK;
    }
    CM_ERROR_TRACE("CRiVirova::SetMode, unknown type, nType=" << type);
    return CM_ERROR_INVALID_ARG;
}

CmResult CRiVirova::CryptoData(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                               LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream, LPBYTE lpIV, int iIVLength)
{
    // Nulled before the checks so that a failed call leaves nothing to free. The cipher follows
    // the mode from SetMode; the object need not be initialised.
    lpOutData = nullptr;
    CM_ASSERTE_RETURN(lpInData, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(lpKey, CM_ERROR_NULL_POINTER);
    CCmClearErrorGuard guard;
    return CCmDataCryptoHandler::CryptoData(static_cast<WORD>(m_DataEncryptMode), lpInData, iInDataLength, lpKey,
                                            iKeyLength, bEncrypt, lpOutData, iOutDataLength, bStream, lpIV,
                                            iIVLength);
}

CmResult CRiVirova::EncryptSessionKey(LPBYTE lpKey, int iKeyLen, const char* strRecvCert, LPBYTE& lpEKey,
                                      int& iEKeyLength)
{
    lpEKey = nullptr;
    CM_ASSERTE_RETURN(lpKey, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(strRecvCert, CM_ERROR_NULL_POINTER);
    CM_INFO_TRACE("CRiVirova::EncryptSessionKey," << " iKeyLen=" << iKeyLen << " strRecvCert=" << strRecvCert);
    CCmClearErrorGuard guard;
    // The stored mode selects the exchange, and the object passes itself along with the data.
    // DecryptSessionKey works the same way, so both ends have to use the same mode.
    return CCmKeyExchangehandler::EncryptSessionKey(static_cast<WORD>(m_KeyExchangeMode), this, lpKey, iKeyLen,
                                                    strRecvCert, lpEKey, iEKeyLength);
}

CmResult CRiVirova::DecryptSessionKey(LPBYTE lpEKey, int iEKeyLength, LPBYTE& lpKey, int& iKeyLength)
{
    lpKey = nullptr;
    CM_ASSERTE_RETURN(lpEKey, CM_ERROR_NULL_POINTER);
    CM_INFO_TRACE("CRiVirova::DecryptSessionKey, iEKeyLength=" << iEKeyLength);
    CCmClearErrorGuard guard;
    return CCmKeyExchangehandler::DecryptSessionKey(static_cast<WORD>(m_KeyExchangeMode), this, lpEKey, iEKeyLength,
                                                    lpKey, iKeyLength);
}

CmResult CRiVirova::CreateSessionKey(int iKeyLen, LPBYTE& lpKey)
{
    lpKey = nullptr;
    CM_INFO_TRACE("CRiVirova::CreateSessionKey," << " iKeyLen=" << iKeyLen);
    // The key is put together from 16-byte digests, and only one or two of them are allowed; 24 is
    // refused although AES has such a key length.
    if (iKeyLen != 16 && iKeyLen != 32) {
        CM_ERROR_TRACE("CRiVirova::CreateSessionKey, invalid key length, iKeyLen=" << iKeyLen);
        return CM_ERROR_INVALID_ARG;
    }
    CCmClearErrorGuard guard;
    CCmString seedText;
    // The configured text is required: without it no key is made, even though the key bytes
    // themselves are drawn from OpenSSL's generator.
    CmResult rv = CCmCryptoSettings::GetRandomSeed(seedText);
    if (rv != CM_OK) {
        CM_ERROR_TRACE("CRiVirova::CreateSessionKey, no random seed text configured");
        return rv;
    }
    std::unique_ptr<BYTE[]> seed(new (std::nothrow) BYTE[kSeedBlockSize]);
    if (!seed) {
        Cleanse(seedText);
        CM_ASSERTE(seed);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    std::memset(seed.get(), 0, kSeedBlockSize);
    // A shorter text leaves zero bytes behind it, a longer one is cut at 5,120 bytes, so RAND_add
    // gets a block of fixed size either way.
    std::memcpy(seed.get(), seedText.data(), seedText.size() < kSeedBlockSize ? seedText.size() : kSeedBlockSize);
    Cleanse(seedText);
    // Mixes the block into the generator's state without replacing it. The last argument is the
    // randomness credited to the block, in bytes, far below its real size. This has to come before
    // the draws below.
    RAND_add(seed.get(), static_cast<int>(kSeedBlockSize), 10.0);
    OPENSSL_cleanse(seed.get(), kSeedBlockSize);

    std::unique_ptr<BYTE[]> key(new (std::nothrow) BYTE[iKeyLen]);
    CM_ASSERTE_RETURN(key, CM_ERROR_OUT_OF_MEMORY);
    std::memset(key.get(), 0, static_cast<size_t>(iKeyLen));
    // Each 16-byte half is the digest of its own random draw.
    for (int off = 0; off < iKeyLen; off += kMd5Len) {
        // For 32 bytes, offset 0 fills bytes 0 to 15 and offset 16 fills 16 to 31. If the second
        // draw fails, the first half already holds key bytes, hence the wipe of the whole array.
        if (!RandomDigest(key.get() + off)) {
            OPENSSL_cleanse(key.get(), static_cast<size_t>(iKeyLen));
            CM_ERROR_TRACE("CRiVirova::CreateSessionKey, random generator failed");
            return CM_ERROR_FAILURE;
        }
    }
    lpKey = key.release();
    return CM_OK;
}

// TRUE means that the PEM text could be read as a private key with this password; nothing is
// compared with a certificate. For an unencrypted key OpenSSL never asks for the password, so its
// value has no effect.
BOOL CRiVirova::VefityPrivateKey(const char* strPriKey, const char* strPasswd)
{
    CM_ASSERTE_RETURN(strPriKey, FALSE);
    CM_ASSERTE_RETURN(strPasswd, FALSE);
    CCmClearErrorGuard guard;
    // A length of -1 means up to the NUL. The BIO reads the caller's text in place, so the text
    // must outlive it.
    CmBioPtr mem(BIO_new_mem_buf(strPriKey, -1));
    if (!mem)
        return FALSE;
    pw_cb_data cb = {strPasswd, nullptr};
    CmPkeyPtr key(PEM_read_bio_PrivateKey(mem.get(), nullptr, password_callback, &cb));
    if (!key) {
        PrintError("verifyPrivKey failed!\n");
        PrintErrorList();
        return FALSE;
    }
    return TRUE;
}

CmResult CRiVirova::CreateReqPrivatePair(const char* username, const char* passwd, char*& certReq, char*& privKey)
{
    certReq = nullptr;
    privKey = nullptr;
    CM_ASSERTE_RETURN(username, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(passwd, CM_ERROR_NULL_POINTER);
    CCmClearErrorGuard guard;
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);

    CmPkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), kRsaBits) != 1) {
        CM_ERROR_TRACE("CRiVirova::CreateReqPrivatePair, RSA key set-up fail");
        PrintErrorList();
        return CM_ERROR_FAILURE;
    }
    BIGNUM* e = BN_new();
    // Evaluated into a flag instead of returning at once, so that BN_free runs on every path. The
    // context keeps its own copy of the exponent, and the flag is tested just before the key is
    // generated.
    const bool eSet = e && BN_set_word(e, kRsaExponent) == 1 && EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e) == 1;
    BN_free(e);
    // OpenSSL's key-generation callback hands its stage and count on.
    EVP_PKEY_CTX_set_cb(ctx.get(), [](EVP_PKEY_CTX* aCtx) {
        callback(EVP_PKEY_CTX_get_keygen_info(aCtx, 0), EVP_PKEY_CTX_get_keygen_info(aCtx, 1), nullptr);
        return 1;
    });
    if (!eSet || EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
        CM_ERROR_TRACE("CRiVirova::CreateReqPrivatePair, RSA key generation fail");
        PrintErrorList();
        return CM_ERROR_FAILURE;
    }
    CmPkeyPtr pkey(raw);

    X509_REQ* rawReq = nullptr;
    if (!mkreq(&rawReq, pkey.get(), username)) {
        CM_ERROR_TRACE("CRiVirova::CreateReqPrivatePair, mkreq fail");
        PrintErrorList();
        return CM_ERROR_FAILURE;
    }
    CmX509ReqPtr req(rawReq);

    CmBioPtr keyBio(BIO_new(BIO_s_mem()));
    CmBioPtr reqBio(BIO_new(BIO_s_mem()));
    if (!keyBio || !reqBio ||
        PEM_write_bio_PrivateKey(keyBio.get(), pkey.get(), EVP_des_ede3_cbc(),
                                 reinterpret_cast<const unsigned char*>(passwd), static_cast<int>(std::strlen(passwd)),
                                 nullptr, nullptr) != 1 ||
        PEM_write_bio_X509_REQ(reqBio.get(), req.get()) != 1) {
        CM_ERROR_TRACE("CRiVirova::CreateReqPrivatePair, PEM write fail");
        PrintErrorList();
        return CM_ERROR_FAILURE;
    }
    // Both texts are copied before either is handed over, so a failed allocation leaves both out
    // pointers null and the caller never gets half a pair.
    std::unique_ptr<char[]> keyText(CopyPem(keyBio.get()));
    CM_ASSERTE_RETURN(keyText, CM_ERROR_OUT_OF_MEMORY);
    std::unique_ptr<char[]> reqText(CopyPem(reqBio.get()));
    CM_ASSERTE_RETURN(reqText, CM_ERROR_OUT_OF_MEMORY);
    privKey = keyText.release();
    certReq = reqText.release();
    return CM_OK;
}

// The request has to prove itself before anything is built: it must parse, carry a readable public
// key and be signed with the matching private key. The certificate is then filled in, extended and
// signed in that order.
CmResult CRiVirova::CreateCert(const char* certReq, DWORD dwSerial, char*& cert)
{
    cert = nullptr;
    CM_ASSERTE_RETURN(certReq, CM_ERROR_NULL_POINTER);
    CCmClearErrorGuard guard;

    CmBioPtr in(BIO_new_mem_buf(certReq, -1));
    CmX509ReqPtr req(in ? PEM_read_bio_X509_REQ(in.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!req) {
        PrintErrorList();
        return CM_ERROR_FAILURE;
    }
    if (!X509_REQ_get_X509_PUBKEY(req.get())) {
        PrintError("The certificate request appears to corrupted\n");
        PrintError("It does not contain a public key\n");
        return CM_ERROR_FAILURE;
    }
    // Borrowed from the request and not to be freed here. The check above finds a missing key
    // field, this one a key that is present but cannot be decoded.
    EVP_PKEY* reqKey = X509_REQ_get0_pubkey(req.get());
    if (!reqKey) {
        PrintError("error unpacking public key\n");
        return CM_ERROR_FAILURE;
    }
    const int verified = X509_REQ_verify(req.get(), reqKey);
    // A negative result means the check could not be carried out, 0 that the signature does not
    // match. They are kept apart because only the first prints OpenSSL's error list.
    if (verified < 0) {
        PrintError("Signature verification error\n");
        PrintErrorList();
        return CM_ERROR_FAILURE;
    }
    if (verified == 0) {
        PrintError("Signature did not match the certificate request\n");
        return CM_ERROR_FAILURE;
    }
    PrintError("Signature ok\n");

    CmX509Ptr x(X509_new());
    // Versions are stored one lower than they are called: 2 stands for X.509 version 3, the one
    // that allows extensions.
    if (!x || X509_set_version(x.get(), 2) != 1 || X509_set_subject_name(x.get(), X509_REQ_get_subject_name(req.get())) != 1 ||
        !X509_gmtime_adj(X509_getm_notBefore(x.get()), 0) ||
        !X509_gmtime_adj(X509_getm_notAfter(x.get()), kCertValidSeconds) || X509_set_pubkey(x.get(), reqKey) != 1) {
        PrintErrorList();
        return CM_ERROR_FAILURE;
    }
    if (!m_pCaCert) {
        PrintError("CA certificate is not available\n");
        return CM_ERROR_FAILURE;
    }
    if (X509_set_issuer_name(x.get(), X509_get_subject_name(m_pCaCert)) != 1 ||
        ASN1_INTEGER_set_uint64(X509_get_serialNumber(x.get()), dwSerial) != 1) {
        PrintErrorList();
        return CM_ERROR_FAILURE;
    }
    // An object set up in client mode may have a CA certificate but gets no CA key, so it stops
    // here at the latest.
    if (!m_pCaKey) {
        PrintError("The CA key has not been loaded\n");
        return CM_ERROR_FAILURE;
    }
    // The public key must already be set, because the "hash" value of the subject key identifier
    // is computed from it.
    if (!add_ext(x.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !add_ext(x.get(), NID_key_usage,
                 "critical,digitalSignature,nonRepudiation,keyEncipherment,dataEncipherment,keyAgreement") ||
        !add_ext(x.get(), NID_subject_key_identifier, "hash") ||
        !add_ext(x.get(), NID_netscape_cert_type, "client,server,email,objsign")) {
        PrintErrorList();
        return CM_ERROR_FAILURE;
    }
    // Comes last, since the signature covers every field and extension; a change after it would
    // make the certificate invalid. The return value is the signature's size, so success is
    // anything above 0.
    if (X509_sign(x.get(), m_pCaKey, EVP_sha256()) <= 0) {
        PrintErrorList();
        return CM_ERROR_FAILURE;
    }
    CmBioPtr out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_X509(out.get(), x.get()) != 1) {
        PrintErrorList();
        return CM_ERROR_FAILURE;
    }
    cert = CopyPem(out.get());
    CM_ASSERTE_RETURN(cert, CM_ERROR_OUT_OF_MEMORY);
    return CM_OK;
}

X509* CRiVirova::load_cert(BIO* err, const char* file, int format, ENGINE* /*e*/, const char* cert_descrip)
{
    CmBioPtr in(BIO_new(BIO_s_file()));
    if (!in) {
        CM_ERROR_TRACE("CRiVirova::load_cert, create BIO fail");
        PrintTo(err, "Create BIO fail\n");
        PrintErrorListTo(err);
        return nullptr;
    }
    if (!file || BIO_read_filename(in.get(), file) <= 0) {
        CM_ERROR_TRACE("CRiVirova::load_cert, error opening " << cert_descrip << " " << (file ? file : ""));
        PrintTo(err, "Error opening %s %s\n", cert_descrip, file ? file : "");
        PrintErrorListTo(err);
        return nullptr;
    }
    if (format != FORMAT_PEM) {
        CM_ERROR_TRACE("CRiVirova::load_cert, bad input format specified for " << cert_descrip);
        PrintTo(err, "bad input format specified for %s\n", cert_descrip);
        return nullptr;
    }
    // With null data the callback supplies no password, and since a callback is given, OpenSSL
    // does not fall back to prompting on the terminal. The caller owns the result.
    X509* x = PEM_read_bio_X509_AUX(in.get(), nullptr, password_callback, nullptr);
    if (!x) {
        CM_ERROR_TRACE("CRiVirova::load_cert, unable to load certificate");
        PrintTo(err, "unable to load certificate\n");
        PrintErrorListTo(err);
    }
    return x;
}

EVP_PKEY* CRiVirova::load_key(BIO* err, const char* file, int format, int /*maybe_stdin*/, const char* pass,
                              ENGINE* /*e*/, const char* key_descrip)
{
    if (!file) {
        CM_ERROR_TRACE("CRiVirova::load_key, no keyfile specified");
        PrintTo(err, "no keyfile specified\n");
        return nullptr;
    }
    CmBioPtr in(BIO_new(BIO_s_file()));
    if (!in) {
        CM_ERROR_TRACE("CRiVirova::load_key, create BIO fail");
        PrintErrorListTo(err);
        return nullptr;
    }
    if (BIO_read_filename(in.get(), file) <= 0) {
        CM_ERROR_TRACE("CRiVirova::load_key, error opening " << key_descrip << " " << file);
        PrintErrorListTo(err);
        return nullptr;
    }
    if (format != FORMAT_PEM) {
        CM_ERROR_TRACE("CRiVirova::load_key, bad input format specified for key file");
        PrintTo(err, "bad input format specified for key file\n");
        return nullptr;
    }
    // Lives on the stack, which is enough because the callback runs only during the read below. A
    // null pass supplies no password, so an unencrypted key still loads.
    pw_cb_data cb = {pass, file};
    EVP_PKEY* key = PEM_read_bio_PrivateKey(in.get(), nullptr, password_callback, &cb);
    if (!key) {
        CM_ERROR_TRACE("CRiVirova::load_key, unable to load " << key_descrip);
        PrintTo(err, "unable to load %s\n", key_descrip);
        PrintErrorListTo(err);
    }
    return key;
}

X509* CRiVirova::load_cert_mem(const char* aPem)
{
    CmBioPtr in(aPem ? BIO_new_mem_buf(aPem, -1) : nullptr);
    if (!in) {
        CM_ERROR_TRACE("CRiVirova::load_cert_mem, create BIO fail");
        return nullptr;
    }
    X509* x = PEM_read_bio_X509_AUX(in.get(), nullptr, password_callback, nullptr);
    if (!x) {
        CM_ERROR_TRACE("CRiVirova::load_cert_mem, unable to load certificate");
        PrintError("unable to load certificate\n");
        PrintErrorList();
    }
    return x;
}

// The counterpart of load_key for a text in memory, reporting to the shared error BIO rather than
// to one passed in. A null text gives null; the caller frees the returned key.
EVP_PKEY* CRiVirova::load_key_mem(const char* aPem, const char* aPasswd)
{
    CmBioPtr in(aPem ? BIO_new_mem_buf(aPem, -1) : nullptr);
    if (!in) {
        CM_ERROR_TRACE("CRiVirova::load_key_mem, create BIO fail");
        return nullptr;
    }
    pw_cb_data cb = {aPasswd, nullptr};
    EVP_PKEY* key = PEM_read_bio_PrivateKey(in.get(), nullptr, password_callback, &cb);
    if (!key) {
        CM_ERROR_TRACE("CRiVirova::load_key_mem, unable to load key");
        PrintError("unable to load key\n");
        PrintErrorList();
    }
    return key;
}

int CRiVirova::password_callback(char* buf, int bufsiz, int /*verify*/, void* cb_data)
{
    const pw_cb_data* cb = static_cast<const pw_cb_data*>(cb_data);
    if (!cb || !cb->password || !buf || bufsiz <= 0)
        return 0;
    size_t len = std::strlen(cb->password);
    // A password longer than OpenSSL's buffer is cut: with bufsiz 1024, one of 1,500 characters
    // yields 1,024 bytes. The returned length marks the end, so no NUL is written.
    if (len > static_cast<size_t>(bufsiz))
        len = static_cast<size_t>(bufsiz);
    std::memcpy(buf, cb->password, len);
    return static_cast<int>(len);
}

// Shows key generation progress as single characters on stderr: stages 0 to 3 give a dot, a plus,
// a star and a line end, any other stage a B. Each is flushed so that it appears at once.
void CRiVirova::callback(int p, int /*n*/, void* /*arg*/)
{
    char c = 'B';
    if (p == 0)
        c = '.';
    else if (p == 1)
        c = '+';
    else if (p == 2)
        c = '*';
    else if (p == 3)
        c = '\n';
    std::fputc(c, stderr);
    std::fflush(stderr);
}

// Reports only: ok is returned unchanged, so a failed check is never turned into a pass.
int CRiVirova::verify_callback(int ok, X509_STORE_CTX* ctx)
{
    X509* current = X509_STORE_CTX_get_current_cert(ctx);
    int err = X509_STORE_CTX_get_error(ctx);
    const int depth = X509_STORE_CTX_get_error_depth(ctx);
    if (!ok) {
        PrintError("verify error:num=%d:%s\n", err, X509_verify_cert_error_string(err));
        // A failure at depth 6 or more is recorded as a chain that is too long; at depth 5 the
        // error stays. The line above has already printed the original error, and the switch below
        // sees the new one, so it adds no issuer or date.
        if (depth > 5) {
            err = X509_V_ERR_CERT_CHAIN_TOO_LONG;
            X509_STORE_CTX_set_error(ctx, err);
        }
    }
    switch (err) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        if (current) {
            char name[256];
            X509_NAME_oneline(X509_get_issuer_name(current), name, sizeof(name));
            PrintError("issuer= %s\n", name);
        }
        break;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
        if (current)
            PrintTime("notBefore=", X509_get0_notBefore(current));
        break;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        if (current)
            PrintTime("notAfter=", X509_get0_notAfter(current));
        break;
    default:
        break;
    }
    return ok;
}

// Returns 1 and hands the request to the caller, or 0 with *req untouched.
int CRiVirova::mkreq(X509_REQ** req, EVP_PKEY* pkey, const char* username)
{
    CmX509ReqPtr x(X509_REQ_new());
    if (!x || X509_REQ_set_version(x.get(), 0) != 1 || X509_REQ_set_pubkey(x.get(), pkey) != 1)
        return 0;
    // Points into the request, so entries added to it take effect there directly and it must not
    // be freed. OpenSSL refuses a common name of more than 64 characters, which makes the whole
    // request fail.
    X509_NAME* name = X509_REQ_get_subject_name(x.get());
    if (X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("UN"), -1, -1, 0) !=
            1 ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(username), -1, -1,
                                   0) != 1)
        return 0;
    // Signed after the key and name are in place. This is the signature CreateCert checks with the
    // request's own public key.
    if (X509_REQ_sign(x.get(), pkey, EVP_sha256()) <= 0)
        return 0;
    *req = x.release();
    return 1;
}

int CRiVirova::add_ext(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    // The context is an uninitialised stack object, and X509V3_set_ctx does not set its
    // configuration database, so that is set to null here.
    X509V3_set_ctx_nodb(&ctx);
    // The certificate stands as both issuer and subject, which gives "hash" a public key to work
    // on.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return 0;
    // X509_add_ext stores a copy at the end of the list, so ext is freed here whether or not it
    // succeeded.
    const int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    return ok == 1 ? 1 : 0;
}

int CRiVirova::add_ext_req(STACK_OF(X509_EXTENSION)* sk, int nid, const char* value)
{
    X509_EXTENSION* ext = X509V3_EXT_nconf_nid(nullptr, nullptr, nid, value);
    if (!ext)
        return 0;
    // Unlike X509_add_ext, a successful push hands ext itself to the stack, whose owner frees it;
    // only a failed push leaves it to be freed here.
    if (!sk_X509_EXTENSION_push(sk, ext)) {
        X509_EXTENSION_free(ext);
        return 0;
    }
    return 1;
}

// Session-key wrapping for a receiver's certificate and unwrapping with the
// own key, by RSA-OAEP or by PKCS#7 signed-and-enveloped data.
#include "crypto/CmKeyExchangeHandler.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "crypto/CmOpenSslPtr.h"
#include "crypto/RiVirova.h"
#include "crypto/RiVirovaImp.h"
#include "toolkit/CmTrace.h"

namespace {

// The wrapped key arrays keep at least this size, zero behind the text.
constexpr size_t kEnvelopeBufSize = 4096;
// Session keys are short; a decoded envelope longer than this is refused.
constexpr size_t kMaxSessionKey = 4096;

// Returns null instead of throwing when memory runs out, so each caller must test the result. The
// array comes from new[] and belongs to the caller.
LPBYTE NewZeroed(size_t aSize)
{
    LPBYTE p = new (std::nothrow) BYTE[aSize];
    if (p)
        std::memset(p, 0, aSize);
    return p;
}

// RSA-OAEP in one direction with a key that is already loaded;
// CM_ERROR_FAILURE, which the caller reports to the error BIO, when OpenSSL
// refuses. A refused wrap frees its array; a refused unwrap hands its array
// out wiped, and the caller frees it as on success.
CmResult RsaOaep(bool bEncrypt, EVP_PKEY* aKey, const BYTE* aIn, int aInLen, LPBYTE& aOut, int& aOutLen)
{
    CmPkeyCtxPtr ctx(EVP_PKEY_CTX_new(aKey, nullptr));
    // The order matters: the init call fixes the operation of the context, and OpenSSL accepts a
    // padding mode only after that.
    const bool ready = ctx && (bEncrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) == 1 &&
                       EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) == 1;
    // For an RSA key this is the modulus length in bytes, the upper bound of the output in both
    // directions; a 2048-bit key gives 256.
    const int modulus = EVP_PKEY_get_size(aKey);
    if (!ready || modulus <= 0 || aInLen < 0)
        return CM_ERROR_FAILURE;
    std::unique_ptr<BYTE[]> out(NewZeroed(static_cast<size_t>(modulus)));
    CM_ASSERTE_RETURN(out, CM_ERROR_OUT_OF_MEMORY);
    // Goes in as the capacity of the array and comes back as the bytes written. With a 2048-bit
    // key, wrapping 16 bytes gives 256, and unwrapping those gives 16 again.
    size_t outLen = static_cast<size_t>(modulus);
    const int rc = bEncrypt ? EVP_PKEY_encrypt(ctx.get(), out.get(), &outLen, aIn, static_cast<size_t>(aInLen))
                            : EVP_PKEY_decrypt(ctx.get(), out.get(), &outLen, aIn, static_cast<size_t>(aInLen));
    // A result of length 0 counts as a refusal, so an empty key cannot be unwrapped successfully.
    if (rc <= 0 || outLen == 0) {
        // A failed unwrap may have left part of the plain text behind. OPENSSL_cleanse is used
        // because a plain memset before a free may be optimised away.
        OPENSSL_cleanse(out.get(), static_cast<size_t>(modulus));
        // aOutLen stays unset on this path, so the caller must go by the result code and use the
        // pointer only to free it.
        if (!bEncrypt)
            aOut = out.release();
        return CM_ERROR_FAILURE;
    }
    aOutLen = static_cast<int>(outLen);
    aOut = out.release();
    return CM_OK;
}

// Frees a recipient list with its certificates.
struct RecipientsFree
{
    void operator()(STACK_OF(X509) * aList) const { sk_X509_pop_free(aList, X509_free); }
};

}  // namespace

CmResult CCmKeyExchange_RSA::Reported(CmResult rv)
{
    // Other codes, such as CM_ERROR_OUT_OF_MEMORY, pass through without a message, since they do
    // not come from OpenSSL's error queue.
    if (rv == CM_ERROR_FAILURE) {
        CRiVirova::PrintError("RSA operation error\n");
        CRiVirova::PrintErrorList();
    }
    return rv;
}

CmResult CCmKeyExchange_RSA::EncryptSessionKey(CRiVirova* /*pCrypto*/, LPBYTE lpKey, int iKeyLen,
                                               const char* strRecvCert, LPBYTE& lpEKey, int& iEKeyLength)
{
    lpEKey = nullptr;
    // The length -1 makes OpenSSL measure the text with strlen, so strRecvCert must end in a zero
    // byte. The BIO reads that memory in place and makes no copy.
    CmBioPtr mem(BIO_new_mem_buf(strRecvCert, -1));
    if (!mem) {
        CM_ERROR_TRACE("CCmKeyExchange_RSA::EncryptSessionKey, create BIO fail");
        return CM_ERROR_FAILURE;
    }
    CmX509Ptr cert(PEM_read_bio_X509_AUX(mem.get(), nullptr, CRiVirova::password_callback, nullptr));
    if (!cert) {
        CM_ERROR_TRACE("CCmKeyExchange_RSA::EncryptSessionKey, unable to load certificate");
        CRiVirova::PrintError("unable to load certificate\n");
        CRiVirova::PrintErrorList();
        return CM_ERROR_FAILURE;
    }
    // X509_get_pubkey returns a reference of its own, so the key outlives the certificate that is
    // dropped on the next line.
    CmPkeyPtr key(X509_get_pubkey(cert.get()));
    cert.reset();
    // OAEP padding exists for RSA only, so an elliptic-curve certificate, for example, ends here.
    // This return does not pass through Reported and prints nothing.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return CM_ERROR_FAILURE;
    return Reported(RsaOaep(true, key.get(), lpKey, iKeyLen, lpEKey, iEKeyLength));
}

// Loads the PEM private key with the client password and hands it to RsaOaep in the unwrap
// direction. Missing or unreadable keys leave lpKey null; once RsaOaep has run, a failure may come
// with a wiped array that still has to be freed.
CmResult CCmKeyExchange_RSA::DecryptSessionKey(CRiVirova* pCrypto, LPBYTE lpEKey, int iEKeyLength, LPBYTE& lpKey,
                                               int& iKeyLength)
{
    lpKey = nullptr;
    if (pCrypto->GetClientPriKey().empty()) {
        CM_ERROR_TRACE("CCmKeyExchange_RSA::DecryptSessionKey, client private key is not available");
        return CM_ERROR_FAILURE;
    }
    CmBioPtr mem(BIO_new_mem_buf(pCrypto->GetClientPriKey().c_str(), -1));
    if (!mem) {
        CM_ERROR_TRACE("CCmKeyExchange_RSA::DecryptSessionKey, create BIO fail");
        return CM_ERROR_FAILURE;
    }
    CRiVirova::pw_cb_data cb = {pCrypto->GetClientPasswd().c_str(), nullptr};
    CmPkeyPtr key(PEM_read_bio_PrivateKey(mem.get(), nullptr, CRiVirova::password_callback, &cb));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return CM_ERROR_FAILURE;
    return Reported(RsaOaep(false, key.get(), lpEKey, iEKeyLength, lpKey, iKeyLength));
}

// Builds the envelope in the order OpenSSL requires: type, signer, cipher and recipients first,
// then the content through a BIO chain, then the final step that signs. Only the finished PEM text
// is copied out, so lpEKey stays null until everything before it has succeeded.
CmResult CCmKeyExchange_PKCS7::EncryptSessionKey(CRiVirova* pCrypto, LPBYTE lpKey, int iKeyLen,
                                                 const char* strRecvCert, LPBYTE& lpEKey, int& iEKeyLength)
{
    lpEKey = nullptr;
    if (pCrypto->GetClientCert().empty()) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::EncryptSessionKey, client certificate is not available ");
        return CM_ERROR_FAILURE;
    }
    if (pCrypto->GetClientPriKey().empty()) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::EncryptSessionKey, client private key is not available ");
        return CM_ERROR_FAILURE;
    }
    // This is the cipher for the content. The session key is encrypted under a fresh random key,
    // and only that random key is encrypted for the recipient.
    const EVP_CIPHER* cipher = EVP_get_cipherbyname("aes-128-cbc");
    if (!cipher) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::EncryptSessionKey, no cipher selected");
        CRiVirova::PrintError("No cipher selected");
        return CM_ERROR_FAILURE;
    }
    CmX509Ptr recipient(CRiVirova::load_cert_mem(strRecvCert));
    if (!recipient)
        return CM_ERROR_FAILURE;
    std::unique_ptr<STACK_OF(X509), RecipientsFree> recipients(sk_X509_new_null());
    // sk_X509_push stores the bare pointer without taking a reference.
    if (!recipients || sk_X509_push(recipients.get(), recipient.get()) <= 0) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::EncryptSessionKey, no recipients");
        CRiVirova::PrintError("No recipients\n");
        return CM_ERROR_FAILURE;
    }
    // The list now owns the certificate and frees it through RecipientsFree, so the smart pointer
    // must let go or it would be freed twice. When the push fails, the smart pointer is still the
    // owner.
    recipient.release();

    CmPkcs7Ptr p7(PKCS7_new());
    // A key that does not load is not reported here; it shows up below as a null signer info.
    CmPkeyPtr ownKey(CRiVirova::load_key_mem(pCrypto->GetClientPriKey().c_str(), pCrypto->GetClientPasswd().c_str()));
    if (!p7 || PKCS7_set_type(p7.get(), NID_pkcs7_signedAndEnveloped) != 1)
        return CM_ERROR_FAILURE;
    CmX509Ptr ownCert(CRiVirova::load_cert_mem(pCrypto->GetClientCert().c_str()));
    if (!ownCert) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::EncryptSessionKey, load cert fail");
        return CM_ERROR_FAILURE;
    }
    // The signer info belongs to p7 and must not be freed here.
    PKCS7_SIGNER_INFO* si =
        ownKey ? PKCS7_add_signature(p7.get(), ownCert.get(), ownKey.get(), EVP_sha1()) : nullptr;
    if (!si) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::EncryptSessionKey, PKCS7_add_signature fail");
        return CM_ERROR_FAILURE;
    }
    // With a signed attribute present, the signature covers the attribute set, to which OpenSSL
    // adds the content digest at the final step. The own certificate travels in the envelope
    // because PKCS7_dataVerify on the receiving side looks the signer up there.
    if (PKCS7_add_signed_attribute(si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data)) != 1 ||
        PKCS7_add_certificate(p7.get(), ownCert.get()) != 1)
        return CM_ERROR_FAILURE;
    if (PKCS7_set_cipher(p7.get(), cipher) != 1) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::EncryptSessionKey, PKCS7_set_cipher fail");
        return CM_ERROR_FAILURE;
    }
    // Every recipient must be in place before PKCS7_dataInit, which encrypts the content key for
    // each of them.
    for (int i = 0; i < sk_X509_num(recipients.get()); ++i) {
        if (!PKCS7_add_recipient(p7.get(), sk_X509_value(recipients.get(), i))) {
            CM_ERROR_TRACE("CCmKeyExchange_PKCS7::EncryptSessionKey, PKCS7_add_recipient fail");
            return CM_ERROR_FAILURE;
        }
    }
    // PKCS7_add_recipient took its own references, so the list can go while p7 still uses the
    // certificates.
    recipients.reset();

    // Returns a chain of digest and cipher BIOs: what is written to it is hashed for the signature
    // and encrypted on the way to memory.
    CmBioPtr p7bio(PKCS7_dataInit(p7.get(), nullptr));
    if (!p7bio) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::EncryptSessionKey, PKCS7_dataInit fail");
        return CM_ERROR_FAILURE;
    }
    // The flush pushes out the last padded cipher block, and PKCS7_dataFinal then signs and stores
    // the encrypted content in p7; reversing the two would lose the end of the data. A length of 0
    // skips the write and gives an envelope with empty content.
    if ((iKeyLen > 0 && BIO_write(p7bio.get(), lpKey, iKeyLen) != iKeyLen) || BIO_flush(p7bio.get()) != 1 ||
        PKCS7_dataFinal(p7.get(), p7bio.get()) != 1) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::EncryptSessionKey, PKCS7_dataFinal fail");
        return CM_ERROR_FAILURE;
    }
    p7bio.reset();

    CmBioPtr mem(BIO_new(BIO_s_mem()));
    if (!mem) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::EncryptSessionKey, create BIO fail");
        return CM_ERROR_FAILURE;
    }
    char* pem = nullptr;
    // pem points into the memory of the BIO and is valid only while mem lives, which is why the
    // text is copied below.
    const long pemLen = PEM_write_bio_PKCS7(mem.get(), p7.get()) == 1 ? BIO_get_mem_data(mem.get(), &pem) : 0;
    if (pemLen <= 0 || !pem) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::EncryptSessionKey, BIO_read() fail, iEKeyLength=" << pemLen);
        return CM_ERROR_FAILURE;
    }
    // The whole text is handed over, however long the certificates make it.
    const size_t size = static_cast<size_t>(pemLen) > kEnvelopeBufSize ? static_cast<size_t>(pemLen) : kEnvelopeBufSize;
    // A text of 1800 bytes gets 4096 bytes and so ends in zeros; one of 4096 or more gets exactly
    // its own length, with no zero behind it.
    lpEKey = NewZeroed(size);
    CM_ASSERTE_RETURN(lpEKey, CM_ERROR_OUT_OF_MEMORY);
    std::memcpy(lpEKey, pem, static_cast<size_t>(pemLen));
    // Counts the PEM text only, not the larger array it sits in.
    iEKeyLength = static_cast<int>(pemLen);
    return CM_OK;
}

// Reverses the envelope in a fixed order: parse, decrypt the whole content, check the signers, and
// only then copy the key out. Until the last check has passed the plain key lives in local
// buffers, which the failing returns wipe, so lpKey is null on every failure.
CmResult CCmKeyExchange_PKCS7::DecryptSessionKey(CRiVirova* pCrypto, LPBYTE lpEKey, int iEKeyLength, LPBYTE& lpKey,
                                                 int& iKeyLength)
{
    lpKey = nullptr;
    if (pCrypto->GetClientCert().empty()) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::DecryptSessionKey, client certificate is not available ");
        return CM_ERROR_FAILURE;
    }
    if (pCrypto->GetClientPriKey().empty()) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::DecryptSessionKey, client private key is not available ");
        return CM_ERROR_FAILURE;
    }
    if (!pCrypto->GetCaCert()) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::DecryptSessionKey, CA certificate is not available ");
        CRiVirova::PrintError("CA certificate is not loaded\n");
        return CM_ERROR_FAILURE;
    }
    CmX509Ptr ownCert(CRiVirova::load_cert_mem(pCrypto->GetClientCert().c_str()));
    if (!ownCert) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::DecryptSessionKey, load_cert_mem() failed");
        CRiVirova::PrintError("load_cert_mem() failed!\n");
        return CM_ERROR_FAILURE;
    }
    CmPkeyPtr ownKey(CRiVirova::load_key_mem(pCrypto->GetClientPriKey().c_str(), pCrypto->GetClientPasswd().c_str()));
    if (!ownKey) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::DecryptSessionKey, load_key_mem() failed");
        CRiVirova::PrintError("load_key_mem() failed!\n");
        return CM_ERROR_FAILURE;
    }
    // Lengths of 0 or less are caught here, because BIO_new_mem_buf reads a negative length as a
    // request to use strlen.
    CmBioPtr in(iEKeyLength > 0 ? BIO_new_mem_buf(lpEKey, iEKeyLength) : nullptr);
    if (!in) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::DecryptSessionKey, BIO_new() failed");
        CRiVirova::PrintError("BIO_new() failed!\n");
        return CM_ERROR_FAILURE;
    }
    CmPkcs7Ptr p7(PEM_read_bio_PKCS7(in.get(), nullptr, nullptr, nullptr));
    if (!p7) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::DecryptSessionKey, PEM_read_bio_PKCS7() failed");
        CRiVirova::PrintError("PEM_read_bio_PKCS7() failed!\n");
        return CM_ERROR_FAILURE;
    }
    CmX509StorePtr store(X509_STORE_new());
    // The store takes its own reference, so freeing it does not take the CA certificate away from
    // the crypto object.
    if (!store || X509_STORE_add_cert(store.get(), pCrypto->GetCaCert()) != 1)
        return CM_ERROR_FAILURE;
    X509_STORE_set_verify_cb(store.get(), CRiVirova::verify_callback);
    // Drops errors left by earlier calls, so that what the queue holds afterwards stems from the
    // decoding.
    ERR_clear_error();

    // Finds the recipient entry by the issuer and serial number of ownCert and opens its content
    // key with ownKey. The null argument means that the content lies in the envelope itself; it is
    // decrypted as the returned chain is read.
    CmBioPtr p7bio(PKCS7_dataDecode(p7.get(), ownKey.get(), nullptr, ownCert.get()));
    if (!p7bio) {
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::DecryptSessionKey, PKCS7_dataDecode() failed");
        CRiVirova::PrintError("problems decoding PKCS7_dataDecode() failed.\n");
        return CM_ERROR_FAILURE;
    }

    // The whole content passes through the digest BIOs, which the signature
    // check below needs.
    std::vector<BYTE> content;
    BYTE chunk[1024];
    int n = 0;
    // Stops once the limit is passed, so an oversized envelope is not read to its end. Content of
    // exactly 4096 bytes goes round once more, finds the end and is accepted; 4097 bytes are
    // refused below.
    while ((n = BIO_read(p7bio.get(), chunk, sizeof(chunk))) > 0 && content.size() <= kMaxSessionKey)
        content.insert(content.end(), chunk, chunk + n);
    // The last chunk still holds plain key bytes, so it is wiped on the good path too.
    OPENSSL_cleanse(chunk, sizeof(chunk));
    if (content.empty() || content.size() > kMaxSessionKey) {
        OPENSSL_cleanse(content.data(), content.size());
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::DecryptSessionKey, BIO_read() failed, iKeyLength="
                       << static_cast<DWORD>(content.size()));
        return CM_ERROR_FAILURE;
    }

    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
    const int nSigners = signers ? sk_PKCS7_SIGNER_INFO_num(signers) : 0;
    // Without this check the loop below would run zero times and unsigned content would be
    // accepted.
    if (nSigners <= 0) {
        OPENSSL_cleanse(content.data(), content.size());
        CM_ERROR_TRACE("CCmKeyExchange_PKCS7::DecryptSessionKey, there are no signatures on this data");
        return CM_ERROR_FAILURE;
    }
    ERR_clear_error();
    // Every signer must pass; one failure refuses the whole envelope. Each round uses a new
    // context, since PKCS7_dataVerify initialises the one it is given.
    for (int i = 0; i < nSigners; ++i) {
        CmX509StoreCtxPtr ctx(X509_STORE_CTX_new());
        // PKCS7_dataVerify checks the signer's certificate chain against the store and then the
        // signature against the digest gathered in p7bio, so the chain must still exist and have
        // been read to its end.
        if (!ctx || PKCS7_dataVerify(store.get(), ctx.get(), p7bio.get(), p7.get(),
                                     sk_PKCS7_SIGNER_INFO_value(signers, i)) < 1) {
            OPENSSL_cleanse(content.data(), content.size());
            CM_ERROR_TRACE("CCmKeyExchange_PKCS7::DecryptSessionKey, PKCS7_dataVerify() failed");
            return CM_ERROR_FAILURE;
        }
    }

    lpKey = NewZeroed(kEnvelopeBufSize);
    if (!lpKey) {
        OPENSSL_cleanse(content.data(), content.size());
        CM_ASSERTE(lpKey);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    // Fits because content is at most kMaxSessionKey, which equals kEnvelopeBufSize; raising the
    // first constant alone would overrun this array. A key of 4096 bytes leaves no zero behind it.
    std::memcpy(lpKey, content.data(), content.size());
    OPENSSL_cleanse(content.data(), content.size());
    iKeyLength = static_cast<int>(content.size());
    return CM_OK;
}

// Passes the call on unchanged, result code included. The receiver has to unwrap with the same
// mode, since one form is raw RSA output and the other PEM text.
CmResult CCmKeyExchangehandler::EncryptSessionKey(WORD nMode, CRiVirova* pCrypto, LPBYTE lpKey, int iKeyLen,
                                                  const char* strRecvCert, LPBYTE& lpEKey, int& iEKeyLength)
{
    switch (nMode) {
    case IRiVirova::Key_Exchange_Mode_RSA:
        return CCmKeyExchange_RSA::EncryptSessionKey(pCrypto, lpKey, iKeyLen, strRecvCert, lpEKey, iEKeyLength);
    case IRiVirova::Key_Exchange_Mode_PKCS7:
        return CCmKeyExchange_PKCS7::EncryptSessionKey(pCrypto, lpKey, iKeyLen, strRecvCert, lpEKey, iEKeyLength);
    default:
        // Keeps the rule of both handlers that a failed wrap leaves a null pointer.
        lpEKey = nullptr;
        CM_ERROR_TRACE("CCmKeyExchangehandler::EncryptSessionKey, unknown type, nType=" << nMode);
        return CM_ERROR_INVALID_ARG;
    }
}

// The caller must free lpKey whenever it is not null, even after a failure, because the RSA branch
// can hand out a wiped array.
CmResult CCmKeyExchangehandler::DecryptSessionKey(WORD nMode, CRiVirova* pCrypto, LPBYTE lpEKey, int iEKeyLength,
                                                  LPBYTE& lpKey, int& iKeyLength)
{
    switch (nMode) {
    case IRiVirova::Key_Exchange_Mode_RSA:
        return CCmKeyExchange_RSA::DecryptSessionKey(pCrypto, lpEKey, iEKeyLength, lpKey, iKeyLength);
    case IRiVirova::Key_Exchange_Mode_PKCS7:
        return CCmKeyExchange_PKCS7::DecryptSessionKey(pCrypto, lpEKey, iEKeyLength, lpKey, iKeyLength);
    default:
        lpKey = nullptr;
        CM_ERROR_TRACE("CCmKeyExchangehandler::DecryptSessionKey, unknown type, nType=" << nMode);
        return CM_ERROR_INVALID_ARG;
    }
}

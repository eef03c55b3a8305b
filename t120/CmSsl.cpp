// The members of CCMSSL that OpenSSL spells as macros or as typed stack
// helpers, and those that forward calls OpenSSL 3 deprecated.

// This file alone forwards the deprecated calls: it sees their declarations
// (the library's other files are built without them) and is quiet about
// using them.
#undef OPENSSL_NO_DEPRECATED
#undef OPENSSL_API_COMPAT
// These settings must come before the first OpenSSL header, which reads them while deciding what
// to declare. In OpenSSL's hexadecimal version layout 0x00908000 splits into 0, 09, 08, 00 and 0,
// which is 0.9.8. A higher level together with OPENSSL_NO_DEPRECATED would hide RSA_generate_key
// and other calls forwarded below.
#define OPENSSL_API_COMPAT 0x00908000L
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "t120/CmSsl.h"

#include <openssl/aes.h>
#include <openssl/engine.h>
#include <openssl/md5.h>
#include <openssl/rsa.h>

#include <cstdarg>

// A function-like macro expands where its name is followed directly by an opening parenthesis. The
// parentheses around the member's name stop that in the definition, while the bare call in the
// body does expand. Were there no macro, that unqualified call would find the member itself and
// recurse.
int(CCMSSL::SSL_library_init)() { return SSL_library_init(); }
void(CCMSSL::SSL_load_error_strings)() { SSL_load_error_strings(); }
// The leading :: matters here: TLSv1_method is a real function, and unqualified it would name this
// member.
const SSL_METHOD* CCMSSL::TLSv1_method() { return ::TLSv1_method(); }
void(CCMSSL::ERR_load_crypto_strings)() { ERR_load_crypto_strings(); }
void CCMSSL::ERR_remove_state(unsigned long pid) { ::ERR_remove_state(pid); }
void(CCMSSL::ERR_free_strings)() { ERR_free_strings(); }
void CCMSSL::CM_OpenSSL_add_all_algorithms() { OpenSSL_add_all_algorithms(); }
// In OpenSSL 3 this expands to an empty statement, as do ERR_free_strings,
// CRYPTO_cleanup_all_ex_data and ENGINE_cleanup. The library releases its own state when the
// process exits, so these calls free nothing at the point where they stand.
void(CCMSSL::EVP_cleanup)() { EVP_cleanup(); }
void(CCMSSL::CRYPTO_cleanup_all_ex_data)() { CRYPTO_cleanup_all_ex_data(); }
void(CCMSSL::ENGINE_cleanup)() { ENGINE_cleanup(); }

int CCMSSL::CRYPTO_mem_ctrl(int) { return 0; }
void* CCMSSL::CRYPTO_realloc_clean(void* addr, int old_num, int num, const char* file, int line)
{
    // A negative int cast to size_t would become huge: -1 turns into SIZE_MAX. A zero num is
    // stopped as well, since OpenSSL would wipe and free the block for it; with this early return
    // the block is untouched and still belongs to the caller.
    if (old_num < 0 || num <= 0)
        return nullptr;
    // Growing 32 bytes to 48 allocates a new block, copies 32 bytes, then wipes and frees the old
    // one. Shrinking 32 to 16 wipes the last 16 bytes and returns the same pointer. old_num must
    // therefore be the block's real size. If the allocation fails the result is null and the old
    // block stays valid.
    return ::CRYPTO_clear_realloc(addr, static_cast<size_t>(old_num), static_cast<size_t>(num), file, line);
}
void* CCMSSL::CRYPTO_remalloc(void* addr, int num, const char* file, int line)
{
    // CRYPTO_realloc frees the block when asked for 0 bytes, so zero is refused along with
    // negative sizes. A null result from here leaves addr allocated.
    if (num <= 0)
        return nullptr;
    // Contents are kept up to the smaller of the two sizes, and a null addr makes this a plain
    // allocation. Unlike CRYPTO_realloc_clean, it does not wipe the old bytes when the block
    // moves.
    return ::CRYPTO_realloc(addr, static_cast<size_t>(num), file, line);
}

int CCMSSL::MD5_Init(MD5state_st* c) { return ::MD5_Init(c); }
int CCMSSL::MD5_Update(MD5state_st* c, const void* data, size_t len) { return ::MD5_Update(c, data, len); }
int CCMSSL::MD5_Final(unsigned char* md, MD5state_st* c) { return ::MD5_Final(md, c); }
unsigned char* CCMSSL::MD5(const unsigned char* d, size_t n, unsigned char* md) { return ::MD5(d, n, md); }
int CCMSSL::SHA1_Init(SHAstate_st* c) { return ::SHA1_Init(c); }
int CCMSSL::SHA1_Update(SHAstate_st* c, const void* data, size_t len) { return ::SHA1_Update(c, data, len); }
int CCMSSL::SHA1_Final(unsigned char* md, SHAstate_st* c) { return ::SHA1_Final(md, c); }
int CCMSSL::SHA256_Init(SHA256state_st* c) { return ::SHA256_Init(c); }
int CCMSSL::SHA256_Update(SHA256state_st* c, const void* data, size_t len) { return ::SHA256_Update(c, data, len); }
int CCMSSL::SHA256_Final(unsigned char* md, SHA256state_st* c) { return ::SHA256_Final(md, c); }

int CCMSSL::AES_set_encrypt_key(const unsigned char* userKey, int bits, aes_key_st* key)
{
    // Success is 0 here, and a negative value reports a null pointer or a key size other than 128,
    // 192 or 256 bits. The digest calls above use the opposite convention, with 1 for success.
    return ::AES_set_encrypt_key(userKey, bits, key);
}

int CCMSSL::AES_set_decrypt_key(const unsigned char* userKey, int bits, aes_key_st* key)
{
    return ::AES_set_decrypt_key(userKey, bits, key);
}

void CCMSSL::AES_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t length, const aes_key_st* key,
                             unsigned char* ivec, int enc)
{
    ::AES_cbc_encrypt(in, out, length, key, ivec, enc);
}

void CCMSSL::AES_ofb128_encrypt(const unsigned char* in, unsigned char* out, size_t length, const aes_key_st* key,
                                unsigned char* ivec, int* num)
{
    ::AES_ofb128_encrypt(in, out, length, key, ivec, num);
}

rsa_st* CCMSSL::RSA_generate_key(int bits, unsigned long e, void (*callback)(int, int, void*), void* cb_arg)
{
    return ::RSA_generate_key(bits, e, callback, cb_arg);
}

int CCMSSL::RSA_size(const rsa_st* rsa) { return ::RSA_size(rsa); }

int CCMSSL::RSA_public_encrypt(int flen, const unsigned char* from, unsigned char* to, rsa_st* rsa, int padding)
{
    return ::RSA_public_encrypt(flen, from, to, rsa, padding);
}

int CCMSSL::RSA_private_decrypt(int flen, const unsigned char* from, unsigned char* to, rsa_st* rsa, int padding)
{
    return ::RSA_private_decrypt(flen, from, to, rsa, padding);
}

void CCMSSL::RSA_free(rsa_st* rsa) { ::RSA_free(rsa); }
rsa_st* CCMSSL::CM_RSA_new() { return ::RSA_new(); }
// On success pkey takes over the caller's reference to rsa without adding one, so the caller must
// not free rsa afterwards. On failure rsa is still the caller's.
int CCMSSL::CM_EVP_PKEY_assign_RSA(EVP_PKEY* pkey, rsa_st* rsa) { return EVP_PKEY_assign_RSA(pkey, rsa); }
rsa_st* CCMSSL::EVP_PKEY_get1_RSA(EVP_PKEY* pkey) { return ::EVP_PKEY_get1_RSA(pkey); }

int CCMSSL::BIO_printf(BIO* bio, const char* format, ...)
{
    // A variadic argument list cannot be passed on as it stands, so it is collected in a va_list
    // for BIO_vprintf.
    va_list args;
    va_start(args, format);
    // The result is kept in n because va_end has to run before the function returns.
    const int n = ::BIO_vprintf(bio, format, args);
    va_end(args);
    return n;
}

BIO* CCMSSL::CM_BIO_new_file(const char* filename, const char* mode) { return ::BIO_new_file(filename, mode); }
const BIO_METHOD* CCMSSL::CM_BIO_s_file() { return ::BIO_s_file(); }
// This and the next two calls are macros over BIO_ctrl. They are written without :: because an
// expansion may begin with a cast, which cannot follow it.
long CCMSSL::CM_BIO_set_fp(BIO* bio, FILE* fp, int close_flag) { return BIO_set_fp(bio, fp, close_flag); }
int CCMSSL::CM_BIO_read_filename(BIO* bio, const char* filename) { return BIO_read_filename(bio, filename); }
int CCMSSL::CM_BIO_flush(BIO* bio) { return BIO_flush(bio); }

BIGNUM* CCMSSL::CM_BN_new() { return ::BN_new(); }

EVP_PKEY* CCMSSL::CM_PEM_read_bio_PrivateKey(BIO* bio, EVP_PKEY** key, pem_password_cb* cb, void* u)
{
    return ::PEM_read_bio_PrivateKey(bio, key, cb, u);
}

int CCMSSL::CM_PEM_write_bio_PrivateKey(BIO* bio, EVP_PKEY* key, const EVP_CIPHER* cipher, unsigned char* kstr,
                                        int klen, pem_password_cb* cb, void* u)
{
    return ::PEM_write_bio_PrivateKey(bio, key, cipher, kstr, klen, cb, u);
}

X509* CCMSSL::CM_d2i_X509(X509** cert, const unsigned char** in, long length) { return ::d2i_X509(cert, in, length); }
int CCMSSL::CM_PEM_write_bio_X509(BIO* bio, X509* cert) { return ::PEM_write_bio_X509(bio, cert); }
int CCMSSL::CM_X509_sign(X509* cert, EVP_PKEY* key, const EVP_MD* md) { return ::X509_sign(cert, key, md); }

int CCMSSL::CM_ASN1_STRING_set(ASN1_STRING* str, const void* data, int length)
{
    return ::ASN1_STRING_set(str, data, length);
}

int CCMSSL::CM_X509_cmp_time(const ASN1_TIME* time, time_t* cmp_time) { return ::X509_cmp_time(time, cmp_time); }

X509* CCMSSL::CM_X509_find_by_issuer_and_serial(STACK_OF(X509) * certs, X509_NAME* issuer,
                                                const ASN1_INTEGER* serial)
{
    return ::X509_find_by_issuer_and_serial(certs, issuer, serial);
}

// The sk_ helpers are typed macros or inline functions, depending on the headers. The CM_ prefix
// gives the member another name than the helper, so the unqualified call cannot come back to the
// member.
STACK_OF(X509) * CCMSSL::CM_sk_X509_new_null() { return sk_X509_new_null(); }
int CCMSSL::CM_sk_X509_push(STACK_OF(X509) * certs, X509* cert) { return sk_X509_push(certs, cert); }
int CCMSSL::CM_sk_X509_num(const STACK_OF(X509) * certs) { return sk_X509_num(certs); }
X509* CCMSSL::CM_sk_X509_value(const STACK_OF(X509) * certs, int index) { return sk_X509_value(certs, index); }

void CCMSSL::CM_sk_X509_pop_free(STACK_OF(X509) * certs, void (*free_func)(X509*))
{
    sk_X509_pop_free(certs, free_func);
}

int CCMSSL::CM_PEM_write_bio_X509_REQ(BIO* bio, X509_REQ* req) { return ::PEM_write_bio_X509_REQ(bio, req); }

X509_REQ* CCMSSL::CM_PEM_read_bio_X509_REQ(BIO* bio, X509_REQ** req, pem_password_cb* cb, void* u)
{
    return ::PEM_read_bio_X509_REQ(bio, req, cb, u);
}

int CCMSSL::CM_X509_REQ_verify(X509_REQ* req, EVP_PKEY* key) { return ::X509_REQ_verify(req, key); }
int CCMSSL::CM_X509_REQ_sign(X509_REQ* req, EVP_PKEY* key, const EVP_MD* md) { return ::X509_REQ_sign(req, key, md); }
STACK_OF(X509_EXTENSION) * CCMSSL::CM_sk_X509_EXTENSION_new_null() { return sk_X509_EXTENSION_new_null(); }

int CCMSSL::CM_sk_X509_EXTENSION_push(STACK_OF(X509_EXTENSION) * exts, X509_EXTENSION* ext)
{
    return sk_X509_EXTENSION_push(exts, ext);
}

void CCMSSL::CM_sk_X509_EXTENSION_pop_free(STACK_OF(X509_EXTENSION) * exts, void (*free_func)(X509_EXTENSION*))
{
    sk_X509_EXTENSION_pop_free(exts, free_func);
}

int CCMSSL::CM_PEM_write_bio_PKCS7(BIO* bio, PKCS7* p7) { return ::PEM_write_bio_PKCS7(bio, p7); }

PKCS7* CCMSSL::CM_PEM_read_bio_PKCS7(BIO* bio, PKCS7** p7, pem_password_cb* cb, void* u)
{
    return ::PEM_read_bio_PKCS7(bio, p7, cb, u);
}

int CCMSSL::CM_i2d_PKCS7_bio(BIO* bio, PKCS7* p7) { return ::i2d_PKCS7_bio(bio, p7); }
PKCS7* CCMSSL::CM_d2i_PKCS7_bio(BIO* bio, PKCS7** p7) { return ::d2i_PKCS7_bio(bio, p7); }

int CCMSSL::CM_sk_PKCS7_SIGNER_INFO_num(const STACK_OF(PKCS7_SIGNER_INFO) * infos)
{
    // A null stack gives -1, so a loop that runs while its index is below this count does nothing
    // for it.
    return sk_PKCS7_SIGNER_INFO_num(infos);
}

PKCS7_SIGNER_INFO* CCMSSL::CM_sk_PKCS7_SIGNER_INFO_value(const STACK_OF(PKCS7_SIGNER_INFO) * infos, int index)
{
    return sk_PKCS7_SIGNER_INFO_value(infos, index);
}

// The macro reads p7->type, so p7 must not be null. Signed data and signed-and-enveloped data are
// distinct types: the latter answers 0 here and 1 from the next member.
int CCMSSL::CM_PKCS7_type_is_signed(const PKCS7* p7) { return PKCS7_type_is_signed(p7); }
int CCMSSL::CM_PKCS7_type_is_signedAndEnveloped(const PKCS7* p7) { return PKCS7_type_is_signedAndEnveloped(p7); }

int CCMSSL::CM_PKCS7_signatureVerify(BIO* bio, PKCS7* p7, PKCS7_SIGNER_INFO* si, X509* cert)
{
    // The digest compared is the one gathered by the digest BIO in the chain, so the content must
    // have been read through bio to its end first.
    return ::PKCS7_signatureVerify(bio, p7, si, cert);
}

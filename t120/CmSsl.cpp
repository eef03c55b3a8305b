// The members of CCMSSL that OpenSSL spells as macros or as typed stack helpers.
#include "t120/CmSsl.h"

#include <cstdarg>

int CCMSSL::BIO_printf(BIO* bio, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = ::BIO_vprintf(bio, format, args);
    va_end(args);
    return n;
}

BIO* CCMSSL::CM_BIO_new_file(const char* filename, const char* mode) { return ::BIO_new_file(filename, mode); }
const BIO_METHOD* CCMSSL::CM_BIO_s_file() { return ::BIO_s_file(); }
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
    return sk_PKCS7_SIGNER_INFO_num(infos);
}

PKCS7_SIGNER_INFO* CCMSSL::CM_sk_PKCS7_SIGNER_INFO_value(const STACK_OF(PKCS7_SIGNER_INFO) * infos, int index)
{
    return sk_PKCS7_SIGNER_INFO_value(infos, index);
}

int CCMSSL::CM_PKCS7_type_is_signed(const PKCS7* p7) { return PKCS7_type_is_signed(p7); }
int CCMSSL::CM_PKCS7_type_is_signedAndEnveloped(const PKCS7* p7) { return PKCS7_type_is_signedAndEnveloped(p7); }

int CCMSSL::CM_PKCS7_signatureVerify(BIO* bio, PKCS7* p7, PKCS7_SIGNER_INFO* si, X509* cert)
{
    return ::PKCS7_signatureVerify(bio, p7, si, cert);
}

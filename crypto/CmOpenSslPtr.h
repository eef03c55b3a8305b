// Owners of OpenSSL objects for the crypto library's own sources.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <memory>

// Ties OpenSSL objects to std::unique_ptr by making the free function a template argument, so the
// deleter holds no data. The pointers free on every return path and skip null.
template <class T, void (*FreeFn)(T*)>
struct CmOpenSslDeleter
{
    void operator()(T* p) const { FreeFn(p); }
};

// BIO_free_all frees a whole chain, which the chains from PKCS7_dataInit and PKCS7_dataDecode
// need; BIO_free would release only the first link.
typedef std::unique_ptr<BIO, CmOpenSslDeleter<BIO, BIO_free_all>> CmBioPtr;
typedef std::unique_ptr<X509, CmOpenSslDeleter<X509, X509_free>> CmX509Ptr;
typedef std::unique_ptr<X509_REQ, CmOpenSslDeleter<X509_REQ, X509_REQ_free>> CmX509ReqPtr;
typedef std::unique_ptr<X509_STORE, CmOpenSslDeleter<X509_STORE, X509_STORE_free>> CmX509StorePtr;
typedef std::unique_ptr<X509_STORE_CTX, CmOpenSslDeleter<X509_STORE_CTX, X509_STORE_CTX_free>> CmX509StoreCtxPtr;
typedef std::unique_ptr<EVP_PKEY, CmOpenSslDeleter<EVP_PKEY, EVP_PKEY_free>> CmPkeyPtr;
typedef std::unique_ptr<EVP_PKEY_CTX, CmOpenSslDeleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>> CmPkeyCtxPtr;
typedef std::unique_ptr<PKCS7, CmOpenSslDeleter<PKCS7, PKCS7_free>> CmPkcs7Ptr;
typedef std::unique_ptr<EVP_CIPHER_CTX, CmOpenSslDeleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>> CmCipherCtxPtr;

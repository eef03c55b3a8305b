// CCMSSL: one static member per OpenSSL call the conference code may name,
// so that callers reach libssl and libcrypto through one place.
#pragma once

#include <cstdio>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

// The deprecated low-level contexts, by their structure names: the code
// built without OpenSSL's deprecated declarations still names the members
// that take them.
struct MD5state_st;
// The tags are OpenSSL's own, so a pointer declared through them has the same type as OpenSSL's
// SHA_CTX pointer, and repeating the declaration is harmless. Where the definition is hidden the
// type is incomplete: a caller can pass the pointer along but cannot create the object or take its
// size.
struct SHAstate_st;
struct SHA256state_st;
struct aes_key_st;
// OpenSSL keeps this structure opaque, so callers obtain a key from RSA_generate_key, CM_RSA_new
// or EVP_PKEY_get1_RSA and give it back to RSA_free.
struct rsa_st;

// Members without a prefix are the OpenSSL function of that name itself;
// those with the prefix CM_ make a call of the OpenSSL macro (or of the
// function that replaced the macro) of the rest of the name. Calls that the
// installed OpenSSL no longer has have no member (docs/limits.md).
class CCMSSL {
public:
    // The class is purely a scope for static members, so no object of it can be made.
    CCMSSL() = delete;

    // TLS connections.
    static constexpr auto SSLv23_method = &::SSLv23_method;
    // These constants hold the addresses of the library's functions, with types deduced from
    // OpenSSL's declarations. A name that exists purely as a macro has no address and would not
    // compile in this form; it needs a forwarding member further down.
    static constexpr auto SSL_CTX_new = &::SSL_CTX_new;
    static constexpr auto SSL_CTX_set_verify = &::SSL_CTX_set_verify;
    static constexpr auto SSL_CTX_load_verify_locations = &::SSL_CTX_load_verify_locations;
    static constexpr auto SSL_CTX_ctrl = &::SSL_CTX_ctrl;
    // Covers the cipher suites up to TLS 1.2; those of TLS 1.3 are configured separately. The
    // result is 0 when the string selects no cipher.
    static constexpr auto SSL_CTX_set_cipher_list = &::SSL_CTX_set_cipher_list;
    static constexpr auto SSL_new = &::SSL_new;
    // The connection takes over the BIOs it is given and SSL_free releases them, so the caller
    // must not free them as well. When one BIO serves for both reading and writing, a single
    // reference is consumed.
    static constexpr auto SSL_set_bio = &::SSL_set_bio;
    static constexpr auto SSL_set_connect_state = &::SSL_set_connect_state;
    static constexpr auto SSL_connect = &::SSL_connect;
    static constexpr auto SSL_read = &::SSL_read;
    // After a write that has to be retried, the retry must repeat the same data and length, unless
    // the connection's mode allows a moved buffer.
    static constexpr auto SSL_write = &::SSL_write;
    // Call this on the same thread right after the operation that failed, passing its return
    // value. It also looks at the thread's error queue, so a stale entry there can distort the
    // answer; ERR_clear_error before the operation prevents that.
    static constexpr auto SSL_get_error = &::SSL_get_error;
    // A result of 0 means that the closing alert was sent but the peer's has not arrived yet. It
    // is not a failure, and SSL_get_error should not be called for it.
    static constexpr auto SSL_shutdown = &::SSL_shutdown;
    static constexpr auto SSL_free = &::SSL_free;
    static constexpr auto SSL_set_cipher_list = &::SSL_set_cipher_list;
    static constexpr auto SSL_get_current_cipher = &::SSL_get_current_cipher;
    static constexpr auto SSL_CIPHER_get_name = &::SSL_CIPHER_get_name;

    // Errors.
    static constexpr auto ERR_error_string = &::ERR_error_string;
    // Removes and returns the oldest entry of the calling thread's queue, and gives 0 once the
    // queue is empty, so a loop until 0 drains it.
    static constexpr auto ERR_get_error = &::ERR_get_error;
    static constexpr auto ERR_clear_error = &::ERR_clear_error;
    static constexpr auto ERR_print_errors = &::ERR_print_errors;

    // BIO.
    static constexpr auto BIO_new = &::BIO_new;
    static constexpr auto BIO_free = &::BIO_free;
    // Frees a whole chain of linked BIOs, where BIO_free releases just the one it is given and
    // would leave the rest of a chain behind.
    static constexpr auto BIO_free_all = &::BIO_free_all;
    static constexpr auto BIO_ctrl = &::BIO_ctrl;
    // A result of 0 or less is not necessarily an error or the end of the data: the retry flag,
    // read through BIO_test_flags, tells whether to try again later.
    static constexpr auto BIO_read = &::BIO_read;
    static constexpr auto BIO_write = &::BIO_write;
    // By default an empty memory BIO answers a read with -1 and sets the retry flag, rather than
    // reporting end of file with 0.
    static constexpr auto BIO_s_mem = &::BIO_s_mem;
    static constexpr auto BIO_set_flags = &::BIO_set_flags;
    static constexpr auto BIO_test_flags = &::BIO_test_flags;
    static constexpr auto BIO_clear_flags = &::BIO_clear_flags;

    // Digests and MAC.
    static constexpr auto SHA1 = &::SHA1;
    // With a null output pointer the digest goes to a static buffer that the next such call
    // overwrites, so threads should pass their own 32 bytes. SHA1, MD5 and HMAC behave alike, with
    // 20 and 16 bytes for the first two.
    static constexpr auto SHA256 = &::SHA256;
    static constexpr auto EVP_md5 = &::EVP_md5;
    static constexpr auto EVP_sha1 = &::EVP_sha1;
    static constexpr auto EVP_sha256 = &::EVP_sha256;
    static constexpr auto EVP_Digest = &::EVP_Digest;
    static constexpr auto HMAC = &::HMAC;

    // Ciphers.
    static constexpr auto EVP_des_ede3_cbc = &::EVP_des_ede3_cbc;
    // Gives null for a name the library does not know, so check the result before using it as a
    // cipher.
    static constexpr auto EVP_get_cipherbyname = &::EVP_get_cipherbyname;

    // Random.
    static constexpr auto RAND_seed = &::RAND_seed;
    static constexpr auto RAND_add = &::RAND_add;
    // The buffer holds usable random bytes when the result is 1; on another result its contents
    // must not be used.
    static constexpr auto RAND_bytes = &::RAND_bytes;

    // Numbers and keys.
    static constexpr auto EVP_PKEY_new = &::EVP_PKEY_new;
    static constexpr auto EVP_PKEY_free = &::EVP_PKEY_free;
    // Works out the key type from the DER structure and advances the caller's input pointer past
    // what it read, so pass a copy if the start is needed later, for instance to free the buffer.
    static constexpr auto d2i_AutoPrivateKey = &::d2i_AutoPrivateKey;

    // X.509 certificates, names, extensions and stores.
    static constexpr auto X509_new = &::X509_new;
    static constexpr auto X509_free = &::X509_free;
    static constexpr auto PEM_read_bio_X509_AUX = &::PEM_read_bio_X509_AUX;
    // The stored number is one less than the version's name: pass 2 for an X.509 v3 certificate,
    // which is what extensions require.
    static constexpr auto X509_set_version = &::X509_set_version;
    static constexpr auto X509_set_subject_name = &::X509_set_subject_name;
    // Returns a pointer into the certificate, which must not be freed and is valid as long as the
    // certificate is. X509_get_issuer_name and X509_get_serialNumber do the same, while the name
    // setters store a copy.
    static constexpr auto X509_get_subject_name = &::X509_get_subject_name;
    static constexpr auto X509_set_issuer_name = &::X509_set_issuer_name;
    static constexpr auto X509_get_issuer_name = &::X509_get_issuer_name;
    static constexpr auto X509_get_serialNumber = &::X509_get_serialNumber;
    // The offset is in seconds from now: 0 gives the current time and 86400 the same time
    // tomorrow.
    static constexpr auto X509_gmtime_adj = &::X509_gmtime_adj;
    static constexpr auto X509_set_pubkey = &::X509_set_pubkey;
    // Unlike the name getters, this returns a reference of the caller's own, to be released with
    // EVP_PKEY_free.
    static constexpr auto X509_get_pubkey = &::X509_get_pubkey;
    // Adds a copy, so the caller still frees its extension with X509_EXTENSION_free. A position of
    // -1 appends.
    static constexpr auto X509_add_ext = &::X509_add_ext;
    static constexpr auto X509_EXTENSION_free = &::X509_EXTENSION_free;
    static constexpr auto X509V3_EXT_conf_nid = &::X509V3_EXT_conf_nid;
    // Set up the context before X509V3_EXT_conf_nid builds an extension that is derived from the
    // issuer or subject certificate, such as a key identifier.
    static constexpr auto X509V3_set_ctx = &::X509V3_set_ctx;
    static constexpr auto X509V3_EXT_add_alias = &::X509V3_EXT_add_alias;
    static constexpr auto OBJ_create = &::OBJ_create;
    static constexpr auto OBJ_nid2obj = &::OBJ_nid2obj;
    static constexpr auto ASN1_INTEGER_set = &::ASN1_INTEGER_set;
    static constexpr auto ASN1_UTCTIME_print = &::ASN1_UTCTIME_print;
    static constexpr auto X509_NAME_new = &::X509_NAME_new;
    static constexpr auto X509_NAME_free = &::X509_NAME_free;
    static constexpr auto X509_NAME_add_entry_by_txt = &::X509_NAME_add_entry_by_txt;
    // With a null buffer the string is allocated, and the caller must release it with OpenSSL's
    // own free function.
    static constexpr auto X509_NAME_oneline = &::X509_NAME_oneline;
    static constexpr auto X509_STORE_new = &::X509_STORE_new;
    static constexpr auto X509_STORE_add_cert = &::X509_STORE_add_cert;
    static constexpr auto X509_STORE_free = &::X509_STORE_free;
    static constexpr auto X509_STORE_CTX_new = &::X509_STORE_CTX_new;
    // Binds the store, the certificate to check and the extra untrusted certificates for one
    // verification. They stay the caller's and must outlive the check.
    static constexpr auto X509_STORE_CTX_init = &::X509_STORE_CTX_init;
    static constexpr auto X509_STORE_CTX_free = &::X509_STORE_CTX_free;
    // Just 1 means the chain was verified; 0 is a failed check and a negative value an error in
    // running it. X509_STORE_CTX_get_error then gives the reason.
    static constexpr auto X509_verify_cert = &::X509_verify_cert;
    static constexpr auto X509_STORE_CTX_get_error = &::X509_STORE_CTX_get_error;
    static constexpr auto X509_STORE_CTX_get_error_depth = &::X509_STORE_CTX_get_error_depth;
    static constexpr auto X509_STORE_CTX_set_error = &::X509_STORE_CTX_set_error;
    static constexpr auto X509_STORE_CTX_get_current_cert = &::X509_STORE_CTX_get_current_cert;
    static constexpr auto X509_verify_cert_error_string = &::X509_verify_cert_error_string;

    // Certificate requests.
    static constexpr auto X509_REQ_new = &::X509_REQ_new;
    static constexpr auto X509_REQ_free = &::X509_REQ_free;
    static constexpr auto X509_REQ_get_pubkey = &::X509_REQ_get_pubkey;
    static constexpr auto X509_REQ_set_pubkey = &::X509_REQ_set_pubkey;
    static constexpr auto X509_REQ_add_extensions = &::X509_REQ_add_extensions;

    // PKCS #7 and PKCS #12.
    static constexpr auto PKCS7_new = &::PKCS7_new;
    static constexpr auto PKCS7_free = &::PKCS7_free;
    static constexpr auto PKCS7_set_type = &::PKCS7_set_type;
    static constexpr auto PKCS7_content_new = &::PKCS7_content_new;
    static constexpr auto PKCS7_add_signature = &::PKCS7_add_signature;
    static constexpr auto PKCS7_add_signed_attribute = &::PKCS7_add_signed_attribute;
    static constexpr auto PKCS7_add_certificate = &::PKCS7_add_certificate;
    static constexpr auto PKCS7_set_cipher = &::PKCS7_set_cipher;
    static constexpr auto PKCS7_add_recipient = &::PKCS7_add_recipient;
    // When building a message, add the signers, recipients and cipher first, since the BIO chain
    // returned here is made from them. The content is then written through that chain.
    static constexpr auto PKCS7_dataInit = &::PKCS7_dataInit;
    // Call after the content has been written and the chain flushed: this step computes the
    // signatures and stores the finished content in the structure.
    static constexpr auto PKCS7_dataFinal = &::PKCS7_dataFinal;
    static constexpr auto PKCS7_dataDecode = &::PKCS7_dataDecode;
    // Verifies the signer's certificate chain against the store before it checks the signature,
    // whereas CM_PKCS7_signatureVerify checks the signature alone with the certificate it is
    // given.
    static constexpr auto PKCS7_dataVerify = &::PKCS7_dataVerify;
    static constexpr auto PKCS7_get_signer_info = &::PKCS7_get_signer_info;
    static constexpr auto d2i_PKCS12 = &::d2i_PKCS12;
    static constexpr auto PKCS12_parse = &::PKCS12_parse;
    static constexpr auto PKCS12_free = &::PKCS12_free;

    // Memory.
    static constexpr auto CRYPTO_malloc = &::CRYPTO_malloc;
    static constexpr auto CRYPTO_free = &::CRYPTO_free;
    static constexpr auto CRYPTO_realloc = &::CRYPTO_realloc;
    // Gone from OpenSSL, so stood in for here: memory debugging is never
    // on (0); a reallocation that clears the old block; a plain reallocation.
    static int CRYPTO_mem_ctrl(int mode);
    // A non-positive num or a negative old_num gives null and leaves the block allocated, so keep
    // the old pointer until the result is known to be non-null.
    static void* CRYPTO_realloc_clean(void* addr, int old_num, int num, const char* file, int line);
    static void* CRYPTO_remalloc(void* addr, int num, const char* file, int line);
    // Calls OpenSSL 3 deprecated, or made macros of, forwarded from
    // CmSsl.cpp, the one place that sees their deprecated declarations.
    // Where OpenSSL keeps a function-like macro of the member's name, the
    // name stands in parentheses, and so must a caller's that sees the
    // macro: (CCMSSL::SSL_library_init)().
    static int(SSL_library_init)();
    static void(SSL_load_error_strings)();
    static const SSL_METHOD* TLSv1_method();
    static void(ERR_load_crypto_strings)();
    static void ERR_remove_state(unsigned long pid);
    static void(ERR_free_strings)();
    static void CM_OpenSSL_add_all_algorithms();
    static void(EVP_cleanup)();
    static void(CRYPTO_cleanup_all_ex_data)();
    static void(ENGINE_cleanup)();

    static int MD5_Init(MD5state_st* c);
    static int MD5_Update(MD5state_st* c, const void* data, size_t len);
    // Ends a sequence of one Init and then Updates over the pieces of the message, writing 16
    // bytes. The context must be initialised again before it hashes another message; the SHA
    // families below follow the same order.
    static int MD5_Final(unsigned char* md, MD5state_st* c);
    static unsigned char* MD5(const unsigned char* d, size_t n, unsigned char* md);
    static int SHA1_Init(SHAstate_st* c);
    static int SHA1_Update(SHAstate_st* c, const void* data, size_t len);
    static int SHA1_Final(unsigned char* md, SHAstate_st* c);
    static int SHA256_Init(SHA256state_st* c);
    static int SHA256_Update(SHA256state_st* c, const void* data, size_t len);
    static int SHA256_Final(unsigned char* md, SHA256state_st* c);

    static int AES_set_encrypt_key(const unsigned char* userKey, int bits, aes_key_st* key);
    static int AES_set_decrypt_key(const unsigned char* userKey, int bits, aes_key_st* key);
    // ivec is overwritten, so a following call with the same buffer continues the chain. No
    // padding scheme is applied: when encrypting, a short last block is filled with zeros, so 20
    // bytes of input write 32 bytes to out.
    static void AES_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t length, const aes_key_st* key,
                                unsigned char* ivec, int enc);
    // OFB uses the schedule from AES_set_encrypt_key in both directions. num is the position
    // within the current 16-byte keystream block: start it at 0, and after 20 bytes it is 4. Keep
    // num and ivec together between calls.
    static void AES_ofb128_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                   const aes_key_st* key, unsigned char* ivec, int* num);

    static rsa_st* RSA_generate_key(int bits, unsigned long e, void (*callback)(int, int, void*), void* cb_arg);
    static int RSA_size(const rsa_st* rsa);
    // to must have RSA_size(rsa) bytes, and that is also the count returned; -1 reports failure.
    // With PKCS #1 v1.5 padding flen may be at most RSA_size minus 11, so 245 bytes for a 2048-bit
    // key, whose size is 256.
    static int RSA_public_encrypt(int flen, const unsigned char* from, unsigned char* to, rsa_st* rsa, int padding);
    static int RSA_private_decrypt(int flen, const unsigned char* from, unsigned char* to, rsa_st* rsa, int padding);
    static void RSA_free(rsa_st* rsa);
    static rsa_st* CM_RSA_new();
    static int CM_EVP_PKEY_assign_RSA(EVP_PKEY* pkey, rsa_st* rsa);
    // Adds a reference that the caller releases with RSA_free, and gives null when the key is not
    // an RSA key.
    static rsa_st* EVP_PKEY_get1_RSA(EVP_PKEY* pkey);

    // Calls of what OpenSSL spells as macros, or as type-checked stack
    // helpers that a plain function cannot name.
    static int BIO_printf(BIO* bio, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static BIO* CM_BIO_new_file(const char* filename, const char* mode);
    static const BIO_METHOD* CM_BIO_s_file();
    // close_flag decides who closes fp: with BIO_CLOSE freeing the BIO closes the file, with
    // BIO_NOCLOSE it stays open for the caller.
    static long CM_BIO_set_fp(BIO* bio, FILE* fp, int close_flag);
    static int CM_BIO_read_filename(BIO* bio, const char* filename);
    static int CM_BIO_flush(BIO* bio);

    // Nothing to gather on this platform: OpenSSL seeds itself.
    static void RAND_screen() {}

    static BIGNUM* CM_BN_new();
    // With a null cb, a non-null u is taken as the zero-terminated passphrase; with both null,
    // OpenSSL's default callback prompts for one if the key is encrypted.
    static EVP_PKEY* CM_PEM_read_bio_PrivateKey(BIO* bio, EVP_PKEY** key, pem_password_cb* cb, void* u);
    // A null cipher writes the key unencrypted, and kstr and klen then play no part.
    static int CM_PEM_write_bio_PrivateKey(BIO* bio, EVP_PKEY* key, const EVP_CIPHER* cipher, unsigned char* kstr,
                                           int klen, pem_password_cb* cb, void* u);

    // On success *in is moved past the certificate's bytes, so pass a copy of the buffer pointer.
    static X509* CM_d2i_X509(X509** cert, const unsigned char** in, long length);
    static int CM_PEM_write_bio_X509(BIO* bio, X509* cert);
    // Returns the signature's length in bytes, or 0 on failure, so compare with 0 rather than with
    // 1. CM_X509_REQ_sign does likewise.
    static int CM_X509_sign(X509* cert, EVP_PKEY* key, const EVP_MD* md);
    static int CM_ASN1_STRING_set(ASN1_STRING* str, const void* data, int length);
    // Gives -1 when time is earlier than or equal to cmp_time, 1 when it is later and 0 on error,
    // so 0 does not mean equal. A null cmp_time stands for now.
    static int CM_X509_cmp_time(const ASN1_TIME* time, time_t* cmp_time);
    // The certificate returned still belongs to the stack's holder, with no reference added; null
    // means no match.
    static X509* CM_X509_find_by_issuer_and_serial(STACK_OF(X509) * certs, X509_NAME* issuer,
                                                   const ASN1_INTEGER* serial);
    static STACK_OF(X509) * CM_sk_X509_new_null();
    // Stores the pointer itself, without a copy or a reference, and returns the new count, or 0 or
    // less on failure.
    static int CM_sk_X509_push(STACK_OF(X509) * certs, X509* cert);
    static int CM_sk_X509_num(const STACK_OF(X509) * certs);
    static X509* CM_sk_X509_value(const STACK_OF(X509) * certs, int index);
    // Calls free_func on the stored certificates and then frees the stack, so it fits a stack that
    // owns its elements.
    static void CM_sk_X509_pop_free(STACK_OF(X509) * certs, void (*free_func)(X509*));

    static int CM_PEM_write_bio_X509_REQ(BIO* bio, X509_REQ* req);
    static X509_REQ* CM_PEM_read_bio_X509_REQ(BIO* bio, X509_REQ** req, pem_password_cb* cb, void* u);
    // Test for 1: a signature that does not match gives 0, but an error can give a negative value,
    // which a plain truth test would take as success.
    static int CM_X509_REQ_verify(X509_REQ* req, EVP_PKEY* key);
    static int CM_X509_REQ_sign(X509_REQ* req, EVP_PKEY* key, const EVP_MD* md);
    static STACK_OF(X509_EXTENSION) * CM_sk_X509_EXTENSION_new_null();
    static int CM_sk_X509_EXTENSION_push(STACK_OF(X509_EXTENSION) * exts, X509_EXTENSION* ext);
    static void CM_sk_X509_EXTENSION_pop_free(STACK_OF(X509_EXTENSION) * exts, void (*free_func)(X509_EXTENSION*));

    static int CM_PEM_write_bio_PKCS7(BIO* bio, PKCS7* p7);
    static PKCS7* CM_PEM_read_bio_PKCS7(BIO* bio, PKCS7** p7, pem_password_cb* cb, void* u);
    // Writes binary DER, where CM_PEM_write_bio_PKCS7 writes the base64 text form; read each back
    // with the matching reader.
    static int CM_i2d_PKCS7_bio(BIO* bio, PKCS7* p7);
    static PKCS7* CM_d2i_PKCS7_bio(BIO* bio, PKCS7** p7);
    static int CM_sk_PKCS7_SIGNER_INFO_num(const STACK_OF(PKCS7_SIGNER_INFO) * infos);
    // An index outside the stack gives null. The signer info returned stays part of the PKCS7
    // structure and must not be freed separately.
    static PKCS7_SIGNER_INFO* CM_sk_PKCS7_SIGNER_INFO_value(const STACK_OF(PKCS7_SIGNER_INFO) * infos, int index);
    static int CM_PKCS7_type_is_signed(const PKCS7* p7);
    static int CM_PKCS7_type_is_signedAndEnveloped(const PKCS7* p7);
    static int CM_PKCS7_signatureVerify(BIO* bio, PKCS7* p7, PKCS7_SIGNER_INFO* si, X509* cert);
};

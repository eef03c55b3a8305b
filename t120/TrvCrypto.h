// The conference reader's crypto wrapper over OpenSSL: Base64 with a
// URL-safe variant, RSA key serialisation and PKCS #1 encryption, AES-CBC,
// an authenticated AES-plus-HMAC envelope, digests and random bytes.
#pragma once

#include <cstdint>

#include "t120/T120Export.h"

#define TRVCRYPTO_ERROR_SUCCESSFUL 0
#define TRVCRYPTO_ERROR_BASE 600
#define TRVCRYPTO_ERROR_INVALID_PARAMETER 601
#define TRVCRYPTO_ERROR_INVALID_STATE 602
#define TRVCRYPTO_ERROR_ALLOCATION_FAILURE 603
#define TRVCRYPTO_ERROR_LOAD_TRANSPORT_FAILED 604
#define TRVCRYPTO_ERROR_VERIFICATION_FAILED 605
#define TRVCRYPTO_ERROR_MEM_LOW 606
#define TRVCRYPTO_ERROR_INTERNAL 632

// The IV of trv_AES_encrypt_ex and trv_AES_decrypt_ex: 16 characters taken
// as they stand. Looked up first in this environment variable, then as this
// key of section "Crypto" in <home>/conf/torva.cfg; it defaults to the value
// the enciphering party uses. A configured value of another length makes
// those operations fail with TRVCRYPTO_ERROR_INTERNAL.
#define TRV_CRYPTO_AES_IV_ENV "RVNARM_AES_IV"
#define TRV_CRYPTO_AES_IV_KEY "ReaderAesIV"
#define TRV_CRYPTO_SETTINGS_SECTION "Crypto"

// An RSA key of the wrapper (an OpenSSL key object).
typedef struct evp_pkey_st trv_RSA_key;

// Base64 ------------------------------------------------------------------
T120_C_EXPORT int32_t base64_calc_encode_buf_size(int32_t length);
T120_C_EXPORT int32_t base64_calc_decode_buf_size(int32_t length);
// Characters written (no terminator); 0 when text_size is below
// base64_calc_encode_buf_size(data_len).
T120_C_EXPORT int32_t base64_encode(const unsigned char* data, int32_t data_len, char* text, int32_t text_size,
                                    bool url_safe);
T120_C_EXPORT void base64_init_decode_table();
// Accepts both alphabets; bytes written, never more than data_size.
T120_C_EXPORT int32_t base64_decode(const char* text, int32_t text_len, unsigned char* data, int32_t data_size);

// RSA ---------------------------------------------------------------------
T120_C_EXPORT trv_RSA_key* trv_RSA_key_generate();
T120_C_EXPORT void trv_RSA_key_destroy(trv_RSA_key* key);
T120_C_EXPORT int32_t trv_RSA_key_encode(trv_RSA_key* key, const unsigned char* extra, int32_t extra_len,
                                         unsigned char* out, int32_t* out_len);
T120_C_EXPORT int32_t trv_RSA_key_decode(const unsigned char* in, int32_t in_len, const unsigned char* extra,
                                         int32_t extra_len, trv_RSA_key** key);
T120_C_EXPORT int32_t trv_RSA_public_key_encrypt(trv_RSA_key* key, const unsigned char* in, int32_t in_len,
                                                 unsigned char* out, int32_t* out_len);
T120_C_EXPORT int32_t trv_RSA_private_key_decrypt(trv_RSA_key* key, const unsigned char* in, int32_t in_len,
                                                  unsigned char* out, int32_t* out_len);

// AES-CBC -----------------------------------------------------------------
T120_C_EXPORT int32_t trv_AES_calc_encrypt_buf_size(int32_t length);
// Configured IV; a partial last block is filled up with zero bytes.
T120_C_EXPORT int32_t trv_AES_encrypt_ex(const unsigned char* in, unsigned char* out, int32_t length,
                                         const unsigned char* key, int32_t key_bits);
// Configured IV; length must be whole blocks; padding is left to the caller.
T120_C_EXPORT int32_t trv_AES_decrypt_ex(const unsigned char* in, unsigned char* out, int32_t length,
                                         const unsigned char* key, int32_t key_bits);
T120_C_EXPORT int32_t trv_AES_encrypt(const unsigned char* in, unsigned char* out, int32_t length,
                                      const unsigned char* key);
T120_C_EXPORT int32_t trv_AES_decrypt(const unsigned char* in, unsigned char* out, int32_t length,
                                      const unsigned char* key);
// PKCS #7 padding, caller's 16-byte IV, keys of 16, 24 or 32 bytes.
T120_C_EXPORT int32_t trv_AES_encrypt_xx(const unsigned char* in, int32_t in_len, unsigned char* out,
                                         int32_t* out_len, const unsigned char* key, int32_t key_len,
                                         const unsigned char* iv, int32_t iv_len);
T120_C_EXPORT int32_t trv_AES_decrypt_xx(const unsigned char* in, int32_t in_len, unsigned char* out,
                                         int32_t* out_len, const unsigned char* key, int32_t key_len,
                                         const unsigned char* iv, int32_t iv_len);
T120_C_EXPORT int32_t trv_AES_generate_key(const unsigned char* seed, int32_t seed_len, unsigned char* key);

// Envelope: version byte, IV, ciphertext, HMAC-SHA-256 of all before it --
T120_C_EXPORT int32_t trv_AES_HMAC_calc_encrypt_buf_size(int32_t version, int32_t length);
T120_C_EXPORT int32_t trv_AES_HMAC_calc_decrypt_buf_size(const char* text, int32_t text_len);
T120_C_EXPORT int32_t trv_AES_HMAC_encrypt(const unsigned char* in, int32_t in_len, unsigned char* out,
                                           int32_t* out_len, const unsigned char* key, int32_t key_len,
                                           const unsigned char* hmac_key, int32_t hmac_key_len,
                                           const unsigned char* iv, int32_t iv_len, unsigned char version);
T120_C_EXPORT int32_t trv_AES_HMAC_decrypt(const unsigned char* in, int32_t in_len, unsigned char* out,
                                           int32_t* out_len, const unsigned char* key, int32_t key_len,
                                           const unsigned char* hmac_key, int32_t hmac_key_len, unsigned char* iv,
                                           int32_t iv_size, unsigned char* version);

// Digests and random -------------------------------------------------------
T120_C_EXPORT int32_t trv_MD5(const unsigned char* data, int32_t length, unsigned char* digest);
T120_C_EXPORT int32_t trv_SHA256(const unsigned char* data, int32_t length, unsigned char* digest);
T120_C_EXPORT int32_t trv_HMAC(const unsigned char* key, int32_t key_len, const unsigned char* data,
                               int32_t data_len, unsigned char* mac, uint32_t* mac_len);
// At least 32 bytes of seed.
T120_C_EXPORT int32_t trv_seed_rand_generator(const unsigned char* seed, int32_t length);
T120_C_EXPORT int32_t trv_generate_rand_bytes(unsigned char* buffer, int32_t count);
// Frees a buffer the wrapper allocated with malloc; null is ignored.
T120_C_EXPORT void trv_free(void* pointer);

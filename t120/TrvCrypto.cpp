// Crypto wrapper of the conference reader over OpenSSL 3's EVP interfaces.
#include "t120/TrvCrypto.h"

#include "base/OXConfig.h"
#include "common/BigEndian.h"
#include "common/LittleEndian.h"
#include "toolkit/CmBase64.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Arguments are checked in the public functions, and the work is done by a few helpers over
// OpenSSL. AES-CBC comes in two families: the _ex functions take the key length in bits, fill up
// with zero bytes and use a configured IV, while the _xx functions take it in bytes, add padding
// that records its own length and use the caller's IV. The HMAC envelope is built on the _xx pair,
// enciphering first and signing the result. An RSA public key is exchanged as two number records
// followed by a digest.
constexpr int32_t kBlock = 16;
constexpr int32_t kEnvelopeVersion = 3;
// One version byte, the 16-byte IV and the 32-byte MAC, 49 bytes in all; the ciphertext comes on
// top.
constexpr int32_t kEnvelopeOverhead = 1 + 16 + 32;
constexpr int32_t kMacLen = 32;
// The least room trv_RSA_key_encode accepts, however short the encoded key turns out to be.
constexpr int32_t kRsaEncodeRoom = 4096;
// A serialised number never needs more words than a 16384-bit modulus.
constexpr uint32_t kMaxBnWords = 512;
constexpr char kDefaultAesIV[] = "Hq7mRt2pX9kL,wne";

struct CipherCtxDeleter
{
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
struct PkeyCtxDeleter
{
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct BnDeleter
{
    void operator()(BIGNUM* p) const { BN_free(p); }
};
// These owners release their OpenSSL object on every early return; unique_ptr does not call the
// deleter for null, so a failed allocation needs no extra care.
typedef std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> CipherCtxPtr;
typedef std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> PkeyCtxPtr;
typedef std::unique_ptr<BIGNUM, BnDeleter> BnPtr;

// The key length is in bytes; a length AES does not have gives null, which RunCbc turns into a
// refusal.
const EVP_CIPHER* CbcCipher(int32_t key_bytes)
{
    switch (key_bytes) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

// Runs AES-CBC over whole blocks without padding; false when the key is
// refused or OpenSSL fails.
bool RunCbc(bool encrypt, const unsigned char* key, int32_t key_bytes, const unsigned char* iv,
            const unsigned char* in, int32_t length, unsigned char* out)
{
    const EVP_CIPHER* cipher = CbcCipher(key_bytes);
    if (!cipher || !key || length < 0 || length % kBlock != 0)
        return false;
    // Nothing to do counts as success, and out is not touched.
    if (length == 0)
        return true;
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int n1 = 0;
    int n2 = 0;
    // Padding is switched off after the init and before the first update. Left on, encryption
    // would write one block more than length, past the end of out, and decryption would hold back
    // and check the last block. The final sum confirms that every input byte came out.
    return ctx && EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
           EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
           EVP_CipherUpdate(ctx.get(), out, &n1, in, length) == 1 &&
           EVP_CipherFinal_ex(ctx.get(), out + n1, &n2) == 1 && n1 + n2 == length;
}

// The configured IV of the _ex operations; false when the configured value
// is not 16 characters.
bool ConfiguredAesIV(unsigned char iv[kBlock])
{
    // The environment comes first, then the settings, then the built-in value. An empty variable
    // counts as unset, but one of the wrong length makes the call fail instead of falling through
    // to the next source.
    const char* value = std::getenv(TRV_CRYPTO_AES_IV_ENV);
    char buf[64] = {0};
    if (!value || !*value) {
        value = kDefaultAesIV;
        if (OXGetParamString(TRV_CRYPTO_SETTINGS_SECTION, TRV_CRYPTO_AES_IV_KEY, buf, sizeof(buf)))
            value = buf;
    }
    const bool ok = std::strlen(value) == static_cast<size_t>(kBlock);
    if (ok)
        std::memcpy(iv, value, kBlock);
    // Cleared only after the copy, since value may point into buf.
    OPENSSL_cleanse(buf, sizeof(buf));
    return ok;
}

// Every failure, whether of the IV, the key or the cipher, is reported as the same internal error.
int32_t CbcWithConfiguredIV(bool encrypt, const unsigned char* in, unsigned char* out, int32_t length,
                            const unsigned char* key, int32_t key_bits)
{
    unsigned char iv[kBlock];
    // Without the remainder test, 129 bits would be divided down to 16 bytes and pass as a 128-bit
    // key.
    if (!ConfiguredAesIV(iv) || key_bits % 8 != 0)
        return TRVCRYPTO_ERROR_INTERNAL;
    const bool ok = RunCbc(encrypt, key, key_bits / 8, iv, in, length, out);
    OPENSSL_cleanse(iv, sizeof(iv));
    return ok ? TRVCRYPTO_ERROR_SUCCESSFUL : TRVCRYPTO_ERROR_INTERNAL;
}

// Writes 32 bytes to mac. A null key or null data is accepted when its length is zero and then
// replaced by the address of a dummy byte, so OpenSSL is given a real pointer along with the zero
// length.
bool Hmac256(const unsigned char* key, int32_t key_len, const unsigned char* data, size_t data_len,
             unsigned char mac[kMacLen])
{
    unsigned int mac_len = 0;
    static const unsigned char kEmpty = 0;
    if (key_len < 0 || (!key && key_len > 0) || (!data && data_len > 0))
        return false;
    return HMAC(EVP_sha256(), key ? key : &kEmpty, key_len, data ? data : &kEmpty, data_len, mac, &mac_len) &&
           mac_len == static_cast<unsigned>(kMacLen);
}

// The caller provides room for the whole digest, 16 bytes for MD5 and 32 for SHA-256. Null data of
// length zero gives the digest of the empty message.
bool Digest(const EVP_MD* md, const unsigned char* data, int32_t length, unsigned char* digest)
{
    static const unsigned char kEmpty = 0;
    if (!digest || length < 0 || (!data && length > 0))
        return false;
    return EVP_Digest(data ? data : &kEmpty, static_cast<size_t>(length), digest, nullptr, md, nullptr) == 1;
}

// Number record: flags, sign, words in use, words allocated, then the
// 32-bit words least significant first, all big-endian.
bool PutNumberRecord(std::vector<unsigned char>& out, const BIGNUM* bn)
{
    const int bytes = BN_num_bytes(bn);
    // Rounded up to whole words: the exponent 65537 takes 3 bytes and so 1 word, which makes a
    // record of 16 + 4 = 20 bytes. Zero has no bytes and gives a record of the four header words
    // alone.
    const uint32_t words = static_cast<uint32_t>((bytes + 3) / 4);
    std::vector<unsigned char> le(static_cast<size_t>(words) * 4);
    if (!le.empty() && BN_bn2lebinpad(bn, le.data(), static_cast<int>(le.size())) < 0)
        return false;
    // Flag word of a number whose storage the library allocated.
    BeAppend32(out, 1);
    BeAppend32(out, BN_is_negative(bn) ? 1 : 0);
    BeAppend32(out, words);
    BeAppend32(out, words);
    for (uint32_t w = 0; w < words; ++w) {
        // The bytes are already least significant first and padded to full words, so each group of
        // four reads as one word whatever the host's byte order.
        const unsigned char* p = &le[static_cast<size_t>(w) * 4];
        BeAppend32(out, LeRead32(p));
    }
    return true;
}

// Reads one record at *pos; false when it does not fit in len.
bool GetNumberRecord(const unsigned char* in, size_t len, size_t* pos, BnPtr* bn)
{
    // *pos never passes len, because it only advances by sizes checked here; the unsigned
    // subtraction therefore cannot wrap.
    if (len - *pos < 16)
        return false;
    const unsigned char* p = in + *pos;
    const uint32_t sign = BeRead32(p + 4);
    const uint32_t top = BeRead32(p + 8);
    const uint32_t dmax = BeRead32(p + 12);
    // Checked before any allocation or read. The remaining bytes are divided by 4 instead of dmax
    // being multiplied, and the word limit keeps the sizes computed below small.
    if (top > dmax || dmax > kMaxBnWords || (len - *pos - 16) / 4 < dmax)
        return false;
    std::vector<unsigned char> le(static_cast<size_t>(top) * 4);
    // Only the words in use are read, but the position then moves past all allocated ones, so a
    // record with top 1 and dmax 2 still takes 24 bytes.
    for (uint32_t w = 0; w < top; ++w) {
        const uint32_t v = BeRead32(p + 16 + w * 4);
        for (int k = 0; k < 4; ++k)
            le[w * 4 + static_cast<uint32_t>(k)] = static_cast<unsigned char>(v >> (8 * k));
    }
    BnPtr value(BN_lebin2bn(le.data(), static_cast<int>(le.size()), nullptr));
    if (!value)
        return false;
    BN_set_negative(value.get(), sign == 1 ? 1 : 0);
    *pos += 16 + static_cast<size_t>(dmax) * 4;
    *bn = std::move(value);
    return true;
}

// Shared by both directions. *out_len is the room in out on entry and the bytes written on
// success. It becomes 0 when the operation fails, but stays as it was when the arguments are
// refused.
int32_t RsaCrypt(bool encrypt, trv_RSA_key* key, const unsigned char* in, int32_t in_len, unsigned char* out,
                 int32_t* out_len)
{
    if (!key || !in || in_len < 0 || !out || !out_len || *out_len < 0)
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    // OpenSSL reads n as the capacity of out and replaces it with the length of the result.
    size_t n = static_cast<size_t>(*out_len);
    const bool ok = ctx && (encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1 &&
                    (encrypt ? EVP_PKEY_encrypt(ctx.get(), out, &n, in, static_cast<size_t>(in_len))
                             : EVP_PKEY_decrypt(ctx.get(), out, &n, in, static_cast<size_t>(in_len))) == 1;
    // An empty result counts as a failure too, so a ciphertext that holds an empty message is
    // answered with an error.
    if (!ok || n == 0) {
        *out_len = 0;
        return TRVCRYPTO_ERROR_INTERNAL;
    }
    *out_len = static_cast<int32_t>(n);
    return TRVCRYPTO_ERROR_SUCCESSFUL;
}

}  // namespace

// An upper bound, not the exact length: 2 bytes give 4, while 3 bytes give 8 although their text
// has only 4 characters. A negative length gives 0.
int32_t base64_calc_encode_buf_size(int32_t length)
{
    return length < 0 ? 0 : (length / 3 + 1) * 4;
}

// Counts whole groups of four only and ignores any fill: 8 characters give 6, and so do 10.
int32_t base64_calc_decode_buf_size(int32_t length)
{
    return length < 0 ? 0 : length / 4 * 3;
}

// Returns the length of the text, or 0 when an argument is refused. The room is compared with the
// upper bound, so a buffer that would just fit the text can still be turned down.
int32_t base64_encode(const unsigned char* data, int32_t data_len, char* text, int32_t text_size, bool url_safe)
{
    if (!data || !text || data_len < 0 || text_size < base64_calc_encode_buf_size(data_len))
        return 0;
    const int32_t n = static_cast<int32_t>(
        xbase64_encode(data, static_cast<size_t>(data_len), text, static_cast<size_t>(text_size)));
    // Swapped in place one for one, so the length stays the same; any "=" fill is kept.
    // base64_decode takes both alphabets and needs no flag.
    if (url_safe) {
        for (int32_t i = 0; i < n; ++i) {
            if (text[i] == '+')
                text[i] = '-';
            else if (text[i] == '/')
                text[i] = '_';
        }
    }
    return n;
}

void base64_init_decode_table()
{
    xbase64_init_decode_table();
}

int32_t base64_decode(const char* text, int32_t text_len, unsigned char* data, int32_t data_size)
{
    if (!text || !data || text_len < 4 || data_size < 0)
        return 0;
    // The URL-safe characters decode like their standard twins. Only the
    // last group's "=" shortens it: one in an earlier group counts as a
    // character outside the alphabet, whose value "A" has too.
    std::string standard(text, static_cast<size_t>(text_len / 4 * 4));
    // Cannot wrap, as text_len is at least 4 here. With "QQ==QUJD" the last group starts at 4, so
    // the text handed on is "QQAAQUJD".
    const size_t last_group = standard.size() - 4;
    for (size_t i = 0; i < standard.size(); ++i) {
        char& c = standard[i];
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
        else if (c == '=' && i < last_group)
            c = 'A';
    }
    return static_cast<int32_t>(
        xbase64_decode(standard.data(), standard.size(), data, static_cast<size_t>(data_size)));
}

// The caller owns the result and releases it with trv_RSA_key_destroy; null when the generation
// fails.
trv_RSA_key* trv_RSA_key_generate()
{
    return EVP_RSA_gen(1024);
}

void trv_RSA_key_destroy(trv_RSA_key* key)
{
    EVP_PKEY_free(key);
}

// Writes the records of the modulus and the exponent, then 16 digest bytes. For a 1024-bit modulus
// and the exponent 65537 that is 144 + 20 + 16 = 180 bytes. Only the public numbers are written,
// also when key holds a private half.
int32_t trv_RSA_key_encode(trv_RSA_key* key, const unsigned char* extra, int32_t extra_len, unsigned char* out,
                           int32_t* out_len)
{
    if (!key || !out || !out_len || *out_len < kRsaEncodeRoom || extra_len < 0 || (!extra && extra_len > 0))
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    const bool have = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) == 1 &&
                      EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e) == 1;
    // Owned before the result is checked, so that a modulus already fetched is freed when the
    // exponent cannot be read.
    BnPtr n_owner(n);
    BnPtr e_owner(e);
    if (!have)
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    std::vector<unsigned char> blob;
    if (!PutNumberRecord(blob, n) || !PutNumberRecord(blob, e))
        return TRVCRYPTO_ERROR_INTERNAL;
    const size_t records = blob.size();
    // The extra bytes enter the digest but not the output; the decoder must be given the same
    // bytes or its comparison fails.
    blob.insert(blob.end(), extra, extra + extra_len);
    unsigned char digest[16];
    if (!Digest(EVP_md5(), blob.data(), static_cast<int32_t>(blob.size()), digest))
        return TRVCRYPTO_ERROR_INTERNAL;
    // The minimum room does not cover every key size, so the real length is compared before
    // anything is written.
    if (records + sizeof(digest) > static_cast<size_t>(*out_len))
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    std::memcpy(out, blob.data(), records);
    std::memcpy(out + records, digest, sizeof(digest));
    *out_len = static_cast<int32_t>(records + sizeof(digest));
    return TRVCRYPTO_ERROR_SUCCESSFUL;
}

// Reverses trv_RSA_key_encode. On success *key is a new key that the caller frees with
// trv_RSA_key_destroy; on failure *key is left alone.
int32_t trv_RSA_key_decode(const unsigned char* in, int32_t in_len, const unsigned char* extra, int32_t extra_len,
                           trv_RSA_key** key)
{
    if (!in || !key || in_len < 16 || extra_len < 0 || (!extra && extra_len > 0))
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    const size_t body = static_cast<size_t>(in_len) - 16;
    std::vector<unsigned char> blob;
    try {
        blob.assign(in, in + body);
        blob.insert(blob.end(), extra, extra + extra_len);
    } catch (const std::bad_alloc&) {
        return TRVCRYPTO_ERROR_MEM_LOW;
    }
    unsigned char digest[16];
    if (!Digest(EVP_md5(), blob.data(), static_cast<int32_t>(blob.size()), digest))
        return TRVCRYPTO_ERROR_INTERNAL;
    // The digest is compared before the records are parsed, so damaged input or different extra
    // bytes are reported as a failed verification and not as a bad parameter.
    if (CRYPTO_memcmp(digest, in + body, sizeof(digest)) != 0)
        return TRVCRYPTO_ERROR_VERIFICATION_FAILED;
    size_t pos = 0;
    BnPtr n;
    BnPtr e;
    if (!GetNumberRecord(in, body, &pos, &n) || !GetNumberRecord(in, body, &pos, &e))
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    // The builder keeps references to the two numbers until OSSL_PARAM_BLD_to_param copies them,
    // so n and e have to live until then. The builder itself can be freed right afterwards.
    if (bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n.get()) == 1 &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e.get()) == 1)
        params = OSSL_PARAM_BLD_to_param(bld);
    OSSL_PARAM_BLD_free(bld);
    if (!params)
        return TRVCRYPTO_ERROR_MEM_LOW;
    EVP_PKEY* built = nullptr;
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    // Only the modulus and the exponent are supplied, so the key built here can encrypt but not
    // decrypt.
    const bool ok = ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
                    EVP_PKEY_fromdata(ctx.get(), &built, EVP_PKEY_PUBLIC_KEY, params) == 1;
    OSSL_PARAM_free(params);
    if (!ok)
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    *key = built;
    return TRVCRYPTO_ERROR_SUCCESSFUL;
}

// The padding takes at least 11 bytes, so a 1024-bit key encrypts at most 117 bytes in one call.
int32_t trv_RSA_public_key_encrypt(trv_RSA_key* key, const unsigned char* in, int32_t in_len, unsigned char* out,
                                   int32_t* out_len)
{
    return RsaCrypt(true, key, in, in_len, out, out_len);
}

// Needs a key with its private half, such as one from trv_RSA_key_generate.
int32_t trv_RSA_private_key_decrypt(trv_RSA_key* key, const unsigned char* in, int32_t in_len, unsigned char* out,
                                    int32_t* out_len)
{
    return RsaCrypt(false, key, in, in_len, out, out_len);
}

// Always leaves room for at least one byte of padding: 15 gives 16 and 16 gives 32. That is the
// exact output size of trv_AES_encrypt_xx, and for whole blocks 16 more than trv_AES_encrypt_ex
// writes.
int32_t trv_AES_calc_encrypt_buf_size(int32_t length)
{
    return length < 0 ? 0 : length / kBlock * kBlock + kBlock;
}

// out must hold length rounded up to a whole block, so 20 bytes of input write 32. The original
// length is not recorded; the caller has to keep it to tell the filling from data.
int32_t trv_AES_encrypt_ex(const unsigned char* in, unsigned char* out, int32_t length, const unsigned char* key,
                           int32_t key_bits)
{
    if (!in || !out || length < 0)
        return TRVCRYPTO_ERROR_INTERNAL;
    const int32_t whole = length / kBlock * kBlock;
    if (whole == length)
        return CbcWithConfiguredIV(true, in, out, length, key, key_bits);
    // The partial last block is filled up with zero bytes before it is
    // enciphered with the rest.
    std::vector<unsigned char> padded(static_cast<size_t>(whole) + kBlock, 0);
    std::memcpy(padded.data(), in, static_cast<size_t>(length));
    return CbcWithConfiguredIV(true, padded.data(), out, static_cast<int32_t>(padded.size()), key, key_bits);
}

// Zero bytes added by the encryption come back as part of the output, and length must be a whole
// number of blocks.
int32_t trv_AES_decrypt_ex(const unsigned char* in, unsigned char* out, int32_t length, const unsigned char* key,
                           int32_t key_bits)
{
    if (!in || !out || length < 0 || length % kBlock != 0)
        return TRVCRYPTO_ERROR_INTERNAL;
    return CbcWithConfiguredIV(false, in, out, length, key, key_bits);
}

// The key is 32 bytes long.
int32_t trv_AES_encrypt(const unsigned char* in, unsigned char* out, int32_t length, const unsigned char* key)
{
    return trv_AES_encrypt_ex(in, out, length, key, 256);
}

int32_t trv_AES_decrypt(const unsigned char* in, unsigned char* out, int32_t length, const unsigned char* key)
{
    return trv_AES_decrypt_ex(in, out, length, key, 256);
}

// key_len is in bytes here, unlike key_bits in the _ex functions. *out_len is the room on entry
// and the ciphertext length on success; it is not changed on failure.
int32_t trv_AES_encrypt_xx(const unsigned char* in, int32_t in_len, unsigned char* out, int32_t* out_len,
                           const unsigned char* key, int32_t key_len, const unsigned char* iv, int32_t iv_len)
{
    if (!out || !out_len || !iv || iv_len != kBlock || in_len < 0 || (!in && in_len > 0))
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    // Between 1 and 16, never 0: 20 bytes get 12 more and become 32, and 16 bytes get a whole
    // block more. The decoder can thus count on a padding byte at the end.
    const int32_t pad = kBlock - in_len % kBlock;
    const int32_t padded_len = in_len + pad;
    if (*out_len < padded_len)
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    // Every byte starts as the padding value and the input is laid over the front, which leaves
    // the padding behind it.
    std::vector<unsigned char> padded(static_cast<size_t>(padded_len), static_cast<unsigned char>(pad));
    if (in_len > 0)
        std::memcpy(padded.data(), in, static_cast<size_t>(in_len));
    if (!RunCbc(true, key, key_len, iv, padded.data(), padded_len, out))
        return TRVCRYPTO_ERROR_INTERNAL;
    *out_len = padded_len;
    return TRVCRYPTO_ERROR_SUCCESSFUL;
}

// out needs room for the whole ciphertext, not just the text inside, because the padding is
// deciphered into it before being cut off. When the padding is refused, out has already been
// written while *out_len keeps its old value.
int32_t trv_AES_decrypt_xx(const unsigned char* in, int32_t in_len, unsigned char* out, int32_t* out_len,
                           const unsigned char* key, int32_t key_len, const unsigned char* iv, int32_t iv_len)
{
    if (!out || !out_len || !in || in_len < 0 || in_len % kBlock != 0 || *out_len < in_len || !iv ||
        iv_len != kBlock)
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    // Even an empty message enciphers to one block, so input without a block is an error.
    if (in_len == 0 || !RunCbc(false, key, key_len, iv, in, in_len, out))
        return TRVCRYPTO_ERROR_INTERNAL;
    const unsigned char pad = out[in_len - 1];
    if (pad == 0 || pad > kBlock)
        return TRVCRYPTO_ERROR_INTERNAL;
    // All padding bytes must agree; the last one is left out because it supplied the value. With
    // 32 bytes and a padding of 12, indexes 20 to 30 are compared and the text is 20 bytes long.
    for (int32_t i = in_len - pad; i < in_len - 1; ++i) {
        if (out[i] != pad)
            return TRVCRYPTO_ERROR_INTERNAL;
    }
    *out_len = in_len - pad;
    return TRVCRYPTO_ERROR_SUCCESSFUL;
}

// Writes a 32-byte key. The seed is only mixed into OpenSSL's generator, so the same seed does not
// give the same key again.
int32_t trv_AES_generate_key(const unsigned char* seed, int32_t seed_len, unsigned char* key)
{
    if (!key || seed_len < 0 || (!seed && seed_len > 0))
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    if (seed_len > 0)
        RAND_seed(seed, seed_len);
    unsigned char random[32];
    // Each half is the 16-byte digest of its own 32 fresh random bytes. If the second round fails,
    // the first half of key has already been written.
    for (int half = 0; half < 2; ++half) {
        if (RAND_bytes(random, sizeof(random)) != 1 ||
            !Digest(EVP_md5(), random, sizeof(random), key + half * 16)) {
            OPENSSL_cleanse(random, sizeof(random));
            return TRVCRYPTO_ERROR_INTERNAL;
        }
    }
    OPENSSL_cleanse(random, sizeof(random));
    return TRVCRYPTO_ERROR_SUCCESSFUL;
}

int32_t trv_AES_HMAC_calc_encrypt_buf_size(int32_t version, int32_t length)
{
    if (version != kEnvelopeVersion || length < 0)
        return 0;
    // For 20 bytes of input the ciphertext takes 32, the envelope 32 + 49 = 81 and its Base64 text
    // at most 112.
    return base64_calc_encode_buf_size(trv_AES_calc_encrypt_buf_size(length) + kEnvelopeOverhead);
}

int32_t trv_AES_HMAC_calc_decrypt_buf_size(const char* text, int32_t text_len)
{
    if (!text || text_len <= 64)
        return 0;
    // Four characters decode to three bytes, enough to see the version at the front of the
    // envelope without decoding the rest.
    unsigned char first[3];
    if (base64_decode(text, 4, first, sizeof(first)) < 1 || first[0] != kEnvelopeVersion)
        return 0;
    const int32_t size = base64_calc_decode_buf_size(text_len - kEnvelopeOverhead);
    return size > 64 ? size : 0;
}

// Produces the binary envelope: version, IV, ciphertext, MAC. Turning it into Base64 text is left
// to the caller. The version byte is stored as given and does not change the layout.
int32_t trv_AES_HMAC_encrypt(const unsigned char* in, int32_t in_len, unsigned char* out, int32_t* out_len,
                             const unsigned char* key, int32_t key_len, const unsigned char* hmac_key,
                             int32_t hmac_key_len, const unsigned char* iv, int32_t iv_len, unsigned char version)
{
    if (!iv || iv_len != kBlock || !out || !out_len || in_len < 0 || hmac_key_len < 0 ||
        (!hmac_key && hmac_key_len > 0))
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    // Assembled in a buffer of its own, so out is not written until every step has succeeded and
    // the room is known to suffice.
    std::vector<unsigned char> envelope(1 + kBlock + static_cast<size_t>(trv_AES_calc_encrypt_buf_size(in_len)) +
                                        kMacLen);
    envelope[0] = version;
    std::memcpy(&envelope[1], iv, kBlock);
    int32_t cipher_len = static_cast<int32_t>(envelope.size()) - 1 - kBlock - kMacLen;
    const int32_t rv = trv_AES_encrypt_xx(in, in_len, &envelope[1 + kBlock], &cipher_len, key, key_len, iv, iv_len);
    if (rv != TRVCRYPTO_ERROR_SUCCESSFUL)
        return rv;
    // The MAC covers the version and the IV as well as the ciphertext, so a change to any of them
    // is noticed.
    const size_t signed_len = 1 + kBlock + static_cast<size_t>(cipher_len);
    if (!Hmac256(hmac_key, hmac_key_len, envelope.data(), signed_len, &envelope[signed_len]))
        return TRVCRYPTO_ERROR_INTERNAL;
    const int32_t total = static_cast<int32_t>(signed_len) + kMacLen;
    if (*out_len < total)
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    std::memcpy(out, envelope.data(), static_cast<size_t>(total));
    *out_len = total;
    return TRVCRYPTO_ERROR_SUCCESSFUL;
}

// The smallest envelope has 1 + 16 + 16 + 32 = 65 bytes, hence the lower limit on in_len. out must
// have room for the whole ciphertext, padding included.
int32_t trv_AES_HMAC_decrypt(const unsigned char* in, int32_t in_len, unsigned char* out, int32_t* out_len,
                             const unsigned char* key, int32_t key_len, const unsigned char* hmac_key,
                             int32_t hmac_key_len, unsigned char* iv, int32_t iv_size, unsigned char* version)
{
    if (!out || !out_len || !in || in_len <= 64 || hmac_key_len < 0 || (!hmac_key && hmac_key_len > 0))
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    // The version and the IV are handed out before the MAC is checked, so they can be set although
    // the call then fails. Both are optional, and an iv buffer under 16 bytes is skipped without
    // an error. The version is reported, not compared.
    if (version)
        *version = in[0];
    if (iv && iv_size >= kBlock)
        std::memcpy(iv, in + 1, kBlock);
    const int32_t cipher_len = in_len - kEnvelopeOverhead;
    if (cipher_len % kBlock != 0 || *out_len < cipher_len)
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    unsigned char mac[kMacLen];
    const size_t signed_len = static_cast<size_t>(in_len - kMacLen);
    // Compared in constant time and before anything is deciphered, so out stays untouched when the
    // MAC does not match.
    if (!Hmac256(hmac_key, hmac_key_len, in, signed_len, mac) ||
        CRYPTO_memcmp(mac, in + signed_len, kMacLen) != 0)
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    return trv_AES_decrypt_xx(in + 1 + kBlock, cipher_len, out, out_len, key, key_len, in + 1, kBlock);
}

int32_t trv_MD5(const unsigned char* data, int32_t length, unsigned char* digest)
{
    return Digest(EVP_md5(), data, length, digest) ? TRVCRYPTO_ERROR_SUCCESSFUL : TRVCRYPTO_ERROR_INVALID_PARAMETER;
}

int32_t trv_SHA256(const unsigned char* data, int32_t length, unsigned char* digest)
{
    return Digest(EVP_sha256(), data, length, digest) ? TRVCRYPTO_ERROR_SUCCESSFUL
                                                      : TRVCRYPTO_ERROR_INVALID_PARAMETER;
}

// mac must have room for 32 bytes; mac_len may be null.
int32_t trv_HMAC(const unsigned char* key, int32_t key_len, const unsigned char* data, int32_t data_len,
                 unsigned char* mac, uint32_t* mac_len)
{
    // Hmac256 makes similar checks, but repeating them here lets a bad argument be told apart from
    // a failure inside OpenSSL.
    if (!mac || key_len < 0 || data_len < 0 || (!data && data_len > 0) || (!key && key_len > 0))
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    if (!Hmac256(key, key_len, data, static_cast<size_t>(data_len), mac))
        return TRVCRYPTO_ERROR_INTERNAL;
    if (mac_len)
        *mac_len = kMacLen;
    return TRVCRYPTO_ERROR_SUCCESSFUL;
}

// Refuses seeds under 32 bytes. RAND_seed reports no result, so success means only that the bytes
// were handed over.
int32_t trv_seed_rand_generator(const unsigned char* seed, int32_t length)
{
    if (!seed || length < 32)
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    RAND_seed(seed, length);
    return TRVCRYPTO_ERROR_SUCCESSFUL;
}

// A count of 0 is accepted, but buffer must not be null even then.
int32_t trv_generate_rand_bytes(unsigned char* buffer, int32_t count)
{
    if (!buffer || count < 0)
        return TRVCRYPTO_ERROR_INVALID_PARAMETER;
    return RAND_bytes(buffer, count) == 1 ? TRVCRYPTO_ERROR_SUCCESSFUL : TRVCRYPTO_ERROR_INTERNAL;
}

// For memory from malloc only; keys go to trv_RSA_key_destroy instead.
void trv_free(void* pointer)
{
    std::free(pointer);
}

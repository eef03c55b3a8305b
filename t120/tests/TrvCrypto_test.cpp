// Crypto wrapper of the reader, checked against the openssl command line,
// md5sum, sha256sum and Python's base64.
#include "t120/TrvCrypto.h"

#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// This must equal the IV built into trv_AES_encrypt_ex, because the openssl command is given it
// explicitly. Sixteen characters are used; the terminator is not part of the IV.
const char kDefaultIV[] = "Hq7mRt2pX9kL,wne";

// Byte i is seed + 7 * i modulo 256, so Pattern(3, 250) gives 250, 1, 8. The same arguments give
// the same bytes, which lets a test rebuild its input instead of keeping it.
Bytes Pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// Runs a command over a file holding the input and returns its standard
// output; the test fails when the tool is missing or fails.
std::string RunOver(const Bytes& input, const std::string& command)
{
    // Going through a file lets zero bytes and shell characters reach the tool unchanged. Each
    // call overwrites the same file.
    const std::string path = OXTestHome() + "/crypto-input.bin";
    // ASSERT macros need a void function, so the checks in this helper are EXPECTs and it still
    // returns whatever output it got.
    EXPECT_TRUE(OXTestWriteFile(path, input.data(), input.size()));
    std::string out;
    EXPECT_EQ(0, OXTestRun(command + " < '" + path + "'", &out)) << command;
    return out;
}

Bytes ToBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The first word of a digest tool's output line.
std::string FirstWord(const std::string& line)
{
    // If there is no separator, find_first_of gives npos and substr returns the whole line.
    const size_t end = line.find_first_of(" \n");
    return line.substr(0, end);
}

}  // namespace

TEST(TrvCryptoTest, AesCbcMatchesOpensslEnc)
{
    for (int32_t key_len : {16, 24, 32}) {
        SCOPED_TRACE(key_len);
        const Bytes key = Pattern(static_cast<size_t>(key_len), 3);
        const Bytes iv = Pattern(16, 99);
        const std::string tool = "openssl enc -aes-" + std::to_string(key_len * 8) + "-cbc -K " +
                                 OXTestHex(key.data(), key.size());
        // The sizes cover empty input, a partial block, one exact block and a tail after two
        // blocks.
        for (size_t n : {0u, 5u, 16u, 33u}) {
            SCOPED_TRACE(n);
            const Bytes plain = Pattern(n, 11);
            // Padding adds 1 to 16 bytes, so n + 16 is always enough.
            Bytes cipher(n + 16);
            // The length goes in as the buffer's capacity and comes back as the number of bytes
            // written.
            int32_t out_len = static_cast<int32_t>(cipher.size());
            ASSERT_EQ(0, trv_AES_encrypt_xx(plain.data(), static_cast<int32_t>(n), cipher.data(), &out_len,
                                            key.data(), key_len, iv.data(), 16));
            cipher.resize(static_cast<size_t>(out_len));
            // Padding is added even to whole blocks: 0 and 5 give 16, 16 gives 32, and 33 gives
            // 48.
            EXPECT_EQ(n / 16 * 16 + 16, cipher.size());
            EXPECT_EQ(ToBytes(RunOver(plain, tool + " -iv " + OXTestHex(iv.data(), 16))), cipher);

            Bytes back(cipher.size());
            int32_t back_len = static_cast<int32_t>(back.size());
            ASSERT_EQ(0, trv_AES_decrypt_xx(cipher.data(), out_len, back.data(), &back_len, key.data(), key_len,
                                            iv.data(), 16));
            back.resize(static_cast<size_t>(back_len));
            EXPECT_EQ(plain, back);
        }

        // The built-in IV form: no padding for whole blocks, zero fill for a
        // partial last block.
        const Bytes plain = Pattern(20, 5);
        // The 20 bytes are rounded up to two blocks, 32 bytes.
        Bytes cipher(static_cast<size_t>(trv_AES_calc_encrypt_buf_size(20)));
        ASSERT_EQ(32u, cipher.size());
        // This form takes the key length in bits, not bytes, and has no output length, so the
        // caller has to size the buffer beforehand.
        ASSERT_EQ(0, trv_AES_encrypt_ex(plain.data(), cipher.data(), 20, key.data(), key_len * 8));
        Bytes filled = plain;
        filled.resize(32, 0);
        // With -nopad openssl accepts only whole blocks, so it gets the 32 zero-filled bytes
        // rather than the 20 original ones.
        EXPECT_EQ(ToBytes(RunOver(filled, tool + " -nopad -iv " + OXTestHex(kDefaultIV, 16))), cipher);
        Bytes back(32);
        ASSERT_EQ(0, trv_AES_decrypt_ex(cipher.data(), back.data(), 32, key.data(), key_len * 8));
        // The zero fill comes back as data. Nothing in the output tells that the plaintext was 20
        // bytes, so a caller has to keep that length itself.
        EXPECT_EQ(filled, back);
        // 20 is not a multiple of the 16-byte block, so decryption fails.
        EXPECT_EQ(632, trv_AES_decrypt_ex(cipher.data(), back.data(), 20, key.data(), key_len * 8));
    }
}

TEST(TrvCryptoTest, AesResultCodes)
{
    const Bytes key = Pattern(32, 1);
    const Bytes iv = Pattern(16, 2);
    const Bytes plain = Pattern(16, 3);
    Bytes cipher(32);
    // Sixteen bytes of plaintext become 32 with padding, so 31 is one short.
    int32_t len = 31;
    EXPECT_EQ(601, trv_AES_encrypt_xx(plain.data(), 16, cipher.data(), &len, key.data(), 32, iv.data(), 16));
    len = 32;
    EXPECT_EQ(601, trv_AES_encrypt_xx(plain.data(), 16, cipher.data(), &len, key.data(), 32, iv.data(), 15));
    EXPECT_EQ(601, trv_AES_encrypt_xx(plain.data(), 16, nullptr, &len, key.data(), 32, iv.data(), 16));
    // 601 stands for arguments refused in the calls above, such as a short buffer, a 15-byte IV or
    // a null output. A key of 20 bytes, which is no AES size, gives 632 instead.
    EXPECT_EQ(632, trv_AES_encrypt_xx(plain.data(), 16, cipher.data(), &len, key.data(), 20, iv.data(), 16));
    // len has not been set again since the refused calls, so this success also depends on their
    // leaving it large enough.
    ASSERT_EQ(0, trv_AES_encrypt_xx(plain.data(), 16, cipher.data(), &len, key.data(), 32, iv.data(), 16));
    ASSERT_EQ(32, len);

    Bytes back(32);
    // The plaintext is only 16 bytes, yet the output buffer must be as large as the ciphertext.
    int32_t back_len = 31;
    EXPECT_EQ(601, trv_AES_decrypt_xx(cipher.data(), 32, back.data(), &back_len, key.data(), 32, iv.data(), 16));
    back_len = 32;
    // 31 bytes are not whole blocks.
    EXPECT_EQ(601, trv_AES_decrypt_xx(cipher.data(), 31, back.data(), &back_len, key.data(), 32, iv.data(), 16));
    Bytes tampered = cipher;
    // The last block holds nothing but padding. A changed bit in its ciphertext garbles the whole
    // block, so the padding no longer checks out.
    tampered[31] ^= 1;
    EXPECT_EQ(632, trv_AES_decrypt_xx(tampered.data(), 32, back.data(), &back_len, key.data(), 32, iv.data(), 16));
    EXPECT_EQ(32, back_len);  // unchanged on failure
    // No bytes have no padding to read.
    EXPECT_EQ(632, trv_AES_decrypt_xx(cipher.data(), 0, back.data(), &back_len, key.data(), 32, iv.data(), 16));
    EXPECT_EQ(32, back_len);
    // The length is in bits here, and 100 is no AES key size.
    EXPECT_EQ(632, trv_AES_encrypt_ex(plain.data(), cipher.data(), 16, key.data(), 100));
}

TEST(TrvCryptoTest, ConfiguredIVReplacesDefault)
{
    const Bytes key = Pattern(32, 8);
    const Bytes plain = Pattern(16, 9);
    const char kIV[] = "0123456789abcdef";
    setenv(TRV_CRYPTO_AES_IV_ENV, kIV, 1);
    Bytes cipher(16);
    const int32_t rv = trv_AES_encrypt(plain.data(), cipher.data(), 16, key.data());
    // A value of the wrong length makes the call fail; it does not fall back to the default IV.
    // The changed result also shows that the variable is read on each call.
    setenv(TRV_CRYPTO_AES_IV_ENV, "short", 1);
    const int32_t bad = trv_AES_encrypt(plain.data(), cipher.data(), 16, key.data());
    // The variable is removed before the first assertion, because a failing ASSERT returns at once
    // and would leave it set for later tests.
    unsetenv(TRV_CRYPTO_AES_IV_ENV);
    ASSERT_EQ(0, rv);
    EXPECT_EQ(632, bad);
    Bytes expected(16);
    // With the variable gone the default IV applies again, so the same key and plaintext must give
    // a different block.
    ASSERT_EQ(0, trv_AES_encrypt(plain.data(), expected.data(), 16, key.data()));
    EXPECT_NE(expected, cipher);
    // And the configured file entry is the next place looked at.
    OXTestWriteConfig("[Crypto]\nReaderAesIV=0123456789abcdef\n");
    ASSERT_EQ(0, trv_AES_encrypt(plain.data(), expected.data(), 16, key.data()));
    // Empties the configuration again so that later tests get the default IV.
    OXTestWriteConfig("");
    // trv_AES_encrypt takes no key length; the match with aes-256 shows that it uses 32 key bytes.
    // kIV has a terminator as its 17th byte, so only 16 are passed.
    EXPECT_EQ(ToBytes(RunOver(plain, "openssl enc -aes-256-cbc -nopad -K " + OXTestHex(key.data(), 32) + " -iv " +
                                         OXTestHex(kIV, 16))),
              expected);
}

TEST(TrvCryptoTest, DigestsMatchTools)
{
    // 64 is the block size of both MD5 and SHA-256, and 0 checks the digest of no data, where
    // data() may be null.
    for (size_t n : {0u, 1u, 64u, 1000u}) {
        SCOPED_TRACE(n);
        const Bytes data = Pattern(n, 42);
        unsigned char md5[16];
        unsigned char sha[32];
        unsigned char mac[32];
        uint32_t mac_len = 0;
        ASSERT_EQ(0, trv_MD5(data.data(), static_cast<int32_t>(n), md5));
        ASSERT_EQ(0, trv_SHA256(data.data(), static_cast<int32_t>(n), sha));
        const char kKey[] = "reader-hmac-key";
        // The terminator is left out of the key, because openssl takes the same text without one.
        ASSERT_EQ(0, trv_HMAC(reinterpret_cast<const unsigned char*>(kKey), sizeof(kKey) - 1, data.data(),
                              static_cast<int32_t>(n), mac, &mac_len));
        EXPECT_EQ(32u, mac_len);
        EXPECT_EQ(FirstWord(RunOver(data, "md5sum")), OXTestHex(md5, 16));
        EXPECT_EQ(FirstWord(RunOver(data, "sha256sum")), OXTestHex(sha, 32));
        // -r prints the digest first, as md5sum does, so FirstWord can pick it out.
        const std::string dgst = RunOver(data, std::string("openssl dgst -sha256 -hmac ") + kKey + " -r");
        EXPECT_EQ(FirstWord(dgst), OXTestHex(mac, 32));
    }
}

TEST(TrvCryptoTest, Base64VariantsMatchPython)
{
    base64_init_decode_table();
    const size_t kSizes[] = {0, 1, 2, 3, 31, 64};
    std::string command = "python3 '" + OXTestScript("base64_ref.py") + "'";
    for (size_t n : kSizes) {
        const Bytes data = Pattern(n, 250);
        // The quotes keep the empty hex string of size 0 as an argument of its own. Without them
        // the shell would drop it and later lines would no longer match their sizes.
        command += " '" + OXTestHex(data.data(), n) + "'";
    }
    std::string reference;
    ASSERT_EQ(0, OXTestRun(command, &reference));
    std::istringstream lines(reference);
    for (size_t n : kSizes) {
        SCOPED_TRACE(n);
        const Bytes data = Pattern(n, 250);
        std::string line;
        // Whole lines are read because both forms are empty for size 0, and >> would skip to the
        // next entry.
        ASSERT_TRUE(std::getline(lines, line));
        const size_t space = line.find(' ');
        const std::string expected[2] = {line.substr(0, space), line.substr(space + 1)};
        for (bool url : {false, true}) {
            SCOPED_TRACE(url);
            std::string text(static_cast<size_t>(base64_calc_encode_buf_size(static_cast<int32_t>(n))), '\0');
            const int32_t len = base64_encode(data.data(), static_cast<int32_t>(n), &text[0],
                                              static_cast<int32_t>(text.size()), url);
            text.resize(static_cast<size_t>(len));
            EXPECT_EQ(expected[url ? 1 : 0], text);
            Bytes back(static_cast<size_t>(base64_calc_decode_buf_size(len)));
            // The decoder is not told which variant it gets; it has to accept both alphabets.
            const int32_t got = base64_decode(text.data(), len, back.data(), static_cast<int32_t>(back.size()));
            back.resize(static_cast<size_t>(got));
            EXPECT_EQ(data, back);
        }
    }
    unsigned char out[8];
    EXPECT_EQ(0, base64_decode("QUJ", 3, out, sizeof(out)));
    unsigned char a[3], b[3];
    // "-" and "_" stand for the same values as "+" and "/", so both texts must decode to the same
    // bytes.
    ASSERT_EQ(3, base64_decode("-_-_", 4, a, 3));
    ASSERT_EQ(3, base64_decode("+/+/", 4, b, 3));
    EXPECT_EQ(0, std::memcmp(a, b, 3));
    // Only the last group's "=" counts: earlier groups give 3 bytes each.
    unsigned char padded[8] = {};
    // Two groups give 6 bytes, less one for the final "=". The first group still counts as 3
    // bytes, "A" and two zeros, so "AB" starts at offset 3.
    ASSERT_EQ(5, base64_decode("QQ==QUI=", 8, padded, sizeof(padded)));
    EXPECT_EQ(0, std::memcmp(padded, "A\0\0AB", 5));
    ASSERT_EQ(5, base64_decode("QUJDQUI=", 8, padded, sizeof(padded)));
    EXPECT_EQ(0, std::memcmp(padded, "ABCAB", 5));
    // The text for "abc" is exactly 4 characters, yet a buffer of 4 is refused. Size the buffer
    // with base64_calc_encode_buf_size, not from the text length.
    char small[4];
    EXPECT_EQ(0, base64_encode(reinterpret_cast<const unsigned char*>("abc"), 3, small, sizeof(small), false));
}

TEST(TrvCryptoTest, HmacEnvelope)
{
    const Bytes key = Pattern(32, 1);
    const Bytes hkey = Pattern(20, 2);
    const Bytes iv = Pattern(16, 3);
    const Bytes plain = Pattern(5, 4);
    Bytes env(200);
    int32_t env_len = static_cast<int32_t>(env.size());
    ASSERT_EQ(0, trv_AES_HMAC_encrypt(plain.data(), 5, env.data(), &env_len, key.data(), 32, hkey.data(), 20,
                                      iv.data(), 16, 3));
    // One version byte, 16 of IV, 16 of ciphertext for the 5 padded bytes, and a 32-byte tag make
    // 65.
    ASSERT_EQ(65, env_len);
    EXPECT_EQ(3, env[0]);
    EXPECT_EQ(iv, Bytes(env.begin() + 1, env.begin() + 17));
    // The tag is HMAC-SHA-256 over version, IV and ciphertext.
    const std::string tag = RunOver(Bytes(env.begin(), env.begin() + 33),
                                    "openssl dgst -sha256 -mac HMAC -macopt hexkey:" + OXTestHex(hkey.data(), 20) +
                                        " -r");
    EXPECT_EQ(FirstWord(tag), OXTestHex(&env[33], 32));

    Bytes out(16);
    int32_t out_len = 16;
    unsigned char version = 0;
    unsigned char got_iv[16];
    ASSERT_EQ(0, trv_AES_HMAC_decrypt(env.data(), env_len, out.data(), &out_len, key.data(), 32, hkey.data(), 20,
                                      got_iv, 16, &version));
    EXPECT_EQ(5, out_len);
    EXPECT_EQ(plain, Bytes(out.begin(), out.begin() + 5));
    EXPECT_EQ(3, version);
    EXPECT_EQ(0, std::memcmp(got_iv, iv.data(), 16));

    // The offsets fall in the version byte, the ciphertext (17 to 32) and the last byte of the
    // tag, so a change in any of these parts is refused.
    for (int32_t i : {0, 20, 64}) {
        Bytes bad(env.begin(), env.begin() + env_len);
        bad[static_cast<size_t>(i)] ^= 0x40;
        // The length is both input and output, so it is set back to the capacity before each call.
        out_len = 16;
        EXPECT_EQ(601, trv_AES_HMAC_decrypt(bad.data(), env_len, out.data(), &out_len, key.data(), 32, hkey.data(),
                                            20, nullptr, 0, nullptr));
    }
    out_len = 16;
    // Even empty plaintext pads to one block, so no envelope is shorter than 65 bytes.
    EXPECT_EQ(601, trv_AES_HMAC_decrypt(env.data(), 64, out.data(), &out_len, key.data(), 32, hkey.data(), 20,
                                        nullptr, 0, nullptr));
    env_len = 64;
    EXPECT_EQ(601, trv_AES_HMAC_encrypt(plain.data(), 5, env.data(), &env_len, key.data(), 32, hkey.data(), 20,
                                        iv.data(), 16, 3));
    // A missing HMAC key that claims a length is refused, not read past.
    env_len = static_cast<int32_t>(env.size());
    EXPECT_EQ(601, trv_AES_HMAC_encrypt(plain.data(), 5, env.data(), &env_len, key.data(), 32, nullptr, 32,
                                        iv.data(), 16, 3));
    out_len = 16;
    // The length is written out because env_len now holds the buffer's capacity, not the
    // envelope's size.
    EXPECT_EQ(601, trv_AES_HMAC_decrypt(env.data(), 65, out.data(), &out_len, key.data(), 32, nullptr, 32, nullptr,
                                        0, nullptr));

    // Version 2 has no size here and gives 0; version 3 gives the Base64 size of the 65-byte
    // envelope.
    EXPECT_EQ(0, trv_AES_HMAC_calc_encrypt_buf_size(2, 5));
    EXPECT_EQ(base64_calc_encode_buf_size(65), trv_AES_HMAC_calc_encrypt_buf_size(3, 5));
    std::string text(200, 'A');
    text[0] = 'A';
    // "A" is 0 and "w" is 48, so the first eight bits are 00000011. With "g", which is 32, they
    // are 00000010.
    text[1] = 'w';  // first byte 3
    // The 49 bytes of version, IV and tag are taken off the text length before the Base64
    // estimate.
    EXPECT_EQ(base64_calc_decode_buf_size(200 - 49), trv_AES_HMAC_calc_decrypt_buf_size(text.data(), 200));
    EXPECT_EQ(0, trv_AES_HMAC_calc_decrypt_buf_size(text.data(), 64));
    text[1] = 'g';  // first byte 2
    EXPECT_EQ(0, trv_AES_HMAC_calc_decrypt_buf_size(text.data(), 200));
}

TEST(TrvCryptoTest, RsaKeyRoundTrip)
{
    trv_RSA_key* key = trv_RSA_key_generate();
    ASSERT_NE(nullptr, key);
    const unsigned char kExtra[] = "extra";
    unsigned char blob[4096];
    // The blob needs only 180 bytes, yet 4095 is refused, so callers must offer 4096 whatever the
    // key.
    int32_t blob_len = 4095;
    EXPECT_EQ(601, trv_RSA_key_encode(key, kExtra, 5, blob, &blob_len));
    blob_len = sizeof(blob);
    ASSERT_EQ(0, trv_RSA_key_encode(key, kExtra, 5, blob, &blob_len));
    // Two records (16-byte heads, 32 and 1 words) and the digest.
    EXPECT_EQ(16 + 32 * 4 + 16 + 4 + 16, blob_len);
    // The second record's word starts at 16 + 128 + 16 = 160 and is stored high byte first. It is
    // the public exponent, 65537.
    EXPECT_EQ(0x00010001u, (uint32_t(blob[160]) << 24) | (uint32_t(blob[161]) << 16) | (uint32_t(blob[162]) << 8) |
                               blob[163]);

    trv_RSA_key* pub = nullptr;
    // The digest also covers the extra bytes, so passing 4 of the 5 gives a mismatch, reported as
    // 605, and no key is handed out.
    EXPECT_EQ(605, trv_RSA_key_decode(blob, blob_len, kExtra, 4, &pub));
    EXPECT_EQ(nullptr, pub);
    ASSERT_EQ(0, trv_RSA_key_decode(blob, blob_len, kExtra, 5, &pub));
    ASSERT_NE(nullptr, pub);

    const unsigned char kMessage[] = "cache key";
    unsigned char cipher[128];
    int32_t cipher_len = sizeof(cipher);
    // sizeof includes the terminator, so 10 bytes are encrypted. The result is as long as the
    // 128-byte modulus.
    ASSERT_EQ(0, trv_RSA_public_key_encrypt(pub, kMessage, sizeof(kMessage), cipher, &cipher_len));
    EXPECT_EQ(128, cipher_len);
    unsigned char plain[128];
    int32_t plain_len = sizeof(plain);
    ASSERT_EQ(0, trv_RSA_private_key_decrypt(key, cipher, cipher_len, plain, &plain_len));
    ASSERT_EQ(static_cast<int32_t>(sizeof(kMessage)), plain_len);
    EXPECT_EQ(0, std::memcmp(kMessage, plain, sizeof(kMessage)));
    plain_len = 4;
    EXPECT_EQ(632, trv_RSA_private_key_decrypt(key, cipher, cipher_len, plain, &plain_len));
    // On failure the length is set to 0 here, whereas trv_AES_decrypt_xx leaves it unchanged.
    EXPECT_EQ(0, plain_len);

    // A record claiming more words than the blob holds is refused, not read.
    unsigned char forged[4096];
    std::memcpy(forged, blob, static_cast<size_t>(blob_len));
    // This is the last byte of the first record's head. 255 words would take 1020 bytes, and the
    // whole blob has 180.
    forged[15] = 0xFF;
    Bytes signed_part(forged, forged + blob_len - 16);
    signed_part.insert(signed_part.end(), kExtra, kExtra + 5);
    // The digest is made anew over the altered blob and the extra bytes. Otherwise decoding would
    // stop at the mismatch with 605 and never reach the length check.
    ASSERT_EQ(0, trv_MD5(signed_part.data(), static_cast<int32_t>(signed_part.size()), forged + blob_len - 16));
    trv_RSA_key* none = nullptr;
    EXPECT_EQ(601, trv_RSA_key_decode(forged, blob_len, kExtra, 5, &none));
    EXPECT_EQ(nullptr, none);

    // Generated and decoded keys both belong to the caller, who destroys each one.
    trv_RSA_key_destroy(pub);
    trv_RSA_key_destroy(key);
}

TEST(TrvCryptoTest, RandomAndKeys)
{
    unsigned char seed[32] = {1};
    // A seed of 31 bytes is refused, while 32 is enough.
    EXPECT_EQ(601, trv_seed_rand_generator(seed, 31));
    EXPECT_EQ(0, trv_seed_rand_generator(seed, 32));
    unsigned char a[32], b[32];
    ASSERT_EQ(0, trv_generate_rand_bytes(a, sizeof(a)));
    ASSERT_EQ(0, trv_AES_generate_key(seed, sizeof(seed), b));
    // Two independent 32-byte results are equal only with negligible chance, so a match would mean
    // that the output does not vary.
    EXPECT_NE(0, std::memcmp(a, b, 32));
    // Freeing null must be accepted.
    trv_free(nullptr);
}

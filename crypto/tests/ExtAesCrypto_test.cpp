// The AES data ciphers of both buffer families, checked against the openssl
// command line, and the digest helpers against python3's hashlib and hmac.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/CmDataCryptoHandler.h"
#include "crypto/CmKeyExchangeHandler.h"
#include "crypto/ExtAesCrypto.h"
#include "crypto/RiVirova.h"
#include "crypto/tests/CryptoTestUtil.h"

using namespace crypto_test;

namespace {

// openssl's encryption of data without padding under the key and IV (hex).
std::string OpensslEncrypt(const std::string& cipher, const std::string& keyHex, const std::string& ivHex,
                           const std::string& data)
{
    // The -nopad option keeps the lengths comparable: with openssl's usual padding, 64 bytes of
    // CBC input would come out as 80. Without it, CBC data must already be whole blocks.
    return OpensslEnc("-e -" + cipher + " -nopad -K " + keyHex + " -iv " + ivHex, data);
}

// IExtAesCrypto into a buffer of the input's size.
CmResult ExtCipher(const std::string& key, bool bEncrypt, bool bStream, const std::string& in, std::string& out,
                   const BYTE* iv, int ivLen)
{
    // This family writes into the caller's buffer, so there is nothing to free here. The buffer
    // has one spare block beyond the input, and the result is cut to the length the call reports.
    std::string buf(in.size() + 16, '\0');
    LPBYTE p = Bytes(buf);
    // Starts at -1 so that a success that never set the length cannot pass for an empty result.
    int outLen = -1;
    const CmResult rv = IExtAesCrypto::CryptoDataEx(Bytes(in), static_cast<int>(in.size()), Bytes(key),
                                                    static_cast<int>(key.size()), bEncrypt, p, outLen, bStream,
                                                    const_cast<BYTE*>(iv), ivLen);
    // On failure out keeps its earlier content, so callers must look at the returned code before
    // they use it.
    if (rv == CM_OK)
        out.assign(buf.data(), static_cast<size_t>(outLen));
    return rv;
}

// The fixture supplies the default IV before each test and clears the settings afterwards. Tests
// that pass no IV of their own depend on that.
typedef CryptoTest AesTest;

TEST_F(AesTest, MatchesOpensslForEveryKeySizeAndMode)
{
    // The CBC rows use whole blocks, because the caller-buffer family adds no padding. The OFB
    // rows use 37, 1 and 100 bytes, none a multiple of 16, to show that stream mode handles a
    // partial last block.
    struct Case
    {
        const char* name;
        size_t keyLen;
        bool bStream;
        const char* cipher;
        size_t dataLen;
    } const kCases[] = {
        {"AES-128-CBC", 16, false, "aes-128-cbc", 64},  {"AES-192-CBC", 24, false, "aes-192-cbc", 32},
        {"AES-256-CBC", 32, false, "aes-256-cbc", 16},  {"AES-128-OFB", 16, true, "aes-128-ofb", 37},
        {"AES-192-OFB", 24, true, "aes-192-ofb", 1},    {"AES-256-OFB", 32, true, "aes-256-ofb", 100},
    };
    const std::string iv = Pattern(16, 99);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string key = Pattern(c.keyLen, 7);
        const std::string plain = Pattern(c.dataLen, 3);
        std::string ours;
        ASSERT_EQ(ExtCipher(key, true, c.bStream, plain, ours, Bytes(iv), 16), CM_OK);
        // Compared as hex so that a mismatch prints readably. The round trip below could not
        // replace this check, since a cipher wrong in the same way in both directions would still
        // restore the plain text.
        EXPECT_EQ(Hex(ours), Hex(OpensslEncrypt(c.cipher, Hex(key), Hex(iv), plain)));

        std::string back;
        ASSERT_EQ(ExtCipher(key, false, c.bStream, ours, back, Bytes(iv), 16), CM_OK);
        EXPECT_EQ(back, plain);

        // The allocating family gives the same bytes.
        LPBYTE out = nullptr;
        int outLen = 0;
        // This family allocates the result and hands it to the caller, who must release it with
        // IRiVirova::Free.
        ASSERT_EQ(IRiVirova::CryptoDataEx(Bytes(plain), static_cast<int>(plain.size()), Bytes(key),
                                          static_cast<int>(key.size()), TRUE, out, outLen, c.bStream, Bytes(iv), 16,
                                          IRiVirova::Data_Encrypt_Mode_AES),
                  CM_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(outLen)), ours);
        IRiVirova::Free(out);
    }
}

// The IV is used only when the pointer is non-null and the length is exactly 16. Otherwise the
// configured default takes its place without an error, so a caller with a wrong length gets a
// successful result under a different IV.
TEST_F(AesTest, IVOfAnyOtherLengthMeansTheDefaultIV)
{
    const std::string key = Pattern(16, 5);
    const std::string plain = Pattern(32, 6);
    const std::string defaultIV = FromHex(kDefaultIVHex);
    std::string expected;
    ASSERT_EQ(ExtCipher(key, true, false, plain, expected, Bytes(defaultIV), 16), CM_OK);

    // Seventeen bytes, so that both the 15-byte and the 17-byte case point at readable memory. The
    // content differs from the default from the first byte on (8 * 17 = 136 against 0), so cutting
    // or filling up this IV instead of replacing it would change the cipher text.
    const std::string other = Pattern(17, 8);
    struct Case
    {
        const char* name;
        const BYTE* iv;
        int len;
    } const kCases[] = {
        {"15 bytes", Bytes(other), 15},
        {"17 bytes", Bytes(other), 17},
        {"null with 16", nullptr, 16},
        {"none", nullptr, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string got;
        ASSERT_EQ(ExtCipher(key, true, false, plain, got, c.iv, c.len), CM_OK);
        EXPECT_EQ(got, expected);
    }
    // The cases above compare our cipher only with itself. This ties the shared expected value to
    // openssl under the same IV.
    EXPECT_EQ(Hex(expected), Hex(OpensslEncrypt("aes-128-cbc", Hex(key), kDefaultIVHex, plain)));
}

TEST_F(AesTest, MissingDefaultIVFailsClearly)
{
    // The fixture has already supplied the settings, so they are taken away again. The helper also
    // reloads them, which makes the library notice the change.
    ConfigureSecrets(false);
    std::string out;
    EXPECT_EQ(ExtCipher(Pattern(16), true, false, Pattern(16), out, nullptr, 0), CM_ERROR_NOT_AVAILABLE);
    // The trace must name the environment variable, so that whoever reads the error knows which
    // setting is missing.
    EXPECT_TRUE(m_trace.Contains(CM_CRYPTO_DEFAULT_IV_ENV));
    // A caller's own 16-byte IV needs no setting.
    const std::string iv = Pattern(16, 4);
    EXPECT_EQ(ExtCipher(Pattern(16), true, false, Pattern(16), out, Bytes(iv), 16), CM_OK);
}

TEST_F(AesTest, ConfigurationFileSuppliesTheDefaultIV)
{
    // The environment is cleared first, which leaves the configuration file as the only source of
    // the IV.
    ConfigureSecrets(false);
    CmTestHome::WriteConfig("[Crypto]\nDefaultAesIV=" + std::string(kDefaultIVHex) + "\n");
    // A changed file takes effect through Reload, so each WriteConfig here is followed by one.
    CCmCryptoSettings::Reload();
    const std::string key = Pattern(16, 5);
    const std::string plain = Pattern(16, 6);
    std::string got;
    ASSERT_EQ(ExtCipher(key, true, false, plain, got, nullptr, 0), CM_OK);
    EXPECT_EQ(Hex(got), Hex(OpensslEncrypt("aes-128-cbc", Hex(key), kDefaultIVHex, plain)));

    // A malformed value is told apart from a missing one.
    CmTestHome::WriteConfig("[Crypto]\nDefaultAesIV=00112233\n");
    // The value now holds 8 hex digits, which is 4 bytes where 16 are needed. The result is an
    // invalid argument, while a missing value gives CM_ERROR_NOT_AVAILABLE.
    CCmCryptoSettings::Reload();
    EXPECT_EQ(ExtCipher(key, true, false, plain, got, nullptr, 0), CM_ERROR_INVALID_ARG);
    // The tests of one program share a home directory, so a file left here would give later tests
    // a setting they expect to be absent. The fixture's TearDown then reloads, which drops the
    // malformed value.
    CmTestHome::RemoveConfig();
}

TEST_F(AesTest, LengthsAreChecked)
{
    const std::string iv = Pattern(16, 1);
    std::string out;
    // Caller-buffer block mode takes whole blocks only, in both directions.
    EXPECT_EQ(ExtCipher(Pattern(16), true, false, Pattern(17), out, Bytes(iv), 16), CM_ERROR_FAILURE);
    EXPECT_EQ(ExtCipher(Pattern(16), false, false, Pattern(17), out, Bytes(iv), 16), CM_ERROR_FAILURE);
    // Key sizes other than AES's.
    for (size_t keyLen : {0, 8, 15, 20, 33}) {
        SCOPED_TRACE(keyLen);
        EXPECT_EQ(ExtCipher(Pattern(keyLen), true, true, Pattern(16), out, Bytes(iv), 16), CM_ERROR_INVALID_ARG);
    }
    LPBYTE null = nullptr;
    int n = 0;
    const std::string data = Pattern(16);
    EXPECT_EQ(IExtAesCrypto::CryptoDataEx(nullptr, 16, Bytes(data), 16, TRUE, null, n, FALSE, nullptr, 0),
              CM_ERROR_NULL_POINTER);
    EXPECT_EQ(IExtAesCrypto::CryptoDataEx(Bytes(data), 16, nullptr, 16, TRUE, null, n, FALSE, nullptr, 0),
              CM_ERROR_NULL_POINTER);
    // A missing output buffer is reported as a plain failure, unlike missing input or a missing
    // key, which give the null-pointer code. The fixture has configured a default IV, so the
    // absent IV is not the cause.
    EXPECT_EQ(IExtAesCrypto::CryptoDataEx(Bytes(data), 16, Bytes(data), 16, TRUE, null, n, FALSE, nullptr, 0),
              CM_ERROR_FAILURE);
}

// A call without a key, after one with a key on the same thread, is
// refused: the thread's cipher context would otherwise cipher with the
// earlier call's key and report success.
TEST_F(AesTest, ANullKeyIsRefusedNotTheLastCallsKeyReused)
{
    const std::string key = Pattern(16, 3);
    const std::string iv = Pattern(16, 4);
    const std::string data = Pattern(32, 5);
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(stream ? "stream" : "block");
        std::string out;
        // Leaves a valid key behind on this thread. Without this call the keyless one below would
        // have no earlier key to reuse, and the test would prove nothing.
        ASSERT_EQ(ExtCipher(key, true, stream, data, out, Bytes(iv), 16), CM_OK);
        LPBYTE result = nullptr;
        int n = 0;
        const CmResult rv = stream ? CCmDataCrypto_AES::CryptoDataStream(Bytes(data), 32, nullptr, 16, TRUE, result, n,
                                                                          Bytes(iv), 16)
                                   : CCmDataCrypto_AES::CryptoDataBlock(Bytes(data), 32, nullptr, 16, TRUE, result, n,
                                                                         Bytes(iv), 16);
        // Any error code will do here. What matters is that no cipher text comes back under the
        // earlier key.
        EXPECT_NE(rv, CM_OK);
        EXPECT_EQ(result, nullptr);
        // The pointer is null when the test passes. The call is here to release the buffer should
        // the cipher succeed after all.
        IRiVirova::Free(result);
    }
}

// Encryption fills the last block with zero bytes: 17 bytes become 32, with 15 zeros added.
// Decryption returns all 32, because zeros carry no mark of where the data ended, so a caller who
// needs the true length has to keep it separately.
TEST_F(AesTest, AllocatingBlockModeZeroPadsAndKeepsThePadding)
{
    const std::string key = Pattern(16, 2);
    const std::string iv = Pattern(16, 3);
    const std::string plain = Pattern(17, 4);
    LPBYTE enc = nullptr;
    int encLen = 0;
    ASSERT_EQ(CCmDataCrypto_AES::CryptoDataBlock(Bytes(plain), 17, Bytes(key), 16, TRUE, enc, encLen, Bytes(iv), 16),
              CM_OK);
    // Fatal on a mismatch, because the next line reads 32 bytes from the buffer.
    ASSERT_EQ(encLen, 32);
    const std::string cipherText(reinterpret_cast<char*>(enc), 32);
    IRiVirova::Free(enc);
    // openssl runs without padding, so it is given the 15 zeros explicitly. Equal output shows
    // that the fill is zeros and not PKCS#7 bytes.
    EXPECT_EQ(Hex(cipherText),
              Hex(OpensslEncrypt("aes-128-cbc", Hex(key), Hex(iv), plain + std::string(15, '\0'))));

    LPBYTE dec = nullptr;
    int decLen = 0;
    ASSERT_EQ(CCmDataCrypto_AES::CryptoDataBlock(Bytes(cipherText), 32, Bytes(key), 16, FALSE, dec, decLen, Bytes(iv),
                                                 16),
              CM_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dec), static_cast<size_t>(decLen)), plain + std::string(15, '\0'));
    IRiVirova::Free(dec);

    // Decryption takes whole blocks only.
    dec = reinterpret_cast<LPBYTE>(0x1);
    // One byte short of two blocks. The direction decides the outcome: encryption would pad such a
    // length, while decryption refuses it and clears the output pointer.
    EXPECT_EQ(CCmDataCrypto_AES::CryptoDataBlock(Bytes(cipherText), 31, Bytes(key), 16, FALSE, dec, decLen, Bytes(iv),
                                                 16),
              CM_ERROR_FAILURE);
    EXPECT_EQ(dec, nullptr);
}

TEST_F(AesTest, StreamModeKeepsTheLengthAndIsItsOwnInverse)
{
    const std::string key = Pattern(32, 2);
    // Covers empty input, less than a block, exactly one block, and 1000 bytes, which is 62 blocks
    // and 8 bytes over.
    for (size_t len : {0, 1, 15, 16, 1000}) {
        SCOPED_TRACE(len);
        const std::string plain = Pattern(len, 9);
        LPBYTE once = nullptr;
        int onceLen = -1;
        // No IV is passed, so both passes use the configured default. They must share one IV, or
        // the second pass would not restore the text.
        ASSERT_EQ(CCmDataCrypto_AES::CryptoDataStream(Bytes(plain), static_cast<int>(len), Bytes(key), 32, TRUE, once,
                                                      onceLen, nullptr, 0),
                  CM_OK);
        EXPECT_EQ(onceLen, static_cast<int>(len));
        LPBYTE twice = nullptr;
        int twiceLen = -1;
        // OFB combines the data by XOR with a keystream that depends only on key and IV. Applying
        // the same keystream again cancels it, so the direction flag makes no difference to the
        // bytes.
        ASSERT_EQ(CCmDataCrypto_AES::CryptoDataStream(once, onceLen, Bytes(key), 32, FALSE, twice, twiceLen, nullptr, 0),
                  CM_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(twice), static_cast<size_t>(twiceLen)), plain);
        IRiVirova::Free(once);
        IRiVirova::Free(twice);
    }
}

// Data ciphers and key exchange modes are passed as the same kind of mode value, so the compiler
// does not catch a mix-up. Each dispatcher has to reject the other family's mode at run time, and
// the first two calls also check that a stale output pointer is cleared.
TEST_F(AesTest, DispatchersRefuseModesOfTheOtherFamily)
{
    const std::string data = Pattern(16);
    LPBYTE out = reinterpret_cast<LPBYTE>(0x1);
    int outLen = 0;
    EXPECT_EQ(CCmDataCryptoHandler::CryptoData(IRiVirova::Key_Exchange_Mode_RSA, Bytes(data), 16, Bytes(data), 16, TRUE,
                                               out, outLen, FALSE, nullptr, 0),
              CM_ERROR_INVALID_ARG);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<LPBYTE>(0x1);
    EXPECT_EQ(CCmKeyExchangehandler::EncryptSessionKey(IRiVirova::Data_Encrypt_Mode_AES, nullptr, Bytes(data), 16,
                                                       "x", out, outLen),
              CM_ERROR_INVALID_ARG);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CCmKeyExchangehandler::DecryptSessionKey(IRiVirova::Data_Encrypt_Mode_AES, nullptr, Bytes(data), 16, out,
                                                       outLen),
              CM_ERROR_INVALID_ARG);
}

// Python prints one line for each digest and our results are collected in the same order, so a
// single comparison covers them all. A digest added to one side must be added at the same place on
// the other.
TEST(Digests, MatchPythonsHashlibAndHmac)
{
    const std::string data = Pattern(77, 3);
    const std::string key = Pattern(32, 4);
    const std::string expected = Python("import hashlib, hmac\n"
                                        "d = bytes.fromhex('" + Hex(data) + "')\n"
                                        "k = bytes.fromhex('" + Hex(key) + "')\n"
                                        "print(hashlib.sha256(d).hexdigest())\n"
                                        "print(hashlib.md5(d).hexdigest())\n"
                                        "print(hmac.new(k, d, hashlib.sha256).hexdigest())\n"
                                        "print(hashlib.sha1(d).hexdigest())\n"
                                        "print(hashlib.sha256(b'').hexdigest())");
    std::string ours;
    LPBYTE out = nullptr;
    ASSERT_EQ(IRiVirova::SHA256(Bytes(data), static_cast<DWORD>(data.size()), out), CM_OK);
    // The call reports no length, so the caller has to know the digest size: 32 bytes for SHA-256
    // and 16 for MD5 below.
    ours += Hex(out, 32) + "\n";
    IRiVirova::Free(out);
    ASSERT_EQ(IRiVirova::MD5(Bytes(data), static_cast<DWORD>(data.size()), out), CM_OK);
    ours += Hex(out, 16) + "\n";
    IRiVirova::Free(out);
    int macLen = 0;
    // The data comes before the key here, the reverse of Python's hmac.new(k, d, ...) above.
    ASSERT_EQ(IRiVirova::HMacSha256(Bytes(data), static_cast<DWORD>(data.size()), Bytes(key), 32, out, macLen), CM_OK);
    EXPECT_EQ(macLen, 32);
    ours += Hex(out, 32) + "\n";
    IRiVirova::Free(out);
    BYTE sha1[20] = {};
    // This helper fills the caller's 20 bytes and returns that same pointer on success, so nothing
    // is freed.
    ASSERT_EQ(IExtCommUtils::SHA1(Bytes(data), static_cast<DWORD>(data.size()), sha1), sha1);
    ours += Hex(sha1, 20) + "\n";
    // The static helper takes empty input; the digest helper refuses it.
    const std::string empty;
    ASSERT_EQ(IRiVirova::SHA256(Bytes(empty), 0, out), CM_OK);
    // The last line gets no line break, because Python() removes the one at the end of its output.
    ours += Hex(out, 32);
    IRiVirova::Free(out);
    EXPECT_EQ(ours, expected);

    BYTE md[32];
    // Filled with a marker so that a refused call can be seen to leave the buffer alone. Here a
    // null return is the only sign of failure, as there is no result code.
    std::memset(md, 0xAB, sizeof(md));
    EXPECT_EQ(IExtCommUtils::SHA256(Bytes(data), 0, md), nullptr);
    EXPECT_EQ(md[0], 0xAB);
    out = reinterpret_cast<LPBYTE>(0x1);
    EXPECT_EQ(IRiVirova::SHA256(nullptr, 4, out), CM_ERROR_NULL_POINTER);
    EXPECT_EQ(out, nullptr);
}

}  // namespace

// The conference cipher: derived keys against python3's hmac and hashlib
// (through openssl decrypting what we encrypt), Base64 alphabets, limits.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "crypto/MediaConfEncrypt.h"
#include "crypto/tests/CryptoTestUtil.h"

using namespace crypto_test;

namespace {

// The -nopad switch makes openssl return the padding along with the text, so callers can compare
// the cipher's own fill bytes. It also means the data must be whole 16-byte blocks for the CBC
// ciphers used here. Key and IV go in as hex text.
std::string OpensslDecrypt(const std::string& cipher, const std::string& keyHex, const std::string& ivHex,
                           const std::string& data)
{
    return OpensslEnc("-d -" + cipher + " -nopad -K " + keyHex + " -iv " + ivHex, data);
}

// Counts lines from zero: each pass overwrites the line read before, so index 1 reads twice and
// returns the second. An index past the end is not reported, since the loop just stops when
// getline fails.
std::string Lines(const std::string& text, size_t index)
{
    std::istringstream in(text);
    std::string line;
    for (size_t i = 0; i <= index && std::getline(in, line); ++i) {
    }
    return line;
}

class MediaConfEncryptTest : public CryptoTest
{
protected:
    // Copies the result into a string, so callers can compare the outputs of several calls on one
    // cipher. A null result becomes an empty string, which lets a failed call show up as a
    // mismatch and not as a crash. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    std::string EncryptWith(CMediaConfEncrypt& c, const std::string& plain)
    {
        LPBYTE out = nullptr;
        DWORD len = 0;
        EXPECT_EQ(c.Encrypt(Bytes(plain), static_cast<DWORD>(plain.size()), out, len), CM_OK);
        return out ? std::string(reinterpret_cast<char*>(out), len) : std::string();
    }

};

// The python output has three lines: the key text handed to Initialize, T1 as the AES-256 key, and
// the expected MAC. T1 therefore checks the encryption and the MAC checks the second derived key.
TEST_F(MediaConfEncryptTest, MasterKeyVersion2FollowsTheSharedKey)
{
    const std::string shared = Pattern(32, 3);
    // python derives: the shared key's URL-safe text, T1 = HMAC(shared, "1")
    // and the HMAC key HMAC(shared, T1 + "2"), and a MAC under the latter.
    const std::string data = Pattern(50, 4);
    const std::string py = Python("import base64, hashlib, hmac\n"
                                  "s = bytes.fromhex('" + Hex(shared) + "')\n"
                                  "t1 = hmac.new(s, b'1', hashlib.sha256).digest()\n"
                                  "k2 = hmac.new(s, t1 + b'2', hashlib.sha256).digest()\n"
                                  "print(base64.urlsafe_b64encode(s).decode())\n"
                                  "print(t1.hex())\n"
                                  "print(hmac.new(k2, bytes.fromhex('" + Hex(data) + "'), hashlib.sha256).hexdigest())");
    CMediaConfEncrypt c;
    // The 9, 8 and 7 have no part in python's derivation, so the matches below also show that a
    // version-2 master key does not depend on them.
    ASSERT_EQ(c.Initialize(0, nullptr, nullptr, 9, 8, 7, FALSE, Lines(py, 0).c_str(), 2), CM_OK);

    LPBYTE mac = nullptr;
    int macLen = 0;
    ASSERT_EQ(c.HMacSha256(Bytes(data), static_cast<DWORD>(data.size()), mac, macLen), CM_OK);
    EXPECT_EQ(macLen, 32);
    EXPECT_EQ(Hex(mac, 32), Lines(py, 2));

    const std::string iv = Pattern(16, 5);
    c.SetIV(Bytes(iv), 16);
    // Three whole blocks, so the cipher adds no zero fill and the unpadded openssl output can
    // equal the plaintext exactly.
    const std::string plain = Pattern(48, 6);
    EXPECT_EQ(OpensslDecrypt("aes-256-cbc", Lines(py, 1), Hex(iv), EncryptWith(c, plain)), plain);
}

// The key material is the configured text followed by three big-endian words in the order meeting,
// conference, site. Initialize takes them as conference, site, meeting, and with three different
// values a mixed-up order gives another digest.
TEST_F(MediaConfEncryptTest, OtherKeysFollowPythonsDigests)
{
    const char* configRN = "configured-rn";
    const char* hardRN = "built-in-rn";
    // These numbers are written out again in the python text below and must be changed in both
    // places.
    const DWORD meeting = 123456789, conf = 0xFEDCBA98, site = 42;
    const std::string py = Python("import hashlib, struct\n"
                                  "m = b'configured-rn' + struct.pack('>III', 123456789, 0xFEDCBA98, 42)\n"
                                  "print(hashlib.sha256(m).hexdigest())\n"
                                  "print(hashlib.md5(m).hexdigest())\n"
                                  "print(hashlib.md5(b'built-in-rn').hexdigest() + "
                                  "hashlib.md5(b'configured-rn').hexdigest())");
    struct Case
    {
        const char* name;
        BYTE keyType;
        WORD version;
        // Index into the python output. The digest length fits the cipher named beside it: SHA-256
        // gives 32 bytes for AES-256, one MD5 gives 16 for AES-128, and two joined MD5s, built-in
        // text first, give 32 again.
        size_t line;
        const char* cipher;
    } const kCases[] = {
        {"data key version 2: AES-256 from SHA-256", 1, 2, 0, "aes-256-cbc"},
        {"data key version 1: AES-128 from MD5", 1, 1, 1, "aes-128-cbc"},
        {"master key version 1: AES-256 from two MD5s", 0, 1, 2, "aes-256-cbc"},
    };
    const std::string plain = Pattern(32, 7);
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        // A new object for each case, so no IV or key is carried over and the default IV is what
        // applies.
        CMediaConfEncrypt c;
        ASSERT_EQ(c.Initialize(k.keyType, configRN, hardRN, conf, site, meeting, FALSE, nullptr, k.version), CM_OK);
        // No IV set: the configured default IV.
        EXPECT_EQ(OpensslDecrypt(k.cipher, Lines(py, k.line), kDefaultIVHex, EncryptWith(c, plain)), plain);
    }
}

// The first three bytes, fb ef be, split into four six-bit groups of 62, which is "++++" in the
// standard alphabet and "----" in the URL-safe one. The next two, fb ff, start with 62 and 63,
// giving "+/" or "-_". The 25 bytes also need "==" at the end, which both python functions write.
TEST_F(MediaConfEncryptTest, UrlSafeBase64IsPythonsUrlsafeB64encode)
{
    // Bytes whose text holds both "+" and "/".
    const std::string data = FromHex("fbefbefbff") + Pattern(20, 8);
    const std::string py = Python("import base64\n"
                                  "d = bytes.fromhex('" + Hex(data) + "')\n"
                                  "print(base64.urlsafe_b64encode(d).decode())\n"
                                  "print(base64.b64encode(d).decode())");
    CMediaConfEncrypt c;
    struct Case
    {
        const char* name;
        // A BOOL can hold more than 0 and 1. The value 2 selects the standard alphabet, so being
        // nonzero is not enough to get the URL-safe one.
        BOOL bURLSafe;
        size_t line;
    } const kCases[] = {{"URL-safe", 1, 0}, {"standard", 0, 1}, {"2 means standard", 2, 1}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        LPBYTE text = nullptr;
        DWORD len = 0;
        ASSERT_EQ(c.Base64(Bytes(data), static_cast<DWORD>(data.size()), TRUE, text, len, k.bURLSafe), CM_OK);
        // Copied before the second call on the same object, which takes this text as its input.
        const std::string ours(reinterpret_cast<char*>(text), len);
        EXPECT_EQ(ours, Lines(py, k.line));
        LPBYTE back = nullptr;
        DWORD backLen = 0;
        ASSERT_EQ(c.Base64(Bytes(ours), len, FALSE, back, backLen, k.bURLSafe), CM_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), backLen), data);
    }
    // Guards the test data: if the text held neither character, both alphabets would agree and the
    // cases above could not tell them apart.
    EXPECT_NE(Lines(py, 0).find_first_of("-_"), std::string::npos);
}

// Both 31 and 32 bytes encode to 44 characters, differing in the number of "=" at the end, so the
// length has to be checked after decoding and not on the text.
TEST_F(MediaConfEncryptTest, SharedKeyMustDecodeTo32Bytes)
{
    const std::string py = Python("import base64\nprint(base64.urlsafe_b64encode(bytes(range(31))).decode())");
    CMediaConfEncrypt c;
    EXPECT_EQ(c.Initialize(0, nullptr, nullptr, 1, 2, 3, FALSE, py.c_str(), 2), CM_ERROR_FAILURE);
    // Looked up before the next two calls, so the message can only come from the 31-byte key.
    EXPECT_TRUE(m_trace.Contains("CMediaConfEncrypt::Initialize, SharedKey length is not 32 bytes"));
    EXPECT_EQ(c.Initialize(0, nullptr, nullptr, 1, 2, 3, FALSE, "abc", 2), CM_ERROR_FAILURE);
    EXPECT_EQ(c.Initialize(0, nullptr, nullptr, 1, 2, 3, FALSE, nullptr, 2), CM_ERROR_FAILURE);
}

TEST_F(MediaConfEncryptTest, UnknownVersionOrTypeLeavesNoKey)
{
    CMediaConfEncrypt c;
    EXPECT_EQ(c.Initialize(1, "rn", nullptr, 1, 2, 3, FALSE, nullptr, 3), CM_ERROR_FAILURE);
    EXPECT_TRUE(m_trace.Contains("CMediaConfEncrypt::Initialize() invaliable key version:3"));
    EXPECT_EQ(c.Initialize(2, "rn", nullptr, 1, 2, 3, FALSE, nullptr, 1), CM_ERROR_FAILURE);
    const std::string plain = Pattern(16);
    // Starts as a non-null value that is never dereferenced, so finding null afterwards proves
    // that the failing Encrypt cleared it.
    LPBYTE out = reinterpret_cast<LPBYTE>(0x1);
    DWORD len = 0;
    EXPECT_EQ(c.Encrypt(Bytes(plain), 16, out, len), CM_ERROR_FAILURE);
    EXPECT_EQ(out, nullptr);
    // Without a version-2 master key there is no HMAC key.
    int macLen = 0;
    EXPECT_EQ(c.HMacSha256(Bytes(plain), 16, out, macLen), CM_ERROR_FAILURE);
}

// The cases run one after another on the same cipher, and each must still give the ciphertext made
// under the first IV.
TEST_F(MediaConfEncryptTest, MissingOrNonPositiveIvKeepsTheStoredOne)
{
    CMediaConfEncrypt c;
    ASSERT_EQ(c.Initialize(1, "rn", nullptr, 1, 2, 3, FALSE, nullptr, 2), CM_OK);
    const std::string iv = Pattern(16, 5);
    std::string other = Pattern(16, 7);
    c.SetIV(Bytes(iv), 16);
    const std::string plain = Pattern(32, 6);
    const std::string sealed = EncryptWith(c, plain);
    struct Case
    {
        const char* name;
        LPBYTE pIV;
        // The length is signed. Taken as unsigned, -1 would be 4294967295, and INT32_MIN has no
        // positive counterpart in an int, so neither may reach a copy.
        int length;
    } const kCases[] = {{"null IV", nullptr, 16}, {"length 0", Bytes(other), 0}, {"negative length", Bytes(other), -1},
                        {"most negative length", Bytes(other), INT32_MIN}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        c.SetIV(k.pIV, k.length);
        EXPECT_EQ(EncryptWith(c, plain), sealed);
    }
    // Shows that the second IV does change the output when it is accepted; without this the loop
    // would prove nothing.
    c.SetIV(Bytes(other), 16);
    EXPECT_NE(EncryptWith(c, plain), sealed);
}

// The 17 bytes become 32, and Decrypt returns all 32 with the 15 zeros. The original length is not
// stored, so a caller has to know it. Stream mode needs no fill and keeps 17 bytes at 17.
TEST_F(MediaConfEncryptTest, BlockModePadsWithZerosAndKeepsThem)
{
    CMediaConfEncrypt c;
    ASSERT_EQ(c.Initialize(1, "rn", nullptr, 1, 2, 3, FALSE, nullptr, 2), CM_OK);
    const std::string plain = Pattern(17, 9);
    const std::string sealed = EncryptWith(c, plain);
    ASSERT_EQ(sealed.size(), 32u);
    LPBYTE out = nullptr;
    DWORD len = 0;
    ASSERT_EQ(c.Decrypt(Bytes(sealed), 32, out, len), CM_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), len), plain + std::string(15, '\0'));

    CMediaConfEncrypt stream;
    ASSERT_EQ(stream.Initialize(1, "rn", nullptr, 1, 2, 3, TRUE, nullptr, 1), CM_OK);
    EXPECT_EQ(EncryptWith(stream, plain).size(), 17u);
}

TEST_F(MediaConfEncryptTest, DigestInputsAreOneTo2048Bytes)
{
    CMediaConfEncrypt c;
    // One byte above the limit, so even the largest case stays inside the buffer it describes.
    const std::string big = Pattern(2049, 10);
    struct Case
    {
        size_t len;
        CmResult rv;
    } const kCases[] = {{0, CM_ERROR_FAILURE}, {1, CM_OK}, {2048, CM_OK}, {2049, CM_ERROR_FAILURE}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.len);
        LPBYTE out = nullptr;
        EXPECT_EQ(c.MD5(Bytes(big), static_cast<DWORD>(k.len), out), k.rv);
    }
    LPBYTE out = nullptr;
    EXPECT_EQ(c.MD5(nullptr, 16, out), CM_ERROR_FAILURE);
    DWORD len = 0;
    EXPECT_EQ(c.Base64(Bytes(big), 0, TRUE, out, len, 0), CM_ERROR_FAILURE);
    // The pointer passed was valid: a zero length is reported with the same message as a missing
    // input.
    EXPECT_TRUE(m_trace.Contains("CMediaConfEncrypt::Base64, lpInData is NULL"));
}

}  // namespace

// The sessions' payload cipher over the shipped crypto module: what it
// enciphers deciphers with openssl's AES-256-CBC (and the other way round),
// the first 4 bytes in clear; a missing or partial module and a missing
// key refuse.
#include "appshare/common/XAsCipher.h"

#include <gtest/gtest.h>

#include "testing/MvxX11TestSupport.h"
#include "testing/TestTempFolder.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace appshare {
namespace {

using Bytes = std::vector<uint8_t>;

const unsigned char kKey[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                                0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                                0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
const unsigned char kIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

std::string Hex(const unsigned char* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += {digits[p[i] >> 4], digits[p[i] & 15]};
    return s;
}

// openssl enc -aes-256-cbc -nopad over the bytes, one way or the other.
Bytes OpenSsl(const Bytes& in, bool decipher, const unsigned char* iv)
{
    const CTestTempFolder folder("xascipher.");
    const std::string path = folder.NewFile(in.data(), in.size());
    std::vector<std::string> args = {"openssl", "enc", "-aes-256-cbc", "-nopad", "-K", Hex(kKey, 32),
                                     "-iv",     Hex(iv, 16), "-in", path};
    if (decipher)
        args.push_back("-d");
    Bytes out;
    EXPECT_EQ(0, mvxtest::RunCapture(args, &out));
    return out;
}

Bytes Take(unsigned char* p, unsigned long n)
{
    Bytes b(p, p + n);
    std::free(p);
    return b;
}

TEST(XAsCipher, AgreesWithOpenSslAesCbc)
{
    CXAsCipher cipher(CXAsCipher::kViewerTexts, RIVIROVA_MODULE);
    cipher.SetKey(kKey);
    cipher.SetIv(kIv);
    cipher.SetFlag(1);
    ASSERT_EQ(1, cipher.GetFlag());
    EXPECT_FALSE(cipher.IsMissing());

    struct Case {
        const char* name;
        size_t length;
    } const kCases[] = {{"8 bytes: 4 ciphered", 8}, {"a block", 20}, {"blocks and a part", 4 + 100}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes plain(c.length);
        for (size_t i = 0; i < plain.size(); ++i)
            plain[i] = uint8_t(i * 7 + 1);
        unsigned char* out = nullptr;
        unsigned long outLen = 0;
        ASSERT_EQ(0, cipher.Encrypt(plain.data(), plain.size(), out, outLen));
        const Bytes sent = Take(out, outLen);
        const size_t body = (c.length - 4 + 15) / 16 * 16;
        ASSERT_EQ(4 + body, sent.size());
        EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 4), Bytes(sent.begin(), sent.begin() + 4));
        // The last block is zero-filled.
        Bytes expected(plain.begin() + 4, plain.end());
        expected.resize(body, 0);
        EXPECT_EQ(expected, OpenSsl(Bytes(sent.begin() + 4, sent.end()), true, kIv));

        // openssl's cipher text deciphers whole.
        const Bytes theirs = OpenSsl(expected, false, kIv);
        ASSERT_EQ(0, cipher.Decrypt(theirs.data(), theirs.size(), out, outLen));
        EXPECT_EQ(expected, Take(out, outLen));
    }

    // Off again: the flag clears, the module stays usable.
    cipher.SetFlag(0);
    EXPECT_EQ(0, cipher.GetFlag());
    EXPECT_FALSE(cipher.IsMissing());
}

TEST(XAsCipher, RefusesWithoutModuleEntryOrKey)
{
    const unsigned char plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char* out = nullptr;
    unsigned long outLen = 0;
    struct Case {
        const char* name;
        std::string module;
        bool key;
    } const kCases[] = {
        {"no module file", "/nonexistent/librivirova_jni.so", true},
        {"a module without CryptoDataEx2", HALF_MODULE, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CXAsCipher cipher(CXAsCipher::kPresenterTexts, c.module);
        cipher.SetKey(kKey);
        cipher.SetIv(kIv);
        cipher.SetFlag(1);
        EXPECT_EQ(0, cipher.GetFlag());
        // Asked for and missing: the session sends nothing it should cipher.
        EXPECT_TRUE(cipher.IsMissing());
        EXPECT_NE(0, cipher.Encrypt(plain, sizeof plain, out, outLen));
        EXPECT_NE(0, cipher.Decrypt(plain, sizeof plain, out, outLen));
        EXPECT_EQ(nullptr, out);
    }
    // The module without a key.
    CXAsCipher cipher(CXAsCipher::kViewerTexts, RIVIROVA_MODULE);
    cipher.SetFlag(1);
    EXPECT_EQ(1, cipher.GetFlag());
    EXPECT_NE(0, cipher.Encrypt(plain, sizeof plain, out, outLen));
    EXPECT_NE(0, cipher.Decrypt(plain, sizeof plain, out, outLen));
    EXPECT_EQ(nullptr, out);
    // Too short to keep its head in clear.
    cipher.SetKey(kKey);
    EXPECT_NE(0, cipher.Encrypt(plain, 3, out, outLen));

    // Each request opens the module again: one gone since is missing.
    const CTestTempFolder folder("xascipher.");
    const std::string copy = folder.Path() + "/librivirova_jni.so";
    std::filesystem::copy_file(RIVIROVA_MODULE, copy);
    CXAsCipher moved(CXAsCipher::kViewerTexts, copy);
    moved.SetFlag(1);
    EXPECT_EQ(1, moved.GetFlag());
    ASSERT_EQ(0, unlink(copy.c_str()));
    moved.SetFlag(1);
    EXPECT_EQ(0, moved.GetFlag());
}

}  // namespace
}  // namespace appshare

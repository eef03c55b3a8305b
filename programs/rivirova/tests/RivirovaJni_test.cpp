// The crypto module loaded by path as the document-share module loads it,
// checked against the openssl command line.
#include "crypto/tests/CryptoTestUtil.h"

#include <dlfcn.h>

using namespace crypto_test;

namespace {

typedef int (*PFN_CryptoDataEx)(unsigned char*, int, unsigned char*, int, int, unsigned char**, int*, int, int);
typedef int (*PFN_CryptoDataEx2)(unsigned char*, int, unsigned char*, int, unsigned char*, int, int,
                                 unsigned char**, int*, int, int);
typedef void (*PFN_Free)(void*);

class RivirovaJniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv(CM_CRYPTO_DEFAULT_IV_ENV, kDefaultIVHex, 1);
        m_h = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(m_h) << dlerror();
        m_ex = reinterpret_cast<PFN_CryptoDataEx>(dlsym(m_h, "CryptoDataEx"));
        m_ex2 = reinterpret_cast<PFN_CryptoDataEx2>(dlsym(m_h, "CryptoDataEx2"));
        m_free = reinterpret_cast<PFN_Free>(dlsym(m_h, "Free"));
        ASSERT_TRUE(m_ex && m_ex2 && m_free);
    }
    void TearDown() override
    {
        if (m_h)
            dlclose(m_h);
    }

    // The module's result: its code, and the bytes it handed out (freed).
    int Run(const std::string& in, const std::string& key, const std::string* iv, bool bEncrypt, std::string& out,
            int nType = 512)
    {
        unsigned char* p = nullptr;
        int n = -1;
        const int rc = iv ? m_ex2(Bytes(in), int(in.size()), Bytes(key), int(key.size()), Bytes(*iv),
                                  int(iv->size()), bEncrypt, &p, &n, 0, nType)
                          : m_ex(Bytes(in), int(in.size()), Bytes(key), int(key.size()), bEncrypt, &p, &n, 0, nType);
        out.clear();
        if (rc == 0 && p)
            out.assign(reinterpret_cast<char*>(p), size_t(n));
        if (rc != 0) {
            EXPECT_EQ(p, nullptr);
        }
        m_free(p);
        return rc;
    }

    void* m_h = nullptr;
    PFN_CryptoDataEx m_ex = nullptr;
    PFN_CryptoDataEx2 m_ex2 = nullptr;
    PFN_Free m_free = nullptr;
};

TEST_F(RivirovaJniTest, EnciphersAsOpensslAesCbcWithZeroPadding)
{
    struct Case {
        const char* name;
        size_t keyLen;
        size_t dataLen;
        bool bOwnIV;
    } const kCases[] = {
        {"aes-128-cbc", 16, 20, true},
        {"aes-192-cbc", 24, 32, true},
        {"aes-256-cbc", 32, 1, true},
        {"aes-128-cbc", 16, 48, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (c.bOwnIV ? " own IV" : " default IV"));
        const std::string key = Pattern(c.keyLen, 5), iv = Pattern(16, 9), plain = Pattern(c.dataLen, 2);
        const std::string ivHex = c.bOwnIV ? Hex(iv) : kDefaultIVHex;
        std::string cipher, back;
        ASSERT_EQ(Run(plain, key, c.bOwnIV ? &iv : nullptr, true, cipher), 0);
        ASSERT_EQ(cipher.size() % 16, 0u);
        ASSERT_GE(cipher.size(), plain.size());
        std::string padded = plain;
        padded.resize(cipher.size(), '\0');
        EXPECT_EQ(Hex(OpensslEnc("-d -" + std::string(c.name) + " -nopad -K " + Hex(key) + " -iv " + ivHex, cipher)),
                  Hex(padded));
        ASSERT_EQ(Run(cipher, key, c.bOwnIV ? &iv : nullptr, false, back), 0);
        EXPECT_EQ(Hex(back), Hex(padded));
    }
}

TEST_F(RivirovaJniTest, AnIVOfAnotherSizeTakesTheDefaultSetting)
{
    const std::string key = Pattern(16, 1), shortIV = Pattern(8, 4), plain = Pattern(32, 6);
    std::string withShort, withDefault;
    ASSERT_EQ(Run(plain, key, &shortIV, true, withShort), 0);
    ASSERT_EQ(Run(plain, key, nullptr, true, withDefault), 0);
    EXPECT_EQ(Hex(withShort), Hex(withDefault));
    EXPECT_EQ(Hex(withDefault),
              Hex(OpensslEnc("-e -aes-128-cbc -nopad -K " + Hex(key) + " -iv " + kDefaultIVHex, plain)));
}

TEST_F(RivirovaJniTest, RefusesOtherKeySizesModesAndPartialBlocks)
{
    const std::string iv = Pattern(16, 3);
    std::string out;
    EXPECT_NE(Run(Pattern(16), Pattern(15), &iv, true, out), 0);
    EXPECT_NE(Run(Pattern(16), Pattern(20), &iv, true, out), 0);
    EXPECT_NE(Run(Pattern(16), Pattern(16), &iv, true, out, 256), 0);
    EXPECT_NE(Run(Pattern(17), Pattern(16), &iv, false, out), 0);
}

}  // namespace

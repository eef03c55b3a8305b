// The exported face of the media payload cipher: wrappers from the factory
// interoperate, agree with the cipher itself, and their block mode opens with
// the openssl command line under a key python3's hashlib derives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "crypto/tests/CryptoTestUtil.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/pdu/NewMultMediaEncryptWrap.h"

using namespace crypto_test;

namespace {

::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new CmTestHome);

constexpr DWORD kConfID = 0xA0B0C0D0;
constexpr DWORD kSiteID = 77;
constexpr DWORD kMeetingNumber = 0x01020304;
// A VoIP payload keeps its first 17 bytes in clear.
constexpr DWORD kClear = 17;

// The wrappers have no release through their interface; the tests know the
// class behind it.
struct WrapDeleter
{
    void operator()(INewMultMediaEncryptWrap* p) const { delete static_cast<CNewMultMediaEncryptWrap*>(p); }
};
typedef std::unique_ptr<INewMultMediaEncryptWrap, WrapDeleter> WrapPtr;

WrapPtr NewWrap()
{
    INewMultMediaEncryptWrap* p = nullptr;
    EXPECT_EQ(MMGetMultMediaEncrypt(p), CM_OK);
    return WrapPtr(p);
}

template <class C>
CmResult Through(C& c, bool bEncrypt, const std::string& in, DWORD offset, std::string& out)
{
    LPBYTE p = nullptr;
    DWORD len = 0;
    const CmResult rv = bEncrypt ? c.MultiMediaDataEncrypt(Bytes(in), static_cast<DWORD>(in.size()), p, len, offset)
                                 : c.MultiMediaDataDecrypt(Bytes(in), static_cast<DWORD>(in.size()), p, len, offset);
    if (rv == CM_OK)
        out.assign(reinterpret_cast<char*>(p), len);
    return rv;
}

class MultMediaEncryptWrapTest : public CryptoTest
{
};

TEST_F(MultMediaEncryptWrapTest, FactoryHandsOutANewObjectEachCall)
{
    WrapPtr a = NewWrap();
    WrapPtr b = NewWrap();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.get(), b.get());
}

TEST_F(MultMediaEncryptWrapTest, WrappersInteroperateAndAgreeWithTheCipher)
{
    std::string random = Pattern(32, 3);
    std::string iv = Pattern(16, 4);
    const std::string payload = Pattern(200, 5);
    WrapPtr sender = NewWrap();
    WrapPtr receiver = NewWrap();
    CNewMultMediaEncrypt cipher;
    for (INewMultMediaEncryptWrap* w : {sender.get(), receiver.get()})
        ASSERT_EQ(w->InitialEx(Bytes(random), 32, kConfID, kSiteID, kMeetingNumber, FALSE, 256, Bytes(iv), 16, 2),
                  CM_OK);
    ASSERT_EQ(cipher.InitialEx(Bytes(random), 32, kConfID, kSiteID, kMeetingNumber, FALSE, 256, Bytes(iv), 16, 2),
              CM_OK);

    std::string sealed, direct, opened;
    ASSERT_EQ(Through(*sender, true, payload, kClear, sealed), CM_OK);
    ASSERT_EQ(Through(cipher, true, payload, kClear, direct), CM_OK);
    EXPECT_EQ(Hex(sealed), Hex(direct));
    EXPECT_EQ(sealed.substr(0, kClear), payload.substr(0, kClear));
    ASSERT_EQ(Through(*receiver, false, sealed, kClear, opened), CM_OK);
    EXPECT_EQ(Hex(opened), Hex(payload));

    // The key is the first half of SHA-256 over the random number and the
    // meeting, conference and site numbers; the rest is AES-128-CBC over
    // [count of zero bytes][payload][zero bytes].
    const std::string key = Python("import hashlib, struct\n"
                                   "m = bytes.fromhex('" + Hex(random) + "') + struct.pack('>III', " +
                                   std::to_string(kMeetingNumber) + ", " + std::to_string(kConfID) + ", " +
                                   std::to_string(kSiteID) + ")\n"
                                   "print(hashlib.sha256(m).hexdigest()[:32])");
    const std::string body = payload.substr(kClear);
    const std::string padded =
        OpensslEnc("-d -aes-128-cbc -nopad -K " + key + " -iv " + Hex(iv), sealed.substr(kClear));
    const size_t zeros = (16 - (1 + body.size()) % 16) % 16;
    EXPECT_EQ(Hex(padded), Hex(std::string(1, static_cast<char>(zeros)) + body + std::string(zeros, '\0')));
}

TEST_F(MultMediaEncryptWrapTest, EndToEndKeyInStreamMode)
{
    std::string key = Pattern(16, 6);
    std::string iv = Pattern(16, 7);
    const std::string payload = Pattern(50, 8);
    WrapPtr a = NewWrap();
    WrapPtr b = NewWrap();
    ASSERT_EQ(a->InitialForE2E(Bytes(key), 16, TRUE, 128, Bytes(iv), 16), CM_OK);
    ASSERT_EQ(b->InitialForE2E(Bytes(key), 16, TRUE, 128, Bytes(iv), 16), CM_OK);
    std::string sealed, opened;
    ASSERT_EQ(Through(*a, true, payload, 0, sealed), CM_OK);
    EXPECT_EQ(Hex(sealed), Hex(OpensslEnc("-aes-128-ofb -K " + Hex(key) + " -iv " + Hex(iv), payload)));
    ASSERT_EQ(Through(*b, false, sealed, 0, opened), CM_OK);
    EXPECT_EQ(Hex(opened), Hex(payload));
}

// The vector length reaches the cipher as its int converts it: one beyond
// that range arrives negative, which the cipher takes as no vector.
TEST_F(MultMediaEncryptWrapTest, VectorLengthReachesTheCipherAsItConverts)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    std::string key = Pattern(16, 6);
    std::string iv = Pattern(16, 7);
    const std::string payload = Pattern(50, 8);
    WrapPtr beyond = NewWrap();
    WrapPtr none = NewWrap();
    trace.Clear();
    ASSERT_EQ(beyond->InitialForE2E(Bytes(key), 16, TRUE, 128, Bytes(iv), 0xFFFFFFFF), CM_OK);
    EXPECT_TRUE(trace.Contains("IVLength=-1"));
    ASSERT_EQ(none->InitialForE2E(Bytes(key), 16, TRUE, 128, Bytes(iv), 0), CM_OK);
    std::string a, b;
    ASSERT_EQ(Through(*beyond, true, payload, 0, a), CM_OK);
    ASSERT_EQ(Through(*none, true, payload, 0, b), CM_OK);
    EXPECT_EQ(Hex(a), Hex(b));
}

TEST_F(MultMediaEncryptWrapTest, ResultsAreTheCiphers)
{
    WrapPtr w = NewWrap();
    std::string out;
    EXPECT_EQ(Through(*w, true, "payload", 0, out), CM_ERROR_FAILURE);
    EXPECT_EQ(Through(*w, false, "payload", 0, out), CM_ERROR_NULL_POINTER);
    EXPECT_EQ(w->InitialEx(nullptr, 0, 1, 2, 3, FALSE, 64, nullptr, 0, 2), CM_ERROR_FAILURE);
    EXPECT_EQ(w->InitialForE2E(nullptr, 0, FALSE, 64, nullptr, 0), CM_ERROR_FAILURE);
    std::string random = Pattern(8, 1);
    ASSERT_EQ(w->InitialEx(Bytes(random), 8, 1, 2, 3, FALSE, 64, nullptr, 0, 1), CM_OK);
    // An offset at or past the end copies the payload unchanged.
    ASSERT_EQ(Through(*w, true, "payload", 7, out), CM_OK);
    EXPECT_EQ(out, "payload");
}

}  // namespace

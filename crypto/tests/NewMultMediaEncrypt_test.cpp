// The media payload cipher: its keys against python3's hashlib, its payload
// formats against the openssl command line, clear prefixes, failures and
// buffer growth.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/NewMultMediaEncrypt.h"
#include "crypto/tests/CryptoTestUtil.h"

using namespace crypto_test;

namespace {

// The key description of one recorded stream.
constexpr DWORD kMeetingNumber = 0x01020304;
// Has its top bit set, so a signed conversion on the way into the key material would change the
// digest.
constexpr DWORD kConfID = 0xA0B0C0D0;
constexpr DWORD kSiteID = 77;

// SHA-256 (or SHA-1) of the key material as python3 lays it out, in hex.
std::string PythonMaterialDigest(const std::string& random, const char* hash)
{
    // Joins the random bytes and three big-endian words in the order meeting, conference, site.
    // The hash name becomes part of the program, so it must be a hashlib function name. The result
    // has 64 hex digits for sha256 and 40 for sha1.
    return Python("import hashlib, struct\n"
                  "m = bytes.fromhex('" + Hex(random) + "') + struct.pack('>III', " + std::to_string(kMeetingNumber) +
                  ", " + std::to_string(kConfID) + ", " + std::to_string(kSiteID) + ")\n"
                  "print(hashlib." + hash + "(m).hexdigest())");
}

class NewMultMediaEncryptTest : public CryptoTest
{
protected:
    // The offset is the number of leading bytes to leave in clear. The output is copied, so later
    // calls on the same cipher cannot disturb an earlier result.
    std::string Encrypt(CNewMultMediaEncrypt& c, const std::string& in, DWORD offset)
    {
        LPBYTE out = nullptr;
        DWORD len = 0;
        EXPECT_EQ(c.MultiMediaDataEncrypt(Bytes(in), static_cast<DWORD>(in.size()), out, len, offset), CM_OK);
        return out ? std::string(reinterpret_cast<char*>(out), len) : std::string();
    }

    // Writes to plain only on success, so a test can preset it and see that a failed call
    // delivered nothing. The result code is returned unchecked because several tests want a
    // failure.
    CmResult Decrypt(CNewMultMediaEncrypt& c, const std::string& in, DWORD offset, std::string& plain)
    {
        LPBYTE out = nullptr;
        DWORD len = 0;
        const CmResult rv = c.MultiMediaDataDecrypt(Bytes(in), static_cast<DWORD>(in.size()), out, len, offset);
        if (rv == CM_OK)
            plain.assign(reinterpret_cast<char*>(out), len);
        return rv;
    }

};

// The digest has 32 bytes: the first 16 are the AES-128 key and the last 16 the IV. In hex, the
// key is digits 0 to 31 and the IV digits 32 to 63.
TEST_F(NewMultMediaEncryptTest, Version2KeyAndIVAreTheHalvesOfTheMaterialsSha256)
{
    const std::string random = Pattern(40, 11);
    const std::string digest = PythonMaterialDigest(random, "sha256");
    // Asserted because substr throws when its start lies beyond the end of a shorter text.
    ASSERT_EQ(digest.size(), 64u);

    BYTE iv[16] = {};
    DWORD ivLen = 0;
    // Static, so the IV can be worked out before a cipher exists. It takes conference, site,
    // meeting, while the material starts with the meeting number.
    ASSERT_EQ(CNewMultMediaEncrypt::CreateIV(Bytes(random), 40, kConfID, kSiteID, kMeetingNumber, iv, ivLen), CM_OK);
    EXPECT_EQ(ivLen, 16u);
    EXPECT_EQ(Hex(iv, 16), digest.substr(32));

    // A block-mode payload made with the derived key opens with openssl under
    // python's first half and the IV, as [pad count][payload][zero bytes].
    CNewMultMediaEncrypt c;
    ASSERT_EQ(c.InitialEx(Bytes(random), 40, kConfID, kSiteID, kMeetingNumber, FALSE, 1024, iv, 16, 2), CM_OK);
    const std::string payload = Pattern(100, 5);
    const std::string cipherText = Encrypt(c, payload, 0);
    // One count byte and 100 payload bytes make 101, which the next whole block rounds up to 112.
    // The 11 added bytes are the 0x0b expected at the front.
    ASSERT_EQ(cipherText.size(), 112u);
    const std::string padded = OpensslEnc("-d -aes-128-cbc -nopad -K " + digest.substr(0, 32) + " -iv " + Hex(iv, 16),
                                          cipherText);
    EXPECT_EQ(Hex(padded), Hex(std::string(1, '\x0b') + payload + std::string(11, '\0')));
}

// SHA-1 gives 20 bytes, of which the first 16, or 32 hex digits, form the key. The 31-byte payload
// and its count byte fill exactly two blocks, so the count is 0 and nothing follows.
TEST_F(NewMultMediaEncryptTest, Version1KeyIsTheMaterialsSha1AndNoIVMeansTheDefault)
{
    const std::string random = Pattern(16, 12);
    const std::string digest = PythonMaterialDigest(random, "sha1");
    CNewMultMediaEncrypt c;
    ASSERT_EQ(c.InitialEx(Bytes(random), 16, kConfID, kSiteID, kMeetingNumber, FALSE, 1024, nullptr, 0, 1), CM_OK);
    const std::string payload = Pattern(31, 5);
    const std::string cipherText = Encrypt(c, payload, 0);
    const std::string padded =
        OpensslEnc("-d -aes-128-cbc -nopad -K " + digest.substr(0, 32) + " -iv " + kDefaultIVHex, cipherText);
    EXPECT_EQ(Hex(padded), Hex(std::string(1, '\0') + payload));
}

// Long random parts go into the material whole: no length of the random part
// a caller can hold is refused.
TEST_F(NewMultMediaEncryptTest, LongRandomPartsDeriveTheMaterialsDigests)
{
    // 0xFFFF and 0x10000 lie on either side of what a 16-bit length can hold, so a length cut to
    // 16 bits would give a wrong digest from the second one on.
    for (const size_t randomLen : {size_t{16}, size_t{0xFFFF}, size_t{0x10000}, size_t{1} << 20}) {
        SCOPED_TRACE(randomLen);
        const std::string random = Pattern(randomLen, 13);
        const DWORD len = static_cast<DWORD>(randomLen);

        BYTE iv[16] = {};
        DWORD ivLen = 0;
        ASSERT_EQ(CNewMultMediaEncrypt::CreateIV(Bytes(random), len, kConfID, kSiteID, kMeetingNumber, iv, ivLen),
                  CM_OK);
        // Checks the version-2 side of the derivation; the version-1 key is checked below through
        // openssl, so both hashes see each length.
        EXPECT_EQ(Hex(iv, ivLen), PythonMaterialDigest(random, "sha256").substr(32));

        CNewMultMediaEncrypt c;
        ASSERT_EQ(c.InitialEx(Bytes(random), len, kConfID, kSiteID, kMeetingNumber, FALSE, 1024, nullptr, 0, 1), CM_OK);
        const std::string payload = Pattern(31, 5);
        const std::string key = PythonMaterialDigest(random, "sha1").substr(0, 32);
        const std::string padded =
            OpensslEnc("-d -aes-128-cbc -nopad -K " + key + " -iv " + kDefaultIVHex, Encrypt(c, payload, 0));
        EXPECT_EQ(Hex(padded), Hex(std::string(1, '\0') + payload));
    }
}

// OFB is a keystream, so there is neither a count byte nor padding and the size stays 1200. That
// is also more than the 512 given at initialisation, so the result cannot depend on that size
// being enough.
TEST_F(NewMultMediaEncryptTest, StreamModeIsOpensslsAes128Ofb)
{
    const std::string key = Pattern(16, 21);
    const std::string iv = Pattern(16, 22);
    CNewMultMediaEncrypt c;
    ASSERT_EQ(c.InitialForE2E(Bytes(key), 16, TRUE, 512, Bytes(iv), 16), CM_OK);
    const std::string payload = Pattern(1200, 23);
    const std::string ours = Encrypt(c, payload, 0);
    EXPECT_EQ(ours.size(), payload.size());
    EXPECT_EQ(Hex(ours), Hex(OpensslEnc("-aes-128-ofb -K " + Hex(key) + " -iv " + Hex(iv), payload)));
    // The keystream starts again at the IV for every payload.
    EXPECT_EQ(Encrypt(c, payload, 0), ours);
    std::string back;
    ASSERT_EQ(Decrypt(c, ours, 0, back), CM_OK);
    EXPECT_EQ(back, payload);
}

// The prefix comes out at the same place in clear, and encryption starts right behind it. In block
// mode 300 bytes with 17 in clear leave 283; with the count byte and padding they become 288, for
// 305 in all.
TEST_F(NewMultMediaEncryptTest, ClearPrefixesPassUntouched)
{
    const std::string random = Pattern(32, 31);
    BYTE iv[16];
    DWORD ivLen = 0;
    ASSERT_EQ(CNewMultMediaEncrypt::CreateIV(Bytes(random), 32, kConfID, kSiteID, kMeetingNumber, iv, ivLen), CM_OK);
    struct Case
    {
        const char* name;
        DWORD prefix;
        BOOL bStream;
    } const kCases[] = {
        {"camera RTP payload", 0, FALSE}, {"VoIP packet", 17, FALSE}, {"application data", 24, FALSE},
        {"SVC data", 48, FALSE},          {"VoIP, stream mode", 17, TRUE},
    };
    const std::string payload = Pattern(300, 32);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CNewMultMediaEncrypt cipher;
        ASSERT_EQ(cipher.InitialEx(Bytes(random), 32, kConfID, kSiteID, kMeetingNumber, c.bStream, 1536, iv, 16, 2),
                  CM_OK);
        const std::string sealed = Encrypt(cipher, payload, c.prefix);
        EXPECT_EQ(sealed.substr(0, c.prefix), payload.substr(0, c.prefix));
        // Makes sure the cipher really ran, since a plain copy would pass both the prefix check
        // and the round trip.
        EXPECT_NE(sealed.substr(c.prefix, 16), payload.substr(c.prefix, 16));
        std::string back;
        ASSERT_EQ(Decrypt(cipher, sealed, c.prefix, back), CM_OK);
        EXPECT_EQ(back, payload);
    }
}

// Sealing 200 bytes with 17 in clear gives 17 + 192 = 209. Read with a prefix of 24, 185 bytes
// remain, and with 0 all 209; neither is a multiple of 16, so both fail.
TEST_F(NewMultMediaEncryptTest, WrongPrefixOrCorruptPayloadFails)
{
    const std::string random = Pattern(32, 41);
    CNewMultMediaEncrypt c;
    ASSERT_EQ(c.InitialEx(Bytes(random), 32, kConfID, kSiteID, kMeetingNumber, FALSE, 1536, nullptr, 0, 2), CM_OK);
    const std::string sealed = Encrypt(c, Pattern(200, 42), 17);
    std::string back = "untouched";
    EXPECT_EQ(Decrypt(c, sealed, 24, back), CM_ERROR_FAILURE);
    EXPECT_EQ(Decrypt(c, sealed, 0, back), CM_ERROR_FAILURE);
    EXPECT_EQ(back, "untouched");
    EXPECT_TRUE(m_trace.Contains("MultiMediaDataEncrypt, Decrypt Error"));

    // A prefix at or beyond the end copies the payload unchanged.
    const std::string shortPayload = Pattern(10, 43);
    // With nothing left behind the prefix there is no count byte or padding either, so the size
    // stays the same even in block mode.
    EXPECT_EQ(Encrypt(c, shortPayload, 10), shortPayload);
    ASSERT_EQ(Decrypt(c, shortPayload, 99, back), CM_OK);
    EXPECT_EQ(back, shortPayload);
}

// The count byte takes room as well: 15 bytes and the count fill one block and grow by 1, while 16
// bytes need a second block and grow by 16.
TEST_F(NewMultMediaEncryptTest, BlockModeGrowsByOneToSixteenBytes)
{
    CNewMultMediaEncrypt c;
    const std::string key = Pattern(16, 51);
    ASSERT_EQ(c.InitialForE2E(Bytes(key), 16, FALSE, 64, nullptr, 0), CM_OK);
    struct Case
    {
        size_t in;
        size_t out;
    } const kCases[] = {{1, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 48}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.in);
        const std::string payload = Pattern(k.in, 52);
        const std::string sealed = Encrypt(c, payload, 0);
        EXPECT_EQ(sealed.size(), k.out);
        std::string back;
        ASSERT_EQ(Decrypt(c, sealed, 0, back), CM_OK);
        EXPECT_EQ(back, payload);
    }
}

// The attempts share one object, so none of the refused calls may leave a key behind for the
// cipher calls at the end.
TEST_F(NewMultMediaEncryptTest, UnknownKeyVersionOrTypeFails)
{
    const std::string random = Pattern(8, 61);
    CNewMultMediaEncrypt c;
    EXPECT_EQ(c.InitialEx(Bytes(random), 8, 1, 2, 3, FALSE, 256, nullptr, 0, 3), CM_ERROR_FAILURE);
    EXPECT_TRUE(m_trace.Contains("CNewMultMediaEncrypt::Initialize() invaliable key version:3"));
    EXPECT_EQ(c.Initialize(2, "rn", nullptr, 1, 2, 3, FALSE, 256, nullptr, 0, 1), CM_ERROR_FAILURE);
    EXPECT_EQ(c.Initialize(0, "rn", nullptr, 1, 2, 3, FALSE, 256, nullptr, 0, 1), CM_ERROR_FAILURE);
    EXPECT_EQ(c.InitialEx(nullptr, 8, 1, 2, 3, FALSE, 256, nullptr, 0, 1), CM_ERROR_FAILURE);
    // Eight bytes will do as random material for a digest, but not as a direct AES key.
    EXPECT_EQ(c.InitialForE2E(Bytes(random), 8, FALSE, 256, nullptr, 0), CM_ERROR_INVALID_ARG);

    // Still no key (Initialize prepared the buffers).
    LPBYTE out = nullptr;
    DWORD len = 0;
    EXPECT_EQ(c.MultiMediaDataDecrypt(Bytes(random), 8, out, len, 0), CM_ERROR_FAILURE);
    EXPECT_EQ(c.MultiMediaDataEncrypt(Bytes(random), 8, out, len, 0), CM_ERROR_FAILURE);
    EXPECT_EQ(out, nullptr);
}

// Initialize prepares its buffers and says so before it looks at the key:
// the master key it does not take fails it, and a cipher call after finds
// the buffers and no key.
TEST_F(NewMultMediaEncryptTest, InitializePreparesItsBuffersBeforeItRefusesTheMasterKey)
{
    CNewMultMediaEncrypt c;
    EXPECT_EQ(c.Initialize(0, "rn", nullptr, 1, 2, 3, FALSE, 256, nullptr, 0, 1), CM_ERROR_FAILURE);
    EXPECT_TRUE(m_trace.Contains("CNewMultMediaEncrypt::Initialize IVLength = 0 wKeyVersion = 1"));
    EXPECT_TRUE(m_trace.Contains("CNewMultMediaEncrypt::Initialize, MasterKey, Not Supported"));
    // Two whole blocks, so the failure below cannot be put down to the length of the data.
    const std::string payload = Pattern(32, 62);
    LPBYTE out = nullptr;
    DWORD len = 0;
    EXPECT_EQ(c.MultiMediaDataDecrypt(Bytes(payload), 32, out, len, 0), CM_ERROR_FAILURE);
}

// What the cipher cannot read is refused or left alone: a missing text, a
// negative IV length, a direct key AES does not take.
TEST_F(NewMultMediaEncryptTest, RefusesWhatItCannotReadAndKeepsWhatItHas)
{
    // Uses one ciphertext as a yardstick: after each refused or partial call, the same payload
    // must encrypt to the same bytes, which holds only if key, IV and mode are unchanged.
    const std::string random = Pattern(16, 63);
    const std::string iv = Pattern(16, 64);
    const std::string payload = Pattern(48, 65);
    CNewMultMediaEncrypt c;
    EXPECT_EQ(c.Initialize(1, nullptr, nullptr, 1, 2, 3, FALSE, 256, nullptr, 0, 1), CM_ERROR_NULL_POINTER);

    ASSERT_EQ(c.InitialEx(Bytes(random), 16, 1, 2, 3, FALSE, 256, Bytes(iv), 16, 2), CM_OK);
    const std::string sealed = Encrypt(c, payload, 0);
    // A negative IV length keeps the stored IV.
    ASSERT_EQ(c.InitialEx(Bytes(random), 16, 1, 2, 3, FALSE, 256, Bytes(iv), -1, 2), CM_OK);
    EXPECT_EQ(Encrypt(c, payload, 0), sealed);

    // A 20-byte direct key is refused after the buffers, and the key stays.
    m_trace.Clear();
    const std::string key20 = Pattern(20, 66);
    EXPECT_EQ(c.InitialForE2E(Bytes(key20), 20, FALSE, 256, nullptr, 0), CM_ERROR_INVALID_ARG);
    EXPECT_TRUE(m_trace.Contains("CNewMultMediaEncrypt::InitialForE2E, 0 IVLength=0"));
    // The refused call passed a null IV with length 0, so this also shows that the stored IV was
    // not dropped.
    EXPECT_EQ(Encrypt(c, payload, 0), sealed);

    // 24- and 32-byte keys are AES-192 and AES-256, as openssl has them; a
    // derived key after them is 16 bytes again.
    for (const int bits : {192, 256}) {
        const std::string key = Pattern(bits / 8, 67);
        ASSERT_EQ(c.InitialForE2E(Bytes(key), bits / 8, TRUE, 256, Bytes(iv), 16), CM_OK);
        EXPECT_EQ(Encrypt(c, payload, 0),
                  OpensslEnc("-aes-" + std::to_string(bits) + "-ofb -K " + Hex(key) + " -iv " + Hex(iv), payload))
            << bits;
    }
    // Goes back from a 32-byte key in stream mode to a derived key in block mode, so a key length
    // or mode left over would change the output.
    ASSERT_EQ(c.InitialEx(Bytes(random), 16, 1, 2, 3, FALSE, 256, Bytes(iv), 16, 2), CM_OK);
    EXPECT_EQ(Encrypt(c, payload, 0), sealed);
}

// The text counts without its terminating zero, as strlen gives it. One extra byte in the material
// would change the digest and with it the whole ciphertext behind the prefix.
TEST_F(NewMultMediaEncryptTest, InitializeDerivesFromTheRandomNumberText)
{
    const char* text = "configured-random-number";
    CNewMultMediaEncrypt fromText;
    CNewMultMediaEncrypt fromBytes;
    ASSERT_EQ(fromText.Initialize(1, text, nullptr, kConfID, kSiteID, kMeetingNumber, FALSE, 1536, nullptr, 0, 2),
              CM_OK);
    ASSERT_EQ(fromBytes.InitialEx(reinterpret_cast<BYTE*>(const_cast<char*>(text)),
                                  static_cast<DWORD>(std::strlen(text)), kConfID, kSiteID, kMeetingNumber, FALSE, 1536,
                                  nullptr, 0, 2),
              CM_OK);
    const std::string payload = Pattern(64, 71);
    EXPECT_EQ(Encrypt(fromText, payload, 17), Encrypt(fromBytes, payload, 17));
}

// An IV length other than 16 is accepted at initialisation, yet encryption then gives the same
// bytes as with the default IV passed explicitly.
TEST_F(NewMultMediaEncryptTest, EightByteIVIsStoredButTheDefaultIVApplies)
{
    const std::string key = Pattern(16, 81);
    const std::string shortIV = Pattern(8, 82);
    const std::string defaultIV = FromHex(kDefaultIVHex);
    CNewMultMediaEncrypt withShort;
    CNewMultMediaEncrypt withDefault;
    ASSERT_EQ(withShort.InitialForE2E(Bytes(key), 16, FALSE, 128, Bytes(shortIV), 8), CM_OK);
    ASSERT_EQ(withDefault.InitialForE2E(Bytes(key), 16, FALSE, 128, Bytes(defaultIV), 16), CM_OK);
    const std::string payload = Pattern(40, 83);
    EXPECT_EQ(Encrypt(withShort, payload, 0), Encrypt(withDefault, payload, 0));

    // Without a configured default IV such a cipher cannot run.
    ConfigureSecrets(false);
    LPBYTE out = nullptr;
    DWORD len = 0;
    // This cipher encrypted successfully a moment ago, so the default IV is looked up for each
    // payload and not kept from initialisation.
    EXPECT_EQ(withShort.MultiMediaDataEncrypt(Bytes(payload), 40, out, len, 0), CM_ERROR_NOT_AVAILABLE);
    EXPECT_TRUE(m_trace.Contains(CM_CRYPTO_DEFAULT_IV_ENV));
}

TEST_F(NewMultMediaEncryptTest, MissingDefaultIVIsReportedOnce)
{
    // A version-1 recording carries no IV: every payload needs the default.
    const std::string random = Pattern(16, 84);
    CNewMultMediaEncrypt c;
    ASSERT_EQ(c.InitialEx(Bytes(random), 16, kConfID, kSiteID, kMeetingNumber, FALSE, 1024, nullptr, 0, 1), CM_OK);
    const std::string cipherText = Encrypt(c, Pattern(200, 85), 17);

    ConfigureSecrets(false);
    // Leaves out what set-up and the change of settings may have traced, so the count below covers
    // the five failing calls alone.
    m_trace.Clear();
    for (int i = 0; i < 5; ++i) {
        std::string plain;
        EXPECT_EQ(Decrypt(c, cipherText, 17, plain), CM_ERROR_NOT_AVAILABLE);
    }
    const std::vector<TrvTraceRecord> lines = m_trace.Records();
    // Five failures but one line: the message must not repeat for each payload of a stream. It is
    // asserted because the next check reads the first record.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(std::string(lines[0].text).find(CM_CRYPTO_DEFAULT_IV_ENV), std::string::npos);

    // Once configured, the same cipher works again.
    ConfigureSecrets(true);
    // The cipher is not initialised again; its key is still in place and the default IV is found
    // at the next call.
    std::string plain;
    EXPECT_EQ(Decrypt(c, cipherText, 17, plain), CM_OK);
    EXPECT_EQ(plain, Pattern(200, 85));
}

// The buffer starts at 1536 bytes. A 2000-byte payload does not fit, and doubling to 3072 is
// enough.
TEST_F(NewMultMediaEncryptTest, ResultBufferGrowsByDoublingOrToTheNeededSize)
{
    const std::string key = Pattern(16, 91);
    CNewMultMediaEncrypt c;
    ASSERT_EQ(c.InitialForE2E(Bytes(key), 16, FALSE, 1536, nullptr, 0), CM_OK);
    m_trace.Clear();
    Encrypt(c, Pattern(2000, 92), 0);
    EXPECT_TRUE(m_trace.Contains("CheckMemSize, ReAlloc BuffSize: 3072"));
    m_trace.Clear();
    Encrypt(c, Pattern(2000, 93), 0);
    // The same size again fits in the 3072 bytes, so the buffer is kept and not made anew for each
    // payload.
    EXPECT_FALSE(m_trace.Contains("CheckMemSize, ReAlloc BuffSize: "));
    const std::string big = Pattern(7000, 94);
    const std::string sealed = Encrypt(c, big, 0);
    // Doubling 3072 gives 6144, still too small, so the needed size is taken instead: the 7000
    // payload bytes plus 16 for count byte and padding. The ciphertext itself takes 7008.
    EXPECT_TRUE(m_trace.Contains("CheckMemSize, ReAlloc BuffSize: 7016"));
    std::string back;
    ASSERT_EQ(Decrypt(c, sealed, 0, back), CM_OK);
    EXPECT_EQ(back, big);
}

}  // namespace

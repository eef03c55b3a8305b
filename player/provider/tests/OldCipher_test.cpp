// The older cipher interface that libfeeder exports (the crypto library's
// classes in their older forms): keys of version 1 and payloads from the
// configured default IV, checked against the openssl command line and
// against the current forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "crypto/CmCryptoSettings.h"
#include "crypto/CmDataCryptoHandler.h"
#include "crypto/ExtAesCrypto.h"
#include "crypto/MediaConfEncrypt.h"
#include "crypto/NewMultMediaEncrypt.h"
#include "crypto/RiVirova.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "player/provider/tests/RvnProviderTestUtil.h"

namespace {

// The same 32 hex digits go to the library through the environment and to openssl as -iv, so both
// sides cipher from the same 16 bytes.
constexpr const char* kIVHex = "0f0e0d0c0b0a09080706050403020100";

// Collects the command's whole output, zero bytes included, since append takes the count that
// fread returned. If the pipe can't be opened the result is empty, which callers notice when they
// check sizes. A non-zero exit is recorded as a test failure, but the text read so far is still
// returned.
std::string Run(const std::string& cmd)
{
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string text;
    if (!pipe)
        return text;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
        text.append(buf, n);
    EXPECT_EQ(pclose(pipe), 0) << cmd;
    return text;
}

// The data reaches openssl through a file on its standard input, so binary bytes and zeros never
// pass through the shell's parsing. Every call overwrites the same cipher.in, so two calls must
// not overlap.
std::string Openssl(const std::string& args, const std::string& data)
{
    const std::string in = provider_test::TestHome() + "cipher.in";
    provider_test::WriteFile(in, data);
    return Run("openssl " + args + " < " + in);
}

// Most significant byte first: 0x11223344 becomes the bytes 11 22 33 44. Key material mixes the
// ids in this order, whatever the host's own byte order is.
std::string BigEndian(uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// The pointer goes into the string's own storage, so the string must outlive its use and must not
// be resized meanwhile. Taking a non-const reference keeps temporaries out.
LPBYTE Bytes(std::string& s)
{
    return reinterpret_cast<LPBYTE>(&s[0]);
}

class OldCipherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variable has to be set before Reload, so that the reloaded settings belong to this
        // IV when a test body starts to cipher.
        setenv(CM_CRYPTO_DEFAULT_IV_ENV, kIVHex, 1);
        CCmCryptoSettings::Reload();
        // The order here is random text, meeting, conference, site, while the Initialize calls
        // take conference, site, meeting. Swapping two ids in this string would give another
        // digest and every openssl comparison would fail.
        const std::string material = std::string(kRandom) + BigEndian(kMeeting) + BigEndian(kConf) + BigEndian(kSite);
        // SHA-1 gives 20 bytes, of which the first 16 serve as the AES-128 key. An openssl run
        // that produced nothing leaves the key short, and the assertion below then stops the test
        // before it compares anything.
        key = Openssl("dgst -sha1 -binary", material).substr(0, 16);
        ASSERT_EQ(key.size(), 16u);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the variable is removed and the
        // settings loaded again; otherwise later tests would run with this IV.
        unsetenv(CM_CRYPTO_DEFAULT_IV_ENV);
        CCmCryptoSettings::Reload();
    }

    std::string KeyHex() const { return feeder_test::Hex(key); }

    static constexpr const char* kRandom = "meeting-random-text";
    // Within each id the four bytes differ, so a wrong byte order or two swapped ids changes the
    // derived key.
    static constexpr uint32_t kConf = 0x01020304;
    static constexpr uint32_t kSite = 0x0A0B0C0D;
    static constexpr uint32_t kMeeting = 0x11223344;
    std::string key;
};

TEST_F(OldCipherTest, BlockPayloadsAreAesCbcUnderTheSha1Key)
{
    CNewMultMediaEncrypt old;
    ASSERT_EQ(old.Initialize(1, kRandom, nullptr, kConf, kSite, kMeeting, FALSE, 1536), 0);
    // 4 + 16 + 13 = 33 bytes: a header, then 29 bytes that are not a multiple of the block size,
    // so the cipher has to fill up the last block.
    std::string payload = "HEAD" + std::string("sixteen bytes!!!") + "and some more";
    LPBYTE out = nullptr;
    DWORD outLen = 0;
    // The final argument, 4, is the number of leading bytes passed through in clear; ciphering
    // starts behind them.
    ASSERT_EQ(old.MultiMediaDataEncrypt(Bytes(payload), static_cast<DWORD>(payload.size()), out, outLen, 4), 0);
    const std::string sealed(reinterpret_cast<char*>(out), outLen);
    EXPECT_EQ(sealed.substr(0, 4), "HEAD");
    ASSERT_EQ((outLen - 4) % 16, 0u);
    // With -nopad openssl returns the deciphered blocks whole, including the bytes that the cipher
    // added around the payload.
    const std::string plain =
        Openssl("enc -d -aes-128-cbc -nopad -K " + KeyHex() + " -iv " + kIVHex, sealed.substr(4));
    ASSERT_EQ(plain.size(), outLen - 4);
    // One byte precedes the payload inside the blocks, hence the start at 1: bytes 1 to 29 of the
    // plain text are the 29 payload bytes behind "HEAD". What follows them is filling and is not
    // compared here.
    EXPECT_EQ(plain.substr(1, payload.size() - 4), payload.substr(4));
    // Encrypting that block layout with openssl gives our bytes again.
    EXPECT_EQ(Openssl("enc -e -aes-128-cbc -nopad -K " + KeyHex() + " -iv " + kIVHex, plain), sealed.substr(4));

    // The crypto library's own interface with key version 1 and no IV
    // opens it.
    CNewMultMediaEncrypt current;
    ASSERT_EQ(current.Initialize(1, kRandom, nullptr, kConf, kSite, kMeeting, FALSE, 1536, nullptr, 0, 1), 0);
    // Decryption gets a writable copy, so the sealed bytes stay as they were even if it works in
    // place.
    std::string copy = sealed;
    LPBYTE back = nullptr;
    DWORD backLen = 0;
    ASSERT_EQ(current.MultiMediaDataDecrypt(Bytes(copy), outLen, back, backLen, 4), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), backLen), payload);
}

TEST_F(OldCipherTest, StreamPayloadsAreAesOfbAndKeepTheLength)
{
    CNewMultMediaEncrypt old;
    std::string random = kRandom;
    // This form takes the random text as bytes with a length, without the terminating zero, and
    // must reach the same key as the text form. TRUE selects the stream cipher.
    ASSERT_EQ(old.InitialEx(Bytes(random), static_cast<DWORD>(random.size()), kConf, kSite, kMeeting, TRUE, 1536), 0);
    // 3 clear bytes and 37 ciphered ones; 37 is no multiple of 16, so an unchanged length of 40
    // shows that nothing was padded.
    std::string payload = "xyz" + std::string(37, 'q');
    LPBYTE out = nullptr;
    DWORD outLen = 0;
    ASSERT_EQ(old.MultiMediaDataEncrypt(Bytes(payload), static_cast<DWORD>(payload.size()), out, outLen, 3), 0);
    ASSERT_EQ(outLen, payload.size());
    const std::string sealed(reinterpret_cast<char*>(out), outLen);
    EXPECT_EQ(sealed.substr(3),
              Openssl("enc -e -aes-128-ofb -nopad -K " + KeyHex() + " -iv " + kIVHex, payload.substr(3)));
    std::string copy = sealed;
    LPBYTE back = nullptr;
    DWORD backLen = 0;
    // The object that encrypted also decrypts. That works only if the second call starts from the
    // IV again and not from where the first left the key stream.
    ASSERT_EQ(old.MultiMediaDataDecrypt(Bytes(copy), outLen, back, backLen, 3), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), backLen), payload);
}

// The conference cipher's older forms: the data key is MD5 over the random
// text and the three ids, blocks are AES-CBC from the default IV, and Base64
// takes the standard alphabet.
TEST_F(OldCipherTest, ConferenceCipherDataKeyIsMd5AndBase64IsStandard)
{
    const std::string material = std::string(kRandom) + BigEndian(kMeeting) + BigEndian(kConf) + BigEndian(kSite);
    // The same material as for the fixture's key, but MD5 yields exactly 16 bytes, so the digest
    // is used uncut.
    const std::string md5 = Openssl("dgst -md5 -binary", material);
    ASSERT_EQ(md5.size(), 16u);
    CMediaConfEncrypt old;
    ASSERT_EQ(old.Initialize(1, kRandom, nullptr, kConf, kSite, kMeeting, FALSE), 0);
    // Exactly two blocks: this cipher's output is compared with an unpadded openssl run, which
    // needs whole blocks as input.
    std::string block = "thirty-two bytes of conference!!";
    ASSERT_EQ(block.size(), 32u);
    LPBYTE out = nullptr;
    DWORD outLen = 0;
    ASSERT_EQ(old.Encrypt(Bytes(block), static_cast<DWORD>(block.size()), out, outLen), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), outLen),
              Openssl("enc -e -aes-128-cbc -nopad -K " + feeder_test::Hex(md5) + " -iv " + kIVHex, block));

    // The bits of fb ff fe split into the six-bit values 62, 63, 63, 62, the two places where
    // Base64 alphabets differ. The standard one gives "+//+"; the URL form would give "-__-".
    std::string text = "\xfb\xff\xfe";
    LPBYTE coded = nullptr;
    DWORD codedLen = 0;
    ASSERT_EQ(old.Base64(Bytes(text), static_cast<DWORD>(text.size()), TRUE, coded, codedLen), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(coded), codedLen), "+//+");
}

TEST_F(OldCipherTest, RefusedKeysAndBlockLengths)
{
    CNewMultMediaEncrypt old;
    // The media cipher accepts key version 1 alone of the three tried in these tests: 0 is refused
    // even with both texts present, and so is 2.
    EXPECT_EQ(old.Initialize(0, kRandom, "hard", kConf, kSite, kMeeting, FALSE, 1536), 10001);
    EXPECT_EQ(old.Initialize(2, kRandom, nullptr, kConf, kSite, kMeeting, FALSE, 1536), 10001);
    BYTE none = 0;
    // The pointer is valid here, so it is the zero length that causes the refusal.
    EXPECT_EQ(old.InitialEx(&none, 0, kConf, kSite, kMeeting, FALSE, 1536), 10001);
    // A key as given must be one AES takes; an empty one is no key.
    BYTE e2e[33] = {};
    // Two different codes are expected: 10001 for the missing key (null, length 0) and 10008 for a
    // key that is there but has a length other than 16, 24 or 32.
    for (DWORD len : {0u, 8u, 15u, 17u, 33u})
        EXPECT_EQ(old.InitialForE2E(len ? e2e : nullptr, len, FALSE, 1536), len ? 10008 : 10001) << len;
    for (DWORD len : {16u, 24u, 32u})
        EXPECT_EQ(old.InitialForE2E(e2e, len, FALSE, 1536), 0) << len;

    std::string in(17, 'a');
    std::string buf(64, '\0');
    // This interface writes into the caller's buffer: p points into buf, and the result is read
    // from there afterwards.
    LPBYTE p = Bytes(buf);
    int outLen = 0;
    // Block mode adds no padding here, so 17 bytes, one more than a block, are refused.
    EXPECT_EQ(IExtAesCrypto::CryptoDataBlock(Bytes(in), 17, Bytes(key), 16, TRUE, p, outLen), 10001);
    std::string five = "hello";
    // The last TRUE selects the stream cipher, for which five bytes are a valid input and give
    // five bytes out.
    EXPECT_EQ(IExtAesCrypto::CryptoDataEx(Bytes(five), 5, Bytes(key), 16, TRUE, p, outLen, TRUE), 0);
    EXPECT_EQ(outLen, 5);
    EXPECT_EQ(std::string(buf.data(), 5),
              Openssl("enc -e -aes-128-ofb -nopad -K " + KeyHex() + " -iv " + kIVHex, five));
    LPBYTE fresh = nullptr;
    EXPECT_EQ(CCmDataCryptoHandler::CryptoData(0x100, Bytes(in), 17, Bytes(key), 16, TRUE, fresh, outLen, FALSE),
              10008);
}

// The data cipher's older forms hand out new buffers ciphered from the
// default IV: blocks completed with zero bytes, streams as long as their
// input; the dispatching form goes by its stream flag.
TEST_F(OldCipherTest, DataCipherOlderFormsStartFromTheDefaultIV)
{
    std::string in = "seventeen bytes!!";
    // 17 input bytes and 15 zeros make the 32 bytes that openssl needs under -nopad, and that the
    // block form is expected to produce by itself.
    const std::string block = Openssl("enc -e -aes-128-cbc -nopad -K " + KeyHex() + " -iv " + kIVHex,
                                      in + std::string(15, '\0'));
    const std::string stream = Openssl("enc -e -aes-128-ofb -nopad -K " + KeyHex() + " -iv " + kIVHex, in);
    using Form = CmResult (*)(std::string&, std::string&, LPBYTE&, int&);
    struct Case
    {
        const char* name;
        Form run;
        const std::string& expected;
    } const kCases[] = {
        {"block", [](std::string& i, std::string& k, LPBYTE& o, int& n) {
             return CCmDataCrypto_AES::CryptoDataBlock(Bytes(i), 17, Bytes(k), 16, TRUE, o, n);
         }, block},
        {"stream", [](std::string& i, std::string& k, LPBYTE& o, int& n) {
             return CCmDataCrypto_AES::CryptoDataStream(Bytes(i), 17, Bytes(k), 16, TRUE, o, n);
         }, stream},
        {"dispatch, block", [](std::string& i, std::string& k, LPBYTE& o, int& n) {
             return CCmDataCrypto_AES::CryptoData(Bytes(i), 17, Bytes(k), 16, TRUE, o, n, FALSE);
         }, block},
        {"dispatch, stream", [](std::string& i, std::string& k, LPBYTE& o, int& n) {
             return CCmDataCrypto_AES::CryptoData(Bytes(i), 17, Bytes(k), 16, TRUE, o, n, TRUE);
         }, stream},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each form allocates its result and sets the pointer, so the loop starts from null and
        // hands the buffer back after the comparison has copied it.
        LPBYTE out = nullptr;
        int outLen = 0;
        ASSERT_EQ(c.run(in, key, out, outLen), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), outLen), c.expected);
        IRiVirova::Free(out);
    }
}

// A null random text derives no key: both ciphers refuse it, and neither
// then ciphers a payload.
TEST_F(OldCipherTest, NullRandomTextIsRefusedAndMakesNoKey)
{
    // Two whole blocks, so the calls below can't be refused for the length, only for the missing
    // key.
    std::string payload(32, 'p');
    LPBYTE out = nullptr;
    DWORD outLen = 0;
    CNewMultMediaEncrypt media;
    EXPECT_EQ(media.Initialize(1, nullptr, nullptr, kConf, kSite, kMeeting, FALSE, 1536), 10005);
    // Only a non-zero result is asked for, not a certain code; the pointer left at null shows that
    // no output was handed out.
    EXPECT_NE(media.MultiMediaDataEncrypt(Bytes(payload), 32, out, outLen, 0), 0);
    EXPECT_NE(media.MultiMediaDataDecrypt(Bytes(payload), 32, out, outLen, 0), 0);
    EXPECT_EQ(out, nullptr);

    CMediaConfEncrypt conf;
    EXPECT_EQ(conf.Initialize(1, nullptr, nullptr, kConf, kSite, kMeeting, FALSE), 10005);
    EXPECT_NE(conf.Encrypt(Bytes(payload), 32, out, outLen), 0);
    EXPECT_NE(conf.Decrypt(Bytes(payload), 32, out, outLen), 0);
    EXPECT_EQ(out, nullptr);

    // The master key is made of both texts, the config's and the built-in one.
    const std::pair<const char*, const char*> kMasterTexts[] = {{nullptr, "hard"}, {"config", nullptr}};
    for (const auto& texts : kMasterTexts) {
        SCOPED_TRACE(texts.first ? "no built-in text" : "no config text");
        CMediaConfEncrypt master;
        EXPECT_EQ(master.Initialize(0, texts.first, texts.second, kConf, kSite, kMeeting, FALSE), 10001);
        EXPECT_NE(master.Encrypt(Bytes(payload), 32, out, outLen), 0);
        EXPECT_EQ(out, nullptr);
    }
}

// A conference cipher whose new set-up fails keeps nothing of the last
// meeting's key: it ciphers nothing rather than cipher with that key.
TEST_F(OldCipherTest, FailedConferenceSetUpLetsGoOfTheLastKey)
{
    std::string block(32, 'b');
    LPBYTE out = nullptr;
    DWORD outLen = 0;
    CMediaConfEncrypt conf;
    // The first set-up has to succeed and really cipher, so that there is a key which the failing
    // one could leave behind.
    ASSERT_EQ(conf.Initialize(1, kRandom, nullptr, kConf, kSite, kMeeting, FALSE), 0);
    ASSERT_EQ(conf.Encrypt(Bytes(block), 32, out, outLen), 0);
    ASSERT_EQ(conf.Initialize(1, nullptr, nullptr, kConf + 1, kSite, kMeeting, FALSE), 10005);
    // The pointer still holds the first result; without this reset the null check below could not
    // tell whether the refused call produced anything.
    out = nullptr;
    EXPECT_NE(conf.Encrypt(Bytes(block), 32, out, outLen), 0);
    EXPECT_EQ(out, nullptr);
}

}  // namespace

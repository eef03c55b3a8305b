// Meeting tickets: a version-2 ticket made by python3 and the openssl command
// line decodes to its attributes; tampering, age, malformed lengths and
// version-1 tickets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "crypto/CmBase64Algorithm.h"
#include "crypto/MediaConfEncrypt.h"
#include "crypto/MediaConfTicketFormat.h"
#include "crypto/RiVirova.h"
#include "crypto/tests/CryptoTestUtil.h"
#include "crypto/tests/MediaConfTicketFormatTestPeer.h"

using namespace crypto_test;

namespace {

// The time the tests run at. Ticket timestamps are worked out from it, and the expiry test expects
// its digits in a trace message, so both must change together.
constexpr DWORD kNow = 1700000000;

// A plain function, since the clock hook takes a function pointer with no arguments and no state.
DWORD FixedNow()
{
    return kNow;
}

// Most significant byte first, as struct.pack('>I') writes it: 161 becomes 00 00 00 a1. The
// explicit length of 4 keeps the zero bytes, at which a C string would end.
std::string Be32(DWORD v)
{
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    return std::string(b, 4);
}

// Encode hands over a buffer that the caller must give back with IRiVirova::Free, so the text is
// copied out first.
std::string Base64(const std::string& bytes)
{
    LPBYTE out = nullptr;
    DWORD len = 0;
    EXPECT_EQ(CCmBase64Algorithm::Encode(Bytes(bytes), static_cast<DWORD>(bytes.size()), out, len), CM_OK);
    std::string text(reinterpret_cast<char*>(out), len);
    IRiVirova::Free(out);
    return text;
}

// The reverse of Base64, with the same ownership: copy, then Free. The URL-safe python ticket is
// turned into the standard alphabet before it comes here.
std::string Unbase64(const std::string& text)
{
    LPBYTE out = nullptr;
    DWORD len = 0;
    EXPECT_EQ(CCmBase64Algorithm::Decode(Bytes(text), static_cast<DWORD>(text.size()), out, len), CM_OK);
    std::string bytes(reinterpret_cast<char*>(out), len);
    IRiVirova::Free(out);
    return bytes;
}

// The values a ticket's attributes carry; the arrays stay owned here.
struct Attributes
{
    std::string password = "meeting-pass";
    std::string url = "https://kdt.example.com/mc";
    std::string random = "0123456789abcdef";
    // 100 seconds old against a lifetime of 3600, well inside the age limit, so tests that are not
    // about age never meet it.
    DWORD timeStamp = kNow - 100;
    DWORD lifeTime = 3600;
    // Points into the strings above and owns none of their bytes. After a string or time is
    // changed, Fill must run again, or this keeps the old pointers, lengths and times.
    CAuthTicketAttributes attrib;

    // The ids and times differ from one another, so two fields swapped in encoding or decoding
    // show up. 0xCAFEF00D has its top bit set, which would expose a signed conversion.
    Attributes()
    {
        attrib.m_pSerialNumber = 0x11223344;
        attrib.m_dwStartTime = 1699990000;
        attrib.m_dwMeetingNumber = 987654321;
        attrib.m_dwConfID = 0xCAFEF00D;
        attrib.m_dwSiteID = 4242;
        attrib.m_dwUserID = 31337;
        attrib.m_dwConferenceType = 5;
        attrib.m_ClientType = 7;
        attrib.m_dwEncryption = 1;
        attrib.m_HostIndicator = 1;
        attrib.m_uCodec = 0x0102;
        Fill();
    }

    // Sets lengths and pointers together. An empty text is passed as null with length 0, the same
    // form the decoder is expected to return for a missing URL.
    void Fill()
    {
        attrib.m_dwMeetingPassLen = static_cast<DWORD>(password.size());
        attrib.m_pMeetingpassword = password.empty() ? nullptr : Bytes(password);
        // The URL length travels as a single byte, so 255 is the longest these tests can describe;
        // 256 would wrap to 0 here.
        attrib.m_dwKDTUrlLen = static_cast<BYTE>(url.size());
        attrib.m_pKDTUrl = url.empty() ? nullptr : Bytes(url);
        attrib.m_dwRandomLen = static_cast<DWORD>(random.size());
        attrib.m_pRandomNum = random.empty() ? nullptr : Bytes(random);
        attrib.m_dwTimeStamp = timeStamp;
        attrib.m_dwLifeTime = lifeTime;
    }
};

// Each length is asserted before its bytes are compared, so memcmp never runs past a shorter
// decoded text. A failed ASSERT leaves only this function, and the calling test goes on.
void ExpectSameAttributes(const CAuthTicketAttributes& got, const CAuthTicketAttributes& want)
{
    EXPECT_EQ(got.m_pSerialNumber, want.m_pSerialNumber);
    ASSERT_EQ(got.m_dwMeetingPassLen, want.m_dwMeetingPassLen);
    if (want.m_dwMeetingPassLen) {
        EXPECT_EQ(std::memcmp(got.m_pMeetingpassword, want.m_pMeetingpassword, want.m_dwMeetingPassLen), 0);
        // The decoder puts a zero byte after the password, outside the declared length, so the
        // text can also be read as a C string.
        EXPECT_EQ(got.m_pMeetingpassword[want.m_dwMeetingPassLen], 0);
    }
    // Licence information is not carried: a ticket that declares some is refused, as the
    // malformed-block test shows.
    EXPECT_EQ(got.m_dwLiceseInfoLen, 0u);
    EXPECT_EQ(got.m_dwStartTime, want.m_dwStartTime);
    EXPECT_EQ(got.m_dwMeetingNumber, want.m_dwMeetingNumber);
    EXPECT_EQ(got.m_dwConfID, want.m_dwConfID);
    EXPECT_EQ(got.m_dwSiteID, want.m_dwSiteID);
    EXPECT_EQ(got.m_dwUserID, want.m_dwUserID);
    EXPECT_EQ(got.m_dwConferenceType, want.m_dwConferenceType);
    EXPECT_EQ(got.m_ClientType, want.m_ClientType);
    EXPECT_EQ(got.m_dwTimeStamp, want.m_dwTimeStamp);
    EXPECT_EQ(got.m_dwLifeTime, want.m_dwLifeTime);
    EXPECT_EQ(got.m_dwEncryption, want.m_dwEncryption);
    EXPECT_EQ(got.m_HostIndicator, want.m_HostIndicator);
    ASSERT_EQ(got.m_dwKDTUrlLen, want.m_dwKDTUrlLen);
    if (want.m_dwKDTUrlLen) {
        EXPECT_EQ(std::memcmp(got.m_pKDTUrl, want.m_pKDTUrl, want.m_dwKDTUrlLen), 0);
    } else {
        EXPECT_EQ(got.m_pKDTUrl, nullptr);
    }
    EXPECT_EQ(got.m_uCodec, want.m_uCodec);
    ASSERT_EQ(got.m_dwRandomLen, want.m_dwRandomLen);
    if (want.m_dwRandomLen) {
        EXPECT_EQ(std::memcmp(got.m_pRandomNum, want.m_pRandomNum, want.m_dwRandomLen), 0);
    }
}

class TicketTest : public CryptoTest
{
protected:
    // Initialises a formatter with the configured text and a fresh 32-byte shared key in URL-safe
    // form. Clearing the trace last keeps set-up messages out of what the tests search for.
    void SetUp() override
    {
        CryptoTest::SetUp();
        // The hook is static and so shared by all formatters in the process, including the ones
        // that tests create themselves.
        CMediaConfTicketFormatTestPeer::SetNowFunction(FixedNow);
        m_shared = Pattern(32, 77);
        m_sharedText = Python("import base64\nprint(base64.urlsafe_b64encode(bytes.fromhex('" + Hex(m_shared) +
                              "')).decode())");
        m_iv = Pattern(16, 78);
        ASSERT_EQ(m_format.Initialize("configured-rn", m_sharedText.c_str()), CM_OK);
        m_trace.Clear();
    }

    void TearDown() override
    {
        // Taken out before the base class cleans up, so the fixed clock does not stay installed
        // for tests that follow.
        CMediaConfTicketFormatTestPeer::SetNowFunction(nullptr);
        CryptoTest::TearDown();
    }

    // Encodes with the fixture's IV, so the same attributes give the same bytes each time. The
    // tampering test relies on the default ids 1 and 2.
    std::string MakeV2(Attributes& a, DWORD printer = 1, DWORD service = 2)
    {
        LPBYTE text = nullptr;
        DWORD len = 0;
        EXPECT_EQ(m_format.Encrypt(2, printer, service, &a.attrib, text, len, Bytes(m_iv), 16), CM_OK);
        return text ? std::string(reinterpret_cast<char*>(text), len) : std::string();
    }

    // Checks the rule that goes with every result: both pointers set on success, both null on
    // failure. After a failure the two members still hold the values of an earlier decode, so
    // callers must look at the return value first.
    CmResult Decode(const std::string& ticket)
    {
        PAUTHTICKETFORMAT format = nullptr;
        PAUTHTICKETATTRIB attrib = nullptr;
        const CmResult rv = m_format.Decrypt(ticket.c_str(), static_cast<DWORD>(ticket.size()), format, attrib);
        if (rv == CM_OK) {
            EXPECT_TRUE(format && attrib);
            // Kept as pointers, with nothing copied or freed here; tests read them right after the
            // decode they belong to.
            m_gotFormat = format;
            m_gotAttrib = attrib;
        } else {
            EXPECT_EQ(format, nullptr);
            EXPECT_EQ(attrib, nullptr);
        }
        return rv;
    }

    // A version-2 ticket around any attribute bytes, sealed with our keys.
    std::string SealV2(const std::string& attributes)
    {
        // Does the encoder's work by hand, so that attribute bytes the encoder would never write
        // still arrive with a correct seal.
        CMediaConfEncrypt c;
        EXPECT_EQ(c.Initialize(0, nullptr, nullptr, 0, 0, 0, FALSE, m_sharedText.c_str(), 2), CM_OK);
        std::string plain = attributes;
        // Adds 1 to 16 bytes, each holding the count: a 12-byte block gets four bytes of value 4,
        // and one that is already whole gets 16 more. The cipher itself fills with zeros, so this
        // padding must be complete before Encrypt is called.
        const size_t n = 16 - plain.size() % 16;
        plain.append(n, static_cast<char>(n));
        c.SetIV(Bytes(m_iv), 16);
        LPBYTE out = nullptr;
        DWORD len = 0;
        EXPECT_EQ(c.Encrypt(Bytes(plain), static_cast<DWORD>(plain.size()), out, len), CM_OK);
        // The sealed part starts with the key version byte 3 and the IV, then the ciphertext. It
        // is put together here, before the HMAC call reuses the same output pointer.
        const std::string body = std::string(1, '\3') + m_iv + std::string(reinterpret_cast<char*>(out), len);
        int macLen = 0;
        EXPECT_EQ(c.HMacSha256(Bytes(body), static_cast<DWORD>(body.size()), out, macLen), CM_OK);
        const std::string sealed = body + std::string(reinterpret_cast<char*>(out), 32);
        // The 13-byte header is the version, two ids and the length of everything after it. It is
        // added after the MAC is made and is not covered by it.
        return Base64(std::string(1, '\2') + Be32(1) + Be32(2) + Be32(static_cast<DWORD>(sealed.size())) + sealed);
    }

    CMediaConfTicketFormat m_format;
    std::string m_shared;
    std::string m_sharedText;
    std::string m_iv;
    PAUTHTICKETFORMAT m_gotFormat = nullptr;
    PAUTHTICKETATTRIB m_gotAttrib = nullptr;
};

// Python and openssl build the ticket from the layout alone, so an error made alike in our encoder
// and decoder cannot hide. The printer id has its top bit set to catch a sign error.
TEST_F(TicketTest, Version2TicketMadeByPythonAndOpensslDecodes)
{
    Attributes a;
    const std::string program =
        "import base64, hashlib, hmac, struct, subprocess\n"
        "s = bytes.fromhex('" + Hex(m_shared) + "')\n"
        "iv = bytes.fromhex('" + Hex(m_iv) + "')\n"
        "t1 = hmac.new(s, b'1', hashlib.sha256).digest()\n"
        "k2 = hmac.new(s, t1 + b'2', hashlib.sha256).digest()\n"
        "pw, url, rnd = b'" + a.password + "', b'" + a.url + "', b'" + a.random + "'\n"
        "attr = struct.pack('>II', 0x11223344, len(pw)) + pw + struct.pack('>I', 0)\n"
        "attr += struct.pack('>IIIIIIBIIBBB', 1699990000, 987654321, 0xCAFEF00D, 4242, 31337, 5, 7, " +
        std::to_string(a.timeStamp) + ", 3600, 1, 1, len(url)) + url\n"
        "attr += struct.pack('>II', 0x0102, len(rnd)) + rnd\n"
        "n = 16 - len(attr) % 16\n"
        "plain = attr + bytes([n]) * n\n"
        "ct = subprocess.run(['openssl', 'enc', '-aes-256-cbc', '-nopad', '-K', t1.hex(), '-iv', iv.hex()],\n"
        "                    input=plain, capture_output=True, check=True).stdout\n"
        "body = bytes([3]) + iv + ct\n"
        "ticket = struct.pack('>BIII', 2, 0xDEADBEEF, 0x0BADF00D, len(body) + 32) + body\n"
        "ticket += hmac.new(k2, body, hashlib.sha256).digest()\n"
        "print(base64.urlsafe_b64encode(ticket).decode())\n";
    const std::string ticket = Python(program);
    // Stops here if the script printed nothing, so that a python or openssl failure is not taken
    // for a decoding fault.
    ASSERT_FALSE(ticket.empty());

    ASSERT_EQ(Decode(ticket), CM_OK);
    EXPECT_EQ(m_gotFormat->m_Version, 2);
    EXPECT_EQ(m_gotFormat->m_strPrinterNameID, 0xDEADBEEFu);
    EXPECT_EQ(m_gotFormat->m_dwServiceID, 0x0BADF00Du);
    ExpectSameAttributes(*m_gotAttrib, a.attrib);
    BYTE version = 0;
    // Static and called without any key: the version can be read before it is known which keys a
    // ticket needs.
    ASSERT_EQ(CMediaConfTicketFormat::GetVersion(ticket.c_str(), static_cast<DWORD>(ticket.size()), version), CM_OK);
    EXPECT_EQ(version, 2);

    // Our own encoding of the same attributes and IV is byte for byte python's.
    const std::string ours = MakeV2(a, 0xDEADBEEF, 0x0BADF00D);
    // Compares decoded bytes, since python wrote the URL-safe alphabet and ours is read in the
    // standard one. Equality is possible because the IV is handed in and nothing random is added.
    EXPECT_EQ(Unbase64(ours), Unbase64(Python("print('" + ticket + "'.replace('-', '+').replace('_', '/'))")));
}

TEST_F(TicketTest, TamperedVersion2TicketsAreRejected)
{
    Attributes a;
    const std::string bytes = Unbase64(MakeV2(a));
    // Takes off the header: one version byte and three four-byte words.
    const size_t L = bytes.size() - 13;
    // 49 is the key version byte, the 16-byte IV and the 32-byte seal. The default texts are 12,
    // 26 and 16 bytes long, so the block has 110 bytes, the ciphertext 112, L is 161 and the whole
    // ticket 174 bytes.
    const size_t C = L - 49;
    struct Case
    {
        const char* name;
        size_t offset;
        // False for bytes that the seal covers and for the seal itself. The two ids lie in the
        // header outside it, so a change there still decodes and appears in the id.
        bool bDecodes;
    } const kCases[] = {
        {"key version byte", 13, false},
        {"first IV byte", 14, false},
        {"last IV byte", 29, false},
        {"first ciphertext byte", 30, false},
        {"last ciphertext byte", 30 + C - 1, false},
        {"first seal byte", 30 + C, false},
        {"last seal byte", bytes.size() - 1, false},
        {"printer-name id", 1, true},
        {"service id", 8, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string tampered = bytes;
        // XOR with a nonzero value always changes the byte, whatever it held.
        tampered[c.offset] = static_cast<char>(tampered[c.offset] ^ 0x5A);
        if (c.bDecodes) {
            ASSERT_EQ(Decode(Base64(tampered)), CM_OK);
            // The untouched ids add up to 3. Changing the last byte of the service id turns 2 into
            // 88, for a sum of 89.
            EXPECT_NE(m_gotFormat->m_strPrinterNameID + m_gotFormat->m_dwServiceID, 1u + 2u);
        } else {
            EXPECT_NE(Decode(Base64(tampered)), CM_OK);
        }
    }
}

// A ticket stays valid for four times its lifetime. With 600 seconds that is 2400: a timestamp of
// 1699997600 passes and 1699997599 fails. For a future timestamp the unsigned age would wrap to
// about 4.29 billion seconds, so that case must not be judged by plain subtraction.
TEST_F(TicketTest, AgeBoundaryHoldsToTheSecond)
{
    struct Case
    {
        const char* name;
        DWORD timeStamp;
        CmResult rv;
    } const kCases[] = {
        {"exactly four lifetimes old", kNow - 4 * 600, CM_OK},
        {"one second older", kNow - 4 * 600 - 1, CM_ERROR_INVALID_ARG},
        {"issued in the future", kNow + 100000, CM_OK},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Attributes a;
        a.timeStamp = c.timeStamp;
        a.lifeTime = 600;
        // Copies the changed times into the attributes; without it the cases would all carry the
        // default ones.
        a.Fill();
        EXPECT_EQ(Decode(MakeV2(a)), c.rv);
    }
    EXPECT_TRUE(m_trace.Contains("CMediaConfTicketFormat::DecryptV2() Ticket Expired! current time=1700000000"));
}

TEST_F(TicketTest, LayoutSizes)
{
    // 56 fixed bytes and 40 of texts: a 96-byte attribute block.
    Attributes a;
    a.password = std::string(10, 'p');
    a.url = std::string(20, 'u');
    a.random = std::string(10, 'r');
    a.Fill();
    const std::string v2 = Unbase64(MakeV2(a));
    // The 96 bytes are already whole blocks, so 16 bytes of padding follow, making 112. Key
    // version, IV and seal bring that to 161.
    EXPECT_EQ(v2.size(), 13u + 161u);
    // The length word sits at offset 9, after the version byte and the two ids.
    EXPECT_EQ(v2.substr(9, 4), Be32(161));
    EXPECT_EQ(static_cast<BYTE>(v2[13]), 3);

    LPBYTE text = nullptr;
    DWORD len = 0;
    // Version 0 is accepted and uses the version-1 layout, which takes no IV from the caller.
    ASSERT_EQ(m_format.Encrypt(0, 1, 2, &a.attrib, text, len, nullptr, 0), CM_OK);
    const std::string v1 = Unbase64(std::string(reinterpret_cast<char*>(text), len));
    // Here a 16-byte MD5 follows the 96 attribute bytes; the 112 then get 16 bytes of padding.
    // Neither IV nor MAC is stored.
    EXPECT_EQ(v1.size(), 13u + 128u);
    EXPECT_EQ(v1.substr(9, 4), Be32(128));
}

TEST_F(TicketTest, Version1RoundTripWithTheConfiguredText)
{
    Attributes a;
    LPBYTE text = nullptr;
    DWORD len = 0;
    ASSERT_EQ(m_format.Encrypt(0, 5, 6, &a.attrib, text, len, nullptr, 0), CM_OK);
    const std::string ticket(reinterpret_cast<char*>(text), len);
    // Starts at a value the ticket does not hold, so a result of 0 proves that GetVersion wrote
    // it.
    BYTE version = 9;
    ASSERT_EQ(CMediaConfTicketFormat::GetVersion(ticket.c_str(), len, version), CM_OK);
    EXPECT_EQ(version, 0);
    ASSERT_EQ(Decode(ticket), CM_OK);
    EXPECT_EQ(m_gotFormat->m_strPrinterNameID, 5u);
    ExpectSameAttributes(*m_gotAttrib, a.attrib);

    // Another formatter with another built-in text cannot read it.
    setenv(CM_CRYPTO_TICKET_RN_ENV, "some other text", 1);
    // The settings are read again only on request, so this has to come after setenv and before the
    // second formatter is initialised. Both formatters share the other two texts, which leaves the
    // built-in one as the sole difference.
    CCmCryptoSettings::Reload();
    CMediaConfTicketFormat other;
    ASSERT_EQ(other.Initialize("configured-rn", m_sharedText.c_str()), CM_OK);
    PAUTHTICKETFORMAT format = nullptr;
    PAUTHTICKETATTRIB attrib = nullptr;
    EXPECT_NE(other.Decrypt(ticket.c_str(), len, format, attrib), CM_OK);
}

TEST_F(TicketTest, Version1TicketMadeByPythonAndOpensslDecodes)
{
    // Key: MD5 of the built-in text, then MD5 of the configured text; the
    // default IV; the attributes, their MD5 and block padding inside.
    const std::string ticket = Python(
        "import base64, hashlib, struct, subprocess\n"
        "attr = struct.pack('>II', 7, 2) + b'pw' + struct.pack('>I', 0)\n"
        "attr += struct.pack('>IIIIIIBIIBBB', 1, 2, 3, 4, 5, 6, 7, " + std::to_string(kNow - 10) +
        ", 3600, 1, 0, 0)\n"
        "attr += struct.pack('>II', 9, 4) + b'0123'\n"
        "plain = attr + hashlib.md5(attr).digest()\n"
        "n = 16 - len(plain) % 16\n"
        "plain += bytes([n]) * n\n"
        "key = hashlib.md5(b'" + std::string(kTicketRN) + "').digest() + hashlib.md5(b'configured-rn').digest()\n"
        "ct = subprocess.run(['openssl', 'enc', '-aes-256-cbc', '-nopad', '-K', key.hex(), '-iv', '" +
        kDefaultIVHex + "'],\n"
        "                    input=plain, capture_output=True, check=True).stdout\n"
        "print(base64.b64encode(struct.pack('>BIII', 1, 10, 20, len(ct)) + ct).decode())\n");
    // The attributes take 62 bytes and the digest 16, so two padding bytes of value 2 complete the
    // 80 bytes that openssl encrypts.
    ASSERT_EQ(Decode(ticket), CM_OK);
    EXPECT_EQ(m_gotFormat->m_Version, 1);
    EXPECT_EQ(m_gotFormat->m_dwServiceID, 20u);
    EXPECT_EQ(m_gotAttrib->m_pSerialNumber, 7u);
    // These string comparisons need the zero byte that the decoder puts after each text, as no
    // length is passed.
    EXPECT_STREQ(reinterpret_cast<char*>(m_gotAttrib->m_pMeetingpassword), "pw");
    EXPECT_EQ(m_gotAttrib->m_dwUserID, 5u);
    EXPECT_EQ(m_gotAttrib->m_pKDTUrl, nullptr);
    EXPECT_EQ(m_gotAttrib->m_uCodec, 9u);
    EXPECT_STREQ(reinterpret_cast<char*>(m_gotAttrib->m_pRandomNum), "0123");

    // One changed ciphertext byte breaks the digest (or the parse).
    std::string bytes = Unbase64(ticket);
    // Offset 20 is past the 13-byte header, in the first ciphertext block. In CBC that garbles the
    // first decrypted block and flips one bit in the second.
    bytes[20] = static_cast<char>(bytes[20] ^ 1);
    EXPECT_EQ(Decode(Base64(bytes)), CM_ERROR_FAILURE);
}

// Takes the settings away and uses a new formatter, since the fixture's own was initialised while
// they were present.
TEST_F(TicketTest, Version1NeedsTheBuiltInTextSetting)
{
    ConfigureSecrets(false);
    CMediaConfTicketFormat format;
    m_trace.Clear();
    EXPECT_EQ(format.Initialize("configured-rn", nullptr), CM_ERROR_NOT_INITIALIZED);
    EXPECT_TRUE(m_trace.Contains(CM_CRYPTO_TICKET_RN_ENV));
    Attributes a;
    LPBYTE text = nullptr;
    DWORD len = 0;
    EXPECT_EQ(format.Encrypt(0, 1, 2, &a.attrib, text, len, nullptr, 0), CM_ERROR_FAILURE);
    // The failed Initialize rules out version 2 as well, even with a valid IV.
    EXPECT_EQ(format.Encrypt(2, 1, 2, &a.attrib, text, len, Bytes(m_iv), 16), CM_ERROR_FAILURE);
}

// A suffix counts only at the very end, so "ab.wavcd" keeps its 8 characters. A text shorter than
// any suffix must keep its length too, without a look at bytes before its start.
TEST_F(TicketTest, MediaFileSuffixesAreTrimmed)
{
    Attributes a;
    const std::string ticket = MakeV2(a);
    struct Case
    {
        const char* name;
        std::string text;
        DWORD trimmed;
    } const kCases[] = {
        {".wav", ticket + ".wav", static_cast<DWORD>(ticket.size())},
        {".smi", ticket + ".smi", static_cast<DWORD>(ticket.size())},
        {".sa", ticket + ".sa", static_cast<DWORD>(ticket.size())},
        {".rm", ticket + ".rm", static_cast<DWORD>(ticket.size())},
        {".wav inside", "ab.wavcd", 8},
        {"shorter than a suffix", "ab", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CMediaConfTicketFormat::GetTicketTrimLen(c.text.c_str(), static_cast<DWORD>(c.text.size())),
                  c.trimmed);
    }
    EXPECT_EQ(Decode(ticket + ".wav"), CM_OK);

    // A buffer that holds the ticket and its suffix and nothing after: the
    // suffix is found without a read past it.
    const std::string bare = ticket + ".wav";
    // A heap block of exactly this size has no terminating zero after it, so a memory checker can
    // catch a read of even one byte too many.
    std::unique_ptr<char[]> exact(new char[bare.size()]);
    std::memcpy(exact.get(), bare.data(), bare.size());
    EXPECT_EQ(CMediaConfTicketFormat::GetTicketTrimLen(exact.get(), static_cast<DWORD>(bare.size())), ticket.size());
}

TEST_F(TicketTest, TextLimitsAndRepeatedDecodes)
{
    // The seal covers at most 2,048 bytes, which bounds the texts a ticket
    // can carry well below the 2,047 bytes a password length may declare.
    Attributes tooLong;
    tooLong.password = std::string(2047, 'x');
    tooLong.Fill();
    LPBYTE text = nullptr;
    DWORD len = 0;
    // The attributes come to 2145 bytes, 2160 with padding. The seal would cover 17 more, 2177 in
    // all, which is over the limit.
    EXPECT_EQ(m_format.Encrypt(2, 1, 2, &tooLong.attrib, text, len, Bytes(m_iv), 16), CM_ERROR_FAILURE);

    Attributes longPassword;
    // With no URL this makes 1972 bytes of attributes, 1984 with padding and 2001 under the seal,
    // so it still fits.
    longPassword.password = std::string(1900, 'x');
    longPassword.url.clear();
    longPassword.Fill();
    const std::string first = MakeV2(longPassword);
    Attributes plain;
    const std::string second = MakeV2(plain);

    ASSERT_EQ(Decode(first), CM_OK);
    EXPECT_EQ(m_gotAttrib->m_dwMeetingPassLen, 1900u);
    EXPECT_EQ(m_gotAttrib->m_pKDTUrl, nullptr);
    // Decoding a short ticket after a long one on the same formatter shows that nothing of the
    // first remains, including its missing URL.
    ASSERT_EQ(Decode(second), CM_OK);
    ExpectSameAttributes(*m_gotAttrib, plain.attrib);
}

TEST_F(TicketTest, MalformedAttributeBlocksAreRejected)
{
    // The fixed fields after the password, as the layout lists them.
    const std::string middle = Be32(0) + Be32(1) + Be32(2) + Be32(3) + Be32(4) + Be32(5) + Be32(6) +
                               std::string(1, '\7') + Be32(kNow) + Be32(60) + std::string("\1\1", 2);
    struct Case
    {
        const char* name;
        std::string attributes;
    } const kCases[] = {
        {"shorter than the fixed fields", Be32(1) + Be32(0) + Be32(0)},
        {"password longer than 2047", Be32(1) + Be32(3000) + std::string(300, 'p') + middle},
        {"password past the end", Be32(1) + Be32(200) + "abc"},
        {"licence information", Be32(1) + Be32(0) + Be32(4) + "LLLL" + middle},
        {"URL past the end", Be32(1) + Be32(0) + middle + std::string(1, '\xff') + "short"},
        {"random number past the end", Be32(1) + Be32(0) + middle + std::string(1, '\0') + Be32(9) + Be32(100) + "r"},
        {"random number longer than 2047", Be32(1) + Be32(0) + middle + std::string(1, '\0') + Be32(9) + Be32(5000)},
    };
    // These blocks are correctly padded and sealed, so the refusal has to come from reading the
    // attributes. The declared lengths reach past the data: the URL byte ff claims 255 bytes where
    // 5 follow.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(SealV2(c.attributes)), CM_ERROR_FAILURE);
    }
    // The same frame with a well-formed block decodes.
    ASSERT_EQ(Decode(SealV2(Be32(1) + Be32(0) + middle + std::string(1, '\0') + Be32(9) + Be32(0))), CM_OK);
    EXPECT_EQ(m_gotAttrib->m_uCodec, 9u);
}

TEST_F(TicketTest, MalformedFramesAreRejected)
{
    // Stops before the length word, so that each case can add its own.
    const std::string header = std::string(1, '\2') + Be32(1) + Be32(2);
    struct Case
    {
        const char* name;
        std::string bytes;
    } const kCases[] = {
        {"header only", header},
        {"shorter than the header", header.substr(0, 5)},
        {"length 0", header + Be32(0)},
        {"length past the data", header + Be32(200) + std::string(100, 'x')},
        {"length above 8191", header + Be32(9000) + std::string(9000, 'x')},
        {"no room for a block", header + Be32(60) + std::string(60, 'x')},
        {"ciphertext not whole blocks", header + Be32(70) + std::string(70, 'x')},
    };
    // Of a declared length, 49 bytes go to key version, IV and seal. A length of 60 leaves 11,
    // less than one cipher block, and 70 leaves 21, which is not a multiple of 16. Any error code
    // will do here.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(Decode(Base64(c.bytes)), CM_OK);
    }
    EXPECT_NE(Decode("abc"), CM_OK);
    EXPECT_NE(Decode(""), CM_OK);
    BYTE version = 0;
    EXPECT_EQ(CMediaConfTicketFormat::GetVersion(nullptr, 4, version), CM_ERROR_NOT_INITIALIZED);
    // Five characters cannot be complete Base64, which comes in groups of four.
    EXPECT_EQ(CMediaConfTicketFormat::GetVersion("abcde", 5, version), CM_ERROR_FAILURE);
}

TEST_F(TicketTest, EncoderRefusesWhatNoDecoderReads)
{
    Attributes a;
    LPBYTE text = nullptr;
    DWORD len = 0;
    EXPECT_EQ(m_format.Encrypt(2, 1, 2, &a.attrib, text, len, nullptr, 0), CM_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(m_format.Encrypt(2, 1, 2, &a.attrib, text, len, Bytes(m_iv), 8), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(m_format.Encrypt(2, 1, 2, nullptr, text, len, Bytes(m_iv), 16), CM_ERROR_NOT_INITIALIZED);
    // The length stays at 16, so the attributes now promise bytes that no pointer supplies.
    a.attrib.m_pRandomNum = nullptr;
    EXPECT_EQ(m_format.Encrypt(2, 1, 2, &a.attrib, text, len, Bytes(m_iv), 16), CM_ERROR_NULL_POINTER);

    // Attribute blocks longer than a digest or seal takes fail as the digest
    // and the seal do, in both versions, up to lengths that wrap 32 bits.
    Attributes big;
    // Backs the first two lengths with real bytes. The third claims far more than any buffer here
    // holds, so it has to be refused before anything is copied.
    const std::string random(8192, 'r');
    big.attrib.m_pRandomNum = Bytes(random);
    // The rest of the block takes 94 bytes. Added to 0xFFFFFFF0 in 32 bits, that wraps to 78 and
    // would pass for a small block, so the size check must not rely on a wrapped sum.
    for (const DWORD randomLen : {2048u, 8192u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(randomLen);
        big.attrib.m_dwRandomLen = randomLen;
        for (const BYTE version : {BYTE{1}, BYTE{2}})
            EXPECT_EQ(m_format.Encrypt(version, 1, 2, &big.attrib, text, len, Bytes(m_iv), 16), CM_ERROR_FAILURE)
                << int(version);
    }
}

}  // namespace

// The crypto object: certificate requests and certificates checked with the
// openssl command line, RSA-OAEP and PKCS#7 session-key exchange, modes,
// session keys and the file helpers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <openssl/err.h>

#include "crypto/RiVirova.h"
#include "crypto/RiVirovaImp.h"
#include "crypto/tests/CryptoTestUtil.h"
#include "crypto/tests/RiVirovaTestPeer.h"

using namespace crypto_test;

namespace {

// MakeCa puts this text unquoted into a shell command, so it must stay free of spaces and shell
// characters. SetUp passes the same text to Init to open the CA key.
constexpr const char* kCaPass = "ca-pass";
// Encrypts the keys made by Issue and is needed again in InitClient. One test searches the trace
// for this text, so it should stay a string that no ordinary message contains.
constexpr const char* kUserPass = "user-pass";

// A crypto object with one reference, released at the end.
class Crypto
{
public:
    // The reference taken here is the one the destructor gives back. Init is left to the caller,
    // since some tests need an object that has not been initialised.
    Crypto() : m_p(CreateCrypto()) { m_p->AddReference(); }
    ~Crypto()
    {
        // Destroy comes first because m_p must not be used once its reference is gone. It also
        // runs after a failed Init, without any Init, or after a test has called Destroy itself,
        // so it has to cope with each of these.
        m_p->Destroy();
        m_p->ReleaseReference();
    }
    IRiVirova* operator->() const { return m_p; }

private:
    // Held through a single reference, which is why the helpers take Crypto& and not a copy.
    IRiVirova* m_p;
};

// PEM texts, not file paths. The key is encrypted with kUserPass, and a text is empty if Issue got
// a null pointer for it.
struct Identity
{
    std::string cert;
    std::string key;
};

// Gives each test its own CA: openssl writes the certificate and key files, then m_ca loads them
// and can issue certificates.
class RiVirovaTest : public CryptoTest
{
protected:
    void SetUp() override
    {
        CryptoTest::SetUp();
        // A failed assertion inside MakeCa ends MakeCa alone. SetUp then carries on to the Init
        // check below.
        MakeCa("ca", "Test CA");
        // The Init with three arguments takes file paths and a CA key, which is what lets this
        // object issue. InitClient uses the one with four arguments, which takes PEM texts.
        ASSERT_EQ(m_ca->Init(TempPath("ca.pem").c_str(), TempPath("ca.key").c_str(), kCaPass), CM_OK);
        // Drops what the setup traced, so that a later Contains sees messages from the test
        // itself.
        m_trace.Clear();
    }

    static void MakeCa(const std::string& name, const std::string& cn)
    {
        // cn stands in single quotes, so it may hold a space, as in "Test CA", but not a quote.
        // The CA:TRUE and keyCertSign extensions mark the self-signed certificate as an issuer,
        // which openssl verify relies on later.
        const std::string cmd = "openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj '/CN=" + cn +
                                "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=keyCertSign,cRLSign"
                                " -passout pass:" + kCaPass + " -keyout " + TempPath(name + ".key") + " -out " +
                                TempPath(name + ".pem") + " 2>/dev/null";
        ASSERT_EQ(RunTool(cmd), 0) << cmd;
    }

    // A key pair and a certificate for it issued by the given CA object.
    static Identity Issue(Crypto& ca, const char* user, DWORD serial)
    {
        char* req = nullptr;
        char* key = nullptr;
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so do
        // not compile in a function that returns an Identity.
        EXPECT_EQ(ca->CreateReqPrivatePair(user, kUserPass, req, key), CM_OK);
        char* cert = nullptr;
        EXPECT_EQ(ca->CreateCert(req, serial, cert), CM_OK);
        // Copies the texts before the arrays are freed. A null pointer becomes an empty string,
        // since building a std::string from null is undefined.
        Identity id{cert ? cert : "", key ? key : ""};
        IRiVirova::Free(req);
        IRiVirova::Free(key);
        IRiVirova::Free(cert);
        return id;
    }

    // A client-mode object holding an identity and the CA certificate.
    static void InitClient(Crypto& c, const Identity& id, const std::string& caPem)
    {
        // The order is CA certificate, own certificate, own key, password. The password must be
        // the one Issue encrypted the key with.
        ASSERT_EQ(c->Init(caPem.c_str(), id.cert.c_str(), id.key.c_str(), kUserPass), CM_OK);
    }

    // gtest builds a new fixture object for each test, so no CA state carries over from one test
    // to the next.
    Crypto m_ca;
};

TEST_F(RiVirovaTest, RequestAndCertificatePassOpensslsChecks)
{
    char* req = nullptr;
    char* key = nullptr;
    // Must be fatal: the strings below are built straight from req and key.
    ASSERT_EQ(m_ca->CreateReqPrivatePair("alice", kUserPass, req, key), CM_OK);
    const std::string reqPem(req);
    const std::string keyPem(key);
    EXPECT_GE(std::strlen(req) + 1, 1u);
    IRiVirova::Free(req);
    IRiVirova::Free(key);
    WriteFile(TempPath("alice.req"), reqPem);
    WriteFile(TempPath("alice.key"), keyPem);

    std::string out;
    // -verify checks the request's signature against the public key inside it. 2>&1 joins both
    // output streams, so "verify OK" is found whichever one it is written to.
    EXPECT_EQ(RunTool("openssl req -in " + TempPath("alice.req") + " -verify -noout -text 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("verify OK"), std::string::npos) << out;
    // The spaces around "=" are the openssl tool's own layout, so this check depends on how the
    // installed tool prints names.
    EXPECT_NE(out.find("Subject: C = UN, CN = alice"), std::string::npos) << out;
    // The RSA test counts on this key size too: 1536 bits make a wrapped key of 192 bytes.
    EXPECT_NE(out.find("(1536 bit)"), std::string::npos) << out;
    EXPECT_NE(out.find("sha256WithRSAEncryption"), std::string::npos) << out;
    EXPECT_EQ(RunTool("openssl pkey -in " + TempPath("alice.key") + " -passin pass:" + kUserPass + " -noout 2>&1"), 0);
    // The same command with another password has to fail, which shows that the key text is really
    // encrypted.
    EXPECT_NE(RunTool("openssl pkey -in " + TempPath("alice.key") + " -passin pass:wrong -noout 2>&1"), 0);

    char* cert = nullptr;
    // The serial is easy to recognise in the output: 0x1234 is 4660, and openssl prints both
    // forms.
    ASSERT_EQ(m_ca->CreateCert(reqPem.c_str(), 0x1234, cert), CM_OK);
    WriteFile(TempPath("alice.pem"), cert);
    IRiVirova::Free(cert);
    EXPECT_EQ(RunTool("openssl x509 -in " + TempPath("alice.pem") + " -text -noout 2>&1", &out), 0) << out;
    // Each entry is searched for as one piece of text. The key usages therefore have to appear
    // together and in this order, not just somewhere in the output.
    for (const char* expected : {"Version: 3 (0x2)", "Serial Number: 4660 (0x1234)", "Issuer: CN = Test CA",
                                 "Subject: C = UN, CN = alice", "sha256WithRSAEncryption",
                                 "X509v3 Basic Constraints: critical", "CA:TRUE", "X509v3 Key Usage: critical",
                                 "Digital Signature, Non Repudiation, Key Encipherment, Data Encipherment, Key Agreement",
                                 "X509v3 Subject Key Identifier", "SSL Client, SSL Server, S/MIME, Object Signing"}) {
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    }
    // ca.pem is the only certificate passed as trusted, so success means the new certificate's
    // signature leads directly to this CA.
    EXPECT_EQ(RunTool("openssl verify -CAfile " + TempPath("ca.pem") + " " + TempPath("alice.pem") + " 2>&1", &out), 0)
        << out;
}

TEST_F(RiVirovaTest, RsaOaepWrapOpensWithPkeyutlAndBack)
{
    const Identity alice = Issue(m_ca, "alice", 1);
    WriteFile(TempPath("alice.pem"), alice.cert);
    WriteFile(TempPath("alice.key"), alice.key);
    Crypto c;
    InitClient(c, alice, ReadFile(TempPath("ca.pem")));
    // Without this call the object makes PKCS#7 envelopes, as the next test shows by never setting
    // a mode.
    ASSERT_EQ(c->SetMode(IRiVirova::Key_Exchange_Mode_RSA), CM_OK);

    const std::string sessionKey = Pattern(32, 5);
    LPBYTE wrapped = nullptr;
    int wrappedLen = 0;
    // Wrapped for the object's own certificate, so that alice.key can open it here and c can open
    // the wrap made by openssl further down.
    ASSERT_EQ(c->EncryptSessionKey(Bytes(sessionKey), 32, alice.cert.c_str(), wrapped, wrappedLen), CM_OK);
    // RSA output has the length of the modulus, 1536 / 8 = 192 bytes, although the session key is
    // 32 bytes long.
    EXPECT_EQ(wrappedLen, 192);  // the 1536-bit modulus
    WriteFile(TempPath("wrapped.bin"), std::string(reinterpret_cast<char*>(wrapped), wrappedLen));
    IRiVirova::Free(wrapped);
    // Names the padding but no digest, so the object's OAEP digest has to match the default of
    // pkeyutl. The second command below depends on the same default.
    const std::string unwrap = "openssl pkeyutl -decrypt -inkey " + TempPath("alice.key") + " -passin pass:" +
                               kUserPass + " -pkeyopt rsa_padding_mode:oaep -in " + TempPath("wrapped.bin") +
                               " -out " + TempPath("unwrapped.bin");
    ASSERT_EQ(RunTool(unwrap), 0) << unwrap;
    EXPECT_EQ(Hex(ReadFile(TempPath("unwrapped.bin"))), Hex(sessionKey));

    // A key wrapped by openssl for the certificate opens with the object's key.
    WriteFile(TempPath("plain.bin"), sessionKey);
    // -certin makes openssl take the public key from the certificate, so no password is needed in
    // this direction.
    const std::string wrap = "openssl pkeyutl -encrypt -certin -inkey " + TempPath("alice.pem") +
                             " -pkeyopt rsa_padding_mode:oaep -in " + TempPath("plain.bin") + " -out " +
                             TempPath("byopenssl.bin");
    ASSERT_EQ(RunTool(wrap), 0) << wrap;
    const std::string byOpenssl = ReadFile(TempPath("byopenssl.bin"));
    LPBYTE key = nullptr;
    int keyLen = 0;
    ASSERT_EQ(c->DecryptSessionKey(Bytes(byOpenssl), static_cast<int>(byOpenssl.size()), key, keyLen), CM_OK);
    // Built with an explicit length because the key is binary and may hold zero bytes. The
    // comparison checks keyLen as well.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), keyLen), sessionKey);
    IRiVirova::Free(key);

    // A corrupted wrap fails and hands out the array wiped, for the caller
    // to free.
    std::string broken = byOpenssl;
    // One flipped bit makes the RSA step yield an unrelated block, which the OAEP padding check
    // then rejects.
    broken[10] ^= 1;
    // A marker that is never dereferenced. It shows that the call writes its output argument even
    // when it fails.
    key = reinterpret_cast<LPBYTE>(0x1);
    EXPECT_EQ(c->DecryptSessionKey(Bytes(broken), static_cast<int>(broken.size()), key, keyLen), CM_ERROR_FAILURE);
    ASSERT_NE(key, nullptr);
    ASSERT_NE(key, reinterpret_cast<LPBYTE>(0x1));
    // Reads as many bytes as the wrap has, 192, and not keyLen, so the array handed out must be at
    // least that long.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), byOpenssl.size()), std::string(byOpenssl.size(), '\0'));
    IRiVirova::Free(key);
    EXPECT_TRUE(m_trace.Contains("RSA operation error"));
}

TEST_F(RiVirovaTest, Pkcs7EnvelopeParsesWithOpensslAndRoundTrips)
{
    const std::string caPem = ReadFile(TempPath("ca.pem"));
    const Identity alice = Issue(m_ca, "alice", 1);
    const Identity bob = Issue(m_ca, "bob", 2);
    Crypto sender;
    Crypto receiver;
    InitClient(sender, alice, caPem);
    InitClient(receiver, bob, caPem);

    const std::string sessionKey = Pattern(16, 6);
    LPBYTE envelope = nullptr;
    int envelopeLen = 0;
    // Alice's object signs with her own key and seals for Bob's certificate, so opening takes
    // Bob's key and checking takes Alice's certificate.
    ASSERT_EQ(sender->EncryptSessionKey(Bytes(sessionKey), 16, bob.cert.c_str(), envelope, envelopeLen), CM_OK);
    const std::string pem(reinterpret_cast<char*>(envelope), envelopeLen);
    // The text sits in a zero-filled array of at least 4,096 bytes.
    ASSERT_LT(envelopeLen, 4096);
    // The assertion above keeps this index inside the array: with a length below 4096, the last
    // index read is 4095.
    EXPECT_EQ(envelope[envelopeLen], 0);
    EXPECT_EQ(envelope[4095], 0);
    IRiVirova::Free(envelope);
    // rfind with position 0 tries the start of the text alone, so this is a "starts with" check.
    EXPECT_EQ(pem.rfind("-----BEGIN PKCS7-----", 0), 0u);

    WriteFile(TempPath("envelope.pem"), pem);
    std::string out;
    ASSERT_EQ(RunTool("openssl pkcs7 -print -in " + TempPath("envelope.pem") + " 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("pkcs7-signedAndEnvelopedData"), std::string::npos) << out;
    EXPECT_NE(out.find("aes-128-cbc"), std::string::npos) << out;
    // Alice's name shows that the signer's certificate travels inside the envelope.
    EXPECT_NE(out.find("CN=alice"), std::string::npos) << out;

    LPBYTE key = nullptr;
    int keyLen = 0;
    // The receiver is never given Alice's certificate separately. It has to use the one in the
    // envelope and check it against the CA it was initialised with.
    ASSERT_EQ(receiver->DecryptSessionKey(Bytes(pem), envelopeLen, key, keyLen), CM_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), keyLen), sessionKey);
    IRiVirova::Free(key);

    // Alice cannot open what was sealed for Bob.
    key = reinterpret_cast<LPBYTE>(0x1);
    EXPECT_EQ(sender->DecryptSessionKey(Bytes(pem), envelopeLen, key, keyLen), CM_ERROR_FAILURE);
    // Unlike a failed RSA unwrap, a failed envelope leaves a null pointer and nothing to free.
    EXPECT_EQ(key, nullptr);
}

TEST_F(RiVirovaTest, UnsignedOrUntrustedEnvelopesAreRefused)
{
    const std::string caPem = ReadFile(TempPath("ca.pem"));
    const Identity bob = Issue(m_ca, "bob", 2);
    WriteFile(TempPath("bob.pem"), bob.cert);
    Crypto receiver;
    InitClient(receiver, bob, caPem);

    // Enveloped for Bob by anyone holding his certificate, but not signed.
    WriteFile(TempPath("key.bin"), Pattern(16, 7));
    // smime -encrypt seals without signing. Bob's key fits this envelope, so the refusal has to
    // come from the missing signature.
    const std::string cmd = "openssl smime -encrypt -aes128 -outform PEM -in " + TempPath("key.bin") + " -out " +
                            TempPath("unsigned.pem") + " " + TempPath("bob.pem");
    ASSERT_EQ(RunTool(cmd), 0) << cmd;
    const std::string unsignedPem = ReadFile(TempPath("unsigned.pem"));
    LPBYTE key = nullptr;
    int keyLen = 0;
    EXPECT_EQ(receiver->DecryptSessionKey(Bytes(unsignedPem), static_cast<int>(unsignedPem.size()), key, keyLen),
              CM_ERROR_FAILURE);
    EXPECT_EQ(key, nullptr);
    EXPECT_TRUE(m_trace.Contains("there are no signatures on this data"));

    // Signed by a user of another CA.
    MakeCa("ca2", "Other CA");
    Crypto otherCa;
    ASSERT_EQ(otherCa->Init(TempPath("ca2.pem").c_str(), TempPath("ca2.key").c_str(), kCaPass), CM_OK);
    const Identity eve = Issue(otherCa, "eve", 3);
    Crypto sender;
    InitClient(sender, eve, ReadFile(TempPath("ca2.pem")));
    LPBYTE envelope = nullptr;
    int envelopeLen = 0;
    // Sealing succeeds although Bob's certificate comes from a CA that Eve's object was not given.
    // The trust check happens on the receiving side.
    ASSERT_EQ(sender->EncryptSessionKey(Bytes(Pattern(16)), 16, bob.cert.c_str(), envelope, envelopeLen), CM_OK);
    // Clears the messages of the unsigned attempt, so the match below belongs to this call.
    m_trace.Clear();
    EXPECT_EQ(receiver->DecryptSessionKey(envelope, envelopeLen, key, keyLen), CM_ERROR_FAILURE);
    EXPECT_EQ(key, nullptr);
    EXPECT_TRUE(m_trace.Contains("PKCS7_dataVerify() failed"));
    IRiVirova::Free(envelope);

    // Text that is no envelope at all.
    const std::string junk = "-----BEGIN PKCS7-----\nAAAA\n-----END PKCS7-----\n";
    EXPECT_EQ(receiver->DecryptSessionKey(Bytes(junk), static_cast<int>(junk.size()), key, keyLen), CM_ERROR_FAILURE);
}

TEST_F(RiVirovaTest, ModesAndSessionKeys)
{
    // Never initialised: choosing a mode and making session keys must work without Init.
    Crypto c;
    // Together with the line for 700 this shows that the check is no simple upper bound: 255 is
    // refused, while the larger 700 is accepted.
    EXPECT_EQ(c->SetMode(static_cast<IRiVirova::CryptoType>(255)), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(c->SetMode(IRiVirova::Key_Exchange_Mode_RSA), CM_OK);
    EXPECT_EQ(c->SetMode(static_cast<IRiVirova::CryptoType>(700)), CM_OK);
    const std::string data = Pattern(16);
    LPBYTE out = reinterpret_cast<LPBYTE>(0x1);
    int outLen = 0;
    EXPECT_EQ(c->CryptoData(Bytes(data), 16, Bytes(data), 16, TRUE, out, outLen, FALSE, nullptr, 0),
              CM_ERROR_INVALID_ARG);
    EXPECT_EQ(out, nullptr);

    struct Case
    {
        int len;
        // 24 is a valid AES key length but is refused here. -16 is included because it divides
        // evenly by 16 and would pass a test of the remainder alone.
        CmResult rv;
    } const kCases[] = {{16, CM_OK}, {32, CM_OK}, {24, CM_ERROR_INVALID_ARG}, {0, CM_ERROR_INVALID_ARG},
                        {-16, CM_ERROR_INVALID_ARG}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.len);
        LPBYTE key = reinterpret_cast<LPBYTE>(0x1);
        ASSERT_EQ(c->CreateSessionKey(k.len, key), k.rv);
        if (k.rv != CM_OK) {
            EXPECT_EQ(key, nullptr);
            continue;
        }
        LPBYTE again = nullptr;
        ASSERT_EQ(c->CreateSessionKey(k.len, again), CM_OK);
        // Two calls in a row with the same seed text must still give different keys.
        EXPECT_NE(Hex(key, k.len), Hex(again, k.len));
        // A 32-byte key must not be the same 16 bytes twice.
        if (k.len == 32) {
            EXPECT_NE(Hex(key, 16), Hex(key + 16, 16));
        }
        IRiVirova::Free(key);
        IRiVirova::Free(again);
    }

    // The seed text is a setting; without it no key is made.
    ConfigureSecrets(false);
    LPBYTE key = reinterpret_cast<LPBYTE>(0x1);
    // Length 16 was accepted in the table above, so this error can only stem from the missing seed
    // text.
    EXPECT_EQ(c->CreateSessionKey(16, key), CM_ERROR_NOT_AVAILABLE);
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(m_trace.Contains(kRandomSeed));
}

TEST_F(RiVirovaTest, PrivateKeyCheckAndLifecycle)
{
    const Identity alice = Issue(m_ca, "alice", 1);
    EXPECT_TRUE(m_ca->VefityPrivateKey(alice.key.c_str(), kUserPass));
    m_trace.Clear();
    EXPECT_FALSE(m_ca->VefityPrivateKey(alice.key.c_str(), "wrong"));
    EXPECT_TRUE(m_trace.Contains("verifyPrivKey failed!"));
    EXPECT_FALSE(m_ca->VefityPrivateKey(nullptr, kUserPass));

    // No secret reaches the trace.
    EXPECT_FALSE(m_trace.Contains(kUserPass));
    EXPECT_FALSE(m_trace.Contains("PRIVATE KEY"));

    // These arguments already worked in SetUp, so the refusal is due to the object's state and not
    // to its input.
    EXPECT_EQ(m_ca->Init(TempPath("ca.pem").c_str(), TempPath("ca.key").c_str(), kCaPass),
              CM_ERROR_ALREADY_INITIALIZED);
    Crypto fresh;
    m_trace.Clear();
    fresh->Destroy();
    EXPECT_TRUE(m_trace.Contains("CRiVirova::Destroy, crypto has not initialized yet"));
    // The three calls on this object fail one step later each time: null path, missing certificate
    // file, wrong key password. A failed Init must not mark the object as initialised, or the next
    // call would return CM_ERROR_ALREADY_INITIALIZED.
    EXPECT_EQ(fresh->Init(nullptr, TempPath("ca.key").c_str(), kCaPass), CM_ERROR_NULL_POINTER);
    EXPECT_EQ(fresh->Init(TempPath("none.pem").c_str(), TempPath("ca.key").c_str(), kCaPass), CM_ERROR_FAILURE);
    EXPECT_TRUE(m_trace.Contains("CRiVirova::Init, load ca certificate fail"));
    EXPECT_EQ(fresh->Init(TempPath("ca.pem").c_str(), TempPath("ca.key").c_str(), "wrong"), CM_ERROR_FAILURE);
    EXPECT_TRUE(m_trace.Contains("CRiVirova::Init, load ca private key fail"));

    // A client-mode object checks a request but cannot issue.
    Crypto client;
    InitClient(client, alice, ReadFile(TempPath("ca.pem")));
    char* req = nullptr;
    char* key = nullptr;
    ASSERT_EQ(m_ca->CreateReqPrivatePair("carol", kUserPass, req, key), CM_OK);
    char* cert = reinterpret_cast<char*>(0x1);
    m_trace.Clear();
    EXPECT_EQ(client->CreateCert(req, 9, cert), CM_ERROR_FAILURE);
    EXPECT_EQ(cert, nullptr);
    // Both messages are expected: the request's signature is checked even though this object has
    // no CA key to issue with.
    EXPECT_TRUE(m_trace.Contains("Signature ok"));
    EXPECT_TRUE(m_trace.Contains("The CA key has not been loaded"));
    // A request whose signature does not match.
    std::string forged(req);
    // Guarantees a real change: an 'A' becomes 'B' and anything else becomes 'A'. The middle of
    // the text lies in the encoded body, away from the marker lines.
    forged[forged.size() / 2] = forged[forged.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_EQ(m_ca->CreateCert(forged.c_str(), 9, cert), CM_ERROR_FAILURE);
    IRiVirova::Free(req);
    IRiVirova::Free(key);

    // Destroy frees OpenSSL objects and leaves OpenSSL's error queue empty.
    ERR_raise(ERR_LIB_USER, ERR_R_INTERNAL_ERROR);
    // The error raised above gives the queue an entry, so an empty queue afterwards shows that
    // Destroy cleared it. OpenSSL keeps this queue per thread, so the check has to run on the same
    // thread.
    client->Destroy();
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(RiVirovaTest, RequestWithAnUndecodableKeyIsRefused)
{
    // An openssl request whose RSA key is a SET where its SEQUENCE belongs:
    // the request parses, its key does not.
    const std::string pem = Python(
        "import base64, subprocess\n"
        "der = subprocess.run(['openssl', 'req', '-new', '-newkey', 'rsa:1024', '-nodes', '-keyout', '/dev/null',"
        " '-subj', '/CN=x', '-outform', 'DER'], capture_output=True, check=True).stdout\n"
        "i = der.index(bytes.fromhex('06092a864886f70d0101010500'))\n"
        "j = der.index(b'\\x00\\x30', i)\n"
        "der = der[:j + 1] + b'\\x31' + der[j + 2:]\n"
        "print('-----BEGIN CERTIFICATE REQUEST-----')\n"
        "print(base64.encodebytes(der).decode().strip())\n"
        "print('-----END CERTIFICATE REQUEST-----')") + "\n";
    char* cert = reinterpret_cast<char*>(0x1);
    // Replacing one tag byte leaves all lengths intact, so the outer structure still parses. It
    // also spoils the signature, but the key has to be unpacked before a signature can be checked,
    // so the key error comes first.
    EXPECT_EQ(m_ca->CreateCert(pem.c_str(), 9, cert), CM_ERROR_FAILURE);
    EXPECT_EQ(cert, nullptr);
    EXPECT_TRUE(m_trace.Contains("error unpacking public key"));
    // A key that is present but unreadable must not be reported as an absent one.
    EXPECT_FALSE(m_trace.Contains("It does not contain a public key"));
}

TEST_F(RiVirovaTest, MissingCaKeyFileIsTracedOnce)
{
    Crypto fresh;
    const std::string missing = TempPath("none.key");
    // The certificate path is valid, so Init gets past that step and fails on the key.
    EXPECT_EQ(fresh->Init(TempPath("ca.pem").c_str(), missing.c_str(), kCaPass), CM_ERROR_FAILURE);
    EXPECT_TRUE(m_trace.Contains("CRiVirova::load_key, error opening Private key " + missing));
    // Differs from the text above in its capital "E", so it would match a second message about the
    // same failure and not the first.
    EXPECT_FALSE(m_trace.Contains("Error opening Private key"));
}

TEST_F(RiVirovaTest, KeyGenerationWritesItsProgressToStandardError)
{
    // One character a step: candidates, primes found, a line break after each.
    const std::string path = TempPath("stderr.txt");
    // Keeps a copy of the real standard error. The redirection works on the descriptor, so it
    // catches output however the library writes it.
    const int saved = dup(2);
    ASSERT_GE(saved, 0);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, 2);
    // Descriptor 2 now refers to the file as well, so fd is no longer needed.
    close(fd);
    char* req = nullptr;
    char* key = nullptr;
    // The result is stored and checked later: a fatal assertion here would return with standard
    // error still pointing at the file.
    const CmResult rv = m_ca->CreateReqPrivatePair("bob", kUserPass, req, key);
    dup2(saved, 2);
    close(saved);
    IRiVirova::Free(req);
    IRiVirova::Free(key);
    EXPECT_EQ(rv, CM_OK);
    const std::string progress = ReadFile(path);
    EXPECT_NE(progress.find('.'), std::string::npos) << progress;
    EXPECT_NE(progress.find('+'), std::string::npos) << progress;
    EXPECT_NE(progress.find('\n'), std::string::npos) << progress;
    // No other character may appear, so a warning printed to standard error during key generation
    // would fail the test as well.
    EXPECT_EQ(progress.find_first_not_of(".+*\nB"), std::string::npos) << progress;
}

TEST(RiVirovaFiles, WholeFilesAreReadAndWritten)
{
    const std::string data = Pattern(10000, 3);
    const std::string path = TempPath("data.bin");
    ASSERT_EQ(IRiVirova::SaveToFile(Bytes(data), static_cast<int>(data.size()), path.c_str()), CM_OK);
    // Key files are for their owner only, whatever the umask, also when an
    // existing file is written over.
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask 0777 drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Widens the rights on purpose. The mode given to open counts only when a file is created, so
    // the second save has to set 0600 on the existing file itself.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(IRiVirova::SaveToFile(Bytes(data), static_cast<int>(data.size()), path.c_str()), CM_OK);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    LPBYTE read = nullptr;
    int readLen = 0;
    ASSERT_EQ(IRiVirova::ReadFromFile(path.c_str(), read, readLen), CM_OK);
    ASSERT_EQ(readLen, 10000);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read), readLen), data);
    // The array has one more byte than readLen reports, set to zero, so a text file can be used as
    // a C string.
    EXPECT_EQ(read[readLen], 0);
    IRiVirova::Free(read);

    read = reinterpret_cast<LPBYTE>(0x1);
    EXPECT_EQ(IRiVirova::ReadFromFile(TempPath("missing.bin").c_str(), read, readLen), CM_ERROR_FAILURE);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(IRiVirova::ReadFromFile(nullptr, read, readLen), CM_ERROR_NULL_POINTER);
    EXPECT_EQ(IRiVirova::SaveToFile(nullptr, 1, path.c_str()), CM_ERROR_NULL_POINTER);
    EXPECT_EQ(IRiVirova::SaveToFile(Bytes(data), 1, TempPath("no/such/dir").c_str()), CM_ERROR_FAILURE);
    // A write cut short by the file size limit is a failure, not a success.
    const auto saveUnderLimit = [&data] {
        // By default this signal ends the process. Once it is ignored, a write beyond the limit
        // returns an error that SaveToFile can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        // Of the 10,000 bytes the first 4,096 fit, so the save starts well and is cut off partway.
        limit.rlim_cur = limit.rlim_max = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        const CmResult rv =
            IRiVirova::SaveToFile(Bytes(data), static_cast<int>(data.size()), TempPath("cut.bin").c_str());
        // Exit status 0 means that SaveToFile reported the failure. _exit leaves the child at
        // once, without running the exit handlers copied from the test program.
        _exit(rv == CM_ERROR_FAILURE ? 0 : 1);
    };
    // EXPECT_EXIT runs the lambda in a child process, so the lowered limit and the ignored signal
    // do not reach the other tests.
    EXPECT_EXIT(saveUnderLimit(), testing::ExitedWithCode(0), "");
    unlink(TempPath("cut.bin").c_str());

    // A whole file is read, up to 64 MiB; a larger one is refused, not cut.
    const std::string big = TempPath("big.bin");
    const struct {
        off_t size;
        // The sizes are 1,048,577 bytes, one above 1 MiB, and 67,108,865 bytes, one above the 64
        // MiB limit.
        CmResult rv;
    } kSizes[] = {{(off_t{1} << 20) + 1, CM_OK}, {(off_t{64} << 20) + 1, CM_ERROR_FAILURE}};
    for (const auto& c : kSizes) {
        SCOPED_TRACE(c.size);
        const int fd = open(big.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // Sets the length without writing any data, so even the large file is made quickly.
        ASSERT_EQ(ftruncate(fd, c.size), 0);
        close(fd);
        readLen = -1;
        // In the second round read still holds the pointer freed in the first, so the null check
        // below shows that the refusal resets it.
        EXPECT_EQ(IRiVirova::ReadFromFile(big.c_str(), read, readLen), c.rv);
        if (c.rv == CM_OK) {
            EXPECT_EQ(readLen, c.size);
            IRiVirova::Free(read);
        } else {
            EXPECT_EQ(read, nullptr);
        }
    }
    unlink(big.c_str());
}

}  // namespace

// The error BIO is shared by every initialised object: objects that start,
// print and end on two threads at once leave it held exactly while one of
// them is initialised.
TEST(RiVirovaShared, ErrorBioOfObjectsOnTwoThreads)
{
    auto churn = [] {
        // Many short rounds make it likely that one thread ends its object while the other is
        // starting or printing.
        for (int i = 0; i < 2000; ++i) {
            Crypto c;
            // This Init accepts null for every argument, whereas the one with three arguments
            // refuses a null certificate path.
            ASSERT_EQ(c->Init(nullptr, nullptr, nullptr, nullptr), CM_OK);
            // The temporary string lives until the end of the full statement, so the pointer stays
            // valid during the call.
            CRiVirovaTestPeer::PrintError(("churn " + std::to_string(i) + "\n").c_str());
            CRiVirovaTestPeer::PrintErrorList();
        }
    };
    std::thread a(churn);
    std::thread b(churn);
    a.join();
    b.join();
    // Checked after both joins, when no object is left. A count that lost an update between the
    // threads would show up here as a BIO still held.
    EXPECT_EQ(CRiVirova::GetBioError(), nullptr);
    {
        Crypto c;
        ASSERT_EQ(c->Init(nullptr, nullptr, nullptr, nullptr), CM_OK);
        // The BIO was released above, so this also shows that it can be created again afterwards.
        EXPECT_NE(CRiVirova::GetBioError(), nullptr);
    }
    EXPECT_EQ(CRiVirova::GetBioError(), nullptr);
}

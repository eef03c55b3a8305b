// Basic and Digest credentials against the published vectors, and request
// digests recomputed with Python's hashlib for the forms the vectors miss.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/http/CmChannelInterface.h"
#include "session/http/CmHttpAuth.h"
#include "session/http/CmHttpUrl.h"
#include "session/http/tests/CmFakeHttpChannel.h"
#include "session/transport/tests/CmTestPeer.h"

// OpenSSL's MD5 calls, stood in for by this program: each hands the call on
// to the library unless the test has picked that call, by kind and by its
// number since the pick, to answer 0.
struct MD5state_st;

namespace {

enum class Md5Call { None, Init, Update, Final };
Md5Call g_eFailingMd5Call = Md5Call::None;
int g_nMd5CallsBeforeFailure = 0;

bool Md5CallFails(Md5Call aCall)
{
    return aCall == g_eFailingMd5Call && g_nMd5CallsBeforeFailure-- == 0;
}

template <typename Fn>
Fn LibraryMd5(const char* aName)
{
    void* const pFn = dlsym(RTLD_NEXT, aName);
    if (!pFn)
        std::abort();
    return reinterpret_cast<Fn>(pFn);
}

}  // namespace

extern "C" int MD5_Init(MD5state_st* aCtx)
{
    static const auto pReal = LibraryMd5<int (*)(MD5state_st*)>("MD5_Init");
    return Md5CallFails(Md5Call::Init) ? 0 : pReal(aCtx);
}

extern "C" int MD5_Update(MD5state_st* aCtx, const void* aData, size_t aLen)
{
    static const auto pReal = LibraryMd5<int (*)(MD5state_st*, const void*, size_t)>("MD5_Update");
    return Md5CallFails(Md5Call::Update) ? 0 : pReal(aCtx, aData, aLen);
}

extern "C" int MD5_Final(unsigned char* aHash, MD5state_st* aCtx)
{
    static const auto pReal = LibraryMd5<int (*)(unsigned char*, MD5state_st*)>("MD5_Final");
    return Md5CallFails(Md5Call::Final) ? 0 : pReal(aHash, aCtx);
}

namespace {

// A Digest authenticator whose client nonce the test chooses.
class CFixedNonceDigest : public CCmHttpDigestAuth
{
public:
    explicit CFixedNonceDigest(const char* aCnonce) : m_strCnonce(aCnonce) {}

protected:
    void MakeClientNonce(CCmString& aCnonce) override { aCnonce = m_strCnonce; }

private:
    CCmString m_strCnonce;
};

// The request-digest as Python's hashlib computes it (RFC 2617, 3.2.2).
std::string PythonDigest(const std::string& aAlg, const std::string& aUser, const std::string& aRealm,
                         const std::string& aPass, const std::string& aNonce, const std::string& aCnonce,
                         const std::string& aNc, const std::string& aQop, const std::string& aMethod,
                         const std::string& aUri)
{
    // Inside single quotes for the shell, so the script uses double quotes only.
    const std::string script =
        "import hashlib,sys\n"
        "h=lambda s: hashlib.md5(s.encode()).hexdigest()\n"
        "alg,user,realm,pw,nonce,cnonce,nc,qop,method,uri=sys.argv[1:]\n"
        "ha1=h(user+\":\"+realm+\":\"+pw)\n"
        "ha1=h(ha1+\":\"+nonce+\":\"+cnonce) if alg.lower()==\"md5-sess\" else ha1\n"
        "ha2=h(method+\":\"+uri)\n"
        "mid=(nc+\":\"+cnonce+\":\"+qop+\":\") if qop else \"\"\n"
        "print(h(ha1+\":\"+nonce+\":\"+mid+ha2),end=\"\")\n";
    std::string cmd = CmTestPython() + " -c '" + script + "'";
    for (const std::string* arg : {&aAlg, &aUser, &aRealm, &aPass, &aNonce, &aCnonce, &aNc, &aQop, &aMethod, &aUri})
        cmd += " '" + *arg + "'";
    return CmTestRun(cmd);
}

class CmHttpAuthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Trace.IsLoaded()) << "the recording trace double is missing beside the test program";
        m_Trace.Clear();
    }

    // One generation by a fresh authenticator with the given client nonce.
    static std::string Digest(const char* aChallenge, const char* aUser, const char* aPass,
                              CFakeHttpChannel& aChannel, const char* aCnonce = "0a4f113b")
    {
        CCmComAutoPtr<CCmHttpDigestAuth> auth(new CFixedNonceDigest(aCnonce));
        return auth->GenerateCredentials(&aChannel, aChallenge, aUser, aPass);
    }

    TrvTraceDoubleClient m_Trace;
};

}  // namespace

TEST_F(CmHttpAuthTest, Rfc2617Example)
{
    CFakeHttpChannel channel("http://www.nowhere.org/dir/index.html", "GET");
    const std::string header = Digest(
        "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
        "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
        "Mufasa", "Circle Of Life", channel);
    EXPECT_EQ(header,
              "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
              "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
              "response=\"6629fae49393a05397450978507c4ef1\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", "
              "qop=auth, nc=00000001, cnonce=\"0a4f113b\"");
    // Neither the user name nor the password is traced.
    EXPECT_FALSE(m_Trace.Contains("Mufasa"));
    EXPECT_FALSE(m_Trace.Contains("Circle Of Life"));
    EXPECT_TRUE(m_Trace.Contains("Username=**** Password=****"));
}

TEST_F(CmHttpAuthTest, Rfc7616Md5Example)
{
    CFakeHttpChannel channel("http://www.example.org/dir/index.html", "GET");
    const std::string header =
        Digest("Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=MD5, "
               "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
               "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"",
               "Mufasa", "Circle of Life", channel, "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ");
    EXPECT_EQ(header,
              "Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
              "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", uri=\"/dir/index.html\", algorithm=MD5, "
              "response=\"8ca523f5e9506fed4657c9700eebdbec\", "
              "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\", qop=auth, nc=00000001, "
              "cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\"");
}

TEST_F(CmHttpAuthTest, Basic)
{
    CFakeHttpChannel channel("http://h/", "GET");
    struct Case
    {
        const char* name;
        const char* challenge;
        const char* user;
        const char* pass;
        const char* header;
    } const kCases[] = {
        {"rfc example", "Basic realm=\"WallyWorld\"", "Aladdin", "open sesame", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {"scheme in any case", "basic realm=x", "Aladdin", "open sesame", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {"null password", "Basic realm=x", "user", nullptr, "Basic dXNlcjo="},
        {"empty user", "Basic realm=x", "", "pw", ""},
        {"null user", "Basic realm=x", nullptr, "pw", ""},
        {"other scheme", "Digest realm=x", "user", "pw", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmComAutoPtr<CCmHttpBasicAuth> auth(new CCmHttpBasicAuth());
        EXPECT_EQ(auth->GenerateCredentials(&channel, c.challenge, c.user, c.pass), c.header);
        EXPECT_TRUE(auth->HaveAuthenticateComplete());
    }
    EXPECT_FALSE(m_Trace.Contains("open sesame"));
    EXPECT_FALSE(m_Trace.Contains("Aladdin"));
}

TEST_F(CmHttpAuthTest, DigestFormsCheckedWithHashlib)
{
    struct Case
    {
        const char* name;
        const char* url;
        const char* method;
        const char* challenge;
        const char* alg;         // for the hashlib computation
        const char* qop;         // "" when the answer has no qop
        const char* uri;
        const char* algField;    // the algorithm field expected, or ""
    } const kCases[] = {
        {"md5-sess with qop", "http://h/a?b=1", "POST",
         "Digest realm=\"r\", nonce=\"n1\", algorithm=MD5-sess, qop=\"auth\"", "md5-sess", "auth", "/a?b=1",
         ", algorithm=MD5-sess"},
        {"md5-sess in lower case without qop", "http://h/a", "GET", "Digest realm=r, nonce=n2, algorithm=md5-sess",
         "md5-sess", "", "/a", ", algorithm=MD5-sess"},
        {"realm and nonce only", "http://h/x", "GET", "Digest realm=\"r\", nonce=\"n3\"", "md5", "", "/x", ""},
        {"auth-int alone answered without qop", "http://h/x", "GET", "Digest nonce=\"n4\", qop=\"auth-int\"", "md5",
         "", "/x", ""},
        {"both tokens, other order", "http://h/x", "GET", "Digest nonce=\"n5\", qop=\" auth-int ,auth \"", "md5",
         "auth", "/x", ""},
        {"connect names host and port", "https://proxy.test/ignored", "CONNECT", "Digest realm=p, nonce=n6",
         "md5", "", "proxy.test:443", ""},
        {"realm given twice", "http://h/", "GET", "Digest realm=\"a\", realm=\"b\", nonce=n7", "md5", "", "/", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CFakeHttpChannel channel(c.url, c.method);
        const std::string header = Digest(c.challenge, "Mufasa", "pw", channel, "0123456789abcdef");
        ASSERT_FALSE(header.empty());
        CCmString realm, nonce, opaque;
        WORD alg = 0, qop = 0;
        ASSERT_TRUE(CCmHttpDigestAuth().ParseChallenge(c.challenge, realm, nonce, opaque, alg, qop));
        const std::string expected =
            PythonDigest(c.alg, "Mufasa", realm, "pw", nonce, "0123456789abcdef", "00000001", c.qop, c.method, c.uri);
        ASSERT_EQ(expected.size(), 32u);
        EXPECT_NE(header.find(std::string("uri=\"") + c.uri + "\"" + c.algField + ", response=\"" + expected + "\""),
                  std::string::npos)
            << header;
        const bool hasQop = *c.qop != 0;
        EXPECT_EQ(header.find("qop=auth, nc=00000001, cnonce=\"0123456789abcdef\"") != std::string::npos, hasQop);
        if (!hasQop) {
            EXPECT_EQ(header.back(), '"');
        }
    }
}

TEST_F(CmHttpAuthTest, ChallengeParsing)
{
    struct Case
    {
        const char* name;
        const char* challenge;
        bool ok;
        const char* realm;
        const char* nonce;
        const char* opaque;
        WORD alg;
        WORD qop;
    } const kCases[] = {
        {"quoted", "Digest realm=\"r 1\", nonce=\"n\", opaque=\"o\"", true, "r 1", "n", "o", 2, 0},
        {"unquoted", "Digest realm=r,nonce=n,opaque=o", true, "r", "n", "o", 2, 0},
        {"spaces around equals", "Digest realm = r , nonce=n", true, "r", "n", "", 2, 0},
        {"escaped quote", "Digest realm=\"a\\\"b\\\\c\", nonce=n", true, "a\"b\\c", "n", "", 2, 0},
        {"algorithm md5", "Digest nonce=n, algorithm=MD5", true, "", "n", "", 3, 0},
        {"algorithm md5-sess", "Digest nonce=n, algorithm=MD5-SESS", true, "", "n", "", 5, 0},
        {"other algorithm", "Digest nonce=n, algorithm=SHA-256", true, "", "n", "", 1, 0},
        {"qop list", "Digest nonce=n, qop=\"auth,auth-int,other\"", true, "", "n", "", 2, 3},
        {"ignored names", "Digest stale=true, domain=\"/a /b\", x=1, nonce=n", true, "", "n", "", 2, 0},
        {"trailing commas", "Digest nonce=n,, ,", true, "", "n", "", 2, 0},
        {"unterminated quote", "Digest realm=\"abc", false, "abc", "", "", 2, 0},
        {"escape at the end", "Digest realm=\"abc\\", false, "", "", "", 2, 0},
        {"name without value", "Digest realm", false, "", "", "", 2, 0},
        {"name and equals only", "Digest realm=", false, "", "", "", 2, 0},
        {"scheme alone", "Digest", false, "", "", "", 2, 0},
        {"scheme and space", "Digest ", false, "", "", "", 2, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmString realm, nonce, opaque;
        WORD alg = 0xFFFF, qop = 0xFFFF;
        EXPECT_EQ(CCmHttpDigestAuth().ParseChallenge(c.challenge, realm, nonce, opaque, alg, qop) != FALSE, c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(realm, c.realm);
        EXPECT_EQ(nonce, c.nonce);
        EXPECT_EQ(opaque, c.opaque);
        EXPECT_EQ(alg, c.alg);
        EXPECT_EQ(qop, c.qop);
    }

    CCmString realm, nonce, opaque;
    WORD alg = 0, qop = 0;
    const std::string longest = "Digest nonce=" + std::string(32767 - 13, 'n');
    EXPECT_TRUE(CCmHttpDigestAuth().ParseChallenge(longest.c_str(), realm, nonce, opaque, alg, qop));
    const std::string tooLong = longest + "n";
    EXPECT_FALSE(CCmHttpDigestAuth().ParseChallenge(tooLong.c_str(), realm, nonce, opaque, alg, qop));
}

TEST_F(CmHttpAuthTest, DigestRefusals)
{
    CFakeHttpChannel channel("http://h/x", "GET");
    EXPECT_EQ(Digest("Digest nonce=n, algorithm=SHA-256", "u", "p", channel), "");
    EXPECT_TRUE(m_Trace.Contains(
        "CCmHttpDigestAuth::::do_GenerateCredentials, unsupported algorithm requested by Digest authentication"));
    EXPECT_EQ(Digest("Digest realm=\"open", "u", "p", channel), "");
    EXPECT_TRUE(m_Trace.Contains("CCmHttpDigestAuth::::do_GenerateCredentials, ParseChallenge() failed!"));

    m_Trace.Clear();
    EXPECT_EQ(Digest("Basic realm=x", "u", "p", channel), "");
    EXPECT_EQ(Digest("Digest nonce=n", "", "p", channel), "");
    CFakeHttpChannel noUrl(nullptr, "GET");
    EXPECT_EQ(Digest("Digest nonce=n", "u", "p", noUrl), "");
    CFakeHttpChannel noMethod("http://h/", nullptr);
    EXPECT_EQ(Digest("Digest nonce=n", "u", "p", noMethod), "");
    EXPECT_TRUE(m_Trace.Records("ERROR").empty());

    // A line break in any value would split the request's header line.
    EXPECT_EQ(Digest("Digest nonce=n", "u\r\nX-Evil: 1", "p", channel), "");
    EXPECT_EQ(Digest("Digest nonce=\"n\rX\"", "u", "p", channel), "");
    EXPECT_EQ(m_Trace.Records("ERROR").size(), 2u);
}

// Whichever MD5 call of the library answers 0, in the first digest or in
// a later one, no credentials come out, and the failure is traced.
TEST_F(CmHttpAuthTest, FailingMd5GivesNoCredentials)
{
    struct Case
    {
        const char* name;
        Md5Call call;
        int callsBefore;
    } const kCases[] = {
        {"first init, of H(A1)", Md5Call::Init, 0},
        {"init of H(A1) in its session form", Md5Call::Init, 1},
        {"init of H(A2)", Md5Call::Init, 2},
        {"init of the request-digest", Md5Call::Init, 3},
        {"first update", Md5Call::Update, 0},
        {"last update of H(A1)", Md5Call::Update, 4},
        {"an update of the request-digest", Md5Call::Update, 20},
        {"final of H(A1)", Md5Call::Final, 0},
        {"final of H(A1) in its session form", Md5Call::Final, 1},
        {"final of H(A2)", Md5Call::Final, 2},
        {"final of the request-digest", Md5Call::Final, 3},
    };
    CFakeHttpChannel channel("http://h/x", "GET");
    const char* const challenge = "Digest realm=r, nonce=n, algorithm=MD5-sess, qop=auth";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_Trace.Clear();
        g_eFailingMd5Call = c.call;
        g_nMd5CallsBeforeFailure = c.callsBefore;
        const std::string header = Digest(challenge, "u", "p", channel);
        const bool bFailureReached = g_nMd5CallsBeforeFailure < 0;
        g_eFailingMd5Call = Md5Call::None;
        ASSERT_TRUE(bFailureReached) << "the digest made fewer such calls";
        EXPECT_EQ(header, "");
        EXPECT_TRUE(m_Trace.Contains("CCmHttpDigestAuth::do_GenerateCredentials, MD5 is not available"));
    }
    // The same authenticator kind answers again once the library does.
    const std::string header = Digest(challenge, "u", "p", channel);
    const std::string expected =
        PythonDigest("md5-sess", "u", "r", "p", "n", "0a4f113b", "00000001", "auth", "GET", "/x");
    EXPECT_NE(header.find("response=\"" + expected + "\""), std::string::npos) << header;
}

TEST_F(CmHttpAuthTest, QuotesInValuesAreEscaped)
{
    CFakeHttpChannel channel("http://h/x", "GET");
    const std::string header = Digest("Digest realm=\"a\\\"b\", nonce=n", "us\"er\\", "p", channel);
    EXPECT_EQ(header.find("Digest username=\"us\\\"er\\\\\", realm=\"a\\\"b\", nonce=\"n\""), 0u) << header;
    const std::string expected = PythonDigest("md5", "us\"er\\", "a\"b", "p", "n", "", "", "", "GET", "/x");
    EXPECT_NE(header.find("response=\"" + expected + "\""), std::string::npos) << header;
}

TEST_F(CmHttpAuthTest, OneGenerationPerAuthenticator)
{
    CFakeHttpChannel channel("http://h/x", "GET");
    CCmComAutoPtr<ACmHttpAuthenticator> auth(ACmHttpAuthenticator::GetAuthenticatorFromScheme("Digest"));
    ASSERT_NE(auth.Get(), nullptr);
    EXPECT_EQ(auth->GetAuthStep(), 0u);
    EXPECT_FALSE(auth->HaveAuthenticateComplete());
    const std::string first = auth->GenerateCredentials(&channel, "Digest nonce=n, qop=auth", "u", "p");
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(auth->HaveAuthenticateComplete());
    EXPECT_EQ(auth->GetAuthStep(), 1u);
    EXPECT_EQ(auth->GenerateCredentials(&channel, "Digest nonce=n", "u", "p"), "");
    EXPECT_TRUE(m_Trace.Contains("Assert failed: !HaveAuthenticateComplete()"));
    EXPECT_EQ(auth->GetAuthStep(), 1u);

    // The client nonce comes from the C library's generator: 16 hex digits
    // below "f", new each time.
    const size_t at = first.find("cnonce=\"");
    ASSERT_NE(at, std::string::npos);
    const std::string cnonce = first.substr(at + 8, 16);
    EXPECT_EQ(cnonce.find_first_not_of("0123456789abcde"), std::string::npos);
    EXPECT_EQ(first.substr(at + 24), "\"");
    CCmComAutoPtr<ACmHttpAuthenticator> other(new CCmHttpDigestAuth());
    const std::string second = other->GenerateCredentials(&channel, "Digest nonce=n, qop=auth", "u", "p");
    EXPECT_NE(second.substr(second.find("cnonce=")), first.substr(at));
    // Over 320 digits of 20 nonces "f" never comes while each other digit does.
    std::string digits;
    for (int i = 0; i < 20; ++i) {
        CCmComAutoPtr<ACmHttpAuthenticator> next(new CCmHttpDigestAuth());
        const std::string header = next->GenerateCredentials(&channel, "Digest nonce=n, qop=auth", "u", "p");
        digits += header.substr(header.find("cnonce=\"") + 8, 16);
    }
    EXPECT_EQ(digits.find('f'), std::string::npos);
    EXPECT_EQ(std::string("0123456789abcde").find_first_not_of(digits), std::string::npos);

    EXPECT_EQ(auth->GenerateCredentials(nullptr, "Digest nonce=n", "u", "p"), "");
    CCmComAutoPtr<ACmHttpAuthenticator> basic(new CCmHttpBasicAuth());
    EXPECT_EQ(basic->GenerateCredentials(&channel, nullptr, "u", "p"), "");
    EXPECT_TRUE(m_Trace.Contains("Assert failed: aChannel && aChallenge"));
}

TEST(CmHttpAuthSchemeTest, SchemesFromTexts)
{
    struct Case
    {
        const char* text;
        const char* scheme;  // null: no authenticator
    } const kCases[] = {
        {"Basic", "Basic"},
        {"bAsIc", "Basic"},
        {"Basic realm=\"x\"", "Basic"},
        {"Basically", "Basic"},
        {"Digest", "Digest"},
        {"DIGEST nonce=1", "Digest"},
        {"Dig", nullptr},
        {"NTLM", nullptr},
        {"", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        CCmComAutoPtr<ACmHttpAuthenticator> auth(ACmHttpAuthenticator::GetAuthenticatorFromScheme(c.text));
        if (!c.scheme) {
            EXPECT_EQ(auth.Get(), nullptr);
            continue;
        }
        ASSERT_NE(auth.Get(), nullptr);
        EXPECT_STREQ(auth->GetAuthenticateScheme(), c.scheme);
        EXPECT_EQ(auth->AreCredentialsReusable() != FALSE, std::string(c.scheme) == "Basic");
        EXPECT_FALSE(auth->AllowFirstTryWithoutUserName());
    }
    EXPECT_EQ(ACmHttpAuthenticator::GetSchemeFromChallenge("Digest realm=x"), "Digest");
    EXPECT_EQ(ACmHttpAuthenticator::GetSchemeFromChallenge("Basic"), "Basic");
}

// Atoms, proxy records, URLs and message heads: tables of the cases that
// matter, and the traces where the behaviour is a trace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmHttpAtom.h"
#include "session/http/CmHttpHead.h"
#include "session/http/CmHttpProxyInfo.h"
#include "session/http/CmHttpUrl.h"
#include "session/transport/tests/CmTransportTestUtil.h"

::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

namespace {

// Base fixture for the tests that read traces. Suites use it directly or through the alias
// CmHttpAtomTest; the tables that need no trace use plain TEST.
class CmHttpTraced : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, whose record counts
        // would mean nothing without a loaded recorder.
        ASSERT_TRUE(m_Trace.IsLoaded()) << "the recording trace double is missing beside the test program";
        // The tests compare absolute counts, so each one has to begin with an empty record.
        m_Trace.Clear();
    }

    // Counts the records since the last Clear. A failed assertion inside the code under test
    // counts as well: the empty-name case gets its 1 that way. The cast lets the result be
    // compared with plain int literals.
    int Errors() const { return static_cast<int>(m_Trace.Records("ERROR").size()); }

    TrvTraceDoubleClient m_Trace;
};

// Goes through the one list of the process, so a name interned by one test is still known to later
// tests in the same process. A test that needs an unknown name must therefore use one that no
// other test adds.
CCmHttpAtom Resolve(const char* aName, BOOL aAdd)
{
    return CCmHttpAtomList::Instance()->ResolveAtom(aName, aAdd);
}

}  // namespace

using CmHttpAtomTest = CmHttpTraced;

TEST_F(CmHttpAtomTest, KnownNamesResolveToTheFixedAtomsInAnyCase)
{
    // Compares addresses, not text: an atom is identified by its pointer, so each spelling of a
    // name has to lead to the same one.
    EXPECT_EQ(Resolve("content-length", FALSE).get(), CCmHttpAtomList::Content_Length.get());
    // The text is the table's own spelling, whatever case the caller used.
    EXPECT_STREQ(Resolve("content-length", FALSE).get(), "Content-Length");
    EXPECT_EQ(Resolve("get", FALSE).get(), CCmHttpAtomList::Get.get());
    // Even with adding allowed, a padded name in another case must find the fixed atom and not
    // intern a second one.
    EXPECT_EQ(Resolve(" WWW-AUTHENTICATE ", TRUE).get(), CCmHttpAtomList::WWW_Authenticate.get());
}

TEST_F(CmHttpAtomTest, UnknownNamesAreInternedOnlyWhenAsked)
{
    EXPECT_EQ(Resolve("X-Never-Added", FALSE).get(), nullptr);
    // Asked a second time because the first miss must not have interned the name.
    EXPECT_EQ(Resolve("X-Never-Added", FALSE).get(), nullptr);

    const CCmHttpAtom added = Resolve("  X-Extra ", TRUE);
    ASSERT_NE(added.get(), nullptr);
    EXPECT_STREQ(added.get(), "X-Extra");
    // Adding is off here, so the hit proves that the earlier call stored the name trimmed and that
    // interned names, like fixed ones, match in any case.
    EXPECT_EQ(Resolve("x-extra", FALSE).get(), added.get());

    // Only spaces are trimmed: a tab makes another name.
    const CCmHttpAtom tabbed = Resolve("\tX-Extra", TRUE);
    // Checked first, because a null atom would also differ from the added one and let the next
    // line pass for the wrong reason.
    ASSERT_NE(tabbed.get(), nullptr);
    EXPECT_NE(tabbed.get(), added.get());
}

TEST_F(CmHttpAtomTest, EmptyNamesGiveTheNullAtomWithOneAssertion)
{
    // Adding is allowed, yet an empty name is never interned.
    EXPECT_EQ(Resolve("", TRUE).get(), nullptr);
    EXPECT_EQ(Errors(), 1);
    EXPECT_TRUE(m_Trace.Contains("Assert failed: !strValue.empty()"));
    // A name of spaces only is not trimmed away: it is an unknown name.
    EXPECT_EQ(Resolve("   ", FALSE).get(), nullptr);
    // Still 1 from the empty name above: the lookup of spaces recorded no further error.
    EXPECT_EQ(Errors(), 1);
}

// Filling the table is for good, so it happens in a process of its own.
TEST_F(CmHttpAtomTest, TheTableStopsGrowingAtItsBoundWithOneTrace)
{
    // In this style the child process starts the test program anew and runs this test from its
    // beginning, SetUp included. The child has its own table and trace, and the parent's table
    // stays unfilled.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations that fail in the child would not reach the parent's report, so the conditions
    // are folded into one bool and passed on as the exit code. The empty pattern accepts whatever
    // the child prints.
    EXPECT_EXIT(
        {
            CCmHttpAtomList* pList = CCmHttpAtomList::Instance();
            const DWORD dwStart = pList->GetAddedCount();
            DWORD dwAdded = 0;
            for (int i = 0; i < 2000; ++i) {
                // A refused name gives the null atom, so only successes are counted. The sum with
                // the starting count must hit the bound exactly: with 3 names present at the
                // start, MAX_ADDED_ATOMS - 3 may succeed. All refusals after that share a single
                // WARN record.
                if (pList->ResolveAtom("X-Bound-" + std::to_string(i), TRUE, TRUE).get())
                    ++dwAdded;
            }
            // Names already known still resolve, fixed or interned.
            const bool ok = dwStart + dwAdded == CCmHttpAtomList::MAX_ADDED_ATOMS &&
                            m_Trace.Records("WARN").size() == 1 &&
                            pList->ResolveAtom("x-bound-0", TRUE).get() != nullptr &&
                            pList->ResolveAtom("host", TRUE).get() == CCmHttpAtomList::Host.get() &&
                            pList->ResolveAtom("X-Other", TRUE, TRUE).get() == nullptr;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Opens the channel's request head to the test, so that the header text can be checked without
// sending a request.
class CRequestHeadChannel : public CCmChannelHttpClient
{
public:
    using CCmChannelHttpClient::CCmChannelHttpClient;
    // Returns the request line and headers as they stand now; a header whose name got no atom
    // could not show up here.
    CCmString RequestText() { return m_RequestHeader.Flatten(); }
};

// Peers filling the table with names of their own do not take away the names
// this program sets on its requests.
TEST_F(CmHttpAtomTest, NamesFromReceivedHeadsFillTheTableButRequestHeadersStillGoOut)
{
    // A child process again, since the table is filled for good.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two sides are checked once the table is full. A received line with a new name is still
    // accepted, though its name is not interned, while a request header with a name of the
    // program's own still gets into the head.
    EXPECT_EXIT(
        {
            bool ok = true;
            for (int i = 0; i < 2000 && ok; i += 200) {
                // A fresh head for each block of 200 lines, because one head takes at most
                // CM_HTTP_MAX_HEADER_LINES. Ten heads of 200 lines offer the 2000 names; a single
                // head would refuse lines long before that.
                CCmHttpResponseHead head;
                // The first line given to a response head has to be a status line; header lines
                // are accepted only after it.
                ok = head.ParseLine("HTTP/1.1 200 OK");
                for (int j = i; j < i + 200 && ok; ++j)
                    ok = head.ParseLine("X-Peer-" + std::to_string(j) + ": v");
            }
            CCmHttpResponseHead late;
            ok = ok && late.ParseLine("HTTP/1.1 200 OK") && late.ParseLine("X-Peer-Late: v");
            ok = ok && CCmHttpAtomList::Instance()->GetAddedCount() >= CCmHttpAtomList::MAX_ADDED_ATOMS &&
                 Resolve("X-Peer-Late", FALSE).get() == nullptr;
            OnNetwork([&] {
                // The test keeps its own reference to the URL until the channel has been released.
                // The checks are chained to ok, so a failed step skips the later checks, but the
                // disconnect and both releases still run.
                auto* pUrl = new CCmHttpUrl;
                pUrl->AddReference();
                ok = ok && pUrl->Init(CCmString("http://example.test/a"));
                auto* pChannel = new CRequestHeadChannel(pUrl, DWORD(0));
                pChannel->AddReference();
                // The success code alone would not show that the header was stored, so the
                // flattened text is searched for the whole line, with its line end.
                ok = ok && pChannel->SetOrAddRequestHeader("TRV-Location-ID", "0") == CM_OK &&
                     pChannel->RequestText().find("TRV-Location-ID: 0\r\n") != std::string::npos;
                pChannel->Disconnect(CM_OK);
                pChannel->ReleaseReference();
                pUrl->ReleaseReference();
            });
            FlushNetwork();
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Each row runs against a record that already holds other values, so the table shows both what an
// accepted text replaces and what a refused one leaves behind.
TEST(CmHttpProxyInfoTest, InitTable)
{
    typedef CCmHttpProxyInfo PI;
    struct Case
    {
        const char* name;
        // The port is read as leading digits after optional spaces and a sign: "81x" gives 81 and
        // "abc" gives 0. Zero selects the default of the type, 80 for the two HTTP proxy types and
        // 1080 for the SOCKS types and WWW_AUTHENTICATE. Values above 65535 are refused instead of
        // being cut to a WORD, where 70000 would turn into 4464.
        const char* text;
        PI::PROXY_TYPE type;
        CmResult result;
        // In refused rows this is the host left afterwards: "old.test" where it was kept, empty
        // where the text had no host.
        const char* host;
        // Compared in accepted rows only; the 0 in refused rows is filler.
        WORD port;
    } const kCases[] = {
        {"host and port", "proxy.test:3128", PI::HTTP_PROXY, 0, "proxy.test", 3128},
        {"spaces trimmed", "  proxy.test :8080", PI::HTTP_PROXY, 0, "proxy.test", 8080},
        {"http default", "proxy.test", PI::HTTP_PROXY, 0, "proxy.test", 80},
        {"https default is 80", "proxy.test", PI::HTTPS_PROXY, 0, "proxy.test", 80},
        {"socks5 default", "socks.test", PI::SOCK5_PROXY, 0, "socks.test", 1080},
        {"socks4 default", "socks.test:0", PI::SOCK4_PROXY, 0, "socks.test", 1080},
        {"server default", "www.test", PI::WWW_AUTHENTICATE, 0, "www.test", 1080},
        {"colon without digits", "proxy.test:", PI::HTTP_PROXY, 0, "proxy.test", 80},
        {"letters after colon", "proxy.test:abc", PI::SOCK5_PROXY, 0, "proxy.test", 1080},
        {"digits then letters", "proxy.test:81x", PI::HTTP_PROXY, 0, "proxy.test", 81},
        {"highest port", "proxy.test:65535", PI::HTTP_PROXY, 0, "proxy.test", 65535},
        {"plus sign", "proxy.test: +8080", PI::HTTP_PROXY, 0, "proxy.test", 8080},
        {"minus without digits", "proxy.test:-", PI::HTTP_PROXY, 0, "proxy.test", 80},
        {"ipv6 literal", "[::1]:3128", PI::HTTP_PROXY, 0, "::1", 3128},
        // Refused: the host is emptied (no host in the text) or kept (the rest).
        {"port 65536 refused", "proxy.test:65536", PI::HTTP_PROXY, CM_ERROR_INVALID_ARG, "old.test", 0},
        {"port 70000 refused", "proxy.test:70000", PI::HTTP_PROXY, CM_ERROR_INVALID_ARG, "old.test", 0},
        {"negative port refused", "proxy.test:-1", PI::HTTP_PROXY, CM_ERROR_INVALID_ARG, "old.test", 0},
        {"empty text", "", PI::HTTP_PROXY, CM_ERROR_INVALID_ARG, "old.test", 0},
        // Spaces alone are no host.
        {"only spaces", "   ", PI::HTTP_PROXY, CM_ERROR_INVALID_ARG, "", 0},
        {"no host", ":3128", PI::HTTP_PROXY, CM_ERROR_INVALID_ARG, "", 0},
        {"unclosed bracket", "[::1:3128", PI::HTTP_PROXY, CM_ERROR_INVALID_ARG, "old.test", 0},
        {"direct ignores text", "anything:12", PI::DIRECT, 0, "DIRECT", 0},
        {"direct from empty", "", PI::DIRECT, 0, "DIRECT", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmHttpProxyInfo info;
        // Starting values that differ from every expected result, so that a field left alone can
        // be told from one that was set.
        ASSERT_EQ(info.Init(CCmString("old.test"), 1234, PI::SOCK4_PROXY), 0);
        // Set after the Init above so that the scheme is surely present when the call under test
        // runs; success must clear it and refusal must keep it.
        info.SetAuthScheme("Digest");
        EXPECT_EQ(info.Init(CCmString(c.text), c.type), c.result);
        EXPECT_EQ(info.GetHostName(), c.host);
        if (c.result == 0) {
            // DIRECT takes nothing from the text: "anything:12" ends with the host "DIRECT" and
            // port 0.
            EXPECT_EQ(info.GetPort(), c.port);
            EXPECT_EQ(info.GetProxyType(), c.type);
            EXPECT_EQ(info.GetAuthScheme(), "");
        }
        else {
            // Port, type and scheme stay what they were.
            EXPECT_EQ(info.GetPort(), 1234);
            EXPECT_EQ(info.GetProxyType(), PI::SOCK4_PROXY);
            EXPECT_EQ(info.GetAuthScheme(), "Digest");
        }
    }
}

TEST(CmHttpProxyInfoTest, InitKeepsCredentialsAndClearsTheSchemeAndEqualIgnoresThem)
{
    CCmHttpProxyInfo a;
    a.SetUserName("user");
    a.SetPasswd("secret");
    a.SetAuthScheme("Basic");
    // Runs after the credentials and the scheme were set, to show which of them survive.
    ASSERT_EQ(a.Init(CCmString("proxy.test:3128"), CCmHttpProxyInfo::HTTP_PROXY), 0);
    EXPECT_EQ(a.GetUserName(), "user");
    EXPECT_EQ(a.GetPasswd(), "secret");
    EXPECT_EQ(a.GetAuthScheme(), "");

    CCmHttpProxyInfo b;
    ASSERT_EQ(b.Init(CCmString("proxy.test"), 3128, CCmHttpProxyInfo::HTTP_PROXY), 0);
    // One record carries a user name and password and the other none, yet they are equal: host,
    // port and type decide.
    EXPECT_TRUE(a.Equal(b));
    EXPECT_TRUE(a.Equal(a));
    // Each re-initialisation changes one field against the first record. The host is compared with
    // case, so PROXY.test is another proxy.
    ASSERT_EQ(b.Init(CCmString("PROXY.test"), 3128, CCmHttpProxyInfo::HTTP_PROXY), 0);
    EXPECT_FALSE(a.Equal(b));
    ASSERT_EQ(b.Init(CCmString("proxy.test"), 3128, CCmHttpProxyInfo::HTTPS_PROXY), 0);
    EXPECT_FALSE(a.Equal(b));

    // A refused host empties the host alone.
    EXPECT_EQ(a.Init(CCmString(""), 8080, CCmHttpProxyInfo::SOCK5_PROXY), CM_ERROR_INVALID_ARG);
    // This overload empties the host when given an empty one, whereas the text overload in the
    // table above keeps the old host for an empty text.
    EXPECT_EQ(a.GetHostName(), "");
    // Still the old port, not the 8080 passed with the refused host.
    EXPECT_EQ(a.GetPort(), 3128);
    EXPECT_EQ(a.GetProxyType(), CCmHttpProxyInfo::HTTP_PROXY);
}

// The scheme comes out in lower case and the host keeps its case. The host part runs up to the
// first slash, so a query without a slash before it belongs to the host. For file URLs only the
// last path segment remains.
TEST(CmHttpUrlTest, ParseTable)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool ok;
        const char* scheme;
        const char* host;
        WORD port;
        const char* path;
        // The text is rebuilt from the parts, not copied. The port is written only if it differs
        // from the scheme's default, so 80 disappears for http but stays for https. An IPv6 host
        // gets its brackets back.
        const char* spec;
    } const kCases[] = {
        {"full", "HTTP://H:8080/a/b?x=1#f", true, "http", "H", 8080, "/a/b?x=1#f", "http://H:8080/a/b?x=1#f"},
        {"https without path", "https://h", true, "https", "h", 443, "/", "https://h/"},
        {"default port dropped", "http://h:80/x", true, "http", "h", 80, "/x", "http://h/x"},
        {"https on 80", "https://h:80/", true, "https", "h", 80, "/", "https://h:80/"},
        {"port 0", "http://h:0/x", true, "http", "h", 80, "/x", "http://h/x"},
        {"port with plus sign", "http://h:+8080/x", true, "http", "h", 8080, "/x", "http://h:8080/x"},
        {"port letters", "http://h:abc/x", true, "http", "h", 80, "/x", "http://h/x"},
        {"spaces around", "   http://h/x  ", true, "http", "h", 80, "/x", "http://h/x"},
        {"query before slash stays in host", "http://h?q=1", true, "http", "h?q=1", 80, "/", "http://h?q=1/"},
        {"ipv6 literal", "http://[::1]:8080/x", true, "http", "::1", 8080, "/x", "http://[::1]:8080/x"},
        {"ipv6 default port", "https://[fe80::1]/", true, "https", "fe80::1", 443, "/", "https://[fe80::1]/"},
        {"file with dir", "file://dir/name", true, "file", "", 0, "/name", "file:///name"},
        {"file absolute", "file:///dir/name", true, "file", "", 0, "/name", "file:///name"},
        {"file bare", "file:///name", true, "file", "", 0, "name", "file:///name"},
        // A known scheme is taken before the rest fails; so is the port of
        // a text without a host.
        {"port 70000 refused", "http://h:70000/", false, "http", "", 0, "", ""},
        {"port 65536 refused", "http://h:65536/", false, "http", "", 0, "", ""},
        {"negative port refused", "http://h:-1/", false, "http", "", 0, "", ""},
        {"unclosed bracket", "http://[::1/x", false, "http", "", 0, "", ""},
        {"junk after bracket", "http://[::1]x/", false, "http", "", 0, "", ""},
        {"empty brackets", "http://[]/", false, "http", "", 0, "", ""},
        {"no host", "https://", false, "https", "", 0, "", ""},
        {"slash after scheme", "http:///x", false, "http", "", 0, "", ""},
        {"colon after scheme", "http://:80/x", false, "http", "", 80, "", ""},
        {"colon and no port after scheme", "https://:/x", false, "https", "", 443, "", ""},
        {"empty", "", false, "", "", 0, "", ""},
        {"spaces only", "    ", false, "", "", 0, "", ""},
        {"tab before scheme", "\thttp://h/", false, "", "", 0, "", ""},
        {"unknown scheme", "ftp://h/", false, "", "", 0, "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmHttpUrl url;
        // The comparison with FALSE turns the BOOL into a bool that can be compared with the flag.
        // ASSERT leaves the whole test, so the rows after a mismatch are not run.
        ASSERT_EQ(url.Init(c.text) != FALSE, c.ok);
        EXPECT_EQ(url.GetScheme(), c.scheme);
        if (!c.ok) {
            EXPECT_EQ(url.GetHostName(), "");
            EXPECT_EQ(url.GetPort(), c.port);
            continue;
        }
        EXPECT_EQ(url.GetHostName(), c.host);
        EXPECT_EQ(url.GetPort(), c.port);
        EXPECT_EQ(url.GetPath(), c.path);
        EXPECT_EQ(url.GetAsciiSpec(), c.spec);
    }
}

TEST_F(CmHttpTraced, UrlTracesHideTheQueryAndOnlyAnUnknownSchemeIsAnError)
{
    CCmHttpUrl url;
    ASSERT_TRUE(url.Init("http://h/join?ticket=s3cr3t"));
    // This would also hold if nothing had been traced at all; the next check shows that the URL
    // was recorded, with everything from the question mark on replaced by four asterisks.
    EXPECT_FALSE(m_Trace.Contains("s3cr3t"));
    EXPECT_TRUE(m_Trace.Contains("CCmHttpUrl::Init aSepc = http://h/join****"));
    // A missing host is refused without an error record; the FALSE result is the only sign the
    // caller gets.
    EXPECT_FALSE(CCmHttpUrl().Init("http:///x"));
    EXPECT_EQ(Errors(), 0);
    EXPECT_FALSE(CCmHttpUrl().Init("ftp://h/?k=hidden"));
    EXPECT_EQ(Errors(), 1);
    // The error record masks the query in the same way, so "?k=hidden" does not show up there
    // either.
    EXPECT_TRUE(m_Trace.Contains("CCmHttpUrl::Init error format, scheme = ftp://h/****"));
}

TEST(CmHttpUrlTest, ChangesRebuildTheText)
{
    CCmHttpUrl url;
    ASSERT_TRUE(url.Init("https://h:8443/a"));
    // Read before the changes below, so a text kept from this call and not rebuilt would be
    // noticed.
    EXPECT_EQ(url.GetAsciiSpec(), "https://h:8443/a");
    // Zero stands for the default of the scheme, 443 here, and the rebuilt text then leaves the
    // port out.
    url.SetPort(0);
    EXPECT_EQ(url.GetPort(), 443);
    EXPECT_EQ(url.GetAsciiSpec(), "https://h/a");
    url.SetPath("");
    EXPECT_EQ(url.GetPath(), "/");
    EXPECT_EQ(url.GetAsciiSpec(), "https://h/");
    // The missing leading slash is supplied when the text is built.
    url.SetPath("rel");
    EXPECT_EQ(url.GetAsciiSpec(), "https://h/rel");
    // TRUE writes the port even when it is the default; FALSE leaves a default port out but still
    // writes any other, as the bracketed address below shows.
    EXPECT_EQ(url.GetNameAndPort(TRUE), "h:443");
    EXPECT_EQ(url.GetNameAndPort(FALSE), "h");

    // A colon without digits gives the default port of the scheme already held by the URL.
    EXPECT_TRUE(url.SetNameAndPort("g:"));
    EXPECT_EQ(url.GetHostName(), "g");
    EXPECT_EQ(url.GetPort(), 443);
    // The brackets mark the end of the host, so the colons inside the address are not taken for
    // the start of a port.
    EXPECT_TRUE(url.SetNameAndPort("[2001:db8::5]:9000"));
    EXPECT_EQ(url.GetNameAndPort(FALSE), "[2001:db8::5]:9000");
    EXPECT_EQ(url.GetAsciiSpec(), "https://[2001:db8::5]:9000/rel");
    // An empty text or a port out of range changes nothing; a text without
    // a host still sets the host and the port.
    EXPECT_FALSE(url.SetNameAndPort(""));
    EXPECT_FALSE(url.SetNameAndPort("g:99999"));
    // One check covers both refusals above: neither the empty text nor port 99999 has altered
    // host, port or path.
    EXPECT_EQ(url.GetAsciiSpec(), "https://[2001:db8::5]:9000/rel");
    // FALSE does not always mean unchanged: here the old host is gone and port 81 is set.
    EXPECT_FALSE(url.SetNameAndPort(":81"));
    EXPECT_EQ(url.GetHostName(), "");
    EXPECT_EQ(url.GetPort(), 81);
    EXPECT_EQ(url.GetAsciiSpec(), "https://:81/rel");
}

// The result is appended to what the output string holds, except where search and replacement are
// the same text: then it is assigned. Matches do not overlap, so "aaaa" with "aa" replaced by "b"
// matches at 0 and 2 and gives "bb". An empty search text yields the input unchanged instead of
// matching forever.
TEST(CmHttpUrlTest, ReplaceCaseMatch)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* src;
        const char* target;
        // What the output string holds before the call; it tells appending ("pre:" stays) from
        // assigning ("old" goes).
        const char* before;
        const char* after;
    } const kCases[] = {
        {"every occurrence", "abcabc", "b", "XY", "", "aXYcaXYc"},
        {"appends", "abc", "b", "-", "pre:", "pre:a-c"},
        {"case sensitive", "aBc", "b", "X", "", "aBc"},
        {"at the ends", "bab", "b", "", "", "a"},
        {"longer search", "aaaa", "aa", "b", "", "bb"},
        {"same texts assign", "abc", "b", "b", "old", "abc"},
        {"empty search ends", "abc", "", "X", "", "abc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmString result(c.before);
        replaceCaseMatch(c.text, c.src, c.target, result);
        EXPECT_EQ(result, c.after);
    }
}

// How a repeated header is treated depends on its name. Cookies and challenges are joined by a
// line feed, since their values can contain commas themselves; lists are joined by a comma and a
// space; Content-Length and Location keep the last value.
TEST(CmHttpHeadTest, MergeAndRemovalTable)
{
    struct Case
    {
        const char* name;
        // Rows with fewer than three lines leave null pointers at the end, which the loop skips.
        const char* lines[3];
        const CCmHttpAtom* atom;
        const char* value;  // null: no such header
    } const kCases[] = {
        {"cookies joined by a line feed", {"Set-Cookie: a=1", "Set-Cookie: b=2"}, &CCmHttpAtomList::Set_Cookie,
         "a=1\nb=2"},
        {"challenges joined by a line feed", {"WWW-Authenticate: Basic x", "www-authenticate: Digest y"},
         &CCmHttpAtomList::WWW_Authenticate, "Basic x\nDigest y"},
        {"lists joined by a comma", {"Accept: a", "Accept: b"}, &CCmHttpAtomList::Accept, "a, b"},
        {"single headers replaced", {"Content-Length: 5", "Content-Length: 7"}, &CCmHttpAtomList::Content_Length,
         "7"},
        {"location replaced", {"Location: /a", "Location: /b"}, &CCmHttpAtomList::Location, "/b"},
        {"no space", {"Content-Type:text/plain"}, &CCmHttpAtomList::Content_Type, "text/plain"},
        {"spaces trimmed", {"Content-Type:   text/plain   "}, &CCmHttpAtomList::Content_Type, "text/plain"},
        {"tab kept", {"Content-Type:\ttext/plain"}, &CCmHttpAtomList::Content_Type, "\ttext/plain"},
        {"name in any case", {"content-type: x"}, &CCmHttpAtomList::Content_Type, "x"},
        {"space separator", {"Title 5"}, &CCmHttpAtomList::Title, "5"},
        {"name trimmed of a leading space", {" Title: t"}, &CCmHttpAtomList::Title, "t"},
        {"one word ignored", {"Title"}, &CCmHttpAtomList::Title, nullptr},
        {"leading space without colon ignored", {" Title x"}, &CCmHttpAtomList::Title, nullptr},
        {"empty value ignored when merging", {"Accept: a", "Accept:"}, &CCmHttpAtomList::Accept, "a"},
        // Trimming leaves a value of spaces only as it is.
        {"value of spaces merged", {"Accept: a", "Accept:   "}, &CCmHttpAtomList::Accept, "a,    "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmHttpResponseHead head;
        ASSERT_TRUE(head.ParseLine("HTTP/1.1 200 OK"));
        for (const char* line : c.lines) {
            if (line) {
                // TRUE does not mean that a header was stored: ignored lines such as "Title"
                // return it as well, so only the lookup below tells the difference.
                ASSERT_TRUE(head.ParseLine(line));
            }
        }
        // A lookup that finds nothing must leave the caller's string as it was, which an empty
        // start value could not show.
        CCmString value("untouched");
        EXPECT_EQ(head.GetHeader(*c.atom, value) != FALSE, c.value != nullptr);
        EXPECT_EQ(value, c.value ? c.value : "untouched");
    }
}

// The last argument of SetHeader chooses between merging (TRUE) and replacing (FALSE). The whole
// text is compared after the changes, so the order of the headers is checked along with their
// values.
TEST(CmHttpHeadTest, SetHeaderReplacesInPlaceAndRemoves)
{
    CCmHttpRequestHead head;
    ASSERT_TRUE(head.SetMethod(CCmHttpAtomList::Get));
    head.SetRequestURI("/a");
    head.SetVersion(HttpVersion_1_1);
    head.SetHeader(CCmHttpAtomList::Host, "h", FALSE);
    head.SetHeader(CCmHttpAtomList::Accept, "*/*", FALSE);
    head.SetHeader(CCmHttpAtomList::User_Agent, "ua", FALSE);
    EXPECT_EQ(head.Flatten(), "GET /a HTTP/1.1\r\nHost: h\r\nAccept: */*\r\nUser-Agent: ua\r\n");

    // The value is trimmed to "h2", and the header keeps its first place instead of moving to the
    // end.
    head.SetHeader(CCmHttpAtomList::Host, "  h2 ", FALSE);
    // Merging an empty value changes nothing; the same value with FALSE, further down, removes the
    // header.
    head.SetHeader(CCmHttpAtomList::Accept, "", TRUE);
    EXPECT_EQ(head.Flatten(), "GET /a HTTP/1.1\r\nHost: h2\r\nAccept: */*\r\nUser-Agent: ua\r\n");
    // A value of spaces only is not trimmed away and so does not count as empty: the line has the
    // separating space plus these two.
    head.SetHeader(CCmHttpAtomList::Accept, "  ", FALSE);
    EXPECT_EQ(head.Flatten(), "GET /a HTTP/1.1\r\nHost: h2\r\nAccept:   \r\nUser-Agent: ua\r\n");
    head.SetHeader(CCmHttpAtomList::Accept, "", FALSE);
    EXPECT_FALSE(head.PeekHeader(CCmHttpAtomList::Accept));
    EXPECT_EQ(head.Flatten(), "GET /a HTTP/1.1\r\nHost: h2\r\nUser-Agent: ua\r\n");

    // Host is a known atom but no method; the refusal leaves the earlier GET in place.
    EXPECT_FALSE(head.SetMethod(CCmHttpAtomList::Host));
    EXPECT_EQ(head.GetMethod().get(), CCmHttpAtomList::Get.get());
    EXPECT_TRUE(head.SetMethod(CCmHttpAtomList::Connect));
    head.SetVersion(HttpVersion_1_0);
    head.SetRequestURI("h:443");
    // Method, version and URI change the first line only; the headers set earlier stay.
    EXPECT_EQ(head.Flatten(), "CONNECT h:443 HTTP/1.0\r\nHost: h2\r\nUser-Agent: ua\r\n");
}

// Without a slash the version is taken as 1.0, and a missing status text becomes "OK". In the row
// with two spaces the code's place begins at the second space: the number is still read as 301,
// but the text after that space is "301 Moved".
TEST_F(CmHttpTraced, StatusLineTable)
{
    struct Case
    {
        const char* name;
        const char* line;
        bool ok;
        CCmHttpVersion version;
        // Read with an optional sign into 32 bits: "-5" is accepted as -5 and a sign alone gives
        // 0, while 99999999999 exceeds 2147483647 and refuses the line.
        int32_t status;
        const char* text;
        // A part of the expected error record, or null if the line must record no error.
        const char* trace;
    } const kCases[] = {
        {"plain", "HTTP/1.1 200 OK", true, HttpVersion_1_1, 200, "OK", nullptr},
        {"text with spaces", "HTTP/1.1 404 Not Found", true, HttpVersion_1_1, 404, "Not Found", nullptr},
        {"no text", "HTTP/1.0 204", true, HttpVersion_1_0, 204, "OK", nullptr},
        {"lower case", "http/1.1 200 OK", true, HttpVersion_1_1, 200, "OK", nullptr},
        {"no version", "HTTP 200 OK", true, HttpVersion_1_0, 200, "OK", nullptr},
        // The text follows the first space from the code's place on.
        {"extra spaces", "HTTP/1.1  301 Moved", true, HttpVersion_1_1, 301, "301 Moved", nullptr},
        {"plus sign", "HTTP/1.1 +200 OK", true, HttpVersion_1_1, 200, "OK", nullptr},
        {"minus sign", "HTTP/1.1 -5 Odd", true, HttpVersion_1_1, -5, "Odd", nullptr},
        {"sign alone", "HTTP/1.1 - x", true, HttpVersion_1_1, 0, "x", nullptr},
        {"no digits", "HTTP/1.1 abc", true, HttpVersion_1_1, 0, "OK", nullptr},
        {"version 2", "HTTP/2.0 200 OK", false, HttpVersion_Unknow, -1, "", "unknow HTTP version. aLine=2.0 200 OK"},
        {"short version", "HTTP/1", false, HttpVersion_Unknow, -1, "", "unknow HTTP version"},
        {"version alone", "HTTP/1.1", false, HttpVersion_Unknow, -1, "", "no status code"},
        {"version and space", "HTTP/1.1 ", false, HttpVersion_Unknow, -1, "", "no status code"},
        {"word alone", "HTTP", false, HttpVersion_Unknow, -1, "", "no status code"},
        {"word and space", "HTTP ", false, HttpVersion_Unknow, -1, "", "no status code"},
        {"prefix", "XHTTP/1.1 200", false, HttpVersion_Unknow, -1, "", "no HTTP ahead. aLine=XHTTP/1.1 200"},
        {"short", "HTT", false, HttpVersion_Unknow, -1, "", "no HTTP ahead"},
        {"huge status", "HTTP/1.1 99999999999 X", false, HttpVersion_Unknow, -1, "", "status code out of range"},
        {"huge negative status", "HTTP/1.1 -99999999999 X", false, HttpVersion_Unknow, -1, "",
         "status code out of range"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Errors are counted per row, so records of the row before have to go.
        m_Trace.Clear();
        CCmHttpResponseHead head;
        EXPECT_EQ(head.ParseLine(c.line) != FALSE, c.ok);
        // A refused line leaves the head as new, even where a valid version was read first, as in
        // "HTTP/1.1 " with no code after it.
        EXPECT_EQ(head.GetVersion(), c.version);
        EXPECT_EQ(head.GetStatus(), c.status);
        EXPECT_EQ(head.GetStatusText(), c.text);
        if (c.trace) {
            EXPECT_EQ(Errors(), 1);
            EXPECT_TRUE(m_Trace.Contains(c.trace));
        }
        else {
            EXPECT_EQ(Errors(), 0);
        }
    }
}

// The line is split into method, URI and version, and the version has to match to the end of the
// line: a tail such as " x" refuses it. A method not known before is interned, as PROPFIND shows.
TEST_F(CmHttpTraced, RequestLineTable)
{
    struct Case
    {
        const char* name;
        const char* line;
        bool ok;
        // Null means that the head must still hold the null atom.
        const char* method;
        const char* uri;
        CCmHttpVersion version;
        // The default lets rows without an assertion leave the field out.
        const char* assertion = nullptr;  // written beside the refusal
    } const kCases[] = {
        {"get", "GET /a?b HTTP/1.1", true, "GET", "/a?b", HttpVersion_1_1},
        {"method in lower case", "post /x http/1.0", true, "POST", "/x", HttpVersion_1_0},
        {"unknown method interned", "PROPFIND /d HTTP/1.1", true, "PROPFIND", "/d", HttpVersion_1_1},
        {"no space", "GET", false, nullptr, "", HttpVersion_Unknow},
        // The empty name before the space is resolved too.
        {"empty method", " /a HTTP/1.1", false, nullptr, "", HttpVersion_Unknow, "!strValue.empty()"},
        {"no version", "GET /a", false, nullptr, "", HttpVersion_Unknow},
        {"empty uri", "GET  HTTP/1.1", false, nullptr, "", HttpVersion_Unknow},
        {"other version", "GET /a HTTP/1.2", false, nullptr, "", HttpVersion_Unknow},
        {"version with tail", "GET /a HTTP/1.1 x", false, nullptr, "", HttpVersion_Unknow},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_Trace.Clear();
        CCmHttpRequestHead head;
        EXPECT_EQ(head.ParseLine(c.line) != FALSE, c.ok);
        // A refusal records one error, and a failed assertion adds its own. An accepted line gives
        // 0, "GET" gives 1, and the line with the empty method gives 1 + 1 = 2.
        EXPECT_EQ(Errors(), (c.ok ? 0 : 1) + (c.assertion ? 1 : 0));
        if (c.assertion) {
            EXPECT_TRUE(m_Trace.Contains(std::string("Assert failed: ") + c.assertion));
        }
        if (c.method) {
            EXPECT_STREQ(head.GetMethod().get(), c.method);
        }
        else {
            EXPECT_EQ(head.GetMethod().get(), nullptr);
        }
        // Stays empty after a refusal even if a URI was present, as in "GET /a HTTP/1.2".
        EXPECT_EQ(head.GetRequestURI(), c.uri);
        EXPECT_EQ(head.GetVersion(), c.version);
    }
}

// Follows one head through its states: no first line yet, headers being read, complete, and
// cleared for another message.
TEST_F(CmHttpTraced, HeadStatesAndFlatten)
{
    CCmHttpResponseHead head;
    // An empty line ends a head only after a first line; before it, the line is refused.
    EXPECT_FALSE(head.ParseLine(""));
    EXPECT_TRUE(m_Trace.Contains("CCmHttpHeaderArray::ParseLine, no first line!"));
    ASSERT_TRUE(head.ParseLine("HTTP/1.1 404 Not Found"));
    ASSERT_TRUE(head.ParseLine("content-type: text/html"));
    ASSERT_TRUE(head.ParseLine("X-Flat-Test: 1"));
    EXPECT_FALSE(head.HaveAllHeaders());
    ASSERT_TRUE(head.ParseLine(""));
    EXPECT_TRUE(head.HaveAllHeaders());
    // Names come out in the spelling of their atoms, so "content-type" becomes "Content-Type". The
    // text stops after the last header line, without the empty line that ends a head on the wire.
    EXPECT_EQ(head.Flatten(), "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nX-Flat-Test: 1\r\n");

    m_Trace.Clear();
    // A line after the end of the head returns TRUE although it is dropped; the assertion record
    // is the only sign.
    EXPECT_TRUE(head.ParseLine("Late: 1"));
    EXPECT_TRUE(m_Trace.Contains("Assert failed: !m_bHaveAllHeaders"));
    EXPECT_EQ(head.Flatten().find("Late"), std::string::npos);

    head.Clear();
    EXPECT_EQ(head.GetStatus(), -1);
    EXPECT_FALSE(head.HaveAllHeaders());
    // Without a version the digits and their space are left out.
    m_Trace.Clear();
    // The status -1 follows the slash directly, and the space after it comes before an empty
    // status text.
    EXPECT_EQ(head.Flatten(), "HTTP/-1 \r\n");
    EXPECT_TRUE(m_Trace.Contains("Assert failed: FALSE"));
    EXPECT_TRUE(head.ParseLine("HTTP/1.0 204"));
    // After Clear the head can be used again, and nothing of the earlier headers is left in the
    // text.
    EXPECT_EQ(head.Flatten(), "HTTP/1.0 204 OK\r\n");
}

// The signed getter gives -1 for an absent header, for "-1" and for 4294967295 alike; only the
// checked getter tells these apart. It accepts up to 4294967295, and negative values wrap, so -5
// becomes 0xFFFFFFFB. Status 204 and 304 give length 0 whatever the header says.
TEST(CmHttpHeadTest, ContentLengthAndPersistence)
{
    struct Case
    {
        const char* name;
        const char* status;
        const char* header;  // a whole header line, or null
        int32_t length;
        CmResult checked;
        DWORD checkedValue;
        // Persistence has to be stated by a header: rows without a connection header expect false,
        // at version 1.1 too.
        bool persistent;
    } const kCases[] = {
        {"length", "HTTP/1.1 200 OK", "Content-Length: 42", 42, 0, 42, false},
        {"leading zeros", "HTTP/1.1 200 OK", "Content-Length: 007", 7, 0, 7, false},
        {"largest", "HTTP/1.1 200 OK", "Content-Length: 4294967295", -1, 0, 0xFFFFFFFF, false},
        {"above 32 bits", "HTTP/1.1 200 OK", "Content-Length: 99999999999", -1, CM_ERROR_FAILURE, 0, false},
        {"below -2^31", "HTTP/1.1 200 OK", "Content-Length: -2147483649", -1, CM_ERROR_FAILURE, 0, false},
        // Read as atoi reads it; a negative value wraps to 32 bits.
        {"minus one", "HTTP/1.1 200 OK", "Content-Length: -1", -1, 0, 0xFFFFFFFF, false},
        {"negative", "HTTP/1.1 200 OK", "Content-Length: -5", -5, 0, 0xFFFFFFFB, false},
        {"plus sign", "HTTP/1.1 200 OK", "Content-Length: +5", 5, 0, 5, false},
        {"tab before", "HTTP/1.1 200 OK", "Content-Length:\t9", 9, 0, 9, false},
        {"trailing junk", "HTTP/1.1 200 OK", "Content-Length: 12abc", 12, 0, 12, false},
        {"list", "HTTP/1.1 200 OK", "Content-Length: 1, 1", 1, 0, 1, false},
        {"no digits", "HTTP/1.1 200 OK", "Content-Length: abc", 0, 0, 0, false},
        {"empty", "HTTP/1.1 200 OK", "Content-Length:", -1, CM_ERROR_NOT_FOUND, 0, false},
        {"absent", "HTTP/1.1 200 OK", nullptr, -1, CM_ERROR_NOT_FOUND, 0, false},
        {"204 has none", "HTTP/1.1 204 No Content", "Content-Length: 100", 0, 0, 0, false},
        {"304 has none", "HTTP/1.1 304 Not Modified", "Content-Length: 100", 0, 0, 0, false},
        {"1.1 keep-alive", "HTTP/1.1 200 OK", "Connection: Keep-Alive", -1, CM_ERROR_NOT_FOUND, 0, true},
        {"1.1 close", "HTTP/1.1 200 OK", "Connection: close", -1, CM_ERROR_NOT_FOUND, 0, false},
        {"1.1 proxy connection", "HTTP/1.1 200 OK", "Proxy-Connection: x", -1, CM_ERROR_NOT_FOUND, 0, true},
        {"1.0 close", "HTTP/1.0 200 OK", "Connection: close", -1, CM_ERROR_NOT_FOUND, 0, false},
        {"1.0 keep-alive", "HTTP/1.0 200 OK", "Connection: keep-alive", -1, CM_ERROR_NOT_FOUND, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmHttpResponseHead head;
        ASSERT_TRUE(head.ParseLine(c.status));
        if (c.header) {
            ASSERT_TRUE(head.ParseLine(c.header));
        }
        EXPECT_EQ(head.GetContentLength(), c.length);
        // A value that no row expects, so a failed call that writes to its output is noticed.
        DWORD value = 12345;
        EXPECT_EQ(head.GetContentLengthChecked(value), c.checked);
        EXPECT_EQ(value, c.checked == 0 ? c.checkedValue : 12345u);
        EXPECT_EQ(head.IsPersistent() != FALSE, c.persistent);
    }

    CCmHttpRequestHead request;
    request.SetVersion(HttpVersion_1_1);
    EXPECT_FALSE(request.IsPersistent());
    request.SetHeader(CCmHttpAtomList::Connection, "keep-alive", FALSE);
    EXPECT_TRUE(request.IsPersistent());
    // The same header no longer makes the request persistent at 1.0, whereas a 1.0 response with
    // keep-alive is persistent in the table above.
    request.SetVersion(HttpVersion_1_0);
    EXPECT_FALSE(request.IsPersistent());
}

// The bound is on lines, not on stored headers: all these Accept lines merge into a single header
// and still use it up. The status line is not counted.
TEST_F(CmHttpTraced, HeaderLinesOfOneHeadAreBounded)
{
    CCmHttpResponseHead head;
    ASSERT_TRUE(head.ParseLine("HTTP/1.1 200 OK"));
    for (DWORD i = 0; i < CM_HTTP_MAX_HEADER_LINES; ++i)
        ASSERT_TRUE(head.ParseLine("Accept: a"));
    // With 256 header lines accepted, the 257th is refused.
    EXPECT_FALSE(head.ParseLine("Accept: a"));
    EXPECT_TRUE(m_Trace.Contains("more than 256 header lines"));
    // Clear must reset the line count as well; otherwise the next header line would still be
    // refused.
    head.Clear();
    ASSERT_TRUE(head.ParseLine("HTTP/1.1 200 OK"));
    EXPECT_TRUE(head.ParseLine("Accept: a"));
}

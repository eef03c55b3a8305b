// The proxy manager over the host-pushed getters: lists shared by ordinary
// hosts and kept apart for GLW hosts, moving on after failures and rewinding,
// progress per connection, the credential prompt and the getter notices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "session/http/CmHttpProxyManager.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "toolkit/CmThreadManager.h"

namespace {

// Keeps topics and codes in two parallel vectors, one entry in each per notice.
class CManagerWaiter : public ICmObserver
{
public:
    void OnObserve(const char* aTopic, void* aData) override
    {
        m_Topics.push_back(aTopic);
        // The data is read as a pointer to long, so this observer fits only senders that pass one;
        // -1 records a null pointer.
        m_Codes.push_back(aData ? *static_cast<long*>(aData) : -1);
    }
    std::vector<std::string> m_Topics;
    std::vector<long> m_Codes;
};

// Atomic because a lookup on a thread of its own raises it.
std::atomic<int> g_nManagerAsked{0};

// Leaves the lookup waiting until Close or the configured wait ends it.
void ManagerAnswerNever(const char*)
{
    ++g_nManagerAsked;
}

// Answers within the callback with the same proxy for whichever host is asked about, so a lookup
// served this way shows "p.example:1".
void ManagerAnswerInline(const char* aHost)
{
    ++g_nManagerAsked;
    CCmHttpProxyInfoGetterByUpperLayer::Instance()->SetProxy(aHost, "PROXY p.example:1");
}

class CmProxyManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Manager and getter are singletons, so lists, callbacks and observers of an earlier test
        // would otherwise reach this one. No filer is set by hand here, and yet what the getter is
        // given comes out of the manager's GetProxyInfo.
        CCmThreadManager::CleanupOnlyOne();
        m_pManager = CCmHttpProxyManager::Instance();
        ASSERT_NE(m_pManager, nullptr);
        m_pGetter = CCmHttpProxyInfoGetterByUpperLayer::Instance();
        g_nManagerAsked = 0;
    }
    void TearDown() override
    {
        m_pGetter->UnRegisterProxyRequire();
        CCmThreadManager::CleanupOnlyOne();
    }

    // The host name of the proxy handed out, "" for none.
    std::string Next(const std::string& aHost, int aExpected = ICmHttpProxyInfoGetter::NEXT_SUCCESS)
    {
        // Stays null when nothing is handed out. The code is checked separately, so a test states
        // both the outcome and the proxy.
        CCmHttpProxyInfo* pInfo = nullptr;
        EXPECT_EQ(m_pManager->GetProxyInfo(aHost, 443, pInfo), aExpected) << aHost;
        if (!pInfo)
            return "";
        // A direct connection reads "DIRECT:0", its record having port 0.
        const std::string name = pInfo->GetHostName() + ":" + std::to_string(pInfo->GetPort());
        // GetProxyInfo hands out a reference that the caller gives back; the name was built before
        // that.
        pInfo->ReleaseReference();
        return name;
    }

    CCmHttpProxyManager* m_pManager = nullptr;
    CCmHttpProxyInfoGetterByUpperLayer* m_pGetter = nullptr;
};

} // namespace

// The pushed text becomes the list a.example, DIRECT. The first ClearCacheProxy moves to DIRECT
// and returns CM_ERROR_FOUND, meaning that another proxy is left. The second passes the end and
// returns CM_ERROR_NOT_FOUND, as does any repeat, and the lookup then fails.
TEST_F(CmProxyManagerTest, MovesOnAfterFailuresAndRewinds)
{
    m_pGetter->SetProxy("", "PROXY a.example:3128");
    EXPECT_EQ(Next("srv.example"), "a.example:3128");
    // The list is filed under the first host and served from the cache now.
    EXPECT_EQ(Next("srv.example"), "a.example:3128");
    EXPECT_EQ(m_pManager->ClearCacheProxy("srv.example", 443), CM_ERROR_FOUND);
    EXPECT_EQ(Next("srv.example"), "DIRECT:0");
    EXPECT_EQ(m_pManager->ClearCacheProxy("srv.example", 443), CM_ERROR_NOT_FOUND);
    EXPECT_EQ(m_pManager->ClearCacheProxy("srv.example", 443), CM_ERROR_NOT_FOUND);
    EXPECT_EQ(Next("srv.example", ICmHttpProxyInfoGetter::NEXT_FAILED), "");

    // Ordinary hosts share the first list, but only its own host moves it.
    m_pManager->Rewind();
    EXPECT_EQ(Next("other.example"), "a.example:3128");
    // Here the same code has another cause: the list was filed under srv.example, so a failure
    // reported for other.example does not move it.
    EXPECT_EQ(m_pManager->ClearCacheProxy("other.example", 443), CM_ERROR_NOT_FOUND);

    // A reload drops every list and what the host pushed.
    EXPECT_EQ(m_pManager->InitGetterArray(TRUE), CM_OK);
    EXPECT_EQ(Next("srv.example", ICmHttpProxyInfoGetter::NEXT_FAILED), "");
}

TEST_F(CmProxyManagerTest, GlwHostsKeepTheirOwnListAndMergeOthersCurrentProxy)
{
    // The flag is set through a static method, so the test takes it back at its end instead of
    // leaving that to the fixture.
    CCmHttpProxyManager::SetGLWHostFlag("glw.example", TRUE);
    EXPECT_TRUE(CCmHttpProxyManager::IsGLWHost("glw.example"));
    EXPECT_FALSE(CCmHttpProxyManager::IsGLWHost("plain.example"));

    m_pGetter->SetProxy("", "PROXY a.example:3128");
    EXPECT_EQ(Next("plain.example"), "a.example:3128");

    // With FALSE the filed lists survive: plain.example is still served at the end of this test,
    // whereas TRUE in the test above left nothing.
    m_pManager->InitGetterArray(FALSE);
    // The GLW host's list becomes g.example, DIRECT and then a.example, merged from the ordinary
    // list. Two failures therefore still find a successor and the third does not.
    m_pGetter->SetProxy("glw.example", "PROXY g.example:8080; DIRECT");
    EXPECT_EQ(Next("glw.example"), "g.example:8080");
    EXPECT_EQ(m_pManager->ClearCacheProxy("glw.example", 443), CM_ERROR_FOUND);
    EXPECT_EQ(Next("glw.example"), "DIRECT:0");
    // The ordinary list's current proxy was appended to the GLW host's list.
    EXPECT_EQ(m_pManager->ClearCacheProxy("glw.example", 443), CM_ERROR_FOUND);
    EXPECT_EQ(Next("glw.example"), "a.example:3128");
    // Only the current proxy of the ordinary list was merged, not the DIRECT behind it, so the
    // list ends here.
    EXPECT_EQ(m_pManager->ClearCacheProxy("glw.example", 443), CM_ERROR_NOT_FOUND);
    // The ordinary hosts still read their own list.
    EXPECT_EQ(Next("plain.example"), "a.example:3128");
    CCmHttpProxyManager::SetGLWHostFlag("glw.example", FALSE);
    EXPECT_FALSE(CCmHttpProxyManager::IsGLWHost("glw.example"));
}

TEST_F(CmProxyManagerTest, TheBrowserTypeIsKeptAsSet)
{
    // Expects the type that a process starts with, which holds only if no earlier test leaves
    // another one set; hence the reset in the last line.
    EXPECT_EQ(CCmHttpProxyManager::GetBrowserType(), ICmHttpProxySetting::BROWSER_IE);
    CCmHttpProxyManager::SetBrowserType(ICmHttpProxySetting::BROWSER_FIREFOX);
    EXPECT_EQ(CCmHttpProxyManager::GetBrowserType(), ICmHttpProxySetting::BROWSER_FIREFOX);
    CCmHttpProxyManager::SetBrowserType(ICmHttpProxySetting::BROWSER_IE);
}

// The addresses of the two ints serve merely as keys for two connections; their values play no
// part.
TEST_F(CmProxyManagerTest, ProgressPerConnection)
{
    int first = 0;
    int second = 0;
    EXPECT_EQ(m_pManager->GetProxyProgress("p1", &first), CCmHttpProxyManager::IS_NONE);
    m_pManager->UpdateProxyProgress("p1", CCmHttpProxyManager::IS_CONNECTING, &first);
    // A later report of the same connection replaces its earlier one, so p1 reads IS_AUTHING
    // below.
    m_pManager->UpdateProxyProgress("p1", CCmHttpProxyManager::IS_AUTHING, &first);
    m_pManager->UpdateProxyProgress("p2", CCmHttpProxyManager::IS_CONNECTED, &first);
    m_pManager->UpdateProxyProgress("p3", CCmHttpProxyManager::IS_DONE, &second);
    // Any connection's report answers.
    EXPECT_EQ(m_pManager->GetProxyProgress("p1", &second), CCmHttpProxyManager::IS_AUTHING);
    EXPECT_EQ(m_pManager->GetProxyProgress("p2", nullptr), CCmHttpProxyManager::IS_CONNECTED);
    // Removes what this connection reported for every proxy, p1 and p2 alike; p3 was reported by
    // the other connection and stays.
    m_pManager->RemoveProxyAccess(&first);
    EXPECT_EQ(m_pManager->GetProxyProgress("p1", &first), CCmHttpProxyManager::IS_NONE);
    EXPECT_EQ(m_pManager->GetProxyProgress("p2", &first), CCmHttpProxyManager::IS_NONE);
    EXPECT_EQ(m_pManager->GetProxyProgress("p3", &second), CCmHttpProxyManager::IS_DONE);
}

// A prompt text is the proxy's host and port, a line break and the realm. The realm keyword
// matches in either letter case, the last one in the challenge wins ("last", not "first"), and
// without one the text ends at the line break.
TEST_F(CmProxyManagerTest, PromptTextsAndTheCredentialGate)
{
    CCmHttpProxyInfo proxy;
    ASSERT_EQ(proxy.Init("127.0.0.1:3128", CCmHttpProxyInfo::HTTP_PROXY), CM_OK);
    const struct
    {
        const char* challenge;
        const char* text;
    } cases[] = {
        {"Basic realm=\"corp\"", "127.0.0.1:3128\ncorp"},
        {"Digest REALM=\"first\", nonce=\"n\", realm=\"last\"", "127.0.0.1:3128\nlast"},
        {"Digest realm=plain, nonce=\"n\"", "127.0.0.1:3128\nplain, nonce="},
        {"Basic realm=plain charset=x", "127.0.0.1:3128\nplain"},
        {"Basic realm=plain", "127.0.0.1:3128\nplain"},
        {"Basic", "127.0.0.1:3128\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCmHttpProxyManager::MakePromptText(c.challenge, proxy), c.text) << c.challenge;
    EXPECT_EQ(m_pManager->GetSchemeFromChallenge("Digest realm=\"x\""), "Digest");

    // NTLM is turned down before a credential source is chosen, so the getter asked for next is
    // still null.
    EXPECT_EQ(m_pManager->GetAuthInfoFromDialog("NTLM", &proxy, nullptr, TRUE), ICmHttpAuthInfoGetter::GETTER_FAILURE);
    EXPECT_EQ(m_pManager->GetHttpAuthInfoGetter(), nullptr);
    EXPECT_EQ(m_pManager->GetAuthInfoFromDialog("Basic realm=\"r\"", nullptr, nullptr, TRUE),
              ICmHttpAuthInfoGetter::GETTER_FAILURE);

    // Without a host observer, what the host set beforehand answers.
    CCmHttpAuthInfoGetterByUpperLayer::Instance()->SetUserNameAndPassword("frank", "pw4", FALSE);
    EXPECT_EQ(m_pManager->GetAuthInfoFromDialog("Basic realm=\"r\"", &proxy, nullptr, TRUE),
              ICmHttpAuthInfoGetter::GETTER_OK);
    // The credentials are written into the caller's own record.
    EXPECT_EQ(proxy.GetUserName(), "frank");
    EXPECT_EQ(proxy.GetPasswd(), "pw4");
    EXPECT_FALSE(m_pManager->IsAuthDialogPopup());
    // Set by the successful request, where the NTLM attempt had left it null.
    ASSERT_NE(m_pManager->GetHttpAuthInfoGetter(), nullptr);
    m_pManager->ClearActiveAuthInfo();
    CCmString user;
    CCmString password;
    // The credentials were kept under the proxy's host and port, and clearing has removed them
    // there.
    EXPECT_EQ(CCmHttpAuthInfoGetterByUpperLayer::Instance()->GetAuthInfo("127.0.0.1:3128", user, password), FALSE);

    // Web-server records are shared per server.
    CCmHttpProxyInfo* pFirst = nullptr;
    CCmHttpProxyInfo* pSecond = nullptr;
    ASSERT_TRUE(m_pManager->CreateWwwAuthenticateInfo("www.example:8080", pFirst));
    ASSERT_TRUE(m_pManager->CreateWwwAuthenticateInfo("www.example:8080", pSecond));
    // Both calls give the same object but a reference each, which is why it is released twice
    // below.
    EXPECT_EQ(pFirst, pSecond);
    EXPECT_EQ(pFirst->GetProxyType(), CCmHttpProxyInfo::WWW_AUTHENTICATE);
    pFirst->ReleaseReference();
    pSecond->ReleaseReference();
    EXPECT_FALSE(m_pManager->CreateWwwAuthenticateInfo("", pFirst));
}

TEST_F(CmProxyManagerTest, ObserversHearAGetterNoticeOnceAndTheGetterRestarts)
{
    CManagerWaiter waiter;
    EXPECT_EQ(m_pManager->AddObserver(&waiter), CM_OK);
    // Adding an observer twice is refused, so it cannot be told twice of one notice.
    EXPECT_EQ(m_pManager->AddObserver(&waiter), CM_ERROR_FOUND);
    EXPECT_EQ(m_pManager->AddObserver(nullptr), CM_ERROR_INVALID_ARG);

    // A getter's notice carries the getter and its code as a pair, passed by address; the
    // observers receive the bare code.
    std::pair<ICmHttpProxyInfoGetter*, long> notice(m_pGetter, 20020);
    m_pManager->OnObserve("HttpProxyInfoGetterFile", &notice);
    m_pManager->OnObserve("HttpProxyInfoGetterFile", &notice);
    // The manager passes the notice on under its own topic, and the second notice does not reach
    // the waiter.
    EXPECT_EQ(waiter.m_Topics, (std::vector<std::string>{"HttpProxyManager"}));
    EXPECT_EQ(waiter.m_Codes, (std::vector<long>{20020}));
    // The waiter was dropped once it had been told. An observer that wants further notices has to
    // be added again.
    EXPECT_EQ(m_pManager->RemoveObserver(&waiter), CM_ERROR_NOT_FOUND);

    // The restart is asked for first, then the getter serves again.
    m_pGetter->SetProxy("", "PROXY a.example:3128");
    // The notice leaves a restart due: this lookup only sets it going and serves nothing, although
    // a list has been pushed.
    EXPECT_EQ(Next("srv.example", ICmHttpProxyInfoGetter::NEXT_WOULDBLCOK), "");
    EXPECT_EQ(Next("srv.example"), "a.example:3128");
    EXPECT_TRUE(m_pManager->IsBrowerProxySet());
}

TEST_F(CmProxyManagerTest, AWaitingLookupLeavesTheManagerFreeAndCloseEndsIt)
{
    m_pGetter->RegisterProxyRequire(ManagerAnswerNever);
    std::atomic<int> result{-1};
    // The lookup blocks, so it gets a thread of its own. The lambda captures locals by reference,
    // so the thread must be joined before they go.
    std::thread lookup([&] {
        CCmHttpProxyInfo* pInfo = nullptr;
        result = m_pManager->GetProxyInfo("slow.example", 443, pInfo);
        if (pInfo)
            pInfo->ReleaseReference();
    });
    for (int i = 0; i < 400 && !m_pGetter->GetPending(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(m_pGetter->GetPending());
    // Other callers are served meanwhile; a reload is refused.
    EXPECT_FALSE(m_pManager->IsAuthDialogPopup());
    // The same call returns CM_OK when no lookup is waiting. The line above would hang if the
    // waiting lookup held the manager's lock.
    EXPECT_EQ(m_pManager->InitGetterArray(TRUE), CM_ERROR_FAILURE);
    m_pGetter->Close();
    lookup.join();
    EXPECT_EQ(g_nManagerAsked, 1);
    // The getter itself reports success after a close, but no list was filed, so the manager
    // answers NEXT_FAILED.
    EXPECT_EQ(result, ICmHttpProxyInfoGetter::NEXT_FAILED);
}

// A host that does not answer in time costs that one lookup only: the next
// lookup asks it again and is served what it answers.
TEST_F(CmProxyManagerTest, AnUnansweredLookupLeavesTheHostAskedNextTime)
{
    CmTestSettingsHome home;
    // One second keeps the unanswered lookup short and far below the 10 s limit.
    home.WriteSettings("[Proxy]\nProxyListWaitSeconds=1\n");
    m_pGetter->RegisterProxyRequire(ManagerAnswerNever);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Next("slow.example", ICmHttpProxyInfoGetter::NEXT_FAILED), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(g_nManagerAsked, 1);

    // Registering again replaces the silent callback.
    m_pGetter->RegisterProxyRequire(ManagerAnswerInline);
    EXPECT_EQ(Next("next.example"), "p.example:1");
    // The count rises from 1 to 2, so the manager put the question to the host again instead of
    // remembering the failure.
    EXPECT_EQ(g_nManagerAsked, 2);
}

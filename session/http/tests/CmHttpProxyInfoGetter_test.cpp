// The host-pushed proxy lists: the result-text grammar, lists per host and for
// all hosts, the hand-over to the manager, and the host's callback answered on
// its own thread, in time, late or never.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTestEvent.h"

namespace {

// The type is held as a plain int so that parser output, the getter's lists and the filer's
// records all take one shape, which a test can write in braces with the k constants below and
// compare with ==.
typedef std::vector<std::pair<std::string, int>> PacItems;

// The parser gets a writable, NUL-terminated copy of the text. FALSE leaves the buffer to the
// vector, which is declared before the parser and so is destroyed after it.
PacItems PacParse(const std::string& aText)
{
    std::vector<char> text(aText.begin(), aText.end());
    text.push_back('\0');
    CPacResultAnaly parser(text.data(), FALSE);
    PacItems items;
    CCmString proxy;
    CCmHttpProxyInfo::PROXY_TYPE type = CCmHttpProxyInfo::HTTP_PROXY;
    while (parser.GetAProxy(proxy, type))
        items.emplace_back(proxy, type);
    return items;
}

PacItems PacList(const CCmHttpProxyInfoGetterByUpperLayer::ItemList& aList)
{
    PacItems items;
    for (const auto& item : aList)
        items.emplace_back(item.first, item.second);
    return items;
}

const int kHttp = CCmHttpProxyInfo::HTTP_PROXY;
const int kSocks = CCmHttpProxyInfo::SOCK4_PROXY;
const int kDirect = CCmHttpProxyInfo::DIRECT;

// Stands in for the proxy manager: records what the getter files and makes
// real records of it, refusing what the record refuses.
class CPacFiler : public ICmHttpProxyInfoFiler
{
public:
    // An accepted item goes out through aPi with one reference and is noted in m_Filed. A refused
    // one leaves aPi untouched and is not noted, so Take() shows accepted items only.
    BOOL CreateProxyInfo(const CCmString& szHost, const CCmString& aProxy, CCmHttpProxyInfo::PROXY_TYPE aType,
                         CCmHttpProxyInfo*& aPi) override
    {
        CCmHttpProxyInfo* pInfo = new CCmHttpProxyInfo();
        // This reference travels out with aPi on success; on refusal it is given back below,
        // before returning.
        pInfo->AddReference();
        if (pInfo->Init(aProxy, aType) != CM_OK) {
            pInfo->ReleaseReference();
            return FALSE;
        }
        // The getter may file from a toolkit thread while the test thread calls Take(), so m_Filed
        // is touched under the lock only.
        std::lock_guard<std::mutex> guard(m_Mutex);
        // Host and proxy are joined by a blank, so proxy "a:1" for host "h" is recorded as "h a:1"
        // and a test checks both at once.
        m_Filed.emplace_back(szHost + " " + aProxy, aType);
        aPi = pInfo;
        return TRUE;
    }

    // Swapping empties the record, so an expectation sees just the items filed since the previous
    // Take().
    PacItems Take()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        PacItems filed;
        filed.swap(m_Filed);
        return filed;
    }

private:
    std::mutex m_Mutex;
    PacItems m_Filed;
};

// The callback is handed nothing but the host name, so what it saw and what it answers pass
// through globals. SetUp resets the count and the asked host but not g_strPacAnswer, so a test
// that registers PacAnswerInline sets the answer first.
int g_nPacAsked = 0;
std::string g_strPacAskedHost;
std::string g_strPacAnswer;

// SetProxy runs inside the callback, so the list is already there when control goes back to the
// getter.
void PacAnswerInline(const char* aHost)
{
    ++g_nPacAsked;
    g_strPacAskedHost = aHost;
    CCmHttpProxyInfoGetterByUpperLayer::Instance()->SetProxy(aHost, g_strPacAnswer);
}

// Notes the question and leaves it open: the lookup then waits until a list is pushed, the getter
// is closed, the toolkit is cleaned up or the configured wait runs out.
void PacAnswerNever(const char* aHost)
{
    ++g_nPacAsked;
    g_strPacAskedHost = aHost;
}

class CmProxyListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The getter is one of the toolkit's singletons, so this drops what the previous test left
        // and makes Instance() below create a new one.
        CCmThreadManager::CleanupOnlyOne();
        g_nPacAsked = 0;
        g_strPacAskedHost.clear();
        m_pGetter = CCmHttpProxyInfoGetterByUpperLayer::Instance();
        ASSERT_NE(m_pGetter, nullptr);
        m_pGetter->StartUp(CCmString());
        m_pGetter->SetProxyFiler(&m_Filer);
    }
    // The getter holds a bare pointer to m_Filer, which dies with the fixture, so callback,
    // observer and filer are detached before the singletons go.
    void TearDown() override
    {
        m_pGetter->UnRegisterProxyRequire();
        m_pGetter->RegisterNotifaction(nullptr);
        m_pGetter->SetProxyFiler(nullptr);
        CCmThreadManager::CleanupOnlyOne();
    }

    void WriteSettings(const std::string& aText) { m_Home.WriteSettings(aText); }

    // Rewinds and then asks once, on port 80. The items go to the filer, so pInfo must stay null.
    // The return code does not tell whether anything was filed: the tests get NEXT_FAILED without
    // a callback even after a hand-over, and NEXT_SUCCESS with one even when no list came. Check
    // m_Filer as well.
    int Lookup(const std::string& aHost)
    {
        CCmHttpProxyInfo* pInfo = nullptr;
        m_pGetter->Reset(aHost, 80);
        const int rv = m_pGetter->GetNextProxyInfo(aHost, 80, pInfo);
        EXPECT_EQ(pInfo, nullptr);
        return rv;
    }

    CmTestSettingsHome m_Home;
    CPacFiler m_Filer;
    // Not owned; it is invalid after a CleanupOnlyOne() until it is fetched again.
    CCmHttpProxyInfoGetterByUpperLayer* m_pGetter = nullptr;
};

} // namespace

// The table fixes the grammar: keywords match in either letter case and need a blank or tab behind
// them, DIRECT must stand alone, and an item that does not fit is skipped without ending the
// parse. So "HTTPS h:443; SOCKS5 h:1080; PROXY\tt:3" yields just t:3. PROXY or SOCKS followed by
// "direct" gives a DIRECT item whose text keeps its letter case.
TEST(CmPacResultAnalyTest, ResultTexts)
{
    const struct
    {
        const char* text;
        PacItems items;
    } cases[] = {
        {"PROXY p:8080; SOCKS s:1080 ; DIRECT", {{"p:8080", kHttp}, {"s:1080", kSocks}, {"DIRECT", kDirect}}},
        {"PROXY  a:1 ;;  ; DIRECT", {{"a:1", kHttp}, {"DIRECT", kDirect}}},
        {"proxy a:1;Proxy b:2", {{"a:1", kHttp}, {"b:2", kHttp}}},
        {"PROXYa:1; PROXY; PROXY ; PROXY", {}},
        {"direct ;DIRECT", {{"DIRECT", kDirect}, {"DIRECT", kDirect}}},
        {"DIRECTLY; DIRECT x", {}},
        {"SOCKS a:1080", {{"a:1080", kSocks}}},
        {"PROXY DIRECT; socks direct", {{"DIRECT", kDirect}, {"direct", kDirect}}},
        {"HTTPS h:443; SOCKS5 h:1080; PROXY\tt:3", {{"t:3", kHttp}}},
        {"  \t\n;;", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PacParse(c.text), c.items) << c.text;
}

// TRUE hands the buffer to the parser, and Set() hands over the next one, so both come from new
// char[] and the test deletes neither.
TEST(CmPacResultAnalyTest, OwnedTextIsReplacedAndFreed)
{
    char* first = new char[8];
    std::strcpy(first, "DIRECT");
    CPacResultAnaly parser(first, TRUE);
    char* second = new char[16];
    std::strcpy(second, "PROXY q:1");
    parser.Set(second);
    CCmString proxy;
    CCmHttpProxyInfo::PROXY_TYPE type = CCmHttpProxyInfo::DIRECT;
    ASSERT_TRUE(parser.GetAProxy(proxy, type));
    EXPECT_EQ(proxy, "q:1");
    // Nothing may follow q:1; an item here would mean that the replaced "DIRECT" was still being
    // read.
    EXPECT_FALSE(parser.GetAProxy(proxy, type));
}

TEST_F(CmProxyListTest, ListsEndWithDirectAndMergeWhatEarlierListsStillHold)
{
    m_pGetter->SetProxy("", "");
    // The list for all hosts is read back under the name "ANY".
    EXPECT_EQ(PacList(m_pGetter->GetAllItems("ANY")), (PacItems{{"DIRECT", kDirect}}));

    m_pGetter->SetProxy("", "PROXY a:1; DIRECT; PROXY b:2");
    // DIRECT is appended only to a text that lacks it. Here it stands in the middle, keeps its
    // place, and no second one follows b:2.
    EXPECT_EQ(PacList(m_pGetter->GetAllItems("ANY")), (PacItems{{"a:1", kHttp}, {"DIRECT", kDirect}, {"b:2", kHttp}}));

    // The next item of every earlier list joins a later list once.
    m_pGetter->SetProxy("h1", "SOCKS s:1080; PROXY a:1");
    // The list for all hosts would contribute a:1, but h1 names a:1 itself, so nothing is added
    // behind DIRECT.
    EXPECT_EQ(PacList(m_pGetter->GetAllItems("h1")), (PacItems{{"s:1080", kSocks}, {"a:1", kHttp}, {"DIRECT", kDirect}}));
    m_pGetter->SetProxy("h2", "PROXY c:3");
    // The order is h2's own c:3, the appended DIRECT, then one item from each earlier list in the
    // order they were made: a:1 from the list for all hosts and s:1080 from h1.
    EXPECT_EQ(PacList(m_pGetter->GetAllItems("h2")),
              (PacItems{{"c:3", kHttp}, {"DIRECT", kDirect}, {"a:1", kHttp}, {"s:1080", kSocks}}));

    // A new text replaces the host's list in place.
    m_pGetter->SetProxy("h1", "PROXY z:9");
    // h1 keeps its old position ahead of h2, so only the list before it contributes: a:1 joins and
    // h2's c:3 does not.
    EXPECT_EQ(PacList(m_pGetter->GetAllItems("h1")), (PacItems{{"z:9", kHttp}, {"DIRECT", kDirect}, {"a:1", kHttp}}));

    // Unregistering drops the lists too, even though no callback was registered. Tests that push a
    // list in advance must therefore unregister first.
    m_pGetter->UnRegisterProxyRequire();
    EXPECT_TRUE(m_pGetter->GetAllItems("ANY").empty());
}

TEST_F(CmProxyListTest, WithoutCallbackPushedListsAreHandedOverAndRewound)
{
    // The one list for all hosts serves every host, filed under that host.
    m_pGetter->SetProxy("", "PROXY a:1; SOCKS s:1080");
    EXPECT_EQ(Lookup("www.example.org"), ICmHttpProxyInfoGetter::NEXT_FAILED);
    EXPECT_EQ(m_Filer.Take(), (PacItems{{"www.example.org a:1", kHttp},
                                        {"www.example.org s:1080", kSocks},
                                        {"www.example.org DIRECT", kDirect}}));
    // The list for all hosts is not read again for the next host.
    EXPECT_EQ(Lookup("other.example.org"), ICmHttpProxyInfoGetter::NEXT_FAILED);
    EXPECT_TRUE(m_Filer.Take().empty());

    // A list pushed in advance for a host is read again from its start.
    m_pGetter->StartUp(CCmString());
    m_pGetter->SetProxy("h", "PROXY b:2");
    EXPECT_EQ(Lookup("h"), ICmHttpProxyInfoGetter::NEXT_FAILED);
    EXPECT_EQ(m_Filer.Take(), (PacItems{{"h b:2", kHttp}, {"h DIRECT", kDirect}}));
    EXPECT_EQ(Lookup("h"), ICmHttpProxyInfoGetter::NEXT_FAILED);
    // The same two items again, b:2 and DIRECT.
    EXPECT_EQ(m_Filer.Take().size(), 2u);
    // Without a rewind nothing is handed over twice.
    CCmHttpProxyInfo* pInfo = nullptr;
    // Calls the getter directly, because Lookup() would rewind first.
    EXPECT_EQ(m_pGetter->GetNextProxyInfo("h", 80, pInfo), ICmHttpProxyInfoGetter::NEXT_FAILED);
    EXPECT_TRUE(m_Filer.Take().empty());

    // Two lists: a host with neither gets nothing; "ANY" forgets them all.
    m_pGetter->SetProxy("", "PROXY a:1");
    EXPECT_EQ(Lookup("x"), ICmHttpProxyInfoGetter::NEXT_FAILED);
    EXPECT_TRUE(m_Filer.Take().empty());
    EXPECT_TRUE(m_pGetter->Reset("ANY", 0));
    EXPECT_TRUE(m_pGetter->GetAllItems("h").empty());
    EXPECT_TRUE(m_pGetter->GetAllItems("ANY").empty());
}

// Port 99999 lies beyond the 16-bit range, so the record's Init refuses b and CPacFiler returns
// FALSE. a:1 has been filed by then, and c:3 is not tried.
TEST_F(CmProxyListTest, RefusedItemStopsTheHandOver)
{
    m_pGetter->SetProxy("h", "PROXY a:1; PROXY b:99999; PROXY c:3");
    EXPECT_EQ(Lookup("h"), ICmHttpProxyInfoGetter::NEXT_FAILED);
    EXPECT_EQ(m_Filer.Take(), (PacItems{{"h a:1", kHttp}}));
    // The refused item is not consumed; it stays at the head of what remains.
    EXPECT_EQ(PacList(m_pGetter->GetRemainingItems("h")),
              (PacItems{{"b:99999", kHttp}, {"c:3", kHttp}, {"DIRECT", kDirect}}));
}

TEST_F(CmProxyListTest, CallbackAnsweredOnTheAskingThread)
{
    g_strPacAnswer = "PROXY a:1";
    m_pGetter->RegisterProxyRequire(PacAnswerInline);
    EXPECT_EQ(Lookup("h"), ICmHttpProxyInfoGetter::NEXT_SUCCESS);
    EXPECT_EQ(g_nPacAsked, 1);
    EXPECT_EQ(g_strPacAskedHost, "h");
    EXPECT_EQ(m_Filer.Take(), (PacItems{{"h a:1", kHttp}, {"h DIRECT", kDirect}}));
    // The answer came within the callback, so no request may be left open.
    EXPECT_FALSE(m_pGetter->GetPending());

    // Every lookup asks the host once more, even with its list still there.
    EXPECT_EQ(Lookup("h"), ICmHttpProxyInfoGetter::NEXT_SUCCESS);
    EXPECT_EQ(g_nPacAsked, 2);
}

// What reached the getter while nobody waited ends the next wait at once.
TEST_F(CmProxyListTest, AnEarlierUnconsumedSignalEndsTheWaitAtOnce)
{
    // The wait of 10 s is twice the 5 s limit checked below, so a lookup that slept through it
    // would fail the test.
    WriteSettings("[Proxy]\nProxyListWaitSeconds=10\n");
    const struct
    {
        const char* name;
        bool close;
        PacItems filed;
    } cases[] = {
        {"list pushed before the lookup", false, {{"h a:1", kHttp}, {"h DIRECT", kDirect}}},
        {"close made before the lookup", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pGetter->StartUp(CCmString());
        // This has to come before the push, since unregistering drops the lists. The callback is
        // registered after the push or close, so that the signal arrives while nobody waits.
        m_pGetter->UnRegisterProxyRequire();
        if (c.close)
            m_pGetter->Close();
        else
            m_pGetter->SetProxy("h", "PROXY a:1");
        // This callback brings no answer, so only the earlier signal can end the wait early.
        m_pGetter->RegisterProxyRequire(PacAnswerNever);
        g_nPacAsked = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Lookup("h"), ICmHttpProxyInfoGetter::NEXT_SUCCESS);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // The signal shortens the wait but does not replace the question: the host is still asked
        // once.
        EXPECT_EQ(g_nPacAsked, 1);
        EXPECT_EQ(m_Filer.Take(), c.filed);
        EXPECT_FALSE(m_pGetter->GetPending());
    }
}

TEST_F(CmProxyListTest, CallbackAnsweredLaterFromAnotherThread)
{
    m_pGetter->RegisterProxyRequire(PacAnswerNever);
    std::thread host([this] {
        // Answering before the lookup waits would test an earlier signal instead, so the thread
        // holds back until a request is pending.
        while (!m_pGetter->GetPending())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // This pause lies wholly inside the lookup, which gives the lower bound of 300 ms checked
        // below.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_pGetter->SetProxy("late.example.org", "SOCKS s:1080");
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Lookup("late.example.org"), ICmHttpProxyInfoGetter::NEXT_SUCCESS);
    host.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(m_Filer.Take(), (PacItems{{"late.example.org s:1080", kSocks}, {"late.example.org DIRECT", kDirect}}));
    EXPECT_FALSE(m_pGetter->GetPending());
}

// A host that answers after the lookup stopped waiting (1 s here) costs
// that lookup only: a later lookup of another host still waits for its own
// answer, and one of the same host takes the late answer as it comes.
TEST_F(CmProxyListTest, AnAnswerAfterTheWaitRanOutEndsNoOtherHostsWait)
{
    const struct
    {
        const char* name;
        // Tells whether first.example's late answer is pushed between the two lookups, leaving a
        // signal behind that the next wait must not take for its own.
        bool answerBeforeNext;
        const char* next;
        const char* answered;
        PacItems filed;
    } cases[] = {
        {"another host waits for its own answer", true, "second.example", "PROXY b:2",
         // The first host's list, never handed over, merges behind.
         {{"second.example b:2", kHttp}, {"second.example DIRECT", kDirect}, {"second.example a:1", kHttp}}},
        {"the same host takes the late answer", false, "first.example", "PROXY a:1",
         {{"first.example a:1", kHttp}, {"first.example DIRECT", kDirect}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pGetter->StartUp(CCmString());
        m_pGetter->UnRegisterProxyRequire();
        m_pGetter->RegisterProxyRequire(PacAnswerNever);
        // Written anew for each case, because the case before leaves 20 s in the file.
        WriteSettings("[Proxy]\nProxyListWaitSeconds=1\n");
        EXPECT_EQ(Lookup("first.example"), ICmHttpProxyInfoGetter::NEXT_SUCCESS);
        EXPECT_TRUE(m_Filer.Take().empty());
        if (c.answerBeforeNext)
            m_pGetter->SetProxy("first.example", "PROXY a:1");

        // The next lookup could wait long: the answer 300 ms in ends it.
        WriteSettings("[Proxy]\nProxyListWaitSeconds=20\n");
        std::thread host([this, &c] {
            // The poll gives up after about 10 s (2000 times 5 ms), so join() returns even if the
            // lookup never waits.
            for (int i = 0; i < 2000 && !m_pGetter->GetPending(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            m_pGetter->SetProxy(c.next, c.answered);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Lookup(c.next), ICmHttpProxyInfoGetter::NEXT_SUCCESS);
        const auto waited = std::chrono::steady_clock::now() - start;
        host.join();
        // At least 300 ms shows that the first host's late answer did not end this wait; less than
        // 15 s shows that the new answer did, and not the 20 s limit.
        EXPECT_GE(waited, std::chrono::milliseconds(300));
        EXPECT_LT(waited, std::chrono::seconds(15));
        EXPECT_EQ(m_Filer.Take(), c.filed);
    }
}

TEST_F(CmProxyListTest, CloseReleasesAWaitingLookupAndTracesASecondClose)
{
    m_pGetter->RegisterProxyRequire(PacAnswerNever);
    std::thread closer([this] {
        while (!m_pGetter->GetPending())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The second Close may run while the lookup is still leaving its wait.
        m_pGetter->Close();
        m_pGetter->Close();
    });
    // A closed wait returns the same code as an answered one; the empty filer below tells them
    // apart.
    EXPECT_EQ(Lookup("h"), ICmHttpProxyInfoGetter::NEXT_SUCCESS);
    closer.join();
    EXPECT_TRUE(m_Filer.Take().empty());
    EXPECT_FALSE(m_pGetter->GetPending());
}

// The getter registers with the thread manager as it is made: the toolkit's
// clean-up releases a toolkit thread that waits for the host, which can then
// be joined, long before the wait would end.
TEST_F(CmProxyListTest, TheToolkitsCleanupReleasesAThreadThatWaitsForTheHost)
{
    // 60 s is well above the 30 s limit below, so only the clean-up can end the wait in time.
    WriteSettings("[Proxy]\nProxyListWaitSeconds=60\n");
    m_pGetter->RegisterProxyRequire(PacAnswerNever);
    ACmThread* pWaiter = nullptr;
    ASSERT_EQ(CCmThreadManager::Instance()->CreateUserTaskThread(pWaiter), CM_OK);
    std::atomic<bool> bReturned{false};
    // The lookup has to run on a thread of the toolkit, since those are the threads the clean-up
    // joins.
    ASSERT_EQ(pWaiter->GetEventQueue()->PostEvent(new CFnEvent([this, &bReturned] {
                  Lookup("h");
                  bReturned = true;
                  return CM_OK;
              })),
              CM_OK);
    for (int i = 0; i < 2000 && !m_pGetter->GetPending(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Without a pending wait the clean-up would have nothing to release and the test would prove
    // nothing.
    ASSERT_TRUE(m_pGetter->GetPending());

    const auto start = std::chrono::steady_clock::now();
    CCmThreadManager::CleanupOnlyOne();
    // Read straight after the clean-up with no join here, so the clean-up itself must have let the
    // lookup finish.
    EXPECT_TRUE(bReturned);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(m_Filer.Take().empty());
    // The fixture's getter went with the toolkit's singletons.
    m_pGetter = CCmHttpProxyInfoGetterByUpperLayer::Instance();
    // TearDown calls through this pointer, so it must be the new instance.
    ASSERT_NE(m_pGetter, nullptr);
}

TEST_F(CmProxyListTest, UnansweredCallbackEndsAfterTheSettingsWait)
{
    WriteSettings("[Proxy]\nProxyListWaitSeconds=1\n");
    m_pGetter->RegisterProxyRequire(PacAnswerNever);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Lookup("h"), ICmHttpProxyInfoGetter::NEXT_SUCCESS);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound sits 100 ms below the configured second to allow for timer tolerance.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_TRUE(m_Filer.Take().empty());
}

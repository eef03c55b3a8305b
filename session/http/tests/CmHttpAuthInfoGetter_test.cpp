// Credentials from the host: prompt texts split into host-and-port and realm,
// the cache per host and port, the host's observer asked on the main thread
// while the request waits elsewhere, answers that serve only their own
// request, withdrawals, time-outs and the settings' fallback.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDouble.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"
#include "toolkit/tests/CmTraceTestPeer.h"

namespace {

// Plays the host: records each notice and may answer inside it.
class CAuthHost : public ICmObserver
{
public:
    void OnObserve(const char* aTopic, void* aData) override
    {
        // The cast is unchecked, so this observer may only be registered where aData is a
        // CAuthInfoGetterEvent.
        const auto* pEvent = static_cast<CAuthInfoGetterEvent*>(aData);
        std::lock_guard<std::mutex> guard(m_Mutex);
        // A notice is kept as topic, prompt text and "first" or "again", joined by bars. The tests
        // compare whole strings, so a change to this format breaks them.
        m_Notices.push_back(std::string(aTopic) + "|" + pEvent->GetShow() + "|" +
                            (pEvent->GetDialogRequireFlag() ? "again" : "first"));
        // The answer is given with m_Mutex still held. The mutex is not recursive, so a notice
        // delivered on this same thread from within the call would lock up here.
        if (m_bAnswerInside)
            CCmHttpAuthInfoGetterByUpperLayer::Instance()->SetUserNameAndPassword(m_strUser, m_strPassword, FALSE);
    }

    std::vector<std::string> Notices()
    {
        // Returns a copy made under the lock, so a test can index it while further notices come
        // in.
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Notices;
    }

    std::mutex m_Mutex;
    std::vector<std::string> m_Notices;
    bool m_bAnswerInside = false;
    CCmString m_strUser;
    CCmString m_strPassword;
};

// One request on a thread of its own.
class CAuthRequest
{
public:
    CAuthRequest(const std::string& aShow, int aType = 0)
        : m_Thread([this, aShow, aType] {
              m_Result = CCmHttpAuthInfoGetterByUpperLayer::Instance()->GetAuthInfoBlocked(aShow, aType, m_strUser,
                                                                                         m_strPassword, nullptr);
              // Set after the result and both strings are written, so a test that reads true here
              // may read those without joining first.
              m_bDone = true;
          })
    {
    }
    ~CAuthRequest()
    {
        // Destroying a joinable std::thread ends the program, and a failed ASSERT can leave a test
        // before its Join. This then waits until the request itself ends.
        if (m_Thread.joinable())
            m_Thread.join();
    }
    void Join() { m_Thread.join(); }

    std::atomic<bool> m_bDone{false};
    ICmHttpAuthInfoGetter::GETTER_RESULT m_Result = ICmHttpAuthInfoGetter::GETTER_INIT;
    CCmString m_strUser;
    CCmString m_strPassword;

private:
    // Must stay the last member: the thread starts during construction and writes the members
    // above, which have to exist by then.
    std::thread m_Thread;
};

class CmAuthInfoGetterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCmThreadManager::CleanupOnlyOne();
        // The clean-up closed the trace, which stays closed until opened.
        CCmT120TraceTestPeer::Reopen();
        ASSERT_NE(CCmThreadManager::Instance(), nullptr);
        m_pGetter = CCmHttpAuthInfoGetterByUpperLayer::Instance();
    }
    void TearDown() override
    {
        // m_Host is a member of the fixture and dies with it, so the getter must let go of the
        // observer first.
        m_pGetter->RegisterNotifaction(nullptr);
        CCmThreadManager::CleanupOnlyOne();
    }

    void WriteSettings(const std::string& aText) { m_Home.WriteSettings(aText); }

    // Runs the host's heartbeat until it has seen aCount notices.
    bool PumpUntil(size_t aCount)
    {
        // The test thread plays the main thread. Notices raised by a request on another thread
        // reach the host only while this loop runs the main thread's queue. 400 rounds of 5 ms
        // bound the wait to roughly two seconds.
        ACmThread* pMain = CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN);
        for (int i = 0; i < 400 && m_Host.Notices().size() < aCount; ++i) {
            pMain->OnThreadRun();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_Host.Notices().size() >= aCount;
    }

    bool WaitPopup()
    {
        // Only polls and runs no events, so a test that also expects a notice has to call
        // PumpUntil for it.
        for (int i = 0; i < 400 && !m_pGetter->DialogPopup(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return m_pGetter->DialogPopup();
    }

    CmTestSettingsHome m_Home;
    CAuthHost m_Host;
    CCmHttpAuthInfoGetterByUpperLayer* m_pGetter = nullptr;
};

} // namespace

TEST(CmProxyHostSplitTest, PromptTexts)
{
    // With type 0 the text is split at the newline and each part loses the blanks, tabs and
    // carriage returns around it; with type 1 it stays whole and the realm is empty. A part made
    // of blanks alone is kept as it is: "  \n " gives two spaces and one space.
    const struct
    {
        const char* text;
        int type;
        const char* hostAndPort;
        const char* realm;
    } cases[] = {
        {"127.0.0.1:3128\nSquid proxy", 0, "127.0.0.1:3128", "Squid proxy"},
        {" \tproxy:80 \t", 0, "proxy:80", ""},
        {"proxy:80\n", 0, "proxy:80", ""},
        {"proxy:80\n  realm \r", 0, "proxy:80", "realm"},
        {"proxy:80\nrealm", 1, "proxy:80\nrealm", ""},
        {"  \n ", 0, "  ", " "},
        {"", 0, "", ""},
    };
    for (const auto& c : cases) {
        CProxyHostSplit split(c.text, c.type);
        EXPECT_EQ(split.GetHostAndPortStr(), c.hostAndPort) << c.text;
        EXPECT_EQ(split.GetRealmStr(), c.realm) << c.text;
    }

    // An entry is found by host and port, ignoring case, together with the number given last, and
    // its own number comes back. "PROXY:80" with 1 finds 7, the same proxy with 2 finds 9, and
    // "proxy:8" gives 0 because a prefix is no match.
    CProxyDialogProperty property;
    property.Add(7, "Proxy:80", 1);
    property.Add(9, "proxy:80", 2);
    EXPECT_EQ(property.DialogPopup("PROXY:80", 1), 7);
    EXPECT_EQ(property.DialogPopup("proxy:80", 2), 9);
    EXPECT_EQ(property.DialogPopup("proxy:8", 1), 0);
}

TEST_F(CmAuthInfoGetterTest, WithoutObserverTheHostsValuesAnswer)
{
    CCmString user;
    CCmString password;
    // With neither an observer nor stored values the request is cancelled at once, yet its prompt
    // still counts as the latest. That is why the values set next are filed under nobody:1.
    EXPECT_EQ(m_pGetter->GetAuthInfoBlocked("nobody:1\nr", 0, user, password, nullptr),
              ICmHttpAuthInfoGetter::GETTER_CANCEL);

    // Set beforehand by the host: filed for the latest prompt and answered.
    m_pGetter->SetUserNameAndPassword("bob", "pw", FALSE);
    EXPECT_EQ(m_pGetter->GetAuthInfoBlocked("other:2\nr", 0, user, password, nullptr),
              ICmHttpAuthInfoGetter::GETTER_OK);
    EXPECT_EQ(user, "bob");
    // The cache alone (type -1) knows the first proxy now.
    EXPECT_EQ(m_pGetter->GetAuthInfoBlocked(" nobody:1 \nanother realm", -1, user, password, nullptr),
              ICmHttpAuthInfoGetter::GETTER_OK);
    EXPECT_EQ(password, "pw");
    // With type -1 a miss is a FAILURE, not a CANCEL: nobody was asked, so nobody declined.
    EXPECT_EQ(m_pGetter->GetAuthInfoBlocked("unknown:3", -1, user, password, nullptr),
              ICmHttpAuthInfoGetter::GETTER_FAILURE);
}

TEST_F(CmAuthInfoGetterTest, HostAnswersFromAnotherThreadAndTheCacheServesTheNextRealm)
{
    m_pGetter->RegisterNotifaction(&m_Host);
    {
        CAuthRequest request("127.0.0.1:3128\nrealm one");
        // The request blocks on its own thread, so this thread has to run the main queue for the
        // host to hear of it.
        ASSERT_TRUE(PumpUntil(1));
        EXPECT_EQ(m_Host.Notices()[0], "HttpAuthInfoGetterByUpperLayer_g|127.0.0.1:3128\nrealm one|first");
        ASSERT_TRUE(WaitPopup());
        // The answer comes from a third thread while the test thread sits in Join and runs no
        // events, so it must wake the request without help from the main queue.
        std::thread answer([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            CCmHttpAuthInfoGetterByUpperLayer::Instance()->SetUserNameAndPassword("carol", "pw1", FALSE);
        });
        request.Join();
        answer.join();
        EXPECT_EQ(request.m_Result, ICmHttpAuthInfoGetter::GETTER_OK);
        EXPECT_EQ(request.m_strUser, "carol");
        EXPECT_EQ(request.m_strPassword, "pw1");
        EXPECT_FALSE(m_pGetter->DialogPopup());
    }

    // Another realm of the same proxy: from the cache, the host not asked.
    CCmString user;
    CCmString password;
    EXPECT_EQ(m_pGetter->GetAuthInfoBlocked("127.0.0.1:3128\nrealm two", 0, user, password, nullptr),
              ICmHttpAuthInfoGetter::GETTER_OK);
    EXPECT_EQ(user, "carol");
    EXPECT_EQ(m_Host.Notices().size(), 1u);

    // Refused credentials are forgotten; asking again says so to the host.
    m_pGetter->ClearCurrentAuthInfo();
    CAuthRequest again("127.0.0.1:3128\nrealm two");
    ASSERT_TRUE(PumpUntil(2));
    EXPECT_EQ(m_Host.Notices()[1], "HttpAuthInfoGetterByUpperLayer_g|127.0.0.1:3128\nrealm two|again");
    ASSERT_TRUE(WaitPopup());
    // An empty user name and password are how the host declines: the waiting request ends as
    // cancelled and nothing is cached, as the type -1 lookup below confirms.
    m_pGetter->SetUserNameAndPassword("", "", FALSE);
    again.Join();
    EXPECT_EQ(again.m_Result, ICmHttpAuthInfoGetter::GETTER_CANCEL);
    EXPECT_EQ(m_pGetter->GetAuthInfoBlocked("127.0.0.1:3128", -1, user, password, nullptr),
              ICmHttpAuthInfoGetter::GETTER_FAILURE);
}

TEST_F(CmAuthInfoGetterTest, AnAnswerServesOnlyItsOwnRequestAndCancelEndsTheOther)
{
    m_pGetter->RegisterNotifaction(&m_Host);
    CAuthRequest first("first.example:8080\nA");
    ASSERT_TRUE(PumpUntil(1));
    ASSERT_TRUE(WaitPopup());
    CAuthRequest second("second.example:8080\nB");
    ASSERT_TRUE(PumpUntil(2));
    // The answer names no proxy and goes to the latest prompt, here second.example. Waiting for
    // the second notice beforehand is what makes that order certain.
    m_pGetter->SetUserNameAndPassword("dave", "pw2", FALSE);
    // Polls for about two seconds at most; Join would block for as long as the request does.
    for (int i = 0; i < 400 && !second.m_bDone; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(second.m_bDone);
    EXPECT_EQ(second.m_Result, ICmHttpAuthInfoGetter::GETTER_OK);
    EXPECT_EQ(second.m_strUser, "dave");

    // The first request is still waiting: its proxy was not answered.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(first.m_bDone);
    // The flag stays up while any request still waits, even though the newer one has been
    // answered.
    EXPECT_TRUE(m_pGetter->DialogPopup());

    // Without cancelling the dialog an interrupt only traces.
    m_pGetter->InterruptGetAuthInfoBlocked(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(first.m_bDone);

    m_pGetter->InterruptGetAuthInfoBlocked(nullptr, TRUE);
    first.Join();
    EXPECT_EQ(first.m_Result, ICmHttpAuthInfoGetter::GETTER_CANCEL);
    EXPECT_TRUE(first.m_strUser.empty());
    // The cancel notice also travels through the main queue, so it has to be pumped although the
    // request has already ended. Its prompt text is empty.
    ASSERT_TRUE(PumpUntil(3));
    EXPECT_EQ(m_Host.Notices()[2], "HttpAuthInfoGetterByUpperLayer_i||first");
}

TEST_F(CmAuthInfoGetterTest, OnTheMainThreadTheHostAnswersInsideItsCallback)
{
    m_pGetter->RegisterNotifaction(&m_Host);
    CCmString user;
    CCmString password;
    // Called on the test thread, which is the main thread here, so the host is notified before the
    // call returns and no pumping is needed. A host that gives no answer inside its callback leads
    // to a cancel.
    EXPECT_EQ(m_pGetter->GetAuthInfoBlocked("main.example:80\nr", 0, user, password, nullptr),
              ICmHttpAuthInfoGetter::GETTER_CANCEL);
    EXPECT_EQ(m_Host.Notices().size(), 1u);

    m_Host.m_bAnswerInside = true;
    m_Host.m_strUser = "erin";
    m_Host.m_strPassword = "pw3";
    EXPECT_EQ(m_pGetter->GetAuthInfoBlocked("main.example:80\nr", 0, user, password, nullptr),
              ICmHttpAuthInfoGetter::GETTER_OK);
    EXPECT_EQ(user, "erin");
    EXPECT_EQ(password, "pw3");
    // The proxy was already asked for once, without an answer, so the host now sees "again".
    EXPECT_EQ(m_Host.Notices()[1], "HttpAuthInfoGetterByUpperLayer_g|main.example:80\nr|again");

    // Another proxy the host does not answer for is not given the first
    // one's credentials.
    m_Host.m_bAnswerInside = false;
    // Fresh strings, because user and password still hold the first proxy's values and could not
    // show that nothing was handed over.
    CCmString otherUser;
    CCmString otherPassword;
    EXPECT_EQ(m_pGetter->GetAuthInfoBlocked("other.example:80\nr", 0, otherUser, otherPassword, nullptr),
              ICmHttpAuthInfoGetter::GETTER_CANCEL);
    EXPECT_EQ(m_Host.Notices().size(), 3u);
    EXPECT_EQ(otherUser, "");
    EXPECT_EQ(otherPassword, "");
}

TEST_F(CmAuthInfoGetterTest, AnUnansweredRequestIsCancelledAfterTheSettingsWait)
{
    WriteSettings("[Proxy]\nCredentialWaitSeconds=1\n");
    m_pGetter->RegisterNotifaction(&m_Host);
    // Taken before the request thread starts, so the measured time covers the whole one-second
    // wait. The lower bound of 900 ms leaves some slack for timing.
    const auto start = std::chrono::steady_clock::now();
    CAuthRequest request("slow.example:80\nr");
    ASSERT_TRUE(PumpUntil(1));
    request.Join();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(request.m_Result, ICmHttpAuthInfoGetter::GETTER_CANCEL);
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_FALSE(m_pGetter->DialogPopup());
}

// A main thread whose queue refuses the request does not end it: the host,
// which may answer at any time from any thread, is still heard.
TEST_F(CmAuthInfoGetterTest, ARequestTheMainThreadRefusesStillTakesTheHostsAnswer)
{
    // Far longer than the two seconds WaitPopup may take, so a time-out cannot be what ends the
    // request before the answer is given.
    WriteSettings("[Proxy]\nCredentialWaitSeconds=20\n");
    m_pGetter->RegisterNotifaction(&m_Host);
    ACmThread* pMain = CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN);
    ASSERT_NE(pMain, nullptr);
    auto* pQueue = dynamic_cast<CCmEventQueueBase*>(pMain->GetEventQueue());
    ASSERT_NE(pQueue, nullptr);
    // Has to come before the request starts, so that its notice meets a queue that no longer
    // accepts it.
    pQueue->Stop();

    CAuthRequest request("stopped.example:80\nr");
    ASSERT_TRUE(WaitPopup());
    EXPECT_FALSE(request.m_bDone);
    m_pGetter->SetUserNameAndPassword("carol", "pw3", FALSE);
    request.Join();
    EXPECT_EQ(request.m_Result, ICmHttpAuthInfoGetter::GETTER_OK);
    EXPECT_EQ(request.m_strUser, "carol");
    // No notice got through, so the credentials were taken from an answer the host gave unasked.
    EXPECT_TRUE(m_Host.Notices().empty());
}

// Every trace line the credential path wrote, as the recording trace library
// beside the test program kept them.
namespace {

// The recording trace library the toolkit loaded, or null (dlclose it).
void* RecordingTrace()
{
    Dl_info info;
    // dladdr on a function of this program yields the path of the binary holding it, and the trace
    // library is looked for in that same directory.
    if (!dladdr(reinterpret_cast<void*>(&RecordingTrace), &info) || !info.dli_fname)
        return nullptr;
    const std::string dir = std::filesystem::path(info.dli_fname).parent_path().string();
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so the lines read are
    // those of the copy in use and not of a fresh, empty one. The handle counts as a reference,
    // hence the dlclose in the callers.
    return dlopen((dir + "/libtrvtrace.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
}

// Forgets the lines earlier tests of the program left in it.
void ClearAuthTrace()
{
    void* handle = RecordingTrace();
    if (!handle)
        return;
    if (auto clear = reinterpret_cast<void (*)()>(dlsym(handle, "TrvTraceDouble_Clear")))
        clear();
    dlclose(handle);
}

std::vector<std::string> AuthTraceLines()
{
    std::vector<std::string> lines;
    void* handle = RecordingTrace();
    if (!handle)
        return lines;
    auto count = reinterpret_cast<int (*)()>(dlsym(handle, "TrvTraceDouble_Count"));
    auto get = reinterpret_cast<int (*)(int, TrvTraceRecord*)>(dlsym(handle, "TrvTraceDouble_Get"));
    TrvTraceRecord record;
    // If either function is missing the loop does not run and the result is empty. The count is
    // read again on each pass, so lines added meanwhile are included.
    for (int i = 0; count && get && i < count(); ++i) {
        if (get(i, &record) == 0)
            lines.push_back(record.text);
    }
    dlclose(handle);
    return lines;
}

} // namespace

TEST_F(CmAuthInfoGetterTest, TracesNeverCarryTheUserNameOrPassword)
{
    // Only this test's own lines are looked at.
    ClearAuthTrace();
    m_pGetter->RegisterNotifaction(&m_Host);
    m_Host.m_bAnswerInside = true;
    m_Host.m_strUser = "traceuser";
    m_Host.m_strPassword = "tracepass";
    CCmString user;
    CCmString password;
    EXPECT_EQ(m_pGetter->GetAuthInfoBlocked("trace.example:80\nr", 0, user, password, nullptr),
              ICmHttpAuthInfoGetter::GETTER_OK);
    // The first call asks the host and the second is served from the cache, so the traces of both
    // paths are checked, as are those of the clearing below.
    EXPECT_EQ(m_pGetter->GetAuthInfoBlocked("trace.example:80\nr", 0, user, password, nullptr),
              ICmHttpAuthInfoGetter::GETTER_OK);
    m_pGetter->ClearCurrentAuthInfo();

    const std::vector<std::string> lines = AuthTraceLines();
    bool sawGetter = false;
    for (const std::string& line : lines) {
        sawGetter = sawGetter || line.find("GetAuthInfoBlocked") != std::string::npos;
        EXPECT_EQ(line.find("tracepass"), std::string::npos) << line;
        EXPECT_EQ(line.find("traceuser"), std::string::npos) << line;
    }
    // Without this check an empty recording would pass, since the loop above would have had
    // nothing to compare.
    EXPECT_TRUE(sawGetter) << lines.size() << " trace lines recorded";
}

// What the streaming session and proxy tests share: the toolkit's main
// thread and its heartbeat, running code on a toolkit thread, and a host
// sink that records every notice with the thread it came on.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/streaming/ABSessionThreadProxy.h"
#include "session/streaming/AudioJitterProber.h"
#include "session/streaming/Session.h"
#include "session/streaming/StreamingSessionInterface.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTestEvent.h"

// The test program's main thread becomes the toolkit's main thread; the
// toolkit is cleaned up once, after the last test.
class StreamingTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_NE(CCmThreadManager::Instance(), nullptr); }
    void TearDown() override { CCmThreadManager::CleanupOnlyOne(); }
};

// One pass of the main thread's events, as the host's heartbeat runs them.
inline void HeartBeat()
{
    CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN)->OnThreadRun();
}

// Runs aFn on aThread and waits for it.
inline void OnThread(ACmThread* aThread, const std::function<void()>& aFn)
{
    aThread->GetEventQueue()->SendEvent(new CFnEvent([&aFn] {
        aFn();
        return CM_OK;
    }));
}

// The expressions of the assertions the trace holds, in order.
inline std::vector<std::string> AssertedTexts(const TrvTraceDoubleClient& aTrace)
{
    std::vector<std::string> out;
    const std::string mark = " Assert failed: ";
    for (const TrvTraceRecord& r : aTrace.Records()) {
        const std::string text = r.text;
        const size_t at = text.find(mark);
        if (at != std::string::npos)
            out.push_back(text.substr(at + mark.size()));
    }
    return out;
}

inline bool OnThisThread(ACmThread* aThread)
{
    return aThread && CCmThreadManager::IsEqualCurrentThread(aThread->GetThreadId());
}

// Records each notice as a text, and whether it came on the main thread.
class CRecordingHost : public IStreamingSessionSink
{
public:
    int OnJoinSession(int iResultCode) override { return Note("join " + std::to_string(iResultCode)); }
    int OnLeaveSession(int iReason) override { return Note("leave " + std::to_string(iReason)); }
    int OnSessionStatus(int iStatus) override { return Note("status " + std::to_string(iStatus)); }
    int OnConnectionIndication(int iType) override { return Note("connection " + std::to_string(iType)); }

    int OnDataIndication(LPBYTE lpData, DWORD dwLength) override
    {
        CheckAfterEnd();
        ++m_nData;
        m_bDataOffMain = m_bDataOffMain || !OnMain();
        if (m_OnData)
            m_OnData(lpData, dwLength);
        return static_cast<int>(dwLength);
    }

    int OnStreamingEventNotify(int iEventType, void* EventVal) override
    {
        std::string strNote = "event " + std::to_string(iEventType);
        if (EventVal) {
            const CJitterStatusInfo* pInfo = static_cast<const CJitterStatusInfo*>(EventVal);
            strNote += " avgdelay=" + std::to_string(pInfo->GetAvgDelay()) +
                       " resv=" + std::to_string(pInfo->GetResvLen());
            m_pLastEventValue = EventVal;
        }
        return Note(strNote);
    }

    std::vector<std::string> Notes()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Notes;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Notes.clear();
    }

    static bool OnMain() { return CCmThreadManager::IsEqualCurrentThread(CCmThreadManager::TT_MAIN); }

    // Set by a test once Destroy has returned: any sink call after it counts.
    std::atomic<bool> m_bEnded{false};
    std::atomic<int> m_nAfterEnd{0};
    std::atomic<int> m_nData{0};
    std::atomic<bool> m_bNoticeOffMain{false};
    std::atomic<bool> m_bDataOffMain{false};
    std::function<void(LPBYTE, DWORD)> m_OnData;
    const void* m_pLastEventValue = nullptr;

private:
    void CheckAfterEnd()
    {
        if (m_bEnded)
            ++m_nAfterEnd;
    }

    int Note(const std::string& aNote)
    {
        CheckAfterEnd();
        m_bNoticeOffMain = m_bNoticeOffMain || !OnMain();
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Notes.push_back(aNote);
        return 0;
    }

    std::mutex m_Mutex;
    std::vector<std::string> m_Notes;
};

// A session wired to its proxy on the main thread, as the factory does when
// not split, with the session itself in reach; aProxy holds the proxy.
inline CSession* MakeMainThreadSession(IStreamingSessionSink* aHost, CCmComAutoPtr<CABSessionThreadProxy>& aProxy)
{
    CSession* pSession = new CSession(nullptr);
    ACmThread* pMain = CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN);
    aProxy = new CABSessionThreadProxy(pMain, pSession, aHost);
    pSession->SetSink(aProxy.Get());
    return pSession;
}

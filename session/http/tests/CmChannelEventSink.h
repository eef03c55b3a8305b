// A channel sink for the channel tests: records what the channel tells it
// as text ("connect 0", "receive <bytes>", "disconnect 20020") and when,
// and sends the request (its body, empty unless set) when its channel
// connects.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "session/http/CmChannelInterface.h"
#include "session/transport/tests/CmTestPeer.h"
#include "toolkit/CmMessageBlock.h"

class CChannelEventSink : public ICmChannelSink
{
public:
    void OnConnect(CmResult aReason, ICmChannel* aChannelId) override
    {
        Add("connect " + std::to_string(aReason));
        if (aReason == CM_OK && m_pChannel && aChannelId == m_pChannel) {
            CCmMessageBlock mb(static_cast<DWORD>(m_strBody.size()), m_strBody.data(), 0,
                               static_cast<DWORD>(m_strBody.size()));
            m_pChannel->SendData(mb);
        }
    }
    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter*) override
    {
        Add(std::string(!m_pChannel || aTrptId == m_pChannel ? "" : "stranger ") + "receive " +
            aData.FlattenChained());
    }
    void OnSend(ICmTransport*, CCmTransportParameter*) override {}
    void OnDisconnect(CmResult aReason, ICmTransport*) override
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Ended = std::chrono::steady_clock::now();
        }
        Add("disconnect " + std::to_string(aReason));
        m_bDone = true;
    }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Events;
    }
    bool WaitFor(size_t aCount, int aMs = 5000)
    {
        return CmTestWaitUntil([&] { return Events().size() >= aCount; }, aMs);
    }

    // When the channel said it ended; the epoch while it has not.
    std::chrono::steady_clock::time_point Ended()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Ended;
    }

    ICmChannelHttpClient* m_pChannel = nullptr;
    // The request's body, sent when the channel connects (none by default).
    std::string m_strBody;
    std::atomic<bool> m_bDone{false};

private:
    void Add(const std::string& aEvent)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Events.push_back(aEvent);
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
    std::chrono::steady_clock::time_point m_Ended;
};

// A channel sink for the channel tests: records what the channel tells it
// as text ("connect 0", "receive <bytes>", "disconnect 20020") and sends the
// request (an empty block) when its channel connects.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "session/http/CmChannelInterface.h"
#include "session/http/tests/CmTestPeer.h"
#include "toolkit/CmMessageBlock.h"

class CChannelEventSink : public ICmChannelSink
{
public:
    void OnConnect(CmResult aReason, ICmChannel* aChannelId) override
    {
        Add("connect " + std::to_string(aReason));
        if (aReason == CM_OK && m_pChannel && aChannelId == m_pChannel) {
            CCmMessageBlock mb(0u);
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

    ICmChannelHttpClient* m_pChannel = nullptr;
    std::atomic<bool> m_bDone{false};

private:
    void Add(const std::string& aEvent)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Events.push_back(aEvent);
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

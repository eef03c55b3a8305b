// Test helpers around toolkit threads: an event that runs a function and
// counts its destruction, and a bounded wait for a condition.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "toolkit/CmEventQueueBase.h"

class CFnEvent : public ICmEvent
{
public:
    explicit CFnEvent(std::function<CmResult()> aFn, std::atomic<int>* aDestroyed = nullptr)
        : m_Fn(std::move(aFn)), m_pDestroyed(aDestroyed)
    {
    }

    CmResult OnEventFire() override { return m_Fn ? m_Fn() : CM_OK; }

    void OnDestorySelf() override
    {
        if (m_pDestroyed)
            ++*m_pDestroyed;
        delete this;
    }

private:
    std::function<CmResult()> m_Fn;
    std::atomic<int>* m_pDestroyed;
};

// Polls aPred for at most twenty seconds (generous for loaded CI machines).
template <class Pred>
bool WaitFor(Pred aPred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!aPred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

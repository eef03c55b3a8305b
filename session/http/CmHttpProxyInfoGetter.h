// The store of proxy settings that the host application pushes; a lookup
// that has to ask the host waits on its event until the host answers or the
// toolkit's clean-up closes it.
#pragma once

#include <atomic>

#include "toolkit/CmConditionVariable.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmSingleton.h"

class CCmHttpProxyInfoGetterByUpperLayer
{
public:
    static CCmHttpProxyInfoGetterByUpperLayer* Instance();

    // Releases a thread that waits for the host, once; later calls only trace.
    void Close();

    // A thread is waiting for the host.
    BOOL GetPending() const { return m_bPending.load(std::memory_order_acquire); }

    ~CCmHttpProxyInfoGetterByUpperLayer();

    CCmHttpProxyInfoGetterByUpperLayer(const CCmHttpProxyInfoGetterByUpperLayer&) = delete;
    CCmHttpProxyInfoGetterByUpperLayer& operator=(const CCmHttpProxyInfoGetterByUpperLayer&) = delete;

private:
    friend class CCmSingletonT<CCmHttpProxyInfoGetterByUpperLayer>;

    CCmHttpProxyInfoGetterByUpperLayer();

    CCmEventThread m_Event;
    std::atomic<BOOL> m_bClose;
    std::atomic<BOOL> m_bPending;
};

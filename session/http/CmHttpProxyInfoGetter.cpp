// Host-pushed proxy settings: the singleton and its release at clean-up.
#include "session/http/CmHttpProxyInfoGetter.h"

#include "toolkit/CmTrace.h"

CCmHttpProxyInfoGetterByUpperLayer::CCmHttpProxyInfoGetterByUpperLayer()
    : m_Event(FALSE, FALSE), m_bClose(FALSE), m_bPending(FALSE)
{
}

CCmHttpProxyInfoGetterByUpperLayer::~CCmHttpProxyInfoGetterByUpperLayer() = default;

CCmHttpProxyInfoGetterByUpperLayer* CCmHttpProxyInfoGetterByUpperLayer::Instance()
{
    return CCmSingletonT<CCmHttpProxyInfoGetterByUpperLayer>::Instance();
}

void CCmHttpProxyInfoGetterByUpperLayer::Close()
{
    // The flag is set before the signal so that the woken thread sees it.
    if (m_bClose.exchange(TRUE, std::memory_order_acq_rel)) {
        CM_INFO_TRACE_THIS("CCmHttpProxyInfoGetterByUpperLayer::Close() event has not in waiting status");
        return;
    }
    m_Event.Signal();
}

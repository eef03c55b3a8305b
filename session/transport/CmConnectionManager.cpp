// Connection manager: the network thread's owner. It also installs the hooks
// through which the toolkit's thread manager starts and forgets that thread.
#include "session/transport/CmConnectionManager.h"

#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

CCmConnectionManager CCmConnectionManager::s_ConnectionManagerSingleton;

namespace {

bool StartNetworkThread()
{
    return CCmConnectionManager::Instance() != nullptr;
}

void ForgetNetworkThread()
{
    CCmConnectionManager::CleanupInstance();
}

// Runs when the library is loaded, after the singleton above is built.
struct CCmConnectionManagerHookRegistrar
{
    CCmConnectionManagerHookRegistrar()
    {
        CmUpperLayerHooks hooks = {};
        hooks.pfnStartNetwork = &StartNetworkThread;
        hooks.pfnForgetNetwork = &ForgetNetworkThread;
        CCmThreadManager::SetUpperLayerHooks(hooks);
    }
} s_HookRegistrar;

}  // namespace

CCmConnectionManager::CCmConnectionManager() : m_pThreadNetwork(nullptr) {}

// The network thread belongs to the thread manager, which stops it.
CCmConnectionManager::~CCmConnectionManager() = default;

CCmConnectionManager* CCmConnectionManager::Instance()
{
    CCmConnectionManager& self = s_ConnectionManagerSingleton;
    if (self.m_pThreadNetwork.load(std::memory_order_acquire))
        return &self;

    CmResult rv = self.SpawnNetworkThread_i();
    if (rv != CM_OK) {
        CM_WARNING_TRACE("CCmConnectionManager::Instance, SpawnNetworkThread_i() failed! rv=" << rv);
        return nullptr;
    }
    return &self;
}

void CCmConnectionManager::CleanupInstance()
{
    s_ConnectionManagerSingleton.m_pThreadNetwork.store(nullptr, std::memory_order_release);
}

CmResult CCmConnectionManager::SpawnNetworkThread_i()
{
    CCmThreadManager* pInst = CCmThreadManager::Instance();
    CM_ASSERTE_RETURN(pInst, CM_ERROR_FAILURE);
    if (m_pThreadNetwork.load(std::memory_order_acquire))
        return CM_OK;

    ACmThread* pThread = nullptr;
    CmResult rv = pInst->CreateReactorThread(CCmThreadManager::TT_NETWORK, CCmThreadManager::CreateNetworkReactor(),
                                             pThread);
    if (rv == CM_OK)
        m_pThreadNetwork.store(pThread, std::memory_order_release);
    return rv;
}

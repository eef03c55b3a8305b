// Connection manager: the factory of connectors by type word. Every
// connector runs on the network thread, which the connection manager starts
// when the toolkit's thread manager makes its main thread, and which the
// thread manager finds by type.
#include "session/transport/CmConnectionManager.h"

#include <mutex>
#include <new>

#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectorThreadProxy.h"
#include "session/transport/CmConnectorWrapper.h"
#include "session/transport/CmDetectionConnector.h"
#include "session/transport/CsConnConnector.h"
#include "session/transport/CsLenPkg.h"
#include "session/transport/CsPkgConn.h"
#include "session/transport/CsRlbTcp.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmNetworkThreadHook.h"
#include "toolkit/CmString.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

// Turns a type word into a connector that carries one reference for the caller, and starts the
// network thread. A request made on the network thread is built directly; one from another thread,
// or with CTYPE_INVOKE_MULTITHREAD, gets a thread proxy that is given the same type word. The
// direct build makes plain connectors itself; for package types it first builds the base connector
// through a nested call and then puts the package connector on top. Hooks registered at load time
// let the thread manager start the network thread and have its pointer forgotten.
CCmConnectionManager CCmConnectionManager::s_ConnectionManagerSingleton;

namespace {

// Held over the check, spawn and store of the network thread.
std::mutex s_SpawnMutex;

// The thread manager's start-up calls this: making sure the connection
// manager exists starts the network thread.
CmResult StartNetworkThread()
{
    // Instance() returns null only when the spawn failed; the spawn's own result code goes to the
    // trace, and the thread manager gets CM_ERROR_UNEXPECTED.
    return CCmConnectionManager::Instance() ? CM_OK : CM_ERROR_UNEXPECTED;
}

// The thread manager's end calls this once its threads are destroyed.
void ForgetNetworkThread()
{
    CCmConnectionManager::CleanupInstance();
}

// Runs when the library is loaded.
struct CCmConnectionManagerStarter
{
    // Defined after the singleton in the same file, so the singleton is already constructed when
    // the hooks that use it are registered.
    CCmConnectionManagerStarter()
    {
        CmSetNetworkThreadStarter(&StartNetworkThread);
        CmSetNetworkThreadForgetter(&ForgetNetworkThread);
    }
} s_Starter;

}  // namespace

// The network thread belongs to the thread manager, which stops it.
CCmConnectionManager::~CCmConnectionManager() = default;

// Gives null if the network thread cannot be started; the pointer then stays null, so the next
// call tries again. In any module other than TM_MULTI_ONE_DEDICATED the manager is returned
// without starting a thread here.
CCmConnectionManager* CCmConnectionManager::Instance()
{
    CCmConnectionManager* pManager = &s_ConnectionManagerSingleton;
    if (!pManager->m_pThreadNetwork.load(std::memory_order_acquire) &&
        CCmThreadManager::GetNetworkThreadModule() == CCmThreadManager::TM_MULTI_ONE_DEDICATED) {
        const CmResult rv = pManager->SpawnNetworkThread_i();
        if (rv != CM_OK) {
            CM_WARNING_TRACE("CCmConnectionManager::Instance, SpawnNetworkThread_i() failed! rv=" << rv);
            return nullptr;
        }
    }
    return pManager;
}

// Drops only the pointer; the singleton itself stays. A later Instance() then sees no thread and
// spawns a new one instead of using the destroyed one.
void CCmConnectionManager::CleanupInstance()
{
    s_ConnectionManagerSingleton.m_pThreadNetwork.store(nullptr, std::memory_order_release);
}

CmResult CCmConnectionManager::SpawnNetworkThread_i()
{
    // Without a thread manager asking for one makes it, and its start-up
    // comes back here for the network thread.
    CCmThreadManager* pInst = CCmThreadManager::Instance();
    CM_ASSERTE_RETURN(pInst, CM_ERROR_FAILURE);
    // Two first callers: the one that comes second finds the other's thread.
    // Taken only now, as the thread manager's start-up above comes back here.
    std::lock_guard<std::mutex> guard(s_SpawnMutex);
    // Also the way out for the outer of two nested calls: the start-up run by
    // CCmThreadManager::Instance() has stored the thread by then, and a second reactor thread must
    // not be made. s_SpawnMutex is not recursive, so holding it across that start-up would
    // deadlock.
    if (m_pThreadNetwork.load(std::memory_order_acquire))
        return CM_OK;
    ACmThread* pNetwork = nullptr;
    const CmResult rv = pInst->CreateReactorThread(CCmThreadManager::TT_NETWORK,
                                                   CCmThreadManager::CreateNetworkReactor(), pNetwork);
    if (rv == CM_OK)
        m_pThreadNetwork.store(pNetwork, std::memory_order_release);
    return rv;
}

// aConClient must be null on entry. On CM_OK it holds one reference, which the caller has to
// release.
CmResult CCmConnectionManager::CreateConnectionClient(DWORD aType, ICmConnector*& aConClient)
{
    CM_ASSERTE(!aConClient);
    // The two invoke flags exclude each other, so each block asserts that the other flag is clear.
    if (CM_BIT_ENABLED(aType, CTYPE_INVOKE_MULTITHREAD)) {
        if (CM_BIT_ENABLED(aType, CTYPE_INVOKE_NETWORK_THREAD))
            CM_ASSERTE(CM_BIT_DISABLED(aType, CTYPE_INVOKE_NETWORK_THREAD));
        CM_INFO_TRACE_THIS("CCmConnectionManager::CreateConnectionClient, CTYPE_INVOKE_MULTITHREAD.");
    }
    if (CM_BIT_ENABLED(aType, CTYPE_INVOKE_NETWORK_THREAD)) {
        if (CM_BIT_ENABLED(aType, CTYPE_INVOKE_MULTITHREAD))
            CM_ASSERTE(CM_BIT_DISABLED(aType, CTYPE_INVOKE_MULTITHREAD));
        CM_INFO_TRACE_THIS("CCmConnectionManager::CreateConnectionClient, CTYPE_INVOKE_NETWORK_THREAD.");
    }

    CCmThreadManager* pThreadManager = CCmThreadManager::Instance();
    // Found by type and not through m_pThreadNetwork, which Instance() does not fill in the other
    // thread modules.
    ACmThread* pNetwork = pThreadManager ? pThreadManager->GetThread(CCmThreadManager::TT_NETWORK) : nullptr;
    CM_ASSERTE_RETURN(pNetwork, CM_ERROR_FAILURE);
    // CTYPE_INVOKE_MULTITHREAD forces a proxy even when the caller is already on the network
    // thread.
    if (CCmThreadManager::IsEqualCurrentThread(pNetwork->GetThreadId()) &&
        CM_BIT_DISABLED(aType, CTYPE_INVOKE_MULTITHREAD))
        return CreateConnectionClient_i(aType, aConClient);

    CM_INFO_TRACE_THIS("CCmConnectionManager::CreateConnectionClient, create CCmConnectorThreadProxy. aType="
                       << aType);
    // CTYPE_INVOKE_NETWORK_THREAD promises a call on the network thread, where no proxy is needed;
    // getting here with it set contradicts that.
    if (CM_BIT_ENABLED(aType, CTYPE_INVOKE_NETWORK_THREAD))
        CM_ASSERTE(CM_BIT_DISABLED(aType, CTYPE_INVOKE_NETWORK_THREAD));
    // The results come back through the caller's event queue: a thread the
    // toolkit does not run has none.
    ACmThread* pUser = pThreadManager->GetThread(CCmThreadManager::TT_CURRENT);
    CM_ASSERTE_RETURN(pUser, CM_ERROR_FAILURE);
    // The type is not checked on this path: an unknown one still gives a proxy and CM_OK, since
    // only CreateConnectionClient_i tells types apart.
    CCmConnectorThreadProxy* pProxy = new (std::nothrow) CCmConnectorThreadProxy(aType, pNetwork, pUser);
    if (!pProxy)
        return CM_ERROR_OUT_OF_MEMORY;
    aConClient = pProxy;
    aConClient->AddReference();
    return CM_OK;
}

CmResult CCmConnectionManager::CreateConnectionClient_i(DWORD aType, ICmConnector*& aConClient)
{
    CM_ASSERTE(!aConClient);
    aConClient = nullptr;
    // The invoke flags only choose the thread. They are cleared because the switch below compares
    // whole values and would match no case with them set.
    DWORD dwType = aType & ~(CTYPE_INVOKE_NETWORK_THREAD | CTYPE_INVOKE_MULTITHREAD);

    // Holds the package connector's first reference until return. The caller's own is added at the
    // end, before this one goes, so the connector leaves with exactly one.
    CCmComAutoPtr<ICmConnector> pPackage;
    if (dwType & 0xFFF00000) {
        // Rewrites dwType on success: CTYPE_PDU_PACKAGE over CTYPE_TCP comes back as
        // CTYPE_PDU_PACKAGE alone, which the switch then matches.
        const CmResult rv = CreateCsConnectionClient(dwType, pPackage.ParaOut());
        if (rv != CM_OK)
            return rv;
    }

    CmResult rv = CM_OK;
    switch (dwType) {
    case CTYPE_TCP:
    case CTYPE_UDP:
    case CTYPE_SSL_DIRECT:
    case CTYPE_SSL_WITH_BROWER_PROXY:
    case CTYPE_SSL:
    case CTYPE_TCP_WITH_BROWER_PROXY:
    case CTYPE_TCP | CTYPE_SEND_USER_DATA:
    case CTYPE_SSL_DIRECT | CTYPE_SEND_USER_DATA:
    case CTYPE_SSL_WITH_BROWER_PROXY | CTYPE_SEND_USER_DATA:
    case CTYPE_TCP_TO_BROWER_PROXY:
    case CTYPE_TCP_TO_BROWER_PROXY | CTYPE_SEND_USER_DATA: {
        CCmConnectorWrapper* pWrapper = new (std::nothrow) CCmConnectorWrapper();
        if (!pWrapper) {
            rv = CM_ERROR_OUT_OF_MEMORY;
            break;
        }
        // aConClient is set only after Init succeeds, so a failure leaves it null as the check at
        // the end expects. The wrapper has no reference yet and is deleted directly.
        rv = pWrapper->Init(dwType);
        if (rv != CM_OK)
            delete pWrapper;
        else
            aConClient = pWrapper;
        break;
    }
    case CTYPE_SEND_NO_PARTIAL_DATA:
    case CTYPE_PDU_LENGTH:
    case CTYPE_PDU_PACKAGE:
    case CTYPE_PDU_RELIABLE:
        // Only as rewritten by the package step.
        aConClient = pPackage.Get();
        // Null if the package step did not run for this word; the type then counts as wrong.
        if (aConClient)
            break;
        CM_WARNING_TRACE_THIS("CCmConnectionManager::CreateConnectionClient_i, wrong type=" << aType);
        rv = CM_ERROR_INVALID_ARG;
        break;
    case CTYPE_TCP_DETECTION: {
        // TCP, with TCP through the host's proxy as the second candidate;
        // both get the peer address when the requester connects.
        CCmDetectionConnector* pDetection = new (std::nothrow) CCmDetectionConnector();
        if (!pDetection) {
            rv = CM_ERROR_OUT_OF_MEMORY;
            break;
        }
        // A zero delay starts both candidates at once, so the one through the proxy does not wait
        // for the direct one to fail.
        CCmTimeValue tvZero;
        rv = pDetection->AddConnection(CTYPE_TCP, CCmInetAddr(), &tvZero);
        if (rv == CM_OK)
            rv = pDetection->AddConnection(CTYPE_TCP_TO_BROWER_PROXY, CCmInetAddr(), &tvZero);
        if (rv == CM_OK)
            aConClient = pDetection;
        else
            delete pDetection; // no reference was taken yet
        break;
    }
    default:
        CM_WARNING_TRACE_THIS("CCmConnectionManager::CreateConnectionClient_i, wrong type=" << aType);
        rv = CM_ERROR_INVALID_ARG;
        break;
    }

    if (rv != CM_OK)
        CM_ASSERTE(!aConClient);
    else
        CM_ASSERTE(aConClient);
    if (aConClient)
        aConClient->AddReference();
    return rv;
}

// Takes the full type word and, on CM_OK only, replaces it with the bare package kind. A word with
// none of the known kinds gives CM_ERROR_FAILURE and stays as it was.
CmResult CCmConnectionManager::CreateCsConnectionClient(DWORD& aType, ICmConnector*& aConClient)
{
    aConClient = nullptr;
    const DWORD typeBaseConnection = aType & 0xFFFF;
    const DWORD dwKeepAliveKind = CTYPE_PDU_PACKAGE | CTYPE_PDU_KEEPALIVE | 0x40000000;
    DWORD dwKind = 0;
    // Needs all three bits, and is tested first because such a word would also match
    // CTYPE_PDU_PACKAGE further down. Without 0x40000000, package plus keepalive becomes a
    // CTYPE_PDU_PACKAGE with keepalive. When several kinds are set, the first match in this chain
    // wins.
    if ((aType & dwKeepAliveKind) == dwKeepAliveKind)
        dwKind = CTYPE_PDU_RELIABLE;
    else if (CM_BIT_ENABLED(aType, CTYPE_SEND_NO_PARTIAL_DATA))
        dwKind = CTYPE_SEND_NO_PARTIAL_DATA;
    else if (CM_BIT_ENABLED(aType, CTYPE_PDU_PACKAGE))
        dwKind = CTYPE_PDU_PACKAGE;
    else if (CM_BIT_ENABLED(aType, CTYPE_PDU_LENGTH))
        dwKind = CTYPE_PDU_LENGTH;
    if (!dwKind)
        return CM_ERROR_FAILURE;

    CCmComAutoPtr<ICmConnector> pBase;
    // The base type has only the low 16 bits, so it never meets the 0xFFF00000 test and the
    // nesting stops after one level.
    CmResult rv = CreateConnectionClient_i(typeBaseConnection, pBase.ParaOut());
    if (rv != CM_OK)
        return rv;
    // Only these two kinds are asserted against a plain UDP base; the reliable and package kinds
    // are not checked here.
    if ((dwKind == CTYPE_SEND_NO_PARTIAL_DATA || dwKind == CTYPE_PDU_LENGTH) && typeBaseConnection == CTYPE_UDP)
        CM_ASSERTE(typeBaseConnection != CCmConnectionManager::CTYPE_UDP);

    // Used by the package kind alone. A reliable word has this bit set too, yet its connector is
    // passed FALSE.
    const BOOL bNeedKeepAlive = CM_BIT_ENABLED(aType, CTYPE_PDU_KEEPALIVE) ? TRUE : FALSE;
    switch (dwKind) {
    case CTYPE_PDU_RELIABLE:
        aConClient = new (std::nothrow) CRlbConnTCPConnector(pBase.Get(), FALSE);
        break;
    case CTYPE_SEND_NO_PARTIAL_DATA:
        aConClient = new (std::nothrow) CPkgSenderConnector(pBase.Get(), FALSE);
        break;
    case CTYPE_PDU_PACKAGE:
        aConClient = new (std::nothrow) CPkgConnConnector(pBase.Get(), bNeedKeepAlive);
        break;
    // Only CTYPE_PDU_LENGTH is left here, as a zero kind has already returned.
    default:
        aConClient = new (std::nothrow) CLenPkgConnConnector(pBase.Get(), FALSE);
        break;
    }
    if (!aConClient)
        return CM_ERROR_OUT_OF_MEMORY;
    aConClient->AddReference();
    // Changed only now that the connector exists; the caller's switch relies on getting one bare
    // kind.
    aType = dwKind;

    const char* szBase = typeBaseConnection == CTYPE_TCP ? "TCP" : "UDP";
    switch (dwKind) {
    case CTYPE_PDU_RELIABLE:
        CM_INFO_TRACE_THIS("CCmConnectionManager::CreateCsConnectionClient(), CTYPE_PDU_RELIABLE, BaseType = "
                           << typeBaseConnection);
        break;
    case CTYPE_SEND_NO_PARTIAL_DATA:
        CM_INFO_TRACE_THIS("CCmConnectionManager::CreateCsConnectionClient(), CTYPE_SEND_NO_PARTIAL_DATA, BaseType = "
                           << typeBaseConnection);
        break;
    case CTYPE_PDU_PACKAGE:
        CM_INFO_TRACE_THIS("CCmConnectionManager::CreateCsConnectionClient(), CTYPE_PDU_PACKAGE, bNeedKeepAlive = "
                           << bNeedKeepAlive << ", BaseType = " << szBase);
        break;
    default:
        CM_INFO_TRACE_THIS("CCmConnectionManager::CreateCsConnectionClient(), CTYPE_PDU_LENGTH, BaseType = " << szBase);
        break;
    }
    return CM_OK;
}

// Hands out the detection connector itself, without a thread proxy, whichever thread calls. It has
// no candidates yet: the caller adds them with AddConnection, whereas CTYPE_TCP_DETECTION comes
// with two.
CmResult CCmConnectionManager::CreateDetectionConnectionClient(ICmDetectionConnector*& aConClient)
{
    CM_ASSERTE(!aConClient);
    aConClient = new (std::nothrow) CCmDetectionConnector();
    if (!aConClient)
        return CM_ERROR_OUT_OF_MEMORY;
    aConClient->AddReference();
    return CM_OK;
}

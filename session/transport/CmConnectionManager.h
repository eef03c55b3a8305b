// The process-wide factory of outgoing connections. Every connector and
// transport runs on the toolkit's network thread, which the connection
// manager starts when the thread manager makes its main thread.
#pragma once

#include <atomic>

#include "toolkit/CmDef.h"

class ACmThread;
class ICmConnector;
class ICmDetectionConnector;

class CCmConnectionManager
{
public:
    // Send priority hint carried with every send.
    enum CPriority
    {
        CPRIORITY_HIGH = 0,
        CPRIORITY_ABOVE_NORMAL = 1,
        CPRIORITY_NORMAL = 2,
        CPRIORITY_BELOW_NORMAL = 3,
        CPRIORITY_LOW = 4
    };

    // The connection-type word: the base type in the low 16 bits, the
    // package layers and the caller's thread above them.
    typedef DWORD CType;
    enum : DWORD
    {
        CTYPE_NONE = 0,
        CTYPE_TCP = 0x0001,
        CTYPE_UDP = 0x0002,
        CTYPE_SSL_DIRECT = 0x0004,
        CTYPE_SSL_WITH_BROWER_PROXY = 0x0008,
        CTYPE_SSL = CTYPE_SSL_DIRECT | CTYPE_SSL_WITH_BROWER_PROXY,
        CTYPE_TCP_WITH_BROWER_PROXY = 0x0020,
        CTYPE_SEND_USER_DATA = 0x0100,
        CTYPE_TCP_TO_BROWER_PROXY = 0x8000,
        CTYPE_TCP_DETECTION = 0x8001,
        CTYPE_INVOKE_NETWORK_THREAD = 0x10000,
        CTYPE_INVOKE_MULTITHREAD = 0x20000,
        CTYPE_WITH_BACK_CONNECTION = 0x40000,
        CTYPE_SEND_NO_PARTIAL_DATA = 0x100000,
        CTYPE_PDU_LENGTH = 0x8000000,
        CTYPE_PDU_PACKAGE = 0x10000000,
        CTYPE_PDU_KEEPALIVE = 0x20000000,
        CTYPE_PDU_RELIABLE = 0x74000000
    };

    // Largest datagram a caller is expected to send.
    enum : DWORD
    {
        UDP_SEND_MAX_LEN = 16384
    };

    // The manager. While it has no network thread the call spawns one (and
    // the toolkit's thread manager, when there is none yet) and remembers it;
    // null when that failed.
    static CCmConnectionManager* Instance();
    // Forgets the remembered network thread, which the thread manager has
    // destroyed, so that a later use spawns a new one.
    static void CleanupInstance();

    ~CCmConnectionManager();

    // A connector for a connection-type word, on 0 with one reference for
    // the caller in aConClient. On the network thread the connector itself;
    // from another toolkit thread, or with CTYPE_INVOKE_MULTITHREAD, a
    // connector thread proxy whose results reach the calling thread.
    // CM_ERROR_FAILURE without a network thread (or from a thread the
    // toolkit does not know), CM_ERROR_INVALID_ARG for a type word of no
    // known kind, CM_ERROR_OUT_OF_MEMORY.
    CmResult CreateConnectionClient(DWORD aType, ICmConnector*& aConClient);
    // An empty detection connector with one reference for the caller;
    // CM_ERROR_OUT_OF_MEMORY.
    CmResult CreateDetectionConnectionClient(ICmDetectionConnector*& aConClient);

    CCmConnectionManager(const CCmConnectionManager&) = delete;
    CCmConnectionManager& operator=(const CCmConnectionManager&) = delete;

private:
    // Constant: the one manager is ready before any static initialiser of
    // another unit can ask for it.
    constexpr CCmConnectionManager() : m_pThreadNetwork(nullptr) {}

    // A reactor thread of type TT_NETWORK over a new select reactor,
    // remembered in m_pThreadNetwork.
    CmResult SpawnNetworkThread_i();

    // Network thread: the connector itself, never a thread proxy.
    CmResult CreateConnectionClient_i(DWORD aType, ICmConnector*& aConClient);
    // A package connection over a base connector; aType becomes the kind made.
    CmResult CreateCsConnectionClient(DWORD& aType, ICmConnector*& aConClient);

    static CCmConnectionManager s_ConnectionManagerSingleton;

    // The network thread spawned for the manager (owned by the thread
    // manager), or null; read by every thread that asks for the manager.
    std::atomic<ACmThread*> m_pThreadNetwork;
};

// The play-controller registry.
#include "session/qos/PlayController.h"

#include "session/qos/QoSTrace.h"
#include "toolkit/CmTrace.h"

namespace {
// Recursive because OnNotify is called with the lock held, and a sink may call back into the
// controller on the same thread.
typedef CCmMutexGuardT<CCmMutexThreadRecursive> PlayControlLock;
}

CMmPlayController* CMmPlayController::Instance()
{
    // Lives until the process ends, so a late caller still finds it.
    static CMmPlayController* const s_pInstance = new CMmPlayController();
    return s_pInstance;
}

IMmPlayController* IMmPlayController::CreateInstance() { return CMmPlayController::Instance(); }

// Hands out the shared instance, which callers must not delete. On failure pPlayController is left
// untouched.
extern "C" CmResult MmCreatePlayController(const IMmPlayController*& pPlayController)
{
    const IMmPlayController* p = IMmPlayController::CreateInstance();
    if (!p)
        return CM_ERROR_FAILURE;
    pPlayController = p;
    return CM_OK;
}

CMmPlayController::~CMmPlayController()
{
    PlayControlLock guard(m_ThreadMutex);
    m_Members.clear();
    m_dwTimeStamp.store(0, std::memory_order_relaxed);
}

// Registering a session type again replaces its sink with only a warning. A null sink is stored
// too, but gets no notifications and makes SetInfo fail for that type.
CmResult CMmPlayController::Register(IMmPlayControlSink* pSink, DWORD dwSessType, DWORD dwRev)
{
    CM_INFO_TRACE_THIS("CMmPlayController::Register, SessionType " << dwSessType << " Sink " << (void*)pSink
                                                                   << " Rev " << dwRev);
    PlayControlLock guard(m_ThreadMutex);
    // Tested before operator[], which would itself create the entry.
    if (m_Members.count(dwSessType))
        CM_WARNING_TRACE_THIS("CMmPlayController::Register, session " << dwSessType << " has registered, pSink "
                                                                      << (void*)pSink);
    StMmController& entry = m_Members[dwSessType];
    entry.m_pSink = pSink;
    entry.m_dwSessType = dwSessType;
    // Tells the other sinks who joined, with info type 0 and null content; the newcomer is not
    // told about them.
    for (auto& member : m_Members) {
        if (member.first != dwSessType && member.second.m_pSink)
            member.second.m_pSink->OnNotify(0, dwSessType, nullptr);
    }
    return CM_OK;
}

// Succeeds for an unknown type too. Called from another thread, it waits for a running OnNotify to
// finish, as that holds the same lock.
CmResult CMmPlayController::UnRegister(DWORD dwSessType)
{
    CM_INFO_TRACE_THIS("CMmPlayController::UnRegister, SessionType " << dwSessType);
    PlayControlLock guard(m_ThreadMutex);
    m_Members.erase(dwSessType);
    return CM_OK;
}

// Delivers to the sink of dwTo; dwFrom is passed on unchecked. For MM_PLAY_INFO_TIMESTAMP,
// pContent must point to a DWORD.
CmResult CMmPlayController::SetInfo(DWORD dwInfoType, DWORD dwFrom, DWORD dwTo, void* pContent, DWORD /*dwRev*/)
{
    if (!pContent) {
        QOS_ASSERT_TEXT("pContent");
        return CM_ERROR_FAILURE;
    }
    PlayControlLock guard(m_ThreadMutex);
    auto it = m_Members.find(dwTo);
    if (it == m_Members.end())
        return CM_ERROR_FAILURE;
    IMmPlayControlSink* pSink = it->second.m_pSink;
    if (!pSink) {
        CM_ERROR_TRACE_THIS("CMmPlayController::SetInfo, pSink is NULL");
        return CM_ERROR_FAILURE;
    }
    // Stored only once a target sink is found, and before the call, so a sink that asks GetInfo
    // from OnNotify sees the new value.
    if (dwInfoType == MM_PLAY_INFO_TIMESTAMP)
        m_dwTimeStamp.store(*static_cast<const DWORD*>(pContent), std::memory_order_relaxed);
    pSink->OnNotify(dwInfoType, dwFrom, pContent);
    return CM_OK;
}

// Takes no lock, as the atomic timestamp is read alone. The type is checked first, so an
// unsupported type gives CM_ERROR_FAILURE even with null content.
CmResult CMmPlayController::GetInfo(DWORD dwInfoType, void* pContent, DWORD /*dwRev*/)
{
    if (dwInfoType != MM_PLAY_INFO_TIMESTAMP)
        return CM_ERROR_FAILURE;
    if (!pContent) {
        CM_WARNING_TRACE_THIS("CMmPlayController::GetInfo, pContent is NULL");
        return CM_ERROR_INVALID_ARG;
    }
    *static_cast<DWORD*>(pContent) = m_dwTimeStamp.load(std::memory_order_relaxed);
    return CM_OK;
}

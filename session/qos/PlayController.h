// A process-wide registry through which parties that play media reach one
// another by session type: each registers a sink under its session type,
// any caller hands information addressed to a session type to its sink, and
// every registration is announced to the sinks already registered.
//
// Any thread may call; sinks are called on the caller's thread with the
// registry's recursive lock held, so a sink may call back into the registry
// on its own thread but must not wait for another thread that calls it.
#pragma once

#include <atomic>
#include <map>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmTimerWrapperID.h"

// Implemented by the registry's users. Info type 0 announces a registration
// (from = the session type registered, content null).
class CM_OS_EXPORT IMmPlayControlSink
{
public:
    virtual void OnNotify(DWORD dwInfoType, DWORD dwFrom, void* pContent) = 0;
    virtual ~IMmPlayControlSink() {}
};

// Info type 1 carries a DWORD time stamp, which the registry remembers.
#define MM_PLAY_INFO_TIMESTAMP 1

class CM_OS_EXPORT IMmPlayController : public CCmReferenceControlTimerDeleteT<CCmMutexThread>
{
public:
    virtual CmResult Register(IMmPlayControlSink* pSink, DWORD dwSessType, DWORD dwRev) = 0;
    virtual CmResult UnRegister(DWORD dwSessType) = 0;
    virtual CmResult SetInfo(DWORD dwInfoType, DWORD dwFrom, DWORD dwTo, void* pContent, DWORD dwRev) = 0;
    virtual CmResult GetInfo(DWORD dwInfoType, void* pContent, DWORD dwRev) = 0;

    static IMmPlayController* CreateInstance();

protected:
    // The registry is process-wide: a release to zero must not free it.
    void OnReferenceDestory() override {}
};

class CM_OS_EXPORT CMmPlayController : public IMmPlayController
{
public:
    struct StMmController
    {
        IMmPlayControlSink* m_pSink = nullptr;
        DWORD m_dwSessType = 0;
    };

    static CMmPlayController* Instance();

    CmResult Register(IMmPlayControlSink* pSink, DWORD dwSessType, DWORD dwRev) override;
    CmResult UnRegister(DWORD dwSessType) override;
    CmResult SetInfo(DWORD dwInfoType, DWORD dwFrom, DWORD dwTo, void* pContent, DWORD dwRev) override;
    CmResult GetInfo(DWORD dwInfoType, void* pContent, DWORD dwRev) override;

    CMmPlayController() = default;
    ~CMmPlayController() override;

private:
    std::map<DWORD, StMmController> m_Members;
    std::atomic<DWORD> m_dwTimeStamp{0};
    CCmMutexThreadRecursive m_ThreadMutex;
};

extern "C" CM_OS_EXPORT CmResult MmCreatePlayController(const IMmPlayController*& pPlayController);

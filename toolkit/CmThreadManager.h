// Thread identity and the process-wide registry of toolkit threads by type:
// the first user of the toolkit becomes the main thread, a network thread is
// started beside it, and task threads are added on request.
#pragma once

#include <pthread.h>

#include <atomic>
#include <memory>
#include <vector>

#include "toolkit/CmDef.h"

typedef pthread_t CM_THREAD_ID;

class ACmThread;
class ICmReactor;
class ICmEventQueue;
class ICmTimerQueue;
class CCmTimeValue;
class CCmMutexThread;
class CCmMutexThreadRecursive;

class CM_OS_EXPORT CCmThreadManager
{
public:
    enum TFlag
    {
        TF_NONE = 0,
        TF_JOINABLE = (1 << 0),
        TF_DETACHED = (1 << 1)
    };

    enum TModule
    {
        TM_SINGLE_MAIN = 0,
        TM_MULTI_ONE_DEDICATED = 1,
        TM_MULTI_POOL = 2
    };

    enum TType
    {
        TT_UNKNOWN = -1,
        TT_MAIN = 0,
        TT_NETWORK = 1,
        TT_DNS = 2,
        TT_CURRENT = 3,
        TT_USER_DEFINE_BASE = 1000
    };

    // Thread identity; these need no registry.
    static CM_THREAD_ID GetThreadSelfId();
    static BOOL IsThreadEqual(CM_THREAD_ID aId1, CM_THREAD_ID aId2);
    static BOOL IsEqualCurrentThread(CM_THREAD_ID aId);
    // The registered thread of that type is the caller.
    static BOOL IsEqualCurrentThread(int aType);

    // Created with its main and network threads on the first call; null
    // when that failed. The first call must not happen on two threads at once.
    static CCmThreadManager* Instance();
    static BOOL HaveInstance();
    // The process's final clean-up, on the main thread; called on any other
    // thread it writes a warning and does nothing.
    static void CleanupOnlyOne();

    CmResult InitMainThread(int aArgc, char** aArgv);

    ACmThread* GetThread(int aType);
    ICmReactor* GetThreadReactor(int aType);
    ICmEventQueue* GetThreadEventQueue(int aType);
    ICmTimerQueue* GetThreadTimerQueue(int aType);

    // A task thread (with a timer queue when bWithTimerQueue) of type aType,
    // or of a new user type when aType is -1.
    CmResult CreateUserTaskThread(ACmThread*& aThread, TFlag aFlag = TF_JOINABLE, BOOL bWithTimerQueue = TRUE,
                                  int aType = TT_UNKNOWN);
    int GetAndIncreamUserType();

    // Takes ownership of aReactor whatever the result.
    CmResult CreateReactorThread(int aType, ICmReactor* aReactor, ACmThread*& aThread);
    static ICmReactor* CreateNetworkReactor();

    CmResult RegisterThread(ACmThread* aThread);
    CmResult UnregisterThread(ACmThread* aThread);

    CmResult StopAllThreads(CCmTimeValue* aTimeout = nullptr);
    CmResult JoinAllThreads();

    CmResult GetSingletonMutex(CCmMutexThreadRecursive*& aMutex);
    CmResult GetReferenceControlMutex(CCmMutexThread*& aMutex);

    static TModule GetNetworkThreadModule() { return TM_MULTI_ONE_DEDICATED; }

    static void SleepMs(DWORD aMsec);
    static CmResult SocketStartup() { return CM_OK; }
    static CmResult SocketCleanup() { return CM_OK; }

    ~CCmThreadManager();

    CCmThreadManager(const CCmThreadManager&) = delete;
    CCmThreadManager& operator=(const CCmThreadManager&) = delete;

private:
    CCmThreadManager();

    // A snapshot of the registry, so threads are called without the lock.
    std::vector<ACmThread*> CopyThreads();
    // StopAllThreads and JoinAllThreads belong to the main thread.
    bool CheckCalledOnMainThread();

    std::unique_ptr<CCmMutexThreadRecursive> m_SingletonMutex;
    std::unique_ptr<CCmMutexThread> m_ReferenceControlMutexThread;
    std::vector<ACmThread*> m_Threads;
    std::unique_ptr<CCmMutexThread> m_Mutex;
    int m_TTpyeUserThread;
    // Kept null: the network thread is found by type.
    [[maybe_unused]] ACmThread* m_pNetworkThread = nullptr;

    static std::atomic<CCmThreadManager*> s_pThreadManagerOnlyOne;
    static BOOL s_bThreadManagerOnlyOneByNew;
};

// Binds an object to the thread that built it and traces use from another
// thread; the operation itself always goes on.
class CM_OS_EXPORT CCmEnsureSingleThread
{
public:
    CCmEnsureSingleThread();
    void EnsureSingleThread() const;
    void Reset2CurrentThreadId();
    void Reset2ThreadId(CM_THREAD_ID aTid);

private:
    CM_THREAD_ID m_ThreadIdOpen;
};

// A stop mark owned by one thread; a new flag reads stopped. The flag itself
// is atomic because a reactor's stop is set from another thread.
class CM_OS_EXPORT CCmStopFlag
{
public:
    CCmStopFlag() : m_bStoppedFlag(TRUE) {}
    void SetStopFlag();
    void SetStartFlag();
    BOOL IsFlagStopped() const;

    CCmEnsureSingleThread m_Est;

protected:
    std::atomic<BOOL> m_bStoppedFlag;
};

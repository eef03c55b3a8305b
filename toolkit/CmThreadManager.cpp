// Thread identity, the single-thread guards, and the process-wide registry
// of toolkit threads with its start-up and final clean-up.
#include "toolkit/CmThreadManager.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>

#include "toolkit/CmAtomicOperation.h"
#include "toolkit/CmCleanupHook.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmNetworkThreadHook.h"
#include "toolkit/CmReactorSelect.h"
#include "toolkit/CmSingleton.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadTask.h"
#include "toolkit/CmTrace.h"

// Keeps the process-wide list of toolkit threads, one for each type, and brings it up and down.
// The first Instance() call builds the manager, adopts the calling thread as the main one and
// starts the network thread; other threads enter the list through ACmThread::Create. m_Mutex
// guards the list. Tear-down belongs to the main thread and goes in order: stop, join, clean up,
// destroy the objects. The guards at the end compare thread ids, and CCmSignalStop hands a stop
// request from the network thread to the main one.
std::atomic<CCmThreadManager*> CCmThreadManager::s_pThreadManagerOnlyOne{nullptr};
// Tells CleanupOnlyOne whether the manager is its to delete: true once Instance() has allocated
// one, while a manager constructed elsewhere belongs to its owner.
BOOL CCmThreadManager::s_bThreadManagerOnlyOneByNew = FALSE;

namespace {

// Has whoever started the network thread forget it: the threads are gone.
void ForgetNetworkThread()
{
    if (const CmNetworkThreadForgetFn pfnForget = CmGetNetworkThreadForgetter())
        pfnForget();
}

}  // namespace

CM_THREAD_ID CCmThreadManager::GetThreadSelfId()
{
    return pthread_self();
}

BOOL CCmThreadManager::IsThreadEqual(CM_THREAD_ID aId1, CM_THREAD_ID aId2)
{
    // pthread_t is opaque in POSIX, so ids are compared with pthread_equal rather than ==.
    return pthread_equal(aId1, aId2) != 0;
}

BOOL CCmThreadManager::IsEqualCurrentThread(CM_THREAD_ID aId)
{
    return IsThreadEqual(aId, GetThreadSelfId());
}

// An int argument selects this overload, which takes a thread type; a CM_THREAD_ID selects the one
// above. The pointer is read directly so that a mere question does not create a manager, and an
// unregistered type gives FALSE.
BOOL CCmThreadManager::IsEqualCurrentThread(int aType)
{
    CCmThreadManager* pManager = s_pThreadManagerOnlyOne.load(std::memory_order_acquire);
    if (!pManager)
        return FALSE;
    ACmThread* pThread = pManager->GetThread(aType);
    return pThread && IsEqualCurrentThread(pThread->GetThreadId());
}

// Whichever thread makes the first call becomes the main thread, and StopAllThreads,
// JoinAllThreads and CleanupOnlyOne later insist on that thread.
CCmThreadManager* CCmThreadManager::Instance()
{
    if (CCmThreadManager* pManager = s_pThreadManagerOnlyOne.load(std::memory_order_acquire))
        return pManager;

    // Writing to a peer that has gone must end in an error code, not in the
    // death of the process; the network code relies on it.
    signal(SIGPIPE, SIG_IGN);

    CM_INFO_TRACE("CCmThreadManager::Instance, new CCmThreadManager.");
    CCmThreadManager* pManager = new (std::nothrow) CCmThreadManager();
    if (!pManager)
        return nullptr;
    s_bThreadManagerOnlyOneByNew = TRUE;

    // On failure nothing stays registered, so a later call starts again from the beginning.
    if (pManager->InitMainThread(0, nullptr) != CM_OK) {
        delete pManager;
        s_pThreadManagerOnlyOne.store(nullptr, std::memory_order_release);
        return nullptr;
    }
    return pManager;
}

BOOL CCmThreadManager::HaveInstance()
{
    return s_pThreadManagerOnlyOne.load(std::memory_order_acquire) != nullptr;
}

CCmThreadManager::CCmThreadManager()
    : m_SingletonMutex(new CCmMutexThreadRecursive()),
      m_ReferenceControlMutexThread(new CCmMutexThread()),
      m_Mutex(new CCmMutexThread()),
      m_TTpyeUserThread(TT_USER_DEFINE_BASE)
{
    CM_INFO_TRACE_THIS("CCmThreadManager::CCmThreadManager,");
    CM_ASSERTE(!s_pThreadManagerOnlyOne.load(std::memory_order_relaxed));
    // Published here rather than in Instance(), because InitMainThread creates threads whose
    // Create calls Instance() again; with the pointer still null, that would build a second
    // manager.
    s_pThreadManagerOnlyOne.store(this, std::memory_order_release);
}

CCmThreadManager::~CCmThreadManager()
{
    CM_INFO_TRACE_THIS("CCmThreadManager::~CCmThreadManager");

    // Stopping comes first, since JoinAllThreads waits without limit for each joinable thread to
    // leave its run.
    StopAllThreads(nullptr);
    JoinAllThreads();

    // Runs after the joins, so the joined threads can no longer be using what is cleaned up.
    CCmCleanUpBase::CleanupAll();

    std::vector<ACmThread*> threads;
    {
        // Destory takes m_Mutex through UnregisterThread and would change the list being walked.
        // The list is therefore moved to a local and the lock dropped first; UnregisterThread then
        // finds nothing, which Destory ignores.
        CCmMutexGuardT<CCmMutexThread> guard(*m_Mutex);
        threads.swap(m_Threads);
    }
    for (ACmThread* pThread : threads)
        pThread->Destory(CM_OK);

    // Pairs with SocketStartup in InitMainThread.
    SocketCleanup();
    // A manager no longer registered has no say over the network thread a
    // newer one may have started.
    if (s_pThreadManagerOnlyOne.load(std::memory_order_relaxed) == this) {
        // Cleared only after the Destory calls, which return an error without deleting anything
        // when no manager is registered.
        s_pThreadManagerOnlyOne.store(nullptr, std::memory_order_release);
        ForgetNetworkThread();
    }
}

// Shuts the toolkit down from the main thread. A call without a manager returns early, so calling
// it twice is harmless, and a call from another thread changes nothing.
void CCmThreadManager::CleanupOnlyOne()
{
    CM_INFO_TRACE("CCmThreadManager::CleanupOnlyOne,");
    CCmThreadManager* pManager = s_pThreadManagerOnlyOne.load(std::memory_order_acquire);
    if (!pManager) {
        CM_INFO_TRACE("CCmThreadManager::CleanupOnlyOne() already cleanup, s_bThreadManagerOnlyOneByNew = "
                      << s_bThreadManagerOnlyOneByNew);
        return;
    }
    // Off the main thread the threads could be neither stopped nor joined
    // (the caller may be one of them), and deleting them while they run
    // pulls the reactor from under its loop: the clean-up is refused.
    ACmThread* pMain = pManager->GetThread(TT_MAIN);
    if (pMain && !IsEqualCurrentThread(pMain->GetThreadId())) {
        CM_WARNING_TRACE("CCmThreadManager::CleanupOnlyOne, refused off the main thread, tid="
                         << static_cast<unsigned long>(GetThreadSelfId()));
        return;
    }
    // Objects released since the host's last heartbeat wait for the main
    // thread's next timer check to be deleted: give them that check before
    // the queue goes.
    if (auto* pBeat = dynamic_cast<CCmThreadHeartBeat*>(pMain))
        pBeat->FireDueTimers();

    // Before any thread stops, the HTTP layer's entry points release the
    // wait for the host's proxy settings and stop the IPv4 resolver's
    // thread, which StopAllThreads leaves to it.
    const CmCleanupHooks hooks = CmGetCleanupHooks();
    CM_INFO_TRACE("CCmThreadManager::CleanupOnlyOne reset proxy CCmHttpProxyInfoGetterByUpperLayer event");
    if (hooks.pfnCloseProxyWait)
        hooks.pfnCloseProxyWait();
    CM_INFO_TRACE("CCmThreadManager::CleanupOnlyOne stop dns thread");
    if (hooks.pfnShutdownDns)
        hooks.pfnShutdownDns();

    // A manager that Instance() did not allocate is not deleted, only taken out of the global
    // pointer below.
    if (s_bThreadManagerOnlyOneByNew)
        delete pManager;

    // The destructor has already done both steps for a deleted manager; they are repeated for one
    // that is left to its owner.
    s_pThreadManagerOnlyOne.store(nullptr, std::memory_order_release);
    ForgetNetworkThread();

    CM_INFO_TRACE("CCmThreadManager::CleanupOnlyOne close tracer");
    // The tracer closes last because the steps above, the manager's destructor included, still
    // write traces.
    CCmT120Trace::instance()->Close();
}

CmResult CCmThreadManager::InitMainThread(int aArgc, char** /*aArgv*/)
{
    CM_INFO_TRACE_THIS("CCmThreadManager::InitMainThread, argc  = " << aArgc);
    {
        // The lock covers only the check. It has to be released before Create below, which
        // registers the main thread and takes m_Mutex again.
        CCmMutexGuardT<CCmMutexThread> guard(*m_Mutex);
        if (!m_Threads.empty()) {
            CM_ASSERTE(m_Threads.empty());
            CM_WARNING_TRACE_THIS("CCmThreadManager::InitMainThread, You should InitMainThread before creating other thread!");
            return CM_ERROR_ALREADY_INITIALIZED;
        }
    }

    CCmAtomicOperationT<CCmMutexThread>::init_functions();
    SocketStartup();

    CCmThreadHeartBeat* pMain = new (std::nothrow) CCmThreadHeartBeat();
    if (!pMain)
        return CM_ERROR_OUT_OF_MEMORY;
    // Starts no new thread: for TT_MAIN, ACmThread::Create records the caller's id and registers
    // the object.
    CmResult rv = pMain->Create(TT_MAIN, TF_JOINABLE);
    if (rv != CM_OK) {
        pMain->Destory(rv);
        return rv;
    }

    // Making sure the connection manager exists starts the network thread;
    // without the transport layer (CmNetworkThreadHook.h) the manager starts
    // it the same way itself.
    const CmNetworkThreadStartFn pfnStart = CmGetNetworkThreadStarter();
    ACmThread* pNetwork = nullptr;
    // If no reactor could be allocated, CreateReactorThread gets null and answers
    // CM_ERROR_INVALID_ARG. pNetwork is not kept, since the thread is found through the list
    // afterwards.
    rv = pfnStart ? pfnStart() : CreateReactorThread(TT_NETWORK, CreateNetworkReactor(), pNetwork);
    if (rv != CM_OK) {
        pMain->Destory(CM_ERROR_UNEXPECTED);
        return CM_ERROR_UNEXPECTED;
    }

    // Adoption bypasses ThreadProc, which calls OnThreadInit for started threads, so it is called
    // by hand here.
    pMain->OnThreadInit();
    return CM_OK;
}

// TT_CURRENT is matched by thread id, any other value by registered type. A dummy shares the id of
// its real thread, so for TT_CURRENT the one registered earlier is returned. The lock protects the
// list and not the object: the caller must know that the thread is not destroyed while the pointer
// is in use.
ACmThread* CCmThreadManager::GetThread(int aType)
{
    CCmMutexGuardT<CCmMutexThread> guard(*m_Mutex);
    if (aType == TT_CURRENT) {
        const CM_THREAD_ID tidSelf = GetThreadSelfId();
        for (ACmThread* pThread : m_Threads) {
            if (IsThreadEqual(pThread->GetThreadId(), tidSelf))
                return pThread;
        }
        return nullptr;
    }
    for (ACmThread* pThread : m_Threads) {
        if (pThread->GetThreadType() == aType)
            return pThread;
    }
    return nullptr;
}

// Null means either that no thread has this type or that the thread has no reactor; the two
// lookups below work the same way for their queues.
ICmReactor* CCmThreadManager::GetThreadReactor(int aType)
{
    ACmThread* pThread = GetThread(aType);
    return pThread ? pThread->GetReactor() : nullptr;
}

ICmEventQueue* CCmThreadManager::GetThreadEventQueue(int aType)
{
    ACmThread* pThread = GetThread(aType);
    return pThread ? pThread->GetEventQueue() : nullptr;
}

ICmTimerQueue* CCmThreadManager::GetThreadTimerQueue(int aType)
{
    ACmThread* pThread = GetThread(aType);
    return pThread ? pThread->GetTimerQueue() : nullptr;
}

CmResult CCmThreadManager::CreateUserTaskThread(ACmThread*& aThread, TFlag aFlag, BOOL bWithTimerQueue, int aType)
{
    CM_ASSERTE(!aThread);
    aThread = nullptr;
    // TT_UNKNOWN asks for a fresh type, so that several task threads can be registered side by
    // side.
    const int nType = aType == TT_UNKNOWN ? GetAndIncreamUserType() : aType;

    ACmThread* pThread = bWithTimerQueue ? static_cast<ACmThread*>(new (std::nothrow) CCmThreadTask())
                                         : new (std::nothrow) CCmThreadTaskWithEventQueueOnly();
    CM_ASSERTE_RETURN(pThread, CM_ERROR_OUT_OF_MEMORY);

    CmResult rv = pThread->Create(nType, aFlag);
    if (rv != CM_OK) {
        // The caller gets null in aThread on this path, so the object has to be disposed of here.
        pThread->Destory(rv);
        return rv;
    }
    aThread = pThread;
    return CM_OK;
}

int CCmThreadManager::GetAndIncreamUserType()
{
    CCmMutexGuardT<CCmMutexThread> guard(*m_Mutex);
    // The increment comes first, so the first thread gets TT_USER_DEFINE_BASE + 1 and the base
    // itself is not handed out. Numbers are not reused when a thread ends.
    return ++m_TTpyeUserThread;
}

// Takes over aReactor: it ends up owned by the new thread or is deleted when a step fails.
CmResult CCmThreadManager::CreateReactorThread(int aType, ICmReactor* aReactor, ACmThread*& aThread)
{
    CM_ASSERTE(!aThread);
    CM_ASSERTE_RETURN(aReactor, CM_ERROR_INVALID_ARG);

    CCmThreadReactor* pThread = new (std::nothrow) CCmThreadReactor();
    if (!pThread) {
        delete aReactor;
        return CM_ERROR_OUT_OF_MEMORY;
    }
    CmResult rv = pThread->Init(aReactor);
    if (rv != CM_OK) {
        // A failed Init has not taken the reactor, so both objects are deleted separately.
        delete aReactor;
        delete pThread;
        return rv;
    }
    rv = pThread->Create(aType, TF_JOINABLE);
    if (rv != CM_OK) {
        // From here the thread owns the reactor and its destructor deletes it; deleting it here as
        // well would free it twice.
        pThread->Destory(rv);
        return rv;
    }
    aThread = pThread;
    return CM_OK;
}

ICmReactor* CCmThreadManager::CreateNetworkReactor()
{
    return new (std::nothrow) CCmReactorSelect();
}

CmResult CCmThreadManager::RegisterThread(ACmThread* aThread)
{
    CM_ASSERTE_RETURN(aThread, CM_ERROR_INVALID_ARG);
    CCmMutexGuardT<CCmMutexThread> guard(*m_Mutex);
    for (ACmThread* pThread : m_Threads) {
        // A type may appear once, since GetThread returns the first match. A second TT_NETWORK
        // thread, for example, gets CM_ERROR_FOUND, and its Create then stops it.
        if (pThread == aThread || pThread->GetThreadType() == aThread->GetThreadType()) {
            CM_WARNING_TRACE_THIS("CCmThreadManager::RegisterThread, have registered. aThread="
                                  << static_cast<const void*>(aThread)
                                  << " tid=" << static_cast<unsigned long>(aThread->GetThreadId())
                                  << " type=" << aThread->GetThreadType());
            CM_ASSERTE(FALSE);
            return CM_ERROR_FOUND;
        }
    }
    m_Threads.push_back(aThread);
    return CM_OK;
}

CmResult CCmThreadManager::UnregisterThread(ACmThread* aThread)
{
    CM_ASSERTE_RETURN(aThread, CM_ERROR_INVALID_ARG);
    CCmMutexGuardT<CCmMutexThread> guard(*m_Mutex);
    for (auto it = m_Threads.begin(); it != m_Threads.end(); ++it) {
        // The type alone is enough to match, so call this only for a registered object; ACmThread
        // keeps to that with m_bRegistered. Otherwise another object's entry of the same type
        // would be removed.
        if (*it == aThread || (*it)->GetThreadType() == aThread->GetThreadType()) {
            m_Threads.erase(it);
            return CM_OK;
        }
    }
    return CM_ERROR_NOT_FOUND;
}

// Gives the loops below a snapshot, so they call Stop and Join without holding m_Mutex. A thread
// that needs the list while ending could otherwise never finish, and the join would wait forever.
std::vector<ACmThread*> CCmThreadManager::CopyThreads()
{
    CCmMutexGuardT<CCmMutexThread> guard(*m_Mutex);
    return m_Threads;
}

// Also true when no main thread is registered, as after an InitMainThread that failed early, so
// the destructor can still go through its steps.
bool CCmThreadManager::CheckCalledOnMainThread()
{
    ACmThread* pMain = GetThread(TT_MAIN);
    if (pMain && !IsThreadEqual(pMain->GetThreadId(), GetThreadSelfId())) {
        CM_ASSERTE(IsThreadEqual(pMain->GetThreadId(), GetThreadSelfId()));
        return false;
    }
    return true;
}

CmResult CCmThreadManager::StopAllThreads(CCmTimeValue* aTimeout)
{
    CM_ASSERTE(!aTimeout);
    if (!CheckCalledOnMainThread())
        return CM_ERROR_FAILURE;

    for (ACmThread* pThread : CopyThreads()) {
        CM_INFO_TRACE_THIS("CCmThreadManager::StopAllThreads thread type = " << pThread->GetThreadType());
        // The main thread is the caller itself, and the TT_DNS thread is stopped earlier by the
        // hook in CleanupOnlyOne.
        if (pThread->GetThreadType() != TT_MAIN && pThread->GetThreadType() != TT_DNS)
            pThread->Stop(aTimeout);
    }
    return CM_OK;
}

CmResult CCmThreadManager::JoinAllThreads()
{
    if (!CheckCalledOnMainThread())
        return CM_ERROR_FAILURE;

    for (ACmThread* pThread : CopyThreads()) {
        // TT_DNS is not skipped here, unlike in StopAllThreads. Join refuses detached threads, so
        // those are not waited for.
        if (pThread->GetThreadType() != TT_MAIN)
            pThread->Join();
    }
    return CM_OK;
}

CmResult CCmThreadManager::GetSingletonMutex(CCmMutexThreadRecursive*& aMutex)
{
    // The manager keeps ownership; the pointer is good only as long as the manager lives.
    aMutex = m_SingletonMutex.get();
    return CM_OK;
}

CmResult CCmThreadManager::GetReferenceControlMutex(CCmMutexThread*& aMutex)
{
    aMutex = m_ReferenceControlMutexThread.get();
    return CM_OK;
}

void CCmThreadManager::SleepMs(DWORD aMsec)
{
    timespec tsRequest;
    // For 2500 ms this gives 2 s and 500000000 ns, which keeps tv_nsec below the one second that
    // nanosleep accepts.
    tsRequest.tv_sec = aMsec / 1000;
    tsRequest.tv_nsec = static_cast<long>(aMsec % 1000) * 1000000L;
    timespec tsRemain;
    while (nanosleep(&tsRequest, &tsRemain) != 0) {
        if (errno != EINTR) {
            CM_WARNING_TRACE("CCmThreadManager::SleepMs,nanosleep() failed! err=" << errno);
            return;
        }
        // A signal cut the sleep short, so only the remainder is slept and the total stays at
        // least aMsec.
        tsRequest = tsRemain;
    }
}

// Binds the object to the thread that constructs it; an object built on one thread and used on
// another has to be rebound with one of the Reset2 methods.
CCmEnsureSingleThread::CCmEnsureSingleThread() : m_ThreadIdOpen(CCmThreadManager::GetThreadSelfId()) {}

void CCmEnsureSingleThread::EnsureSingleThread() const
{
    CM_THREAD_ID tidCur = CCmThreadManager::GetThreadSelfId();
    CM_ASSERTE(CCmThreadManager::IsThreadEqual(m_ThreadIdOpen, tidCur));
}

void CCmEnsureSingleThread::Reset2CurrentThreadId()
{
    m_ThreadIdOpen = CCmThreadManager::GetThreadSelfId();
}

void CCmEnsureSingleThread::Reset2ThreadId(CM_THREAD_ID aTid)
{
    m_ThreadIdOpen = aTid;
}

void CCmStopFlag::SetStopFlag()
{
    m_Est.EnsureSingleThread();
    m_bStoppedFlag.store(TRUE, std::memory_order_release);
}

void CCmStopFlag::SetStartFlag()
{
    m_Est.EnsureSingleThread();
    // Starting is expected only from the stopped state, so two starts in a row trip the assertion.
    CM_ASSERTE(m_bStoppedFlag);
    m_bStoppedFlag.store(FALSE, std::memory_order_release);
}

BOOL CCmStopFlag::IsFlagStopped() const
{
    m_Est.EnsureSingleThread();
    return m_bStoppedFlag.load(std::memory_order_acquire);
}

CCmSignalStop::CCmSignalStop() : ICmEvent(0), m_pThread(nullptr) {}

CCmSignalStop CCmSignalStop::s_instance;

CCmSignalStop* CCmSignalStop::Instance()
{
    return &s_instance;
}

CmResult CCmSignalStop::Launch(int /*aSig*/)
{
    // m_pThread is set just before posting, so once a request has gone that far, further signals
    // do nothing.
    if (m_pThread)
        return CM_OK;
    CCmThreadManager* pManager = CCmThreadManager::HaveInstance() ? CCmThreadManager::Instance() : nullptr;
    ACmThread* pNetwork = pManager ? pManager->GetThread(CCmThreadManager::TT_NETWORK) : nullptr;
    if (!pNetwork)
        return CM_ERROR_FAILURE;
    // Only a call on the network thread posts the event. On another thread m_pThread stays null,
    // so a later call on the network thread can still do it.
    if (!CCmThreadManager::IsEqualCurrentThread(pNetwork->GetThreadId()))
        return CM_OK;

    m_pThread = pNetwork;
    ICmEventQueue* pQueue = pNetwork->GetEventQueue();
    if (!pQueue)
        return CM_ERROR_FAILURE;
    CmResult rv = pQueue->PostEvent(this, ICmEventQueue::EPRIORITY_NORMAL);
    printf("CCmSignalStop::Launch, PostEvent() rv=%d.\n", rv);
    return rv;
}

CmResult CCmSignalStop::OnEventFire()
{
    // The low 32 bits of the thread id.
    printf("CCmSignalStop::OnEventFire. tid=%d.\n", static_cast<int>(CCmThreadManager::GetThreadSelfId()));
    CCmThreadManager* pManager = CCmThreadManager::HaveInstance() ? CCmThreadManager::Instance() : nullptr;
    ACmThread* pMain = pManager ? pManager->GetThread(CCmThreadManager::TT_MAIN) : nullptr;
    if (!pMain)
        return CM_ERROR_NULL_POINTER;
    // Runs when the network thread's queue fires the event, outside the call to Launch, and passes
    // the request on to the main thread's own Stop.
    return pMain->Stop(nullptr);
}

// Left empty because the event is the static s_instance, which must not be deleted after it has
// fired.
void CCmSignalStop::OnDestorySelf() {}

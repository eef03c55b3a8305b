// Thread object with its start-up handshake and deletion protocol, the
// reactor (network) thread and the dummy thread.
#include "toolkit/CmThread.h"

#include <new>

#include "toolkit/CmConditionVariable.h"
#include "toolkit/CmReactorInterface.h"
#include "toolkit/CmTrace.h"

namespace {

// Runs POSIX threads behind objects that the thread manager can look up by type. Create starts
// ThreadProc, blocks until OnThreadInit has run on the new thread, then registers the object;
// ThreadProc goes on into OnThreadRun and raises the stop flag when that returns. The reactor
// thread opens, runs and closes its reactor on its own thread, or opens it inside Create when it
// adopts the main thread. The dummy starts nothing and forwards to another thread object.
const CM_THREAD_ID kNoHandle = static_cast<CM_THREAD_ID>(-1);

}  // namespace

ACmThread::ACmThread()
    : m_Tid(0),
      m_Handle(kNoHandle),
      m_Type(CCmThreadManager::TT_UNKNOWN),
      m_Flag(CCmThreadManager::TF_NONE),
      m_pEvent4Start(nullptr),
      m_bInitDone(false),
      m_bRegistered(FALSE),
      m_NeedDelete(0),
      m_bStopFlag(FALSE)
{
}

ACmThread::~ACmThread()
{
    if (m_bRegistered) {
        // Instance() would build a new manager if there were none, so HaveInstance() is asked
        // first.
        if (CCmThreadManager* pManager = CCmThreadManager::HaveInstance() ? CCmThreadManager::Instance() : nullptr)
            pManager->UnregisterThread(this);
        m_bRegistered = FALSE;
    }
    delete m_pEvent4Start;
}

CmResult ACmThread::Create(int aType, CCmThreadManager::TFlag aFlag)
{
    CM_INFO_TRACE_THIS("ACmThread::Create, aType=" << aType << " aFlag=" << static_cast<int>(aFlag));
    // m_Type doubles as the mark of a used object: it is set before the thread starts, so a Create
    // that fails later cannot be repeated on the same object.
    CM_ASSERTE_RETURN(m_Type == CCmThreadManager::TT_UNKNOWN, CM_ERROR_ALREADY_INITIALIZED);
    CM_ASSERTE_RETURN(aType != CCmThreadManager::TT_UNKNOWN, CM_ERROR_INVALID_ARG);

    m_Type = aType;
    m_Flag = aFlag == CCmThreadManager::TF_NONE ? CCmThreadManager::TF_JOINABLE : aFlag;

    // Adopting the caller records only its id. m_Handle stays kNoHandle, which Join and Terminate
    // read as nothing to join or cancel.
    if (m_Type == CCmThreadManager::TT_MAIN) {
        m_Tid.store(CCmThreadManager::GetThreadSelfId(), std::memory_order_release);
    } else {
        CM_ASSERTE(!m_pEvent4Start);
        delete m_pEvent4Start;
        // The event must exist before pthread_create, because ThreadProc may signal it before that
        // call has even returned.
        m_pEvent4Start = new (std::nothrow) CCmEventThread(FALSE, FALSE);
        if (!m_pEvent4Start)
            return CM_ERROR_OUT_OF_MEMORY;

        pthread_attr_t attr;
        int nErr = pthread_attr_init(&attr);
        if (nErr != 0) {
            CM_ERROR_TRACE_THIS("ACmThread::Create, pthread_attr_init() failed! err=" << nErr);
            return CM_ERROR_UNEXPECTED;
        }
        int nDetach = PTHREAD_CREATE_JOINABLE;
        if (!(m_Flag & CCmThreadManager::TF_JOINABLE) && (m_Flag & CCmThreadManager::TF_DETACHED))
            nDetach = PTHREAD_CREATE_DETACHED;
        nErr = pthread_attr_setdetachstate(&attr, nDetach);
        if (nErr != 0) {
            CM_ERROR_TRACE_THIS("ACmThread::Create, pthread_attr_setdetachstate() failed! err=" << nErr);
            pthread_attr_destroy(&attr);
            return CM_ERROR_UNEXPECTED;
        }
        pthread_t tid;
        nErr = pthread_create(&tid, &attr, ThreadProc, this);
        pthread_attr_destroy(&attr);
        if (nErr != 0) {
            CM_ERROR_TRACE_THIS("ACmThread::Create, pthread_create() failed! err=" << nErr);
            return CM_ERROR_UNEXPECTED;
        }
        // The creator writes these, so OnThreadInit on the new thread may run while GetThreadId()
        // still gives 0.
        m_Tid.store(tid, std::memory_order_release);
        m_Handle = tid;

        // The event itself is freed with the object: the new thread may
        // still be inside Signal() when the flag is seen.
        while (!m_bInitDone.load(std::memory_order_acquire))
            m_pEvent4Start->Wait();
    }

    CCmThreadManager* pManager = CCmThreadManager::Instance();
    CmResult rv = pManager ? pManager->RegisterThread(this) : CM_ERROR_FAILURE;
    if (rv == CM_OK) {
        m_bRegistered = TRUE;
        return CM_OK;
    }
    // A started thread is already running when registration fails, for instance because its type
    // is taken, so it is asked to stop and, if joinable, waited for before the caller destroys the
    // object.
    Stop(nullptr);
    Join();
    return rv;
}

// The base class knows no way to wake its OnThreadRun, so a subclass has to override this.
CmResult ACmThread::Stop(CCmTimeValue* /*aTimeout*/)
{
    CM_ASSERTE(!"ACmThread::Stop");
    return CM_ERROR_NOT_IMPLEMENTED;
}

void ACmThread::OnThreadInit() {}

ICmReactor* ACmThread::GetReactor()
{
    return nullptr;
}

ICmEventQueue* ACmThread::GetEventQueue()
{
    return nullptr;
}

ICmTimerQueue* ACmThread::GetTimerQueue()
{
    return nullptr;
}

// Raising the flag interrupts nothing; a run loop has to poll it. ThreadProc raises it too, so a
// set flag can also mean that the run is over.
void ACmThread::SetStop()
{
    m_bStopFlag.store(TRUE, std::memory_order_release);
}

BOOL ACmThread::GetStopFlag()
{
    return m_bStopFlag.load(std::memory_order_acquire);
}

// Id 0 means never started or already joined, and both count as success. A thread cannot wait for
// its own end, so a call from the thread itself fails.
CmResult ACmThread::Join()
{
    const CM_THREAD_ID tid = GetThreadId();
    if (tid == 0)
        return CM_OK;
    if (CCmThreadManager::IsEqualCurrentThread(tid))
        return CM_ERROR_FAILURE;
    // A detached thread, or the adopted main thread, cannot be joined.
    if (m_Handle == kNoHandle || !(m_Flag & CCmThreadManager::TF_JOINABLE))
        return CM_ERROR_FAILURE;

    const int nErr = pthread_join(m_Handle, nullptr);
    if (nErr != 0) {
        CM_ERROR_TRACE_THIS("ACmThread::Join, pthread_join() failed! err=" << nErr);
        return CM_ERROR_FAILURE;
    }
    // Clearing the id makes a second Join return CM_OK above instead of passing a finished thread
    // to pthread_join again.
    m_Tid.store(0, std::memory_order_release);
    return CM_OK;
}

// A joinable object is deleted on the spot, so its thread must have been joined before; otherwise
// ThreadProc would go on using freed memory.
CmResult ACmThread::Destory(CmResult aReason)
{
    CM_INFO_TRACE_THIS("ACmThread::Destory, aReason=" << aReason);
    CCmThreadManager* pManager = CCmThreadManager::HaveInstance() ? CCmThreadManager::Instance() : nullptr;
    CM_ASSERTE_RETURN(pManager, CM_ERROR_FAILURE);

    if (m_bRegistered) {
        pManager->UnregisterThread(this);
        // Keeps the destructor from unregistering a second time.
        m_bRegistered = FALSE;
    }
    // A detached thread that never started has no end of its own to wait for.
    if (m_Flag & CCmThreadManager::TF_JOINABLE || m_Flag == CCmThreadManager::TF_NONE || m_Handle == kNoHandle)
        delete this;
    else
        ReleaseDetached();
    return CM_OK;
}

CmResult ACmThread::Terminate()
{
    // Cancelling is only a request, and a cancelled thread does not come back to the SetStop() in
    // ThreadProc, so the flag is raised here.
    if (m_Handle != kNoHandle)
        pthread_cancel(m_Handle);
    SetStop();
    return CM_OK;
}

void ACmThread::ReleaseDetached()
{
    // The two releases are Destory and the end of ThreadProc, in either order. If Destory comes
    // first the count goes to 1 and the object lives on; the end of the run makes it 2 and deletes
    // it. Callers must not touch the object afterwards.
    if (++m_NeedDelete == 2)
        delete this;
}

void* ACmThread::ThreadProc(void* aPara)
{
    ACmThread* pThread = static_cast<ACmThread*>(aPara);
    CM_ASSERTE_RETURN(pThread, nullptr);

    pThread->OnThreadInit();
    if (pThread->m_Type != CCmThreadManager::TT_MAIN) {
        if (pThread->m_pEvent4Start) {
            // The flag goes up before the signal so that the woken creator finds it set; release
            // and acquire also make what OnThreadInit wrote visible to the creator.
            pThread->m_bInitDone.store(true, std::memory_order_release);
            pThread->m_pEvent4Start->Signal();
        } else {
            CM_ASSERTE(pThread->m_pEvent4Start);
        }
    }

    pThread->OnThreadRun();
    pThread->SetStop();

    // This must stay the last use of the object, since the release may delete it.
    if (!(pThread->m_Flag & CCmThreadManager::TF_JOINABLE))
        pThread->ReleaseDetached();
    return nullptr;
}

CCmThreadReactor::CCmThreadReactor() : m_pReactor(nullptr) {}

CCmThreadReactor::~CCmThreadReactor()
{
    delete m_pReactor;
}

CmResult CCmThreadReactor::Init(ICmReactor* aReactor)
{
    CM_ASSERTE_RETURN(!m_pReactor, CM_ERROR_ALREADY_INITIALIZED);
    CM_ASSERTE_RETURN(aReactor, CM_ERROR_INVALID_ARG);
    // The thread owns the reactor from here on. When Init fails the reactor stays with the caller,
    // which has to delete it.
    m_pReactor = aReactor;
    return CM_OK;
}

CmResult CCmThreadReactor::Create(int aType, CCmThreadManager::TFlag aFlag)
{
    CmResult rv = ACmThread::Create(aType, aFlag);
    // The base Create does not run OnThreadInit for the adopted main thread, so the reactor is
    // opened here, on the calling thread.
    if (rv == CM_OK && m_Type == CCmThreadManager::TT_MAIN) {
        rv = m_pReactor->Open();
        if (rv != CM_OK)
            CM_ERROR_TRACE_THIS("CCmThreadReactor::Create, m_pReactor->Open() failed! rv=" << rv);
    }
    return rv;
}

CmResult CCmThreadReactor::Stop(CCmTimeValue* /*aTimeout*/)
{
    CM_ASSERTE_RETURN(m_pReactor, CM_ERROR_NOT_INITIALIZED);
    // OnThreadRun leaves RunEventLoop once the loop stops; Join is what waits for that.
    return m_pReactor->StopEventLoop();
}

void CCmThreadReactor::OnThreadInit()
{
    CM_ASSERTE_RETURN_VOID(m_pReactor);
    if (m_Type != CCmThreadManager::TT_MAIN) {
        CmResult rv = m_pReactor->Open();
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CCmThreadReactor::OnThreadInit, m_pReactor->Open() failed! rv=" << rv);
            CM_ASSERTE(FALSE);
        }
    }
}

void CCmThreadReactor::OnThreadRun()
{
    CM_ASSERTE_RETURN_VOID(m_pReactor);
    CM_INFO_TRACE_THIS("CCmThreadReactor::OnThreadRun, Begin. m_pReactor = " << static_cast<const void*>(m_pReactor));
    m_pReactor->RunEventLoop();
    // Closing here keeps it on the loop's own thread and completes it before a Join returns.
    m_pReactor->Close();
    CM_INFO_TRACE_THIS("CCmThreadReactor::OnThreadRun, End.");
}

ICmReactor* CCmThreadReactor::GetReactor()
{
    return m_pReactor;
}

ICmEventQueue* CCmThreadReactor::GetEventQueue()
{
    return m_pReactor;
}

ICmTimerQueue* CCmThreadReactor::GetTimerQueue()
{
    return m_pReactor;
}

CCmThreadDummy::CCmThreadDummy() : m_pActualThread(nullptr) {}

CCmThreadDummy::~CCmThreadDummy() = default;

// The id and handle are copied once, so aThread must have been created before. It is borrowed and
// must outlive the dummy. m_Flag stays TF_NONE, so Join refuses the dummy and leaves joining to
// the real object, while Destory deletes the dummy at once.
CmResult CCmThreadDummy::Init(ACmThread* aThread, int aType)
{
    CM_ASSERTE_RETURN(!m_pActualThread, CM_ERROR_ALREADY_INITIALIZED);
    CM_ASSERTE_RETURN(aThread, CM_ERROR_INVALID_ARG);
    CM_ASSERTE(aThread->GetThreadType() != aType);

    m_Tid.store(aThread->GetThreadId(), std::memory_order_release);
    m_Handle = aThread->GetThreadHandle();
    m_Type = aType;
    m_pActualThread = aThread;

    CCmThreadManager* pManager = CCmThreadManager::Instance();
    CmResult rv = pManager ? pManager->RegisterThread(this) : CM_ERROR_FAILURE;
    if (rv == CM_OK)
        m_bRegistered = TRUE;
    return rv;
}

CmResult CCmThreadDummy::Create(int /*aType*/, CCmThreadManager::TFlag /*aFlag*/)
{
    CM_ASSERTE(!"CCmThreadDummy::Create");
    return CM_ERROR_NOT_IMPLEMENTED;
}

// Stops the real thread, so StopAllThreads can reach one thread twice, once through each
// registered object.
CmResult CCmThreadDummy::Stop(CCmTimeValue* aTimeout)
{
    return m_pActualThread ? m_pActualThread->Stop(aTimeout) : CM_ERROR_NOT_INITIALIZED;
}

void CCmThreadDummy::OnThreadRun()
{
    CM_ASSERTE(!"CCmThreadDummy::OnThreadRun");
}

ICmReactor* CCmThreadDummy::GetReactor()
{
    return m_pActualThread ? m_pActualThread->GetReactor() : nullptr;
}

ICmEventQueue* CCmThreadDummy::GetEventQueue()
{
    return m_pActualThread ? m_pActualThread->GetEventQueue() : nullptr;
}

ICmTimerQueue* CCmThreadDummy::GetTimerQueue()
{
    return m_pActualThread ? m_pActualThread->GetTimerQueue() : nullptr;
}

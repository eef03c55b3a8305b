// The object a streaming-session host holds: towards the host the session's
// interface, towards the session its sink. Split (the session on another
// thread), calls are copied into events that run in order on the session's
// thread (LeaveSession and Destroy wait for theirs) and notices are copied
// into events that reach the host inside the heartbeat of the main thread.
// Audio data is the exception: the host's OnDataIndication runs directly on
// the session's thread, with the session's buffer.
#pragma once

#include <atomic>

#include "session/streaming/StreamingSessionInterface.h"
#include "toolkit/CmMutex.h"

class ACmThread;
class ICmEvent;

class CABSessionThreadProxy : public IStreamingSessionInterface, public IStreamingSessionSink
{
public:
    // Built on the main thread (the thread whose heartbeat delivers the
    // notices); aOwnerThread is where the session lives.
    CABSessionThreadProxy(ACmThread* aOwnerThread, IStreamingSessionInterface* aSession,
                          IStreamingSessionSink* aSink);
    ~CABSessionThreadProxy() override;

    DWORD AddReference() override { return IStreamingSessionInterface::AddReference(); }
    DWORD ReleaseReference() override { return IStreamingSessionInterface::ReleaseReference(); }

    // The host's side, on the main thread. Split, the result is the post's,
    // except where the arguments alone decide the session's answer (a missing
    // ticket, an unsupported mode, an unknown option), which is returned.
    int Initialize(LPBYTE lpFileName, DWORD dwFileNamelen, LPBYTE lpRandomNum, DWORD dwRandomNumLen,
                   DWORD dwMeetingKey, DWORD dwSiteID, DWORD dwConfID, LPBYTE lpLocationID, DWORD dwLocationLen,
                   BYTE bEncryption) override;
    int JoinSession(char* pszAppSvrIP, int iPort) override;
    // After it, notices other than the leave notice and data are refused
    // until the next Initialize.
    int LeaveSession() override;
    // The value is copied: the caller may reuse it at once.
    CmResult SetOpt(DWORD dwOptType, void* lpValue) override;
    CmResult GetOpt(DWORD dwOptType, void*& lpValue) override;
    int StreamingEvent(int iEventType, void* pParam) override;
    // Waits until the session has gone on its own thread; no call of the
    // host's sink starts after it returns. Not to be called from inside a
    // sink call.
    int Destroy() override;
    int RequireServerData(BOOL aNeed) override;
    int RebuildDataTpt() override;
    CmResult GetTicketVersion(LPBYTE strTicket, DWORD dwInLength, BYTE& version) override;

    // The session's side, on the session's thread.
    int OnJoinSession(int iResultCode) override;
    int OnLeaveSession(int iReason) override;
    int OnSessionStatus(int iStatus) override;
    int OnDataIndication(LPBYTE lpData, DWORD dwLength) override;
    int OnConnectionIndication(int iConnectionType) override;
    int OnStreamingEventNotify(int iEventType, void* EventVal) override;
    void OnDataPathSwitched(BYTE btOrientated) override;

    // The bytes that make up an option's value: texts (0 and 1) with their
    // NUL, 32-bit values (2 to 6) 4; CM_ERROR_FAILURE for another type.
    static CmResult GetOptLen(DWORD dwOptType, const void* lpValue, DWORD& dwLen);

    // The main-thread halves of the notices.
    int OnJoinSession_M(int iResultCode);
    int OnLeaveSession_M(int iReason);
    int OnSessionStatus_M(int iStatus);
    int OnConnectionIndication_M(int iConnectionType);
    void OnStreamingEventNotify_m(int iEventType, void* EventVal);

private:
    bool IsSplit() const;
    // Posts a call to the session's thread, or sends it (bSend) and waits.
    CmResult PostToOwner(ICmEvent* aEvent, bool bSend);
    // Posts a notice to the main thread.
    CmResult PostToMain(ICmEvent* aEvent);
    // The host's sink for a notice on one thread; null after Destroy.
    IStreamingSessionSink* DirectSink() const;
    // True, with the half's result, when a main-thread half may not call
    // the host's sink: after Destroy, or without a sink.
    bool SinkRefused(const char* pszName, int& nResult) const;
    void CheckMainThread();

    // Main thread only.
    CCmComAutoPtr<IStreamingSessionInterface> m_pABSession;
    IStreamingSessionSink* const m_pABSessionSink;
    ACmThread* const m_pOwnerThread;
    ACmThread* m_pMainThread;
    // Written on the main thread, read on both.
    std::atomic<BOOL> m_bLeaveTag;
    std::atomic<BOOL> m_bDestroyed;
    // Held across each direct data call of the host's sink; Destroy takes it
    // once after setting its marks, so no such call is still running when
    // Destroy returns. Recursive, so that a host that destroys from inside
    // its data handler does not hang.
    CCmMutexThreadRecursive m_DataLock;
};

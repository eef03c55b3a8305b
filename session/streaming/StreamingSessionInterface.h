// The streaming session as a host of libmedialink sees it: the session's
// interface, the host's sink and the two exported factories. Slot orders of
// both interfaces are part of the contract.
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"

typedef BYTE* LPBYTE;

// Slots: destructor pair, the four reference-count operations, then the
// session operations in this order.
class IStreamingSessionInterface : public CCmReferenceControlT<CCmMutexThread>
{
public:
    // bEncryption 0: the SSM request goes over plain HTTP; 2: over HTTPS;
    // any other mode is refused (the ticket is stored all the same).
    virtual int Initialize(LPBYTE lpFileName, DWORD dwFileNamelen, LPBYTE lpRandomNum, DWORD dwRandomNumLen,
                           DWORD dwMeetingKey, DWORD dwSiteID, DWORD dwConfID, LPBYTE lpLocationID,
                           DWORD dwLocationLen, BYTE bEncryption) = 0;
    // pszAppSvrIP is the SSM host, without a URL scheme.
    virtual int JoinSession(char* pszAppSvrIP, int iPort) = 0;
    virtual int LeaveSession() = 0;
    // Options: 0 GLW location id (text), 1 proxy SSL gateway (text), 2 media
    // type, 3 required version, 4 client version, 5 feature bits, 6 user id
    // (each a 32-bit value).
    virtual CmResult SetOpt(DWORD dwOptType, void* lpValue) = 0;
    virtual CmResult GetOpt(DWORD dwOptType, void*& lpValue) = 0;
    virtual int StreamingEvent(int iEventType, void* pParam) = 0;
    virtual int Destroy() = 0;
    virtual int RequireServerData(BOOL aNeed) = 0;
    virtual int RebuildDataTpt() = 0;
    virtual CmResult GetTicketVersion(LPBYTE strTicket, DWORD dwInLength, BYTE& version) = 0;
};

// Implemented by the host. Every notice but OnDataIndication reaches it on
// its own (main) thread inside the heartbeat; OnDataIndication is called on
// the session's thread with the session's buffer, which the host consumes
// before returning.
class IStreamingSessionSink
{
public:
    virtual int OnJoinSession(int iResultCode) = 0;
    virtual int OnLeaveSession(int iReason) = 0;
    virtual int OnSessionStatus(int iStatus) = 0;
    virtual int OnDataIndication(LPBYTE lpData, DWORD dwLength) = 0;
    virtual int OnConnectionIndication(int iConnectionType) = 0;
    // Event 1 full and 2 interim jitter report, EventVal a CJitterStatusInfo*
    // valid during the call.
    virtual int OnStreamingEventNotify(int /*iEventType*/, void* /*EventVal*/) { return 0; }
    virtual void OnDataPathSwitched(BYTE /*btOrientated*/) {}

    virtual ~IStreamingSessionSink() {}
};

extern "C" {
// Fills pInstance (which must be empty: else 10008) with one reference to
// the session's thread proxy. Split: the session runs on the shared task
// thread of type 2001; otherwise on the calling thread. Call it on the
// toolkit's main thread. 10005 for a null sink or no calling thread.
CM_OS_EXPORT int MMCreateStreamingSessionInstance(IStreamingSessionSink* pSink,
                                                  const CCmComAutoPtr<IStreamingSessionInterface>& pInstance,
                                                  BOOL bSplited);
// The same with a plain pointer, set only on success; the object lives on
// through its own references until Destroy.
CM_OS_EXPORT int CreateStreamingSessionInstance(IStreamingSessionSink* pSink,
                                                const IStreamingSessionInterface*& pInstance, BOOL bSplited);
}

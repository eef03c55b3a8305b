// The transport over one connected, non-blocking TCP socket. It neither
// copies nor queues: a send writes what the kernel takes in one writev and
// leaves the rest in the caller's chain; a receive hands the sink a block
// laid over one process-wide buffer.
#pragma once

#include "session/transport/CmTransportBase.h"
#include "toolkit/CmSocket.h"
#include "toolkit/CmString.h"

class ACmThread;

class CCmTransportTcp : public CCmTransportBase
{
public:
    explicit CCmTransportTcp(ICmReactor* pReactor);
    ~CCmTransportTcp() override;

    CM_HANDLE GetHandle() const override;
    // Reads one buffer and hands it to the sink: 0 when it was full (more
    // may wait), -2 when the socket is drained, -1 on an error or the peer's
    // close.
    int OnInput(CM_HANDLE aFd = CM_INVALID_HANDLE) override;
    int OnOutput(CM_HANDLE aFd = CM_INVALID_HANDLE) override;

    CmResult Open_t() override;
    CmResult Close_t(CmResult aReason) override;
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    CmResult SetOption(DWORD aCommand, void* aArg) override;
    CmResult GetOption(DWORD aCommand, void* aArg) override;

    // The socket itself: connectors open and connect it, proxy connectors
    // move a descriptor in.
    CCmSocketTcp& GetPeer() { return m_SocketTcp; }

    // Byte count (> 0), -1 on an error or the peer's close, -2 would block.
    // Comes back through a receive event while the socket holds more.
    int Recv_i(char* aBuf, DWORD aLen);
    // One read, nothing posted: as Recv_i.
    int RecvOnce_i(char* aBuf, DWORD aLen);
    // Bytes taken (0 also when the socket would block), -1 on an error.
    int Send_i(const char* aBuf, DWORD aLen);

    // Bytes that came off the socket before this transport owned it (after
    // a proxy's answer, in the same read); they reach the sink first, right
    // after the open.
    virtual void PutBack(const char* aData, DWORD aLen);
    // Takes the socket out of this transport: no longer registered with
    // the reactor, not closed, the put-back bytes handed along. Returns the
    // descriptor (CM_INVALID_HANDLE when there was none).
    CM_HANDLE DetachHandle(CCmString& aPutBack);

    // The process-wide buffers, used on the network thread only.
    static constexpr DWORD kIovMax = 1024;
    static constexpr DWORD kRecvBufferSize = 16384;

protected:
    // Posts a receive event when put-back bytes wait for an open sink.
    void PostPutBack_i();
    // A send left data over: OnSend follows once the socket is writable,
    // after the open when the send came before it.
    void OweOnSend_i();

    CCmSocketTcp m_SocketTcp;
    CCmString m_strPutBack;
    BOOL m_bNeedOnSend;
    ACmThread* m_pThread;
};

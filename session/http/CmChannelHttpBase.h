// The half of an HTTP channel that faces the transport underneath: the two
// message heads, the connected transport and the user's sink, the bytes the
// transport could not take yet, and the transport's events turned into the
// channel's. The concrete channel parses responses and closes itself.
#pragma once

#include "session/http/CmHttpHead.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmReferenceControl.h"

class ACmThread;
class CCmMessageBlock;

class CCmChannelHttpBase : public ICmTransportSink
{
public:
    // aTransport: the channel this base belongs to, handed to the user's
    // sink with every event.
    explicit CCmChannelHttpBase(ICmTransport* aTransport);
    ~CCmChannelHttpBase() override;

    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) override;

    // Consumes the response from aData and tells the sink of its body. 0:
    // what remains of aData goes to the sink raw; CM_ERROR_PARTIAL_DATA: the
    // response is incomplete or a new exchange began; anything else ends
    // the channel with that reason.
    virtual CmResult ParserHttpProtocol_t(CCmMessageBlock& aData) = 0;
    // Disconnects and releases the transport, forgets the sink.
    virtual CmResult Close_t(CmResult aReason);

    // 0 for accepted data (what the transport could not take yet waits);
    // CM_ERROR_NOT_INITIALIZED without transport; CM_ERROR_PARTIAL_DATA when
    // more than the limit waits already; the transport's own failure when it
    // refused the data outright.
    CmResult SendData_i(CCmMessageBlock& aData);
    CmResult SetContentLength_i(CCmHttpHeaderArray& aHead, CCmMessageBlock* aData);
    CmResult SetOption_i(DWORD aCommand, void* aArg);
    CmResult GetOption_i(DWORD aCommand, void* aArg);

    CCmChannelHttpBase(const CCmChannelHttpBase&) = delete;
    CCmChannelHttpBase& operator=(const CCmChannelHttpBase&) = delete;

protected:
    CCmHttpRequestHead m_RequestHeader;
    CCmHttpResponseHead m_ResponseHeader;
    ICmTransport* m_pTransportId;
    ICmTransportSink* m_pSink;
    CCmComAutoPtr<ICmTransport> m_pTransport;
    BOOL m_bIsFirstSend;
    CCmMessageBlock* m_pMbSendBuf;
    DWORD m_dwSendBufMaxLen;
    BOOL m_bHeadNoContentLength;
    ACmThread* m_pThreadUser;
    BOOL m_bAppendForEach;
};

// The receiving half of an HTTP client channel: assembles the head from the
// received blocks, finds how the body is delimited (chunked coding,
// Content-Length or the end of the connection), collects the body and hands
// it to the channel's sink.
#pragma once

#include <memory>

#include "session/http/CmHttpChunkedDecoder.h"
#include "session/http/CmHttpHead.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"

template <class HeadType>
class CCmHttpParserT
{
public:
    explicit CCmHttpParserT(HeadType& aHeader);
    ~CCmHttpParserT();

    CCmHttpParserT(const CCmHttpParserT&) = delete;
    CCmHttpParserT& operator=(const CCmHttpParserT&) = delete;

    // Ready for the next response; skip mode stays as it is.
    void Clear();

    // Takes the next received chain and consumes what belongs to the
    // response; bytes after its end stay readable. CM_OK when the response
    // is complete (in skip mode also when a piece of a chunked body is
    // ready), CM_ERROR_PARTIAL_DATA when more is needed, CM_ERROR_FAILURE for
    // a malformed or oversized head, Content-Length or chunked body,
    // CM_ERROR_NETWORK_ANSWER_TOO_LARGE for a body (announced or received)
    // beyond the bound (SetMaxBodyLength), CM_ERROR_OUT_OF_MEMORY without a
    // decoder.
    CmResult Analyse(CCmMessageBlock& aData);
    // Hands the body collected so far to aSink as one block, which is valid
    // only during the call.
    void OnReceiveAfterAnalyse(ICmTransportSink* aSink, ICmTransport* aTrptId);
    BOOL IsFinished() const { return m_bFinished; }
    // The body of a response that runs until the connection closes.
    BOOL GetNoContextLengthData(CCmString& aData);

    // The largest body collected in memory (CM_HTTP_MAX_BODY unless set);
    // kept across Clear.
    void SetMaxBodyLength(DWORD aMax) { m_dwMaxBody = aMax; }

    // The body goes whole to the owner's sink (not in skip mode, or a 401
    // or 407 answer).
    BOOL CollectsBody() const;

    CmResult ParseHead(CCmMessageBlock& aData);
    CmResult HandleContent(CCmMessageBlock& aData);

    // Skip mode, set by the owner: a response other than 401 and 407 whose
    // body is not chunked is complete with its head, and its body stays in
    // the blocks; a chunked body is handed out piece by piece.
    BOOL m_bSkipContentLength;
    // Set by the owner while the request is a CONNECT: a 2xx answer to it
    // has no body, whatever its head announces.
    BOOL m_bAnswersConnect;

private:
    // Decides how the body ends, once per response.
    CmResult StartContent();
    // An informational (1xx) head that another head follows.
    BOOL IsInterim() const;
    // A success answer to CONNECT: what follows its head is the tunnel's.
    BOOL OpensTunnel() const;

    HeadType& m_Header;
    CCmString m_strLineBuf;
    std::unique_ptr<CCmHttpChunkedDecoder> m_pChunkedDecoder;
    BOOL m_bStartFired;
    BOOL m_bFinished;
    CCmString m_strAllContent;
    DWORD m_dwContentLength;
    DWORD m_dwContentRead;
    DWORD m_dwHeadBytes;
    DWORD m_dwMaxBody;
};

extern template class CCmHttpParserT<CCmHttpResponseHead>;

// The response parser, built for the response head.
#include "session/http/CmHttpParser.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "toolkit/CmTrace.h"

namespace {

// Whether a Transfer-Encoding value ends in the chunked coding, which alone
// frames the body (the codings before it apply to the content).
bool EndsChunked(const CCmString& aCodings)
{
    const size_t comma = aCodings.rfind(',');
    CCmString strLast = comma == CCmString::npos ? aCodings : CCmString(aCodings.substr(comma + 1));
    const size_t semicolon = strLast.find(';');
    if (semicolon != CCmString::npos)
        strLast.resize(semicolon);
    const size_t first = strLast.find_first_not_of(" \t");
    if (first == CCmString::npos)
        return false;
    strLast = strLast.substr(first, strLast.find_last_not_of(" \t") - first + 1);
    return strcasecmp(strLast.c_str(), "chunked") == 0;
}

}  // namespace

template <class HeadType>
CCmHttpParserT<HeadType>::CCmHttpParserT(HeadType& aHeader)
    : m_bSkipContentLength(FALSE), m_bAnswersConnect(FALSE), m_Header(aHeader), m_bStartFired(FALSE),
      m_bFinished(FALSE), m_dwContentLength(0), m_dwContentRead(0), m_dwHeadBytes(0), m_dwMaxBody(CM_HTTP_MAX_BODY)
{
    Clear();
}

template <class HeadType>
CCmHttpParserT<HeadType>::~CCmHttpParserT() = default;

template <class HeadType>
void CCmHttpParserT<HeadType>::Clear()
{
    m_Header.Clear();
    m_strLineBuf.clear();
    m_strAllContent.clear();
    m_bStartFired = FALSE;
    m_dwContentLength = 0;
    m_dwContentRead = 0;
    m_dwHeadBytes = 0;
    m_bFinished = FALSE;
    m_pChunkedDecoder.reset();
}

template <class HeadType>
CmResult CCmHttpParserT<HeadType>::Analyse(CCmMessageBlock& aData)
{
    if (m_bFinished) {
        CM_ASSERTE(!m_bFinished);
        return CM_OK;
    }
    CmResult rv = CM_ERROR_PARTIAL_DATA;
    if (!m_Header.HaveAllHeaders()) {
        rv = ParseHead(aData);
        if (rv != CM_OK) {
            // What was received stays out of the trace: it may be a body.
            CM_ERROR_TRACE_THIS("CCmHttpParserT::Analyse parseHead failed, rv = "
                                << rv << " len = " << aData.GetChainedLength());
            return rv;
        }
        rv = CM_ERROR_PARTIAL_DATA;
    }
    if (m_Header.HaveAllHeaders()) {
        rv = HandleContent(aData);
        if (rv == CM_ERROR_PARTIAL_DATA)
            CM_INFO_TRACE_THIS("CCmHttpParserT::Analyse part of content handle, rv = "
                               << rv << " len = " << aData.GetChainedLength());
        else if (rv != CM_OK)
            CM_ERROR_TRACE_THIS("CCmHttpParserT::Analyse HandleContent failed, rv = "
                                << rv << " len = " << aData.GetChainedLength());
    }
    return rv;
}

template <class HeadType>
CmResult CCmHttpParserT<HeadType>::ParseHead(CCmMessageBlock& aData)
{
    CM_ASSERTE(!m_Header.HaveAllHeaders());
    // Only complete lines are consumed: a line cut by the end of the chain
    // waits in m_strLineBuf and stays readable.
    DWORD dwTaken = 0;
    DWORD dwConsumed = 0;
    BOOL bStop = FALSE;
    for (CCmMessageBlock* pMb = &aData; pMb && !bStop; pMb = pMb->GetNext()) {
        const char* p = pMb->GetTopLevelReadPtr();
        const char* const pEnd = p + pMb->GetTopLevelLength();
        while (p < pEnd) {
            const char* pLf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(pEnd - p)));
            // A head complete before the call takes no partial line.
            if (!pLf && m_Header.HaveAllHeaders()) {
                bStop = TRUE;
                break;
            }
            const char* pStop = pLf ? pLf : pEnd;
            const DWORD dwLen = static_cast<DWORD>(pStop - p);
            // One byte more for the CR before the LF.
            if (m_strLineBuf.size() + dwLen > CM_HTTP_MAX_LINE + 1) {
                CM_ERROR_TRACE_THIS("CCmHttpParserT::ParseHead, a head line longer than " << CM_HTTP_MAX_LINE
                                                                                         << " bytes");
                return CM_ERROR_FAILURE;
            }
            m_dwHeadBytes += dwLen + (pLf ? 1 : 0);
            if (m_dwHeadBytes > CM_HTTP_MAX_HEAD) {
                CM_ERROR_TRACE_THIS("CCmHttpParserT::ParseHead, a head longer than " << CM_HTTP_MAX_HEAD
                                                                                    << " bytes");
                return CM_ERROR_FAILURE;
            }
            m_strLineBuf.append(p, dwLen);
            dwTaken += dwLen;
            if (!pLf)
                break;
            ++dwTaken;
            p = pLf + 1;
            if (!m_strLineBuf.empty() && m_strLineBuf.back() == '\r')
                m_strLineBuf.pop_back();
            if (!m_Header.ParseLine(m_strLineBuf))
                return CM_ERROR_FAILURE;
            m_strLineBuf.clear();
            dwConsumed = dwTaken;
            if (m_Header.HaveAllHeaders() && IsInterim()) {
                // "100 Continue", "103 Early Hints" and the like come before
                // the answer: the head that follows is the one to read.
                CM_INFO_TRACE_THIS("CCmHttpParserT::ParseHead, interim answer " << m_Header.GetStatus()
                                                                               << " passed over");
                m_Header.Clear();
                m_dwHeadBytes = 0;
                continue;
            }
            if (m_Header.HaveAllHeaders()) {
                bStop = TRUE;
                break;
            }
        }
    }
    aData.AdvanceChainedReadPtr(dwConsumed);
    return CM_OK;
}

template <class HeadType>
BOOL CCmHttpParserT<HeadType>::IsInterim() const
{
    // 101 ends the exchange (it answers an upgrade this client never asks for).
    const int32_t nStatus = m_Header.GetStatus();
    return nStatus >= 100 && nStatus < 200 && nStatus != 101;
}

template <class HeadType>
BOOL CCmHttpParserT<HeadType>::CollectsBody() const
{
    return !m_bSkipContentLength || m_Header.GetStatus() == 401 || m_Header.GetStatus() == 407;
}

template <class HeadType>
BOOL CCmHttpParserT<HeadType>::OpensTunnel() const
{
    const int32_t nStatus = m_Header.GetStatus();
    return m_bAnswersConnect && nStatus >= 200 && nStatus < 300;
}

template <class HeadType>
CmResult CCmHttpParserT<HeadType>::StartContent()
{
    m_bStartFired = TRUE;
    // A status that never has a body ends with its head, whatever it
    // announces; so does a proxy's success answer to CONNECT, after which
    // the bytes are the tunnel's.
    if (m_Header.HasNoBody() || OpensTunnel()) {
        m_dwContentLength = 0;
        return CM_OK;
    }
    CCmString strCoding;
    if (m_Header.GetHeader(CCmHttpAtomList::Transfer_Encoding, strCoding) && EndsChunked(strCoding)) {
        CM_ASSERTE(!m_pChunkedDecoder);
        m_pChunkedDecoder.reset(new (std::nothrow) CCmHttpChunkedDecoder());
        if (!m_pChunkedDecoder)
            return CM_ERROR_OUT_OF_MEMORY;
        m_dwContentLength = 0xFFFFFFFF;
        return CM_OK;
    }
    DWORD dwLength = 0;
    const CmResult rv = m_Header.GetContentLengthChecked(dwLength);
    if (rv == CM_ERROR_FAILURE) {
        CM_ERROR_TRACE_THIS("CCmHttpParserT::HandleContent, Content-Length is not one value within 32 bits "
                            "(beyond them, or repeated with another value)");
        return CM_ERROR_FAILURE;
    }
    // A length of -1 is the mark of a body that runs until the close.
    if (rv == CM_OK && dwLength != 0xFFFFFFFF) {
        m_dwContentLength = dwLength;
        if (dwLength > m_dwMaxBody && CollectsBody()) {
            CM_ERROR_TRACE_THIS("CCmHttpParserT::HandleContent, Content-Length " << dwLength << " is above "
                                                                                 << m_dwMaxBody);
            return CM_ERROR_NETWORK_ANSWER_TOO_LARGE;
        }
        return CM_OK;
    }
    m_dwContentLength = m_Header.GetLengthWithoutContentLength();
    CM_WARNING_TRACE_THIS("CCmHttpParserT::HandleContent, no ContentLength and chunked, m_dwContentLength="
                          << m_dwContentLength);
    return CM_OK;
}

template <class HeadType>
CmResult CCmHttpParserT<HeadType>::HandleContent(CCmMessageBlock& aData)
{
    if (!m_bStartFired) {
        const CmResult rv = StartContent();
        if (rv != CM_OK)
            return rv;
    }

    // Every block is looked at, also when the head announced no body.
    CCmHttpChunkedDecoder* pDecoder = m_pChunkedDecoder.get();
    for (CCmMessageBlock* pMb = &aData; pMb; pMb = pMb->GetNext()) {
        const DWORD dwLen = pMb->GetTopLevelLength();
        if (pDecoder) {
            if (dwLen == 0)
                continue;
            DWORD dwRead = 0;
            if (!pDecoder->HandleChunkedContent(pMb->GetTopLevelReadPtr(), dwLen, m_strAllContent, dwRead))
                return CM_ERROR_FAILURE;
            pMb->AdvanceTopLevelReadPtr(dwRead);
            if (m_strAllContent.size() > m_dwMaxBody) {
                CM_ERROR_TRACE_THIS("CCmHttpParserT::HandleContent, chunked body above " << m_dwMaxBody);
                return CM_ERROR_NETWORK_ANSWER_TOO_LARGE;
            }
            if (pDecoder->ReachedEOF())
                break;
            continue;
        }
        // The bytes behind a tunnel's head are the tunnel's, never a body.
        if (!CollectsBody() || OpensTunnel()) {
            m_dwContentRead = m_dwContentLength;
            break;
        }
        // Bytes beyond the length belong to the body too unless the
        // connection carries more than this answer.
        DWORD dwTake = dwLen;
        const DWORD dwNeed = m_dwContentLength - m_dwContentRead;
        if (dwLen > dwNeed) {
            const BOOL bPersistent = m_Header.IsPersistent();
            CM_WARNING_TRACE_THIS("CCmHttpParserT::HandleContent, m_dwContentRead="
                                  << static_cast<unsigned long>(m_dwContentRead) + dwLen
                                  << " > m_dwContentLength=" << m_dwContentLength << " bIsPersistent=" << bPersistent);
            if (bPersistent)
                dwTake = dwNeed;
        }
        if (m_strAllContent.size() + dwTake > m_dwMaxBody) {
            CM_ERROR_TRACE_THIS("CCmHttpParserT::HandleContent, body above " << m_dwMaxBody);
            return CM_ERROR_NETWORK_ANSWER_TOO_LARGE;
        }
        m_strAllContent.append(pMb->GetTopLevelReadPtr(), dwTake);
        pMb->AdvanceTopLevelReadPtr(dwTake);
        // A block that ends the body exactly leaves the walk going: what
        // follows is looked at as bytes beyond the length.
        if (dwLen > dwNeed) {
            m_dwContentRead = m_dwContentLength;
            break;
        }
        m_dwContentRead += dwTake;
    }

    if (pDecoder ? pDecoder->ReachedEOF() : m_dwContentRead == m_dwContentLength) {
        m_bFinished = TRUE;
        return CM_OK;
    }
    if (m_bSkipContentLength && pDecoder && !m_strAllContent.empty())
        return CM_OK;
    return CM_ERROR_PARTIAL_DATA;
}

template <class HeadType>
void CCmHttpParserT<HeadType>::OnReceiveAfterAnalyse(ICmTransportSink* aSink, ICmTransport* aTrptId)
{
    const DWORD dwSize = static_cast<DWORD>(m_strAllContent.size());
    // The block refers to the content without copying it.
    CCmMessageBlock block(dwSize, dwSize ? m_strAllContent.data() : nullptr, CCmMessageBlock::DONT_DELETE, dwSize);
    if (aSink)
        aSink->OnReceive(block, aTrptId, nullptr);
    if (dwSize && m_bSkipContentLength && m_pChunkedDecoder)
        m_strAllContent.clear();
}

template <class HeadType>
BOOL CCmHttpParserT<HeadType>::GetNoContextLengthData(CCmString& aData)
{
    if (m_dwContentLength != 0xFFFFFFFF || m_pChunkedDecoder || m_strAllContent.empty())
        return FALSE;
    aData = m_strAllContent;
    return TRUE;
}

template class CCmHttpParserT<CCmHttpResponseHead>;

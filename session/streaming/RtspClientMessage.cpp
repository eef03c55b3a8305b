// Requests of the RTSP client and decoding of the server's responses.
#include "session/streaming/RtspClientMessage.h"

#include <cstring>

#include "session/streaming/RtspMsg.h"
#include "session/streaming/RtspMsgParser.h"
#include "toolkit/CmTrace.h"

namespace {

bool IsPathByte(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7F)
        return false;
    return strchr("\"%<>?#\\^`{|}[]", c) == nullptr;
}

// The leading decimal number of a header value, 0 when it starts otherwise.
DWORD LeadingNumber(const std::string& aText)
{
    DWORD value = 0;
    for (char c : aText) {
        if (c < '0' || c > '9')
            break;
        value = value * 10u + static_cast<DWORD>(c - '0');
    }
    return value;
}

// The common end of every encoder: the request text into the caller's buffer.
CmResult WriteRequest(RtspRequest& aRequest, char*& lpData, DWORD& dwDataLen, DWORD dwBufSize)
{
    const std::string text = aRequest.Encode();
    if (text.empty())
        return CM_ERROR_FAILURE;
    if (text.size() + 1 > dwBufSize) {
        CM_ERROR_TRACE("CRtspClientMessage, request of " << static_cast<DWORD>(text.size())
                       << " bytes does not fit the buffer of " << dwBufSize);
        return CM_ERROR_FAILURE;
    }
    memcpy(lpData, text.data(), text.size());
    lpData[text.size()] = '\0';
    dwDataLen = static_cast<DWORD>(text.size());
    return CM_OK;
}

} // namespace

std::string CRtspClientMessage::EscapePath(const std::string& aPath)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(aPath.size());
    for (char ch : aPath) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsPathByte(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

CRtspClientMessage::CRtspClientMessage() : m_ServerPort(0), m_dwSessionId(0), m_dwCseq(0), m_bIsUdp(1)
{
    CCmT120FuncTracer tracer("RtspClientMessage::RtspClientMessage");
}

CRtspClientMessage::CRtspClientMessage(const char* lpcHostAddr, const char* szUrl, DWORD dwLengthOfUrl)
    : m_ServerPort(0), m_dwSessionId(0), m_dwCseq(0), m_bIsUdp(1)
{
    CCmT120FuncTracer tracer("RtspClientMessage::RtspClientMessage");
    CM_ASSERTE(NULL != lpcHostAddr);
    if (lpcHostAddr)
        m_stHost = lpcHostAddr;
    if (szUrl)
        m_stUrl.assign(szUrl, dwLengthOfUrl);
}

void CRtspClientMessage::SetHostAddr(const char* lpcHostAddr)
{
    CCmT120FuncTracer tracer("CRtspClientMessage::SetHostAddr");
    m_stHost = lpcHostAddr ? lpcHostAddr : "";
}

void CRtspClientMessage::SetUrl(const char* lpcUrl, DWORD dwLengthOfUrl)
{
    CCmT120FuncTracer tracer("CRtspClientMessage::SetUrl");
    if (lpcUrl)
        m_stUrl.assign(lpcUrl, dwLengthOfUrl);
    else
        m_stUrl.clear();
}

CmResult CRtspClientMessage::EncodeOptions(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq, const char* szUrl,
                                           const char* ping, const char* report, DWORD dwBufSize)
{
    CCmT120FuncTracer tracer("RtspClientMessage::EncodeOptions");
    CM_ASSERTE(NULL != lpData);
    CM_ASSERTE(0 < dwCseq);
    CM_ASSERTE(NULL != szUrl);
    if (!lpData || !szUrl)
        return CM_ERROR_NULL_POINTER;
    RtspOptionsMsg request(dwCseq);
    request.SetHost(szUrl);
    if (ping)
        request.AppendPingHdr(ping);
    if (report)
        request.AppendDelayReportHdr(report);
    return WriteRequest(request, lpData, dwDataLen, dwBufSize);
}

CmResult CRtspClientMessage::EncodeDescribe(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq,
                                            ClientInfoEx& ClientInfo, const char* szSdpInfo, const char* szUrl,
                                            DWORD dwBufSize)
{
    CCmT120FuncTracer tracer("RtspClientMessage::EncodeDescribes");
    CM_ASSERTE(NULL != lpData);
    CM_ASSERTE(0 < dwCseq);
    if (!lpData)
        return CM_ERROR_NULL_POINTER;
    RtspDescribeMsg request(dwCseq);
    request.SetHost(m_stHost);
    request.SetFilePath(EscapePath(szUrl ? std::string(szUrl) : m_stUrl));
    request.AppendRequiredVersionHdr(ClientInfo.dwRequiredVersion);
    request.AppendClientVersionHdr(ClientInfo.dwClientVersion);
    request.AppendFeaturesHdr(ClientInfo.dwFeatures);
    request.AppendAcceptHdr("application/sdp");
    if (szSdpInfo && *szSdpInfo)
        request.AppendSdpData(szSdpInfo);
    return WriteRequest(request, lpData, dwDataLen, dwBufSize);
}

CmResult CRtspClientMessage::EncodeSetup(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq, DWORD uClientUdpPort,
                                         const char* szClientIP, const char* szUrl, BOOL bHasTcp,
                                         DWORD uClientTcpPort, DWORD dwBufSize)
{
    CCmT120FuncTracer tracer("RtspClientMessage::EncodeSetup");
    CM_ASSERTE(NULL != lpData);
    CM_ASSERTE(0 < dwCseq);
    CM_ASSERTE(NULL != szClientIP);
    if (!lpData || !szClientIP)
        return CM_ERROR_NULL_POINTER;
    if (uClientUdpPort == 0 && !bHasTcp)
        return CM_ERROR_INVALID_ARG;
    RtspSetupMsg request(dwCseq);
    request.SetHost(m_stHost);
    request.SetFilePath(EscapePath(szUrl ? std::string(szUrl) : m_stUrl));
    RtspTransportSpec spec;
    spec.m_Destination = szClientIP;
    if (uClientUdpPort != 0) {
        spec.m_ClientPortA = uClientUdpPort;
        spec.m_ClientPortB = uClientUdpPort + 1;
        if (bHasTcp)
            request.AppendTransportSpec(&spec);
        else
            request.AppendTransportHdr(&spec);
    }
    if (bHasTcp) {
        spec.m_IsTcp = TRUE;
        spec.m_ClientPortA = uClientTcpPort;
        spec.m_ClientPortB = 0;
        request.AppendTransportHdr(&spec);
    }
    return WriteRequest(request, lpData, dwDataLen, dwBufSize);
}

// PLAY, PAUSE and TEARDOWN: the request line, "CSeq" and "Session".
template <class Request>
CmResult CRtspClientMessage::EncodeSessionRequest(char*& lpData, DWORD& dwDataLen, DWORD dwCseq, DWORD dwSessionId,
                                                  const char* szUrl, DWORD dwBufSize)
{
    CM_ASSERTE(NULL != lpData);
    CM_ASSERTE(0 < dwCseq);
    CM_ASSERTE(0 < dwSessionId);
    if (!lpData)
        return CM_ERROR_NULL_POINTER;
    Request request(dwCseq, dwSessionId);
    request.SetHost(m_stHost);
    request.SetFilePath(EscapePath(szUrl ? std::string(szUrl) : m_stUrl));
    return WriteRequest(request, lpData, dwDataLen, dwBufSize);
}

CmResult CRtspClientMessage::EncodePlay(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq,
                                        const DWORD& dwSessionId, const char* szUrl, DWORD dwBufSize)
{
    CCmT120FuncTracer tracer("RtspClientMessage::EncodePlay");
    return EncodeSessionRequest<RtspPlayMsg>(lpData, dwDataLen, dwCseq, dwSessionId, szUrl, dwBufSize);
}

CmResult CRtspClientMessage::EncodePause(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq,
                                         const DWORD& dwSessionId, DWORD dwBufSize)
{
    CCmT120FuncTracer tracer("RtspClientMessage::EncodePause");
    return EncodeSessionRequest<RtspPauseMsg>(lpData, dwDataLen, dwCseq, dwSessionId, nullptr, dwBufSize);
}

CmResult CRtspClientMessage::EncodeTeardown(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq,
                                            const DWORD& dwSessionId, DWORD dwBufSize)
{
    CCmT120FuncTracer tracer("RtspClientMessage::EncodeTeardown");
    return EncodeSessionRequest<RtspTeardownMsg>(lpData, dwDataLen, dwCseq, dwSessionId, nullptr, dwBufSize);
}

DWORD CRtspClientMessage::Decode(const void* szResponseData, DWORD dwDataLen, DWORD& dwByteDecoded,
                                 std::string* pPing)
{
    CM_ASSERTE(NULL != szResponseData);
    CM_ASSERTE(0 < dwDataLen);
    dwByteDecoded = 0;
    if (!szResponseData || dwDataLen == 0)
        return 0;
    RtspMsg* pMsg = nullptr;
    RtspMsgParser::PreParse(static_cast<const char*>(szResponseData), dwDataLen, dwByteDecoded, nullptr, pMsg);
    CCmComAutoPtr<RtspMsg> holder;
    holder.ParaOut() = pMsg;
    if (!pMsg || pMsg->GetCompletionFlag() != RTSP_MSG_COMPLETE || !pMsg->IsResponse())
        return 0;
    RtspResponse* pResponse = dynamic_cast<RtspResponse*>(pMsg);
    if (!pResponse)
        return 0;
    const DWORD status = pResponse->GetStatusCode();
    m_dwSessionId = LeadingNumber(pResponse->GetSessionId());
    m_dwCseq = LeadingNumber(pResponse->GetCSeq());
    RtspTransportSpec* pUdp = pResponse->GetTransport(TRANS_UDP);
    if (pUdp) {
        m_ServerPort = pUdp->m_ServerPortA;
        m_bIsUdp = 1;
    } else {
        m_bIsUdp = 0;
    }
    if (pPing)
        *pPing = pResponse->GetPing();
    return status;
}

DWORD CRtspClientMessage::DecodeResponse(const void* szResponseData, DWORD dwDataLen, DWORD& dwByteDecoded)
{
    CCmT120FuncTracer tracer("RtspClientMessage::DecodeResponse");
    return Decode(szResponseData, dwDataLen, dwByteDecoded, nullptr);
}

DWORD CRtspClientMessage::DecodePingResponse(const void* szResponseData, DWORD dwDataLen, DWORD& dwByteDecoded,
                                             std::string& ping)
{
    CCmT120FuncTracer tracer("RtspClientMessage::DecodeResponse");
    return Decode(szResponseData, dwDataLen, dwByteDecoded, &ping);
}

// The RTSP client of the streaming session.
#include "session/streaming/RTSPClient.h"

#include <cstring>

#include "crypto/MediaConfEncrypt.h"
#include "session/streaming/Session.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace {

// Transport types whose requests go out as Base64 text with a zero byte.
constexpr DWORD kHttpTunnelBits = 0x30;
// These bits and the HTTPS tunnel's both select CMRGT_SSL at SETUP. Joined with the HTTP tunnel's
// they give 0x30 | 0x0C | 0xC0 = 0xFC, the mask for Base64 in SendBlock.
constexpr DWORD kSslBits = 0x0C;
constexpr DWORD kHttpsTunnelBits = 0xC0;

// The body of the DESCRIBE request. The iLBC media line may be appended straight to it, so it has
// to end with a line break.
const char kSdpOffer[] = "v=0\r\ns=Torva_AB\r\n";
// Payload type 102 lies in RTP's dynamic range, 96 to 127, so the number has no fixed codec of its
// own.
const char kSdpIlbcMedia[] = "m=audio 49170 RTP/AVP 102\r\n";

// For the trace only. The default can stand for UDP because the caller has already refused
// CMRGT_NONE and values out of range.
const char* SetupTypeName(DWORD dwListenType)
{
    switch (dwListenType) {
    case CRTSPClient::CMRGT_SSL:
        return "CMRGT_SSL";
    case CRTSPClient::CMRGT_HTTP:
        return "CMRGT_HTTP";
    case CRTSPClient::CMRGT_TCP:
        return "CMRGT_TCP";
    default:
        return "CMRGT_UDP";
    }
}

} // namespace

// The message encoder is not created here: until InitRTSPClientMsg succeeds, CheckSend turns
// requests away with CM_ERROR_NOT_INITIALIZED.
CRTSPClient::CRTSPClient(CSession* pSession, CCmConnectionManager* pConnManager, ICmAcceptorConnectorSink* pSink)
    : m_dwActualBufLen(0), m_rsStatus(RECV_INIT), m_rcStatus(CMRGC_Option), m_dwRequestSeq(1),
      m_dwListenType(CMRGT_UDP), m_bInTCP(FALSE), m_pSession(pSession), m_pConnMrg(pConnManager), m_pSink(pSink),
      m_pEncryption(new CMediaConfEncrypt())
{
}

CRTSPClient::~CRTSPClient() {}

// Must succeed before the first request. Calling it again replaces the encoder and starts the
// handshake over at OPTIONS, with UDP as the first listen type to try.
CmResult CRTSPClient::InitRTSPClientMsg(const char* pcszHKVAddr, const char* lpcTicket, const DWORD& dwLengthOfTicket)
{
    CM_INFO_TRACE_THIS("CRTSPClient::InitRTSPClientMsg()");
    if (!pcszHKVAddr || !lpcTicket) {
        CM_ERROR_TRACE_THIS("CRTSPClient::InitRTSPClientMsg(), pcszHKVAddr or lpcTicket is NULL");
        return CM_ERROR_NULL_POINTER;
    }
    m_pRtspMsg.reset(new (std::nothrow) CRtspClientMessage(pcszHKVAddr, lpcTicket, dwLengthOfTicket));
    if (!m_pRtspMsg) {
        CM_ERROR_TRACE_THIS("CRTSPClient::InitRTSPClientMsg(), OUT OF MEMORY");
        return CM_ERROR_OUT_OF_MEMORY;
    }
    ResetRTSPStatus();
    m_rsStatus = RECV_INIT;
    m_dwListenType = CMRGT_UDP;
    return CM_OK;
}

// Takes the handshake back to its first request and drops the session id and any partly received
// answer. The listen type is kept, so a choice made by SwitchListenType outlives a restart.
CmResult CRTSPClient::ResetRTSPStatus()
{
    CM_INFO_TRACE_THIS("CRTSPClient::ResetRTSPStatus()");
    m_dwRequestSeq = 1;
    m_strRTSPSessionID.clear();
    m_dwActualBufLen = 0;
    m_rcStatus = CMRGC_Option;
    return CM_OK;
}

// The common entry test of the sending methods; pszName puts the caller's name in the trace.
CmResult CRTSPClient::CheckSend(const char* pData, ICmTransport* pTransport, const char* pszName)
{
    if (!pData) {
        CM_ERROR_TRACE_THIS(pszName << ", pData is NULL");
        return CM_ERROR_NULL_POINTER;
    }
    if (!pTransport) {
        CM_ERROR_TRACE_THIS(pszName << ", pTransport is NULL");
        return CM_ERROR_NULL_POINTER;
    }
    return m_pRtspMsg ? CM_OK : CM_ERROR_NOT_INITIALIZED;
}

CmResult CRTSPClient::GetTransportType(ICmTransport* pTransport, DWORD& dwType)
{
    dwType = 0;
    return pTransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType);
}

// Encodes in place, so pData must have room for RTSP_REQUEST_BUFFER_SIZE bytes and no longer holds
// the plain request afterwards. rvSend carries the transport's own result and stays CM_OK when the
// failure came earlier, which lets callers tell the two apart.
CmResult CRTSPClient::SendBlock(char* pData, DWORD dwLen, ICmTransport* pTransport, DWORD dwType, CmResult& rvSend)
{
    rvSend = CM_OK;
    // A type of 0x10 or 0x40 meets the 0xFC mask and is encoded; 0x02 does not and leaves as plain
    // text.
    if (dwType & (kHttpTunnelBits | kSslBits | kHttpsTunnelBits)) {
        LPBYTE pOut = nullptr;
        DWORD dwOutLen = 0;
        if (m_pEncryption->Base64(reinterpret_cast<LPBYTE>(pData), dwLen, TRUE, pOut, dwOutLen, FALSE) != CM_OK ||
            !pOut) {
            CM_ERROR_TRACE_THIS("CRTSPClient, Base64 encoding of the request failed");
            return RTSP_ERROR_BASE64;
        }
        // The extra 1 is the zero byte that ends the text: 400 bytes of Base64 are sent as 401.
        if (dwOutLen + 1 > RTSP_REQUEST_BUFFER_SIZE) {
            CM_ERROR_TRACE_THIS("CRTSPClient, Base64 request of " << dwOutLen << " bytes does not fit the buffer");
            return CM_ERROR_FAILURE;
        }
        memcpy(pData, pOut, dwOutLen);
        pData[dwOutLen] = '\0';
        dwLen = dwOutLen + 1;
    }
    CCmMessageBlock block(dwLen, pData, CCmMessageBlock::DONT_DELETE, dwLen);
    rvSend = pTransport->SendData(block, nullptr);
    return rvSend == CM_OK ? CM_OK : CM_ERROR_FAILURE;
}

// For requests whose encoding does not depend on the transport type, so it is looked up only now.
// SendRTSPRequest needs the type earlier, for SETUP, and calls SendBlock itself.
CmResult CRTSPClient::TypeAndSend(char* pData, DWORD dwLen, ICmTransport* pTransport, const char* pszTypeFailure,
                                  const char* pszSendFailure, CmResult& rvSend)
{
    rvSend = CM_OK;
    DWORD dwType = 0;
    const CmResult rv = GetTransportType(pTransport, dwType);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS(pszTypeFailure << rv);
        return CM_ERROR_FAILURE;
    }
    const CmResult rvBlock = SendBlock(pData, dwLen, pTransport, dwType, rvSend);
    // SendBlock has already traced an encoding or size failure; only a refusal by the transport
    // still needs its line.
    if (rvBlock != CM_OK && rvSend != CM_OK)
        CM_ERROR_TRACE_THIS(pszSendFailure << rvSend);
    return rvBlock;
}

// Sends the one request that m_rcStatus calls for. It does not advance the state: RecvRTSPResponse
// does so on a successful answer, so calling this again before then repeats the same step.
CmResult CRTSPClient::SendRTSPRequest(char*& pData, ICmTransport* pTransport, const char* pszLocalIP)
{
    // The handshake is over once playing; later requests go through SendOptionRequest, SendRequest
    // or Reject.
    if (!m_strRTSPSessionID.empty() && m_rcStatus == CMRGC_Playing) {
        CM_WARNING_TRACE_THIS("CRTSPClient::SendRTSPRequest(), Playing...");
        return CM_ERROR_FAILURE;
    }
    CmResult rvCheck = CheckSend(pData, pTransport, "CRTSPClient::SendRTSPRequest()");
    if (rvCheck != CM_OK)
        return rvCheck;
    DWORD dwType = 0;
    CmResult rv = GetTransportType(pTransport, dwType);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CRTSPClient::SendRTSPRequest(), GetOption() Failed, cmResult = " << rv);
        return CM_ERROR_FAILURE;
    }

    DWORD dwLen = 0;
    switch (m_rcStatus) {
    case CMRGC_Option:
        CM_INFO_TRACE_THIS("CRTSPClient::SendRTSPRequest(), CMRGC_Option");
        rv = m_pRtspMsg->EncodeOptions(pData, dwLen, m_dwRequestSeq, "*", nullptr, nullptr);
        break;
    case CMRGC_Describes: {
        CM_INFO_TRACE_THIS("CRTSPClient::SendRTSPRequest(), CMRGC_Describes");
        if (!m_pSession) {
            CM_ERROR_TRACE_THIS("CRTSPClient::SendRTSPRequest(), CMRGC_Describes, no session");
            return CM_ERROR_FAILURE;
        }
        std::string sdp = kSdpOffer;
        if (m_pSession->GetMediaType() == SDP_iLBC)
            sdp += kSdpIlbcMedia;
        ClientInfoEx info = {m_pSession->GetRequiredVer(), m_pSession->GetClientVer(), m_pSession->GetSessFeatures()};
        rv = m_pRtspMsg->EncodeDescribe(pData, dwLen, m_dwRequestSeq, info, sdp.c_str(), nullptr);
        break;
    }
    case CMRGC_Setup:
        // The transport overrides the listen type chosen so far: with dwType 0x10 a CMRGT_UDP
        // becomes CMRGT_HTTP. SSL is tested second and wins if both kinds of bits are set.
        if (dwType & kHttpTunnelBits)
            m_dwListenType = CMRGT_HTTP;
        if (dwType & (kSslBits | kHttpsTunnelBits))
            m_dwListenType = CMRGT_SSL;
        // Reached when SwitchListenType has stepped down through the types and none is left to
        // try.
        if (m_dwListenType == CMRGT_NONE) {
            CM_WARNING_TRACE_THIS("CRTSPClient::SendRTSPRequest(), ListenType = CSession::CMRGT_NONE");
            return CM_ERROR_FAILURE;
        }
        if (m_dwListenType < CMRGT_NONE || m_dwListenType > CMRGT_UDP) {
            CM_ERROR_TRACE_THIS("CRTSPClient::SendRTSPRequest(), CMRGC_Setup, unknown listen type = " << m_dwListenType);
            return CM_ERROR_FAILURE;
        }
        CM_INFO_TRACE_THIS("CRTSPClient::SendRTSPRequest(), CMRGC_Setup, listen type = "
                           << SetupTypeName(m_dwListenType));
        // UDP is the only listen type that announces a local port, so it needs the session's port
        // to be known already; the others pass 0.
        if (m_dwListenType == CMRGT_UDP) {
            const WORD wPort = m_pSession ? m_pSession->GetClientUdpPort() : 0;
            if (wPort == 0) {
                CM_ERROR_TRACE_THIS("CRTSPClient::SendRTSPRequest(), CMRGC_Setup, no local UDP port");
                return CM_ERROR_FAILURE;
            }
            rv = m_pRtspMsg->EncodeSetup(pData, dwLen, m_dwRequestSeq, wPort, pszLocalIP, nullptr, FALSE, 0);
        } else {
            rv = m_pRtspMsg->EncodeSetup(pData, dwLen, m_dwRequestSeq, 0, pszLocalIP, nullptr, TRUE, 0);
        }
        break;
    case CMRGC_Play:
        CM_INFO_TRACE_THIS("CRTSPClient::SendRTSPRequest(), CMRGC_Play");
        // PLAY names the session that the SETUP answer created, which Reassemble stores just
        // before it moves on to this state.
        if (m_strRTSPSessionID.empty()) {
            CM_ERROR_TRACE_THIS("CRTSPClient::SendRTSPRequest(), CMRGC_Play, Session ID = 0");
            return CM_ERROR_FAILURE;
        }
        rv = m_pRtspMsg->EncodePlay(pData, dwLen, m_dwRequestSeq, m_strRTSPSessionID, nullptr);
        break;
    default:
        CM_ERROR_TRACE_THIS("CRTSPClient::SendRTSPRequest(), Unknow status");
        return CM_ERROR_FAILURE;
    }
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CRTSPClient::SendRTSPRequest(), Encode msg Failed, rcStatus = " << m_rcStatus);
        return CM_ERROR_FAILURE;
    }

    CmResult rvSend = CM_OK;
    rv = SendBlock(pData, dwLen, pTransport, dwType, rvSend);
    if (rv != CM_OK) {
        if (rvSend != CM_OK)
            CM_ERROR_TRACE_THIS("CRTSPClient::SendRTSPRequest(), SendData() Failed, cmResult = " << rvSend);
        return rv;
    }
    // Counted only after a successful send, so a request that failed is encoded again with the
    // same number.
    ++m_dwRequestSeq;
    return CM_OK;
}

// Works in any handshake state and leaves that state alone; ping and report are handed to the
// encoder for the OPTIONS request.
CmResult CRTSPClient::SendOptionRequest(char*& pData, ICmTransport* pTransport, const char* ping, const char* report)
{
    CmResult rvCheck = CheckSend(pData, pTransport, "CRTSPClient::SendOptionRequest()");
    if (rvCheck != CM_OK)
        return rvCheck;
    DWORD dwLen = 0;
    if (m_pRtspMsg->EncodeOptions(pData, dwLen, m_dwRequestSeq, "*", ping, report) != CM_OK)
        return RTSP_ERROR_BUILD;
    CmResult rvSend = CM_OK;
    return TypeAndSend(pData, dwLen, pTransport, "CRTSPClient::SendOptionRequest(), GetOption() Failed, cmResult = ",
                       "CRTSPClient::SendOptionRequest(), SendData() Failed, cmResult = ", rvSend);
}

// Pauses or resumes a session without touching m_rcStatus, unlike the PLAY of the handshake, whose
// answer moves the state on.
CmResult CRTSPClient::SendRequest(char*& pData, ICmTransport* pTransport, DWORD dwType)
{
    if (dwType != CMRGC_PAUSE && dwType != CMRGC_Play) {
        CM_ASSERTE(dwType == CMRGC_PAUSE || dwType == CMRGC_Play);
        return CM_ERROR_FAILURE;
    }
    CM_INFO_TRACE_THIS("CRTSPClient::SendRequest, dwType = " << dwType);
    CmResult rvCheck = CheckSend(pData, pTransport, "CRTSPClient::SendRequest()");
    if (rvCheck != CM_OK)
        return rvCheck;
    DWORD dwLen = 0;
    const CmResult rvEncode =
        dwType == CMRGC_PAUSE
            ? m_pRtspMsg->EncodePause(pData, dwLen, m_dwRequestSeq, m_strRTSPSessionID)
            : m_pRtspMsg->EncodePlay(pData, dwLen, m_dwRequestSeq, m_strRTSPSessionID, nullptr);
    if (rvEncode != CM_OK)
        return RTSP_ERROR_BUILD;
    CmResult rvSend = CM_OK;
    const CmResult rv = TypeAndSend(pData, dwLen, pTransport, "CRTSPClient::SendRequest, Failed, res = ",
                                    "CRTSPClient::SendRequest(), Failed, res = ", rvSend);
    if (rv != CM_OK)
        return rvSend != CM_OK ? rvSend : rv;
    ++m_dwRequestSeq;
    return CM_OK;
}

// Sends TEARDOWN, which needs the id from SETUP; before that there is no session to end. The local
// state stays as it is until ResetRTSPStatus.
CmResult CRTSPClient::Reject(char*& pData, ICmTransport* pTransport)
{
    CM_INFO_TRACE_THIS("CRTSPClient::Reject()");
    CmResult rvCheck = CheckSend(pData, pTransport, "CRTSPClient::Reject()");
    if (rvCheck != CM_OK)
        return rvCheck;
    if (m_strRTSPSessionID.empty()) {
        CM_ERROR_TRACE_THIS("CRTSPClient::SendRTSPRequest(), CMRGC_Teardown, Session ID = 0");
        return CM_ERROR_FAILURE;
    }
    DWORD dwLen = 0;
    if (m_pRtspMsg->EncodeTeardown(pData, dwLen, m_dwRequestSeq, m_strRTSPSessionID) != CM_OK) {
        CM_ERROR_TRACE_THIS("CRTSPClient::Reject(), Encode msg Failed");
        return CM_ERROR_FAILURE;
    }
    CmResult rvSend = CM_OK;
    return TypeAndSend(pData, dwLen, pTransport, "CRTSPClient::SendRTSPRequest(), GetOption() Failed, cmResult = ",
                       "CRTSPClient::Reject(), SendData() Failed, cmResult = ", rvSend);
}

// Joins the new block to the bytes held from earlier calls and decodes as many answers as they
// contain. pHeadData picks the mode: null during the handshake, where successes drive the state,
// set while playing, where they do not. Callers must pass the same pBuf each time, with room for
// MAX_HELD_RESPONSE bytes, because the held bytes live there and only their count,
// m_dwActualBufLen, is kept here.
CmResult CRTSPClient::Reassemble(CCmMessageBlock* pRecvBlk, BYTE* pBuf, DWORD& dwDecodeLen, DWORD* pSvrPort,
                                 std::string* pHeadData)
{
    const bool bPlaying = pHeadData != nullptr;
    const char* const kName = bPlaying ? "CRTSPClient::ParseRTSPResponse" : "CRTSPClient::RecvRTSPResponse";
    const char* const kOverflow = bPlaying ? "RTSPClient::ParseRTSPResponse" : "RTSPClient::RecvRTSPResponse";
    dwDecodeLen = 0;
    const DWORD n = pRecvBlk->GetTopLevelLength();
    // Checked before the copy to keep it inside the buffer. Held bytes and the new block are both
    // thrown away; while playing this still returns CM_OK.
    if (m_dwActualBufLen + n > MAX_HELD_RESPONSE) {
        CM_ERROR_TRACE_THIS(kOverflow << ", Error, BuffLen: " << m_dwActualBufLen << ", DataLen: " << n);
        ReSet();
        pRecvBlk->AdvanceTopLevelReadPtr(n);
        return bPlaying ? CM_OK : CM_ERROR_FAILURE;
    }
    pRecvBlk->Read(pBuf + m_dwActualBufLen, n);
    BYTE* pCursor = pBuf;
    DWORD dwRemaining = m_dwActualBufLen + n;
    DWORD dwHandled = 0;
    // With 100 bytes held and 50 new, 150 are decoded. If the first answer takes 120, the next
    // pass starts on the other 30; if those are incomplete they move to the front of pBuf,
    // m_dwActualBufLen becomes 30 and dwDecodeLen stays 120.
    while (dwRemaining > 0) {
        DWORD dwConsumed = 0;
        const DWORD status = bPlaying ? m_pRtspMsg->DecodePingResponse(pCursor, dwRemaining, dwConsumed, *pHeadData)
                                      : m_pRtspMsg->DecodeResponse(pCursor, dwRemaining, dwConsumed);
        const bool bSuccess = status >= 200 && status <= 300;
        if (dwConsumed > dwRemaining) {
            if (bSuccess) {
                CM_ERROR_TRACE_THIS(kName << ", Error: DataLen: " << dwRemaining);
                return CM_OK;
            }
            CM_ERROR_TRACE_THIS(kName << ", Error, DataLen: " << dwRemaining << ", dwTmp: " << dwConsumed
                                      << ", res: " << status);
            return CM_ERROR_FAILURE;
        }
        if (bSuccess) {
            // The bytes left after this answer are tracked by dwRemaining, so the held count can
            // go to zero; an incomplete remainder sets it again.
            ReSet();
            if (!bPlaying) {
                // Must run before SwitchRTSPClientStatus, which leaves CMRGC_Setup. Without UDP
                // the caller's port variable is not written.
                if (m_rcStatus == CMRGC_Setup) {
                    m_strRTSPSessionID = m_pRtspMsg->GetSessionId();
                    if (m_pRtspMsg->IsTransportUdp())
                        *pSvrPort = m_pRtspMsg->GetServerPort();
                }
                SwitchRTSPClientStatus();
            }
        } else {
            CM_WARNING_TRACE_THIS(kName << (bPlaying ? ", Parse Error " : ", Parse Error, ") << status
                                        << ", RecvedLen: " << dwRemaining << ", DecodeLen: " << dwDecodeLen);
            // Status 0 means the answer is not complete yet. CM_ERROR_FAILURE then asks for more
            // data rather than reporting a refusal; m_rsStatus, set to RECV_UNROUNDED, marks the
            // difference.
            if (status == 0) {
                m_dwActualBufLen = dwRemaining;
                if (dwHandled != 0)
                    memmove(pBuf, pCursor, dwRemaining);
                m_rsStatus = RECV_UNROUNDED;
                return CM_ERROR_FAILURE;
            }
            ReSet();
        }
        pCursor += dwConsumed;
        dwHandled += dwConsumed;
        dwRemaining -= dwConsumed;
        dwDecodeLen = dwHandled;
        // A refusal such as 404 is returned only when it ends the data; if more follows, decoding
        // goes on and the later answers decide the result.
        if (!bSuccess && dwRemaining == 0)
            return static_cast<CmResult>(status);
    }
    return CM_OK;
}

// The handshake's entry to Reassemble: a success stores the session id after SETUP and advances
// m_rcStatus, so the next SendRTSPRequest sends the following step.
CmResult CRTSPClient::RecvRTSPResponse(CCmMessageBlock* pRecvBlk, BYTE*& pBuf, DWORD& dwDecodeLen, DWORD& dwSvrPort)
{
    CM_ASSERTE_RETURN(pBuf && pRecvBlk, CM_ERROR_FAILURE);
    CM_ASSERTE_RETURN(m_pRtspMsg, CM_ERROR_FAILURE);
    return Reassemble(pRecvBlk, pBuf, dwDecodeLen, &dwSvrPort, nullptr);
}

// The entry for answers that arrive while playing. They are decoded into headData and leave the
// handshake state and the session id unchanged.
CmResult CRTSPClient::ParseRTSPResponse(CCmMessageBlock* pRecvBlk, BYTE*& pBuf, DWORD& dwDecodeLen,
                                        std::string& headData)
{
    CM_ASSERTE_RETURN(pBuf && pRecvBlk, CM_ERROR_FAILURE);
    CM_ASSERTE_RETURN(m_pRtspMsg, CM_ERROR_FAILURE);
    return Reassemble(pRecvBlk, pBuf, dwDecodeLen, nullptr, &headData);
}

CmResult CRTSPClient::GetRTSPClientStatus(DWORD& rcStatus)
{
    rcStatus = m_rcStatus;
    return CM_OK;
}

CmResult CRTSPClient::GetListenType(DWORD& dwListenType)
{
    dwListenType = m_dwListenType;
    return CM_OK;
}

// Relies on the states being numbered in handshake order, and stops at CMRGC_Playing however many
// answers follow.
CmResult CRTSPClient::SwitchRTSPClientStatus()
{
    if (m_rcStatus < CMRGC_Playing)
        ++m_rcStatus;
    CM_INFO_TRACE_THIS("CRTSPClient::SwitchRTSPClientStatus(), m_rcStatus = " << m_rcStatus);
    return CM_OK;
}

// Falls back to the next type below the current one. UDP has the highest value and is tried first;
// CMRGT_NONE is the floor and makes the next SETUP fail.
CmResult CRTSPClient::SwitchListenType()
{
    if (m_dwListenType > CMRGT_NONE)
        --m_dwListenType;
    CM_INFO_TRACE_THIS("CRTSPClient::SwitchListenType(), ListenType = " << m_dwListenType);
    return CM_OK;
}

// dwListenType is the type to move away from, not the one to use: it is stored and then stepped
// down once, so passing CMRGT_UDP selects the type just below it.
CmResult CRTSPClient::SwitchListenType(const DWORD& dwListenType)
{
    CM_ASSERTE((dwListenType > CSession::CMRGT_NONE) && (dwListenType <= CSession::CMRGT_UDP));
    m_dwListenType = dwListenType;
    return SwitchListenType();
}

// A numeric view of the id for callers that want one; requests use the full text. An id with any
// other character, such as "12ab", gives 0 and not its leading digits.
DWORD CRTSPClient::GetSessionID() const
{
    if (m_strRTSPSessionID.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return CRtspClientMessage::LeadingNumber(m_strRTSPSessionID);
}

// Forgets the held bytes by count alone and leaves the handshake state as it is, unlike
// ResetRTSPStatus.
void CRTSPClient::ReSet()
{
    m_rsStatus = RECV_RESET;
    m_dwActualBufLen = 0;
}

CmResult CRTSPClient::TestListen(const char* pszLocalIP, WORD& wPort)
{
    CM_INFO_TRACE_THIS("CRTSPClient::TestListen(),local ip = " << (pszLocalIP ? pszLocalIP : "") << ",port = " << wPort);
    return CM_ERROR_FAILURE;
}

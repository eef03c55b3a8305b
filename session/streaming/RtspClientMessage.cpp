// Requests of the RTSP client and decoding of the server's responses.
#include "session/streaming/RtspClientMessage.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "session/streaming/RtspMsg.h"
#include "session/streaming/RtspMsgParser.h"
#include "toolkit/CmTrace.h"

namespace {

// Builds the client's RTSP requests into a caller's buffer and takes from each response the values
// that later requests need. The encoders fill a request object and pass it to WriteRequest, which
// checks the size and copies the text. Decode parses one response and stores its session id,
// sequence number and transport in members that the getters return, so these describe the latest
// decoded response. When a successful response carries a session description, Decode also resolves
// its first media control URL into the setup host and path, which EncodeSetup then prefers over
// the configured address; DESCRIBE therefore has to be decoded before SETUP is encoded.
bool IsPathByte(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7F)
        return false;
    // The range check above has already dropped the zero byte, which strchr would otherwise match
    // at the terminator. "/" passes, so a path keeps its segments, while "?" and "#" are escaped
    // and stay part of the path.
    return strchr("\"%<>?#\\^`{|}[]", c) == nullptr;
}

// Text that a request line or header carries as it stands: visible ASCII.
bool IsVisibleText(const std::string& aText)
{
    for (char ch : aText) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F)
            return false;
    }
    return true;
}

// The host and path of an "rtsp://" URL; false for any other text.
bool SplitRtspUrl(const std::string& aUrl, std::string& aHost, std::string& aPath)
{
    const size_t kScheme = 7;
    if (aUrl.size() <= kScheme || strncasecmp(aUrl.c_str(), "rtsp://", kScheme) != 0)
        return false;
    const size_t slash = aUrl.find('/', kScheme);
    aHost = aUrl.substr(kScheme, slash == std::string::npos ? std::string::npos : slash - kScheme);
    aPath = slash == std::string::npos ? std::string() : aUrl.substr(slash + 1);
    return !aHost.empty();
}

// The largest session id a request carries back.
constexpr size_t kMaxSessionId = 256;

// The common end of every encoder: the request text into the caller's buffer.
CmResult WriteRequest(RtspRequest& aRequest, char*& lpData, DWORD& dwDataLen, DWORD dwBufSize)
{
    const std::string text = aRequest.Encode();
    if (text.empty())
        return CM_ERROR_FAILURE;
    // The extra byte is for the terminator, so a request of 100 bytes needs a buffer of 101. On
    // failure neither the buffer nor dwDataLen is changed.
    if (text.size() + 1 > dwBufSize) {
        CM_ERROR_TRACE("CRtspClientMessage, request of " << static_cast<DWORD>(text.size())
                       << " bytes does not fit the buffer of " << dwBufSize);
        return CM_ERROR_FAILURE;
    }
    memcpy(lpData, text.data(), text.size());
    lpData[text.size()] = '\0';
    // The reported length leaves out the terminator, which is not part of the request.
    dwDataLen = static_cast<DWORD>(text.size());
    return CM_OK;
}

} // namespace

// Works byte by byte, so a multi-byte character becomes several escapes: 0xC3 0xA9 gives "%C3%A9".
// "%" is escaped as well, which means the input must be a plain path: "a%20b" would come out as
// "a%2520b".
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

// Stops at the first character that is not a digit: "12 x" gives 12, and text without a leading
// digit gives 0. Larger values wrap modulo 2^32.
DWORD CRtspClientMessage::LeadingNumber(const std::string& aText)
{
    DWORD value = 0;
    for (char c : aText) {
        if (c < '0' || c > '9')
            break;
        value = value * 10u + static_cast<DWORD>(c - '0');
    }
    return value;
}

std::string CRtspClientMessage::SessionIdOf(const std::string& aValue)
{
    // Parameters after the id are cut off, so " 4711 ;timeout=60" becomes "4711" once the blanks
    // are trimmed. Without a semicolon find returns npos and the whole value is kept.
    std::string id = aValue.substr(0, aValue.find(';'));
    const size_t first = id.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    id = id.substr(first, id.find_last_not_of(" \t") - first + 1);
    // The id goes back into request headers as it stands, so one with inner blanks or control
    // bytes, or longer than the limit, is dropped entirely rather than shortened.
    if (id.size() > kMaxSessionId || !IsVisibleText(id))
        return std::string();
    return id;
}

// Walks the description line by line, accepting LF or CR LF. An "a=control:" line ahead of the
// first "m=" belongs to the whole session and is passed over; a second "m=" ends the search, so
// another stream's control is never taken for the first one's.
std::string CRtspClientMessage::FirstMediaControl(const std::string& aSdp)
{
    bool bInMedia = false;
    size_t pos = 0;
    while (pos < aSdp.size()) {
        size_t end = aSdp.find('\n', pos);
        // A last line without a line end is still examined; pos then lies beyond the size and ends
        // the loop.
        if (end == std::string::npos)
            end = aSdp.size();
        std::string line = aSdp.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 2, "m=") == 0) {
            if (bInMedia)
                break;
            bInMedia = true;
        } else if (bInMedia && line.compare(0, 10, "a=control:") == 0) {
            std::string control = line.substr(10);
            const size_t first = control.find_first_not_of(" \t");
            if (first == std::string::npos)
                return std::string();
            control = control.substr(first, control.find_last_not_of(" \t") - first + 1);
            // "*" stands for the presentation itself and names no separate stream, so it counts as
            // no control.
            return control == "*" ? std::string() : control;
        }
    }
    return std::string();
}

// An absolute RTSP control is used as it is; a relative one is joined to the content base or, if
// that is not an RTSP URL, to the given host and path. The outputs are written only on success, so
// a caller can tell failure from outputs it emptied beforehand.
bool CRtspClientMessage::ResolveControl(const std::string& aControl, const std::string& aContentBase,
                                        const std::string& aHost, const std::string& aPath, std::string& aOutHost,
                                        std::string& aOutPath)
{
    if (aControl.empty())
        return false;
    std::string host;
    std::string path;
    if (!SplitRtspUrl(aControl, host, path)) {
        // Another scheme cannot be reached on this connection.
        if (aControl.find("://") != std::string::npos)
            return false;
        if (!SplitRtspUrl(aContentBase, host, path)) {
            host = aHost;
            path = aPath;
        }
        // A leading slash replaces the base path: "/cam/1" gives "cam/1" whatever the base is.
        if (aControl[0] == '/') {
            path = aControl.substr(1);
        } else {
            // Trailing slashes go first so that the join adds exactly one: base path "live/" and
            // control "trackID=1" give "live/trackID=1".
            while (!path.empty() && path.back() == '/')
                path.pop_back();
            path = path.empty() ? aControl : path + "/" + aControl;
        }
    }
    // Nothing is escaped here, so a result with blanks, control bytes or bytes outside ASCII is
    // refused instead of reaching a request line.
    if (host.empty() || host == "*" || !IsVisibleText(host) || !IsVisibleText(path))
        return false;
    aOutHost = host;
    aOutPath = path;
    return true;
}

// Until a response has been decoded the transport reads as UDP with server port 0.
CRtspClientMessage::CRtspClientMessage() : m_ServerPort(0), m_StatusCode(0), m_dwCseq(0), m_bIsUdp(1)
{
    CCmT120FuncTracer tracer("RtspClientMessage::RtspClientMessage");
}

CRtspClientMessage::CRtspClientMessage(const char* lpcHostAddr, const char* szUrl, DWORD dwLengthOfUrl)
    : m_ServerPort(0), m_StatusCode(0), m_dwCseq(0), m_bIsUdp(1)
{
    CCmT120FuncTracer tracer("RtspClientMessage::RtspClientMessage");
    CM_ASSERTE(NULL != lpcHostAddr);
    if (lpcHostAddr)
        m_stHost = lpcHostAddr;
    // The URL is copied by its length, so it needs no terminator, but dwLengthOfUrl bytes must be
    // readable.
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

DWORD CRtspClientMessage::GetServerPort() const
{
    CCmT120FuncTracer tracer("RtspClientMessage::GetServerPort");
    return m_ServerPort;
}

// The reference is to a member that the next decoded response overwrites; copy the id if it has to
// last longer.
const std::string& CRtspClientMessage::GetSessionId() const
{
    CCmT120FuncTracer tracer("RtspClientMessage::GetSessionId");
    return m_strSessionId;
}

DWORD CRtspClientMessage::GetCseq() const
{
    CCmT120FuncTracer tracer("RtspClientMessage::GetCseq");
    return m_dwCseq;
}

// Each decoded response sets this anew, and one without a UDP transport makes it 0, so read it
// right after the response to SETUP.
BOOL CRtspClientMessage::IsTransportUdp() const
{
    CCmT120FuncTracer tracer("RtspClientMessage::IsTransportUdp");
    return m_bIsUdp;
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
    // Here szUrl goes in as the host and no file path is set, unlike in the other encoders.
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
    // A null szUrl selects the configured path. Either one is escaped here and must therefore
    // arrive unescaped.
    request.SetFilePath(EscapePath(szUrl ? std::string(szUrl) : m_stUrl));
    request.AppendRequiredVersionHdr(ClientInfo.dwRequiredVersion);
    request.AppendClientVersionHdr(ClientInfo.dwClientVersion);
    request.AppendFeaturesHdr(ClientInfo.dwFeatures);
    request.AppendAcceptHdr("application/sdp");
    // A null or empty offer leaves the request without a session description.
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
    // SETUP has to offer at least one transport; UDP port 0 means that UDP is not offered.
    if (uClientUdpPort == 0 && !bHasTcp)
        return CM_ERROR_INVALID_ARG;
    RtspSetupMsg request(dwCseq);
    // A path passed by the caller wins over the control URL from the description. The stored path
    // is not escaped again, because that would turn each "%" in it into "%25".
    if (!szUrl && !m_strSetupHost.empty()) {
        request.SetHost(m_strSetupHost);
        request.SetFilePath(m_strSetupPath);
    } else {
        request.SetHost(m_stHost);
        request.SetFilePath(EscapePath(szUrl ? std::string(szUrl) : m_stUrl));
    }
    RtspTransportSpec spec;
    spec.m_Destination = szClientIP;
    if (uClientUdpPort != 0) {
        spec.m_ClientPortA = uClientUdpPort;
        // UDP offers a pair of ports, so 5000 is sent as 5000 and 5001.
        spec.m_ClientPortB = uClientUdpPort + 1;
        // With both transports UDP goes in first through AppendTransportSpec and TCP follows; on
        // each path AppendTransportHdr is the last transport call.
        if (bHasTcp)
            request.AppendTransportSpec(&spec);
        else
            request.AppendTransportHdr(&spec);
    }
    if (bHasTcp) {
        spec.m_IsTcp = TRUE;
        spec.m_ClientPortA = uClientTcpPort;
        // The same spec object is used again for TCP, so the second UDP port has to be cleared.
        spec.m_ClientPortB = 0;
        request.AppendTransportHdr(&spec);
    }
    return WriteRequest(request, lpData, dwDataLen, dwBufSize);
}

// PLAY, PAUSE and TEARDOWN: the request line, "CSeq" and "Session".
template <class Request>
CmResult CRtspClientMessage::EncodeSessionRequest(char*& lpData, DWORD& dwDataLen, DWORD dwCseq,
                                                  const std::string& strSessionId, const char* szUrl,
                                                  DWORD dwBufSize)
{
    // A zero sequence number or an empty session id is only asserted; the null buffer alone makes
    // the call return an error at this point.
    CM_ASSERTE(NULL != lpData);
    CM_ASSERTE(0 < dwCseq);
    CM_ASSERTE(!strSessionId.empty());
    if (!lpData)
        return CM_ERROR_NULL_POINTER;
    Request request(dwCseq, strSessionId);
    // These requests address the configured presentation, not the stream path that SETUP may have
    // used.
    request.SetHost(m_stHost);
    request.SetFilePath(EscapePath(szUrl ? std::string(szUrl) : m_stUrl));
    return WriteRequest(request, lpData, dwDataLen, dwBufSize);
}

CmResult CRtspClientMessage::EncodePlay(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq,
                                        const std::string& strSessionId, const char* szUrl, DWORD dwBufSize)
{
    CCmT120FuncTracer tracer("RtspClientMessage::EncodePlay");
    return EncodeSessionRequest<RtspPlayMsg>(lpData, dwDataLen, dwCseq, strSessionId, szUrl, dwBufSize);
}

CmResult CRtspClientMessage::EncodePause(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq,
                                         const std::string& strSessionId, DWORD dwBufSize)
{
    CCmT120FuncTracer tracer("RtspClientMessage::EncodePause");
    // The null URL selects the configured path, as it does for TEARDOWN.
    return EncodeSessionRequest<RtspPauseMsg>(lpData, dwDataLen, dwCseq, strSessionId, nullptr, dwBufSize);
}

CmResult CRtspClientMessage::EncodeTeardown(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq,
                                            const std::string& strSessionId, DWORD dwBufSize)
{
    CCmT120FuncTracer tracer("RtspClientMessage::EncodeTeardown");
    return EncodeSessionRequest<RtspTeardownMsg>(lpData, dwDataLen, dwCseq, strSessionId, nullptr, dwBufSize);
}

// Returns the status code, or 0 when the data holds no complete response; in that case the stored
// members and *pPing stay as they were. dwByteDecoded is the parser's count of consumed bytes.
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
    // The holder gets the message before the checks so that the early returns below release it
    // too.
    holder.ParaOut() = pMsg;
    if (!pMsg || pMsg->GetCompletionFlag() != RTSP_MSG_COMPLETE || !pMsg->IsResponse())
        return 0;
    RtspResponse* pResponse = dynamic_cast<RtspResponse*>(pMsg);
    if (!pResponse)
        return 0;
    const DWORD status = pResponse->GetStatusCode();
    // The id is replaced on every decoded response, and one without a usable session id leaves it
    // empty, so a caller that needs the id later must keep its own copy.
    m_strSessionId = SessionIdOf(pResponse->GetSessionId());
    m_dwCseq = LeadingNumber(pResponse->GetCSeq());
    // A session description names the stream SETUP asks for; without a
    // usable control URL SETUP names the presentation.
    std::string strType = pResponse->GetContentType();
    // Media types are case-insensitive, so the search below works on lower-case text. The unsigned
    // cast keeps tolower defined for bytes above 127.
    for (char& ch : strType)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    // Any other response, such as an error or a reply without a body, leaves an earlier setup
    // target in place.
    if (status >= 200 && status < 300 && !pResponse->GetMsgBody().empty() &&
        strType.find("application/sdp") != std::string::npos) {
        // ResolveControl writes nothing on failure, so without clearing first SETUP would go on
        // using the stream of an earlier description.
        m_strSetupHost.clear();
        m_strSetupPath.clear();
        // The configured path is escaped before it is passed because ResolveControl refuses bytes
        // that are not visible ASCII, and EncodeSetup sends the result unchanged.
        ResolveControl(FirstMediaControl(pResponse->GetMsgBody()), pResponse->GetContentBase(), m_stHost,
                       EscapePath(m_stUrl), m_strSetupHost, m_strSetupPath);
    }
    RtspTransportSpec* pUdp = pResponse->GetTransport(TRANS_UDP);
    if (pUdp) {
        m_ServerPort = pUdp->m_ServerPortA;
        m_bIsUdp = 1;
    } else {
        // The server port keeps its last value here, so it has a meaning only while IsTransportUdp
        // is true.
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

// ping is assigned only when a complete response was decoded, that is, on a nonzero status.
DWORD CRtspClientMessage::DecodePingResponse(const void* szResponseData, DWORD dwDataLen, DWORD& dwByteDecoded,
                                             std::string& ping)
{
    CCmT120FuncTracer tracer("RtspClientMessage::DecodeResponse");
    return Decode(szResponseData, dwDataLen, dwByteDecoded, &ping);
}

// Client session: construction, the two joins, the ticket exchange with
// the KDT and the parsing of its answer, the command transport's connect
// and the join request and response on it.
#include "session/client/MmClientSession.h"

#include <cstring>
#include <memory>

#include "crypto/NewMultMediaEncrypt.h"
#include "session/client/ConSecOptBase.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmCommandTransport.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/client/MmKdtTransport.h"
#include "session/http/CmChannelManager.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

// The copy is made with new[] and belongs to the caller, who frees it with delete[]. aText needs
// no NUL of its own; one is added after aLen bytes.
char* CopyText(const char* aText, size_t aLen)
{
    char* p = new char[aLen + 1];
    std::memcpy(p, aText, aLen);
    p[aLen] = '\0';
    return p;
}

// The extra zero byte is not counted in aLen. It ends the stored random number, which InitEncrypt
// hands on as a char pointer, and it keeps the allocation non-empty for a length of 0.
BYTE* CopyBytes(const BYTE* aBytes, DWORD aLen)
{
    BYTE* p = new BYTE[aLen + 1];
    if (aLen)
        std::memcpy(p, aBytes, aLen);
    p[aLen] = 0;
    return p;
}

// The digits after a "host:" part; FALSE for a port above 65535, which the
// 16-bit field would wrap into some other port.
BOOL SplitHostPort(const char* aText, int aLen, CCmString& aHost, WORD& aPort)
{
    const char* addr = aText;
    int addrLen = aLen;
    // The port goes in holding the caller's default and keeps it when the text has no colon or no
    // digits after it: "mcs" with a default of 80 stays at 80.
    uint16_t port = aPort;
    ConSecOptBase::split_ipaddr_port(aText, aLen, addr, addrLen, port);
    aHost.assign(addr, static_cast<size_t>(addrLen));
    const void* colon = std::memchr(aText, ':', static_cast<size_t>(aLen));
    // Same test as in split_ipaddr_port: a colon in the first position does not mark a port.
    if (colon && colon != aText) {
        const char* digits = static_cast<const char*>(colon) + 1;
        uint64_t value = 0;
        for (const char* p = digits; p < aText + aLen && *p >= '0' && *p <= '9'; ++p) {
            // The digits are read a second time in 64 bits, because split_ipaddr_port has already
            // cut its value to 16: "mcs:65616" would pass as port 80. Leaving at the first value
            // above 65535 also keeps this sum from overflowing. On FALSE aHost has already been
            // changed, while aPort has not.
            value = value * 10 + static_cast<uint64_t>(*p - '0');
            if (value > 0xFFFF)
                return FALSE;
        }
    }
    aPort = port;
    return TRUE;
}

const char kWaker[] = "Waker";

} // namespace

// One source for the whole process. As a local static it is built on first use, so it does not
// depend on the order in which other static objects are set up.
std::function<int()>& CMmClientSession::RandomSourceRef()
{
    static std::function<int()> s_source;
    return s_source;
}

// Takes effect for the whole process, not for one session; an empty function clears the source.
void CMmClientSession::SetRandomSource(std::function<int()> aSource)
{
    RandomSourceRef() = std::move(aSource);
}

// The KDT transport is made here and kept until the destructor, which is why the other methods use
// m_pKdtTransport without a null check. The manager and the sink may be null and are tested before
// use.
CMmClientSession::CMmClientSession(MM_SESSION_TYPE cSessionType, IMmClientSessionSink* pSink,
                                   CMmClientSessionManager* pManager)
    : m_pClientSessionManager(pManager), m_pSink(pSink), m_cSessionType(cSessionType)
{
    CM_INFO_TRACE_THIS("CMmClientSession::CMmClientSession, sess_type: " << cSessionType);
    m_pKdtTransport = new CMmKdtTransport(CCmChannelManager::Instance(), this);
    AssignAppDataType();
}

CMmClientSession::~CMmClientSession()
{
    CM_INFO_TRACE_THIS("CMmClientSession::~CMmClientSession, sess_type: " << m_cSessionType << ", cmd_tpt: "
                                                                          << (const void*)m_pCmdTransport);
    // Disconnect comes first, while the KDT transport and the copied texts and tickets still
    // exist.
    Disconnect();
    delete m_pKdtTransport;
    m_pKdtTransport = nullptr;
    delete m_pDecryption;
    delete[] m_lpRandomNum;
    delete[] m_pszKDTAddr;
    delete[] m_pszMCSAddr;
    delete[] m_lpTicket;
    delete[] m_pszKTNMcsAddr;
    delete[] m_lpLocationID;
    MutexReset();
    m_Timer.Cancel();
    // The response timer is scheduled with this session as its target, so it must not stay armed
    // once the session is gone.
    m_ResponseTimer.Cancel();
}

// Sessions are not meant to be held through counted pointers. The trace marks such a call as
// misuse, yet the count is still passed on to the base class.
DWORD CMmClientSession::AddReference()
{
    CM_ERROR_TRACE_THIS("CMmClientSession::AddRef, Not Use AutoPtr");
    return IMmClientSession::AddReference();
}

DWORD CMmClientSession::ReleaseReference()
{
    CM_ERROR_TRACE_THIS("CMmClientSession::RelRef, Not Use AutoPtr");
    return IMmClientSession::ReleaseReference();
}

void CMmClientSession::Stop()
{
    CM_ERROR_TRACE_THIS("CMmClientSession::Stop, Not Use");
}

// Compares identity, not address text or type. The null test matters while m_pCmdTransport is
// itself null, when a null argument would otherwise count as the same transport.
BOOL CMmClientSession::IsSameCmdTpt(const CMmSessionTransport* pCmdTpt) const
{
    return pCmdTpt && pCmdTpt == static_cast<const CMmSessionTransport*>(m_pCmdTransport);
}

// Shared by both joins. Encryption types 0, 2, 4 and 6 pass; 3 is refused here although
// IsEncrypted would report it as encrypting payloads. aInvalidTrace only tells the log which join
// was refused.
CmResult CMmClientSession::CheckJoinArgs(const char* pszAddr, const BYTE* lpTicket,
                                         MM_SESSION_ENCRYPTION_TYPE cEncryptType, const char* aInvalidTrace)
{
    CM_ASSERTE_RETURN(pszAddr, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(lpTicket, CM_ERROR_NULL_POINTER);
    if (!EncryptFlagCheckOpt::CheckEncryFlag(cEncryptType)) {
        CM_ERROR_TRACE_THIS(aInvalidTrace);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

// A new join starts with a reconnect count of zero and drops the old connection before asking the
// manager. pszExisted is cleared first, so it stays null unless the manager fills it in; without a
// manager the answer is FALSE.
BOOL CMmClientSession::BeginJoin(char*& pszExisted)
{
    m_bReconnect = FALSE;
    m_dwReconnectCount = 0;
    Disconnect();
    pszExisted = nullptr;
    return m_pClientSessionManager ? m_pClientSessionManager->IsMCSExist(this, pszExisted) : FALSE;
}

// Picks the server address to name in the KDT request: the one the manager already knows,
// otherwise m_pszKTNMcsAddr, otherwise none, which is a null result. The caller owns the string
// and keeps it until Connect has returned, since Connect gets only the raw pointer.
std::unique_ptr<CCmString> CMmClientSession::McsAddrToName(BOOL bExist, const char* pszExisted) const
{
    if (bExist && pszExisted)
        return std::unique_ptr<CCmString>(new CCmString(pszExisted));
    if (m_pszKTNMcsAddr)
        return std::unique_ptr<CCmString>(new CCmString(m_pszKTNMcsAddr));
    return nullptr;
}

// CM_OK means only that the join is under way; its outcome comes later through OnConnect,
// OnReceiveKDTResponse and the sink's OnSessionJoin. The arguments are checked before BeginJoin
// disconnects, so a call refused there leaves a running connection alone.
CmResult CMmClientSession::JoinSession(char* pszAddr, WORD wPort, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                                       BYTE* lpTicket, DWORD dwTicketLen, BYTE* lpUserInfo, DWORD dwUserLen,
                                       BYTE* lpRandomNum, DWORD dwRandomNumLen, DWORD dwMeetingKey, DWORD dwSiteID,
                                       DWORD dwConfID)
{
    CM_INFO_TRACE_THIS("CMmClientSession::JoinSession, sess_type: " << m_cSessionType << ", encrypt: "
                                                                    << cEncryptType << ", conf id: " << dwConfID);
    const CmResult rvArgs =
        CheckJoinArgs(pszAddr, lpTicket, cEncryptType, "CMmClientSession, JoinSession, Encrypt Invalid");
    if (rvArgs != CM_OK)
        return rvArgs;
    // A plain join is no breakout: its reconnects must not ask in the breakout form.
    m_bIsBO = FALSE;
    m_bBOHost = FALSE;
    char* pszExisted = nullptr;
    const BOOL bExist = BeginJoin(pszExisted);
    // With a non-zero m_dwTestModeOpt nothing is stored or connected; the status is set and CM_OK
    // returned.
    if (m_dwTestModeOpt == 0) {
        // Stored before connecting, so the KDT address and the ticket are in place when the answer
        // is handled: PickFromResponse reads m_pszKDTAddr, and a redirect sends m_lpTicket again.
        SessionCopy(cEncryptType, pszAddr, wPort, lpTicket, dwTicketLen, lpUserInfo, dwUserLen, lpRandomNum,
                    dwRandomNumLen, dwMeetingKey, dwSiteID, dwConfID);
        const std::unique_ptr<CCmString> mcs = McsAddrToName(bExist, pszExisted);
        const CmResult rv = m_pKdtTransport->Connect(pszAddr, wPort, m_cSessionType, lpTicket, dwTicketLen,
                                                     m_lpLocationID, m_dwLocationLen, mcs.get());
        if (rv != CM_OK) {
            CM_INFO_TRACE_THIS("CMmClientSession::JoinSession, Connect failed, res: " << rv << ", sess_type: "
                                                                                      << m_cSessionType);
            return rv;
        }
    }
    m_dwSessionStatus = MM_SESS_STATUS_KDT_CONNECTING;
    return CM_OK;
}

// Join of a breakout session. A host need not name a sequence, and the request carries whatever
// m_wSequence holds; anyone else must bring a non-zero one. The two flags are kept as members
// because NormalConnect repeats the breakout form of the request and SendJoinRequest writes them
// into the join PDU.
CmResult CMmClientSession::JoinBoSession(char* pszAddr, WORD wPort, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                                         BYTE* lpTicket, DWORD dwTicketLen, BYTE* lpUserInfo, DWORD dwUserLen,
                                         BOOL bHost, WORD wSequence, BYTE* lpRandomNum, DWORD dwRandomNumLen,
                                         DWORD dwMeetingKey, DWORD dwSiteID, DWORD dwConfID)
{
    CM_INFO_TRACE_THIS("CMmClientSession::JoinBoSession, sess_type: " << m_cSessionType << ", encrypt: "
                                                                      << cEncryptType << ", conf id: " << dwConfID);
    m_bBOHost = bHost;
    m_bIsBO = TRUE;
    if (!bHost) {
        CM_ASSERTE_RETURN(wSequence != 0, CM_ERROR_FAILURE);
        m_wSequence = wSequence;
    }
    const CmResult rvArgs =
        CheckJoinArgs(pszAddr, lpTicket, cEncryptType, "CMmClientSession, JoinBoSession, Encrypt Invalid");
    if (rvArgs != CM_OK)
        return rvArgs;
    char* pszExisted = nullptr;
    const BOOL bExist = BeginJoin(pszExisted);
    if (m_dwTestModeOpt == 0) {
        // Takes back the mark that a redirect sets in OnReceiveKDTResponse, since this is a first
        // request.
        m_pKdtTransport->IsReconnect(FALSE);
        const std::unique_ptr<CCmString> mcs = McsAddrToName(bExist, pszExisted);
        const CmResult rv = m_pKdtTransport->Connect(bHost, m_wSequence, pszAddr, wPort, m_cSessionType, lpTicket,
                                                     dwTicketLen, m_lpLocationID, m_dwLocationLen, mcs.get());
        if (rv != CM_OK) {
            CM_INFO_TRACE_THIS("CMmClientSession::JoinBoSession, Connect failed, res: " << rv << ", sess_type: "
                                                                                        << m_cSessionType);
            return rv;
        }
        // Unlike in JoinSession, the parameters are stored only after Connect has accepted the
        // request, so a failed Connect leaves the earlier ones in place.
        SessionCopy(cEncryptType, pszAddr, wPort, lpTicket, dwTicketLen, lpUserInfo, dwUserLen, lpRandomNum,
                    dwRandomNumLen, dwMeetingKey, dwSiteID, dwConfID);
    }
    m_dwSessionStatus = MM_SESS_STATUS_KDT_CONNECTING;
    return CM_OK;
}

// Keeps the session's own copies of what a later connect needs, so the caller may free its buffers
// after the join call. The user info is not kept: SendJoinRequest asks the sink for it each time.
CmResult CMmClientSession::SessionCopy(MM_SESSION_ENCRYPTION_TYPE cEncryptionType, const char* pszAddr, WORD wPort,
                                       const BYTE* lpTicket, DWORD dwTicketLen, const BYTE* /*lpUserInfo*/,
                                       DWORD /*dwUserInfoLen*/, const BYTE* lpRandomNum, DWORD dwRandomNumLen,
                                       DWORD dwMeetingKey, DWORD dwSiteID, DWORD dwConfID)
{
    CM_INFO_TRACE_THIS("CMmClientSession::SessionCopy(), SessionType = " << m_cSessionType << ", conf id = "
                                                                         << dwConfID);
    m_cEncryptType = cEncryptionType;
    // The pointer may be the stored member itself; copying is then skipped, as there is nothing to
    // replace. Otherwise the copy is made before the old text is freed, so a failed allocation
    // leaves the member valid.
    if (pszAddr && pszAddr != m_pszKDTAddr) {
        char* copy = CopyText(pszAddr, ConSecOptBase::get_content_len(pszAddr));
        delete[] m_pszKDTAddr;
        m_pszKDTAddr = copy;
    }
    m_wKDTPort = wPort;
    if (lpTicket && lpTicket != m_lpTicket) {
        BYTE* copy = CopyBytes(lpTicket, dwTicketLen);
        delete[] m_lpTicket;
        m_lpTicket = copy;
        m_dwTicketLen = dwTicketLen;
    }
    // Unlike the address and the ticket, the random number does not survive a join that brings
    // none: it is cleared, and InitEncrypt then fails with CM_ERROR_NULL_POINTER.
    delete[] m_lpRandomNum;
    m_lpRandomNum = nullptr;
    m_dwRandomNumLen = 0;
    if (dwRandomNumLen && lpRandomNum) {
        m_lpRandomNum = CopyBytes(lpRandomNum, dwRandomNumLen);
        m_dwRandomNumLen = dwRandomNumLen;
    } else {
        CM_ERROR_TRACE_THIS("SessionCopy, RandomMumLen: " << dwRandomNumLen);
    }
    m_dwMeetingKey = dwMeetingKey;
    m_dwSiteID = dwSiteID;
    m_dwConfID = dwConfID;
    // Bit 2 is set in types 2 and 6 but not in 0 and 4, so of the types a join accepts only those
    // two set up decryption, and only for session type 8. The feature bit is raised after
    // InitEncrypt succeeded, because SendJoinRequest announces it to the server.
    if ((cEncryptionType & 2) && m_cSessionType == 8) {
        const CmResult rv = InitEncrypt();
        CM_ASSERTE_RETURN(rv == CM_OK, rv);
        m_dwSessFeatures |= 4;
    }
    return CM_OK;
}

// Builds a new decryptor from the stored random number and the conference, site and meeting
// values, so SessionCopy must have stored these before. The old object goes first, which means
// that a missing random number leaves no decryptor at all.
CmResult CMmClientSession::InitEncrypt()
{
    delete m_pDecryption;
    m_pDecryption = nullptr;
    if (!m_lpRandomNum) {
        CM_ERROR_TRACE_THIS("CMmClientSession::InitEncrypt, Null");
        return CM_ERROR_NULL_POINTER;
    }
    m_pDecryption = new CNewMultMediaEncrypt();
    CM_INFO_TRACE_THIS("CMmClientSession::InitEncrypt");
    if (IsKaven()) {
        // The Kaven form needs an IV, which is created from the same three ids that Initialize
        // receives. The other form below passes none and differs in the last argument as well.
        BYTE iv[32] = {};
        DWORD dwIVLen = 16;
        if (CNewMultMediaEncrypt::CreateIV(nullptr, 0, m_dwConfID, m_dwSiteID, m_dwMeetingKey, iv, dwIVLen) !=
            CM_OK) {
            CM_ERROR_TRACE_THIS("CMmClientSession::InitEncrypt, CNewMultMediaEncrypt::CreateIV failed.");
            return CM_ERROR_FAILURE;
        }
        return m_pDecryption->Initialize(1, reinterpret_cast<const char*>(m_lpRandomNum), nullptr, m_dwConfID,
                                         m_dwSiteID, m_dwMeetingKey, FALSE, 1536, iv, static_cast<int>(dwIVLen), 2);
    }
    return m_pDecryption->Initialize(1, reinterpret_cast<const char*>(m_lpRandomNum), nullptr, m_dwConfID,
                                     m_dwSiteID, m_dwMeetingKey, FALSE, 1536, nullptr, 0, 1);
}

// Sends the KDT request again in the form the session was joined with. The status becomes
// KDT_CONNECTING even when Connect fails, so the caller has to look at the returned result.
CmResult CMmClientSession::NormalConnect(BOOL IsExistMCS, const char* pszAddrExisted, const char* pszAddr,
                                         WORD wPort, MM_SESSION_TYPE cSessionType, const BYTE* lpTicket,
                                         DWORD dwTicketLen, const BYTE* lpLocationID, DWORD dwLocationLen)
{
    CM_INFO_TRACE_THIS("CMmClientSession::NormalConnect(), SessType: " << cSessionType << ", conf id: " << m_dwConfID
                                                                       << ", IsExist: " << IsExistMCS);
    // Saying that a server exists without giving its address is refused before anything is sent.
    if (IsExistMCS)
        CM_ASSERTE_RETURN(pszAddrExisted, CM_ERROR_NULL_POINTER);
    const std::unique_ptr<CCmString> mcs = McsAddrToName(IsExistMCS, pszAddrExisted);
    CmResult rv;
    // A breakout session must repeat its host flag and sequence; the plain form carries neither.
    if (m_bIsBO)
        rv = m_pKdtTransport->Connect(m_bBOHost, m_wSequence, pszAddr, wPort, m_cSessionType, lpTicket, dwTicketLen,
                                      lpLocationID, dwLocationLen, mcs.get());
    else
        rv = m_pKdtTransport->Connect(pszAddr, wPort, cSessionType, lpTicket, dwTicketLen, lpLocationID,
                                      dwLocationLen, mcs.get());
    // No answer has come from this KDT yet, so a failure from here on is not counted in
    // m_dwExtTimes by OnConnect.
    m_bConnectKDT = FALSE;
    m_dwSessionStatus = MM_SESS_STATUS_KDT_CONNECTING;
    return rv;
}

// Cuts the server address, port and sequence out of the KDT's answer, and stores the gateway and
// DMZ details in members. pszMCSAddr is assigned only on success, with a new[] copy the caller
// must free; the old pointer is overwritten, so it has to be freed beforehand. On failure the
// three outputs are untouched, though the DMZ members may already be reset.
CmResult CMmClientSession::PickFromResponse(CCmMessageBlock* pmbBlock, char*& pszMCSAddr, WORD& wMCSPort,
                                            WORD& wSeqence)
{
    if (!pmbBlock) {
        CM_ERROR_TRACE_THIS("CMmClientSession::PickFromResponse, pmbBlock = NULL");
        return CM_ERROR_NULL_POINTER;
    }
    const CCmString answer = pmbBlock->FlattenChained();
    CM_INFO_TRACE_THIS("CMmClientSession::PickFromResponse, Response = " << answer);
    const char* pcon = answer.data();
    int conlen = static_cast<int>(answer.size());
    const char* paddr = nullptr;
    int addrlen = 0;
    // This moves the cursor to the slash behind the address, so the searches below see only what
    // follows it.
    if (!ConSecOptBase::key_strcontent(pcon, conlen, paddr, addrlen, "http://", 7, "/", 1)) {
        CM_ERROR_TRACE_THIS("CMmClientSession::PickFromResponse, paddr=" << "(none)" << ", phead=" << answer);
        return CM_ERROR_FAILURE;
    }
    if (!paddr || addrlen <= 0) {
        CM_ERROR_TRACE_THIS("CMmClientSession::PickFromResponse");
        return CM_ERROR_FAILURE;
    }
    // Cleared for each answer with an address, so that a DMZ result from an earlier one does not
    // carry over.
    m_bDMZFlag = FALSE;
    m_strDMZMCSAddr.clear();
    int32_t sequence = 0;
    // consearch does not move the cursor, so this mark may stand before or after the sequence
    // number.
    const char* dmz = ConSecOptBase::consearch(pcon, conlen, "&DMZ=1", 6);
    if (dmz) {
        CM_INFO_TRACE_THIS("CMmClientSession::PickFromResponse, find DMZ=1");
        // In the DMZ case the KDT's own host serves as the gateway, so its stored address is
        // needed here.
        if (!m_pszKDTAddr) {
            CM_ERROR_TRACE_THIS("CMmClientSession::PickFromResponse, DMZ=1, m_pszKDTAddr == NULL");
            return CM_ERROR_FAILURE;
        }
        // Only the host part is kept: "kdt:8080" gives "kdt", and the gateway port is set
        // separately.
        const char* colon = std::strchr(m_pszKDTAddr, ':');
        m_strGatewayAddr =
            colon ? CCmString(m_pszKDTAddr, static_cast<size_t>(colon - m_pszKDTAddr)) : CCmString(m_pszKDTAddr);
        m_wGatewayPort = 443;
        if (!ConSecOptBase::key_number(pcon, conlen, "sequenceid=", 11, sequence)) {
            CM_ERROR_TRACE_THIS("CMmClientSession::PickFromResponse, get sequid error");
            return CM_ERROR_FAILURE;
        }
        pszMCSAddr = CopyText(paddr, static_cast<size_t>(addrlen));
        wMCSPort = 80;
        wSeqence = static_cast<WORD>(sequence);
        m_strDMZMCSAddr.assign(paddr, static_cast<size_t>(addrlen));
        m_bDMZFlag = TRUE;
        // Server type 2 makes ApplyGateway connect to the gateway instead of the server itself.
        m_byServerType = 2;
        CM_INFO_TRACE_THIS("CMmClientSession::PickFromResponse, DMZ type, sslgateway addr=" << m_strGatewayAddr
                                                                                            << ", port=" << m_wGatewayPort
                                                                                            << ", server_type="
                                                                                            << m_byServerType);
        return CM_OK;
    }
    CCmString host;
    // Default for an address without a port.
    WORD port = 80;
    if (!SplitHostPort(paddr, addrlen, host, port)) {
        CM_ERROR_TRACE_THIS("CMmClientSession::PickFromResponse, port out of range");
        return CM_ERROR_FAILURE;
    }
    // The key itself is required, but digits after it are not: with none, sequence keeps its 0.
    // The result is cut to 16 bits when it is handed out.
    if (!ConSecOptBase::key_number(pcon, conlen, "sequenceid=", 11, sequence)) {
        CM_ERROR_TRACE_THIS("CMmClientSession::PickFromResponse, get sequid error");
        return CM_ERROR_FAILURE;
    }
    const char* pgw = nullptr;
    int gwlen = 0;
    const char* end = IsKaven() ? "&KAVEN" : "&GLW";
    // The cursor now stands behind the sequence number, so a gateway is found only if it comes
    // later in the text. In the form that is not Kaven, "sequenceid=7&SSLGateway=gw:8443&GLW"
    // gives sequence 7, host "gw" and port 8443. If the end marker is missing, the value runs to
    // the end of the answer.
    const BOOL bGateway = ConSecOptBase::key_strcontent(pcon, conlen, pgw, gwlen, "&SSLGateway=", 12, end,
                                                        static_cast<int>(std::strlen(end)));
    CCmString gwHost;
    WORD gwPort = 443;
    // Checked before the address is copied, so a refused gateway port leaves no allocation behind.
    if (bGateway && pgw && gwlen > 0 && !SplitHostPort(pgw, gwlen, gwHost, gwPort)) {
        CM_ERROR_TRACE_THIS("CMmClientSession::PickFromResponse, gateway port out of range");
        return CM_ERROR_FAILURE;
    }
    pszMCSAddr = CopyText(host.data(), host.size());
    wMCSPort = port;
    wSeqence = static_cast<WORD>(sequence);
    // m_byServerType is not changed here; the caller set it to 0 before a 200 answer, which then
    // means a direct connection.
    if (!bGateway || !pgw || gwlen <= 0) {
        CM_INFO_TRACE_THIS("CMmClientSession::PickFromResponse, not glw");
        return CM_OK;
    }
    m_byServerType = IsKaven() ? 2 : 1;
    m_wGatewayPort = gwPort;
    m_strGatewayAddr = gwHost;
    CM_INFO_TRACE_THIS("CMmClientSession::PickFromResponse, glw addr=" << m_strGatewayAddr
                                                                       << ", port=" << m_wGatewayPort);
    return CM_OK;
}

// For server types 1 and 2 this swaps the connect target for the gateway and puts the real server
// into the header as "host:port", for example "mcs:8080". For other types addr stays as the caller
// filled it. m_pszMCSAddr must be set by then. bCommand adds the trace and the proxy manager's
// host flag, which only a command connection asks for.
void CMmClientSession::ApplyGateway(CCmInetAddr& addr, BOOL bCommand)
{
    // Start from an empty header, so a direct connection does not carry the redirect of an earlier
    // gateway.
    m_glwHeader = GLW_DATA_HEADER();
    if (m_byServerType == 1 || m_byServerType == 2) {
        char port[16];
        // The digits come without a NUL, so their count is needed to build the string. A 16-bit
        // port has at most five digits and fits the buffer.
        const int n = ConSecOptBase::streamnumber(port, sizeof(port), m_wMCSPort);
        m_glwHeader.strRedirectAddr = CCmString(m_pszMCSAddr) + ":" + CCmString(port, static_cast<size_t>(n));
        // A KTN conference goes through the proxy gateway and names its location; others use the
        // gateway from the KDT's answer with location "0".
        if (IsKtnConf()) {
            if (bCommand)
                CM_INFO_TRACE_THIS("CMmClientSession::OnReceiveKDTResponse(), KTN conf. Proxy Gateway addr = "
                                   << m_strProxyGatewayAddr << ",location = " << m_strGLWLocationId
                                   << ",conf id = " << m_dwConfID);
            CM_ASSERTE(m_strGLWLocationId.length() > 0 && m_strProxyGatewayAddr.length() > 0);
            m_glwHeader.strLocationId = m_strGLWLocationId;
            m_glwHeader.wRedirectOpt = 1;
            addr.Set(m_strProxyGatewayAddr.c_str());
            if (bCommand)
                CCmHttpProxyManager::SetGLWHostFlag(m_strProxyGatewayAddr, TRUE);
        } else {
            m_glwHeader.strLocationId = "0";
            m_glwHeader.wRedirectOpt = 1;
            addr.Set(m_strGatewayAddr.c_str(), m_wGatewayPort);
            if (bCommand)
                CCmHttpProxyManager::SetGLWHostFlag(m_strGatewayAddr, TRUE);
        }
    }
}

// Acts on the KDT's status: 600 redirects to another KDT, 200 carries the server and leads on to
// the command transport, and 625 to 628 report full capacity in the Kaven form. The rest are
// failures. Whatever does not return inside its branch reaches the last line, where OnConnect
// treats the status as an error and decides about reconnecting.
void CMmClientSession::OnReceiveKDTResponse(CCmMessageBlock* pmbBlock, int32_t lStatus)
{
    // The answer is here, so the 120-second wait started in OnConnect must not run out any more.
    m_ResponseTimer.Cancel();
    if (lStatus == 600) {
        CM_WARNING_TRACE_THIS("CMmClientSession::OnReceiveKDTResponse, sess_type: "
                              << m_cSessionType << ", lStatus: 600, sess_status " << m_dwSessionStatus);
        // A redirect needs only the address; the sequence stays when none is named.
        char* pszAddr = nullptr;
        WORD wPort = 0;
        WORD wSequence = m_wSequence;
        CmResult rv = PickFromResponse(pmbBlock, pszAddr, wPort, wSequence);
        // PickFromResponse refuses an answer without a sequence number and then leaves pszAddr
        // null, so the address alone is cut out once more. pszAddr is tested so that a copy
        // already made is not lost.
        if (rv != CM_OK && !pszAddr && pmbBlock) {
            const CCmString answer = pmbBlock->FlattenChained();
            const char* pcon = answer.data();
            int conlen = static_cast<int>(answer.size());
            const char* paddr = nullptr;
            int addrlen = 0;
            CCmString host;
            wPort = 80;
            if (ConSecOptBase::key_strcontent(pcon, conlen, paddr, addrlen, "http://", 7, "/", 1) && paddr &&
                addrlen > 0 && SplitHostPort(paddr, addrlen, host, wPort)) {
                pszAddr = CopyText(host.data(), host.size());
                rv = CM_OK;
            }
        }
        // From here on pszAddr is owned by this branch and freed on both ways out.
        if (rv != CM_OK || !pszAddr) {
            delete[] pszAddr;
            CM_ERROR_TRACE_THIS("CMmClientSession::OnReceiveKDTResponse, PickFromResponse, Falied, sess_type"
                                << m_cSessionType << ", res: " << rv << ", status: " << lStatus);
            OnConnect(MM_SESS_ERROR_NO_MCS, nullptr);
            return;
        }
        m_wSequence = wSequence;
        char* pszExisted = nullptr;
        const BOOL bExist = m_pClientSessionManager ? m_pClientSessionManager->IsMCSExist(this, pszExisted) : FALSE;
        // Both marks have to be on the KDT transport before NormalConnect sends the next request.
        m_pKdtTransport->IsReconnect(TRUE);
        m_pKdtTransport->NeetToConnectAnotherKDT(TRUE);
        rv = NormalConnect(bExist, pszExisted, pszAddr, wPort, m_cSessionType, m_lpTicket, m_dwTicketLen,
                           m_lpLocationID, m_dwLocationLen);
        delete[] pszAddr;
        CM_ASSERTE(rv == CM_OK);
        return;
    }
    if (lStatus >= 625 && lStatus <= 628 && IsKaven()) {
        // The four statuses map one to one onto error codes: 627 gives
        // MM_SESS_ERROR_KAVEN_FULL_625 + 2.
        const CmResult code = MM_SESS_ERROR_KAVEN_FULL_625 + (lStatus - 625);
        // With a reconnect count of 0 or 1 the status falls through to OnConnect, which may try
        // again. From 2 on the sink is told about the capacity and no further attempt is started
        // here.
        if (m_dwReconnectCount > 1) {
            MutexReset();
            ReSet(0);
            CM_INFO_TRACE_THIS("CMmClientSession::OnReceiveKDTResponse: capacity full ,lStatus="
                               << lStatus << ", error_code=" << code
                               << ", notify cc capacity full, reconnect count=" << m_dwReconnectCount);
            if (m_pSink)
                m_pSink->OnSessionJoin(code, code, 0, 0);
            return;
        }
        CM_INFO_TRACE_THIS("CMmClientSession::OnReceiveKDTResponse: capacity full ,lStatus="
                           << lStatus << ", error_code=" << code << ", reconnect count=" << m_dwReconnectCount);
        CM_WARNING_TRACE_THIS("CMmClientSession::OnReceiveKDTResponse, sess_type: " << m_cSessionType
                                                                                    << ", lStatus = " << lStatus);
    } else if (lStatus == 200) {
        // PickFromResponse sets a type only when the answer names a gateway or DMZ, so the type of
        // an earlier answer has to be cleared first.
        m_byServerType = 0;
        // Freed here because PickFromResponse overwrites the pointer, and nulled so that a failed
        // parse leaves no dangling address.
        delete[] m_pszMCSAddr;
        m_pszMCSAddr = nullptr;
        const CmResult res = PickFromResponse(pmbBlock, m_pszMCSAddr, m_wMCSPort, m_wSequence);
        if (res != CM_OK) {
            CM_ERROR_TRACE_THIS("CMmClientSession::OnReceiveKDTResponse, PickFromResponse, Falied, sess_type"
                                << m_cSessionType << ", res: " << res << ", status: " << lStatus);
            OnConnect(MM_SESS_ERROR_NO_MCS, nullptr);
            return;
        }
        CM_INFO_TRACE_THIS("CMmClientSession::OnReceiveKDTResponse, res: " << m_pszMCSAddr << ", port: " << m_wMCSPort
                                                                           << ", sequence: " << m_wSequence
                                                                           << ", sess_type: " << m_cSessionType);
        // From now on OnConnect counts a failure on a gateway server in m_dwExtTimes.
        m_bConnectKDT = TRUE;
        if (m_pSink)
            m_pSink->OnSessionStatus(m_SessionID, MM_SESS_PROGRESS_KDT_ANSWERED);
        if (m_bReconnect)
            StopReconnect();
        BOOL bNew = FALSE;
        // The command transport may be shared with other sessions, which leaves three cases: a new
        // one is connected here, a connected one takes the join request at once, and one still
        // connecting is waited for until it reports to OnConnect.
        m_pCmdTransport = m_pClientSessionManager
                              ? m_pClientSessionManager->GetCmdTpt(m_cSessionType, CCmString(m_pszMCSAddr), m_wMCSPort,
                                                                   bNew, static_cast<DWORD>(m_lServerType))
                              : nullptr;
        CM_ASSERTE_RETURN_VOID(m_pCmdTransport);
        if (bNew) {
            // Set before Connect, because OnConnect expects this status when the transport reports
            // success.
            m_dwSessionStatus = MM_SESS_STATUS_CMD_CONNECTING;
            // Starts out as the server itself; ApplyGateway replaces it when the way leads through
            // a gateway.
            CCmInetAddr addr(m_pszMCSAddr, m_wMCSPort);
            ApplyGateway(addr, TRUE);
            // Encryption type 4 insists on SSL; the others take the connection type the manager
            // holds.
            const DWORD dwConnType = EncryptFlagCheckOpt::IsConnPattSSL(m_cEncryptType)
                                         ? FORCE_CONNTYPE_SSL
                                         : (m_pClientSessionManager ? m_pClientSessionManager->GetConnType() : 0);
            const CmResult rv = m_pCmdTransport->Connect(addr, m_cEncryptType, dwConnType, m_bDMZFlag,
                                                         CCmString(m_strDMZMCSAddr), m_byServerType, &m_glwHeader);
            if (rv != CM_OK) {
                CM_ERROR_TRACE_THIS("CMmClientSession::OnReceiveKDTResponse(), Connect Failed, "
                                    << "cmResult = " << rv);
                // Nothing is under way that would report the failure later.
                m_pKdtTransport->Disconnect(CM_OK);
                OnConnect(rv, nullptr);
                return;
            }
        } else if (m_pCmdTransport->IsConnected()) {
            if (m_pSink)
                m_pSink->OnSessionStatus(m_SessionID, MM_SESS_PROGRESS_CMD_SHARED);
            SendJoinRequest();
        } else {
            m_dwSessionStatus = MM_SESS_STATUS_CMD_CONNECTING;
        }
        // The KDT has done its part once the command transport is connected or on its way.
        m_pKdtTransport->Disconnect(CM_OK);
        return;
    } else if (lStatus == 0) {
        // No readable status line: nothing usable came back.
        CM_ERROR_TRACE_THIS("CMmClientSession::OnReceiveKDTResponse, sess_type: " << m_cSessionType
                                                                                  << ", no status");
        OnConnect(MM_SESS_ERROR_NO_MCS, nullptr);
        return;
    } else {
        CM_WARNING_TRACE_THIS("CMmClientSession::OnReceiveKDTResponse, sess_type: " << m_cSessionType
                                                                                    << ", lStatus = " << lStatus);
    }
    // Reached by statuses without a branch of their own and by the early capacity answers. The raw
    // status is passed on, not the mapped code.
    OnConnect(lStatus, nullptr);
}

// Common entry for the result of the KDT, command and data connections; pTransport tells which one
// by identity. The session also calls it with a null transport to report its own failures. Success
// moves the join one step on: request to the KDT, join request on the command transport, bind
// request on a data transport. Anything else cleans up, informs the sink and goes on to reconnect
// or give up.
void CMmClientSession::OnConnect(CmResult cmResult, void* pTransport)
{
    CM_INFO_TRACE_THIS("CMmClientSession::OnConnect, sess_type: "
                       << m_cSessionType << ", conf id: " << m_dwConfID << ", result: " << cmResult
                       << ", status: " << m_dwSessionStatus << ", cmd_tpt: " << (const void*)m_pCmdTransport
                       << ", data_nums: " << m_data_tpts.size() << ", m_dwReconnectCount: " << m_dwReconnectCount
                       << ", m_bReconnect: " << m_bReconnect << ", ExtTimes: " << m_dwExtTimes
                       << ", wSeqence: " << m_wSequence);
    if (cmResult == CM_OK && pTransport && pTransport == static_cast<void*>(m_pKdtTransport)) {
        // The text goes out without its NUL, which makes 5 bytes.
        CCmMessageBlock mb(sizeof(kWaker) - 1, kWaker, 0, 0);
        m_pKdtTransport->Send(&mb);
        // Limits the wait for the KDT's answer; OnReceiveKDTResponse cancels it.
        m_ResponseTimer.Schedule(this, CCmTimeValue(120, 0), 0);
        m_dwSessionStatus = MM_SESS_STATUS_KDT_REQUESTED;
        if (m_pSink)
            m_pSink->OnSessionStatus(m_SessionID, MM_SESS_PROGRESS_KDT_CONNECTED);
        return;
    }
    if (cmResult == CM_OK && pTransport && IsSameCmdTpt(static_cast<CMmSessionTransport*>(pTransport))) {
        // An unexpected status is only traced; the join request is sent all the same.
        if (m_dwSessionStatus != MM_SESS_STATUS_CMD_CONNECTING)
            CM_ERROR_TRACE_THIS("CMmClientSession::OnConnect, Error, " << m_dwSessionStatus);
        SendJoinRequest();
        return;
    }
    if (cmResult == CM_OK) {
        // The manager hands data transports over as their proxies.
        CMmDataTransportProxy* proxy = nullptr;
        // The pointers are compared as CMmSessionTransport addresses, because the base part of an
        // object may lie at another address than the object itself. A null pTransport matches no
        // entry and ends in the trace below.
        for (CMmDataTransportProxy* p : m_data_tpts) {
            if (p && static_cast<void*>(static_cast<CMmSessionTransport*>(p)) == pTransport)
                proxy = p;
        }
        if (!proxy) {
            CM_ERROR_TRACE_THIS("CMmClientSession::OnConnect, Error, p_tpt: " << pTransport);
            return;
        }
        SendBindChannelRequest(proxy);
        // With several data transports the status stays at DATA_CONNECTING until the last one is
        // up.
        m_dwSessionStatus = AllDataTptConned() ? MM_SESS_STATUS_BINDING : MM_SESS_STATUS_DATA_CONNECTING;
        return;
    }
    // A failed or cancelled proxy login goes straight to OnReconFailed and skips the reconnect
    // steps below.
    if (cmResult == CM_ERROR_NETWORK_PROXY_AUTH_FAILED || cmResult == CM_ERROR_NETWORK_PROXY_AUTH_CANCELLED) {
        OnReconFailed(cmResult);
        return;
    }
    // Counts only failures that came after the KDT had answered, and only for gateway servers.
    if (m_bConnectKDT && IsGlwServer())
        ++m_dwExtTimes;
    // A non-zero id means the server knows this session, so it is told before ReSet runs.
    if (m_SessionID != 0)
        LeaveFromServer(m_SessionID, 0);
    MutexReset();
    // Once the reconnect count has reached 5 the session gives up. It reports m_cmErrorCode, the
    // error recorded for this run of reconnects, and not the latest one.
    if (m_dwReconnectCount > 4) {
        OnReconFailed(m_cmErrorCode);
        return;
    }
    // The sink hears of a failed join or of a lost session, depending on whether the join had been
    // completed. Both are decided before ReSet, while the state and the id are still those of the
    // lost connection.
    if (m_pSink) {
        if (SessionNotJoined())
            m_pSink->OnSessionJoin(MM_SESS_ERROR_CONNECTION_LOST, MM_SESS_ERROR_CONNECTION_LOST, 0, 0);
        else
            m_pSink->OnSessionLeave(MM_SESS_ERROR_CONNECTION_LOST, MM_SESS_ERROR_CONNECTION_LOST, m_SessionID);
    }
    ReSet(0);
    // When the switch takes over, no reconnect is started here.
    if (SwitchToDc(cmResult))
        return;
    // The first failure records its cause and starts the reconnecting; later ones leave the cause
    // alone unless none is recorded. If error A is followed by B, giving up still reports A.
    if (!m_bReconnect) {
        m_cmErrorCode = cmResult;
        StartReconnect();
    } else if (m_cmErrorCode == 0) {
        m_cmErrorCode = cmResult;
    }
}

// Sends the join PDU on the command transport, which must be connected. It is called from
// OnConnect for a fresh transport and from OnReceiveKDTResponse for a shared one that is already
// up.
void CMmClientSession::SendJoinRequest()
{
    BYTE* pUserInfo = nullptr;
    DWORD dwUserLen = 0;
    // GetUserInfo hands back a new[] buffer that belongs to this method, so it is freed even when
    // the call fails.
    if (!m_pSink || m_pSink->GetUserInfo(pUserInfo, dwUserLen) != CM_OK) {
        delete[] pUserInfo;
        CM_ERROR_TRACE_THIS("CMmClientSession::SendJoinRequest, GetUserInfo Failed");
        return;
    }
    std::unique_ptr<BYTE[]> userInfo(pUserInfo);
    CM_INFO_TRACE_THIS("CMmClientSession::SendJoinRequest, sess_type: "
                       << m_cSessionType << ", conf id: " << m_dwConfID << ", pCmdTpt: " << (const void*)m_pCmdTransport
                       << ", SessStatus: " << m_dwSessionStatus << ", RequiredVer: " << m_dwRequiredVer
                       << ", ClientVer: " << m_dwClientVer << ", Features: " << m_dwSessFeatures);
    CM_ASSERTE_RETURN_VOID(m_pCmdTransport);
    // The lengths travel in 16 bits: a longer text would be cut and misread.
    CM_ASSERTE_RETURN_VOID(m_dwTicketLen <= 0xFFFF && dwUserLen <= 0xFFFF);
    std::unique_ptr<CCmMessageBlock> mb;
    CmResult rv;
    if (m_cSessionType == 16) {
        // Session type 16 has its own request, which is given no versions, features or breakout
        // flags.
        CMmSessionJoinPDURequestRVN2Play pdu(m_cEncryptType, m_cSessionType, m_wSequence, m_lpTicket,
                                             static_cast<WORD>(m_dwTicketLen), userInfo.get(),
                                             static_cast<WORD>(dwUserLen), m_dwSeqOfCreate);
        mb.reset(new CCmMessageBlock(pdu.GetLength()));
        rv = pdu.Encode(*mb);
    } else {
        // The host flag is sent only together with the breakout flag, so a leftover m_bBOHost
        // cannot mark a plain join as a host's.
        CMmCommPduJoinSessRequest pdu(m_cEncryptType, m_cSessionType, m_wSequence, m_lpTicket,
                                      static_cast<WORD>(m_dwTicketLen), userInfo.get(), static_cast<WORD>(dwUserLen),
                                      m_dwSeqOfCreate, m_dwRequiredVer, m_dwClientVer, m_dwSessFeatures, m_stRevedInfo,
                                      static_cast<BYTE>(m_bIsBO && m_bBOHost ? 1 : 0), static_cast<BYTE>(m_bIsBO ? 1 : 0));
        mb.reset(new CCmMessageBlock(pdu.GetLength()));
        rv = pdu.Encode(*mb);
    }
    CM_ASSERTE_RETURN_VOID(rv == CM_OK);
    rv = m_pCmdTransport->Send(mb.get());
    CM_ASSERTE_RETURN_VOID(rv == CM_OK);
    // Set only after Send succeeded, so JOIN_SENT means that the transport took the request.
    m_dwSessionStatus = MM_SESS_STATUS_JOIN_SENT;
    if (m_pSink)
        m_pSink->OnSessionStatus(m_SessionID, MM_SESS_PROGRESS_JOIN_SENT);
    // The same timer that watched the KDT now limits the wait for the server; that earlier wait
    // was cancelled when the KDT answered.
    m_ResponseTimer.Schedule(this, CCmTimeValue(120, 0), 0);
}

// Takes the server's verdict on the join request. A rejection goes back through OnConnect for
// another attempt; an acceptance stores the ids, informs the sink and then starts the data
// transports.
void CMmClientSession::OnMCSSessionJoin(const CMmSessionJoinPDUResponse* sjResponse,
                                        CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(sjResponse);
    const CmResult code = sjResponse->GetReturnCode();
    if (code != CM_OK) {
        CM_WARNING_TRACE_THIS("CMmClientSession::OnMCSSessionJoin, return_code: "
                              << code << ", sess_type: " << m_cSessionType << ", conf id: " << m_dwConfID
                              << ", cmd_tpt: " << (const void*)m_pCmdTransport << ", tpts_num: " << m_data_tpts.size()
                              << ", sequence = " << m_wSequence << ", status: " << m_dwSessionStatus
                              << ", reject_times: " << m_dwRejectTime);
        // Four rejections in a row lead to a new attempt; the fifth gives up with the server's
        // code.
        if (++m_dwRejectTime > 4) {
            OnReconFailed(code);
            return;
        }
        // This has to be set before OnConnect, as the reconnect that follows goes through the KDT
        // transport again.
        if (code == MM_SESS_ERROR_TO_DATA_CENTRE)
            m_pKdtTransport->ForceServerToDataCenter(TRUE);
        OnConnect(code, nullptr);
        return;
    }
    // An accepted join ends the row of rejections, so later ones are counted from zero.
    m_dwRejectTime = 0;
    m_wPortData = sjResponse->GetPort();
    m_SessionID = sjResponse->GetSessionID();
    m_UserID = sjResponse->GetUserID();
    m_dwSessionConfID = sjResponse->GetConfID();
    // The release store lets a thread that reads the version with acquire also see the ids written
    // above.
    m_dwServerVer.store(sjResponse->GetServerVer(), std::memory_order_release);
    CM_INFO_TRACE_THIS("CMmClientSession::OnMCSSessionJoin, sess_type: "
                       << m_cSessionType << ", sess_id: " << m_SessionID.GetBuffer() << ", user_id: "
                       << m_UserID.GetBuffer() << ", sess_conf_id: " << m_dwSessionConfID
                       << ", udp_port: " << m_wPortData << ", ServerVer: " << GetServerVer());
    if (m_pSink)
        m_pSink->OnSessionJoin(CM_OK, CM_OK, sjResponse->GetSessionID(), sjResponse->GetUserID());
    // Tested after the sink's callback, which may have ended the session; without a command
    // transport no data transports are started.
    if (!m_pCmdTransport)
        return;
    // Data transports left from before are not joined by a second set; the case is traced and
    // nothing is started.
    if (!m_data_tpts.empty()) {
        CM_ERROR_TRACE_THIS("CMmClientSession::OnMCSSessionJoin, Error, " << m_data_tpts.size());
        return;
    }
    StartDataTpts();
}

void CMmClientSession::OnMCSSessionStatus(const CMmSessionStatusPUDResponse* ssResponse,
                                          CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(ssResponse);
    CM_INFO_TRACE_THIS("CMmClientSession::OnMCSSessionStatus(), SessionType = "
                       << m_cSessionType << ", conf id = " << m_dwConfID
                       << ", session id = " << ssResponse->GetSessionID().GetBuffer());
    // Passes on the session id from the PDU, not the stored m_SessionID.
    if (m_pSink)
        m_pSink->OnSessionStatus(ssResponse->GetSessionID(), ssResponse->GetSessionStatus());
}

void CMmClientSession::OnMCSCommandReceive(const CMmApplicationCommandPDURVN2* acPDU,
                                           CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(acPDU);
    CM_ASSERTE_RETURN_VOID(m_pSink);
    const CCmString& cmd = acPDU->GetCommand();
    // The sink gets a pointer to the command's own bytes, not a copy. They are const behind the
    // cast, so the sink must not write to them, and it has to copy what it wants to keep after the
    // call.
    m_pSink->OnReceiveCommand(acPDU->GetID(), acPDU->GetCmdLength(),
                              reinterpret_cast<BYTE*>(const_cast<char*>(cmd.data())));
}

} // namespace _NEWCS_

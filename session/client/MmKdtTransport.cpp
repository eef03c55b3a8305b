// KDT ticket transport: the request URL of a normal or breakout join, the
// channel (or the two racing channels) that carries it, and the hand-over
// of the answer to the session.
#include "session/client/MmKdtTransport.h"

#include "session/client/ConSecOptBase.h"
#include "session/client/MmClientSession.h"
#include "session/http/CmChannelManager.h"
#include "session/http/CmHttpUrl.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

const char* PathOf(MM_SESSION_TYPE cSessionType)
{
    switch (cSessionType) {
    case 4:
        return "/trvmv.smi?ticket=";
    case 8:
        return "/trvma.smi?ticket=";
    case 16:
        return "/trvns.smi?ticket=";
    case 32:
        return "/trvms.smi?ticket=";
    default:
        return nullptr;
    }
}

// Decimal text through the shared helper; empty when it wrote nothing.
CCmString Decimal(uint32_t aValue, int aBufLen)
{
    char buf[32];
    const int n = ConSecOptBase::streamnumber(buf, aBufLen, aValue);
    return CCmString(buf, static_cast<size_t>(n > 0 ? n : 0));
}

} // namespace

void MmAppendQueryValue(CCmString& aOut, const BYTE* aBytes, size_t aLen)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < aLen; ++i) {
        const BYTE c = aBytes[i];
        if (c <= 0x20 || c == 0x7F || c >= 0x80 || c == '&' || c == '#' || c == '%') {
            aOut += '%';
            aOut += kHex[c >> 4];
            aOut += kHex[c & 0x0F];
        } else {
            aOut += static_cast<char>(c);
        }
    }
}

CMmKdtTransport::CMmKdtTransport(CCmChannelManager* pChannelManager, CMmClientSession* pClientSession)
    : m_pClientSession(pClientSession), m_pChannelManager(pChannelManager)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::CMmKdtTransport(),pClientSession " << (const void*)pClientSession);
}

CMmKdtTransport::~CMmKdtTransport()
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::~CMmKdtTransport()");
    Disconnect(CM_OK);
}

DWORD CMmKdtTransport::AddReference()
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::AddReference");
    return CCmReferenceControlT<CCmMutexNullSingleThread>::AddReference();
}

DWORD CMmKdtTransport::ReleaseReference()
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::ReleaseReference");
    return CCmReferenceControlT<CCmMutexNullSingleThread>::ReleaseReference();
}

BOOL CMmKdtTransport::IsSessionKaven() const
{
    return m_pClientSession && m_pClientSession->IsKaven();
}

void CMmKdtTransport::IsReconnect(BOOL bReconnect)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::IsReconnect() 2");
    m_bReconnect = bReconnect;
}

void CMmKdtTransport::NeetToConnectAnotherKDT(BOOL bNeed)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::NeetToConnectAnotherKDT()");
    m_bGetAnotherKDTAddr = bNeed;
}

CmResult CMmKdtTransport::FormatTicket(CCmString& strTicket, MM_SESSION_TYPE cSessionType, const BYTE* lpTicket,
                                       DWORD dwTicketLen, const CCmString* strMCSAddr, const void* lpLocationID,
                                       DWORD dwLocationLen)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::FormatTicket()");
    const char* path = PathOf(cSessionType);
    if (!path)
        return CM_ERROR_FAILURE;
    strTicket += path;
    if (lpTicket)
        MmAppendQueryValue(strTicket, lpTicket, dwTicketLen);
    const BYTE* location = static_cast<const BYTE*>(lpLocationID);
    if (!m_bForceServerOnDC && location && location[0] != 0) {
        strTicket += "&locationid=";
        MmAppendQueryValue(strTicket, location, dwLocationLen);
    }
    strTicket += "&mcsip=";
    if (!m_bForceServerOnDC && strMCSAddr)
        MmAppendQueryValue(strTicket, reinterpret_cast<const BYTE*>(strMCSAddr->data()), strMCSAddr->size());
    if (!m_pClientSession) {
        CM_ERROR_TRACE_THIS("CMmKdtTpt::FormatTicket, ClientSess: Null");
        return CM_OK;
    }
    void* pTag = nullptr;
    if (cSessionType == 8 && m_pClientSession->GetOpt(14, pTag) == CM_OK && pTag && *static_cast<BYTE*>(pTag) == 1)
        strTicket += "&hybrid=1";
    const DWORD dwRequiredVer = m_pClientSession->GetRequiredVer();
    if (dwRequiredVer != 0) {
        const CCmString ver = Decimal(dwRequiredVer, 32);
        if (ver.empty()) {
            CM_ERROR_TRACE_THIS("CMmKdtTransport::FormatTicket, requver=" << dwRequiredVer);
            return CM_ERROR_FAILURE;
        }
        strTicket += "&version=" + ver;
    }
    const CCmString& glw = m_pClientSession->GetGlwLocationId();
    if (m_pClientSession->IsKtnConf() && !glw.empty()) {
        strTicket += "&glwlocationid=";
        MmAppendQueryValue(strTicket, reinterpret_cast<const BYTE*>(glw.data()), glw.size());
    }
    if (m_pClientSession->IsBrennixSession())
        strTicket += "&brennix=1";
    return CM_OK;
}

CmResult CMmKdtTransport::FormatBOTicket(CCmString& strTicket, MM_SESSION_TYPE cSessionType, const BYTE* lpTicket,
                                         DWORD dwTicketLen, const CCmString* strMCSAddr, BOOL bHost, WORD wSequence,
                                         const void* lpLocationID, DWORD dwLocationLen)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::FormatBOTicket()");
    const CmResult rv =
        FormatTicket(strTicket, cSessionType, lpTicket, dwTicketLen, strMCSAddr, lpLocationID, dwLocationLen);
    if (rv != CM_OK)
        return rv;
    CM_ASSERTE_RETURN(m_pClientSession, CM_ERROR_FAILURE);
    if (cSessionType == 32 || m_pClientSession->IsHybridSession()) {
        strTicket += "&bo=1&sequenceid=" + Decimal(m_pClientSession->GetBoSequId(), 32);
    } else if (!bHost || m_bReconnect) {
        const CCmString seq = Decimal(wSequence, 16);
        if (seq.empty()) {
            CM_ERROR_TRACE_THIS("CMmKdtTransport::FormatBOTicket, sequ=" << wSequence);
            return CM_ERROR_FAILURE;
        }
        strTicket += "&bo=1&sequenceid=" + seq;
    } else {
        strTicket += "&bo=1";
    }
    return CM_OK;
}

CCmString CMmKdtTransport::UrlStart(const char* pszKdtAddr)
{
    void* pMode = nullptr;
    DWORD dwMode = 0;
    if (m_pClientSession && m_pClientSession->GetOpt(10, pMode) == CM_OK && pMode)
        dwMode = *static_cast<DWORD*>(pMode);
    if (dwMode != 0)
        CM_WARNING_TRACE_THIS("CMmKdtTransport::Connect(), plain HTTP to the KDT, the ticket travels unprotected");
    return CCmString(dwMode != 0 ? "http://" : "https://") + pszKdtAddr;
}

CmResult CMmKdtTransport::RedirectionValue(const char* pszKdtAddr, WORD wPort, CCmString& aValue)
{
    const CCmString port = Decimal(wPort, 32);
    if (port.empty()) {
        CM_ERROR_TRACE_THIS("CMmKdtTransport::Connect, port=" << wPort);
        return CM_ERROR_FAILURE;
    }
    aValue = CCmString("http://") + pszKdtAddr;
    const CCmString withPort = ":" + port;
    if (!ConSecOptBase::consearch(pszKdtAddr, static_cast<int>(ConSecOptBase::get_content_len(pszKdtAddr)),
                                  withPort.data(), static_cast<int>(withPort.size())))
        aValue += withPort;
    return CM_OK;
}

CmResult CMmKdtTransport::OpenUrl(const CCmString& aText, WORD wPort, BOOL bRace, const char* pszKdtAddr,
                                  const char* aWhat)
{
    CCmHttpUrl* pUrl = nullptr;
    if (!m_pChannelManager || m_pChannelManager->CreateUrl(pUrl, aText) != CM_OK || !pUrl) {
        CM_ERROR_TRACE_THIS("CMmKdtTransport::Connect()" << aWhat << ", Error creating url");
        return CM_ERROR_FAILURE;
    }
    CCmComAutoPtr<CCmHttpUrl> url(pUrl);
    pUrl->ReleaseReference();
    url->SetPort(wPort);
    CmResult rv = CM_OK;
    if (bRace) {
        if (!m_pHttpChannel1.Get() &&
            m_pChannelManager->CreateChannelHttpClient(m_pHttpChannel1.ParaOut(), url.Get(),
                                                       CCmChannelManager::CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY) !=
                CM_OK) {
            CM_ERROR_TRACE_THIS("CMmKdtTransport::Connect(), Error creating Http client1");
            m_pHttpChannel1 = nullptr;
            return CM_ERROR_FAILURE;
        }
        if (!m_pHttpChannel2.Get() &&
            m_pChannelManager->CreateChannelHttpClient(m_pHttpChannel2.ParaOut(), url.Get(),
                                                       CCmChannelManager::CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY) !=
                CM_OK) {
            CM_ERROR_TRACE_THIS("CMmKdtTransport::Connect(), Error creating Http client2");
            m_pHttpChannel2 = nullptr;
            return CM_ERROR_FAILURE;
        }
        CCmString value;
        if ((rv = RedirectionValue(pszKdtAddr, wPort, value)) != CM_OK)
            return rv;
        m_pHttpChannelConnectResultMap.clear();
        m_pHttpChannel1->SetOrAddRequestHeader("X-TRV-Redirection-Address", value);
        m_pHttpChannel2->SetOrAddRequestHeader("X-TRV-Redirection-Address", value);
        m_pHttpChannel1->AsyncOpen(this);
        return m_pHttpChannel2->AsyncOpen(this);
    }
    if (!m_pHttpChannel.Get() &&
        m_pChannelManager->CreateChannelHttpClient(m_pHttpChannel.ParaOut(), url.Get(),
                                                   CCmChannelManager::CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmKdtTransport::Connect()" << aWhat << ", Error creating Http client");
        m_pHttpChannel = nullptr;
        return CM_ERROR_FAILURE;
    }
    if (IsSessionKaven()) {
        CCmString value;
        if ((rv = RedirectionValue(pszKdtAddr, wPort, value)) != CM_OK)
            return rv;
        m_pHttpChannel->SetOrAddRequestHeader("X-TRV-Redirection-Address", value);
    }
    return m_pHttpChannel->AsyncOpen(this);
}

CmResult CMmKdtTransport::Connect(const char* pszKdtAddr, WORD wPort, MM_SESSION_TYPE cSessionType,
                                  const BYTE* lpTicket, DWORD dwTicketLen, const void* lpLocationID,
                                  DWORD dwLocationLen, const CCmString* strMCSAddr)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::Connect(),addr = " << (pszKdtAddr ? pszKdtAddr : "") << ",port = " << wPort
                                                           << ",sessiontype = " << cSessionType);
    CM_ASSERTE_RETURN(pszKdtAddr, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(lpTicket, CM_ERROR_NULL_POINTER);
    Disconnect(CM_OK);
    CCmString text = UrlStart(pszKdtAddr);
    const CmResult rv =
        FormatTicket(text, cSessionType, lpTicket, dwTicketLen, strMCSAddr, lpLocationID, dwLocationLen);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmKdtTransport::Connect(), Error formating");
        return rv;
    }
    return OpenUrl(text, wPort, IsSessionKaven(), pszKdtAddr, "");
}

CmResult CMmKdtTransport::Connect(BOOL bHost, WORD wSequence, const char* pszKdtAddr, WORD wPort,
                                  MM_SESSION_TYPE cSessionType, const BYTE* lpTicket, DWORD dwTicketLen,
                                  const void* lpLocationID, DWORD dwLocationLen, const CCmString* strMCSAddr)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::Connect(), BO ,host " << bHost << ",wSequence = " << wSequence
                                                               << ",addr = " << (pszKdtAddr ? pszKdtAddr : "")
                                                               << ",port = " << wPort
                                                               << ",sessiontype = " << cSessionType);
    CM_ASSERTE_RETURN(pszKdtAddr, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(lpTicket, CM_ERROR_NULL_POINTER);
    Disconnect(CM_OK);
    CCmString text = UrlStart(pszKdtAddr);
    const CmResult rv = FormatBOTicket(text, cSessionType, lpTicket, dwTicketLen, strMCSAddr, bHost, wSequence,
                                       lpLocationID, dwLocationLen);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmKdtTransport::Connect(), BO, Error formating");
        return rv;
    }
    return OpenUrl(text, wPort, FALSE, pszKdtAddr, ", BO");
}

void CMmKdtTransport::OnConnect(CmResult aResult, ICmChannel* aChannelId)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::OnConnect(),aResult = " << aResult << ",channel id = "
                                                                 << (const void*)aChannelId);
    if (!m_pClientSession)
        return;
    if (IsSessionKaven() && !m_pHttpChannel.Get()) {
        // The race of two channels: the first to open carries the request.
        if (aResult == CM_OK) {
            if (aChannelId == m_pHttpChannel1.Get()) {
                CM_INFO_TRACE_THIS("CMmKdtTransport::OnConnect(), m_pHttpChannel1= "
                                   << (const void*)m_pHttpChannel1.Get() << " aChannelId= " << (const void*)aChannelId);
                m_pHttpChannel = m_pHttpChannel1.Get();
                m_pHttpChannel1 = nullptr;
                if (m_pHttpChannel2.Get()) {
                    m_pHttpChannel2->Disconnect(CM_OK);
                    m_pHttpChannel2 = nullptr;
                }
            } else {
                CM_INFO_TRACE_THIS("CMmKdtTransport::OnConnect(), m_pHttpChannel2= "
                                   << (const void*)m_pHttpChannel2.Get() << " aChannelId =" << (const void*)aChannelId);
                m_pHttpChannel = m_pHttpChannel2.Get();
                m_pHttpChannel2 = nullptr;
                if (m_pHttpChannel1.Get()) {
                    m_pHttpChannel1->Disconnect(CM_OK);
                    m_pHttpChannel1 = nullptr;
                }
            }
        }
        m_pHttpChannelConnectResultMap.emplace(aChannelId, aResult);
        auto resultOf = [this](ICmChannelHttpClient* pChannel) -> int32_t {
            if (!pChannel)
                return 0;
            auto it = m_pHttpChannelConnectResultMap.find(pChannel);
            return it == m_pHttpChannelConnectResultMap.end() ? 0 : it->second;
        };
        if (resultOf(m_pHttpChannel1.Get()) != 0 && resultOf(m_pHttpChannel2.Get()) != 0) {
            m_pHttpChannel1->Disconnect(CM_OK);
            m_pHttpChannel1 = nullptr;
            m_pHttpChannel2->Disconnect(CM_OK);
            m_pHttpChannel2 = nullptr;
            m_pClientSession->OnConnect(aResult, nullptr);
            return;
        }
        if (aResult != CM_OK)
            return;
    } else if (aResult != CM_OK) {
        m_pClientSession->OnConnect(aResult, nullptr);
        return;
    }
    if (!m_pHttpChannel.Get())
        return;
    DWORD dwBuf = 0x100000;
    const CmResult rv = m_pHttpChannel->SetOption(CM_OPT_TRANSPORT_SEND_BUF_LEN, &dwBuf);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmKdtTransport::OnConnect(), SetOption() Failed, "
                            << "cmResult = " << rv);
        m_pHttpChannel->Disconnect(CM_OK);
        m_pClientSession->OnConnect(rv, nullptr);
        return;
    }
    m_pHttpChannel->SetRequestMethod("GET");
    m_pClientSession->OnConnect(CM_OK, this);
}

void CMmKdtTransport::OnReceive(CCmMessageBlock& Data, ICmTransport* pTransport, CCmTransportParameter* /*aPara*/)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::OnReceive(),pTransport = " << (const void*)pTransport);
    int32_t status = 0;
    if (m_pHttpChannel.Get() && m_pHttpChannel->GetResponseStatus(status) != CM_OK)
        status = 0;
    if (m_pClientSession)
        m_pClientSession->OnReceiveKDTResponse(&Data, status);
}

void CMmKdtTransport::OnSend(ICmTransport* /*pTransport*/, CCmTransportParameter* /*aPara*/)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::OnSend");
    Disconnect(CM_OK);
    if (m_pClientSession)
        m_pClientSession->OnDisconnect(CM_ERROR_TIMEOUT, nullptr);
}

void CMmKdtTransport::OnDisconnect(CmResult aReason, ICmTransport* pTransport)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::OnDisconnect(),aReason = " << aReason << ",pTransport = "
                                                                    << (const void*)pTransport);
    if (m_pClientSession)
        m_pClientSession->OnDisconnect(aReason, nullptr);
}

CmResult CMmKdtTransport::Send(CCmMessageBlock* pmbBlock)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::Send()");
    CM_ASSERTE_RETURN(m_pHttpChannel.Get(), CM_ERROR_NULL_POINTER);
    if (pmbBlock)
        m_pHttpChannel->SendData(*pmbBlock, nullptr);
    return CM_OK;
}

CmResult CMmKdtTransport::Disconnect(CmResult aReason)
{
    CM_INFO_TRACE_THIS("CMmKdtTransport::Disconnect, " << aReason);
    if (m_pHttpChannel.Get()) {
        m_pHttpChannel->Disconnect(aReason);
        m_pHttpChannel = nullptr;
    }
    if (IsSessionKaven()) {
        if (m_pHttpChannel1.Get()) {
            m_pHttpChannel1->Disconnect(aReason);
            m_pHttpChannel1 = nullptr;
        }
        if (m_pHttpChannel2.Get()) {
            m_pHttpChannel2->Disconnect(aReason);
            m_pHttpChannel2 = nullptr;
        }
    }
    return CM_OK;
}

} // namespace _NEWCS_

// Session transport base: candidates of a data connection by server kind,
// the gateway preamble and the connect result common to every transport.
#include "session/client/MmSessionTransport.h"

#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTimerWrapperID.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

const CCmTimeValue kAtOnce(0, 0);
// A start delay: the detection connector reads a positive one as a grace delay.
const CCmTimeValue kLater(-2, 0);
const CCmTimeValue kDetectionTimeout(15, 0);

bool HasControlByte(const CCmString& aText)
{
    for (unsigned char c : aText) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

class CMmDeferredDelete : public ICmTimerHandler
{
public:
    explicit CMmDeferredDelete(CMmSessionTransport* pTpt) : m_pTpt(pTpt) {}
    void OnTimeout(const CCmTimeValue& /*aCurTime*/, void* /*aArg*/) override
    {
        delete m_pTpt;
        delete this;
    }

private:
    CMmSessionTransport* m_pTpt;
};

} // namespace

void MmDeleteTransportLater(CMmSessionTransport* pTpt)
{
    ICmTimerQueue* pQueue = CmGetCurrentThreadTimerQueue();
    auto* pDeferred = new CMmDeferredDelete(pTpt);
    if (!pQueue || pQueue->ScheduleTimer(pDeferred, nullptr, CCmTimeValue(0, 0), 1) != CM_OK) {
        delete pDeferred;
        delete pTpt;
    }
}

BOOL MmBuildGlwPreamble(const GLW_DATA_HEADER& aHeader, BOOL bDMZ, const CCmString& strDMZ, BOOL bKaven,
                        DWORD aMediaDataType, CCmString& aPreamble)
{
    if (HasControlByte(aHeader.strRedirectAddr) || HasControlByte(aHeader.strLocationId) ||
        (bDMZ && HasControlByte(strDMZ)))
        return FALSE;
    CCmString text("GET /\r\nHTTP/1.1\r\nExpires: Mon, 18 May 1974 00:00:00 GMT\r\nPragma: no-cache\r\n"
                   "Accept: application/torva-ssl-gateway, */*\r\n");
    if (bDMZ)
        text += "X-Trv-Redirection-Enc-Addr: " + strDMZ + "\r\n";
    else
        text += CCmString(bKaven ? "X-TRV-Redirection-Address: tcp://" : "TRV-Redirection-Address: tcp://") +
                aHeader.strRedirectAddr + "\r\n";
    if (!aHeader.strLocationId.empty())
        text += CCmString(bKaven ? "X-TRV-Location-ID: " : "TRV-Location-ID: ") + aHeader.strLocationId + "\r\n";
    text += bKaven ? "X-TRV-Redirection-Option: 1\r\n" : "TRV-Redirection-Option: 1\r\n";
    if (bKaven && (aMediaDataType == 1 || aMediaDataType == 3))
        text += "TRV-MediaType: 1\r\n";
    else if (bKaven && (aMediaDataType == 2 || aMediaDataType == 4))
        text += "TRV-MediaType: 2\r\n";
    text += "\r\n";
    aPreamble = text;
    return TRUE;
}

CMmSessionTransport::~CMmSessionTransport()
{
    CMmSessionTransport::Disconnect(CM_OK);
}

CmResult CMmSessionTransport::Connect(const CCmInetAddr& /*Addr*/)
{
    return CM_OK;
}

CmResult CMmSessionTransport::Disconnect(CmResult aReason)
{
    if (m_pTransport.Get()) {
        m_pTransport->Disconnect(CM_OK);
        m_pTransport = nullptr;
    }
    if (m_pConnector.Get()) {
        m_pConnector->CancelConnect(aReason);
        m_pConnector = nullptr;
    }
    return CM_OK;
}

CmResult CMmSessionTransport::Send(CCmMessageBlock* pmbBlock)
{
    if (!m_pTransport.Get() || !pmbBlock)
        return CM_ERROR_NULL_POINTER;
    return m_pTransport->SendData(*pmbBlock, nullptr);
}

CmResult CMmSessionTransport::GetTransport(ICmTransport*& pTransport)
{
    if (!m_pTransport.Get())
        return CM_ERROR_NULL_POINTER;
    pTransport = m_pTransport.Get();
    return CM_OK;
}

BOOL CMmSessionTransport::IsCmdTransport()
{
    CM_INFO_TRACE_THIS("CMmSessionTransport::IsCmdTransport()," << m_bIsCmdTransport);
    return m_bIsCmdTransport;
}

BOOL CMmSessionTransport::IsConnected()
{
    CM_INFO_TRACE_THIS("CMmSessionTransport::IsConnected()," << m_bConnected);
    return m_bConnected;
}

void CMmSessionTransport::OnConnectIndication(CmResult aResult, ICmTransport* pTransport,
                                              ICmAcceptorConnectorId* /*aRequestID*/)
{
    if (aResult != CM_OK || !pTransport) {
        m_pTransport = nullptr;
        CM_WARNING_TRACE_THIS("CMmSessionTransport::OnConnectIndication()"
                              << ", Connect Failed, cmResult = " << aResult);
        return;
    }
    const CmResult rv = pTransport->OpenWithSink(static_cast<ICmTransportSink*>(this));
    if (rv != CM_OK) {
        m_pTransport = nullptr;
        CM_WARNING_TRACE_THIS("CMmSessionTransport::OnConnectIndication()"
                              << ", OpenWithSink Failed, cmResult = " << rv);
        return;
    }
    m_pTransport = pTransport;
}

void CMmSessionTransport::OnReceive(CCmMessageBlock& /*Data*/, ICmTransport* /*pTransport*/,
                                    CCmTransportParameter* /*aPara*/)
{
}

void CMmSessionTransport::OnSend(ICmTransport* /*pTransport*/, CCmTransportParameter* /*aPara*/)
{
    CM_INFO_TRACE_THIS("CMmSessionTransport::OnSend()");
}

void CMmSessionTransport::OnDisconnect(CmResult /*aReason*/, ICmTransport* /*pTransport*/)
{
    Disconnect(CM_OK);
}

void CMmSessionTransport::InConnDataTptByUdp(const CCmInetAddr& addr, CCmTimeValue& t_val)
{
    CM_ASSERTE_RETURN_VOID(m_pConnector.Get());
    m_pConnector->AddConnection(MM_CTYPE_DATA_UDP, addr, &t_val);
}

void CMmSessionTransport::InConnDataTptByTcp(const CCmInetAddr& addr, CCmTimeValue& t_val, BOOL is_encrypted)
{
    CM_ASSERTE_RETURN_VOID(m_pConnector.Get());
    if (!is_encrypted)
        m_pConnector->AddConnection(MM_CTYPE_DATA_TCP, addr, &t_val);
}

void CMmSessionTransport::InConnDataTptBySSL(const CCmInetAddr& addr, CCmTimeValue& t_val)
{
    CM_ASSERTE_RETURN_VOID(m_pConnector.Get());
    m_pConnector->AddConnection(MM_CTYPE_DATA_SSL, addr, &t_val);
}

void CMmSessionTransport::GlwConnDataTptBySSL(const CCmInetAddr& MCSAddrNotUDP, GLW_DATA_HEADER* pHeader,
                                              CCmTimeValue& t_val, BOOL bDMZ, const CCmString& strDMZ)
{
    CM_ASSERTE_RETURN_VOID(m_pConnector.Get());
    if (!pHeader) {
        CM_ERROR_TRACE_THIS("CMmSessionTransport::GlwConnDataTptBySSL, glw_header: Null");
        return;
    }
    CCmString preamble;
    if (!MmBuildGlwPreamble(*pHeader, bDMZ, strDMZ, IsKaven(), m_dwMediaDataType, preamble)) {
        CM_ERROR_TRACE_THIS("CMmSessionTransport::GlwConnDataTptBySSL, control byte in the gateway facts");
        return;
    }
    CM_INFO_TRACE_THIS("CMmSessionTransport::GlwConnDataTptBySSL, media_data_type=" << m_dwMediaDataType
                                                                                     << ", http_header=" << preamble);
    CCmInetAddr addr(MCSAddrNotUDP);
    addr.SetUserData(preamble);
    addr.Lock();
    m_pConnector->AddConnection(MM_CTYPE_GLW_SSL_FIRST, addr, &t_val);
    m_pConnector->AddConnection(MM_CTYPE_GLW_SSL_SECOND, addr, &t_val);
}

void CMmSessionTransport::InConnDataTpt(const CCmInetAddr& MCSAddrUDP, const CCmInetAddr& MCSAddrNotUDP,
                                        const CCmInetAddr& McsAddrNotUdp_2, BOOL is_encrypted, BOOL bRvnPlaySess,
                                        BOOL /*bConnSSL*/, DWORD dwForceConnType, DWORD dwServerType,
                                        GLW_DATA_HEADER* pGlwHeader, BOOL bDMZ, CCmString strDMZ)
{
    CM_ASSERTE_RETURN_VOID(m_pConnector.Get());
    CCmTimeValue now(kAtOnce);
    CCmTimeValue later(kLater);
    const DWORD F = dwForceConnType;
    if (dwServerType == 1 || dwServerType == 2) {
        if (bRvnPlaySess) {
            if (F == FORCE_CONNTYPE_SSL || is_encrypted) {
                GlwConnDataTptBySSL(MCSAddrNotUDP, pGlwHeader, now, bDMZ, strDMZ);
            } else if (bDMZ) {
                GlwConnDataTptBySSL(MCSAddrNotUDP, pGlwHeader, later, bDMZ, strDMZ);
            } else {
                InConnDataTptByTcp(McsAddrNotUdp_2, later, is_encrypted);
                GlwConnDataTptBySSL(MCSAddrNotUDP, pGlwHeader, later, FALSE, strDMZ);
            }
        } else if (F == FORCE_CONNTYPE_UDP) {
            if (bDMZ)
                CM_ERROR_TRACE_THIS("CMmSessionTransport::InConnDataTpt FORCE_CONNTYPE_UDP, but in DMZ mode");
            else
                InConnDataTptByUdp(MCSAddrUDP, now);
        } else if (F == FORCE_CONNTYPE_SSL) {
            GlwConnDataTptBySSL(MCSAddrNotUDP, pGlwHeader, now, bDMZ, strDMZ);
        } else if (F == FORCE_CONNTYPE_TCP || F == FORCE_CONNTYPE_NONE) {
            if (bDMZ) {
                GlwConnDataTptBySSL(MCSAddrNotUDP, pGlwHeader, later, bDMZ, strDMZ);
            } else {
                if (F == FORCE_CONNTYPE_NONE)
                    InConnDataTptByUdp(MCSAddrUDP, now);
                InConnDataTptByTcp(McsAddrNotUdp_2, later, is_encrypted);
                GlwConnDataTptBySSL(MCSAddrNotUDP, pGlwHeader, later, FALSE, strDMZ);
            }
        }
    } else if (bRvnPlaySess) {
        if (F == FORCE_CONNTYPE_SSL || is_encrypted) {
            InConnDataTptBySSL(MCSAddrNotUDP, now);
        } else {
            InConnDataTptByTcp(MCSAddrNotUDP, later, is_encrypted);
            InConnDataTptBySSL(MCSAddrNotUDP, later);
        }
    } else if (F == FORCE_CONNTYPE_NONE) {
        InConnDataTptByUdp(MCSAddrUDP, now);
        InConnDataTptByTcp(MCSAddrNotUDP, later, is_encrypted);
        InConnDataTptBySSL(MCSAddrNotUDP, later);
    } else if (F == FORCE_CONNTYPE_UDP) {
        InConnDataTptByUdp(MCSAddrUDP, now);
    } else if (F == FORCE_CONNTYPE_SSL) {
        InConnDataTptBySSL(MCSAddrNotUDP, now);
    } else if (F == FORCE_CONNTYPE_TCP) {
        InConnDataTptByTcp(MCSAddrNotUDP, later, is_encrypted);
        InConnDataTptBySSL(MCSAddrNotUDP, later);
    }
    CCmTimeValue timeout(kDetectionTimeout);
    m_pConnector->StartDetectionConnect(this, &timeout);
    m_bConnected = FALSE;
}

} // namespace _NEWCS_

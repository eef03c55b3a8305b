// The base of every transport a client session opens toward its media
// server: the detection connector of an attempt and the transport that
// won it, the candidate connections a data connection offers for each
// server kind, and the preamble a connection through the SSL gateway sends.
#pragma once

#include "session/transport/CmConnectionInterface.h"
#include "session/transport/GlwDataHeader.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTimeValue.h"

namespace _NEWCS_ {

// The gateway preamble's facts, shared with the streaming session.
using ::GLW_DATA_HEADER;

// Forced connection types.
enum : DWORD
{
    FORCE_CONNTYPE_NONE = 0,
    FORCE_CONNTYPE_UDP = 1,
    FORCE_CONNTYPE_TCP = 2,
    FORCE_CONNTYPE_SSL = 3
};

// Connector types of the session's candidates.
enum : DWORD
{
    MM_CTYPE_DATA_UDP = 0x74020002,
    MM_CTYPE_DATA_TCP = 0x74020001,
    MM_CTYPE_DATA_SSL = 0x74060008,
    MM_CTYPE_GLW_SSL_FIRST = 0x74040108,
    MM_CTYPE_GLW_SSL_SECOND = 0x74000104,
    MM_CTYPE_CMD_TCP = 0x74000001,
    MM_CTYPE_CMD_SSL = 0x74040008
};

// The gateway preamble; aMediaDataType 0 for the command transport (no
// media-type line). Header values with a control byte are refused (FALSE):
// they would end the preamble's lines early.
BOOL MmBuildGlwPreamble(const GLW_DATA_HEADER& aHeader, BOOL bDMZ, const CCmString& strDMZ, BOOL bKaven,
                        DWORD aMediaDataType, CCmString& aPreamble);

class CMmSessionTransport;

// Deletes the transport on this thread's next timer check (at once on a
// thread without a timer queue): the last session may let go of it from
// inside one of the transport's own callbacks.
void MmDeleteTransportLater(CMmSessionTransport* pTpt);

class CMmSessionTransport : public ICmAcceptorConnectorSink, public ICmTransportSink
{
public:
    void OnConnectIndication(CmResult aResult, ICmTransport* pTransport, ICmAcceptorConnectorId* aRequestID) override;
    ~CMmSessionTransport() override;
    virtual CmResult Connect(const CCmInetAddr& Addr);
    virtual CmResult Disconnect(CmResult aReason);
    virtual CmResult Send(CCmMessageBlock* pmbBlock);
    virtual BOOL IsConnected();
    void OnReceive(CCmMessageBlock& Data, ICmTransport* pTransport, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* pTransport, CCmTransportParameter* aPara = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* pTransport) override;

    CmResult GetTransport(ICmTransport*& pTransport);
    BOOL IsCmdTransport();
    BOOL IsKaven() const { return m_dwServerType == 1; }
    void SetMediaDataType(DWORD dw) { m_dwMediaDataType = dw; }
    DWORD GetMediaDataType() const { return m_dwMediaDataType; }

    void InConnDataTpt(const CCmInetAddr& MCSAddrUDP, const CCmInetAddr& MCSAddrNotUDP,
                       const CCmInetAddr& McsAddrNotUdp_2, BOOL is_encrypted, BOOL bRvnPlaySess, BOOL bConnSSL,
                       DWORD dwForceConnType, DWORD dwServerType, GLW_DATA_HEADER* pGlwHeader, BOOL bDMZ,
                       CCmString strDMZ);
    void InConnDataTptByUdp(const CCmInetAddr& addr, CCmTimeValue& t_val);
    void InConnDataTptByTcp(const CCmInetAddr& addr, CCmTimeValue& t_val, BOOL is_encrypted);
    void InConnDataTptBySSL(const CCmInetAddr& addr, CCmTimeValue& t_val);
    void GlwConnDataTptBySSL(const CCmInetAddr& MCSAddrNotUDP, GLW_DATA_HEADER* pHeader, CCmTimeValue& t_val,
                             BOOL bDMZ, const CCmString& strDMZ);

protected:
    CMmSessionTransport() = default;

    CCmComAutoPtr<ICmDetectionConnector> m_pConnector;
    CCmComAutoPtr<ICmTransport> m_pTransport;
    BOOL m_bIsCmdTransport = FALSE;
    BOOL m_bConnected = FALSE;
    DWORD m_dwMediaDataType = 0;
    DWORD m_dwServerType = 0;
};

} // namespace _NEWCS_

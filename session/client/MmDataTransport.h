// One data connection of a client session: connects through the detection
// connector, binds itself to the session with a bind request and its
// re-sends, switches on the link features a bind response grants (CRC check
// and the connection's packet key), and routes each received session PDU by
// its type byte to the owning proxy, the proxy's multiple data transport or
// the data-link router (the session manager).
#pragma once

#include "session/client/MmClientSessionInterface.h"
#include "session/client/MmSessionTransport.h"
#include "session/pdu/MmSessionPDU.h"
#include "session/pdu/MmSessionPduTypes.h"
#include "toolkit/CmTimerWrapperID.h"

class CCmConnectionManager;

namespace _NEWCS_ {

class CMmDataTransport;
class CMmRebuildEngine;

// Who binds a rebuilt connection; filled by the session for each rebuild.
struct CsRebuildSessInfo
{
    CMmSID m_user_id;
    CMmSID m_sess_id;
    DWORD m_sess_conf_id = 0;
    DWORD m_client_ver = 0;
    DWORD m_sess_type = 0;
    BOOL m_prot_change = FALSE; // the rebuild changes the transport protocol
};

// Flow type of the reports upward for an application data type: 1 → 8,
// 2 → 1, 4 → 200, 8 → 201, anything else 0.
struct FlowTypeMatch
{
    static BYTE FlowType(DWORD dwAppDataType);
    // Application data type of a flow type: 1 → 2, 200 → 4, 201 → 8,
    // anything else 0.
    static DWORD AppDataType(DWORD dwFlowType);
};

// The multiple data transport of a proxy, between its data transports and
// QoS control. OnRecvAppDataNew answers MM_DATA_TAKEN when it kept the PDU.
class IMmMultipleDataTpt
{
public:
    enum
    {
        MM_DATA_TAKEN = 4
    };
    // The message still starts at the type byte.
    virtual DWORD OnRecvAppDataNew(CCmMessageBlock* msg_block) = 0;
    // Positioned after the type byte.
    virtual void OnRecvQosRept(CCmMessageBlock* msg_block) = 0;
    virtual void OnRecvQosControlPdu(CCmMessageBlock* msg_block) = 0;

protected:
    virtual ~IMmMultipleDataTpt() = default;
};

// The owner of a data transport (the data transport proxy): it is also the
// transport argument of every report to the router.
class IMmDataTptOwner
{
public:
    virtual void OnConnect(CmResult aResult, CMmDataTransport* pDataTpt) = 0;
    // The owner may delete the data transport in this call.
    virtual void OnDisconnect(CmResult aReason, CMmDataTransport* pDataTpt) = 0;
    // Bind responses, positioned after the type byte.
    virtual void OnMCSBindDataChannel(CCmMessageBlock& msg, CMmDataTransport* pDataTpt) = 0;
    virtual void OnMcsBindRespNew(CCmMessageBlock& msg, CMmDataTransport* pDataTpt) = 0;
    virtual IMmMultipleDataTpt* GetMultipleDataTransport() = 0;

protected:
    virtual ~IMmDataTptOwner() = default;
};

// Where the data PDUs and data-connection events go: the session manager,
// which picks the session by the delivering owner. Messages are positioned
// after the type byte.
class IMmDataLinkRouter
{
public:
    virtual void OnMCSRVN2DataReceive(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy) = 0;
    virtual void OnMCSVoipDataCombinedReceive(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy,
                                              CMmDataTransport* pDataTpt) = 0;
    virtual void OnMcsSvcCmdRecv(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy) = 0;
    virtual void OnMcsSvcEngineDataRecv(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy) = 0;
    virtual void OnMcsRoomlinkDataRecv(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy) = 0;
    virtual void OnMcsMediaStreamingDataRecv(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy) = 0;
    virtual void OnMcsDownLinkReport(CCmMessageBlock* pmb, BYTE cFlowType, IMmDataTptOwner* pProxy) = 0;
    virtual void OnSendData(IMmDataTptOwner* pProxy, BYTE cFlowType) = 0;
    virtual void OnDataConnInfoToMcs(const MmStConnInfo& conninfo, BYTE cFlowType, IMmDataTptOwner* pProxy) = 0;
    // Events of a whole proxy: the connect and loss of its data link, and the
    // bind responses of its main data transport.
    virtual void OnConnect(CmResult /*aResult*/, BOOL /*bIsCmdTransport*/, IMmDataTptOwner* /*pProxy*/) {}
    virtual void OnDisconnect(CmResult /*aReason*/, BOOL /*bIsCmdTransport*/, IMmDataTptOwner* /*pProxy*/) {}
    virtual void OnMCSBindDataChannel(CCmMessageBlock* /*pmb*/, IMmDataTptOwner* /*pProxy*/,
                                      CMmDataTransport* /*pDataTpt*/) {}
    virtual void OnMcsBindRespNew(CCmMessageBlock* /*pmb*/, IMmDataTptOwner* /*pProxy*/,
                                  CMmDataTransport* /*pDataTpt*/) {}
    // The command transport of the proxy's transport pair, or null.
    virtual CMmSessionTransport* find_corresponding_cmd_tpt(IMmDataTptOwner* /*pProxy*/) { return nullptr; }
    // Reports of a proxy's multiple data transport: the peer's view of the
    // uplink, and the downlink as this client measures it.
    virtual void OnMcsUplinkNetFeedBack(const UpLinkNetFeedBackInfo& /*uplink_info*/, IMmDataTptOwner* /*pProxy*/) {}
    virtual void OnMcsDownLinkStatus(DWORD /*dwDelay*/, DWORD /*dwLossRate*/, DWORD /*flowtype*/,
                                     IMmDataTptOwner* /*pProxy*/) {}
    // The end of a rebuild of one of the proxy's data transports: 0 or
    // 10001, and the new connection's kind (0 UDP to 3 SSL) after a
    // protocol change, else 255.
    virtual void OnRebuildResult(const CMmSID& /*user_id*/, CmResult /*res*/, BYTE /*conn_by_upper*/,
                                 IMmDataTptOwner* /*pProxy*/) {}

protected:
    virtual ~IMmDataLinkRouter() = default;
};

// A decoded bind response (type 22 or 215).
struct StMmBindResult
{
    CmResult cmReturnCode = CM_ERROR_NOT_INITIALIZED;
    CMmSID userId;
    CMmSID sessionId;
    MM_CONFERENCE_ID dwConfId = 0;
    BOOL bCrcCheck = FALSE;    // 215 only: bit 0x1 of the reserved word
    BOOL bNewKeyCheck = FALSE; // 215 only: bit 0x4; strNewKey is the value
    CCmString strNewKey;
};

// Decodes the response of type cType (22 or 215) after its type byte; 10001
// for a truncated response or another type.
CmResult MmDecodeBindResponse(BYTE cType, CCmMessageBlock& msg, StMmBindResult& aResult);

// The 20 bytes after the conference id in the packet key of a link whose
// bind granted the CRC check without a key of its own: the environment
// variable RVN_SESSION_LINK_KEY_TAIL or the key LinkKeyTail of section
// [Session] (40 hexadecimal digits), else 20 zero bytes. 10008
// (CM_ERROR_INVALID_ARG) when the configured text is not 40 hex digits.
#define MM_SESSION_LINK_KEY_TAIL_ENV "RVN_SESSION_LINK_KEY_TAIL"
#define MM_SESSION_LINK_KEY_TAIL_KEY "LinkKeyTail"
#define MM_SESSION_SETTINGS_SECTION "Session"
constexpr DWORD MM_LINK_KEY_TAIL_LEN = 20;
CmResult MmGetLinkKeyTail(BYTE aTail[MM_LINK_KEY_TAIL_LEN]);

class CMmDataTransport : public CMmSessionTransport, public CCmTimerWrapperIDSink
{
public:
    // Bind status.
    enum : DWORD
    {
        STATUS_IDLE = 0,
        STATUS_CONNECTING = 1,
        STATUS_CONNECTED = 2,
        STATUS_BIND_SENT = 3,
        STATUS_BOUND = 4
    };
    // Kind of the connected transport.
    enum : DWORD
    {
        TPT_NONE = 0,
        TPT_UDP = 1,
        TPT_TCP = 2,
        TPT_HTTP = 3,
        TPT_SSL = 4
    };

    CMmDataTransport(CCmConnectionManager* pConnectionManager, IMmDataLinkRouter* pRouter,
                     MM_SESSION_TYPE cSessionType, MM_SESS_APPDATA_TYPE dwAppDataType,
                     MM_SESSION_SERVER_TYPE byServerType);
    ~CMmDataTransport() override;

    void OnConnectIndication(CmResult aResult, ICmTransport* pTransport, ICmAcceptorConnectorId* aRequestID) override;
    using CMmSessionTransport::Connect;
    CmResult Disconnect(CmResult aReason) override;
    void OnReceive(CCmMessageBlock& Data, ICmTransport* pTransport, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* pTransport, CCmTransportParameter* aPara = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* pTransport) override;
    virtual CmResult Connect(const CCmInetAddr& addrUdp, const CCmInetAddr& addrTcp, const CCmInetAddr& addrTcp2,
                             MM_SESSION_ENCRYPTION_TYPE cEncryptType, DWORD dwForceConnType, BOOL bDMZ,
                             const CCmString& strDMZ, MM_SESSION_SERVER_TYPE byServerType,
                             const GLW_DATA_HEADER& glwHeader);
    void OnTimer(CCmTimerWrapperID* aId) override;

    void SetDataTpProxy(IMmDataTptOwner* pProxy) { m_pDataTpProxy = pProxy; }
    IMmDataTptOwner* GetDataTpProxy() const { return m_pDataTpProxy; }

    // Sends the encoded bind request and keeps it for re-sends; only in
    // status 2.
    void SendBindRequest(CCmMessageBlock& mbBind);
    void OnDataTptBindSucceed(const CMmSID& serverId, MM_CONFERENCE_ID dwConfId);
    void SetEnabledCrcCheck(BOOL bEnabled) { m_crc_check_enable = bEnabled; }
    void SetEnabledNewKeyCheck(const CCmString& strNewKey)
    {
        m_strNewKey = strNewKey;
        m_newkey_check_enable = TRUE;
    }
    // Hands a decoded response over: the granted features, then the bind
    // success when the return code is 0. TRUE when bound.
    BOOL ApplyBindResult(const StMmBindResult& aResult);

    BOOL HasBinded() const { return m_dwStatus == STATUS_BOUND; }
    DWORD GetStatus() const { return m_dwStatus; }
    DWORD GetDataTptType() const { return m_dwTptType; }
    MM_SESS_APPDATA_TYPE GetAppDataType() const { return m_dwAppDataType; }
    MM_CONFERENCE_ID GetConfId() const { return m_confid; }
    BOOL GetForceConnType(DWORD& dwForceConnType) const;
    BOOL UdpConnType() const { return m_dwTptType == TPT_UDP && m_bConnected; }
    BOOL TcpConnType() const { return m_dwTptType != TPT_UDP && m_bConnected; }
    BOOL TheSameConnType(BOOL bUdp) const { return bUdp ? UdpConnType() : TcpConnType(); }
    // 0 UDP, 1 TCP, 2 HTTP, 3 SSL.
    CmResult GetTransptType(BYTE& cType) const;
    void GetConnInfoFlowType(MmStConnInfo& conninfo, DWORD& flowtype);
    void ReptConnInfoForUpper();

    // Media data leaves through the proxy, and what comes in goes to the
    // proxy's multiple data transport: these do nothing here.
    CmResult SendMultiMediaData(CCmMessageBlock& /*msg*/) { return CM_OK; }
    DWORD OnRecvAppDataNew(CCmMessageBlock* /*msg_block*/) { return 0; }
    void OnRecvQosRept(CCmMessageBlock* /*msg_block*/) {}
    void OnRecvQosControlPdu(CCmMessageBlock* /*msg_block*/) {}
    void OnRecvQosControlPduAnother(CCmMessageBlock& /*msg*/) {}

    // Rebuild: a new connection is opened and bound beside the old one,
    // which stays in use until the new one takes over.
    CmResult Rebuild(const CCmInetAddr& addrUdp, const CCmInetAddr& addrTcp, const CCmInetAddr& addrTcp2,
                     MM_SESSION_ENCRYPTION_TYPE cEncryptType, DWORD dwForceConnType,
                     MM_SESSION_SERVER_TYPE byServerType, const GLW_DATA_HEADER& glwHeader,
                     const CsRebuildSessInfo& sess_info, BOOL bDMZ, const CCmString& strDMZ);
    BOOL RebuildingByProtChange() const;
    BOOL IsRebuilding() const { return m_pIntelEngine != nullptr; }
    CMmRebuildEngine* GetRebuildEngine() const { return m_pIntelEngine; }
    // Called by the engine; both end the rebuild (the data transport may be
    // gone after a failed protocol-change rebuild).
    void OnRebuild(ICmDetectionConnector* pConnector, ICmTransport* pTransport, const CMmSID& user_id);
    void OnRebuildFailed(const CMmSID& user_id);
    // Ends a rebuild; a user id other than 0 reports the result upward.
    void IntelDisc(BOOL bDisconnect, const CMmSID& user_id);
    MM_SESSION_TYPE GetSessionType() const { return m_cSessionType; }

private:
    CmResult AssignConnType(ICmTransport* pTransport);
    void ReSetStatus();
    BOOL IntelSendBindByTimeOut();
    void EnableCrcFeatureToTp();

    CCmConnectionManager* m_pConnectionManager;
    IMmDataLinkRouter* m_pClientSessionManager;
    IMmDataTptOwner* m_pDataTpProxy = nullptr;
    MM_SESSION_TYPE m_cSessionType;
    DWORD m_dwStatus = STATUS_IDLE;
    MM_SESS_APPDATA_TYPE m_dwAppDataType;
    DWORD m_dwTptType = TPT_NONE;
    MM_CONFERENCE_ID m_confid = 0;
    BOOL m_crc_check_enable = FALSE;
    BOOL m_newkey_check_enable = FALSE;
    CCmString m_strNewKey;
    CCmString m_bind_mess;
    CCmTimerWrapperID m_bind_timer;
    CMmSessionPDUBase m_BasePDU;
    CMmRebuildEngine* m_pIntelEngine = nullptr;
};

} // namespace _NEWCS_

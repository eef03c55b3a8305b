// Data transport: connect, bind and its re-sends, link features, and the
// dispatch of received session PDUs by type.
#include "session/client/MmDataTransport.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>

#include "common/BigEndian.h"
#include "session/client/ConSecOptBase.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmConfig.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

// The exact size of the new-key value: two length bytes and a 24-byte key, then two length bytes
// and a 16-byte vector, so 2 + 24 + 2 + 16 = 44.
constexpr DWORD kNewKeyLen = 44;
constexpr size_t kKeyLen = 24;
constexpr size_t kIVLen = 16;
// An unanswered bind is repeated by the timer at most this many times; the timer is used on UDP
// only.
constexpr DWORD kBindResendCount = 10;
const CCmTimeValue kBindResendInterval(0, 200000);

// One length-prefixed string of the new-key value at aPos; false when the
// value ends early.
bool ReadPrefixed(const CCmString& aValue, size_t& aPos, CCmString& aOut)
{
    // On success aPos moves past the string, so calls can be chained. In a 44-byte value the first
    // call reads length 24 at 0 and leaves aPos at 26; the second reads length 16 there and leaves
    // it at 44.
    if (aValue.size() < aPos + 2)
        return false;
    const size_t len = BeRead16(reinterpret_cast<const uint8_t*>(aValue.data()) + aPos);
    aPos += 2;
    // The length comes from the peer and is checked against what is left before anything is
    // copied. On this failure aPos has already moved past the prefix, so the caller has to stop
    // reading.
    if (aValue.size() < aPos + len)
        return false;
    aOut.assign(aValue, aPos, len);
    aPos += len;
    return true;
}

// A pointer to a member of the router interface, so the call still goes through virtual dispatch
// to the actual router.
typedef void (IMmDataLinkRouter::*DataHandler)(CCmMessageBlock*, IMmDataTptOwner*);

// The router's handler of a data PDU that goes up as it is.
DataHandler DataHandlerOf(BYTE cType)
{
    switch (cType) {
    case MM_SESSION_PDU_TYPE_APPLICATION_DATA_RVN2:
        return &IMmDataLinkRouter::OnMCSRVN2DataReceive;
    case MM_SESSION_PDU_TYPE_APP_CMD_Q4:
        return &IMmDataLinkRouter::OnMcsSvcCmdRecv;
    case MM_SESSION_PDU_TYPE_SVC_ENGINE_DATA:
        return &IMmDataLinkRouter::OnMcsSvcEngineDataRecv;
    case MM_SESSION_PDU_ROOMLINK_VIDEO_DATA:
        return &IMmDataLinkRouter::OnMcsRoomlinkDataRecv;
    // Also answers for the media streaming type, and would do so for any other value. The caller
    // therefore has to pass only the types it means to route, as the case labels in OnReceive do.
    default:
        return &IMmDataLinkRouter::OnMcsMediaStreamingDataRecv;
    }
}

} // namespace

// Expects a single type, not a set: 4 gives 200, but the combination 6 (2 and 4) matches no case
// and gives 0. Callers treat 0 as "no flow type" and trace it.
BYTE FlowTypeMatch::FlowType(DWORD dwAppDataType)
{
    switch (dwAppDataType) {
    case 1:
        return 8;
    case 2:
        return 1;
    case 4:
        return 200;
    case 8:
        return 201;
    default:
        return 0;
    }
}

DWORD FlowTypeMatch::AppDataType(DWORD dwFlowType)
{
    switch (dwFlowType) {
    case 1:
        return 2;
    case 200:
        return 4;
    case 201:
        return 8;
    default:
        return 0;
    }
}

namespace {

void TakeCommonFields(const CMmBindDataChannelResponse& pdu, StMmBindResult& aResult)
{
    // The whole result is reset first, so that flags or a key from an earlier decode do not
    // survive. After an older response the two check flags keep their default values.
    aResult = StMmBindResult();
    aResult.cmReturnCode = pdu.GetReturnCode();
    aResult.userId = pdu.GetUserID();
    aResult.sessionId = pdu.GetSessionID();
    aResult.dwConfId = pdu.GetConfID();
}

} // namespace

// CM_OK means that the response was readable, not that the bind was accepted; the server's verdict
// is in cmReturnCode. On failure aResult is left as it was, because it is filled only after a
// successful decode.
CmResult MmDecodeBindResponse(BYTE cType, CCmMessageBlock& msg, StMmBindResult& aResult)
{
    if (cType == MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RSPN) {
        CMmBindDataChannelResponse pdu;
        if (pdu.Decode(msg) != CM_OK)
            return CM_ERROR_FAILURE;
        TakeCommonFields(pdu, aResult);
        return CM_OK;
    }
    if (cType == MM_SESSPDU_BIND_DATATPT_RESPNEW) {
        CMmBindDataTptResponseNew pdu;
        if (pdu.Decode(msg) != CM_OK)
            return CM_ERROR_FAILURE;
        TakeCommonFields(pdu, aResult);
        aResult.bCrcCheck = pdu.IsCrcCheckEnabled();
        aResult.bNewKeyCheck = pdu.IsNewKeyCheckEnabled();
        // The key field is taken over only when the response switches the new key check on.
        if (aResult.bNewKeyCheck)
            aResult.strNewKey = pdu.GetReserved1();
        return CM_OK;
    }
    return CM_ERROR_FAILURE;
}

// The environment variable takes precedence over the settings entry. The value has to be
// hexadecimal text for exactly MM_LINK_KEY_TAIL_LEN bytes; with any other text the result is
// CM_ERROR_INVALID_ARG and aTail is not written.
CmResult MmGetLinkKeyTail(BYTE aTail[MM_LINK_KEY_TAIL_LEN])
{
    CCmString text;
    const char* env = std::getenv(MM_SESSION_LINK_KEY_TAIL_ENV);
    // A variable that is set but empty counts as not set, and the settings entry is read instead.
    if (env && *env) {
        text = env;
    } else {
        char buf[128] = {};
        if (get_string_param(MM_SESSION_SETTINGS_SECTION, MM_SESSION_LINK_KEY_TAIL_KEY, buf, sizeof(buf)))
            text = buf;
        std::memset(buf, 0, sizeof(buf));
    }
    if (text.empty()) {
        std::memset(aTail, 0, MM_LINK_KEY_TAIL_LEN);
        return CM_OK;
    }
    long len = 0;
    unsigned char* bytes = OPENSSL_hexstr2buf(text.c_str(), &len);
    // The decoder returns null for text that is not hexadecimal, and valid text may still have the
    // wrong length; both have to pass before the copy, which has a fixed size.
    const bool ok = bytes && len == static_cast<long>(MM_LINK_KEY_TAIL_LEN);
    if (ok)
        std::memcpy(aTail, bytes, MM_LINK_KEY_TAIL_LEN);
    // Wipes the decoded bytes before freeing them, also when their length was wrong. A null
    // pointer with length 0 is accepted.
    OPENSSL_clear_free(bytes, bytes ? static_cast<size_t>(len) : 0);
    text.assign(text.size(), '\0');
    return ok ? CM_OK : CM_ERROR_INVALID_ARG;
}

CMmDataTransport::CMmDataTransport(CCmConnectionManager* pConnectionManager, IMmDataLinkRouter* pRouter,
                                   MM_SESSION_TYPE cSessionType, MM_SESS_APPDATA_TYPE dwAppDataType,
                                   MM_SESSION_SERVER_TYPE byServerType)
    : m_pConnectionManager(pConnectionManager),
      m_pClientSessionManager(pRouter),
      m_cSessionType(cSessionType),
      m_dwAppDataType(dwAppDataType),
      m_BasePDU(MM_SESSION_PDU_TYPE_BASE)
{
    m_dwServerType = byServerType;
    m_bIsCmdTransport = FALSE;
    if (IsKaven()) {
        // The value kept when no case below applies. Session type 8 gives 1 and type 4 gives 2;
        // type 32 depends on the application data type as well, where 2 gives 3 and 8 gives 4.
        DWORD media = 0xFFFFFFFF;
        if (cSessionType == 8) {
            media = 1;
        } else if (cSessionType == 4) {
            media = 2;
        } else if (cSessionType == 32) {
            if (dwAppDataType == 2)
                media = 3;
            else if (dwAppDataType == 8)
                media = 4;
            else
                CM_ERROR_TRACE_THIS("CMmDataTransport::CMmDataTransport, session_type=" << cSessionType
                                                                                        << ", app_type="
                                                                                        << dwAppDataType);
        }
        SetMediaDataType(media);
    }
}

CMmDataTransport::~CMmDataTransport()
{
    CM_INFO_TRACE_THIS("CMmDataTransport::~CMmDataTransport");
    // Stops the bind timer and wipes the key along with closing the connection. The qualified call
    // does not depend on virtual dispatch during destruction.
    CMmDataTransport::Disconnect(CM_OK);
}

CmResult CMmDataTransport::Connect(const CCmInetAddr& addrUdp, const CCmInetAddr& addrTcp,
                                   const CCmInetAddr& addrTcp2, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                                   DWORD dwForceConnType, BOOL bDMZ, const CCmString& strDMZ,
                                   MM_SESSION_SERVER_TYPE byServerType, const GLW_DATA_HEADER& glwHeader)
{
    CM_INFO_TRACE_THIS("CMmDataTransport::Connect, enc_type: " << cEncryptType << ", force_con_type: "
                                                               << dwForceConnType << ", sess_type: " << m_cSessionType
                                                               << ", bytype=" << byServerType);
    // Leftovers of an earlier connection, such as its bind message, key and timer, go before the
    // new attempt. It has to come first, because it also sets the status to idle, which would undo
    // the connecting status set below.
    Disconnect(CM_OK);
    const BOOL bPlayback = m_cSessionType == 16;
    if (bPlayback && dwForceConnType != FORCE_CONNTYPE_NONE)
        CM_ERROR_TRACE_THIS("CMmDataTransport::Connect, Error, ForceConnType: " << dwForceConnType);
    // Unlike the command transport, which keeps its connector, each call here asks for a new one.
    if (!m_pConnectionManager ||
        m_pConnectionManager->CreateDetectionConnectionClient(m_pConnector.ParaOut()) != CM_OK ||
        !m_pConnector.Get()) {
        CM_ERROR_TRACE_THIS("CMmDataTransport::Connect, Error");
        return CM_ERROR_FAILURE;
    }
    m_dwStatus = STATUS_CONNECTING;
    m_dwTptType = TPT_NONE;
    // The caller's header is const, while the call below takes a pointer to one that it may
    // change, so a copy is passed.
    GLW_DATA_HEADER header(glwHeader);
    InConnDataTpt(addrUdp, addrTcp, addrTcp2, EncryptFlagCheckOpt::IsEncrypted(cEncryptType) != 0, bPlayback, FALSE,
                  dwForceConnType, byServerType, &header, bDMZ, strDMZ);
    return CM_OK;
}

void CMmDataTransport::OnConnectIndication(CmResult aResult, ICmTransport* pTransport,
                                           ICmAcceptorConnectorId* aRequestID)
{
    // CM_OK without a transport takes this branch too. If the base class then holds no transport,
    // the check after its call turns the result into a failure.
    if (aResult != CM_OK || !pTransport) {
        m_bConnected = FALSE;
        ReSetStatus();
    } else {
        m_bConnected = TRUE;
        m_dwStatus = STATUS_CONNECTED;
        DWORD limit = 0;
        pTransport->SetOption(CM_OPT_TRANSPORT_SEND_BUF_LEN, &limit);
        // The link type has to be known before the proxy is told, because a bind sent in response
        // starts its re-send timer only on UDP.
        AssignConnType(pTransport);
    }
    CM_INFO_TRACE_THIS("CMmDataTransport::OnConnectIndication, pTpt: " << (const void*)pTransport << ", res: "
                                                                       << aResult << ", TptType: " << m_dwTptType);
    CMmSessionTransport::OnConnectIndication(aResult, pTransport, aRequestID);
    if (aResult == CM_OK && !m_pTransport.Get()) {
        // The transport could not be opened: nothing is connected.
        m_bConnected = FALSE;
        ReSetStatus();
        aResult = CM_ERROR_FAILURE;
    }
    // Comes last, when status, link type and the possibly corrected result are final, so the proxy
    // may send the bind request straight from this call.
    if (m_pDataTpProxy)
        m_pDataTpProxy->OnConnect(aResult, this);
}

CmResult CMmDataTransport::AssignConnType(ICmTransport* pTransport)
{
    DWORD type = 0;
    const CmResult rv = pTransport ? pTransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &type) : CM_ERROR_NULL_POINTER;
    // On failure the link type keeps its value, which Connect set to TPT_NONE.
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmDataTransport::AssignConnType, Error");
        return rv;
    }
    // The tests run in order of precedence and the first hit decides, so the UDP bit wins over all
    // others. For example 0x10 misses 0x02 and 0xCC but hits 0x30, which gives HTTP; a value with
    // none of these bits is TCP.
    if (type & 0x2)
        m_dwTptType = TPT_UDP;
    else if (type & (0x0C | 0xC0))
        m_dwTptType = TPT_SSL;
    else if (type & 0x30)
        m_dwTptType = TPT_HTTP;
    else
        m_dwTptType = TPT_TCP;
    return CM_OK;
}

void CMmDataTransport::SendBindRequest(CCmMessageBlock& mbBind)
{
    // Only a fresh connection may bind. A second call finds the status at bind sent or bound and
    // is ignored, so one connection starts one bind.
    if (m_dwStatus != STATUS_CONNECTED) {
        CM_INFO_TRACE_THIS("CMmDataTransport::SendBindRequest, " << m_dwStatus);
        return;
    }
    if (!m_bind_mess.empty())
        CM_ERROR_TRACE_THIS("CMmDataTransport::SendBindRequest, Error");
    // Kept as one flat copy, because mbBind belongs to the caller and the same bytes may have to
    // go out again later.
    m_bind_mess = mbBind.FlattenChained();
    m_dwStatus = STATUS_BIND_SENT;
    // The block only borrows the bytes of m_bind_mess and does not free them, so the string must
    // stay unchanged while the block is in use.
    CCmMessageBlock mb(static_cast<DWORD>(m_bind_mess.size()), m_bind_mess.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(m_bind_mess.size()));
    // A failed send is traced but not returned. The message stays stored, so OnSend or the timer
    // can try again.
    if (Send(&mb) != CM_OK)
        CM_ERROR_TRACE_THIS("CMmDataTransport::SendBindRequest, send bind failed");
    CM_INFO_TRACE_THIS("CMmDataTransport::SendBindRequest, conntype=" << m_dwTptType);
    // A datagram may be lost without notice, so UDP needs the timer. The other link types run over
    // TCP, which does its own retransmission.
    if (m_dwTptType == TPT_UDP) {
        m_bind_timer.Cancel();
        m_bind_timer.Schedule(this, kBindResendInterval, kBindResendCount);
    }
}

BOOL CMmDataTransport::IntelSendBindByTimeOut()
{
    // An empty message means that no bind is outstanding: it was answered, the link was reset, or
    // none was sent. The result is FALSE then as well as after a failed send, so FALSE alone does
    // not indicate an error.
    if (m_bind_mess.empty())
        return FALSE;
    CCmMessageBlock mb(static_cast<DWORD>(m_bind_mess.size()), m_bind_mess.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(m_bind_mess.size()));
    const CmResult rv = Send(&mb);
    if (rv != CM_OK) {
        CM_WARNING_TRACE_THIS("CMmDataTransport::IntelSendBindByTimeOut, " << rv);
        return FALSE;
    }
    return TRUE;
}

void CMmDataTransport::OnTimer(CCmTimerWrapperID* aId)
{
    if (aId != &m_bind_timer) {
        CM_ASSERTE(aId == &m_bind_timer);
        return;
    }
    CM_INFO_TRACE_THIS("CMmDataTransport::OnTimer, send_bind, " << m_dwStatus);
    // A failed try does not cancel the timer; the remaining repeats still run.
    if (!IntelSendBindByTimeOut())
        CM_WARNING_TRACE_THIS("CMmDataTransport::OnTimer, send_bind, error");
}

// Ends the bind phase. It returns nothing, so a caller that needs to know whether the bind was
// taken has to compare state afterwards, as ApplyBindResult does.
void CMmDataTransport::OnDataTptBindSucceed(const CMmSID& /*serverId*/, MM_CONFERENCE_ID dwConfId)
{
    // Zero means that no conference is set yet. Once it is 7, an answer for 7 is accepted again,
    // while one for 9 is refused and leaves status, timer and stored message alone.
    if (m_confid != 0 && m_confid != dwConfId) {
        CM_ERROR_TRACE_THIS("CMmDataTransport::OnDataTptBindSucceed, mconf=" << m_confid << ", confid=" << dwConfId);
        return;
    }
    CM_INFO_TRACE_THIS("CMmDataTransport::OnDataTptBindSucceed, status="
                       << m_dwStatus << ", sess_type=" << m_cSessionType << ", crc_enabled=" << m_crc_check_enable
                       << ", newkey_enabled=" << m_newkey_check_enable << ", newkey_len=" << m_strNewKey.size());
    // Set before the CRC step, which refuses a conference id of 0 and may build the link key from
    // it.
    m_confid = dwConfId;
    // True only for the first answer to a bind. A re-sent bind can be answered twice, and the
    // second answer finds the status at bound, so the keys are not set again.
    if (m_dwStatus == STATUS_BIND_SENT && m_cSessionType != 16)
        EnableCrcFeatureToTp();
    m_dwStatus = STATUS_BOUND;
    // With the timer stopped and the message gone, neither the timer nor OnSend repeats the bind.
    m_bind_timer.Cancel();
    m_bind_mess.clear();
}

// The flags are set first because OnDataTptBindSucceed applies them at once. They are only
// switched on here; switching them off is left to ReSetStatus. A refused bind returns FALSE
// without changing the status.
BOOL CMmDataTransport::ApplyBindResult(const StMmBindResult& aResult)
{
    if (aResult.bCrcCheck)
        SetEnabledCrcCheck(TRUE);
    if (aResult.bNewKeyCheck)
        SetEnabledNewKeyCheck(aResult.strNewKey);
    if (aResult.cmReturnCode != CM_OK)
        return FALSE;
    OnDataTptBindSucceed(CMmSID(), aResult.dwConfId);
    // Checked again because the call above may have refused the answer: with m_confid at 7 and a
    // result for 9 the transport may well be bound, yet this bind did not succeed.
    return HasBinded() && m_confid == aResult.dwConfId;
}

void CMmDataTransport::EnableCrcFeatureToTp()
{
    // Playback links, session type 16, do without the check, as does any link whose bind response
    // did not ask for it.
    if (m_cSessionType == 16 || !m_crc_check_enable)
        return;
    if (!m_pTransport.Get() || m_confid == 0) {
        CM_ERROR_TRACE_THIS("CMmDataTransport::EnableCrcFeatureToTp, confid=" << m_confid);
        return;
    }
    BOOL bCrc = TRUE;
    m_pTransport->SetOption(CM_OPT_TRANSPORT_ENABLE_CRC, &bCrc);
    // There are two sources for the key: the value sent with the bind response, or one put
    // together here from the conference id and the configured tail. Only the first also supplies a
    // vector.
    if (m_newkey_check_enable) {
        const DWORD dwLen = static_cast<DWORD>(m_strNewKey.size());
        CCmString strNewKey;
        CCmString strIV;
        size_t pos = 0;
        CM_ASSERTE(dwLen == 44);
        // The assertions report a wrong size, but ok is what decides: it carries the result
        // through each step, and one failure skips all later ones.
        bool ok = dwLen == kNewKeyLen;
        if (ok) {
            ok = ReadPrefixed(m_strNewKey, pos, strNewKey);
            CM_ASSERTE(strNewKey.size() == 24);
            ok = ok && strNewKey.size() == kKeyLen;
        }
        if (ok) {
            // pos stands at 26 here, just after the key, and the vector takes the rest of the
            // value.
            ok = ReadPrefixed(m_strNewKey, pos, strIV);
            CM_ASSERTE(strIV.size() == 16);
            ok = ok && strIV.size() == kIVLen;
        }
        // A key or vector of another size never reaches the packet cipher.
        if (ok) {
            // The option gets the address of a local string that is wiped a few lines below, so
            // the pointer is good only for the duration of the call.
            m_pTransport->SetOption(CM_OPT_TRANSPORT_CRC_KEY, &strNewKey);
            m_pTransport->SetOption(CM_OPT_TRANSPORT_CRC_IV, &strIV);
        }
        // Taking the address of the first character needs a string that is not empty.
        // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not
        // read again.
        if (!strNewKey.empty())
            OPENSSL_cleanse(&strNewKey[0], strNewKey.size());
        if (!strIV.empty())
            OPENSSL_cleanse(&strIV[0], strIV.size());
    } else {
        BYTE tail[MM_LINK_KEY_TAIL_LEN];
        if (MmGetLinkKeyTail(tail) != CM_OK) {
            CM_ERROR_TRACE_THIS("CMmDataTransport::EnableCrcFeatureToTp, the setting " MM_SESSION_LINK_KEY_TAIL_ENV
                                " (" MM_SESSION_LINK_KEY_TAIL_KEY " of [" MM_SESSION_SETTINGS_SECTION
                                "]) is not 40 hexadecimal digits; no link key set");
        } else {
            // The key is 24 bytes long: four from the conference id followed by the 20-byte tail.
            CCmString strKey(kKeyLen, '\0');
            // The id goes in with its high byte first, whatever the byte order of the machine:
            // 0x01020304 becomes the bytes 01 02 03 04. The other end has to build the key in the
            // same order.
            strKey[0] = static_cast<char>((m_confid >> 24) & 0xFF);
            strKey[1] = static_cast<char>((m_confid >> 16) & 0xFF);
            strKey[2] = static_cast<char>((m_confid >> 8) & 0xFF);
            strKey[3] = static_cast<char>(m_confid & 0xFF);
            std::memcpy(&strKey[4], tail, MM_LINK_KEY_TAIL_LEN);
            m_pTransport->SetOption(CM_OPT_TRANSPORT_CRC_KEY, &strKey);
            OPENSSL_cleanse(&strKey[0], strKey.size());
        }
        OPENSSL_cleanse(tail, sizeof(tail));
    }
    CM_INFO_TRACE_THIS("CMmDataTransport::EnableCrcFeatureToTp, status="
                       << m_dwStatus << ", sess_type=" << m_cSessionType << ", crc_enabled=" << m_crc_check_enable
                       << ", newkey_enabled=" << m_newkey_check_enable << ", strNewKey len=" << m_strNewKey.size());
}

void CMmDataTransport::OnReceive(CCmMessageBlock& Data, ICmTransport* /*pTransport*/, CCmTransportParameter* /*aPara*/)
{
    // Zero stands for a block too short to have a type. It matches no case of the first switch and
    // is rejected just after it.
    BYTE type = 0;
    if (CMmSessionPDUBase::PeekType(Data, type) != CM_OK)
        type = 0;
    IMmDataTptOwner* pProxy = m_pDataTpProxy;
    // Optional: without a proxy, or when the proxy has no such object, the media PDUs go directly
    // to the router.
    IMmMultipleDataTpt* pMulti = pProxy ? pProxy->GetMultipleDataTransport() : nullptr;
    switch (type) {
    case MM_SESSION_PDU_TYPE_VOIP_DATA_COMBINED_Q4:
    case MM_SESSION_PDU_TYPE_SVC_ENGINE_DATA:
    case MM_SESSION_PDU_ROOMLINK_VIDEO_DATA:
    case MM_SESSION_PDU_TYPE_APP_MEDIA_STREAMING_DATA:
    case MM_SESSION_PDU_QOSCONTROL:
        // The multiple data transport gets the first look at media and QoS control, before the
        // type is decoded here. What it takes ends here; anything else continues on the ordinary
        // path below.
        if (pMulti && pMulti->OnRecvAppDataNew(&Data) == IMmMultipleDataTpt::MM_DATA_TAKEN)
            return;
        break;
    default:
        break;
    }
    if (type == 0 || m_BasePDU.Decode(Data) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmDataTransport::OnReceive(), unknow type = " << type);
        return;
    }
    IMmDataLinkRouter* pRouter = m_pClientSessionManager;
    switch (type) {
    case MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RSPN:
        CM_INFO_TRACE_THIS("CMmDataTransport::OnRecve, Bind Response, " << m_dwStatus);
        if (pProxy)
            pProxy->OnMCSBindDataChannel(Data, this);
        break;
    case MM_SESSION_PDU_TYPE_APPLICATION_DATA_RVN2:
    case MM_SESSION_PDU_TYPE_APP_CMD_Q4:
    case MM_SESSION_PDU_TYPE_SVC_ENGINE_DATA:
    case MM_SESSION_PDU_ROOMLINK_VIDEO_DATA:
    case MM_SESSION_PDU_TYPE_APP_MEDIA_STREAMING_DATA:
        // The function pointer only chooses among the handlers with this signature. Combined voice
        // has its own case because its handler also needs this transport.
        if (pRouter)
            (pRouter->*DataHandlerOf(type))(&Data, pProxy);
        break;
    // Accepted and ignored, so that it is not logged as unknown.
    case MM_SESSION_PDU_TYPE_QOS_REPORT:
        break;
    case MM_SESSION_PDU_TYPE_VOIP_DATA_COMBINED_Q4:
        if (pRouter)
            pRouter->OnMCSVoipDataCombinedReceive(&Data, pProxy, this);
        break;
    case MM_SESSION_PDU_TYPE_QOS_CONTROL_PARAM:
        if (pMulti)
            pMulti->OnRecvQosRept(&Data);
        break;
    case MM_SESSION_PDU_DOWNLINK_REPT_NETSTATUE: {
        // The flow type is derived from the transport's application data type and handed over
        // beside the report. A result of 0 is traced, but the report is still delivered.
        const BYTE flow = FlowTypeMatch::FlowType(m_dwAppDataType);
        if (flow == 0)
            CM_ERROR_TRACE_THIS("CMmDataTransport::OnReceive, app_type=" << m_dwAppDataType);
        if (pRouter)
            pRouter->OnMcsDownLinkReport(&Data, flow, pProxy);
        break;
    }
    // Reached only if the multiple data transport did not take the PDU above; it now gets it
    // through its dedicated QoS handler.
    case MM_SESSION_PDU_QOSCONTROL:
        if (pMulti)
            pMulti->OnRecvQosControlPdu(&Data);
        break;
    case MM_SESSPDU_BIND_DATATPT_RESPNEW:
        CM_INFO_TRACE_THIS("CMmDataTransport::OnRecve, New Bind Response, status=" << m_dwStatus);
        // Bind responses go through the proxy, not the router directly, and pass this transport
        // along so that the answer can be matched to the link it came in on.
        if (pProxy)
            pProxy->OnMcsBindRespNew(Data, this);
        break;
    default:
        CM_ERROR_TRACE_THIS("CMmDataTransport::OnReceive(), unknow type = " << type);
        break;
    }
}

void CMmDataTransport::OnSend(ICmTransport* /*pTransport*/, CCmTransportParameter* /*aPara*/)
{
    if (!m_pTransport.Get()) {
        CM_ERROR_TRACE_THIS("CMmDataTransport::OnSend, datatpt=null");
        return;
    }
    // A bind that could not go out earlier is tried again as soon as the connection can send.
    // After a successful bind the stored message is empty and the call does nothing.
    IntelSendBindByTimeOut();
    const BYTE flow = FlowTypeMatch::FlowType(m_dwAppDataType);
    if (flow != 0) {
        if (m_pClientSessionManager)
            m_pClientSessionManager->OnSendData(m_pDataTpProxy, flow);
    } else {
        CM_ERROR_TRACE_THIS("CMmDataTransport::OnSend, app_type=" << m_dwAppDataType);
    }
    // The router may have let go of the connection meanwhile.
    if (!m_pTransport.Get())
        return;
    MmStConnInfo info;
    CCmInetAddr local;
    // If the option cannot be read, the port keeps the default of the structure and the report
    // still goes out.
    if (m_pTransport->GetOption(CM_OPT_TRANSPORT_LOCAL_ADDR, &local) == CM_OK)
        info.m_local_port = local.GetPort();
    // The local IP address is reported as 0; only the port is passed up.
    info.m_local_ipnetorder = 0;
    if (m_pClientSessionManager)
        m_pClientSessionManager->OnDataConnInfoToMcs(info, flow, m_pDataTpProxy);
}

// Without a connection both outputs keep what the caller put in, so the caller has to initialize
// them, as ReptConnInfoForUpper does with a flow of 0.
void CMmDataTransport::GetConnInfoFlowType(MmStConnInfo& conninfo, DWORD& flowtype)
{
    if (!m_pTransport.Get()) {
        CM_ERROR_TRACE_THIS("CMmDataTransport::GetConnInfoFlowType, datatpt=null");
        return;
    }
    flowtype = FlowTypeMatch::FlowType(m_dwAppDataType);
    if (flowtype == 0)
        CM_ERROR_TRACE_THIS("CMmDataTransport::GetConnInfoFlowType, app_type=" << m_dwAppDataType);
    CCmInetAddr local;
    if (m_pTransport->GetOption(CM_OPT_TRANSPORT_LOCAL_ADDR, &local) == CM_OK)
        conninfo.m_local_port = local.GetPort();
    conninfo.m_local_ipnetorder = 0;
}

void CMmDataTransport::ReptConnInfoForUpper()
{
    MmStConnInfo info;
    DWORD flow = 0;
    GetConnInfoFlowType(info, flow);
    if (m_pClientSessionManager)
        m_pClientSessionManager->OnDataConnInfoToMcs(info, static_cast<BYTE>(flow), m_pDataTpProxy);
}

// Only a bound link counts as proof that its protocol works, so before that nothing is forced. SSL
// and HTTP are both answered as TCP, since the choice here is just between UDP and the rest.
BOOL CMmDataTransport::GetForceConnType(DWORD& dwForceConnType) const
{
    if (!HasBinded()) {
        dwForceConnType = FORCE_CONNTYPE_NONE;
        return FALSE;
    }
    dwForceConnType = m_dwTptType == TPT_UDP ? FORCE_CONNTYPE_UDP : FORCE_CONNTYPE_TCP;
    return TRUE;
}

CmResult CMmDataTransport::GetTransptType(BYTE& cType) const
{
    switch (m_dwTptType) {
    case TPT_UDP:
        cType = 0;
        return CM_OK;
    case TPT_TCP:
        cType = 1;
        return CM_OK;
    case TPT_HTTP:
        cType = 2;
        return CM_OK;
    case TPT_SSL:
        cType = 3;
        return CM_OK;
    // Covers TPT_NONE, the state before a connect and after a reset; cType is not written then.
    default:
        CM_ERROR_TRACE_THIS("CMmDataTransport::GetTransptType, Error, " << m_dwTptType);
        return CM_ERROR_FAILURE;
    }
}

// Connect, OnDisconnect and the destructor all close through here, so it has to work on a
// transport that is already idle.
CmResult CMmDataTransport::Disconnect(CmResult aReason)
{
    CM_INFO_TRACE_THIS("CMmDataTransport::Disconnect, " << aReason);
    // A running rebuild goes with the connection, unreported.
    IntelDisc(TRUE, CMmSID());
    m_bConnected = FALSE;
    ReSetStatus();
    return CMmSessionTransport::Disconnect(aReason);
}

// Brings back the state before a connect, including the security settings, which have to be agreed
// again by the next bind. The conference id is not touched here.
void CMmDataTransport::ReSetStatus()
{
    m_dwTptType = TPT_NONE;
    m_crc_check_enable = FALSE;
    m_newkey_check_enable = FALSE;
    // Wiped before the clear, because clear() only resets the length and can leave the key bytes
    // in memory.
    if (!m_strNewKey.empty())
        OPENSSL_cleanse(&m_strNewKey[0], m_strNewKey.size());
    m_strNewKey.clear();
    m_dwStatus = STATUS_IDLE;
    m_bind_timer.Cancel();
    m_bind_mess.clear();
}

void CMmDataTransport::OnDisconnect(CmResult aReason, ICmTransport* pTransport)
{
    CM_INFO_TRACE_THIS("CMmDataTransport::OnDisconnect(),pTransport = " << (const void*)pTransport
                                                                         << ",reason = " << aReason);
    // Own state is closed down first, so the proxy finds an idle transport that it can connect
    // again. The real reason is passed only to the proxy.
    Disconnect(CM_OK);
    IMmDataTptOwner* pProxy = m_pDataTpProxy;
    // Has to remain the last statement: after it returns, no member may be touched.
    if (pProxy)
        pProxy->OnDisconnect(aReason, this); // may delete this
}

} // namespace _NEWCS_

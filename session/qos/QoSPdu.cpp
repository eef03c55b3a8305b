// Encoding and decoding of the QoS PDUs.
#include "session/qos/QoSPdu.h"

#include "session/qos/QoSTrace.h"

CQoSPduBase::CQoSPduBase(BYTE byType, DWORD dwReserve) : m_byType(byType), m_dwReserve(dwReserve), m_bIsOK(FALSE) {}

CQoSPduBase::~CQoSPduBase() = default;

void CQoSPduBase::CheckOK() const
{
    if (!m_bIsOK)
        QOS_ASSERT_TEXT("m_bIsOK");
}

BYTE CQoSPduBase::GetType()
{
    CheckOK();
    return m_bIsOK ? m_byType : 0;
}

DWORD CQoSPduBase::GetReserve()
{
    CheckOK();
    return m_dwReserve;
}

BOOL CQoSPduBase::IsOK()
{
    return m_bIsOK;
}

BYTE CQoSPduBase::PeekType(CCmMessageBlock& mb)
{
    BYTE byType = 0;
    if (mb.Peek(&byType, 1, 0) != CM_OK) {
        CM_ERROR_TRACE("CQoSPduBase::PeekType failed to peek type");
        return 0;
    }
    return byType;
}

void CQoSPduBase::EncodeHeader(CCmByteStreamNetwork& os)
{
    os << m_byType << m_dwReserve;
}

BOOL CQoSPduBase::DecodeHeader(CCmByteStreamNetwork& is, BYTE byOwnType, const char* lpszTypeCheck)
{
    is >> m_byType >> m_dwReserve;
    m_bIsOK = is.IsGood();
    if (GetType() != byOwnType) {
        QOS_ASSERT_TEXT(lpszTypeCheck);
        m_bIsOK = FALSE;
        return FALSE;
    }
    return TRUE;
}

CmResult CQoSPduBase::Decode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork is(mb);
    is >> m_byType >> m_dwReserve;
    m_bIsOK = is.IsGood();
    return Result();
}

CmResult CQoSPduBase::Encode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork os(mb);
    EncodeHeader(os);
    m_bIsOK = os.IsGood();
    return Result();
}

CQoSLostReq::CQoSLostReq(WORD wID, DWORD dwReserve, BYTE byType) : CQoSPduBase(byType, dwReserve), m_wID(wID) {}

CmResult CQoSLostReq::Decode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork is(mb);
    if (!DecodeHeader(is, QoS_LOST_REQ, "GetType() == QoS_LOST_REQ"))
        return Result();
    is >> m_wID;
    m_bIsOK = is.IsGood();
    return Result();
}

CmResult CQoSLostReq::Encode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork os(mb);
    EncodeHeader(os);
    os << m_wID;
    m_bIsOK = os.IsGood();
    return Result();
}

WORD CQoSLostReq::GetID()
{
    CheckOK();
    return m_wID;
}

CQoSSnapShot::CQoSSnapShot(BOOL bCreate, DWORD dwReserve, BYTE byType)
    : CQoSPduBase(byType, dwReserve), m_bCreate(bCreate)
{
}

CmResult CQoSSnapShot::Decode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork is(mb);
    if (!DecodeHeader(is, QoS_SNAPSHOT, "GetType() == QoS_SNAPSHOT"))
        return Result();
    is >> m_bCreate;
    m_bIsOK = is.IsGood();
    return Result();
}

CmResult CQoSSnapShot::Encode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork os(mb);
    EncodeHeader(os);
    os << static_cast<int32_t>(m_bCreate);
    m_bIsOK = os.IsGood();
    return Result();
}

BOOL CQoSSnapShot::GetFlag()
{
    CheckOK();
    return m_bCreate;
}

// The two one-byte notices share their wire form.
namespace {

CmResult DecodeByteField(CCmByteStreamNetwork& is, BOOL& bIsOK, BYTE& byField)
{
    is >> byField;
    bIsOK = is.IsGood();
    return bIsOK ? CM_OK : CM_ERROR_FAILURE;
}

}  // namespace

CQoSNetTypeNotify::CQoSNetTypeNotify(BYTE byNetType, DWORD dwReserve, BYTE byType)
    : CQoSPduBase(byType, dwReserve), m_byNetType(byNetType)
{
}

CmResult CQoSNetTypeNotify::Decode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork is(mb);
    if (!DecodeHeader(is, QoS_NET_TYPE, "GetType() == QoS_NET_TYPE"))
        return Result();
    return DecodeByteField(is, m_bIsOK, m_byNetType);
}

CmResult CQoSNetTypeNotify::Encode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork os(mb);
    EncodeHeader(os);
    os << m_byNetType;
    m_bIsOK = os.IsGood();
    return Result();
}

BYTE CQoSNetTypeNotify::GetNetType()
{
    CheckOK();
    return m_byNetType;
}

CQoSWIFIEng::CQoSWIFIEng(BYTE byLevel, DWORD dwReserve, BYTE byType) : CQoSPduBase(byType, dwReserve), m_byLevel(byLevel)
{
}

CmResult CQoSWIFIEng::Decode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork is(mb);
    if (!DecodeHeader(is, QoS_WIFI_ENG, "GetType() == QoS_WIFI_ENG"))
        return Result();
    return DecodeByteField(is, m_bIsOK, m_byLevel);
}

CmResult CQoSWIFIEng::Encode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork os(mb);
    EncodeHeader(os);
    os << m_byLevel;
    m_bIsOK = os.IsGood();
    return Result();
}

BYTE CQoSWIFIEng::GetLevel()
{
    CheckOK();
    return m_byLevel;
}

CQoSNetworkProbe::CQoSNetworkProbe(BYTE bySubType, WORD usSeq)
    : CQoSPduBase(QoS_NETWORK_PROBE, 0),
      m_bySubType(bySubType),
      m_byResponse(0),
      m_usSeqence(usSeq),
      m_nReceivedProbePacketNum(-1),
      m_nProbeTrainReceiveRate(-1)
{
}

CQoSNetworkProbe::CQoSNetworkProbe(BYTE bySubType, WORD usSeq, BYTE byResponse) : CQoSNetworkProbe(bySubType, usSeq)
{
    m_byResponse = byResponse;
}

CQoSNetworkProbe::CQoSNetworkProbe(BYTE bySubType, WORD usSeq, int nReceivedProbePacketNum, int nProbeTrainReceiveRate)
    : CQoSNetworkProbe(bySubType, usSeq)
{
    m_nReceivedProbePacketNum = nReceivedProbePacketNum;
    m_nProbeTrainReceiveRate = nProbeTrainReceiveRate;
}

CmResult CQoSNetworkProbe::Decode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork is(mb);
    if (!DecodeHeader(is, QoS_NETWORK_PROBE, "GetType() == QoS_NETWORK_PROBE"))
        return Result();
    is >> m_bySubType >> m_byResponse >> m_usSeqence >> m_nReceivedProbePacketNum >> m_nProbeTrainReceiveRate;
    m_bIsOK = is.IsGood();
    return Result();
}

CmResult CQoSNetworkProbe::Encode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork os(mb);
    EncodeHeader(os);
    os << m_bySubType << m_byResponse << m_usSeqence << m_nReceivedProbePacketNum << m_nProbeTrainReceiveRate;
    m_bIsOK = os.IsGood();
    return Result();
}

BYTE CQoSNetworkProbe::GetProbePacketType()
{
    CheckOK();
    return m_bySubType;
}

BYTE CQoSNetworkProbe::GetResponse()
{
    CheckOK();
    return m_byResponse;
}

WORD CQoSNetworkProbe::GetSequence()
{
    CheckOK();
    return m_usSeqence;
}

int CQoSNetworkProbe::GetReceivedPacketNum()
{
    CheckOK();
    return m_nReceivedProbePacketNum;
}

int CQoSNetworkProbe::GetReceiveRate()
{
    CheckOK();
    return m_nProbeTrainReceiveRate;
}

CQoSAwareLog::CQoSAwareLog() : CQoSPduBase(QoS_AWARELOG, 0), m_byLogType(LOG_METRICS), m_statVer(0) {}

CQoSAwareLog::CQoSAwareLog(LogType type, BYTE statVer, const CCmString& content)
    : CQoSPduBase(QoS_AWARELOG, 0), m_byLogType(static_cast<BYTE>(type)), m_statVer(statVer), m_content(content)
{
    if (!(type < LOG_MAX))
        QOS_ASSERT_TEXT("type<LOG_MAX");
}

DWORD CQoSAwareLog::GetLength() const
{
    return 9 + static_cast<DWORD>(m_content.length());
}

CmResult CQoSAwareLog::Decode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork is(mb);
    if (!DecodeHeader(is, QoS_AWARELOG, "GetType() == QoS_AWARELOG"))
        return Result();
    // The byte stream leaves a string as it was for a length of 0: the text
    // read goes through an empty one.
    CCmString content;
    is >> m_byLogType >> m_statVer >> content;
    m_content.swap(content);
    m_bIsOK = is.IsGood();
    return Result();
}

CmResult CQoSAwareLog::Encode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork os(mb);
    EncodeHeader(os);
    os << m_byLogType << m_statVer << m_content;
    m_bIsOK = os.IsGood();
    return Result();
}

// The six small QoS PDUs the two ends of a media stream exchange (lost-packet
// request, snapshot, network type, WiFi level, probe control, aware log),
// big-endian, each carried whole as the content of a session PDU 213.
#pragma once

#include "session/qos/QoSInterface.h"
#include "toolkit/CmByteStream.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"

typedef CCmByteStreamT<CCmMessageBlock, CCmHostNetworkConvertorNormal> CCmByteStreamNetwork;

class CM_OS_EXPORT CQoSPduBase
{
public:
    enum QoSPduType : BYTE
    {
        QoS_LOST_REQ = 1,
        QoS_SNAPSHOT = 2,
        QoS_NET_TYPE = 3,
        QoS_WIFI_ENG = 4,
        QoS_NETWORK_PROBE = 5,
        QoS_AWARELOG = 6,
    };

    CQoSPduBase(BYTE byType, DWORD dwReserve);
    virtual ~CQoSPduBase();

    // Both set IsOK() and answer CM_OK when it is TRUE, CM_ERROR_FAILURE otherwise.
    virtual CmResult Decode(CCmMessageBlock& mb);
    virtual CmResult Encode(CCmMessageBlock& mb);
    virtual DWORD GetReserve();
    // 0 (with an assertion line) while the PDU is not OK.
    virtual BYTE GetType();
    virtual BOOL IsOK();

    static DWORD GetLength() { return 5; }
    // The first byte of the block, not consumed; 0 when the block is empty.
    static BYTE PeekType(CCmMessageBlock& mb);

protected:
    // Reads the header into the members; TRUE when it was read whole and
    // carries byOwnType. After a header of another type no field is read.
    BOOL DecodeHeader(CCmByteStreamNetwork& is, BYTE byOwnType, const char* lpszTypeCheck);
    void EncodeHeader(CCmByteStreamNetwork& os);
    CmResult Result() const { return m_bIsOK ? CM_OK : CM_ERROR_FAILURE; }
    void CheckOK() const;

    BYTE m_byType;
    DWORD m_dwReserve;
    BOOL m_bIsOK;
};

class CM_OS_EXPORT CQoSLostReq : public CQoSPduBase
{
public:
    explicit CQoSLostReq(WORD wID = 0, DWORD dwReserve = 0, BYTE byType = QoS_LOST_REQ);

    CmResult Decode(CCmMessageBlock& mb) override;
    CmResult Encode(CCmMessageBlock& mb) override;
    static DWORD GetLength() { return 7; }
    WORD GetID();

protected:
    WORD m_wID;
};

class CM_OS_EXPORT CQoSSnapShot : public CQoSPduBase
{
public:
    explicit CQoSSnapShot(BOOL bCreate = FALSE, DWORD dwReserve = 0, BYTE byType = QoS_SNAPSHOT);

    CmResult Decode(CCmMessageBlock& mb) override;
    CmResult Encode(CCmMessageBlock& mb) override;
    static DWORD GetLength() { return 9; }
    BOOL GetFlag();

protected:
    BOOL m_bCreate;
};

class CM_OS_EXPORT CQoSNetTypeNotify : public CQoSPduBase
{
public:
    explicit CQoSNetTypeNotify(BYTE byNetType = 0, DWORD dwReserve = 0, BYTE byType = QoS_NET_TYPE);

    CmResult Decode(CCmMessageBlock& mb) override;
    CmResult Encode(CCmMessageBlock& mb) override;
    static DWORD GetLength() { return 6; }
    BYTE GetNetType();

protected:
    BYTE m_byNetType;
};

class CM_OS_EXPORT CQoSWIFIEng : public CQoSPduBase
{
public:
    explicit CQoSWIFIEng(BYTE byLevel = 0, DWORD dwReserve = 0, BYTE byType = QoS_WIFI_ENG);

    CmResult Decode(CCmMessageBlock& mb) override;
    CmResult Encode(CCmMessageBlock& mb) override;
    static DWORD GetLength() { return 6; }
    BYTE GetLevel();

protected:
    BYTE m_byLevel;
};

class CM_OS_EXPORT CQoSNetworkProbe : public CQoSPduBase
{
public:
    // Probe packet types.
    enum ProbeType : BYTE
    {
        PROBE_REQUEST = 0,
        PROBE_ACK = 1,
        PROBE_FINISH = 2,
        PROBE_RESULT = 3,
    };

    // Response 0 and both counts -1.
    explicit CQoSNetworkProbe(BYTE bySubType = PROBE_REQUEST, WORD usSeq = 0);
    CQoSNetworkProbe(BYTE bySubType, WORD usSeq, BYTE byResponse);
    CQoSNetworkProbe(BYTE bySubType, WORD usSeq, int nReceivedProbePacketNum, int nProbeTrainReceiveRate);

    CmResult Decode(CCmMessageBlock& mb) override;
    CmResult Encode(CCmMessageBlock& mb) override;
    static DWORD GetLength() { return 17; }
    BYTE GetProbePacketType();
    BYTE GetResponse();
    WORD GetSequence();
    int GetReceivedPacketNum();
    int GetReceiveRate();

protected:
    BYTE m_bySubType;
    BYTE m_byResponse;
    WORD m_usSeqence;
    int32_t m_nReceivedProbePacketNum;
    int32_t m_nProbeTrainReceiveRate;
};

class CM_OS_EXPORT CQoSAwareLog : public CQoSPduBase
{
public:
    enum LogType : BYTE
    {
        LOG_METRICS = 0,
        LOG_CHARACTER = 1,
        LOG_MAX = 255,
    };

    CQoSAwareLog();
    CQoSAwareLog(LogType type, BYTE statVer, const CCmString& content);

    CmResult Decode(CCmMessageBlock& mb) override;
    CmResult Encode(CCmMessageBlock& mb) override;
    // 9 bytes and the text.
    DWORD GetLength() const;
    BYTE GetLogType() const { return m_byLogType; }
    BYTE GetStatVer() const { return m_statVer; }
    const CCmString& GetLog() const { return m_content; }

protected:
    BYTE m_byLogType;
    BYTE m_statVer;
    CCmString m_content;
};

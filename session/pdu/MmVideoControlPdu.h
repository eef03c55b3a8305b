// Video application PDUs that request and announce modes and senders,
// switch subscription and billing, report congestion, lost key frames, server
// status and QoS parameters, and carry a ping (26) and a participant's jitter
// statistics (27). Failure type 16.
#pragma once

#include "session/pdu/MmAppPduTypes.h"
#include "session/pdu/MmStreamDataPacket.h"

// Type 17, 13 bytes: sender, video mode, for the new MCS.
class CMmPduMode : public IStreamDataPacket
{
public:
    CMmPduMode(CMmSID dwSenderId, DWORD dwMode, BOOL bForNewMCS);
    explicit CMmPduMode(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_dwSenderId; }
    DWORD GetVideoMode() const { return m_dwMode; }
    BOOL IsForNewMCS() const { return m_bForNewMCS; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSenderId, m_dwMode, m_bForNewMCS);
    }

    CMmSID m_dwSenderId;
    DWORD m_dwMode = 0;
    BOOL m_bForNewMCS = FALSE;
};

// Type 18, 13 bytes: sender, video sender, for the new MCS.
class CMmPduSpvVideoSender : public IStreamDataPacket
{
public:
    CMmPduSpvVideoSender(CMmSID dwSenderId, CMmSID dwVideoSenderId, BOOL bForNewMCS);
    explicit CMmPduSpvVideoSender(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_dwSenderId; }
    CMmSID GetVideoSenderId() const { return m_dwVideoSenderId; }
    BOOL IsForNewMCS() const { return m_bForNewMCS; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSenderId, m_dwVideoSenderId, m_bForNewMCS);
    }

    CMmSID m_dwSenderId;
    CMmSID m_dwVideoSenderId;
    BOOL m_bForNewMCS = FALSE;
};

// Type 19, 13 bytes: sender, control level, for the new MCS.
class CMmPduCongestionControl : public IStreamDataPacket
{
public:
    CMmPduCongestionControl(CMmSID dwSenderId, DWORD dwControlLevel, BOOL bForNewMCS);
    explicit CMmPduCongestionControl(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_dwSenderId; }
    DWORD GetControlLevel() const { return m_dwControlLevel; }
    BOOL IsForNewMCS() const { return m_bForNewMCS; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSenderId, m_dwControlLevel, m_bForNewMCS);
    }

    CMmSID m_dwSenderId;
    DWORD m_dwControlLevel = 0;
    BOOL m_bForNewMCS = FALSE;
};

// Type 20, 9 bytes: sender, billing on.
class CMmPduBilling : public IStreamDataPacket
{
public:
    CMmPduBilling(CMmSID dwSenderId, BOOL bBilling);
    explicit CMmPduBilling(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_dwSenderId; }
    BOOL GetBillingStatus() const { return m_bBilling; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSenderId, m_bBilling);
    }

    CMmSID m_dwSenderId;
    BOOL m_bBilling = FALSE;
};

// Type 21, 9 bytes: sender, subscribe.
class CMmSubscribeVideo : public IStreamDataPacket
{
public:
    CMmSubscribeVideo(CMmSID dwSenderId, BOOL bSubscribe);
    explicit CMmSubscribeVideo(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_dwSenderId; }
    BOOL IsSubscribe() const { return m_bSubscribe; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSenderId, m_bSubscribe);
    }

    CMmSID m_dwSenderId;
    BOOL m_bSubscribe = FALSE;
};

// Type 22, 13 bytes: sender, option, for the new MCS.
class CMmPduModeReq : public IStreamDataPacket
{
public:
    CMmPduModeReq(CMmSID dwSenderId, DWORD dwOption, BOOL bForNewMCS);
    explicit CMmPduModeReq(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_dwSenderId; }
    DWORD GetOption() const { return m_dwOption; }
    BOOL IsForNewMCS() const { return m_bForNewMCS; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSenderId, m_dwOption, m_bForNewMCS);
    }

    CMmSID m_dwSenderId;
    DWORD m_dwOption = 0;
    BOOL m_bForNewMCS = FALSE;
};

// Type 30, 9 bytes: sender, request type.
class CMmPduVideoRequect : public IStreamDataPacket
{
public:
    CMmPduVideoRequect(CMmSID dwSenderId, DWORD dwRequestType);
    explicit CMmPduVideoRequect(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_dwSenderId; }
    DWORD GetRequestType() const { return m_dwRequestType; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSenderId, m_dwRequestType);
    }

    CMmSID m_dwSenderId;
    DWORD m_dwRequestType = 0;
};

// Type 31, 9 + R bytes: status, R, R reserved bytes. Without reserved bytes
// R is sent as 0; a received R the bytes left cannot fill becomes 0.
class CMmPduVideoServerStatus : public IStreamDataPacket
{
public:
    CMmPduVideoServerStatus(DWORD dwStatus, DWORD dwReservLen, const BYTE* pReserv);
    explicit CMmPduVideoServerStatus(CCmMessageBlock& aMb);
    ~CMmPduVideoServerStatus() override;

    DWORD GetStatus() const { return m_dwStatus; }
    DWORD GetReservLen() const { return m_dwReservLen; }
    const BYTE* GetReserv() const { return m_pReserv; }

private:
    DWORD m_dwStatus = 0;
    DWORD m_dwReservLen = 0;
    BYTE* m_pReserv = nullptr;
};

// Type 32, 7 bytes: traffic type, flag, user id.
class CMmKeyFrameLostPdu : public IStreamDataPacket
{
public:
    CMmKeyFrameLostPdu(BYTE bTraffic, BYTE bflag, DWORD dwuid);
    explicit CMmKeyFrameLostPdu(CCmMessageBlock& aMb);

    BYTE GetTrafficType() const { return m_btTraffic; }
    BYTE GetFlag() const { return m_btFlag; }
    DWORD GetUserID() const { return m_dwUid; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_btTraffic, m_btFlag, m_dwUid);
    }

    BYTE m_btTraffic = 0;
    BYTE m_btFlag = 0;
    DWORD m_dwUid = 0;
};

// Type 33, 20 bytes: user id, traffic type, start sequence, unloaded and
// congested thresholds, QoS level, IDR interval, scale layers, reserved.
class CMmPduQosParamPdu : public IStreamDataPacket
{
public:
    CMmPduQosParamPdu(DWORD dwUserId, BYTE bTrafficType, WORD wseq, WORD wUnloadRatio, WORD wCongestedRatio,
                      WORD wQosState, BYTE bIdrInterval, BYTE bScaleLayers, DWORD dwReserved);
    explicit CMmPduQosParamPdu(CCmMessageBlock& aMb);

    DWORD GetUserID() const { return m_dwUserId; }
    BYTE GetTrafficType() const { return m_bTrafficType; }
    WORD GetStartSeq() const { return m_wSeq; }
    WORD GetUnloadedThreshold() const { return m_wUnloadRatio; }
    WORD GetCongestedThreshold() const { return m_wCongestedRatio; }
    WORD GetQosLevel() const { return m_wQosState; }
    BYTE GetIdrInterval() const { return m_bIdrInterval; }
    BYTE GetIdrScaleLayers() const { return m_bScaleLayers; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwUserId, m_bTrafficType, m_wSeq, m_wUnloadRatio, m_wCongestedRatio, m_wQosState, m_bIdrInterval,
           m_bScaleLayers, m_dwReserved);
    }

    DWORD m_dwUserId = 0;
    BYTE m_bTrafficType = 0;
    WORD m_wSeq = 0;
    WORD m_wUnloadRatio = 0;
    WORD m_wCongestedRatio = 0;
    WORD m_wQosState = 0;
    BYTE m_bIdrInterval = 0;
    BYTE m_bScaleLayers = 0;
    DWORD m_dwReserved = 0;
};

// Type 36, 13 bytes: sender, sender role, video mode. The default holder
// builds nothing; its setters fill it.
class CMmPduModeSync : public IStreamDataPacket
{
public:
    CMmPduModeSync() = default;
    CMmPduModeSync(CMmSID dwSenderId, DWORD dwSenderRole, DWORD dwMode);
    explicit CMmPduModeSync(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_dwSenderId; }
    DWORD GetSenderRole() const { return m_dwSenderRole; }
    DWORD GetVideoMode() const { return m_dwMode; }
    void SetSenderId(CMmSID id) { m_dwSenderId = id; }
    void SetSenderRole(DWORD dwRole) { m_dwSenderRole = dwRole; }
    void SetVideoMode(DWORD dwMode) { m_dwMode = dwMode; }

protected:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSenderId, m_dwSenderRole, m_dwMode);
    }

    CMmSID m_dwSenderId;
    DWORD m_dwSenderRole = 0;
    DWORD m_dwMode = 0;
};

// What a ping carries after its type byte: 38 bytes.
class CVideoPingMcsInfo
{
public:
    CVideoPingMcsInfo() = default;
    virtual ~CVideoPingMcsInfo() = default;

    void SetVersion(BYTE b) { m_bVersion = b; }
    BYTE GetVersion() const { return m_bVersion; }
    void SetSessionType(BYTE b) { m_bSesstionType = b; }
    BYTE GetSessionType() const { return m_bSesstionType; }
    void SetConfID(DWORD dw) { m_dwConfID = dw; }
    DWORD GetConfID() const { return m_dwConfID; }
    void SetUserId(DWORD dw) { m_dwUserID = dw; }
    DWORD GetUserId() const { return m_dwUserID; }
    void SetSndTimeStamp(DWORD dw) { m_dwSndTimeStamp = dw; }
    DWORD GetSndTimeStamp() const { return m_dwSndTimeStamp; }
    void SetSeq(DWORD dw) { m_dwSeq = dw; }
    DWORD GetSeq() const { return m_dwSeq; }

    DWORD GetLength() const { return 38; }
    // 0, or 10001 when a write or read fell short.
    CmResult Encode(CCmMessageBlock& aMb) const;
    CmResult Decode(CCmMessageBlock& aMb);

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_bVersion, m_bSesstionType, m_dwConfID, m_dwUserID, m_dwSndTimeStamp, m_dwSeq, m_dwResv1, m_dwResv2,
           m_dwResv3, m_dwResv4, m_dwResv5);
    }

    BYTE m_bVersion = 0;
    BYTE m_bSesstionType = 0;
    DWORD m_dwConfID = 0;
    DWORD m_dwUserID = 0;
    DWORD m_dwSndTimeStamp = 0;
    DWORD m_dwSeq = 0;
    DWORD m_dwResv1 = 0;
    DWORD m_dwResv2 = 0;
    DWORD m_dwResv3 = 0;
    DWORD m_dwResv4 = 0;
    DWORD m_dwResv5 = 0;
};

// Type 26, 39 bytes. A decoded ping owns its information; a built one keeps
// none.
class CMmPduVideoPingMcs : public IStreamDataPacket
{
public:
    // A null information builds nothing.
    explicit CMmPduVideoPingMcs(const CVideoPingMcsInfo* pPingInfo);
    // Session type (its low 8 bits) and user id; every other field 0.
    CMmPduVideoPingMcs(DWORD dwSessType, DWORD dwUserID);
    explicit CMmPduVideoPingMcs(CCmMessageBlock& aMb);
    ~CMmPduVideoPingMcs() override;

    const CVideoPingMcsInfo* GetPingInfo() const { return m_pPingInfo; }

private:
    void Build(const CVideoPingMcsInfo& aInfo);

    CVideoPingMcsInfo* m_pPingInfo = nullptr;
};

// One named extra parameter of the jitter statistics: 12 bytes on the wire,
// the name's last byte 0.
typedef struct tagVideoParaMap
{
    char szName[8] = {};
    DWORD dwValue = 0;
} VideoParaMap;

// What the jitter statistics carry after their type byte: 68 + U + 12N
// bytes, in an order that differs from the members'.
class CVideoJitterStatusInfo
{
public:
    CVideoJitterStatusInfo() = default;
    CVideoJitterStatusInfo(DWORD dwConfID, BYTE bSessionType, DWORD dwSessionID, DWORD dwUserID,
                           const CCmString& szUserName);
    virtual ~CVideoJitterStatusInfo();

    CVideoJitterStatusInfo(const CVideoJitterStatusInfo&) = delete;
    CVideoJitterStatusInfo& operator=(const CVideoJitterStatusInfo&) = delete;

    void SetVersion(BYTE b) { m_bVersion = b; }
    BYTE GetVersion() const { return m_bVersion; }
    void SetConfID(DWORD dw) { m_dwConfID = dw; }
    DWORD GetConfID() const { return m_dwConfID; }
    void SetSessionID(DWORD dw) { m_dwSessionID = dw; }
    DWORD GetSessionID() const { return m_dwSessionID; }
    void SetSessionType(BYTE b) { m_bSessionType = b; }
    BYTE GetSessionType() const { return m_bSessionType; }
    void SetUserID(DWORD dw) { m_dwUserID = dw; }
    DWORD GetUserID() const { return m_dwUserID; }
    void SetUserName(const CCmString& s) { m_szUserName = s; }
    const CCmString& GetUserName() const { return m_szUserName; }
    void SetNodeID(DWORD dw) { m_dwNodeID = dw; }
    DWORD GetNodeID() const { return m_dwNodeID; }
    void SetTotalSend(DWORD dw) { m_dwSent = dw; }
    DWORD GetTotalSend() const { return m_dwSent; }
    void SetLost(DWORD dw) { m_dwLost = dw; }
    DWORD GetLost() const { return m_dwLost; }
    void SetAvgDelay(DWORD dw) { m_dwAvgDelay = dw; }
    DWORD GetAvgDelay() const { return m_dwAvgDelay; }
    void SetMaxDealy(DWORD dw) { m_dwMaxDelay = dw; }
    DWORD GetMaxDelay() const { return m_dwMaxDelay; }
    void SetMinDealy(DWORD dw) { m_dwMinDelay = dw; }
    DWORD GetMinDelay() const { return m_dwMinDelay; }
    void SetAvgJitter(DWORD dw) { m_dwAvgJitter = dw; }
    DWORD GetAvgJitter() const { return m_dwAvgJitter; }
    void SetMaxJitter(DWORD dw) { m_dwMaxJitter = dw; }
    DWORD GetMaxJitter() const { return m_dwMaxJitter; }
    void SetMinJitter(DWORD dw) { m_dwMinJitter = dw; }
    DWORD GetMinJitter() const { return m_dwMinJitter; }
    void SetAvgCPU(DWORD dw) { m_dwAvgCPU = dw; }
    DWORD GetAvgCPU() const { return m_dwAvgCPU; }
    void SetMaxCPU(DWORD dw) { m_dwMaxCPU = dw; }
    DWORD GetMaxCPU() const { return m_dwMaxCPU; }
    void SetMinCPU(DWORD dw) { m_dwMinCPU = dw; }
    DWORD GetMinCPU() const { return m_dwMinCPU; }
    // Keeps a copy of dwCount parameters; null or 0 clears them.
    void SetResv(const VideoParaMap* pResv, DWORD dwCount);
    const VideoParaMap* GetResv() const { return m_pResv; }
    DWORD GetResvLen() const { return m_dwResvLen; }

    DWORD GetLength() const;
    // Ends every stored parameter name with a 0 byte before writing it.
    CmResult Encode(CCmMessageBlock& aMb);
    // A parameter count the bytes left cannot fill becomes 0.
    CmResult Decode(CCmMessageBlock& aMb);

private:
    BYTE m_bVersion = 0;
    BYTE m_bSessionType = 0;
    DWORD m_dwConfID = 0;
    DWORD m_dwSessionID = 0;
    DWORD m_dwUserID = 0;
    DWORD m_dwNodeID = 0;
    CCmString m_szUserName;
    DWORD m_dwSent = 0;
    DWORD m_dwLost = 0;
    DWORD m_dwMaxJitter = 0;
    DWORD m_dwMinJitter = 0;
    DWORD m_dwAvgJitter = 0;
    DWORD m_dwMaxDelay = 0;
    DWORD m_dwMinDelay = 0;
    DWORD m_dwAvgDelay = 0;
    DWORD m_dwMaxCPU = 0;
    DWORD m_dwMinCPU = 0;
    DWORD m_dwAvgCPU = 0;
    DWORD m_dwResvLen = 0;
    VideoParaMap* m_pResv = nullptr;
};

// Type 27, 69 + U + 12N bytes. Built for an identity with every statistic 0;
// a decoded one owns its information.
class CMmPduVideoJitterStat : public IStreamDataPacket
{
public:
    CMmPduVideoJitterStat(DWORD confid, DWORD sess_type, DWORD sessid, DWORD userid, const CCmString& username);
    explicit CMmPduVideoJitterStat(CCmMessageBlock& aMb);
    ~CMmPduVideoJitterStat() override;

    const CVideoJitterStatusInfo* GetJitterStatInfo() const { return m_pJitterInfo; }

private:
    CVideoJitterStatusInfo* m_pJitterInfo = nullptr;
};

// The streaming session's path prober: numbered, time-stamped keep-alive
// pings, their echoes turned into round-trip delay and jitter statistics,
// an interim report after every answered or lost ping and a full report
// every six pings. Used on the session's thread only; no lock.
#pragma once

#include <memory>

#include "toolkit/CmDef.h"
#include "toolkit/CmString.h"

// One ping as the session sends it and as the server echoes it.
class CPingMcsInfo
{
public:
    CPingMcsInfo();
    // The session id is not kept.
    CPingMcsInfo(DWORD dwConfID, DWORD bSessType, DWORD dwSessID, DWORD UserID);
    virtual ~CPingMcsInfo() {}

    void SetConfID(DWORD dwConfID) { m_dwConfID = dwConfID; }
    void SetSessionType(DWORD bSessType);
    void SetUserId(DWORD dwUserID) { m_dwUserID = dwUserID; }
    void SetSndTimeStamp(DWORD dwTimeStamp) { m_dwSndTimeStamp = dwTimeStamp; }
    DWORD GetSndTimeStamp() const { return m_dwSndTimeStamp; }
    void SetSeq(DWORD dwSeq) { m_dwSeq = dwSeq; }
    DWORD GetSeq() const { return m_dwSeq; }
    BYTE GetSessionType() const { return m_bSesstionType; }
    DWORD GetConfID() const { return m_dwConfID; }
    DWORD GetUserId() const { return m_dwUserID; }

private:
    BYTE m_bVersion;
    BYTE m_bSesstionType;
    DWORD m_dwConfID;
    DWORD m_dwUserID;
    DWORD m_dwSndTimeStamp;
    DWORD m_dwSeq;
    DWORD m_dwResv1;
    DWORD m_dwResv2;
    DWORD m_dwResv3;
    DWORD m_dwResv4;
    DWORD m_dwResv5;
};

// One entry of a report's reserved table: an 8-character NUL-padded name
// and its value (12 bytes).
typedef struct tagParaMap
{
    char szName[8];
    DWORD dwValue;
} ParaMap;

// The delay and jitter statistics a report carries; it owns its reserved table.
class CJitterStatusInfo
{
public:
    CJitterStatusInfo(DWORD confid, DWORD sess_type, DWORD sessid, DWORD userid, const CCmString& username);
    CJitterStatusInfo(const CJitterStatusInfo& aOther);
    CJitterStatusInfo& operator=(const CJitterStatusInfo& aOther) = delete;
    virtual ~CJitterStatusInfo();

    void DeepCopy(const CJitterStatusInfo& aOther);
    // Lost and the maximum, average and minimum of delay, jitter and CPU to
    // 0; the last values stay.
    void ClearTotals();
    // A null table or a count of 0 changes nothing.
    void SetResv(const ParaMap* pTable, DWORD dwCount);
    const ParaMap* GetResv() const { return m_pResv.get(); }
    DWORD GetResvLen() const { return m_dwResvLen; }

    void SetConfID(DWORD v) { m_dwConfID = v; }
    DWORD GetConfID() const { return m_dwConfID; }
    void SetSessionID(DWORD v) { m_dwSessionID = v; }
    DWORD GetSessionID() const { return m_dwSessionID; }
    void SetSessionType(DWORD bSessType);
    BYTE GetSessionType() const { return m_bSessionType; }
    void SetUserID(DWORD v) { m_dwUserID = v; }
    DWORD GetUserID() const { return m_dwUserID; }
    void SetUserName(const CCmString& v) { m_szUserName = v; }
    const CCmString& GetUserName() const { return m_szUserName; }
    void SetTotalSend(DWORD v) { m_dwSent = v; }
    DWORD GetTotalSend() const { return m_dwSent; }
    void SetLost(DWORD v) { m_dwLost = v; }
    DWORD GetLost() const { return m_dwLost; }

    void SetAvgDelay(DWORD v) { m_dwAvgDelay = v; }
    DWORD GetAvgDelay() const { return m_dwAvgDelay; }
    void SetMaxDealy(DWORD v) { m_dwMaxDelay = v; }
    DWORD GetMaxDelay() const { return m_dwMaxDelay; }
    void SetMinDealy(DWORD v) { m_dwMinDelay = v; }
    DWORD GetMinDelay() const { return m_dwMinDelay; }
    void SetCurDelay(DWORD v) { m_dwCurDelay = v; }
    DWORD GetCurDelay() const { return m_dwCurDelay; }

    void SetAvgJitter(DWORD v) { m_dwAvgJitter = v; }
    DWORD GetAvgJitter() const { return m_dwAvgJitter; }
    void SetMaxJitter(DWORD v) { m_dwMaxJitter = v; }
    DWORD GetMaxJitter() const { return m_dwMaxJitter; }
    void SetMinJitter(DWORD v) { m_dwMinJitter = v; }
    DWORD GetMinJitter() const { return m_dwMinJitter; }
    void SetCurJitter(DWORD v) { m_dwCurJitter = v; }
    DWORD GetCurJitter() const { return m_dwCurJitter; }

    void SetAvgCPU(DWORD v) { m_dwAvgCPU = v; }
    DWORD GetAvgCPU() const { return m_dwAvgCPU; }
    void SetMaxCPU(DWORD v) { m_dwMaxCPU = v; }
    DWORD GetMaxCPU() const { return m_dwMaxCPU; }
    void SetMinCPU(DWORD v) { m_dwMinCPU = v; }
    DWORD GetMinCPU() const { return m_dwMinCPU; }
    void SetCurCPU(DWORD v) { m_dwCurCPU = v; }
    DWORD GetCurCPU() const { return m_dwCurCPU; }

private:
    BYTE m_bVersion;
    BYTE m_bSessionType;
    DWORD m_dwConfID;
    DWORD m_dwSessionID;
    DWORD m_dwUserID;
    DWORD m_dwNodeID;
    CCmString m_szUserName;
    DWORD m_dwSent;
    DWORD m_dwLost;
    DWORD m_dwMaxJitter;
    DWORD m_dwMinJitter;
    DWORD m_dwAvgJitter;
    DWORD m_dwCurJitter;
    DWORD m_dwMaxDelay;
    DWORD m_dwMinDelay;
    DWORD m_dwAvgDelay;
    DWORD m_dwCurDelay;
    DWORD m_dwMaxCPU;
    DWORD m_dwMinCPU;
    DWORD m_dwAvgCPU;
    DWORD m_dwCurCPU;
    DWORD m_dwResvLen;
    std::unique_ptr<ParaMap[]> m_pResv;
};

// Slot order is part of the contract: Ping, Report, destructor pair.
class IAudioJitterProberSink
{
public:
    // Never called by the prober.
    virtual DWORD Ping(CPingMcsInfo* pPingInfo) = 0;
    // The record belongs to the prober; the sink reads it during the call.
    virtual DWORD Report(CJitterStatusInfo* pReportInfo, BOOL bFullReport) = 0;

    virtual ~IAudioJitterProberSink() {}
};

class CAudioJitterProber
{
public:
    // Pings per statistics window and per full report.
    static constexpr DWORD kWindow = 6;
    // The largest delay sample.
    static constexpr DWORD kMaxDelay = 10000;

    CAudioJitterProber();
    virtual ~CAudioJitterProber();

    CAudioJitterProber(const CAudioJitterProber&) = delete;
    CAudioJitterProber& operator=(const CAudioJitterProber&) = delete;

    // 1, or 0 when the records cannot be made. A later call refreshes the
    // ids and starts the window and the sequence again.
    DWORD Init(IAudioJitterProberSink* pSink, DWORD dwConfID, DWORD dwSessionType, DWORD sessionSID, DWORD dwUserID,
               const CCmString& szuser, DWORD dwPingTimerSeconds, DWORD dwReportEvery);
    DWORD UnInit();

    // Accounts for the previous ping, stamps and numbers the next and may
    // deliver the full report first. The record stays the prober's and
    // changes at the next call; null when not initialised.
    CPingMcsInfo* GetPingInfo();
    // 0 when pinfo echoes the current ping (the statistics take it), else 1.
    DWORD OnReceive(CPingMcsInfo* pinfo);
    void SetOption(int connectType);

    // The prober's clock: wall-clock milliseconds, wrapping at 2^32.
    static DWORD Now();
    // The session-type folding of both records.
    static BYTE FoldSessionType(DWORD dwSessType);

private:
    // Takes the round trip of an echo into the window's figures.
    DWORD Calculate(const CPingMcsInfo* newinfo);
    DWORD Report();

    std::unique_ptr<CPingMcsInfo> m_pPingInfo;
    std::unique_ptr<CJitterStatusInfo> m_pJitterInfo;
    IAudioJitterProberSink* m_pAudioJitterProberSink;
    DWORD m_dwPingTimerSeconds;
    DWORD m_dwReportEvery;
    BOOL m_bInited;
    BOOL m_bLastPingRcved;
    int m_ConnectType;
};

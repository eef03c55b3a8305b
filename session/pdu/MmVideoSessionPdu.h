// Video application PDUs of a participant's session state and of keeping
// senders in step: session information (23), index (24), broadcast status
// (25), pausing video (28), SYN_MPV (29) and its server form (35), life time
// (41) and sync time request (42). Failure type 16.
//
// Decoded PDUs own what their decoder allocated; built PDUs hold no record
// of the caller's (their pointer members stay null) and change none.
#pragma once

#include "session/pdu/MmAppPduTypes.h"
#include "session/pdu/MmStreamDataPacket.h"

typedef struct stSYN_MPV_Info
{
    BOOL m_bSYN_MPV = FALSE;
    BOOL m_bActionForSaler = FALSE;
    // Entries of m_pUserList.
    DWORD m_dwNumOfPorts = 0;
    CMmSID* m_pUserList = nullptr;
} SYN_MPV_Info;

struct BroadcastStatusInfo
{
    CMmSID m_dwSenderId;
    BOOL m_bBroadcastStatus = FALSE;
};

struct PausingVideoInfo
{
    CMmSID m_dwSenderID;
    BOOL m_bPausingVideo = FALSE;
    DWORD m_dwLengthOfPausingVideoData = 0;
    LPBYTE m_pPausingVideoData = nullptr;
};

// Type 23, 31 bytes, or 43 + 4N with a sync record: sender, video mode, SPV
// select id, control level, user id, the two "received" flags, recording
// pause status, a presence byte, then the sync record (SYN_MPV flag, action
// for saler, N, N user ids; N is 0 whenever the SYN_MPV flag is false).
class CMmVideoSessionInfo : public IStreamDataPacket
{
public:
    CMmVideoSessionInfo(CMmSID dwSenderId, DWORD dwVideoMode, CMmSID spvselectId, DWORD dwControlLevel,
                        DWORD dwPresenterid, BOOL bSpvSelectIdReceived, BOOL bControlLevelReceived,
                        BYTE bRvnPauseStatus, const SYN_MPV_Info* pMpvSyncInfo);
    explicit CMmVideoSessionInfo(CCmMessageBlock& aMb);
    ~CMmVideoSessionInfo() override;

    CMmSID GetSenderId() const { return m_dwSenderId; }
    DWORD GetVideoMode() const { return m_dwVideoMode; }
    CMmSID GetSpvSelectId() const { return m_spvselectId; }
    BOOL IsSpvSelectIdReceived() const { return m_bSpvSelectIdReceived; }
    DWORD GetControlLevel() const { return m_dwControlLevel; }
    BOOL IsControlLevelReceived() const { return m_bControlLevelReceived; }
    DWORD GetUserId() const { return m_dwUserId; }
    BYTE GetRvnPauseStatus() const { return m_bRVNPauseStatus; }
    const SYN_MPV_Info* GetSyncMpvInfo() const { return m_pSyncMpvInfo; }
    // Local values, not on the wire.
    DWORD GetUserRole() const { return m_dwUserRole; }
    DWORD GetModeConflictRole() const { return m_dwModeConflictRole; }

    void SetSenderId(CMmSID id) { m_dwSenderId = id; }
    void SetVideoMode(DWORD dwMode) { m_dwVideoMode = dwMode; }
    void SetSpvSelectId(CMmSID id) { m_spvselectId = id; }
    void SetControlLevel(DWORD dwLevel) { m_dwControlLevel = dwLevel; }
    void SetUserId(DWORD dwUserId) { m_dwUserId = dwUserId; }
    void SetRvnPauseStatus(BYTE bStatus) { m_bRVNPauseStatus = bStatus; }
    // Keeps a copy of the record and its user list; null clears it.
    void SetSyncMpvInfo(const SYN_MPV_Info* pInfo);
    void SetUserRole(DWORD dwRole) { m_dwUserRole = dwRole; }
    void SetModeConflictRole(DWORD dwRole) { m_dwModeConflictRole = dwRole; }
    // Frees the held sync record and its user list.
    void ClearMpvSyncInfo();

private:
    CMmSID m_dwSenderId;
    DWORD m_dwVideoMode = 0;
    CMmSID m_spvselectId;
    DWORD m_dwControlLevel = 0;
    DWORD m_dwUserId = 0;
    BOOL m_bSpvSelectIdReceived = FALSE;
    BOOL m_bControlLevelReceived = FALSE;
    BYTE m_bRVNPauseStatus = 0;
    SYN_MPV_Info* m_pSyncMpvInfo = nullptr;
    DWORD m_dwUserRole = 0;
    DWORD m_dwModeConflictRole = 0;
};

// Type 24, 15 + T bytes; little-endian except the sender id: sender, index
// size (T + 10, the bytes from that field to the end), event type, T, the
// table of contents, video mode. A table that leaves no room for the video
// mode fails the PDU.
class CMmVideoIndex : public IStreamDataPacket
{
public:
    CMmVideoIndex(CMmSID dwSenderId, BYTE byEventType, DWORD dwTOCLen, const BYTE* pTOC, BYTE byVideoMode);
    explicit CMmVideoIndex(CCmMessageBlock& aMb);
    ~CMmVideoIndex() override;

    CMmSID GetSenderId() const { return m_dwSenderId; }
    // As received; never compared with the real length.
    DWORD GetIndexSize() const { return m_dwIndexSize; }
    BYTE GetEventType() const { return m_byEventType; }
    BYTE GetVideoMode() const { return m_byVideoMode; }
    DWORD GetTocLen() const { return m_dwTOCLen; }
    const BYTE* GetTocInfo() const { return m_pToc; }

private:
    CMmSID m_dwSenderId;
    DWORD m_dwTOCLen = 0;
    BYTE* m_pToc = nullptr;
    DWORD m_dwIndexSize = 0;
    BYTE m_byEventType = 0;
    BYTE m_byVideoMode = 0;
};

// Type 25, 9 + 8N bytes: sender, N, N entries of sender id and status. A
// count that even 5 bytes per entry cannot fill becomes 0.
class CMmBroadcastStatus : public IStreamDataPacket
{
public:
    CMmBroadcastStatus(CMmSID dwSenderId, DWORD dwCount, const BroadcastStatusInfo* pBroadcastStatusInfo);
    explicit CMmBroadcastStatus(CCmMessageBlock& aMb);
    ~CMmBroadcastStatus() override;

    CMmSID GetSenderId() const { return m_dwSenderId; }
    DWORD GetCount() const { return m_dwCount; }
    const BroadcastStatusInfo* GetBrocastStatusInfo() const { return m_pBroadcastStatusInfo; }

private:
    CMmSID m_dwSenderId;
    DWORD m_dwCount = 0;
    BroadcastStatusInfo* m_pBroadcastStatusInfo = nullptr;
};

// Type 28, 17 + D bytes: sender, then the record's sender, pausing flag, D
// and D data bytes. Nothing is built without a record; a decoded PDU always
// has one, and a length it cannot fill becomes 0.
class CMmPausingVideo : public IStreamDataPacket
{
public:
    CMmPausingVideo(CMmSID dwSenderId, const PausingVideoInfo* pPausingVideoInfo);
    explicit CMmPausingVideo(CCmMessageBlock& aMb);
    ~CMmPausingVideo() override;

    CMmSID GetSenderId() const { return m_dwSenderId; }
    const PausingVideoInfo* GetPausingVideoInfo() const { return m_pPausingVideoInfo; }

private:
    CMmSID m_dwSenderId;
    PausingVideoInfo* m_pPausingVideoInfo = nullptr;
};

// Types 29 and 35, 17 + 4N bytes: sender, SYN_MPV flag, action for saler, N,
// N user ids. Nothing is built without a record; a record whose SYN_MPV flag
// is false is sent with N = 0 and left with a count of 0. A decoded PDU
// always has a record, and a count it cannot fill becomes 0.
class CMmSynMpvPdu : public IStreamDataPacket
{
public:
    CMmSID GetSenderId() const { return m_dwSenderId; }
    const SYN_MPV_Info* GetSYN_MPV_Info() const { return m_pSYN_MPV_Info; }

protected:
    CMmSynMpvPdu(BYTE cType, CMmSID dwSenderId, SYN_MPV_Info* pSYN_MPV_Info);
    explicit CMmSynMpvPdu(CCmMessageBlock& aMb);
    ~CMmSynMpvPdu() override;

private:
    CMmSID m_dwSenderId;
    SYN_MPV_Info* m_pSYN_MPV_Info = nullptr;
};

class CMmSYN_MPV : public CMmSynMpvPdu
{
public:
    CMmSYN_MPV(CMmSID dwSenderId, SYN_MPV_Info* pSYN_MPV_Info)
        : CMmSynMpvPdu(MM_PDU_TYPE_VIDEO_SYN_MPV_INFO, dwSenderId, pSYN_MPV_Info)
    {
    }
    explicit CMmSYN_MPV(CCmMessageBlock& aMb) : CMmSynMpvPdu(aMb) {}
};

class CMmSyncMpv4Server : public CMmSynMpvPdu
{
public:
    CMmSyncMpv4Server(CMmSID dwSenderId, SYN_MPV_Info* pSYN_MPV_Info)
        : CMmSynMpvPdu(MM_PDU_TYPE_VIDEO_SYN_MPV_INFO_4SERVER, dwSenderId, pSYN_MPV_Info)
    {
    }
    explicit CMmSyncMpv4Server(CCmMessageBlock& aMb) : CMmSynMpvPdu(aMb) {}
};

// Type 41, 13 bytes: sender, life time, sequence.
class CMmPduLifeTime : public IStreamDataPacket
{
public:
    CMmPduLifeTime(CMmSID dwSenderId, DWORD dwTime, DWORD dwSeq);
    explicit CMmPduLifeTime(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_dwSenderId; }
    DWORD GetLifeTime() const { return m_dwTime; }
    DWORD GetSeq() const { return m_dwSeq; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSenderId, m_dwTime, m_dwSeq);
    }

    CMmSID m_dwSenderId;
    DWORD m_dwTime = 0;
    DWORD m_dwSeq = 0;
};

// Type 42, 13 bytes: sender, conference id, sequence.
class CMmSyncTimeReq : public IStreamDataPacket
{
public:
    CMmSyncTimeReq(CMmSID dwSenderId, DWORD dwConfId, DWORD dwSeq);
    explicit CMmSyncTimeReq(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_dwSenderId; }
    DWORD GetConfId() const { return m_dwConfId; }
    DWORD GetSeq() const { return m_dwSeq; }
    void SetSeq(DWORD dwSeq) { m_dwSeq = dwSeq; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSenderId, m_dwConfId, m_dwSeq);
    }

    CMmSID m_dwSenderId;
    DWORD m_dwConfId = 0;
    DWORD m_dwSeq = 0;
};

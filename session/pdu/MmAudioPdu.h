// Audio floor PDUs: grab, give up, request, pass and pass back the
// microphone, new speaker, speaker list, mute, presenter, VoIP version, VoIP
// recording index, microphone status, play tone, active-change notification
// and filter-primary-selected. Failure type 150.
//
// Counted lists (an 8-bit count, packed entries) are taken only when count
// times the entry size fits the bytes still unread; otherwise the count
// becomes 0, no entry is read and the next field comes from the current
// position. Built PDUs keep no list.
#pragma once

#include <vector>

#include "session/pdu/MmAppPduTypes.h"
#include "session/pdu/MmSessionPduTypes.h"
#include "session/pdu/MmStreamDataPacket.h"

typedef DWORD MM_SESSION_SELECTCHANGE_TYPE;

// List entries are packed: callers pass arrays of them.
#pragma pack(push, 1)
typedef struct
{
    DWORD m_dwUserId;
    BYTE m_uUserChannelId;
} MM_SPEAKER_INFO;

typedef struct
{
    DWORD m_dwUserId;
    BYTE m_uUserChannelId;
    BYTE m_bSpeaker;
    BYTE m_bGrabFlag;
} MM_SPEAKER_INFO_V2;

typedef struct
{
    DWORD m_dwUserId;
    BYTE m_bMute;
    BYTE m_bMuteBySelf;
} MM_MUTE_INFO;

typedef struct
{
    DWORD m_dwUserId;
    DWORD m_dwNodeId;
    BYTE m_bMute;
} MM_INDEX_INFO;

typedef struct tagOptionMode
{
    WORD optionName;
    WORD optionValue;
} MM_AUDIO_OPTION_INFO;
#pragma pack(pop)

typedef struct tagDummyUserInfo
{
    DWORD m_dwDummyUserID = 0;
    DWORD m_dwUserCount = 0;
    BOOL m_bIsGLW = FALSE;
    DWORD m_dwGLWID = 0;
    CCmString m_strServerIP;
} FilterPrimaryInfo;

struct SelectChange
{
    MM_SESSION_SELECTCHANGE_TYPE changeType = 0;
    CMmSID userId;
    DWORD timestamp = 0;
};
typedef std::vector<SelectChange> SelectChangeType;

// Types 151, 152 and 153, 5 bytes: the user id.
class CMmPduMicUser : public IStreamDataPacket
{
public:
    DWORD GetUserId() const { return m_dwUserId; }

protected:
    CMmPduMicUser(BYTE cType, DWORD dwUserId);
    explicit CMmPduMicUser(CCmMessageBlock& aMb);

private:
    DWORD m_dwUserId = 0;
};

class CMmPduGrabMic : public CMmPduMicUser
{
public:
    explicit CMmPduGrabMic(DWORD dwUserId) : CMmPduMicUser(MMMSG_TYPE_AUDIO_GRAB_MIC, dwUserId) {}
    explicit CMmPduGrabMic(CCmMessageBlock& aMb) : CMmPduMicUser(aMb) {}
};

class CMmPduGiveUpMic : public CMmPduMicUser
{
public:
    explicit CMmPduGiveUpMic(DWORD dwUserId) : CMmPduMicUser(MMMSG_TYPE_AUDIO_GIVE_MIC, dwUserId) {}
    explicit CMmPduGiveUpMic(CCmMessageBlock& aMb) : CMmPduMicUser(aMb) {}
};

class CMmPduRequestMic : public CMmPduMicUser
{
public:
    explicit CMmPduRequestMic(DWORD dwUserId) : CMmPduMicUser(MMMSG_TYPE_AUDIO_REQUEST_MIC, dwUserId) {}
    explicit CMmPduRequestMic(CCmMessageBlock& aMb) : CMmPduMicUser(aMb) {}
};

// Types 154 and 155, 2 + 4n bytes: n, n user ids.
class CMmPduMicUserList : public IStreamDataPacket
{
public:
    BYTE GetUserCount() const { return m_cUserCount; }
    const DWORD* GetUserList() const { return m_pUserList; }
    // The user id at an index below the count.
    DWORD operator[](BYTE index) const { return m_pUserList[index]; }

protected:
    CMmPduMicUserList(BYTE cType, const DWORD* pUserList, BYTE cUserCount);
    explicit CMmPduMicUserList(CCmMessageBlock& aMb);
    ~CMmPduMicUserList() override;

private:
    BYTE m_cUserCount = 0;
    DWORD* m_pUserList = nullptr;
};

class CMmPduPassMic : public CMmPduMicUserList
{
public:
    CMmPduPassMic(const DWORD* pUserList, BYTE cUserCount)
        : CMmPduMicUserList(MMMSG_TYPE_AUDIO_PASS_MIC, pUserList, cUserCount)
    {
    }
    explicit CMmPduPassMic(CCmMessageBlock& aMb) : CMmPduMicUserList(aMb) {}
};

class CMmPduPassBackMic : public CMmPduMicUserList
{
public:
    CMmPduPassBackMic(const DWORD* pUserList, BYTE cUserCount)
        : CMmPduMicUserList(MMMSG_TYPE_AUDIO_PASSBACK_MIC, pUserList, cUserCount)
    {
    }
    explicit CMmPduPassBackMic(CCmMessageBlock& aMb) : CMmPduMicUserList(aMb) {}
};

// Type 156, 3 + 5n bytes: change type, n, n speakers (user id, channel id).
class CMmPduNewSpeaker : public IStreamDataPacket
{
public:
    CMmPduNewSpeaker(MM_SESSION_CHANGE_TYPE uChangeType, BYTE cUserCount, const MM_SPEAKER_INFO* pUserList);
    explicit CMmPduNewSpeaker(CCmMessageBlock& aMb);
    ~CMmPduNewSpeaker() override;

    MM_SESSION_CHANGE_TYPE GetChangeType() const { return m_uChangeType; }
    BYTE GetUserCount() const { return m_cUserCount; }
    const MM_SPEAKER_INFO* GetUserList() const { return m_pUserList; }

private:
    MM_SESSION_CHANGE_TYPE m_uChangeType = 0;
    BYTE m_cUserCount = 0;
    MM_SPEAKER_INFO* m_pUserList = nullptr;
};

// Type 158, 6 + 6n bytes: n, n entries (user id, mute, muted by self),
// sender id.
class CMmPduMuteMic : public IStreamDataPacket
{
public:
    CMmPduMuteMic(const MM_MUTE_INFO* pMuteInfoList, BYTE cUserCount, DWORD dwSenderId);
    explicit CMmPduMuteMic(CCmMessageBlock& aMb);
    ~CMmPduMuteMic() override;

    BYTE GetUserCount() const { return m_cUserCount; }
    const MM_MUTE_INFO* GetMuteUserList() const { return m_pMuteList; }
    DWORD GetSenderId() const { return m_dwSenderId; }

private:
    BYTE m_cUserCount = 0;
    DWORD m_dwSenderId = 0;
    MM_MUTE_INFO* m_pMuteList = nullptr;
};

// Type 159, 13 bytes: user id, presenter flag, sender id.
class CMmPduPresenter : public IStreamDataPacket
{
public:
    CMmPduPresenter(DWORD dwUserId, BOOL bPresenter, DWORD dwSenderId);
    explicit CMmPduPresenter(CCmMessageBlock& aMb);

    DWORD GetUserId() const { return m_dwUserId; }
    BOOL GetSetPresenter() const { return m_bPresenter; }
    DWORD GetSenderId() const { return m_dwSenderId; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwUserId, m_bPresenter, m_dwSenderId);
    }

    DWORD m_dwUserId = 0;
    BOOL m_bPresenter = FALSE;
    DWORD m_dwSenderId = 0;
};

// Type 160, 6 + 7n bytes: n, n entries (user id, channel id, speaker flag,
// grab flag), sender id.
class CMmPduSpeaker : public IStreamDataPacket
{
public:
    CMmPduSpeaker(BYTE cUserCount, const MM_SPEAKER_INFO_V2* pUserList, DWORD dwSenderId);
    explicit CMmPduSpeaker(CCmMessageBlock& aMb);
    ~CMmPduSpeaker() override;

    BYTE GetUserCount() const { return m_cUserCount; }
    const MM_SPEAKER_INFO_V2* GetUserList() const { return m_pUserList; }
    DWORD GetSenderId() const { return m_dwSenderId; }

private:
    BYTE m_cUserCount = 0;
    MM_SPEAKER_INFO_V2* m_pUserList = nullptr;
    DWORD m_dwSenderId = 0;
};

// Type 163, 29 bytes: user id, main version, sub version, four reserved
// words (the builder writes the sub version into each).
class CMmPduVoIPVersion : public IStreamDataPacket
{
public:
    CMmPduVoIPVersion(DWORD dwUserId, DWORD dwMainVersion, DWORD dwSubVersion);
    explicit CMmPduVoIPVersion(CCmMessageBlock& aMb);

    DWORD GetUserId() const { return m_dwUserId; }
    DWORD GetMainVersion() const { return m_dwMainVersion; }
    DWORD GetSubVersion() const { return m_dwSubVersion; }
    const DWORD* GetReserve() const { return m_reserve; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwUserId, m_dwMainVersion, m_dwSubVersion, m_reserve[0], m_reserve[1], m_reserve[2], m_reserve[3]);
    }

    DWORD m_dwUserId = 0;
    DWORD m_dwMainVersion = 0;
    DWORD m_dwSubVersion = 0;
    DWORD m_reserve[4] = {0, 0, 0, 0};
};

// Type 171, 15 + T + 9m bytes, little-endian throughout: sender id (0 when
// built), index size (10 + T + 9m), event type, T, the table of contents, m,
// m microphones (user id, node id, mute). A received table above 1023 bytes
// fails the PDU; the text is kept up to its first 0 byte.
class CMmPduVoipIndex : public IStreamDataPacket
{
public:
    CMmPduVoipIndex(BYTE EventType, DWORD dwTocSize, const char* pchTocInfo, BYTE byMicAmount,
                    const MM_INDEX_INFO* pMicList);
    explicit CMmPduVoipIndex(CCmMessageBlock& aMb);
    ~CMmPduVoipIndex() override;

    static constexpr DWORD MAX_TOC_LEN = 1023;

    DWORD GetTocSize() const { return m_dwTocSize; }
    const char* GetTocInfo() const { return m_stTocInfo.c_str(); }
    BYTE GetMicAmount() const { return m_byMicAmount; }
    const MM_INDEX_INFO* GetIndexInfoList() const { return m_pIndexInfo; }
    DWORD GetSenderId() const { return m_SenderId; }
    DWORD GetIndexSize() const { return m_indexSize; }
    BYTE GetEventType() const { return m_EventType; }

private:
    DWORD m_dwTocSize = 0;
    CCmString m_stTocInfo;
    BYTE m_byMicAmount = 0;
    MM_INDEX_INFO* m_pIndexInfo = nullptr;
    DWORD m_SenderId = 0;
    DWORD m_indexSize = 0;
    BYTE m_EventType = 0;
};

// Type 172, 6 + 9m bytes: m, m microphones, sender id. A PDU that ends right
// after its list (an older form) keeps sender id 0.
class CMmPduVoipMicStatus : public IStreamDataPacket
{
public:
    CMmPduVoipMicStatus(BYTE byMicAmount, const MM_INDEX_INFO* pMicList, CMmSID cmSenderId);
    explicit CMmPduVoipMicStatus(CCmMessageBlock& aMb);
    ~CMmPduVoipMicStatus() override;

    BYTE GetMicAmount() const { return m_byMicAmount; }
    CMmSID GetSenderid() const { return m_senderId; }
    const MM_INDEX_INFO* GetIndexInfoList() const { return m_pIndexInfo; }

private:
    BYTE m_byMicAmount = 0;
    MM_INDEX_INFO* m_pIndexInfo = nullptr;
    CMmSID m_senderId;
};

// Type 175, 10 bytes, decoded only: user id, beep type, command type.
class CMmPduPlayToneInfo : public IStreamDataPacket
{
public:
    explicit CMmPduPlayToneInfo(CCmMessageBlock& aMb);

    CMmSID GetUserId() const { return m_UserId; }
    BYTE GetBeepType() const { return m_bBeepType; }
    DWORD GetCommandType() const { return m_dwCommandType; }

private:
    CMmSID m_UserId;
    BYTE m_bBeepType = 0;
    DWORD m_dwCommandType = 0;
};

// The codec of a select-change list bound to a caller's list: a 16-bit count
// and that many entries of change type, user id and time stamp.
class CSelectChangePdu2
{
public:
    explicit CSelectChangePdu2(SelectChangeType* pChangeInfo);

    // Appends the entries read; 10005 without a bound list, 10001 when the
    // list is cut short (the entry that failed stays in the list).
    CmResult Decode(CCmMessageBlock& aMb);

private:
    SelectChangeType* m_changeInfo;
    WORD m_count;
};

// Type 205, 3 + 12n bytes, decoded only, through Decode after default
// construction. A list that is cut short marks the PDU with 150.
class CMmPduActiveChangeNotify : public IStreamDataPacket
{
public:
    CMmPduActiveChangeNotify();

    // True once decoded; a second call reads nothing and returns true.
    bool Decode(CCmMessageBlock& aMb);

    const SelectChangeType* GetSelectChanges() const { return &m_selectChanges; }

private:
    bool m_bDirty = true;
    SelectChangeType m_selectChanges;
    CSelectChangePdu2 m_pduImp;
};

// Type 206, 19 + S bytes, decoded only: dummy user id, user count, GLW flag,
// GLW id, server address string.
class CMmPduFilterPrimarySelected : public IStreamDataPacket
{
public:
    explicit CMmPduFilterPrimarySelected(CCmMessageBlock& aMb);
    ~CMmPduFilterPrimarySelected() override;

    const FilterPrimaryInfo* GetFilterPrimaryInfo() const { return m_pFilterPrimaryInfo; }

private:
    FilterPrimaryInfo* m_pFilterPrimaryInfo = nullptr;
};

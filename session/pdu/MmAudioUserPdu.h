// Audio PDUs that describe VoIP participants and the VoIP session: the user
// information in six forms (250, 247, 249, 246, 248, 245), the media server
// information (174), the audio session information (170), the audio options
// (157, 161) and the information and result of a call to the telephony
// bridge's application server (176, 253). Failure type 150, except for
// types 249, 174 and 176, which keep their type when short: a field beyond
// the data is 0 or empty, and a caller checks the fields it needs.
//
// A record block on the wire is a 16-bit flag (1 present, 0 absent; any
// value but 1 reads as absent) and, when present, the record's fields.
// Strings are a 16-bit length and the bytes.
#pragma once

#include "session/pdu/MmAudioPdu.h"

struct tagVoIPSessionInfo
{
    DWORD dwVersion = 0;
    DWORD dwHybridEnabled = 0;
    DWORD dwMeetingNumber = 0;
    CCmString strAppSrvAddr;
    CCmString strTeleNumber;
};

typedef struct tagVoIPSessionInfoEx
{
    DWORD dwVersion = 0;
    DWORD dwHybridEnabled = 0;
    DWORD dwCallModel = 0;
    CCmString strSelvoyMacc;
    CCmString strSelvoyConfId;
    CCmString strMcsVoipId;
} VoIPSessionInfoEx;

typedef struct tagBoSessionInfo
{
    WORD wSessionType = 0;
    CCmString strSelvoySubConfID;
    DWORD dwMeetingSubConfID = 0;
    DWORD dwReserver1 = 0;
    DWORD dwReserver2 = 0;
} BoSessionInfo;

// The records point to records they do not own.
typedef struct tagVoIPUserInfo
{
    CCmString m_strUserName;
    DWORD m_dwNodeID = 0;
    WORD wCodecType = 0;
    BOOL m_isPresent = FALSE;
    tagVoIPSessionInfo* pSessionInfo = nullptr;
    tagMediaSessionInfo* pMediaSessionInfo = nullptr;
} VoIPUserInfo;

typedef struct tagVoIPUserInfoEx
{
    CCmString m_strUserName;
    DWORD m_dwNodeID = 0;
    WORD wCodecType = 0;
    BOOL m_isPresent = FALSE;
    VoIPSessionInfoEx* pSessionInfo = nullptr;
    tagMediaSessionInfo* pMediaSessionInfo = nullptr;
} VoIPUserInfoEx;

typedef struct tagVoIPUserInfoBoEx
{
    CCmString m_strUserName;
    DWORD m_dwNodeID = 0;
    WORD wCodecType = 0;
    BOOL m_isPresent = FALSE;
    VoIPSessionInfoEx* pSessionInfo = nullptr;
    BoSessionInfo* pBoSessionInfo = nullptr;
} VoIPUserInfoBoEx;

// Type 250: name, node id, presence, codec type, media block, session block;
// the type byte alone without a record.
class CMmPduUserInfo : public IStreamDataPacket
{
public:
    explicit CMmPduUserInfo(const VoIPUserInfo* pUserInfo);

    const VoIPUserInfo* GetUserInfo() const { return m_pUserInfo; }

private:
    VoIPUserInfo* m_pUserInfo = nullptr;
};

// Type 247: type 250's fields, then the role (not sent without a record).
class CMmPduUserInfoWithRole : public IStreamDataPacket
{
public:
    CMmPduUserInfoWithRole(const VoIPUserInfo* pUserInfo, DWORD dwUserRole);

    const VoIPUserInfo* GetUserInfo() const { return m_pUserInfo; }
    DWORD getUserRole() const { return m_userRole; }
    // Six reserved words the encoding does not carry.
    const DWORD* GetReserve() const { return m_reserve; }

private:
    VoIPUserInfo* m_pUserInfo = nullptr;
    DWORD m_userRole = 0;
    DWORD m_reserve[6] = {0, 0, 0, 0, 0, 0};
};

// Type 249: name, node id, codec type, presence, media block, extended
// session block; the type byte alone without a record. A short PDU keeps its
// type: the decoder always makes the user record, and a field beyond the data
// is 0 or empty.
class CMmPduUserInfoEx : public IStreamDataPacket
{
public:
    explicit CMmPduUserInfoEx(const VoIPUserInfoEx* pUserInfo);
    explicit CMmPduUserInfoEx(CCmMessageBlock& aMb);
    ~CMmPduUserInfoEx() override;

    const VoIPUserInfoEx* GetUserInfo() const { return m_pUserInfo; }

private:
    VoIPUserInfoEx* m_pUserInfo = nullptr;
};

// The role part of types 246 and 245: role, R, R reserved words; R is the
// given count when it lies from 1 to 6, else 0. Keeps a copy of the words.
class CMmPduUserRolePart : public IStreamDataPacket
{
public:
    DWORD GetUserRole() const { return m_userRole; }
    DWORD GetRevervedNumber() const { return m_dwReservedNumber; }
    const DWORD* GetRevervedPtr() const { return m_pdwReserved; }

protected:
    CMmPduUserRolePart(DWORD dwRole, int64_t nReserved, const DWORD* pReserved);
    ~CMmPduUserRolePart() override;

    DWORD RoleLength() const { return 8 + 4 * m_dwReservedNumber; }
    template <class W>
    void WriteRole(W& w) const
    {
        w(m_userRole, m_dwReservedNumber);
        for (DWORD i = 0; i < m_dwReservedNumber; ++i)
            w(m_pdwReserved[i]);
    }

private:
    DWORD m_userRole = 0;
    DWORD m_dwReservedNumber = 0;
    DWORD* m_pdwReserved = nullptr;
};

// Type 246: type 249's fields, then the role part (the role part alone
// after the type byte without a record).
class CMmPduUserInfoExWithRole : public CMmPduUserRolePart
{
public:
    CMmPduUserInfoExWithRole(const VoIPUserInfoEx* pUserInfo, DWORD dwRole, int nReserved, const DWORD* pReserved);

    const VoIPUserInfoEx* GetUserInfo() const { return m_pUserInfo; }

private:
    VoIPUserInfoEx* m_pUserInfo = nullptr;
};

// Type 248: name, node id, codec type, presence, breakout block, extended
// session block; the type byte alone without a record.
class CMmPduUserInfoBoEx : public IStreamDataPacket
{
public:
    explicit CMmPduUserInfoBoEx(const VoIPUserInfoBoEx* pUserInfo);

    const VoIPUserInfoBoEx* GetUserInfo() const { return m_pUserInfo; }

private:
    VoIPUserInfoBoEx* m_pUserInfo = nullptr;
};

// Type 245: type 248's fields, then the role part.
class CMmPduUserInfoBoExWithRole : public CMmPduUserRolePart
{
public:
    CMmPduUserInfoBoExWithRole(const VoIPUserInfoBoEx* pUserInfo, DWORD dwRole, DWORD nReserved,
                               const DWORD* pReserved);

    const VoIPUserInfoBoEx* GetUserInfo() const { return m_pUserInfo; }

private:
    VoIPUserInfoBoEx* m_pUserInfo = nullptr;
};

// Type 174: the extended session block; 3 bytes without a record. Keeps
// its type when short.
class CMmPduMediaSrvInfo : public IStreamDataPacket
{
public:
    explicit CMmPduMediaSrvInfo(const VoIPSessionInfoEx* pSessionInfoEx);
    explicit CMmPduMediaSrvInfo(CCmMessageBlock& aMb);
    ~CMmPduMediaSrvInfo() override;

    const VoIPSessionInfoEx* GetMediaInfo() const { return m_pMediaSrvInfo; }

private:
    VoIPSessionInfoEx* m_pMediaSrvInfo = nullptr;
};

// Type 170, 8 + 4o + 5s bytes: o, s, o options, s speakers, presenter id,
// recording pause status.
class CMmPduSessionInfo : public IStreamDataPacket
{
public:
    CMmPduSessionInfo(BYTE cOptionNum, const MM_AUDIO_OPTION_INFO* pOptionList, BYTE cSpeakerCount,
                      const MM_SPEAKER_INFO* pSpeakerList, DWORD dwPresenterId, BYTE bRVNPauseStatus);
    explicit CMmPduSessionInfo(CCmMessageBlock& aMb);
    ~CMmPduSessionInfo() override;

    BYTE GetOptionNum() const { return m_cOptionNum; }
    BYTE GetSpeakerCount() const { return m_cSpeakerCount; }
    const MM_AUDIO_OPTION_INFO* GetOptionList() const { return m_pOptionList; }
    const MM_SPEAKER_INFO* GetSpeakerList() const { return m_pSpeakerList; }
    DWORD GetPresenterId() const { return m_dwPresenterId; }
    BYTE GetRvnPauseStatus() const { return m_bRVNPauseStatus; }

private:
    BYTE m_cOptionNum = 0;
    BYTE m_cSpeakerCount = 0;
    DWORD m_dwPresenterId = 0;
    BYTE m_bRVNPauseStatus = 0;
    MM_AUDIO_OPTION_INFO* m_pOptionList = nullptr;
    MM_SPEAKER_INFO* m_pSpeakerList = nullptr;
};

// Type 157, 2 + 4n bytes: n, n options (name, value).
class CMmPduOption : public IStreamDataPacket
{
public:
    CMmPduOption(BYTE bOptionNum, const MM_AUDIO_OPTION_INFO* pOptionList);
    explicit CMmPduOption(CCmMessageBlock& aMb);
    ~CMmPduOption() override;

    BYTE GetOptionNum() const { return m_bOptionNum; }
    const MM_AUDIO_OPTION_INFO* GetOptionList() const { return m_pOptionList; }

private:
    BYTE m_bOptionNum = 0;
    MM_AUDIO_OPTION_INFO* m_pOptionList = nullptr;
};

// Type 161, 6 + 4n bytes: type 157's fields, then the sender id.
class CMmPduOptionV2 : public IStreamDataPacket
{
public:
    CMmPduOptionV2(BYTE bOptionNum, const MM_AUDIO_OPTION_INFO* pOptionList, DWORD dwSenderId);
    explicit CMmPduOptionV2(CCmMessageBlock& aMb);
    ~CMmPduOptionV2() override;

    BYTE GetOptionNum() const { return m_bOptionNum; }
    const MM_AUDIO_OPTION_INFO* GetOptionList() const { return m_pOptionList; }
    DWORD GetSenderId() const { return m_dwSenderId; }

private:
    BYTE m_bOptionNum = 0;
    MM_AUDIO_OPTION_INFO* m_pOptionList = nullptr;
    DWORD m_dwSenderId = 0;
};

// Type 176, 11 + M + C + B + V bytes, decoded only: codec type, then the
// bridge's MACC, conference id, sub-conference id and MCS VoIP id. Keeps its
// type when short (the bridge sends shorter forms).
class CMmPduCallAppSvrInfo : public IStreamDataPacket
{
public:
    explicit CMmPduCallAppSvrInfo(CCmMessageBlock& aMb);

    WORD GetCodecType() const { return m_wCodecType; }
    const CCmString& GetSelvoyMacc() const { return m_strSelvoyMacc; }
    const CCmString& GetSelvoyConfId() const { return m_strSelvoyConfId; }
    const CCmString& GetSelvoySubConfId() const { return m_strSelvoySubConfId; }
    const CCmString& GetMcsVoipId() const { return m_strMcsVoipId; }

private:
    WORD m_wCodecType = 0;
    CCmString m_strSelvoyMacc;
    CCmString m_strSelvoyConfId;
    CCmString m_strSelvoySubConfId;
    CCmString m_strMcsVoipId;
};

// Type 253, decoded only: extended session block, result, breakout block in
// its result form (sub-conference text before number); 9 bytes with both
// flags 0.
class CMmPduCallAppSvrResult : public IStreamDataPacket
{
public:
    explicit CMmPduCallAppSvrResult(CCmMessageBlock& aMb);
    ~CMmPduCallAppSvrResult() override;

    const VoIPSessionInfoEx* GetVoipSessionInfo() const { return m_pVoipSessionInfo; }
    DWORD GetResult() const { return m_dwResult; }
    const BoSessionInfo* GetBosessionInfo() const { return m_pBoSessionInfo; }

private:
    VoIPSessionInfoEx* m_pVoipSessionInfo = nullptr;
    DWORD m_dwResult = 0;
    BoSessionInfo* m_pBoSessionInfo = nullptr;
};

// Codecs of the audio user, session, option and telephony bridge PDUs.
#include "session/pdu/MmAudioUserPdu.h"

#include <new>

#include "session/pdu/MmAudioListIo.h"

namespace {

constexpr WORD kBlockPresent = 1;

// Record blocks: a flag, then the fields of a present record. Each Size is
// the block's wire size, each Write the block, each Read a new record when
// the flag says 1 (null otherwise).
uint64_t BlockSize(const tagMediaSessionInfo* p)
{
    return p ? 8 : 2;
}

void WriteBlock(CMmPduWriter& w, const tagMediaSessionInfo* p)
{
    if (!p) {
        w(WORD{0});
        return;
    }
    w(kBlockPresent, p->wSessionID, p->wSessionType, p->wVersion);
}

uint64_t BlockSize(const tagVoIPSessionInfo* p)
{
    return p ? 18 + uint64_t{p->strAppSrvAddr.size()} + p->strTeleNumber.size() : 2;
}

void WriteBlock(CMmPduWriter& w, const tagVoIPSessionInfo* p)
{
    if (!p) {
        w(WORD{0});
        return;
    }
    w(kBlockPresent, p->dwHybridEnabled, p->dwMeetingNumber, p->dwVersion, p->strAppSrvAddr, p->strTeleNumber);
}

uint64_t BlockSize(const VoIPSessionInfoEx* p)
{
    return p ? 20 + uint64_t{p->strSelvoyMacc.size()} + p->strSelvoyConfId.size() + p->strMcsVoipId.size() : 2;
}

void WriteBlock(CMmPduWriter& w, const VoIPSessionInfoEx* p)
{
    if (!p) {
        w(WORD{0});
        return;
    }
    w(kBlockPresent, p->dwVersion, p->dwHybridEnabled, p->dwCallModel, p->strSelvoyMacc, p->strSelvoyConfId,
      p->strMcsVoipId);
}

// The form the user PDUs send: the sub-conference number before its text.
uint64_t BlockSize(const BoSessionInfo* p)
{
    return p ? 18 + uint64_t{p->strSelvoySubConfID.size()} : 2;
}

void WriteBlock(CMmPduWriter& w, const BoSessionInfo* p)
{
    if (!p) {
        w(WORD{0});
        return;
    }
    w(kBlockPresent, p->wSessionType, p->dwMeetingSubConfID, p->strSelvoySubConfID, p->dwReserver1, p->dwReserver2);
}

// Reads the fields in order for a decoder that keeps its type when the data
// runs out: a string cut by the end of the data is left empty, not holding
// the bytes there were followed by zeros.
void ReadWhole(CMmPduReader& r, CCmString& aStr)
{
    r(aStr);
    if (!r.IsGood())
        aStr.clear();
}

template <class T>
void ReadWhole(CMmPduReader& r, T& aValue)
{
    r(aValue);
}

template <class... Fields>
void ReadAllWhole(CMmPduReader& r, Fields&... aFields)
{
    (ReadWhole(r, aFields), ...);
}

// Reads the flag and, when it says present, a new record through aFields.
template <class T, class Fields>
void ReadBlock(CMmPduReader& r, T*& p, Fields aFields)
{
    WORD wFlag = 0;
    r(wFlag);
    if (!r.IsGood() || wFlag != kBlockPresent)
        return;
    p = new (std::nothrow) T;
    if (!p) {
        r.Fail();
        return;
    }
    aFields(*p);
}

void ReadBlock(CMmPduReader& r, tagMediaSessionInfo*& p)
{
    ReadBlock(r, p, [&](tagMediaSessionInfo& m) { r(m.wSessionID, m.wSessionType, m.wVersion); });
}

void ReadBlock(CMmPduReader& r, VoIPSessionInfoEx*& p)
{
    ReadBlock(r, p, [&](VoIPSessionInfoEx& s) {
        ReadAllWhole(r, s.dwVersion, s.dwHybridEnabled, s.dwCallModel, s.strSelvoyMacc, s.strSelvoyConfId,
                     s.strMcsVoipId);
    });
}

// The form the call result sends: the sub-conference text before its number.
void ReadBlock(CMmPduReader& r, BoSessionInfo*& p)
{
    ReadBlock(r, p, [&](BoSessionInfo& b) {
        r(b.wSessionType, b.strSelvoySubConfID, b.dwMeetingSubConfID, b.dwReserver1, b.dwReserver2);
    });
}

// Name, node id, presence, codec type (types 250 and 247).
template <class User>
void WriteCoreA(CMmPduWriter& w, const User& u)
{
    w(u.m_strUserName, u.m_dwNodeID, u.m_isPresent, u.wCodecType);
}

// Name, node id, codec type, presence (types 249, 246, 248 and 245).
template <class User>
void WriteCoreB(CMmPduWriter& w, const User& u)
{
    w(u.m_strUserName, u.m_dwNodeID, u.wCodecType, u.m_isPresent);
}

template <class User>
uint64_t CoreSize(const User& u)
{
    return 12 + uint64_t{u.m_strUserName.size()};
}

uint64_t UserSize(const VoIPUserInfo* p)
{
    return p ? CoreSize(*p) + BlockSize(p->pMediaSessionInfo) + BlockSize(p->pSessionInfo) : 0;
}

uint64_t UserSize(const VoIPUserInfoEx* p)
{
    return p ? CoreSize(*p) + BlockSize(p->pMediaSessionInfo) + BlockSize(p->pSessionInfo) : 0;
}

uint64_t UserSize(const VoIPUserInfoBoEx* p)
{
    return p ? CoreSize(*p) + BlockSize(p->pBoSessionInfo) + BlockSize(p->pSessionInfo) : 0;
}

void WriteUser(CMmPduWriter& w, const VoIPUserInfo* p)
{
    if (!p)
        return;
    WriteCoreA(w, *p);
    WriteBlock(w, p->pMediaSessionInfo);
    WriteBlock(w, p->pSessionInfo);
}

void WriteUser(CMmPduWriter& w, const VoIPUserInfoEx* p)
{
    if (!p)
        return;
    WriteCoreB(w, *p);
    WriteBlock(w, p->pMediaSessionInfo);
    WriteBlock(w, p->pSessionInfo);
}

void WriteUser(CMmPduWriter& w, const VoIPUserInfoBoEx* p)
{
    if (!p)
        return;
    WriteCoreB(w, *p);
    WriteBlock(w, p->pBoSessionInfo);
    WriteBlock(w, p->pSessionInfo);
}

}  // namespace

CMmPduUserInfo::CMmPduUserInfo(const VoIPUserInfo* pUserInfo)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_USER_INFO, 1 + UserSize(pUserInfo),
                             [&](CMmPduWriter& w) { WriteUser(w, pUserInfo); });
}

CMmPduUserInfoWithRole::CMmPduUserInfoWithRole(const VoIPUserInfo* pUserInfo, DWORD dwUserRole)
    : m_userRole(dwUserRole)
{
    const uint64_t qwLength = pUserInfo ? 1 + UserSize(pUserInfo) + 4 : 1;
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_USER_INFO_WITH_ROLE, qwLength, [&](CMmPduWriter& w) {
        if (!pUserInfo)
            return;
        WriteUser(w, pUserInfo);
        w(m_userRole);
    });
}

CMmPduUserInfoEx::CMmPduUserInfoEx(const VoIPUserInfoEx* pUserInfo)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_USER_INFO_EX, 1 + UserSize(pUserInfo),
                             [&](CMmPduWriter& w) { WriteUser(w, pUserInfo); });
}

// A short PDU keeps type 249 and what could be read (the record-less form
// that the builder makes is the type byte alone); only a record that cannot
// be allocated marks it.
CMmPduUserInfoEx::CMmPduUserInfoEx(CCmMessageBlock& aMb)
{
    bool bNoMemory = false;
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_USER_INFO_EX, [&](CMmPduReader& r) {
        m_pUserInfo = new (std::nothrow) VoIPUserInfoEx;
        if (!m_pUserInfo) {
            bNoMemory = true;
            r.Fail();
            return;
        }
        VoIPUserInfoEx& u = *m_pUserInfo;
        ReadAllWhole(r, u.m_strUserName, u.m_dwNodeID, u.wCodecType, u.m_isPresent);
        ReadBlock(r, u.pMediaSessionInfo);
        ReadBlock(r, u.pSessionInfo);
    });
    if (bNoMemory)
        m_type = MMMSG_TYPE_AUDIO_BASE;
}

CMmPduUserInfoEx::~CMmPduUserInfoEx()
{
    if (m_pUserInfo) {
        delete m_pUserInfo->pMediaSessionInfo;
        delete m_pUserInfo->pSessionInfo;
    }
    delete m_pUserInfo;
}

CMmPduUserRolePart::CMmPduUserRolePart(DWORD dwRole, int64_t nReserved, const DWORD* pReserved) : m_userRole(dwRole)
{
    if (nReserved < 1 || nReserved > 6)
        return;
    m_pdwReserved = new (std::nothrow) DWORD[nReserved]();
    if (!m_pdwReserved)
        return;
    m_dwReservedNumber = static_cast<DWORD>(nReserved);
    for (DWORD i = 0; pReserved && i < m_dwReservedNumber; ++i)
        m_pdwReserved[i] = pReserved[i];
}

CMmPduUserRolePart::~CMmPduUserRolePart()
{
    delete[] m_pdwReserved;
    m_dwReservedNumber = 0;
}

CMmPduUserInfoExWithRole::CMmPduUserInfoExWithRole(const VoIPUserInfoEx* pUserInfo, DWORD dwRole, int nReserved,
                                                   const DWORD* pReserved)
    : CMmPduUserRolePart(dwRole, nReserved, pReserved)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_USER_INFO_EX_WITH_ROLE, 1 + UserSize(pUserInfo) + RoleLength(),
                             [&](CMmPduWriter& w) {
                                 WriteUser(w, pUserInfo);
                                 WriteRole(w);
                             });
}

CMmPduUserInfoBoEx::CMmPduUserInfoBoEx(const VoIPUserInfoBoEx* pUserInfo)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_USER_INFO_BO_EX, 1 + UserSize(pUserInfo),
                             [&](CMmPduWriter& w) { WriteUser(w, pUserInfo); });
}

CMmPduUserInfoBoExWithRole::CMmPduUserInfoBoExWithRole(const VoIPUserInfoBoEx* pUserInfo, DWORD dwRole,
                                                       DWORD nReserved, const DWORD* pReserved)
    : CMmPduUserRolePart(dwRole, nReserved, pReserved)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_USER_INFO_BO_EX_WITH_ROLE, 1 + UserSize(pUserInfo) + RoleLength(),
                             [&](CMmPduWriter& w) {
                                 WriteUser(w, pUserInfo);
                                 WriteRole(w);
                             });
}

CMmPduMediaSrvInfo::CMmPduMediaSrvInfo(const VoIPSessionInfoEx* pSessionInfoEx)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_MEDIA_SRV_INFO, 1 + BlockSize(pSessionInfoEx),
                             [&](CMmPduWriter& w) { WriteBlock(w, pSessionInfoEx); });
}

CMmPduMediaSrvInfo::CMmPduMediaSrvInfo(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_MEDIA_SRV_INFO,
                               [this](CMmPduReader& r) { ReadBlock(r, m_pMediaSrvInfo); });
}

CMmPduMediaSrvInfo::~CMmPduMediaSrvInfo()
{
    delete m_pMediaSrvInfo;
}

CMmPduSessionInfo::CMmPduSessionInfo(BYTE cOptionNum, const MM_AUDIO_OPTION_INFO* pOptionList, BYTE cSpeakerCount,
                                     const MM_SPEAKER_INFO* pSpeakerList, DWORD dwPresenterId,
                                     BYTE bRVNPauseStatus)
{
    const uint64_t qwLength =
        8 + MmAudioListSize<MM_AUDIO_OPTION_INFO>(cOptionNum) + MmAudioListSize<MM_SPEAKER_INFO>(cSpeakerCount);
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_SESSION_INFO, qwLength, [&](CMmPduWriter& w) {
        w(cOptionNum, cSpeakerCount);
        MmWriteAudioList(w, pOptionList, cOptionNum);
        MmWriteAudioList(w, pSpeakerList, cSpeakerCount);
        w(dwPresenterId, bRVNPauseStatus);
    });
}

CMmPduSessionInfo::CMmPduSessionInfo(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) {
        r(m_cOptionNum, m_cSpeakerCount);
        MmReadAudioList(r, m_cOptionNum, m_pOptionList);
        MmReadAudioList(r, m_cSpeakerCount, m_pSpeakerList);
        r(m_dwPresenterId, m_bRVNPauseStatus);
    });
}

CMmPduSessionInfo::~CMmPduSessionInfo()
{
    delete[] m_pOptionList;
    delete[] m_pSpeakerList;
}

CMmPduOption::CMmPduOption(BYTE bOptionNum, const MM_AUDIO_OPTION_INFO* pOptionList)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_OPTION, 2 + MmAudioListSize<MM_AUDIO_OPTION_INFO>(bOptionNum),
                             [&](CMmPduWriter& w) {
                                 w(bOptionNum);
                                 MmWriteAudioList(w, pOptionList, bOptionNum);
                             });
}

CMmPduOption::CMmPduOption(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) {
        r(m_bOptionNum);
        MmReadAudioList(r, m_bOptionNum, m_pOptionList);
    });
}

CMmPduOption::~CMmPduOption()
{
    delete[] m_pOptionList;
}

CMmPduOptionV2::CMmPduOptionV2(BYTE bOptionNum, const MM_AUDIO_OPTION_INFO* pOptionList, DWORD dwSenderId)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_OPTION_V2, 6 + MmAudioListSize<MM_AUDIO_OPTION_INFO>(bOptionNum),
                             [&](CMmPduWriter& w) {
                                 w(bOptionNum);
                                 MmWriteAudioList(w, pOptionList, bOptionNum);
                                 w(dwSenderId);
                             });
}

CMmPduOptionV2::CMmPduOptionV2(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) {
        r(m_bOptionNum);
        MmReadAudioList(r, m_bOptionNum, m_pOptionList);
        r(m_dwSenderId);
    });
}

CMmPduOptionV2::~CMmPduOptionV2()
{
    delete[] m_pOptionList;
}

CMmPduCallAppSvrInfo::CMmPduCallAppSvrInfo(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_CALL_APP_SVR_INFO, [this](CMmPduReader& r) {
        ReadAllWhole(r, m_wCodecType, m_strSelvoyMacc, m_strSelvoyConfId, m_strSelvoySubConfId, m_strMcsVoipId);
    });
}

CMmPduCallAppSvrResult::CMmPduCallAppSvrResult(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) {
        ReadBlock(r, m_pVoipSessionInfo);
        r(m_dwResult);
        ReadBlock(r, m_pBoSessionInfo);
    });
}

CMmPduCallAppSvrResult::~CMmPduCallAppSvrResult()
{
    delete m_pVoipSessionInfo;
    delete m_pBoSessionInfo;
}

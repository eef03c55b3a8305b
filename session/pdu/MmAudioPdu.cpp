// Codecs of the audio floor PDUs.
#include "session/pdu/MmAudioPdu.h"

#include "session/pdu/MmAudioListIo.h"
#include "toolkit/CmTrace.h"

CMmPduMicUser::CMmPduMicUser(BYTE cType, DWORD dwUserId) : m_dwUserId(dwUserId)
{
    BuildBlock<CMmPduWriter>(cType, 5, [this](CMmPduWriter& w) { w(m_dwUserId); });
}

CMmPduMicUser::CMmPduMicUser(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) { r(m_dwUserId); });
}

CMmPduMicUserList::CMmPduMicUserList(BYTE cType, const DWORD* pUserList, BYTE cUserCount)
{
    BuildBlock<CMmPduWriter>(cType, 2 + MmAudioListSize<DWORD>(cUserCount), [&](CMmPduWriter& w) {
        w(cUserCount);
        MmWriteAudioList(w, pUserList, cUserCount);
    });
}

CMmPduMicUserList::CMmPduMicUserList(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) {
        r(m_cUserCount);
        MmReadAudioList(r, m_cUserCount, m_pUserList);
    });
}

CMmPduMicUserList::~CMmPduMicUserList()
{
    delete[] m_pUserList;
}

CMmPduNewSpeaker::CMmPduNewSpeaker(MM_SESSION_CHANGE_TYPE uChangeType, BYTE cUserCount,
                                   const MM_SPEAKER_INFO* pUserList)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_NEW_SPEAKER, 3 + MmAudioListSize<MM_SPEAKER_INFO>(cUserCount),
                             [&](CMmPduWriter& w) {
                                 w(uChangeType, cUserCount);
                                 MmWriteAudioList(w, pUserList, cUserCount);
                             });
}

CMmPduNewSpeaker::CMmPduNewSpeaker(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) {
        r(m_uChangeType, m_cUserCount);
        MmReadAudioList(r, m_cUserCount, m_pUserList);
    });
}

CMmPduNewSpeaker::~CMmPduNewSpeaker()
{
    delete[] m_pUserList;
}

CMmPduMuteMic::CMmPduMuteMic(const MM_MUTE_INFO* pMuteInfoList, BYTE cUserCount, DWORD dwSenderId)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_MUTE_MIC, 6 + MmAudioListSize<MM_MUTE_INFO>(cUserCount),
                             [&](CMmPduWriter& w) {
                                 w(cUserCount);
                                 MmWriteAudioList(w, pMuteInfoList, cUserCount);
                                 w(dwSenderId);
                             });
}

CMmPduMuteMic::CMmPduMuteMic(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) {
        r(m_cUserCount);
        MmReadAudioList(r, m_cUserCount, m_pMuteList);
        r(m_dwSenderId);
    });
}

CMmPduMuteMic::~CMmPduMuteMic()
{
    delete[] m_pMuteList;
}

CMmPduPresenter::CMmPduPresenter(DWORD dwUserId, BOOL bPresenter, DWORD dwSenderId)
    : m_dwUserId(dwUserId), m_bPresenter(bPresenter), m_dwSenderId(dwSenderId)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_SET_PRESENTER, 13, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduPresenter::CMmPduPresenter(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduSpeaker::CMmPduSpeaker(BYTE cUserCount, const MM_SPEAKER_INFO_V2* pUserList, DWORD dwSenderId)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_SPEAKER, 6 + MmAudioListSize<MM_SPEAKER_INFO_V2>(cUserCount),
                             [&](CMmPduWriter& w) {
                                 w(cUserCount);
                                 MmWriteAudioList(w, pUserList, cUserCount);
                                 w(dwSenderId);
                             });
}

CMmPduSpeaker::CMmPduSpeaker(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) {
        r(m_cUserCount);
        MmReadAudioList(r, m_cUserCount, m_pUserList);
        r(m_dwSenderId);
    });
}

CMmPduSpeaker::~CMmPduSpeaker()
{
    delete[] m_pUserList;
}

CMmPduVoIPVersion::CMmPduVoIPVersion(DWORD dwUserId, DWORD dwMainVersion, DWORD dwSubVersion)
    : m_dwUserId(dwUserId), m_dwMainVersion(dwMainVersion), m_dwSubVersion(dwSubVersion),
      m_reserve{dwSubVersion, dwSubVersion, dwSubVersion, dwSubVersion}
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_VERSION, 29, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduVoIPVersion::CMmPduVoIPVersion(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduVoipIndex::CMmPduVoipIndex(BYTE EventType, DWORD dwTocSize, const char* pchTocInfo, BYTE byMicAmount,
                                 const MM_INDEX_INFO* pMicList)
{
    const uint64_t qwTail = uint64_t{dwTocSize} + MmAudioListSize<MM_INDEX_INFO>(byMicAmount);
    BuildBlock<CMmPduWriterLE>(MMMSG_TYPE_AUDIO_SESSION_RVN_INDEX, 15 + qwTail, [&](CMmPduWriterLE& w) {
        w(DWORD{0}, static_cast<DWORD>(10 + qwTail), EventType, dwTocSize);
        w.Bytes(pchTocInfo, dwTocSize);
        w(byMicAmount);
        MmWriteAudioList(w, pMicList, byMicAmount);
    });
}

CMmPduVoipIndex::CMmPduVoipIndex(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReaderLE>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReaderLE& r) {
        r(m_SenderId, m_indexSize, m_EventType, m_dwTocSize);
        if (m_dwTocSize > MAX_TOC_LEN) {
            m_dwTocSize = 0;
            r.Fail();
            return;
        }
        char work[MAX_TOC_LEN + 1] = {};
        r.Bytes(work, m_dwTocSize);
        if (r.IsGood())
            m_stTocInfo = MmTextUpToNul(work, m_dwTocSize);
        r(m_byMicAmount);
        MmReadAudioList(r, m_byMicAmount, m_pIndexInfo);
    });
}

CMmPduVoipIndex::~CMmPduVoipIndex()
{
    delete[] m_pIndexInfo;
}

CMmPduVoipMicStatus::CMmPduVoipMicStatus(BYTE byMicAmount, const MM_INDEX_INFO* pMicList, CMmSID cmSenderId)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_AUDIO_SESSION_MIC_STATUS, 6 + MmAudioListSize<MM_INDEX_INFO>(byMicAmount),
                             [&](CMmPduWriter& w) {
                                 w(byMicAmount);
                                 MmWriteAudioList(w, pMicList, byMicAmount);
                                 w(cmSenderId);
                             });
}

CMmPduVoipMicStatus::CMmPduVoipMicStatus(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) {
        r(m_byMicAmount);
        MmReadAudioList(r, m_byMicAmount, m_pIndexInfo);
        if (r.Left() != 0)
            r(m_senderId);
    });
}

CMmPduVoipMicStatus::~CMmPduVoipMicStatus()
{
    delete[] m_pIndexInfo;
}

CMmPduPlayToneInfo::CMmPduPlayToneInfo(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE,
                               [this](CMmPduReader& r) { r(m_UserId, m_bBeepType, m_dwCommandType); });
}

CSelectChangePdu2::CSelectChangePdu2(SelectChangeType* pChangeInfo)
    : m_changeInfo(pChangeInfo), m_count(pChangeInfo ? static_cast<WORD>(pChangeInfo->size()) : 0)
{
}

CmResult CSelectChangePdu2::Decode(CCmMessageBlock& aMb)
{
    if (!m_changeInfo) {
        CM_ASSERTE(m_changeInfo);
        return CM_ERROR_NULL_POINTER;
    }
    CMmPduReader r(aMb);
    r(m_count);
    for (WORD i = 0; i < m_count && r.IsGood(); ++i) {
        SelectChange change;
        r(change.changeType, change.userId, change.timestamp);
        m_changeInfo->push_back(change);
    }
    if (!r.IsGood()) {
        CM_ERROR_TRACE_THIS("CSelectChangePdu2::Decode FALIED!");
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

CMmPduActiveChangeNotify::CMmPduActiveChangeNotify() : m_pduImp(&m_selectChanges)
{
    m_type = MMMSG_TYPE_ACTIVE_CHANGE_NOTIFY;
}

bool CMmPduActiveChangeNotify::Decode(CCmMessageBlock& aMb)
{
    if (!m_bDirty)
        return true;
    CMmPduReader r(aMb);
    r(m_type);
    m_bDirty = !r.IsGood() || m_pduImp.Decode(aMb) != CM_OK;
    if (m_bDirty)
        m_type = MMMSG_TYPE_AUDIO_BASE;
    return !m_bDirty;
}

CMmPduFilterPrimarySelected::CMmPduFilterPrimarySelected(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_AUDIO_BASE, [this](CMmPduReader& r) {
        m_pFilterPrimaryInfo = new (std::nothrow) FilterPrimaryInfo;
        if (!m_pFilterPrimaryInfo) {
            r.Fail();
            return;
        }
        FilterPrimaryInfo& info = *m_pFilterPrimaryInfo;
        r(info.m_dwDummyUserID, info.m_dwUserCount, info.m_bIsGLW, info.m_dwGLWID, info.m_strServerIP);
    });
}

CMmPduFilterPrimarySelected::~CMmPduFilterPrimarySelected()
{
    delete m_pFilterPrimaryInfo;
}

// The audio PDU decoder and builders that libmedialink exports.
#include "session/pdu/MmAudioPduExports.h"

#include <new>

#include "session/pdu/MmRvnPdu.h"
#include "toolkit/CmTrace.h"

IStreamDataPacket* MmNewAudioPdu(BYTE aType, CCmMessageBlock& aMb)
{
    // The recording PDUs but the controller's stop report.
    if (aType >= MMMSG_TYPE_RVN_APP_START && aType <= MMMSG_TYPE_RVN_APP_PAUSE_REPORT)
        return MmNewRvnPdu(aType, aMb);
    switch (aType) {
    case MMMSG_TYPE_AUDIO_GRAB_MIC:
        return new (std::nothrow) CMmPduGrabMic(aMb);
    case MMMSG_TYPE_AUDIO_GIVE_MIC:
        return new (std::nothrow) CMmPduGiveUpMic(aMb);
    case MMMSG_TYPE_AUDIO_REQUEST_MIC:
        return new (std::nothrow) CMmPduRequestMic(aMb);
    case MMMSG_TYPE_AUDIO_PASS_MIC:
        return new (std::nothrow) CMmPduPassMic(aMb);
    case MMMSG_TYPE_AUDIO_PASSBACK_MIC:
        return new (std::nothrow) CMmPduPassBackMic(aMb);
    case MMMSG_TYPE_AUDIO_NEW_SPEAKER:
        return new (std::nothrow) CMmPduNewSpeaker(aMb);
    case MMMSG_TYPE_AUDIO_OPTION:
        return new (std::nothrow) CMmPduOption(aMb);
    case MMMSG_TYPE_AUDIO_MUTE_MIC:
        return new (std::nothrow) CMmPduMuteMic(aMb);
    case MMMSG_TYPE_AUDIO_SET_PRESENTER:
        return new (std::nothrow) CMmPduPresenter(aMb);
    case MMMSG_TYPE_AUDIO_SPEAKER:
        return new (std::nothrow) CMmPduSpeaker(aMb);
    case MMMSG_TYPE_AUDIO_OPTION_V2:
        return new (std::nothrow) CMmPduOptionV2(aMb);
    case MMMSG_TYPE_AUDIO_VERSION:
        return new (std::nothrow) CMmPduVoIPVersion(aMb);
    case MMMSG_TYPE_AUDIO_SESSION_INFO:
        return new (std::nothrow) CMmPduSessionInfo(aMb);
    case MMMSG_TYPE_AUDIO_SESSION_RVN_INDEX:
        return new (std::nothrow) CMmPduVoipIndex(aMb);
    case MMMSG_TYPE_AUDIO_SESSION_MIC_STATUS:
        return new (std::nothrow) CMmPduVoipMicStatus(aMb);
    case MMMSG_TYPE_AUDIO_MEDIA_SRV_INFO:
        return new (std::nothrow) CMmPduMediaSrvInfo(aMb);
    case MMMSG_TYPE_AUDIO_PLAYSTONE_INFO:
        return new (std::nothrow) CMmPduPlayToneInfo(aMb);
    case MMMSG_TYPE_AUDIO_CALL_APP_SVR_INFO:
        return new (std::nothrow) CMmPduCallAppSvrInfo(aMb);
    case MMMSG_TYPE_ACTIVE_CHANGE_NOTIFY: {
        CMmPduActiveChangeNotify* pPdu = new (std::nothrow) CMmPduActiveChangeNotify;
        // A cut list shows in the PDU's type.
        if (pPdu)
            pPdu->Decode(aMb);
        return pPdu;
    }
    case MMMSG_TYPE_AUDIO_FILTER_PRIMARY_SELECTED:
        return new (std::nothrow) CMmPduFilterPrimarySelected(aMb);
    case MMMSG_TYPE_AUDIO_USER_INFO_EX:
        return new (std::nothrow) CMmPduUserInfoEx(aMb);
    case MMMSG_TYPE_AUDIO_CALL_APP_SVR_RESULT:
        return new (std::nothrow) CMmPduCallAppSvrResult(aMb);
    default:
        return new (std::nothrow) IStreamDataPacket;
    }
}

IStreamDataPacket* DecodeAudioPdu(DWORD dwSize, LPBYTE lpData, DWORD /*dwFlag*/, DWORD dwAdvanceWritePtrSize)
{
    // Without bytes of the caller the block would read bytes of its own.
    if (!lpData)
        return new (std::nothrow) IStreamDataPacket;
    // More valid bytes than the buffer holds: the block refuses to advance,
    // so nothing is readable and the type is 0.
    CCmMessageBlock wrap(dwSize, reinterpret_cast<const char*>(lpData), CCmMessageBlock::DONT_DELETE,
                         dwAdvanceWritePtrSize);
    CCmMessageBlock* pDup = wrap.DuplicateChained();
    if (!pDup)
        return nullptr;
    BYTE cType = 0;
    wrap.Read(&cType, 1, nullptr, TRUE);
    IStreamDataPacket* pPdu = MmNewAudioPdu(cType, *pDup);
    pDup->DestroyChained();
    return pPdu;
}

CMmPduGrabMic* NewGrabMicPdu(DWORD dwUserID)
{
    return new (std::nothrow) CMmPduGrabMic(dwUserID);
}

CMmPduGiveUpMic* NewGiveUpMicPdu(DWORD dwUserID)
{
    return new (std::nothrow) CMmPduGiveUpMic(dwUserID);
}

CMmPduRequestMic* NewRequestMicPdu(DWORD dwUserID)
{
    return new (std::nothrow) CMmPduRequestMic(dwUserID);
}

CMmPduPassMic* NewPassMicPdu(DWORD* pUserList, DWORD dwUserCount)
{
    return new (std::nothrow) CMmPduPassMic(pUserList, static_cast<BYTE>(dwUserCount));
}

CMmPduPassBackMic* NewPassBackMicPdu(DWORD* pUserList, DWORD dwUserCount)
{
    return new (std::nothrow) CMmPduPassBackMic(pUserList, static_cast<BYTE>(dwUserCount));
}

CMmPduNewSpeaker* NewNewSpeakerPdu(MM_SESSION_CHANGE_TYPE nType, DWORD dwUserCount, MM_SPEAKER_INFO* pUserList)
{
    return new (std::nothrow) CMmPduNewSpeaker(nType, static_cast<BYTE>(dwUserCount), pUserList);
}

CMmPduMuteMic* NewMuteMicPdu(MM_MUTE_INFO* pMuteInfoList, BYTE cUserCount, DWORD dwSenderId)
{
    return new (std::nothrow) CMmPduMuteMic(pMuteInfoList, cUserCount, dwSenderId);
}

CMmPduPresenter* NewPresenterPdu(DWORD dwUserId, BOOL bPresenter, DWORD dwSenderId)
{
    return new (std::nothrow) CMmPduPresenter(dwUserId, bPresenter, dwSenderId);
}

CMmPduSpeaker* NewSpeakerPdu(BYTE cUserCount, MM_SPEAKER_INFO_V2* pUserList, DWORD dwSenderId)
{
    return new (std::nothrow) CMmPduSpeaker(cUserCount, pUserList, dwSenderId);
}

CMmPduVoIPVersion* NewVoipVersionPdu(DWORD dwUserId, DWORD dwMainVersion, DWORD dwSubVersion)
{
    return new (std::nothrow) CMmPduVoIPVersion(dwUserId, dwMainVersion, dwSubVersion);
}

CMmPduVoipIndex* NewVoipIndexPdu(BYTE EventType, DWORD dwTocSize, char* pchTocInfo, BYTE byMicAmount,
                                 MM_INDEX_INFO* pMicList)
{
    return new (std::nothrow) CMmPduVoipIndex(EventType, dwTocSize, pchTocInfo, byMicAmount, pMicList);
}

CMmPduVoipMicStatus* NewVoipMicStatusPdu(BYTE byMicAmount, MM_INDEX_INFO* pMicList, CMmSID cmSenderId)
{
    return new (std::nothrow) CMmPduVoipMicStatus(byMicAmount, pMicList, cmSenderId);
}

CMmPduOption* NewOptionPdu(DWORD dwOptionNum, MM_AUDIO_OPTION_INFO* pOptionList)
{
    return new (std::nothrow) CMmPduOption(static_cast<BYTE>(dwOptionNum), pOptionList);
}

CMmPduOptionV2* NewOptionV2Pdu(DWORD dwOptionNum, MM_AUDIO_OPTION_INFO* pOptionList, DWORD dwSenderId)
{
    return new (std::nothrow) CMmPduOptionV2(static_cast<BYTE>(dwOptionNum), pOptionList, dwSenderId);
}

CMmPduSessionInfo* NewSessionInfoPdu(DWORD dwOptionNum, MM_AUDIO_OPTION_INFO* pOptionList, DWORD dwSpeakerCount,
                                     MM_SPEAKER_INFO* pSpeakerList, DWORD dwPresenterId)
{
    return new (std::nothrow) CMmPduSessionInfo(static_cast<BYTE>(dwOptionNum), pOptionList,
                                                static_cast<BYTE>(dwSpeakerCount), pSpeakerList, dwPresenterId, 0);
}

CMmPduMediaSrvInfo* NewMediaSrvInfoPdu(VoIPSessionInfoEx* pSessionInfoEx)
{
    return new (std::nothrow) CMmPduMediaSrvInfo(pSessionInfoEx);
}

CMmPduUserInfo* NewUserInfoPdu(VoIPUserInfo* pUserInfo)
{
    return new (std::nothrow) CMmPduUserInfo(pUserInfo);
}

CMmPduUserInfoWithRole* NewUserInfoWithRolePdu(VoIPUserInfo* pUserInfo, DWORD dwUserRole)
{
    return new (std::nothrow) CMmPduUserInfoWithRole(pUserInfo, dwUserRole);
}

CMmPduUserInfoEx* NewUserInfoExPdu(VoIPUserInfoEx* pUserInfoEx)
{
    return new (std::nothrow) CMmPduUserInfoEx(pUserInfoEx);
}

CMmPduUserInfoExWithRole* NewUserInfoExWithRolePdu(VoIPUserInfoEx* pUserInfoEx, DWORD dwRole, int nReserved,
                                                   DWORD* pReserved)
{
    return new (std::nothrow) CMmPduUserInfoExWithRole(pUserInfoEx, dwRole, nReserved, pReserved);
}

CMmPduUserInfoBoEx* NewUserInfoBoExPdu(VoIPUserInfoBoEx* pUserInfoBoEx)
{
    return new (std::nothrow) CMmPduUserInfoBoEx(pUserInfoBoEx);
}

CMmPduUserInfoBoExWithRole* NewUserInfoBoExWithRolePdu(VoIPUserInfoBoEx* pUserInfoBoEx, DWORD dwRole, int nReserved,
                                                       DWORD* pReserved)
{
    return new (std::nothrow)
        CMmPduUserInfoBoExWithRole(pUserInfoBoEx, dwRole, static_cast<DWORD>(nReserved), pReserved);
}

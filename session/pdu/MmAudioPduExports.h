// The C functions of libmedialink for audio PDUs: the decoder of received
// audio (and recording) PDUs and the builders. The caller owns every PDU
// returned and deletes it through IStreamDataPacket's virtual destructor.
#pragma once

#include "session/pdu/MmAudioUserPdu.h"

extern "C" {
// Decodes the dwAdvanceWritePtrSize valid bytes at lpData (a buffer of
// dwSize bytes) without keeping them: recording types 49 to 54 and the
// audio types a class decodes; any other type, no readable byte or more
// valid bytes than the buffer holds give a bare packet of type 0. Null only
// without memory. dwFlag is not used.
CM_OS_EXPORT IStreamDataPacket* DecodeAudioPdu(DWORD dwSize, LPBYTE lpData, DWORD dwFlag,
                                               DWORD dwAdvanceWritePtrSize);

// Counts given as DWORD keep their low 8 bits.
CM_OS_EXPORT CMmPduGrabMic* NewGrabMicPdu(DWORD dwUserID);
CM_OS_EXPORT CMmPduGiveUpMic* NewGiveUpMicPdu(DWORD dwUserID);
CM_OS_EXPORT CMmPduRequestMic* NewRequestMicPdu(DWORD dwUserID);
CM_OS_EXPORT CMmPduPassMic* NewPassMicPdu(DWORD* pUserList, DWORD dwUserCount);
CM_OS_EXPORT CMmPduPassBackMic* NewPassBackMicPdu(DWORD* pUserList, DWORD dwUserCount);
CM_OS_EXPORT CMmPduNewSpeaker* NewNewSpeakerPdu(MM_SESSION_CHANGE_TYPE nType, DWORD dwUserCount,
                                                MM_SPEAKER_INFO* pUserList);
CM_OS_EXPORT CMmPduMuteMic* NewMuteMicPdu(MM_MUTE_INFO* pMuteInfoList, BYTE cUserCount, DWORD dwSenderId);
CM_OS_EXPORT CMmPduPresenter* NewPresenterPdu(DWORD dwUserId, BOOL bPresenter, DWORD dwSenderId);
CM_OS_EXPORT CMmPduSpeaker* NewSpeakerPdu(BYTE cUserCount, MM_SPEAKER_INFO_V2* pUserList, DWORD dwSenderId);
CM_OS_EXPORT CMmPduVoIPVersion* NewVoipVersionPdu(DWORD dwUserId, DWORD dwMainVersion, DWORD dwSubVersion);
CM_OS_EXPORT CMmPduVoipIndex* NewVoipIndexPdu(BYTE EventType, DWORD dwTocSize, char* pchTocInfo, BYTE byMicAmount,
                                              MM_INDEX_INFO* pMicList);
CM_OS_EXPORT CMmPduVoipMicStatus* NewVoipMicStatusPdu(BYTE byMicAmount, MM_INDEX_INFO* pMicList, CMmSID cmSenderId);
CM_OS_EXPORT CMmPduOption* NewOptionPdu(DWORD dwOptionNum, MM_AUDIO_OPTION_INFO* pOptionList);
CM_OS_EXPORT CMmPduOptionV2* NewOptionV2Pdu(DWORD dwOptionNum, MM_AUDIO_OPTION_INFO* pOptionList, DWORD dwSenderId);
// Recording pause status 0.
CM_OS_EXPORT CMmPduSessionInfo* NewSessionInfoPdu(DWORD dwOptionNum, MM_AUDIO_OPTION_INFO* pOptionList,
                                                  DWORD dwSpeakerCount, MM_SPEAKER_INFO* pSpeakerList,
                                                  DWORD dwPresenterId);
CM_OS_EXPORT CMmPduMediaSrvInfo* NewMediaSrvInfoPdu(VoIPSessionInfoEx* pSessionInfoEx);
CM_OS_EXPORT CMmPduUserInfo* NewUserInfoPdu(VoIPUserInfo* pUserInfo);
CM_OS_EXPORT CMmPduUserInfoWithRole* NewUserInfoWithRolePdu(VoIPUserInfo* pUserInfo, DWORD dwUserRole);
CM_OS_EXPORT CMmPduUserInfoEx* NewUserInfoExPdu(VoIPUserInfoEx* pUserInfoEx);
CM_OS_EXPORT CMmPduUserInfoExWithRole* NewUserInfoExWithRolePdu(VoIPUserInfoEx* pUserInfoEx, DWORD dwRole,
                                                                int nReserved, DWORD* pReserved);
CM_OS_EXPORT CMmPduUserInfoBoEx* NewUserInfoBoExPdu(VoIPUserInfoBoEx* pUserInfoBoEx);
CM_OS_EXPORT CMmPduUserInfoBoExWithRole* NewUserInfoBoExWithRolePdu(VoIPUserInfoBoEx* pUserInfoBoEx, DWORD dwRole,
                                                                    int nReserved, DWORD* pReserved);
}

// A new PDU of aType's audio or recording class decoded from aMb, or a bare
// packet of type 0; null without memory.
IStreamDataPacket* MmNewAudioPdu(BYTE aType, CCmMessageBlock& aMb);

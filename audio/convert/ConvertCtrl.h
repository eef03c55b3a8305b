// The converter object behind IRVNAudioConvert: plans the file ranges of a
// time window, queues the recorded data the caller reads, hands it to the
// engine channel in 60 ms steps and reads the mixed PCM back, resampled
// from 48 kHz to 16 kHz.
#pragma once

#include <vector>

#include "audio/convert/AEChannel.h"
#include "audio/convert/AudioConvert.h"
#include "audio/convert/DataTable.h"
#include "audio/convert/IndexManager.h"
#include "audio/convert/RtpPacket.h"
#include "audio/convert/VoipUnpack.h"
#include "video/codec/MvxResample.h"

// Bytes of 48 kHz 16-bit mono PCM the collection buffer holds (10 s).
constexpr int CONVERT_BUFFER_SIZE = 960000;
// Slot of the telephone stream on the engine channel.
constexpr int TEL_CHANNEL_SLOT = 6;
// Number of VoIP sender slots.
constexpr int VOIP_SENDER_SLOTS = 6;

struct ChannelInfo
{
    DWORD dwUserID;
    BYTE bIsUsed;
    DWORD dwLastTimeStamp;
    WORD wLastSeq;
    WORD wLastPackLen;
    DWORD dwLastPlayTimeStamp;
};

class CAudioRVNConvertCtrl : public IRVNAudioConvert
{
public:
    CAudioRVNConvertCtrl();
    // Tests hand in an engine maker of their own.
    explicit CAudioRVNConvertCtrl(const AEChannelEngineMaker* maker);
    ~CAudioRVNConvertCtrl() override;

    CAudioRVNConvertCtrl(const CAudioRVNConvertCtrl&) = delete;
    CAudioRVNConvertCtrl& operator=(const CAudioRVNConvertCtrl&) = delete;

    void OnInitWAVCount(int count) override;
    bool OnInitIndexVoIP(char* indexData, int length, DWORD fileID, tagEncrypt_key_info& keyInfo) override;
    void OnInitIndexWAV(char* data, int length, DWORD fileID) override;
    void OnInitWAVDuration(WAVSessionInfo* sessionInfo, int count) override;
    void OnInitFinished() override;
    // count brings in the room of reqInfoOut and carries out the number of
    // requests written; a longer plan is cut to the room (traced).
    bool NotifyRequestData(DWORD sessionType, DWORD dwStartTime, DWORD dwEndTime, DWORD& realStartTime,
                           DWORD& realEndTime, tagReqAudioFileInfo* reqInfoOut, int& count) override;
    void OnDataIndication(DWORD sessionType, DWORD timestamp, char* data, int length) override;
    void OnDataFinished(DWORD startTime, DWORD endTime, std::vector<_time_span_t>& pausetimevector,
                        bool isVoip) override;
    bool GetRawDataBuffer(char*& data, int& len) override;

    BOOL ConvertFunc(DWORD beginTime, DWORD endTime, std::vector<_time_span_t>& pausetimevector, bool isVoip);
    void PlayDataFromBuffer(CAudioRVNDataTable& dataBuffer, DWORD currentTimestamp,
                            std::vector<_time_span_t>& pausetimevector, bool isVoip);
    int GetChannelId(DWORD dwUserId);
    int RenewChannelId(DWORD dwUserId);
    void OnReceivedIndex(DWORD dwDataLen, const BYTE* pData, DWORD dwFileID);
    void OnReceivedVoice(DWORD dwDataLen, const BYTE* pData);
    void PlayVoice(int iChannelID, BYTE* voipData, DWORD length);
    // One telephone frame as a packet of the telephone stream; the caller
    // owns it. Null on failure.
    CRTPPacket* BuildRTPPacket(DWORD dwLen, const BYTE* pData);

    // State for callers and tests.
    DWORD GetPlayPosition() const { return m_BufferTimestamp; }
    DWORD GetReadBackPosition() const { return m_ConvertTimestamp; }
    const ChannelInfo& GetSenderSlot(int slot) const { return m_channelInfo[slot]; }
    CAudioAEChannel* GetEngineChannel() { return m_pGIPSChannel; }
    CIndexManager* GetIndexManager() { return m_pIndexMng; }
    CAudioRVNDataTable& VoipQueue() { return m_dataBufferVoIP; }
    CAudioRVNDataTable& TeleQueue() { return m_dataBufferTele; }

private:
    void Construct(const AEChannelEngineMaker* maker);
    int AssignSlot(DWORD dwUserId, int skip);
    void ClearSlot(int slot);
    bool ClearConvertBuffer();

    DWORD m_BufferTimestamp = 0xFFFFFFFF;
    DWORD m_ConvertTimestamp = 0xFFFFFFFF;
    CAudioAEChannel* m_pGIPSChannel = nullptr;
    ChannelInfo m_channelInfo[AE_CHANNEL_SLOTS];
    CIndexManager* m_pIndexMng = nullptr;
    int m_telSessionInfoCount = 0;
    SessionInfo* m_telSessionInfo = nullptr;
    WORD m_wRTPSequence = 100;
    DWORD m_dwRTPTimeStamp = 500;
    DWORD m_dwRTPSSRC = 222222;
    CAudioRVNDataTable m_dataBufferVoIP;
    CAudioRVNDataTable m_dataBufferTele;
    std::vector<char> m_convertBuffer;
    bool m_bConvertBufferInitilized = false;
    std::vector<char> m_resultBuffer;
    int m_convertBufferWritePtr = 0;
    int m_convertBufferReadPtr = 0;
    CtrvResample m_resample;
};

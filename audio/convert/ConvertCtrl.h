// The converter object behind IRVNAudioConvert: plans the file ranges of a
// time window, queues the recorded data the caller reads, hands it to the
// engine channel in 60 ms steps and reads the mixed PCM back, resampled
// from 48 kHz to 16 kHz.
#pragma once

#include <cstdint>
#include <map>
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
// VoIP sender slots made with the converter; as many more are added as
// senders talk at once, up to VOIP_MAX_SENDERS in all.
constexpr int VOIP_SENDER_SLOTS = 6;
// A sender that sent nothing for this long (on the output's time line) has
// stopped talking, and its slot can be given to another.
constexpr DWORD VOIP_SENDER_IDLE_MS = 2000;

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
    // reqInfoOut holds 10 entries; count carries out the number of requests
    // written (its value on entry is not read). A longer plan is cut to 10
    // (traced).
    bool NotifyRequestData(DWORD sessionType, DWORD dwStartTime, DWORD dwEndTime, DWORD& realStartTime,
                           DWORD& realEndTime, tagReqAudioFileInfo* reqInfoOut, int& count) override;
    void OnDataIndication(DWORD sessionType, DWORD timestamp, char* data, int length) override;
    void OnDataFinished(DWORD startTime, DWORD endTime, std::vector<_time_span_t>& pausetimevector,
                        bool isVoip) override;
    bool GetRawDataBuffer(char*& data, int& len) override;
    void OnDataEnd(DWORD endTime, std::vector<_time_span_t>& pausetimevector, bool isVoip) override;
    int GetLostSenders(tagLostSender* lost, int room) override;

    BOOL ConvertFunc(DWORD beginTime, DWORD endTime, std::vector<_time_span_t>& pausetimevector, bool isVoip);
    void PlayDataFromBuffer(CAudioRVNDataTable& dataBuffer, DWORD currentTimestamp,
                            std::vector<_time_span_t>& pausetimevector, bool isVoip);
    // The sender's slot, for a packet played at the time nowMs of the
    // output's time line (the block's, when not given). A new sender takes a
    // free slot, else the least recently used one when its sender has
    // stopped talking, else a new slot while fewer than VOIP_MAX_SENDERS
    // exist; only beyond that does it take a talking sender's slot, which
    // GetLostSenders reports.
    int GetChannelId(DWORD dwUserId);
    int GetChannelId(DWORD dwUserId, DWORD nowMs);
    int RenewChannelId(DWORD dwUserId);
    void OnReceivedIndex(DWORD dwDataLen, const BYTE* pData, DWORD dwFileID);
    void OnReceivedVoice(DWORD dwDataLen, const BYTE* pData);
    void PlayVoice(int iChannelID, BYTE* voipData, DWORD length);
    // One telephone frame as a packet of the telephone stream; the caller
    // owns it. Null on failure.
    CRTPPacket* BuildRTPPacket(DWORD dwLen, const BYTE* pData);

    // Where a recording time stands in the output, in ms from its start: the
    // first window's start is 0, and for VoIP alone the paused stretches
    // before the time are left out.
    DWORD OutputTime(DWORD time) const;

    // State for callers and tests.
    DWORD GetPlayPosition() const { return m_BufferTimestamp; }
    DWORD GetReadBackPosition() const { return m_ConvertTimestamp; }
    // Milliseconds of mixed output read back from the engine.
    DWORD GetPulledMs() const { return m_dwPulledMs; }
    const ChannelInfo& GetSenderSlot(int slot) const { return m_channelInfo[static_cast<size_t>(slot)]; }
    // Slots of the engine channel the converter uses, the telephone's too.
    int GetSlotCount() const { return static_cast<int>(m_channelInfo.size()); }
    CAudioAEChannel* GetEngineChannel() { return m_pGIPSChannel; }
    CIndexManager* GetIndexManager() { return m_pIndexMng; }
    CAudioRVNDataTable& VoipQueue() { return m_dataBufferVoIP; }
    CAudioRVNDataTable& TeleQueue() { return m_dataBufferTele; }

private:
    void Construct(const AEChannelEngineMaker* maker);
    // Takes the pauses of the windows (merged and in time order) when they
    // are left out.
    void TakePauses(const std::vector<_time_span_t>& pausetimevector, bool isVoip);
    // Reads the engine's mixed output back, 10 ms a pull, until outputMs of
    // it has been read.
    void PullUntil(DWORD outputMs);
    // The sender id of a plain RTP packet: the first sender seen keeps the
    // form's fixed id, every other source its own.
    DWORD PlainRtpSender(DWORD ssrc);
    // A slot for a sender without one (other than skip); mayGrow lets it
    // add one when the least recently used sender still talks.
    int AssignSlot(DWORD dwUserId, int skip, DWORD nowMs, bool mayGrow);
    void ClearSlot(int slot, DWORD nowMs);
    bool IsSenderSlot(size_t slot) const { return slot != TEL_CHANNEL_SLOT && slot < m_channelInfo.size(); }
    bool ClearConvertBuffer();

    DWORD m_BufferTimestamp = 0xFFFFFFFF;
    DWORD m_ConvertTimestamp = 0xFFFFFFFF;
    CAudioAEChannel* m_pGIPSChannel = nullptr;
    std::vector<ChannelInfo> m_channelInfo;
    // When each slot's sender last sent, on the output's time line.
    std::vector<DWORD> m_slotLastHeard;
    // Senders whose slot a talking newcomer took, by sender: from when its
    // audio is missing (the first time its slot was taken since it last
    // kept one for VOIP_SENDER_IDLE_MS) and who took it last, and whether
    // the sender had a slot again after that (its audio goes on then, and it
    // is not left out), from when on the output's time line.
    struct LostState
    {
        tagLostSender lost;
        bool back;
        DWORD backAt;
    };
    std::map<DWORD, LostState> m_lostSenders;
    // The sender a slot plays, as the recording names it (plain-RTP senders
    // share one slot key).
    DWORD RealSender(DWORD slotSender) const;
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

    // The output's time line: the first window's start, the pauses left
    // out, what has been read back, and the arrival on the engine's clock of
    // the block being played.
    DWORD m_dwOrigin = 0;
    std::vector<_time_span_t> m_pauses;
    DWORD m_dwPulledMs = 0;
    DWORD m_dwArrival = 0;
    DWORD m_dwBlockTime = 0;
    // Bytes of 16 kHz output handed out, and where the output ends once
    // OnDataEnd has said so (negative before).
    int64_t m_llHandedOut = 0;
    int64_t m_llOutputEnd = -1;
    // Bytes still to drop at the output's start: the engine path's delay.
    int64_t m_llPathDelayLeft = 0;
    DWORD m_dwPlainRtpSsrc = 0;
    bool m_bPlainRtpSeen = false;
};

#include "audio/convert/ConvertCtrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr DWORD kStepMs = 60;
constexpr DWORD kReadBackLagMs = 240;
constexpr int kPullBlockBytes = 960;
constexpr DWORD kPullMs = 10;
constexpr DWORD kDataFileHeader = 72;
constexpr int kRtpHeader = 12;
// Bytes of 16 kHz 16-bit mono output a millisecond.
constexpr int64_t kOutputBytesPerMs = 32;
// The engine mixes at 16 kHz and hands out 48 kHz, which comes back to 16 kHz
// here: the resamplers delay the output by 48 samples (3 ms, found by placing
// noise bursts and finding them again), which the output drops at its start
// and reads on for at its end.
constexpr int64_t kPathDelayBytes = 48 * 2;
constexpr DWORD kPathDelayMs = 3;

bool InPause(const _time_span_t& pause, DWORD time) { return pause.t1 <= time && time <= pause.t2; }

// The converter constructed last, cleared by any converter's destruction;
// kept for a debugger, read by nothing.
CAudioRVNConvertCtrl* pCtrl = nullptr;

}  // namespace

CAudioRVNConvertCtrl::CAudioRVNConvertCtrl() : m_resample(48000, 16000) { Construct(nullptr); }

CAudioRVNConvertCtrl::CAudioRVNConvertCtrl(const AEChannelEngineMaker* maker) : m_resample(48000, 16000)
{
    Construct(maker);
}

void CAudioRVNConvertCtrl::Construct(const AEChannelEngineMaker* maker)
{
    OX_TRACE(3, "CAudioRVNConvertCtrl:CAudioRVNConvertCtrl");
    m_channelInfo.assign(AE_CHANNEL_SLOTS, ChannelInfo{});
    m_slotLastHeard.assign(AE_CHANNEL_SLOTS, 0);
    // The largest buffer before the engine channel: without the memory for
    // it the constructor throws with nothing yet made.
    m_resultBuffer.assign(CONVERT_BUFFER_SIZE, 0);
    m_pGIPSChannel = maker ? new (std::nothrow) CAudioAEChannel(this, *maker)
                           : new (std::nothrow) CAudioAEChannel(this);
    if (m_pGIPSChannel)
        m_pGIPSChannel->Open();
    // An index manager without the memory for its tables is none at all:
    // the engine channel already made is kept, and requests are refused.
    try {
        m_pIndexMng = new (std::nothrow) CIndexManager();
    } catch (const std::bad_alloc&) {
        m_pIndexMng = nullptr;
    }
    pCtrl = this;
    // Only the library's own engine has the path delay; an engine a test
    // hands in has its own timing.
    m_llPathDelayLeft = maker ? 0 : kPathDelayBytes;
    m_bConvertBufferInitilized = ClearConvertBuffer();
}

CAudioRVNConvertCtrl::~CAudioRVNConvertCtrl()
{
    OX_TRACE(3, "CAudioRVNConvertCtrl:~CAudioRVNConvertCtrl");
    m_dataBufferVoIP.RemoveAll();
    m_dataBufferTele.RemoveAll();
    if (m_pGIPSChannel) {
        m_pGIPSChannel->StopPlayBack();
        m_pGIPSChannel->Close();
        delete m_pGIPSChannel;
        m_pGIPSChannel = nullptr;
    }
    delete m_pIndexMng;
    m_pIndexMng = nullptr;
    pCtrl = nullptr;
    delete[] m_telSessionInfo;
    m_telSessionInfo = nullptr;
}

bool CAudioRVNConvertCtrl::ClearConvertBuffer()
{
    try {
        m_convertBuffer.assign(CONVERT_BUFFER_SIZE, 0);
    } catch (const std::bad_alloc&) {
        OX_TRACE(0, "Failed to call memset_s for m_convertBuffer!");
        return false;
    }
    m_convertBufferWritePtr = m_convertBufferReadPtr = 0;
    return true;
}

void CAudioRVNConvertCtrl::OnInitWAVCount(int count)
{
    m_telSessionInfoCount = count;
    delete[] m_telSessionInfo;
    m_telSessionInfo = count >= 0 ? new (std::nothrow) SessionInfo[count + 1]() : nullptr;
    if (m_telSessionInfo && m_pIndexMng)
        m_pIndexMng->SetTelSessionFileInfoMaxCount(count);
}

void CAudioRVNConvertCtrl::OnInitIndexWAV(char* data, int length, DWORD fileID)
{
    if (m_pIndexMng && data && length > 0)
        m_pIndexMng->DecodeWAVFile(static_cast<DWORD>(length), reinterpret_cast<const BYTE*>(data),
                                   static_cast<int>(fileID));
}

void CAudioRVNConvertCtrl::OnInitWAVDuration(WAVSessionInfo* sessionInfo, int count)
{
    (void)count;
    OX_TRACE(0, " CAudioRVNConvertCtrl::OnDataIndication RVN_PSE_SEND_CC_SESSION_INFO_DATA TELEPHONY info number %d",
             m_telSessionInfoCount);
    if (!sessionInfo || !m_telSessionInfo)
        return;
    for (int i = 0; i < m_telSessionInfoCount; ++i) {
        OX_TRACE(0, "tel session startTime %d , endTime %d", static_cast<int>(sessionInfo[i].dwStartTime),
                 static_cast<int>(sessionInfo[i].dwEndTime));
        m_telSessionInfo[i].dwStartTime = sessionInfo[i].dwStartTime;
        m_telSessionInfo[i].dwEndTime = sessionInfo[i].dwEndTime;
    }
}

void CAudioRVNConvertCtrl::OnReceivedIndex(DWORD dwDataLen, const BYTE* pData, DWORD dwFileID)
{
    OX_TRACE(3, "CAudioRVNConvertCtrl:OnReceivedIndex");
    if (m_pIndexMng)
        m_pIndexMng->Append(dwDataLen, pData, dwFileID);
}

bool CAudioRVNConvertCtrl::OnInitIndexVoIP(char* indexData, int length, DWORD fileID, tagEncrypt_key_info& keyInfo)
{
    // The file's table is made even for an index without bytes; a negative
    // length reads nothing of them.
    OnReceivedIndex(length > 0 ? static_cast<DWORD>(length) : 0, reinterpret_cast<const BYTE*>(indexData), fileID);
    Encrypt_Key* key = nullptr;
    if (!m_pIndexMng || !m_pIndexMng->GetEncryptKey(key) || key == nullptr)
        return false;
    keyInfo.bEncryption = key->bEncryption;
    keyInfo.dwConfID = key->dwConfID;
    keyInfo.dwMeetingKey = key->dwMeetingKey;
    keyInfo.dwRandomNumLen = key->dwRandomNumLen;
    keyInfo.dwSiteID = key->dwSiteID;
    keyInfo.byVersion = key->byVersion;
    if (key->dwIVLen > ENCRYPT_INFO_IV_LEN) {
        OX_TRACE(0, "dwIVLen is longer than IV_LENGTH_KEY_INFO!");
        return false;
    }
    keyInfo.dwIVLen = key->dwIVLen;
    std::memcpy(keyInfo.iv, key->pIV, ENCRYPT_INFO_IV_LEN);
    std::memcpy(keyInfo.pRandomNum, key->pRandomNum, ENCRYPT_RANDOM_NUM_LEN);
    return true;
}

void CAudioRVNConvertCtrl::OnInitFinished()
{
    if (m_pIndexMng)
        m_pIndexMng->CreateTelFileInfo(m_telSessionInfoCount, m_telSessionInfo, -1);
    if (m_pGIPSChannel)
        m_pGIPSChannel->StartPlayBack();
}

bool CAudioRVNConvertCtrl::NotifyRequestData(DWORD sessionType, DWORD dwStartTime, DWORD dwEndTime,
                                             DWORD& realStartTime, DWORD& realEndTime,
                                             tagReqAudioFileInfo* reqInfoOut, int& count)
{
    OX_TRACE(0, "CAudioRVNConvertCtrl:NotifyRequestData   dwStartTime: %d dwEndTime: %d", static_cast<int>(dwStartTime),
             static_cast<int>(dwEndTime));
    const DWORD S = dwStartTime;
    const DWORD E = dwEndTime;
    // count is an answer only: every caller hands a table of this many entries.
    constexpr int room = 10;
    auto refuse = [&](bool result) {
        realStartTime = S;
        realEndTime = E;
        count = 0;
        return result;
    };
    if (sessionType != RVN_SESSION_VOIP && sessionType != RVN_SESSION_TEL)
        return true;
    if (!m_pIndexMng)
        return refuse(false);

    tagReqAudioFileInfo r1{}, r2{};
    DWORD realStart = 0, realEnd = 0;
    std::vector<tagReqAudioFileInfo> plan;
    try {
        if (sessionType == RVN_SESSION_VOIP) {
            DWORD unusedEnd = 0, start2 = 0, end2 = 0;
            m_pIndexMng->GetOffset(S, r1.dwOffset, r1.dwLength, r1.dwFileId, realStart, unusedEnd);
            m_pIndexMng->GetOffset(E, r2.dwOffset, r2.dwLength, r2.dwFileId, start2, end2);
            if (r1.dwFileId == 0) {
                realStartTime = S;
                realEndTime = E;
                count = 0;
                return true;
            }
            if (end2 != 0) {
                realEnd = end2;
            } else {
                DWORD next = m_pIndexMng->GetNextFileTime(r2.dwFileId);
                if (next != 0)
                    realEnd = next - realStart > 6000 ? realStart + 6000 : next;
                else
                    realEnd = E;
            }
            bool any = true;
            if (r1.dwFileId == r2.dwFileId) {
                r1.dwLength = end2 == 0 ? 0 : r2.dwOffset - r1.dwOffset + r2.dwLength;
                // A request of length 0 reads to the end of the file; only a
                // window whose end index point lies before its start has none.
                any = !(end2 != 0 && r1.dwLength == 0);
            } else {
                r1.dwLength = 0;
                if (end2 != 0)
                    r2.dwLength = r2.dwOffset + r2.dwLength;
                r2.dwOffset = kDataFileHeader;
            }
            if (!any) {
                OX_TRACE(0, "Can not get VOIP data %d to %d, for request fileNum = %d", static_cast<int>(S),
                         static_cast<int>(E), 0);
                return refuse(false);
            }
            // An end in a file before the start's would count its plan from
            // the difference of the two ids, a size no plan can take.
            if (r2.dwFileId < r1.dwFileId) {
                OX_TRACE(0, "New file INFO. array error!\n");
                return refuse(false);
            }
            plan.push_back(r1);
            for (DWORD id = r1.dwFileId + 1; id < r2.dwFileId; ++id)
                plan.push_back(tagReqAudioFileInfo{id, kDataFileHeader, 0});
            if (r2.dwFileId != r1.dwFileId)
                plan.push_back(r2);
        } else {
            if (!m_pIndexMng->GetTelOffset(S, E, realStart, realEnd, r1.dwFileId, r1.dwOffset, r1.dwLength, r2.dwFileId,
                                           r2.dwOffset, r2.dwLength)) {
                OX_TRACE(0, "Can not getTelOffSet %d to %d", static_cast<int>(S), static_cast<int>(E));
                return refuse(false);
            }
            // Telephone files are numbered 1, 2, ... in input order: a window
            // over several files plans every one of them.
            plan.push_back(r1);
            for (DWORD id = r1.dwFileId + 1; id < r2.dwFileId; ++id)
                plan.push_back(
                    tagReqAudioFileInfo{id, static_cast<DWORD>(m_pIndexMng->GetTelSessionOffset(id)), 0});
            if (r2.dwFileId > r1.dwFileId)
                plan.push_back(r2);
        }
    } catch (const std::bad_alloc&) {
        OX_TRACE(0, "New file INFO. array error!\n");
        return refuse(false);
    }

    for (size_t i = 0; i < plan.size(); ++i)
        OX_TRACE(0, "reqFileInfoSend[%d] : dwFileId %d , dwLength %d dwOffset %d", static_cast<int>(i),
                 static_cast<int>(plan[i].dwFileId), static_cast<int>(plan[i].dwLength),
                 static_cast<int>(plan[i].dwOffset));
    if (realEnd < S) {
        OX_TRACE(0, "Request time is not match, set request as NULL!\n");
        return refuse(false);
    }
    if (reqInfoOut == nullptr || plan.empty()) {
        OX_TRACE(0, "request data len == 0");
        return refuse(false);
    }
    if (plan.size() > static_cast<size_t>(room)) {
        OX_TRACE(0, "request plan of %d files cut to the caller's %d entries", static_cast<int>(plan.size()), room);
        plan.resize(static_cast<size_t>(room));
    }
    OX_TRACE(0, "CAudioRVNConvertCtrl::NotifyRequestData OnDataRequest dwRealStartTime1 %d,dwRealEndTime1 %d,\t\t\t\t",
             static_cast<int>(realStart), static_cast<int>(realEnd));
    realStartTime = realStart;
    realEndTime = realEnd;
    count = static_cast<int>(plan.size());
    for (size_t i = 0; i < plan.size(); ++i)
        reqInfoOut[i] = plan[i];
    return true;
}

void CAudioRVNConvertCtrl::OnDataIndication(DWORD sessionType, DWORD timestamp, char* data, int length)
{
    if (sessionType == RVN_SESSION_VOIP) {
        m_dataBufferVoIP.InsertByTime(data, length, RVN_SESSION_VOIP, timestamp);
    } else if (sessionType == RVN_SESSION_TEL) {
        DWORD frameSize = 0, frequence = 0, codec = 0;
        if (!m_pIndexMng || !m_pIndexMng->GetWAVInfo(frameSize, frequence, codec)) {
            OX_TRACE(0, "Get WAV message ERROR in Build RTP");
            return;
        }
        if (frameSize == 0 || data == nullptr || length <= 0)
            return;
        DWORD frames = static_cast<DWORD>(length) / frameSize;
        for (DWORD i = 0; i < frames; ++i)
            m_dataBufferTele.Append(data + i * frameSize, static_cast<int>(frameSize), RVN_SESSION_TEL,
                                    timestamp + i * frequence);
    }
}

void CAudioRVNConvertCtrl::OnDataFinished(DWORD startTime, DWORD endTime, std::vector<_time_span_t>& pausetimevector,
                                          bool isVoip)
{
    (void)ConvertFunc(startTime, endTime, pausetimevector, isVoip);
}

void CAudioRVNConvertCtrl::TakePauses(const std::vector<_time_span_t>& pausetimevector, bool isVoip)
{
    m_pauses.clear();
    if (!isVoip)
        return;
    std::vector<_time_span_t> sorted(pausetimevector);
    std::sort(sorted.begin(), sorted.end(), [](const _time_span_t& a, const _time_span_t& b) { return a.t1 < b.t1; });
    for (const _time_span_t& p : sorted) {
        if (p.t2 <= p.t1)
            continue;
        if (!m_pauses.empty() && p.t1 <= m_pauses.back().t2)
            m_pauses.back().t2 = std::max(m_pauses.back().t2, p.t2);
        else
            m_pauses.push_back(p);
    }
}

DWORD CAudioRVNConvertCtrl::OutputTime(DWORD time) const
{
    if (time <= m_dwOrigin)
        return 0;
    DWORD paused = 0;
    for (const _time_span_t& p : m_pauses) {
        const DWORD from = std::max(p.t1, m_dwOrigin);
        const DWORD to = std::min(p.t2, time);
        if (to > from)
            paused += to - from;
    }
    return time - m_dwOrigin - paused;
}

void CAudioRVNConvertCtrl::PullUntil(DWORD outputMs)
{
    while (m_pGIPSChannel && m_dwPulledMs + kPullMs <= outputMs) {
        const int room = CONVERT_BUFFER_SIZE - m_convertBufferWritePtr + m_convertBufferReadPtr;
        int got = 0;
        if (room > kPullBlockBytes) {
            if (m_pGIPSChannel->GetPlayBackRawData(
                    reinterpret_cast<unsigned char*>(m_convertBuffer.data() + m_convertBufferWritePtr), room, got) &&
                got > 0 && got <= room)
                m_convertBufferWritePtr += got;
        } else {
            // Ten seconds collected without being taken: the block is read
            // (the engine's clock moves on) and dropped.
            unsigned char scratch[2048] = {};
            m_pGIPSChannel->GetPlayBackRawData(scratch, sizeof scratch, got);
        }
        m_dwPulledMs += kPullMs;
    }
}

BOOL CAudioRVNConvertCtrl::ConvertFunc(DWORD beginTime, DWORD endTime, std::vector<_time_span_t>& pausetimevector,
                                       bool isVoip)
{
    if (m_BufferTimestamp == 0xFFFFFFFF) {
        m_BufferTimestamp = m_ConvertTimestamp = beginTime;
        m_dwOrigin = beginTime;
    }
    TakePauses(pausetimevector, isVoip);
    if (m_convertBufferWritePtr == m_convertBufferReadPtr)
        m_bConvertBufferInitilized = ClearConvertBuffer();
    if (!m_bConvertBufferInitilized)
        return 0;
    while (m_BufferTimestamp < endTime) {
        PlayDataFromBuffer(m_dataBufferTele, m_BufferTimestamp, pausetimevector, isVoip);
        PlayDataFromBuffer(m_dataBufferVoIP, m_BufferTimestamp, pausetimevector, isVoip);
        if (isVoip) {
            bool paused = false;
            for (const _time_span_t& pause : pausetimevector)
                if (InPause(pause, m_BufferTimestamp)) {
                    paused = true;
                    break;
                }
            if (paused) {
                m_BufferTimestamp += kStepMs;
                std::printf("this is jump the pause from outside\n");
                continue;
            }
        }
        // The read-back trails the play position by the lag, on the output's
        // time line: every packet played has reached the engine before the
        // output reaches its time.
        const DWORD played = OutputTime(m_BufferTimestamp) + kStepMs;
        if (played >= kReadBackLagMs) {
            PullUntil(played - kReadBackLagMs);
            m_ConvertTimestamp = m_BufferTimestamp + kStepMs - kReadBackLagMs;
        }
        m_BufferTimestamp += kStepMs;
    }
    return 1;
}

void CAudioRVNConvertCtrl::OnDataEnd(DWORD endTime, std::vector<_time_span_t>& pausetimevector, bool isVoip)
{
    if (m_BufferTimestamp == 0xFFFFFFFF)
        return;
    // What is queued up to the end is played, then the output is read back
    // to the end itself: no read-back lag is left unread.
    ConvertFunc(m_BufferTimestamp, endTime, pausetimevector, isVoip);
    // The steps stop short of the end by up to a step: its last blocks too.
    PlayDataFromBuffer(m_dataBufferTele, endTime, pausetimevector, isVoip);
    PlayDataFromBuffer(m_dataBufferVoIP, endTime, pausetimevector, isVoip);
    const DWORD end = OutputTime(endTime);
    // Beyond the path's delay the resamplers hold a few samples back: a
    // little more is read than the end needs, and the output is cut there.
    PullUntil(end + kPathDelayMs + 2 * kPullMs);
    m_ConvertTimestamp = endTime;
    m_llOutputEnd = static_cast<int64_t>(end) * kOutputBytesPerMs;
}

void CAudioRVNConvertCtrl::PlayDataFromBuffer(CAudioRVNDataTable& dataBuffer, DWORD currentTimestamp,
                                              std::vector<_time_span_t>& pausetimevector, bool isVoip)
{
    DataInfo* block = dataBuffer.First();
    while (block) {
        bool due = block->timeStamp <= currentTimestamp;
        if (isVoip) {
            for (size_t i = 0; i < pausetimevector.size(); ++i) {
                const _time_span_t& pause = pausetimevector[i];
                while (block && InPause(pause, block->timeStamp)) {
                    std::printf("vector's size is %d\n", static_cast<int>(pausetimevector.size()));
                    std::printf("i=%d start=%d,end=%d\n", static_cast<int>(i), static_cast<int>(pause.t1),
                                static_cast<int>(pause.t2));
                    std::printf("this is the jump pause time %d remove form buffer\n",
                                static_cast<int>(block->timeStamp));
                    dataBuffer.RemoveFirst();
                    block = dataBuffer.First();
                    if (!block)
                        std::printf("ALL THIS BUFF IS PAUSE TIME SO REMOVE IT\n");
                }
            }
            if (!block) {
                std::printf("ALL THIS BUFF IS PAUSE TIME SO REMOVE IT\n");
                return;
            }
        }
        if (!due)
            return;
        const BYTE* bytes = reinterpret_cast<const BYTE*>(block->data);
        m_dwArrival = OutputTime(block->timeStamp);
        m_dwBlockTime = block->timeStamp;
        if (block->type == RVN_SESSION_VOIP) {
            OnReceivedVoice(static_cast<DWORD>(block->dataLen), bytes);
        } else if (block->type == RVN_SESSION_TEL) {
            CRTPPacket* packet = BuildRTPPacket(static_cast<DWORD>(block->dataLen), bytes);
            if (packet) {
                PlayVoice(TEL_CHANNEL_SLOT, packet->get_buffer(), static_cast<DWORD>(packet->get_packet_size()));
                delete packet;
            }
        }
        dataBuffer.RemoveFirst();
        block = dataBuffer.First();
    }
}

bool CAudioRVNConvertCtrl::GetRawDataBuffer(char*& data, int& len)
{
    len = 0;
    int n = m_convertBufferWritePtr - m_convertBufferReadPtr;
    if (n <= 0)
        return true;
    if (!m_bConvertBufferInitilized)
        return false;
    data = m_resultBuffer.data() + m_convertBufferReadPtr;
    std::memset(m_resultBuffer.data(), 0, m_resultBuffer.size());
    // The resampler filters across calls: what it writes now lags what it was
    // given by its filter's half length, and only what it wrote goes out (a
    // third of the input would put a few samples of silence at the first
    // call's end and shift everything after them).
    const int written = m_resample.resample(reinterpret_cast<short*>(m_convertBuffer.data() + m_convertBufferReadPtr),
                                            n / 2, reinterpret_cast<short*>(data), n / 6);
    len = std::max(0, written) * 2;
    m_convertBufferWritePtr = m_convertBufferReadPtr = 0;
    const int64_t drop = std::min<int64_t>(len, m_llPathDelayLeft);
    data += drop;
    len -= static_cast<int>(drop);
    m_llPathDelayLeft -= drop;
    // The last pull reads whole 10 ms; the output ends where the recording
    // does.
    if (m_llOutputEnd >= 0 && m_llHandedOut + len > m_llOutputEnd)
        len = static_cast<int>(std::max<int64_t>(0, m_llOutputEnd - m_llHandedOut));
    m_llHandedOut += len;
    return true;
}

void CAudioRVNConvertCtrl::ClearSlot(int slot, DWORD nowMs)
{
    ChannelInfo& info = m_channelInfo[static_cast<size_t>(slot)];
    info.dwLastTimeStamp = GetTickCount_n();
    info.wLastSeq = 0;
    info.wLastPackLen = 0;
    info.dwLastPlayTimeStamp = 0;
    m_slotLastHeard[static_cast<size_t>(slot)] = nowMs;
}

int CAudioRVNConvertCtrl::AssignSlot(DWORD dwUserId, int skip, DWORD nowMs, bool mayGrow)
{
    int chosen = -1;
    for (size_t i = 0; i < m_channelInfo.size() && chosen < 0; ++i)
        if (IsSenderSlot(i) && static_cast<int>(i) != skip && !m_channelInfo[i].bIsUsed)
            chosen = static_cast<int>(i);
    if (chosen < 0) {
        for (size_t i = 0; i < m_channelInfo.size(); ++i)
            if (IsSenderSlot(i) && static_cast<int>(i) != skip &&
                (chosen < 0 || m_channelInfo[i].dwLastTimeStamp < m_channelInfo[static_cast<size_t>(chosen)].dwLastTimeStamp))
                chosen = static_cast<int>(i);
        // The least recently used sender may still be talking (all of them
        // are when more talk at once than there are slots): then the new one
        // gets a slot of its own, as long as the engine channel makes one.
        const DWORD heard = chosen < 0 ? 0 : m_slotLastHeard[static_cast<size_t>(chosen)];
        const bool talking = chosen >= 0 && nowMs - heard < VOIP_SENDER_IDLE_MS;
        if (mayGrow && (chosen < 0 || talking)) {
            const int added = static_cast<int>(m_channelInfo.size()) - 1 < VOIP_MAX_SENDERS && m_pGIPSChannel
                                  ? m_pGIPSChannel->AddSlot()
                                  : -1;
            if (added >= 0) {
                m_channelInfo.resize(static_cast<size_t>(added) + 1, ChannelInfo{});
                m_slotLastHeard.resize(static_cast<size_t>(added) + 1, 0);
                chosen = added;
            } else if (chosen >= 0) {
                const DWORD victim = RealSender(m_channelInfo[static_cast<size_t>(chosen)].dwUserID);
                OX_TRACE(0, "more VoIP senders talk at once than %d: sender %u takes the slot of sender %u",
                         VOIP_MAX_SENDERS, RealSender(dwUserId), victim);
                // Its audio is missing from the first time its slot went,
                // however often it took one back since, unless it kept one
                // long enough to be heard whole in between: senders beyond
                // the limit take each other's slots packet by packet.
                const auto known = m_lostSenders.find(victim);
                const bool heardSince = known != m_lostSenders.end() && known->second.back &&
                                        nowMs - known->second.backAt >= VOIP_SENDER_IDLE_MS;
                LostState& state = m_lostSenders[victim];
                if (known == m_lostSenders.end() || heardSince)
                    state.lost.dwTime = m_dwBlockTime;
                state.lost.dwLostUserID = victim;
                state.lost.dwUserID = RealSender(dwUserId);
                state.back = false;
            }
        }
    }
    if (chosen < 0)
        return -1;
    const auto lost = m_lostSenders.find(RealSender(dwUserId));
    if (lost != m_lostSenders.end() && !lost->second.back) {
        lost->second.back = true;
        lost->second.backAt = nowMs;
    }
    m_channelInfo[static_cast<size_t>(chosen)].bIsUsed = 1;
    m_channelInfo[static_cast<size_t>(chosen)].dwUserID = dwUserId;
    ClearSlot(chosen, nowMs);
    return chosen;
}

int CAudioRVNConvertCtrl::GetChannelId(DWORD dwUserId)
{
    return GetChannelId(dwUserId, m_dwArrival);
}

int CAudioRVNConvertCtrl::GetChannelId(DWORD dwUserId, DWORD nowMs)
{
    for (size_t i = 0; i < m_channelInfo.size(); ++i)
        if (IsSenderSlot(i) && m_channelInfo[i].dwUserID == dwUserId) {
            m_channelInfo[i].dwLastTimeStamp = GetTickCount_n();
            m_slotLastHeard[i] = nowMs;
            return static_cast<int>(i);
        }
    return AssignSlot(dwUserId, -1, nowMs, true);
}

int CAudioRVNConvertCtrl::GetLostSenders(tagLostSender* lost, int room)
{
    // Only the senders whose audio stops where their slot was taken, in the
    // order that happened.
    std::vector<tagLostSender> left;
    for (const auto& entry : m_lostSenders) {
        if (!entry.second.back)
            left.push_back(entry.second.lost);
    }
    std::stable_sort(left.begin(), left.end(),
                     [](const tagLostSender& a, const tagLostSender& b) { return a.dwTime < b.dwTime; });
    for (size_t i = 0; lost && i < left.size() && static_cast<int>(i) < room; ++i)
        lost[i] = left[i];
    return static_cast<int>(left.size());
}

DWORD CAudioRVNConvertCtrl::RealSender(DWORD slotSender) const
{
    return slotSender == VOIP_PLAIN_RTP_SENDER && m_bPlainRtpSeen ? m_dwPlainRtpSsrc : slotSender;
}

int CAudioRVNConvertCtrl::RenewChannelId(DWORD dwUserId)
{
    int last = -1;
    for (size_t i = 0; i < m_channelInfo.size(); ++i)
        if (IsSenderSlot(i) && m_channelInfo[i].dwUserID == dwUserId) {
            m_channelInfo[i].dwUserID = 0;
            m_channelInfo[i].dwLastTimeStamp = 0;
            m_channelInfo[i].wLastSeq = 0;
            m_channelInfo[i].wLastPackLen = 0;
            m_channelInfo[i].dwLastPlayTimeStamp = 0;
            last = static_cast<int>(i);
        }
    return AssignSlot(dwUserId, last, m_dwArrival, false);
}

void CAudioRVNConvertCtrl::PlayVoice(int iChannelID, BYTE* voipData, DWORD length)
{
    // The engine's clock counts the output read back: a block arrives at its
    // place on the output's time line.
    if (m_pGIPSChannel)
        m_pGIPSChannel->OnRecvDataAt(voipData, length, static_cast<BYTE>(iChannelID), m_dwArrival);
}

DWORD CAudioRVNConvertCtrl::PlainRtpSender(DWORD ssrc)
{
    if (!m_bPlainRtpSeen) {
        m_bPlainRtpSeen = true;
        m_dwPlainRtpSsrc = ssrc;
    }
    return ssrc == m_dwPlainRtpSsrc ? VOIP_PLAIN_RTP_SENDER : ssrc;
}

void CAudioRVNConvertCtrl::OnReceivedVoice(DWORD dwDataLen, const BYTE* pData)
{
    if (pData == nullptr || dwDataLen == 0)
        return;
    BYTE first[VOIP_PLAIN_RTP_MAX] = {};
    BYTE second[VOIP_PACKET_BUFFER] = {};
    int firstLen = 0, secondLen = 0;
    DWORD sender = 0, timestamp = 0;
    WORD sequence = 0;
    BYTE payloadType = 0;
    // The record's length as the 16-bit forms see it; longer records are
    // refused by their own length checks rather than cut.
    const WORD shortLen = dwDataLen > 0xFFFF ? 0 : static_cast<WORD>(dwDataLen);
    bool ok = false;
    switch (pData[0] >> 4) {
    case 0x0:
        ok = CVoipUnpack::UnPack2VoipData(pData, dwDataLen, first, firstLen, second, secondLen, sender, sequence) == 1;
        break;
    case 0xA:
        ok = CVoipUnpack::UnPack2VoipData_Ex(pData, shortLen, first, firstLen, second, secondLen, sender, timestamp,
                                             sequence, payloadType);
        break;
    case 0x8:
        ok = CVoipUnpack::UnPackVoipData_RTP(pData, shortLen, first, firstLen, second, secondLen, sender, timestamp,
                                             sequence, payloadType);
        // Senders of this form talking at once each keep a slot of their own.
        sender = PlainRtpSender(sender);
        break;
    case 0xB:
        ok = CVoipUnpack::UnPack2VoipData_Ex(pData, shortLen, first, firstLen, second, secondLen, sender, timestamp,
                                             sequence, payloadType);
        sender = VOIP_FIXED_SENDER;
        break;
    case 0xC: {
        tagVoIPPacket_V1 packet{};
        int srcLen = dwDataLen > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(dwDataLen);
        if (!CVoipUnpack::UnPackVoipData_V1(pData, srcLen, packet))
            return;
        int slot = GetChannelId(packet.SSRC);
        if (slot < 0)
            return;
        DWORD last = m_channelInfo[slot].dwLastPlayTimeStamp;
        DWORD now = packet.Timestamp;
        m_channelInfo[slot].dwLastPlayTimeStamp = now;
        // A jump of more than 1000 either way, as plain unsigned times (a
        // wrap is a jump), is named for a restart.
        // Playing on the output's time line, the engine starts a new talk
        // spurt at its own time; restarting the slot would drop what it still
        // holds of the sender's last packets, which the read-back has not
        // reached yet.
        if ((last != 0 && now > last && now - last > 1000) || (now < last && last - now > 1000))
            OX_TRACE(20, "lastplayback timestamp %d current timestamp %d, need to restart channel",
                     static_cast<int>(last), static_cast<int>(now));
        for (int i = 0; i < packet.ValidFrameNumber && i < 4; ++i) {
            if (packet.FrameSize[i] != 0)
                PlayVoice(slot, reinterpret_cast<BYTE*>(packet.FrameData[i]), packet.FrameSize[i]);
            packet.FrameSize[i] = 0;
        }
        return;
    }
    default:
        OX_TRACE(0, "get version error voice data package");
        return;
    }
    if (!ok)
        return;
    int slot = GetChannelId(sender);
    if (slot < 0)
        return;
    ChannelInfo& info = m_channelInfo[static_cast<size_t>(slot)];
    // A jump of the numbering starts a new spurt on the engine's time line
    // by itself; the slot is not restarted (that would drop what it holds).
    info.wLastSeq = sequence;
    info.wLastPackLen = static_cast<WORD>(secondLen);
    PlayVoice(slot, first, static_cast<DWORD>(firstLen));
    PlayVoice(slot, second, static_cast<DWORD>(secondLen));
}

CRTPPacket* CAudioRVNConvertCtrl::BuildRTPPacket(DWORD dwLen, const BYTE* pData)
{
    DWORD frameSize = 0, frequence = 0, codec = 0;
    if (!m_pIndexMng || !m_pIndexMng->GetWAVInfo(frameSize, frequence, codec)) {
        OX_TRACE(0, "Get WAV message ERROR in Build RTP");
        return nullptr;
    }
    if (pData == nullptr || dwLen == 0 || dwLen > 0x7FFFFFFF - kRtpHeader) {
        OX_TRACE(0, "Failed to call memcpy_s for pRTP->get_payload_ptr()!");
        return nullptr;
    }
    CRTPPacket* packet = nullptr;
    try {
        packet = new CRTPPacket(static_cast<_int32_t>(dwLen) + kRtpHeader);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    packet->set_version(2);
    packet->set_payload_type(codec == 7 ? 0 : codec == 20 ? 4 : 8);
    packet->set_sequence_number(m_wRTPSequence);
    m_wRTPSequence = static_cast<WORD>(m_wRTPSequence + 1);
    packet->set_timestamp(m_dwRTPTimeStamp);
    m_dwRTPTimeStamp += frameSize;
    packet->set_sync_source(m_dwRTPSSRC);
    if (!packet->set_payload_size(static_cast<_int32_t>(dwLen))) {
        OX_TRACE(0, "Failed to call memcpy_s for pRTP->get_payload_ptr()!");
        delete packet;
        return nullptr;
    }
    std::memcpy(packet->get_payload_ptr(), pData, dwLen);
    return packet;
}

// The entry points live with the driver, so that programs using only the
// mixer and trace helpers of this library do not carry the audio engine.
int MMCreateAudioConvert(IRVNAudioConvert*& pCtrl)
{
    if (pCtrl != nullptr)
        return 0;
    // The converter's buffers are allocated by its constructor: without the
    // memory for them the caller gets no converter, not an exception.
    try {
        pCtrl = new CAudioRVNConvertCtrl();
    } catch (const std::bad_alloc&) {
        pCtrl = nullptr;
        return 0;
    }
    return 1;
}

int MMDestroyAudioConvert(IRVNAudioConvert* pCtrl)
{
    delete pCtrl;
    return 1;
}

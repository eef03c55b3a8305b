// The engine's records as the audio module takes them, its data requests
// built from the recording's audio index, and recorded voice and telephone
// blocks turned into RTP packets on the playback channels.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "common/BigEndian.h"
#include "player/audio/AudioCtrl.h"
#include "player/audio/VoiceTime.h"
#include "player/engine/rvn_pse_pdu.h"

namespace {

// Decodes one engine record of the given class; null (traced) when it
// cannot be had.
template <class PDU>
std::unique_ptr<PDU> DecodePDU(const uint8_t* pData, uint32_t nLen, const char* pchName)
{
    // The nothrow form gives null when memory runs out, so the caller gets the same null as for a
    // record that cannot be read and skips its case.
    std::unique_ptr<PDU> pdu(new (std::nothrow) PDU());
    if (!pdu) {
        OX_TRACE(0, "CAudioCtrl::OnDataIndication ===> %s, errno = %d", pchName, errno);
        return nullptr;
    }
    TRVMemoryInputStream in(pData, nLen);
    TRVDataStream ds(in);
    if (!pdu->SerializeFrom(ds)) {
        OX_TRACE(0, "CAudioCtrl::OnDataIndication ===> %s, bad record of %u bytes", pchName, nLen);
        return nullptr;
    }
    return pdu;
}

}  // namespace

void CAudioCtrl::SetCurPlayTime(uint32_t dwCurrentTime)
{
    OX_TRACE(3, "CAudioCtrl:SetCurPlayTime");
    m_dwCurPlayTime = dwCurrentTime;
}

// Takes each record from the engine and returns 1 on every path, so a record that cannot be used
// is dropped without telling the engine. The command is looked at first, then the record's type,
// then the command once more for the end of the telephone set-up.
uint32_t CAudioCtrl::OnDataIndication(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                                      const uint8_t* pDataPDU)
{
    if (nCtlCmd == RVN_PSE_CTRL_CMD_BUFFER_DATA)
        return 1;
    // While a skip is under way the end of the buffered data only reports that play can go on, and
    // its record is not read. Outside a skip the same command falls through and its record is
    // handled by type like the others.
    if (nCtlCmd == RVN_PSE_CTRL_CMD_BUFFER_END_DATA && m_bSkipping) {
        if (m_pCompPSECtl)
            m_pCompPSECtl->OnPlayReady(dwSessionId);
        return 1;
    }
    // An empty record ends here, so it does not reach the INIT_END_DATA step below the switch
    // either.
    if (nLen == 0 || !pDataPDU)
        return 1;

    switch (nPduType) {
    case RVN_PSE_SEND_CC_USER_DATA: {
        OX_TRACE(0, "CAudioCtrl::OnDataIndication ===> RVN_PSE_SEND_CC_USER_DATA");
        std::unique_ptr<CPSESendUserPDU> pdu = DecodePDU<CPSESendUserPDU>(pDataPDU, nLen, "CPSESendUserPDU");
        if (!pdu)
            break;
        // The times are stored before the thread starts, since index lookups and data requests
        // fall back on them. When the record comes again, CreatePlaybackThread returns at once if
        // the thread exists, and just the times change. The first call may block for up to
        // m_dwThreadStartWait.
        m_dwStartTime = pdu->GetStartTime();
        m_dwEndTime = pdu->GetEndTime();
        m_dwTokenTime = pdu->GetTokenTime();
        OX_TRACE(0, "CAudioCtrl::OnDataIndication ===> m_dwStartTime = %d", static_cast<int>(m_dwStartTime.load()));
        OX_TRACE(0, "CAudioCtrl::OnDataIndication ===> m_dwEndTime = %d", static_cast<int>(m_dwEndTime.load()));
        OX_TRACE(0, "CAudioCtrl::OnDataIndication ===> m_dwTokenTime = %d", static_cast<int>(m_dwTokenTime.load()));
        CreatePlaybackThread();
        break;
    }
    case RVN_PSE_SEND_CC_INDEX_DATA: {
        OX_TRACE(0, "CAudioCtrl::OnDataIndication ===> RVN_PSE_SEND_CC_INDEX_DATA");
        // Cleared before decoding, so that the next request of session 20 asks the index for its
        // key again instead of keeping the one of an earlier index.
        m_bEncryptKeySet = 0;
        std::unique_ptr<CPSESendInitPDU> pdu = DecodePDU<CPSESendInitPDU>(pDataPDU, nLen, "CPSESendInitPDU");
        if (!pdu)
            break;
        // The two sessions fill the index differently: pieces for session 20 are appended as they
        // come, while those for session 5 are decoded as WAV data, which OnTelInitEnd later turns
        // into the telephone file list.
        if (dwSessionId == 20)
            OnReceivedIndex(pdu->GetDataLen(), pdu->GetData(), pdu->GetFileId());
        else if (dwSessionId == 5 && m_pIndexMng && pdu->GetData())
            m_pIndexMng->DecodeWAVFile(pdu->GetDataLen(), pdu->GetData(), static_cast<int>(pdu->GetFileId()));
        break;
    }
    case RVN_PSE_SEND_CC_RAW_DATA:
        // Kept undecoded here; SyncPlayback on the playback thread decodes it when it comes to the
        // front of the table and its time is due.
        m_dataTable.Append(const_cast<uint8_t*>(pDataPDU), static_cast<int>(nLen), dwSessionId);
        break;
    case RVN_PSE_SEND_CC_SYNC_DATA: {
        std::unique_ptr<CPSESendSyncPDU> pdu = DecodePDU<CPSESendSyncPDU>(pDataPDU, nLen, "CPSESendSyncPDU");
        if (!pdu)
            break;
        // Pairs an engine time with the local tick at which it arrived, and SyncPlayback paces
        // records by the difference. With engine time 60000 taken at tick 1000, a record of time
        // 60500 waits until tick 1500.
        SetSyncPoint(pdu->GetSyncTime(), Tick());
        OX_TRACE(0, "CAudioCtrl::OnDataIndication ===> m_dwPSESyncTimeStamp = %u, m_dwLocalSyncTimeStamp = %u",
                 m_dwPSESyncTimeStamp.load(), m_dwLocalSyncTimeStamp.load());
        if (m_bSkipping) {
            if (m_pCompPSECtl)
                m_pCompPSECtl->OnPlayReady(dwSessionId);
            else
                OX_TRACE(0, "CAudioCtrl::OnDataIndication ===> m_pCompPSECtl = NULL");
        }
        break;
    }
    case RVN_PSE_SEND_CC_SESSION_INFO_DATA: {
        std::unique_ptr<CPSESendSAInfoPDU> pdu = DecodePDU<CPSESendSAInfoPDU>(pDataPDU, nLen, "CPSESendSAInfoPDU");
        if (!pdu || !pdu->GetSessionInfo())
            break;
        ReplaceTelSessions(pdu->GetInfoSize(), pdu->GetSessionInfo(), true);
        break;
    }
    default:
        break;
    }

    // Stands after the switch because the record that carries this command may itself hold
    // telephone index or session data, which has to be stored before the file list is built from
    // it.
    if (dwSessionId == 5 && nCtlCmd == RVN_PSE_CTRL_CMD_INIT_END_DATA) {
        OX_TRACE(0, "CAudioCtrl::OnDataIndication ===> RVN_PSE_CTRL_CMD_INIT_END_DATA");
        OnTelInitEnd();
    }
    return 1;
}

// Builds the list of telephone files from the index and the session table, then gives the same
// list to the engine's controller and to the play sink. With no index or no files neither of them
// is called.
void CAudioCtrl::OnTelInitEnd()
{
    if (!m_pIndexMng)
        return;
    // The count goes through a local and is written back, so that an adjustment made during the
    // call is kept. The end time must already be known, as it is passed along.
    int sessions = m_nTelSessionInfoCount;
    m_pIndexMng->CreateTelFileInfo(sessions, m_pTelSessionInfo.get(), static_cast<int>(m_dwEndTime.load()));
    m_nTelSessionInfoCount = sessions;
    int count = 0;
    const TelSessionFileInfo* files = m_pIndexMng->GetTelSession(count);
    if (!files || count <= 0)
        return;
    // The array is freed when this method returns, so the pointers handed out below are good only
    // during those calls.
    std::unique_ptr<TelephoneFileInfo[]> info(new (std::nothrow) TelephoneFileInfo[count]);
    if (!info) {
        OX_TRACE(0, "CAudioCtrl::OnDataIndication ===> pTelInfoTmp, errno = %d", errno);
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Values for a file whose format cannot be had: 160 bytes in 20 ms, which is 8000 bytes a
        // second.
        DWORD frameBytes = 160, frameMs = 20, formatTag = 7;
        if (!m_pIndexMng->GetWAVInfo(files[i], frameBytes, frameMs, formatTag)) {
            OX_TRACE(0, "Get WAV message ERROR");
            // Set again because the failed call was given these variables and may have changed
            // them.
            frameBytes = 160;
            frameMs = 20;
        } else {
            // The frame's bytes from the whole frame time, rounded once (the
            // index's own figure rounds a millisecond's bytes first).
            const WaveChunkFormat& fmt = files[i].WaveChunkFormat;
            // Dividing by 8000 covers both 1000 ms to the second and 8 bits to the byte. Mono
            // 16-bit sound at 11025 Hz gives 20 * 11025 * 16 / 8000 = 441 bytes for 20 ms, where
            // rounding each millisecond to 22 bytes first would give 440. The cast comes first so
            // that the whole product is computed in 64 bits.
            frameBytes = static_cast<DWORD>(static_cast<uint64_t>(frameMs) * fmt.wChannels * fmt.dwSamplesPerSec *
                                            fmt.wBitsPerSample / 8000);
        }
        info[i] = TelephoneFileInfo{files[i].dwStartTime, files[i].dwEndTime, files[i].dwWaveLen, files[i].dwFileID,
                                    static_cast<uint16_t>(frameMs), static_cast<uint16_t>(frameBytes)};
    }
    if (m_pCompPSECtl)
        m_pCompPSECtl->SetTeleParam(static_cast<uint32_t>(count), info.get());
    if (m_pPlayCompSink) {
        // The data length counts 20 bytes for each entry, so this number has to change together
        // with the layout of TelephoneFileInfo.
        const tagCCNotifyInfo notice{RVN_CC_PFW_NOTIFYINFO_VERSION, RVN_CC_NOTIFY_INFO_SIZE, RVN_CC_PFW_TELSESSION_INFO,
                                     static_cast<uint32_t>(count), static_cast<uint32_t>(count) * 20,
                                     reinterpret_cast<uint8_t*>(info.get())};
        m_pPlayCompSink->NotifyInfo(1, &notice);
    }
}

void CAudioCtrl::OnReceivedIndex(uint32_t dwLength, const uint8_t* pData, uint32_t dwFileId)
{
    if (m_pIndexMng && pData && dwLength)
        m_pIndexMng->Append(dwLength, pData, dwFileId);
}

// Used where the index has nothing for the asked range. An unknown session or a failed allocation
// returns RVN_AUD_NO_DATA without coming here.
void CAudioCtrl::SendEmptyRequest(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                                  uint32_t dwEndTime)
{
    RVNSendEmptyDataRequest(m_pCompPSECtl, dwRequestId, dwSessionId, dwStartTime, dwEndTime, m_bSkipping != 0);
}

// Turns a time range into a list of file pieces: the index gives file, offset and length for both
// ends, the files between are added, and the serialized list goes to the engine with the real
// times it covers. RVN_AUD_OK is also returned when there is no index or no controller, in which
// case nothing is sent.
uint32_t CAudioCtrl::NotifyRequestData(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                                       uint32_t dwEndTime, RVNBOOL /*bDownload*/)
{
    if (!m_pIndexMng)
        return RVN_AUD_OK;
    DWORD realStart = 0, realEnd = 0;
    DWORD file0 = 0, offset0 = 0, length0 = 0, fileN = 0, offsetN = 0, lengthN = 0;
    std::vector<ReqFileInfo> entries;
    if (dwSessionId == 20) {
        // The key is looked up once for each index. The flag is set even when no key is found or
        // the data is not encrypted, so later requests do not search again until a new index
        // record clears it.
        if (!m_bEncryptKeySet) {
            Encrypt_Key* key = nullptr;
            if (m_pIndexMng->GetEncryptKey(key) && key && key->bEncryption)
                SetSessionEncryptKey(key);
            m_bEncryptKeySet = 1;
        }
        DWORD end0 = 0, startN = 0, endN = 0;
        m_pIndexMng->GetOffset(dwStartTime, offset0, length0, file0, realStart, end0);
        m_pIndexMng->GetOffset(dwEndTime, offsetN, lengthN, fileN, startN, endN);
        // No data for the start, or an end that the index places before it.
        if (file0 == 0 || fileN < file0) {
            SendEmptyRequest(dwRequestId, dwSessionId, dwStartTime, dwEndTime);
            return RVN_AUD_NO_DATA;
        }
        // The first block found may begin before the meeting does; the reported start is then
        // moved up to the meeting's start, while the file offset stays as it is.
        if (realStart < m_dwStartTime) {
            OX_TRACE(0, "warning dwRealStartTime1 %d < meeting StartTime %d", static_cast<int>(realStart),
                     static_cast<int>(m_dwStartTime.load()));
            realStart = m_dwStartTime;
        }
        // The end is taken from the block found for it, else from the start of the next file, else
        // from the end of the meeting. Zero means not known at each step.
        realEnd = endN;
        if (!realEnd)
            realEnd = m_pIndexMng->GetNextFileTime(fileN);
        if (!realEnd)
            realEnd = m_dwEndTime;
        if (file0 == fileN) {
            // In a single file the piece runs from the start block's offset to the end of the last
            // block. Offsets 1000 and 5000 with a last block of 300 bytes give 5000 + 300 - 1000 =
            // 4300. When the end block is not known the length stays 0, which leaves the piece
            // open.
            length0 = endN ? offsetN + lengthN - offset0 : 0;
            // A computed length of 0 means there is nothing to fetch. It must not go into the
            // request, where it would look the same as an open piece.
            if (endN && length0 == 0) {
                OX_TRACE(0, "Can not get audio session data %d to %d, for request fileNum = %d",
                         static_cast<int>(dwStartTime), static_cast<int>(dwEndTime), 0);
                SendEmptyRequest(dwRequestId, dwSessionId, dwStartTime, dwEndTime);
                return RVN_AUD_NO_DATA;
            }
        } else {
            // The request goes on into later files, so the first one gets no length and is open at
            // its end.
            length0 = 0;
            lengthN = endN ? offsetN + lengthN : 0;
            offsetN = 72;
        }
    } else if (dwSessionId == 5) {
        // For telephone files the index resolves both ends in one call and fills in the real
        // times, offsets and lengths itself.
        if (!m_pIndexMng->GetTelOffset(dwStartTime, dwEndTime, realStart, realEnd, file0, offset0, length0, fileN,
                                       offsetN, lengthN) ||
            fileN < file0) {
            SendEmptyRequest(dwRequestId, dwSessionId, dwStartTime, dwEndTime);
            return RVN_AUD_NO_DATA;
        }
    } else {
        return RVN_AUD_NO_DATA;
    }

    // File numbers are taken to go up in steps of 1000. From file 1000 to file 4000 this gives
    // 3000 / 1000 + 1 = 4 entries: the first, then 2000 and 3000 from the loop, then the last. The
    // unsigned subtraction relies on fileN not being below file0, which both branches above have
    // checked.
    const uint32_t count = file0 == fileN ? 1 : (fileN - file0) / 1000 + 1;
    try {
        entries.reserve(count);
        entries.push_back(ReqFileInfo{file0, offset0, length0});
        for (uint32_t i = 1; i + 1 < count; ++i) {
            const uint32_t file = file0 + 1000 * i;
            // Telephone files each have their own data offset in the index, while the files of
            // session 20 share one fixed offset.
            const uint32_t offset =
                dwSessionId == 5 ? static_cast<uint32_t>(m_pIndexMng->GetTelSessionOffset(file)) : 72;
            entries.push_back(ReqFileInfo{file, offset, 0});
        }
        if (count > 1)
            entries.push_back(ReqFileInfo{fileN, offsetN, lengthN});
    } catch (const std::bad_alloc&) {
        OX_TRACE(0, "New file INFO. array error!");
        return RVN_AUD_NO_DATA;
    }
    std::unique_ptr<CRequestPSERawPDU> request(new (std::nothrow) CRequestPSERawPDU(RVN_PSE_PDU_VERSION_01));
    if (!request) {
        OX_TRACE(0, "New request PDU error!");
        return RVN_AUD_NO_DATA;
    }
    request->SetRequestInfo(dwSessionId, count, entries.data());
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    request->SerializeTo(ds);
    // Compares with the start that was asked for, not the adjusted one: data that ends before it
    // would bring nothing to play.
    if (realEnd < dwStartTime) {
        OX_TRACE(0, "Request time is not match, set request as NULL!");
        SendEmptyRequest(dwRequestId, dwSessionId, dwStartTime, dwEndTime);
        return RVN_AUD_NO_DATA;
    }
    TRVStreamBuffer* buffer = out.GetOutputStreamBuffer();
    if (m_pCompPSECtl)
        m_pCompPSECtl->OnDataRequest(dwRequestId, dwSessionId, realStart, realEnd, RVN_CC_REQUEST_PSE_RAW_DATA,
                                     static_cast<uint32_t>(buffer->GetBufferSize()), buffer->GetBufferStart());
    return RVN_AUD_OK;
}

// Gives the channel for a speaker, or kAudioMaxChannels when none can be used, which callers test
// before touching the per-channel arrays.
uint32_t CAudioCtrl::TakeChannel(uint32_t dwUserID)
{
    // Must be asked before GetValidChannelID, which may give the speaker a channel. Asked
    // afterwards, a new speaker would look known and the voice left by the channel's previous
    // owner would be played as theirs.
    const bool known = FindChannelIDByUserID(dwUserID);
    const uint32_t channel = GetValidChannelID(dwUserID);
    // Both limits count: the first is what the voice engine could create, the second the size of
    // the channel arrays.
    if (channel >= m_dwMaxNumOfPlaybackChannels || channel >= kAudioMaxChannels)
        return kAudioMaxChannels;
    if (!known) {
        // The previous owner's audio goes.
        if (m_pGIPSChannel)
            m_pGIPSChannel->StopPlayback(static_cast<int>(channel));
        ClearAudioQueue(static_cast<int>(channel));
    }
    return channel;
}

AUDIO_DATA* CAudioCtrl::NewVoiceNode(uint32_t dwLength, const char* pchCopyTrace)
{
    AUDIO_DATA* node = TrvAudioNewNode(dwLength);
    if (!node)
        OX_TRACE(0, "%s ===> lpData, errno = %d", pchCopyTrace, errno);
    return node;
}

// Takes over the node on every path: it is freed after direct play, freed when too short, or
// handed to the queue. Callers must not use it after the call. A channel without a queue plays the
// packet at once on the calling thread, without pacing.
void CAudioCtrl::QueueOrPlay(uint32_t dwChannel, AUDIO_DATA* pNode, uint32_t dwPayloadOffset, uint32_t dwPayloadLen)
{
    const int i = static_cast<int>(dwChannel);
    CTrvAudioQueue* queue = GetAudioQueue(i);
    if (!queue) {
        if (m_pGIPSChannel) {
            m_pGIPSChannel->StartPlayback(i);
            m_pGIPSChannel->Playback(i, pNode->pData, pNode->dwLength);
        }
        TrvAudioFreeNode(pNode);
        return;
    }
    const uint8_t* rtp = pNode->pData;
    // The header fields are read at fixed places up to byte 11, so a shorter packet is dropped
    // before they are touched.
    if (pNode->dwLength < RTP_FIXED_HEADER_SIZE) {
        TrvAudioFreeNode(pNode);
        return;
    }
    pNode->dwSource = BeRead32(rtp + 8);
    // The top bit of this byte is the RTP marker and is not part of the payload type.
    pNode->byPayloadType = rtp[1] & 0x7F;
    pNode->dwTimestamp = BeRead32(rtp + 4);
    pNode->wSequence = BeRead16(rtp + 2);
    // CheckAudioQueue spends its saved voice time by this duration, so it sets the pace at which
    // the queue drains. A packet without payload gets 0, which stands for an unknown length.
    pNode->dwDurationUs = dwPayloadLen ? TrvAudioPayloadDurationUs(pNode->byPayloadType, rtp + dwPayloadOffset,
                                                                   dwPayloadLen)
                                       : 0;
    pNode->dwClockHz = TrvAudioTimestampClockHz(pNode->byPayloadType);
    pNode->pNext = nullptr;
    queue->Add(pNode);
}

void CAudioCtrl::QueueVoice(uint32_t dwChannel, uint8_t bySecond, uint32_t dwTimestamp, uint16_t wSequence,
                            uint32_t dwSource, const uint8_t* pPayload, uint32_t dwPayloadLen,
                            const char* pchCopyTrace)
{
    // The packet is written where the queue keeps it: a version-2 header of
    // the fields, then the payload.
    AUDIO_DATA* node = NewVoiceNode(RTP_FIXED_HEADER_SIZE + dwPayloadLen, pchCopyTrace);
    if (!node)
        return;
    uint8_t* p = node->pData;
    // No padding, extension or contributing sources are flagged, so the payload begins right after
    // the fixed header. The next byte, bySecond, holds both the marker bit and the payload type.
    p[0] = 0x80;
    p[1] = bySecond;
    p[2] = static_cast<uint8_t>(wSequence >> 8);
    p[3] = static_cast<uint8_t>(wSequence);
    BeWrite32(p + 4, dwTimestamp);
    BeWrite32(p + 8, dwSource);
    // The payload pointer is not used when the length is 0, so it may be null then.
    if (dwPayloadLen)
        std::memcpy(p + RTP_FIXED_HEADER_SIZE, pPayload, dwPayloadLen);
    QueueOrPlay(dwChannel, node, RTP_FIXED_HEADER_SIZE, dwPayloadLen);
}

// Keeps a complete RTP packet as it came. Its own header size is passed on because contributing
// sources or an extension can make the header longer than the fixed one, and the duration must be
// computed from the payload alone.
void CAudioCtrl::OnStoreCommVoiceData(CRTPPacket& packet)
{
    const uint32_t channel = TakeChannel(packet.get_sync_source());
    if (channel >= kAudioMaxChannels)
        return;
    const uint32_t len = static_cast<uint32_t>(packet.get_packet_size());
    AUDIO_DATA* node = NewVoiceNode(len, "CMMAudioClientCtrl::OnDataVoipPacket");
    if (!node)
        return;
    std::memcpy(node->pData, packet.get_buffer(), len);
    const int32_t payload = packet.get_payload_size();
    // The payload size is signed; a negative one becomes 0 instead of a huge unsigned length.
    QueueOrPlay(channel, node, static_cast<uint32_t>(packet.get_header_size()),
                payload > 0 ? static_cast<uint32_t>(payload) : 0);
}

void CAudioCtrl::StoreCommVoice(uint8_t bySecond, uint32_t dwTimestamp, uint16_t wSequence, uint32_t dwSource,
                                const uint8_t* pPayload, uint32_t dwPayloadLen)
{
    const uint32_t channel = TakeChannel(dwSource);
    if (channel >= kAudioMaxChannels)
        return;
    QueueVoice(channel, bySecond, dwTimestamp, wSequence, dwSource, pPayload, dwPayloadLen,
               "CMMAudioClientCtrl::OnDataVoipPacket");
}

// Telephone blocks carry no RTP fields, so they are numbered here from counters kept with the
// channel. They go to the last usable channel: of 8 channels, the one with index 7.
void CAudioCtrl::OnStoreTelVoiceData(const uint8_t* pData, uint32_t dwLength)
{
    if (!pData || dwLength == 0)
        return;
    const uint32_t channels = std::min<uint32_t>(m_dwMaxNumOfPlaybackChannels, kAudioMaxChannels);
    if (channels == 0)
        return;
    const uint32_t channel = channels - 1;
    uint32_t ts;
    uint16_t seq;
    {
        // Read and advanced under one lock, so that two blocks cannot get the same number. The
        // timestamp moves by the byte count because payload type 0 is mu-law with one byte to a
        // sample: a 160-byte block adds 160, or 20 ms at 8 kHz. The sequence wraps from 65535 to 0
        // as RTP expects.
        CTrvAudioLock lock(m_channelLock);
        ts = m_channelInfo[channel].dwRtpTimeStamp;
        seq = m_channelInfo[channel].wRtpSequence;
        m_channelInfo[channel].dwRtpTimeStamp += dwLength;
        m_channelInfo[channel].wRtpSequence = static_cast<uint16_t>(seq + 1);
    }
    QueueVoice(channel, 0, ts, seq, kAudioTelSyncSource, pData, dwLength, "CMMHybridClientCtrl::Beep");
}

void CAudioCtrl::OnReceivedCmd(uint32_t /*dwLength*/, const uint8_t* /*pData*/)
{
    // No decoder of the session's audio command PDUs is bound: channels
    // follow arriving voice.
    OX_TRACE(3, "CAudioCtrl:OnReceivedCmd enter");
}

// Splits a recorded voice block into packets by the high half of its first byte: 0xC0 holds
// several packets of one speaker, 0 holds a pair of G.723.1 frames behind one RTP header. Other
// forms are traced and dropped.
void CAudioCtrl::OnReceivedVoice(uint32_t dwLength, const uint8_t* pData)
{
    if (!pData || dwLength == 0)
        return;
    const uint8_t form = pData[0] & 0xF0;
    if (form == 0xC0) {
        if (dwLength <= 9) {
            OX_TRACE(0, "CAudioCtrl::OnReceivedVoice ===> dwDataLen = %d", static_cast<int>(dwLength));
            return;
        }
        // The low half of the first byte is the number of packets, at most 15. Source and sync
        // time follow in bytes 1 to 8, so the first packet starts at byte 9.
        const uint32_t count = pData[0] & 0x0F;
        const uint32_t source = BeRead32(pData + 1);
        const uint32_t syncTs = BeRead32(pData + 5);
        uint32_t pos = 9;
        for (uint32_t n = 0; n < count; ++n) {
            // The smallest packet is its length byte and 7 bytes of header fields, 8 in all.
            if (pos + 8 > dwLength)
                break;
            const uint32_t len = pData[pos];
            // The length counts the 7 field bytes, so a smaller value would make len - 7 wrap to a
            // huge payload. A packet that runs past the block ends the loop, and those stored
            // before it stay.
            if (len < 7 || pos + 1 + len > dwLength)
                break;
            // With a length byte of 27 the payload is 20 bytes, and the next packet starts 28
            // bytes further on, at 37 after the first.
            StoreCommVoice(pData[pos + 1], BeRead32(pData + pos + 2), BeRead16(pData + pos + 6), source,
                           pData + pos + 8, len - 7);
            pos += 1 + len;
        }
        // Reported after the packets are stored, because ReportAVSync looks up the speaker's
        // channel too and could assign it before TakeChannel has emptied it. A sync time of 0 is
        // not reported.
        if (count && syncTs)
            ReportAVSync(source, syncTs);
        return;
    }
    if (form != 0) {
        OX_TRACE(0, "CAudioCtrl:OnReceivedVoice ===> byVersion = %x", form);
        return;
    }
    if (dwLength <= 13) {
        OX_TRACE(0, "CAudioCtrl:OnReceivedVoice ===> dwDataLen = %d", static_cast<int>(dwLength));
        return;
    }
    // Bit 0x02 belongs to the first frame and bit 0x01 to the second.
    const bool voiced[2] = {(pData[0] & 0x02) != 0, (pData[0] & 0x01) != 0};
    uint32_t size[2];
    // Frames of the same kind share the bytes after the 13-byte head equally: 61 bytes give 24
    // each. Of two different kinds, the voiced one takes 24 bytes and the other 4, which needs a
    // block of 41.
    if (voiced[0] == voiced[1]) {
        size[0] = size[1] = (dwLength - 13) / 2;
    } else {
        size[0] = voiced[0] ? 24 : 4;
        size[1] = voiced[1] ? 24 : 4;
    }
    if (13 + size[0] + size[1] > dwLength) {
        OX_TRACE(0, "CAudioCtrl:OnReceivedVoice ===> frames of %u and %u bytes in %u", size[0], size[1], dwLength);
        return;
    }
    const uint8_t* header = pData + 1;
    const uint32_t source = BeRead32(header + 8);
    const uint32_t channel = TakeChannel(source);
    if (channel >= kAudioMaxChannels)
        return;
    // One sequence number has to serve two packets, so it is doubled below: 100 becomes 200 and
    // 201, and 101 goes on with 202. Cut to 16 bits the numbers still follow on, as 32767 ends at
    // 65535 and 32768 starts at 0.
    const uint16_t seq = BeRead16(header + 2);
    const uint32_t ts = BeRead32(header + 4);
    const uint8_t* frame = pData + 13;
    for (uint32_t i = 0; i < 2; ++i) {
        uint8_t ulaw[kG7231FrameSamples];
        // 0xFF is silence in mu-law. A frame that is not voiced or cannot be decoded is still
        // queued as silence, so that the channel's timestamps and pace go on without a gap.
        std::memset(ulaw, 0xFF, sizeof(ulaw));
        // A frame shorter than its type needs is not decoded.
        if (voiced[i] && size[i] > 0 && size[i] >= static_cast<uint32_t>(G7231FrameBytes(frame[0]))) {
            // Zeroed first, so a channel without a G.723.1 decoder yields silence.
            int16_t pcm[kG7231FrameSamples] = {};
            if (m_pG723Codec[channel])
                m_pG723Codec[channel]->DecodeBuf(frame, static_cast<int>(size[i]), reinterpret_cast<unsigned char*>(pcm),
                                                 static_cast<int>(sizeof(pcm)));
            for (int s = 0; s < kG7231FrameSamples; ++s)
                ulaw[s] = m_pG711Codec[channel] ? static_cast<uint8_t>(m_pG711Codec[channel]->Encode(pcm[s]))
                                                : static_cast<uint8_t>(0xFF);
        }
        // Sent as payload type 0, mu-law, with the second frame's timestamp one frame of samples
        // after the first.
        QueueVoice(channel, 0, ts + kG7231FrameSamples * i, static_cast<uint16_t>(seq * 2 + i), source, ulaw,
                   kG7231FrameSamples, "CMMAudioClientCtrl::OnDataVoipPacket");
        frame += size[i];
    }
}

// Codecs of the data PDUs.
#include "session/pdu/MmSessionDataPDU.h"

#include <cstdint>

#include "session/pdu/MmPduStream.h"
#include "toolkit/CmTrace.h"

// An assertion line for a check whose expression is known by another text.
#define MM_ASSERTE_AS(cond, text)                                                                \
    do {                                                                                         \
        if (!(cond))                                                                             \
            CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: " << text); \
    } while (0)

namespace {

// The trailing payload: its 16-bit length must equal the bytes left after it.
CmResult DecodeTrailingPayload(CCmByteStreamNetwork& is, CCmMessageBlock& aMb, WORD& wDataLen, CCmString& strData,
                               const char* lpszCheck)
{
    is >> wDataLen;
    // A failed read leaves no usable length, so the stream is checked before the value is compared
    // with anything.
    if (!is.IsGood())
        return CM_ERROR_FAILURE;
    // The two length bytes are already consumed here, so the chained length counts the payload
    // alone. A stated length of 5 passes with exactly 5 bytes left; 4 or 6 bytes left both fail,
    // so the payload has to be the last thing in the block.
    const bool bExact = wDataLen == aMb.GetChainedLength();
    // This only writes a trace line, with the check's text supplied by the calling decoder. The
    // refusal itself is the separate test below.
    MM_ASSERTE_AS(bExact, lpszCheck);
    if (!bExact)
        return CM_ERROR_FAILURE;
    // A zero length is valid and succeeds without touching strData.
    if (wDataLen != 0) {
        // The bytes go into a local string and are swapped in only after a good read, so a failed
        // read never leaves partial data in the caller's member. The decoders that call this
        // refuse to run when that member is not empty.
        CCmString str(wDataLen, '\0');
        is.Read(&str[0], wDataLen);
        if (is.IsGood())
            strData.swap(str);
    }
    return MmStreamResult(is);
}

// The trailing payload as a sender writes it; any 16-bit length can go out.
CmResult EncodeTrailingPayload(CCmByteStreamNetwork& os, const BYTE* pData, WORD wDataLen)
{
    // A null pointer is accepted only together with length 0. The test comes before the length is
    // written, but the caller's header fields are in the block by then, so a failure still leaves
    // a partly written block.
    if (wDataLen != 0 && !pData)
        return CM_ERROR_FAILURE;
    os << wDataLen;
    if (wDataLen != 0)
        os.Write(pData, wDataLen);
    return MmStreamResult(os);
}

// Decoded length against the decoded bytes, checked where a caller asks for it.
DWORD CheckedLength(DWORD dwLength, const CCmString& str, const char* lpszCheck)
{
    // A mismatch is traced but does not change the result. It occurs on an object built for
    // sending, whose string member stays empty: with a length of 12 and no decoded bytes, the
    // trace is written and 12 is returned.
    MM_ASSERTE_AS(dwLength == str.length(), lpszCheck);
    return dwLength;
}

}  // namespace

// Writes 2 + 4 + 1 = 7 bytes, which is ENCODED_LENGTH. The PDU encoders call this between writes
// of their own stream on the same block, so the fields land where the block currently stands.
// Changing the order or size here also shifts what the static peeks and patches must address.
CmResult IntelNetFeedInfo::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_wSequId << m_dwTimeStamp << m_btProcessFlag;
    return MmStreamResult(os);
}

CmResult IntelNetFeedInfo::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_wSequId >> m_dwTimeStamp >> m_btProcessFlag;
    return MmStreamResult(is);
}

// Only the pointer to the command is kept and m_strCmd stays empty, so GetCommand returns text
// only on a decoded object.
CMmApplicationCommandPDURVN2::CMmApplicationCommandPDURVN2(const CMmSID& sessionId, const CMmSID& peerId,
                                                           MM_CONFERENCE_ID dwConfID, MM_SESSION_SEND_TYPE cSendType,
                                                           DWORD dwLength, const BYTE* lpCmd, WORD wNeedRecord)
    : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_APPLICATION_COMMAND_RVN2), m_SendType(cSendType), m_SessionID(sessionId),
      m_ID(peerId), m_dwConfID(dwConfID), m_dwLength(dwLength), m_lpCmd(lpCmd), m_wNeedRecord(wNeedRecord)
{
}

CmResult CMmApplicationCommandPDURVN2::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    // The type byte is written here, but Decode begins with the send type: whoever calls Decode
    // must have consumed the type byte already. The other PDUs in this file split the work the
    // same way.
    os << m_cType << m_SendType;
    m_ID.Encode(aMb);
    os << m_dwConfID << m_wNeedRecord;
    // The string goes out with its length in front, which lets Decode find where the command ends
    // and the session id begins.
    os.WriteString(reinterpret_cast<const char*>(m_lpCmd), m_dwLength);
    // The session id is the last field: a block too short for it would
    // otherwise send a command without it.
    if (!os.IsGood() || m_SessionID.Encode(aMb) != CM_OK)
        return CM_ERROR_FAILURE;
    return CM_OK;
}

// Servers may leave out the trailing session id: its own result is not looked at.
CmResult CMmApplicationCommandPDURVN2::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_SendType;
    m_ID.Decode(aMb);
    is >> m_dwConfID >> m_wNeedRecord >> m_strCmd;
    // Taken from the decoded string, so the length check in GetCmdLength holds after every decode.
    m_dwLength = static_cast<DWORD>(m_strCmd.length());
    m_SessionID.Decode(aMb);
    return MmStreamResult(is);
}

DWORD CMmApplicationCommandPDURVN2::GetCmdLength() const
{
    return CheckedLength(m_dwLength, m_strCmd, "m_dwLength == m_strCmd.length()");
}

CMmApplicationCommandPduQ4::CMmApplicationCommandPduQ4(const CMmSID& sessionId, const CMmSID& peerId,
                                                       MM_CONFERENCE_ID dwConfID, MM_SESSION_SEND_TYPE cSendType,
                                                       DWORD dwLength, const BYTE* lpCmd, WORD wNeedRecord)
    : CMmApplicationCommandPDURVN2(sessionId, peerId, dwConfID, cSendType, dwLength, lpCmd, wNeedRecord)
{
    // The base constructor has set the type of the older command, so it is replaced in the body.
    // The inherited Encode writes m_cType, and that byte is the sole difference on the wire.
    m_cType = MM_SESSION_PDU_TYPE_APP_CMD_Q4;
}

CMmApplicationDataPDURVN2::CMmApplicationDataPDURVN2(const CMmSID& sessionId, DWORD dwDataLength,
                                                     const BYTE* lpData)
    : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_APPLICATION_DATA_RVN2), m_SessionID(sessionId),
      m_dwDataLength(dwDataLength), m_lpData(lpData)
{
}

CmResult CMmApplicationDataPDURVN2::Encode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork os(aMb);
    // The header is 1 type byte, 4 for the session id and 2 for the string length, the 7 that
    // GetLength adds to the data.
    os << m_cType;
    m_SessionID.Encode(aMb);
    os.WriteString(reinterpret_cast<const char*>(m_lpData), m_dwDataLength);
    return MmStreamResult(os);
}

CmResult CMmApplicationDataPDURVN2::Encode(CCmMessageBlock& aMb, DWORD dwDataLen, const BYTE* lpData)
{
    // The replaced tail cannot be longer than the data, nor the data longer
    // than its 16-bit length field, and bytes to copy need a source.
    const DWORD dwHead = m_dwDataLength - dwDataLen;
    // The subtraction above wraps when the tail is longer than the data, but the first test
    // refuses that case before dwHead is looked at.
    if (dwDataLen > m_dwDataLength || m_dwDataLength >= STRING_LEN_MAX || (dwHead != 0 && !m_lpData) ||
        (dwDataLen != 0 && !lpData)) {
        CM_ERROR_TRACE_THIS("CMmApplicationDataPDURVN2::Encode, bad lengths, data=" << m_dwDataLength
                                                                                    << " tail=" << dwDataLen);
        return CM_ERROR_FAILURE;
    }
    CCmByteStreamNetwork os(aMb);
    os << m_cType;
    m_SessionID.Encode(aMb);
    // The length covers both parts and is written by hand because the bytes come from two buffers.
    // With 100 stored bytes and a tail of 12, the field says 100, then 88 bytes come from m_lpData
    // and 12 from lpData. The result has the same form as the other Encode, so one Decode reads
    // both.
    os << static_cast<WORD>(m_dwDataLength);
    if (dwHead != 0)
        os.Write(m_lpData, dwHead);
    if (dwDataLen != 0)
        os.Write(lpData, dwDataLen);
    return MmStreamResult(os);
}

CmResult CMmApplicationDataPDURVN2::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    // The id is read through the block, between two reads of the stream, so it must stay exactly
    // at this point in the sequence.
    m_SessionID.Decode(aMb);
    is >> m_strData;
    m_dwDataLength = static_cast<DWORD>(m_strData.length());
    return MmStreamResult(is);
}

DWORD CMmApplicationDataPDURVN2::GetDataLength() const
{
    return CheckedLength(m_dwDataLength, m_strData, "m_dwDataLength == m_strData.length()");
}

CmResult CMmAppDataPduQ4::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_cSendType >> m_dwRR;
    m_ID.Decode(aMb);
    is >> m_cFlowType >> m_cPriority >> m_wIndex >> m_wNeedRecord >> m_wSeqID >> m_dwTimeStamp;
    // The session id sits late in this PDU, after the time stamp and directly before the data,
    // while m_ID comes near the front. Swapping the two reads would shift every field between
    // them.
    m_SessionID.Decode(aMb);
    is >> m_strData;
    m_dwLength = static_cast<DWORD>(m_strData.length());
    return MmStreamResult(is);
}

DWORD CMmAppDataPduQ4::GetDataLength() const
{
    return CheckedLength(m_dwLength, m_strData, "m_dwLength == m_strData.length()");
}

// A null lpData forces the length to 0 whatever wLength says, so GetDataLength and GetData agree.
// Otherwise the bytes are copied into m_strData, which stays usable after the caller's buffer is
// gone; m_lpData does not.
CMmApplicationRTCPDataPDU::CMmApplicationRTCPDataPDU(const CMmSID& sessionId, const CMmSID& sourceId,
                                                     MM_CONFERENCE_ID dwConfID, MM_SESSION_TRAFFIC_TYPE cTrafficType,
                                                     WORD wLength, const BYTE* lpData)
    : m_SessionID(sessionId), m_SourceID(sourceId), m_dwConfID(dwConfID), m_cTrafficType(cTrafficType),
      m_wLength(lpData ? wLength : 0), m_lpData(lpData),
      m_strData(lpData ? CCmString(reinterpret_cast<const char*>(lpData), wLength) : CCmString())
{
}

CMmVOIPDataCombinedPDUQ4::CMmVOIPDataCombinedPDUQ4(const CMmSID& channelId, WORD wNeedRecord, BOOL bSetFlag,
                                                   WORD wEnergy)
    : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_VOIP_DATA_COMBINED_Q4), m_ChannelID(channelId), m_bSetFlag(bSetFlag),
      m_bFirstAddPacket(TRUE), m_wNeedRecord(wNeedRecord), m_wEnergy(wEnergy)
{
}

CmResult CMmVOIPDataCombinedPDUQ4::AddPacket(const BYTE* lpPacket, DWORD dwLength, BYTE* pcPacketAdded)
{
    // With 126 packets held one more is accepted, making 127; the next is refused, because a count
    // of 128 would be the flag bit itself. A null packet is accepted only with length 0, which
    // adds an empty packet.
    if (m_cNumOfPacket >= MAX_PACKETS || (!lpPacket && dwLength != 0)) {
        CM_ERROR_TRACE_THIS("CMmVOIPDataCombinedPDUQ4, AddPacket, refused, packet_num=" << m_cNumOfPacket
                                                                                       << " len=" << dwLength);
        return CM_ERROR_FAILURE;
    }
    // The length is converted to wire order in a copy, and its four bytes are appended ahead of
    // the packet. A 3-byte packet therefore grows the buffer by 7, and GetLength goes from 19 to
    // 26 for the first one. Encode later writes this buffer unchanged.
    uint32_t dwWireLen = dwLength;
    CCmHostNetworkConvertorNormal::Swap(dwWireLen);
    m_strBuffer.append(reinterpret_cast<const char*>(&dwWireLen), sizeof(dwWireLen));
    if (dwLength != 0)
        m_strBuffer.append(reinterpret_cast<const char*>(lpPacket), dwLength);
    ++m_cNumOfPacket;
    if (pcPacketAdded)
        *pcPacketAdded = m_cNumOfPacket;
    return CM_OK;
}

// Walks the buffer with m_dwIndex, which persists between calls. After a decode it starts at 4:
// with packets of 3 and 2 bytes it moves to 8 and 11 for the first, then to 15 and 17 for the
// second, where the 17-byte buffer ends.
CmResult CMmVOIPDataCombinedPDUQ4::GetPacket(CCmString& strPacket, BYTE* pcPacketLeft)
{
    if (m_cNumOfPacket == 0) {
        CM_ERROR_TRACE_THIS("CMmVOIPDataCombinedPDUQ4, GetPacket, packet_num=0"
                            << ", index=" << m_dwIndex);
        return CM_ERROR_FAILURE;
    }
    m_dwSmallPacketLength = 0;
    // Sums in 64 bits: a length near 2^32 must not wrap past the check.
    const uint64_t qwSize = m_strBuffer.length();
    // Four bytes must remain for the length field before it is read; reaching the exact end of the
    // buffer also stops here.
    if (static_cast<uint64_t>(m_dwIndex) + 4 > qwSize) {
        CM_ERROR_TRACE_THIS("CMmVOIPDataCombinedPDUQ4, GetPacket, m_dwIndex = " << m_dwIndex << ", packet_num = "
                                                                               << m_cNumOfPacket);
        return CM_ERROR_FAILURE;
    }
    uint32_t dwLen;
    CCmHostNetworkConvertorNormal::Swap4(m_strBuffer.data() + m_dwIndex, &dwLen);
    m_dwIndex += 4;
    // The index now points behind the length field. With a 20-byte buffer, index 8 and a length of
    // 0xFFFFFFFF, the 64-bit sum is 4294967303 and fails, while a 32-bit sum would wrap to 7 and
    // pass.
    if (static_cast<uint64_t>(m_dwIndex) + dwLen > qwSize) {
        CM_ERROR_TRACE_THIS("CMmVOIPDataCombinedPDUQ4, GetPacket, m_dwIndex = "
                            << m_dwIndex << ", packet len = " << dwLen << ", packet num = " << m_cNumOfPacket);
        return CM_ERROR_FAILURE;
    }
    // The packet is copied out, so it does not depend on m_strBuffer afterwards. A length of 0
    // gives an empty string and still counts as a packet.
    strPacket.assign(m_strBuffer.data() + m_dwIndex, dwLen);
    --m_cNumOfPacket;
    if (pcPacketLeft)
        *pcPacketLeft = m_cNumOfPacket;
    m_dwIndex += dwLen;
    return CM_OK;
}

CmResult CMmVOIPDataCombinedPDUQ4::Encode(CCmMessageBlock& aMb)
{
    // Three packets become 0x83 in the stored count, which is why this method is not const.
    // Encoding again gives the same byte, but GetPacketNum includes the flag from here on.
    if (m_bSetFlag)
        m_cNumOfPacket |= FLAG_BIT;
    CCmByteStreamNetwork os(aMb);
    os << m_cType << m_cNumOfPacket;
    m_ChannelID.Encode(aMb);
    os << m_cMarkPos << m_wNeedRecord << m_wEnergy << m_wCustomData << m_wSeqID << m_dwTimeStamp;
    // The packets already carry their own lengths, so no total is written; the receiver takes
    // everything to the end of the block. The fixed fields before this point make up the 19 bytes
    // in GetLength.
    if (!m_strBuffer.empty())
        os.Write(m_strBuffer.data(), static_cast<DWORD>(m_strBuffer.length()));
    return MmStreamResult(os);
}

CmResult CMmVOIPDataCombinedPDUQ4::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_cNumOfPacket;
    m_ChannelID.Decode(aMb);
    is >> m_cMarkPos >> m_wNeedRecord >> m_wEnergy >> m_wCustomData >> m_wSeqID >> m_dwTimeStamp;
    // The RR value and at least part of a packet must follow.
    const DWORD dwChanLen = aMb.GetChainedLength();
    // Exactly 4 bytes would be the RR value with no packet behind it. This is only a coarse test:
    // 5 bytes pass, and GetPacket checks each packet's length when it is taken.
    if (dwChanLen <= 4) {
        CM_ERROR_TRACE_THIS("CMmVOIPDataCombinedPDUQ4, Decode Error, dwChanLen = " << dwChanLen);
        return CM_ERROR_FAILURE;
    }
    CCmString strBuffer(dwChanLen, '\0');
    is.Read(&strBuffer[0], dwChanLen);
    if (!is.IsGood())
        return CM_ERROR_FAILURE;
    // The new buffer and the offsets are set only after a good read, so they always belong
    // together. The header members above are already overwritten when a later step fails.
    m_strBuffer.swap(strBuffer);
    // The buffer keeps the RR value in its first 4 bytes, so the walk starts behind it. An object
    // filled by AddPacket has no such value and its index starts at 0.
    m_dwIndex = 4;
    m_iterBegin = 4;
    m_iterEnd = m_strBuffer.length();
    return CM_OK;
}

// The process flag goes into the feed information, whose sequence and time stamp start at 0. The
// static setters can put the real values into the block after it is encoded.
CMmAppDataSvcEngine::CMmAppDataSvcEngine(WORD wRecordFlag, const CMmSID& sourceId, const CMmSID& channelId,
                                         MM_SESSION_SEND_TYPE cSendType, const CMmSID& sessionId, const BYTE* pData,
                                         WORD wDataLen, BYTE btSubPduType, BYTE btFlowType, BYTE btProcessFlag)
    : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_SVC_ENGINE_DATA), m_btSubPduType(btSubPduType),
      m_wRecordFlag(wRecordFlag), m_SourceId(sourceId), m_ChannelId(channelId), m_SendType(cSendType),
      m_SessionId(sessionId), m_NetFeedInfo(btProcessFlag), m_btFlowType(btFlowType), m_wDataLen(wDataLen),
      m_pEncodeData(pData)
{
}

DWORD CMmAppDataSvcEngine::GetLength() const
{
    // Sub type 0 has 1 type, 1 sub type, 2 record flag, 4 + 4 for two ids, 1 send type, 4 session
    // id and 2 payload length, 19 in all. Sub type 1 adds 7 bytes of feed information and 1 flow
    // type, giving 27. A new header field has to be counted here as well.
    switch (m_btSubPduType) {
    case 0:
        return m_wDataLen + 19u;
    case 1:
        return m_wDataLen + 27u;
    default:
        CM_ERROR_TRACE_THIS("CMmAppDataSvcEngine, GetLength, Data Type Errror, " << m_btSubPduType);
        return 0;
    }
}

CmResult CMmAppDataSvcEngine::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_cType << m_btSubPduType << m_wRecordFlag;
    m_SourceId.Encode(aMb);
    m_ChannelId.Encode(aMb);
    os << m_SendType;
    m_SessionId.Encode(aMb);
    if (m_btSubPduType == 1) {
        m_NetFeedInfo.Encode(aMb);
        os << m_btFlowType;
    } else if (m_btSubPduType != 0) {
        // The header is already written: the caller drops the block.
        CM_ERROR_TRACE_THIS("CMmAppDataSvcEngine, Encode, Data Type Errror, " << m_btSubPduType);
        return CM_ERROR_FAILURE;
    }
    // The payload must come last, since the decoder requires its length to match everything that
    // remains.
    return EncodeTrailingPayload(os, m_pEncodeData, m_wDataLen);
}

CmResult CMmAppDataSvcEngine::Decode(CCmMessageBlock& aMb)
{
    // A filled payload member marks an object that has been decoded already; the call fails before
    // anything is read from the block.
    CM_ASSERTE_RETURN(m_recved_data.empty(), CM_ERROR_FAILURE);
    CCmByteStreamNetwork is(aMb);
    is >> m_btSubPduType >> m_wRecordFlag;
    m_SourceId.Decode(aMb);
    m_ChannelId.Decode(aMb);
    is >> m_SendType;
    m_SessionId.Decode(aMb);
    // The sub type decides the layout, so an unknown one cannot be read further. For sub type 0
    // the feed information and flow type keep their earlier values, which in a default-constructed
    // object means a flow type of 200.
    if (m_btSubPduType == 1) {
        m_NetFeedInfo.Decode(aMb);
        is >> m_btFlowType;
    } else if (m_btSubPduType != 0) {
        CM_ERROR_TRACE_THIS("CMmAppDataSvcEngine, Decode, Data Type Errror, " << m_btSubPduType);
        return CM_ERROR_FAILURE;
    }
    return DecodeTrailingPayload(is, aMb, m_wDataLen, m_recved_data, "m_wDataLen == m_block.GetChainedLength()");
}

AppMediaStreamingData::AppMediaStreamingData(WORD wRvnFlag, BYTE btFlowType, const CMmSID& sessionId,
                                             const CMmSID& sourceId, const CMmSID& sendId, BYTE btSendType,
                                             WORD wDataLen, const BYTE* pData, BYTE btProcessFlag,
                                             BYTE btSubPduType)
    : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_APP_MEDIA_STREAMING_DATA), m_btSubPduType(btSubPduType),
      m_NetFeedInfo(btProcessFlag), m_btFlowType(btFlowType), m_wRvnFlag(wRvnFlag), m_SessionId(sessionId),
      m_SourceId(sourceId), m_SendId(sendId), m_btSendType(btSendType), m_wDataLen(wDataLen), m_pEncodeData(pData)
{
}

DWORD AppMediaStreamingData::GetLength() const
{
    if (m_btSubPduType != 0) {
        CM_ERROR_TRACE_THIS("GetLen, Error: " << m_btSubPduType << ", len " << 0);
        return 0;
    }
    // The header is 1 type, 1 sub type, 1 flow type, 2 record flag, 3 x 4 for the ids, 1 send
    // type, 7 feed information and 2 payload length, 27 together.
    return m_wDataLen + 27u;
}

CmResult AppMediaStreamingData::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_cType << m_btSubPduType << m_btFlowType << m_wRvnFlag;
    m_SessionId.Encode(aMb);
    m_SourceId.Encode(aMb);
    m_SendId.Encode(aMb);
    os << m_btSendType;
    m_NetFeedInfo.Encode(aMb);
    return EncodeTrailingPayload(os, m_pEncodeData, m_wDataLen);
}

CmResult AppMediaStreamingData::Decode(CCmMessageBlock& aMb)
{
    CM_ASSERTE_RETURN(m_recved_data.empty(), CM_ERROR_FAILURE);
    CCmByteStreamNetwork is(aMb);
    is >> m_btSubPduType >> m_btFlowType >> m_wRvnFlag;
    // The three ids are read in the order session, source, send, as Encode writes them. They have
    // the same size, so a swapped pair would still decode without an error but under the wrong
    // names.
    m_SessionId.Decode(aMb);
    m_SourceId.Decode(aMb);
    m_SendId.Decode(aMb);
    is >> m_btSendType;
    m_NetFeedInfo.Decode(aMb);
    return DecodeTrailingPayload(is, aMb, m_wDataLen, m_recved_data, "m_wDataLen == msg_block.GetChainedLength()");
}

CmResult CMmPduRoomlinkVideoData::Decode(CCmMessageBlock& aMb)
{
    CM_ASSERTE_RETURN(m_recved_data.empty(), CM_ERROR_FAILURE);
    CCmByteStreamNetwork is(aMb);
    is >> m_ver;
    m_session_id.Decode(aMb);
    m_channel_id.Decode(aMb);
    is >> m_send_type >> m_flow_type >> m_wRecordFlag >> m_wSeqId >> m_dwTimeStamp;
    m_source_id.Decode(aMb);
    // The version tells whether one more byte stands before the payload length. Reading it for
    // version 0 would take the first byte of the length as the flag and shift the rest; for that
    // version m_btProcessFlag keeps its initial 0.
    if (m_ver == 1) {
        is >> m_btProcessFlag;
    } else if (m_ver != 0) {
        CM_ERROR_TRACE_THIS("CMmPduRoomlinkVideoData::Decode, proce_flag: " << m_btProcessFlag);
        return CM_ERROR_FAILURE;
    }
    return DecodeTrailingPayload(is, aMb, m_wDataLen, m_recved_data, "m_wDataLen == m_block.GetChainedLength()");
}

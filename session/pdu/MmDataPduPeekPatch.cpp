// Reading and overwriting the sequence, time stamp and process flag of
// encoded data PDUs in place. Nothing here allocates or consumes: the QoS
// layer calls these for every data packet in both directions.
#include <cstdint>

#include "session/pdu/MmSessionDataPDU.h"
#include "toolkit/CmByteStream.h"
#include "toolkit/CmTrace.h"

namespace {

// Offsets from the type byte; with the type byte consumed each is one less.
constexpr DWORD kSvcFeedStart = 17;
constexpr DWORD kStreamingFeedStart = 18;
constexpr DWORD kVoipSeq = 13;
constexpr DWORD kVoipTimeStamp = 15;
constexpr DWORD kRoomSeq = 14;
constexpr DWORD kRoomTimeStamp = 16;
constexpr DWORD kRoomProcessFlag = 24;

// Inside a feed block.
constexpr DWORD kFeedSeq = 0;
constexpr DWORD kFeedTimeStamp = 2;
constexpr DWORD kFeedProcessFlag = 6;

void ToHost(uint8_t&) {}
void ToHost(uint16_t& w) { CCmHostNetworkConvertorNormal::Swap(w); }
void ToHost(uint32_t& dw) { CCmHostNetworkConvertorNormal::Swap(dw); }

// Big-endian field at aOffset, converted to host order; aValue is left as it
// was when the block is too short.
template <class T>
CmResult PeekField(const CCmMessageBlock& aMb, T& aValue, DWORD aOffset)
{
    T wire;
    const CmResult rv = aMb.Peek(&wire, sizeof(wire), aOffset);
    if (rv != CM_OK)
        return rv;
    ToHost(wire);
    aValue = wire;
    return CM_OK;
}

template <class T>
CmResult PatchField(CCmMessageBlock& aMb, T aValue, DWORD aOffset)
{
    ToHost(aValue);
    return aMb.Update(&aValue, sizeof(aValue), aOffset);
}

// The first byte, read without the block's assertion on an empty block.
bool PeekFirst(const CCmMessageBlock& aMb, BYTE& aType)
{
    return aMb.GetChainedLength() >= 1 && aMb.Peek(&aType, 1, 0) == CM_OK;
}

// The offset of a peek: the check applies only when the type byte is there.
template <class T, class Check>
CmResult PeekChecked(const CCmMessageBlock& aMb, T& aValue, DWORD aOffset, BOOL bSkipPduType, Check aCheck)
{
    if (bSkipPduType)
        return PeekField(aMb, aValue, aOffset - 1);
    if (!aCheck(aMb))
        return CM_ERROR_FAILURE;
    return PeekField(aMb, aValue, aOffset);
}

template <class T, class Check>
CmResult PatchChecked(CCmMessageBlock& aMb, T aValue, DWORD aOffset, Check aCheck)
{
    if (!aCheck(aMb))
        return CM_ERROR_FAILURE;
    return PatchField(aMb, aValue, aOffset);
}

}  // namespace

CmResult IntelNetFeedInfo::PeekSeqID(const CCmMessageBlock& aMb, WORD& wSeqID, DWORD start_index)
{
    return PeekField(aMb, wSeqID, start_index + kFeedSeq);
}

CmResult IntelNetFeedInfo::PeekTimeStamp(const CCmMessageBlock& aMb, DWORD& dwTimeStamp, DWORD start_index)
{
    return PeekField(aMb, dwTimeStamp, start_index + kFeedTimeStamp);
}

CmResult IntelNetFeedInfo::PeekProcessFlag(const CCmMessageBlock& aMb, BYTE& btProceFlag, DWORD start_index)
{
    return PeekField(aMb, btProceFlag, start_index + kFeedProcessFlag);
}

CmResult IntelNetFeedInfo::SetSeqID(CCmMessageBlock& aMb, WORD wSeqID, DWORD start_index)
{
    return PatchField(aMb, wSeqID, start_index + kFeedSeq);
}

CmResult IntelNetFeedInfo::SetTimeStamp(CCmMessageBlock& aMb, DWORD dwTimeStamp, DWORD start_index)
{
    return PatchField(aMb, dwTimeStamp, start_index + kFeedTimeStamp);
}

CmResult IntelNetFeedInfo::SetProcessFlag(CCmMessageBlock& aMb, BYTE btProceFlag, DWORD start_index)
{
    return PatchField(aMb, btProceFlag, start_index + kFeedProcessFlag);
}

BOOL CMmAppDataSvcEngine::IsDataSvc2(const CCmMessageBlock& aMb)
{
    BYTE head[2];
    if (aMb.Peek(head, 2, 0) != CM_OK) {
        CM_ERROR_TRACE("HasNetInfoFeild, Error");
        return FALSE;
    }
    if (head[0] == MM_SESSION_PDU_TYPE_SVC_ENGINE_DATA)
        return head[1] == 1;
    CM_ERROR_TRACE("HasNetInfoFeild, PDU Type Error: " << head[0]);
    return FALSE;
}

CmResult CMmAppDataSvcEngine::PeekSeqID(const CCmMessageBlock& aMb, WORD& wSeqID, BOOL bSkipPduType)
{
    return PeekChecked(aMb, wSeqID, kSvcFeedStart + kFeedSeq, bSkipPduType, IsDataSvc2);
}

CmResult CMmAppDataSvcEngine::PeekTimeStamp(const CCmMessageBlock& aMb, DWORD& dwTimeStamp, BOOL bSkipPduType)
{
    return PeekChecked(aMb, dwTimeStamp, kSvcFeedStart + kFeedTimeStamp, bSkipPduType, IsDataSvc2);
}

CmResult CMmAppDataSvcEngine::PeekProcessFlag(const CCmMessageBlock& aMb, BYTE& btProceFlag, BOOL bSkipPduType)
{
    return PeekChecked(aMb, btProceFlag, kSvcFeedStart + kFeedProcessFlag, bSkipPduType, IsDataSvc2);
}

CmResult CMmAppDataSvcEngine::SetSeqID(CCmMessageBlock& aMb, WORD wSeqID)
{
    return PatchChecked(aMb, wSeqID, kSvcFeedStart + kFeedSeq, IsDataSvc2);
}

CmResult CMmAppDataSvcEngine::SetTimeStamp(CCmMessageBlock& aMb, DWORD dwTimeStamp)
{
    return PatchChecked(aMb, dwTimeStamp, kSvcFeedStart + kFeedTimeStamp, IsDataSvc2);
}

CmResult CMmAppDataSvcEngine::SetProcessFlag(CCmMessageBlock& aMb, BYTE btProceFlag)
{
    return PatchChecked(aMb, btProceFlag, kSvcFeedStart + kFeedProcessFlag, IsDataSvc2);
}

BOOL AppMediaStreamingData::IsGood(const CCmMessageBlock& aMb)
{
    BYTE cType;
    if (!PeekFirst(aMb, cType))
        return FALSE;
    if (cType == MM_SESSION_PDU_TYPE_APP_MEDIA_STREAMING_DATA)
        return TRUE;
    CM_ERROR_TRACE("MediaStreamingData, Error" << cType);
    return FALSE;
}

CmResult AppMediaStreamingData::PeekSeqID(const CCmMessageBlock& aMb, WORD& wSeqID, BOOL bSkipPduType)
{
    return PeekChecked(aMb, wSeqID, kStreamingFeedStart + kFeedSeq, bSkipPduType, IsGood);
}

CmResult AppMediaStreamingData::PeekTimeStamp(const CCmMessageBlock& aMb, DWORD& dwTimeStamp, BOOL bSkipPduType)
{
    return PeekChecked(aMb, dwTimeStamp, kStreamingFeedStart + kFeedTimeStamp, bSkipPduType, IsGood);
}

CmResult AppMediaStreamingData::PeekProcessFlag(const CCmMessageBlock& aMb, BYTE& btProceFlag, BOOL bSkipPduType)
{
    return PeekChecked(aMb, btProceFlag, kStreamingFeedStart + kFeedProcessFlag, bSkipPduType, IsGood);
}

CmResult AppMediaStreamingData::SetSeqID(CCmMessageBlock& aMb, WORD wSeqID)
{
    return PatchChecked(aMb, wSeqID, kStreamingFeedStart + kFeedSeq, IsGood);
}

CmResult AppMediaStreamingData::SetTimeStamp(CCmMessageBlock& aMb, DWORD dwTimeStamp)
{
    return PatchChecked(aMb, dwTimeStamp, kStreamingFeedStart + kFeedTimeStamp, IsGood);
}

CmResult AppMediaStreamingData::SetProcessFlag(CCmMessageBlock& aMb, BYTE btProceFlag)
{
    return PatchChecked(aMb, btProceFlag, kStreamingFeedStart + kFeedProcessFlag, IsGood);
}

CmResult CMmVOIPDataCombinedPDUQ4::CheckType(const CCmMessageBlock& aMb)
{
    BYTE cType;
    if (!PeekFirst(aMb, cType))
        return CM_ERROR_FAILURE;
    if (cType != MM_SESSION_PDU_TYPE_VOIP_DATA_COMBINED_Q4) {
        CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: "
                                           << "pduType[0] == MM_SESSION_PDU_TYPE_VOIP_DATA_COMBINED_Q4");
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

// The VoIP peeks check nothing: the caller has looked at the type.
CmResult CMmVOIPDataCombinedPDUQ4::PeekSeqID(const CCmMessageBlock& aMb, WORD& wSeqID, BOOL bSkipPduType)
{
    return PeekField(aMb, wSeqID, bSkipPduType ? kVoipSeq - 1 : kVoipSeq);
}

CmResult CMmVOIPDataCombinedPDUQ4::PeekTimeStamp(const CCmMessageBlock& aMb, DWORD& dwTimeStamp,
                                                 BOOL bSkipPduType)
{
    return PeekField(aMb, dwTimeStamp, bSkipPduType ? kVoipTimeStamp - 1 : kVoipTimeStamp);
}

CmResult CMmVOIPDataCombinedPDUQ4::SetSeqID(CCmMessageBlock& aMb, WORD wSeqID)
{
    const CmResult rv = CheckType(aMb);
    return rv != CM_OK ? rv : PatchField(aMb, wSeqID, kVoipSeq);
}

CmResult CMmVOIPDataCombinedPDUQ4::SetTimeStamp(CCmMessageBlock& aMb, DWORD dwTimeStamp)
{
    const CmResult rv = CheckType(aMb);
    return rv != CM_OK ? rv : PatchField(aMb, dwTimeStamp, kVoipTimeStamp);
}

BOOL CMmPduRoomlinkVideoData::IsGood(const CCmMessageBlock& aMb)
{
    BYTE cType;
    if (!PeekFirst(aMb, cType))
        return FALSE;
    if (cType == MM_SESSION_PDU_ROOMLINK_VIDEO_DATA)
        return TRUE;
    CM_ERROR_TRACE("CMmAppDataSvc, Check Version Error, PDU Type = " << cType);
    return FALSE;
}

BOOL CMmPduRoomlinkVideoData::IsRlDataIntegratedBySvc2(const CCmMessageBlock& aMb)
{
    BYTE head[2];
    if (aMb.Peek(head, 2, 0) != CM_OK) {
        CM_ERROR_TRACE("IsRlDataIntegratedWithSvc2, Error");
        return FALSE;
    }
    if (head[0] == MM_SESSION_PDU_ROOMLINK_VIDEO_DATA)
        return head[1] == 1;
    CM_ERROR_TRACE("IsRlDataIntegratedWithSvc2, pdu_type: " << head[0]);
    return FALSE;
}

CmResult CMmPduRoomlinkVideoData::PeekSeqID(const CCmMessageBlock& aMb, WORD& wSeqID, BOOL bSkipPduType)
{
    return PeekChecked(aMb, wSeqID, kRoomSeq, bSkipPduType, IsGood);
}

CmResult CMmPduRoomlinkVideoData::PeekTimeStamp(const CCmMessageBlock& aMb, DWORD& dwTimeStamp, BOOL bSkipPduType)
{
    return PeekChecked(aMb, dwTimeStamp, kRoomTimeStamp, bSkipPduType, IsGood);
}

CmResult CMmPduRoomlinkVideoData::PeekProcessFlag(const CCmMessageBlock& aMb, BYTE& btProceFlag)
{
    return PeekChecked(aMb, btProceFlag, kRoomProcessFlag, FALSE, IsRlDataIntegratedBySvc2);
}

CmResult CMmPduRoomlinkVideoData::SetSeqID(CCmMessageBlock& aMb, WORD wSeqID)
{
    return PatchChecked(aMb, wSeqID, kRoomSeq, IsGood);
}

CmResult CMmPduRoomlinkVideoData::SetTimeStamp(CCmMessageBlock& aMb, DWORD dwTimeStamp)
{
    return PatchChecked(aMb, dwTimeStamp, kRoomTimeStamp, IsGood);
}

CmResult CMmPduRoomlinkVideoData::SetProcessFlag(CCmMessageBlock& aMb, BYTE btProceFlag)
{
    return PatchChecked(aMb, btProceFlag, kRoomProcessFlag, IsRlDataIntegratedBySvc2);
}

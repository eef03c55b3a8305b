// Engine-side helpers of the playback tests.
#include "appshare/viewer/tests/AsRvn2Fixtures.h"

#include "common/LittleEndian.h"
#include "platform/trvbase/TRVStream.h"

namespace appshare {
namespace test {

namespace {

// The buffer belongs to the local stream, so its bytes are copied into the result before the
// stream goes out of scope.
Bytes Serialize(CRVNPduObject& pdu)
{
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    pdu.SerializeTo(ds);
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    return Bytes(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
}

}  // namespace

void PutLE16(Bytes& b, uint16_t v)
{
    LeAppend16(b, v);
}

void PutLE32(Bytes& b, uint32_t v)
{
    LeAppend32(b, v);
}

// The body is built first because the length word ahead of it depends on its size. Tests patch
// fixed offsets in the finished record: the table-of-contents size lies at byte 22 and, when that
// table is empty, the session size at 34, so a changed field order or width breaks them.
Bytes IndexRecord(uint32_t dwFileOffset, uint32_t dwTimestamp, uint32_t dwEventType, uint32_t wParam,
                  uint32_t lParam, const Bytes& session, const Bytes& toc)
{
    Bytes body;
    PutLE32(body, dwFileOffset);
    PutLE16(body, 0);  // flag
    PutLE32(body, dwTimestamp);
    PutLE32(body, 0);  // payload size
    PutLE32(body, dwEventType);
    PutLE32(body, uint32_t(toc.size()));
    body.insert(body.end(), toc.begin(), toc.end());
    PutLE32(body, wParam);
    PutLE32(body, lParam);
    PutLE32(body, uint32_t(session.size()));
    body.insert(body.end(), session.begin(), session.end());
    Bytes record;
    // The length word counts itself: with no contents or session data the body is 34 bytes and the
    // word says 38.
    PutLE32(record, uint32_t(body.size() + 4));
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

Bytes AspKeyFramePayload(const std::vector<uint32_t>& pduIds)
{
    Bytes b;
    // The count has 16 bits, so a list may hold at most 65535 ids.
    PutLE16(b, uint16_t(pduIds.size()));
    for (uint32_t id : pduIds)
        PutLE32(b, id);
    return b;
}

// Cache records use this layout too. PDU 8 depending on cache 7 gives ten bytes: 08 00 00 00, 01
// 00, 07 00 00 00.
Bytes AspDataIndexPayload(uint32_t dwPduId, const std::vector<uint32_t>& cacheIds)
{
    Bytes b;
    PutLE32(b, dwPduId);
    PutLE16(b, uint16_t(cacheIds.size()));
    for (uint32_t id : cacheIds)
        PutLE32(b, id);
    return b;
}

Bytes InitPdu(uint32_t dwSessionId, uint32_t dwFileId, const Bytes& records)
{
    CPSESendInitPDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetInitInfo(dwSessionId, dwFileId, 1);
    pdu.SetDataInfo(records.data(), uint32_t(records.size()));
    return Serialize(pdu);
}

// Each pair takes eight bytes, start before end. An end of 0 leaves the session open until a user
// PDU supplies it.
Bytes SessionActivityPdu(uint32_t dwSessionId, const std::vector<std::pair<uint32_t, uint32_t>>& ranges)
{
    Bytes info;
    for (const auto& r : ranges) {
        PutLE32(info, r.first);
        PutLE32(info, r.second);
    }
    CPSESendSAInfoPDU pdu(RVN_PSE_PDU_VERSION_02);
    pdu.SetSessionInfo(dwSessionId, info.data(), uint32_t(info.size()));
    return Serialize(pdu);
}

Bytes RawPdu(uint32_t dwSessionId, const Bytes& data, uint32_t dwStamp)
{
    CPSESendRawPDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetRawInfo(dwSessionId, dwStamp, 0);
    pdu.SetDataInfo(data.data(), uint32_t(data.size()));
    return Serialize(pdu);
}

Bytes AspPdu(uint32_t dwSessionId, const Bytes& data, const Bytes& opt)
{
    CPSESendASPPDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetRawInfo(dwSessionId, 0, 0);
    pdu.SetDataInfo(data.data(), uint32_t(data.size()));
    pdu.SetOptData(opt.data(), uint32_t(opt.size()));
    return Serialize(pdu);
}

// The end is passed twice, so only the play start can differ from the recorded range, as in (0,
// 8000, 10), which playback reports as edited.
Bytes UserPdu(uint32_t dwStart, uint32_t dwEnd, uint32_t dwPlayStart)
{
    CPSESendUserPDU pdu(RVN_PSE_PDU_VERSION_02);
    pdu.SetTimes(0, dwStart, dwEnd, dwPlayStart, dwEnd);
    return Serialize(pdu);
}

int32_t FakeEngine::OnDataRequest(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                                  uint32_t dwEndTime, uint32_t dwCode, uint32_t dwLength, const uint8_t* lpData)
{
    Request r;
    r.dwRequestId = dwRequestId;
    r.dwSessionId = dwSessionId;
    r.dwStartTime = dwStartTime;
    r.dwEndTime = dwEndTime;
    r.dwCode = dwCode;
    r.dwSize = dwLength;
    // An empty request skips the reader and keeps bRead false, with no files or raw bytes.
    if (lpData && dwLength) {
        r.raw.assign(lpData, lpData + dwLength);
        TRVMemoryInputStream in(lpData, dwLength);
        TRVDataStream ds(in);
        CRequestPSERawPDU pdu;
        r.bRead = pdu.SerializeFrom(ds) && pdu.GetSessionId() == dwSessionId;
        for (uint32_t i = 0; i < pdu.GetFileCount(); ++i)
            r.files.push_back(pdu.GetFileInfo()[i]);
    }
    // Growth can move the stored requests, so a reference to an earlier one must not be used after
    // another call.
    requests.push_back(r);
    // Readiness and errors go into the same list, which lets tests check their order against
    // requests.
    events.push_back("request");
    return 0;
}

}  // namespace test
}  // namespace appshare

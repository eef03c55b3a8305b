// Engine-side helpers for the playback tests and fuzz target: recorded index
// records written field by field, the engine's PDUs written by the engine's
// own serialisers, and a fake engine face that reads every request back.
#pragma once

#include "appshare/viewer/AsRvn2Playback.h"
#include "player/engine/rvn_pse_pdu.h"

#include <cstdint>
#include <string>
#include <vector>

namespace appshare {
namespace test {

typedef std::vector<uint8_t> Bytes;

void PutLE16(Bytes& b, uint16_t v);
void PutLE32(Bytes& b, uint32_t v);

// One index record (length word included) of the given event.
Bytes IndexRecord(uint32_t dwFileOffset, uint32_t dwTimestamp, uint32_t dwEventType, uint32_t wParam = 0,
                  uint32_t lParam = 0, const Bytes& session = {}, const Bytes& toc = {});
// Session payloads of the second format.
Bytes AspKeyFramePayload(const std::vector<uint32_t>& pduIds);
Bytes AspDataIndexPayload(uint32_t dwPduId, const std::vector<uint32_t>& cacheIds);

// The engine's PDUs as bytes.
Bytes InitPdu(uint32_t dwSessionId, uint32_t dwFileId, const Bytes& records);
Bytes SessionActivityPdu(uint32_t dwSessionId, const std::vector<std::pair<uint32_t, uint32_t>>& ranges);
Bytes RawPdu(uint32_t dwSessionId, const Bytes& data, uint32_t dwStamp = 0);
// A recorded package with its optional data (PDU 1007).
Bytes AspPdu(uint32_t dwSessionId, const Bytes& data, const Bytes& opt);
Bytes UserPdu(uint32_t dwStart, uint32_t dwEnd, uint32_t dwPlayStart);

// A request as the engine read it back.
struct Request {
    uint32_t dwRequestId = 0;
    uint32_t dwSessionId = 0;
    uint32_t dwStartTime = 0;
    uint32_t dwEndTime = 0;
    uint32_t dwCode = 0;
    uint32_t dwSize = 0;
    bool bRead = false;  // the bytes read back as a request record
    std::vector<tagReqFileInfo> files;
    Bytes raw;
};

class FakeEngine : public IRVNCCPSECtl {
public:
    int32_t OnDataRequest(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime, uint32_t dwEndTime,
                          uint32_t dwCode, uint32_t dwLength, const uint8_t* lpData) override;
    uint32_t OnPlayReady(uint32_t dwSessionId) override
    {
        events.push_back("ready " + std::to_string(dwSessionId));
        return 0;
    }
    uint32_t GetCurPlayTime() override { return 0; }
    uint32_t NeedWait4MoreData(uint32_t) override { return 0; }
    uint32_t AllocNewRequestId(uint32_t) override { return 0; }
    void SetTeleParam(uint32_t, TelephoneFileInfo*) override {}
    void NotifyDataError(uint32_t a, uint32_t b, uint32_t c) override
    {
        events.push_back("error " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }

    std::vector<Request> requests;
    std::vector<std::string> events;
};

}  // namespace test
}  // namespace appshare

// Resource lists of a conference record: names, types, values and parameter
// bytes cut from the input, through the parameter, session creation, session
// parameter and session close callbacks (record version and pause texts,
// the hybrid flag and telephony start, the second video kind, notes).
#include <cstring>

#include "player/engine/fuzz/PseIntakeFuzz.h"

namespace {

const char* const kNames[] = {"RVN2_RECORD_VERSION", "RSC_PLAYER_STATUS", "session_type", "timestamp_low",
                              "timestamp_hight", "NoteTake", "other"};

// A conference reader that raises the callbacks inside the record.
struct PseResourceArm : IRVNARM {
    CRVNArmDataParser* sink = nullptr;
    GCC_Session_Key* key = nullptr;
    std::vector<GCC_Resource*> list;
    std::vector<GCC_Resource_Update_Record*> updates;
    int32_t Init(IRVNARMSink*) override { return 0; }
    int32_t HandlConfeData(uint8_t*, uint32_t) override
    {
        const uint16_t n = uint16_t(list.size());
        sink->on_conference_parameter_changed(n, n ? updates.data() : nullptr);
        sink->on_session_created(key, n, n ? list.data() : nullptr, 0);
        sink->on_session_parameter_changed(key, n, n ? updates.data() : nullptr);
        sink->on_session_closed(key, 0);
        return 0;
    }
    int32_t HandleSessionData(GCC_Session_Key&, uint8_t*, uint32_t) override { return 0; }
    int32_t HandleCacheData(uint8_t*, uint32_t) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Per resource: name, type, form and 32-bit value, parameter length, bytes.
    std::vector<GCC_Resource> res(8);
    std::vector<std::vector<uint8_t>> params(8);
    std::vector<GCC_Resource_Update_Record> updates(8);
    PseResourceArm arm;
    size_t pos = 2;
    for (size_t i = 0; i < res.size() && pos + 7 <= size; ++i) {
        const uint8_t* head = data + pos;
        GCC_Resource& r = res[i];
        strncpy(r.rsc_key.rsc_id, kNames[head[0] % 7], sizeof r.rsc_key.rsc_id - 1);
        r.rsc_key.rsc_type = head[1] % 10;
        pos += 7;
        const size_t take = std::min<size_t>(head[6] % 80, size - pos);
        params[i].assign(data + pos, data + pos + take);
        pos += take;
        if (head[2] & 1) {
            r.u.parameter.length = uint32_t(params[i].size());
            r.u.parameter.data = params[i].empty() ? nullptr : params[i].data();
        } else {
            memcpy(&r.u.dw_value, head + 2, 4);
        }
        updates[i].rsc = &r;
        updates[i].action = GCC_Resource_Action(head[3] % 8);
        arm.list.push_back(&r);
        arm.updates.push_back(&updates[i]);
    }
    PseFuzzEngine& e = PseFuzzEngine::Get();
    e.parser->CreateSessActMgr();
    e.app->SetRVNTokenTime(data[0]);
    GCC_Session_Key key;
    static const uint16_t kTypes[] = {5, 21, 16, 50};
    key.application_protocol_type = kTypes[data[1] % 4];
    key.session_id = 7;
    arm.sink = &e.parser->GetArmSink();
    arm.key = &key;
    *e.parser->GetARMReaderPointer() = &arm;
    uint8_t record[14] = {4, 0, 0, 0, 0x10, 0x27, 0, 0, 0, 0, 1, 2, 3, 4};
    e.parser->HandleConfeData(record, sizeof record);
    *e.parser->GetARMReaderPointer() = &e.arm;
    for (GCC_Resource& r : res)
        r.u.parameter.data = nullptr;
    e.Reset();
    return 0;
}

// Feeds the reader's three entry points: the first byte picks the entry
// point (and, for session data, the session type), the rest is the buffer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "t120/RvnArm.h"

namespace {

// Accepts the reader's callbacks and does nothing with them, so that a run exercises the parsing
// behind the entry points and not a consumer. The entry function builds sink and reader once, on
// the first non-empty input, and later inputs go to the same pair. An outcome can therefore depend
// on the inputs that came before, and replaying a single one may not reproduce it.
class Sink : public IRVNARMSink {
public:
    void on_conference_created(uint32_t, const char*, const char*, const char*, uint8_t, uint32_t, uint32_t,
                               const char*) override {}
    void on_conference_lock_changed(uint8_t) override {}
    void on_conference_parameter_changed(uint16_t, GCC_Resource_Update_Record**) override {}
    void on_conference_roster_changed(uint16_t, uint16_t, uint16_t, uint16_t, GCC_Node_Record**) override {}
    void on_conference_host_changed(uint32_t) override {}
    void on_conference_presentor_changed(uint32_t) override {}
    void on_conference_message_indication(uint32_t, uint32_t, uint8_t*, uint32_t) override {}
    void on_session_created(GCC_Session_Key*, uint16_t, GCC_Resource**, uint32_t) override {}
    void on_session_closed(GCC_Session_Key*, uint16_t) override {}
    void on_session_parameter_changed(GCC_Session_Key*, uint16_t, GCC_Resource_Update_Record**) override {}
    void on_session_data_indication(GCC_Session_Key*, uint32_t, uint32_t, uint8_t, uint16_t, uint8_t*,
                                    uint32_t) override {}
    void on_session_data_ex_indication(GCC_Session_Key*, uint32_t, uint32_t, uint8_t, uint16_t, uint8_t*, uint32_t,
                                       uint8_t*, uint32_t) override {}
    void on_session_roster_changed(GCC_Session_Key*, uint16_t, uint16_t, uint16_t, uint16_t,
                                   GCC_APE_Record**) override {}
    void on_cache_upload(uint32_t, uint32_t, uint8_t*, uint32_t) override {}
    void on_cc_cache_indication(GCC_Session_Key*, uint32_t, uint32_t, uint32_t, tagCacheAction, uint8_t*,
                                uint32_t) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Set before the reader is created below; the last argument, 0, keeps a value the environment
    // already has.
    setenv(RVNARM_IV_LABELS_ENV, "abc", 0);
    // Static because the reader is given its address and is kept until the process ends.
    static Sink sink;
    // One reader for the whole run, so reassembly state carries across inputs.
    static IRVNARM* reader = [] {
        IRVNARM* r = nullptr;
        CreateRVNARMInst(&r);
        r->Init(&sink);
        return r;
    }();
    std::vector<uint8_t> buf(data + 1, data + size);
    // A one-byte input leaves an empty buffer, which reaches the reader as null with length 0.
    uint8_t* p = buf.empty() ? nullptr : buf.data();
    const auto n = static_cast<uint32_t>(buf.size());
    // Byte 7, for example, gives 7 % 3 = 1, session data, with type 7 / 3 = 2; types run from 0 to
    // 84, the last from byte 253.
    switch (data[0] % 3) {
    case 0:
        reader->HandlConfeData(p, n);
        break;
    case 1: {
        GCC_Session_Key key;
        key.application_protocol_type = static_cast<uint16_t>(data[0] / 3);
        reader->HandleSessionData(key, p, n);
        break;
    }
    default:
        reader->HandleCacheData(p, n);
        break;
    }
    return 0;
}

// What attendees send to the presenter, through the protocol's receiver into
// the engine's callbacks: joins, control commands, input control, pointer
// and key events, highlights. The first byte chooses the session's answers
// (automatic grant, support edition, a prompt showing, nothing shared,
// paused); the rest is a run of blocks, each its u32 little-endian length
// and its bytes (a length past the end takes the rest).
#include "appshare/host/XhAsce.h"
#include "appshare/host/tests/XhQuietSession.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/common/XAsSession.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class FuzzSession : public appshare::test::XhQuietSession {
public:
    explicit FuzzSession(uint8_t flags) : XhQuietSession(true), m_flags(flags) {}
    int IsAutoRemoteControl() override { return m_flags & 1; }
    int GetMeetingType() override { return m_flags & 2 ? appshare::kXmSupportMeetingType : 0; }
    int IsHandleAttendeeRemoteContrl() override { return (m_flags >> 2) & 1; }
    int IsApplicationSharing() override { return (m_flags & 8) == 0; }
    int IsOnCallSession() override { return (m_flags >> 5) & 1; }
    uint32_t GetAllowShareUser() override { return m_flags & 64 ? 1 : 0; }
    uint32_t GetNodeIdByUserId(uint32_t id) override { return id & 1; }

private:
    uint8_t m_flags;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FuzzSession session(data[0]);
    appshare::CXhAsce engine(&session);
    if (engine.Initialize(nullptr, 7, "fuzz") != 0)
        return 0;
    engine.SetSharingPausedStatus((data[0] >> 4) & 1);
    size_t at = 1;
    while (at < size) {
        uint32_t length = 0;
        const size_t left = size - at;
        std::memcpy(&length, data + at, left < 4 ? left : 4);
        at += left < 4 ? left : 4;
        const size_t take = length <= size - at ? length : size - at;
        appshare::TShRcvConnectDataCallBack(&engine.GetTsAsce(), take ? data + at : nullptr, int32_t(take), nullptr,
                                            0);
        at += take;
    }
    return 0;
}

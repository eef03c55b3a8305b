// Fuzzes the control object's side of the engine's data: the input is a run
// of items, each a kind byte, a 16-bit length and that many bytes. Kinds:
// a recorded voice block (OnReceivedVoice, 0 to 300 bytes), a telephone
// block, an engine record of each type for VoIP and telephone, a data
// request over what the index records built, and a playback step that
// plays every waiting record. The object lives across inputs, as the
// module's does across a recording; the kit is the tests' double.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "player/audio/AudioCtrl.h"
#include "player/audio/tests/GIPSKitDouble.h"

namespace {

CAudioCtrl& Ctrl()
{
    static kit_double::Kit kit;
    static const TrvAudioGIPSKit binding = kit_double::Binding();
    static CAudioCtrl* ctrl = [] {
        kit_double::Current() = &kit;
        CAudioCtrlEnv env;
        env.pKit = &binding;
        env.pfnTickCount = []() { return kit_double::Tick().load(); };
        env.pchLibraryDir = "/nonexistent";
        CAudioCtrl* c = new CAudioCtrl(nullptr, env);
        c->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
        return c;
    }();
    return *ctrl;
}

constexpr uint32_t kTypes[] = {RVN_PSE_SEND_CC_INDEX_DATA, RVN_PSE_SEND_CC_USER_DATA, RVN_PSE_SEND_CC_RAW_DATA,
                               RVN_PSE_SEND_CC_SYNC_DATA, RVN_PSE_SEND_CC_SESSION_INFO_DATA};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CAudioCtrl& ctrl = Ctrl();
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t kind = data[at];
        const size_t want = static_cast<size_t>(data[at + 1]) | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        const size_t len = want < size - at ? want : size - at;
        // A copy of exactly the item, so that a read past it is seen.
        const std::vector<uint8_t> item(data + at, data + at + len);
        at += len;
        const uint8_t* p = item.empty() ? nullptr : item.data();
        const uint32_t n = static_cast<uint32_t>(len);
        const uint32_t session = (kind & 0x80) ? 5 : 20;
        switch (kind & 0x0F) {
        case 0:
            ctrl.OnReceivedVoice(n > 300 ? 300 : n, p);
            break;
        case 1:
            ctrl.OnStoreTelVoiceData(p, n);
            break;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            ctrl.OnDataIndication(session, (kind & 0x40) ? RVN_PSE_CTRL_CMD_INIT_END_DATA : 0,
                                  kTypes[(kind & 0x0F) - 2], n, p);
            break;
        case 7:
            if (len >= 8) {
                const uint32_t start = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
                const uint32_t end = p[4] | (p[5] << 8) | (p[6] << 16) | (uint32_t(p[7]) << 24);
                ctrl.NotifyRequestData(1, session, start, end, 0);
            }
            break;
        case 8:
            ctrl.SyncPlayback(kit_double::Tick().load());
            break;
        case 9:
            ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_CLEAR, 0);
            ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_STOP, 0);
            ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
            break;
        default:
            ctrl.HandleCtlInfo(RVN_PFW_CC_INFO_SESSTIME, 5, n, const_cast<uint8_t*>(p));
            break;
        }
    }
    return 0;
}

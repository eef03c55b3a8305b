// Fuzz target of module notice arrays: the bytes fill tagCCNotifyInfo
// records (their byte pointers aimed at the input itself) handed to the
// play control with a UI control but no user interface.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "player/framework/pfw_play_ctl.h"
#include "player/framework/pfw_ui_ctl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kRecord = 18;  // u16 version, then four u32 fields
    std::vector<tagCCNotifyInfo> notices;
    for (size_t off = 0; off + kRecord <= size; off += kRecord) {
        tagCCNotifyInfo n;
        std::memcpy(&n.wdSubVer, data + off, 2);
        std::memcpy(&n.dwPduLen, data + off + 2, 4);
        std::memcpy(&n.dwInfoType, data + off + 6, 4);
        std::memcpy(&n.dwInfoParam, data + off + 10, 4);
        std::memcpy(&n.dwInfoSize, data + off + 14, 4);
        // The pointed-to bytes hold what the size says, as a module's would.
        n.dwInfoSize = uint32_t(n.dwInfoSize % (size + 1));
        n.lpByte = const_cast<uint8_t*>(data);
        notices.push_back(n);
    }
    CRVNPfwPlayCtl play(nullptr);
    CRVNPfwUICtl ui(nullptr, &play);
    play.SetUICtl(&ui);
    play.NotifyInfo(uint32_t(notices.size()), notices.empty() ? nullptr : notices.data());
    return 0;
}

// Fuzz target of the main window's handling of the engine's commands with
// outside bytes, on a frame without a display: a script of commands, each a
// type byte, an id byte, a 16-bit length and that many bytes (init data,
// telephone and component session times, links, data status).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/framework/mainframe.h"
#include "player/framework/rvn_pfw_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kTypes[] = {RVN_PLAY_UI_CMDTYPE_INIT_DATA, RVN_PLAY_UI_CMDTYPE_RET_SESSTIME,
                                      RVN_PLAY_UI_CMDTYPE_CCRET_SESSTIME, RVN_PLAY_UI_CMDTYPE_DATA_STATUS,
                                      RVN_PLAY_UI_CMDTYPE_TIME_DISP};
    CRVNMainFrame frame;
    size_t pos = 0;
    while (pos + 4 <= size) {
        const uint32_t type = kTypes[data[pos] % (sizeof(kTypes) / sizeof(kTypes[0]))];
        const uint32_t id = data[pos + 1];
        size_t len = size_t(data[pos + 2]) | size_t(data[pos + 3]) << 8;
        pos += 4;
        if (len > size - pos)
            len = size - pos;
        std::vector<uint8_t> content(data + pos, data + pos + len);
        pos += len;
        RVNBOOL handled = 0;
        // The parameter: the id again, a count for command 110.
        frame.OnHandleCommand(type, id, id, uint32_t(content.size()), content.empty() ? nullptr : content.data(),
                              handled);
    }
    // URLs go straight to their reader.
    if (size)
        frame.SetURLs(uint32_t(size), data);
    return 0;
}

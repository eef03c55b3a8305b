// User-action payloads of any bytes for every action code: a payload is
// taken only when its fields fit its size, names keep at most 259 bytes,
// and a refused one leaves the record as it was.
#include "docshare/viewer/DvUserAction.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const int32_t kCodes[] = {
        KPQZ_ACTION_DOCUMENT_SWITCH, KPQZ_ACTION_ADVANCE_PAGE, KPQZ_ACTION_FILE_OPEN,    KPQZ_ACTION_SAVE_AS,
        KPQZ_ACTION_ANNOTATION_COLOR, KPQZ_ACTION_ANNOTATION_FONT, KPQZ_ACTION_ZOOM,    KPQZ_ACTION_ROTATE,
        KPQZ_ACTION_TEXT,             0x11005,                     KPQZ_ACTION_SET_ROLE, ACTION_SET_USER_INFO,
        KPQZ_ACTION_AGENDA,           KPQZ_ACTION_SET_E2E_FLAG,    KPQZ_ACTION_SET_SESSION_KEY,
        KPQZ_ACTION_SET_IVEC,         KPQZ_ACTION_COURSE_MATERIALS, KPQZ_ACTION_PRACTICE_INFO,
    };
    const int32_t code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    DvUserAction a;
    a.nAction = -7;
    int r = DvReadUserAction(code, int32_t(size - 1), data + 1, a);
    if (r == DV_ACTION_BAD_PAYLOAD || r == DV_ACTION_UNKNOWN) {
        if (a.nAction != -7 || !a.aValues.empty())
            abort();
        return 0;
    }
    if (a.nAction != code || a.strName.size() > DV_AGENDA_NAME_MAX || a.strName2.size() > DV_AGENDA_NAME_MAX)
        abort();
    if (a.aBytes.size() > size - 1 || (a.dwColor >> 24) != 0)
        abort();
    CDvSessionKeys keys;
    if (code == KPQZ_ACTION_SET_SESSION_KEY && keys.SetSessionKey(a.aBytes.data(), int32_t(a.aBytes.size())) !=
                                                   (r == DV_ACTION_OK))
        abort();
    return 0;
}

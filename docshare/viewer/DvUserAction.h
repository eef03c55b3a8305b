// The live client's user actions: a 32-bit code and a little-endian payload.
// The payload is read here, whole and against its stated size, into one
// record that the application then acts on; and the session key material
// that two of the actions carry.
#pragma once

#include "docshare/common/pdcommon/PDCrypto.h"

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t {
    KPQZ_ACTION_DOCUMENT_SWITCH = 0x10101,
    KPQZ_ACTION_DOCUMENT_CLOSE = 0x10102,
    KPQZ_ACTION_PAGE_DOWN = 0x10201,
    KPQZ_ACTION_PAGE_UP = 0x10202,
    KPQZ_ACTION_GOTO_PAGE = 0x10203,
    KPQZ_ACTION_ADVANCE_PAGE = 0x10204,
    KPQZ_ACTION_SHARE_WHITEBOARD = 0x10301,
    KPQZ_ACTION_NEW_PAGE = 0x10302,
    KPQZ_ACTION_FILE_OPEN = 0x10303,
    KPQZ_ACTION_SAVE_AS = 0x10304,
    KPQZ_ACTION_SAVE_AS2 = 0x10305,
    KPQZ_ACTION_ANNOTATION_MODE = 0x10501,
    KPQZ_ACTION_ANNOTATION_COLOR = 0x10502,
    KPQZ_ACTION_UNDO = 0x10503,
    KPQZ_ACTION_REDO = 0x10504,
    KPQZ_ACTION_HIGHLIGHTER = 0x10505,
    KPQZ_ACTION_ANNOTATION_FONT = 0x10506,
    KPQZ_ACTION_ZOOM = 0x10803,
    // Fit mode 1 (the whole page) and 2 (its width).
    KPQZ_ACTION_FIT_PAGE = 0x10804,
    KPQZ_ACTION_FIT_WIDTH = 0x10805,
    KPQZ_ACTION_FULL_SCREEN = 0x10806,
    KPQZ_ACTION_ROTATE = 0x10807,
    KPQZ_ACTION_VIEW_ORG_X = 0x10901,
    KPQZ_ACTION_VIEW_ORG_Y = 0x10902,
    KPQZ_ACTION_KEY = 0x11001,
    KPQZ_ACTION_TEXT = 0x11002,
    KPQZ_ACTION_MOUSE_FIRST = 0x11003,
    KPQZ_ACTION_MOUSE_LAST = 0x11006,
    KPQZ_ACTION_VIEW_FOCUS = 0x11008,
    KPQZ_ACTION_SET_ROLE = 0x12001,
    ACTION_SET_USER_INFO = 0x12002,
    KPQZ_ACTION_ENROLL_CONFIRM = 0x12003,
    KPQZ_ACTION_SESSION_RIGHTS = 0x12004,
    KPQZ_ACTION_OFFICE_SETTINGS = 0x12101,
    KPQZ_ACTION_MESSAGE_BOX_CLOSED = 0x12202,
    KPQZ_ACTION_PRACTICE_SESSION = 0x13001,
    KPQZ_ACTION_PRACTICE_INFO = 0x13002,
    KPQZ_ACTION_COURSE_MATERIALS = 0x13003,
    KPQZ_ACTION_AGENDA = 0x13004,
    KPQZ_ACTION_OPEN_COURSE_MATERIALS = 0x1a009,
    KPQZ_ACTION_SET_SESSION_KEY = 0x1b003,
    KPQZ_ACTION_SET_E2E_FLAG = 0x1b004,
    KPQZ_ACTION_SET_MEETING_SESSION = 0x1b005,
    KPQZ_ACTION_SET_IVEC = 0x1b006,
    KPQZ_ACTION_SET_NEW_CRYPTO_FLAG = 0x1b007,
};

// Results of reading an action.
enum : int {
    DV_ACTION_OK = 0,
    DV_ACTION_UNKNOWN = 1,      // not an action of the viewer: ignored
    DV_ACTION_IGNORED = 2,      // read whole, but asks for nothing (zoom above 400, key length out of range)
    DV_ACTION_BAD_PAYLOAD = -1, // shorter than its fields or its stated lengths
};

// Most bytes a name keeps: all of one of at most 256 bytes, else 255.
constexpr size_t DV_ACTION_NAME_MAX = 255;
constexpr size_t DV_ACTION_NAME_WHOLE = 256;
// Most bytes of each agenda name.
constexpr size_t DV_AGENDA_NAME_MAX = 259;

struct DvUserAction {
    int32_t nAction = 0;
    // The numbers of the action in payload order (document ids, pages,
    // values, coordinates, key and state, rights, flags, angle...).
    std::vector<int64_t> aValues;
    // A file, node or font name (cut as above); the agenda's two names.
    std::string strName;
    std::string strName2;
    // The text of a text event.
    std::wstring wstrText;
    // Annotation font: absolute size (32768 for a stored -32768), weight,
    // style.
    int32_t nFontSize = 0;
    int16_t nFontWeight = 0;
    uint8_t nFontStyle = 0;
    // The annotation colour as the view takes it: 0x00BBGGRR.
    uint32_t dwColor = 0;
    // Role bits: host (bit 2), presenter (bit 1), panelist (bit 0).
    bool bHost = false, bPresenter = false, bPanelist = false;
    // Raw bytes the action hands on whole (key, vector, settings, lists).
    std::vector<uint8_t> aBytes;
};

// Reads one action. The record holds what was read only with DV_ACTION_OK
// or DV_ACTION_IGNORED.
int DvReadUserAction(int32_t nAction, int32_t nSize, const uint8_t* pData, DvUserAction& action);

// The session key material the two key actions carry is the application's
// (CDvSessionKeys, with the cipher).

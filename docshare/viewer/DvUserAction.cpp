// Reading user-action payloads. Every field is checked against the size the
// caller states before it is read; a text is read whole, so the fields
// behind it are read at their places, and only its kept part is copied.
#include "docshare/viewer/DvUserAction.h"

#include "docshare/viewer/DvPayloadReader.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// A file, node or font name: whole up to 256 bytes, else its first 255.
size_t NameKeep(int64_t length) { return length > int64_t(DV_ACTION_NAME_WHOLE) ? DV_ACTION_NAME_MAX : DV_ACTION_NAME_WHOLE; }

} // namespace

int DvReadUserAction(int32_t nAction, int32_t nSize, const uint8_t* pData, DvUserAction& action)
{
    if (nSize < 0 || (nSize > 0 && pData == nullptr))
        return DV_ACTION_BAD_PAYLOAD;
    CDvPayloadReader in(pData, size_t(nSize));
    DvUserAction a;
    a.nAction = nAction;
    int result = DV_ACTION_OK;
    auto values = [&](std::initializer_list<int> signedness) {
        for (int s : signedness)
            a.aValues.push_back(s ? int64_t(in.I32()) : int64_t(in.U32()));
    };
    switch (nAction) {
    case KPQZ_ACTION_DOCUMENT_SWITCH:
    case KPQZ_ACTION_SESSION_RIGHTS:
    case KPQZ_ACTION_SET_NEW_CRYPTO_FLAG:
        values({0});
        break;
    case KPQZ_ACTION_DOCUMENT_CLOSE:
    case KPQZ_ACTION_GOTO_PAGE:
    case KPQZ_ACTION_ANNOTATION_MODE:
    case KPQZ_ACTION_HIGHLIGHTER:
    case KPQZ_ACTION_FULL_SCREEN:
    case KPQZ_ACTION_VIEW_ORG_X:
    case KPQZ_ACTION_VIEW_ORG_Y:
    case KPQZ_ACTION_VIEW_FOCUS:
    case KPQZ_ACTION_PRACTICE_SESSION:
    case KPQZ_ACTION_SET_MEETING_SESSION:
        values({1});
        break;
    case KPQZ_ACTION_ZOOM:
        values({1});
        if (in.Ok() && a.aValues[0] > 400)
            result = DV_ACTION_IGNORED;
        break;
    case KPQZ_ACTION_ADVANCE_PAGE:
        values({0, 0, 1, 0});
        break;
    case KPQZ_ACTION_ROTATE:
        values({0, 0, 0});
        break;
    case KPQZ_ACTION_KEY:
    case KPQZ_ACTION_MOUSE_FIRST:
    case KPQZ_ACTION_MOUSE_FIRST + 1:
    case KPQZ_ACTION_MOUSE_FIRST + 2:
    case KPQZ_ACTION_MOUSE_LAST:
        values({1, 1});
        break;
    case KPQZ_ACTION_PRACTICE_INFO:
        values({0, 0});
        break;
    case KPQZ_ACTION_PAGE_DOWN:
    case KPQZ_ACTION_PAGE_UP:
    case KPQZ_ACTION_SHARE_WHITEBOARD:
    case KPQZ_ACTION_NEW_PAGE:
    case KPQZ_ACTION_UNDO:
    case KPQZ_ACTION_REDO:
    case 0x10601:
    case 0x10602:
    case 0x10701:
    case 0x10702:
    case 0x10703:
    case 0x10704:
    case KPQZ_ACTION_FIT_WIDTH:
    case KPQZ_ACTION_FIT_PAGE:
    case KPQZ_ACTION_ENROLL_CONFIRM:
    case KPQZ_ACTION_MESSAGE_BOX_CLOSED:
        break;
    case KPQZ_ACTION_FILE_OPEN: {
        int32_t n = in.I32();
        a.strName = in.Text(n, NameKeep(n));
        break;
    }
    case KPQZ_ACTION_SAVE_AS:
    case KPQZ_ACTION_SAVE_AS2: {
        values({0});
        int32_t n = in.I32();
        a.strName = in.Text(n, NameKeep(n));
        break;
    }
    case KPQZ_ACTION_ANNOTATION_COLOR: {
        uint32_t rgb = in.U32();
        a.dwColor = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
        break;
    }
    case KPQZ_ACTION_ANNOTATION_FONT: {
        int32_t n = in.I32();
        a.strName = in.Text(n, NameKeep(n));
        int16_t size = in.I16();
        a.nFontSize = std::abs(int32_t(size));
        a.nFontWeight = in.I16();
        a.nFontStyle = in.U8();
        break;
    }
    case KPQZ_ACTION_TEXT: {
        int32_t n = in.I32();
        const uint8_t* p = n >= 0 ? in.Raw(size_t(n)) : nullptr;
        if (p == nullptr) {
            result = DV_ACTION_BAD_PAYLOAD;
            break;
        }
        std::vector<uint16_t> units(size_t(n) / 2);
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = uint16_t(p[2 * i] | p[2 * i + 1] << 8);
        if (!units.empty()) {
            wchar_t* w = Utf16ToWchar(units.data(), int(units.size()), 0);
            if (w != nullptr) {
                a.wstrText = w;
                PDFreeMem(w);
            }
        }
        break;
    }
    case KPQZ_ACTION_SET_ROLE: {
        int32_t bits = in.I32();
        a.aValues.push_back(bits);
        a.bHost = (bits & 4) != 0;
        a.bPresenter = (bits & 2) != 0;
        a.bPanelist = (bits & 1) != 0;
        break;
    }
    case ACTION_SET_USER_INFO: {
        values({1, 1, 1, 1}); // user, node, conference, colour set
        int32_t n = in.I32();
        a.strName = in.Text(n, NameKeep(n));
        values({1, 1, 1}); // presenter, server, meeting type
        break;
    }
    case KPQZ_ACTION_AGENDA: {
        a.aValues.push_back(in.U32());
        a.aValues.push_back(in.U16());
        a.aValues.push_back(in.U32());
        uint32_t n1 = in.U32();
        a.strName = in.Text(n1, DV_AGENDA_NAME_MAX);
        uint32_t n2 = in.U32();
        a.strName2 = in.Text(n2, DV_AGENDA_NAME_MAX);
        a.aValues.push_back(in.U32());
        break;
    }
    case KPQZ_ACTION_SET_E2E_FLAG:
        a.aValues.push_back(in.U8());
        break;
    case KPQZ_ACTION_SET_SESSION_KEY:
    case KPQZ_ACTION_SET_IVEC: {
        const int32_t nMax = nAction == KPQZ_ACTION_SET_SESSION_KEY ? 32 : 16;
        if (nSize < 1 || nSize > nMax)
            result = DV_ACTION_IGNORED;
        a.aBytes.assign(pData, pData + nSize);
        break;
    }
    case KPQZ_ACTION_OFFICE_SETTINGS:
    case KPQZ_ACTION_COURSE_MATERIALS:
    case KPQZ_ACTION_OPEN_COURSE_MATERIALS:
        if (nSize > 0)
            a.aBytes.assign(pData, pData + nSize);
        break;
    default:
        return DV_ACTION_UNKNOWN;
    }
    if (!in.Ok() || result == DV_ACTION_BAD_PAYLOAD)
        return DV_ACTION_BAD_PAYLOAD;
    action = std::move(a);
    return result;
}

// The text tool's box fed steps of any bytes {u8 operation, u32 value}: key
// codes of any value (the keypad, the editing keys and codes outside every
// table), characters, composed text of the UTF-16 units that follow,
// presses anywhere, finishing, resetting and clearing. After every step the
// box has a line, and the caret is on a line and within it.
#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/model/PDDocument.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvDrawingTools.h"
#include "docshare/viewer/DvTextTool.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Takes the finished annotations (and frees them).
class Context : public CDvDrawingContext {
public:
    void OnDrawFinish(CPDObject* pObject) override
    {
        ++m_nFinished;
        delete pObject;
    }
    int m_nFinished = 0;
};

void CheckCaret(const CDvTextTool& tool)
{
    if (tool.GetLineCount() < 1 || tool.GetCurLine() < 0 || tool.GetCurLine() >= tool.GetLineCount())
        abort();
    const int nLength = int(std::wcslen(tool.GetLine(tool.GetCurLine()).m_pHead));
    if (tool.GetCurCol() < 0 || tool.GetCurCol() > nLength)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDvApp app{0};
    CPDDocument doc(&app);
    app.m_pActiveDoc = &doc;
    CDvDrawingMgr mgr;
    mgr.AddStandardTools();
    mgr.SetCurrentTool(DV_TOOL_TEXT);
    auto* pText = dynamic_cast<CDvTextTool*>(mgr.GetCurrentTool());
    if (!pText)
        return 0;
    Context ctx;
    size_t at = 0;
    while (at + 5 <= size) {
        const uint8_t op = data[at];
        const uint32_t v = uint32_t(data[at + 1]) | uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]) << 16 |
                           uint32_t(data[at + 4]) << 24;
        at += 5;
        BOOL bHandled = 0;
        switch (op % 8) {
        case 0:
            pText->OnMessage(&ctx, DV_TOOLMSG_KEYDOWN, WPARAM(intptr_t(int16_t(v))), 0, bHandled);
            break;
        case 1:
            pText->OnMessage(&ctx, DV_TOOLMSG_CHAR, WPARAM(v & 0x10FFFF), 0, bHandled);
            break;
        case 2: {
            // The next units (at most the value's low byte of them).
            std::wstring units;
            for (size_t k = 0; k < (v & 0xFF) && at + 2 <= size; ++k, at += 2)
                units.push_back(wchar_t(data[at] | data[at + 1] << 8));
            const PDUTF16String text(units);
            pText->OnMessage(&ctx, DV_TOOLMSG_TEXTINPUT, reinterpret_cast<WPARAM>(&text), 0, bHandled);
            break;
        }
        case 3:
            pText->SetCurPoint({int16_t(v), int16_t(v >> 16)});
            pText->OnMessage(&ctx, DV_TOOLMSG_LBUTTONDOWN, 0, 0, bHandled);
            break;
        case 4:
            pText->FinishDraw(v & 1);
            break;
        case 5:
            pText->OnMessage(&ctx, v & 1 ? DV_TOOLMSG_RESET : DV_TOOLMSG_KILLFOCUS, 0, 0, bHandled);
            break;
        case 6:
            pText->Clear();
            break;
        default:
            pText->UpdateCaretPos(v & 1);
            pText->Draw(0);
            break;
        }
        CheckCaret(*pText);
    }
    return 0;
}

// The drawing context through which annotation tools reach the page view and
// hand over the annotation objects they finish, and what the page view asks
// of its drawing manager (the tools, the current one, the drawing attributes
// and the text tool).
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/gdi/x11/DvWinTypes.h"
#include "docshare/model/PDObject.h"

#include <cstdint>

class CDvDrawingObject;
class CPDView;

// Messages of the page view to its tools and to the page.
constexpr unsigned DV_TOOLMSG_LBUTTONDOWN = 1;
constexpr unsigned DV_TOOLMSG_LBUTTONUP = 2;
constexpr unsigned DV_TOOLMSG_MOUSEMOVE = 3;
constexpr unsigned DV_TOOLMSG_TRIPLECLICK = 5;
constexpr unsigned DV_TOOLMSG_KEYDOWN = 6;
constexpr unsigned DV_TOOLMSG_TIMER = 11;
constexpr unsigned DV_TOOLMSG_TEXTINPUT = 12;

// Indexes of the tool list the page view relies on.
constexpr int DV_TOOL_TEXT = 7;
constexpr int DV_TOOL_LASER = 12;
constexpr int DV_TOOL_ZOOM_IN = 13;
constexpr int DV_TOOL_ZOOM_OUT = 14;

// Command 10141 of the pick tool: the annotation at a page pixel is deleted.
constexpr int DV_CMD_PICK_OBJECT = 10141;
struct tagNS_PICK_OBJECT {
    POINT Pos;
    BOOL bDelete;
};

// The context the tools draw through; the base does nothing and has no view.
class CDvDrawingContext : public CPDObject {
public:
    CDvDrawingContext() { m_nAuxObjectDataID = PD_NO_OBJECT; }
    virtual void SetCapture(CDvDrawingObject*) {}
    virtual void ReleaseCapture(CDvDrawingObject*) {}
    virtual void PrepareHDC(HDC) {}
    virtual CPDView* GetView() { return nullptr; }
    // A finished annotation object or pointer: the context owns it from now.
    virtual void OnDrawFinish(CPDObject*) {}
    virtual void OnDrawCancel() {}
    virtual void OnInvalidateRect(RECT&, BOOL) {}
};

// What the page view asks of its drawing manager. The manager owns the
// tools (in the order of the tool list, so that an index names a tool),
// knows the current one and holds the drawing attributes; the page view
// owns the manager.
class IDvViewTools {
public:
    virtual ~IDvViewTools() = default;
    // The index of the current tool, -1 for none.
    virtual int GetCurrentToolPos() const = 0;
    // The outgoing tool is reset first; an index outside the list leaves
    // no current tool.
    virtual void SetCurrentTool(int nIndex) = 0;
    virtual void ResetCurrentTool() = 0;
    virtual bool HasCurrentTool() const = 0;
    // The current tool's last point (window pixels), and one message to
    // it; 0 and nothing done without a current tool.
    virtual void SetCurPoint(tagPDPoint16 pt) = 0;
    virtual intptr_t OnToolMessage(CDvDrawingContext* pContext, unsigned nMsg, uintptr_t wParam, intptr_t lParam,
                                   BOOL& bHandled) = 0;
    virtual void SetForeColor(uint32_t clr) = 0;
    virtual void SetBackColor(uint32_t clr) = 0;
    virtual void SetHilightColor(uint32_t clr) = 0;
    virtual void SetLineWidth(int nWidth) = 0;
    // The text tool (index 7): whether one is there and typing, ending its
    // text (keeping the caret or not), drawing it, its caret and its font.
    virtual bool HasTextTool() const = 0;
    virtual bool IsTextInputState() const = 0;
    virtual void TextFinishDraw(int bKeepCaret) = 0;
    virtual void TextDraw(int nFlag) = 0;
    virtual void TextUpdateCaretPos(BOOL bDisplay) = 0;
    virtual void TextResetFontWH() = 0;
    virtual void TextClear() = 0;
};

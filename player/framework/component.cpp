// Component wrappers: entry points of the module, commands, notices, the
// frame-timer tick, engine binding, and the kinds of the player's panels.
#include "player/framework/component.h"

#include <gdk/gdkx.h>

#include <cstdlib>

#include "player/framework/floatwindow.h"
#include "player/framework/mainframe.h"
#include "player/framework/rvnpfwlog.h"

namespace {

// The table keeps 8-bit components until the frame scales them.
GdkColor Colour(uint8_t r, uint8_t g, uint8_t b)
{
    return GdkColor{0, r, g, b};
}

} // namespace

// The low four bits of a flag are the kind: 0x1702 & 0xF gives 2, and its 0x1000 marks a loadable
// module. The last row must stay last, as a lookup that fails lands on it.
CCINFO gccinfo[] = {
    {1, 0x1300, 1, "Chat Panel", "Chat", "librvnchat.so", Colour(228, 84, 110)},
    {3, 0x1300, 2, "Q&A Panel", "Q&A", "librvnqa.so", Colour(189, 151, 244)},
    {20, 0x1000, 0, "Audio", "Audio", "librvnaud.so", Colour(0, 0, 0)},
    {5, 0x1000, 0, "Telephony", "Telephony", "librvnaud.so", Colour(0, 0, 0)},
    {21, 0x1702, 3, "Video Panel", "Video", "librvnvid.so", Colour(74, 105, 196)},
    {16, 0x1300, 4, "Notes Panel", "Notes", "librvnnotes.so", Colour(231, 215, 23)},
    {8, 0x1300, 5, "Polling Panel", "Polling", "librvnpoll.so", Colour(255, 175, 0)},
    {10, 0x1300, 6, "File Transfer Panel", "File Transfer", "librvnft.so", Colour(127, 200, 254)},
    {101, 0x1300, 7, "Participants Panel", "Participants", "librvnuser.so", Colour(23, 223, 15)},
    {1101, 0x300, 8, "Tab of contents Panel", "Table of Contents", nullptr, Colour(91, 196, 192)},
    {4, 0x1403, 0, nullptr, "AS", "librvnascli.so", Colour(0, 0, 0)},
    {6, 0x1403, 0, nullptr, "DocView", "librvndv.so", Colour(0, 0, 0)},
    {1102, 0x801, 0, nullptr, "Presentation", nullptr, Colour(0, 0, 0)},
    {1103, 0x801, 0, nullptr, "Audit", nullptr, Colour(0, 0, 0)},
    {1104, 0x801, 0, nullptr, "Permissions", nullptr, Colour(0, 0, 0)},
    {-1, 0, 0, nullptr, "Unknown", nullptr, Colour(0, 0, 0)},
};
// The "Unknown" row is left out of the count: 16 rows give 15, which is also that row's index.
const int gnccinfo = int(sizeof(gccinfo) / sizeof(gccinfo[0])) - 1;

uint32_t g_dwConvWidth = 768;
uint32_t g_dwConvHeight = 576;

// A linear search whose result is always a valid index, so callers use it unchecked: 20 gives 2,
// while an absent 7 gives 15 and the "Unknown" names.
int CCInfoIndex(int32_t type)
{
    for (int i = 0; i < gnccinfo; ++i)
        if (gccinfo[i].type == type)
            return i;
    return gnccinfo;
}

CComponent::CComponent(uint32_t sessionType) : m_sessionid(sessionType) {}

CComponent::~CComponent()
{
    RVNPFWLOG("CComponent::~CComponent %s", GetModuleName());
    m_fpOnCommandInstance = nullptr;
    m_fpOnSetContainer = nullptr;
}

void CComponent::Init()
{
    // Panels without a module pass through here too: SetContainer does nothing for them, and they
    // still count as loaded.
    SetContainer(true);
    m_state |= CC_STATE_LOADED;
}

void CComponent::InitPrivateInterface()
{
    RVNPFWLOG("CComponent::InitPrivateInterface %s, %d", GetModuleName(), int(m_sessionid));
    // SetFlag must have set CC_FLAG_MODULE before this runs; otherwise the entry points are not
    // looked up, and with them null OnCommand and SetContainer do nothing.
    if (!(m_flag & CC_FLAG_MODULE) || !m_Impl.IsLoaded())
        return;
    m_fpOnCommandInstance = reinterpret_cast<RVNOnCommandProc>(m_Impl.GetProcessAddress("RVNOnCommand"));
    m_fpOnSetContainer = reinterpret_cast<RVNOnSetContainerProc>(m_Impl.GetProcessAddress("RVNOnSetContainer"));
}

bool CComponent::InsertModule(uintptr_t wParam, uintptr_t lParam, const char* pszFailure)
{
    if (m_Impl.InsertObject(wParam, lParam, GetLibPath())) {
        InitPrivateInterface();
        return true;
    }
    RVNPFWLOG("%s", pszFailure);
    if (m_pMainFrame) {
        TRVString text;
        text.Printf("The %s module %s %s: the recording plays without it.", GetModuleName(), GetLibPath(),
                    m_Impl.GetInsertError().c_str());
        m_pMainFrame->ReportProblem(text);
    }
    return false;
}

void CComponent::OnCommand(uint32_t command, intptr_t lParam, uintptr_t wParam)
{
    // lParam comes before wParam, and the module receives them in that order as its third and
    // fourth arguments. Without an entry point the command is dropped, so callers need not check
    // for a module.
    if (m_fpOnCommandInstance)
        m_fpOnCommandInstance(m_Impl.GetComponentHandle(), command, uintptr_t(lParam), wParam);
}

void CComponent::SetContainer(bool set)
{
    if (!m_fpOnSetContainer)
        return;
    // Addresses in hexadecimal, whole: a 64-bit one is not cut to 32 bits.
    RVNPFWLOG("SetContainer this=%lx %lx %d %s", static_cast<unsigned long>(uintptr_t(this)),
              static_cast<unsigned long>(set ? uintptr_t(CCCallback) : 0), int(set), GetModuleName());
    // This object's address goes out as the callback's data and comes back in CCCallback, so the
    // object must stay alive until the null pair withdraws it.
    if (set)
        m_fpOnSetContainer(m_Impl.GetComponentHandle(), CCCallback, this);
    else
        m_fpOnSetContainer(m_Impl.GetComponentHandle(), nullptr, nullptr);
}

bool CComponent::InitRVNInterface(IRVNCCPSECtl* pCtl, IRVNPlayCCSink* pSink, IRVNCCPSESink** ppSink,
                                  IRVNPlayCCCtl** ppCtl)
{
    RVNInitCCInterfaceProc init =
        reinterpret_cast<RVNInitCCInterfaceProc>(m_Impl.GetProcessAddress("RVNInitCCInterface"));
    if (!init) {
        RVNPFWLOG("CC %s don't have RVNInitCCInterface interface type=%lx", GetModuleName(),
                  static_cast<unsigned long>(uintptr_t(m_Impl.GetComponentHandle())));
        return false;
    }
    init(m_sessionid, m_Impl.GetComponentHandle(), pCtl, pSink, ppSink, ppCtl);
    // The output size follows the interface setup: 128 by 96 for type 21, and for type 6 the
    // conversion size, 768 by 576 unless changed before this call.
    if (m_sessionid == 21)
        OnCommand(RVN_CC_CMD_OUTPUT_SIZE, 128, 96);
    else if (m_sessionid == 6)
        OnCommand(RVN_CC_CMD_OUTPUT_SIZE, intptr_t(g_dwConvWidth), g_dwConvHeight);
    return true;
}

void CComponent::CCCallback(uint32_t code, uintptr_t param, void* data)
{
    if (data)
        static_cast<CComponent*>(data)->DispatchCCNotify(code, param);
}

void CComponent::DispatchCCNotify(uint32_t code, uintptr_t param)
{
    // The base codes are consumed first, so an OnCCNotify override sees only what HandleBaseNotify
    // leaves, and its result is ignored.
    if (!HandleBaseNotify(code, param))
        OnCCNotify(code, param);
}

bool CComponent::HandleBaseNotify(uint32_t code, uintptr_t param)
{
    switch (code) {
    case RVN_CC_NOTIFY_START_TIMER:
        if (m_pMainFrame)
            m_pMainFrame->CreateTimer();
        m_state |= CC_STATE_TIMER;
        // Milliseconds become whole 100 ms steps, rounded down: 250 gives 2, and 50 gives 0, which
        // TimeTick treats like 1. The count so far is not restarted.
        m_timerate = uint16_t(uint32_t(param) / 100);
        return true;
    case RVN_CC_NOTIFY_STOP_TIMER:
        if (m_pMainFrame)
            m_pMainFrame->DeleteTimer();
        m_state &= ~CC_STATE_TIMER;
        return true;
    case RVN_CC_NOTIFY_RGB: {
        const rgb_t* frame = reinterpret_cast<const rgb_t*>(param);
        if (!frame) {
            RVNPFWLOG("CComponent::DispatchCCNotify, frame notice without a frame");
            return true;
        }
        // The title's ownership arrives with the notice: with no main frame to take the frame, it
        // is released here, so it must come from malloc.
        if (m_pMainFrame)
            m_pMainFrame->SetRgbData(m_sessionid, *frame);
        else
            free(frame->title);
        return true;
    }
    case RVN_CC_NOTIFY_PIXDATA:
        if (m_pMainFrame)
            m_pMainFrame->SetPixData(m_sessionid, reinterpret_cast<GdkPixdata*>(param), 0, nullptr);
        return true;
    case RVN_CC_NOTIFY_SVS_STATUS:
        if (m_pMainFrame)
            m_pMainFrame->SetSVSStatus(uint32_t(param));
        return true;
    default:
        return false;
    }
}

void CComponent::TimeTick()
{
    // With a rate of 3, two calls only count and the third sends the tick. The argument stays 100
    // whatever the rate, and the timer bit is not tested here but left to the caller, through
    // IsNeedTimer.
    if (++m_timecount >= m_timerate) {
        OnCommand(RVN_CC_CMD_TICK, 100, 0);
        m_timecount = 0;
    }
}

void CComponent::SetVisible(bool visible)
{
    if (visible)
        m_state |= CC_STATE_VISIBLE;
    else
        m_state &= ~CC_STATE_VISIBLE;
    // The bit is changed first, so the main frame already sees the new state when told. It is told
    // even when nothing changed; the Enable overrides that compare with IsVisible filter repeats.
    if (!(m_flag & CC_FLAG_NO_NOTIFY) && m_pMainFrame)
        m_pMainFrame->CComponentNotify(this, visible);
}

void CComponent::Cleanup()
{
    // The order matters: the callback is withdrawn first, and Reset needs the old state, because
    // several Enable overrides return early if the visible bit is already clear and would leave a
    // window showing or a handler connected.
    SetContainer(false);
    Reset();
    m_state = 0;
}

uintptr_t CComponentUI::ViewXid() const
{
    return m_pView && m_pView->window ? uintptr_t(GDK_WINDOW_XID(m_pView->window)) : 0;
}

void CComponentUI::PaintView(int32_t x, int32_t y, int32_t width, int32_t height, void* extradata)
{
    // The record lives on the stack, so its address holds only during the call. Coordinates are
    // cut to 16 bits and must lie within -32768 to 32767.
    CCPaint paint{int16_t(x), int16_t(y), int16_t(width), int16_t(height)};
    OnCommand(RVN_CC_CMD_EXPOSE, reinterpret_cast<intptr_t>(&paint), reinterpret_cast<uintptr_t>(extradata));
}

void CComponentUI::ResizeView(int32_t width, int32_t height)
{
    CCSize size{int16_t(width), int16_t(height)};
    OnCommand(RVN_CC_CMD_RESIZE, reinterpret_cast<intptr_t>(&size), ViewXid());
}

void CComponentUI::ScrollView(int32_t xoffset, int32_t yoffset)
{
    CCOrg org{int16_t(xoffset), int16_t(yoffset)};
    OnCommand(RVN_CC_CMD_ORIGIN, reinterpret_cast<intptr_t>(&org), ViewXid());
}

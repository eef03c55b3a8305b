// The main window's components: creation by type, registration, engine
// binding, showing and hiding, and the content area's views.
#include <new>

#include "player/framework/component.h"
#include "player/framework/gtkrvntoolbar.h"
#include "player/framework/gtkstreamstate.h"
#include "player/framework/gtkplaycontrol.h"
#include "player/framework/mainframe.h"
#include "player/framework/rgbbuffer.h"
#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rvn_sess_act.h"
#include "player/framework/rvnpfwlog.h"
#include "player/framework/tocwindow.h"

// Creates the frame's components on demand, keeps managed ones in the table cc by type, and
// deletes them in CleanCComponent. LoadCComponent builds the object, registers and initialises it,
// and hands floating panels to the window layout; the enable methods load through it, so even
// switching a type off can create it. CComponentNotify carries a component's visibility to menu,
// toolbar, stream bar and content boxes. ShowView and ShowMeetingInfoPage choose between sharing,
// document and info page, with the bits in m_dwState as shared memory, and SessionActive drives
// them from the play time. SetPseSink binds loaded components to the engine, so they must be
// loaded before it runs.
CComponent* CRVNMainFrame::LoadCComponent(int32_t type, bool bManger)
{
    CComponent* component = bManger ? cc.Get(type) : nullptr;
    const CCINFO& row = gccinfo[CCInfoIndex(type)];
    if (!component) {
        RVNPFWLOG("CRVNMainFrame::LoadCComponent, %s", row.modulename);
        // Without a window (no display) only the sound components exist.
        if (!m_wMainWindow && type != 5 && type != 20)
            return nullptr;
        try {
            switch (type) {
            case 1101: {
                CTocWindow* toc = new CTocWindow(uint32_t(type), this);
                toc->RegisterCallback(TocSelect, this);
                component = toc;
                break;
            }
            case 1102: {
                CListWindow* list = new CListWindow(uint32_t(type), 2);
                list->SetOKFlag();
                component = list;
                break;
            }
            case 21:
                component = new CVideoUIFloat(uint32_t(type));
                m_bHasVideo = true;
                break;
            case 1:
            case 3:
            case 8:
            case 10:
            case 16:
            case 101:
                component = new CComponentUIFloat(uint32_t(type));
                break;
            case 5:
            case 20:
                component = new CAudio(uint32_t(type));
                break;
            case 6: {
                PDCComponentUI* doc = new PDCComponentUI(uint32_t(type));
                doc->SetView(m_wMainView);
                doc->SetScrollView(m_wPdScrollWin);
                component = doc;
                break;
            }
            case 4: {
                CAS* as = new CAS(uint32_t(type));
                as->SetView(m_wAsBox);
                component = as;
                break;
            }
            default:
                return nullptr;
            }
            // Frame and flags are set before CreateObject, so they are in place while it runs. On
            // failure nothing has reached the table yet, so a later call for the type starts
            // afresh.
            component->SetMainFrame(this);
            component->SetFlag(row.flag);
            if (!component->CreateObject()) {
                RVNPFWLOG("CRVNMainFrame::LoadCComponent, CreateObject error type=%ld", long(type));
                delete component;
                return nullptr;
            }
        } catch (...) {
            RVNPFWLOG("CRVNMainFrame::LoadCComponent, error type=%ld", long(type));
            // When the constructor itself throws, component is still null and the delete does
            // nothing.
            delete component;
            return nullptr;
        }
        if (type == 1101)
            m_pTocWindow = static_cast<CTocWindow*>(component);
        // True just for the contents window created above: it takes over the total the stream
        // state bar already holds, since that total may have been set before the window existed.
        if (m_pTocWindow == component && m_wStreamState)
            m_pTocWindow->SetDuration(gtk_streamstate_get_total_progress(m_wStreamState));
        // An unmanaged component (bManger false) stays out of the table, so GetCComponent and
        // CleanCComponent do not find it and the caller has to keep the pointer.
        if (bManger)
            cc.Add(type, component);
    }
    // A component from the table that is already loaded needs no more work; one that is not loaded
    // goes through Init and the panel set-up again.
    if (component->IsLoaded())
        return component;
    component->Init();
    if (!(component->GetFlag() & CC_FLAG_FLOAT))
        return component;
    // A contents or type 101 panel that the frame's settings switch off still exists in the table,
    // but it is neither registered with the layout nor offered on the toolbar.
    if ((type == 1101 && !m_bShowTOC) || (type == 101 && !m_bShowPList)) {
        if (m_wToolBar)
            gtk_rvntoolbar_set_visible(m_wToolBar, type, FALSE);
        return component;
    }
    // The cast relies on the type's gccinfo row: CC_FLAG_FLOAT may stand only on types whose class
    // above derives from CComponentUIFloat. A new type with that flag and another base would break
    // here, in CComponentNotify and in CleanCComponent.
    m_pWindowLayout->RegisterFloatComponent(static_cast<CComponentUIFloat*>(component));
    if (m_wToolBar)
        gtk_rvntoolbar_set_visible(m_wToolBar, type, TRUE);
    if (m_wViewMenu)
        EnableMenuItem(m_wViewMenu, component->IsVisible() ? 0x8 : 0, type);
    return component;
}

void CRVNMainFrame::TocSelect(void* frame, int row, int col)
{
    static_cast<CRVNMainFrame*>(frame)->OnTOCSkip(row, col);
}

// Without bLoad this is a plain lookup that gives null for a type not loaded; with it, null means
// the component could not be created.
CComponent* CRVNMainFrame::GetCComponent(int32_t type, bool bLoad)
{
    return bLoad ? LoadCComponent(type, true) : cc.Get(type);
}

// Toggles: the component is loaded first if need be, and the visibility it has after loading
// decides the direction.
void CRVNMainFrame::EnableCComponent(int32_t type)
{
    if (CComponent* c = GetCComponent(type, true))
        c->Enable(!c->IsVisible());
}

void CRVNMainFrame::EnableCComponent(int32_t type, bool bEnable)
{
    if (CComponent* c = GetCComponent(type, true))
        c->Enable(bEnable);
}

// An index below 0 stands for no such session, and its component is then left alone, because
// EnableCComponent would otherwise load it just to switch it.
void CRVNMainFrame::EnableASCComponent()
{
    if (m_nPDIndex >= 0)
        EnableCComponent(6, false);
    if (m_nASIndex >= 0)
        EnableCComponent(4, true);
}

void CRVNMainFrame::EnablePDCComponent()
{
    if (m_nASIndex >= 0)
        EnableCComponent(4, false);
    if (m_nPDIndex >= 0)
        EnableCComponent(6, true);
}

void CRVNMainFrame::CComponentNotify(CComponent* pComponent, int bcallback)
{
    if (!pComponent)
        return;
    const int32_t type = int32_t(pComponent->GetSessionType());
    const bool visible = pComponent->IsVisible();
    if (pComponent->GetFlag() & CC_FLAG_FLOAT) {
        if (m_wViewMenu)
            EnableMenuItem(m_wViewMenu, visible ? 0x8 : 0, type);
        if (m_wStreamState)
            gtk_streamstate_set_module_visible(m_wStreamState, uint32_t(type), visible, bcallback);
        // The toolbar entry is the reverse of the panel: it shows while the panel is hidden, as
        // the way to bring it back.
        if (m_wToolBar)
            gtk_rvntoolbar_set_visible(m_wToolBar, type, !visible);
        m_pWindowLayout->SetPosition(static_cast<CComponentUIFloat*>(pComponent));
    }
    if (type == 4 || type == 6) {
        // Any notice from type 4 or 6, even one of hiding, takes the info page away. Code that
        // wants the page must enable it after such notices, as ShowMeetingInfoPage does.
        EnableInfoPage(false);
        GtkWidget* mine = type == 4 ? m_wAsBox : m_wPdBox;
        GtkWidget* other = type == 4 ? m_wPdBox : m_wAsBox;
        if (mine && other) {
            if (visible) {
                gtk_widget_hide(other);
                gtk_widget_show(mine);
            } else {
                // Hiding touches the component's own box only. When ShowView(8) enables 4 and then
                // disables 6, the late notice from 6 thus leaves the sharing box on screen.
                gtk_widget_hide(mine);
            }
        }
        if (m_wAsPdBox)
            gtk_widget_queue_resize(m_wAsPdBox);
    }
}

void CRVNMainFrame::CComponentNotify(int32_t type, int)
{
    if (CComponent* c = cc.Get(type))
        CComponentNotify(c, 0);
}

// RVN_FRAME_INFO records whether the page is up, so repeated calls do nothing. The bit follows the
// request even when there is no info view widget.
void CRVNMainFrame::EnableInfoPage(bool bEnable)
{
    if (bEnable && !(m_dwState & RVN_FRAME_INFO)) {
        if (m_wInfoView)
            gtk_widget_show(m_wInfoView);
        m_dwState |= RVN_FRAME_INFO;
    } else if (!bEnable && (m_dwState & RVN_FRAME_INFO)) {
        if (m_wInfoView)
            gtk_widget_hide(m_wInfoView);
        m_dwState &= ~RVN_FRAME_INFO;
    }
}

void CRVNMainFrame::ShowView(uint32_t state)
{
    // The document view for the frame buffer: repainted, switched to, and a
    // thumbnail asked for when the view changes from another one.
    auto documentView = [this](uint32_t from) {
        CRgbBuffer* buffer = CaptureBuffer();
        if (!buffer)
            return;
        // Painted before the switch, so the buffer has the document's picture when that view
        // becomes current; without a loaded document component only the switch is done.
        if (CComponentUI* doc = dynamic_cast<CComponentUI*>(cc.Get(6)))
            doc->PaintView(0, 0, 1, 1, nullptr);
        buffer->SwitchView(CRgbBuffer::kViewDocument);
        // m_nLastState still holds the previous state here. With 256 passed twice in a row, the
        // second call repaints but asks for no thumbnail; with 8 in between, it asks again.
        if (m_nLastState != from)
            buffer->SaveThumbnail(1, 0, 0);
    };
    switch (state) {
    case 8:
        EnableCComponent(4, true);
        m_dwState |= RVN_FRAME_SHARING;
        EnableCComponent(6, false);
        m_nLastDocID = 0;
        if (CRgbBuffer* buffer = CaptureBuffer()) {
            buffer->SwitchView(CRgbBuffer::kViewSharing);
            SetSVSStatus(0);
        }
        break;
    case 256:
        EnableCComponent(6, true);
        m_dwState &= ~RVN_FRAME_SHARING;
        EnableCComponent(4, false);
        m_dwState |= RVN_FRAME_CONTENT;
        documentView(256);
        break;
    case 4:
        // State 4 is what follows sharing: back to the document if content was shown before, else
        // to the info page. The content bit survives case 8, which is what makes this choice
        // possible.
        if (!(m_dwState & RVN_FRAME_CONTENT)) {
            ShowMeetingInfoPage(true, true);
        } else {
            EnableCComponent(6, true);
            m_dwState &= ~RVN_FRAME_SHARING;
            EnableCComponent(4, false);
            m_nLastDocID = 0;
            documentView(4);
        }
        break;
    default:
        break;
    }
    // Must come last, as documentView compares with the old value. An unknown state switches
    // nothing but is recorded too.
    m_nLastState = state;
}

// Without bForce, running sharing keeps the screen: the document is disabled and the content bit
// cleared, but the info page stays away until sharing has ended. With bForce, sharing is dropped
// first. Both components are looked up in the table, so none is created merely to be disabled.
void CRVNMainFrame::ShowMeetingInfoPage(bool bShow, bool bForce)
{
    if (bShow) {
        if (bForce) {
            m_dwState &= ~RVN_FRAME_SHARING;
            if (CComponent* as = cc.Get(4))
                as->Enable(false);
        }
        m_dwState &= ~RVN_FRAME_CONTENT;
        if (CComponent* doc = cc.Get(6))
            doc->Enable(false);
        if (!(m_dwState & RVN_FRAME_SHARING)) {
            if (m_wAsBox)
                gtk_widget_hide(m_wAsBox);
            if (m_wPdBox)
                gtk_widget_hide(m_wPdBox);
            EnableInfoPage(true);
            UpdateInfoPage(m_wInfoView, m_Infopage.GetPage(0), true);
            if (CRgbBuffer* buffer = CaptureBuffer()) {
                m_nLastDocID = 0;
                // Set here because this method is also reachable without ShowView; the next
                // document view then counts as a change and gets its thumbnail.
                m_nLastState = 4;
                buffer->SwitchView(CRgbBuffer::kViewInfo);
                SetSVSStatus(0);
            }
        }
        return;
    }
    EnableInfoPage(false);
    ShowView((m_dwState & RVN_FRAME_SHARING) ? 8 : 256);
    // ShowView(256) sets this bit itself but ShowView(8) does not; with it, the end of sharing
    // leads to the document instead of the info page.
    m_dwState |= RVN_FRAME_CONTENT;
}

void CRVNMainFrame::SessionActive(uint32_t dwTime)
{
    if (!m_pSessions)
        return;
    for (uint32_t i = 0; i < m_pSessions->GetSessActItemCount(); ++i) {
        const tagRVNSessActItem* item = m_pSessions->GetSessActItem(i);
        if (!item || !(gccinfo[CCInfoIndex(int32_t(item->dwSessionType))].flag & CC_FLAG_FLOAT))
            continue;
        // Each pair is two 32-bit times, 8 bytes; a payload of 20 bytes gives 2 pairs and the rest
        // is ignored.
        const uint32_t pairs = (item->dwSessActItemSize - RVN_SA_ITEM_HEAD_SIZE) / 8;
        const tagSessWork* work = reinterpret_cast<const tagSessWork*>(SessActPayload(item));
        bool active = false;
        if (pairs > 0) {
            // Only the first pair counts. With 100 to 200 at time 300, type 21 is inactive again
            // while the other panel types stay active from 100 on.
            active = work[0].dwStartTime <= dwTime;
            if (item->dwSessionType == 21)
                active = active && work[0].dwEndTime >= dwTime;
        }
        if (m_wToolBar)
            gtk_rvntoolbar_change_state(m_wToolBar, int32_t(item->dwSessionType), active);
    }
    if (m_nASIndex < 0)
        return;
    const tagRVNSessActItem* as = m_pSessions->GetSessActItem(uint32_t(m_nASIndex));
    if (!as)
        return;
    const uint32_t pairs = (as->dwSessActItemSize - RVN_SA_ITEM_HEAD_SIZE) / 8;
    const tagSessWork* work = reinterpret_cast<const tagSessWork*>(SessActPayload(as));
    bool on = false;
    // Here every pair counts, both ends included: with 100 to 200 and 300 to 400, sharing is on at
    // 200, off at 250 and on again at 300.
    for (uint32_t i = 0; i < pairs && !on; ++i)
        on = work[i].dwStartTime <= dwTime && dwTime <= work[i].dwEndTime;
    // The view changes only when the pairs and RVN_FRAME_SHARING disagree. ShowView(8) sets the
    // bit and ShowView(4) clears it on both its paths, so repeated calls within one pair do not
    // switch again.
    if (on && !(m_dwState & RVN_FRAME_SHARING))
        ShowView(8);
    else if (!on && (m_dwState & RVN_FRAME_SHARING))
        ShowView(4);
}

void CRVNMainFrame::SetPseSink()
{
    if (!m_pSessions)
        return;
    const uint32_t n = m_pSessions->GetSessActItemCount();
    // One record per session item and one more for type 101, which is bound separately below.
    std::vector<CC_SINKS> records(n + 1);
    uint32_t count = 0;
    auto bind = [&](CComponent* c) {
        CC_SINKS& r = records[count];
        r = CC_SINKS{c->GetSessionID(), nullptr, nullptr};
        // The count moves on only when binding succeeds, so a refused component's record is
        // overwritten by the next one and the first count records are all valid.
        if (c->InitRVNInterface(m_pPSECtl, m_pPlaySink, &r.pCCPSESink, &r.pPlayCCCtl))
            ++count;
    };
    for (uint32_t i = 0; i < n && count < n; ++i) {
        const tagRVNSessActItem* item = m_pSessions->GetSessActItem(i);
        if (CComponent* c = item ? cc.Get(int32_t(item->dwSessionType)) : nullptr)
            bind(c);
    }
    if (CComponent* plist = cc.Get(101))
        if (count < n + 1)
            bind(plist);
    // Converting a recording that shares nothing but holds a session the
    // player shows (a camera, a panel), the engine still plays, as when
    // those components were loaded for it: the window then says it has
    // nothing to convert, and the table of contents is exported. One that
    // holds only sound plays nothing.
    bool sharing = false, shown = false;
    for (uint32_t i = 0; i < n; ++i) {
        const tagRVNSessActItem* item = m_pSessions->GetSessActItem(i);
        const int32_t type = item ? int32_t(item->dwSessionType) : -1;
        sharing = sharing || CRgbBuffer::RowOfType(uint32_t(type)) >= 0;
        // CCInfoIndex gives gnccinfo for a type without a row; such types and the two sound types
        // do not count as shown.
        shown = shown || (CCInfoIndex(type) != gnccinfo && type != 5 && type != 20);
    }
    if (count > 0 || (RVNConverterMode() && shown && !sharing)) {
        // The records live in a local vector, so the pointer is good only until this call returns.
        UICommand(RVN_UI_PLAY_CMDTYPE_SETSINK, count, uint32_t(count * sizeof(tagCCSinks)),
                  reinterpret_cast<uint8_t*>(records.data()));
        return;
    }
    // Nothing to feed: the engine would never start. Converting, or with
    // nobody to close the player, the run ends saying why.
    if (!ReportsToStderr() || m_bRunEnded)
        return;
    RVNReportLine(RVNConverterMode() ? "nothing of this recording can be played: it holds no session the player plays"
                                     : "nothing of this recording plays without a display: it holds no sound");
    EndRun(RVN_PFW_STATUS_UNPLAYABLE);
}

void CRVNMainFrame::FloatAllPanels(bool bFloat)
{
    for (int i = 0; i < m_pWindowLayout->GetFloatComponentCount(); ++i) {
        CComponentUIFloat* panel = m_pWindowLayout->GetFloatComponent(i);
        if (!panel)
            continue;
        panel->Enable(bFloat);
        // Cleared after Enable, so that this bulk switch leaves no panel marked as changed.
        panel->SetChangedFlag(false);
    }
    if (bFloat)
        m_pWindowLayout->LayoutFloatComponent();
}

void CRVNMainFrame::ViewMenuActive()
{
    // With 3 panels and 1 visible both menu items are usable; with all 3 visible only closing is,
    // and with no panels neither.
    const int all = m_pWindowLayout->GetFloatComponentCount();
    const int visible = m_pWindowLayout->GetVisibleFloatComponentCount();
    if (m_wClosePanelMenu)
        gtk_widget_set_sensitive(m_wClosePanelMenu, all > 0 && visible > 0);
    if (m_wFloatPanelMenu)
        gtk_widget_set_sensitive(m_wFloatPanelMenu, all > 0 && visible < all);
}

void CRVNMainFrame::CleanCComponent(bool bUnloadAllCC, bool bOnlyClear)
{
    if (cc.GetCount() == 0)
        return;
    // Walks the type list, not the hash table, so entries can be removed on the way. bOnlyClear
    // wins over bUnloadAllCC: components are cleaned up but stay loaded in the table.
    for (int i = 0; i < gnccinfo; ++i) {
        const int32_t type = gccinfo[i].type;
        CComponent* c = cc.Get(type);
        if (!c)
            continue;
        c->Cleanup();
        if (bOnlyClear)
            continue;
        // Unless everything is unloaded, only module components are deleted; the others remain in
        // the table after their Cleanup.
        if (bUnloadAllCC || (c->GetFlag() & CC_FLAG_MODULE)) {
            if (c->GetFlag() & CC_FLAG_FLOAT)
                m_pWindowLayout->UnRegisterFloatComponent(static_cast<CComponentUIFloat*>(c));
            // The layout, the timer's list, the table and m_pTocWindow all hold bare pointers, so
            // each must let go before the delete.
            RemoveComponent(c);
            cc.Remove(type);
            if (c == m_pTocWindow)
                m_pTocWindow = nullptr;
            delete c;
        }
    }
}

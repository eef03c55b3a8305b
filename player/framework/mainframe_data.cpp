// The main window's init data: session activity, table of contents,
// conference, options and pauses; the times, toolbar texts, title, info
// page and table-of-contents rows derived from them; later corrections of
// session times and of the meeting's end.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/trvbase/TRVStream.h"
#include "player/framework/component.h"
#include "player/framework/gtkplaycontrol.h"
#include "player/framework/gtkrvntoolbar.h"
#include "player/framework/gtkstreamstate.h"
#include "player/framework/mainframe.h"
#include "player/framework/rgbbuffer.h"
#include "player/framework/rvn_conf_info.h"
#include "player/framework/rvn_option.h"
#include "player/framework/rvn_pause_mgr.h"
#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rvn_sess_act.h"
#include "player/framework/rvn_toc_info.h"
#include "player/framework/rvn_unix_res.h"
#include "player/framework/rvnpfwlog.h"
#include "player/framework/tocwindow.h"

namespace {

// Replaces the frame's data objects from command payloads and derives the times, rows and labels
// on screen from them. LoadSessAct is the hub: it reads base, start and end from the session
// activity, narrows them by the options and pauses already loaded, and loads the components, so
// LoadOptionInfo and LoadPauseInfo have to come before it. LoadTOC and corrected session times
// lead to UpdateTocUI, which rebuilds the rows from m_pTOC. Corrected times go into m_pSessions
// first, then into m_pTOC. Times are 32-bit milliseconds; the progress widgets take tenths of a
// second.
template <typename T>
T* LoadObject(T*& slot, uint32_t size, const uint8_t* content, const char* assertion)
{
    // The old object goes before the new one is allocated. If the allocation fails, the slot is
    // null rather than stale, which is what the null checks on these members elsewhere count on.
    delete slot;
    slot = new (std::nothrow) T();
    if (!slot) {
        RVNPFWLOG("Assertion failed: %s", assertion);
        return nullptr;
    }
    // Null content is read as an empty stream whatever size the command claims. A non-null result
    // tells the caller that the object exists, not how much of it the bytes filled.
    TRVMemoryInputStream in(content, content ? size : 0);
    TRVDataStream ds(in);
    slot->SerializeFrom(ds);
    return slot;
}

// Counts the 8-byte start/end pairs behind the item's head. An item smaller than its head counts
// as 0 instead of wrapping below zero, and a partial pair at the end is dropped: head plus 20
// bytes gives 2 pairs.
uint32_t PairCount(const tagRVNSessActItem* item)
{
    return item->dwSessActItemSize >= RVN_SA_ITEM_HEAD_SIZE ? (item->dwSessActItemSize - RVN_SA_ITEM_HEAD_SIZE) / 8
                                                           : 0;
}

const tagSessWork* Pairs(const tagRVNSessActItem* item)
{
    return reinterpret_cast<const tagSessWork*>(SessActPayload(item));
}

} // namespace

// Sets hours in every case; the result tells only whether the variable was fully usable. Unset or
// empty gives 0 and true, "-7" gives -7 and true, "5x" gives 5 and false, "30" gives 0 and false.
// A caller that just needs an offset can ignore the result, as UpdateDateAndTime does.
bool RVNHostTimezone(int& hours)
{
    hours = 0;
    const char* v = getenv("HOST_TIMEZONE");
    if (!v || !*v)
        return true;
    // The number it starts with counts, as atoi reads it; beyond a day
    // either way the host is taken to be at GMT.
    errno = 0;
    // strtol leaves end at v when it finds no digits and at the first unread character otherwise,
    // so the later test on end catches both a text without a number and trailing characters.
    char* end = nullptr;
    const long h = strtol(v, &end, 10);
    if (errno || h < -24 || h > 24) {
        RVNPFWLOG("HOST_TIMEZONE \"%.32s\" is not a number of hours from -24 to 24; GMT is used", v);
        return false;
    }
    hours = int(h);
    if (end == v || *end != '\0') {
        RVNPFWLOG("HOST_TIMEZONE \"%.32s\" is read as %d hours", v, hours);
        return false;
    }
    return true;
}

// Shifts the time first and then breaks it down as UTC, so the fields read as the host's wall
// clock. For t = 0 and hours = -5 this is 19:00 on 31 December 1969. The zone fields of the result
// do not describe the host.
struct tm RVNHostTime(time_t t, int hours)
{
    // The host's clock is UTC plus its offset: no time zone of the process
    // is read or changed.
    time_t shifted = t + time_t(hours) * 3600;
    struct tm out;
    memset(&out, 0, sizeof(out));
    gmtime_r(&shifted, &out);
    return out;
}

// Just stores the options. The playback range and the panel flags are taken from them in
// LoadSessAct, so options that arrive after it leave those values as they were until session
// activity is loaded again.
void CRVNMainFrame::LoadOptionInfo(uint32_t dwCmdSize, const uint8_t* lpCmdContent)
{
    RVNPFWLOG("CRVNMainFrame::LoadOptionInfo, dwCmdSize=0x%x", dwCmdSize);
    LoadObject(m_pOptionInfo, dwCmdSize, lpCmdContent, "m_pOptionInfo != NULL");
}

void CRVNMainFrame::LoadPauseInfo(uint32_t dwCmdSize, const uint8_t* lpCmdContent)
{
    RVNPFWLOG("CRVNMainFrame::LoadPauseInfo, dwCmdSize=0x%x", dwCmdSize);
    LoadObject(m_pPauseMgr, dwCmdSize, lpCmdContent, "m_pPauseMgr != NULL");
}

// Tells whether a session of type 4 or 6 overlaps the span from..to, both given as play time after
// the start. Without session activity the answer is no.
bool CRVNMainFrame::HasSharingBetween(uint32_t from, uint32_t to) const
{
    if (!m_pSessions)
        return false;
    for (uint32_t i = 0; i < m_pSessions->GetSessActItemCount(); ++i) {
        const tagRVNSessActItem* item = m_pSessions->GetSessActItem(i);
        if (!item || (item->dwSessionType != 4 && item->dwSessionType != 6))
            continue;
        const tagSessWork* pairs = Pairs(item);
        for (uint32_t j = 0; j < PairCount(item); ++j) {
            // Session times are recording times: as play times, after the start.
            const uint32_t s = PlayedSinceStart(pairs[j].dwStartTime);
            // A session whose end lies before its start runs to the end.
            const uint32_t e =
                pairs[j].dwEndTime >= pairs[j].dwStartTime ? PlayedSinceStart(pairs[j].dwEndTime) : UINT32_MAX;
            RVNPFWLOG("CRVNMainFrame::HasSharingBetween, session %u from %u to %u", item->dwSessionType, s, e);
            // Spans that merely touch do not overlap: a session from 4000 to 9000 is no match for
            // a query from 9000 to 12000, but it is for one from 8999.
            if (e > from && s < to)
                return true;
        }
    }
    return false;
}

// The one place that spreads a new length to the stream bar, m_dwTotalTime and the
// table-of-contents window together. It takes milliseconds with pauses already taken off; 90000
// becomes 900 on the widgets.
void CRVNMainFrame::UpdateTotal(uint32_t total)
{
    if (m_wStreamState) {
        gtk_streamstate_set_total_progress(m_wStreamState, total / 100);
        // A local recording is there as a whole, so its download bar is set to the full length at
        // once.
        if (IsLocal())
            gtk_streamstate_set_download_progress(m_wStreamState, total / 100);
    }
    m_dwTotalTime = total;
    if (m_pTocWindow)
        m_pTocWindow->SetDuration(total / 100);
}

// Sets the frame up for a recording: time range, panel flags, total length, components, then menus
// and labels. The total is set before the components load, and the components load before
// UpdateCCStatus, which does nothing for one that is missing.
void CRVNMainFrame::LoadSessAct(uint32_t dwCmdSize, const uint8_t* lpCmdContent)
{
    RVNPFWLOG("CRVNMainFrame::LoadSessAct, dwCmdSize=0x%x", dwCmdSize);
    if (!LoadObject(m_pSessions, dwCmdSize, lpCmdContent, "m_pSessions != NULL"))
        return;
    m_pSessions->GetSessActMeetTime(m_dwBase, m_dwStart, m_dwEnd);
    RVNPFWLOG("CRVNMainFrame::LoadSessAct, Play Duration %d to %d", int(m_dwStart), int(m_dwEnd));
    // The times are unsigned, so an end before the start is made a length of 0; a plain
    // subtraction would wrap to an enormous one.
    uint32_t duration = m_dwEnd >= m_dwStart ? m_dwEnd - m_dwStart : 0;
    // Defaults for a recording without options. They are set on each load, so that nothing of an
    // earlier recording's partial range or hidden panels remains.
    m_bShowTOC = m_bShowPList = m_bShowPlayCtrl = m_bFullPlay = true;
    m_bNeedSkipAtBegin = false;
    m_dwOptionStart = m_dwStart;
    m_dwOptionEnd = m_dwEnd;
    if (m_pOptionInfo) {
        const tagRVNDurationOption d = m_pOptionInfo->GetDurationOption();
        if (!d.bFullPlay) {
            m_dwOptionStart = d.dwStarttime;
            m_dwOptionEnd = d.dwEndtime;
            RVNPFWLOG("CRVNMainFrame::LoadSessAct, Partial playback, %d to %d", int(m_dwOptionStart),
                      int(m_dwOptionEnd));
            // Set only for a partial range that starts later than 0. UpdateTocUI and
            // UpdateDateAndTime use it to choose the point they count from.
            m_bNeedSkipAtBegin = m_dwOptionStart != 0;
            m_bFullPlay = false;
            duration = m_dwOptionEnd >= m_dwOptionStart ? m_dwOptionEnd - m_dwOptionStart : 0;
        }
        m_bShowTOC = m_pOptionInfo->GetPanelOption().bTOC != 0;
        m_bShowPList = m_pOptionInfo->GetPanelOption().bPlist != 0;
        m_bShowPlayCtrl = m_pOptionInfo->GetInterfaceOption().bIncludeinf != 0;
    }
    RVNPFWLOG("CRVNMainFrame::LoadSessAct, ShowTOC=%d, ShowPList=%d, ShowPlayCtrl=%d", int(m_bShowTOC),
              int(m_bShowPList), int(m_bShowPlayCtrl));
    if (m_wTimeCode) {
        if (m_bShowPlayCtrl)
            gtk_widget_show(m_wTimeCode);
        else
            gtk_widget_hide(m_wTimeCode);
        // Bit 0x1 is set when the recording hides the play controls, bit 0x8 when the time code is
        // visible. The visibility is read after the show or hide above, so the menu mark matches
        // the screen.
        EnableMenuItem(m_wPlaybackMenu, (m_bShowPlayCtrl ? 0 : 0x1) | (GTK_WIDGET_VISIBLE(m_wTimeCode) ? 0x8 : 0),
                       -2);
    }
    if (m_pPauseMgr) {
        const uint32_t p = m_pPauseMgr->GetTotalPauseTime(1);
        RVNPFWLOG("CRVNMainFrame::LoadSessAct, PauseTime=%d", int(p));
        // Pauses are taken off only while something is left. 60000 with 5000 of pauses gives
        // 55000; with 60000 or more of pauses the length stays at 60000, so it neither becomes 0
        // nor wraps.
        if (duration <= p)
            RVNPFWLOG("Assertion failed: dwEnd > dwPauseTotal");
        else
            duration -= p;
    }
    UpdateTotal(duration);
    RVNPFWLOG("gtk_streamstate_set_total_progress 3, %d", int(duration / 100));

    m_nASIndex = m_nPDIndex = -1;
    m_bHasVideo = m_pSessions->GetSpecSAItem(21) != nullptr;
    uint32_t audioState = 0;
    const uint32_t n = m_pSessions->GetSessActItemCount();
    for (uint32_t i = 0; i < n; ++i) {
        const tagRVNSessActItem* item = m_pSessions->GetSessActItem(i);
        if (!item)
            continue;
        const uint32_t type = item->dwSessionType;
        // Converting loads only the components whose frames go into the
        // pictures (application sharing, documents), so that the engine
        // reads nothing else: the sound device would play the meeting's
        // voice at the conversion's pace (or, on a machine without one,
        // fill standard error with its failures), and the camera and the
        // panels would decode and draw what no picture shows.
        if (RVNConverterMode() && CRgbBuffer::RowOfType(type) < 0)
            continue;
        // Both types load an audio component. If both are present, the state of the later one
        // decides the volume control below. The continue keeps them from reaching the general load
        // at the end of the loop.
        if (type == 5 || type == 20) {
            if (CAudio* audio = static_cast<CAudio*>(LoadCComponent(int32_t(type), true)))
                audioState = audio->GetState();
            if (type == 5) {
                TRVString times;
                for (uint32_t k = 0; k < PairCount(item); ++k) {
                    TRVString one;
                    one.Printf("%d|%d|", int(Pairs(item)[k].dwStartTime - m_dwStart),
                               int(Pairs(item)[k].dwEndTime - m_dwStart));
                    times += one;
                }
                RVNPFWLOG("CRVNMainFrame::LoadSessAct, AUDIO, %s", times.c_str());
            }
            continue;
        }
        // These hold positions in the session list, not session types, and -1 means there is no
        // such session. With several items of one type the last one counts.
        if (type == 4)
            m_nASIndex = int32_t(i);
        else if (type == 6)
            m_nPDIndex = int32_t(i);
        LoadCComponent(int32_t(type), true);
    }
    // Loaded whether or not the recording lists such a session, and also when converting, since
    // the loop above skips it there.
    LoadCComponent(1101, true);
    UpdateCCStatus(1101, m_bShowTOC);
    if (cc.Get(101))
        UpdateCCStatus(101, m_bShowPList);
    SetPseSink();
    // The payload is handed over without its head, as a pointer into m_pSessions's own item. The
    // cast is needed because UICommand takes a writable buffer.
    for (uint32_t type : {5u, 4u}) {
        const tagRVNSessActItem* item = m_pSessions->GetSpecSAItem(type);
        if (item && item->dwSessActItemSize >= RVN_SA_ITEM_HEAD_SIZE)
            UICommand(RVN_UI_PLAY_CMDTYPE_SESSTIME, type, item->dwSessActItemSize - RVN_SA_ITEM_HEAD_SIZE,
                      const_cast<uint8_t*>(SessActPayload(item)));
    }
    UpdateDateAndTime();
    if (m_wFloatPanelMenu)
        gtk_widget_set_sensitive(m_wFloatPanelMenu, TRUE);
    if (m_wCloseMenu)
        gtk_widget_set_sensitive(m_wCloseMenu, TRUE);
    if (m_wPresentationMenu)
        gtk_widget_set_sensitive(m_wPresentationMenu, TRUE);
    // audioState is still 0 when no audio component was loaded, so the volume control is then off.
    if (m_wPlayControl)
        gtk_set_playcontrol_volumestate(m_wPlayControl, audioState != 0);
    SetUIVolume();
    GetMute();
}

// The component is loaded before the data, so it is there even if the object cannot be allocated.
// When converting, ConvertTOC comes last because UpdateTocUI has to have built the rows by then.
void CRVNMainFrame::LoadTOC(uint32_t dwCmdSize, const uint8_t* lpCmdContent)
{
    LoadCComponent(1101, true);
    if (!LoadObject(m_pTOC, dwCmdSize, lpCmdContent, "m_pTOC != NULL"))
        return;
    UpdateTocUI();
    if (RVNConverterMode())
        ConvertTOC();
}

// Rebuilds both row lists from scratch out of m_pTOC, so it can be called after each change to the
// items, the audio flag or the length. It does nothing until a table of contents has been loaded.
void CRVNMainFrame::UpdateTocUI()
{
    if (!m_pTOC)
        return;
    CTocWindow* toc = static_cast<CTocWindow*>(LoadCComponent(1101, true));
    uint32_t s = m_dwStart, e = m_dwEnd;
    uint32_t duration = e - s;
    if (m_pOptionInfo) {
        if (!m_bFullPlay) {
            s = std::max(m_dwStart, m_dwOptionStart);
            e = std::min(m_dwEnd, m_dwOptionEnd);
        }
        duration = m_pPauseMgr ? e - m_pPauseMgr->GetTotalPauseTime(1) - s : e - s;
    }
    // showall gets a row for each item kept; defaults gets copies of those that NeedShow selects.
    GList* defaults = nullptr;
    GList* showall = nullptr;
    TRVString audio;
    for (uint32_t i = 0; i < m_pTOC->GetTocInfoItemCount(); ++i) {
        const tagRVNTOCItem* src = m_pTOC->GetTocInfoItem(i);
        if (!src || (src->dwSessionType == 5 && !m_bShowAudioInToc))
            continue;
        tagListItem* row = g_new0(tagListItem, 1);
        row->dwEventTime = src->dwEventTime;
        row->dwSessionType = src->dwSessionType;
        row->dwEventType = src->dwEventType;
        row->dwUnicode = src->dwUnicode;
        // The text: the item's bytes after its head, at most 1023 of them,
        // and never past the item's own allocation.
        uint32_t textLen = src->dwTOCItemSize > RVN_TOC_ITEM_HEAD_SIZE ? src->dwTOCItemSize - RVN_TOC_ITEM_HEAD_SIZE
                                                                       : 0;
        textLen = uint32_t(strnlen(TocItemText(src), std::min<uint32_t>(textLen, RVN_TOC_TEXT_CAPACITY - 1)));
        gchar* text = g_strndup(TocItemText(src), textLen);
        // In partial playback an event outside the range moves to its nearer edge instead of
        // vanishing. With a range of 10000 to 50000, an event at 3000 is listed at 10000 and one
        // at 70000 at 50000.
        if (m_pOptionInfo && !m_bFullPlay)
            row->dwEventTime = std::min(std::max(row->dwEventTime, s), e);
        // The time shown to the user: the event's offset after the pause manager has recalculated
        // it, capped at the duration so that no row lies beyond the end of playback.
        uint32_t r;
        if (m_pPauseMgr)
            r = std::min(m_pPauseMgr->ReCalcPlayTimeSubPause(row->dwEventTime - (m_bNeedSkipAtBegin ? s : m_dwStart),
                                                              1),
                         duration);
        else
            r = row->dwEventTime - s;
        row->dwEventTimeSubPause = r;
        if (row->dwSessionType == 5) {
            RVNPFWLOG("Activity=%s, Time=%d", text, int(r));
            TRVString one;
            one.Printf("%d|", int(r));
            audio += one;
        }
        // Whole seconds, split for the format string: r = 3725000 gives 3725 seconds, shown as 1
        // hour, 2 minutes and 5 seconds.
        const uint32_t secs = r / 1000;
        row->szTime = g_strdup_printf(LoadString(1644), int(secs / 3600), int(secs % 3600 / 60), int(secs % 60));
        row->szActivity = text;
        // The item's index in m_pTOC, not the row's place in the list. The two differ once audio
        // items have been skipped.
        row->dwItemID = i;
        // A row is enabled only in a local recording, and a meeting pause is not enabled even
        // there.
        row->bEnabled = !(!IsLocal() || (row->dwSessionType == 100 && row->dwEventType == RVN2_EVENT_MEETING_PAUSE));
        if (m_pTOC->NeedShow(src, true)) {
            RVNPFWLOG("CRVNMainFrame::UpdateTocUI, row %s|%s|%u", row->szTime, text, row->dwEventTime);
            row->bNeedShow = TRUE;
            // The structure copy shares the two string pointers, so they are duplicated right
            // after it. Each list then owns its strings and can be freed without the other.
            tagListItem* copy = g_new(tagListItem, 1);
            *copy = *row;
            copy->szActivity = g_strdup(row->szActivity);
            copy->szTime = g_strdup(row->szTime);
            defaults = g_list_append(defaults, copy);
        }
        showall = g_list_append(showall, row);
    }
    if (audio.Len())
        RVNPFWLOG("CRVNMainFrame::UpdateTocUI, AUDIO, %s", audio.c_str());
    // Without a window nobody takes the lists over, so they are freed here; otherwise they are
    // passed on through SetData.
    if (!toc) {
        FreeTocList(defaults);
        FreeTocList(showall);
        return;
    }
    toc->SetData(defaults, showall);
    // Both sources are in tenths of a second. UpdateTotal keeps them equal, and the widget comes
    // first because OnReturnTelTime sets it directly.
    toc->SetDuration(m_wStreamState ? gtk_streamstate_get_total_progress(m_wStreamState) : m_dwTotalTime / 100);
}

void CRVNMainFrame::LoadConf(uint32_t dwCmdSize, const uint8_t* lpCmdContent)
{
    if (!LoadObject(m_pConfInfo, dwCmdSize, lpCmdContent, "m_pConfInfo != NULL"))
        return;
    // The arrays start zero-filled and the getters are told one byte less than their size, so the
    // last byte stays as the terminator even for a text of full length.
    char key[RVN_CONF_MAX_TEXT + 1] = "";
    char name[RVN_CONF_MAX_TEXT + 1] = "";
    m_pConfInfo->GetConfKey(sizeof(key) - 1, key);
    m_pConfInfo->GetConfName(sizeof(name) - 1, name);
    SetToolBarInfo(1251, key);
    TRVString full;
    full.Printf("%.31s-%s", LoadString(700), name);
    const std::string title = FirstCharacters(full.c_str(), 1056);
    RVNPFWLOG("CRVNMainFrame::LoadConf, %s", title.c_str());
    SetTitle(title.c_str());
    m_Infopage.SetTitleToPage(0, LoadString(1255), name);
    m_Infopage.AppendItemToPage(0, LoadString(1251), key);
}

void CRVNMainFrame::UpdateDateAndTime()
{
    uint32_t ms = m_dwStart + (m_bNeedSkipAtBegin ? m_dwOptionStart : 0);
    // m_dwBase is in seconds since 1970 and the offset in milliseconds, whose fraction is dropped:
    // a base of 1000000000 with 2500 ms gives 1000000002.
    const time_t t = time_t(ms / 1000) + time_t(m_dwBase);
    int hours = 0;
    RVNHostTimezone(hours);
    const struct tm tm = RVNHostTime(t, hours);
    TRVString zone;
    zone.Printf(LoadString(1258), hours);
    TRVString date;
    // The weekday and month names are consecutive string ids: tm_wday 0 (Sunday) to 6 gives 1290
    // to 1296, tm_mon 0 to 11 gives 1270 to 1281. A change to the string table has to keep these
    // runs whole and in order.
    date.Printf("%s, %s %02d, %04d", LoadString(1290 + uint32_t(tm.tm_wday)), LoadString(1270 + uint32_t(tm.tm_mon)),
                tm.tm_mday, tm.tm_year + 1900);
    bool pm = false;
    const int hour = RVNTwelveHour(tm.tm_hour, &pm);
    TRVString clock;
    clock.Printf("%02d:%02d %s, %s", hour, tm.tm_min, LoadString(pm ? 1257 : 1256), zone.c_str());
    m_szDateText = date;
    m_szTimeText = clock;
    // The two variables replace the texts on the info page alone; the toolbar and the saved
    // m_szDateText and m_szTimeText keep the computed values.
    const char* dateLabel = getenv("RS_DATELABEL");
    const char* timeLabel = getenv("RS_TIMELABEL");
    m_Infopage.AppendItemToPage(0, LoadString(1252), dateLabel ? dateLabel : date.c_str());
    SetToolBarInfo(1252, date.c_str());
    m_Infopage.AppendItemToPage(0, LoadString(1253), timeLabel ? timeLabel : clock.c_str());
    SetToolBarInfo(1253, clock.c_str());
    // The host's name is added here and not in LoadConf, so it shows up only if the conference
    // info was loaded before this call.
    if (m_pConfInfo) {
        char host[RVN_CONF_MAX_TEXT + 1] = "";
        m_pConfInfo->GetHostName(sizeof(host) - 1, host);
        m_Infopage.AppendItemToPage(0, LoadString(1254), host);
    }
}

// Returns false only when memory ran out, so that callers can stop adding; an item refused for
// another reason counts as done. When converting, the lack of memory fails the conversion,
// otherwise it is reported to the user. m_pTOC must not be null.
bool CRVNMainFrame::AddTocItem(tagRVNTOCItem& head)
{
    TRVString none;
    bool bNoMemory = false;
    if (m_pTOC->AddTOCItem(head, none, &bNoMemory) || !bNoMemory)
        return true;
    RVNPFWLOG("CRVNMainFrame::AddTocItem, no memory for the item of session %u, event %u at %u",
              unsigned(head.dwSessionType), unsigned(head.dwEventType), unsigned(head.dwEventTime));
    const char* text = "The table of contents is incomplete: there is not enough memory for all its items.";
    if (RVNConverterMode())
        FailConversion(RVN_PFW_STATUS_UNPLAYABLE, text);
    else
        ReportProblem(text);
    return false;
}

// Applies a new end of the meeting to the item list and the total length. An end of 0 is ignored.
// The rows on screen are not rebuilt here; they follow at the next UpdateTocUI.
void CRVNMainFrame::UpdateMeetingData(uint32_t dwNewEnd)
{
    RVNPFWLOG("CRVNMainFrame::UpdateMeetingData, NewEnd=%d", int(dwNewEnd));
    if (!m_pSessions || !dwNewEnd)
        return;
    m_dwEnd = dwNewEnd;
    if (m_pTOC) {
        // Both markers are removed before they are added again, so a repeated correction leaves no
        // duplicates. If the begin marker finds no memory, the end marker is not tried and the
        // problem is reported once.
        m_pTOC->RemoveSpecTOCItem(100, RVN2_EVENT_MEETING_BEGIN);
        m_pTOC->RemoveSpecTOCItem(100, RVN2_EVENT_MEETING_END);
        tagRVNTOCItem begin = {RVN_TOC_ITEM_HEAD_SIZE, m_dwStart, 100, RVN2_EVENT_MEETING_BEGIN, 0, 0};
        tagRVNTOCItem end = {RVN_TOC_ITEM_HEAD_SIZE, m_dwEnd, 100, RVN2_EVENT_MEETING_END, 0, 0};
        if (AddTocItem(begin))
            AddTocItem(end);
    }
    uint32_t total = m_bFullPlay ? m_dwEnd - m_dwStart : m_dwOptionEnd - m_dwOptionStart;
    const uint32_t pause = m_pPauseMgr ? m_pPauseMgr->GetTotalPauseTime(1) : 0;
    if (total <= pause)
        RVNPFWLOG("Assertion failed: dwTotal > dwPauseTotal");
    else
        total -= pause;
    UpdateTotal(total);
}

// Takes corrected telephone times as records of 20 bytes. It returns 1 when they were taken and 0
// when refused, the opposite of OnReturnCCTime.
uint32_t CRVNMainFrame::OnReturnTelTime(uint32_t dwNum, uint32_t dwInfoSize, const uint8_t* lpTelInfo)
{
    // The product is computed in 64 bits. In 32 bits, 214748365 records times 20 would wrap to 4,
    // and a 4-byte buffer would pass for all of them.
    if (!dwNum || !lpTelInfo || uint64_t(dwInfoSize) != uint64_t(dwNum) * 20) {
        RVNPFWLOG("CRVNMainFrame::OnReturnTelTime, %u records in %u bytes refused", dwNum, dwInfoSize);
        return 0;
    }
    uint32_t s = 0, e = 0, b = 0;
    if (m_pSessions) {
        s = m_dwStart;
        e = m_dwEnd;
        b = m_dwBase;
    }
    if (!m_bFullPlay && m_dwOptionEnd + m_dwStart < e)
        e = m_dwOptionEnd + m_dwStart;
    std::vector<tagSessWork> pairs(dwNum);
    uint32_t telEnd = 0;
    for (uint32_t i = 0; i < dwNum; ++i) {
        TelephoneFileInfo info;
        memcpy(&info, lpTelInfo + size_t(i) * 20, sizeof(info) < 20 ? sizeof(info) : 20);
        // The pause manager adjusts the record in place, so this has to come before its times are
        // copied into the pair.
        if (m_pPauseMgr)
            m_pPauseMgr->ResetTeleTimeInfo(&info);
        pairs[i] = tagSessWork{info.dwStartTime, info.dwEndTime};
        if (info.dwEndTime > e)
            telEnd = info.dwEndTime;
    }
    if (telEnd > e && m_pSessions) {
        uint32_t mb = 0, ms = 0, me = 0;
        m_pSessions->GetSessActMeetTime(mb, ms, me);
        // The meeting's stored end is only ever moved later here, with base and start kept as they
        // were.
        if (telEnd > me)
            m_pSessions->SetMeetTime(mb, ms, telEnd);
        m_dwNewEnd = telEnd;
        m_pSessions->GetSessActMeetTime(mb, ms, me);
        if (m_pOptionInfo) {
            if (m_bFullPlay) {
                s = m_dwStart;
                e = m_dwNewEnd;
            } else {
                e = m_dwOptionEnd + m_dwStart;
                s = m_dwOptionStart;
            }
        } else {
            s = ms;
            e = me;
        }
        uint32_t total = e - s;
        const uint32_t pause = m_pPauseMgr ? m_pPauseMgr->GetTotalPauseTime(1) : 0;
        if (total > pause)
            total -= pause;
        // Set before UpdateTOCTelData below, because that rebuilds the rows and UpdateTocUI reads
        // the window's duration back from this widget.
        if (m_wStreamState)
            gtk_streamstate_set_total_progress(m_wStreamState, total / 100);
        m_dwTotalTime = e;
    }
    (void)b;
    UpdateSATelData(5, dwNum, pairs.data());
    UpdateTOCTelData(5, dwNum, pairs.data());
    return 1;
}

// Takes records of 16 bytes, of which the first 8 are used: start, then end. 48 bytes make 3
// pairs; 40 bytes are refused whole. It returns 0 when they were taken and 1 when refused.
uint32_t CRVNMainFrame::OnReturnCCTime(uint32_t dwSessionID, uint32_t dwSize, const uint8_t* pBuffer)
{
    if (!pBuffer || dwSize == 0 || dwSize % 16 != 0) {
        RVNPFWLOG("CRVNMainFrame::OnReturnCCTime, %u bytes refused", dwSize);
        return 1;
    }
    const uint32_t n = dwSize / 16;
    std::vector<tagSessWork> pairs(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t start = 0, end = 0;
        memcpy(&start, pBuffer + size_t(i) * 16, 4);
        memcpy(&end, pBuffer + size_t(i) * 16 + 4, 4);
        // An end beyond the meeting is cut to it: with m_dwEnd at 600000, an end of 4294967295
        // becomes 600000.
        pairs[i] = tagSessWork{start, std::min(end, m_dwEnd)};
    }
    UpdateSATelData(dwSessionID, n, pairs.data());
    UpdateTOCTelData(dwSessionID, n, pairs.data());
    return 0;
}

// Swaps new times into a session item that exists already. It returns 1 if it did and 0 if nothing
// changed; both callers go on to the table of contents either way.
uint32_t CRVNMainFrame::UpdateSATelData(uint32_t dwSessionID, uint32_t dwNum, const tagSessWork* pairs)
{
    RVNPFWLOG("CRVNMainFrame::UpdateSATelData, dwSessionID=%d, dwNum=%d", int(dwSessionID), int(dwNum));
    if (!m_pSessions)
        return 0;
    const tagRVNSessActItem* item = m_pSessions->GetSpecSAItem(dwSessionID);
    // The pairs replace the old ones one for one. With a different count the item is left
    // untouched.
    if (!item || PairCount(item) != dwNum)
        return 0;
    // A new item is put together in a local buffer: the old head with its size adjusted, then the
    // pairs. The buffer ends with this function, so the pointer passed on is good only during the
    // call.
    std::vector<uint8_t> bytes(RVN_SA_ITEM_HEAD_SIZE + size_t(dwNum) * 8);
    tagRVNSessActItem head = *item;
    head.dwSessActItemSize = uint32_t(bytes.size());
    memcpy(bytes.data(), &head, sizeof(head));
    memcpy(bytes.data() + RVN_SA_ITEM_HEAD_SIZE, pairs, size_t(dwNum) * 8);
    m_pSessions->ReplaceSpecSAItem(dwSessionID, reinterpret_cast<const tagRVNSessActItem*>(bytes.data()));
    return 1;
}

// Replaces a session's begin and end items, then refreshes the rows and the session's buttons. It
// returns 1 if all pairs were handled and 0 if memory ran out or no table of contents is loaded.
uint32_t CRVNMainFrame::UpdateTOCTelData(uint32_t dwSessionID, uint32_t dwNum, const tagSessWork* pairs)
{
    RVNPFWLOG("CRVNMainFrame::UpdateTOCTelData, dwSessionID=%d, dwNum=%d", int(dwSessionID), int(dwNum));
    if (!m_pTOC)
        return 0;
    m_pTOC->RemoveSessTOC(dwSessionID);
    const uint32_t lo = m_dwOptionStart + m_dwStart;
    const uint32_t hi = m_dwOptionEnd + m_dwStart;
    bool added = false;
    bool whole = true;
    for (uint32_t i = 0; i < dwNum && whole; ++i) {
        uint32_t start = pairs[i].dwStartTime, end = pairs[i].dwEndTime;
        if (!m_bFullPlay) {
            // Pairs wholly outside the range are left out and the others cut to it. With lo =
            // 10000 and hi = 50000, a pair from 5000 to 20000 becomes 10000 to 20000, and one from
            // 51000 to 60000 is dropped.
            if (end < lo || start > hi)
                continue;
            start = std::max(start, lo);
            end = std::min(end, hi);
        }
        tagRVNTOCItem b = {RVN_TOC_ITEM_HEAD_SIZE, start, dwSessionID, RVN2_EVENT_CC_BEGIN, 0, 0};
        tagRVNTOCItem f = {RVN_TOC_ITEM_HEAD_SIZE, end, dwSessionID, RVN2_EVENT_CC_END, 0, 0};
        // The first item without memory ends the pairs: the rest would find
        // none either, and each would be told again.
        whole = AddTocItem(b) && AddTocItem(f);
        added = added || whole;
    }
    // Called once after the loop, since it rebuilds the whole list. The session's button and menu
    // entry are then offered only if at least one pair was added in full.
    UpdateTocUI();
    UpdateCCStatus(dwSessionID, added);
    return whole ? 1 : 0;
}

// Keeps the toolbar button and the View menu entry of one component in step. It has no effect
// until the component is loaded, so LoadCComponent has to come first.
void CRVNMainFrame::UpdateCCStatus(uint32_t dwSessionID, bool bStatus)
{
    RVNPFWLOG("CRVNMainFrame::UpdateCCStatus, dwSessionID=%d, bStatus=%d", int(dwSessionID), int(bStatus));
    CComponent* c = cc.Get(int32_t(dwSessionID));
    if (!c)
        return;
    if (m_wToolBar)
        gtk_rvntoolbar_set_visible(m_wToolBar, int32_t(dwSessionID), bStatus);
    // Bit 0x1 blocks the entry when the status is false; bit 0x8 marks it while the component is
    // visible.
    if (m_wViewMenu)
        EnableMenuItem(m_wViewMenu, (bStatus ? 0 : 0x1) | (c->IsVisible() ? 0x8 : 0), int32_t(dwSessionID));
}

// The main window's play state machine and the window's reaction to play
// commands, table-of-contents picks and download progress.
#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "player/framework/component.h"
#include "player/framework/gtkplaycontrol.h"
#include "player/framework/gtkrvntoolbar.h"
#include "player/framework/gtkstreamstate.h"
#include "player/framework/h264encodeproxy.h"
#include "player/framework/mainframe.h"
#include "player/framework/rvn_pause_mgr.h"
#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rgbbuffer.h"
#include "player/framework/rvn_unix_res.h"
#include "player/framework/rvnpfwlog.h"
#include "player/framework/tocwindow.h"

namespace {

// Runs playback: commands change a set of state bits, go to the engine through SendPlay and are
// mirrored in the widgets by UpdateFrame. Engine reports come back through ChangeStatus, which
// moves the bar, follows the table of contents, resumes after a skip and detects the end. Times
// are in milliseconds while the progress bar counts tenths of a second, hence the many factors of
// 100. Positions also exist as play time and as record time, and the pause manager converts
// between them. When converting, the time reports additionally drive the output and finish the
// run.
uint32_t BarProgress(GtkWidget* bar, guint32 (*get)(GtkWidget*))
{
    return bar ? get(bar) : 0;
}

// How long a failed load waits for the engine's error id that names why.
constexpr guint kLoadFailedGraceMs = 5000;

} // namespace

// Runs once, when the grace time after a failed load is over. The timer id is cleared first
// because the source goes away on return, and a run that has ended meanwhile keeps its status.
gboolean CRVNMainFrame::LoadFailed(gpointer data)
{
    auto* frame = static_cast<CRVNMainFrame*>(data);
    frame->m_nLoadFailedTimer = 0;
    if (!frame->m_bRunEnded) {
        RVNReportLine("the recording cannot be played: loading it failed");
        frame->EndRun(RVN_PFW_STATUS_UNPLAYABLE);
    }
    return G_SOURCE_REMOVE;
}

uint32_t CRVNMainFrame::TotalProgress() const
{
    // In tenths of a second. Without a bar the total comes from m_dwTotalTime, so the end can
    // still be found.
    return m_wStreamState ? gtk_streamstate_get_total_progress(m_wStreamState) : m_dwTotalTime / 100;
}

uint32_t CRVNMainFrame::PlayTimeOf(uint32_t dwRecordTime) const
{
    // Without a pause manager both time lines are the same, so the value passes through unchanged,
    // here and in RecordTimeOf.
    return m_pPauseMgr ? m_pPauseMgr->PlayTimeOf(dwRecordTime) : dwRecordTime;
}

uint32_t CRVNMainFrame::PlayedSinceStart(uint32_t dwRecordTime) const
{
    const uint32_t t = PlayTimeOf(dwRecordTime);
    // A time before the start gives 0 instead of wrapping around.
    return t > m_dwStart ? t - m_dwStart : 0;
}

uint32_t CRVNMainFrame::RecordTimeOf(uint32_t dwPlayTime) const
{
    return m_pPauseMgr ? m_pPauseMgr->RecordTimeOf(dwPlayTime) : dwPlayTime;
}

// The flag only arms the start: OnDataReady clears it and begins playing when data is there.
RVNBOOL CRVNMainFrame::CPlayLogic::SetAutoPlay(bool bAuto)
{
    if (bAuto)
        m_playState |= RVN_PLAY_AUTO;
    else
        m_playState &= ~RVN_PLAY_AUTO;
    return 1;
}

// Turns the bar's place into an engine position. With a start of 2000 and a bar at 35 tenths the
// play time is 2000 + 3500 = 5500, which is then mapped to record time; the option start is added
// last, after the mapping.
uint32_t CRVNMainFrame::CPlayLogic::BarPosition() const
{
    CRVNMainFrame& f = m_Mainfrm;
    uint32_t pos = f.m_dwStart + BarProgress(f.m_wStreamState, gtk_streamstate_get_play_progress) * 100;
    pos = f.RecordTimeOf(pos);
    if (f.m_bNeedSkipAtBegin)
        pos += f.m_dwOptionStart;
    return pos;
}

// PLAY acts as a toggle: it pauses while playing, resumes while paused and otherwise starts.
// Returns 0 only for a skip that is refused because nothing is playing or paused.
RVNBOOL CRVNMainFrame::CPlayLogic::PlayCmd(uint32_t nCmdId, uint32_t dwOffset, uint32_t lHint)
{
    CRVNMainFrame& f = m_Mainfrm;
    uint32_t cmd = nCmdId;
    uint32_t offset = dwOffset;
    if (cmd == RVN_PLAY_CMDID_PLAY) {
        if (f.m_bNeedSkipAtBegin)
            offset = f.m_dwOptionStart + dwOffset;
        // A hint with the playing bit means play on from here, as OnDataReady asks after a skip.
        // It leaves early because the toggle below would take the playing state as a wish to
        // pause.
        if (lHint & RVN_PLAY_PLAYING) {
            f.SendPlay(RVN_PLAY_CMDID_PLAY, offset);
            return 1;
        }
        if (m_playState & RVN_PLAY_PLAYING) {
            cmd = RVN_PLAY_CMDID_PAUSE;
            offset = BarPosition();
            m_playState = (m_playState | RVN_PLAY_PAUSED) & ~RVN_PLAY_PLAYING;
        } else if (m_playState & RVN_PLAY_PAUSED) {
            cmd = RVN_PLAY_CMDID_RESUME;
            offset = BarPosition();
            m_playState = (m_playState | RVN_PLAY_PLAYING) & ~RVN_PLAY_PAUSED;
        } else {
            f.SetTocPlayState(true);
            m_playState |= RVN_PLAY_PLAYING;
            // Starting inside the recording takes two commands: PLAY is sent here, then the
            // command is changed to SKIP and falls into the skip block below. The offset goes back
            // to the plain one, since that block adds the option start itself.
            if (f.m_bNeedSkipAtBegin) {
                f.SendPlay(RVN_PLAY_CMDID_PLAY, offset);
                f.UpdateFrame(RVN_PLAY_CMDID_PLAY);
                m_playState |= RVN_PLAY_SKIP_PENDING;
                cmd = RVN_PLAY_CMDID_SKIP;
                offset = dwOffset;
            }
        }
    } else if (cmd == RVN_PLAY_CMDID_PAUSE) {
        m_playState = (m_playState | RVN_PLAY_PAUSED) & ~RVN_PLAY_PLAYING;
    } else if (cmd == RVN_PLAY_CMDID_RESUME) {
        m_playState = (m_playState | RVN_PLAY_PLAYING) & ~RVN_PLAY_PAUSED;
    } else if (cmd == RVN_PLAY_CMDID_STOP) {
        f.SetTocPlayingIndex(0);
        f.SetTocPlayState(false);
        m_playState &= ~(RVN_PLAY_PLAYING | RVN_PLAY_PAUSED | RVN_PLAY_SKIP_PENDING);
    }
    // A separate test rather than another else branch, because a PLAY can have become a SKIP
    // above. The state bits must already be set by then, or the skip would be refused.
    if (cmd == RVN_PLAY_CMDID_SKIP) {
        offset = f.RecordTimeOf(offset);
        if (f.m_bNeedSkipAtBegin)
            offset += f.m_dwOptionStart;
        RVNPFWLOG("CRVNMainFrame::CPlayLogic::PlayCmd, RVN_PLAY_CMDID_SKIP, Offset=%d", int(offset));
        if (!(m_playState & (RVN_PLAY_PLAYING | RVN_PLAY_PAUSED)))
            return 0;
        if (m_playState & RVN_PLAY_PAUSED)
            f.SessionActive(offset);
        // Marks that data for the new place is awaited. OnDataReady plays on only if the playing
        // bit is set too, so a skip made while paused stays paused.
        m_playState |= RVN_PLAY_SKIP_PENDING;
    }
    f.SendPlay(cmd, offset);
    f.UpdateFrame(cmd);
    return 1;
}

// Entry point for the engine's reports. A flag without a case of its own counts as a failed load,
// so a new harmless flag needs its own case, as 105 has.
RVNBOOL CRVNMainFrame::CPlayLogic::ChangeStatus(uint32_t dwFlag, uint32_t Param)
{
    CRVNMainFrame& f = m_Mainfrm;
    GtkWidget* bar = f.m_wStreamState;
    auto describe = [&](uint32_t id) {
        if (bar)
            gtk_streamstate_set_state_description(bar, LoadString(id));
    };
    switch (dwFlag) {
    case 0:
        OnTimeReport(Param);
        break;
    case 1:
        describe(f.IsLocal() ? 1242 : 1241);
        break;
    case 2:
        OnDataReady();
        break;
    case 3:
        describe(1241);
        break;
    case 4: {
        uint32_t p = Param / 100;
        const uint32_t total = BarProgress(bar, gtk_streamstate_get_total_progress);
        // The download mark only moves forward, and a report that is not ahead of it is ignored.
        if (p > BarProgress(bar, gtk_streamstate_get_download_progress)) {
            // Within 3 tenths of the total counts as complete: with a total of 600, a Param of
            // 59700 gives 597 and is shown as 600.
            if (p + 3 >= total)
                p = total;
            if (bar)
                gtk_streamstate_set_download_progress(bar, p);
            // The table of contents gets the reported milliseconds, not the rounded tenths shown
            // on the bar.
            f.UpdateDownloadProgress(Param);
        }
        break;
    }
    case 5:
        f.UpdateMeetingData(Param);
        break;
    case 104:
        describe(f.IsLocal() ? 1242 : 1240);
        break;
    case 105:
        break;
    default:
        describe(f.IsLocal() ? 1310 : 1311);
        // The recording could not be loaded: converting, or with nobody to
        // close the player, the run ends. A cause named already says why;
        // else the engine's error id, which follows, gets its time to.
        if (f.ReportsToStderr() && !f.m_bRunEnded) {
            if (!f.m_problems.empty())
                f.EndRun(RVN_PFW_STATUS_UNPLAYABLE);
            else if (!f.m_nLoadFailedTimer)
                f.m_nLoadFailedTimer = g_timeout_add(kLoadFailedGraceMs, LoadFailed, &f);
        }
        break;
    }
    return 1;
}

void CRVNMainFrame::CPlayLogic::OnDataReady()
{
    CRVNMainFrame& f = m_Mainfrm;
    // Once the skip to the conversion's begin was made, play goes on there
    // (the window counts from the session's start, in play time).
    const uint32_t skipped = f.RecordTimeOf(f.m_dwStart + g_dwBeginTime);
    // The automatic start is used up before anything else happens, so later data reports cannot
    // start playing again. A rejected conversion window leaves playback unstarted.
    if (m_playState & RVN_PLAY_AUTO) {
        m_playState &= ~RVN_PLAY_AUTO;
        if (!f.CheckConversionWindow())
            return;
        PlayCmd(RVN_PLAY_CMDID_PLAY, f.m_bBeginSkipDone ? skipped : f.m_dwStart, 0);
    } else if ((m_playState & RVN_PLAY_PLAYING) && (m_playState & RVN_PLAY_SKIP_PENDING)) {
        m_playState &= ~RVN_PLAY_SKIP_PENDING;
        // The state is passed as the hint; its playing bit makes PlayCmd send PLAY instead of
        // toggling to pause. Without a begin skip the position is read from the bar, so whoever
        // skips has to move the bar first.
        PlayCmd(RVN_PLAY_CMDID_PLAY,
                f.m_bBeginSkipDone
                    ? skipped
                    : f.m_dwStart + BarProgress(f.m_wStreamState, gtk_streamstate_get_play_progress) * 100,
                m_playState);
    }
}

void CRVNMainFrame::CPlayLogic::OnTimeReport(uint32_t Param)
{
    CRVNMainFrame& f = m_Mainfrm;
    // Also guards the subtractions below, which are unsigned and would wrap for a time before the
    // start.
    if (Param < f.m_dwStart || f.m_bRunEnded)
        return;
    // Converting from a begin time: one skip there, at the first report
    // before it while playing.
    if (!f.m_bBeginSkipDone && Param - f.m_dwStart < g_dwBeginTime && (m_playState & RVN_PLAY_PLAYING)) {
        // Set before the skip is made, so that further early reports do not ask for it again. With
        // a begin time of 0 this branch is never entered.
        f.m_bBeginSkipDone = true;
        f.SkipForH264();
        return;
    }
    if (Param > g_dwBeginTime)
        g_dwCurrTime = Param;
    const bool converter = RVNConverterMode();
    uint32_t dwTime = f.RecordTimeOf(Param);
    const uint32_t pos = Param - f.m_dwStart;
    // Only positions inside the conversion range reach the output, both ends included.
    if (converter && g_dwBeginTime <= pos && pos <= g_dwEndTime) {
        bool saveJpeg = false;
        uint32_t stamp = 0;
        f.CheckSaveJpegFile(pos, saveJpeg, stamp);
        if (f.m_nSVSStatus == 0)
            f.Sync(pos, saveJpeg, stamp);
        // Looked at again after the output calls: once the run is over, the bar, the table of
        // contents and the end test are left alone.
        if (f.m_bRunEnded)
            return;
    }
    GtkWidget* bar = f.m_wStreamState;
    const uint32_t total = f.TotalProgress();
    if (bar)
        gtk_streamstate_set_play_progress(bar, pos / 100);
    f.UpdateProgress(pos / 100);
    // Rows hold times from the session start: the play time is given so.
    if (dwTime > f.m_dwStart)
        f.SetTocPlayingIndex(int32_t(dwTime - f.m_dwStart));
    // The end: the position reaches the playable total (in tenths), or,
    // converting, passes the conversion's end time (at once without one:
    // the table of contents was exported while loading).
    const bool over = (converter && Param > f.m_dwStart + g_dwEndTime) || (total > 0 && pos / 100 >= total);
    // The playing bit also keeps the end from being handled twice, since STOP clears it. The test
    // on the total above keeps a total not yet known from counting as reached.
    if (!over || !(m_playState & RVN_PLAY_PLAYING))
        return;
    if (bar)
        gtk_streamstate_set_play_progress(bar, total);
    if (!converter) {
        f.SetTocPlayingIndex(-1);
        // Playing stops at the end; the recording stays open. Without a
        // window nobody could close it: the run ends there.
        PlayCmd(RVN_PLAY_CMDID_STOP, 0, 0);
        if (f.ReportsToStderr())
            f.EndRun(RVN_PFW_STATUS_OK);
        return;
    }
    f.UpdateProgress(total);
    f.CleanupForH264();
    f.SetTocPlayingIndex(-1);
    // The output is checked first: a failure ends the run with its status.
    if (!f.FinishConversion())
        return;
    g_usleep(300 * 1000);
    RVNPFWLOG("Stop RVN Player");
    PlayCmd(RVN_PLAY_CMDID_STOP, 0, 0);
    // The file is dealt with before EndRun, which comes last because it reports success for the
    // whole run.
    f.ReOpenFile(true);
    f.EndRun(RVN_PFW_STATUS_OK);
}

// Brings the widgets in line with a command already sent. Nothing happens unless the frame is
// open, and each widget may be missing.
void CRVNMainFrame::UpdateFrame(uint32_t nCmd)
{
    RVNPFWLOG("CRVNMainFrame::UpdateFrame, nCmd=%d, m_dwState=%d", int(nCmd), int(m_dwState));
    if (!(m_dwState & RVN_FRAME_OPEN))
        return;
    switch (nCmd) {
    case 1:
        ShowMeetingInfoPage(true, true);
        if (m_wToolBar) {
            gtk_rvntoolbar_change_state(m_wToolBar, 101, TRUE);
            gtk_rvntoolbar_change_state(m_wToolBar, 1101, TRUE);
        }
        StartH264();
        if (m_wPlayControl)
            gtk_set_playcontrol_playstate(m_wPlayControl, 0);
        if (m_wStreamState)
            gtk_streamstate_enable_drag(m_wStreamState, TRUE);
        break;
    case 2:
    case 3:
        // Commands 2 and 3 differ only in the play control's state; dragging stays possible in
        // both.
        if (m_wPlayControl)
            gtk_set_playcontrol_playstate(m_wPlayControl, nCmd == 2 ? 1 : 0);
        if (m_wStreamState)
            gtk_streamstate_enable_drag(m_wStreamState, TRUE);
        break;
    case 4:
        if (m_wPlayControl)
            gtk_set_playcontrol_playstate(m_wPlayControl, 2);
        // The bar returns to zero and can no longer be dragged, until one of the commands above
        // enables it again.
        if (m_wStreamState) {
            gtk_streamstate_set_play_progress(m_wStreamState, 0);
            gtk_streamstate_enable_drag(m_wStreamState, FALSE);
        }
        ShowMeetingInfoPage(true, true);
        CleanupForH264();
        if (m_wToolBar)
            gtk_rvntoolbar_reset(m_wToolBar, FALSE);
        break;
    default:
        break;
    }
}

// Jumps to the time of a picked row, but only while playing or paused. Works with a position
// relative to the start and adds the start back when it calls PlayCmd.
void CRVNMainFrame::OnTOCSkip(int nIndex, int)
{
    const uint32_t state = m_playlogic.GetPlayState();
    if (!m_bShowPlayCtrl || !(state & (RVN_PLAY_PLAYING | RVN_PLAY_PAUSED)) || !m_pTOC || !m_pSessions)
        return;
    uint32_t dwStart = m_dwStart;
    // A row that cannot be found is treated as a pick at m_dwEnd.
    uint32_t skip = m_dwEnd;
    tagListItem* item = m_pTocWindow ? m_pTocWindow->GetListItem(nIndex) : nullptr;
    if (item) {
        if (m_pOptionInfo && !m_bFullPlay)
            dwStart = std::max(m_dwStart, m_dwOptionStart);
        // The pause manager takes the pauses out of the row's time, because bar and skip command
        // count in play time.
        if (m_pPauseMgr)
            skip = m_pPauseMgr->ReCalcPlayTimeSubPause(item->dwEventTime - (m_bNeedSkipAtBegin ? dwStart : m_dwStart),
                                                       1);
        else
            skip = item->dwEventTime - dwStart;
        // A floating component is enabled before the download test, so it is switched on even if
        // the jump itself is dropped.
        if (gccinfo[CCInfoIndex(int32_t(item->dwSessionType))].flag & CC_FLAG_FLOAT)
            EnableCComponent(int32_t(item->dwSessionType), true);
    }
    GtkWidget* bar = m_wStreamState;
    // A place that is not loaded yet is not skipped to: a row at 90000 needs a download mark of at
    // least 900.
    if (BarProgress(bar, gtk_streamstate_get_download_progress) < skip / 100)
        return;
    const uint32_t total = BarProgress(bar, gtk_streamstate_get_total_progress);
    // A pick within the last 3 tenths stops playback instead of skipping. While paused, the skip
    // is made as usual.
    if (skip / 100 + 3 >= total && (state & RVN_PLAY_PLAYING)) {
        SetTocPlayingIndex(-1);
        g_usleep(300 * 1000);
        m_playlogic.PlayCmd(RVN_PLAY_CMDID_STOP, 0, 0);
        return;
    }
    // The bar moves before the command is sent because OnDataReady takes the position to resume
    // from it.
    if (bar)
        gtk_streamstate_set_play_progress(bar, skip / 100);
    UpdateProgress(skip / 100);
    m_playlogic.PlayCmd(RVN_PLAY_CMDID_SKIP, m_dwStart + skip, 0);
}

// Takes 0 and -1 directly as an index; another value is a time in milliseconds, for which the
// matching row is looked up from the current one. With a negative current index times are ignored,
// so after -1 the table follows again only once an index has been set.
void CRVNMainFrame::SetTocPlayingIndex(int32_t t)
{
    CTocWindow* toc = static_cast<CTocWindow*>(LoadCComponent(1101, true));
    if (!toc)
        return;
    if (t == 0 || t == -1) {
        toc->SetCurrentIndex(t);
        return;
    }
    const int i = toc->GetCurrentIndex();
    if (!toc->GetCurrentList() || i < 0)
        return;
    uint32_t s = m_dwStart;
    if (m_pOptionInfo && !m_bFullPlay)
        s = std::max(m_dwStart, m_dwOptionStart);
    const uint32_t now = uint32_t(t);
    // A missing row gives -1. The 64-bit result keeps that value apart from real times, which use
    // the full unsigned range.
    auto rel = [&](int row) -> int64_t {
        tagListItem* it = toc->GetListItem(row);
        return it ? int64_t(uint32_t(it->dwEventTime - s)) : -1;
    };
    // Playback went back: walk up to the nearest row that is not later than now, or to the first
    // row if there is none.
    if (rel(i) > int64_t(now)) {
        int j = i - 1;
        while (j >= 0 && rel(j) > int64_t(now))
            --j;
        toc->SetCurrentIndex(j >= 0 ? j : 0);
        return;
    }
    // The next row is not reached yet or does not exist, so the current one stays.
    if (!toc->GetListItem(i + 1) || rel(i + 1) >= int64_t(now))
        return;
    // Several rows may have passed since the last report. With rows at 0, 5000, 9000 and 12000,
    // current row 0 and a time of 10000, the walk stops at index 3 and row 2 is set.
    int j = i + 2;
    while (toc->GetListItem(j) && rel(j) < int64_t(now))
        ++j;
    toc->SetCurrentIndex(j - 1);
}

// PlayCmd passes true when play begins and false on STOP, so pausing leaves the table as it is.
void CRVNMainFrame::SetTocPlayState(bool bSelectable)
{
    if (CTocWindow* toc = static_cast<CTocWindow*>(LoadCComponent(1101, true)))
        toc->SetPlayState(bSelectable);
}

void CRVNMainFrame::UpdateDownloadProgress(uint32_t progress)
{
    if (CTocWindow* toc = static_cast<CTocWindow*>(LoadCComponent(1101, true)))
        // Rows hold their times from the session start, as the download
        // reports do.
        toc->SetDownloadProgress(progress);
}

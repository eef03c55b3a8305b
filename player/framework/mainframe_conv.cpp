// The main frame as a converter: its settings, the encoder's start and stop,
// module frames into the frame buffer, the progress line and the table of
// contents as XML.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "player/framework/component.h"
#include "player/framework/gtkstreamstate.h"
#include "player/framework/h264encodeproxy.h"
#include "player/framework/mainframe.h"
#include "player/framework/rgbbuffer.h"
#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rvn_pfw_interface.h"
#include "player/framework/rvn_toc_info.h"
#include "player/framework/rvnpfwlog.h"

namespace {

constexpr uint32_t kSharingFileStep = 10000;

// The output stem when H264_FILE is unset.
constexpr char kDefaultH264File[] = "/tmp/default";

// The files of a report line: "a, b, c".
std::string FileList(const std::vector<std::string>& files)
{
    std::string names;
    for (const std::string& f : files)
        names += (names.empty() ? "" : ", ") + f;
    return names;
}

// The number of snapshot lines of a sharing begin at t that ends at end.
uint32_t SharingFiles(uint32_t t, uint32_t end)
{
    const uint32_t n = end > t ? (end - t) / kSharingFileStep : 0;
    return n ? n : 1;
}

// The end of the sharing that begins at item i: the first later sharing
// end, else the last item's time.
uint32_t SharingEnd(const std::vector<tagRVNTOCItem>& items, size_t i)
{
    for (size_t j = i + 1; j < items.size(); ++j)
        if (items[j].dwSessionType == 4 && items[j].dwEventType == RVN2_EVENT_CC_END)
            return items[j].dwEventTime;
    return items.back().dwEventTime;
}

// The encoder takes pictures of at most this many blocks of 16 x 16 pixels
// (4096 x 2304, say).
constexpr uint32_t kMaxMacroblocks = 36864;

// A converter variable that, when set, must be a whole number within
// [min, max]: false with the cause when it is not.
bool CheckNumber(const char* name, uint32_t min, uint32_t max, const char* what, std::string& error)
{
    const char* v = getenv(name);
    if (!v)
        return true;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = strtoull(v, &end, 10);
    if (errno == 0 && end != v && *end == '\0' && *v != '-' && value >= min && value <= max)
        return true;
    char text[256];
    snprintf(text, sizeof text, "%s=\"%.64s\": %s must be a whole number from %u to %u", name, v, what, min, max);
    error = text;
    return false;
}

// The folder of the output stem H264_FILE names must exist and take files.
bool CheckOutputFolder(const std::string& stem, std::string& error)
{
    const size_t slash = stem.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : stem.substr(0, slash);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "H264_FILE=\"" + stem + "\": the folder " + dir + " does not exist";
        return false;
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "H264_FILE=\"" + stem + "\": the folder " + dir + " cannot be written: " + strerror(errno);
        return false;
    }
    return true;
}

std::string WindowText()
{
    return RVNClockText(g_dwBeginTime) + " to " + RVNClockText(g_dwEndTime);
}

std::vector<tagRVNTOCItem> TocItems(const CRVNTocInfo& toc)
{
    std::vector<tagRVNTOCItem> items;
    for (uint32_t i = 0; i < toc.GetTocInfoItemCount(); ++i)
        if (const tagRVNTOCItem* item = toc.GetTocInfoItem(i))
            items.push_back(*item);
    return items;
}

} // namespace

uint32_t RVNEnvU32(const char* name, uint32_t def, uint32_t min, uint32_t max)
{
    const char* v = getenv(name);
    if (!v || !*v)
        return def;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = strtoull(v, &end, 10);
    if (errno != 0 || end == v || *end != '\0' || *v == '-' || value < min || value > max) {
        RVNPFWLOG("%s=%.64s is not a number from %u to %u; %u is used", name, v, min, max, def);
        return def;
    }
    return uint32_t(value);
}

void RVNReadConvWindow()
{
    // The encoder takes even sizes only.
    g_dwConvWidth = RVNEnvU32("H264_WIDTH", 768, 16, 4096) & ~1u;
    g_dwConvHeight = RVNEnvU32("H264_HEIGHT", 576, 16, 4096) & ~1u;
    g_dwBeginTime = RVNEnvU32("H264_BEGIN_TIME", 0, 0, UINT32_MAX);
    g_dwEndTime = RVNEnvU32("H264_END_TIME", 0, 0, UINT32_MAX);
}

bool RVNCheckConvSettings(std::string& error)
{
    static const struct {
        const char* name;
        uint32_t min, max;
        const char* what;
    } kNumbers[] = {
        {"H264_WIDTH", 16, 4096, "the picture width in pixels"},
        {"H264_HEIGHT", 16, 4096, "the picture height in pixels"},
        {"H264_BEGIN_TIME", 0, UINT32_MAX, "the window's begin in ms"},
        {"H264_END_TIME", 0, UINT32_MAX, "the window's end in ms"},
        {"H264_FPS", 1, 60, "the frame rate in pictures a second"},
        {"H264_BITRATE", 1, UINT32_MAX / 1024, "the bit rate in kbit/s"},
    };
    for (const auto& n : kNumbers)
        if (!CheckNumber(n.name, n.min, n.max, n.what, error))
            return false;
    const uint32_t w = RVNEnvU32("H264_WIDTH", 768, 16, 4096);
    const uint32_t h = RVNEnvU32("H264_HEIGHT", 576, 16, 4096);
    char text[256];
    if (uint64_t((w + 15) / 16) * ((h + 15) / 16) > kMaxMacroblocks) {
        snprintf(text, sizeof text,
                 "H264_WIDTH x H264_HEIGHT = %u x %u: larger than the encoder takes (at most %u blocks of 16 x 16 "
                 "pixels, such as 4096 x 2304)",
                 w, h, kMaxMacroblocks);
        error = text;
        return false;
    }
    // A name set empty names nothing: refused like a bad number.
    for (const char* name : {"H264_FILE", "TOC_FILE"})
        if (const char* v = getenv(name); v && !*v) {
            error = std::string(name) + " is set but empty: it must name a file, or be unset";
            return false;
        }
    const char* toc = getenv("TOC_FILE");
    if (g_dwEndTime == 0 && !(toc && *toc)) {
        error = "H264_END_TIME=0 asks for the table of contents only, but TOC_FILE is unset: nothing to write";
        return false;
    }
    if (g_dwEndTime != 0 && g_dwEndTime <= g_dwBeginTime) {
        snprintf(text, sizeof text, "H264_END_TIME=%u is not after H264_BEGIN_TIME=%u", g_dwEndTime, g_dwBeginTime);
        error = text;
        return false;
    }
    if (g_dwEndTime != 0) {
        const tagConvSettings s = RVNConvSettings();
        if (!CheckOutputFolder(s.file, error))
            return false;
    }
    for (const auto& side : {std::make_pair("H264_WIDTH", w), std::make_pair("H264_HEIGHT", h)})
        if (side.second & 1) {
            snprintf(text, sizeof text, "%s=%u is odd, which the encoder cannot take: the pictures are %u %s",
                     side.first, side.second, side.second - 1,
                     side.first == std::string("H264_WIDTH") ? "pixels wide" : "pixels high");
            RVNReportLine(text);
        }
    return true;
}

bool RVNCheckConvNames(std::string& error)
{
    if (g_dwEndTime == 0)
        return true;
    const tagConvSettings s = RVNConvSettings();
    const size_t slash = s.file.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : s.file.substr(0, slash);
    // Every picture's time is at least the window's begin.
    const std::string begin = std::to_string(g_dwBeginTime);
    const std::string shortest = s.file + "_" + begin + "_" + begin + ".avc";
    const std::string name = shortest.substr(slash == std::string::npos ? 0 : slash + 1);
    const long max = pathconf(dir.c_str(), _PC_NAME_MAX);
    const size_t limit = max > 0 ? size_t(max) : NAME_MAX;
    if (name.size() > limit) {
        error = "H264_FILE=\"" + s.file + "\": the output name " + name + " is " + std::to_string(name.size()) +
                " bytes long, past the " + std::to_string(limit) + " bytes a name may have in " + dir +
                "; nothing was converted";
        return false;
    }
    if (shortest.size() > PATH_MAX - 1) {
        error = "H264_FILE=\"" + s.file + "\": the output path " + shortest + " is " +
                std::to_string(shortest.size()) + " bytes long, past the " + std::to_string(PATH_MAX - 1) +
                " bytes a path may have; nothing was converted";
        return false;
    }
    return true;
}

tagConvSettings RVNConvSettings()
{
    tagConvSettings s;
    s.fps = RVNEnvU32("H264_FPS", 4, 1, 60);
    s.bitrate = RVNEnvU32("H264_BITRATE", 1536, 1, UINT32_MAX / 1024) * 1024;
    const char* file = getenv("H264_FILE");
    s.file = file && *file ? std::string(file) : std::string(kDefaultH264File);
    return s;
}

std::string RVNXmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::string RVNTocXml(const std::vector<tagRVNTOCItem>& items, const std::string& stem)
{
    const std::string name = RVNXmlEscape(stem);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<module name=\"toc\">\n";
    char line[128];
    auto file = [&](uint32_t t) {
        snprintf(line, sizeof(line), "<file timestamp=\"%d\" name=\"", int32_t(t));
        xml += line;
        xml += name;
        snprintf(line, sizeof(line), "-%d.jpeg\"/>\n", int32_t(t));
        xml += line;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const tagRVNTOCItem& it = items[i];
        snprintf(line, sizeof(line), "<item timestamp=\"%d\" session=\"%d\" type=\"%d\"", int32_t(it.dwEventTime),
                 int32_t(it.dwSessionType), int32_t(it.dwEventType));
        xml += line;
        if (it.dwSessionType == RVN_TOC_SESSION_DOCUMENT && it.dwEventType == RVN_TOC_EVENT_DOC_PAGE_SWITCH) {
            xml += ">\n";
            file(it.dwEventTime);
            xml += "</item>\n";
        } else if (it.dwSessionType == 4 && it.dwEventType == RVN2_EVENT_CC_BEGIN) {
            xml += ">\n";
            const uint32_t n = SharingFiles(it.dwEventTime, SharingEnd(items, i));
            for (uint32_t j = 0; j < n; ++j)
                file(it.dwEventTime + j * kSharingFileStep);
            xml += "</item>\n";
        } else {
            xml += "/>\n";
        }
    }
    xml += "</module>\n";
    return xml;
}

void CRVNMainFrame::SetRgbData(uint32_t type, rgb_t frame)
{
    int hatch = 0;
    if (type == 4) {
        m_nSVSStatus = 0;
        hatch = frame.flags == 1;
    }
    if (frame.buffer) {
        const uint32_t bpp = frame.bits_per_pixel;
        if (bpp < 24 || bpp > 39) {
            RVNPFWLOG("CRVNMainFrame::SetRgbData, type=%u: %u bits per pixel are not taken", type, bpp);
        } else {
            GdkPixdata pixdata;
            pixdata.magic = GDK_PIXBUF_MAGIC_NUMBER;
            pixdata.length = gint32(uint64_t(frame.height) * frame.rowstride + GDK_PIXDATA_HEADER_LENGTH);
            pixdata.pixdata_type = bpp < 32 ? 0x1010001 : 0x1010002;
            pixdata.rowstride = frame.rowstride;
            pixdata.width = frame.rowstride / (bpp / 8);
            pixdata.height = frame.height;
            pixdata.pixel_data = frame.buffer;
            SetPixData(type, &pixdata, int(frame.flags), frame.title);
        }
    } else if (CRgbBuffer* buffer = CaptureBuffer()) {
        if (frame.height == 1) {
            buffer->SaveThumbnail(0, 0, hatch);
        } else if (frame.height == 0) {
            if (m_nSVSStatus == 0)
                buffer->Sync(0, false, 0, hatch);
        } else {
            // The first 1.5 s of the session's play bring its documents up.
            if (buffer->PlayedTime() > 1499 && m_nLastDocID != 0 && frame.height != m_nLastDocID)
                buffer->SaveThumbnail(1, 1, hatch);
            m_nLastDocID = frame.height;
        }
    }
    free(frame.title);
}

void CRVNMainFrame::SetPixData(uint32_t type, GdkPixdata* pixdata, int flags, char* title)
{
    if (!m_pRgbBuffer)
        return;
    if ((type == 101 && !m_bShowPList) || (type == 1101 && !m_bShowTOC))
        return;
    m_pRgbBuffer->SetData(type, pixdata, flags, title);
}

void CRVNMainFrame::SendHeldFrame(uint32_t type)
{
    if (CComponent* c = cc.Get(type))
        c->OnCommand(RVN_CC_CMD_FRAME_DUE, 0, 0);
}

void CRVNMainFrame::SetSVSStatus(uint32_t status)
{
    // A sharing frame held from before a screen video's start came before
    // it: it clears the status it then finds, not the new one.
    if (status != 0 && m_pRgbBuffer && m_pRgbBuffer->IsStepped())
        SendHeldFrame(4);
    if (m_nSVSStatus == 0 && status == 1 && m_pRgbBuffer) {
        const bool cut = g_dwBeginTime == 0 && m_pRgbBuffer->GetMeetingInfoOnly();
        m_pRgbBuffer->SetMeetingInfoOnly(0);
        // Stepped, the pair ends after the pictures taken so far, whatever
        // the encoder's pace.
        if (m_pEncodeProxy && m_pRgbBuffer->IsStepped())
            m_pEncodeProxy->WaitForBacklog(0);
        if (m_pEncodeProxy && m_pEncodeProxy->GetVideoConverter())
            m_pEncodeProxy->GetVideoConverter()->CloseFile(cut);
    }
    m_nSVSStatus = status;
}

void CRVNMainFrame::StartH264()
{
    delete m_pEncodeProxy;
    m_pEncodeProxy = nullptr;
    if (!CaptureBuffer() || m_bRunEnded)
        return;
    const tagConvSettings s = RVNConvSettings();
    if (!m_bKilledRunsRemoved) {
        // What a killed conversion of this stem left (its pair under working
        // names, and its mark) goes before anything is written, as rvntool
        // does: it would stand beside the finished pairs for ever.
        m_bKilledRunsRemoved = true;
        const std::vector<std::string> removed = CConvOutputs::RemoveKilledRuns(s.file);
        if (!removed.empty())
            RVNReportLine("removed " + std::to_string(removed.size()) + (removed.size() == 1 ? " file" : " files") +
                          " that a killed conversion left: " + FileList(removed));
    }
    m_pRgbBuffer->SetSessionStart(m_dwStart);
    m_pRgbBuffer->Initialize(int(s.fps));
    H264Param param = {g_dwConvWidth, g_dwConvHeight, s.fps, s.bitrate, s.file.c_str()};
    m_pEncodeProxy = new CH264EncodeProxy(m_pRgbBuffer, param);
    VideoConverter* converter = m_pEncodeProxy->GetVideoConverter();
    if (converter)
        converter->SetOutputs(m_pConvOutputs);
    // Only the table of contents' export goes on without the encoder.
    if (!m_pEncodeProxy->IsInitialized() && g_dwEndTime != 0) {
        const std::string why = converter ? converter->GetError() : std::string();
        FailConversion(RVN_PFW_STATUS_ENCODER, why.empty() ? "the H.264 encoder cannot be set up" : why);
        return;
    }
    // On a stepped clock the picture is taken at each frame time of the
    // recording, after everything due then was drawn.
    const bool stepped = RVNFrameworkClock().IsStepped();
    m_pRgbBuffer->SetStepped(stepped);
    m_bCaptured = false;
    m_dwFramePeriod = 1000 / s.fps;
    if (stepped)
        m_captureTimer.Start(RVN_CLOCK_STEP_MS, RVN_CLOCK_ORDER_CAPTURE);
}

void CRVNMainFrame::OnCaptureTick()
{
    if (!m_pRgbBuffer || !m_pEncodeProxy || !m_pPSECtl)
        return;
    const uint32_t state = m_playlogic.GetPlayState();
    if (!(state & RVN_PLAY_PLAYING) || (state & RVN_PLAY_SKIP_PENDING))
        return;
    // The picture's time is play time, as the window's: a pause gives no
    // pictures (the time stands) and leaves no gap in their times.
    const uint32_t recorded = m_pPSECtl->GetCurPlayTime();
    const uint32_t now = PlayTimeOf(recorded);
    if (now < m_dwStart)
        return;
    const uint32_t pos = now - m_dwStart;
    if (pos < g_dwBeginTime || pos > g_dwEndTime)
        return;
    // A recording time that stands (buffering, a skip) gives no picture.
    if (m_bCaptured && (now <= m_dwLastCapture || now < m_dwNextCapture))
        return;
    // A sharing frame ends a screen video's status as it comes: the one the
    // sharing module holds comes now.
    if (m_nSVSStatus != 0)
        SendHeldFrame(4);
    if (m_nSVSStatus != 0)
        return;
    g_dwCurrTime = now;
    // The view of the picture's own time: the time reports that switch it
    // come only every 200 ms (the sessions' times are the meeting's clock).
    SessionActive(recorded);
    // The document and sharing modules hold their frames back until a
    // picture is due: their last ones come now, whatever view the picture
    // shows, so that the rows stand as they would with every frame sent.
    SendHeldFrame(6);
    SendHeldFrame(4);
    if (m_pRgbBuffer->Capture(now)) {
        m_pEncodeProxy->FrameQueued();
        // The pictures are encoded in step: a frame or two ahead at most.
        m_pEncodeProxy->WaitForBacklog(1);
    }
    m_bCaptured = true;
    m_dwLastCapture = now;
    // Frame times fall on the window's begin plus whole frame periods.
    const uint32_t base = m_dwStart + g_dwBeginTime;
    m_dwNextCapture = base + ((now - base) / m_dwFramePeriod + 1) * m_dwFramePeriod;
}

void CRVNMainFrame::DiscardConversion()
{
    CleanupForH264();
    if (!m_pConvOutputs)
        return;
    const std::vector<std::string> files = m_pConvOutputs->GetFiles();
    if (m_pConvOutputs->RemoveAll() == 0)
        return;
    RVNReportLine("the unfinished output is removed: " + FileList(files));
}

bool CRVNMainFrame::FinishConversion()
{
    if (g_dwEndTime == 0) {
        // The table of contents' export: written while loading, or nothing.
        const char* path = getenv("TOC_FILE");
        if (!m_bTocSaved) {
            FailConversion(RVN_PFW_STATUS_NOTHING, std::string("the recording holds no table of contents to write to ") +
                                                        (path ? path : ""));
            return false;
        }
        m_bConvFinished = true;
        return true;
    }
    const std::string error = m_pConvOutputs ? m_pConvOutputs->GetError() : std::string();
    if (!error.empty()) {
        FailConversion(RVN_PFW_STATUS_ENCODER, error);
        return false;
    }
    const uint32_t frames = m_pConvOutputs ? m_pConvOutputs->GetFrames() : 0;
    if (frames == 0) {
        FailConversion(RVN_PFW_STATUS_NOTHING, "nothing was drawn to convert from " + WindowText());
        return false;
    }
    if (m_pConvOutputs->GetPictures() == 0) {
        FailConversion(RVN_PFW_STATUS_ENCODER,
                       "the H.264 encoder gave no picture for the " + std::to_string(frames) + " frames it took");
        return false;
    }
    m_bConvFinished = true;
    return true;
}

void CRVNMainFrame::FailConversion(uint32_t status, const std::string& cause)
{
    if (m_bRunEnded)
        return;
    RVNReportLine(cause);
    EndRun(status);
}

bool CRVNMainFrame::CheckConversionWindow()
{
    if (m_bRunEnded)
        return false;
    if (!RVNConverterMode() || g_dwEndTime == 0)
        return true;
    if (m_dwTotalTime && g_dwBeginTime >= m_dwTotalTime) {
        FailConversion(RVN_PFW_STATUS_NOTHING, "nothing to convert: the window from " + WindowText() +
                                                   " begins after the recording's end at " +
                                                   RVNClockText(m_dwTotalTime));
        return false;
    }
    // Without session activity (none came) there is nothing to judge by.
    if (m_pSessions && !HasSharingBetween(g_dwBeginTime, g_dwEndTime)) {
        FailConversion(RVN_PFW_STATUS_NOTHING,
                       "nothing to convert: no shared documents or applications can be shown from " + WindowText() +
                           " (times from the recording's start, pauses left out)");
        return false;
    }
    return true;
}

void CRVNMainFrame::CleanupForH264()
{
    RVNPFWLOG("CRVNMainFrame::CleanupForH264, Enter");
    m_captureTimer.Stop();
    if (m_pRgbBuffer)
        m_pRgbBuffer->StopDataThread();
    delete m_pEncodeProxy;
    m_pEncodeProxy = nullptr;
    RVNPFWLOG("CRVNMainFrame::CleanupForH264, Leave");
}

void CRVNMainFrame::SkipForH264()
{
    // The window's begin counts from the session's start, as the play
    // position does (a skip to the begin as a time of the meeting's clock
    // would land the session's start before it).
    if (m_wStreamState)
        gtk_streamstate_set_play_progress(m_wStreamState, g_dwBeginTime / 100);
    UpdateProgress(g_dwBeginTime / 100);
    m_playlogic.PlayCmd(RVN_PLAY_CMDID_SKIP, m_dwStart + g_dwBeginTime, 0);
}

void CRVNMainFrame::CheckSaveJpegFile(uint32_t pos, bool& saveJpeg, uint32_t& jpegTimeStamp)
{
    while (m_nJpegIndex < m_H264JpegVec.size() && pos >= m_H264JpegVec[m_nJpegIndex].first) {
        saveJpeg = true;
        jpegTimeStamp = m_H264JpegVec[m_nJpegIndex].second;
        ++m_nJpegIndex;
    }
}

void CRVNMainFrame::Sync(uint32_t pos, bool, uint32_t jpegTimeStamp)
{
    // The output failing (a full disk, a file another run holds) ends the
    // conversion at once.
    const std::string error = m_pConvOutputs ? m_pConvOutputs->GetError() : std::string();
    if (!error.empty()) {
        FailConversion(RVN_PFW_STATUS_ENCODER, error);
        return;
    }
    if (m_pEncodeProxy)
        m_pEncodeProxy->Sync(pos);
    if (m_pRgbBuffer)
        m_pRgbBuffer->Sync(pos, false, jpegTimeStamp, 0);
}

void CRVNMainFrame::UpdateProgress(uint32_t elapsed)
{
    if (!RVNConverterMode() || g_dwEndTime == 0)
        return;
    // The window asked, ending early at the recording's end; in tenths, as
    // the position.
    const uint32_t begin = g_dwBeginTime / 100;
    const uint32_t end = (m_dwTotalTime && m_dwTotalTime < g_dwEndTime ? m_dwTotalTime : g_dwEndTime) / 100;
    int percent;
    if (end <= begin)
        percent = elapsed >= begin ? 100 : 0;
    else if (elapsed <= begin)
        percent = 0;
    else
        percent = int(std::min<uint64_t>(100, uint64_t(elapsed - begin) * 100 / (end - begin)));
    {
        // The conversion's own text for the program that runs it, each one
        // over the last: the play bar's share of the whole recording (the
        // position the end puts at the total), the bar's time text; a frame
        // without a display has no bar and reads 0 %. The run's end closes
        // the line.
        uint32_t barTotal = 0, barPlay = 0;
        const gchar* desc = nullptr;
        if (m_wStreamState) {
            barTotal = gtk_streamstate_get_total_progress(m_wStreamState);
            barPlay = gtk_streamstate_get_play_progress(m_wStreamState);
            desc = gtk_streamstate_get_state_description(m_wStreamState);
        }
        const int share = barTotal ? int(std::min(100.0, double(barPlay) * 100 / barTotal)) : 0;
        printf("\rVideo data conversion %d%% complete [%s]", share, desc ? desc : "");
        fflush(stdout);
        RVNProgressTextOpened();
    }
    if (percent == m_nProgressPercent)
        return;
    // A line a second at most (each new one on a terminal), the first and
    // the last always.
    const int64_t now = g_get_monotonic_time();
    const bool tty = isatty(STDERR_FILENO);
    if (!tty && m_nProgressPercent >= 0 && percent < 100 && now - m_nProgressWritten < G_USEC_PER_SEC)
        return;
    m_nProgressPercent = percent;
    m_nProgressWritten = now;
    RVNProgressLine("converting " + WindowText() + ": " + std::to_string(percent) + " %", percent == 100);
}

bool CRVNMainFrame::SaveTOC(const char* xmlPath)
{
    if (!m_pTOC) {
        RVNPFWLOG("CRVNMainFrame::SaveTOC(), m_pTOC is NULL");
        return false;
    }
    if (!xmlPath) {
        RVNPFWLOG("CRVNMainFrame::SaveTOC(), xmlPath is NULL");
        return false;
    }
    FILE* f = fopen(xmlPath, "wb");
    if (!f) {
        const int e = errno;
        RVNPFWLOG("CRVNMainFrame::SaveTOC(), open file %s failed", xmlPath);
        if (RVNConverterMode())
            FailConversion(RVN_PFW_STATUS_ENCODER,
                           std::string("cannot create the table of contents ") + xmlPath + ": " + strerror(e));
        return false;
    }
    RVNPFWLOG("CRVNMainFrame::SaveTOC(), xmlPath = %s", xmlPath);
    struct stat st;
    const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    const std::string xml = RVNTocXml(TocItems(*m_pTOC), RVNMp4Stem());
    const bool ok = fwrite(xml.data(), 1, xml.size(), f) == xml.size();
    const int e = errno;
    if (fclose(f) != 0 || !ok) {
        const int closed = errno;
        RVNPFWLOG("CRVNMainFrame::SaveTOC(), writing %s failed", xmlPath);
        if (RVNConverterMode()) {
            // A file emptied by this run and not whole: no table is left
            // that reads as written (a device is not a file to remove).
            if (regular)
                unlink(xmlPath);
            FailConversion(RVN_PFW_STATUS_ENCODER, std::string("cannot write the table of contents ") + xmlPath +
                                                       ": " + strerror(ok ? closed : e));
        }
        return false;
    }
    return true;
}

void CRVNMainFrame::ConvertTOC()
{
    if (!m_pTOC)
        return;
    if (g_dwEndTime == 0) {
        const char* path = getenv("TOC_FILE");
        if (path && *path && SaveTOC(path))
            m_bTocSaved = true;
        return;
    }
    const std::vector<tagRVNTOCItem> items = TocItems(*m_pTOC);
    // The sharing starts are told counted from the session's start, as the
    // buffer counts its time.
    if (m_pRgbBuffer)
        m_pRgbBuffer->SetSessionStart(m_dwStart);
    m_H264JpegVec.clear();
    m_nJpegIndex = 0;
    bool planned = false;
    uint32_t lastSwitch = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const tagRVNTOCItem& it = items[i];
        const uint32_t t = it.dwEventTime;
        // Item times are the meeting's clock; the window counts play time
        // from the session's start.
        const uint32_t played = PlayedSinceStart(t);
        if (played < g_dwBeginTime || played > g_dwEndTime)
            continue;
        if (it.dwSessionType == RVN_TOC_SESSION_DOCUMENT && it.dwEventType == RVN_TOC_EVENT_DOC_PAGE_SWITCH) {
            if (planned && t >= lastSwitch && t - lastSwitch <= 199)
                continue;
            uint32_t e = items.back().dwEventTime;
            for (size_t j = i + 1; j < items.size(); ++j)
                if (items[j].dwSessionType == 4 || items[j].dwSessionType == 6) {
                    e = items[j].dwEventTime;
                    break;
                }
            e = std::min({e, g_dwEndTime, m_dwTotalTime ? m_dwTotalTime : e});
            m_H264JpegVec.emplace_back(e > t && e - t > 1000 ? e - 800 : t, t);
            planned = true;
            lastSwitch = t;
        } else if (it.dwSessionType == 4 && it.dwEventType == RVN2_EVENT_CC_BEGIN) {
            if (m_pRgbBuffer)
                m_pRgbBuffer->AddASEvent(played);
            const uint32_t n = SharingFiles(t, SharingEnd(items, i));
            for (uint32_t j = 0; j < n; ++j) {
                const uint64_t at = uint64_t(t) + uint64_t(j) * kSharingFileStep;
                if (at > g_dwEndTime)
                    break;
                m_H264JpegVec.emplace_back(uint32_t(at), t);
            }
        }
    }
    // Passed in time order as the position advances.
    std::stable_sort(m_H264JpegVec.begin(), m_H264JpegVec.end(),
                     [](const std::pair<uint32_t, uint32_t>& a, const std::pair<uint32_t, uint32_t>& b) {
                         return a.first < b.first;
                     });
}

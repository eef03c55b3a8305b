// dvreplay: replays a file of recorded document-share PDUs through the viewer
// as the module entry builds it, and prints what the document-view interface
// answers after each PDU as one JSON line.
//
//   dvreplay [--no-paint] [--frames DIR] [--size WxH] [--blocks DIR]
//            [--refuse N] [--summary] FILE
//
// FILE holds records {u32 time in ms, u32 sender id, u32 length, the PDU's
// bytes}, little-endian; the sender of a recording is 0xFFFFFFFF. The clock
// (of the timers, the slide animations and the frame pacing) is the records'
// time: up to each record the player layer's tick (module
// command 10) runs every 10 ms, polling the module's timers; the
// application's idle timer pumps when more than 300 ms passed since it last
// did. The node controller answers a request for entity E with the file
// DIR/E (decimal) when there is one; the first N requests are refused
// (--refuse). The viewer starts as the module entry starts it (Initialize:
// the drawing library, the renderer, the page view on the output window, the
// timers), on a window of the display ($DISPLAY) of the output size (--size,
// 1024x768 by default), which the output-size command (23) then announces.
// Every frame the page view sends (notice 900) is written as a PNG,
// DIR/frame-NNNN.png from 0000 (--frames), and named in the JSON line of the
// record (or the tick, with the notices of its paint) that made it; after
// the last record the ticks go on for another second.
// A record of the sender 0xFFFFFFFE is a person's input at the window in
// place of a PDU: 'K' and a u32 key symbol (a key pressed, as the window's
// key handler gives it to the page view), 'C' and two i32 (a left click at
// the window's pixel: pressed and released), or 'N' (the view asks for all
// of the next slide at once, CPDDocument::PlayAllContentofNextSlide); its
// JSON line names the input instead of a result.
// --no-paint starts only the timers, without a display.
// --summary prints only the last line and the PDU count.
// A painting run whose drawing library did not start says so on standard
// error and replays on.
// Exit status: 0 replayed, 2 usage or file errors (a display that cannot be
// opened, a frame that cannot be written).
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/playback/ArmNodeController.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/common/pdcommon/OXMemory.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvModuleCommand.h"
#include "docshare/viewer/DvWbView.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/playback/RDOutput.h"
// The drawing library's pango and fontconfig keep their caches for the life
// of the process.
#include "platform/trvbase/TRVGtkLeaks.h"
#include "docshare/playback/tests/DvReplayShared.h"

#include <X11/Xlib.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "common/HelperCommandLine.h"
#include "common/LittleEndian.h"

using json = nlohmann::ordered_json;
using namespace dvreplay;

namespace {

json g_notices = json::array();
uint32_t g_nClock = 0;

uint32_t FakeClock()
{
    return g_nClock;
}

void FakeTimeOfDay(struct timeval* pNow)
{
    pNow->tv_sec = time_t(g_nClock / 1000);
    pNow->tv_usec = suseconds_t(g_nClock % 1000) * 1000;
}

void NoteUi(int nCode, int nLength, uint8_t* pData)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < nLength && pData; ++i) {
        hex.push_back(kDigits[pData[i] >> 4]);
        hex.push_back(kDigits[pData[i] & 15]);
    }
    g_notices.push_back({{"code", nCode}, {"payload", hex}});
}

// The player layer's node controller as far as a replay needs it: shared
// data from a folder of blocks.
class FolderController : public C_IArmNodeController {
public:
    FolderController(std::string strDir, int nRefuse) : m_strDir(std::move(strDir)), m_nRefuse(nRefuse) {}

    int32_t ApeRequestSharedData(ArmHandle, uint32_t dwID, IArmSharedDataSink* pSink) override
    {
        if (!pSink)
            return -1;
        if (m_nRefuse > 0) {
            --m_nRefuse;
            m_events.push_back({{"refused", dwID}});
            return 1;
        }
        m_events.push_back({{"requested", dwID}});
        std::vector<char> bytes;
        if (!m_strDir.empty()) {
            std::ifstream in(m_strDir + "/" + std::to_string(dwID), std::ios::binary);
            if (in)
                bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (bytes.empty())
            return 0;
        OXMemHandle hMem = 0;
        if (OXMemoryAlloc(static_cast<DWORD>(bytes.size()), &hMem) != OXMEM_OK)
            return 0;
        DWORD nLength = static_cast<DWORD>(bytes.size());
        OXMemoryWrite(hMem, 0, bytes.data(), &nLength);
        m_events.push_back({{"answered", dwID}, {"bytes", bytes.size()}});
        pSink->SharedDataReceived(0, dwID, hMem, 0);
        OXMemoryRelease(hMem);
        return 0;
    }
    int32_t ApeRequestSharedDataFirst(ArmHandle, uint32_t dwID) override
    {
        m_events.push_back({{"requested_first", dwID}});
        return 0;
    }
    int32_t ApeSendData(ArmHandle, uint32_t dwChannel, int16_t, const uint8_t*, uint32_t dwSize, int32_t,
                        uint32_t) override
    {
        m_events.push_back({{"sent", dwSize}, {"channel", dwChannel}});
        return 0;
    }

    json TakeEvents()
    {
        json out = std::move(m_events);
        m_events = json::array();
        return out;
    }

private:
    std::string m_strDir;
    int m_nRefuse;
    json m_events = json::array();
};

class ReplaySink : public IRVNPlaySink {
public:
    explicit ReplaySink(IArmNodeController& arm) : m_arm(arm) {}
    uint8_t AttachDocView(IRVNDocView& docView) override
    {
        m_pDocView = &docView;
        docView.RVN_OnInitArm(&m_arm);
        return 1;
    }
    IRVNDocView* m_pDocView = nullptr;

private:
    IArmNodeController& m_arm;
};

// Reads the records one by one, so that a replay's memory does not grow
// with the file.
class RecordReader {
public:
    explicit RecordReader(const std::string& strPath) : m_in(strPath, std::ios::binary) {}
    bool IsOpen() const { return m_in.is_open(); }
    bool Failed() const { return m_bFailed; }
    // False at the end of the file or at a record cut short (Failed).
    bool Next(uint32_t& nTime, uint32_t& nSender, std::vector<uint8_t>& bytes)
    {
        uint8_t head[12];
        m_in.read(reinterpret_cast<char*>(head), sizeof(head));
        if (m_in.gcount() == 0)
            return false;
        if (m_in.gcount() != sizeof(head)) {
            m_bFailed = true;
            return false;
        }
        auto u32 = [&](int i) {
            return uint32_t(head[i]) | uint32_t(head[i + 1]) << 8 | uint32_t(head[i + 2]) << 16 |
                   uint32_t(head[i + 3]) << 24;
        };
        nTime = u32(0);
        nSender = u32(4);
        const uint32_t nLength = u32(8);
        bytes.resize(nLength);
        m_in.read(reinterpret_cast<char*>(bytes.data()), nLength);
        if (static_cast<uint32_t>(m_in.gcount()) != nLength) {
            m_bFailed = true;
            return false;
        }
        return true;
    }

private:
    std::ifstream m_in;
    bool m_bFailed = false;
};

constexpr uint32_t kInputSender = 0xFFFFFFFE;

// A person's input at the window (kInputSender); what it was, or "" for
// bytes that name none.
std::string DeliverInput(CDvApp& app, const std::vector<uint8_t>& b)
{
    auto* pView = dynamic_cast<CDvWbView*>(app.GetWbView());
    if (!pView || b.empty())
        return "";
    switch (b[0]) {
    case 'K': {
        if (b.size() < 5)
            return "";
        const uint32_t nKey = LeRead32(&b[1]);
        pView->HandleToolbarMessage(DV_TOOLMSG_KEYDOWN, nKey & 0xFFFF, 0, 0, nullptr);
        return "key " + std::to_string(nKey);
    }
    case 'C': {
        if (b.size() < 9)
            return "";
        XEvent ev = {};
        ev.xbutton.type = ButtonPress;
        ev.xbutton.button = Button1;
        ev.xbutton.x = int32_t(LeRead32(&b[1]));
        ev.xbutton.y = int32_t(LeRead32(&b[5]));
        pView->OnLButtonDown(nullptr, &ev);
        ev.xbutton.type = ButtonRelease;
        pView->OnLButtonUp(nullptr, &ev);
        return "click " + std::to_string(ev.xbutton.x) + " " + std::to_string(ev.xbutton.y);
    }
    case 'N': {
        CPDDocument* pDoc = app.GetActiveDoc();
        if (!pDoc)
            return "";
        pDoc->PlayAllContentofNextSlide(1, pView);
        return "next slide";
    }
    default:
        return "";
    }
}

const char kUsage[] =
    "usage: dvreplay [--no-paint] [--frames DIR] [--size WxH] [--blocks DIR] [--refuse N] [--summary] FILE\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace


static const char* const kOptions[] = {"--no-paint", "--frames", "--size", "--blocks", "--refuse", "--summary", nullptr};

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, kOptions);
    if (command >= 0)
        return command;
    std::string strFile, strBlocks;
    int nRefuse = 0;
    bool bSummary = false;
    bool bNoPaint = false;
    int nWidth = 1024, nHeight = 768;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-paint") {
            bNoPaint = true;
        } else if (a == "--frames" && i + 1 < argc) {
            g_strFrames = argv[++i];
        } else if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &nWidth, &nHeight) != 2 || nWidth < 1 || nHeight < 1 ||
                nWidth > 8192 || nHeight > 8192)
                return Usage();
        } else if (a == "--summary") {
            bSummary = true;
        } else if (a == "--blocks" && i + 1 < argc) {
            strBlocks = argv[++i];
        } else if (a == "--refuse" && i + 1 < argc) {
            nRefuse = std::atoi(argv[++i]);
        } else if (!a.empty() && a[0] != '-' && strFile.empty()) {
            strFile = a;
        } else {
            return Usage();
        }
    }
    if (strFile.empty())
        return Usage();
    RecordReader reader(strFile);
    if (!reader.IsOpen()) {
        std::fprintf(stderr, "dvreplay: %s cannot be opened\n", strFile.c_str());
        return 2;
    }

    if (bNoPaint && !g_strFrames.empty())
        return Usage();
    Display* dpy = nullptr;
    if (!bNoPaint) {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) {
            std::fprintf(stderr, "dvreplay: no display to paint on\n");
            return 2;
        }
        // The module entry's set-up of the drawing layer on its window.
        StartModuleOutput(dpy, nWidth, nHeight);
    }

    DvSetUiNotify(&NoteUi);
    XAsSetTickSource(&FakeClock);
    // The slide animations' clock and the frame pacing's time of day too:
    // effects and paced frames follow the records' time.
    PDSetTickCountSource(&FakeClock);
    PDSetTimeOfDaySource(&FakeTimeOfDay);
    FolderController arm(strBlocks, nRefuse);
    ReplaySink sink(arm);
    auto pApp = std::make_unique<CDvApp>(0);
    CDvApp& app = *pApp;
    // The module entry's start; without painting the drawing library and the
    // renderer stay unloaded and only the timers start.
    if (bNoPaint) {
        app.CreateTimers();
    } else {
        app.Initialize();
        // The viewer goes on without the drawing library, as the module does;
        // its frames then hold texts in core fonts and slides without pictures.
        if (!app.GetPangoText())
            std::fprintf(stderr, "dvreplay: the drawing library %s did not start: no text layout, pictures or "
                                 "gradients\n", PDGdipLibName());
    }
    app.RVN2_Initialize(&sink);
    if (!sink.m_pDocView) {
        std::fprintf(stderr, "dvreplay: the viewer did not attach\n");
        return 2;
    }
    // The framework's first command: the output size.
    if (!bNoPaint)
        DvOnModuleCommand(&app, DV_MODULE_CMD_OUTPUT_SIZE, uintptr_t(nWidth), uintptr_t(nHeight));
    IRVNDocView& view = *sink.m_pDocView;
    std::vector<uint32_t> aSeen = {0x10000, 0xFFE0000};

    json start = Answers(view, app, aSeen);
    start["start"] = true;
    if (!g_strFrames.empty()) {
        start["frames"] = g_frameNames;
        g_frameNames = json::array();
    }
    if (!bSummary)
        std::cout << start.dump() << "\n";
    // The player layer's tick every 10 ms of the records' clock polls the
    // module's timers; the application's idle timer pumps.
    bool bFirst = true;
    uint32_t nTime = 0, nSender = 0;
    uint64_t nCount = 0;
    int nResult = 0;
    std::vector<uint8_t> bytes;
    while (reader.Next(nTime, nSender, bytes)) {
        ++nCount;
        if (bFirst) {
            g_nClock = nTime;
            DvOnModuleCommand(&app, DV_MODULE_CMD_TICK, 0, 0);
        }
        bFirst = false;
        while (nTime > g_nClock) {
            g_nClock = std::min(nTime, g_nClock + 10);
            DvOnModuleCommand(&app, DV_MODULE_CMD_TICK, 0, 0);
            json events = arm.TakeEvents();
            if ((!events.empty() || !g_frameNames.empty()) && !bSummary) {
                json line = Answers(view, app, aSeen);
                line["time"] = g_nClock;
                if (!events.empty())
                    line["pump"] = events;
                if (!g_frameNames.empty()) {
                    // A paint of the tick, with the notices it raised.
                    line["frames"] = g_frameNames;
                    line["notices"] = g_notices;
                    g_notices = json::array();
                }
                g_frameNames = json::array();
                std::cout << line.dump() << "\n";
            }
        }
        const bool bInput = nSender == kInputSender;
        const int nType = bytes.size() > 3 ? int(bytes[3]) : -1;
        std::string strInput;
        if (bInput)
            strInput = DeliverInput(app, bytes);
        else
            nResult = view.RVN_OnDataIndication(0, bytes.empty() ? nullptr : bytes.data(), bytes.size(), nSender);
        if (bSummary) {
            // A summary keeps nothing of each record.
            arm.TakeEvents();
            g_notices = json::array();
            continue;
        }
        json line = Answers(view, app, aSeen);
        line["time"] = nTime;
        if (bInput) {
            line["input"] = strInput;
        } else {
            line["type"] = nType;
            line["result"] = nResult;
        }
        line["controller"] = arm.TakeEvents();
        line["notices"] = g_notices;
        g_notices = json::array();
        if (!g_strFrames.empty()) {
            line["frames"] = g_frameNames;
            g_frameNames = json::array();
        }
        std::cout << line.dump() << "\n";
    }
    // The paints the last record asked for: the player layer keeps ticking
    // for another second.
    if (!bNoPaint) {
        const uint32_t nEnd = g_nClock + 1000;
        while (g_nClock < nEnd) {
            g_nClock += 10;
            DvOnModuleCommand(&app, DV_MODULE_CMD_TICK, 0, 0);
            if (!g_frameNames.empty() && !bSummary) {
                json line = Answers(view, app, aSeen);
                line["time"] = g_nClock;
                line["frames"] = g_frameNames;
                line["notices"] = g_notices;
                g_notices = json::array();
                g_frameNames = json::array();
                std::cout << line.dump() << "\n";
            }
        }
    }
    if (reader.Failed()) {
        std::fprintf(stderr, "dvreplay: a record of %s is cut short\n", strFile.c_str());
        return 2;
    }
    if (bSummary) {
        json last = Answers(view, app, aSeen);
        last["result"] = nResult;
        std::cout << json({{"pdus", nCount}, {"last", last}}).dump() << "\n";
    }
    // The module's instance deletion: no notice leaves during tear-down.
    g_pfCCNotify = nullptr;
    pApp.reset();
    DvSetUiNotify(nullptr);
    EndModuleOutput(dpy);
    if (g_bFrameFailed) {
        std::fprintf(stderr, "dvreplay: a frame could not be written into %s\n", g_strFrames.c_str());
        return 2;
    }
    return 0;
}

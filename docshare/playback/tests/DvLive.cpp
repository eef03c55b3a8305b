// dvlive: the presenter's side of a live meeting (viewer A), as the module
// builds it, on the display of $DISPLAY, running a script of the local
// user's changes while the meeting is recorded.
//
//   dvlive OUTDIR
//
// The remote view sets up its live session (Initialize) with a node
// controller of ours, which the session's confirmations then reach as a
// conference's would: connected, joined, attached (user 21), enrolled on
// channel 4, the server node 3. The local user presents and records. The
// script (one step a second of a fake clock): a whiteboard shared, a line,
// a rectangle and an ellipse, a pencil stroke, a text typed with the text
// tool, the user's pointer, the laser pointer shown and hidden, a zoom in
// with the viewport synchronised, a quarter turn, a new page with a
// check mark and an X mark, a second whiteboard, a switch back and a page
// change. Every step is the live client's user actions as its user
// interface gives them (CDvLiveClient::OnUserAction): the tools chosen,
// their gestures as mouse actions and the text as key and text actions
// reach the page view's input, the laser and zoom tools act on the view,
// and the finished objects join the document through the page view's
// drawing context. The local presenter's own laser pointer is not drawn on
// its page: only the others see it.
//
// What the controller is handed is written into OUTDIR:
// - live.rec: every message sent to the session, without the u16 256 and
//   type prefix a queued PDU object carries, as dvreplay's records {u32
//   time, u32 sender 21, u32 length, bytes};
// - blocks/E: each shared block sent, by its entity id (dvreplay --blocks);
// - index.rec, cache.idx, cache.dat: the recording (payloads in index
//   records of the step's time; recorded blocks in a cache file with its
//   index), as dvmeeting plays them through the module;
// - a/frame-NNNN.png: every frame the output sends.
// Prints a JSON line per step: {"step", "time", "name", the document-view
// answers, "frames"; "laser": the window point the laser pointer was moved
// to}. Exit status 0, 2 for a display, output or set-up
// failure.
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDDocument.h"
#include "docshare/playback/ArmNodeController.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/common/pdcommon/OXMemory.h"
#include "docshare/playback/RDOutput.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvDrawingTools.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvLiveClient.h"
#include "docshare/viewer/DvModuleCommand.h"
#include "docshare/viewer/DvTextTool.h"
#include "docshare/viewer/DvWbView.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "platform/trvbase/TRVGtkLeaks.h"
#include "docshare/playback/tests/DvReplayShared.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>
#include "common/HelperCommandLine.h"

using namespace dvreplay;

namespace {

constexpr uint32_t kUser = 21;
constexpr uint32_t kNode = 5;
constexpr uint32_t kChannel = 4;
constexpr uint32_t kServer = 3;
constexpr ArmHandle kApe = 9;
const int kWidth = 1024, kHeight = 768;

uint32_t g_nClock = 0;
uint32_t FakeClock()
{
    return g_nClock;
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The conference as far as the presenter needs it: it answers the joining
// requests at once, gives out entity ids, and keeps what it is handed.
class LiveController : public C_IArmNodeController {
public:
    int32_t ConferenceJoinRequest(const char*, ArmHandle, IArmConferenceSink*, uint32_t) override
    {
        return ARM_ALREADY_JOINED;
    }
    int32_t ApeAttach(IArmApeSink*, const char*, ArmHandle, ArmHandle* pApe) override
    {
        *pApe = kApe;
        return 0;
    }
    int32_t Config(int32_t nType, void* pData) override
    {
        const uint32_t nWhat = nType == -200 && pData ? static_cast<const uint32_t*>(pData)[1] : 0;
        m_bRecordNext = nWhat == 40;
        m_bBlockNext = nWhat == 128;
        return 0;
    }
    int32_t ApeSendData(ArmHandle, uint32_t, int16_t, const uint8_t* pData, uint32_t nSize, int32_t,
                        uint32_t) override
    {
        if (!pData || nSize == 0 || nSize == 0xFFFFFFFF)
            return 0;
        if (m_bRecordNext) {
            // An index record: length, offset, flag, time, then the payload.
            m_bRecordNext = false;
            std::vector<uint8_t> rec;
            Put32(rec, 14 + nSize);
            Put32(rec, 0xFFFFFFFF);
            rec.push_back(8);
            rec.push_back(0);
            Put32(rec, g_nClock);
            rec.insert(rec.end(), pData, pData + nSize);
            m_index.insert(m_index.end(), rec.begin(), rec.end());
            ++m_nRecorded;
            return 0;
        }
        // A PDU object queued whole carries u16 256 and its type first.
        uint32_t nSkip = nSize > 4 && pData[0] == 0x00 && pData[1] == 0x01 ? 4 : 0;
        Put32(m_live, g_nClock);
        Put32(m_live, kUser);
        Put32(m_live, nSize - nSkip);
        m_live.insert(m_live.end(), pData + nSkip, pData + nSize);
        ++m_nSent;
        return 0;
    }
    int32_t ApeSendSharedData(ArmHandle, uint32_t dwEntity, OXMemHandle hMem, uint32_t dwGroup) override
    {
        DWORD nSize = 0;
        std::vector<uint8_t> bytes;
        if (OXMemoryGetSize(hMem, &nSize) == OXMEM_OK && nSize) {
            bytes.resize(nSize);
            DWORD nRead = nSize;
            OXMemoryRead(hMem, 0, bytes.data(), &nRead);
        }
        m_blocks.push_back({dwEntity, bytes});
        if (m_bBlockNext) {
            std::vector<uint8_t> rec;
            Put32(rec, 16);
            Put32(rec, uint32_t(m_cache.size()));
            Put32(rec, dwEntity);
            Put32(rec, dwGroup);
            m_cacheIndex.insert(m_cacheIndex.end(), rec.begin(), rec.end());
            m_cache.insert(m_cache.end(), bytes.begin(), bytes.end());
        }
        m_bBlockNext = false;
        return 0;
    }
    int32_t AllocHandle(ArmHandle* pHandle) override
    {
        *pHandle = ++m_nLastHandle;
        return 0;
    }
    using CArmIdleNodeController::AllocHandle;

    std::vector<uint8_t> m_live, m_index, m_cacheIndex, m_cache;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> m_blocks;
    unsigned m_nSent = 0, m_nRecorded = 0;

private:
    bool m_bRecordNext = false;
    bool m_bBlockNext = false;
    ArmHandle m_nLastHandle = 1000;
};

LiveController* g_pController = nullptr;

// The live client's user actions, payloads little-endian.
struct Live {
    CDvApp& app;
    CDvLiveClient client;
    std::string strOut;

    struct Payload {
        Payload& I32(int32_t v)
        {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
            return *this;
        }
        std::vector<uint8_t> bytes;
    };
    void Act(int nAction, const Payload& p = Payload())
    {
        client.OnUserAction(nAction, int(p.bytes.size()), p.bytes.empty() ? nullptr : p.bytes.data());
    }
    void Tool(int nTool) { Act(KPQZ_ACTION_ANNOTATION_MODE, Payload().I32(nTool)); }
    void Mouse(int nAction, int x, int y) { Act(nAction, Payload().I32(x).I32(y)); }
    // A press, moves through the points, a release at the last.
    void Gesture(int nTool, const std::vector<std::pair<int, int>>& points)
    {
        Tool(nTool);
        Mouse(KPQZ_ACTION_MOUSE_FIRST, points.front().first, points.front().second);
        for (size_t i = 1; i < points.size(); ++i)
            Mouse(KPQZ_ACTION_MOUSE_FIRST + 2, points[i].first, points[i].second);
        Mouse(KPQZ_ACTION_MOUSE_FIRST + 1, points.back().first, points.back().second);
    }
    // Composed text as UTF-16 units.
    void Text(const std::u16string& text)
    {
        Payload p;
        p.I32(int32_t(2 * text.size()));
        for (char16_t c : text) {
            p.bytes.push_back(uint8_t(c));
            p.bytes.push_back(uint8_t(c >> 8));
        }
        Act(KPQZ_ACTION_TEXT, p);
    }
    // A key as Java names it: its code and character (0xFFFF for none).
    void Key(int nCode, int nChar) { Act(KPQZ_ACTION_KEY, Payload().I32(nCode).I32(nChar)); }
    CPDDocument* Shown() { return app.GetActiveDoc(); }
};

bool WriteFile(const std::string& strPath, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(strPath.c_str(), "wb");
    if (!f)
        return false;
    const bool bOk = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && bOk;
}

} // namespace

static const char kUsage[] =
    "usage: dvlive OUTDIR\n"
    "The presenter's side of a live meeting on the display of DISPLAY.\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string strOut = argv[1];
    g_strFrames = strOut + "/a";
    mkdir(strOut.c_str(), 0755);
    mkdir(g_strFrames.c_str(), 0755);
    mkdir((strOut + "/blocks").c_str(), 0755);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "dvlive: no display\n");
        return 2;
    }
    StartModuleOutput(dpy, kWidth, kHeight);
    XAsSetTickSource(&FakeClock);
    g_nClock = 1;

    CDvRemoteViewImpl::SetLiveControllerMaker([]() -> C_IArmNodeController* {
        g_pController = new LiveController;
        return g_pController;
    });
    auto pApp = std::make_unique<CDvApp>(0);
    CDvApp& app = *pApp;
    app.Initialize();
    DvOnModuleCommand(&app, DV_MODULE_CMD_OUTPUT_SIZE, uintptr_t(kWidth), uintptr_t(kHeight));
    app.SetNodeName("Alice");
    // The local user presents (as the user-information action makes it).
    app.m_bPresenter = 1;
    app.m_AppContext.m_bPresenter = 1;
    if (auto* pInfo = dynamic_cast<CPDDocument*>(app.m_pInfoDoc))
        pInfo->SetPresenter(1);
    auto& view = static_cast<CDvRemoteViewImpl&>(*app.GetRemoteLink());
    // The live session: set up, then confirmed step by step as the
    // conference does.
    if (view.Initialize(L"server", 1, 2, kNode, L"meeting", L"client") != 0 || !g_pController) {
        std::fprintf(stderr, "dvlive: the live session did not start\n");
        return 2;
    }
    view.SetServerID(kServer);
    view.ConnectConfirm(ARM_SUCCESSFUL, kNode);
    view.ApeAttachConfirm(kApe, ARM_SUCCESSFUL, kUser);
    ARMSessionResource resource = {ARM_RESOURCE_CHANNEL, "c_session_id", 1, kChannel, 0};
    view.ApeEnrollConfirm(kApe, ARM_SUCCESSFUL, 1, &resource);
    if (!view.IsConnected()) {
        std::fprintf(stderr, "dvlive: the session did not connect\n");
        return 2;
    }
    app.RvnDoCommand(0, 0, 0);
    if (!view.IsRecording()) {
        std::fprintf(stderr, "dvlive: the meeting is not recorded\n");
        return 2;
    }

    Live live{app, CDvLiveClient(app), strOut};
    live.app.GetWbView()->GetDrawingMgr()->SetLineWidth(4);
    // The laser pointer's window point, for the step's line.
    std::pair<int, int> laser = {-1, -1};
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        // Shared, and shown whole (which a player shows a document as),
        // the viewport for everybody (the toolbar's synchronisation).
        {"whiteboard",
         [&] {
             live.Act(KPQZ_ACTION_SHARE_WHITEBOARD);
             app.OnZoomFitToWindow(1);
             live.Act(0x10601);
         }},
        {"line", [&] { live.Gesture(DV_TOOL_LINE, {{100, 100}, {200, 150}, {300, 200}}); }},
        {"shapes",
         [&] {
             live.Gesture(DV_TOOL_RECTANGLE, {{350, 120}, {500, 260}});
             live.Gesture(DV_TOOL_ELLIPSE, {{550, 120}, {700, 260}});
         }},
        {"pencil", [&] { live.Gesture(DV_TOOL_PENCIL, {{100, 300}, {150, 340}, {200, 310}, {260, 360}, {320, 330}}); }},
        // A press opens the box; text, Java's Enter key, more text; the
        // view's focus going finishes it.
        {"text",
         [&] {
             live.Tool(DV_TOOL_TEXT);
             live.Mouse(KPQZ_ACTION_MOUSE_FIRST, 120, 450);
             live.Mouse(KPQZ_ACTION_MOUSE_FIRST + 1, 120, 450);
             live.Text(u"Hello");
             live.Key(10, 0xFFFF);
             live.Text(u"world");
             live.Act(KPQZ_ACTION_VIEW_FOCUS, Live::Payload().I32(0));
         }},
        {"pointer",
         [&] {
             live.Tool(DV_TOOL_POINTER);
             live.Mouse(KPQZ_ACTION_MOUSE_FIRST, 600, 400);
             live.Mouse(KPQZ_ACTION_MOUSE_FIRST + 1, 600, 400);
         }},
        // The laser tool: its moves are sent every 500 ms.
        {"laser",
         [&] {
             live.Tool(DV_TOOL_LASER);
             live.Mouse(KPQZ_ACTION_MOUSE_FIRST + 2, 400, 520);
             laser = {400, 520};
         }},
        // Another tool: the others' pointer goes.
        {"laser off", [&] { live.Tool(DV_TOOL_LINE); }},
        // The zoom tool's drag, and the viewport for everybody.
        {"zoom",
         [&] {
             live.Gesture(DV_TOOL_ZOOM, {{200, 150}, {400, 300}, {712, 534}});
             live.Act(0x10601);
         }},
        // Turned, and shown whole again with the viewport synchronised.
        {"rotation",
         [&] {
             live.Act(KPQZ_ACTION_ROTATE, Live::Payload().I32(0).I32(0).I32(1));
             app.OnZoomFitToWindow(1);
             live.Act(0x10601);
         }},
        {"new page", [&] { live.Act(KPQZ_ACTION_NEW_PAGE); }},
        {"marks",
         [&] {
             live.Gesture(DV_TOOL_CHECKMARK, {{150, 150}, {250, 250}});
             live.Gesture(DV_TOOL_XMARK, {{300, 150}, {400, 250}});
         }},
        {"second whiteboard", [&] { live.Act(KPQZ_ACTION_SHARE_WHITEBOARD); }},
        {"switch back",
         [&] {
             if (CPDDocument* p = app.GetDocAt(0))
                 live.Act(KPQZ_ACTION_DOCUMENT_SWITCH, Live::Payload().I32(int32_t(p->GetDocID())));
         }},
        {"first page", [&] { live.Act(KPQZ_ACTION_GOTO_PAGE, Live::Payload().I32(0)); }},
    };

    std::vector<uint32_t> aSeen = {0x10000, 0xFFE0000};
    IRVNDocView& docView = *app.GetDocView();
    for (size_t k = 0; k < steps.size(); ++k) {
        g_nClock = uint32_t(1000 * (k + 1));
        steps[k].second();
        view.Crack(0);
        // The player layer's tick every 10 ms for a second.
        const uint32_t nEnd = g_nClock + 990;
        while (g_nClock < nEnd) {
            g_nClock += 10;
            DvOnModuleCommand(&app, DV_MODULE_CMD_TICK, 0, 0);
        }
        view.Crack(0);
        json line = Answers(docView, app, aSeen);
        line["step"] = k + 1;
        line["name"] = steps[k].first;
        line["time"] = 1000 * (k + 1);
        line["frames"] = g_frameNames;
        g_frameNames = json::array();
        if (laser.first >= 0)
            line["laser"] = {laser.first, laser.second};
        laser = {-1, -1};
        std::cout << line.dump() << "\n";
    }
    std::cout << json({{"sent", g_pController->m_nSent},
                       {"recorded", g_pController->m_nRecorded},
                       {"blocks", g_pController->m_blocks.size()}})
                     .dump()
              << "\n";
    bool bOk = WriteFile(strOut + "/live.rec", g_pController->m_live) &&
               WriteFile(strOut + "/index.rec", g_pController->m_index) &&
               WriteFile(strOut + "/cache.idx", g_pController->m_cacheIndex) &&
               WriteFile(strOut + "/cache.dat", g_pController->m_cache);
    for (const auto& b : g_pController->m_blocks)
        bOk = WriteFile(strOut + "/blocks/" + std::to_string(b.first), b.second) && bOk;

    g_pfCCNotify = nullptr;
    pApp.reset();
    CDvRemoteViewImpl::SetLiveControllerMaker(nullptr);
    DvSetUiNotify(nullptr);
    EndModuleOutput(dpy);
    if (!bOk || g_bFrameFailed) {
        std::fprintf(stderr, "dvlive: the output could not be written into %s\n", strOut.c_str());
        return 2;
    }
    return 0;
}

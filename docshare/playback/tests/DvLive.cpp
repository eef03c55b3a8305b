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
// change. The annotation tools get their gestures as the page view's input
// hands them on, and their objects join the document as the page view's
// drawing context adds them.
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
// answers, "frames"}. Exit status 0, 2 for a display, output or set-up
// failure.
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDDocument.h"
#include "docshare/playback/ArmNodeController.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/playback/OXMemory.h"
#include "docshare/playback/RDOutput.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvDrawingTools.h"
#include "docshare/viewer/DvGlobals.h"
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

// Where the tools' finished objects go, as the page view's drawing context
// hands them on: the object joins the shown document as the local user's
// (a pointer replaces the user's earlier one and takes the colour set's
// colour and the node's name), and the document adds it to its page.
class PageContext : public CDvDrawingContext {
public:
    PageContext(CDvApp& app, CDvWbView& view) : m_app(app), m_view(view) {}
    CPDView* GetView() override { return &m_view; }
    void OnDrawFinish(CPDObject* pObject) override
    {
        CPDDocument* pDoc = m_view.GetMasterDocument();
        auto* pID = dynamic_cast<CPDIDObject*>(pObject);
        if (!pDoc || !pID) {
            delete pObject;
            return;
        }
        pID->SetPDDocument(pDoc);
        if (auto* pAnnot = dynamic_cast<CPDAnnotation*>(pID))
            pAnnot->SetNodeID(pDoc->GetUserId());
        if (auto* pPointer = dynamic_cast<CPDPointer*>(pID)) {
            pDoc->DeleteLocalPointer();
            CDvPalette palette;
            pPointer->SetPointerColor(palette.GetColor(m_app.GetColorSet()));
            const std::wstring label(m_app.m_strNodeName.begin(), m_app.m_strNodeName.end());
            pPointer->SetPDPointerTextData(label.c_str(), DWORD(label.size()));
        }
        pDoc->AddAnnotationObject(pID);
    }

private:
    CDvApp& m_app;
    CDvWbView& m_view;
};

struct Live {
    CDvApp& app;
    PageContext ctx;
    std::string strOut;

    CDvDrawingMgr& Mgr() { return *app.GetWbView()->GetDrawingMgr(); }
    // The tool's message at a window point, as the page view hands it on.
    void Message(unsigned nMsg, int x, int y)
    {
        CDvDrawingObject* pTool = Mgr().GetCurrentTool();
        if (!pTool)
            return;
        BOOL bHandled = 0;
        pTool->SetCurPoint({int16_t(x), int16_t(y)});
        pTool->OnMessage(&ctx, nMsg, WPARAM(intptr_t(int16_t(x))), LPARAM(int16_t(y)), bHandled);
    }
    void Gesture(int nTool, const std::vector<std::pair<int, int>>& points)
    {
        Mgr().SetCurrentTool(nTool);
        Message(DV_TOOLMSG_LBUTTONDOWN, points.front().first, points.front().second);
        for (size_t i = 1; i < points.size(); ++i)
            Message(DV_TOOLMSG_MOUSEMOVE, points[i].first, points[i].second);
        Message(DV_TOOLMSG_LBUTTONUP, points.back().first, points.back().second);
    }
    void Keys(const std::wstring& text)
    {
        BOOL bHandled = 0;
        for (wchar_t ch : text)
            Mgr().GetCurrentTool()->OnMessage(&ctx, DV_TOOLMSG_KEYDOWN,
                                              WPARAM(intptr_t(int16_t(ch == L'\n' ? 0xFF0D : ch))), 0, bHandled);
    }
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

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dvlive OUTDIR\n");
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
    auto pApp = std::make_unique<CDvApp>(0, &DvMakeRemoteView);
    CDvApp& app = *pApp;
    app.Initialize();
    DvAnimStartUp();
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

    Live live{app, PageContext(app, *app.GetWbView()), strOut};
    live.Mgr().SetLineWidth(4);
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        // Shared, and shown whole (which a player shows a document as).
        {"whiteboard",
         [&] {
             app.ShareWhiteBoard();
             app.OnZoomFitToWindow(1);
             app.SyncViewport(0);
         }},
        {"line", [&] { live.Gesture(DV_TOOL_LINE, {{100, 100}, {200, 150}, {300, 200}}); }},
        {"shapes",
         [&] {
             live.Gesture(DV_TOOL_RECTANGLE, {{350, 120}, {500, 260}});
             live.Gesture(DV_TOOL_ELLIPSE, {{550, 120}, {700, 260}});
         }},
        {"pencil", [&] { live.Gesture(DV_TOOL_PENCIL, {{100, 300}, {150, 340}, {200, 310}, {260, 360}, {320, 330}}); }},
        {"text",
         [&] {
             live.Mgr().SetCurrentTool(DV_TOOL_TEXT);
             auto* pText = dynamic_cast<CDvTextTool*>(live.Mgr().GetCurrentTool());
             pText->ResetFontWH();
             live.Message(DV_TOOLMSG_LBUTTONDOWN, 120, 450);
             live.Keys(L"Hello\nworld");
             pText->FinishDraw(1);
         }},
        {"pointer",
         [&] {
             live.Mgr().SetCurrentTool(DV_TOOL_POINTER);
             live.Message(DV_TOOLMSG_LBUTTONDOWN, 600, 400);
         }},
        {"laser",
         [&] {
             CPDDocument* p = live.Shown();
             const int x = XToTWIP(0, 400), y = YToTWIP(0, 520);
             app.GetWbView()->SetLaserPointerDocAndPage(p->GetDocID(), DWORD(p->m_nCurPagePos));
             app.GetWbView()->DrawLaserPointer(x, y, 1);
             view.OnSendLaserPointer(x, y, 1);
         }},
        {"laser off",
         [&] {
             app.GetWbView()->DrawLaserPointer(0, 0, 0);
             view.OnSendLaserPointer(0, 0, 0);
         }},
        // The page view's zoom in, and the viewport for everybody.
        {"zoom",
         [&] {
             app.OnCommand(10135, 0);
             app.SyncViewport(0);
         }},
        // Turned, and shown whole again with the viewport synchronised.
        {"rotation",
         [&] {
             app.SetDocumentRotate(1);
             app.OnZoomFitToWindow(1);
             app.SyncViewport(0);
         }},
        {"new page", [&] { app.NewBlankPage(); }},
        {"marks",
         [&] {
             live.Gesture(DV_TOOL_CHECKMARK, {{150, 150}, {250, 250}});
             live.Gesture(DV_TOOL_XMARK, {{300, 150}, {400, 250}});
         }},
        {"second whiteboard", [&] { app.ShareWhiteBoard(); }},
        {"switch back",
         [&] {
             if (CPDDocument* p = app.GetDocAt(0))
                 app.SwitchDocument(p->GetDocID(), 0, 1);
         }},
        {"first page",
         [&] {
             if (CPDDocument* p = live.Shown())
                 p->ChangeCurrentPage(0, 1);
         }},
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

// dvfileopen HELPER_DIR FILE: opens one file as the live client's viewer
// does (queued, paced, read or converted through the office helpers in
// HELPER_DIR) on the display of DISPLAY, the module's timers run until the
// document has loaded; prints its page count and the seconds it took.
// Exit status 0 when the document loaded with pages, 1 when not, 2 on wrong
// use. The office checks read HOME and LOGNAME as the viewer does.
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/viewer/DvDocOpen.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include "common/HelperCommandLine.h"

static const char kUsage[] =
    "usage: dvfileopen HELPER_DIR FILE\n"
    "Opens FILE as the live client's viewer does, on the display of DISPLAY.\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "dvfileopen: no display\n");
        return 2;
    }
    g_pDvDisplay = dpy;
    PDSetPngBlit(&PDBlitArgb);
    InitImageEngine(nullptr);
    int result = 1;
    {
        // The module's application: its page view takes the pages into the
        // page list.
        CDvApp app(0);
        DvSetApp(&app);
        CDvDocOpener& opener = CDvDocOpener::Of(app);
        std::string dir = argv[1];
        if (!dir.empty() && dir.back() != '/')
            dir += '/';
        opener.SetHelperDir(dir);
        const auto start = std::chrono::steady_clock::now();
        opener.FileOpen(argv[2]);
        CPDDocument* pDoc = app.GetDocumentCount() == 1 ? app.GetDocAt(0) : nullptr;
        if (pDoc) {
            const DWORD dwID = pDoc->GetDocID();
            const auto end = start + std::chrono::minutes(10);
            // Until loaded, closed (a failed conversion) or refused.
            while (std::chrono::steady_clock::now() < end && app.GetDocByDocID(dwID) &&
                   pDoc->GetDocLoadingStatus() != 4 && !opener.IsWaiting()) {
                CXPDTimer::TimerTick();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (app.GetDocByDocID(dwID) && pDoc->GetDocLoadingStatus() == 4 && pDoc->GetPageCount() > 0) {
                std::printf("pages %u seconds %.2f\n", unsigned(pDoc->GetPageCount()), seconds);
                result = 0;
            } else {
                std::fprintf(stderr, "dvfileopen: %s did not load\n", argv[2]);
            }
        }
        delete app.m_pDocOpening;
        app.m_pDocOpening = nullptr;
        DvSetApp(nullptr);
    }
    DestroyImageEngine();
    g_pDvDisplay = nullptr;
    XCloseDisplay(dpy);
    return result;
}

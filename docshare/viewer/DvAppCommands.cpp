// The module's application's command table: the commands its active view
// (the page view) leaves, from documents, the page view and the remote view;
// the tab notices it raises; and the module commands that reach the page
// view (tick, expose, view origin, output size).
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDArchive.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvModuleCommand.h"
#include "docshare/viewer/DvWbView.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// User-interface changes of the tab bar.
constexpr int kUiTabAdded = 257;
constexpr int kUiTabRemoved = 258;
constexpr int kUiFileInfo = 2049;

constexpr int kAppTypeWhiteboard = 3;

} // namespace

uint8_t CDvApp::HandleAppCommand(int nCmd, LPARAM lParam)
{
    switch (nCmd) {
    case PD_CMD_NEW_BLANK_PAGE:
        NewBlankPage();
        break;
    case PD_CMD_SHARE_WHITEBOARD:
        ShareWhiteBoard();
        break;
    case PD_CMD_FULL_SCREEN:
        FullScreen(int(lParam));
        break;
    case PD_CMD_LEAVE_FULL_SCREEN:
        FullScreen(0);
        break;
    case PD_CMD_USER_PAGE_UPDATED:
        OnUserPageUpdated(long(lParam));
        break;
    case PD_CMD_UPDATE_PAGE_LAYOUT:
        OnUpdatePageLayout(DWORD(lParam));
        break;
    case PD_CMD_FIT_PAGE:
        OnZoomFitToWindow(1);
        break;
    case PD_CMD_FREE_ZOOM:
        OnZoomFitToWindow(0);
        break;
    case PD_CMD_FIT_WIDTH:
        OnZoomFitToWindow(2);
        break;
    case PD_CMD_TAB_ADDED:
        NotifyTabAdded(reinterpret_cast<CPDDocument*>(lParam));
        break;
    case PD_CMD_TAB_REMOVED:
        NotifyTabRemoved(DWORD(lParam));
        break;
    case PD_CMD_SESSION_ATTACH:
        OnSessionAttach(int32_t(lParam));
        break;
    case PD_CMD_SET_CMD_SET:
        SetCurrentCmdSet(int(lParam));
        break;
    case PD_CMD_QUERY_SESSION_CTRL:
        // The caller hands the address of a 32-bit value.
        *reinterpret_cast<int32_t*>(lParam) = int32_t(m_AppContext.m_bUpdateSessionCtrlInfo);
        break;
    case PD_CMD_ADD_PAGE_ENTRY:
        OnComboxAddPage(lParam);
        break;
    case PD_CMD_SWITCH_DOCUMENT:
        SwitchDocument(DWORD(lParam), 1, 0);
        break;
    case PD_CMD_CLOSE_DOCUMENT:
        ClearCurrentDocument(DWORD(lParam), 1);
        break;
    default:
        break;
    }
    return 1;
}

void CDvApp::NotifyTabAdded(CPDDocument* pDoc)
{
    if (!pDoc || !pDoc->GetDocManager().IsVisible())
        return;
    std::string strName = DvUtf8(pDoc->GetTabTitle());
    if (strName.empty())
        strName.assign(10, ' ');
    const std::string strType = DvUtf8(pDoc->m_strDocTypeX.c_str());
    const bool bMine = pDoc->GetAppType() != kAppTypeWhiteboard && pDoc->m_bOpenedByMe &&
                       !pDoc->GetDocManager().IsAgendaDoc(1);
    CPDMemArchive ar;
    ar << uint32_t(pDoc->GetDocID()) << int32_t(pDoc->GetAppType()) << uint32_t(bMine ? 1 : 0)
       << uint32_t(strType == "SXI" ? 2 : 1) << uint32_t(strName.size());
    ar.Write(reinterpret_cast<const unsigned char*>(strName.data()), DWORD(strName.size()));
    std::string strLine = "KPQZ_NOTIFY_DOCUMENT_TAB_ADD ID_TAB_ADDPAGE, filename=" + strName +
                          ", id=" + std::to_string(pDoc->GetDocID()) + ", " + strType + ", " +
                          std::to_string(pDoc->m_bOpenedByMe ? 1 : 0);
    PDTraceInfo(strLine.c_str());
    DvNotifyUi(kUiTabAdded, ar);
    // A tab added while the practice session runs shows as the session says.
    ChangeDocStateForPracticeSession();
}

void CDvApp::NotifyFileInfo(uint32_t bOpened, CPDDocument* pDoc, const std::string& strTrace)
{
    if (!pDoc)
        return;
    const std::string strPath = DvUtf8(pDoc->GetPathName());
    CPDMemArchive ar;
    ar << bOpened << uint32_t(pDoc->GetDocID()) << uint32_t(strPath.size());
    if (!strPath.empty())
        ar.Write(reinterpret_cast<const unsigned char*>(strPath.data()), DWORD(strPath.size()));
    ar << uint32_t(pDoc->m_bOpenedByMe ? 1 : 0);
    PDTraceInfo(strTrace.c_str());
    DvNotifyUi(kUiFileInfo, ar);
}

void CDvApp::NotifyTabRemoved(DWORD dwDocID)
{
    CPDMemArchive ar;
    ar << int32_t(dwDocID);
    char achLine[80];
    std::snprintf(achLine, sizeof(achLine), "KPQZ_NOTIFY_DOCUMENT_TAB_REMOVE, docid=%d", int32_t(dwDocID));
    PDTraceInfo(achLine);
    DvNotifyUi(kUiTabRemoved, ar);
}

void DvOnModuleCommand(CDvApp* pApp, uint32_t nCmd, uintptr_t lParam, uintptr_t wParam)
{
    CDvWbViewBase* pView = pApp ? pApp->GetWbView() : nullptr;
    if (!pView)
        return;
    if (nCmd == DV_MODULE_CMD_EXPOSE) {
        // At once, and once more from the next tick of the expose timer.
        pView->InvalidateClient(nullptr, 0);
        pApp->EndGtk2ExposeTimer();
        g_gtk2expose_flag = 1;
        pApp->StartGtk2ExposeTimer();
        return;
    }
    auto* pPageView = dynamic_cast<CDvWbView*>(pView);
    if (!pPageView)
        return;
    switch (nCmd) {
    case DV_MODULE_CMD_TICK:
        pPageView->OnPaint(0, 0, 1, 1, 0, 0, 0, 0);
        break;
    case DV_MODULE_CMD_VIEW_ORIGIN: {
        if (!lParam)
            break;
        const auto* pOrigin = reinterpret_cast<const int16_t*>(lParam);
        pPageView->SetViewOrgX(pOrigin[0]);
        pPageView->SetViewOrgY(pOrigin[1]);
        pPageView->InvalidateClient(nullptr, 0);
        break;
    }
    case DV_MODULE_CMD_OUTPUT_SIZE: {
        // Sizes X can draw and frames the view can make: a larger one would
        // also overflow the frame buffer's stride or its 32-bit size. The
        // output keeps its size.
        if (lParam > uintptr_t(DV_MAX_IMAGE_SIDE) || wParam > uintptr_t(DV_MAX_IMAGE_SIDE) ||
            int64_t(lParam) * int64_t(wParam) > DV_MAX_IMAGE_PIXELS)
            break;
        const int nWidth = int(lParam), nHeight = int(wParam);
        XSizeFrameBuffer(nWidth, nHeight);
        pPageView->OnResize(nWidth, nHeight, Window(g_winID));
        break;
    }
    default:
        break;
    }
}

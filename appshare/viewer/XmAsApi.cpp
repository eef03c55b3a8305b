// The module's C interface, module events and the gzip and JPEG forwarders.
#include "appshare/viewer/XmAsApi.h"

#include "appshare/protocol/dlc/Dlc.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsImageEngine.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XAsPresenting.h"
#include "appshare/viewer/XAsViewerEvents.h"
#include "appshare/common/XAsTimer.h"
#include "common/BigEndian.h"
#include "platform/trvbase/TRVHandleTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace appshare {

namespace {

constexpr char kUnit[] = "XmAsApi.cpp";
constexpr char kGZipModule[] = "oxgzip.so";
constexpr char kJpegModule[] = "oxjpeg.so";
constexpr int kModulePathSize = 4096 + 1;
constexpr int kCoBrowserSessionType = XmApplicationSharingCoBrowserSession;

std::unique_ptr<CXGZipWraper> g_pxGZipXAsGZip;
std::unique_ptr<CXJpegWraper> g_pxJpegXAsJpeg;
// XAsModuleHooks and XAsModuleContext (XmAsApi.h says why each is one per
// process).
TShareHooks g_moduleHooks = {};
XAsSessionContext g_moduleContext = {};

// The module's own JPEG functions as the engine's table: the exported
// forwarders, bound inside this library.
const ImgJpegFunctions kJpegForwarders = {
    ::jpeg_std_error,      ::jpeg_CreateCompress,   ::jpeg_destroy_compress, ::jpeg_stdio_dest,
    ::jpeg_set_defaults,   ::jpeg_set_quality,      ::jpeg_start_compress,   ::jpeg_write_scanlines,
    ::jpeg_finish_compress, ::jpeg_CreateDecompress, ::jpeg_destroy_decompress, ::jpeg_read_header,
    ::jpeg_start_decompress, ::jpeg_read_scanlines,  ::jpeg_finish_decompress,
};

void DebugTrace(const char* lpszMessage)
{
    XSessionDebugTrace("%s", lpszMessage);
}

// Loads one outside module (by the bare name, or from this module's folder)
// between its "filename" line and the line with its outcome.
template <typename Wrapper>
void LoadModule(std::unique_ptr<Wrapper>& module, const char* lpszWho, const char* lpszKind, const char* lpszName,
                bool bBesideModule)
{
    char achPath[kModulePathSize];
    const bool bBeside = TorvaModulePathName(lpszName, achPath, sizeof(achPath)) == 0;
    const char* name = bBesideModule && bBeside ? achPath : lpszName;
    XTorvaSessionTrace("%s - %s filename %s", lpszWho, lpszKind, name);
    module = std::make_unique<Wrapper>(name);
    XTorvaSessionTrace(module->IsLoaded() ? "%s - Initialize %s succeeded" : "%s - Initialize %s failed", lpszWho,
                       lpszKind);
}

// Loads both modules, starts the engine's codecs and, with a work file,
// makes its folder the current directory (the string keeps only the folder).
void InitModules(const char* lpszWho, bool bBesideModule, char* lpWorkDir)
{
    if (lpWorkDir)
        XTorvaSessionTrace("%s %s", lpszWho, lpWorkDir);
    LoadModule(g_pxGZipXAsGZip, lpszWho, "GZip", kGZipModule, bBesideModule);
    LoadModule(g_pxJpegXAsJpeg, lpszWho, "JPEG", kJpegModule, bBesideModule);

    g_moduleHooks = {};
    g_moduleHooks.pfnTrace = DebugTrace;
    g_moduleHooks.pfnGZipCompress = ::TsGZipCompress;
    g_moduleHooks.pfnGZipDecompress = ::TsGZipDecompress;
    g_moduleHooks.pJpeg = g_pxJpegXAsJpeg->IsLoaded() ? &kJpegForwarders : nullptr;
    InitJpegEngine();
    InitZipEngine();
    DLCInitialize();
    if (lpWorkDir)
        if (char* slash = std::strrchr(lpWorkDir, '/')) {
            *slash = 0;
            // A folder that cannot be entered leaves the current one.
            const int rc = chdir(lpWorkDir);
            (void)rc;
        }
}

// The bytes behind an event parameter that stands for them, or null.
std::shared_ptr<const std::vector<uint8_t>> ParamBytes(XmParam param)
{
    return std::static_pointer_cast<const std::vector<uint8_t>>(TRVHandleLookup(uint32_t(param), kXmParamBytesKind));
}

// A text parameter: its bytes when they end with their 0.
const char* ParamText(const std::shared_ptr<const std::vector<uint8_t>>& bytes)
{
    if (!bytes || bytes->empty() || bytes->back() != 0)
        return nullptr;
    return reinterpret_cast<const char*>(bytes->data());
}

// The two windows of a share connection event, or null.
std::shared_ptr<const XmShareConnectionWindows> ParamWindows(XmParam param)
{
    return std::static_pointer_cast<const XmShareConnectionWindows>(
        TRVHandleLookup(uint32_t(param), kXmParamWindowsKind));
}

// The web-browse window raised over the desktop and spread over it but for
// a 10-pixel margin right and below. The window comes from the conference
// manager: an X error it causes (a window gone) is caught here.
void ShowWebBrowseWindow(Display* dpy, Window window)
{
    if (!dpy || !window)
        return;
    const int screen = DefaultScreen(dpy);
    const int width = std::max(1, DisplayWidth(dpy, screen) - 10);
    const int height = std::max(1, DisplayHeight(dpy, screen) - 10);
    XAsErrorTrap trap(dpy);
    XRaiseWindow(dpy, window);
    XMoveResizeWindow(dpy, window, 0, 0, unsigned(width), unsigned(height));
    if (trap.Errors())
        XTorvaSessionTrace("XAsEventHandler - web-browse window %x refused", unsigned(window));
}

}  // namespace

CXGZipWraper::CXGZipWraper(const char* filename)
{
    void* h = ImgOpenModule(filename);
    if (!h)
        return;
    m_module.hModule = h;
    ImgBindZipCoders(h, &m_module);
}

CXGZipWraper::~CXGZipWraper()
{
    ImgFreeModuleRecord(&m_module);
}

int CXGZipWraper::Compress(unsigned char* in, unsigned char* out, uint32_t inLen, uint32_t* outLen) const
{
    return m_module.Compress ? m_module.Compress(in, out, inLen, outLen) : -2;
}

int CXGZipWraper::Decompress(unsigned char* in, unsigned char* out, uint32_t inLen, uint32_t* outLen) const
{
    return m_module.Decompress ? m_module.Decompress(in, out, inLen, outLen) : -2;
}

CXJpegWraper::CXJpegWraper(const char* filename)
{
    m_hModule = ImgOpenModule(filename);
    if (m_hModule)
        ImgBindJpegFunctions(m_hModule, &m_functions);
}

CXJpegWraper::~CXJpegWraper()
{
    m_functions = {};
    ImgCloseModule(m_hModule);
}

const TShareHooks* XAsModuleHooks()
{
    return &g_moduleHooks;
}

XAsSessionContext& XAsModuleContext()
{
    return g_moduleContext;
}

std::vector<XAsUserListEntry> XAsReadUserList(const uint8_t* lpData, size_t size)
{
    std::vector<XAsUserListEntry> users;
    if (!lpData || size < 4)
        return users;
    const int32_t count = int32_t(BeRead32(lpData));
    size_t pos = 4;
    constexpr size_t kHead = 16;
    for (int32_t i = 0; i < count && size - pos >= kHead; ++i) {
        XAsUserListEntry user;
        user.flag = int32_t(BeRead32(lpData + pos));
        user.nodeId = BeRead32(lpData + pos + 4);
        user.userId = BeRead32(lpData + pos + 8);
        const int32_t nameLength = int32_t(BeRead32(lpData + pos + 12));
        pos += kHead;
        if (nameLength < 0 || size_t(nameLength) > size - pos)
            break;
        user.name.assign(reinterpret_cast<const char*>(lpData + pos), size_t(nameLength));
        pos += size_t(nameLength);
        users.push_back(std::move(user));
    }
    return users;
}

}  // namespace appshare

using namespace appshare;

int XAsInitModule(char* lpWorkDir)
{
    InitModules("XAsInitModule", false, lpWorkDir);
    return 0;
}

int XAsInitRAModule(char* lpWorkDir)
{
    InitModules("XAsInitRAModule", true, lpWorkDir);
    return 0;
}

int XAsCleanupModule()
{
    XTorvaSessionTrace("XAsCleanupModule");
    FreeJpegEngine();
    FreeZipEngine();
    DLCUninitialize();
    g_moduleHooks = {};
    g_pxJpegXAsJpeg.reset();
    g_pxGZipXAsGZip.reset();
    return 0;
}

int XAsSetConfMgrEventHandler(XmEventHandler pHandler)
{
    XTorvaSessionTrace("XAsSetConfMgrEventHandler - handler=%p", reinterpret_cast<void*>(pHandler));
    OX_ASSERT(kUnit, pHandler);
    CXAsSession::s_pEventDispatcher = pHandler;
    return 0;
}

int XAsSetArmInterface(XAsArmInterface* pArmInterface)
{
    XTorvaSessionTrace("XAsSetArmInterface - %p", static_cast<void*>(pArmInterface));
    OX_ASSERT(kUnit, pArmInterface);
    if (pArmInterface)
        XAsModuleContext().pfnGetNodeController = pArmInterface->pfnGetNodeController;
    return 0;
}

void* XAsCreateInstance(Display*, void*, int, int, int)
{
    // Sessions are made by the player's entry points.
    return nullptr;
}

int XAsEnrollSession(void* hinstance, char* lpCBServerAddress, char* lpNodeName, uint32_t nodeId,
                     uint32_t confHandle, uint32_t sessionHandle)
{
    XTorvaSessionTrace("XAsEnrollSession- hinst=%p, CBAddr=%s, Name=%s, NodeID=%x, confHandle=%x, sessionHandle=%x",
                       hinstance, lpCBServerAddress ? lpCBServerAddress : "", lpNodeName ? lpNodeName : "", nodeId,
                       confHandle, sessionHandle);
    CXAsSession* pSession = static_cast<CXAsSession*>(hinstance);
    if (!pSession) {
        OX_ASSERT(kUnit, pSession);
        return 1;
    }
    return pSession->Enroll(lpCBServerAddress, lpNodeName, nodeId, confHandle, sessionHandle);
}

int XAsDestroyInstance(void* hinstance)
{
    XTorvaSessionTrace("XAsDestroyInstance - instance=%p", hinstance);
    CXAsSession* pSession = static_cast<CXAsSession*>(hinstance);
    if (!pSession) {
        XTorvaSessionTrace("XAsDestroyInstance - invalid session object");
        return 1;
    }
    XTorvaSessionTrace("XAsDestroyInstance - Session type=%d", pSession->GetSessionType());
    delete pSession;
    XTorvaSessionTrace("XAsDestroyInstance - finished");
    return 0;
}

int XAsSetShareMethod(void* hinstance, int method)
{
    XTorvaSessionTrace("XAsSetShareMethod - method=%d", method);
    CXAsSession* pSession = static_cast<CXAsSession*>(hinstance);
    if (!pSession) {
        XTorvaSessionTrace("XAsSetShareMethod - invalid session object");
        return 1;
    }
    if (!pSession->GetPresenter()) {
        XTorvaSessionTrace("I'm not presenter, ignore SetShareMethod");
        return -1;
    }
    if (IXAsPresentingSession* presenting = dynamic_cast<IXAsPresentingSession*>(pSession))
        presenting->SetShareMethod(method);
    return 0;
}

int XAsGetShareMethod(void* hinstance)
{
    XTorvaSessionTrace("XAsGetShareMethod");
    CXAsSession* pSession = static_cast<CXAsSession*>(hinstance);
    if (!pSession) {
        XTorvaSessionTrace("XAsGetShareMethod - invalid session object");
        return -1;
    }
    if (!pSession->GetPresenter()) {
        XTorvaSessionTrace("I'm not presenter, ignore GetShareMethod");
        return -1;
    }
    return pSession->GetShareMethod();
}

int XAsEventHandler(XmEvent* pEvt)
{
    if (!pEvt) {
        XTorvaSessionTrace("XAsEventHandler - invalid event pointer");
        OX_ASSERT(kUnit, pEvt);
        return 1;
    }
    CXAsSession* pSession = XAsSessionFromHandle(pEvt->destInstance);
    if (!pSession) {
        XTorvaSessionTrace("XAsEventHandler - invalid session");
        OX_ASSERT(kUnit, pSession);
        return 2;
    }
    if (pEvt->type == XmeTimerTick) {
        CXAsTimer::TimerTick();
        return 0;
    }
    const XmParam param = pEvt->param;
    const bool bPresenter = pSession->GetPresenter() != 0;
    // The viewer's rows act on viewing sessions only, the recorded rows on
    // recorded ones.
    IXAsViewerEvents* viewer = bPresenter ? nullptr : dynamic_cast<IXAsViewerEvents*>(pSession);
    IXAsPresentingSession* presenting = bPresenter ? dynamic_cast<IXAsPresentingSession*>(pSession) : nullptr;
    IXAsOfflineViewEvents* offline =
        pSession->IsOfflineViewSession() ? dynamic_cast<IXAsOfflineViewEvents*>(pSession) : nullptr;
    switch (pEvt->type) {
    case XmeRestoreSessionWindow:
        XTorvaSessionTrace("XAsEventHandler - XmeRestoreSessionWindow %d", param);
        pSession->PositionSessionWindow(0, 0, param);
        break;
    case XmeShareConnection: {
        XTorvaSessionTrace("XAsEventHandler - XmeShareConnection");
        auto windows = ParamWindows(param);
        if (!presenting || !windows)
            break;
        XTorvaSessionTrace("XAsEventHandler - ShareConnection %x, %x", unsigned(windows->sharedWindow),
                           unsigned(windows->webBrowseWindow));
        ShowWebBrowseWindow(pSession->GetXDisplay(), windows->webBrowseWindow);
        presenting->UpdateApplicationList();
        presenting->ShareConnection(windows->sharedWindow);
        presenting->SetWebBrowseWindow(windows->webBrowseWindow);
        break;
    }
    case XmeRemoteControl:
        XTorvaSessionTrace("XAsEventHandler - XmeRemoteControl %d", param);
        pSession->EnableRemoteControl(param);
        break;
    case XmeAllowShareUser:
        XTorvaSessionTrace("XAsEventHandler - XmeAllowShareUser %d", param);
        if (presenting) {
            presenting->SetAllowShareUser(uint32_t(param));
            presenting->ShareControlWithUser(presenting->GetUserIdByNodeId());
        }
        break;
    case XmePduPackage: {
        // The package's bytes under the parameter's handle.
        auto bytes = ParamBytes(param);
        if (!bytes) {
            OXAssert("pParam", kUnit, __LINE__);
            break;
        }
        if (offline && !bytes->empty()) {
            std::vector<uint8_t> package(*bytes);
            offline->HandleAsPduPackage(package.data(), long(package.size()));
        }
        break;
    }
    case XmeZVKClearCache:
        XTorvaSessionTrace("XAsEventHandler - XmeZVKClearCache");
        if (offline)
            offline->HandleAsClearCacheRequest();
        break;
    case XmeZVKReplay:
        XTorvaSessionTrace("XAsEventHandler - XmeZVKReplay");
        if (offline)
            offline->HandleAsReplay();
        break;
    case XmePresentName: {
        auto bytes = ParamBytes(param);
        const char* name = ParamText(bytes);
        XTorvaSessionTrace("XAsEventHandler - XmePresentName");
        if (viewer && name)
            viewer->SetPresentName(name);
        break;
    }
    case XmeAutoAcceptRCtrl:
        XTorvaSessionTrace("XAsEventHandler - XmeAutoAcceptRCtrl %d", param);
        if (presenting)
            presenting->EnableAutoRemoteControl(param);
        break;
    case XmeRequestRCtrl:
        // The parameter is the delay of the request in ms; 0 gives control
        // back.
        XTorvaSessionTrace("XAsEventHandler - XmeRequestRCtrl %d", param);
        if (viewer && param)
            viewer->RequestRemoteControl(param);
        else if (viewer)
            viewer->StopRemoteControl();
        break;
    case XmeWithAppList:
    case XmeWithProgList:
        XTorvaSessionTrace(pEvt->type == XmeWithAppList ? "XAsEventHandler - XmeWithAppList %d"
                                                        : "XAsEventHandler - XmeWithProgList %d",
                           param);
        if (viewer && !param && pEvt->type == XmeWithAppList)
            viewer->RemoveAppListMenu();
        else if (viewer && !param)
            viewer->RemoveProgListMenu();
        break;
    case XmeAutoReqInputCtrl:
        XTorvaSessionTrace("XAsEventHandler - XmeAutoReqInputCtrl %d", param);
        if (viewer)
            viewer->EnableAutoRequestInputControl(param);
        break;
    case XmeEnableFileTransfer:
        XTorvaSessionTrace("XAsEventHandler - XmeEnableFileTransfer %d %d", param, bPresenter ? 1 : 0);
        if (viewer)
            viewer->SetEnableFileTransfer(param);
        if (presenting)
            presenting->SetEnableFileTransfer(param);
        break;
    case XmeViewWindowMode:
    case XmeViewFullScreenMode: {
        const int full = pEvt->type == XmeViewFullScreenMode ? 1 : 0;
        XTorvaSessionTrace(full ? "XAsEventHandler - XmeViewFullScreenMode" : "XAsEventHandler - XmeViewWindowMode");
        if (!viewer)
            break;
        viewer->SetViewScreenMode(full);
        if (pSession->GetMeetingType() == kXmSupportMeetingType)
            break;
        viewer->OnShowFullScreen(full);
        if (full)
            viewer->OnShowFullScreenViewCommit();
        else
            viewer->OnShowWindowViewCommit();
        break;
    }
    case XmeViewRemoteControl:
        XTorvaSessionTrace("XAsEventHandler - XmeViewRemoteControl");
        if (viewer) {
            viewer->SetAutoRequestRemoteControl(1);
            viewer->RequestRemoteControl();
        }
        break;
    case XmeEnableQkHost:
        XTorvaSessionTrace("XAsEventHandler - XmeEnableQkHost");
        if (viewer)
            viewer->SetQkHostMode(1);
        if (presenting)
            presenting->SetQkHostMode(1);
        break;
    case XmeViewUserList: {
        XTorvaSessionTrace("XAsEventHandler - XmeViewUserList");
        auto bytes = ParamBytes(param);
        if (!viewer || !bytes)
            break;
        for (const XAsUserListEntry& user : XAsReadUserList(bytes->data(), bytes->size())) {
            if (user.flag == 0)
                viewer->CreateUser(user.nodeId, user.userId, user.name.c_str());
            else
                viewer->DeleteUser(user.nodeId, user.userId, user.name.c_str());
        }
        break;
    }
    case XmeEnableQkCustomer:
        XTorvaSessionTrace("XAsEventHandler - XmeEnableQkCustomer");
        if (viewer)
            viewer->SetQkCustomerMode(1);
        break;
    case XmeEnableAllowAnnotationCSRMenu:
    case XmeDisableAllowAnnotationCSRMenu: {
        const int allow = pEvt->type == XmeEnableAllowAnnotationCSRMenu ? 1 : 0;
        XTorvaSessionTrace(allow ? "XAsEventHandler - XmeEnableAllowAnnotationCSRMenu"
                                 : "XAsEventHandler - XmeDisableAllowAnnotationCSRMenu");
        if (viewer)
            viewer->AllowAnnotationCSRMenu(allow);
        break;
    }
    case XmeViewWindowTitle: {
        auto bytes = ParamBytes(param);
        const char* title = ParamText(bytes);
        XTorvaSessionTrace("XAsEventHandler - XmeViewWindowTitle %s", title ? title : "");
        if (title)
            pSession->ChangeViewWindowTitle(const_cast<char*>(title));
        break;
    }
    case XmeSupportAnnotation:
        XTorvaSessionTrace("XAsEventHandler- XmeSupportAnnotation=%d", param);
        pSession->SetSupportAnnotation(param ? 1 : 0);
        XTorvaSessionTrace("XAsEventHandler - XmeAnnotationControl %d", param);
        pSession->EnableAnnotationControl(param);
        break;
    case XmeAnnotationControl:
        XTorvaSessionTrace("XAsEventHandler - XmeAnnotationControl %d", param);
        pSession->EnableAnnotationControl(param);
        break;
    case XmeStartAnnotation:
    case XmeStopAnnotation:
        XTorvaSessionTrace(pEvt->type == XmeStartAnnotation ? "XAsEventHandler - XmeStartAnnotation"
                                                            : "XAsEventHandler - XmeStopAnnotation");
        if (!bPresenter)
            pSession->SetViewPresentAnnotation(pEvt->type == XmeStartAnnotation ? 1 : 0);
        break;
    case XmeSetSessionKey:
    case XmeSetIVKey: {
        XTorvaSessionTrace(pEvt->type == XmeSetSessionKey ? "XAsEventHandler - XmeSetSessionKey %d"
                                                          : "XAsEventHandler - XmeSetIVKey %d",
                           param);
        // A key of the wrong size is not taken.
        auto bytes = ParamBytes(param);
        const size_t need = pEvt->type == XmeSetSessionKey ? kAesKeySize : kAesIvSize;
        if (!bytes || bytes->size() != need)
            break;
        std::vector<uint8_t> key(*bytes);
        if (pEvt->type == XmeSetSessionKey)
            pSession->SetAESKey(key.data());
        else
            pSession->SetAESIVKey(key.data());
        break;
    }
    case XmeSetE2EFlag:
        XTorvaSessionTrace("XAsEventHandler - XmeSetE2EFlag %d", param);
        pSession->SetAESFlag(param);
        break;
    case XmeStartAnnotationCSRAndCustomer:
        XTorvaSessionTrace("XAsEventHandler - XmeStartAnnotationCSRAndCustomer");
        break;
    case XmeStartAnnotationCSROnly:
    case XmeDisallowCustomerAnnotation:
        XTorvaSessionTrace(pEvt->type == XmeStartAnnotationCSROnly ? "XAsEventHandler - XmeStartAnnotationCSROnly"
                                                                   : "XAsEventHandler - XmeDisallowCustomerAnnotation");
        break;
    case XmeAllowCustomerAnnotation:
        XTorvaSessionTrace("XAsEventHandler - XmeAllowCustomerAnnotation");
        break;
    case XmeCoBrowserWindowTitle: {
        auto bytes = ParamBytes(param);
        const char* title = ParamText(bytes);
        XTorvaSessionTrace("XAsEventHandler - XmeCoBrowserWindowTitle %s", title ? title : "");
        if (bPresenter && title)
            pSession->SetCoBrowserWindowTitle(const_cast<char*>(title));
        break;
    }
    case XmeCoBrowserWindowID:
        XTorvaSessionTrace("XAsEventHandler - XmeCoBrowserWindowID %d", param);
        if (bPresenter)
            pSession->SetCoBrowserWindowID(Window(uint32_t(param)));
        break;
    case XmeCoBrowserSession:
        XTorvaSessionTrace("XAsEventHandler - XmeCoBrowserSession");
        pSession->SetCoSessionType(kCoBrowserSessionType);
        break;
    default:
        break;
    }
    return 0;
}

int TsGZipCompress(unsigned char* in, unsigned char* out, uint32_t inLen, uint32_t* outLen)
{
    return g_pxGZipXAsGZip ? g_pxGZipXAsGZip->Compress(in, out, inLen, outLen) : 1;
}

int TsGZipDecompress(unsigned char* in, unsigned char* out, uint32_t inLen, uint32_t* outLen)
{
    return g_pxGZipXAsGZip ? g_pxGZipXAsGZip->Decompress(in, out, inLen, outLen) : 1;
}

int Compress(unsigned char* in, unsigned char* out, uint32_t inLen, uint32_t* outLen)
{
    return ::TsGZipCompress(in, out, inLen, outLen);
}

int Decompress(unsigned char* in, unsigned char* out, uint32_t inLen, uint32_t* outLen)
{
    return ::TsGZipDecompress(in, out, inLen, outLen);
}

namespace {

// The loaded module's function, or null.
const ImgJpegFunctions* Jpeg()
{
    return g_pxJpegXAsJpeg && g_pxJpegXAsJpeg->IsLoaded() ? &g_pxJpegXAsJpeg->Functions() : nullptr;
}

}  // namespace

// Each forwarder does nothing and answers null, 0 or false without the
// module or the function.
#define XAS_JPEG_CALL(name, fallback, ...) \
    const ImgJpegFunctions* f = Jpeg();    \
    return f && f->name ? f->name(__VA_ARGS__) : fallback
#define XAS_JPEG_VOID(name, ...)        \
    const ImgJpegFunctions* f = Jpeg(); \
    if (f && f->name)                   \
    f->name(__VA_ARGS__)

struct jpeg_error_mgr* jpeg_std_error(struct jpeg_error_mgr* err)
{
    XAS_JPEG_CALL(jpeg_std_error, nullptr, err);
}
void jpeg_CreateCompress(struct jpeg_compress_struct* cinfo, int version, size_t structsize)
{
    XAS_JPEG_VOID(jpeg_CreateCompress, cinfo, version, structsize);
}
void jpeg_destroy_compress(struct jpeg_compress_struct* cinfo)
{
    XAS_JPEG_VOID(jpeg_destroy_compress, cinfo);
}
void jpeg_stdio_dest(struct jpeg_compress_struct* cinfo, FILE* outfile)
{
    XAS_JPEG_VOID(jpeg_stdio_dest, cinfo, outfile);
}
void jpeg_set_defaults(struct jpeg_compress_struct* cinfo)
{
    XAS_JPEG_VOID(jpeg_set_defaults, cinfo);
}
void jpeg_set_quality(struct jpeg_compress_struct* cinfo, int quality, int force_baseline)
{
    XAS_JPEG_VOID(jpeg_set_quality, cinfo, quality, force_baseline);
}
void jpeg_start_compress(struct jpeg_compress_struct* cinfo, int write_all_tables)
{
    XAS_JPEG_VOID(jpeg_start_compress, cinfo, write_all_tables);
}
unsigned int jpeg_write_scanlines(struct jpeg_compress_struct* cinfo, unsigned char** scanlines,
                                  unsigned int num_lines)
{
    XAS_JPEG_CALL(jpeg_write_scanlines, 0u, cinfo, scanlines, num_lines);
}
void jpeg_finish_compress(struct jpeg_compress_struct* cinfo)
{
    XAS_JPEG_VOID(jpeg_finish_compress, cinfo);
}
void jpeg_CreateDecompress(struct jpeg_decompress_struct* cinfo, int version, size_t structsize)
{
    XAS_JPEG_VOID(jpeg_CreateDecompress, cinfo, version, structsize);
}
void jpeg_destroy_decompress(struct jpeg_decompress_struct* cinfo)
{
    XAS_JPEG_VOID(jpeg_destroy_decompress, cinfo);
}
int jpeg_read_header(struct jpeg_decompress_struct* cinfo, int require_image)
{
    XAS_JPEG_CALL(jpeg_read_header, 0, cinfo, require_image);
}
int jpeg_start_decompress(struct jpeg_decompress_struct* cinfo)
{
    XAS_JPEG_CALL(jpeg_start_decompress, 0, cinfo);
}
unsigned int jpeg_read_scanlines(struct jpeg_decompress_struct* cinfo, unsigned char** scanlines,
                                 unsigned int max_lines)
{
    XAS_JPEG_CALL(jpeg_read_scanlines, 0u, cinfo, scanlines, max_lines);
}
int jpeg_finish_decompress(struct jpeg_decompress_struct* cinfo)
{
    XAS_JPEG_CALL(jpeg_finish_decompress, 0, cinfo);
}

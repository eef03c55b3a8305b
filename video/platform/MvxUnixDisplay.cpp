// The process-wide X11 connection of the video renderers: extension checks,
// the event and timer heartbeat, and the pool of shared-memory segments.
#include "video/platform/MvxUnixDisplay.h"

#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <mutex>

#include "video/platform/MvxColorConvert.h"
#include "video/platform/MvxTrace.h"
#include "video/platform/MvxUnixVideoRenderer.h"

namespace {

// Keeps one CMvxUnixDisplay for the process and lets the host drive it. The host initialises
// first, then registers its procedures, then beats; a beat hands pending X events to the
// registered renderers and after that runs their timers. Views count themselves in g_displayRef,
// which holds off the deletion of the display while they live. The display object also picks an Xv
// port and format and lends shared-memory segments, which go back to a pool for reuse. The display
// pointer, the count and the host procedures change under this mutex.
CMvxMutex g_displayMutex;
// Null before X11RenderInitialize and again after a completed X11RenderUninitialize.
CMvxUnixDisplay* g_pRenderDisplay = nullptr;
int g_displayRef = 0;
pViewInfoProc g_pfnPaintProc = nullptr;
pViewInfoProc g_pfnTimerProc = nullptr;
// Lives outside the display object, so a refusal recorded under one display still counts for the
// next one created in the same process.
int g_shmError = 0;
// Copy of the open connection for XErrorShm: an Xlib error handler gets no user data and could not
// reach the member otherwise.
Display* g_renderDisplay = nullptr;

// Searched by code from the top. The names are more than trace text: CheckXvFormat compares them
// with the text in the server's GUID field, so their spelling decides whether a format matches.
// I420, for example, has the code 0x30323449, lowest byte 'I'.
const VideoFormat g_VideoFormats[] = {
    {"UNKNOW", 0},
    {"RGB332", int(MVX_FOURCC_RGB332)},
    {"RGB555", int(MvxFourCC('R', 'G', 'B', 'O'))},
    {"RGB565", int(MvxFourCC('R', 'G', 'B', 'P'))},
    {"RGB555X", int(MvxFourCC('R', 'G', 'B', 'Q'))},
    {"RGB565X", int(MvxFourCC('R', 'G', 'B', 'R'))},
    {"BGR15", int(MVX_FOURCC_BGR15)},
    {"RGB15", int(MVX_FOURCC_RGB15)},
    {"BGR16", int(MVX_FOURCC_BGR16)},
    {"RGB16", int(MVX_FOURCC_RGB16)},
    {"BGR24", int(MVX_FOURCC_BGR24)},
    {"RGB24", int(MVX_FOURCC_RGB24)},
    {"BGR32", int(MVX_FOURCC_BGR32)},
    {"RGB32", int(MVX_FOURCC_RGB32)},
    {"YVU9", int(MvxFourCC('Y', 'V', 'U', '9'))},
    {"IF09", int(MvxFourCC('I', 'F', '0', '9'))},
    {"YV12", int(MVX_FOURCC_YV12)},
    {"I420", int(MVX_FOURCC_I420)},
    {"IYUV", int(MVX_FOURCC_IYUV)},
    {"CLPL", int(MvxFourCC('C', 'L', 'P', 'L'))},
    {"Y800", int(MvxFourCC('Y', '8', '0', '0'))},
    {"Y8", int(MvxFourCC('Y', '8', ' ', ' '))},
    {"IUYV", int(MvxFourCC('I', 'U', 'Y', 'V'))},
    {"IY41", int(MvxFourCC('I', 'Y', '4', '1'))},
    {"IYU1", int(MvxFourCC('I', 'Y', 'U', '1'))},
    {"IYU2", int(MvxFourCC('I', 'Y', 'U', '2'))},
    {"UYVY", int(MVX_FOURCC_UYVY)},
    {"UYNV", int(MvxFourCC('U', 'Y', 'N', 'V'))},
    {"Y422", int(MvxFourCC('Y', '4', '2', '2'))},
    {"YUY2", int(MVX_FOURCC_YUY2)},
    {"YUNV", int(MvxFourCC('Y', 'U', 'N', 'V'))},
    {"YUYV", int(MvxFourCC('Y', 'U', 'Y', 'V'))},
    {"YVYU", int(MvxFourCC('Y', 'V', 'Y', 'U'))},
    {"Y41P", int(MvxFourCC('Y', '4', '1', 'P'))},
    {"Y41T", int(MvxFourCC('Y', '4', '1', 'T'))},
    {"Y211", int(MvxFourCC('Y', '2', '1', '1'))},
    {"Y42T", int(MvxFourCC('Y', '4', '2', 'T'))},
    {"V422", int(MvxFourCC('V', '4', '2', '2'))},
    {"V655", int(MvxFourCC('V', '6', '5', '5'))},
    {"CYUV", int(MvxFourCC('c', 'y', 'u', 'v'))},
    {"CLJR", int(MvxFourCC('C', 'L', 'J', 'R'))},
    {"YUVP", int(MvxFourCC('Y', 'U', 'V', 'P'))},
    {"UYVP", int(MvxFourCC('U', 'Y', 'V', 'P'))},
};
static_assert(sizeof(g_VideoFormats) / sizeof(g_VideoFormats[0]) == 43, "the format table has 43 rows");

// In order of preference: CheckXvExtension stops at the first one that gets a port, so UYVY is
// used only when the three planar 4:2:0 codes fail.
const unsigned int g_RenderFormats[] = {MVX_FOURCC_I420, MVX_FOURCC_IYUV, MVX_FOURCC_YV12, MVX_FOURCC_UYVY};

// Sizes of a new segment: the first that holds the request, else the request.
constexpr int kShmSmallSize = 172800;
constexpr int kShmLargeSize = 691200;

// Undoes the local side only; the X server's attachment is the caller's business. The address and
// the id are tested separately so that a half-built record can be passed. The record itself is not
// freed.
void RemoveSegment(tagXShmInfo* pShm)
{
    if (pShm->xshmInfo.shmaddr)
        shmdt(pShm->xshmInfo.shmaddr);
    if (pShm->xshmInfo.shmid != -1)
        shmctl(pShm->xshmInfo.shmid, IPC_RMID, nullptr);
}

// The address of a segment just lent, copied to the caller's record with
// its info line when there is a record.
void* LendXShm(const tagXShmInfo* pShm, int nSize, int bCreate, XShmSegmentInfo* pInfo)
{
    // Without a record the caller still gets the address but no id, and DetachXShm finds segments
    // by id, so such a loan cannot be given back through it.
    if (pInfo) {
        *pInfo = pShm->xshmInfo;
        MVX_INFO_TRACE("CMvxUnixDisplay::AttachXShm() shmid = " << pShm->xshmInfo.shmid << ",shmSize = "
                                                                << pShm->shmSize << ",querySize = " << nSize
                                                                << ",bCreate = " << bCreate);
    }
    return pShm->xshmInfo.shmaddr;
}

}  // namespace

CMvxUnixDisplay* GetRenderDisplay()
{
    // The lock covers reading the pointer, not its later use. What keeps the display in place
    // afterwards is a count taken with AddDisplayRef.
    CMvxMutexGuardT<CMvxMutex> guard(g_displayMutex);
    return g_pRenderDisplay;
}

int CMvxUnixDisplay::DisplayRef()
{
    CMvxMutexGuardT<CMvxMutex> guard(g_displayMutex);
    return g_displayRef;
}

void X11RenderInitialize()
{
    CMvxMutexGuardT<CMvxMutex> guard(g_displayMutex);
    // A repeated call changes nothing; in particular, the host procedures already registered
    // survive it.
    if (g_pRenderDisplay)
        return;
    MVX_INFO_TRACE("X11RenderInitialize()");
    g_pRenderDisplay = new CMvxUnixDisplay();
    // Creating a display clears both procedures, so the host has to register them after this call;
    // those set earlier are lost.
    g_pfnPaintProc = nullptr;
    g_pfnTimerProc = nullptr;
    g_displayRef = 0;
}

void X11RenderUninitialize()
{
    CMvxMutexGuardT<CMvxMutex> guard(g_displayMutex);
    if (!g_pRenderDisplay)
        return;
    // Views keep using the display they were built with, so it stays until
    // the last of them is gone.
    if (g_displayRef > 0) {
        MVX_WARNING_TRACE("X11RenderUninitialize() views still alive, ref = " << g_displayRef);
        // Nothing is remembered for later: the host has to call again once the last view is gone.
        // With a count of 2, the display, the timer and the procedures all stay in use.
        return;
    }
    MVX_INFO_TRACE("X11RenderUninitialize()");
    delete g_pRenderDisplay;
    g_pRenderDisplay = nullptr;
    g_pfnPaintProc = nullptr;
    g_pfnTimerProc = nullptr;
}

void X11RenderHeartBeat()
{
    // Held for the whole beat, so the display cannot be deleted halfway through. In return, other
    // threads calling the functions here that take this mutex wait until the renderers are done.
    CMvxMutexGuardT<CMvxMutex> guard(g_displayMutex);
    if (g_pRenderDisplay)
        g_pRenderDisplay->OnHeartBeat();
}

void X11RenderTimerProc(void* pfnProc)
{
    MVX_INFO_TRACE("X11RenderTimerProc() g_pfnTimerProc = " << static_cast<const void*>(pfnProc));
    CMvxMutexGuardT<CMvxMutex> guard(g_displayMutex);
    // A null pointer switches the procedure off, as OnRenderTimerProc tests before it calls.
    g_pfnTimerProc = reinterpret_cast<pViewInfoProc>(pfnProc);
}

void X11RenderPaintProc(void* pfnProc)
{
    MVX_INFO_TRACE("X11RenderPaintProc() g_pfnPaintProc = " << static_cast<const void*>(pfnProc));
    CMvxMutexGuardT<CMvxMutex> guard(g_displayMutex);
    g_pfnPaintProc = reinterpret_cast<pViewInfoProc>(pfnProc);
}

bool IsSupportXvideo()
{
    // Asking has a side effect: it creates the display when there is none. The constructor does
    // not look for an Xv format, so the answer turns true only after CheckXvExtension has
    // succeeded on this display.
    X11RenderInitialize();
    CMvxMutexGuardT<CMvxMutex> guard(g_displayMutex);
    return g_pRenderDisplay && g_pRenderDisplay->GetXvFormat() != 0;
}

void AddDisplayRef()
{
    int ref;
    {
        CMvxMutexGuardT<CMvxMutex> guard(g_displayMutex);
        if (g_pRenderDisplay)
            ++g_displayRef;
        // Copied under the lock so that the trace, written after the lock is released, shows the
        // count this call left behind. Without a display the count does not move.
        ref = g_displayRef;
    }
    MVX_INFO_TRACE("CMvxUnixDisplay::AddDisplayRef() ref = " << ref);
}

void DecDisplayRef()
{
    int ref;
    {
        CMvxMutexGuardT<CMvxMutex> guard(g_displayMutex);
        // Must pair with one AddDisplayRef made while the display existed; once the count is no
        // longer above 0, X11RenderUninitialize deletes the display.
        if (g_pRenderDisplay)
            --g_displayRef;
        ref = g_displayRef;
    }
    MVX_INFO_TRACE("CMvxUnixDisplay::DecDisplayRef() ref = " << ref);
}

void OnTimerProc(DWORD dwTimerId, void*)
{
    // Goes through the global and ignores the data pointer. The constructor sets the timer before
    // g_pRenderDisplay is assigned, so a tick that early finds null and is dropped.
    if (g_pRenderDisplay)
        g_pRenderDisplay->OnTimer(dwTimerId);
}

void OnRenderTimerProc(tagViewInfo* pInfo)
{
    // The local copy makes the test and the call use the same pointer. No lock is taken here;
    // during a heartbeat the calling thread already holds g_displayMutex.
    pViewInfoProc proc = g_pfnTimerProc;
    if (proc)
        proc(pInfo);
}

void OnRenderPaintProc(tagViewInfo* pInfo)
{
    pViewInfoProc proc = g_pfnPaintProc;
    if (proc)
        proc(pInfo);
}

int XErrorShm(Display* pDisplay, XErrorEvent*)
{
    // Xlib has one error handler for the whole process, so an error on another connection, such as
    // the host's own, can land here and must not count as a shared-memory refusal.
    if (pDisplay == g_renderDisplay)
        g_shmError = 1;
    return 0;
}

int XErrorRender(Display*, XErrorEvent*)
{
    // Swallows the error. Xlib's default handler would print it and end the process.
    return 0;
}

CMvxUnixDisplay::CMvxUnixDisplay()
    : m_xDisplay(nullptr),
      m_nRefCount(0),
      m_nShmExtension(0),
      m_nShmEventType(0),
      m_nAdaptors(0),
      m_pAdptorInfo(nullptr),
      m_nXvPortId(XvPortID(-1)),
      m_nXvFormat(0),
      m_pTimerMgr(nullptr)
{
    MVX_INFO_TRACE("CMvxUnixDisplay::CMvxUnixDisplay()");
    g_renderDisplay = nullptr;
    OpenDisplay();
    // Created even when no connection could be opened, so OnHeartBeat can use it without a test.
    m_pTimerMgr = new CMvxUnixTimerMgr();
    m_pTimerMgr->SetTimer(MVX_DISPLAY_TIMER_ID, MVX_DISPLAY_TIMER_INTERVAL, OnTimerProc, this);
}

CMvxUnixDisplay::~CMvxUnixDisplay()
{
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_listRenderMutex);
        // Drops the pointers only; the renderers are not deleted here.
        m_listRenderView.clear();
    }
    m_pTimerMgr->KillTimer(MVX_DISPLAY_TIMER_ID, MVX_DISPLAY_TIMER_INTERVAL, OnTimerProc, this);
    delete m_pTimerMgr;
    m_pTimerMgr = nullptr;
    // Has to come before CloseDisplay, because detaching the segments from the X server needs the
    // open connection.
    ReleaseXShm();
    CloseDisplay();
    m_nRefCount = 0;
    MVX_INFO_TRACE("CMvxUnixDisplay::~CMvxUnixDisplay()");
}

void CMvxUnixDisplay::OpenDisplay()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_displayMutex);
    if (!m_xDisplay) {
        // A null name makes Xlib take the display from the DISPLAY environment variable.
        m_xDisplay = XOpenDisplay(nullptr);
        g_renderDisplay = m_xDisplay;
        MVX_INFO_TRACE("CMvxUnixDisplay::OpenDisplay() display = " << static_cast<const void*>(m_xDisplay));
        // The process's standard streams stay as the host left them: the
        // checks below report through the trace only. Reopening them onto
        // fixed names under /tmp for the checks, and closing them after,
        // would write wherever a link planted at such a name points and take
        // the host program's own output away.
        if (m_xDisplay) {
            // The result is not used: a missing Xrender extension does not stop the display from
            // opening.
            CheckXrenderExtension();
            CheckShmExtension();
            // Filled by the first display; a later one reuses them.
            initLUT_ICCIRYUV_RGB();
        }
    }
    // The object lives on with a null connection. The extension checks, the event loop and the
    // creation of new segments test for that and give up early.
    if (!m_xDisplay)
        MVX_WARNING_TRACE("CMvxUnixDisplay::OpenDisplay() Open display failed");
}

void CMvxUnixDisplay::CloseDisplay()
{
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_displayMutex);
        if (m_xDisplay) {
            MVX_INFO_TRACE("CMvxUnixDisplay::CloseDisplay() display = " << static_cast<const void*>(m_xDisplay));
            // The port and the adaptor list are each worth one count taken in MatchXvFormat. With
            // both held the count falls from 2 to 0 here, and anything left over is reported
            // below.
            if (m_nXvPortId != XvPortID(-1)) {
                XvUngrabPort(m_xDisplay, m_nXvPortId, CurrentTime);
                DecRef();
            }
            m_nXvPortId = XvPortID(-1);
            if (m_pAdptorInfo) {
                XvFreeAdaptorInfo(m_pAdptorInfo);
                DecRef();
            }
            m_pAdptorInfo = nullptr;
            m_nAdaptors = 0;
            XFlush(m_xDisplay);
            // Waits until the server has handled all requests sent so far, so their errors arrive
            // while the connection is still valid.
            XSync(m_xDisplay, False);
            // Cleared before the close so that XErrorShm does not compare against a connection
            // that is gone.
            g_renderDisplay = nullptr;
            XCloseDisplay(m_xDisplay);
            m_xDisplay = nullptr;
        }
    }
    if (m_nRefCount > 0)
        MVX_WARNING_TRACE("CMvxUnixDisplay::CloseDisplay() memory leak " << m_nRefCount);
}

const char* CMvxUnixDisplay::VideoFormatText(int code)
{
    // Code 0 matches the first row and gives "UNKNOW", while a code missing from the table falls
    // through to "Unknow". Both are static strings that the caller must not free.
    for (const VideoFormat& format : g_VideoFormats) {
        if (format.format_id == code)
            return format.format_name;
    }
    return "Unknow";
}

int CMvxUnixDisplay::CheckXrenderExtension()
{
    if (!m_xDisplay)
        return 1;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Version and formats are asked for only after the extension is known to exist. The result is
    // 0 when all three queries succeed, else 1.
    if (XRenderQueryExtension(m_xDisplay, &eventBase, &errorBase) != 1)
        return 1;
    if (!XRenderQueryVersion(m_xDisplay, &major, &minor))
        return 1;
    if (XRenderQueryFormats(m_xDisplay) != 1)
        return 1;
    MVX_INFO_TRACE("CMvxUnixDisplay::CheckXrenderExtension() find Xrender extension, major = " << major
                                                                                                 << ", minor = " << minor);
    return 0;
}

int CMvxUnixDisplay::CheckShmExtension()
{
    // Reset first, so that any early return below leaves shared memory marked as not available.
    m_nShmExtension = 0;
    if (!m_xDisplay)
        return 1;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(m_xDisplay, &major, &minor, &pixmaps))
        return 1;
    // Needs at least version 1.1: 1.0 is turned down, 1.1 and 2.0 pass.
    if (!(major > 1 || (major == 1 && minor >= 1)))
        return 1;
    m_nShmExtension = 1;
    // Completion events of the views' shared-memory puts arrive with this
    // type; the views count them down.
    m_nShmEventType = XShmGetEventBase(m_xDisplay) + ShmCompletion;
    MVX_INFO_TRACE("CMvxUnixDisplay::CheckShmExtension() find XShm extension, major = " << major
                                                                                          << ", minor = " << minor);
    return 0;
}

int CMvxUnixDisplay::CheckXvFormat(XvPortID port, int code)
{
    // Takes no lock itself; MatchXvFormat calls it with the display lock held.
    if (!m_xDisplay)
        return 2;
    int count = 0;
    XvImageFormatValues* formats = XvListImageFormats(m_xDisplay, port, &count);
    const char* name = VideoFormatText(code);
    bool offered = false;
    // The test on the list covers a port for which Xlib returns null; the loop also ends at the
    // first match.
    for (int i = 0; formats && i < count && !offered; ++i) {
        // The GUID's first bytes are the code's four characters and a zero
        // byte; strnlen keeps the compare inside the 16-byte field.
        const char* guid = formats[i].guid;
        offered = formats[i].id == code && strnlen(guid, sizeof(formats[i].guid)) < sizeof(formats[i].guid) &&
                  strcmp(guid, name) == 0;
    }
    // The list belongs to the caller of XvListImageFormats and is freed whether or not a format
    // matched.
    if (formats)
        XFree(formats);
    return offered ? 0 : 2;
}

int CMvxUnixDisplay::MatchXvFormat(int code)
{
    // Answers 0 with a grabbed port, 1 when no port could be had for this code, and 2 when there
    // is no connection or no usable Xv extension.
    CMvxMutexGuardT<CMvxMutex> guard(m_displayMutex);
    if (!m_xDisplay)
        return 2;
    const char* name = VideoFormatText(code);
    // The adaptor list is fetched once and kept until CloseDisplay, so trying the next format code
    // does not query the server for it again.
    if (!m_pAdptorInfo) {
        unsigned int version = 0, release = 0, requestBase = 0, eventBase = 0, errorBase = 0;
        if (XvQueryExtension(m_xDisplay, &version, &release, &requestBase, &eventBase, &errorBase) != Success) {
            MVX_INFO_TRACE("CMvxUnixDisplay::MatchXvFormat() No xv extension(1)");
            return 2;
        }
        // Needs at least version 2.2: 2.1 is turned down, 2.2 and 3.0 pass.
        if (!(version > 2 || (version == 2 && release >= 2))) {
            MVX_INFO_TRACE("CMvxUnixDisplay::MatchXvFormat() No xv extension(2)");
            return 2;
        }
        if (XvQueryAdaptors(m_xDisplay, DefaultRootWindow(m_xDisplay), &m_nAdaptors, &m_pAdptorInfo) != Success) {
            // Both go back to empty, so that a later call queries again and CloseDisplay has
            // nothing to free.
            m_nAdaptors = 0;
            m_pAdptorInfo = nullptr;
            MVX_INFO_TRACE("CMvxUnixDisplay::MatchXvFormat() No xv extension(3)");
            return 2;
        }
        AddRef();
    }
    for (unsigned int i = 0; i < m_nAdaptors; ++i) {
        const XvAdaptorInfo& adaptor = m_pAdptorInfo[i];
        // Adaptors that cannot take images from client memory are passed over.
        if (!(adaptor.type & XvImageMask))
            continue;
        for (unsigned long p = 0; p < adaptor.num_ports; ++p) {
            // An adaptor's ports are numbered without gaps from its base: base 60 with 4 ports
            // gives 60 to 63.
            XvPortID port = adaptor.base_id + p;
            // The grab is tried only on a port that offers the format. It can fail when another
            // client holds the port, and then the search goes on with the next one.
            if (CheckXvFormat(port, code) == 0 && XvGrabPort(m_xDisplay, port, CurrentTime) == Success) {
                MVX_INFO_TRACE("CMvxUnixDisplay::MatchXvFormat() Xv format " << name << ", port = "
                                                                             << static_cast<unsigned long>(port));
                m_nXvPortId = port;
                AddRef();
                return 0;
            }
        }
    }
    MVX_INFO_TRACE("CMvxUnixDisplay::MatchXvFormat() Cannot find Xv " << name << "'s port.");
    return 1;
}

int CMvxUnixDisplay::CheckXvExtension()
{
    {
        // Ends with this block, because MatchXvFormat takes the same lock again for every code it
        // tries.
        CMvxMutexGuardT<CMvxMutex> guard(m_displayMutex);
        unsigned int version = 0, release = 0, requestBase = 0, eventBase = 0, errorBase = 0;
        if (!m_xDisplay ||
            XvQueryExtension(m_xDisplay, &version, &release, &requestBase, &eventBase, &errorBase) != Success) {
            m_nXvFormat = 0;
            return 1;
        }
    }
    for (unsigned int code : g_RenderFormats) {
        if (MatchXvFormat(int(code)) == 0) {
            m_nXvFormat = code;
            MVX_INFO_TRACE("CMvxUnixDisplay::CheckXvExtension() find Xv extension, format_id = " << code);
            return 0;
        }
    }
    return 1;
}

void CMvxUnixDisplay::OnHeartBeat()
{
    // Events go first, so that the renderers see finished shared-memory puts before their timer
    // code runs in the same beat.
    XEventHandle();
    m_pTimerMgr->HeartBeat();
    // The renderers get this id on every beat, whereas MVX_DISPLAY_TIMER_ID comes through the
    // timer manager at its 100 ms interval.
    OnTimer(MVX_RENDER_TIMER_ID);
}

void CMvxUnixDisplay::OnTimer(DWORD dwTimerId)
{
    // Held while the renderers run. A renderer must not take itself off the list from inside this
    // call: it would either wait for this lock or erase the element the loop stands on.
    CMvxMutexGuardT<CMvxMutex> guard(m_listRenderMutex);
    for (CMvxUnixVideoRenderer* renderer : m_listRenderView)
        renderer->OnTimer(dwTimerId);
}

void CMvxUnixDisplay::XEventHandle()
{
    for (;;) {
        XEvent event;
        // Covers the event queue only and is released before the event is handed out, because the
        // list lock taken there ranks above the display lock.
        Lock();
        // XNextEvent blocks on an empty queue, so it is reached only when an event is pending.
        if (!m_xDisplay || XPending(m_xDisplay) == 0) {
            UnLock();
            return;
        }
        XNextEvent(m_xDisplay, &event);
        UnLock();
        OnEventNotify(&event);
    }
}

void CMvxUnixDisplay::OnEventNotify(XEvent* pEvent)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_listRenderMutex);
    // Events are not filtered by window here; every renderer on the list sees every event.
    for (CMvxUnixVideoRenderer* renderer : m_listRenderView)
        renderer->OnEventNotify(pEvent);
}

int CMvxUnixDisplay::AddRenderView(CMvxUnixVideoRenderer* pRenderer)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_listRenderMutex);
    // Duplicates are not checked. A renderer added twice is called twice and has to be removed
    // twice, since removal takes out one entry.
    m_listRenderView.push_back(pRenderer);
    return 0;
}

int CMvxUnixDisplay::RemoveRenderView(CMvxUnixVideoRenderer* pRenderer)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_listRenderMutex);
    for (auto it = m_listRenderView.begin(); it != m_listRenderView.end(); ++it) {
        if (*it == pRenderer) {
            m_listRenderView.erase(it);
            // The erased iterator is no longer valid, so the loop must end here. A pointer that is
            // not on the list is ignored and the result is still 0.
            break;
        }
    }
    return 0;
}

void* CMvxUnixDisplay::AttachXShm(int nSize, XShmSegmentInfo* pInfo)
{
    // Held through both the search and the creation, so two callers cannot be lent the same idle
    // segment.
    CMvxMutexGuardT<CMvxMutex> poolGuard(m_lockXShmInfo);
    for (tagXShmInfo* pShm : m_listXShmInfo) {
        // Takes the first idle segment that is large enough, not the smallest: a request for 1000
        // bytes may get one of 691200.
        if (pShm->xshmInfo.shmid != -1 && pShm->shmStatus == TYPE_SHM_DETACH && pShm->shmSize >= nSize) {
            pShm->shmStatus = TYPE_SHM_ATTACH;
            // The segment is already marked as lent, so no other caller can take it once the pool
            // is unlocked.
            poolGuard.UnLock();
            return LendXShm(pShm, nSize, 0, pInfo);
        }
    }
    // Idle segments are tried first; only a new one needs the connection.
    if (!m_xDisplay)
        return nullptr;

    auto* pShm = new tagXShmInfo();
    pShm->shmSize = kShmSmallSize;
    // Rounding up makes a segment fit later requests too: 100000 bytes get 172800, 200000 get
    // 691200, and 700000 get exactly 700000.
    if (pShm->shmSize < nSize)
        pShm->shmSize = kShmLargeSize;
    if (pShm->shmSize < nSize)
        pShm->shmSize = nSize;
    pShm->shmStatus = TYPE_SHM_CREATE;
    pShm->xshmInfo.shmid = -1;
    pShm->xshmInfo.shmaddr = nullptr;

    // Readable and writable by this user only; the X server attaches it
    // read-only with the credentials of the same user.
    pShm->xshmInfo.shmid = shmget(IPC_PRIVATE, size_t(pShm->shmSize), IPC_CREAT | 0600);
    if (pShm->xshmInfo.shmid == -1) {
        MVX_WARNING_TRACE("CMvxUnixDisplay::AttachXShm() shmget failed");
        delete pShm;
        return nullptr;
    }
    void* addr = shmat(pShm->xshmInfo.shmid, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        MVX_WARNING_TRACE("CMvxUnixDisplay::AttachXShm() shmat failed");
        // With nobody attached the segment would outlive the process, so it has to be removed by
        // hand.
        shmctl(pShm->xshmInfo.shmid, IPC_RMID, nullptr);
        delete pShm;
        return nullptr;
    }
    pShm->xshmInfo.shmaddr = static_cast<char*>(addr);

    Lock();
    // Flushes out errors of earlier requests while the previous handler is still in place;
    // otherwise they would be taken for a failed attach.
    XSync(m_xDisplay, False);
    // The flag is never cleared: after one refusal every attach that needs a
    // new segment fails in the same way, and the views draw without shared
    // memory; the segments already in the pool are still lent.
    XErrorHandler previous = XSetErrorHandler(XErrorShm);
    pShm->xshmInfo.readOnly = True;
    if (!XShmAttach(m_xDisplay, &pShm->xshmInfo))
        g_shmError = 1;
    // XShmAttach only queues the request. This round trip makes a refusal by the server arrive
    // while XErrorShm is still installed.
    XSync(m_xDisplay, False);
    XSetErrorHandler(previous);

    if (g_shmError == 0) {
        // Both sides are attached now: marking the segment removed lets the
        // kernel free it when the last of them detaches, even if this
        // process ends without cleaning up.
        shmctl(pShm->xshmInfo.shmid, IPC_RMID, nullptr);
        pShm->shmStatus = TYPE_SHM_ATTACH;
        UnLock();
        // A segment joins the pool only after the server has accepted it, so the records on the
        // list are either lent or idle.
        m_listXShmInfo.push_back(pShm);
        poolGuard.UnLock();
        return LendXShm(pShm, nSize, 1, pInfo);
    }
    MVX_WARNING_TRACE("CMvxUnixDisplay::AttachXShm() XShmAttach failed");
    // The server did not take the segment, so only the local mapping and the id are cleaned up.
    RemoveSegment(pShm);
    delete pShm;
    UnLock();
    return nullptr;
}

void CMvxUnixDisplay::DetachXShm(XShmSegmentInfo* pInfo)
{
    if (!pInfo)
        return;
    CMvxMutexGuardT<CMvxMutex> guard(m_lockXShmInfo);
    for (tagXShmInfo* pShm : m_listXShmInfo) {
        // Matching on lent segments only means that an id already given back, or one the pool does
        // not know, changes nothing.
        if (pShm->shmStatus == TYPE_SHM_ATTACH && pShm->xshmInfo.shmid == pInfo->shmid) {
            MVX_INFO_TRACE("CMvxUnixDisplay::DetachXShm() shmid = " << pShm->xshmInfo.shmid << ",shmSize = "
                                                                    << pShm->shmSize);
            // The segment stays mapped here and attached to the server; only its status changes,
            // so the next AttachXShm can lend it again without a round trip.
            pShm->shmStatus = TYPE_SHM_DETACH;
            // The caller's record is emptied, so passing it in a second time finds no match.
            pInfo->shmid = -1;
            pInfo->shmaddr = nullptr;
            return;
        }
    }
}

void CMvxUnixDisplay::ReleaseXShm()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lockXShmInfo);
    for (tagXShmInfo* pShm : m_listXShmInfo) {
        if (pShm->shmStatus == TYPE_SHM_ATTACH) {
            // The view still writes into the mapping; the segment is already
            // marked removed, so the kernel frees it when both sides let go.
            MVX_WARNING_TRACE("CMvxUnixDisplay::ReleaseXShm() shmStatus == TYPE_SHM_ATTACH");
            // Frees the pool's record alone; the mapping stays valid for the view that borrowed
            // it.
            delete pShm;
            continue;
        }
        MVX_INFO_TRACE("CMvxUnixDisplay::ReleaseXShm() shmid = " << pShm->xshmInfo.shmid << ", shmSize = "
                                                                 << pShm->shmSize);
        Lock();
        // The server is told to let go before the local mapping is removed below.
        if (m_xDisplay && pShm->xshmInfo.shmaddr)
            XShmDetach(m_xDisplay, &pShm->xshmInfo);
        if (pShm->xshmInfo.shmid != -1)
            RemoveSegment(pShm);
        UnLock();
        delete pShm;
    }
    m_listXShmInfo.clear();
}

int CMvxUnixDisplay::ShmPoolSize()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lockXShmInfo);
    // Counts lent and idle segments alike.
    return int(m_listXShmInfo.size());
}

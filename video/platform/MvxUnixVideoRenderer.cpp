// The X11 video renderer: frame admission and drawing, the idle refresh and
// the routing of X events and timer ticks to its view.
#include "video/platform/MvxUnixVideoRenderer.h"

#include <unistd.h>

#include <new>

#include "video/platform/MvxImageUtil.h"
#include "video/platform/MvxTrace.h"
#include "video/platform/MvxUnixNormalRenderView.h"
#include "video/platform/MvxUnixXVideoRenderView.h"

namespace {

// A delivered frame holds the idle refresh off for 500 ms; after that the view is repainted at
// most once every 50 ms until the next frame. With the last frame at 10,000 ms, the first repaint
// comes at 10,500 at the earliest.
constexpr DWORD kIdleDelay = 500;
constexpr DWORD kIdleRefresh = 50;

}  // namespace

void CMvxRenderPacer::Reset()
{
    for (DWORD& cost : m_aRenderCtrl)
        cost = 0;
    m_nRenderIndex = 0;
    m_uiRenderCtrl = 0;
    m_uiRenderSkip = 0;
    m_uiTimeStamp = 0;
    m_uiDrawStamp = 0;
    // Zero is also a possible tick count, so this flag, not the stamp, tells Admit that nothing
    // has been drawn yet. Without it a first frame at tick 10 would count as 10 ms after the last
    // draw and be dropped.
    m_bDrawn = false;
}

// A frame that comes too early is dropped by starting a skip cycle. With a smoothed cost of 0 and
// the last draw at 1000, a frame at 1010 sets the skip count to 1 and is refused, Advance puts the
// count back to 0, and a frame at 1030 is drawn.
bool CMvxRenderPacer::Admit(DWORD now)
{
    m_uiTimeStamp = now;
    // Unsigned difference: correct across the wrap of the millisecond count.
    if (m_uiRenderSkip == 0 && m_bDrawn && now - m_uiDrawStamp < kMinDrawInterval)
        m_uiRenderSkip = 1;
    return m_uiRenderSkip == 0;
}

// The stamp is the start of the draw, so the minimum interval runs from start to start and a slow
// draw uses up part of it.
void CMvxRenderPacer::Drawn(DWORD now, DWORD cost)
{
    m_uiDrawStamp = now;
    m_bDrawn = true;
    if (m_nRenderIndex < 0 || m_nRenderIndex >= kRingSize)
        m_nRenderIndex = 0;
    // Whole units only: a draw of 19 ms counts as 0 and one of 39 ms as 1.
    m_aRenderCtrl[m_nRenderIndex] = cost / kCostUnit;
    m_nRenderIndex = (m_nRenderIndex + 1) % kRingSize;
    // The previous result goes into the sum as a 65th term, and the shift divides by 64. One stall
    // of 1280 ms enters 64 units and gives 64 >> 6 = 1; it keeps the result at 1 or more until its
    // slot is overwritten 64 draws later.
    DWORD sum = m_uiRenderCtrl;
    for (DWORD entry : m_aRenderCtrl)
        sum += entry;
    m_uiRenderCtrl = sum >> 6;
}

// Called once per delivered frame, after Admit and, for a drawn frame, after Drawn, so that the
// count is compared with the newest cost. With a cost of 2 the count goes 0, 1, 2, 0: one frame
// drawn, two dropped.
void CMvxRenderPacer::Advance()
{
    if (m_uiRenderSkip < m_uiRenderCtrl)
        ++m_uiRenderSkip;
    else
        m_uiRenderSkip = 0;
}

// On success the caller owns one reference and must release it. On failure *ppVideoRenderer is
// left as it was.
uint32_t CreateVideoRenderer(void* hRenderWnd, IMvxVideoRenderer** ppVideoRenderer)
{
    if (!ppVideoRenderer)
        return static_cast<uint32_t>(MVX_E_INVALIDARG);
    auto* renderer = new (std::nothrow) CMvxUnixVideoRenderer();
    if (!renderer)
        return static_cast<uint32_t>(MVX_E_OUTOFMEMORY);
    renderer->AddRef();
    if (renderer->Init(hRenderWnd) != 0) {
        renderer->Release();
        return static_cast<uint32_t>(MVX_E_FAIL);
    }
    *ppVideoRenderer = renderer;
    return MVX_S_OK;
}

CMvxUnixVideoRenderer::CMvxUnixVideoRenderer()
    : m_hOwnerWnd(nullptr),
      m_pRenderView(nullptr),
      m_pRenderTimer(nullptr),
      m_uiRenderType(NORMAL_UNIX_RENDER_TYPE),
      m_bStartRender(0),
      m_uAspectRatioMode(Mvx_RARM_NONE),
      m_pImageSample(nullptr),
      m_pfnClock(GetTickCount)
{
    MVX_INFO_TRACE("RenderView::CMvxUnixVideoRenderer() this = " << static_cast<const void*>(this));
}

CMvxUnixVideoRenderer::~CMvxUnixVideoRenderer()
{
    MVX_INFO_TRACE("RenderView::~CMvxUnixVideoRenderer() this = " << static_cast<const void*>(this));
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
        // Keeps OnTimer and RenderPicture from starting new puts while the loop below waits for
        // the outstanding ones.
        m_bStartRender = 0;
    }
    // Puts still outstanding get up to 200 ms to finish before the display
    // lets go of the renderer.
    if (CMvxUnixDisplay* display = GetRenderDisplay()) {
        for (int i = 0; i < 10 && m_pRenderView && m_pRenderView->GetShmStatus() >= 1; ++i)
            usleep(20000);
        display->RemoveRenderView(this);
    }
    // The view and the sample are taken out under the render lock and freed
    // after it: the view's destructor takes the display's module lock, which
    // comes before the render lock (the heartbeat holds it while it hands
    // events to the renderers).
    CMvxUnixRenderView* view;
    IMvxVideoSample* sample;
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
        view = m_pRenderView;
        m_pRenderView = nullptr;
        delete m_pRenderTimer;
        m_pRenderTimer = nullptr;
        m_hOwnerWnd = nullptr;
        sample = m_pImageSample;
        m_pImageSample = nullptr;
    }
    delete view;
    if (sample)
        sample->Release();
}

// Both ids get the same pointer. The cast picks the interface base, whose address differs from
// that of the CKbUnknown base.
uint32_t CMvxUnixVideoRenderer::QueryInterface(const KBIID& iid, void** ppv)
{
    if (KbIsEqualIID(iid, MVXIID_IMvxVideoRenderer) || KbIsEqualIID(iid, MVXIID_IMvxVideoDeliverer))
        return GetInterface(static_cast<IMvxVideoRenderer*>(this), ppv);
    return CKbUnknown::QueryInterface(iid, ppv);
}

int CMvxUnixVideoRenderer::Init(void* hRenderWnd)
{
    // Only the factory calls this, before anyone else holds the renderer,
    // and the renderer is registered with the display only once the set-up
    // is done: so the set-up needs no renderer lock. Taking it here would
    // order it before the display's locks, which the set-up takes and the
    // heartbeat takes before a renderer's.
    const bool registered = GetRenderDisplay() != nullptr;
    InitView(hRenderWnd);
    if (registered) {
        if (CMvxUnixDisplay* display = GetRenderDisplay())
            display->AddRenderView(this);
    }
    return 0;
}

// XVideo is tried first and the normal view is the fallback. When neither initialises,
// m_pRenderView stays null, which is why the other methods test it before each use.
void CMvxUnixVideoRenderer::InitView(void* hRenderWnd)
{
    m_bStartRender = 0;
    m_hOwnerWnd = hRenderWnd;
    delete m_pRenderTimer;
    // No callback is given: OnTimer polls this timer itself and acts on what Timer returns.
    m_pRenderTimer = new CMvxUnixTimer(MVX_RENDER_TIMER_ID, kIdleDelay, nullptr, this);

    delete m_pRenderView;
    m_pRenderView = nullptr;
    const auto* record = static_cast<const tagViewInfo*>(hRenderWnd);
    const Window window = record ? record->window : 0;
    if (record)
        MVX_INFO_TRACE("RenderView::Init() window = " << static_cast<unsigned long>(window)
                                                      << ",width = " << record->width << ",height = " << record->height);

    if (IsSupportXvideo()) {
        m_pRenderView = new CMvxUnixXVideoRenderView();
        if (m_pRenderView->Initialize(window) != 0) {
            delete m_pRenderView;
            m_pRenderView = nullptr;
        } else {
            m_uiRenderType = XVIDEO_UNIX_RENDER_TYPE;
        }
    }
    if (!m_pRenderView) {
        m_pRenderView = new CMvxUnixNormalRenderView();
        if (m_pRenderView->Initialize(window) != 0) {
            delete m_pRenderView;
            m_pRenderView = nullptr;
        } else {
            m_uiRenderType = NORMAL_UNIX_RENDER_TYPE;
        }
    }
    // Without a window, drawing waits for an Expose or MapNotify event to set the flag.
    if (window != 0)
        m_bStartRender = 1;
    m_pacer.Reset();
}

void CMvxUnixVideoRenderer::Uninit() {}

uint32_t CMvxUnixVideoRenderer::DeliverImage(IMvxVideoSample* pSample)
{
    if (!pSample)
        return static_cast<uint32_t>(MVX_E_INVALIDARG);
    unsigned char* data = nullptr;
    uint32_t length = 0;
    MvxVideoFormat format = {};
    // Everything is checked before the held sample is touched, so a refused sample changes neither
    // that sample nor the idle timer.
    if (pSample->GetDataPointer(&data) != uint32_t(MVX_S_OK) ||
        pSample->GetDataLength(&length) != uint32_t(MVX_S_OK) ||
        pSample->GetVideoFormat(&format) != uint32_t(MVX_S_OK) || !data || length == 0)
        return static_cast<uint32_t>(MVX_E_INVALIDARG);

    // The new reference is taken before the lock, the old one given back
    // under it.
    pSample->AddRef();
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    // The same sample may come twice in a row: its new reference is already counted here, so
    // giving back the old one does not free the data about to be drawn.
    if (m_pImageSample)
        m_pImageSample->Release();
    m_pImageSample = pSample;
    return DeliverImage(data, length, &format);
}

uint32_t CMvxUnixVideoRenderer::DeliverImage(unsigned char* data, uint32_t len, const MvxVideoFormat* format)
{
    if (!data || len == 0 || !format) {
        MVX_WARNING_TRACE("RenderView::RenderFrame() data = " << static_cast<const void*>(data) << ",len = " << len
                                                              << ",format = " << static_cast<const void*>(format));
        return static_cast<uint32_t>(MVX_E_FAIL);
    }

    // A frame the view cannot draw (a type without converter, sides or a
    // length that do not make a picture, a display format it cannot reach)
    // is refused by the view itself, before it reads a pixel; like any
    // failed draw it is not reported.
    VideoFrame frame = {};
    frame.type = format->video_type;
    frame.width = int(format->width);
    frame.height = int(format->height);
    frame.data = data;
    // The frame's length is an int, so larger values are capped: 3,000,000,000 becomes
    // 2,147,483,647 instead of turning negative.
    frame.length = int(len > uint32_t(INT32_MAX) ? INT32_MAX : len);

    if (m_pRenderView && m_bStartRender == 1) {
        // Read once before the draw and used for the admission, the draw stamp and the cost, so
        // all three refer to the same moment.
        const DWORD now = m_pfnClock();
        if (m_pacer.Admit(now)) {
            m_pRenderView->RenderFrame(&frame);
            m_pacer.Drawn(now, m_pfnClock() - now);
        }
        // Runs for dropped frames too; otherwise the skip count would never come back to 0 and
        // nothing more would be drawn.
        m_pacer.Advance();
    }
    // Dropped frames, and frames that arrive while drawing is stopped, also restart the idle
    // delay: it counts from the last delivery, not from the last draw.
    if (m_pRenderTimer) {
        m_pRenderTimer->SetInterval(kIdleDelay);
        m_pRenderTimer->Reset();
    }
    return MVX_S_OK;
}

uint32_t CMvxUnixVideoRenderer::AddRenderPicture(unsigned int uiID, MMD_BMP_RENDER_STRUCT* pPicData)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    if (!pPicData || !pPicData->bitMap || !m_pRenderView)
        return static_cast<uint32_t>(MVX_E_FAIL);
    m_pRenderView->AddRenderPicture(uiID, pPicData);
    return MVX_S_OK;
}

uint32_t CMvxUnixVideoRenderer::RemovePicture(unsigned int uiID)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    if (!m_pRenderView)
        return static_cast<uint32_t>(MVX_E_FAIL);
    m_pRenderView->RemovePicture(uiID);
    return MVX_S_OK;
}

uint32_t CMvxUnixVideoRenderer::GetRenderPictureDesc(unsigned int, MMD_BMP_RENDER_STRUCT*)
{
    return static_cast<uint32_t>(MVX_E_FAIL);
}

// A null colour is traced as 0 and leaves the background unchanged; the answer is MVX_S_OK all the
// same.
uint32_t CMvxUnixVideoRenderer::SetBKColor(void* color)
{
    // The host's value is a 32-bit word.
    const uint32_t value = color ? *static_cast<const uint32_t*>(color) : 0;
    MVX_INFO_TRACE("RenderView::SetBKColor() color = " << value);
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    if (color && m_pRenderView)
        m_pRenderView->SetBackground(value);
    return MVX_S_OK;
}

uint32_t CMvxUnixVideoRenderer::ClearStream()
{
    MVX_INFO_TRACE("RenderView::ClearStream()");
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    if (m_pRenderView)
        m_pRenderView->ClearStream();
    return MVX_S_OK;
}

uint32_t CMvxUnixVideoRenderer::LockDraw()
{
    MVX_WARNING_TRACE("RenderView::LockDraw()");
    return MVX_S_OK;
}

uint32_t CMvxUnixVideoRenderer::UnlockDraw()
{
    MVX_WARNING_TRACE("RenderView::UnlockDraw()");
    return MVX_S_OK;
}

// Goes straight to the view without looking at m_bStartRender, unlike RenderPicture and OnTimer.
uint32_t CMvxUnixVideoRenderer::ReDraw()
{
    MVX_INFO_TRACE("RenderView::ReDraw()");
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    if (m_pRenderView) {
        if (m_pRenderView->OnWindowSize() == 0)
            m_pRenderView->OnTimer(MVX_DISPLAY_TIMER_ID);
        m_pRenderView->RenderPicture();
    }
    return MVX_S_OK;
}

uint32_t CMvxUnixVideoRenderer::SetAspectRatioMode(MvxRendererAspectRatioMode mode)
{
    MVX_WARNING_TRACE("RenderView::SetAspectRatioMode()");
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    m_uAspectRatioMode = mode;
    return MVX_S_OK;
}

uint32_t CMvxUnixVideoRenderer::GetAspectRatioMode(MvxRendererAspectRatioMode* pMode)
{
    if (!pMode)
        return static_cast<uint32_t>(MVX_E_INVALIDARG);
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    *pMode = m_uAspectRatioMode;
    return MVX_S_OK;
}

uint32_t CMvxUnixVideoRenderer::AddRenderText(unsigned int, MMD_TEXT_RENDER_STRUCT*)
{
    return static_cast<uint32_t>(MVX_E_FAIL);
}

uint32_t CMvxUnixVideoRenderer::RemoveText(unsigned int)
{
    return static_cast<uint32_t>(MVX_E_FAIL);
}

// Returns 1 when there is no view or drawing is stopped, else the view's own result.
int32_t CMvxUnixVideoRenderer::RenderPicture()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    if (!m_pRenderView || m_bStartRender != 1)
        return 1;
    return m_pRenderView->RenderPicture();
}

// The display's timer id is passed on to the view, while the idle timer is polled on a tick of any
// id. The polling rate therefore limits how closely the 500 ms and 50 ms are kept.
void CMvxUnixVideoRenderer::OnTimer(DWORD dwTimerId)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    if (!m_pRenderView || m_bStartRender != 1)
        return;
    if (dwTimerId == MVX_DISPLAY_TIMER_ID)
        m_pRenderView->OnTimer(MVX_DISPLAY_TIMER_ID);
    if (m_pRenderTimer && m_pRenderTimer->Timer()) {
        // The short interval stays in force until DeliverImage sets the long one again.
        m_pRenderTimer->SetInterval(kIdleRefresh);
        m_pRenderView->RenderPicture();
    }
}

// Window events drive m_bStartRender here. The cases call the view directly, because the
// renderer's own RenderPicture would return without drawing while the flag is still 0.
void CMvxUnixVideoRenderer::OnEventNotify(XEvent* pEvent)
{
    if (!pEvent)
        return;
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    if (!m_pRenderView)
        return;
    // This must come before the window test. The XVideo view puts its images into m_pixmapVideo,
    // so a completion event carries that drawable instead of the view's window and would be
    // filtered out below. It is also handled while drawing is stopped, which the destructor's wait
    // depends on.
    if (m_pRenderView->OnShmCompletion(pEvent))
        return;
    // The test for 0 keeps a view that has no window from matching an event that names none.
    if (pEvent->xany.window != m_pRenderView->GetViewWindow() || pEvent->xany.window == 0)
        return;
    switch (pEvent->type) {
    case Expose:
        m_bStartRender = 1;
        m_pRenderView->OnEventNotify(pEvent);
        m_pRenderView->RenderPicture();
        break;
    // While the window is hidden, frames are still accepted and the newest sample is kept, but
    // nothing is drawn and the pacer does not move.
    case UnmapNotify:
        m_pRenderView->OnEventNotify(pEvent);
        m_bStartRender = 0;
        break;
    case MapNotify:
        m_pRenderView->OnEventNotify(pEvent);
        m_pRenderView->RenderPicture();
        m_bStartRender = 1;
        break;
    // Drawing is stopped and the image given up before the view handles the loss of its window.
    case DestroyNotify:
        m_bStartRender = 0;
        m_pRenderView->DestroyImage();
        m_pRenderView->OnEventNotify(pEvent);
        break;
    default:
        m_pRenderView->OnEventNotify(pEvent);
        break;
    }
}

// Null brings back GetTickCount, so m_pfnClock can be called without a test.
void CMvxUnixVideoRenderer::SetClock(MvxRenderClock pfnClock)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    m_pfnClock = pfnClock ? pfnClock : GetTickCount;
}

bool CMvxUnixVideoRenderer::IsRendering()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_mutexRender);
    return m_bStartRender == 1;
}

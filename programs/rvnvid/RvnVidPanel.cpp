// The video panel: engine records in, data windows answered from the camera
// index, recorded RTP video decoded by a listen channel and drawn by the X11
// renderer in the panel's window.
#include "programs/rvnvid/RvnVidPanel.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "common/BigEndian.h"
#include "platform/trvbase/TRVStream.h"
#include "player/engine/rvn_pse_play_ahead.h"
#include "player/engine/rvn_pse_pdu.h"
#include "video/engine/MvxClient.h"
#include "video/engine/MvxDirectArrayBase.h"
#include "video/engine/MvxVideoListenChannel.h"
#include "video/platform/MvxTrace.h"
#include "video/platform/MvxUnixDisplay.h"

namespace {

constexpr uint32_t kCameraSession = 21;
// The renderer's display wants a beat at least every 50 ms. The beat is a
// GLib timeout rather than a source of our own that could ride the loop's
// other wake-ups: a removed source can outlive this module's unloading in
// the main loop's hands, and its functions would then be gone. While
// pictures are drawn on the main loop each brings a beat, and the timeout
// only watches, at a slower pace, for them to stop.
constexpr unsigned kHeartBeatMs = 40;
constexpr unsigned kPictureWatchMs = 200;
constexpr uint32_t kRtpHeader = 12;

template <class PDU>
std::unique_ptr<PDU> DecodePDU(const uint8_t* pData, uint32_t nLen)
{
    std::unique_ptr<PDU> pdu(new (std::nothrow) PDU());
    if (!pdu)
        return nullptr;
    TRVMemoryInputStream in(pData, nLen);
    TRVDataStream ds(in);
    if (!pdu->SerializeFrom(ds))
        return nullptr;
    return pdu;
}

// Where an RTP packet's payload starts, past its CSRC list and header
// extension; 0 when the packet is too short for what its header claims.
uint32_t RtpPayloadAt(const uint8_t* p, uint32_t len)
{
    if (len <= kRtpHeader || (p[0] >> 6) != 2)
        return 0;
    uint32_t at = kRtpHeader + 4u * (p[0] & 0x0F);
    if (p[0] & 0x10) {
        if (at + 4 > len)
            return 0;
        at += 4 + 4u * BeRead16(p + at + 2);
    }
    return at < len ? at : 0;
}

// Whether an RTP packet of H.264 begins a picture the decoder can start
// from: a sequence parameter set or an IDR slice, alone, first in an
// aggregation packet, or as the start of a fragmented unit.
bool StartsKeyPicture(const uint8_t* p, uint32_t len)
{
    const uint32_t at = RtpPayloadAt(p, len);
    if (!at)
        return false;
    const uint8_t* nal = p + at;
    const uint32_t left = len - at;
    int type = nal[0] & 0x1F;
    if (type == 24) {
        if (left < 4)
            return false;
        type = nal[3] & 0x1F;
    } else if (type == 28) {
        if (left < 2 || !(nal[1] & 0x80))
            return false;
        type = nal[1] & 0x1F;
    }
    return type == 5 || type == 7;
}

// The size of a window on the renderer's display; false, without the
// process's X error handler stopping it, for a window that is gone. Two
// round trips: the sync hands earlier errors to the handler they belong to,
// and the geometry's reply comes after any error of its own.
bool ReadWindowSize(CMvxUnixDisplay* display, unsigned long window, int& width, int& height)
{
    if (!display || !display->GetDisplay() || !window)
        return false;
    Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    display->Lock();
    Display* d = display->GetDisplay();
    XSync(d, False);
    XErrorHandler previous = XSetErrorHandler(XErrorRender);
    const Status ok = XGetGeometry(d, Window(window), &root, &x, &y, &w, &h, &border, &depth);
    XSetErrorHandler(previous);
    display->UnLock();
    if (!ok)
        return false;
    width = int(w);
    height = int(h);
    return true;
}

}  // namespace

bool RvnVidReadRawRecord(const uint8_t* pData, uint32_t nLen, CRvnVidRawRecord& out)
{
    CPSESendRawPDU pdu;
    if (!pdu.ReadInPlace(pData, nLen, out.pPacket, out.dwLen))
        return false;
    out.dwTime = pdu.GetTimeStamp();
    return true;
}

// Hands each decoded picture to the renderer and tells the panel when the
// picture size changes. Lives as long as the panel; the channel lets go of
// it before the panel goes.
class CRvnVidDeliverer final : public IMvxVideoDeliverer
{
public:
    explicit CRvnVidDeliverer(CRvnVidPanel& panel) : m_panel(panel) {}
    ~CRvnVidDeliverer() = default;

    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override
    {
        if (KbIsEqualIID(iid, MVXIID_IMvxVideoDeliverer) || KbIsEqualIID(iid, KBIID_IKbUnknown))
            return GetInterface(this, ppv);
        if (ppv)
            *ppv = nullptr;
        return uint32_t(MVX_E_NOINTERFACE);
    }
    uint32_t DeliverImage(IMvxVideoSample* pSample) override
    {
        if (!pSample)
            return uint32_t(MVX_E_INVALIDARG);
        return m_panel.HoldPicture(pSample) ? uint32_t(MVX_S_OK) : Show(pSample);
    }
    // Draws the picture now.
    uint32_t Show(IMvxVideoSample* pSample)
    {
        MvxVideoFormat format = {};
        if (!pSample || pSample->GetVideoFormat(&format) != uint32_t(MVX_S_OK))
            return uint32_t(MVX_E_INVALIDARG);
        m_dwPictures.fetch_add(1, std::memory_order_relaxed);
        m_panel.OnPictureSize(int(format.width), int(format.height));
        IMvxVideoRenderer* renderer = m_pRenderer.load(std::memory_order_acquire);
        return renderer ? renderer->DeliverImage(pSample) : uint32_t(MVX_S_OK);
    }

    void SetRenderer(IMvxVideoRenderer* pRenderer) { m_pRenderer.store(pRenderer, std::memory_order_release); }
    uint32_t Pictures() const { return m_dwPictures.load(std::memory_order_relaxed); }

private:
    CRvnVidPanel& m_panel;
    std::atomic<IMvxVideoRenderer*> m_pRenderer{nullptr};
    std::atomic<uint32_t> m_dwPictures{0};
};

CRvnVidPanel::CRvnVidPanel(unsigned long window) : m_window(window)
{
    MVX_INFO_TRACE("CRvnVidPanel::CRvnVidPanel window=" << window);
    if (MvxInit(0) != uint32_t(MVX_S_OK)) {
        MVX_ERROR_TRACE("CRvnVidPanel::CRvnVidPanel, MvxInit failed");
        return;
    }
    if (MvxCreateEngine(&m_pEngine) != MVX_S_OK || !m_pEngine) {
        MVX_ERROR_TRACE("CRvnVidPanel::CRvnVidPanel, no video engine");
        m_pEngine = nullptr;
        MvxUninit();
        return;
    }
    m_pDeliverer.reset(new (std::nothrow) CRvnVidDeliverer(*this));
    if (!m_pDeliverer || !m_window)
        return;
    X11RenderInitialize();
    m_bRenderInit = true;
    if (!GetRenderDisplay() || !GetRenderDisplay()->GetDisplay()) {
        MVX_ERROR_TRACE("CRvnVidPanel::CRvnVidPanel, no X display for the renderer");
        return;
    }
    tagViewInfo view = {};
    view.window = Window(m_window);
    if (!ReadWindowSize(GetRenderDisplay(), m_window, m_nWindowWidth, m_nWindowHeight)) {
        MVX_ERROR_TRACE("CRvnVidPanel::CRvnVidPanel, no window " << m_window);
        return;
    }
    view.width = m_nWindowWidth;
    view.height = m_nWindowHeight;
    if (CreateVideoRenderer(&view, &m_pRenderer) != uint32_t(MVX_S_OK)) {
        MVX_ERROR_TRACE("CRvnVidPanel::CRvnVidPanel, no renderer for window " << m_window);
        m_pRenderer = nullptr;
        return;
    }
    uint32_t black = 0;
    m_pRenderer->SetBKColor(&black);
    m_pDeliverer->SetRenderer(m_pRenderer);
    // The view follows the window's size through the redraw the beats ask
    // for when it has changed (Beat); the first look is here.
    FollowWindowSize();
    StartBeats(kHeartBeatMs);
}

CRvnVidPanel::~CRvnVidPanel()
{
    MVX_INFO_TRACE("CRvnVidPanel::~CRvnVidPanel pictures=" << GetPictureCount());
    if (m_heartBeat)
        g_source_remove(m_heartBeat);
    {
        std::lock_guard<std::mutex> guard(m_resizeLock);
        if (m_resizeSource)
            g_source_remove(m_resizeSource);
        m_resizeSource = 0;
    }
    CloseChannel();
    DropHeld();
    if (m_pDeliverer)
        m_pDeliverer->SetRenderer(nullptr);
    if (m_pRenderer)
        m_pRenderer->Release();
    m_pRenderer = nullptr;
    m_pDeliverer.reset();
    if (m_bRenderInit)
        X11RenderUninitialize();
    if (m_pEngine) {
        m_pEngine->Release();
        MvxUninit();
    }
}

uint32_t CRvnVidPanel::GetPictureCount() const
{
    return m_pDeliverer ? m_pDeliverer->Pictures() : 0;
}

void CRvnVidPanel::StartBeats(unsigned period)
{
    m_nBeatPeriod = period;
    m_heartBeat = g_timeout_add(period, reinterpret_cast<GSourceFunc>(&CRvnVidPanel::HeartBeat), this);
}

int CRvnVidPanel::HeartBeat(void* self)
{
    auto* panel = static_cast<CRvnVidPanel*>(self);
    ++panel->m_dwTimeouts;
    if (panel->m_nBeatPeriod == kPictureWatchMs) {
        if (g_get_monotonic_time() - panel->m_lastPictureUs < int64_t(kPictureWatchMs) * 1000)
            return G_SOURCE_CONTINUE;
        // The pictures have stopped: the timeout beats again.
        panel->StartBeats(kHeartBeatMs);
        panel->Beat();
        return G_SOURCE_REMOVE;
    }
    panel->Beat();
    return G_SOURCE_CONTINUE;
}

void CRvnVidPanel::Beat()
{
    // The view takes its window's size only when asked to redraw, so every
    // fifth beat looks at the panel's window and asks when it has changed.
    if (++m_nBeats % kSizeCheckBeats == 0)
        FollowWindowSize();
    X11RenderHeartBeat();
}

void CRvnVidPanel::OnPictureDrawn()
{
    m_lastPictureUs = g_get_monotonic_time();
    // A timeout made anew costs less than a wake-up of the loop (which the
    // watch made five times a second while the pictures came).
    if (m_heartBeat) {
        g_source_remove(m_heartBeat);
        StartBeats(kPictureWatchMs);
    }
    Beat();
}

void CRvnVidPanel::FollowWindowSize()
{
    int width = 0, height = 0;
    if (!m_pRenderer || !ReadWindowSize(GetRenderDisplay(), m_window, width, height) ||
        (width == m_nWindowWidth && height == m_nWindowHeight))
        return;
    m_nWindowWidth = width;
    m_nWindowHeight = height;
    m_pRenderer->ReDraw();
}

void CRvnVidPanel::SetContainer(OnCCNotifyContainer pfNotify, void* pData)
{
    m_pfNotify = pfNotify;
    m_pNotifyData = pData;
}

void CRvnVidPanel::SetSink(IRVNCCPSECtl* pCtl, IRVNPlayCCSink* pSink)
{
    m_pCompPSECtl = pCtl;
    m_pPlayCCSink = pSink;
}

void CRvnVidPanel::Notify(uint32_t code, uintptr_t param)
{
    if (m_pfNotify)
        m_pfNotify(code, param, m_pNotifyData);
}

void CRvnVidPanel::OnCommand(uint32_t nCmd, uintptr_t lParam, uintptr_t wParam)
{
    switch (nCmd) {
    case 0:
        m_bVisible = wParam != 0;
        MVX_INFO_TRACE("CRvnVidPanel::OnCommand, shown=" << m_bVisible);
        if (m_bVisible && m_pRenderer)
            m_pRenderer->ReDraw();
        break;
    case RVN_CC_CMD_EXPOSE:
    case RVN_CC_CMD_RESIZE:
        // The renderer's view follows the panel's window.
        if (m_pRenderer)
            m_pRenderer->ReDraw();
        break;
    case RVN_CC_CMD_OUTPUT_SIZE:
        MVX_INFO_TRACE("CRvnVidPanel::OnCommand, output size " << lParam << "x" << wParam);
        break;
    default:
        break;
    }
}

void CRvnVidPanel::OnPictureSize(int width, int height)
{
    if (width == m_nPictureWidth.load() && height == m_nPictureHeight.load())
        return;
    m_nPictureWidth = width;
    m_nPictureHeight = height;
    // The framework's windows are the main loop's; one resize at a time,
    // removed with the panel.
    std::lock_guard<std::mutex> guard(m_resizeLock);
    if (!m_resizeSource)
        m_resizeSource = g_idle_add(reinterpret_cast<GSourceFunc>(&CRvnVidPanel::ResizeOnMainLoop), this);
}

int CRvnVidPanel::ResizeOnMainLoop(void* self)
{
    auto* panel = static_cast<CRvnVidPanel*>(self);
    {
        std::lock_guard<std::mutex> guard(panel->m_resizeLock);
        panel->m_resizeSource = 0;
    }
    int width = panel->m_nPictureWidth.load();
    int height = panel->m_nPictureHeight.load();
    if (width <= 0 || height <= 0)
        return G_SOURCE_REMOVE;
    // A big picture is shown scaled into the largest panel, keeping its
    // shape.
    if (width > kRvnVidMaxPanelWidth || height > kRvnVidMaxPanelHeight) {
        const double scale = std::min(double(kRvnVidMaxPanelWidth) / width, double(kRvnVidMaxPanelHeight) / height);
        width = std::max(2, int(width * scale));
        height = std::max(2, int(height * scale));
    }
    MVX_INFO_TRACE("CRvnVidPanel, picture size " << panel->m_nPictureWidth.load() << "x"
                                                 << panel->m_nPictureHeight.load() << ", panel " << width << "x"
                                                 << height);
    CCSize size{int16_t(width), int16_t(height)};
    panel->Notify(RVN_CC_NOTIFY_VIEW_SIZE, reinterpret_cast<uintptr_t>(&size));
    if (panel->m_pRenderer)
        panel->m_pRenderer->ReDraw();
    return G_SOURCE_REMOVE;
}

RVNBOOL CRvnVidPanel::HandlePlayCmd(uint32_t dwCmdID, uint32_t dwPlayTime)
{
    MVX_INFO_TRACE("CRvnVidPanel::HandlePlayCmd cmd=" << dwCmdID << ",time=" << dwPlayTime);
    switch (dwCmdID) {
    case RVN_PFW_CC_CMD_PLAY:
    case RVN_PFW_CC_CMD_RESUME:
    case RVN_PFW_CC_CMD_PAUSE:
        m_bSkipping = false;
        return RVN_VID_OK;
    case RVN_PFW_CC_CMD_SKIP:
        // The pictures of the new place come as the skip's data; what the
        // channel still holds is of the old one.
        m_bSkipping = true;
        RestartStream();
        return RVN_VID_OK;
    case RVN_PFW_CC_CMD_STOP:
    case RVN_PFW_CC_CMD_CLEAR:
        m_bSkipping = false;
        RestartStream();
        if (m_pRenderer)
            m_pRenderer->ClearStream();
        return RVN_VID_OK;
    default:
        return RVN_VID_UNKNOWN;
    }
}

RVNBOOL CRvnVidPanel::HandleCtlInfo(uint32_t dwCtlID, uintptr_t /*dwCtlParam*/, uint32_t /*dwInfoSize*/,
                                    uint8_t* /*lpCtlInfo*/)
{
    return dwCtlID == RVN_PFW_CC_INFO_SHOWAS || dwCtlID == RVN_PFW_CC_INFO_SESSTIME ? RVN_VID_OK : RVN_VID_UNKNOWN;
}

uint32_t CRvnVidPanel::OnDataIndication(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                                        const uint8_t* pDataPDU)
{
    if (nLen && pDataPDU) {
        switch (nPduType) {
        case RVN_PSE_SEND_CC_USER_DATA:
            if (std::unique_ptr<CPSESendUserPDU> pdu = DecodePDU<CPSESendUserPDU>(pDataPDU, nLen)) {
                m_dwStartTime = pdu->GetStartTime();
                m_dwEndTime = pdu->GetEndTime();
                MVX_INFO_TRACE("CRvnVidPanel::OnDataIndication, meeting " << m_dwStartTime << " to " << m_dwEndTime);
            }
            break;
        case RVN_PSE_SEND_CC_INDEX_DATA:
            if (std::unique_ptr<CPSESendInitPDU> pdu = DecodePDU<CPSESendInitPDU>(pDataPDU, nLen)) {
                const uint32_t taken = m_index.Append(pdu->GetFileId(), pdu->GetData(), pdu->GetDataLen());
                MVX_INFO_TRACE("CRvnVidPanel::OnDataIndication, index of file " << pdu->GetFileId() << ": " << taken
                                                                                << " points");
                TakeKey();
            }
            break;
        case RVN_PSE_SEND_CC_RAW_DATA: {
            CRvnVidRawRecord record;
            if (RvnVidReadRawRecord(pDataPDU, nLen, record)) {
                const uint32_t time = record.dwTime;
                m_bPacketAhead = nCtlCmd == RVN_PSE_CTRL_CMD_DISPLAY_DATA && m_bClockTold && time > m_dwDueTime;
                m_dwPacketTime = time;
                InputPacket(record.pPacket, record.dwLen, time);
                m_bPacketAhead = false;
            }
            break;
        }
        default:
            break;
        }
    }
    // The skip's data are in: the panel shows the new place.
    if (nCtlCmd == RVN_PSE_CTRL_CMD_BUFFER_END_DATA && m_bSkipping) {
        m_bSkipping = false;
        if (m_pCompPSECtl)
            m_pCompPSECtl->OnPlayReady(dwSessionId);
    }
    return RVN_VID_OK;
}

uint32_t CRvnVidPanel::NotifyRequestData(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                                         uint32_t dwEndTime, RVNBOOL /*bOnlineDownload*/)
{
    if (dwSessionId != kCameraSession)
        return RVN_VID_NO_DATA;
    CRvnVidIndex::Request request;
    if (!m_index.GetRequest(dwStartTime, dwEndTime, m_dwEndTime, request)) {
        RVNSendEmptyDataRequest(m_pCompPSECtl, dwRequestId, dwSessionId, dwStartTime, dwEndTime, m_bSkipping);
        return RVN_VID_NO_DATA;
    }
    const uint32_t realStart = std::max(request.dwRealStart, m_dwStartTime);
    CRequestPSERawPDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetRequestInfo(dwSessionId, uint32_t(request.entries.size()), request.entries.data());
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    if (!pdu.SerializeTo(ds)) {
        RVNSendEmptyDataRequest(m_pCompPSECtl, dwRequestId, dwSessionId, dwStartTime, dwEndTime, m_bSkipping);
        return RVN_VID_NO_DATA;
    }
    MVX_INFO_TRACE("CRvnVidPanel::NotifyRequestData " << dwStartTime << " to " << dwEndTime << ": "
                                                      << request.entries.size() << " ranges from file "
                                                      << request.entries[0].dwFileId << " at "
                                                      << request.entries[0].dwOffset << ", " << realStart << " to "
                                                      << request.dwRealEnd);
    TRVStreamBuffer* buffer = out.GetOutputStreamBuffer();
    if (m_pCompPSECtl)
        m_pCompPSECtl->OnDataRequest(dwRequestId, dwSessionId, realStart, request.dwRealEnd,
                                     RVN_CC_REQUEST_PSE_RAW_DATA, uint32_t(buffer->GetBufferSize()),
                                     buffer->GetBufferStart());
    return RVN_VID_OK;
}

void CRvnVidPanel::InputPacket(const uint8_t* pRtp, uint32_t dwLen, uint32_t dwTime)
{
    if (!pRtp || dwLen <= kRtpHeader || !RtpPayloadAt(pRtp, dwLen))
        return;
    ++m_dwPackets;
    const uint32_t source = BeRead32(pRtp + 8);
    if (!m_bHaveSource || source != m_dwSource) {
        // The panel shows the camera that sends now.
        CloseChannel();
        if (!OpenChannel(source))
            return;
        m_dwSource = source;
        m_bHaveSource = true;
        m_bWaitKey = true;
    }
    if (m_bWaitKey) {
        if (!StartsKeyPicture(pRtp, dwLen))
            return;
        m_bWaitKey = false;
        MVX_INFO_TRACE("CRvnVidPanel::InputPacket, key picture at " << dwTime);
    }
    const uint32_t pictures = GetPictureCount();
    // The channel reads the packet only.
    m_pChannel->InputPacket(const_cast<unsigned char*>(pRtp), int(dwLen), dwTime, MVX_RTP);
    // The marker ends a picture: it is shown now rather than when the next
    // one begins.
    if (pRtp[1] & 0x80)
        m_pChannel->Flush();
    // The channel decodes and draws on the caller's thread.
    if (m_heartBeat && GetPictureCount() != pictures && g_main_context_is_owner(g_main_context_default()))
        OnPictureDrawn();
}

bool CRvnVidPanel::OpenChannel(uint32_t dwSource)
{
    if (!m_pEngine)
        return false;
    IMvxVideoListenChannel* channel = nullptr;
    const int32_t rv = m_pEngine->CreateVideoListenChannel(dwSource, Mvx_LCTM_Sync, MvxI420, videoCodecH264SVC,
                                                           MVX_REALTIME_APP, nullptr, &channel);
    if (rv != MVX_S_OK || !channel) {
        MVX_ERROR_TRACE("CRvnVidPanel::OpenChannel, no listen channel for source " << dwSource << ", rv=" << rv);
        return false;
    }
    channel->AppendVideoDeliverer(m_pDeliverer.get());
    m_pChannel = channel;
    LendCipher();
    MVX_INFO_TRACE("CRvnVidPanel::OpenChannel, source " << dwSource);
    return true;
}

void CRvnVidPanel::TakeKey()
{
    CRvnVidIndex::Key key;
    if (m_bKeyTaken || !m_index.GetKey(key))
        return;
    m_bKeyTaken = true;
    std::unique_ptr<CRvnVidCipher> cipher(new (std::nothrow) CRvnVidCipher());
    const CRvnVidCipher::Result result = cipher ? cipher->SetKey(key.byEvent, key.description) : CRvnVidCipher::KEY_BAD;
    if (result == CRvnVidCipher::KEY_CLEAR) {
        MVX_INFO_TRACE("CRvnVidPanel::TakeKey, the camera is not enciphered");
        return;
    }
    if (result != CRvnVidCipher::KEY_OK) {
        MVX_ERROR_TRACE("CRvnVidPanel::TakeKey, the camera index's key (event "
                        << int(key.byEvent) << ") cannot be used: enciphered pictures will not decode");
        return;
    }
    MVX_INFO_TRACE("CRvnVidPanel::TakeKey, the camera's pictures are deciphered with the key of event "
                   << int(key.byEvent));
    m_pCipher = std::move(cipher);
    LendCipher();
}

void CRvnVidPanel::LendCipher()
{
    if (!m_pChannel || !m_pCipher)
        return;
    m_pChannel->RegisterComponent(MVX_CRYPTION, static_cast<IMvxEncryptSink*>(m_pCipher.get()), nullptr);
    m_pChannel->SetComponentStatus(MVX_CRYPTION, 1);
}

void CRvnVidPanel::CloseChannel()
{
    if (!m_pChannel)
        return;
    m_pChannel->RemoveVideoDeliverer(m_pDeliverer.get());
    m_pChannel->StopReceive();
    m_pChannel->Release();
    m_pChannel = nullptr;
    if (m_pEngine)
        m_pEngine->DestroyVideoListenChannel(m_dwSource);
    m_bHaveSource = false;
}

void CRvnVidPanel::SetCurPlayTime(uint32_t dwCurrentTime)
{
    m_dwCurPlayTime = dwCurrentTime;
    m_dwDueTime = dwCurrentTime + kPsePlayLookAheadMs;
    m_bClockTold = true;
    ShowDuePictures();
}

bool CRvnVidPanel::HoldPicture(IMvxVideoSample* pSample)
{
    if (!m_bPacketAhead) {
        // A picture due now comes after those held before it.
        while (!m_held.empty())
            ShowOldestHeld();
        return false;
    }
    if (m_held.size() >= kMaxHeld)
        ShowOldestHeld();
    pSample->AddRef();
    m_held.push_back(HeldPicture{m_dwPacketTime, pSample});
    return true;
}

void CRvnVidPanel::ShowDuePictures()
{
    const uint32_t pictures = GetPictureCount();
    while (!m_held.empty() && m_held.front().dwTime <= m_dwDueTime)
        ShowOldestHeld();
    if (m_heartBeat && GetPictureCount() != pictures && g_main_context_is_owner(g_main_context_default()))
        OnPictureDrawn();
}

void CRvnVidPanel::ShowOldestHeld()
{
    const HeldPicture oldest = m_held.front();
    m_held.pop_front();
    m_pDeliverer->Show(oldest.pSample);
    oldest.pSample->Release();
}

void CRvnVidPanel::DropHeld()
{
    for (const HeldPicture& held : m_held)
        held.pSample->Release();
    m_held.clear();
}

void CRvnVidPanel::RestartStream()
{
    // The channel's reset renews its decoder only: its frame assembly still
    // remembers the last packets it handed on and drops, as overtaken, every
    // packet a little behind them, which a stream played again or skipped
    // back to is. The next packet opens a fresh channel.
    CloseChannel();
    m_bWaitKey = true;
    // Pictures of the old place are not shown; the clock is told anew.
    DropHeld();
    m_bClockTold = false;
}

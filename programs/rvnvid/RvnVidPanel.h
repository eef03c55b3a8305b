// The video panel module's control object: it answers the engine's data
// windows of the camera session from the camera index, turns the recorded
// camera payloads (RTP packets of H.264) into pictures through a video-engine
// listen channel, and draws them in the panel's window with the engine's X11
// renderer. Everything but the deliveries of decoded pictures runs on the
// host's main loop thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "programs/rvnvid/RvnVidCipher.h"
#include "programs/rvnvid/RvnVidIndex.h"
#include "player/framework/rvn_pfw_interface.h"

class IMvxEngine;
class IMvxVideoListenChannel;
class IMvxVideoRenderer;
class IMvxVideoSample;
class CRvnVidDeliverer;

// Results of the module's operations.
enum
{
    RVN_VID_OK = 1,
    RVN_VID_UNKNOWN = 1001,
    RVN_VID_NO_DATA = 1005,
};

// The largest panel the module asks for; a bigger picture is shown scaled.
constexpr int kRvnVidMaxPanelWidth = 640;
constexpr int kRvnVidMaxPanelHeight = 480;

// A camera record (RVN_PSE_SEND_CC_RAW_DATA) read in place: the packet
// points into the record's bytes, which the engine keeps for the call that
// hands them over, so that it goes on to the channel without a copy.
struct CRvnVidRawRecord
{
    uint32_t dwTime = 0;
    const uint8_t* pPacket = nullptr;
    uint32_t dwLen = 0;
};
// False where the engine's reader of the record (CPSESendRawPDU) fails: a
// record cut short, or one whose packet is empty or runs past its end.
bool RvnVidReadRawRecord(const uint8_t* pData, uint32_t nLen, CRvnVidRawRecord& out);

class CRvnVidPanel : public IRVNCCPSESink, public IRVNPlayCCCtl
{
public:
    // window: the X window the pictures are drawn in (the panel's canvas);
    // 0 leaves the panel without a renderer (pictures are decoded only).
    explicit CRvnVidPanel(unsigned long window);
    ~CRvnVidPanel() override;

    CRvnVidPanel(const CRvnVidPanel&) = delete;
    CRvnVidPanel& operator=(const CRvnVidPanel&) = delete;

    // False when the video engine does not start.
    bool IsReady() const { return m_pEngine && m_pDeliverer; }

    void SetContainer(OnCCNotifyContainer pfNotify, void* pData);
    void SetSink(IRVNCCPSECtl* pCtl, IRVNPlayCCSink* pSink);
    // The framework's commands: shown or hidden, tick, expose, resize, origin
    // and the panel's output size.
    void OnCommand(uint32_t nCmd, uintptr_t lParam, uintptr_t wParam);

    // IRVNCCPSESink.
    uint32_t NotifyRequestData(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime, uint32_t dwEndTime,
                               RVNBOOL bOnlineDownload) override;
    uint32_t OnDataIndication(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                              const uint8_t* pDataPDU) override;
    // A host that hands the camera's records over ahead of their time says
    // here when the clock reaches one of them: the pictures decoded ahead
    // wait and are shown then. The engine hands each record over at its
    // time and does not call it; untold, every picture shows as it decodes.
    void SetCurPlayTime(uint32_t dwCurrentTime) override;

    // IRVNPlayCCCtl.
    RVNBOOL HandlePlayCmd(uint32_t dwCmdID, uint32_t dwPlayTime) override;
    RVNBOOL HandleCtlInfo(uint32_t dwCtlID, uintptr_t dwCtlParam, uint32_t dwInfoSize, uint8_t* lpCtlInfo) override;

    // What the panel has done, for its tests.
    uint32_t GetPacketCount() const { return m_dwPackets; }
    uint32_t GetPictureCount() const;
    // Times the panel's own timeout woke the main loop.
    uint32_t GetTimeoutCount() const { return m_dwTimeouts; }
    const CRvnVidIndex& GetIndex() const { return m_index; }
    const CRvnVidCipher* GetCipher() const { return m_pCipher.get(); }

    // Called by the deliverer when a picture of a new size arrives (on the
    // decoding thread); the panel is resized on the main loop.
    void OnPictureSize(int width, int height);
    // Called by the deliverer with each decoded picture: true when the panel
    // keeps it (with a reference of its own) to show at its time.
    bool HoldPicture(IMvxVideoSample* pSample);
    // Pictures decoded ahead of their time, waiting to be shown.
    size_t GetHeldCount() const { return m_held.size(); }

private:
    // One recorded RTP packet into the channel of its source.
    void InputPacket(const uint8_t* pRtp, uint32_t dwLen, uint32_t dwTime);
    bool OpenChannel(uint32_t dwSource);
    // Keys the cipher from the camera index's key record, once, and lends it
    // to the channel.
    void TakeKey();
    void LendCipher();
    void CloseChannel();
    // Drops the channel with what it holds; the next packet opens a new one,
    // which waits for a key picture.
    void RestartStream();
    void Notify(uint32_t code, uintptr_t param);
    static int ResizeOnMainLoop(void* self);
    static int HeartBeat(void* self);
    // The renderer's beat: its X events and timers, and every
    // kSizeCheckBeats-th beat a look at the window's size.
    void Beat();
    static constexpr unsigned kSizeCheckBeats = 5;
    unsigned m_nBeats = 0;
    // The beat's timeout, every period ms; m_heartBeat names it.
    void StartBeats(unsigned period);
    // A picture was drawn on the main loop: it brings the beat, and the
    // watch for the pictures' end starts anew, so that it does not wake the
    // loop while they come.
    void OnPictureDrawn();
    // Has the renderer's view take the panel window's size as read now.
    void FollowWindowSize();
    // Shows the held pictures whose time has come; DropHeld lets go of all.
    void ShowDuePictures();
    void ShowOldestHeld();
    void DropHeld();

    // A picture decoded ahead: the recording time it is due at.
    struct HeldPicture {
        uint32_t dwTime;
        IMvxVideoSample* pSample;
    };
    // At most this many wait; a picture beyond them shows the oldest at once.
    static constexpr size_t kMaxHeld = 8;
    std::deque<HeldPicture> m_held;
    // The camera records are due up to this recording time (the clock the
    // engine last told plus its look-ahead); known only once told, in play.
    uint32_t m_dwDueTime = 0;
    bool m_bClockTold = false;
    // Set while a packet handed over ahead of its time is in the channel:
    // the pictures it completes are held until m_dwPacketTime is due.
    bool m_bPacketAhead = false;
    uint32_t m_dwPacketTime = 0;

    unsigned long m_window;
    IMvxEngine* m_pEngine = nullptr;
    IMvxVideoListenChannel* m_pChannel = nullptr;
    IMvxVideoRenderer* m_pRenderer = nullptr;
    std::unique_ptr<CRvnVidDeliverer> m_pDeliverer;
    bool m_bRenderInit = false;
    unsigned int m_heartBeat = 0;
    unsigned int m_nBeatPeriod = 0;
    uint32_t m_dwTimeouts = 0;
    // When the last picture was drawn on the main loop (GLib's monotonic
    // clock, µs).
    int64_t m_lastPictureUs = 0;
    int m_nWindowWidth = 0;
    int m_nWindowHeight = 0;
    // The pending resize on the main loop, 0 for none.
    std::mutex m_resizeLock;
    unsigned int m_resizeSource = 0;

    OnCCNotifyContainer m_pfNotify = nullptr;
    void* m_pNotifyData = nullptr;
    IRVNCCPSECtl* m_pCompPSECtl = nullptr;
    IRVNPlayCCSink* m_pPlayCCSink = nullptr;

    CRvnVidIndex m_index;
    // Made when the camera index carries the key of an enciphered recording.
    std::unique_ptr<CRvnVidCipher> m_pCipher;
    bool m_bKeyTaken = false;
    uint32_t m_dwStartTime = 0;
    uint32_t m_dwEndTime = 0;
    uint32_t m_dwCurPlayTime = 0;
    uint32_t m_dwSource = 0;
    bool m_bHaveSource = false;
    bool m_bWaitKey = true;
    bool m_bSkipping = false;
    bool m_bVisible = false;
    uint32_t m_dwPackets = 0;
    std::atomic<int> m_nPictureWidth{0};
    std::atomic<int> m_nPictureHeight{0};
};

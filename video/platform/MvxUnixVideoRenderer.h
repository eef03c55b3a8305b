// The X11 implementation of the video renderer: it draws each frame it is
// handed into a child window of the host's window, with picture overlays, a
// background colour, a bounded draw load and an idle refresh.
#pragma once

#include "video/platform/KbUnknown.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxUnixRenderView.h"
#include "video/platform/MvxUnixTimer.h"
#include "video/platform/MvxVideoRenderer.h"

enum MvxUnixRenderType : uint32_t
{
    NORMAL_UNIX_RENDER_TYPE = 0,
    XVIDEO_UNIX_RENDER_TYPE = 1
};

typedef DWORD (*MvxRenderClock)();

// The drop rule. Each drawn frame's cost in 20 ms units goes into a ring of
// 64; the smoothed cost N then drops N frames after each drawn one. Apart
// from that, frames that follow the last drawn one by less than 25 ms are
// dropped, so a fast producer is drawn at about 40 frames a second; the
// first frame, and the first after a pause, are always drawn.
class CMvxRenderPacer
{
public:
    static constexpr int kRingSize = 64;
    static constexpr DWORD kMinDrawInterval = 25;
    static constexpr DWORD kCostUnit = 20;

    CMvxRenderPacer() { Reset(); }

    void Reset();
    // Whether the frame delivered at now is drawn.
    bool Admit(DWORD now);
    // The cost of a drawn frame that started at now.
    void Drawn(DWORD now, DWORD cost);
    // Closes the frame's turn, drawn or not.
    void Advance();

    DWORD SmoothedCost() const { return m_uiRenderCtrl; }
    DWORD LastDelivery() const { return m_uiTimeStamp; }

private:
    DWORD m_aRenderCtrl[kRingSize];
    int m_nRenderIndex;
    DWORD m_uiRenderCtrl;
    DWORD m_uiRenderSkip;
    DWORD m_uiTimeStamp;
    DWORD m_uiDrawStamp;
    bool m_bDrawn;
};

class MVX_EXPORT CMvxUnixVideoRenderer : public CKbUnknown, public IMvxVideoRenderer
{
public:
    CMvxUnixVideoRenderer();
    ~CMvxUnixVideoRenderer() override;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override;

    // MVX_E_INVALIDARG for a null sample or a sample without data; else the
    // sample is kept until the next one and the answer is MVX_S_OK, also for
    // a frame the view refuses to draw.
    uint32_t DeliverImage(IMvxVideoSample* pSample) override;
    uint32_t AddRenderPicture(unsigned int uiID, MMD_BMP_RENDER_STRUCT* pPicData) override;
    uint32_t RemovePicture(unsigned int uiID) override;
    uint32_t GetRenderPictureDesc(unsigned int uiID, MMD_BMP_RENDER_STRUCT* pPicData) override;
    uint32_t SetBKColor(void* color) override;
    uint32_t ClearStream() override;
    uint32_t LockDraw() override;
    uint32_t UnlockDraw() override;
    uint32_t ReDraw() override;
    uint32_t SetAspectRatioMode(MvxRendererAspectRatioMode mode) override;
    uint32_t GetAspectRatioMode(MvxRendererAspectRatioMode* pMode) override;

    uint32_t AddRenderText(unsigned int uiID, MMD_TEXT_RENDER_STRUCT* pTextData);
    uint32_t RemoveText(unsigned int uiID);
    // The drawing step; the caller holds the render lock.
    uint32_t DeliverImage(unsigned char* data, uint32_t len, const MvxVideoFormat* format);
    // hRenderWnd points to a tagViewInfo whose window, width and height are
    // read; null leaves the renderer stopped until its window is shown.
    int Init(void* hRenderWnd);
    void Uninit();
    int32_t RenderPicture();
    void OnTimer(DWORD dwTimerId);
    void OnEventNotify(XEvent* pEvent);

private:
    friend struct CMvxUnixVideoRendererTestPeer;

    // The tests' and benchmarks' hooks: their own clock and what the
    // renderer holds.
    void SetClock(MvxRenderClock pfnClock);
    bool IsRendering();
    uint32_t GetRenderType() const { return m_uiRenderType; }
    CMvxUnixRenderView* GetRenderView() { return m_pRenderView; }
    CMvxMutex& GetRenderLock() { return m_mutexRender; }

    // The view and timer set-up of Init; the render lock is held.
    void InitView(void* hRenderWnd);

    void* m_hOwnerWnd;
    CMvxUnixRenderView* m_pRenderView;
    CMvxMutex m_mutexRender;
    CMvxUnixTimer* m_pRenderTimer;
    uint32_t m_uiRenderType;
    uint16_t m_bStartRender;
    CMvxRenderPacer m_pacer;
    MvxRendererAspectRatioMode m_uAspectRatioMode;
    IMvxVideoSample* m_pImageSample;
    MvxRenderClock m_pfnClock;
};


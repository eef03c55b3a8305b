// The engine's window sink for decoded pictures as its users see it: the
// renderer interface, its overlay records and its factory. Free of X11
// headers, so that engine users need not see Xlib's macros.
#pragma once

#include "video/platform/KbUnknown.h"
#include "video/platform/MvxDef.h"
#include "video/platform/MvxDelivererMgr.h"
#include "video/platform/MvxVideoSample.h"

// A picture overlay. The caller hands an XImage in bitMap; the view keeps its
// own BGR24 copy there.
struct MMD_BMP_RENDER_STRUCT
{
    void* bitMap;
    float fAlpha;
    int32_t lMask; // 0x00BBGGRR colour key
    float fleft;
    float ftop;
    float fright;
    float fbottom;
};

// A text overlay; the views store texts but draw none.
struct MMD_TEXT_RENDER_STRUCT
{
    char* text;
    int textLength;
    unsigned int colorText;
    unsigned int colorBg;
    void* bitmapText;
    float fleft;
    float ftop;
    float fright;
    float fbottom;
};

enum MvxRendererAspectRatioMode : int32_t
{
    Mvx_RARM_NONE = 0,
    Mvx_RARM_LETTER_BOX = 1
};

// 2451F3C4-B4DF-4D5D-A4A4-040F2FAE8FFF
inline constexpr KBIID MVXIID_IMvxVideoRenderer =
    {0x2451F3C4, 0xB4DF, 0x4D5D, {0xA4, 0xA4, 0x04, 0x0F, 0x2F, 0xAE, 0x8F, 0xFF}};

// Slot order after DeliverImage is part of the contract.
class IMvxVideoRenderer : public IMvxVideoDeliverer
{
public:
    virtual uint32_t AddRenderPicture(unsigned int uiID, MMD_BMP_RENDER_STRUCT* pPicData) = 0;
    virtual uint32_t RemovePicture(unsigned int uiID) = 0;
    virtual uint32_t GetRenderPictureDesc(unsigned int uiID, MMD_BMP_RENDER_STRUCT* pPicData) = 0;
    // color points to a 32-bit 0x00RRGGBB value.
    virtual uint32_t SetBKColor(void* color) = 0;
    virtual uint32_t ClearStream() = 0;
    virtual uint32_t LockDraw() = 0;
    virtual uint32_t UnlockDraw() = 0;
    virtual uint32_t ReDraw() = 0;
    virtual uint32_t SetAspectRatioMode(MvxRendererAspectRatioMode mode) = 0;
    virtual uint32_t GetAspectRatioMode(MvxRendererAspectRatioMode* pMode) = 0;

protected:
    ~IMvxVideoRenderer() = default;
};

// A renderer drawing into the window that hRenderWnd describes (a
// tagViewInfo whose window, width and height are read), holding one
// reference for the caller in *ppVideoRenderer; MVX_E_INVALIDARG for a null
// out pointer.
MVX_EXPORT uint32_t CreateVideoRenderer(void* hRenderWnd, IMvxVideoRenderer** ppVideoRenderer);

// The base of the X11 render views: one child window of the host's window
// with its colormap, graphics context and pixmaps, and the pixel pipeline
// that turns delivered frames into a letterboxed BGR24 picture with overlays.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <map>

#include "video/platform/MvxColorConvert.h"
#include "video/platform/MvxDef.h"
#include "video/platform/MvxUnixDisplay.h"
#include "video/platform/MvxVideoFormat.h"
#include "video/platform/MvxVideoRenderer.h"

// One picture in memory, rows top to bottom without padding.
struct tagVideoFrame
{
    int x;
    int y;
    int width;
    int height;
    int length;
    float ratio;
    // The views draw MvxRGB24, MvxI420, MvxYUY2 and MvxBGR24.
    MvxVideoType type;
    unsigned char* data;
};
typedef tagVideoFrame VideoFrame;

// Bytes a tightly packed frame of this type and size needs, or 0 when the
// type is not drawn by the views or the size is not positive, above
// kMvxMaxFrameSide, or odd for a 4:2:0 or 4:2:2 layout.
int MvxRenderFrameBytes(MvxVideoType type, int width, int height);

typedef MvxFrameConvertProc pFunConv;

// Every operation runs under the owning renderer's lock; X requests are made
// under the display lock, taken after it.
class MVX_EXPORT CMvxUnixRenderView
{
public:
    CMvxUnixRenderView();
    virtual ~CMvxUnixRenderView();

    CMvxUnixRenderView(const CMvxUnixRenderView&) = delete;
    CMvxUnixRenderView& operator=(const CMvxUnixRenderView&) = delete;

    // Resizes the view to its parent's size; the result of the virtual Resize.
    virtual int OnWindowSize();
    // 0 resized; 1 no window; 2 too small (or above kMvxMaxFrameSide); 3 unchanged.
    virtual int Resize(int width, int height);
    // 0; -1 no usable visual; -2 colormap; -3 window or first resize.
    virtual int Initialize(Window parent);
    virtual int ReparentWindow(Window parent);
    virtual int CreateImage();
    virtual void DestroyImage();
    // 0; 1 null frame; 2 no converter or pixels; 3 no window; 4 the frame's
    // size, type or length does not describe a drawable picture.
    virtual int RenderFrame(VideoFrame* frame);
    virtual int RenderPicture();
    virtual int OnTimer(DWORD dwTimerId);
    virtual int AddRenderPicture(unsigned int uiID, MMD_BMP_RENDER_STRUCT* pPicData);
    virtual int RemovePicture(unsigned int uiID);
    virtual int AddRenderText(unsigned int uiID, MMD_TEXT_RENDER_STRUCT* pTextData);
    virtual int RemoveText(unsigned int uiID);
    virtual int ClearStream();

    int GetVisualInfo();
    Visual* MatchVisualInfo(unsigned int depth);
    int CreateColormap();
    int CreateWindow(Window parent);
    int GetWindowSize(Window window, int& width, int& height);
    void OnPaintExtern(int width, int height);
    void OnTimerExtern(int width, int height);
    void OnEventNotify(XEvent* event);
    // A completion event of one of this view's shared-memory puts.
    bool OnShmCompletion(XEvent* event);
    Window GetViewWindow() { return m_winVideo; }
    int GetShmStatus() { return m_nShmStatus; }
    void* CreateXShm(int size);
    void DestroyXShm();
    void PrintVisualInfo(XVisualInfo* info);
    void ListVisualInfo();

    void Config(VideoFrame* frame);
    void Config(unsigned int nFOURCC_S, unsigned int nFOURCC_I);
    void RenderImage();
    void SetBackground(unsigned long colour);
    void BlendAllPicture();
    int BlendPicture(DWORD dwID, MMD_BMP_RENDER_STRUCT* pPicData);

protected:
    // Takes the display lock and refreshes m_xDisplay; false (and no lock
    // held) when there is no display or no connection.
    bool LockDisplay();
    void UnlockDisplay();
    // The fall-back Config of the derived views: a pixel-less frame of the
    // working size capped at 640 x 360.
    void ConfigDefault(MvxVideoType type);
    // The derived views' image set-up after a base Initialize or Resize:
    // CreateImage, once more after a first shared-memory failure, then the
    // fall-back Config with frames of the given type.
    int MakeImage(MvxVideoType configType);
    // The derived views' RenderFrame (bPicture false) and RenderPicture
    // (true): follow the window's size, run the pipeline, fill the output
    // image, put it on the video pixmap, let the host paint and copy the
    // pixmap to the window. 0 drawn; 1 resize or pipeline refused; 2 no
    // image, no pixels or no graphics context.
    int Present(VideoFrame* frame, bool bPicture);
    // Makes the working frame anew at this size, filled with the background;
    // false when its pixels cannot be had.
    bool MakeWorkingFrame(int width, int height);
    // Pixels of a new output image: the view's shared-memory segment while
    // m_nShmImage is 1, else a heap block. 0, or 1 with the warning
    // "<prefix>::CreateImage() xshm disabled" (shared memory is off from
    // then on) or "<prefix>::CreateImage() alloc memory failed".
    int AllocImagePixels(int size, char** ppData, const char* pszPrefix);
    // Gives an output image's pixels back.
    void FreeImagePixels(char** ppData);
    // Lowers the display's resource count once the output image is gone.
    void ReleaseImageRef();
    // Hooks of Present: whether an output image with pixels exists, filling
    // it from the working frame with the render converter, and putting it
    // (display lock held).
    virtual bool HasOutputImage();
    virtual void FillOutputImage();
    virtual void PutOutputImage(bool bPicture);
    // A ZPixmap image without pixels in the view's visual, with the scan-line
    // pad its class and depth call for; null for an unsupported class.
    XImage* CreateZImage(int width, int height);

    VideoFrame m_convtFrame;
    VideoFrame m_scaleFrame;
    ViewInfo m_viewInfo;
    CMvxUnixDisplay* m_pDisplay;
    pFunConv m_pfunConvtForRender;
    pFunConv m_pfunConvtForScaler;
    std::map<unsigned long, MMD_TEXT_RENDER_STRUCT*> m_mapRenderText;
    std::map<unsigned long, MMD_BMP_RENDER_STRUCT*> m_mapRenderBmp;
    Display* m_xDisplay;
    Window m_winParent;
    Window m_winVideo;
    Pixmap m_pixmapVideo;
    Pixmap m_pixmapText;
    Colormap m_cmVideo;
    Visual* m_pVisual;
    GC m_gcVideo;
    XImage* m_pSampleImage;
    XShmSegmentInfo m_xshmInfo;
    void* m_pShmData;
    int m_nShmStatus;
    int m_nShmImage;
    int m_nShmEnable;
    unsigned int m_nDepth;
    unsigned int m_nFOURCC_O;
    unsigned int m_nFOURCC_I;
    unsigned int m_nFOURCC_S;
    unsigned long m_background;
    int m_nVisualClass;
    int m_nScreen;
    int m_nStartX;
    int m_nStartY;
    int m_nWidth;
    int m_nHeight;
    float m_fRatio;

private:
    friend struct CMvxUnixRenderViewTestPeer;

    // Waits until the server has finished every request of this view, after
    // which no put reads the shared memory any more (DestroyXShm's first step).
    void WaitShmIdle();

    // Read-only views of the state.
    const VideoFrame& WorkingFrame() const { return m_scaleFrame; }
    unsigned int InputCode() const { return m_nFOURCC_I; }
    unsigned int WorkingCode() const { return m_nFOURCC_S; }
    unsigned int OutputCode() const { return m_nFOURCC_O; }
    int ShmImage() const { return m_nShmImage; }
    const MMD_BMP_RENDER_STRUCT* FindPicture(unsigned int uiID) const;
    const MMD_TEXT_RENDER_STRUCT* FindText(unsigned int uiID) const;
    int PictureCount() const { return int(m_mapRenderBmp.size()); }
    int TextCount() const { return int(m_mapRenderText.size()); }

    int ResizeBase(int width, int height);
    void FillBackground(VideoFrame& frame);
    void FreePicture(MMD_BMP_RENDER_STRUCT* pPic);
    // Reads a window's attributes with X errors ignored, so that a window
    // destroyed behind the view's back reads as gone instead of ending the
    // process in Xlib's default error handler. Display lock held.
    bool ReadWindowAttributes(Window window, XWindowAttributes* pAttrs);
    // Hands m_viewInfo with this pixmap to a host procedure; nothing
    // without the pixmap.
    void RunHostProc(Pixmap pixmap, int width, int height, void (*pfnProc)(tagViewInfo*), const char* pszChanged);

    // A colormap this view created because its visual is not the default one.
    bool m_bOwnColormap;
};

// Where the picture goes inside a W x H working frame of ratio rOut for an
// input of ratio rIn: the scaled size and the offset. Equal ratios or a ratio
// that is not positive give the whole frame (stretch) without bars.
struct MvxLetterbox
{
    int width;
    int height;
    int left;
    int top;
    bool bars;
};
MvxLetterbox MvxComputeLetterbox(float rIn, float rOut, int W, int H);

// The overlay rectangle of a picture in a W x H working frame; width and
// height are 0 when the rectangle is empty, inverted or too large, in which
// case the picture is drawn at its own size.
struct MvxOverlayRect
{
    int left;
    int top;
    int width;
    int height;
};
MvxOverlayRect MvxComputeOverlayRect(const MMD_BMP_RENDER_STRUCT& desc, int W, int H);

// The render view that hands the picture to the server's XVideo adaptor in
// the YUV format the display matched for its port.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xvlib.h>

#include <vector>

#include "video/platform/MvxUnixRenderView.h"

class MVX_EXPORT CMvxUnixXVideoRenderView : public CMvxUnixRenderView
{
public:
    CMvxUnixXVideoRenderView();
    ~CMvxUnixXVideoRenderView() override;

    int Resize(int width, int height) override;
    // 0; 1 memory not available; 2 visual class not supported; 3 no image.
    int Initialize(Window parent) override;
    int CreateImage() override;
    void DestroyImage() override;
    // 0 drawn; 1 resize or pipeline refused; 2 no image or no image memory.
    int RenderFrame(VideoFrame* frame) override;
    int RenderPicture() override;

protected:
    bool HasOutputImage() override;
    void FillOutputImage() override;
    void PutOutputImage(bool bPicture) override;

private:
    // Sizes m_packed; false, and the buffer empty, when memory runs out.
    bool ResizePacked(size_t size);

    XvImage* m_pXvImage;
    // The converter's tightly packed planes before they go to the image's
    // pitches and offsets.
    std::vector<uint8_t> m_packed;
};

// Bytes of a tightly packed width x height picture in an XVideo format the
// views fill (I420, YV12, YUY2, UYVY); 0 for another format or an odd size.
int MvxPackedYuvBytes(unsigned int fourcc, int width, int height);

// Copies tightly packed planes (Y, then the second and third plane for the
// 4:2:0 formats; one interleaved plane for the 4:2:2 ones) into an XVideo
// image at its offsets and pitches. False, with nothing written, when the
// image's planes, pitches or offsets do not fit the picture or its data size.
bool MvxCopyPackedToXvImage(unsigned int fourcc, int width, int height, const uint8_t* pPacked,
                            XvImage* pImage);

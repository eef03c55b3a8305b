// The render view that draws through an X image in the visual's own pixel
// layout, in MIT-SHM shared memory when the server allows it.
#pragma once

#include "video/platform/MvxUnixRenderView.h"

class MVX_EXPORT CMvxUnixNormalRenderView : public CMvxUnixRenderView
{
public:
    CMvxUnixNormalRenderView();
    ~CMvxUnixNormalRenderView() override;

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
    XImage* m_pXImage;
};

// Runs a converter that writes tightly packed rows of bytesPerPixel into an
// image whose rows are dstPitch bytes apart.
void MvxConvertToPitch(pFunConv convert, int width, int height, const uint8_t* pSrc, uint8_t* pDst,
                       int bytesPerPixel, int dstPitch);

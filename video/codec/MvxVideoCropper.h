// Cuts the centre out of a picture so the result has the shape of a base
// size times the largest power of two that fits the input.
#pragma once

#include "video/platform/MvxVideoSample.h"

class CMvxVideoCropper
{
public:
    CMvxVideoCropper();
    virtual ~CMvxVideoCropper();

    CMvxVideoCropper(const CMvxVideoCropper&) = delete;
    CMvxVideoCropper& operator=(const CMvxVideoCropper&) = delete;

    int32_t SetCropBase(uint32_t dwWidth, uint32_t dwHeight);
    // False for a null allocator; otherwise holds one reference to it.
    bool Init(uint32_t dwWidth, uint32_t dwHeight, IMvxVideoSampleAllocator* pVideoSampleAllocator);
    void Uninit();

    // *ppSampleOut gets a sample with one reference for the caller: with
    // bOptimizing the input itself wherever no copy is needed.
    int32_t Crop(bool bOptimizing, IMvxVideoSample* pSampleIn, IMvxVideoSample** ppSampleOut);
    // The result points into pdata or into the cropper's own buffer (valid
    // until the next call); format gets the cropped size.
    int32_t Crop(unsigned char* pdata, int iLen, MvxVideoFormat& format, unsigned char*& pCroppedData,
                 unsigned int& uiCroppedDataLen);

private:
    struct Window
    {
        uint32_t x, y, cw, ch;
        uint32_t inLen;  // bytes the input must hold
        uint32_t outLen; // bytes of the cropped picture
        bool whole;      // nothing to cut
        bool rows;       // packed RGB whole rows: a pointer move
    };
    int32_t GetWindow(const MvxVideoFormat& format, Window& w);
    // Copies the window of src (format) into dst.
    static void CopyWindow(const unsigned char* src, const MvxVideoFormat& format, const Window& w,
                           unsigned char* dst);

    unsigned char* m_pCropBuffer;
    uint32_t m_uiCroppedDataLen;
    uint32_t m_dwBaseWidth;
    uint32_t m_dwBaseHeight;
    IMvxVideoSampleAllocator* m_pVideoSampleAllocator;
};

// Owner of the video-processing module for the video processing: loads
// "libgormvp.so" from the module folder, creates its interface and keeps the
// module loaded while it lives.
#pragma once

#include "platform/gormvp/MvxGormVP.h"
#include "video/platform/MvxVideoFormat.h"

class CMvxVideoColorspaceConverter
{
public:
    CMvxVideoColorspaceConverter();
    virtual ~CMvxVideoColorspaceConverter();

    CMvxVideoColorspaceConverter(const CMvxVideoColorspaceConverter&) = delete;
    CMvxVideoColorspaceConverter& operator=(const CMvxVideoColorspaceConverter&) = delete;

    // videotypeoutput must be MvxRGB24 to MvxBGR24Flip. On success the
    // interface (owned here) is stored in *ppGormVP.
    bool Init(MvxVideoType videotypeoutput, IGormVP** ppGormVP);
    void Uninit();
    bool GetInformation(MvxVideoType typewant, uint32_t widthinput, uint32_t heightinput, uint32_t& widthoutput,
                        uint32_t& heightoutput, uint32_t& wantbufferlen);

private:
    MvxVideoType m_typeOutput;
    IGormVP* m_pGormVP;
    void* m_hModule_VP;
    CREATEVPINTERFACE m_pfnCreateVpInterface;
    DESTROYVPINTERFACE m_pfnDestroyVpInterface;
};

// Size of a picture of type made from a width x height input: the full size
// for the 24-bit RGB family, the even size below for I420, YV12 and YUY2.
// False for other types.
bool MvxGetConvertedGeometry(MvxVideoType type, uint32_t widthinput, uint32_t heightinput, uint32_t& widthoutput,
                             uint32_t& heightoutput, uint32_t& wantbufferlen);

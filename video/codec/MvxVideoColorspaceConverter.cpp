// Loading and unloading the video-processing module for the video processing.
#include "video/codec/MvxVideoColorspaceConverter.h"

#include <dlfcn.h>

#include "video/codec/MvxModule.h"
#include "video/platform/MvxTrace.h"

// Works out the size and byte count of converted pictures, and manages the life of the dynamically
// loaded module that holds the processing interface. Init loads the library, looks up its create
// and destroy functions, makes one interface and lends it to the caller. Uninit, which the
// destructor also runs, takes these down in reverse order. The output type kept by a successful
// Init is the one GetInformation later hands to the free geometry function.
bool MvxGetConvertedGeometry(MvxVideoType type, uint32_t widthinput, uint32_t heightinput, uint32_t& widthoutput,
                             uint32_t& heightoutput, uint32_t& wantbufferlen)
{
    switch (type) {
    case MvxRGB24:
    case MvxBGR24:
    case MvxRGB24Flip:
    case MvxBGR24Flip:
        widthoutput = widthinput;
        heightoutput = heightinput;
        // Three bytes a pixel without row padding: 641x361 needs 694203 bytes.
        wantbufferlen = widthinput * heightinput * 3;
        return true;
    case MvxI420:
    case MvxYV12:
        // 4:2:0 chroma covers blocks of 2x2 pixels, so an odd last column or row is dropped:
        // 641x361 becomes 640x360 and needs 345600 bytes.
        widthoutput = widthinput & ~1u;
        heightoutput = heightinput & ~1u;
        wantbufferlen = widthoutput * heightoutput * 3 / 2;
        return true;
    case MvxYUY2:
        widthoutput = widthinput & ~1u;
        heightoutput = heightinput & ~1u;
        wantbufferlen = widthoutput * heightoutput * 2;
        return true;
    default:
        return false;
    }
}

CMvxVideoColorspaceConverter::CMvxVideoColorspaceConverter()
    : m_typeOutput(MvxUnknown),
      m_pGormVP(nullptr),
      m_hModule_VP(nullptr),
      m_pfnCreateVpInterface(nullptr),
      m_pfnDestroyVpInterface(nullptr)
{
}

CMvxVideoColorspaceConverter::~CMvxVideoColorspaceConverter()
{
    Uninit();
}

// May be called again without Uninit: the module and interface already held are reused and just
// the output type changes. The caller must not destroy the interface, and must stop using it once
// Uninit has run.
bool CMvxVideoColorspaceConverter::Init(MvxVideoType videotypeoutput, IGormVP** ppGormVP)
{
    // The range test relies on the RGB types lying together in the enum, from MvxRGB24 to
    // MvxBGR24Flip.
    if (videotypeoutput < MvxRGB24 || videotypeoutput > MvxBGR24Flip) {
        MVX_ERROR_TRACE("CMvxVideoColorspaceConverter::Init() invalid argument. unknown videotype "
                        << (int)videotypeoutput);
        return false;
    }
    if (!ppGormVP) {
        MVX_ERROR_TRACE("CMvxVideoColorspaceConverter::Init() invalid argument. ppGormVP is null");
        return false;
    }
    // The handle stays set when a later step fails, so the next Init goes on from the loaded
    // module; Uninit closes it.
    if (!m_hModule_VP) {
        const std::string path = MvxGetModuleDir() + GormVPDLL;
        m_hModule_VP = dlopen(path.c_str(), kMvxModuleOpenFlags);
        if (!m_hModule_VP) {
            const char* why = dlerror();
            MVX_ERROR_TRACE("CMvxVideoColorspaceConverter::Init() dlopen failed" << (why ? why : ""));
        }
        MVX_ASSERTE_RETURN(m_hModule_VP, false);
    }
    m_pfnCreateVpInterface = reinterpret_cast<CREATEVPINTERFACE>(dlsym(m_hModule_VP, szCreateVpInterface));
    MVX_ASSERTE_RETURN(m_pfnCreateVpInterface, false);
    m_pfnDestroyVpInterface = reinterpret_cast<DESTROYVPINTERFACE>(dlsym(m_hModule_VP, szDestroyVpInterface));
    MVX_ASSERTE_RETURN(m_pfnDestroyVpInterface, false);

    if (!m_pGormVP) {
        void* p = nullptr;
        int32_t err = m_pfnCreateVpInterface(&p, GORMVP_INTERFACE_VERSION);
        m_pGormVP = static_cast<IGormVP*>(p);
        if (!m_pGormVP) {
            MVX_ERROR_TRACE("CMvxVideoColorspaceConverter::Init() CreateVpInterface failed. errorcode = " << err);
            return false;
        }
    }
    *ppGormVP = m_pGormVP;
    // Stored last, so a failed Init leaves the earlier type in force.
    m_typeOutput = videotypeoutput;
    return true;
}

void CMvxVideoColorspaceConverter::Uninit()
{
    m_typeOutput = MvxUnknown;
    // The interface must go before dlclose, because its code and the destroy function live in the
    // module.
    if (m_pGormVP && m_pfnDestroyVpInterface)
        m_pfnDestroyVpInterface(m_pGormVP, GORMVP_INTERFACE_VERSION);
    m_pGormVP = nullptr;
    m_pfnCreateVpInterface = nullptr;
    m_pfnDestroyVpInterface = nullptr;
    if (m_hModule_VP) {
        dlclose(m_hModule_VP);
        m_hModule_VP = nullptr;
    }
}

// The wanted type passed in is ignored; the type from Init decides. Before Init and after Uninit
// that is MvxUnknown, which gives false.
bool CMvxVideoColorspaceConverter::GetInformation(MvxVideoType, uint32_t widthinput, uint32_t heightinput,
                                                  uint32_t& widthoutput, uint32_t& heightoutput,
                                                  uint32_t& wantbufferlen)
{
    return MvxGetConvertedGeometry(m_typeOutput, widthinput, heightinput, widthoutput, heightoutput,
                                   wantbufferlen);
}

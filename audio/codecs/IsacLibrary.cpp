// Loading of the iSAC codec library.
#include "audio/codecs/IsacLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "video/platform/MvxUtil.h"

namespace {

// Finds a usable iSAC library and hands it out as an object that owns the loader handle. Open
// tries each candidate in turn, and Bind must fill every function pointer before the object is
// returned. A candidate that fails is closed again and its reason is added to the error text.
const char kIsacFileName[] = "libisac.so";
const char kIsacPathVariable[] = "RVN_ISAC_LIBRARY";

template <typename Fn>
bool BindOne(void* hLib, const char* name, Fn* fn, std::string* pError)
{
    *fn = reinterpret_cast<Fn>(dlsym(hLib, name));
    if (*fn)
        return true;
    *pError = std::string("no entry point ") + name;
    return false;
}

}  // namespace

bool CTrvIsacLibrary::Bind(std::string* pError)
{
    // Stops at the first missing name, leaving later pointers null; Open then discards the object.
    return BindOne(m_hLib, "WebRtcIsac_Create", &Create, pError) &&
           BindOne(m_hLib, "WebRtcIsac_Free", &Free, pError) &&
           BindOne(m_hLib, "WebRtcIsac_EncoderInit", &EncoderInit, pError) &&
           BindOne(m_hLib, "WebRtcIsac_DecoderInit", &DecoderInit, pError) &&
           BindOne(m_hLib, "WebRtcIsac_EncSampRate", &EncSampRate, pError) &&
           BindOne(m_hLib, "WebRtcIsac_SetEncSampRate", &SetEncSampRate, pError) &&
           BindOne(m_hLib, "WebRtcIsac_SetDecSampRate", &SetDecSampRate, pError) &&
           BindOne(m_hLib, "WebRtcIsac_SetMaxPayloadSize", &SetMaxPayloadSize, pError) &&
           BindOne(m_hLib, "WebRtcIsac_SetMaxRate", &SetMaxRate, pError) &&
           BindOne(m_hLib, "WebRtcIsac_GetUplinkBw", &GetUplinkBw, pError) &&
           BindOne(m_hLib, "WebRtcIsac_Encode", &Encode, pError) &&
           BindOne(m_hLib, "WebRtcIsac_Decode", &Decode, pError) &&
           BindOne(m_hLib, "WebRtcIsac_DecodeRcu", &DecodeRcu, pError) &&
           BindOne(m_hLib, "WebRtcIsac_GetRedPayload", &GetRedPayload, pError);
}

std::unique_ptr<CTrvIsacLibrary> CTrvIsacLibrary::Open(std::string* pError)
{
    std::vector<std::string> candidates;
    const char* named = std::getenv(kIsacPathVariable);
    // A non-empty variable replaces the default places entirely, so a bad path there has no
    // fallback.
    if (named && *named) {
        candidates.push_back(named);
    } else {
        std::string beside;
        GetModulePathName(beside);
        candidates.push_back(beside + kIsacFileName);
        candidates.push_back(kIsacFileName);
    }

    std::string tried;
    for (const std::string& file : candidates) {
        // RTLD_NOW makes unresolved functions fail here instead of during a later codec call.
        void* hLib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        std::string why;
        if (hLib) {
            std::unique_ptr<CTrvIsacLibrary> lib(new (std::nothrow) CTrvIsacLibrary(hLib));
            if (!lib) {
                // No object owns the handle yet, so it must be closed by hand before throwing.
                dlclose(hLib);
                throw std::bad_alloc();
            }
            // On failure lib goes out of scope and unloads the file before the next candidate is
            // tried.
            if (lib->Bind(&why))
                return lib;
        } else {
            // dlerror clears its message when read, so it is called once and the result kept.
            const char* text = dlerror();
            why = text ? text : "cannot be loaded";
        }
        tried += (tried.empty() ? "" : "; ") + file + ": " + why;
    }
    // Written only when every candidate failed; success leaves the caller's string untouched.
    if (pError)
        *pError = tried;
    return nullptr;
}

CTrvIsacLibrary::~CTrvIsacLibrary()
{
    // The function pointers lead into this library, so none may be called, nor any copy of them,
    // once it is closed.
    if (m_hLib)
        dlclose(m_hLib);
}

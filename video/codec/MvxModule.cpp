// Opening the codec modules from the engine's folder, the module groups the
// adapters share, the pixel-type mapping and two dump helpers.
#include "video/codec/MvxModule.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "video/platform/MvxMutex.h"
#include "video/platform/MvxTrace.h"
#include "video/platform/MvxUtil.h"

namespace {

// Guards g_strModuleDir, which MvxSetModuleDir may replace while another thread is building a load
// path from it.
std::mutex g_dirLock;
std::string g_strModuleDir;

// Owns one dlopen handle for its whole lifetime: the constructor loads, the destructor closes. A
// failed or refused load still yields a usable object with a null handle, so callers learn of the
// failure when QueryMethod returns null, not when the object is created.
class CMvxModule : public IMvxModule
{
public:
    explicit CMvxModule(const char* name) : m_hModule(nullptr)
    {
        // The zero fill supplies the terminator: strncpy copies at most 511 bytes and adds none
        // when the name is that long or longer.
        memset(m_strModuleName, 0, sizeof(m_strModuleName));
        // A null name is taken as empty, which the load refuses.
        if (name)
            strncpy(m_strModuleName, name, sizeof(m_strModuleName) - 1);
        LoadModule();
    }

    ~CMvxModule() override { UnloadModule(); }

    // A copy would hold the same handle, and both destructors would then close it.
    CMvxModule(const CMvxModule&) = delete;
    CMvxModule& operator=(const CMvxModule&) = delete;

    void* QueryMethod(const char* symbol) override
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_cMutex);
        // dlsym is not asked for a null symbol.
        if (!m_hModule || !symbol)
            return nullptr;
        // The returned address points into the loaded library, so it must not be used after this
        // object has been deleted and the library unloaded.
        return dlsym(m_hModule, symbol);
    }

    char* QueryModuleName() override { return m_strModuleName; }

private:
    void LoadModule()
    {
        // A name with a directory part could reach outside the module folder.
        if (m_strModuleName[0] == '\0' || strchr(m_strModuleName, '/')) {
            MVX_ERROR_TRACE("CMvxModule::LoadModule refused module name " << m_strModuleName);
            return;
        }
        // Directory and name are joined with nothing between them, so the directory has to end in
        // a slash. "/opt/m/" and "a.so" give "/opt/m/a.so", while "/opt/m" would give
        // "/opt/ma.so".
        std::string path = MvxGetModuleDir() + m_strModuleName;
        // 511 characters is the longest path accepted: a directory of 500 with a name of 11 is
        // loaded, with a name of 12 it is refused and the handle stays null.
        if (path.size() >= 512) {
            MVX_ERROR_TRACE("CMvxModule::LoadModule path too long: " << path);
            return;
        }
        // A module that is missing or cannot be loaded shows handle 0.
        m_hModule = dlopen(path.c_str(), kMvxModuleOpenFlags);
        MVX_INFO_TRACE("CMvxModule::LoadModule " << path << ", handle is "
                                                  << (unsigned long)reinterpret_cast<uintptr_t>(m_hModule));
    }

    void UnloadModule()
    {
        if (m_hModule) {
            dlclose(m_hModule);
            m_hModule = nullptr;
        }
        MVX_INFO_TRACE("CMvxModule::UnloadModule " << m_strModuleName);
    }

    char m_strModuleName[512];
    CMvxMutex m_cMutex;
    void* m_hModule;
};

// One group: its slots in table order with their file names, its count and
// its lock. Slots change only under the lock and only at the first reference
// and the last release, so adapters read them afterwards without it.
struct MvxModuleGroup
{
    const char* szName;
    const char* szSlotName; // the slot variable the first trace line names
    IMvxModule** apSlots[2];
    const char* aszFiles[2];
    // Bounds every walk over apSlots and aszFiles. One-slot groups hold null in the second entry,
    // which must not be dereferenced.
    int nSlots;
    // A reference to the group's global counter, so the table entry and the global are the same
    // number.
    int& nRefCount;
    CMvxMutex& mutex;
    // The VP8 group shows its slot once it has been filled, in a line of
    // its own spelling; the others show theirs before.
    bool bLineAfterCreation;
};

// Fills empty slots and takes one reference. A first call creates the modules and moves the count
// from 0 to 1; a second finds the slots filled and only moves it to 2. Success means that the
// module objects exist, not that their libraries loaded, since a failed dlopen still leaves a
// non-null object.
int InitGroup(MvxModuleGroup& group)
{
    CMvxMutexGuardT<CMvxMutex> guard(group.mutex);
    if (group.nSlots == 2) {
        MVX_INFO_TRACE("CMvxModule  Init " << group.szName << " Module g_pDecodeModule is"
                                           << (long)reinterpret_cast<intptr_t>(*group.apSlots[0])
                                           << ", g_pVPModule is " << (const void*)*group.apSlots[1]);
    } else if (!group.bLineAfterCreation) {
        MVX_INFO_TRACE("CMvxModule  Init " << group.szName << " Module " << group.szSlotName << " is "
                                           << (long)reinterpret_cast<intptr_t>(*group.apSlots[0]));
    }
    bool bAllSet = true;
    for (int i = 0; i < group.nSlots; ++i) {
        if (!*group.apSlots[i])
            *group.apSlots[i] = IMvxModule::Create(group.aszFiles[i]);
        if (!*group.apSlots[i])
            bAllSet = false;
    }
    if (group.bLineAfterCreation) {
        MVX_INFO_TRACE("CMvxModule Init " << group.szName << " Module " << group.szSlotName << " is "
                                          << (long)reinterpret_cast<intptr_t>(*group.apSlots[0]));
    }
    if (!bAllSet)
        return -1;
    // Reached only when every slot is set, so a call that returned -1 holds no reference and must
    // not be matched by an uninit.
    ++group.nRefCount;
    return 0;
}

// Drops one reference. With two users the count goes from 2 to 1 and the modules stay; the next
// call reaches 0 and deletes them, which closes their libraries.
int UninitGroup(MvxModuleGroup& group)
{
    CMvxMutexGuardT<CMvxMutex> guard(group.mutex);
    --group.nRefCount;
    if (group.nRefCount == 0) {
        for (int i = 0; i < group.nSlots; ++i) {
            // Clearing the slot after the delete lets a later InitGroup see it as empty and load
            // the module again.
            delete *group.apSlots[i];
            *group.apSlots[i] = nullptr;
        }
    }
    return 0;
}

}  // namespace

IMvxModule* g_pDecodeModule = nullptr;
IMvxModule* g_pVPModule = nullptr;
IMvxModule* g_pEncModule = nullptr;
IMvxModule* g_pExtractorModule = nullptr;
IMvxModule* g_pVp8EncModule = nullptr;
int g_moduleRefCount = 0;
int g_EncModuleRefCount = 0;
int g_ExtModuleRefCount = 0;
int g_Vp8EncModuleRefCount = 0;

namespace {
// Each group's lock over its count and slots.
CMvxMutex g_moduleMutex, g_EncModuleMutex, g_ExtModuleMutex, g_Vp8EncModuleMutex;

// The only group with two slots: the decoder and the VP module are created together and released
// together under one count.
MvxModuleGroup g_decodeGroup{"decode", "g_pDecodeModule", {&g_pDecodeModule, &g_pVPModule}, {H264DecoderDLL, GormVPDLL}, 2, g_moduleRefCount, g_moduleMutex, false};
MvxModuleGroup g_encodeGroup{"encode", "g_pEncModule", {&g_pEncModule, nullptr}, {H264EncoderDLL, nullptr}, 1, g_EncModuleRefCount, g_EncModuleMutex, false};
MvxModuleGroup g_extractorGroup{"extractor", "g_pExtractorModule", {&g_pExtractorModule, nullptr}, {ExtractorDLL, nullptr}, 1, g_ExtModuleRefCount, g_ExtModuleMutex, false};
MvxModuleGroup g_vp8EncodeGroup{"vp8 encode", "g_pVp8EncModule", {&g_pVp8EncModule, nullptr}, {Vp8EncoderDLL, nullptr}, 1, g_Vp8EncModuleRefCount, g_Vp8EncModuleMutex, true};
}  // namespace

IMvxModule* IMvxModule::Create(const char* name)
{
    return new CMvxModule(name);
}

// Affects only modules created afterwards, because the path is built once, at load. Null or an
// empty string brings back the fallback in MvxGetModuleDir.
void MvxSetModuleDir(const char* dir)
{
    std::lock_guard<std::mutex> guard(g_dirLock);
    g_strModuleDir = dir ? dir : "";
}

std::string MvxGetModuleDir()
{
    {
        // The string is copied out under the lock, and the inner scope ends the lock before the
        // fallback lookup runs.
        std::lock_guard<std::mutex> guard(g_dirLock);
        if (!g_strModuleDir.empty())
            return g_strModuleDir;
    }
    std::string path;
    GetModulePathName(path);
    return path;
}

int InitDecodeModule() { return InitGroup(g_decodeGroup); }
int UninitDecodeModule() { return UninitGroup(g_decodeGroup); }
int InitEncodeModule() { return InitGroup(g_encodeGroup); }
int UninitEncodeModule() { return UninitGroup(g_encodeGroup); }
int InitExtractorModule() { return InitGroup(g_extractorGroup); }
int UninitExtractorModule() { return UninitGroup(g_extractorGroup); }
int InitVp8EncodeModule() { return InitGroup(g_vp8EncodeGroup); }
int UninitVp8EncoderModule() { return UninitGroup(g_vp8EncodeGroup); }

// Flipped types carry the plain code with the top bit set, so RGB24 is 1 and its flipped form
// 0x80000001, which is -2147483647 as an int. Valid codes can therefore be negative: test for
// failure with -1, not with "less than zero".
int GetColorSpace(MvxVideoType type)
{
    // The 32-bit ARGB and ABGR types share the RGBA and BGRA codes.
    switch (type) {
    case MvxRGB24: return 1;
    case MvxI420: return 23;
    case MvxYUY2: return 20;
    case MvxBGR24: return 5;
    case MvxRGB24Flip: return static_cast<int>(0x80000001u);
    case MvxBGR24Flip: return static_cast<int>(0x80000005u);
    case MvxRGBA32: return 2;
    case MvxBGRA32: return 6;
    case MvxARGB32: return 2;
    case MvxABGR32: return 6;
    case MvxRGBA32Flip: return static_cast<int>(0x80000002u);
    case MvxBGRA32Flip: return static_cast<int>(0x80000006u);
    case MvxARGB32Flip: return static_cast<int>(0x80000002u);
    case MvxABGR32Flip: return static_cast<int>(0x80000006u);
    default:
        MVX_ASSERTE(0);
        return -1;
    }
}

// Not an exact inverse of GetColorSpace: MvxARGB32 maps to 2, and 2 maps back to MvxRGBA32. Codes
// 7, 8 and 24 are accepted here although GetColorSpace does not produce them.
MvxVideoType GetVideoType(int iColorspace)
{
    // The cast turns negative ints back into the unsigned values of the flipped labels, so
    // -2147483647 matches 0x80000001.
    switch (static_cast<uint32_t>(iColorspace)) {
    case 1: return MvxRGB24;
    case 2: return MvxRGBA32;
    case 5: return MvxBGR24;
    case 6: return MvxBGRA32;
    case 7: return MvxABGR32;
    case 8: return MvxARGB32;
    case 20: return MvxYUY2;
    case 23: return MvxI420;
    case 24: return MvxYV12;
    case 0x80000001u: return MvxRGB24Flip;
    case 0x80000002u: return MvxRGBA32Flip;
    case 0x80000005u: return MvxBGR24Flip;
    case 0x80000006u: return MvxBGRA32Flip;
    case 0x80000007u: return MvxABGR32Flip;
    case 0x80000008u: return MvxARGB32Flip;
    default:
        MVX_ASSERTE(0);
        return MvxUnknown;
    }
}

// Returns 0 for a null name, a file that cannot be opened and a failed seek or tell, so 0 does not
// prove that the file exists and is empty.
long MvxGetfileSize(const char* filename)
{
    FILE* fp = filename ? fopen(filename, "rb") : nullptr;
    if (!fp)
        return 0;
    long size = 0;
    if (fseek(fp, 0, SEEK_END) == 0)
        size = ftell(fp);
    fclose(fp);
    return size < 0 ? 0 : size;
}

// Appends one packet to a data file and its length to a parallel file, from which the packets can
// be split again. The caller keeps both handles between calls and closes them. Names are chosen
// only when a handle is null; later calls with another uid or flag keep writing to the files
// already open.
int32_t LogFile(FILE*& fp, FILE*& fpLen, DWORD dwUid, DWORD size, DWORD dwFlag, const unsigned char* pData)
{
    MVX_ASSERTE_RETURN(pData, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(size > 0, MVX_E_INVALIDARG);
    static const char* const kTags[] = {"listen_rtp1_",          "listen_rtp2_",        "listen_rtp3_",
                                        "listen_before_decode_", "listen_decrypt_error_", "src_after_encode_",
                                        "src_rtp_after_adapt",   "src_captured_",        "src_encrypt_error_"};
    if (dwFlag >= sizeof(kTags) / sizeof(kTags[0]))
        return -1;
    // Flag 0 with uid 42 gives "./listen_rtp1_42", to which ".dat" and ".len" are added.
    std::string prefix = std::string("./") + kTags[dwFlag] + std::to_string(dwUid);
    if (!fp)
        fp = fopen((prefix + ".dat").c_str(), "wb");
    MVX_ASSERTE_RETURN(fp, MVX_E_FAIL);
    fwrite(pData, 1, size, fp);
    fflush(fp);
    if (!fpLen)
        fpLen = fopen((prefix + ".len").c_str(), "wb");
    MVX_ASSERTE_RETURN(fpLen, MVX_E_FAIL);
    // Each length record is four bytes in the machine's own byte order: packets of 100 and 60
    // bytes give 160 bytes of data and 8 bytes of lengths.
    uint32_t len = size;
    fwrite(&len, sizeof(len), 1, fpLen);
    fflush(fpLen);
    return 0;
}

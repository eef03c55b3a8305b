// Loader of the codec and processing modules that ship beside the engine
// library: one opened file per IMvxModule, the reference-counted module groups
// the adapters share, and the mapping between the engine's pixel types and
// the processing module's colour codes.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxVideoFormat.h"

#define H264DecoderDLL "gormdec.so"
#define H264EncoderDLL "gormenc.so"
#define GormVPDLL "libgormvp.so"
#define ExtractorDLL "extractor.so"
#define Vp8EncoderDLL "qz7vpxe.so"
#define Vp8DecoderDLL "qz7vpxd.so"

#define szDecoderCreate "CreateSVCDecoder"
#define szDecoderDestroy "DestroySVCDecoder"
#define szEncoderCreate "CreateSVCEncoder"
#define szEncoderDestroy "DestroySVCEncoder"
#define szCreateVpInterface "CreateVpInterface"
#define szDestroyVpInterface "DestroyVpInterface"
#define szCreateBsExtractor "CreateBsExtractor"
#define szDestroyBsExtractor "DestroyBsExtractor"
#define szVp8EncoderCreate "create_vpx_encoder"
#define szVp8EncoderDestroy "destroy_vpx_encoder"

class IMvxModule
{
public:
    virtual ~IMvxModule() {}
    // Address of the symbol in the opened file; null when the file is not
    // open or lacks the symbol.
    virtual void* QueryMethod(const char* symbol) = 0;
    virtual char* QueryModuleName() = 0;

    // Opens name (no directory) from the module folder at once. Never null:
    // a file that cannot be opened still gives an object whose lookups fail.
    static IMvxModule* Create(const char* name);
};

// The folder modules are opened from: the engine library's own folder unless
// a folder was set here (tests point it at their build output). dir must end
// in "/"; null or "" goes back to the library's folder.
void MvxSetModuleDir(const char* dir);
std::string MvxGetModuleDir();

// The dlopen flags every codec module is opened with. Under the fuzz build a
// module stays mapped once opened: built with the fuzzer's instrumentation,
// it hands libFuzzer coverage counters that must outlive its last user.
#ifdef MVX_KEEP_MODULES_LOADED
constexpr int kMvxModuleOpenFlags = RTLD_LAZY | RTLD_NODELETE;
#else
constexpr int kMvxModuleOpenFlags = RTLD_LAZY;
#endif

// Group slots, read by the adapters after their initialiser returned.
extern IMvxModule* g_pDecodeModule;
extern IMvxModule* g_pVPModule;
extern IMvxModule* g_pEncModule;
extern IMvxModule* g_pExtractorModule;
extern IMvxModule* g_pVp8EncModule;
// Each group's reference count (decode, encode, extractor, VP8 encode),
// changed under the group's lock by its initialiser and uninitialiser.
extern int g_moduleRefCount;
extern int g_EncModuleRefCount;
extern int g_ExtModuleRefCount;
extern int g_Vp8EncModuleRefCount;

// Each initialiser takes one reference on its group and opens the group's
// files on the first one: 0, or -1 when a slot is still empty. A file that
// cannot be opened is not a failure here; its lookups return null.
int InitDecodeModule();
int UninitDecodeModule();
int InitEncodeModule();
int UninitEncodeModule();
int InitExtractorModule();
int UninitExtractorModule();
int InitVp8EncodeModule();
int UninitVp8EncoderModule();

// Engine pixel type to the processing module's colour code, -1 when none;
// and back, MvxUnknown when none. The two are not inverses of each other.
MVX_EXPORT int GetColorSpace(MvxVideoType type);
MVX_EXPORT MvxVideoType GetVideoType(int iColorspace);

// Size of a file in bytes, 0 when it cannot be opened.
long MvxGetfileSize(const char* filename);

// Appends one block to the dump pair "./<tag><uid>.dat" (the bytes) and
// "./<tag><uid>.len" (a 4-byte host-order length per block), opening the files
// into fp and fpLen when they are null; the caller closes them.
int32_t LogFile(FILE*& fp, FILE*& fpLen, DWORD dwUid, DWORD size, DWORD dwFlag, const unsigned char* pData);

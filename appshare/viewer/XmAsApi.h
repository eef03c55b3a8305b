// The module's C interface for a live meeting client's conference manager:
// set-up and clean-up, enrolment, the share method and the one event
// handler through which the manager drives a session; and the forwarders
// with the gzip module's and libjpeg's names through which the sharing
// engine reaches the "oxgzip.so" and "oxjpeg.so" modules this interface
// loads. Every function runs on the GTK main loop thread.
#pragma once

#include "appshare/common/ArmInterface.h"
#include "appshare/common/XAsSession.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "imaging/ImgModules.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#define XAS_EXPORT extern "C" __attribute__((visibility("default")))

namespace appshare {

// The gzip module, loaded by the file name it is given.
class CXGZipWraper {
public:
    explicit CXGZipWraper(const char* filename);
    ~CXGZipWraper();
    CXGZipWraper(const CXGZipWraper&) = delete;
    CXGZipWraper& operator=(const CXGZipWraper&) = delete;
    void* IsLoaded() const { return m_module.hModule; }
    // -2 when the module lacks the function.
    int Compress(unsigned char* in, unsigned char* out, uint32_t inLen, uint32_t* outLen) const;
    int Decompress(unsigned char* in, unsigned char* out, uint32_t inLen, uint32_t* outLen) const;

private:
    ImgZipModule m_module = {};
};

// The JPEG module: libjpeg's fifteen functions looked up through its handle.
class CXJpegWraper {
public:
    explicit CXJpegWraper(const char* filename);
    ~CXJpegWraper();
    CXJpegWraper(const CXJpegWraper&) = delete;
    CXJpegWraper& operator=(const CXJpegWraper&) = delete;
    void* IsLoaded() const { return m_hModule; }
    const ImgJpegFunctions& Functions() const { return m_functions; }

private:
    void* m_hModule = nullptr;
    ImgJpegFunctions m_functions = {};
};

// One entry of a meeting's user list (event 314): flag 0 joins the user,
// any other flag removes it.
struct XAsUserListEntry {
    int32_t flag;
    uint32_t nodeId;
    uint32_t userId;
    std::string name;
};

// Reads a user list: big-endian 32-bit count, then per user flag, node id,
// user id, name length and the name's bytes. Reading stops at the first
// entry that does not lie whole inside the data (a negative count or name
// length reads nothing further); the entries before it are kept.
std::vector<XAsUserListEntry> XAsReadUserList(const uint8_t* lpData, size_t size);

// The module's table for the sharing engines and attachment clients of its
// sessions: the session trace, the gzip forwarders and, with "oxjpeg.so"
// loaded, the JPEG forwarders; no flush (the view session sends its buffers
// on its own timer). Filled by XAsInitModule, emptied by XAsCleanupModule.
// One per process: the modules are loaded once, by those C entry points,
// and the exported forwarders that reach them take no context.
const TShareHooks* XAsModuleHooks();

// The module's context for the sessions of its entry points: the conference
// manager's node-controller accessor (XAsSetArmInterface) and the host's
// stepped clock (RVNSetClock). The conference manager's event handler
// (XAsSetConfMgrEventHandler) is every session's, CXAsSession's.
// One per process: those C entry points take no session and come before
// the sessions they serve.
XAsSessionContext& XAsModuleContext();

constexpr int kAesKeySize = 32;
constexpr int kAesIvSize = 16;

}  // namespace appshare

XAS_EXPORT int XAsInitModule(char* lpWorkDir);
XAS_EXPORT int XAsInitRAModule(char* lpWorkDir);
XAS_EXPORT int XAsCleanupModule();
XAS_EXPORT int XAsSetConfMgrEventHandler(appshare::XmEventHandler pHandler);
XAS_EXPORT int XAsSetArmInterface(appshare::XAsArmInterface* pArmInterface);
XAS_EXPORT void* XAsCreateInstance(Display* dpy, void* wiParent, int bPresenter, int type, int meetingType);
XAS_EXPORT int XAsEnrollSession(void* hinstance, char* lpCBServerAddress, char* lpNodeName, uint32_t nodeId,
                                uint32_t confHandle, uint32_t sessionHandle);
XAS_EXPORT int XAsDestroyInstance(void* hinstance);
XAS_EXPORT int XAsSetShareMethod(void* hinstance, int method);
XAS_EXPORT int XAsGetShareMethod(void* hinstance);
XAS_EXPORT int XAsEventHandler(appshare::XmEvent* pEvt);

XAS_EXPORT int TsGZipCompress(unsigned char* in, unsigned char* out, uint32_t inLen, uint32_t* outLen);
XAS_EXPORT int TsGZipDecompress(unsigned char* in, unsigned char* out, uint32_t inLen, uint32_t* outLen);
XAS_EXPORT int Compress(unsigned char* in, unsigned char* out, uint32_t inLen, uint32_t* outLen);
XAS_EXPORT int Decompress(unsigned char* in, unsigned char* out, uint32_t inLen, uint32_t* outLen);

XAS_EXPORT struct jpeg_error_mgr* jpeg_std_error(struct jpeg_error_mgr* err);
XAS_EXPORT void jpeg_CreateCompress(struct jpeg_compress_struct* cinfo, int version, size_t structsize);
XAS_EXPORT void jpeg_destroy_compress(struct jpeg_compress_struct* cinfo);
XAS_EXPORT void jpeg_stdio_dest(struct jpeg_compress_struct* cinfo, FILE* outfile);
XAS_EXPORT void jpeg_set_defaults(struct jpeg_compress_struct* cinfo);
XAS_EXPORT void jpeg_set_quality(struct jpeg_compress_struct* cinfo, int quality, int force_baseline);
XAS_EXPORT void jpeg_start_compress(struct jpeg_compress_struct* cinfo, int write_all_tables);
XAS_EXPORT unsigned int jpeg_write_scanlines(struct jpeg_compress_struct* cinfo, unsigned char** scanlines,
                                             unsigned int num_lines);
XAS_EXPORT void jpeg_finish_compress(struct jpeg_compress_struct* cinfo);
XAS_EXPORT void jpeg_CreateDecompress(struct jpeg_decompress_struct* cinfo, int version, size_t structsize);
XAS_EXPORT void jpeg_destroy_decompress(struct jpeg_decompress_struct* cinfo);
XAS_EXPORT int jpeg_read_header(struct jpeg_decompress_struct* cinfo, int require_image);
XAS_EXPORT int jpeg_start_decompress(struct jpeg_decompress_struct* cinfo);
XAS_EXPORT unsigned int jpeg_read_scanlines(struct jpeg_decompress_struct* cinfo, unsigned char** scanlines,
                                            unsigned int max_lines);
XAS_EXPORT int jpeg_finish_decompress(struct jpeg_decompress_struct* cinfo);

// The C entry points of librvndv, the document-share module the player
// framework loads, and the live client's request hooks, which a replay
// never uses.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#define RVNDV_EXPORT extern "C" __attribute__((visibility("default")))

class IRVNClock;
class IRVNCCPSECtl;
class IRVNCCPSESink;
class IRVNPlayCCCtl;
class IRVNPlayCCSink;

// The framework's container callback: (notice, value, container).
typedef void (*PFN_RVNDV_NOTIFY)(uint32_t code, uintptr_t value, void* container);

// Commands of RVNOnCommand, the viewer's module commands
// (docshare/viewer/DvModuleCommand.h): 23 takes the width in param and the
// height in param2. 24 (a picture is due, on a stepped clock) sends the
// frame held back since the last one.
enum : uint32_t {
    RVNDV_CMD_TICK = 10,
    RVNDV_CMD_EXPOSE = 20,
    RVNDV_CMD_ORIGIN = 22,
    RVNDV_CMD_OUTPUT_SIZE = 23,
    RVNDV_CMD_FRAME_DUE = 24,
};

// The host's clock, before the first instance: on a stepped clock the
// module's timers, the times it reads (page timers and animations, the
// frame pacing's time of day, which then paces nothing), and the waits of
// its slide transitions all go by it.
RVNDV_EXPORT void RVNSetClock(IRVNClock* pClock);
// The viewer on the window; the handle of the other entry points.
RVNDV_EXPORT void* RVNNewInstance(Display* display, Window window);
// Notices go to the callback from here on; the first asks for a 100 ms tick.
RVNDV_EXPORT void RVNOnSetContainer(void* handle, PFN_RVNDV_NOTIFY callback, void* container);
// The recorded-data player bound to the engine, the framework and the
// viewer: 0, or 1 when it cannot be made.
RVNDV_EXPORT int32_t RVNInitCCInterface(uint32_t sessionId, void* handle, IRVNCCPSECtl* engineCtl,
                                        IRVNPlayCCSink* frameworkSink, IRVNCCPSESink** sinkOut,
                                        IRVNPlayCCCtl** ctlOut);
RVNDV_EXPORT void RVNOnCommand(void* handle, uint32_t command, uintptr_t param, uint32_t param2);
// No notice leaves the module from here on.
RVNDV_EXPORT void RVNDeleteInstance(void* handle);

RVNDV_EXPORT void send_data_request(short, int, uint8_t*);
RVNDV_EXPORT void send_data_request_ex(int, int, short, int, uint8_t*);
RVNDV_EXPORT void cache_set_request(uint32_t, int, uint8_t*);
RVNDV_EXPORT void cache_set_request_ex(uint32_t, uint32_t, int, uint8_t*);
RVNDV_EXPORT void cache_retrive_request(uint32_t);
RVNDV_EXPORT void cache_retrive_first_request(uint32_t);
RVNDV_EXPORT void cache_retrive_cancel_request(uint32_t);
RVNDV_EXPORT void cache_retrive_cancel_all_request(uint32_t);
RVNDV_EXPORT void cache_clear_request(uint32_t);
RVNDV_EXPORT void cache_clear_all_request(uint32_t);
RVNDV_EXPORT void requestAllocateHandle();

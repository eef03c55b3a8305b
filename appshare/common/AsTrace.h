// The lowest layer of the sharing module: its trace object ("rvn2as.log"),
// the module trace and the debug trace ("oxascli.tra"), the home-directory
// paths, thin memory wrappers, byte order and the path of a file beside
// the module.
#pragma once

#include "base/OXTrace.h"
#include "docshare/gdi/x11/XTime.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace appshare {

// The module trace object: "AsCli", file "rvn2as.log" in the trace
// directory, shared by every process; levels Info (on) and Debug (off).
extern CTraceObj2 g_traceObjAsCli;

constexpr uint32_t kAsCliTraceInfo = 0;
constexpr uint32_t kAsCliTraceDebug = 1;
// Longest formatted trace message; longer ones are cut.
constexpr int kAsTraceMessageSize = 1024;

// printf-formatted line to the module trace object at level 0 (cut to 511
// characters).
void XTorvaSessionTrace(const char* lpFormat, ...) __attribute__((format(printf, 1, 2)));
// Does nothing.
void XServerTrace(const char* lpFormat, ...) __attribute__((format(printf, 1, 2)));
// One dated line appended to the debug trace file ("oxascli.tra" in the
// home directory), only when that file is already there (never created,
// never through a link). The formatted message is written as it is.
void XSessionDebugTrace(const char* lpFormat, ...) __attribute__((format(printf, 1, 2)));

// Appends "/" unless the text already ends with one; null is ignored.
void XAsValidatePath(char* lpPath);

// The module's memory (null for a negative size), freed with XFreeMem.
void* XAllocMem(int nSize);
void XFreeMem(void* lpMem);
// Where XAllocMem takes memory from: the C heap, unless a test puts a
// function of its own in (null: the C heap again), whose blocks free
// releases. No library code calls it.
void XAsSetAllocMem(void* (*pfnAlloc)(int));

enum { XAS_LITTLE_ENDIAN = 0, XAS_BIG_ENDIAN = 1 };
int XAsGetMachineByteOrder();
// Reverses the size bytes in place when the two orders differ.
void XAsSwapByteOrder(void* pData, int size, int nToByteOrder, int nFromByteOrder);

// The date record and GetLocalTime (UTC): docshare/gdi/x11/XTime.h.

// The visual the module draws for, in this order: depth 24 TrueColor,
// depth 16 TrueColor, depth 8 PseudoColor. 0 with pxvInfo filled, 1 when
// the screen offers none of them.
int XAsGetUsableVisual(Display* dpy, int screen, XVisualInfo* pxvInfo);
// Chooses the stored visual once per session set-up; the result above.
int XAsInitVisualInfo(Display* dpy, int screen);
int XAsCleanupVisualInfo();
// The stored visual's depth and Visual (the screen is not used).
int XAsGetDepth(Display* dpy, int screen);
Visual* XAsGetVisual(Display* dpy, int screen);

// The IPv4 address (network order) of the up, non-loopback interface with
// the smallest unit number below 666 (the first of equal ones; a name
// without digits ranks after every numbered one), or 0.
uint32_t XAsGetLocalIPAddress();

// The directory of this module's file, "/" and the name, into a buffer of
// at least nSize bytes; 0, or 1 (buffer emptied) when it does not fit.
int TorvaModulePathName(const char* module_name, char* m_path, int nSize);

}  // namespace appshare

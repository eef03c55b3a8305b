// Windows-style utilities of the module on X: local time and the debug
// trace, key codes, rectangle tests, a bounded string append, the X core
// font of the viewer's text tools, the X error handlers and byte order.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/x11/XTime.h"

#include <X11/Xlib.h>

#include <cstdint>

class IPDDrawApp;

// Appends one time-stamped line to the debug trace file when that file
// already exists; never creates it.
void XSessionDebugTrace(const char* lpFormat, ...) __attribute__((format(printf, 1, 2)));
void XSessionTrace(const char* lpFormat, ...);
void XServerTrace(const char* lpFormat, ...);

// X keysym to Windows virtual key (0 for the keys the viewer ignores).
int GetPDKey(unsigned short keysym);
// Input key code and character to X keysym.
int JvmKey2Xkey(int code, int ch);

// Edges included, whatever the corner order.
BOOL PtInRect(const RECT* rc, POINT pt);
BOOL IsRectIntersect(tagPDRect a, tagPDRect b);
// Appends src within a buffer of size bytes (terminator included); returns
// the length the untruncated result would have, or size + length(src) when
// dst has no terminator within size. 0 for a null string.
int pd_strncat(char* dst, const char* src, int size);

// The name tried in attempt 0 (utopia) or 1 (courier) for a pixel size,
// weight and italic style.
void XAsMatchFontName(int nAttempt, int px, int nweight, int style, char* buf, int size);
// A core font for the viewer's text: utopia, else courier, else "9x15", at
// the zoom of the application's shown document. Negative weight or style
// and size 0 take the application's defaults.
XFontStruct* GetMatchFont(const IPDDrawApp* pApp, int isSortView, int size, int nweight, int style);
// The same for the module's application (PDGlobal::GetApp). Both give null
// without the module's display.
XFontStruct* GetMatchFont(int isSortView, int size, int nweight, int style);

int X_ErrorHandler(Display* dpy, XErrorEvent* ev);
void Xt_ErrorHandler(char*);

// 0 little-endian, 1 big-endian.
int XAsGetMachineByteOrder();
void XAsSwapByteOrder(void* pData, int size, int nToByteOrder, int nFromByteOrder);
int swap(void* lpData, int nBytes);
void* XAllocMem(int size);
void XFreeMem(void* p);
int GetSizeImageQuality(int, int, int, int);

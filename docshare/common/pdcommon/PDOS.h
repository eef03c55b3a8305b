// The module's thin operating-system layer: the dynamic loader, and the
// drawing-context entries that have no work to do in this build.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

class PDOS {
public:
    // The dynamic loader's open with lazy binding; null on failure. A bare
    // name is resolved through the loader's search path (the run path of the
    // library that carries this code).
    static void* LoadLibrary(const char* lpszName);
    static void* LoadLibrary(const wchar_t* lpszName);
    static void* ProcAddress(void* hModule, const char* lpszName);
    static void* ProcAddress(void* hModule, const wchar_t* lpszName);
    static int FreeLibrary(void* hModule);

    // Screen contexts and figure drawing belong to the GDI emulation; these
    // entries do nothing and answer 0.
    static HDC CreateStdDC() { return 0; }
    static void DeleteStdDC(HDC) {}
    static void SetStdDC(HDC) {}
    static BOOL InitGraphics() { return 0; }
    static void CleanupGraphics() {}
    static DWORD DesktopWnd() { return 0; }
    static BOOL MoveToEx(HDC, int, int, PDPoint*) { return 0; }
    static BOOL LineTo(HDC, int, int) { return 0; }
    static BOOL PolyBezierTo(HDC, const PDPoint*, DWORD) { return 0; }
    static BOOL CloseFigure(HDC) { return 0; }
};

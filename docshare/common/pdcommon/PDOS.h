// The module's thin operating-system layer: the dynamic loader, and the
// drawing-context entries that have no work to do in this build.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/PDUTF16String.h"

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
    // "<home>.torva/<name>.so" with the home of XAsGetHomeDirectory; the
    // handle is not used. Empty when there is no safe home or the path
    // would not fit in the 260 bytes of a path: a relative or cut path
    // would name another library.
    static PDUTF16String MakePath(void* hModule, const wchar_t* lpszName);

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

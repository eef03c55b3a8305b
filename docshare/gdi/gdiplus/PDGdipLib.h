// The loader of the drawing library "libgdiplus.so": opens the one beside
// this module (the system loader's search path only when there is none),
// starts it, binds its functions into the process-wide table and stops and
// unloads it again. A missing library, or a function it lacks (the text
// layout and buffer pictures of the distribution's build among them),
// leaves its slots empty, and every call that needs one does nothing.
#pragma once

#include <cstdint>

class PDGdipPango;

class PDGdipLib {
public:
    PDGdipLib();
    virtual ~PDGdipLib();
    PDGdipLib(const PDGdipLib&) = delete;
    PDGdipLib& operator=(const PDGdipLib&) = delete;

    // 0 when the library does not load; 1 when it loaded, started or not.
    int Init();
    // The library's handle once started; otherwise loading and starting are
    // tried again (a failed load traced again) and whatever handle there is
    // then is returned.
    void* GetHandle();
    void* LoadGdiplusLib();
    void InitFunctionTable(void* handle);
    // Stops the library with the start-up token, unloads it and empties the
    // function table.
    void FreeLib();

    void* m_hGdiPlusLib = nullptr;
    uintptr_t m_uToken = 0;
    uint32_t m_uFlag = 0;
    PDGdipPango* m_pPangoModule = nullptr;
};

// The file name the loader opens, "libgdiplus.so".
const char* PDGdipLibName();

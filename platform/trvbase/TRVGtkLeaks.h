// For sanitized builds of programs that run GTK: the caches GTK, GLib,
// Pango and fontconfig keep for the life of the process are not leaks.
// Include in exactly one source file of the program.
#pragma once

// GCC tells of AddressSanitizer by a macro, clang (the fuzz builds) by a
// feature test.
#if defined(__SANITIZE_ADDRESS__)
#define TRV_GTK_LEAKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRV_GTK_LEAKS_ASAN 1
#endif
#endif

#if defined(TRV_GTK_LEAKS_ASAN)
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libgtk-x11\nleak:libgdk-x11\nleak:libglib-2.0\n"
           "leak:libgobject-2.0\nleak:libgio-2.0\nleak:libpango\nleak:libX11\nleak:libcairo\n"
           "leak:libgdk_pixbuf\n";
}
#endif

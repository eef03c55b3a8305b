// Sanitizer defaults of the document-sharing test programs.
//
// These programs load and unload the picture and drawing modules many times,
// and the libraries behind them (libjpeg, pango, fontconfig) keep dynamic
// thread-local data. With glibc 2.36 the address sanitizer's bookkeeping of
// dynamic thread-local blocks goes stale across such reloads, and its leak
// scan at exit then reads a freed block and crashes. glibc allocates those
// blocks on the heap and the thread's own records point at them, so the
// leak scan still sees them without that bookkeeping.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

// Pango sets fontconfig up on a GLib thread of its own and hands the results
// over under GLib's futex-based locks, which the thread sanitizer does not
// see: every read of those results from pango's own code would be reported.
// Only those race reports are dropped; the library's calls stay watched (the
// sanitizer ignoring them altogether lost the unlock of a GLib lock that pango
// released, and then reported the next reader of that lock).
// The same hand-over reaches us through the drawing library too: its layout
// calls copy font names that fontconfig made on pango's thread, and only the
// fontconfig allocation names the library in such a report.
// cairo's X backend takes its device lock and its font lock in one order when
// drawing and in the other when a font it cached for the display is dropped;
// both orders are cairo's own, inside single calls of ours on one thread.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions()
{
    return "race:libpangoft2-1.0.so.0\n"
           "race:libfontconfig.so.1\n"
           "deadlock:libcairo.so.2\n";
}

// The sanitizer options of the GTK test programs. Their tests load and
// unload modules whose libraries (pango, fontconfig, the codecs) keep
// dynamic thread-local data; the sanitizer's own record of those blocks goes
// stale across the unloads and its leak scan at exit can then crash on a
// freed one. glibc keeps the blocks on the heap with the thread pointing at
// them, so the scan sees them without that record (as player_env does for
// the programs the host tests start).
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

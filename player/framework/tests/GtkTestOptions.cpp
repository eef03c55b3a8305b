// The sanitizer options of the GTK test programs, however they are run.
// Their tests load the component modules, whose libraries keep dynamic
// thread-local blocks on glibc's heap (ALSA's, for one, as it reports the
// missing sound card from the main thread). The address sanitizer's record
// of such a block guesses its bounds from a header that glibc before 2.25
// wrote in front of it: a block that happens to start 16 bytes into a page
// is read as having that header, its bounds come out as garbage, and the
// leak scan at exit faults on them ("Tracer caught signal 11",
// MainFrameTime in about one run of four). Without the record the scan
// still reaches the blocks: they lie on the heap, and the thread's vector,
// which the scan reads, points at them (as player_env does for the programs
// the host tests start).
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

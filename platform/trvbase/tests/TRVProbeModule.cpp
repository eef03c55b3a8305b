// A module for the loader test: one exported function.
extern "C" __attribute__((visibility("default"))) int TrvProbeAnswer()
{
    return 42;
}

// Fuzzes the module's readers of a whole TrvAudio.cfg (long lines, lines
// without "=", binary): a wave id comes with a name and -1 without one, the
// switches are 0 or 1.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "player/audio/TrvAudioDevice.h"
#include "testing/TestTempFolder.h"

namespace {

std::string FuzzConfigPath()
{
    // The home the module reads its file from, removed as the run ends.
    static const CTestTempFolder s_home("trvaudiocfgfuzz");
    static const std::string path = [] {
        setenv("HOME", s_home.Path().c_str(), 1);
        const std::string dir = s_home.Path() + "/.torva";
        mkdir(dir.c_str(), 0700);
        return dir + "/TrvAudio.cfg";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    FILE* f = std::fopen(FuzzConfigPath().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    for (int bPlayback = 0; bPlayback <= 1; ++bPlayback) {
        int id = 0;
        char* name = nullptr;
        GetConfigDeviceInfo(bPlayback, &id, &name);
        if ((id == -1) != (name == nullptr))
            __builtin_trap();
        delete[] name;
    }
    int agc = -1, ec = -1, ns = -1;
    GetConfigOption(&agc, &ec, &ns);
    if ((agc | ec | ns) & ~1)
        __builtin_trap();
    char* value = nullptr;
    ReadConfig("Playback", &value);
    delete[] value;
    return 0;
}

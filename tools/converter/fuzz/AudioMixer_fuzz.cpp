// Mixes PCM files of arbitrary contents and lengths, placed at arbitrary
// offsets, the way mode m does: the tracks and the output are real files.
//   byte 0: track count (1 to 4); per track: a 16-bit offset in ms (kept
//   small), a 16-bit byte count, then that many bytes of the track.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/converter/AudioMixer.h"
#include "tools/converter/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    rvn_fuzz::QuietStdout();
    const std::string& dir = rvn_fuzz::WorkDir();
    rvn_fuzz::EmptyDir(dir);
    const int tracks = data[0] % 4 + 1;
    size_t at = 1;
    int added = 0;
    {
        RVNAudioMixer mixer((dir + "/mixed").c_str());
        for (int i = 0; i < tracks && at + 4 <= size; ++i) {
            const unsigned offset = (static_cast<unsigned>(data[at]) << 8 | data[at + 1]) % 2000;
            size_t length = static_cast<size_t>(data[at + 2]) << 8 | data[at + 3];
            at += 4;
            if (length > size - at)
                length = size - at;
            const std::string name = dir + "/t" + std::to_string(i) + "_" + std::to_string(offset) + ".pcm";
            std::ofstream(name, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(length));
            at += length;
            if (mixer.addTracker(name.c_str()) == 0)
                ++added;
        }
        if (added > 0 && mixer.start() != 0)
            std::abort();  // every track was read whole: mixing must not fail
    }
    return 0;
}

// Fuzzes mode a's conversion as rvntool runs it (AudioConverter's init and
// start over the recorded-audio converter): a telephone WAV file and a VoIP
// session of any bytes. The first byte picks the sources (bit 0 the WAV,
// bit 1 the VoIP session; neither: the session), the recording's length
// (bits 2-4: 250 ms to 2 s) and the WAV's start (bit 5: 500 ms in); then the
// WAV file and the index file, each behind its little-endian 32-bit
// length, and the data file. A conversion that starts writes one PCM file
// of at most the recording's length.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/converter/audio/AudioConverter.h"
#include "tools/converter/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    rvn_fuzz::QuietStdout();
    rvn_fuzz::QuietStderr();
    // Each converter's codec trace opens the trace library and closes it
    // again: held open here, its coverage counters stay mapped for libFuzzer.
    static void* const s_trace =
        dlopen((std::string(FUZZ_MODULE_DIR) + "libtrvtrace.so").c_str(), RTLD_LAZY | RTLD_NODELETE);
    (void)s_trace;
    const std::string& dir = rvn_fuzz::WorkDir();
    const std::vector<std::string> parts = rvn_fuzz::Parts(data + 1, size - 1, 3);
    const bool wav = data[0] & 1;
    const bool voip = (data[0] & 2) || !wav;
    const int64_t lengthMs = 250 * (1 + ((data[0] >> 2) & 7));

    rvn_audio_rawdata_s config;
    config.recordingStart = 1000000;
    config.recordingEnd = config.recordingStart + lengthMs;
    if (wav) {
        rvn_audio_wav_rawdata source;
        source.offset = (data[0] & 0x20) ? 500 : 0;
        source.path = dir + "/tel.wav";
        rvn_fuzz::WriteFile(source.path, parts[0]);
        config.wavFiles.push_back(source);
    }
    if (voip) {
        rvn_audio_voip_rawdata source;
        source.idxPath = dir + "/voip_1000.idx";
        source.datPath = dir + "/voip_1000.dat";
        rvn_fuzz::WriteFile(source.idxPath, parts[1]);
        rvn_fuzz::WriteFile(source.datPath, parts[2]);
        config.voipFiles.push_back(source);
    }
    const std::string prefix = dir + "/out";
    {
        AudioConverter converter(config, prefix);
        if (converter.init() == 0 && converter.start() == 0) {
            // 16 kHz, 16 bits: 32 bytes a millisecond.
            int outputs = 0;
            for (const auto& e : std::filesystem::directory_iterator(dir)) {
                if (e.path().filename().string().rfind("out_", 0) != 0)
                    continue;
                ++outputs;
                if (e.file_size() > uint64_t(lengthMs) * 32)
                    std::abort();
            }
            if (outputs != 1)
                std::abort();
        }
    }
    rvn_fuzz::EmptyDir(dir);
    return 0;
}

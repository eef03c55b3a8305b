// Fuzzes the reading of "audiocfg.json": whatever the bytes, the reader
// answers with a span a recording can have and sorted source lists, or a
// refusal; never a crash.
#include <cstdint>
#include <cstdlib>

#include "tools/converter/RVNTool.h"
#include "tools/converter/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rvn_fuzz::QuietStdout();
    const std::string path = rvn_fuzz::InputFile(data, size);
    RVNTool tool(RVN_MODE_AUDIO);
    rvn_audio_rawdata_s record;
    if (!tool.parseJson(path.c_str(), record))
        return 0;
    // A configuration taken gives a span a recording can have.
    if (record.recordingEnd <= record.recordingStart ||
        record.recordingEnd - record.recordingStart > RVN_AUDIO_MAX_SPAN_MS)
        std::abort();
    for (size_t i = 1; i < record.wavFiles.size(); ++i)
        if (sort_wav_info(record.wavFiles[i], record.wavFiles[i - 1]))
            std::abort();
    for (size_t i = 1; i < record.voipFiles.size(); ++i)
        if (sort_voip_info(record.voipFiles[i], record.voipFiles[i - 1]))
            std::abort();
    for (const rvn_audio_wav_rawdata& wav : record.wavFiles)
        if (wav.path.empty() || wav.path.size() >= RVN_PATH_MAX)
            std::abort();
    return 0;
}

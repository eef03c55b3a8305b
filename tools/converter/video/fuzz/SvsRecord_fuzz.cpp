// Fuzzes the shared-screen media and application record parsers, and the
// audio converter's reordering and decoding of whatever audio packet the
// input holds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/converter/fuzz/FuzzFiles.h"
#include "tools/converter/video/SVSAudioConverter.h"
#include "tools/converter/video/VideoRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rvn_fuzz::QuietStdout();
    std::vector<BYTE> record(data, data + size);
    BYTE* bytes = record.empty() ? nullptr : record.data();
    const DWORD length = static_cast<DWORD>(record.size());

    CSvsAppRecord app = {};
    if (ParseSvsAppRecord(bytes, length, app) == RVN_RECORD_OK && app.byKind == kSvsAppAction && length < 51)
        std::abort();

    CSvsMediaRecord media = {};
    if (ParseSvsMediaRecord(bytes, length, media) != RVN_RECORD_OK)
        return 0;
    if (kSvsMediaHeader + media.dwRtpLength > length || media.dwRtpLength < 2)
        std::abort();

    SVSAudioConverter audio;
    audio.new_outputs((rvn_fuzz::WorkDir() + "/svs").c_str());
    // Out of order and duplicated, then everything decoded.
    for (DWORD t : {1000u, 980u, 1000u})
        audio.inputData(t, media.pRtp, media.dwRtpLength);
    audio.flush();
    rvn_fuzz::EmptyDir(rvn_fuzz::WorkDir());
    return 0;
}

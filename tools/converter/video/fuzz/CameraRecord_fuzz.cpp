// Fuzzes the camera record parser, and the split-camera session handler over
// the input as one record (splitting needs no video engine).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/converter/RawDataReader.h"
#include "tools/converter/fuzz/FuzzFiles.h"
#include "tools/converter/video/VideoRawHandler.h"
#include "tools/converter/video/VideoRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rvn_fuzz::QuietStdout();
    std::vector<BYTE> record(data, data + size);
    BYTE* bytes = record.empty() ? nullptr : record.data();
    const DWORD length = static_cast<DWORD>(record.size());

    CCameraRecord parsed = {};
    const int result = ParseCameraRecord(bytes, length, parsed);
    if (result == RVN_RECORD_OK || result == RVN_RECORD_LONG_LENGTH) {
        if (parsed.dwHeader + parsed.dwRtpLength > length || parsed.pRtp != bytes + parsed.dwHeader)
            std::abort();
    }

    const std::string prefix = rvn_fuzz::WorkDir() + "/camera";
    tagEncrypt_key_info key = {};
    SVCSessionHandler session(&key, prefix.c_str());
    RawDataReader reader("");
    if (session.init(2, &reader) != 0)
        std::abort();
    // The same record twice, so that the second meets a previous packet.
    for (int i = 0; i < 2; ++i) {
        const DWORD used = session.consume(0x40, 1000, bytes, length);
        if (used != kSessionSplitHere && used > length)
            std::abort();
    }
    session.finish();
    return 0;
}

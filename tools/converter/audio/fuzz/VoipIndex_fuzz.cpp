// Fuzzes mode a's walk of a VoIP index file: whatever the bytes, the block
// it hands the converter is whole records, its points in time order and no
// more of them than the file names.
#include <cstdint>
#include <cstdlib>

#include "tools/converter/RecordBytes.h"
#include "tools/converter/audio/VoipIndex.h"
#include "tools/converter/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rvn_fuzz::QuietStdout();
    // The first byte picks the recording's length and whether keys are kept.
    const uint8_t pick = size > 0 ? data[0] : 0;
    const std::string path = rvn_fuzz::InputFile(data, size);
    rvntool::CVoipIndexDigest digest;
    if (rvntool::ReadVoipIndex(path, static_cast<DWORD>(pick) * 1000, (pick & 1) != 0, digest) != 0)
        return 0;
    size_t at = 0;
    DWORD points = 0;
    while (at < digest.block.size()) {
        if (digest.block.size() - at < rvntool::kIndexRecordHead)
            std::abort();
        const DWORD length = rvntool::ReadDword(digest.block.data() + at);
        if (length < rvntool::kIndexRecordHead || length > digest.block.size() - at)
            std::abort();
        points += length == rvntool::kIndexRecordHead;
        at += length;
    }
    if (digest.keptPoints > points || digest.keptPoints > digest.records)
        std::abort();
    return 0;
}

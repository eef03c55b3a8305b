// Fuzzes a telephone WAV file of any bytes through the reader mode a opens
// it with: the header walk to the "data" chunk, the duration, the header
// handed to the converter and reads of byte ranges taken from the input's
// first byte. The header given is the file's own bytes up to its audio, a
// G.711 file's duration is its audio (as far as the file holds it) over its
// bytes per millisecond, and no read hands over more than it asked.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/converter/audio/AudioConverter.h"
#include "tools/converter/audio/fuzz/NullAudioConvert.h"
#include "tools/converter/fuzz/FuzzFiles.h"

namespace {

class WavConverter : public CNullAudioConvert
{
public:
    void OnInitIndexWAV(char* data, int length, DWORD) override { header.assign(data, data + length); }

    std::vector<char> header;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    rvn_fuzz::QuietStdout();
    const uint8_t* file = data + 1;
    const size_t fileSize = size - 1;
    WavConverter converter;
    SimpleWavReader reader(&converter, rvn_fuzz::InputFile(file, fileSize), 1);
    if (reader.init() != 0)
        std::abort();
    DWORD duration = 0;
    SimpleWavReader::CWavLayout layout;
    const bool parsed = SimpleWavReader::ParseHeader(file, std::min(fileSize, kWavHeaderMax), layout);
    const bool g711 = parsed && (layout.formatTag == 6 || layout.formatTag == 7);
    if (reader.readHeader(duration) != g711)
        std::abort();
    if (!g711)
        return 0;
    if (layout.headerLen < 20 || layout.headerLen > fileSize || converter.header.size() != layout.headerLen ||
        std::memcmp(converter.header.data(), file, layout.headerLen) != 0)
        std::abort();
    const uint64_t audio = std::min<uint64_t>(layout.dataSize, fileSize - layout.headerLen);
    if (duration != (layout.bytesPerMs ? audio / layout.bytesPerMs : 0) || duration != reader.getDurationMs())
        std::abort();
    // A range from the header on, of the input's choosing.
    const DWORD length = 1 + (data[0] & 0x3F) * 64u;
    const DWORD offset = static_cast<DWORD>(layout.headerLen + ((data[0] >> 6) * 160u));
    reader.read(1000, offset, length);
    if (converter.delivered > length || (offset < fileSize && converter.delivered == 0))
        std::abort();
    return 0;
}

// Fuzzes the data reader's record stream, in the normal and the split mode,
// with and without the index's record starts, with a handler that asks for
// splits and checks what it is given.
//
// Input: a flag byte (bit 0 split mode, bit 1 record starts follow: a count
// byte and that many 8-byte starts, offset and time little-endian), then the
// data file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/converter/RawDataReader.h"
#include "tools/converter/RecordBytes.h"
#include "tools/converter/fuzz/FuzzFiles.h"

namespace {

class CheckingHandler : public ISessionHandler
{
public:
    CheckingHandler(RawDataReader& reader, bool split) : m_reader(reader), m_bSplit(split) {}

    DWORD consume(WORD, DWORD timestamp, BYTE* data, DWORD length) override
    {
        const int64_t pos = m_reader.getCurrPos();
        if (!data || length == 0 || pos < m_lastPos + 10 + static_cast<int64_t>(length) ||
            pos > m_reader.getDataSize())
            std::abort();
        m_lastPos = pos;
        // Touch every byte so that the sanitizers see a short buffer.
        volatile BYTE sum = 0;
        for (DWORD i = 0; i < length; ++i)
            sum = static_cast<BYTE>(sum + data[i]);
        return m_bSplit && (timestamp & 3) == 0 ? kSessionSplitHere : length;
    }

private:
    RawDataReader& m_reader;
    bool m_bSplit;
    int64_t m_lastPos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    rvn_fuzz::QuietStdout();
    const bool split = (data[0] & 1) != 0;
    size_t at = 1;
    std::vector<rvntool::CRecordPoint> points;
    if ((data[0] & 2) != 0 && at < size) {
        const size_t count = data[at++];
        for (size_t i = 0; i < count && at + 8 <= size; ++i, at += 8)
            points.push_back({rvntool::ReadDword(data + at), rvntool::ReadDword(data + at + 4)});
    }
    const std::string path = rvn_fuzz::InputFile(data + at, size - at);
    RawDataReader reader(path.c_str());
    if (reader.init() != 0)
        return 0;
    reader.setRecordPoints(points);
    if (split) {
        rvn_fuzz::EmptyDir(rvn_fuzz::WorkDir());
        reader.setMode(RVN_READER_SPLIT, (rvn_fuzz::WorkDir() + "/split").c_str());
    }
    // Two passes, as mode v makes.
    for (int pass = 0; pass < 2; ++pass) {
        CheckingHandler handler(reader, split);
        if (reader.readAll(&handler) != 1)
            std::abort();
    }
    return 0;
}

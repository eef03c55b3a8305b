// Fuzzes the index file's record starts as the data reader takes them,
// streamed from the file a head at a time (CIndexPointFile): the first byte
// picks the session type, the rest is the index file. The stream gives the
// same points as the walk over the whole file in memory, in the same order,
// and the same again after a rewind.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tools/converter/RawIndexReader.h"
#include "tools/converter/fuzz/FuzzFiles.h"

namespace {

std::vector<rvntool::CRecordPoint> Drain(rvntool::IRecordPointSource& source, size_t most)
{
    std::vector<rvntool::CRecordPoint> points;
    rvntool::CRecordPoint point;
    while (points.size() <= most && source.Next(point))
        points.push_back(point);
    // Once ended it stays ended.
    if (source.Next(point))
        std::abort();
    return points;
}

bool Same(const std::vector<rvntool::CRecordPoint>& a, const std::vector<rvntool::CRecordPoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].offset != b[i].offset || a[i].timestamp != b[i].timestamp)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    rvn_fuzz::QuietStdout();
    const BYTE sessionType = static_cast<BYTE>(RVN_SESSION_CAMERA + (data[0] & 3));
    const std::string path = rvn_fuzz::InputFile(data + 1, size - 1);
    RawIndexReader reader(path.c_str(), sessionType);
    if (reader.init() != 0)
        return 0;
    const std::vector<rvntool::CRecordPoint> whole = reader.getRecordPoints();
    std::unique_ptr<rvntool::IRecordPointSource> stream = reader.streamRecordPoints();
    if (!stream)
        std::abort();
    // At most one point per record head of 19 bytes.
    const size_t most = size / 19 + 1;
    if (!Same(Drain(*stream, most), whole))
        std::abort();
    stream->Rewind();
    if (!Same(Drain(*stream, most), whole))
        std::abort();
    return 0;
}

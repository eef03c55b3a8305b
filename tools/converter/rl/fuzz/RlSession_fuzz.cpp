// Fuzzes the room-video session handler without a video engine: the input is
// a run of records, each a big-endian u16 length and that many bytes, fed in
// order, so that segments meet with any segmentation flags, senders and
// lengths; and the NAL unpacker over the whole input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/converter/fuzz/FuzzFiles.h"
#include "tools/converter/rl/RlRawHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rvn_fuzz::QuietStdout();
    std::vector<BYTE> out(RlUnpackedRoom(static_cast<DWORD>(size)));
    const CRlNalWalk walk = RlUnpackNals(data, static_cast<DWORD>(size), out.data());
    if (walk.total > out.size() || (walk.bad && walk.badOffset > size))
        std::abort();

    const std::string prefix = rvn_fuzz::WorkDir() + "/rl";
    RlSessionHandler session(prefix.c_str(), 48, 64);
    DWORD time = 1000;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>((data[at] << 8) | data[at + 1], size - at - 2);
        at += 2;
        std::vector<BYTE> record(data + at, data + at + length);
        session.consume(0, time, record.empty() ? nullptr : record.data(), static_cast<DWORD>(length));
        at += length;
        time += 40;
    }
    return 0;
}

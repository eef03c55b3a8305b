// Participant records from arbitrary bytes: a record is taken only when it
// is of the one size and version, whole, and it then writes back as it came.
#include "docshare/viewer/DvUser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    CPDMemArchive in(bytes.data(), DWORD(bytes.size()), 0);
    CDvUser user;
    if (!user.SerializeFromArchive(in)) {
        if (!(CDvUser() == user))
            abort();
        return 0;
    }
    if (size < DV_USER_RECORD_SIZE || in.Tell() != int32_t(DV_USER_RECORD_SIZE))
        abort();
    CPDMemArchive out;
    user.SerializeToArchive(out);
    if (out.GetArchiveSize() != DV_USER_RECORD_SIZE || std::memcmp(out.GetBuffer(), data, DV_USER_RECORD_SIZE) != 0)
        abort();
    return 0;
}

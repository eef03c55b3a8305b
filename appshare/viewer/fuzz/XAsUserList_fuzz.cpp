// A meeting's user list as the conference manager hands it over: what is
// read lies inside the bytes.
#include "appshare/viewer/XmAsApi.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace appshare;
    if (size > 1 << 20)
        return 0;
    size_t used = 4;
    for (const XAsUserListEntry& user : XAsReadUserList(data, size))
        used += 16 + user.name.size();
    if (used > size + 4 || (size < 4 && used != 4))
        std::abort();
    return 0;
}

// The host's application and program lists as the viewer receives them,
// read, written back and read again.
#include "appshare/common/XvLists.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace appshare;
    if (size < 1 || size > 1 << 20)
        return 0;
    CXTsApplicationList apps;
    CXhRStream a(data, int32_t(size));
    const int n = apps.SerializeFrom(a);
    CXhWStream w(256);
    apps.SerializeTo(w);
    CXTsApplicationList again;
    CXhRStream b(w.GetBuffer(), w.GetBufferSize());
    if (again.SerializeFrom(b) != n)
        std::abort();
    CXTsProgramList progs;
    CXhRStream c(data, int32_t(size));
    progs.SerializeFrom(c);
    return 0;
}

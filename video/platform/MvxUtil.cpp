// Byte order, string length and the engine library's own directory.
#include "video/platform/MvxUtil.h"

#include <dlfcn.h>

#include <cstring>

namespace {
// Its first byte tells the host byte order; its address also identifies the
// engine library for dladdr.
const uint32_t kByteOrderProbe = 1;
}  // namespace

void mvx_engine_swap(void* p, int32_t n)
{
    if (*reinterpret_cast<const unsigned char*>(&kByteOrderProbe) == 0 || !p)
        return;
    unsigned char* bytes = static_cast<unsigned char*>(p);
    for (int32_t i = 0; i < n / 2; ++i) {
        unsigned char t = bytes[i];
        bytes[i] = bytes[n - 1 - i];
        bytes[n - 1 - i] = t;
    }
}

int MvxStrLength(const char* lpsz)
{
    return lpsz ? static_cast<int>(strlen(lpsz)) : 0;
}

int GetModulePathName(std::string& path)
{
    Dl_info info;
    memset(&info, 0, sizeof(info));
    if (dladdr(&kByteOrderProbe, &info) != 0 && info.dli_fname)
        path = info.dli_fname;
    else
        path.clear();

    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        path = ".";
    else
        path.erase(slash);
    path += "/";
    return 0;
}

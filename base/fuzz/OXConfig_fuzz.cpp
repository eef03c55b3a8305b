// The INI reader over arbitrary files: the first line names the section, the
// second the key, the rest is the file.
#include "base/OXConfig.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t first = input.find('\n');
    size_t second = first == std::string::npos ? std::string::npos : input.find('\n', first + 1);
    if (second == std::string::npos)
        return 0;
    const std::string section = input.substr(0, first);
    const std::string key = input.substr(first + 1, second - first - 1);
    std::string body = input.substr(second + 1);
    // An empty body is skipped because fmemopen may refuse a size of zero.
    if (body.empty())
        return 0;

    // The sizes cover room for the terminator alone, a short buffer and the full one. The stream
    // is opened anew for each, as reading uses it up.
    for (uint32_t dwSize : {1u, 8u, 300u}) {
        char buf[300];
        std::memset(buf, 'Z', sizeof(buf));
        FILE* file = fmemopen(body.data(), body.size(), "r");
        if (!file)
            return 0;
        int bFound = ReadIni(file, section.c_str(), key.c_str(), buf, dwSize);
        fclose(file);
        // The 'Z' fill holds no zero byte, so a value stored without its terminator measures too
        // long.
        if (bFound && std::strlen(buf) >= dwSize)
            abort();
    }
    return 0;
}

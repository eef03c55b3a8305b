// Fuzzes the device file's line reader: a line splits into a name and a
// value that are pieces of it around its first "=", trimmed as the format
// says.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/device/TRVDeviceEnumerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::string name;
    std::string value;
    if (CTRVDeviceEnumerator::ParseConfigLine(line.c_str(), name, value)) {
        const std::string text = line.substr(0, line.find('\0'));
        if (name.size() + value.size() + 1 > text.size())
            __builtin_trap();
        if (!name.empty() && text.find(name) != text.find_first_not_of(" \t"))
            __builtin_trap();
        if (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            __builtin_trap();
        if (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            __builtin_trap();
        if (name.find('=') != std::string::npos || text.find(value) == std::string::npos)
            __builtin_trap();
    }
    return 0;
}

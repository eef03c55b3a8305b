// Parameter files as the reader takes them; the first line of the input
// names the parameter sought.
#include "launcher/OxConfText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string strInput(reinterpret_cast<const char*>(data), size);
    const size_t nEnd = strInput.find('\n');
    const std::string strName = strInput.substr(0, nEnd == std::string::npos ? 0 : nEnd).substr(0, 64);
    FILE* pFile = tmpfile();
    if (!pFile)
        return 0;
    std::fwrite(data, 1, size, pFile);
    std::rewind(pFile);
    char achValue[kOxLineSize] = "";
    if (OxGetParameterStream(pFile, strName.c_str(), achValue) && std::strlen(achValue) >= kOxLineSize)
        __builtin_trap();
    std::fclose(pFile);
    return 0;
}

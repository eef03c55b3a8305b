// Container parameters through the name and value checks: whatever is
// written must read back as one line with the same value.
#include "launcher/OxConfText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Name and value are split at the first NUL.
    const std::string strInput(reinterpret_cast<const char*>(data), size);
    const size_t nSplit = strInput.find('\0');
    const std::string strName = strInput.substr(0, nSplit);
    const std::string strValue = nSplit == std::string::npos ? "" : strInput.substr(nSplit + 1).c_str();
    std::string strLine;
    if (!OxAppendParamLine(strLine, strName.c_str(), strValue.c_str()))
        return 0;
    if (strLine.size() > kOxLineSize - 1 || strLine.find('\n') != strLine.size() - 1)
        __builtin_trap();
    FILE* pFile = tmpfile();
    if (!pFile)
        return 0;
    std::fwrite(strLine.data(), 1, strLine.size(), pFile);
    std::rewind(pFile);
    char achValue[kOxLineSize] = "";
    // A value's own blanks at its ends are trimmed away by the reader.
    std::string strExpected = strValue;
    strExpected.erase(0, strExpected.find_first_not_of(" \t") == std::string::npos
                             ? strExpected.size()
                             : strExpected.find_first_not_of(" \t"));
    strExpected.erase(strExpected.find_last_not_of(" \t") + 1);
    if (!OxGetParameterStream(pFile, strName.c_str(), achValue) || strExpected != achValue)
        __builtin_trap();
    std::fclose(pFile);
    return 0;
}

// The office loader's item reader and writer on any file: a value found
// holds no line break, and a value written reads back whole.
#include "docshare/viewer/ClientCfgFile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/TestTempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CTestTempFolder s_folder("cfgitem-fuzz-");
    const std::string input = s_folder.NewFile(data, size);
    const char* const name = input.c_str();
    CClientCfgFile file(name);
    static const char* const kKeys[] = {"StarOfficeApplication", "StarOfficeJavaClasses", "JVMLocation"};
    for (const char* key : kKeys) {
        char* value = nullptr;
        int rc = file.ReadItem("StarOffice", key, &value);
        if ((rc == 0) != (value != nullptr))
            abort();
        if (value != nullptr && std::strpbrk(value, "\n") != nullptr)
            abort();
        delete[] value;
    }
    if (file.WriteItem("StarOffice", "JVMLocation", "/usr/bin/java") == 0) {
        char* value = nullptr;
        if (file.ReadItem("StarOffice", "JVMLocation", &value) != 0 || std::strcmp(value, "/usr/bin/java") != 0)
            abort();
        delete[] value;
    }
    unlink(name);
    return 0;
}

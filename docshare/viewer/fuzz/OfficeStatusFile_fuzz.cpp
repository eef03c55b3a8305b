// The exporter's status file and the helpers' result files of any bytes:
// every image path given lies directly inside the import folder, and a
// page is only named below the page count.
#include "docshare/viewer/OfficeChecks.h"
#include "docshare/viewer/OfficeStatusFile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/TestTempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CTestTempFolder s_folder("dvstatus-fuzz-");
    static const std::string folder = s_folder.Path() + "/";
    CParseDestConfFile status("/any/deck.odp", folder.c_str());
    FILE* f = std::fopen(status.GetConfigFilename().c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size)
        abort();
    std::fclose(f);
    int state = status.IsNormal();
    if (size <= 9 && state != -1)
        abort();
    int count = status.GetFilePageCount();
    if (count < -1)
        abort();
    for (int n = 0; n < count && n < 64; ++n) {
        const char* path = status.GetCurrentFilename(n);
        if (path != nullptr && !status.IsInFolder(path))
            abort();
    }
    if (status.GetCurrentFilename(count < 0 ? 0 : count) != nullptr)
        abort();
    OfficeReadResultFile(status.GetConfigFilename(), false);
    status.DeleteConfFile();
    return 0;
}

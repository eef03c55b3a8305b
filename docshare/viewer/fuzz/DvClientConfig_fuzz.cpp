// The client configuration reader and writer on any file: lookups give a
// terminated text that fits the buffer, and a value written reads back
// while every other section's entries stay as they read before.
#include "docshare/viewer/DvClientConfig.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/TestTempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CTestTempFolder s_folder("dvcfg-fuzz-");
    const std::string path = s_folder.NewFile(data, size);
    static const char* const kSections[] = {"Conf", "StarOffice", "S"};
    static const char* const kKeys[] = {"DefaultSharingMode", "Key", "JVMLocation"};
    std::string before[3][3];
    for (int s = 0; s < 3; ++s) {
        for (int k = 0; k < 3; ++k) {
            char buf[32];
            std::memset(buf, 'z', sizeof buf);
            int n = PDGetPrivateProfileString(kSections[s], kKeys[k], "-", buf, sizeof buf, path.c_str());
            if (n < 0 || n >= int(sizeof buf) || size_t(n) != std::strlen(buf))
                abort();
            before[s][k] = buf;
            PDGetPrivateProfileInt(kSections[s], kKeys[k], 0, path.c_str());
        }
    }
    if (PDSetPrivateProfileString("S", "Key", "", "written", 0, path.c_str()) == 1) {
        char buf[32];
        PDGetPrivateProfileString("S", "Key", "", buf, sizeof buf, path.c_str());
        if (std::strcmp(buf, "written") != 0)
            abort();
        for (int s = 0; s < 2; ++s) {
            for (int k = 0; k < 3; ++k) {
                PDGetPrivateProfileString(kSections[s], kKeys[k], "-", buf, sizeof buf, path.c_str());
                // A section named "S" under another spelling is the same one.
                if (before[s][k] != buf && before[s][k].size() < sizeof buf - 1)
                    abort();
            }
        }
    }
    unlink(path.c_str());
    return 0;
}

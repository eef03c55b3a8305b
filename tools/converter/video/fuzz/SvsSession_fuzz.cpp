// Fuzzes mode s as rvntool runs it (SVSRawHandler's init and start over the
// real video engine): a shared-screen index and data file of any bytes,
// converted at 64 x 48. The input is the index file behind its
// little-endian 32-bit length, then the data file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/converter/fuzz/FuzzFiles.h"
#include "video/codec/MvxModule.h"
#include "tools/converter/video/SVSRawHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rvn_fuzz::QuietStdout();
    rvn_fuzz::QuietStderr();
    MvxSetModuleDir(FUZZ_MODULE_DIR);
    const std::string& dir = rvn_fuzz::WorkDir();
    const std::vector<std::string> parts = rvn_fuzz::Parts(data, size, 2);
    const std::string idx = dir + "/svs.idx";
    const std::string dat = dir + "/svs.dat";
    rvn_fuzz::WriteFile(idx, parts[0]);
    rvn_fuzz::WriteFile(dat, parts[1]);
    {
        SVSRawHandler handler(idx.c_str(), dat.c_str(), (dir + "/out").c_str(), 48, 64);
        if (handler.init() == 0)
            handler.start();
    }
    rvn_fuzz::EmptyDir(dir);
    return 0;
}

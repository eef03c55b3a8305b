// The peak resident size of the test process, for tests that hold a peer's
// flood to a bound.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// VmHWM of /proc/self/status, in KiB (0 when it cannot be read).
inline long CmTestPeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

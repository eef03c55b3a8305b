// The base runtime's private fallback folder (/tmp/torva-<uid>), which a
// test makes when it reaches it (no HOME, no TORVA_MS_HOME): removed again
// when the test made it and left it empty, so that a test run leaves /tmp
// as it found it. A folder that was there, or that now holds files, stays.
#pragma once

#include <unistd.h>

#include "base/OXConfig.h"

class COXFallbackHomeGuard
{
public:
    COXFallbackHomeGuard() { m_bWasThere = OXGetFallbackHome(m_achPath, sizeof(m_achPath), 0) != 0; }
    ~COXFallbackHomeGuard()
    {
        if (!m_bWasThere && OXGetFallbackHome(m_achPath, sizeof(m_achPath), 0))
            rmdir(m_achPath);
    }
    COXFallbackHomeGuard(const COXFallbackHomeGuard&) = delete;
    COXFallbackHomeGuard& operator=(const COXFallbackHomeGuard&) = delete;

private:
    bool m_bWasThere = false;
    char m_achPath[kOXConfigPathSize] = "";
};

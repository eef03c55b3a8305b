// A private toolkit home for one test: TORVA_VDQ_HOME points at a temporary
// directory while the object lives, and its torva.cfg can be written.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "session/transport/tests/CmTestPeer.h"

class CmTestSettingsHome
{
public:
    CmTestSettingsHome()
    {
        const char* home = std::getenv("TORVA_VDQ_HOME");
        m_bHadHome = home != nullptr;
        m_strOldHome = home ? home : "";
        setenv("TORVA_VDQ_HOME", m_Dir.Path().c_str(), 1);
    }
    ~CmTestSettingsHome()
    {
        if (m_bHadHome)
            setenv("TORVA_VDQ_HOME", m_strOldHome.c_str(), 1);
        else
            unsetenv("TORVA_VDQ_HOME");
    }
    CmTestSettingsHome(const CmTestSettingsHome&) = delete;
    CmTestSettingsHome& operator=(const CmTestSettingsHome&) = delete;

    void WriteSettings(const std::string& aText)
    {
        std::filesystem::create_directories(m_Dir.Path() + "/conf");
        m_Dir.Write("conf/torva.cfg", aText);
    }

private:
    CmTestTempDir m_Dir;
    bool m_bHadHome = false;
    std::string m_strOldHome;
};

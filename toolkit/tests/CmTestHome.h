// A private home directory for the trace and configuration tests, so that they
// never read or create the user's own, and the writer of its torva.cfg.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class CmTestHome : public ::testing::Environment
{
public:
    // A program whose sources each register one (a header's inline
    // registration beside a file's own) has one home: the first set-up makes
    // it, the last tear-down removes it. Each making its own left all but
    // the last behind in the temporary folder.
    void SetUp() override
    {
        if (Users()++ > 0)
            return;
        std::string tmpl = (std::filesystem::temp_directory_path() / "cmtesthome.XXXXXX").string();
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        Dir() = tmpl;
        ASSERT_EQ(setenv("TORVA_VDQ_HOME", tmpl.c_str(), 1), 0);
    }

    void TearDown() override
    {
        if (Users() == 0 || --Users() > 0)
            return;
        std::error_code ec;
        std::filesystem::remove_all(Dir(), ec);
    }

    static std::string& Dir()
    {
        static std::string s_dir;
        return s_dir;
    }

    static int& Users()
    {
        static int s_users = 0;
        return s_users;
    }

    static std::string ConfigPath() { return Dir() + "/conf/torva.cfg"; }

    static void WriteConfig(const std::string& text)
    {
        std::filesystem::create_directories(Dir() + "/conf");
        std::ofstream(ConfigPath(), std::ios::binary | std::ios::trunc) << text;
    }

    static void RemoveConfig()
    {
        std::error_code ec;
        std::filesystem::remove(ConfigPath(), ec);
    }
};

// Office tests run with a home folder of their own: HOME points into a
// fresh temporary folder for the test's length and is put back after it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class OfficeTestHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/dvoffice-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_dir = std::string(tmpl) + "/";
        const char* home = std::getenv("HOME");
        m_hadHome = home != nullptr;
        m_oldHome = m_hadHome ? home : "";
        setenv("HOME", tmpl, 1);
    }
    void TearDown() override
    {
        if (m_hadHome)
            setenv("HOME", m_oldHome.c_str(), 1);
        else
            unsetenv("HOME");
        std::string cmd = "chmod -R u+rwx '" + m_dir + "'; rm -rf '" + m_dir + "'";
        ASSERT_EQ(0, std::system(cmd.c_str()));
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    // PSNR of two pictures by ffmpeg (1000 for identical ones).
    double Psnr(const std::string& a, const std::string& b)
    {
        std::string log = m_dir + "psnr.txt";
        std::string cmd = "ffmpeg -nostdin -loglevel info -i '" + a + "' -i '" + b +
                          "' -lavfi psnr -f null - 2>&1 | sed -n 's/.*average:\\([0-9.inf]*\\).*/\\1/p' > '" + log + "'";
        EXPECT_EQ(0, std::system(cmd.c_str()));
        std::string v = Read(log);
        return v.rfind("inf", 0) == 0 ? 1000.0 : std::atof(v.c_str());
    }

    // The test's home folder, with a trailing "/".
    std::string m_dir;

private:
    std::string m_oldHome;
    bool m_hadHome = false;
};

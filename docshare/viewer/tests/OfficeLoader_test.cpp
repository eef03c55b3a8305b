// The office loader's settings (customer file checked, user file as the
// fallback) and the local port search.
#include <gtest/gtest.h>

#include "docshare/viewer/OfficeLoader.h"
#include "docshare/common/net/P2PSocketConnection.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class LoaderHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/dvloader-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_home = std::string(tmpl) + "/";
        const char* home = std::getenv("HOME");
        m_hadHome = home != nullptr;
        m_oldHome = m_hadHome ? home : "";
        setenv("HOME", tmpl, 1);
        Sh("mkdir -p '" + m_home + ".torva'");
    }
    void TearDown() override
    {
        if (m_hadHome)
            setenv("HOME", m_oldHome.c_str(), 1);
        else
            unsetenv("HOME");
        Sh("rm -rf '" + m_home + "'");
    }
    static void Sh(const std::string& cmd) { ASSERT_EQ(0, std::system(cmd.c_str())); }
    void Put(const std::string& rel, const std::string& text, mode_t mode = 0644)
    {
        std::string path = m_home + rel;
        Sh("mkdir -p \"$(dirname '" + path + "')\"");
        std::ofstream(path, std::ios::binary) << text;
        chmod(path.c_str(), mode);
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // A usable office tree and Java runtime under the home.
    void UsableTree()
    {
        Put("office/program/soffice", "#!/bin/sh\n", 0755);
        Put("jre/java", "#!/bin/sh\n", 0755);
        for (const char* f : {"office/ure-link/share/java/jurt.jar", "office/program/classes/unoil.jar",
                              "office/ure-link/share/java/ridl.jar", "office/ure-link/share/java/juh.jar"})
            Put(f, "");
    }
    std::string Cfg(const std::string& office, const std::string& classes, const std::string& jvm,
                    const char* eol = "\n")
    {
        return std::string("[StarOffice]") + eol + "StarOfficeApplication=" + office + eol +
               "StarOfficeJavaClasses=" + classes + eol + "JVMLocation=" + jvm + eol;
    }
    std::string m_home, m_oldHome;
    bool m_hadHome = false;
};

using OfficeLoaderConfig = LoaderHome;

TEST_F(OfficeLoaderConfig, CustomerFileFirstUserFileAsFallback)
{
    UsableTree();
    const std::string office = m_home + "office/program", classes = m_home + "office", jvm = m_home + "jre";
    const std::string user = Cfg("/user/office", "/user/classes", "/user/jvm");
    struct Case {
        const char* name;
        std::string customer; // empty: no file
        std::string user;
        std::string wantOffice, wantClasses, wantJvm;
    } const kCases[] = {
        {"customer file passes the checks", Cfg(office, classes, jvm), user, office, classes, jvm},
        // Values keep their carriage returns, so no such path is found.
        {"customer CRLF file", Cfg(office, classes, jvm, "\r\n"), user, "/user/office", "/user/classes",
         "/user/jvm"},
        {"customer office missing", Cfg(m_home + "nothing", classes, jvm), user, "/user/office", "/user/classes",
         "/user/jvm"},
        {"customer Java missing", Cfg(office, classes, m_home + "nothing"), user, "/user/office", "/user/classes",
         "/user/jvm"},
        {"customer entries in another section",
         "[Other]\nStarOfficeApplication=" + office + "\nStarOfficeJavaClasses=" + classes + "\nJVMLocation=" + jvm +
             "\n",
         user, "/user/office", "/user/classes", "/user/jvm"},
        {"no customer file", "", user, "/user/office", "/user/classes", "/user/jvm"},
        {"neither", "", "", "", "", ""},
        {"user file with one entry", "", "[StarOffice]\nJVMLocation=/j\n", "", "", "/j"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        unlink((m_home + ".torva/torvaimport.cfg").c_str());
        unlink((m_home + ".torva/client.cfg").c_str());
        if (!c.customer.empty())
            Put(".torva/torvaimport.cfg", c.customer);
        if (!c.user.empty())
            Put(".torva/client.cfg", c.user);
        COfficeLoaderConfig config;
        EXPECT_EQ(m_home + ".torva/", config.GetDownloadDir());
        config.ReadClientConfig();
        EXPECT_EQ(c.wantOffice, config.GetStarOfficeLocation());
        EXPECT_EQ(c.wantClasses, config.GetClassesLocation());
        EXPECT_EQ(c.wantJvm, config.GetJVMLocation());
    }
}

TEST_F(OfficeLoaderConfig, WriteBackIntoTheUserFile)
{
    Sh("rm -rf '" + m_home + ".torva'");
    COfficeLoaderConfig config;
    config.WriteClientCfg("/usr/lib/libreoffice/program", "/usr/lib/libreoffice", "/usr/bin");
    const std::string path = m_home + ".torva/client.cfg";
    EXPECT_EQ("[StarOffice]\nJVMLocation=/usr/bin\nStarOfficeJavaClasses=/usr/lib/libreoffice\n"
              "StarOfficeApplication=/usr/lib/libreoffice/program\n",
              Read(path));
    struct stat st{};
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777u);
    config.WriteClientCfg(nullptr, nullptr, "/opt/jre/bin");
    config.ReadClientConfig();
    EXPECT_STREQ("/opt/jre/bin", config.GetJVMLocation());
    EXPECT_STREQ("/usr/lib/libreoffice/program", config.GetStarOfficeLocation());
}

// Locations accepted from the customer file are written back into the
// user's file; an incomplete set starts nothing and writes nothing.
TEST_F(OfficeLoaderConfig, CheckClientConfigWritesBack)
{
    UsableTree();
    const std::string office = m_home + "office/program", classes = m_home + "office", jvm = m_home + "jre";
    Put(".torva/torvaimport.cfg", Cfg(office, classes, jvm));
    COfficeLoaderConfig config;
    config.ReadClientConfig();
    ASSERT_TRUE(config.CheckClientConfig());
    COfficeLoaderConfig again;
    unlink((m_home + ".torva/torvaimport.cfg").c_str());
    again.ReadClientConfig();
    EXPECT_EQ(office, again.GetStarOfficeLocation());
    EXPECT_EQ(jvm, again.GetJVMLocation());

    unlink((m_home + ".torva/client.cfg").c_str());
    Put(".torva/client.cfg", "[StarOffice]\nStarOfficeApplication=/o\nStarOfficeJavaClasses=/c\n");
    COfficeLoaderConfig partial;
    partial.ReadClientConfig();
    EXPECT_FALSE(partial.CheckClientConfig());
    EXPECT_EQ("[StarOffice]\nStarOfficeApplication=/o\nStarOfficeJavaClasses=/c\n", Read(m_home + ".torva/client.cfg"));
}

TEST(OfficeLoaderPort, FirstFreePortFrom7000)
{
    // Hold 7000 when it is free: the search then gives a later port.
    CP2PSocketConnection hold;
    bool held = hold.Listen(P2PNetAddr(INADDR_LOOPBACK), P2PNetPort(7000)) == P2P_OK;
    int port = GetSocketPortID();
    EXPECT_GT(port, 7000);
    EXPECT_LT(port, 8000);
    CP2PSocketConnection probe;
    EXPECT_EQ(P2P_OK, probe.Listen(P2PNetAddr(INADDR_LOOPBACK), P2PNetPort(uint16_t(port))));
    probe.Disconnect();
    if (held) {
        hold.Disconnect();
        // 7000 again, unless another program (another checkout's run of
        // this test) has taken it since.
        const int again = GetSocketPortID();
        CP2PSocketConnection check;
        EXPECT_TRUE(again == 7000 || check.Listen(P2PNetAddr(INADDR_LOOPBACK), P2PNetPort(7000)) != P2P_OK) << again;
        check.Disconnect();
    }
}

// In a network namespace of its own (loopback up, no other program there):
// 7000 first; with every port from 7000 to 7999 held, 8000.
TEST(OfficeLoaderPort, NoFreePortGives8000)
{
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            _exit(10);
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ifreq ifr = {};
        std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
        if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &ifr) != 0)
            _exit(11);
        ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP);
        if (ioctl(fd, SIOCSIFFLAGS, &ifr) != 0)
            _exit(11);
        close(fd);
        if (GetSocketPortID() != 7000)
            _exit(12);
        std::vector<std::unique_ptr<CP2PSocketConnection>> held;
        for (int port = 7000; port < 8000; ++port) {
            held.emplace_back(new CP2PSocketConnection);
            if (held.back()->Listen(P2PNetAddr(INADDR_LOOPBACK), P2PNetPort(uint16_t(port))) != P2P_OK)
                _exit(13);
        }
        _exit(GetSocketPortID() == 8000 ? 0 : 14);
    }
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "10 no namespace, 11 no loopback, 12 not 7000 first, 13 a port not held, "
                                         "14 not 8000 with all held";
}

TEST(OfficeLoaderPort, ExportQuality)
{
    struct Case {
        int setting, quality;
    } const kCases[] = {{1, 50}, {2, 100}, {3, 3}, {4, 125}, {0, 0}};
    for (const Case& c : kCases)
        EXPECT_EQ(c.quality, OfficeExportQuality(c.setting)) << c.setting;
}

} // namespace

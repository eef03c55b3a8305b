// The tool's own utilities: instance number, start command, ticks, address
// splitting, percent-escaped Base64 (checked against Python's base64) and
// word splitting.
#include "tools/converter/rl/T120ToolUtil.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "toolkit/CmConfig.h"
#include "tools/converter/rl/tests/RlTestHome.h"

namespace {

TEST(T120ToolUtil, InstanceAndStartCommand)
{
    // This program's name has no "-<n>" ending.
    EXPECT_EQ(0, rvntool::get_instance_num());
    EXPECT_EQ(rltest::Home() + "/bin/" + get_process_name(), rvntool::get_process_start_cmd());
}

TEST(T120ToolUtil, HomeConfigurationAndParameters)
{
    EXPECT_EQ(rltest::Home(), rvntool::get_torva_home_dir());
    char name[512];
    rvntool::get_config_file_name(name);
    EXPECT_EQ(rltest::Home() + "/conf/torva.cfg", name);

    const std::string cfg = rltest::Home() + "/conf/torva.cfg";
    const std::string old = rltest::ReadText(cfg);
    rltest::WriteText(cfg, old + "[Tool]\nName = 'quoted'\nSemi=v;\nOn=True\nYes=yes\nBig=4294967295\nShort=70000\n");
    char value[64];
    EXPECT_TRUE(rvntool::get_string_param("tool", "name", value, sizeof value));
    EXPECT_STREQ("quoted", value);
    EXPECT_TRUE(rvntool::get_string_param("Tool", "Semi", value, sizeof value));
    EXPECT_STREQ("v", value);
    EXPECT_TRUE(rvntool::get_bool_param("Tool", "On", false));
    EXPECT_FALSE(rvntool::get_bool_param("Tool", "Yes", true));
    EXPECT_TRUE(rvntool::get_bool_param("Tool", "Missing", true));
    EXPECT_EQ(4294967295u, rvntool::get_uint32_param("Tool", "Big"));
    EXPECT_EQ(static_cast<uint16_t>(70000), rvntool::get_uint16_param("Tool", "Short"));
    EXPECT_EQ(0, rvntool::get_int_param("Tool", "Missing"));
    rltest::WriteText(cfg, old);

    // Without the variable the home is the user's private folder, or the
    // default that was set.
    const std::string saved = rvntool::get_torva_home_dir();
    rvntool::set_torva_home_env("RL_TEST_NO_SUCH_VARIABLE");
    EXPECT_NE(std::string::npos, std::string(rvntool::get_torva_home_dir()).find("/.torva/"));
    rvntool::set_def_torva_home_dir("/srv/torva/");
    EXPECT_STREQ("/srv/torva/", rvntool::get_torva_home_dir());
    rvntool::set_def_torva_home_dir("");
    rvntool::set_torva_home_env("TORVA_MS_HOME");
    EXPECT_EQ(saved, rvntool::get_torva_home_dir());
}

TEST(T120ToolUtil, TickDelta)
{
    EXPECT_EQ(0u, rvntool::calculate_tick_delta(10, 5));
    EXPECT_EQ(32u, rvntool::calculate_tick_delta(0xFFFFFFF0u, 16));
    EXPECT_EQ(0u, rvntool::calculate_tick_delta(7, 7));
}

TEST(T120ToolUtil, AddressesV6AndHostName)
{
    struct Case {
        const char* address;
        int result;
        const char* protocol;
        const char* host;
        uint16_t port;
    } const kCases[] = {
        {"tcp://[::1]:443", 0, "tcp", "::1", 443},
        {"[fe80::2]:80", 0, "", "fe80::2", 80},
        {"udp://10.0.0.1:5004", 0, "udp", "10.0.0.1", 5004},
        {"host.example", 0, "", "host.example", 0},
        {"tcp://[::1:443", -1, "tcp", "", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.address);
        char protocol[16] = "";
        char host[64] = "";
        uint16_t port = 0;
        EXPECT_EQ(c.result, rvntool::transport_address_parse_v6(c.address, protocol, sizeof protocol, host,
                                                                  sizeof host, &port));
        EXPECT_STREQ(c.protocol, protocol);
        if (c.result == 0) {
            EXPECT_STREQ(c.host, host);
            EXPECT_EQ(c.port, port);
        }
    }
    char host[6];
    EXPECT_TRUE(rvntool::transport_address_parse_hostname("tcp://conference.host:80", host, sizeof host));
    EXPECT_STREQ("confe", host);
    EXPECT_FALSE(rvntool::transport_address_parse_hostname("conference.host:80", host, sizeof host));
    EXPECT_FALSE(rvntool::transport_address_parse_hostname(nullptr, host, sizeof host));
}

TEST(T120ToolUtil, PercentEscapedBase64MatchesPython)
{
    // python3 -c "import base64,urllib.parse; print(urllib.parse.quote(base64.b64encode(b'\xfb\xff?rvn').decode(), safe=''))"
    const char kEscaped[] = "%2B%2F8%2FcnZu";
    std::string out;
    FILE* p = popen("python3 -c \"import base64,urllib.parse,sys; "
                    "sys.stdout.write(base64.b64decode(urllib.parse.unquote('%2B%2F8%2FcnZu')).hex())\"",
                    "r");
    ASSERT_NE(nullptr, p);
    char buf[64];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ASSERT_EQ(0, pclose(p));
    uint8_t data[16] = {};
    const int got = rvntool::xbase64_n_url_decode(kEscaped, static_cast<int>(std::strlen(kEscaped)), data, sizeof data);
    std::string hex;
    for (int i = 0; i < got; ++i) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", data[i]);
        hex += h;
    }
    EXPECT_EQ(out, hex);
    EXPECT_EQ(0xABu, rvntool::hex2dec("aB", 2));
    EXPECT_EQ(0u, rvntool::hex2dec("aB", 1));
}

TEST(T120ToolUtil, WordsOfAText)
{
    std::vector<std::string> words{"kept"};
    rvntool::get_vector_from_string(",,a, b;;c,", ",; ", words);
    EXPECT_EQ((std::vector<std::string>{"kept", "a", "b", "c"}), words);
    rvntool::get_vector_from_string(nullptr, ",", words);
    EXPECT_EQ(4u, words.size());
}

}  // namespace

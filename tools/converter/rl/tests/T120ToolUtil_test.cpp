// The tool's own utilities: instance number, start command, ticks, XML
// lookups, URL encoding, address splitting and the local address,
// percent-escaped Base64 (checked against Python's base64), word splitting
// and the timer ring.
#include "tools/converter/rl/T120ToolUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "t120/T120Timer.h"
#include "toolkit/CmConfig.h"
#include "toolkit/CmUtilExports.h"
#include "toolkit/CmUtilMisc.h"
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

TEST(T120ToolUtil, AConfigurationNameThatDoesNotFitIsEmpty)
{
    // A cut path would name some other file.
    const std::string home = "/" + std::string(1100, 'h');
    ASSERT_EQ(0, setenv("RL_TEST_LONG_HOME", home.c_str(), 1));
    rvntool::set_torva_home_env("RL_TEST_LONG_HOME");
    char name[512];
    std::memset(name, 'x', sizeof name);
    rvntool::get_config_file_name(name);
    rvntool::set_torva_home_env("TORVA_MS_HOME");
    unsetenv("RL_TEST_LONG_HOME");
    EXPECT_STREQ("", name);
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

    // Nine bytes into room for six: nothing is written past the six, in a
    // buffer of exactly that size.
    constexpr char kNine[] = "QUJDREVGR0hJ";  // "ABCDEFGHI"
    std::unique_ptr<uint8_t[]> six(new uint8_t[6]());
    const int cut = rvntool::xbase64_n_url_decode(kNine, static_cast<int>(std::strlen(kNine)), six.get(), 6);
    EXPECT_LE(cut, 6);

    // The text ends where its length says, also inside a group or an
    // escape: the characters past it are never read, and a group left
    // short is not decoded. Each source is copied into a heap block of
    // exactly its length.
    struct Case {
        const char* src;
        int len;
        const char* bytes;
    } const cases[] = {
        {"QUJDREVG", 4, "ABC"},      // the second group lies past the length
        {"QUJDREVG", 6, "ABC"},      // a short second group is dropped
        {"QUJD%52EVG", 5, "ABC"},    // an escape cut by the length
        {"QUJD%52EVG", 10, "ABCDEF"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<char[]> src(new char[c.len]);
        std::memcpy(src.get(), c.src, static_cast<size_t>(c.len));
        uint8_t out[16] = {};
        const int got = rvntool::xbase64_n_url_decode(src.get(), c.len, out, sizeof out);
        EXPECT_EQ(std::string(c.bytes), std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(got)))
            << c.src << " cut at " << c.len;
    }
}

TEST(T120ToolUtil, WordsOfAText)
{
    std::vector<std::string> words{"kept"};
    rvntool::get_vector_from_string(",,a, b;;c,", ",; ", words);
    EXPECT_EQ((std::vector<std::string>{"kept", "a", "b", "c"}), words);
    rvntool::get_vector_from_string(nullptr, ",", words);
    EXPECT_EQ(4u, words.size());
}

// The tool takes an element's text only when it is shorter than the buffer;
// get_string_from_XML first puts the default into the buffer, xml_get_string
// leaves the buffer alone. The toolkit's own lookup, beside them, takes a
// text as long as its limit.
TEST(T120ToolUtil, XmlTextsShorterThanTheBuffer)
{
    const std::string sixty_four(64, 'x');
    const std::string sixty_three(63, 'y');
    struct Case {
        const char* name;
        std::string src;
        int len;
        bool taken;
        const char* from_xml;  // the buffer of get_string_from_XML afterwards
    } const kCases[] = {
        {"spaces and line ends dropped", "<a> \n12 \r\n</a>", 8, true, "12"},
        {"empty element", "<a></a>", 8, true, ""},
        {"no closing tag", "<a>12", 8, false, "def"},
        {"an attribute", "<a x=1>12</a>", 8, false, "def"},
        {"as long as the buffer", "<a>" + sixty_four + "</a>", 64, false, "def"},
        {"one shorter", "<a>" + sixty_three + "</a>", 64, true, sixty_three.c_str()},
        {"default cut to the buffer", "<b>1</b>", 3, false, "de"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string buf(static_cast<size_t>(c.len), '?');
        const char* r = rvntool::get_string_from_XML(c.src.c_str(), "a", c.len, &buf[0], "def");
        EXPECT_EQ(c.taken ? buf.c_str() : "def", std::string(r));
        EXPECT_STREQ(c.from_xml, buf.c_str());

        std::string dest(static_cast<size_t>(c.len), '?');
        r = rvntool::xml_get_string(c.src.c_str(), "a", c.len, &dest[0], "def");
        if (c.taken) {
            EXPECT_EQ(r, dest.c_str());
            EXPECT_STREQ(c.from_xml, dest.c_str());
        } else {
            EXPECT_STREQ("def", r);
            EXPECT_EQ(std::string(static_cast<size_t>(c.len), '?'), dest);
        }
    }
    char toolkit[65];
    const std::string src = "<a>" + sixty_four + "</a>";
    EXPECT_EQ(toolkit, ::xml_get_string(src.c_str(), "a", 64, toolkit, "def"));
}

TEST(T120ToolUtil, XmlNumbers)
{
    const std::string long_number = "<n>" + std::string(63, '0') + "7</n>";
    EXPECT_EQ(4464u, rvntool::xml_get_uint16("<n>70000</n>", "n", 5));
    EXPECT_EQ(5u, rvntool::xml_get_uint16("<n>x</n>", "n", 5));
    EXPECT_EQ(-3, rvntool::xml_get_int16("<n> -3 </n>", "n", 5));
    EXPECT_EQ(4294967295u, rvntool::xml_get_uint32("<n>4294967295</n>", "n", 5));
    // Past 32 bits a number is held at the largest value, never wrapped or
    // left to an undefined conversion.
    EXPECT_EQ(4294967295u, rvntool::xml_get_uint32("<n>4294967296</n>", "n", 5));
    EXPECT_EQ(4294967295u, rvntool::xml_get_uint32("<n>99999999999999999999</n>", "n", 5));
    EXPECT_EQ(-7, rvntool::xml_get_int32("<n>-7</n>", "n", 5));
    EXPECT_EQ(9u, rvntool::get_uint32_from_XML("<n>abc</n>", "n", 9));
    EXPECT_EQ(9u, rvntool::get_uint32_from_XML(long_number.c_str(), "n", 9));
    EXPECT_EQ(9, rvntool::get_int32_from_XML(long_number.c_str(), "n", 9));
    EXPECT_EQ(7, rvntool::get_int32_from_XML("<n>7</n>", "n", 9));
    EXPECT_DOUBLE_EQ(static_cast<double>(0.1f), rvntool::get_double_from_XML("<d>0.1</d>", "d", 2.5));
    EXPECT_DOUBLE_EQ(2.5, rvntool::get_double_from_XML("<e>0.1</e>", "d", 2.5));
}

// The walk stops as soon as the text holds size - 3 characters: an escape
// always fits. The toolkit's encoder, beside it, fills its buffer.
TEST(T120ToolUtil, UrlEncodingLeavesRoomForAnEscape)
{
    struct Case {
        const char* src;
        int size;
        const char* out;
    } const kCases[] = {
        {"abc", 4, "a"},
        {"a b&c", 16, "a+b%26c"},
        {"\n/", 16, "%0a%2f"},
        {"\xe9", 4, "%e9"},
        {"abcdef", 6, "abc"},
        {"abc", 3, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.src);
        std::string dest(static_cast<size_t>(c.size), '?');
        EXPECT_EQ(&dest[0], rvntool::url_string_encode(c.src, &dest[0], c.size));
        EXPECT_STREQ(c.out, dest.c_str());
    }
    // The toolkit's stops only once its limit is reached, in a buffer of
    // three more bytes.
    char toolkit[3 + 3];
    EXPECT_STREQ("abc", ::url_string_encode("abcd", toolkit, 3));
    const std::string lines = rltest::NewInfoLines([] {
        char dest[8];
        EXPECT_EQ(nullptr, rvntool::url_string_encode(nullptr, dest, sizeof dest));
    });
    EXPECT_NE(std::string::npos, lines.find("T120 ASSERT src at file ")) << lines;
}

// An attempt that found no address leaves "0.0.0.0" with the assertion
// "host", and the next call asks again; a found address is kept.
TEST(T120ToolUtil, LocalAddressIsAskedForAgainUntilFound)
{
    static int s_asked = 0;
    s_asked = 0;
    rvntool::T120_Local_Address address([](char* out) {
        if (++s_asked < 2)
            return false;
        std::strcpy(out, "10.1.2.3");
        return true;
    });
    const std::string lines = rltest::NewInfoLines([&] { EXPECT_STREQ("0.0.0.0", address.get()); });
    EXPECT_NE(std::string::npos, lines.find("T120 ASSERT host at file ")) << lines;
    EXPECT_STREQ("10.1.2.3", address.get());
    EXPECT_STREQ("10.1.2.3", address.get());
    EXPECT_EQ(2, s_asked);

    // The process's own over the host's resolver: what the toolkit finds.
    char resolved[16];
    if (CmResolveLocalHost(resolved)) {
        EXPECT_STREQ(resolved, rvntool::get_local_ip());
    }
}

// The tool's timers start in a ring of 4096 slots, and a manager that was
// cleaned up takes no timer again.
TEST(T120ToolUtil, TimerRingOfTheTool)
{
    rvntool::InstallT120Timers();
    T120_Timer_Manager mgr;
    EXPECT_EQ(4096, mgr.capacity());
    T120_Timer_Object timer(&mgr);
    timer.add_reference();  // the test's own, which it keeps
    EXPECT_TRUE(timer.schedule(10));
    mgr.cleanup();
    EXPECT_EQ(-1, timer.get_schedule_index());
    EXPECT_FALSE(timer.schedule(10));
    EXPECT_EQ(0, mgr.capacity());
}

}  // namespace

// Tests of the toolkit's text, XML, URL, address and tick helpers.
#include "toolkit/CmUtilMisc.h"
#include "toolkit/CmUtilExports.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"

namespace {

TEST(CmStrCaseRStr, FindsLastOccurrenceIgnoringCase)
{
    // The key stands here twice. The inner search finds the first, and the outer one starts a
    // character later to reach the second, which is the expected result.
    const char* challenge = "Digest realm=\"proxy\", qop=\"auth\", realm=\"second\"";
    const char* second = std::strstr(std::strstr(challenge, "realm=") + 1, "realm=");
    EXPECT_EQ(CM_strcaserstr(challenge, "REALM="), second);

    // An empty needle gives null, where strstr would return the text itself. When the needle
    // occurs more than once the last place wins: "BC" in "abcabc" is at 4, not at 1.
    struct Case
    {
        const char* name;
        const char* big;
        const char* little;
        int offset;  // -1: null
    } const kCases[] = {
        {"empty needle", "abc", "", -1},
        {"null needle", "abc", nullptr, -1},
        {"null text", nullptr, "a", -1},
        {"empty text", "", "a", -1},
        {"needle longer", "ab", "abc", -1},
        {"absent", "abcdef", "xyz", -1},
        {"whole text", "AbC", "aBc", 0},
        {"at start only", "Xyzabc", "xYZ", 0},
        {"at end", "abcabc", "BC", 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const char* r = CM_strcaserstr(c.big, c.little);
        if (c.offset < 0)
            EXPECT_EQ(r, nullptr);
        else
            EXPECT_EQ(r, c.big + c.offset);
    }
}

// One table drives both lookup functions, so a change in the matching rule of one alone makes a
// row fail.
TEST(CmXmlLookup, BothLookupsFollowOneRule)
{
    // The closing tag adds three characters to the name: 252 make 255, or 256 with a terminator. A
    // name one longer is treated as not found.
    const std::string longTag(252, 't');
    const std::string tooLongTag(253, 't');
    const std::string longTagXml = "<" + longTag + ">v</" + longTag + ">";
    const std::string tooLongTagXml = "<" + tooLongTag + ">v</" + tooLongTag + ">";

    struct Case
    {
        const char* name;
        const char* src;
        const char* tag;
        // The limit applies to the text after trimming and excludes the terminator, so a buffer
        // needs max_len + 1 bytes. Longer text is not cut; the lookup gives the default instead.
        int max_len;
        const char* expected;  // null: the default comes back
    } const kCases[] = {
        {"blanks trimmed", "<x><a>  12 </a></x>", "a", 64, "12"},
        {"empty element", "<a></a>", "a", 64, ""},
        {"only blanks", "<a> \r\n\t</a>", "a", 64, ""},
        {"other element", "<b>1</b>", "a", 64, nullptr},
        {"line ends and tabs", "<a>\r\n\tx y\t\r\n</a>", "a", 64, "x y"},
        {"exactly max_len", "<a>1234</a>", "a", 4, "1234"},
        {"longer than max_len", "<a>12345</a>", "a", 4, nullptr},
        {"attributes not matched", "<a id=\"1\">5</a>", "a", 64, nullptr},
        {"tag case matters", "<A>5</A>", "a", 64, nullptr},
        {"no closing tag", "<a>5", "a", 64, nullptr},
        {"text ends after blanks", "<a>  \n", "a", 64, nullptr},
        {"first closing tag ends it", "<a><a>1</a></a>", "a", 64, "<a>1"},
        {"first element wins", "<a>1</a><a>2</a>", "a", 64, "1"},
        {"entities kept", "<a>&lt;&amp;</a>", "a", 64, "&lt;&amp;"},
        {"tag of 252 characters", longTagXml.c_str(), longTag.c_str(), 64, "v"},
        {"tag of 253 characters", tooLongTagXml.c_str(), tooLongTag.c_str(), 64, nullptr},
    };
    const char* kDef = "DEF";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char dest[300];
        // The fill shows below that a lookup ending in the default has not touched the buffer.
        std::memset(dest, 'Z', sizeof(dest));
        const char* r = xml_get_string(c.src, c.tag, static_cast<unsigned short>(c.max_len), dest, kDef);
        char buf[300];
        std::memset(buf, 'Z', sizeof(buf));
        const char* r2 = get_string_from_XML(c.src, c.tag, c.max_len, buf, kDef);
        if (c.expected) {
            // Compares addresses, not text: a hit returns the caller's buffer, a miss the default
            // pointer itself. A caller can therefore tell an empty element from a missing one.
            EXPECT_EQ(r, dest);
            EXPECT_STREQ(dest, c.expected);
            EXPECT_EQ(r2, buf);
            EXPECT_STREQ(buf, c.expected);
        } else {
            EXPECT_EQ(r, kDef);
            EXPECT_EQ(r2, kDef);
            EXPECT_EQ(dest[0], 'Z');
            EXPECT_EQ(buf[0], 'Z');
        }
    }
}

TEST(CmXmlLookup, NullArgumentsAndNegativeLimitGiveTheDefault)
{
    const char* kDef = "DEF";
    char buf[8] = "keep";
    char tag[] = "a";
    EXPECT_EQ(xml_get_string(nullptr, tag, 4, buf, kDef), kDef);
    EXPECT_EQ(xml_get_string("<a>1</a>", nullptr, 4, buf, kDef), kDef);
    EXPECT_EQ(xml_get_string("<a>1</a>", tag, 4, nullptr, kDef), kDef);
    EXPECT_EQ(get_string_from_XML(nullptr, tag, 4, buf, kDef), kDef);
    EXPECT_EQ(get_string_from_XML("<a>1</a>", nullptr, 4, buf, kDef), kDef);
    EXPECT_EQ(get_string_from_XML("<a>1</a>", tag, 4, nullptr, kDef), kDef);
    // A negative limit is tried with this function only; the other one is handed its limit as an
    // unsigned short.
    EXPECT_EQ(get_string_from_XML("<a>1</a>", tag, -1, buf, kDef), kDef);
    // None of the refused calls above has written to the buffer.
    EXPECT_STREQ(buf, "keep");
}

TEST(CmXmlReaders, IntegerReadersReadThe32BitValue)
{
    // 64 ones and a 2 make 65 characters, one more than the readers take, so the default comes
    // back instead of a shortened number.
    const std::string sixtyFive = "<a>" + std::string(64, '1') + "2</a>";
    enum Reader { kInt16, kUint16, kInt32, kUint32, kInt32X, kUint32X };
    // All results are compared as 32-bit patterns. The 16-bit readers keep the low half: 70000 -
    // 65536 = 4464, and -1 becomes 65535. The 32-bit readers stop at their largest value, while a
    // negative text read as unsigned wraps: -2 gives 4294967294.
    struct Case
    {
        const char* name;
        Reader reader;
        const char* src;
        uint32_t def;
        uint32_t expected;
    } const kCases[] = {
        {"int16 cut to 16 bits", kInt16, "<a>70000</a>", 7, 4464},
        {"int16 letter", kInt16, "<a>x1</a>", 7, 7},
        {"int16 missing", kInt16, "<b>1</b>", 7, 7},
        {"int16 minus one", kInt16, "<a>-1</a>", 7, 65535},
        {"uint16 value", kUint16, "<a> 65535 </a>", 7, 65535},
        {"int32 trailing text", kInt32, "<a>123abc</a>", 7, 123},
        {"int32 minus one", kInt32, "<a>-1</a>", 7, 0xFFFFFFFFu},
        {"int32 saturates", kInt32, "<a>99999999999</a>", 7, 0x7FFFFFFFu},
        {"int32 missing keeps full default", kInt32, "", 0xFFFFFFFEu, 0xFFFFFFFEu},
        {"int32 text over 64 characters", kInt32, sixtyFive.c_str(), 7, 7},
        {"uint32 full range", kUint32, "<a>4294967295</a>", 7, 4294967295u},
        {"uint32 saturates", kUint32, "<a>4294967296</a>", 7, 4294967295u},
        {"uint32 negative wraps", kUint32, "<a>-2</a>", 7, 4294967294u},
        {"uint32 not a number", kUint32, "<a>-x</a>", 7, 7},
        {"int32X negative", kInt32X, "<a>-5</a>", 7, static_cast<uint32_t>(-5)},
        {"int32X missing", kInt32X, "", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"uint32X large", kUint32X, "<a>3000000000</a>", 7, 3000000000u},
        {"uint32X empty element", kUint32X, "<a></a>", 9, 9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint32_t r = 0;
        switch (c.reader) {
        case kInt16: r = xml_get_int16(c.src, "a", static_cast<unsigned short>(c.def)); break;
        case kUint16: r = xml_get_uint16(c.src, "a", static_cast<unsigned short>(c.def)); break;
        case kInt32: r = xml_get_int32(c.src, "a", c.def); break;
        case kUint32: r = xml_get_uint32(c.src, "a", c.def); break;
        // The signed result is turned into its bit pattern, so -5 can be compared in the same
        // column as the unsigned values.
        case kInt32X: r = static_cast<uint32_t>(get_int32_from_XML(c.src, "a", c.def)); break;
        case kUint32X: r = get_uint32_from_XML(c.src, "a", c.def); break;
        }
        EXPECT_EQ(r, c.expected);
    }
    EXPECT_EQ(xml_get_int16(nullptr, "a", 3), 3);
    EXPECT_EQ(get_int32_from_XML("<a>1</a>", nullptr, 3), 3);
}

TEST(CmXmlReaders, DoubleIsReadAtSinglePrecisionAndWidened)
{
    // The leading zeros stretch the text without changing its value: 254 zeros and two digits are
    // 256 characters, the longest that is read. One zero more gives the default.
    const std::string longNumber = "<d>" + std::string(254, '0') + "25</d>";  // 256 characters
    const std::string tooLong = "<d>" + std::string(255, '0') + "25</d>";
    // The text passes through a float, so 16777217, which is 2 to the power 24 plus 1, becomes
    // 16777216, and 1e300 becomes infinity. The default does not take that path: 0.1 comes back as
    // the exact double.
    struct Case
    {
        const char* name;
        const char* src;
        double def;
        double expected;
    } const kCases[] = {
        {"two and a half", "<d>2.5</d>", 9.0, 2.5},
        {"one tenth", "<d>0.1</d>", 9.0, 0.10000000149011612},
        {"one third", "<d>0.333333333333</d>", 9.0, 0.3333333432674408},
        {"past a float's digits", "<d>16777217</d>", 9.0, 16777216.0},
        {"beyond a float's range", "<d>1e300</d>", 9.0, HUGE_VAL},
        {"missing keeps default", "", 0.1, 0.1},
        {"not a number", "<d>abc</d>", 0.3, 0.3},
        {"256 characters", longNumber.c_str(), 9.0, 25.0},
        {"257 characters", tooLong.c_str(), 9.0, 9.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Exact equality is intended; a tolerance would hide the difference between float and
        // double precision.
        EXPECT_EQ(get_double_from_XML(c.src, "d", c.def), c.expected);
    }
}

TEST(CmUrlEncode, EncodesAndNeverPassesTheLimit)
{
    // The limit is checked before each source character, not inside an escape. With limit 2, "a&"
    // has one character written when the escape begins, so all of "%26" follows and the result is
    // 4 long. The output can thus exceed the limit by two characters, plus the terminator.
    struct Case
    {
        const char* name;
        const char* src;
        int max_len;
        const char* expected;
    } const kCases[] = {
        {"form text", "a b&c", 64, "a+b%26c"},
        {"line feed", "\n", 64, "%0a"},
        {"high byte", "\xe9", 64, "%e9"},
        {"unreserved are escaped too", "-._~", 64, "%2d%2e%5f%7e"},
        {"letters and digits", "AZaz09", 64, "AZaz09"},
        {"stops at the limit", "abcd", 3, "abc"},
        {"limit past the text", "abc", 4, "abc"},
        {"escape begun below the limit is completed", "a&", 2, "a%26"},
        {"escape begun at the last place", "abc&", 4, "abc%26"},
        {"nothing after an escape that reached the limit", "&a", 2, "%26"},
        {"limit one", "abc", 1, "a"},
        {"limit zero", "abc", 0, ""},
        {"negative limit", "abc", -1, ""},
        {"empty source", "", 8, ""},
    };
    // For the limit -1 the size computed below wraps around to 2 bytes, enough for the empty
    // string that is expected.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // An exact-size heap buffer of max_len + 3 bytes, so a write past
        // the room the caller must give trips ASan.
        std::unique_ptr<char[]> dest(new char[static_cast<size_t>(c.max_len) + 3]);
        EXPECT_EQ(url_string_encode(c.src, dest.get(), c.max_len), dest.get());
        EXPECT_STREQ(dest.get(), c.expected);
    }

    char untouched[4] = "xyz";
    // A null source leaves the buffer as it was, whereas an empty source writes an empty string.
    EXPECT_EQ(url_string_encode(nullptr, untouched, 4), untouched);
    EXPECT_STREQ(untouched, "xyz");
}

// Python's own decoder is the judge of the encoding.
TEST(CmUrlEncode, RoundTripsThroughPythonUnquotePlus)
{
    std::vector<std::string> inputs = {"a b&c", "100% sure?", "key=value&x=1 2", "~user/file.txt", "\t\r\n"};
    std::string all;
    // Starts at 1 because a zero byte would end the C string.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    inputs.push_back(all);

    // The script prints one line of hex per argument, so line feeds within the decoded text cannot
    // split the output. Latin-1 maps each byte to the character of the same number and back, which
    // keeps bytes above 127 intact.
    std::string cmd =
        "python3 -c 'import sys, urllib.parse as u\n"
        "for a in sys.argv[1:]: print(u.unquote_plus(a, encoding=\"latin-1\").encode(\"latin-1\").hex())'";
    std::vector<std::string> expectedHex;
    for (const std::string& in : inputs) {
        // Each byte becomes three characters at most, plus the terminator. The encoded text
        // therefore always stays below the limit passed and is never cut.
        std::vector<char> dest(in.size() * 3 + 1);
        url_string_encode(in.c_str(), dest.data(), static_cast<int>(dest.size()));
        // Encoded text holds only letters, digits, "+" and "%", all safe in single quotes.
        cmd += " '" + std::string(dest.data()) + "'";
        std::string hex;
        // Must be unsigned: a negative char would be widened to an int with leading ones and print
        // as ffffffe9 instead of e9.
        for (unsigned char ch : in) {
            char h[3];
            std::snprintf(h, sizeof(h), "%02x", ch);
            hex += h;
        }
        expectedHex.push_back(hex);
    }

    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        out.append(chunk, n);
    // A nonzero status also covers the case that the shell cannot find python3.
    ASSERT_EQ(pclose(pipe), 0) << "python3 is required for this test";

    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(out.substr(start, nl - start));
    // Comparing whole vectors checks the number and the order of the lines as well as their
    // content.
    EXPECT_EQ(lines, expectedHex);
}

TEST(CmTransportAddress, ParsesAndKeepsWhatItWroteBeforeAFailure)
{
    const std::string len64 = "tcp://10.1.2.3:" + std::string(64 - 15, '1');
    const std::string len65 = len64 + "1";
    struct Case
    {
        const char* name;
        const char* address;
        int max_protocol;
        int max_host;
        unsigned char ok;
        const char* protocol;
        const char* host;
        unsigned short port;
    } const kCases[] = {
        {"dotted host", "tcp://10.1.2.3:443", 16, 32, 1, "tcp", "10.1.2.3", 443},
        {"host name", "http://localhost:8080", 16, 32, 1, "http", "127.0.0.1", 8080},
        {"port cut to 16 bits", "udp://1.2.3.4:70000", 16, 32, 1, "udp", "1.2.3.4", 4464},
        {"trailing text after port", "tcp://1.2.3.4:80/path", 16, 32, 1, "tcp", "1.2.3.4", 80},
        {"outputs cut to their sizes", "https://192.168.100.200:1", 3, 8, 1, "ht", "192.168", 1},
        {"64 characters, port saturates", len64.c_str(), 16, 32, 1, "tcp", "10.1.2.3", 0xFFFF},
        // The empty host passes as an address.
        {"empty host", "tcp://:80", 16, 32, 1, "tcp", "", 80},
        // A failure keeps what was written before it.
        {"65 characters", len65.c_str(), 16, 32, 0, "keep", "keep", 7},
        {"no scheme separator", "tcp:10.1.2.3:443", 16, 32, 0, "keep", "keep", 7},
        {"no port", "tcp://10.1.2.3", 16, 32, 0, "tcp", "keep", 7},
        {"empty port", "tcp://10.1.2.3:", 16, 32, 0, "tcp", "10.1.2.3", 7},
        {"port not a number", "tcp://10.1.2.3:http", 16, 32, 0, "tcp", "10.1.2.3", 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The preset values make an output that was not written recognisable.
        char protocol[16] = "keep";
        char host[32] = "keep";
        unsigned short port = 7;
        const unsigned char r = transport_address_parse(c.address, protocol, c.max_protocol, host, c.max_host, &port);
        EXPECT_EQ(r, c.ok);
        EXPECT_STREQ(protocol, c.protocol);
        EXPECT_STREQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
}

TEST(CmAddress, IsIpAddress)
{
    // The test looks at the characters, not at the form: digits, dots and blanks pass, so an empty
    // text passes too. A yes does not mean that the text is a complete address.
    struct Case
    {
        const char* name;
        const char* text;
        unsigned char expected;
    } const kCases[] = {
        {"empty", "", 1},
        {"null", nullptr, 0},
        {"address with blank", "10.1.2.3 ", 1},
        {"tab and dots only", "\t..", 1},
        {"letter", "10.1.2.a", 0},
        {"host name", "localhost", 0},
        {"minus", "-1", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_ip_address(c.text), c.expected);
    }
}

TEST(CmAddress, IpToIdAndBack)
{
    struct Case
    {
        const char* name;
        const char* text;
        uint32_t expected;
    } const kCases[] = {
        {"four numbers", "1.2.3.4", 16909060u},
        {"broadcast", "255.255.255.255", 0xFFFFFFFFu},
        {"missing parts count as zero", "10.1", 0x0A010000u},
        {"trailing dot", "10.1.", 0x0A010000u},
        {"blanks before numbers", " 1. 2.\t3.4", 16909060u},
        {"out-of-range octet wraps", "256.0.0.1", 1u},
        {"large octet carries", "1.2.3.256", 16909312u},
        {"empty", "", 0u},
        {"null", nullptr, 0u},
        {"host name resolved", "localhost", 0x7F000001u},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ip_2_id(c.text), c.expected);
    }
    EXPECT_STREQ(id_2_ip(16909060u), "1.2.3.4");
    // Covers both ends of the range and values with the top bit set, which must not turn negative
    // on the way.
    for (uint32_t id : {0u, 1u, 0x7F000001u, 0xC0A80164u, 0xFFFFFFFFu})
        EXPECT_EQ(ip_2_id(id_2_ip(id)), id);
}

TEST(CmAddress, IdToIpBufferBelongsToTheCallingThread)
{
    // Each worker formats its own address over and over and compares the text at once. With a
    // buffer shared between the threads, one would sooner or later read the other's address.
    auto worker = [](uint32_t id, const char* text, bool* ok) {
        *ok = true;
        for (int i = 0; i < 20000; ++i) {
            const char* r = id_2_ip(id);
            if (std::strcmp(r, text) != 0)
                *ok = false;
        }
    };
    // Each flag is written by one thread and read only after the join. Starting at false, it also
    // shows a worker that never ran.
    bool ok1 = false;
    bool ok2 = false;
    std::thread t1(worker, 0x01020304u, "1.2.3.4", &ok1);
    std::thread t2(worker, 0xC0A80001u, "192.168.0.1", &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

TEST(CmAddress, LocalAddressesAreDottedIPv4)
{
    char* once = get_local_ip();
    ASSERT_NE(once, nullptr);
    EXPECT_TRUE(is_ip_address(once)) << once;
    // Compares pointers: repeated calls return the same buffer, which the caller must not free.
    EXPECT_EQ(get_local_ip(), once);

    const char* each = get_local_ip_address();
    ASSERT_NE(each, nullptr);
    EXPECT_TRUE(is_ip_address(each)) << each;

    // Sixteen bytes hold the longest dotted address, 15 characters, and its terminator.
    char out[16] = "keep";
    resolve_to_ip("localhost", out);
    EXPECT_STREQ(out, "127.0.0.1");
    resolve_to_ip("", out);
    EXPECT_STREQ(out, "127.0.0.1");
    // Missing arguments: nothing is looked up or written.
    char kept[16] = "kept";
    resolve_to_ip(nullptr, kept);
    EXPECT_STREQ(kept, "kept");
    // Has nothing to check afterwards; the call only has to return.
    resolve_to_ip("localhost", nullptr);
    resolve_2_ip("localhost", out);
    EXPECT_STREQ(out, "127.0.0.1");
}

TEST(CmAddress, FailuresAreTraced)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
    // A null host name writes two lines, an assertion and a message, so it appears in two rows.
    // The message shows the null name as empty text and the output buffer with its content from
    // before the call.
    struct Case
    {
        const char* name;
        void (*call)();
        const char* line;
    } const kCases[] = {
        {"null address text", [] { is_ip_address(nullptr); }, "is_ip_address: ip string is null"},
        {"null host name assertion", [] { char out[16] = "keep"; resolve_2_ip(nullptr, out); },
         "Assert failed: host_name != NULL"},
        {"null host name line", [] { char out[16] = "keep"; resolve_2_ip(nullptr, out); },
         "resolve_2_ip: No host_name: ; or ip_address: keep; given"},
        {"null output", [] { resolve_2_ip("h", nullptr); }, "Assert failed: ip_address != NULL"},
        {"unresolvable name", [] { char out[16] = "keep"; resolve_2_ip("", out); },
         "resolve_2_ip: can't resolve host_name: "},
        {"empty port",
         [] {
             // The results are discarded; the sizes passed below match these arrays, since
             // protocol and host are written before the empty port is noticed.
             char protocol[8];
             char host[16];
             unsigned short port;
             transport_address_parse("tcp://1.2.3.4:", protocol, 8, host, 16, &port);
         },
         "Assert failed: FALSE"},
        {"null XML source", [] { xml_get_int32(nullptr, "a", 1); }, "Assert failed: src"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Without this, a line left by an earlier row could satisfy the current one.
        trace.Clear();
        c.call();
        EXPECT_TRUE(trace.Contains(c.line));
    }
}

TEST(CmTicks, IntervalAcrossWrapAndClock)
{
    // The subtraction is unsigned, so it survives the counter's wrap: 6 steps from 4294967290 to 0
    // and 5 more make 11.
    EXPECT_EQ(calculate_tick_interval(4294967290u, 5u), 11u);
    EXPECT_EQ(calculate_tick_interval(100u, 250u), 150u);

    timeval tv;
    gettimeofday(&tv, nullptr);
    // Milliseconds of the wall clock cut to 32 bits, the value the tick count is expected to
    // follow. It is computed before the tick count is read, as a tick even slightly earlier would
    // wrap to a huge interval.
    const uint32_t expected =
        static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u);
    EXPECT_LT(calculate_tick_interval(expected, get_tick_count()), 1000u);
}

}  // namespace

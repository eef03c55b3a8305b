// The option-text helpers on the cases that matter to the answer parser:
// decimal output that never writes a partial number, digit runs with their
// wrap, byte-exact search, key values in place and address-port splits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "session/client/ConSecOptBase.h"

namespace {

using _NEWCS_::EncryptFlagCheckOpt;

TEST(ConSecOptBaseTest, StreamnumberWritesAllDigitsOrNothing)
{
    struct Case
    {
        const char* name;
        int capacity;
        uint32_t value;
        int result;
        const char* text;
    } const kCases[] = {
        {"zero", 1, 0, 1, "0"},
        {"max fits", 10, 4294967295u, 10, "4294967295"},
        {"max too big", 9, 4294967295u, 0, ""},
        {"no room", 0, 5, 0, ""},
        {"plain", 32, 50594304u, 8, "50594304"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char buf[32];
        std::memset(buf, '#', sizeof(buf));
        EXPECT_EQ(ConSecOptBase::streamnumber(buf, c.capacity, c.value), c.result);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(c.result)), c.text);
        EXPECT_EQ(buf[c.result], '#');
    }
    EXPECT_EQ(ConSecOptBase::streamnumber(nullptr, 10, 7), 0);
}

TEST(ConSecOptBaseTest, RetrieveNumberStopsAtTheFirstNonDigitAndWraps)
{
    const char* next = nullptr;
    const char* t1 = "0012x";
    EXPECT_EQ(ConSecOptBase::retrieve_number(t1, 5, next), 12);
    EXPECT_EQ(next, t1 + 4);
    const char* t2 = "x12";
    EXPECT_EQ(ConSecOptBase::retrieve_number(t2, 3, next), 0);
    EXPECT_EQ(next, t2);
    const char* t3 = "12345";
    EXPECT_EQ(ConSecOptBase::retrieve_number(t3, 3, next), 123);
    EXPECT_EQ(next, t3 + 3);
    EXPECT_EQ(ConSecOptBase::retrieve_number("4294967296", 10, next), 0);
    next = t1;
    EXPECT_EQ(ConSecOptBase::retrieve_number(nullptr, 3, next), 0);
    EXPECT_EQ(next, t1);
}

TEST(ConSecOptBaseTest, ConsearchFindsTheFirstExactOccurrence)
{
    const char* text = "abcabc";
    EXPECT_EQ(ConSecOptBase::consearch(text, 6, "bc", 2), text + 1);
    EXPECT_EQ(ConSecOptBase::consearch(text, 6, "abcabc", 6), text);
    EXPECT_EQ(ConSecOptBase::consearch(text, 6, "abcabcd", 7), nullptr);
    EXPECT_EQ(ConSecOptBase::consearch(text, 6, "BC", 2), nullptr);
    const char withNul[] = {'a', '\0', 'b'};
    EXPECT_EQ(ConSecOptBase::consearch(withNul, 3, "\0b", 2), withNul + 1);
}

TEST(ConSecOptBaseTest, KeyNumberMovesTheCursorPastKeyAndDigits)
{
    const std::string text = "a&sequenceid=42&x";
    const char* p = text.data();
    int len = static_cast<int>(text.size());
    int32_t value = -1;
    EXPECT_TRUE(ConSecOptBase::key_number(p, len, "sequenceid=", 11, value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(std::string(p, static_cast<size_t>(len)), "&x");

    const std::string atEnd = "sequenceid=";
    p = atEnd.data();
    len = static_cast<int>(atEnd.size());
    value = -1;
    EXPECT_TRUE(ConSecOptBase::key_number(p, len, "sequenceid=", 11, value));
    EXPECT_EQ(value, -1);

    const std::string minus = "sequenceid=-3";
    p = minus.data();
    len = static_cast<int>(minus.size());
    EXPECT_TRUE(ConSecOptBase::key_number(p, len, "sequenceid=", 11, value));
    EXPECT_EQ(value, -1);
    EXPECT_EQ(*p, '-');

    p = minus.data();
    len = static_cast<int>(minus.size());
    EXPECT_FALSE(ConSecOptBase::key_number(p, len, "nokey=", 6, value));
    EXPECT_EQ(p, minus.data());
}

TEST(ConSecOptBaseTest, KeyStrcontentLeavesTheCursorOnTheEndMarker)
{
    const std::string text = "x http://10.0.0.1:80/x";
    const char* p = text.data();
    int len = static_cast<int>(text.size());
    const char* out = nullptr;
    int outLen = 0;
    EXPECT_TRUE(ConSecOptBase::key_strcontent(p, len, out, outLen, "http://", 7, "/", 1));
    EXPECT_EQ(std::string(out, static_cast<size_t>(outLen)), "10.0.0.1:80");
    EXPECT_EQ(*p, '/');
    EXPECT_EQ(len, 2);

    const std::string noEnd = "http://host:1";
    p = noEnd.data();
    len = static_cast<int>(noEnd.size());
    EXPECT_TRUE(ConSecOptBase::key_strcontent(p, len, out, outLen, "http://", 7, "/", 1));
    EXPECT_EQ(std::string(out, static_cast<size_t>(outLen)), "host:1");
    EXPECT_EQ(len, 0);

    const std::string empty = "http:///rest";
    p = empty.data();
    len = static_cast<int>(empty.size());
    EXPECT_TRUE(ConSecOptBase::key_strcontent(p, len, out, outLen, "http://", 7, "/", 1));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outLen, 0);
    EXPECT_EQ(*p, '/');
}

TEST(ConSecOptBaseTest, SplitIpaddrPortTakesTheFirstColon)
{
    struct Case
    {
        const char* name;
        const char* text;
        int result;
        const char* addr;
        uint16_t port;
    } const kCases[] = {
        {"addr and port", "10.1.1.1:8080", 13, "10.1.1.1", 8080},
        {"no colon", "10.1.1.1", 8, "10.1.1.1", 7},
        {"path after", "host:443/x", 8, "host", 443},
        {"no digits", "host:abc", 5, "host", 7},
        {"wraps", "host:70000", 10, "host", 4464},
        {"leading colon", ":80", 3, ":80", 7},
        {"trailing colon", "host:", 5, "host", 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const char* addr = nullptr;
        int addrLen = -1;
        uint16_t port = 7;
        const int len = static_cast<int>(std::strlen(c.text));
        EXPECT_EQ(ConSecOptBase::split_ipaddr_port(c.text, len, addr, addrLen, port), c.result);
        EXPECT_EQ(std::string(addr, static_cast<size_t>(addrLen)), c.addr);
        EXPECT_EQ(port, c.port);
    }
}

TEST(ConSecOptBaseTest, EncryptionTypes)
{
    for (int t = 0; t < 9; ++t) {
        SCOPED_TRACE(t);
        const auto type = static_cast<MM_SESSION_ENCRYPTION_TYPE>(t);
        EXPECT_EQ(EncryptFlagCheckOpt::CheckEncryFlag(type), t == 0 || t == 2 || t == 4 || t == 6);
        EXPECT_EQ(EncryptFlagCheckOpt::IsEncrypted(type) != 0, t == 2 || t == 3 || t == 6 || t == 7);
        EXPECT_EQ(EncryptFlagCheckOpt::IsConnPattSSL(type), t == 4);
    }
    EXPECT_EQ(ConSecOptBase::get_content_len(nullptr), 0u);
    EXPECT_EQ(ConSecOptBase::get_content_len("abc"), 3u);
}

} // namespace

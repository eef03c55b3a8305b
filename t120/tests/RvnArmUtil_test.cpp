// The reader library's C utility functions as a host reaches them (dlopen,
// dlsym), each beside libmedialink's function of the same name, loaded into
// the same process: where the reader's rules and the toolkit's differ, each
// library answers by its own.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/OXTestSupport.h"
#include "testing/TestLibraryExports.h"

namespace {

// The reader's forms.
using ReaderXmlString = const char* (*)(const char*, const char*, int16_t, char*, const char*);
using ReaderXmlUint32 = uint32_t (*)(const char*, const char*, uint32_t);
using ReaderXmlInt32 = int32_t (*)(const char*, const char*, int32_t);
using ReaderXmlUint16 = uint16_t (*)(const char*, const char*, uint16_t);
using ReaderXmlInt16 = int16_t (*)(const char*, const char*, int16_t);
// The toolkit's XML lookup takes its limit unsigned.
using ToolkitXmlString = const char* (*)(const char*, const char*, unsigned short, char*, const char*);
using UrlEncode = char* (*)(const char*, char*, int32_t);
using ProfileInt = int32_t (*)(const char*, const char*, int32_t, const char*);
using LocalIp = char* (*)();
using X64Encode = int32_t (*)(const unsigned char*, int32_t, char*, int32_t);
using X64Decode = int32_t (*)(const char*, int32_t, unsigned char*, int32_t);

// One shipped library, loaded on its own for the test program's life.
class Library
{
public:
    explicit Library(const char* path) : m_path(path), m_handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}

    bool loaded() const { return m_handle != nullptr; }

    // The library's own definition of a C name, or null.
    template <class F>
    F get(const char* name) const
    {
        const CTestExports own = TestFindExports(m_path, {name});
        if (!m_handle || !own.strLoadError.empty() || !own.missing.empty())
            return nullptr;
        return reinterpret_cast<F>(dlsym(m_handle, name));
    }

private:
    const char* m_path;
    void* m_handle;
};

const Library& Reader()
{
    static const Library s_library(RVNARM_LIBRARY);
    return s_library;
}

const Library& Medialink()
{
    static const Library s_library(MEDIALINK_LIBRARY);
    return s_library;
}

class RvnArmUtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Reader().loaded()) << dlerror();
        ASSERT_TRUE(Medialink().loaded()) << dlerror();
    }
};

// Every C function of the reader's utility set, the timer pump and the two
// entry points, defined by the library itself.
TEST_F(RvnArmUtilTest, UtilityFunctionsAreExported)
{
    const std::vector<const char*> kNames = {
        "CreateRVNARMInst", "DeleteRVNARMInst", "gcc_heart_beat",
        "xml_get_string", "xml_get_uint32", "xml_get_int32", "xml_get_uint16", "xml_get_int16",
        "url_string_encode", "get_tick_count", "get_local_ip", "reg_get_string", "reg_get_int",
        "get_module_path", "trim_string", "is_comment_line", "read_init_file", "is_file_exist",
        "write_init_file", "get_int_from_profile", "get_string_from_profile", "set_string_to_profile",
        "get_file_name", "x64_calc_encode_buf_size", "x64_calc_decode_buf_size", "x64_encode",
        "x64_init_decode_table", "x64_decode",
    };
    const CTestExports found = TestFindExports(RVNARM_LIBRARY, kNames);
    EXPECT_EQ("", found.strLoadError);
    EXPECT_EQ(std::vector<std::string>(), found.missing);
}

// The reader copies the default into the buffer before it looks, takes a
// text of at most max_len characters and reads max_len as a signed count;
// the toolkit leaves the buffer alone unless it takes a text and reads the
// same bits as an unsigned count.
TEST_F(RvnArmUtilTest, XmlStringBesideTheToolkits)
{
    const auto reader = Reader().get<ReaderXmlString>("xml_get_string");
    const auto toolkit = Medialink().get<ToolkitXmlString>("xml_get_string");
    ASSERT_NE(nullptr, reader);
    ASSERT_NE(nullptr, toolkit);
    struct Case
    {
        const char* name;
        const char* src;
        int16_t max_len;
        bool reader_takes;    // the reader returns its buffer (else the default)
        const char* reader;   // what the reader's buffer then holds
        bool toolkit_takes;
        const char* toolkit;  // what the toolkit's buffer then holds
    } const kCases[] = {
        {"blanks around the value", "<a> \n12\r\t</a>", 64, true, "12", true, "12"},
        {"empty element", "<a></a>", 64, true, "", true, ""},
        {"value of max_len characters", "<a>1234</a>", 4, true, "1234", true, "1234"},
        {"no element", "<b>1</b>", 64, false, "dflt", false, "keep"},
        {"no closing tag", "<a>12", 64, false, "dflt", false, "keep"},
        {"one character too many", "<a>12345</a>", 4, false, "dflt", false, "keep"},
        {"default cut to max_len", "<b>1</b>", 2, false, "df", false, "keep"},
        {"negative max_len", "<a>12</a>", -1, false, "keep", true, "12"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char mine[80] = "keep";
        char theirs[80] = "keep";
        const char* r = reader(c.src, "a", c.max_len, mine, "dflt");
        const char* t = toolkit(c.src, "a", static_cast<unsigned short>(c.max_len), theirs, "dflt");
        EXPECT_STREQ(c.reader, mine);
        EXPECT_EQ(c.reader_takes ? mine : "dflt", std::string(r));
        EXPECT_EQ(c.reader_takes, r == mine);
        EXPECT_STREQ(c.toolkit, theirs);
        EXPECT_EQ(c.toolkit_takes, t == theirs);
    }
}

// The typed readers look their value up with max_len 64 through the
// reader's own lookup.
TEST_F(RvnArmUtilTest, XmlNumbers)
{
    const auto u32 = Reader().get<ReaderXmlUint32>("xml_get_uint32");
    const auto i32 = Reader().get<ReaderXmlInt32>("xml_get_int32");
    const auto u16 = Reader().get<ReaderXmlUint16>("xml_get_uint16");
    const auto i16 = Reader().get<ReaderXmlInt16>("xml_get_int16");
    ASSERT_TRUE(u32 && i32 && u16 && i16);
    const std::string sixty_four = "<n>" + std::string(61, '0') + "123</n>";
    const std::string sixty_five = "<n>" + std::string(62, '0') + "123</n>";
    struct Case
    {
        const char* name;
        std::string src;
        int64_t u32, i32, u16, i16;  // the four readers' answers with the default 5
    } const kCases[] = {
        {"plain", "<n> 42 </n>", 42, 42, 42, 42},
        {"cut to 16 bits", "<n>70000</n>", 70000, 70000, 4464, 4464},
        {"negative", "<n>-3</n>", 4294967293, -3, 65533, -3},
        {"no number", "<n>x</n>", 5, 5, 5, 5},
        {"no element", "<m>1</m>", 5, 5, 5, 5},
        {"a value of 64 characters is taken", sixty_four, 123, 123, 123, 123},
        {"65 characters give the default", sixty_five, 5, 5, 5, 5},
        {"beyond 32 bits", "<n>4294967296</n>", 4294967295, 2147483647, 65535, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.u32, u32(c.src.c_str(), "n", 5));
        EXPECT_EQ(c.i32, i32(c.src.c_str(), "n", 5));
        EXPECT_EQ(c.u16, u16(c.src.c_str(), "n", 5));
        EXPECT_EQ(c.i16, i16(c.src.c_str(), "n", 5));
    }
}

// The reader stops once the text holds max_len - 3 characters, whatever
// comes next; the toolkit stops only once its text holds max_len characters,
// and completes an escape begun below that.
TEST_F(RvnArmUtilTest, UrlEncodingBesideTheToolkits)
{
    const auto reader = Reader().get<UrlEncode>("url_string_encode");
    const auto toolkit = Medialink().get<UrlEncode>("url_string_encode");
    ASSERT_NE(nullptr, reader);
    ASSERT_NE(nullptr, toolkit);
    struct Case
    {
        const char* name;
        const char* src;
        int32_t max_len;
        const char* reader;
        const char* toolkit;
    } const kCases[] = {
        {"room for every escape", "a b/\nZ9", 32, "a+b%2f%0aZ9", "a+b%2f%0aZ9"},
        {"four places: one byte", "abc", 4, "a", "abc"},
        {"an escape then a letter", "a/b", 6, "a%2f", "a%2fb"},
        {"three places: nothing", "abc", 3, "", "abc"},
        {"an escape begun below the limit", "a/", 2, "", "a%2f"},
        {"high byte", "\xe9", 8, "%e9", "%e9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char mine[40];
        char theirs[40];
        std::memset(mine, 'x', sizeof(mine));
        std::memset(theirs, 'x', sizeof(theirs));
        EXPECT_EQ(mine, reader(c.src, mine, c.max_len));
        EXPECT_EQ(theirs, toolkit(c.src, theirs, c.max_len));
        EXPECT_STREQ(c.reader, mine);
        EXPECT_STREQ(c.toolkit, theirs);
        EXPECT_EQ('x', mine[c.max_len]);  // nothing written past max_len bytes
    }
    // With no room at all the reader writes nothing, not even a terminator.
    for (const int32_t max_len : {0, -1}) {
        SCOPED_TRACE(max_len);
        char mine[40];
        std::memset(mine, 'x', sizeof(mine));
        EXPECT_EQ(mine, reader("a b", mine, max_len));
        EXPECT_EQ(std::string(sizeof(mine), 'x'), std::string(mine, sizeof(mine)));
    }
}

// A value that does not begin with a number gives the reader's default and
// the toolkit's 0.
TEST_F(RvnArmUtilTest, ProfileNumbersBesideTheToolkits)
{
    const auto reader = Reader().get<ProfileInt>("get_int_from_profile");
    const auto toolkit = Medialink().get<ProfileInt>("get_int_from_profile");
    ASSERT_NE(nullptr, reader);
    ASSERT_NE(nullptr, toolkit);
    const std::string path = OXTestHome() + "/numbers.ini";
    const std::string text = "[App]\nN = 42\nW = word\nE =\nB = 99999999999\n";
    ASSERT_TRUE(OXTestWriteFile(path, text.data(), text.size()));
    struct Case
    {
        const char* name;
        const char* key;
        const char* file;
        int32_t reader;
        int32_t toolkit;
    } const kCases[] = {
        {"number", "N", path.c_str(), 42, 42},
        {"word", "W", path.c_str(), -1, 0},
        {"empty value", "E", path.c_str(), -1, 0},
        {"beyond 32 bits", "B", path.c_str(), 2147483647, 2147483647},
        {"missing key", "X", path.c_str(), -1, -1},
        {"missing file", "N", "/nonexistent/numbers.ini", -1, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reader, reader("app", c.key, -1, c.file));
        EXPECT_EQ(c.toolkit, toolkit("app", c.key, -1, c.file));
    }
    std::remove(path.c_str());
}

// The decode table is complete before x64_init_decode_table is ever called,
// and both codecs keep within the buffer sizes they are given: a smaller
// text buffer is refused, a smaller data buffer gets what fits.
TEST_F(RvnArmUtilTest, Base64KeepsWithinItsBuffers)
{
    const auto encode = Reader().get<X64Encode>("x64_encode");
    const auto decode = Reader().get<X64Decode>("x64_decode");
    ASSERT_NE(nullptr, encode);
    ASSERT_NE(nullptr, decode);
    const unsigned char kData[] = {'A', 'B', 'C', 'D'};
    char text[9] = "--------";
    EXPECT_EQ(0, encode(kData, 4, text, 7));
    EXPECT_STREQ("--------", text);
    EXPECT_EQ(8, encode(kData, 4, text, 8));
    EXPECT_STREQ("QUJDRA==", text);
    struct Case
    {
        const char* name;
        int32_t room;
        int32_t written;
        const char* bytes;  // the data buffer afterwards, '-' where untouched
    } const kCases[] = {
        {"room for all: a group writes three bytes", 6, 4, "ABCD\0\0"},
        {"room for two", 2, 2, "AB----"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        unsigned char data[6];
        std::memset(data, '-', sizeof(data));
        EXPECT_EQ(c.written, decode("QUJDRA==", 8, data, c.room));
        EXPECT_EQ(std::string(c.bytes, 6), std::string(reinterpret_cast<const char*>(data), 6));
    }
}

// Worked out once and kept: the same dotted text at the same place.
TEST_F(RvnArmUtilTest, LocalAddressIsKept)
{
    const auto reader = Reader().get<LocalIp>("get_local_ip");
    ASSERT_NE(nullptr, reader);
    char* first = reader();
    ASSERT_NE(nullptr, first);
    const std::string text = first;
    unsigned a, b, c, d;
    char rest;
    EXPECT_EQ(4, std::sscanf(first, "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest)) << text;
    EXPECT_EQ(first, reader());
    EXPECT_EQ(text, reader());
}

}  // namespace

/*
 * Checks the null-tolerant string and memory helpers, the trimming functions, the home directory
 * lookup and the debug data writer, mostly at their edges: null pointers, zero lengths and empty
 * strings. The home directory test changes HOME for the whole process and puts it back at the end.
 * The debug data test works in a temporary folder and reads files back through FileBytes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "player/audio/TrvAudioUtil.h"
#include "testing/TestTempFolder.h"

TEST(TrvAudioText, NullTolerantStringFunctions)
{
    // Null gives -1, which cannot be mistaken for a length.
    EXPECT_EQ(TrvStrLen(nullptr), -1);
    EXPECT_EQ(TrvStrLen("abc"), 3);

    // Null sorts before a string and equals itself. The results are exactly -1, 0 and 1, not just
    // a sign as with strcmp.
    EXPECT_EQ(TrvStrCmp(nullptr, nullptr), 0);
    EXPECT_EQ(TrvStrCmp(nullptr, "a"), -1);
    EXPECT_EQ(TrvStrCmp("a", nullptr), 1);
    EXPECT_EQ(TrvStrCmp("abc", "abc"), 0);
    EXPECT_EQ(TrvStrCmp("ab", "abc"), -1);
    EXPECT_EQ(TrvStrCmp("b", "abc"), 1);
    EXPECT_EQ(TrvStrNCmp("abcX", "abcY", 3), 0);
    EXPECT_EQ(TrvStrNCmp("abcX", "abcY", 4), -1);
    // Unlike strncmp, a count of 0 does not mean equal here: the answer is the same as with a
    // count of 10.
    EXPECT_EQ(TrvStrNCmp("ab", "abc", 0), -1);
    EXPECT_EQ(TrvStrNCmp("ab", "abc", 10), -1);

    const char* s = "a.b.c";
    EXPECT_EQ(TrvStrChr(s, '.'), s + 1);
    EXPECT_EQ(TrvStrRChr(s, '.'), s + 3);
    // The terminator can be searched for too and is found at index 5.
    EXPECT_EQ(TrvStrChr(s, '\0'), s + 5);
    EXPECT_EQ(TrvStrChr(s, 'z'), nullptr);
    EXPECT_EQ(TrvStrChr(nullptr, 'a'), nullptr);
    EXPECT_EQ(TrvStrRChr(nullptr, 'a'), nullptr);

    const char* h = "abcabc";
    EXPECT_EQ(TrvStrStr(h, "bc"), h + 1);
    EXPECT_EQ(TrvStrRStr(h, "bc"), h + 4);
    // An empty needle matches at the start when searching forward, and at the terminator when
    // searching backward.
    EXPECT_EQ(TrvStrStr(h, ""), h);
    EXPECT_EQ(TrvStrRStr(h, ""), h + 6);
    EXPECT_EQ(TrvStrStr(h, "abcabcd"), nullptr);
    EXPECT_EQ(TrvStrStr(h, "x"), nullptr);
    EXPECT_EQ(TrvStrStr(nullptr, "a"), nullptr);
    EXPECT_EQ(TrvStrRStr(h, nullptr), nullptr);
}

TEST(TrvAudioText, CopyAndMemoryFunctions)
{
    char buf[8];
    // The filler shows which bytes a copy has touched.
    memset(buf, 'x', sizeof(buf));
    TrvStrNCpy(buf, "abc", 2);
    EXPECT_EQ(std::string(buf, 4), "abxx");  // two bytes, no terminator
    TrvStrNCpy(buf, "abc", 8);
    EXPECT_STREQ(buf, "abc");
    // A null source or a count of 0 returns the destination and leaves its text as it was.
    EXPECT_EQ(TrvStrNCpy(buf, nullptr, 4), buf);
    EXPECT_EQ(TrvStrNCpy(buf, "zz", 0), buf);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(TrvStrNCpy(nullptr, "zz", 3), nullptr);

    unsigned char m[4] = {1, 2, 3, 4};
    EXPECT_EQ(TrvMemSet(m, 9, 2), m);
    EXPECT_EQ(m[1], 9);
    EXPECT_EQ(m[2], 3);
    unsigned char d[4] = {};
    TrvMemCpy(d, m, 4);
    EXPECT_EQ(0, memcmp(d, m, 4));
    EXPECT_EQ(TrvMemSet(nullptr, 1, 4), nullptr);
    EXPECT_EQ(TrvMemCpy(d, nullptr, 4), d);
}

TEST(TrvAudioText, TrimKeepsInnerBlanks)
{
    // Trimming works in place, so the texts are arrays; writing to a string literal would be
    // undefined.
    char s[] = "  \tkey = a b \t ";
    TrimLeft(s);
    EXPECT_STREQ(s, "key = a b \t ");
    TrimRight(s);
    EXPECT_STREQ(s, "key = a b");
    // With nothing but blanks, the scan from the end has to stop at the first character.
    char blanks[] = " \t  ";
    TrimRight(blanks);
    EXPECT_STREQ(blanks, "");
    char plain[] = "x ";
    TrimLeft(plain);
    EXPECT_STREQ(plain, "x ");
    TrimLeft(nullptr);
    TrimRight(nullptr);
}

TEST(TrvAudioText, HomeDirectoryEndsWithSlash)
{
    const char* old = getenv("HOME");
    // Copied at once, because the setenv calls below may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    struct Case
    {
        const char* home;  // null: unset
        const char* want;
    };
    const Case cases[] = {{"/home/u", "/home/u/"}, {"/home/u/", "/home/u/"}, {"", "/"}, {nullptr, "/"}};
    for (const Case& c : cases) {
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        // The function allocates the result with new[] and the caller frees it.
        char* out = nullptr;
        GetHomeDirectory(&out);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.want);
        delete[] out;
    }
    // If HOME was unset before, nothing is needed: the last case has just unset it.
    if (old)
        setenv("HOME", saved.c_str(), 1);
}

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// Debug data goes to a file of the owner's alone, appended, and never
// through a link planted at its name.
TEST(TrvAudioText, DebugDataIsAppendedToAPrivateFileAndNoLinkIsFollowed)
{
    CTestTempFolder dir("debug_data_");
    const std::string file = dir.Path() + "/dump.pcm";
    const unsigned char first[] = {1, 2, 3};
    const unsigned char second[] = {4, 5};
    SaveDebugData(file.c_str(), first, sizeof(first));
    SaveDebugData(file.c_str(), second, sizeof(second));
    // Zero length and null data must both add nothing, so the file stays at 3 + 2 bytes.
    SaveDebugData(file.c_str(), second, 0);
    SaveDebugData(file.c_str(), nullptr, 2);
    EXPECT_EQ(FileBytes(file), std::string("\x01\x02\x03\x04\x05", 5));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string target = dir.Path() + "/target";
    const std::string link = dir.Path() + "/link.pcm";
    {
        // The inner block closes the stream, so the text is on disk before the link is tried.
        std::ofstream out(target);
        out << "kept";
    }
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    SaveDebugData(link.c_str(), first, sizeof(first));
    // Had the link been followed, three more bytes would stand after the text.
    EXPECT_EQ(FileBytes(target), "kept");
}

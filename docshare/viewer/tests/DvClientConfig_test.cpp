// The configuration files: the client file's INI reader and writer on
// files written out here, and the office loader's item reader and writer.
#include <gtest/gtest.h>

#include "docshare/viewer/ClientCfgFile.h"
#include "docshare/common/tests/PDTraceTestSupport.h"
#include "docshare/viewer/DvClientConfig.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A private folder that stands in as HOME while the test runs.
class ConfigDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/dvcfg-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_dir = tmpl;
        const char* home = std::getenv("HOME");
        m_oldHome = home != nullptr ? home : "";
        m_hadHome = home != nullptr;
        setenv("HOME", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadHome)
            setenv("HOME", m_oldHome.c_str(), 1);
        else
            unsetenv("HOME");
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(0, std::system(cmd.c_str()));
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static unsigned Mode(const std::string& path)
    {
        struct stat st{};
        stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
    static ino_t Inode(const std::string& path)
    {
        struct stat st{};
        stat(path.c_str(), &st);
        return st.st_ino;
    }
    std::string m_dir, m_oldHome;
    bool m_hadHome = false;
};

const char kIni[] = "# leading comment\n"
                    "[Conf]\n"
                    "DefaultSharingMode=1\n"
                    "Name = \"a quoted value\" \n"
                    "Single='x y'\n"
                    "Half=\"open\n"
                    "  # Hidden=1\n"
                    "Trail=abc;\n"
                    "Number= 42xyz\n"
                    "NotNumber=x42\n"
                    "Empty=\n"
                    "[ presentation ]\n"
                    "Only=here\n"
                    "Crlf=win\r\n"
                    "[Other]\n"
                    "Name=other section\n";

using ConfigFiles = ConfigDir;

TEST_F(ConfigFiles, IniReaderTable)
{
    std::string path = Write("any.cfg", kIni);
    struct Case {
        const char* section;
        const char* key;
        const char* want;
        int length;
    } const kCases[] = {
        {"Conf", "DefaultSharingMode", "1", 1},
        {"conf", "defaultsharingmode", "1", 1}, // names compare without case
        {"Conf", "Name", "a quoted value", 14},
        {"Conf", "Single", "x y", 3},
        {"Conf", "Half", "\"open", 5},  // one quote alone stays
        {"Conf", "Hidden", "dflt", 4},  // a comment line never matches
        {"Conf", "Trail", "abc;", 4},   // the profile reader keeps the ";"
        {"Conf", "Only", "dflt", 4},    // a key of another section is not found
        {"Presentation", "Only", "here", 4},
        {"Presentation", "Crlf", "win", 3},
        {"Other", "Name", "other section", 13},
        {"Missing", "Name", "dflt", 4},
        {"Conf", "Empty", "", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        char buf[64] = "garbage";
        EXPECT_EQ(c.length, PDGetPrivateProfileString(c.section, c.key, "dflt", buf, sizeof buf, path.c_str()));
        EXPECT_STREQ(c.want, buf);
    }
    char small[4];
    EXPECT_EQ(3, PDGetPrivateProfileString("Conf", "Name", "", small, sizeof small, path.c_str()));
    EXPECT_STREQ("a q", small);
    char buf[8];
    EXPECT_EQ(4, PDGetPrivateProfileString("Conf", "Name", "none", buf, sizeof buf, (m_dir + "/nofile").c_str()));

    EXPECT_EQ(42, PDGetPrivateProfileInt("Conf", "Number", 7, path.c_str()));
    EXPECT_EQ(0, PDGetPrivateProfileInt("Conf", "NotNumber", 7, path.c_str()));
    EXPECT_EQ(7, PDGetPrivateProfileInt("Conf", "Absent", 7, path.c_str()));
    EXPECT_EQ(7, PDGetPrivateProfileInt("Conf", "Number", 7, (m_dir + "/nofile").c_str()));
}

TEST_F(ConfigFiles, IniBuildingBlocks)
{
    char text[] = " \t value \r\n";
    EXPECT_STREQ("value", PDTrimString(text));
    const std::string kTrimAssert = "Assertion (lpszString) failed at file ";
    const size_t nAsserted = PDTestCountLine(PDTestAssertionLog(), kTrimAssert);
    EXPECT_EQ(nullptr, PDTrimString(nullptr));
    EXPECT_EQ(nAsserted + 1, PDTestCountLine(PDTestAssertionLog(), kTrimAssert));
    EXPECT_TRUE(PDIsCommentLine("  # x"));
    EXPECT_FALSE(PDIsCommentLine("   "));
    EXPECT_FALSE(PDIsCommentLine("a=#"));
    // A line longer than the reader's line is read in pieces: the piece
    // after the first 2047 characters is a line of its own.
    std::string longLine = "Pad=" + std::string(PD_INI_LINE_MAX - 4, 'x') + "Key=tail\n";
    std::string path = Write("long.cfg", "[S]\n" + longLine);
    char buf[16];
    EXPECT_EQ(4, PDGetPrivateProfileString("S", "Key", "", buf, sizeof buf, path.c_str()));
    EXPECT_STREQ("tail", buf);
    FILE* f = std::fopen(path.c_str(), "r");
    EXPECT_EQ(1, PDReadIni(f, "S", "Key", buf, sizeof buf));
    EXPECT_EQ(0, PDReadIni(f, "S", "Key", buf, sizeof buf)); // from the file's position on
    std::fclose(f);
}

// The writer's lookup: where the value starts in its line, in the section
// only, from the file's position on.
TEST_F(ConfigFiles, IniWriterLookupGivesTheValuesOffset)
{
    const std::string text = "[A]\nKey=in a\n[B]\n  Key = 12345\nOther=1\n";
    const std::string path = Write("offset.cfg", text);
    struct Case {
        const char* section;
        const char* key;
        int result;
        int32_t offset;
    } const kCases[] = {
        {"A", "Key", 1, int32_t(text.find("in a"))},
        {"b", "KEY", 1, int32_t(text.find("12345"))},
        {"B", "Missing", 0, -1},
        {"C", "Key", 0, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        FILE* f = std::fopen(path.c_str(), "r");
        ASSERT_NE(nullptr, f);
        int32_t offset = -1;
        EXPECT_EQ(c.result, PDWriteIni(f, c.section, c.key, "v", 2, &offset));
        EXPECT_EQ(c.offset, offset);
        std::fclose(f);
    }
    FILE* f = std::fopen(path.c_str(), "r");
    int32_t offset = -1;
    EXPECT_EQ(1, PDWriteIni(f, "A", "Key", nullptr, 0, &offset));
    EXPECT_EQ(0, PDWriteIni(f, "A", "Key", nullptr, 0, &offset)); // the file's position has passed it
    std::fclose(f);
}

TEST_F(ConfigFiles, IniWriterKeepsTheRestAndRewritesWhole)
{
    std::string path = Write("w.cfg", kIni);
    const std::string link = m_dir + "/w-link.cfg";
    ASSERT_EQ(0, ::link(path.c_str(), link.c_str()));
    // A value of the stored length at the end of its line is written where
    // it stands: the file keeps its mode and its links. Every other change
    // replaces the file with a private one.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        bool inPlace;
    } const kCases[] = {
        {"Conf", "DefaultSharingMode", "2", true},                     // same length
        {"Conf", "Trail", "xyz;", true},
        {"Conf", "Single", "a b", false},                              // quoted, same length
        {"Presentation", "Crlf", "lin", false},                        // CRLF, same length
        {"Conf", "DefaultSharingMode", "a much longer value", false}, // longer: nothing left behind
        {"Conf", "Name", "x", false},                                  // quoted, shorter
        {"Presentation", "Crlf", "linux", false},                      // CRLF line keeps its CR
        {"Other", "NewKey", "joins its section", false},               // not at the file's end
        {"Conf", "Only", "not the other section's", false},
        {"Brand New", "K", "v", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value);
        chmod(path.c_str(), 0644);
        const ino_t before = Inode(path);
        ASSERT_EQ(1, PDSetPrivateProfileString(c.section, c.key, "", c.value, 0, path.c_str()));
        char buf[64];
        PDGetPrivateProfileString(c.section, c.key, "", buf, sizeof buf, path.c_str());
        EXPECT_STREQ(c.value, buf);
        EXPECT_EQ(c.inPlace ? 0644u : 0600u, Mode(path));
        EXPECT_EQ(c.inPlace, Inode(path) == before);
        if (c.inPlace) {
            EXPECT_EQ(Read(path), Read(link));
        }
    }
    const std::string want = "# leading comment\n"
                             "[Conf]\n"
                             "DefaultSharingMode=a much longer value\n"
                             "Name =x\n"
                             "Single=a b\n"
                             "Half=\"open\n"
                             "  # Hidden=1\n"
                             "Trail=xyz;\n"
                             "Number= 42xyz\n"
                             "NotNumber=x42\n"
                             "Empty=\n"
                             "Only=not the other section's\n"
                             "[ presentation ]\n"
                             "Only=here\n"
                             "Crlf=linux\r\n"
                             "[Other]\n"
                             "Name=other section\n"
                             "NewKey=joins its section\n"
                             "[Brand New]\n"
                             "K=v\n";
    EXPECT_EQ(want, Read(path));

    // Refused: a line break would make a second entry; a missing file is not made.
    EXPECT_EQ(0, PDSetPrivateProfileString("Conf", "Name", "", "a\nInjected=1", 0, path.c_str()));
    EXPECT_EQ(0, PDSetPrivateProfileString("Conf", "Name", "", nullptr, 0, path.c_str()));
    EXPECT_EQ(want, Read(path));
    EXPECT_EQ(0, PDSetPrivateProfileString("Conf", "K", "", "v", 0, (m_dir + "/nofile").c_str()));
    EXPECT_NE(0, access((m_dir + "/nofile").c_str(), F_OK));

    // The integer form writes only a key that exists.
    EXPECT_EQ(1, PDSetPrivateProfileInt("Conf", "Number", -5, path.c_str()));
    EXPECT_EQ(-5, PDGetPrivateProfileInt("Conf", "Number", 0, path.c_str()));
    EXPECT_EQ(0, PDSetPrivateProfileInt("Conf", "Absent", 5, path.c_str()));
    EXPECT_EQ(0, PDGetPrivateProfileInt("Conf", "Absent", 0, path.c_str()));
}

// The writer sees the file as the reader does: in pieces of the reader's
// line, each up to its first NUL byte. A value it writes reads back, and
// every other entry reads as before.
TEST_F(ConfigFiles, IniWriterSeesTheLinesTheReaderSees)
{
    const std::string pad(PD_INI_LINE_MAX - 5, 'x');
    struct Case {
        const char* name;
        std::string text;
    } const kCases[] = {
        // "[S" then NULs and "]": no header for the reader.
        {"header cut by a NUL", std::string("[S\0\0]\nKey=old\n[T]\nA=1\n", 23)},
        // A header the reader meets in the second piece of a long line.
        {"header in a long line's second piece", "[R]\nPad=" + pad + "[S]\nA=1\n"},
        // The entry itself in a second piece; the piece before stays.
        {"entry in a long line's second piece", "[S]\nPad=" + pad + "Key=old\nA=1\n"},
        {"no line feed at the end", "[S]\nA=1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("pieces.cfg", c.text);
        char before[16];
        PDGetPrivateProfileString("S", "A", "-", before, sizeof before, path.c_str());
        ASSERT_EQ(1, PDSetPrivateProfileString("S", "Key", "", "written", 0, path.c_str()));
        char buf[16];
        PDGetPrivateProfileString("S", "Key", "", buf, sizeof buf, path.c_str());
        EXPECT_STREQ("written", buf);
        PDGetPrivateProfileString("S", "A", "-", buf, sizeof buf, path.c_str());
        EXPECT_STREQ(before, buf);
    }
}

TEST_F(ConfigFiles, ClientFileInHome)
{
    char path[512];
    PDGetClientConfigFileName(path);
    EXPECT_EQ(m_dir + "/.torva/client.cfg", path);
    // Before the file exists a write is not made and says so.
    EXPECT_EQ(0, PDWriteConfigString("Conf", "DefaultSharingMode", "2", 0));
    EXPECT_EQ(0, PDWriteConfigString("Conf", "DefaultSharingMode", nullptr, 0));
    EXPECT_NE(0, access(path, F_OK));
    // The file is made only in a folder that is there; missing, it still counts.
    EXPECT_EQ(1, PDInitConfig());
    EXPECT_NE(0, access((m_dir + "/.torva").c_str(), F_OK));
    ASSERT_EQ(0, mkdir((m_dir + "/.torva").c_str(), 0700));
    EXPECT_EQ(1, PDInitConfig());
    EXPECT_EQ("[Conf]\nDefaultSharingMode=1\n\n[ApplicationSharing]\n\n[Presentation]\n\n", Read(path));
    EXPECT_EQ(0600u, Mode(path));
    EXPECT_EQ(0, PDInitConfig());
    EXPECT_EQ(1, PDReadConfigInt("Conf", "DefaultSharingMode"));
    EXPECT_EQ(0, PDReadConfigInt("Conf", "Missing"));
    EXPECT_EQ(1, PDWriteConfigString("Presentation", "Last", "value;", 0));
    char buf[32];
    EXPECT_EQ(1, PDReadConfigString("Presentation", "Last", buf, sizeof buf));
    EXPECT_STREQ("value", buf); // one trailing ";" dropped
    EXPECT_EQ(0, PDReadConfigString("Presentation", "Missing", buf, sizeof buf));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(0, PDReadConfigString("Presentation", "Last", nullptr, 0));
    EXPECT_EQ(1, PDWriteConfigInt("Conf", "DefaultSharingMode", 12345));
    EXPECT_EQ(12345, PDReadConfigInt("Conf", "DefaultSharingMode"));
}

TEST_F(ConfigFiles, ItemReaderTable)
{
    std::string path = Write("torvaimport.cfg",
                             "[Other]\n"
                             "StarOfficeApplication=/wrong/section\n"
                             "[StarOffice]\n"
                             "MyStarOfficeApplication=/longer/name\n"
                             "JVMLocation=/usr/lib/jvm\r\n"
                             "TITLE10=ten\n"
                             "Spaced = kept as is \n"
                             "[Next]\n"
                             "StarOfficeJavaClasses=/next/section\n"
                             "[StarOffice2]\n"
                             "Last=no newline");
    CClientCfgFile file(path.c_str());
    struct Case {
        const char* section;
        const char* key;
        const char* want; // null: not found
    } const kCases[] = {
        {"StarOffice", "StarOfficeApplication", nullptr}, // only in another section or inside a longer name
        {"StarOffice", "JVMLocation", "/usr/lib/jvm\r"},  // the carriage return stays
        {"StarOffice", "TITLE1", nullptr},                // not a prefix of TITLE10
        {"StarOffice", "TITLE10", "ten"},
        {"StarOffice", "Spaced ", " kept as is "},
        {"StarOffice", "StarOfficeJavaClasses", nullptr}, // the next section does not count
        {"StarOffice2", "Last", "no newline"},
        {"Missing", "JVMLocation", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        char* value = reinterpret_cast<char*>(1);
        int rc = file.ReadItem(c.section, c.key, &value);
        if (c.want == nullptr) {
            EXPECT_EQ(-1, rc);
            EXPECT_EQ(nullptr, value);
        } else {
            ASSERT_EQ(0, rc);
            EXPECT_STREQ(c.want, value);
        }
        delete[] value;
    }
    // Where the section begins: at the first "[StarOffice]" anywhere; a
    // repeated header of it goes on with it.
    struct Header {
        const char* text;
        const char* want;
    } const kHeaders[] = {
        {"[StarOffice] \nJVMLocation=/a\n", "/a"},
        {"x[StarOffice]\nJVMLocation=/a\n", "/a"},
        {"[StarOffice]\r\nJVMLocation=/a\r\n", "/a\r"},
        {"[StarOffice]\n[StarOffice]\nJVMLocation=/a\n", "/a"},
        {"[StarOffice]\n[Other]\nJVMLocation=/a\n", nullptr},
        {"[StarOffice] JVMLocation=/a\n", nullptr},
    };
    for (const Header& h : kHeaders) {
        SCOPED_TRACE(h.text);
        char* found = nullptr;
        const int rc = CClientCfgFile(Write("header.cfg", h.text).c_str()).ReadItem("StarOffice", "JVMLocation", &found);
        EXPECT_EQ(h.want ? 0 : -1, rc);
        EXPECT_STREQ(h.want, found);
        delete[] found;
    }
    char* value = nullptr;
    EXPECT_EQ(-1, CClientCfgFile(Write("empty.cfg", "").c_str()).ReadItem("StarOffice", "JVMLocation", &value));
    EXPECT_EQ(-1, CClientCfgFile((m_dir + "/none.cfg").c_str()).ReadItem("StarOffice", "JVMLocation", &value));
    EXPECT_EQ(nullptr, value);
}

TEST_F(ConfigFiles, ItemWriter)
{
    std::string path = m_dir + "/client.cfg";
    CClientCfgFile file(path.c_str());
    ASSERT_EQ(0, file.WriteItem("StarOffice", "JVMLocation", "/usr/bin/java"));
    EXPECT_EQ("[StarOffice]\nJVMLocation=/usr/bin/java\n", Read(path));
    EXPECT_EQ(0600u, Mode(path));
    ASSERT_EQ(0, file.WriteItem("StarOffice", "StarOfficeApplication", "/usr/lib/libreoffice/program"));
    ASSERT_EQ(0, file.WriteItem("StarOffice", "JVMLocation", "/opt/a/much/longer/java"));
    EXPECT_EQ("[StarOffice]\nStarOfficeApplication=/usr/lib/libreoffice/program\nJVMLocation=/opt/a/much/longer/java\n",
              Read(path));
    // Other sections and their lines stay; the section is under the first
    // "[StarOffice]" that ends its line, else a header is added; an entry
    // is the line of the whole key. Each entry written reads back.
    struct Rewrite {
        const char* name;
        const char* before;
        const char* key;
        const char* after;
    } const kRewrites[] = {
        {"header ending the file", "[Conf]\nDefaultSharingMode=1\n[StarOffice]", "JVMLocation",
         "[Conf]\nDefaultSharingMode=1\n[StarOffice]\nJVMLocation=/j\n[StarOffice]\n"},
        {"no section", "[Conf]\nDefaultSharingMode=1", "JVMLocation",
         "[Conf]\nDefaultSharingMode=1\n[StarOffice]\nJVMLocation=/j\n"},
        {"header inside a line", "x[StarOffice]\nA=1\n", "JVMLocation", "x[StarOffice]\nJVMLocation=/j\nA=1\n"},
        {"header ended by a carriage return", "[StarOffice]\r\nJVMLocation=/old\r\n", "JVMLocation",
         "[StarOffice]\r\nJVMLocation=/j\n"},
        {"a longer key", "[StarOffice]\nMyStarOfficeApplication=/x\n", "StarOfficeApplication",
         "[StarOffice]\nStarOfficeApplication=/j\nMyStarOfficeApplication=/x\n"},
        {"another section's key", "[StarOffice]\n[Other]\nJVMLocation=/x\n", "JVMLocation",
         "[StarOffice]\nJVMLocation=/j\n[Other]\nJVMLocation=/x\n"},
        {"a key holding =", "[StarOffice]\n", "A=B", "[StarOffice]\nA=B=/j\n"},
    };
    for (const Rewrite& r : kRewrites) {
        SCOPED_TRACE(r.name);
        Write("client.cfg", r.before);
        ASSERT_EQ(0, file.WriteItem("StarOffice", r.key, "/j"));
        EXPECT_EQ(r.after, Read(path));
        char* back = nullptr;
        ASSERT_EQ(0, file.ReadItem("StarOffice", r.key, &back));
        EXPECT_STREQ("/j", back);
        delete[] back;
    }
    Write("client.cfg", "");
    ASSERT_EQ(0, file.WriteItem("Star]Office", "A", "x"));
    EXPECT_EQ("[Star]Office]\nA=x\n", Read(path));
    Write("client.cfg", "[Conf]\nDefaultSharingMode=1");
    ASSERT_EQ(0, file.WriteItem("StarOffice", "JVMLocation", "/j"));
    // Both readers agree on what was written.
    char buf[16];
    EXPECT_EQ(2, PDGetPrivateProfileString("StarOffice", "JVMLocation", "", buf, sizeof buf, path.c_str()));
    // Refused, nothing changed, 0: line breaks in any part, an unwritable folder.
    const std::string before = Read(path);
    EXPECT_EQ(0, file.WriteItem("StarOffice", "JVMLocation", "/j\n[Evil]"));
    EXPECT_EQ(0, file.WriteItem("StarOffice", "A\nB", "x"));
    EXPECT_EQ(0, file.WriteItem("Star\nOffice", "A", "x"));
    EXPECT_EQ(before, Read(path));
    CClientCfgFile nowhere((m_dir + "/no/such/dir/client.cfg").c_str());
    EXPECT_EQ(0, nowhere.WriteItem("StarOffice", "JVMLocation", "/j"));
    EXPECT_EQ(0, nowhere.WriteItem("StarOffice", "JVMLocation", "/j", 0));
    EXPECT_FALSE(std::ifstream(m_dir + "/no/such/dir/client.cfg").good());
    // A file there that cannot be opened or read is left as it stands, not
    // taken as empty and replaced by a lone section.
    struct Unreadable {
        const char* name;
        const char* target; // of the link at the file's name
    } const kUnreadable[] = {
        {"a link to itself", "loop.cfg"},
        {"a link to a folder", "."},
    };
    for (const Unreadable& u : kUnreadable) {
        SCOPED_TRACE(u.name);
        const std::string link = m_dir + "/loop.cfg";
        unlink(link.c_str());
        ASSERT_EQ(0, symlink(u.target, link.c_str()));
        EXPECT_EQ(0, CClientCfgFile(link.c_str()).WriteItem("StarOffice", "JVMLocation", "/j"));
        char target[64] = {};
        EXPECT_EQ(std::strlen(u.target), size_t(readlink(link.c_str(), target, sizeof target - 1)));
        EXPECT_STREQ(u.target, target);
        unlink(link.c_str());
    }

    // A write that fails part way (the file size limit reached) leaves the
    // file whole as it was: the text goes into a private file first.
    const std::string kept = "[Conf]\nDefaultSharingMode=1\n[StarOffice]\nJVMLocation=/j\n";
    Write("client.cfg", kept);
    struct rlimit limit{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &limit));
    const struct rlimit cut = {rlim_t(kept.size() + 4), limit.rlim_max};
    void (*onSize)(int) = signal(SIGXFSZ, SIG_IGN);
    const int rc = setrlimit(RLIMIT_FSIZE, &cut) == 0
                       ? file.WriteItem("StarOffice", "JVMLocation", "/a/path/longer/than/the/limit")
                       : 99;
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, onSize);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(kept, Read(path));

    // One round of the four-argument form: a missing section gets only its
    // header (-1), the next round the entry.
    Write("client.cfg", "[Conf]\nA=1\n");
    EXPECT_EQ(-1, file.WriteItem("StarOffice", "JVMLocation", "/j", 0));
    EXPECT_EQ("[Conf]\nA=1\n[StarOffice]\n", Read(path));
    EXPECT_EQ(0, file.WriteItem("StarOffice", "JVMLocation", "/j", 0));
    EXPECT_EQ("[Conf]\nA=1\n[StarOffice]\nJVMLocation=/j\n", Read(path));

    unsigned char text[] = "\r\n\nkey=1\n";
    EXPECT_EQ(text + 3, CClientCfgFile::TrimString(text));
    EXPECT_EQ(text + 3, CClientCfgFile::TrimString(text + 3));
}

} // namespace

// Office settings through memory archives: requests and queries read field
// by field, the answer's exact bytes, the folder checks on trees built here,
// and the client configuration they write.
#include <gtest/gtest.h>

#include "docshare/viewer/DvOfficeSettings.h"
#include "docshare/viewer/OfficeLoader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Test inputs and expected answers are plain byte vectors, so a mismatch in field order, length or
// byte order shows up as unequal bytes.
typedef std::vector<uint8_t> Bytes;

// Appends the value low byte first, so 2 becomes 02 00 00 00. The same vector comes back, which
// lets Request end with this call.
Bytes& U32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

// A string is its length in four bytes and then its characters, with no terminator: "/o" gives 02
// 00 00 00 2F 6F, and an empty string gives four zero bytes.
Bytes& Str(Bytes& b, const std::string& s)
{
    U32(b, uint32_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

// The layout serves both ways: as the input the reader parses and as the answer the writer must
// produce. The result is copied out of the reference U32 returns before the local vector ends.
Bytes Request(const std::string& office, const std::string& classes, const std::string& java, uint32_t quality)
{
    Bytes b;
    Str(b, office);
    Str(b, classes);
    Str(b, java);
    return U32(b, quality);
}

// Points HOME at a fresh folder for each test, because the client configuration is expected at
// .torva/client.cfg below it; without this a test would touch the real user's settings.
class OfficeSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the name has to be a writable array and not a
        // literal.
        char tmpl[] = "/tmp/dvsettings-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_home = std::string(tmpl) + "/";
        const char* home = std::getenv("HOME");
        // An unset HOME and an empty one are told apart, so that TearDown can unset it again. The
        // value is copied because setenv may invalidate the pointer from getenv.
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
        ASSERT_EQ(0, std::system(("rm -rf '" + m_home + "'").c_str()));
    }
    // Creates the parent folders first, then writes. The temporary stream is closed at the end of
    // its statement, before chmod sets the mode, so a script written here can be run at once.
    void Put(const std::string& rel, const std::string& text, mode_t mode = 0644)
    {
        std::string path = m_home + rel;
        ASSERT_EQ(0, std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str()));
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Copies the whole archive whatever its position. The archive can hold more than the answer,
    // which is why several tests compare just a prefix.
    static Bytes Answer(CPDMemArchive& ar) { return Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize()); }

    std::string m_home, m_oldHome;
    bool m_hadHome = false;
};

TEST_F(OfficeSettings, RequestsAndQueries)
{
    DvOfficeSettings s;
    Bytes ok = Request("/o", "/c", "/j", 2);
    ASSERT_EQ(0, DvReadOfficeSettings(ok.data(), ok.size(), s));
    EXPECT_EQ("/o", s.strOffice);
    EXPECT_EQ("/c", s.strClasses);
    EXPECT_EQ("/j", s.strJava);
    EXPECT_EQ(2, s.nQuality);
    // The failures come at different points: a quality one byte short, no bytes, a length that is
    // -1 when signed, and a length of 9 with two bytes behind it.
    struct Case {
        const char* name;
        Bytes bytes;
    } const kCases[] = {
        {"no quality", Bytes(ok.begin(), ok.end() - 1)},
        {"empty", {}},
        {"negative length", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 'x'}},
        {"length past the end", Bytes{9, 0, 0, 0, 'a', 'b'}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DvOfficeSettings untouched;
        // A value set beforehand shows that a failed read leaves the caller's settings as they
        // were.
        untouched.strOffice = "kept";
        EXPECT_EQ(-1, DvReadOfficeSettings(c.bytes.data(), c.bytes.size(), untouched));
        EXPECT_EQ("kept", untouched.strOffice);
    }
    Bytes query;
    U32(query, 1);
    // 300 characters exceed what the query keeps: the path comes back cut to 255, yet all 300 must
    // be present, so one byte fewer is a failure.
    Str(query, std::string(300, 'j'));
    int32_t flag = 0;
    std::string path;
    ASSERT_EQ(0, DvReadOfficeQuery(query.data(), query.size(), flag, path));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(std::string(255, 'j'), path);
    EXPECT_EQ(-1, DvReadOfficeQuery(query.data(), query.size() - 1, flag, path));
}

TEST_F(OfficeSettings, AnswerBytesFromTheStart)
{
    CPDMemArchive ar;
    // Forty bytes of other data leave the position at 40. The 52-byte answer must start at 0 and
    // cover them; appended, it would leave 0xEE in front.
    Bytes junk(40, 0xEE);
    ar.Write(junk.data(), DWORD(junk.size()));
    DvWriteOfficeSettings(ar, {"/usr/lib/libreoffice/program", "", "/usr/bin", 100});
    Bytes want = Request("/usr/lib/libreoffice/program", "", "/usr/bin", 100);
    Bytes got = Answer(ar);
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(want, Bytes(got.begin(), got.begin() + long(want.size())));
}

TEST_F(OfficeSettings, FolderChecksAndTheConfigurationWritten)
{
    Put("office/program/soffice", "", 0755);
    Put("jre/bin/java", "", 0755);
    const std::string office = m_home + "office/program", classes = m_home + "office", java = m_home + "jre/bin";
    // The first three rows spoil one folder each; the last spoils all three and must still give
    // the Java code, 1.
    struct Case {
        const char* name;
        DvOfficeSettings settings;
        int code;
    } const kCases[] = {
        {"Java folder without java", {office, classes, m_home + "office", 2}, 1},
        {"office folder without soffice", {m_home + "jre", classes, java, 2}, 2},
        {"class path missing", {office, m_home + "none", java, 2}, 3},
        {"Java checked first", {m_home + "none", m_home + "none", m_home + "none", 2}, 1},
    };
    const std::string cfg = m_home + ".torva/client.cfg";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        COfficeLoaderConfig config;
        EXPECT_EQ(c.code, DvSaveOfficeSettings(c.settings, config));
        EXPECT_NE(0, access(cfg.c_str(), F_OK)); // nothing written
        const char *title = nullptr, *text = nullptr;
        EXPECT_TRUE(DvOfficeSettingsMessage(c.code, &title, &text));
    }
    // All empty: written as they are.
    COfficeLoaderConfig config;
    // Empty folders pass without a check. The quality is not in the file, so DvReadConfig below
    // takes it as an argument.
    EXPECT_EQ(0, DvSaveOfficeSettings({"", "", "", 1}, config));
    EXPECT_EQ("[StarOffice]\nJVMLocation=\nStarOfficeJavaClasses=\nStarOfficeApplication=\n", Read(cfg));
    // Usable folders: written, and the answer reads them back with the quality.
    EXPECT_EQ(0, DvSaveOfficeSettings({office, classes, java, 4}, config));
    CPDMemArchive ar;
    DvReadConfig(ar, 4);
    EXPECT_EQ(Request(office, classes, java, 4), Answer(ar));
}

// The query with its flag runs the configuration helper with the Java path
// as one argument, then answers.
TEST_F(OfficeSettings, QueryRunsTheConfigurationHelper)
{
    // The script writes 3 only if its first argument is the whole path, space included; split at
    // the space, the path would leave no code to report.
    Put("helpers/runconfig", "#!/bin/sh\n[ \"$1\" = '/opt/my jre' ] && echo 3 > \"$HOME/.TRVRC\"\n", 0755);
    Put(".torva/client.cfg", "[StarOffice]\nJVMLocation=/usr/bin\n");
    Bytes query;
    U32(query, 1);
    Str(query, "/opt/my jre");
    CPDMemArchive ar;
    ar.Write(query.data(), DWORD(query.size()));
    // Writing left the position at the end; the query is read from the start of the same archive
    // that then receives the answer.
    ar.Seek(PDSEEK_BEGIN, 0);
    // The failure is shown once the answer is written.
    struct Shown {
        CPDMemArchive* pAr;
        int nCode;
        DWORD nAnswered;
    } shown{&ar, 0, 0};
    auto show = [](void* p, int nCode) {
        auto& s = *static_cast<Shown*>(p);
        s.nCode = nCode;
        s.nAnswered = s.pAr->GetArchiveSize();
    };
    EXPECT_EQ(3, DvQueryOfficeParam(ar, 2, m_home + "helpers/", show, &shown));
    EXPECT_EQ(3, shown.nCode);
    // Equal sizes during the callback and after the call show that the answer was complete before
    // the failure was shown.
    EXPECT_EQ(ar.GetArchiveSize(), shown.nAnswered);
    EXPECT_STREQ("StarOffice/OpenOffice and Java 1.3 not detected.\nThis feature requires StarOffice/OpenOffice and "
                 "Java 1.3 installed on\nyour system to work. Please install the required softwares and try again.",
                 DvRunConfigErrorText(3));
    Bytes want = Request("", "", "/usr/bin", 2);
    Bytes got = Answer(ar);
    EXPECT_EQ(want, Bytes(got.begin(), got.begin() + long(want.size())));
    EXPECT_EQ(nullptr, DvLaunchJVMErrorText(3));
    EXPECT_EQ(nullptr, DvLaunchOfficeErrorText(0));

    // A request cut short is answered all the same, from what it holds.
    const struct {
        const char* name;
        Bytes request;
    } kShort[] = {
        {"no request", {}},
        {"the path cut short", {0, 0, 0, 0, 9, 0, 0, 0, 'a', 'b'}},
        {"a negative length", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}},
    };
    // The flag is 0 or absent in these rows, so the call returns 0 and answers from the unchanged
    // configuration, with the same bytes as before.
    for (const auto& c : kShort) {
        SCOPED_TRACE(c.name);
        CPDMemArchive arShort;
        if (!c.request.empty())
            arShort.Write(c.request.data(), DWORD(c.request.size()));
        arShort.Seek(PDSEEK_BEGIN, 0);
        EXPECT_EQ(0, DvQueryOfficeParam(arShort, 2, m_home + "helpers/"));
        got = Answer(arShort);
        ASSERT_LE(want.size(), got.size());
        EXPECT_EQ(want, Bytes(got.begin(), got.begin() + long(want.size())));
    }
}

} // namespace

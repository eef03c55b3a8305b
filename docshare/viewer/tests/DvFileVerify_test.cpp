// The opener's file checks: DKX headers written out here, and office
// packages made by LibreOffice from flat XML and plain text.
#include <gtest/gtest.h>

#include "docshare/viewer/DvFileVerify.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

class FileVerify : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/dvverify-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_dir = std::string(tmpl) + "/";
    }
    void TearDown() override { ASSERT_EQ(0, std::system(("rm -rf '" + m_dir + "'").c_str())); }
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = m_dir + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path;
    }
    std::string m_dir;
};

// "KDOC", version, header size 0x40, document size; then padding up to total.
std::vector<uint8_t> Dkx(uint8_t version, uint32_t docSize, size_t total)
{
    std::vector<uint8_t> b = {'K', 'D', 'O', 'C', version, 0x40, 0x00, uint8_t(docSize), uint8_t(docSize >> 8),
                              uint8_t(docSize >> 16), uint8_t(docSize >> 24)};
    b.resize(total, 0);
    return b;
}

TEST_F(FileVerify, DkxHeaders)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int code;
    } const kCases[] = {
        {"version 15, sizes agree", Dkx(15, 64, 64), 0},
        {"version 14", Dkx(14, 11, 11), 0},
        {"version 16", Dkx(16, 64, 64), 2},
        {"file longer than the header says", Dkx(15, 64, 65), 3},
        {"file shorter", Dkx(15, 64, 63), 3},
        {"cut after the version", std::vector<uint8_t>{'K', 'D', 'O', 'C', 15, 0x40}, 3},
        {"cut in the signature", std::vector<uint8_t>{'K', 'D'}, 1},
        {"empty", {}, 1},
        {"other signature", std::vector<uint8_t>{'C', 'O', 'D', 'K', 15, 0, 0, 11, 0, 0, 0}, 1},
        {"a ZIP", std::vector<uint8_t>{'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, VerifyDKXFile(Put("f.dkx", c.bytes).c_str()));
    }
    EXPECT_EQ(-1, VerifyDKXFile((m_dir + "missing.dkx").c_str()));
    EXPECT_EQ(-1, VerifyDKXFile(m_dir.c_str()));
    EXPECT_EQ(-1, VerifyDKXFile(nullptr));
    // A pipe by that name is no file: refused at once, not waited on.
    const std::string fifo = m_dir + "pipe.dkx";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    EXPECT_EQ(-1, VerifyDKXFile(fifo.c_str()));
}

TEST_F(FileVerify, OfficePackagesFromLibreOffice)
{
    const std::string tests = OFFICE_TEST_DIR;
    ASSERT_EQ(0, std::system(("cd '" + m_dir + "' && python3 '" + tests + "/office_deck.py' deck.fodp 2 && python3 '" +
                              tests + "/office_deck.py' drawing.fodg 2 draw && printf 'plain text\\n' > note.txt")
                                 .c_str()));
    // Three conversions side by side, each with a profile of its own.
    std::string convert;
    int profile = 0;
    for (const char* job : {"odp deck.fodp", "odg drawing.fodg", "docx note.txt"}) {
        convert += "soffice --headless --norestore '-env:UserInstallation=file://" + m_dir + "p" +
                   std::to_string(profile) + "' --convert-to " + job + " > log" + std::to_string(profile) + " 2>&1 & ";
        ++profile;
    }
    ASSERT_EQ(0, std::system(("cd '" + m_dir + "' && (" + convert + "wait)").c_str()));
    struct Case {
        const char* name;
        int want;
    } const kCases[] = {
        {"deck.odp", 1}, {"drawing.odg", 1}, {"note.docx", 0}, {"note.txt", 0}, {"deck.fodp", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, access((m_dir + c.name).c_str(), R_OK)) << std::system(("cat '" + m_dir + "'log*").c_str());
        EXPECT_EQ(c.want, VerifyOfficeFile((m_dir + c.name).c_str()));
    }
    // The package cut inside its media type is not taken; its first 85 bytes
    // (30 of header, "mimetype" and the 47-byte media type) are enough.
    EXPECT_EQ(0, std::system(("head -c 60 '" + m_dir + "deck.odp' > '" + m_dir + "cut.odp'").c_str()));
    EXPECT_EQ(0, VerifyOfficeFile((m_dir + "cut.odp").c_str()));
    EXPECT_EQ(0, std::system(("head -c 85 '" + m_dir + "deck.odp' > '" + m_dir + "short.odp'").c_str()));
    EXPECT_EQ(1, VerifyOfficeFile((m_dir + "short.odp").c_str()));
    EXPECT_EQ(0, VerifyOfficeFile((m_dir + "missing.odp").c_str()));
    EXPECT_EQ(0, VerifyOfficeFile(nullptr));
}

} // namespace

// The import loop: status files written here and ticked by hand, then the
// shipped helpers converting a LibreOffice deck, and a stop request.
#include <gtest/gtest.h>
#include "docshare/viewer/tests/OfficeTestHome.h"

#include "docshare/viewer/OfficeImport.h"
#include "docshare/viewer/OfficeLoader.h"
#include "docshare/viewer/OfficeProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kShippedHelpers = OFFICE_HELPER_DIR;

// Records what the import asked of the application.
struct RecordingSink : IOfficeImportSink {
    bool OfficeImportEnsureDocument() override
    {
        ++documentAsks;
        return allowDocument;
    }
    void OfficeImportAddPage(const char* path, int n) override
    {
        std::ifstream in(path, std::ios::binary);
        char soi[2] = {};
        in.read(soi, 2);
        std::string p = path;
        pages.push_back(std::to_string(n) + ":" + p.substr(p.rfind('/') + 1));
        jpegs += (uint8_t(soi[0]) == 0xFF && uint8_t(soi[1]) == 0xD8) ? 1 : 0;
    }
    void OfficeImportFirstPage() override { ++firstPages; }
    void OfficeImportEnded(bool bFail, int nState) override
    {
        ++ends;
        failed = bFail;
        state = nState;
    }
    bool allowDocument = true;
    int documentAsks = 0, firstPages = 0, ends = 0, state = 99, jpegs = 0;
    bool failed = false;
    std::vector<std::string> pages;
};

class OfficeImportLoop : public OfficeTestHome {
protected:
    static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

TEST_F(OfficeImportLoop, StatusFilesTickedByHand)
{
    struct Case {
        const char* name;
        std::string status; // {F} stands for the folder
        bool allowDocument;
        std::vector<std::string> pages;
        int ends;
        bool failed;
        int state;
    } const kCases[] = {
        {"not ready", "1|deck|1|3|", true, {}, 0, false, 99},
        {"conversion failed", "0|deck.odp|100|0|", true, {}, 1, true, 0},
        {"office not usable", "2|deck.odp|100|0|", true, {}, 1, true, 2},
        {"three pages at once", "1|deck.odp|100|3|TITLE1|{F}a.jpg|TITLE2|{F}b.jpg|TITLE3|{F}c.jpg|", true,
         {"0:a.jpg", "1:b.jpg", "2:c.jpg"}, 1, false, 1},
        {"two of three", "1|deck.odp|100|3|TITLE1|{F}a.jpg|TITLE2|{F}b.jpg|", true, {"0:a.jpg", "1:b.jpg"}, 0, false,
         99},
        {"no document yet", "1|deck.odp|100|3|TITLE1|{F}a.jpg|", false, {}, 0, false, 99},
        {"a page outside the folder", "1|deck.odp|100|2|TITLE1|/etc/hostname|", true, {}, 0, false, 99},
        // "TITLE1" begins "TITLE10" too: page 1 is not page 10's image.
        {"page 10 listed before page 1", "1|deck.odp|100|1|TITLE10|{F}b.jpg|TITLE1|{F}a.jpg|", true, {"0:a.jpg"}, 1,
         false, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        sink.allowDocument = c.allowDocument;
        COfficeImport import("/docs/deck.odp", &sink);
        const std::string folder = import.GetFolder();
        ASSERT_FALSE(folder.empty());
        struct stat st{};
        ASSERT_EQ(0, stat(folder.c_str(), &st));
        EXPECT_EQ(0700u, st.st_mode & 0777u);
        std::string text = c.status;
        for (size_t at; (at = text.find("{F}")) != std::string::npos;)
            text.replace(at, 3, folder);
        for (const char* img : {"a.jpg", "b.jpg", "c.jpg"})
            Put(folder + img, "\xFF\xD8 jpeg");
        Put(folder + "deck.odp.dat", text);
        import.OnTimerTick();
        EXPECT_EQ(c.pages, sink.pages);
        EXPECT_EQ(int(c.pages.size()), sink.jpegs);
        EXPECT_EQ(c.pages.empty() ? 0 : 1, sink.firstPages);
        EXPECT_EQ(c.ends, sink.ends);
        EXPECT_EQ(c.failed, sink.failed);
        EXPECT_EQ(c.state, sink.state);
        for (size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_FALSE(Exists(folder + c.pages[i].substr(2))); // imported images are deleted
        EXPECT_TRUE(Exists("/etc/hostname"));
        if (!c.allowDocument) { // the same page is tried again
            sink.allowDocument = true;
            import.OnTimerTick();
            EXPECT_EQ(std::vector<std::string>{"0:a.jpg"}, sink.pages);
        }
        import.OnTimerTick(); // nothing twice
        EXPECT_LE(sink.ends, 1);
    }
}

// The office locations come from the client configuration as the import
// is made; the search paths stay empty.
TEST_F(OfficeImportLoop, LocationsFromTheClientConfiguration)
{
    COfficeLoaderConfig().WriteClientCfg("/opt/office/program", "/opt/office/classes", "/opt/jre/bin");
    RecordingSink sink;
    COfficeImport import("/docs/deck.odp", &sink);
    EXPECT_STREQ("/opt/office/program", import.GetStarOfficeLocation());
    EXPECT_STREQ("/opt/office/classes", import.GetClassesLocation());
    EXPECT_STREQ("/opt/jre/bin", import.GetJVMLocation());
    EXPECT_STREQ("", import.GetJVMSearchPath());
    EXPECT_STREQ("", import.GetStarOfficeSearchPath());
}

TEST_F(OfficeImportLoop, StopWritesTheFlagAndEndsOnce)
{
    RecordingSink sink;
    std::string folder;
    {
        COfficeImport import("/docs/deck.odp", &sink);
        folder = import.GetFolder();
        import.Stop();
        EXPECT_EQ(folder + "deck.odp.flg", import.GetStopFlagPath());
        EXPECT_EQ("STOP", Read(import.GetStopFlagPath()));
        EXPECT_TRUE(import.IsEnded());
        import.Stop();
        Put(folder + "deck.odp.dat", "0|deck.odp|100|0|");
        import.OnTimerTick();
    }
    EXPECT_EQ(1, sink.ends);
    EXPECT_TRUE(sink.failed);
    EXPECT_EQ(-1, sink.state);
    EXPECT_FALSE(Exists(folder)); // the folder goes with the import
}

// The shipped helpers over LibreOffice: a three-slide deck ends with three
// pages; a stop before the export leaves no page.
TEST_F(OfficeImportLoop, ShippedHelpersImportADeck)
{
    const std::string deck = m_dir + "deck.fodp";
    ASSERT_EQ(0, std::system(("python3 '" + std::string(OFFICE_TEST_DIR) + "/office_deck.py' '" + deck + "' 3").c_str()));
    ASSERT_EQ(0, std::system(("cd '" + m_dir + "' && soffice --headless --norestore '-env:UserInstallation=file://" +
                              m_dir + "p' --convert-to odp deck.fodp >/dev/null 2>&1")
                                 .c_str()));
    const std::string odp = m_dir + "deck.odp";
    RecordingSink sink;
    COfficeImport import(odp.c_str(), &sink);
    ASSERT_TRUE(import.Start(kShippedHelpers, 7000, 100));
    // The loader's timer ticks every 1500 ms; here a tick every 50 ms until it ends.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    while (!import.IsEnded() && std::chrono::steady_clock::now() < end) {
        import.OnTimerTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(import.IsEnded());
    EXPECT_FALSE(sink.failed);
    EXPECT_EQ((std::vector<std::string>{"0:page1.jpg", "1:page2.jpg", "2:page3.jpg"}), sink.pages);
    EXPECT_EQ(3, sink.jpegs);
    EXPECT_EQ(1, sink.firstPages);

    RecordingSink stopped;
    COfficeImport second(odp.c_str(), &stopped);
    Put(second.GetStopFlagPath(), "STOP"); // closed before the export began
    ASSERT_TRUE(second.Start(kShippedHelpers, 7000, 100));
    pid_t exporter = second.GetExporterPid();
    for (int i = 0; i < 3000 && OfficeChildRunning(exporter); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(OfficeChildRunning(exporter));
    second.Stop();
    EXPECT_FALSE(Exists(second.GetFolder() + "page1.jpg"));
    EXPECT_TRUE(stopped.pages.empty());
}

} // namespace

// The unrecognised-data store: handles as stream offsets, the memory window in
// front of the stream file, records loaded back after the window moved, a
// record longer than the window, the private file and its removal.
#include "base/tests/OXTestSupport.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDTempFile.h"
#include "docshare/object/PDUnrecog.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 13);
    return b;
}

DWORD Add(CPDUnrecogManager& store, Bytes bytes)
{
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    return store.AddObject(ar, static_cast<DWORD>(bytes.size()));
}

Bytes Get(CPDUnrecogManager& store, DWORD nHandle)
{
    DWORD nSize = 0;
    unsigned char* p = store.GetObjectData(nHandle, nSize);
    return p ? Bytes(p, p + nSize) : Bytes();
}

std::string StreamPath(CPDUnrecogManager& store)
{
    char* p = WcharToUtf8(store.GetStreamFileName());
    std::string path = p ? p : "";
    PDFreeMem(p);
    return path;
}

class PDUnrecogTest : public ::testing::Test {
protected:
    void SetUp() override { m_home = PDTestUseHome(); }
    std::string m_home;
};

TEST_F(PDUnrecogTest, RecordsAreLengthPrefixedAtTheirHandles)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    CPDUnrecogManager* pStore = pDoc->GetUnrecogManager();
    ASSERT_NE(pStore, nullptr);
    EXPECT_EQ(pStore, pDoc->GetUnrecogManager());
    const std::string path = StreamPath(*pStore);
    EXPECT_EQ(path.rfind(m_home + "/.torva/tmpfile", 0), 0u) << path;

    EXPECT_EQ(Add(*pStore, Pattern(10, 1)), 0u);
    EXPECT_EQ(Add(*pStore, Pattern(20, 2)), 14u);
    // Fetched from the window: no file yet.
    EXPECT_EQ(Get(*pStore, 14), Pattern(20, 2));
    EXPECT_FALSE(pStore->IsTempStreamExist());
    EXPECT_TRUE(pStore->IsTempStreamEmpty());

    ASSERT_TRUE(pStore->UInitializeSerialize());
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 38);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((m_home + "/.torva").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The window is gone: records come back from the file.
    EXPECT_EQ(Get(*pStore, 0), Pattern(10, 1));
    EXPECT_EQ(Get(*pStore, 14), Pattern(20, 2));
    // A later record goes behind the saved ones.
    EXPECT_EQ(Add(*pStore, Pattern(3, 3)), 38u);
    EXPECT_EQ(Get(*pStore, 38), Pattern(3, 3));
    EXPECT_EQ(Get(*pStore, 0), Pattern(10, 1));

    // Handles that name no record.
    EXPECT_TRUE(Get(*pStore, 5).empty());
    EXPECT_TRUE(Get(*pStore, 1000).empty());
    EXPECT_TRUE(Get(*pStore, PD_NO_OBJECT).empty());
    // Past the largest file offset: not taken as a negative one.
    for (DWORD nHandle : {DWORD(0x80000000), DWORD(0x80000000) + 14, DWORD(0xFFFFFFF2)}) {
        SCOPED_TRACE(nHandle);
        DWORD nSize = 77;
        EXPECT_EQ(pStore->GetObjectData(nHandle, nSize), nullptr);
        EXPECT_EQ(nSize, 0u);
    }

    pDoc.reset();
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

TEST_F(PDUnrecogTest, RecordLongerThanTheWindowStaysReadableAfterTheWindowMoves)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    CPDUnrecogManager* pStore = pDoc->GetUnrecogManager();
    const Bytes big = Pattern(PD_STREAM_WINDOW_SIZE + 1000, 9);
    EXPECT_EQ(Add(*pStore, big), 0u);
    // The window is full: the next record saves it and starts a new one.
    const DWORD nSmall = Add(*pStore, Pattern(7, 4));
    EXPECT_EQ(nSmall, big.size() + 4);
    EXPECT_EQ(Get(*pStore, nSmall), Pattern(7, 4));
    EXPECT_EQ(Get(*pStore, 0), big);
    EXPECT_EQ(Get(*pStore, nSmall), Pattern(7, 4));
}

TEST_F(PDUnrecogTest, RefusedSaveKeepsTheRecordsInTheWindow)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    CPDUnrecogManager* pStore = pDoc->GetUnrecogManager();
    EXPECT_EQ(Add(*pStore, Pattern(10, 1)), 0u);
    EXPECT_EQ(Add(*pStore, Pattern(20, 2)), 14u);
    // Files of this process may hold 10 bytes: the save is cut short.
    struct rlimit old = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*pOldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool bSaved = pStore->m_oStream.SaveStreamMem();
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, pOldHandler);
    EXPECT_FALSE(bSaved);
    EXPECT_EQ(Get(*pStore, 0), Pattern(10, 1));
    EXPECT_EQ(Get(*pStore, 14), Pattern(20, 2));
    // With room again the same records are saved and come back from the file.
    ASSERT_TRUE(pStore->UInitializeSerialize());
    struct stat st;
    ASSERT_EQ(stat(StreamPath(*pStore).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 38);
    EXPECT_EQ(Get(*pStore, 0), Pattern(10, 1));
    EXPECT_EQ(Get(*pStore, 14), Pattern(20, 2));
}

TEST_F(PDUnrecogTest, AddingTakesNoMoreThanTheArchiveHolds)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    CPDUnrecogManager* pStore = pDoc->GetUnrecogManager();
    Bytes bytes = Pattern(6, 5);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    ar.Seek(PDSEEK_BEGIN, 2);
    EXPECT_EQ(pStore->AddObject(ar, 100), 0u);
    EXPECT_EQ(Get(*pStore, 0), Bytes(bytes.begin() + 2, bytes.end()));
}

// The date and time fields of a stream file name, without the milliseconds.
std::string Stamp(time_t when)
{
    struct tm t = {};
    localtime_r(&when, &t);
    char ach[64];
    std::snprintf(ach, sizeof(ach), "%d%d%d%d%d%d%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_wday, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return ach;
}

TEST_F(PDUnrecogTest, StreamFileNameCarriesTheIdsAndTheLocalTime)
{
    // A zone five and a half hours east of UTC tells local time from UTC.
    const char* lpszZone = std::getenv("TZ");
    const std::string strZone = lpszZone ? lpszZone : "";
    setenv("TZ", "XYZ-5:30", 1);
    tzset();
    // The name takes its time from gettimeofday, which std::time's coarse
    // clock may trail across a second's turn: a second more each side.
    const time_t before = std::time(nullptr) - 1;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    const std::string path = StreamPath(*pDoc->GetUnrecogManager());
    const time_t after = std::time(nullptr) + 1;
    // Every second the creation spanned, however many a loaded machine
    // passes (within ten minutes).
    std::vector<std::string> stamps;
    for (time_t when = before; when <= after && when - before <= 602; ++when)
        stamps.push_back(Stamp(when));
    if (lpszZone)
        setenv("TZ", strZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    const std::string prefix = PDRunTempDir() + "/tmpfile" + std::to_string(pDoc->GetDocID()) +
                               std::to_string(getpid()) + ".tmp.";
    ASSERT_EQ(path.rfind(prefix, 0), 0u) << path;
    const std::string stamp = path.substr(prefix.size());
    bool bMatched = false;
    for (const std::string& fields : stamps) {
        const std::string ms = stamp.rfind(fields, 0) == 0 ? stamp.substr(fields.size()) : "";
        bMatched = bMatched || (!ms.empty() && ms.size() <= 3 &&
                                ms.find_first_not_of("0123456789") == std::string::npos && std::stoi(ms) < 1000);
    }
    EXPECT_TRUE(bMatched) << stamp << " for " << stamps.front() << " to " << stamps.back() << " and milliseconds";
}

TEST_F(PDUnrecogTest, StreamFileThatCannotBeOpenedCountsAsMissing)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    CPDUnrecogManager* pStore = pDoc->GetUnrecogManager();
    const std::string path = StreamPath(*pStore);
    ASSERT_FALSE(path.empty());
    ASSERT_LT(path.size(), sizeof(sockaddr_un::sun_path)) << path;
    // A socket in the file's place is there by name but opens for no one.
    const int hSocket = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_NE(hSocket, -1);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    ASSERT_EQ(bind(hSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    EXPECT_FALSE(pStore->IsTempStreamExist());
    EXPECT_TRUE(pStore->IsTempStreamEmpty());
    close(hSocket);
    unlink(path.c_str());
    // A file that opens.
    ASSERT_TRUE(OXTestWriteFile(path, "abcd", 4));
    EXPECT_TRUE(pStore->IsTempStreamExist());
    EXPECT_FALSE(pStore->IsTempStreamEmpty());
}

TEST_F(PDUnrecogTest, PlantedLinkInPlaceOfTheFolderIsNotFollowed)
{
    const std::string other = m_home + "/elsewhere";
    const std::string home = m_home + "/linked";
    mkdir(other.c_str(), 0700);
    mkdir(home.c_str(), 0700);
    ASSERT_EQ(symlink(other.c_str(), (home + "/.torva").c_str()), 0);
    setenv("HOME", home.c_str(), 1);
    {
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        CPDUnrecogManager* pStore = pDoc->GetUnrecogManager();
        EXPECT_EQ(Add(*pStore, Pattern(10, 1)), 0u);
        EXPECT_EQ(Get(*pStore, 0), Pattern(10, 1));
        // Saving fails, so the records stay in the window.
        EXPECT_FALSE(pStore->m_oStream.SaveStreamMem());
        EXPECT_EQ(Get(*pStore, 0), Pattern(10, 1));
    }
    PDTestUseHome();
    std::string out;
    EXPECT_EQ(rmdir(other.c_str()), 0) << "a file was made through the link";
}

TEST_F(PDUnrecogTest, LinkPlantedAtTheStreamFileNameIsNotWrittenThrough)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    CPDUnrecogManager* pStore = pDoc->GetUnrecogManager();
    const std::string path = StreamPath(*pStore);
    const std::string victim = m_home + "/victim";
    ASSERT_TRUE(OXTestWriteFile(victim, "keep", 4));
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    EXPECT_EQ(Add(*pStore, Pattern(10, 1)), 0u);
    ASSERT_TRUE(pStore->m_oStream.SaveStreamMem());
    EXPECT_EQ(OXTestReadFile(victim), (Bytes{'k', 'e', 'e', 'p'}));
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 14);
}

}  // namespace

// The cache manager and the two file handlers: record directories, names
// that could leave them, file heads, status keeping, synchronous and
// asynchronous serving, and files written by handle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "player/provider/CacheFileManager.h"
#include "player/provider/FileThreadManager.h"
#include "player/provider/PlayFileHandler.h"
#include "player/provider/WriteFileHandler.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "toolkit/CmThread.h"
#include "tools/converter/sample/RecordingWriter.h"

using namespace provider_test;

namespace {

// The result points into the string it is given. A temporary such as std::string("tail") lives
// until the end of the full expression, so its bytes are good for the one call it is written in
// and must not be kept longer.
const unsigned char* U(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Every entry of a folder tree, to show nothing appeared outside a cache.
std::vector<std::string> Tree(const std::string& dir)
{
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        all.push_back(e.path().string());
    // The directory iterator promises no order, so the paths are sorted to let two snapshots of
    // the same tree compare equal.
    std::sort(all.begin(), all.end());
    return all;
}

// A handler of the given mode, initialised; destroyed at the end of the test.
class HandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartThreads();
        m_pCache = CCacheFileManager::Instance();
        ASSERT_TRUE(m_trace.IsLoaded());
        // Contains searches the collected trace text, so messages from before this test must go
        // first or they could satisfy its checks.
        m_trace.Clear();
    }

    void TearDown() override
    {
        // Handlers made by Play are destroyed here. A test that destroys one of them itself has to
        // take it out of m_play first.
        for (CPlayFileHandler* h : m_play)
            h->Destroy();
        // Asynchronous handlers can leave notices that need a heartbeat to be handled. They are
        // run here, while m_sink, a member of the fixture, still exists.
        for (int i = 0; i < 20; ++i)
            HeartBeat();
    }

    // With bDownload 0 the handler keeps cache files and refuses a container; with 1 it also
    // accepts OpenDownloadedFile. With bAsync 0 a read reaches the sink before ReadData returns;
    // with 1 it comes on later heartbeats.
    CPlayFileHandler* Play(DWORD record, int bDownload, int bAsync)
    {
        CPlayFileHandler* h = m_pCache->CreatePlayFileHandler(record, bDownload, bAsync);
        EXPECT_NE(h, nullptr);
        EXPECT_EQ(h->Initialize(&m_sink), CM_OK);
        m_play.push_back(h);
        return h;
    }

    // One instance serves the whole process, so a setting changed in one test, such as the home
    // directory, carries over to the next unless it is put back.
    CCacheFileManager* m_pCache = nullptr;
    RecordingSink m_sink;
    std::vector<CPlayFileHandler*> m_play;
    TrvTraceDoubleClient m_trace;
};

}  // namespace

TEST(CacheFileManagerTest, HomeUnderTheToolkitHomeAndRecordDirectories)
{
    CCacheFileManager* m = CCacheFileManager::Instance();
    EXPECT_EQ(std::string(m->GetTempHomeDir()), TestHome() + "spool/");

    // A copy taken by value, because SetTempHomeDir below replaces what the manager holds and the
    // later tests need the old home again.
    const CCmString saved = m->GetTempHomeDir();
    struct Case
    {
        const char* set;
        const char* stored;
    } const kCases[] = {{"/data/cache", "/data/cache/"}, {"/data/cache/", "/data/cache/"}, {"", ""}};
    // The stored home ends in exactly one slash, whether or not the caller gave one. An empty home
    // stays empty; adding a slash there would turn it into the root directory.
    for (const Case& c : kCases) {
        m->SetTempHomeDir(c.set);
        EXPECT_EQ(std::string(m->GetTempHomeDir()), c.stored);
    }
    m->SetTempHomeDir("/data/cache");
    // A handler's directory is the home, the record number and a slash, and it is fixed at
    // Initialize. Record 0 is treated like any other number and gives "/data/cache/0/".
    CPlayFileHandler* h = m->CreatePlayFileHandler(0, 0, 0);
    h->Initialize(nullptr);
    EXPECT_EQ(std::string(h->GetTempHomeDir()), "/data/cache/0/");
    // Moving the home later does not move an initialised handler.
    m->SetTempHomeDir(saved);
    EXPECT_EQ(std::string(h->GetTempHomeDir()), "/data/cache/0/");
    h->Destroy();
    EXPECT_EQ(m->GetMaxDword(), 0xFFFFFFFFu);
    EXPECT_EQ(m->GetFileIDMagicNumber(), 1000u);
}

TEST(CacheFileManagerTest, LinkBookkeeping)
{
    CCacheFileManager* m = CCacheFileManager::Instance();
    uintptr_t key = 0;
    // A key for which no status was ever set reads as 1 on all three links.
    for (auto link : {CCacheFileManager::Link_Local, CCacheFileManager::Link_Primary, CCacheFileManager::Link_Backup})
        EXPECT_EQ(m->GetLinkStatusFromMap(0x1234, link), 1);

    // An operation on the local link is not remembered, so the query after it finds nothing. The
    // one on the primary link is kept with its key until AfterOperation and does not show on the
    // backup link.
    m->BeforeOperation(CCacheFileManager::Link_Local, 5);
    EXPECT_FALSE(m->GetLinkOperation(CCacheFileManager::Link_Local, key));
    m->BeforeOperation(CCacheFileManager::Link_Primary, 0xABCD);
    ASSERT_TRUE(m->GetLinkOperation(CCacheFileManager::Link_Primary, key));
    EXPECT_EQ(key, 0xABCDu);
    EXPECT_FALSE(m->GetLinkOperation(CCacheFileManager::Link_Backup, key));
    m->AfterOperation(CCacheFileManager::Link_Primary);
    EXPECT_FALSE(m->GetLinkOperation(CCacheFileManager::Link_Primary, key));

    // The value set and the value read back are opposites: setting 1 makes the status read 0, and
    // setting 0 makes it read 1 again. The change holds for this key on this link; the other two
    // links keep their 1.
    m->SetLinkStatus(0x77, CCacheFileManager::Link_Backup, 1);
    EXPECT_EQ(m->GetLinkStatusFromMap(0x77, CCacheFileManager::Link_Backup), 0);
    EXPECT_EQ(m->GetLinkStatusFromMap(0x77, CCacheFileManager::Link_Primary), 1);
    EXPECT_EQ(m->GetLinkStatusFromMap(0x77, CCacheFileManager::Link_Local), 1);
    m->SetLinkStatus(0x77, CCacheFileManager::Link_Backup, 0);
    EXPECT_EQ(m->GetLinkStatusFromMap(0x77, CCacheFileManager::Link_Backup), 1);
}

TEST(CacheFileManagerTest, DeletionTouchesOnlySafePaths)
{
    const std::string dir = FreshDir("delete");
    WriteFile(dir + "rec/a.dat", "a");
    WriteFile(dir + "rec/b.dat", "b");
    WriteFile(dir + "outside.dat", "keep");

    CCacheFileManager::DeleteTempDir(dir + "rec");  // not empty: stays
    EXPECT_TRUE(Exists(dir + "rec/a.dat"));
    // Resolved by the file system, this path would name outside.dat, which exists. The file
    // survives because a path with a ".." step is refused before anything is removed.
    CCacheFileManager::DeleteTempFile(dir + "rec/../outside.dat");
    CCacheFileManager::DeleteTempFile(dir + "rec\\..\\outside.dat");
    EXPECT_TRUE(Exists(dir + "outside.dat"));

    // The files have to go first, since DeleteTempDir leaves a folder that still has entries, as
    // the first call above showed.
    std::vector<CCmString> all = {dir + "rec/a.dat", dir + "rec/b.dat"};
    CCacheFileManager::DeleteAllTemp(all);
    CCacheFileManager::DeleteTempDir(dir + "rec");
    EXPECT_FALSE(Exists(dir + "rec"));
    EXPECT_TRUE(Exists(dir + "outside.dat"));

    // Dots inside a name are allowed, so "b..c" passes. A path is refused when a whole component
    // is "..", and also when it is empty.
    EXPECT_TRUE(CCacheFileManager::IsSafePath("/a/b..c/d"));
    EXPECT_FALSE(CCacheFileManager::IsSafePath("/a/../d"));
    EXPECT_FALSE(CCacheFileManager::IsSafePath(".."));
    EXPECT_FALSE(CCacheFileManager::IsSafePath(""));
}

TEST_F(HandlerTest, RecordFileNamesThatCouldLeaveTheRecordDirectoryAreRefused)
{
    const std::string cache = CacheHome();
    CPlayFileHandler* h = Play(41, 0, 0);
    CWriteFileHandler* w = m_pCache->CreateWriteFileHandler(42, 0);
    w->Initialize(&m_sink);
    // Taken after both handlers are initialised, so whatever that step creates is already in the
    // list and a difference at the end can only come from the refused opens.
    const std::vector<std::string> before = Tree(TestHome());
    // The names cover parent steps, both kinds of slash, an absolute path, an embedded NUL and an
    // empty name. The NUL case needs its explicit length of 3; built from the literal alone, the
    // string would end at "a" and be an ordinary name.
    for (const std::string& name : {std::string("../x"), std::string(".."), std::string("a/b"), std::string("/etc/x"),
                                    std::string("a\\b"), std::string("a\0b", 3), std::string("")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(h->OpenRecordFile(name, Describer(20, 20, 4), 1), FILEOP_ERROR_BAD_PATH);
        // Preset to a value other than 0, so the check below shows that a refused open resets the
        // handle itself.
        DWORD handle = 99;
        EXPECT_EQ(w->OpenWritingFile(name, handle), FILEOP_ERROR_BAD_PATH);
        EXPECT_EQ(handle, 0u);
    }
    EXPECT_EQ(Tree(TestHome()), before);
    w->Destroy();
}

TEST_F(HandlerTest, SynchronousCacheFilesWriteHeadsAndServeReadsAtOnce)
{
    CPlayFileHandler* h = Play(43, 0, 0);
    const std::string dir = CacheHome() + "43/";
    EXPECT_EQ(std::string(h->GetTempHomeDir()), dir);
    ASSERT_EQ(h->OpenRecordFile("raw5.dat", Describer(5, 5, 4), 1), CM_OK);
    ASSERT_EQ(h->OpenRecordFile("raw20.dat", Describer(20, 20, 4), 1), CM_OK);
    // owner_all is mode 0700: the record directory is open to its owner and to nobody else.
    EXPECT_EQ(std::filesystem::status(dir).permissions(), std::filesystem::perms::owner_all);

    // Data type 5 carries no head; the first head of another type is taken.
    const std::string head5 = rvn_test::RecordingFileHeader(7, 55);
    // The two arguments come back from the handler as the file version and the time stamp, here
    // 0x10000 and 4242.
    const std::string head20 = rvn_test::RecordingFileHeader(0x10000, 4242);
    ASSERT_EQ(h->WriteData(Address(5, 5, 4), U(head5), 72, 0), CM_OK);
    EXPECT_EQ(h->GetCBTimeStamp(), 0u);
    // The bytes are written and the call succeeds although 40 of the 72 header bytes cannot be
    // parsed. The failure shows only in the trace, and the time stamp stays 0 so that a later
    // complete head can still set it.
    ASSERT_EQ(h->WriteData(Address(20, 20, 4), U(head20), 40, 0), CM_OK);  // too short to parse
    EXPECT_EQ(h->GetCBTimeStamp(), 0u);
    EXPECT_TRUE(m_trace.Contains("Get file header info error"));
    ASSERT_EQ(h->WriteData(Address(20, 20, 4), U(head20), 72, 0), CM_OK);
    EXPECT_EQ(h->GetCBTimeStamp(), 4242u);
    EXPECT_EQ(h->GetFileVersion(), 0x10000u);
    // This replaces the head on disk but not the values already taken from the first one. From
    // here on the file starts with head5, which is why the reads below compare with head5 and not
    // head20.
    ASSERT_EQ(h->WriteData(Address(20, 20, 4), U(head5), 72, 0), CM_OK);
    EXPECT_EQ(h->GetCBTimeStamp(), 4242u);
    ASSERT_EQ(h->WriteData(Address(20, 20, 4), U(std::string("tail")), 4, kAppend), CM_OK);

    // No registered file, or file-type bits that do not overlap.
    EXPECT_EQ(h->WriteData(Address(20, 1020, 4), U(head5), 4, 0), FILEOP_ERROR_NOT_ALLOWED);
    // The type bits are compared with AND: the file was registered with 4, and 4 & 1 is 0, so the
    // write finds no file.
    EXPECT_EQ(h->WriteData(Address(20, 20, 1), U(head5), 4, 0), FILEOP_ERROR_NOT_ALLOWED);
    EXPECT_TRUE(m_trace.Contains("CPlayFileHandler::WriteData->DataInfo2FileHandler error FileID=20"));

    // A synchronous read is delivered before the call returns.
    unsigned char* buf = NewBuffer(8);
    // The type bits 4 | 1 overlap the registered 4, so this address does match. The file is 72 + 4
    // = 76 bytes long, so a read of 8 from offset 70 gives 6: the last two of the head and "tail".
    ASSERT_EQ(h->ReadData(Address(20, 20, 4 | 1), buf, 70, 8), CM_OK);
    ASSERT_EQ(m_sink.Data().size(), 1u);
    EXPECT_EQ(m_sink.Data()[0].bytes, std::string(head5.substr(70, 2)) + "tail");
    unsigned char direct[4];
    // In and out: the number of bytes wanted going in, the number read coming back.
    DWORD len = 4;
    ASSERT_EQ(h->SyncReadData(Address(20, 20, 4), direct, 72, len), CM_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(direct), len), "tail");
    EXPECT_EQ(ReadFile(dir + "raw20.dat"), head5 + "tail");

    // A file opened for reading refuses writes; a missing one does not open.
    ASSERT_EQ(h->OpenRecordFile("raw20.dat", Describer(21, 21, 4), 0), CM_OK);
    EXPECT_EQ(h->WriteData(Address(21, 21, 4), U(head5), 4, 0), FILEOP_ERROR_NOT_ALLOWED);
    EXPECT_EQ(h->OpenRecordFile("nothing.dat", Describer(6, 6, 4), 0), FILEOP_ERROR_NOT_EXIST);
    // The failed open above registered nothing under file 6, so reading it is refused as an
    // unknown file.
    EXPECT_EQ(h->SyncReadData(Address(6, 6, 4), direct, 0, len), FILEOP_ERROR_NOT_ALLOWED);
    // Buffers from NewBuffer are counted. Zero here means that the one handed to ReadData was
    // given back after delivery.
    EXPECT_EQ(g_nBuffersOut.load(), 0);
}

TEST_F(HandlerTest, AsynchronousCacheFilesReturnFirstAndDeliverLater)
{
    CPlayFileHandler* h = Play(44, 0, 1);
    ASSERT_EQ(h->OpenRecordFile("a.dat", Describer(20, 20, 4), 1), CM_OK);
    const std::string body(50000, 'b');
    ASSERT_EQ(h->WriteData(Address(20, 20, 4), U(body), static_cast<DWORD>(body.size()), kAppend), CM_OK);
    // Position 0 overwrites in place after the append, so the file begins "HEAD" followed by the
    // rest of the b's, and the first six bytes read are "HEADbb". This also shows that queued work
    // runs in the order it was asked for.
    ASSERT_EQ(h->WriteData(Address(20, 20, 4), U(std::string("HEAD")), 4, 0), CM_OK);
    ASSERT_EQ(h->ReadData(Address(20, 20, 4), NewBuffer(6), 0, 6), CM_OK);
    // The sink is not called from within ReadData; the data arrives while PumpUntil runs.
    EXPECT_TRUE(m_sink.Data().empty());
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Data().size() == 1; }));
    EXPECT_EQ(m_sink.Data()[0].bytes, "HEADbb");
    EXPECT_EQ(m_sink.Statuses().at(0).op, CCacheFileManager::Op_Open);
    EXPECT_EQ(h->GetFileStatus(CCacheFileManager::Link_Local), 0);
}

TEST_F(HandlerTest, StatusKeepsTheFirstErrorAndOnlyTheLocalLink)
{
    CPlayFileHandler* h = Play(45, 0, 0);
    h->OnFileOpStatus(CCacheFileManager::Link_Local, CCacheFileManager::Op_Write, FILEOP_ERROR_NOT_EXIST);
    h->OnFileOpStatus(CCacheFileManager::Link_Local, CCacheFileManager::Op_Write, 0);
    // A later success does not clear an earlier error, so a caller that asks at the end still
    // learns that something failed.
    EXPECT_EQ(h->GetFileStatus(CCacheFileManager::Link_Local), FILEOP_ERROR_NOT_EXIST);
    EXPECT_EQ(h->GetFileStatus(CCacheFileManager::Link_Primary), FILEOP_ERROR_INVALID_ARG);
    h->OnFileOpStatus(CCacheFileManager::Link_Backup, CCacheFileManager::Op_Read, 4006);
    // Three reports were made and two reached the sink: those of the local link, the success
    // included. The one for the backup link is dropped.
    EXPECT_EQ(m_sink.Statuses().size(), 2u);

    CWriteFileHandler* w = m_pCache->CreateWriteFileHandler(46, 0);
    w->Initialize(&m_sink);
    w->OnFileOpStatus(CCacheFileManager::Link_Local, CCacheFileManager::Op_Write, FILEOP_ERROR_NOT_EXIST);
    w->OnFileOpStatus(CCacheFileManager::Link_Local, CCacheFileManager::Op_Write, 0);
    // Unlike the play handler, a write handler does not hold on to the error: after a success it
    // answers 0.
    EXPECT_EQ(w->GetFileStatus(CCacheFileManager::Link_Local), 0);
    w->OnDataReady(new unsigned char[4], 4, tagDataInfo());
    w->Destroy();
}

TEST_F(HandlerTest, ContainerModeRules)
{
    const std::string dir = FreshDir("container");
    // Two entries: the first has a recording head with time stamp 777 and the second is bare data,
    // which is served below under data type 20.
    rvn_test::SvkWriter()
        .File(0x112, 0, rvn_test::RecordingFileHeader(0x10000, 777) + "conf")
        .File(0x10e, 0, "raw data")
        .Save(dir + "rec.svk");

    std::vector<tagFileDescriber> files;
    CPlayFileHandler* cacheOnly = Play(47, 0, 0);
    EXPECT_EQ(cacheOnly->OpenDownloadedFile(dir + "rec.svk", files), FILEOP_ERROR_NOT_ALLOWED);

    CPlayFileHandler* h = Play(48, 1, 0);
    // A handler made for containers still works as a cache until OpenDownloadedFile succeeds.
    ASSERT_EQ(h->OpenRecordFile("head.dat", Describer(20, 20, 4), 1), CM_OK);
    ASSERT_EQ(h->WriteData(Address(20, 20, 4), U(rvn_test::RecordingFileHeader(1, 99)), 72, 0), CM_OK);
    EXPECT_EQ(h->GetCBTimeStamp(), 99u);
    ASSERT_EQ(h->OpenDownloadedFile(dir + "rec.svk", files), CM_OK);
    EXPECT_EQ(files.size(), 2u);
    // The container's head replaces the time stamp taken from the cache file, although a second
    // cache head would not have.
    EXPECT_EQ(h->GetCBTimeStamp(), 777u);
    EXPECT_EQ(h->OpenDownloadedFile(dir + "rec.svk", files), FILEOP_ERROR_ALREADY_OPEN);
    // With a container open, the cache operations are refused: opening a record file, writing and
    // SyncReadData. ReadData goes to the container, where offset 4 of "raw data" gives "data".
    EXPECT_EQ(h->OpenRecordFile("other.dat", Describer(4, 4, 4), 1), FILEOP_ERROR_NOT_ALLOWED);
    EXPECT_EQ(h->WriteData(Address(20, 20, 4), U(std::string("x")), 1, 0), FILEOP_ERROR_NOT_ALLOWED);
    DWORD len = 4;
    unsigned char direct[4];
    EXPECT_EQ(h->SyncReadData(Address(20, 20, 4), direct, 0, len), FILEOP_ERROR_NOT_ALLOWED);
    ASSERT_EQ(h->ReadData(Address(20, 20, 4), NewBuffer(4), 4, 4), CM_OK);
    ASSERT_EQ(m_sink.Data().size(), 1u);
    EXPECT_EQ(m_sink.Data()[0].bytes, "data");
    EXPECT_FALSE(Exists(CacheHome() + "48/other.dat"));
    EXPECT_EQ(g_nBuffersOut.load(), 0);
}

TEST_F(HandlerTest, TheFileThreadStopsWithTheLastAsynchronousHandler)
{
    CFileThreadManager* pThreads = CFileThreadManager::Instance();
    CPlayFileHandler* first = m_pCache->CreatePlayFileHandler(53, 0, 1);
    first->Initialize(&m_sink);
    CPlayFileHandler* second = Play(54, 0, 1);
    ASSERT_EQ(first->OpenRecordFile("f.dat", Describer(20, 20, 4), 1), CM_OK);
    ASSERT_EQ(second->OpenRecordFile("s.dat", Describer(20, 20, 4), 1), CM_OK);
    ACmThread* pThread = pThreads->GetLocalRWThread();
    // The type number is kept because the thread object may be freed before the last check, which
    // then looks the thread up by number and does not touch pThread.
    const int nType = pThread->GetThreadType();
    ASSERT_EQ(second->WriteData(Address(20, 20, 4), U(std::string("second")), 6, 0), CM_OK);

    first->Destroy();
    // The second handler still needs the shared thread, so destroying the first must not stop it.
    // The read that follows proves that it still serves requests.
    EXPECT_EQ(pThreads->GetLocalRWThread(), pThread);
    ASSERT_EQ(second->ReadData(Address(20, 20, 4), NewBuffer(6), 0, 6), CM_OK);
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Data().size() == 1; }));
    EXPECT_EQ(m_sink.Data()[0].bytes, "second");

    second->Destroy();
    // The handler has been given up already, and TearDown would otherwise call Destroy on it
    // again.
    m_play.clear();
    for (int i = 0; i < 20; ++i)
        HeartBeat();
    // Stopped, and freed once the notices let go of the last proxy.
    EXPECT_EQ(CCmThreadManager::Instance()->GetThread(nType), nullptr);
    EXPECT_EQ(g_nBuffersOut.load(), 0);
}

TEST_F(HandlerTest, DataForADestroyedHandlerIsFreedByIt)
{
    CPlayFileHandler* h = m_pCache->CreatePlayFileHandler(49, 0, 0);
    h->Initialize(&m_sink);
    // Destroy gives up the handler's own reference. This extra one keeps the object alive for the
    // late OnDataReady call, and the release at the end lets it go.
    h->AddReference();
    h->Destroy();
    // The buffer is handed over with the call; the test keeps no pointer to it, so the handler has
    // to free it even though no sink gets the data.
    h->OnDataReady(new unsigned char[16], 16, tagDataInfo());
    EXPECT_TRUE(m_sink.Data().empty());
    h->ReleaseReference();
}

// A second Destroy gives up nothing more: an object someone else still
// holds stays alive until that holder lets it go. A play handler refuses
// data that is missing but said to have a length.
TEST_F(HandlerTest, ASecondDestroyKeepsOtherHoldersAndMissingDataIsRefused)
{
    CPlayFileHandler* h = m_pCache->CreatePlayFileHandler(54, 0, 0);
    ASSERT_EQ(h->Initialize(&m_sink), CM_OK);
    ASSERT_EQ(h->OpenRecordFile("r.dat", Describer(20, 20, 4), 1), CM_OK);
    EXPECT_EQ(h->WriteData(Address(20, 20, 4), nullptr, 4, 0), FILEOP_ERROR_INVALID_ARG);
    EXPECT_EQ(ReadFile(CacheHome() + "54/r.dat"), "");
    CWriteFileHandler* w = m_pCache->CreateWriteFileHandler(55, 0);
    ASSERT_EQ(w->Initialize(&m_sink), CM_OK);

    h->AddReference();
    w->AddReference();
    // Read after AddReference, so both counts include the test's own hold. The first Destroy
    // lowers each by one and the second must leave it there; a further drop would free an object
    // that is still held.
    const DWORD dwPlayHeld = h->GetReference(), dwWriteHeld = w->GetReference();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(h->Destroy(), CM_OK);
        EXPECT_EQ(w->Destroy(), CM_OK);
    }
    EXPECT_EQ(h->GetReference(), dwPlayHeld - 1);
    EXPECT_EQ(w->GetReference(), dwWriteHeld - 1);
    h->ReleaseReference();
    w->ReleaseReference();
}

TEST(WriteFileHandlerTest, FilesByHandle)
{
    StartThreads();
    const std::string dir = FreshDir("writer");
    RecordingSink sink;
    CWriteFileHandler* w = CCacheFileManager::Instance()->CreateWriteFileHandler(50, 0);
    ASSERT_EQ(w->Initialize(&sink), CM_OK);
    EXPECT_EQ(std::string(w->GetHomeDir()), CacheHome() + "50/");
    // Given without a closing slash, which the handler adds: the files land in out/x and out/y,
    // not beside the folder as outx.
    w->SetHomeDir(dir + "out");
    WriteFile(dir + "out/x", "old contents that must go");

    DWORD hx = 0;
    DWORD hy = 0;
    ASSERT_EQ(w->OpenWritingFile("x", hx), CM_OK);
    ASSERT_EQ(w->OpenWritingFile("y", hy), CM_OK);
    EXPECT_NE(hx, 0u);
    EXPECT_NE(hx, hy);
    // Opening for writing empties an existing file at once, before any write.
    EXPECT_EQ(ReadFile(dir + "out/x"), "");
    EXPECT_FALSE(Exists(dir + "outx"));

    EXPECT_EQ(w->WriteData(hx, nullptr, 4, 0), FILEOP_ERROR_INVALID_ARG);
    // Handles are looked up among the open files, so a value that was never given out is refused
    // and never used as a pointer.
    EXPECT_EQ(w->WriteData(hx ^ 0x5A5A, U(std::string("zz")), 2, 0), FILEOP_ERROR_NOT_ALLOWED);
    EXPECT_EQ(w->CloseFile(12345678), FILEOP_ERROR_NOT_ALLOWED);
    w->FlushData(12345678);

    // Eight bytes at the start, four appended, then two written over the start: "header..body"
    // becomes "HEader..body". The overwrite neither shortens the file nor moves its end.
    ASSERT_EQ(w->WriteData(hx, U(std::string("header..")), 8, 0), CM_OK);
    ASSERT_EQ(w->WriteData(hx, U(std::string("body")), 4, kAppend), CM_OK);
    ASSERT_EQ(w->WriteData(hx, U(std::string("HE")), 2, 0), CM_OK);
    ASSERT_EQ(w->WriteData(hy, U(std::string("y data")), 6, kAppend), CM_OK);
    // Written data may still be buffered. FlushData brings it to disk while the file stays open,
    // which is why y can be read here before it is closed.
    w->FlushData(hy);
    EXPECT_EQ(ReadFile(dir + "out/y"), "y data");
    ASSERT_EQ(w->CloseFile(hx), CM_OK);
    EXPECT_EQ(ReadFile(dir + "out/x"), "HEader..body");
    // Closing takes the handle out of the table, so a late write and a second close are both
    // refused.
    EXPECT_EQ(w->WriteData(hx, U(std::string("late")), 4, kAppend), FILEOP_ERROR_NOT_ALLOWED);
    EXPECT_EQ(w->CloseFile(hx), FILEOP_ERROR_NOT_ALLOWED);

    // A handle of another handler is not one of this one's files.
    CWriteFileHandler* other = CCacheFileManager::Instance()->CreateWriteFileHandler(51, 0);
    other->Initialize(&sink);
    other->SetHomeDir(dir + "other/");
    DWORD ho = 0;
    ASSERT_EQ(other->OpenWritingFile("o", ho), CM_OK);
    EXPECT_EQ(w->WriteData(ho, U(std::string("x")), 1, 0), FILEOP_ERROR_NOT_ALLOWED);
    IFileOperation* p = nullptr;
    EXPECT_EQ(w->Handle2Pointer(ho, p), CM_ERROR_NOT_FOUND);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(w->RemoveHandle(ho), CM_ERROR_NOT_FOUND);
    other->Destroy();

    // The flush left y open, and this append continues after the six bytes already on disk.
    ASSERT_EQ(w->WriteData(hy, U(std::string(" more")), 5, kAppend), CM_OK);
    EXPECT_EQ(w->Destroy(), CM_OK);  // closes y, writing what was buffered
    EXPECT_EQ(ReadFile(dir + "out/y"), "y data more");
}

TEST(WriteFileHandlerTest, AsynchronousWriterReportsTheOpenAndWritesInBlocks)
{
    StartThreads();
    const std::string dir = FreshDir("asyncwriter");
    RecordingSink sink;
    CWriteFileHandler* w = CCacheFileManager::Instance()->CreateWriteFileHandler(52, 1);
    ASSERT_EQ(w->Initialize(&sink), CM_OK);
    w->SetHomeDir(dir);
    DWORD h = 0;
    ASSERT_EQ(w->OpenWritingFile("async.dat", h), CM_OK);
    const std::string piece(10000, 'w');
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(w->WriteData(h, U(piece), 10000, kAppend), CM_OK);
    // Closing straight after the writes must not lose what is still queued: all 5 * 10000 = 50000
    // bytes are expected in the file afterwards.
    ASSERT_EQ(w->CloseFile(h), CM_OK);
    ASSERT_TRUE(PumpUntil([&] { return ReadFile(dir + "async.dat").size() == 50000; }));
    // Waited for separately, since the file reaching its full size does not mean that the status
    // of the open has been delivered to the sink.
    ASSERT_TRUE(PumpUntil([&] { return !sink.Statuses().empty(); }));
    EXPECT_EQ(sink.Statuses()[0].op, CCacheFileManager::Op_Open);
    EXPECT_EQ(sink.Statuses()[0].result, 0);
    w->Destroy();
}

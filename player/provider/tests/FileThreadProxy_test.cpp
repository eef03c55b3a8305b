// The file threads and the asynchronous proxy: notices and their order,
// buffers that change owner with the data, stopped threads, link checks and
// callers that are not toolkit threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "player/provider/FileFactory.h"
#include "player/provider/FileThreadManager.h"
#include "player/provider/FileThreadProxy.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "toolkit/CmCleanupHook.h"
#include "toolkit/CmThread.h"
#include "toolkit/tests/CmTestEvent.h"

using namespace provider_test;

namespace {

class FileThreadProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartThreads();
        m_pThreads = CFileThreadManager::Instance();
        ASSERT_NE(m_pThreads, nullptr);
        m_receiver = new RecordingReceiver();
        m_dir = FreshDir("proxy");
    }

    // A proxy over a local file on the local read/write thread.
    CCmComAutoPtr<IFileOperation> MakeProxy(CCacheFileManager::LinkType link = CCacheFileManager::Link_Local,
                                            ACmThread* pThread = nullptr)
    {
        CFileFactory* f = CFileFactory::Instance();
        return CCmComAutoPtr<IFileOperation>(f->CreateAsyncFile(pThread ? pThread : m_pThreads->GetLocalRWThread(),
                                                                m_pThreads->GetCallerThread(), f->CreateLocalFile(0),
                                                                m_receiver.Get(), link));
    }

    RecordingSink& Sink() { return m_receiver->sink; }

    bool PumpNotices(size_t n)
    {
        return PumpUntil([&] { return Sink().notices.size() >= n; });
    }

    CFileThreadManager* m_pThreads = nullptr;
    CCmComAutoPtr<RecordingReceiver> m_receiver;
    std::string m_dir;
};

}  // namespace

TEST_F(FileThreadProxyTest, SuccessfulOpenIsTheOnlyNoticeOfOpenWriteClose)
{
    CCmComAutoPtr<IFileOperation> proxy = MakeProxy();
    ASSERT_EQ(proxy->Open(m_dir + "sub/a.dat", 1), CM_OK);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(proxy->WriteData(std::string(1, char('a' + i % 26)), kAppend), CM_OK);
    ASSERT_EQ(proxy->WriteData("Z", 0), CM_OK);
    ASSERT_EQ(proxy->Close(), CM_OK);
    EXPECT_EQ(std::string(proxy->GetFileName()), m_dir + "sub/a.dat");

    ASSERT_TRUE(PumpNotices(1));
    // Writes and the close ran in order behind the open; none sends a notice.
    ASSERT_TRUE(PumpUntil([&] { return ReadFile(m_dir + "sub/a.dat").size() == 50; }));
    for (int i = 0; i < 20; ++i)
        HeartBeat();
    ASSERT_EQ(Sink().notices.size(), 1u);
    EXPECT_FALSE(Sink().notices[0].data);
    EXPECT_EQ(Sink().notices[0].link, CCacheFileManager::Link_Local);
    EXPECT_EQ(Sink().notices[0].op, CCacheFileManager::Op_Open);
    EXPECT_EQ(Sink().notices[0].result, 0);
    std::string expected;
    for (int i = 0; i < 50; ++i)
        expected += char('a' + i % 26);
    expected[0] = 'Z';
    EXPECT_EQ(ReadFile(m_dir + "sub/a.dat"), expected);
}

TEST_F(FileThreadProxyTest, FailedOpenIsReportedAndBlocksUntilAnOpenSucceeds)
{
    CCmComAutoPtr<IFileOperation> proxy = MakeProxy();
    ASSERT_EQ(proxy->Open(m_dir + "missing.dat", 0), CM_OK);
    ASSERT_TRUE(PumpNotices(1));
    EXPECT_EQ(Sink().notices[0].op, CCacheFileManager::Op_Open);
    EXPECT_EQ(Sink().notices[0].result, FILEOP_ERROR_NOT_EXIST);

    unsigned char* buf = NewBuffer(8);
    DWORD len = 8;
    tagDataInfo info;
    EXPECT_EQ(proxy->Close(), FILEOP_ERROR_NOT_EXIST);
    EXPECT_EQ(proxy->ReadData(info, buf, 0, len), FILEOP_ERROR_SYSTEM);
    EXPECT_EQ(proxy->ReadData(buf, 0, len), FILEOP_ERROR_NOT_EXIST);
    FreeBuffer(buf);

    WriteFile(m_dir + "missing.dat", "now here");
    ASSERT_EQ(proxy->Open(m_dir + "missing.dat", 0), CM_OK);
    ASSERT_TRUE(PumpNotices(2));
    EXPECT_EQ(Sink().notices[1].result, 0);
    unsigned char sync[8];
    len = sizeof(sync);
    ASSERT_EQ(proxy->ReadData(sync, 4, len), CM_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sync), len), "here");
}

TEST_F(FileThreadProxyTest, ReadsDeliverTheRequestersBufferOnceEvenAtTheEndOrOnError)
{
    WriteFile(m_dir + "r.dat", "0123456789");
    CCmComAutoPtr<IFileOperation> proxy = MakeProxy();
    ASSERT_EQ(proxy->Open(m_dir + "r.dat", 0), CM_OK);
    EXPECT_EQ(proxy->WriteData("x", 0), FILEOP_ERROR_NOT_ALLOWED);

    tagDataInfo info;
    info.m_wDataType = 20;
    info.m_dwFileID = 1020;
    info.m_wRequestID = 7;
    DWORD len = 0;
    unsigned char* none = NewBuffer(4);
    EXPECT_EQ(proxy->ReadData(info, none, 0, len), FILEOP_ERROR_INVALID_ARG);
    FreeBuffer(none);

    len = 4;
    ASSERT_EQ(proxy->ReadData(info, NewBuffer(4), 3, len), CM_OK);
    len = 4;
    ASSERT_EQ(proxy->ReadData(info, NewBuffer(4), 10, len), CM_OK);  // at the end
    ASSERT_TRUE(PumpNotices(3));
    for (int i = 0; i < 20; ++i)
        HeartBeat();
    ASSERT_EQ(Sink().notices.size(), 3u);
    EXPECT_EQ(Sink().notices[0].op, CCacheFileManager::Op_Open);
    ASSERT_TRUE(Sink().notices[1].data);
    EXPECT_EQ(Sink().notices[1].bytes, "3456");
    EXPECT_EQ(Sink().notices[1].info.m_dwFileID, 1020u);
    EXPECT_EQ(Sink().notices[1].info.m_wRequestID, 7);
    ASSERT_TRUE(Sink().notices[2].data);
    EXPECT_EQ(Sink().notices[2].length, 0u);

    // A read that fails on the file thread: the buffer comes back empty, then the status.
    CCmComAutoPtr<IFileOperation> dirProxy = MakeProxy();
    ASSERT_EQ(dirProxy->Open(m_dir, 0), CM_OK);  // a folder opens for reading but cannot be read
    len = 4;
    ASSERT_EQ(dirProxy->ReadData(info, NewBuffer(4), 0, len), CM_OK);
    ASSERT_TRUE(PumpNotices(6));
    EXPECT_EQ(Sink().notices[3].op, CCacheFileManager::Op_Open);
    EXPECT_TRUE(Sink().notices[4].data);
    EXPECT_EQ(Sink().notices[4].length, 0u);
    EXPECT_FALSE(Sink().notices[5].data);
    EXPECT_EQ(Sink().notices[5].op, CCacheFileManager::Op_Read);
    EXPECT_EQ(Sink().notices[5].result, FILEOP_ERROR_SYSTEM);
    EXPECT_EQ(g_nBuffersOut.load(), 0);
}

TEST_F(FileThreadProxyTest, ReleasingTheProxyAfterPostingStillWrites)
{
    {
        CCmComAutoPtr<IFileOperation> proxy = MakeProxy();
        ASSERT_EQ(proxy->Open(m_dir + "late.dat", 1), CM_OK);
        ASSERT_EQ(proxy->WriteData("written after release", kAppend), CM_OK);
        ASSERT_EQ(proxy->Close(), CM_OK);
    }
    ASSERT_TRUE(PumpUntil([&] { return ReadFile(m_dir + "late.dat") == "written after release"; }));
    ASSERT_TRUE(PumpNotices(1));
}

TEST_F(FileThreadProxyTest, StoppedThreadRefusesRequestsAndTheBufferStaysTheRequesters)
{
    WriteFile(m_dir + "s.dat", "abc");
    ACmThread* pThread = m_pThreads->GetLocalRWThread();
    ASSERT_NE(pThread, nullptr);
    CCmComAutoPtr<IFileOperation> proxy = MakeProxy();
    ASSERT_EQ(proxy->Open(m_dir + "s.dat", 0), CM_OK);
    ASSERT_TRUE(PumpNotices(1));

    const int nType = pThread->GetThreadType();
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    m_pThreads->StopThread(pThread);
    tagDataInfo info;
    DWORD len = 3;
    unsigned char* buf = NewBuffer(3);
    EXPECT_EQ(proxy->ReadData(info, buf, 0, len), CM_ERROR_NOT_INITIALIZED);
    FreeBuffer(buf);
    EXPECT_EQ(proxy->Close(), CM_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(g_nBuffersOut.load(), 0);
    // The ended thread lives while a proxy is bound to it, and goes with the last.
    EXPECT_EQ(pManager->GetThread(nType), pThread);
    proxy = nullptr;
    EXPECT_EQ(pManager->GetThread(nType), nullptr);

    // A new thread takes the slot and works.
    ACmThread* pNew = m_pThreads->GetLocalRWThread();
    ASSERT_NE(pNew, nullptr);
    CCmComAutoPtr<IFileOperation> again = MakeProxy();
    ASSERT_EQ(again->Open(m_dir + "s.dat", 0), CM_OK);
    len = 3;
    ASSERT_EQ(again->ReadData(info, NewBuffer(3), 0, len), CM_OK);
    ASSERT_TRUE(PumpNotices(3));
    EXPECT_EQ(Sink().notices[2].bytes, "abc");

    // Null and threads the manager does not own are ignored.
    m_pThreads->StopThread(nullptr);
    m_pThreads->StopThread(CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN));
    EXPECT_EQ(m_pThreads->GetLocalRWThread(), pNew);
    EXPECT_EQ(m_pThreads->CheckNFSStatus(CCacheFileManager::Link_Primary), CM_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(m_pThreads->CheckTempFiles(), CM_ERROR_NOT_IMPLEMENTED);
}

// A file thread may stop itself from one of its own events: the call returns
// and the thread ends. A data notice for a caller thread that has stopped
// never runs, and its buffer goes with it (a leak shows under the sanitizer).
TEST_F(FileThreadProxyTest, ACallerThreadStoppingItselfDropsLaterNoticesWithTheirBuffers)
{
    WriteFile(m_dir + "n.dat", "abcd");
    ACmThread* pCaller = m_pThreads->GetBackupNFSThread();
    ASSERT_NE(pCaller, nullptr);
    const int callerType = pCaller->GetThreadType();
    CFileFactory* f = CFileFactory::Instance();
    CCmComAutoPtr<IFileOperation> proxy(f->CreateAsyncFile(m_pThreads->GetLocalRWThread(), pCaller,
                                                           f->CreateLocalFile(0), m_receiver.Get(),
                                                           CCacheFileManager::Link_Local));
    ASSERT_EQ(proxy->Open(m_dir + "n.dat", 0), CM_OK);
    // The open's notice has run on the caller thread once an event queued
    // there behind it by the file thread has.
    std::atomic<bool> opened(false), stopReturned(false), readDone(false), left(false);
    ASSERT_EQ(m_pThreads->GetLocalRWThread()->GetEventQueue()->PostEvent(new CFnEvent([&, pCaller] {
                  return pCaller->GetEventQueue()->PostEvent(new CFnEvent([&] {
                      opened = true;
                      return CM_OK;
                  }));
              })),
              CM_OK);
    ASSERT_TRUE(WaitFor([&] { return opened.load(); }));
    ASSERT_EQ(Sink().notices.size(), 1u);
    ASSERT_EQ(pCaller->GetEventQueue()->PostEvent(new CFnEvent([&, pCaller] {
                  m_pThreads->StopThread(pCaller);
                  stopReturned = true;
                  WaitFor([&] { return readDone.load(); });
                  left = true;
                  return CM_OK;
              })),
              CM_OK);
    ASSERT_TRUE(WaitFor([&] { return stopReturned.load(); }));
    EXPECT_NE(m_pThreads->GetBackupNFSThread(), pCaller);

    tagDataInfo info;
    DWORD len = 4;
    ASSERT_EQ(proxy->ReadData(info, NewBuffer(4), 0, len), CM_OK);
    ASSERT_EQ(m_pThreads->GetLocalRWThread()->GetEventQueue()->PostEvent(new CFnEvent([&] {
                  readDone = true;
                  return CM_OK;
              })),
              CM_OK);
    ASSERT_TRUE(WaitFor([&] { return left.load(); }));
    EXPECT_EQ(Sink().notices.size(), 1u);
    // The buffer went with the notice that never ran.
    --g_nBuffersOut;
    // Once its run is over, the next getter joins the ended thread and frees
    // it (unregistered), which is no leak under the thread sanitizer.
    ASSERT_TRUE(WaitFor([&] { return pCaller->GetStopFlag() != FALSE; }));
    EXPECT_EQ(CCmThreadManager::Instance()->GetThread(callerType), pCaller);
    m_pThreads->StopThread(m_pThreads->GetBackupNFSThread());
    EXPECT_EQ(CCmThreadManager::Instance()->GetThread(callerType), nullptr);
}

namespace {

std::atomic<bool> g_bCleaningUp(false);
CmCleanupHooks g_PreviousHooks;

void NoteCleanUp()
{
    g_bCleaningUp = true;
    if (g_PreviousHooks.pfnCloseProxyWait)
        g_PreviousHooks.pfnCloseProxyWait();
}

}  // namespace

// A file thread that stops itself with work still queued, followed at once
// by the toolkit's clean-up: the clean-up is the thread's only join and so
// waits for that work, frees the thread once, and the manager then makes
// fresh threads under the new toolkit instead of pointing at freed ones.
TEST_F(FileThreadProxyTest, AThreadStoppedFromItselfIsJoinedOnceByTheToolkitsCleanUp)
{
    ACmThread* pThread = m_pThreads->GetBackupNFSThread();
    ASSERT_NE(pThread, nullptr);
    ASSERT_NE(m_pThreads->GetLocalRWThread(), nullptr);
    std::atomic<bool> lastQueued(false), stopped(false), lastDone(false);
    ASSERT_EQ(pThread->GetEventQueue()->PostEvent(new CFnEvent([&, pThread] {
                  WaitFor([&] { return lastQueued.load(); });
                  m_pThreads->StopThread(pThread);
                  stopped = true;
                  return CM_OK;
              })),
              CM_OK);
    // Queued before the stop, so it still runs; it holds the thread until
    // the clean-up has begun.
    ASSERT_EQ(pThread->GetEventQueue()->PostEvent(new CFnEvent([&] {
                  WaitFor([] { return g_bCleaningUp.load(); });
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  lastDone = true;
                  return CM_OK;
              })),
              CM_OK);
    lastQueued = true;
    ASSERT_TRUE(WaitFor([&] { return stopped.load(); }));

    g_PreviousHooks = CmGetCleanupHooks();
    CmCleanupHooks hooks = g_PreviousHooks;
    hooks.pfnCloseProxyWait = &NoteCleanUp;
    CmSetCleanupHooks(hooks);
    // A second join of the thread may never return: end the run with a
    // message rather than at the test's time-out.
    std::atomic<bool> cleanedUp(false);
    std::thread watchdog([&] {
        if (!WaitFor([&] { return cleanedUp.load(); })) {
            std::fprintf(stderr, "the toolkit's clean-up did not return\n");
            std::_Exit(1);
        }
    });
    CCmThreadManager::CleanupOnlyOne();
    cleanedUp = true;
    watchdog.join();
    CmSetCleanupHooks(g_PreviousHooks);
    g_bCleaningUp = false;
    EXPECT_TRUE(lastDone.load());

    StartThreads();
    for (ACmThread* pNew : {m_pThreads->GetLocalRWThread(), m_pThreads->GetBackupNFSThread()}) {
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(CCmThreadManager::Instance()->GetThread(pNew->GetThreadType()), pNew);
        std::atomic<bool> ran(false);
        ASSERT_EQ(pNew->GetEventQueue()->PostEvent(new CFnEvent([&] {
                      ran = true;
                      return CM_OK;
                  })),
                  CM_OK);
        EXPECT_TRUE(WaitFor([&] { return ran.load(); }));
    }
    m_pThreads->StopThread(m_pThreads->GetBackupNFSThread());
}

// Without a real file behind it the proxy queues no read and the buffer
// stays the requester's.
TEST_F(FileThreadProxyTest, AProxyWithoutAFileRefusesReadsAndKeepsNoBuffer)
{
    CFileFactory* f = CFileFactory::Instance();
    CCmComAutoPtr<IFileOperation> proxy(f->CreateAsyncFile(m_pThreads->GetLocalRWThread(),
                                                           m_pThreads->GetCallerThread(), nullptr, m_receiver.Get(),
                                                           CCacheFileManager::Link_Local));
    tagDataInfo info;
    DWORD len = 4;
    unsigned char* buf = NewBuffer(4);
    EXPECT_EQ(proxy->ReadData(info, buf, 0, len), FILEOP_ERROR_NOT_ALLOWED);
    FreeBuffer(buf);
    for (int i = 0; i < 20; ++i)
        HeartBeat();
    EXPECT_TRUE(Sink().notices.empty());
    EXPECT_EQ(g_nBuffersOut.load(), 0);
}

TEST_F(FileThreadProxyTest, CallerThatIsNotAToolkitThreadGetsNoCallerThreadAnd4010)
{
    ACmThread* pCaller = reinterpret_cast<ACmThread*>(1);
    CmResult rv = CM_OK;
    std::thread outside([&] {
        pCaller = m_pThreads->GetCallerThread();
        CFileFactory* f = CFileFactory::Instance();
        CCmComAutoPtr<IFileOperation> proxy(f->CreateAsyncFile(m_pThreads->GetLocalRWThread(), pCaller,
                                                               f->CreateLocalFile(0), m_receiver.Get(),
                                                               CCacheFileManager::Link_Local));
        rv = proxy->Open(m_dir + "x.dat", 1);
    });
    outside.join();
    EXPECT_EQ(pCaller, nullptr);
    EXPECT_EQ(rv, FILEOP_ERROR_NOT_ALLOWED);
    EXPECT_FALSE(Exists(m_dir + "x.dat"));
    EXPECT_EQ(m_pThreads->GetCallerThread(), CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN));
}

TEST_F(FileThreadProxyTest, NFSLinkMarkedDownRefusesAndBookkeepingBracketsOperations)
{
    CCacheFileManager* pCache = CCacheFileManager::Instance();
    ACmThread* pPrimary = m_pThreads->GetPrimaryNFSThread();
    ASSERT_NE(pPrimary, nullptr);
    EXPECT_EQ(m_pThreads->GetPrimaryNFSThread(), pPrimary);
    EXPECT_NE(m_pThreads->GetBackupNFSThread(), pPrimary);

    CCmComAutoPtr<IFileOperation> proxy = MakeProxy(CCacheFileManager::Link_Primary, pPrimary);
    const uintptr_t key = reinterpret_cast<uintptr_t>(m_receiver.Get());
    ASSERT_EQ(proxy->Open(m_dir + "nfs.dat", 1), CM_OK);
    ASSERT_TRUE(PumpNotices(1));
    EXPECT_EQ(Sink().notices[0].link, CCacheFileManager::Link_Primary);
    uintptr_t seen = 0;
    EXPECT_FALSE(pCache->GetLinkOperation(CCacheFileManager::Link_Primary, seen));

    pCache->SetLinkStatus(key, CCacheFileManager::Link_Primary, 1);
    EXPECT_EQ(proxy->WriteData("x", kAppend), FILEOP_ERROR_SYSTEM);
    EXPECT_EQ(proxy->Open(m_dir + "nfs.dat", 1), FILEOP_ERROR_SYSTEM);
    pCache->SetLinkStatus(key, CCacheFileManager::Link_Primary, 0);
    EXPECT_EQ(proxy->Close(), FILEOP_ERROR_SYSTEM);  // the refused open is kept
    m_pThreads->StopThread(pPrimary);
    m_pThreads->StopThread(m_pThreads->GetBackupNFSThread());
}

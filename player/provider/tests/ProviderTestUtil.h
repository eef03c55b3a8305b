// Shared helpers of the provider's file-layer tests: a private cache home
// set before the cache manager first runs, the toolkit's thread manager with
// this thread as its heartbeat-driven main thread, sinks that record what
// they were told (and own the buffers they were handed), and small file
// helpers.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "player/provider/CacheFileManager.h"
#include "player/provider/PlayDataFile.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"

namespace provider_test {

// The write offset that appends at the end of a file.
constexpr DWORD kAppend = 0xFFFFFFFF;

// The temporary home, TORVA_VDQ_HOME pointing at it; made once per process.
const std::string& TestHome();
// The cache home the manager derived from it.
std::string CacheHome();
// A fresh empty folder under the test home.
std::string FreshDir(const std::string& name);

// Starts the toolkit's threads once (this thread becomes the main thread).
void StartThreads();
// Runs the main thread's queue once, as the host's heartbeat does.
void HeartBeat();
// Heartbeats until pred holds or 20 s passed.
template <class Pred>
bool PumpUntil(Pred pred);

tagFileDescriber Describer(WORD type, DWORD id, BYTE fileType);
tagDataInfo Address(WORD type, DWORD id, BYTE fileType);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// Runs fn while this process may make no file longer than limit bytes, with
// SIGXFSZ ignored so that a write past it fails; both are restored after.
void WithFileSizeLimit(uint64_t limit, const std::function<void()>& fn);

// One notice a sink received.
struct Notice
{
    bool data = false;
    CCacheFileManager::LinkType link = CCacheFileManager::Link_Local;
    CCacheFileManager::OpType op = CCacheFileManager::Op_Open;
    int32_t result = 0;
    std::string bytes;
    DWORD length = 0;
    tagDataInfo info;
};

// Counts the buffers it frees, so a test can see each freed once.
class RecordingSink : public IFileOpSink
{
public:
    void OnFileOpStatus(CCacheFileManager::LinkType aLinkType, CCacheFileManager::OpType aOpType,
                        int32_t lResult) override;
    void OnDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo) override;

    std::vector<Notice> notices;
    int buffersFreed = 0;

    std::vector<Notice> Data() const;
    std::vector<Notice> Statuses() const;
};

// The same as a counted receiver for proxies; lives on the heap.
class RecordingReceiver : public IFileOpStatus
{
public:
    void OnFileOpStatus(CCacheFileManager::LinkType aLinkType, CCacheFileManager::OpType aOpType,
                        int32_t lResult) override
    {
        sink.OnFileOpStatus(aLinkType, aOpType, lResult);
    }
    void OnDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo) override
    {
        sink.OnDataReady(pData, dwLength, aDataInfo);
    }
    int32_t GetFileStatus(CCacheFileManager::LinkType) override { return 0; }

    RecordingSink sink;
};

// Buffers handed out by NewBuffer and not freed through FreeBuffer.
extern std::atomic<int> g_nBuffersOut;
unsigned char* NewBuffer(DWORD dwLength);
void FreeBuffer(unsigned char* p);

}  // namespace provider_test

#include "player/provider/tests/ProviderTestUtil.inl"

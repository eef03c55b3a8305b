// Shared helpers of the provider's file-layer tests.
#include "player/provider/tests/ProviderTestUtil.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"

namespace provider_test {

// Atomic, so NewBuffer and FreeBuffer may run on different threads. It is back at its old value
// once each buffer made since has gone through FreeBuffer.
std::atomic<int> g_nBuffersOut{0};

namespace {

std::string MakeHome()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "rvnprovider.XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's own writable bytes.
    if (!mkdtemp(&tmpl[0]))
        std::abort();
    // The variable gets the path without a trailing slash; callers get it with one, so they can
    // append names directly.
    setenv("TORVA_VDQ_HOME", tmpl.c_str(), 1);
    return tmpl + "/";
}

// Removes the home when the test program ends.
struct HomeRemover
{
    ~HomeRemover()
    {
        // With an error code, a failed removal is ignored instead of throwing out of a destructor
        // at exit.
        std::error_code ec;
        std::filesystem::remove_all(TestHome(), ec);
    }
};

}  // namespace

const std::string& TestHome()
{
    static const std::string s_home = MakeHome();
    // Constructed after s_home and so destroyed before it: the TestHome() call in the destructor
    // still reads a live string.
    static HomeRemover s_remover;
    return s_home;
}

std::string CacheHome()
{
    // Sets TORVA_VDQ_HOME before Instance() can create the manager.
    TestHome();
    return CCacheFileManager::Instance()->GetTempHomeDir();
}

std::string FreshDir(const std::string& name)
{
    // One counter serves all names: FreshDir("a") and then FreshDir("b") give "a.1/" and "b.2/".
    static int s_n = 0;
    const std::string dir = TestHome() + name + "." + std::to_string(++s_n) + "/";
    std::filesystem::create_directories(dir);
    return dir;
}

void StartThreads()
{
    TestHome();
    CCmThreadManager::Instance();
}

void HeartBeat()
{
    CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN)->OnThreadRun();
    // Gives other threads time to post work, and keeps a loop of heartbeats from spinning.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

tagFileDescriber Describer(WORD type, DWORD id, BYTE fileType)
{
    tagFileDescriber d;
    d.m_wDataType = type;
    d.m_dwFileID = id;
    d.m_bFileType = fileType;
    return d;
}

tagDataInfo Address(WORD type, DWORD id, BYTE fileType)
{
    tagDataInfo info;
    info.m_wDataType = type;
    info.m_dwFileID = id;
    info.m_bFileType = fileType;
    return info;
}

std::string ReadFile(const std::string& path)
{
    // A file that can't be opened reads as an empty string, just like an empty file; Exists tells
    // them apart.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes can be read back on
    // return.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

unsigned char* NewBuffer(DWORD dwLength)
{
    ++g_nBuffersOut;
    return new unsigned char[dwLength];
}

void FreeBuffer(unsigned char* p)
{
    // Null returns before the count changes, so it can't unbalance the counter.
    if (!p)
        return;
    --g_nBuffersOut;
    delete[] p;
}

void RecordingSink::OnFileOpStatus(CCacheFileManager::LinkType aLinkType, CCacheFileManager::OpType aOpType,
                                   int32_t lResult)
{
    Notice n;
    n.link = aLinkType;
    n.op = aOpType;
    n.result = lResult;
    notices.push_back(n);
}

void RecordingSink::OnDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo)
{
    Notice n;
    n.data = true;
    n.length = dwLength;
    n.info = aDataInfo;
    // The bytes are copied before the buffer is freed below. With null data, bytes stays empty
    // while length still holds dwLength.
    if (pData)
        n.bytes.assign(reinterpret_cast<const char*>(pData), dwLength);
    notices.push_back(n);
    FreeBuffer(pData);
    // Goes up on each call, even for null data, where g_nBuffersOut doesn't move.
    ++buffersFreed;
}

// Returns copies in order of arrival, which stay valid after notices is cleared.
std::vector<Notice> RecordingSink::Data() const
{
    std::vector<Notice> some;
    for (const Notice& n : notices)
        if (n.data)
            some.push_back(n);
    return some;
}

std::vector<Notice> RecordingSink::Statuses() const
{
    std::vector<Notice> some;
    for (const Notice& n : notices)
        if (!n.data)
            some.push_back(n);
    return some;
}

}  // namespace provider_test

namespace provider_test {
namespace {
// The home exists before anything asks the cache manager for its home.
const bool s_bHomeReady = !TestHome().empty();
}  // namespace
}  // namespace provider_test

// The init data of a saved recording of any bytes: the provider joins the
// input as its container, the engine's init request is served through the
// request manager (damaged index and static records repaired, private
// records removed, whole records batched), and the engine may leave from
// inside the answers, as it does when nothing of a recording can be played;
// every init request of a container that opened is answered.
// The first input byte picks where the engine leaves (bit 0: at the
// init-finished response, bit 1: at the first index response); the rest is
// the container.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "player/provider/tests/RvnProviderFuzzSetup.h"
#include "testing/TestTempFolder.h"
#include "toolkit/CmLittleEndian.h"

using namespace feeder_test;

namespace {

// Traps unless the bytes are whole records of their kind: index records of
// at least 14 bytes, static records (10-byte head) none of them private.
void CheckRecords(BYTE bType, const uint8_t* p, DWORD n)
{
    DWORD at = 0;
    while (at < n) {
        if (n - at < (bType == 2 ? 14u : 10u))
            __builtin_trap();
        const uint64_t size = bType == 2 ? ReadDword(p + at) : uint64_t(ReadDword(p + at)) + 10;
        if (size > n - at || (bType == 2 && size < 14) || (bType == 3 && (ReadWord(p + at + 8) & 0x0002)))
            __builtin_trap();
        at += static_cast<DWORD>(size);
    }
}

class LeavingEngine : public RecordingProviderSink
{
public:
    void OnPlayRVNData(uint32_t n, uint8_t* d) override
    {
        if (left || !n || !d)
            __builtin_trap();
        if (n == 1) {
            finished = true;
            if (leaveOnFinished)
                Leave();
            return;
        }
        if (n < 17 || ReadDword(d + 13) != n - 17)
            __builtin_trap();
        if (d[0] == 2 || d[0] == 3)
            CheckRecords(d[0], d + 17, n - 17);
        if (d[0] == 2 && leaveOnIndex)
            Leave();
    }
    void Leave()
    {
        provider->LeaveRVNProvider(0);
        left = true;
    }
    CRVNProvider* provider = nullptr;
    bool leaveOnFinished = false;
    bool leaveOnIndex = false;
    bool finished = false;
    bool left = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    // Made before the thread manager, so removed after it.
    static const CTestTempFolder s_home("rvninitfuzz.");
    static const bool s_bReady = [] {
        setenv("TORVA_VDQ_HOME", s_home.Path().c_str(), 1);
        CCmThreadManager::Instance();
        return true;
    }();
    (void)s_bReady;
    const int fd = memfd_create("svk", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) {
        close(fd);
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    {
        LeavingEngine engine;
        engine.leaveOnFinished = data[0] & 1;
        engine.leaveOnIndex = data[0] & 2;
        CRVNProvider provider(&engine);
        engine.provider = &provider;
        tagRVNSessionInfo info;
        info.pszAddr = &path[0];
        info.dwRecordID = 41;
        if (provider.JoinRVNProvider(info, 1) == 0) {
            BYTE init[] = {1, 1, 0};
            provider.PlayRequest(3, init);
            // The reads complete on the file thread; each pass hands their
            // results over and ticks the managers.
            CRequestManagerCtrl* ctrl = CRequestManagerCtrl::Instance();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!engine.finished && !engine.left && std::chrono::steady_clock::now() < deadline) {
                FuzzHeartBeat();
                ctrl->HandleReqManager();
                std::this_thread::yield();
            }
            // The init request of an open container is always answered.
            if (!engine.finished && !engine.left)
                __builtin_trap();
            void* text = nullptr;
            while (provider.GetRVNOpt(RVN_PROVIDER_OPT_PROBLEM, text) == 0 && text)
                text = nullptr;
            if (!engine.left)
                provider.LeaveRVNProvider(0);
            ctrl->HandleReqManager();
            if (ctrl->GetRetiredCount() != 0)
                __builtin_trap();
        }
        FuzzHeartBeat();
    }
    close(fd);
    return 0;
}

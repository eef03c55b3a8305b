// feeder_online: loads libfeeder.so by path as the engine does and joins a
// recording server online through the library's own client media session,
// with the engine's 20 ms heartbeat: the init request, then one download
// request per raw-data file named on the command line. Prints "join N",
// "init done", "notify N" and every status as "status N"; leaves, and says
// "left" once the cache folder of the record is gone. Encryption type 2, as
// the engine joins, takes TLS links.
//
//   feeder_online <libfeeder.so> <kdt port> <encryption type> <record id> <data type>:<file id>...
#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "player/provider/tests/FeederLibrary.h"
#include "common/HelperCommandLine.h"

namespace {

class OnlineSink : public IRVNProviderSink
{
public:
    void OnRVNProviderJoin(uint32_t dwResult) override { Say("join " + std::to_string(dwResult)); }
    void OnRVNProviderLeave(uint32_t dwReason) override { Say("leave " + std::to_string(dwReason)); }
    void OnReceiveRVNCommand(uint32_t, uint8_t*) override {}
    void OnPlayRVNData(uint32_t n, uint8_t* p) override
    {
        if (n == 1 && p[0] == 1) {
            initDone = true;
            Say("init done");
        }
    }
    // Progress notices of the session (55000 to 55005) are left out.
    void OnRVNProviderStatus(uint32_t dwStatus) override
    {
        if (dwStatus < 55000 || dwStatus > 55005)
            Say("status " + std::to_string(dwStatus));
    }
    void OnRVNDownloadNotify(uint32_t dwNum) override
    {
        ++notifies;
        Say("notify " + std::to_string(dwNum));
    }
    void OnRVNSave(uint32_t) override {}

    void Say(const std::string& aLine)
    {
        std::printf("%s\n", aLine.c_str());
        std::fflush(stdout);
        if (aLine.rfind("join ", 0) == 0)
            joined = aLine == "join 0" ? 1 : -1;
    }

    int joined = 0;
    bool initDone = false;
    size_t notifies = 0;
};

void PutLe(std::vector<uint8_t>& out, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

static const char kUsage[] =
    "usage: feeder_online <libfeeder.so> <kdt port> <encryption type> <record id> <type>:<file id>...\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc < 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    FeederLibrary feeder;
    if (!feeder.Load(argv[1]))
        return 2;
    feeder.beat();
    OnlineSink sink;
    IRVNProvider* provider = nullptr;
    if (feeder.create(&sink, &provider) != 0 || !provider)
        return 1;
    // The engine's 20 ms idle tick until the condition holds (false after 30 s).
    auto tickUntil = [&](const std::function<bool()>& done) {
        for (int tick = 0; tick < 1500; ++tick) {
            if (done())
                return true;
            feeder.beat();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    };

    std::string addr = "127.0.0.1";
    uint8_t ticket[] = {'T', 'K'};
    uint8_t random[] = {'R', 'N', 'D'};
    tagRVNSessionInfo info;
    info.pszAddr = &addr[0];
    info.wPort = static_cast<uint16_t>(std::atoi(argv[2]));
    info.cEncryptType = static_cast<uint8_t>(std::atoi(argv[3]));
    info.lpTicket = ticket;
    info.dwTicketLen = sizeof(ticket);
    info.lpRandomNum = random;
    info.dwRandomNumLen = sizeof(random);
    info.dwSiteID = 2;
    info.dwRecordID = static_cast<uint32_t>(std::atoi(argv[4]));
    int rc = 0;
    const uint32_t rvJoin = provider->JoinRVNProvider(info, 0);
    if (rvJoin != 0) {
        std::printf("join refused %u\n", rvJoin);
        rc = 1;
    } else if (!tickUntil([&] { return sink.joined != 0; }) || sink.joined < 0) {
        rc = 1;
    } else {
        std::vector<uint8_t> init{1, 1, 0};
        if (provider->DownloadRequest(3, init.data()) != 0 || !tickUntil([&] { return sink.initDone; }))
            rc = 1;
        uint16_t num = 0;
        for (int i = 5; rc == 0 && i < argc; ++i) {
            // One entry: the whole file after its 72-byte header.
            const std::string file = argv[i];
            const size_t colon = file.find(':');
            std::vector<uint8_t> req{4};
            PutLe(req, ++num, 2);
            PutLe(req, 1, 4);
            req.push_back(static_cast<uint8_t>(std::atoi(file.c_str())));
            PutLe(req, static_cast<uint32_t>(std::atoi(file.c_str() + (colon == std::string::npos ? 0 : colon + 1))), 4);
            PutLe(req, 72, 4);
            PutLe(req, 0, 4);
            if (provider->DownloadRequest(static_cast<uint32_t>(req.size()), req.data()) != 0)
                rc = 1;
        }
        const size_t want = static_cast<size_t>(argc - 5);
        if (rc == 0 && !tickUntil([&] { return sink.notifies >= want; }))
            rc = 1;
        // The cache stays for the caller to compare until it answers.
        std::printf("downloaded\n");
        std::fflush(stdout);
        char answer[8];
        if (!std::fgets(answer, sizeof(answer), stdin))
            rc = 1;
    }
    provider->LeaveRVNProvider(0);
    // The session lets its links go on the next ticks.
    int ticks = 0;
    tickUntil([&] { return ++ticks > 10; });
    const std::string folder = std::to_string(info.dwRecordID);
    struct stat st;
    if (tickUntil([&] { return stat(folder.c_str(), &st) != 0; }))
        std::printf("left\n");
    std::fflush(stdout);
    feeder.destroy(provider);
    feeder.cleanup();
    return rc;
}

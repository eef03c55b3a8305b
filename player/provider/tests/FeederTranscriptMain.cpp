// feeder_transcript: loads libfeeder.so by path as the engine does, joins a
// saved-recording container locally, hands it play requests and drives the
// library with its heartbeat every 20 ms, printing one line per response
// (type, number, session, file id, end flag, length) and per status code, in
// the form of provider_transcript.
//
//   feeder_transcript <libfeeder.so> <container> <request in hex>...
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "player/provider/tests/FeederLibrary.h"
#include "common/HelperCommandLine.h"

namespace {

unsigned Le(const uint8_t* p, int n)
{
    unsigned v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v * 256 + p[i];
    return v;
}

class TranscriptSink : public IRVNProviderSink
{
public:
    void OnRVNProviderJoin(uint32_t dwResult) override { joins.push_back(dwResult); }
    void OnRVNProviderLeave(uint32_t) override { ++leaves; }
    void OnReceiveRVNCommand(uint32_t, uint8_t*) override {}
    void OnPlayRVNData(uint32_t n, uint8_t* p) override
    {
        if (n == 1 && p[0] == 1) {
            lines.push_back("finished");
            return;
        }
        if (n < 17) {
            lines.push_back("short response len=" + std::to_string(n));
            return;
        }
        char line[160];
        std::snprintf(line, sizeof(line), "type=%u num=%u session=%u file=%u end=%u len=%u", p[0], Le(p + 1, 2), p[7],
                      Le(p + 8, 4), p[12], Le(p + 13, 4));
        if (Le(p + 13, 4) + 17 != n)
            std::snprintf(line, sizeof(line), "bad length %u of %u", Le(p + 13, 4), n);
        lines.push_back(line);
    }
    // Shown after the responses of the same request, as the request
    // manager's own harness shows them.
    void OnRVNProviderStatus(uint32_t dwStatus) override { statuses.push_back("status=" + std::to_string(dwStatus)); }
    void OnRVNDownloadNotify(uint32_t) override {}
    void OnRVNSave(uint32_t) override {}

    std::vector<std::string> lines;
    std::vector<std::string> statuses;
    std::vector<uint32_t> joins;
    int leaves = 0;
};

bool ParseHex(const std::string& text, std::vector<uint8_t>& out)
{
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned v = 0;
        if (std::sscanf(text.substr(i, 2).c_str(), "%2x", &v) != 1)
            return false;
        out.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

}  // namespace

static const char kUsage[] =
    "usage: feeder_transcript <libfeeder.so> <container> <request in hex>...\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    FeederLibrary feeder;
    if (!feeder.Load(argv[1]))
        return 2;
    std::vector<std::vector<uint8_t>> requests;
    for (int i = 3; i < argc; ++i) {
        std::vector<uint8_t> pdu;
        if (!ParseHex(argv[i], pdu)) {
            std::fprintf(stderr, "not a hex request: %s\n", argv[i]);
            return 2;
        }
        requests.push_back(pdu);
    }

    feeder.beat();
    TranscriptSink sink;
    IRVNProvider* provider = nullptr;
    if (feeder.create(&sink, &provider) != 0 || !provider)
        return 1;
    tagRVNSessionInfo info;
    std::string path = argv[2];
    info.pszAddr = &path[0];
    info.dwRecordID = 1;
    const uint32_t rvJoin = provider->JoinRVNProvider(info, 1);
    int rc = 0;
    if (rvJoin != 0 || sink.joins != std::vector<uint32_t>{0}) {
        std::printf("join=%u\n", rvJoin);
        rc = 1;
    }
    size_t shown = 0;
    size_t shownStatuses = 0;
    auto flush = [&]() {
        for (; shown < sink.lines.size(); ++shown)
            std::printf("%s\n", sink.lines[shown].c_str());
        for (; shownStatuses < sink.statuses.size(); ++shownStatuses)
            std::printf("%s\n", sink.statuses[shownStatuses].c_str());
    };
    flush();
    for (std::vector<uint8_t>& pdu : requests) {
        if (rc != 0)
            break;
        // A heap copy of exactly the request's bytes, as the engine hands it.
        std::vector<uint8_t> copy(pdu);
        const uint32_t rv = provider->PlayRequest(static_cast<uint32_t>(copy.size()), copy.data());
        if (rv != 0)
            std::printf("refused=%u\n", rv);
        // The engine's 20 ms idle tick, until 40 ticks in a row bring nothing.
        int quiet = 0;
        for (int tick = 0; tick < 1000 && quiet < 40; ++tick) {
            const size_t before = sink.lines.size() + sink.statuses.size();
            feeder.beat();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            quiet = sink.lines.size() + sink.statuses.size() == before ? quiet + 1 : 0;
        }
        flush();
    }
    provider->LeaveRVNProvider(0);
    if (sink.leaves != 0) {
        std::printf("a local leave called the sink\n");
        rc = 1;
    }
    feeder.destroy(provider);
    feeder.cleanup();
    flush();
    return rc;
}

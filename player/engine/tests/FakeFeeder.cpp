// A recording provider for the engine's tests, built as "libfeeder.so" with
// that soname so the engine's load by bare name finds it once a test has
// loaded it by path. It logs every call it gets and, on each heartbeat,
// plays the next action of its script on the engine's sink: "join N",
// "status N", "data HEX", "notify N", "proxy N TEXT", "problem TEXT" (kept
// for GetRVNOpt and raised as status 3090), "idle". The script
// comes from FakeFeederQueue or from FAKE_FEEDER_SCRIPT (actions split by
// ";"); FAKE_FEEDER_JOIN gives the join's result; FAKE_FEEDER_STDOUT=1 also
// prints the log. FakeFeederAnswerDownloads(1) has it report each download
// done from inside its DownloadRequest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "player/provider/rvn_pse_provider.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::deque<std::string> g_script;
std::string g_log;
IRVNProviderSink* g_sink = nullptr;
RVNHttpProxyNotifyFn g_proxy = nullptr;
uint32_t g_joinResult = 0;
uint32_t g_tokenTime = 0;
uint32_t g_beats = 0;
std::deque<std::string> g_problems;
std::string g_problemTaken;
// What option 6 answers: the data end where the container cuts their file.
uint32_t g_dataEndAtCut = 0;
// Each download is reported done from inside its DownloadRequest.
bool g_answerDownloads = false;

void Log(const std::string& line)
{
    g_log += line + "\n";
    const char* out = getenv("FAKE_FEEDER_STDOUT");
    if (out && out[0] == '1') {
        printf("feeder %s\n", line.c_str());
        fflush(stdout);
    }
}

std::string Hex(const uint8_t* p, uint32_t n)
{
    std::string s;
    char b[3];
    for (uint32_t i = 0; p && i < n; ++i) {
        snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

struct FakeProvider : IRVNProvider {
    uint32_t JoinRVNProvider(tagRVNSessionInfo& info, int bLocal) override
    {
        Log("join " + std::string(info.pszAddr ? info.pszAddr : "") + " " + std::to_string(bLocal) + " type " +
            std::to_string(info.cEncryptType) + " ticket " + Hex(info.lpTicket, info.dwTicketLen));
        return g_joinResult;
    }
    uint32_t LeaveRVNProvider(uint32_t r) override
    {
        Log("leave " + std::to_string(r));
        return 0;
    }
    uint32_t SendRVNData(uint32_t, uint8_t*) override { return 0; }
    uint32_t DownloadRequest(uint32_t n, uint8_t* p) override
    {
        Log("download " + Hex(p, n));
        // The request: command, the download id (u16), ...
        if (g_answerDownloads && g_sink && p && n >= 3)
            g_sink->OnRVNDownloadNotify(uint32_t(p[1]) | uint32_t(p[2]) << 8);
        return 0;
    }
    uint32_t PlayRequest(uint32_t n, uint8_t* p) override
    {
        Log("play " + Hex(p, n));
        return 0;
    }
    uint32_t RVNSave(char* name) override
    {
        Log("save " + std::string(name ? name : ""));
        return 7;
    }
    uint32_t SetRVNOpt(uint32_t o, void*) override
    {
        Log("setopt " + std::to_string(o));
        return 0;
    }
    uint32_t GetRVNOpt(uint32_t o, void*& v) override
    {
        if (o == 1 && v)
            *static_cast<uint32_t*>(v) = g_tokenTime;
        if (o == RVN_PROVIDER_OPT_CUT && v)
            *static_cast<uint32_t*>(v) = g_dataEndAtCut;
        if (o == RVN_PROVIDER_OPT_PROBLEM) {
            v = nullptr;
            if (!g_problems.empty()) {
                g_problemTaken = g_problems.front();
                g_problems.pop_front();
                v = &g_problemTaken[0];
            }
        }
        return 0;
    }
};

FakeProvider* g_provider = nullptr;

std::deque<std::string> Split(const char* text)
{
    std::deque<std::string> out;
    std::string cur;
    for (const char* p = text; p && *p; ++p) {
        if (*p == ';') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

void Play(const std::string& action)
{
    if (!g_sink)
        return;
    const size_t sp = action.find(' ');
    const std::string verb = action.substr(0, sp);
    const std::string arg = sp == std::string::npos ? "" : action.substr(sp + 1);
    const uint32_t n = uint32_t(strtoul(arg.c_str(), nullptr, 10));
    if (verb == "join") {
        g_sink->OnRVNProviderJoin(n);
    } else if (verb == "status") {
        g_sink->OnRVNProviderStatus(n);
    } else if (verb == "problem") {
        g_problems.push_back(arg);
        g_sink->OnRVNProviderStatus(RVN_PROVIDER_STATUS_PROBLEM);
    } else if (verb == "cut") {
        g_dataEndAtCut = n;
    } else if (verb == "notify") {
        g_sink->OnRVNDownloadNotify(n);
    } else if (verb == "data") {
        std::string bytes;
        for (size_t i = 0; i + 1 < arg.size(); i += 2)
            bytes += char(strtoul(arg.substr(i, 2).c_str(), nullptr, 16));
        g_sink->OnPlayRVNData(uint32_t(bytes.size()), reinterpret_cast<uint8_t*>(&bytes[0]));
    } else if (verb == "proxy" && g_proxy) {
        const size_t sp2 = arg.find(' ');
        g_proxy(int(n), sp2 == std::string::npos ? "" : arg.c_str() + sp2 + 1);
    }
}

}  // namespace

FAKE_EXPORT uint32_t CreateRVNProvider(IRVNProviderSink* pSink, IRVNProvider** ppProvider)
{
    if (!ppProvider)
        return 10001;
    if (!g_provider)
        g_provider = new FakeProvider;
    g_sink = pSink;
    *ppProvider = g_provider;
    if (const char* s = getenv("FAKE_FEEDER_SCRIPT"))
        g_script = Split(s);
    if (const char* j = getenv("FAKE_FEEDER_JOIN"))
        g_joinResult = uint32_t(strtoul(j, nullptr, 10));
    Log("create");
    return 0;
}

FAKE_EXPORT void DestroyRVNProvider(IRVNProvider* p)
{
    Log("destroy");
    if (p && p == g_provider) {
        delete g_provider;
        g_provider = nullptr;
        g_sink = nullptr;
    }
}

FAKE_EXPORT void RVNTpHeartBeat()
{
    ++g_beats;
    if (g_script.empty())
        return;
    std::string action = g_script.front();
    g_script.pop_front();
    Play(action);
}

FAKE_EXPORT void RVNTpCleanup()
{
    Log("cleanup");
}

FAKE_EXPORT uint32_t RVNSetHttpProxyServerAddress(const char* addr, uint16_t port, uint32_t type)
{
    Log("proxyaddr " + std::string(addr ? addr : "") + " " + std::to_string(port) + " " + std::to_string(type));
    return 0;
}

FAKE_EXPORT uint32_t RVNRegisterHttpProxyNotifaction(RVNHttpProxyNotifyFn pfn)
{
    g_proxy = pfn;
    return 0;
}

FAKE_EXPORT uint32_t RVNSetHttpProxyUsernameAndPassword(const char* user, const char*)
{
    // The password is never logged.
    Log("proxyuser " + std::string(user ? user : ""));
    return 0;
}

// Test controls.
// Heartbeats so far: one per engine tick.
FAKE_EXPORT uint32_t FakeFeederBeats()
{
    return g_beats;
}

FAKE_EXPORT void FakeFeederQueue(const char* action)
{
    g_script.push_back(action ? action : "idle");
}

FAKE_EXPORT void FakeFeederAnswerDownloads(int bAnswer)
{
    g_answerDownloads = bAnswer != 0;
}

FAKE_EXPORT const char* FakeFeederLog()
{
    return g_log.c_str();
}

FAKE_EXPORT void FakeFeederReset(uint32_t joinResult, uint32_t tokenTime)
{
    g_log.clear();
    g_script.clear();
    g_problems.clear();
    g_dataEndAtCut = 0;
    g_answerDownloads = false;
    g_joinResult = joinResult;
    g_tokenTime = tokenTime;
}

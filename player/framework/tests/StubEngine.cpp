// A playback session engine for the framework's tests, loaded as
// "rvnpse.so": it logs every call to the file named by PFW_STUB_LOG, one
// line each, and on the first RequestInitData replays what PFW_STUB_REPLAY
// lists ("conn:S", "data:S:P", "time:T", "error:E", "blob:TYPE:CODE:FILE",
// comma separated) to the framework's sink; an error that makes the player
// open the recording again is not replayed again. Built without
// RVNSetPSEInterface when STUB_NO_SET_INTERFACE is defined, and binding
// without its module face when STUB_NULL_CC_FACE is.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "player/framework/rvn_pfw_interface.h"

// C linkage keeps the exported names unmangled, so a lookup by plain name finds them; default
// visibility exports them even in a build that hides symbols.
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The file is opened for appending and closed again on each call, so a line is out of this
// process's buffers before the call returns, and lines from an earlier engine stay. With the
// variable unset nothing is written.
void Log(const char* format, ...)
{
    const char* path = std::getenv("PFW_STUB_LOG");
    if (!path)
        return;
    FILE* f = std::fopen(path, "a");
    if (!f)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
}

// Two lower-case digits a byte, with no separator: bytes 0x0a 0xff give "0aff". A null pointer
// gives an empty string whatever the length says.
std::string Hex(const uint8_t* p, uint32_t n)
{
    std::string s;
    char b[3];
    for (uint32_t i = 0; p && i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

class StubEngine : public IRVNPlayPSECtl, public IRVNCCPSECtl {
public:
    // Not owned. Null until RVNSetPSEInterface stores it, and until then Replay does nothing.
    IRVNPlayPSESink* m_pSink = nullptr;

    void SetCCPSESink(uint32_t n, tagCCPSESinks* s) override
    {
        std::string ids;
        // A null array still logs its count, with no session ids after it.
        for (uint32_t i = 0; s && i < n; ++i)
            ids += " " + std::to_string(s[i].dwSessionID);
        Log("SetCCPSESink %u%s", n, ids.c_str());
    }
    void ClearCCPSESink(uint32_t n, tagCCPSESinks* s) override
    {
        std::string ids;
        for (uint32_t i = 0; s && i < n; ++i)
            ids += " " + std::to_string(s[i].dwSessionID);
        Log("ClearCCPSESink %u%s", n, ids.c_str());
    }
    uint32_t RequestInitData(const tagRVNPSESessionInfo& info, RVNBOOL bLocal) override
    {
        Log("RequestInitData local=%d size=%u addr=%s port=%u enc=%u ticket=%s random=%s site=%u record=%u "
            "option=%u:%s",
            bLocal, info.dwHeadersize, info.pszAddr ? info.pszAddr : "(null)", info.wPort, info.cEncryptType,
            Hex(info.lpTicket, info.dwTicketLen).c_str(), Hex(info.lpRandomNum, info.dwRandomNumLen).c_str(),
            info.dwSiteID, info.dwRecordID, info.dwOptionLen, Hex(info.lpOption, info.dwOptionLen).c_str());
        // The sink is called from inside this request, before it returns. Whatever the sink calls
        // back is therefore logged between the request's line and "Replayed", which is written
        // even when there was nothing to replay.
        Replay();
        Log("Replayed");
        return 0;
    }
    uint32_t CancelInitData(uint32_t r) override
    {
        Log("CancelInitData %u", r);
        return 0;
    }
    uint32_t SendEditCmd(uint32_t id, uint32_t p, const char* t) override
    {
        Log("SendEditCmd %u %u %s", id, p, t ? t : "(null)");
        return 0;
    }
    RVNBOOL HandlePlayCmd(uint32_t c, uint32_t t) override
    {
        Log("HandlePlayCmd %u %u", c, t);
        return 1;
    }
    uint32_t GetCurrentPlayTime() override
    {
        Log("GetCurrentPlayTime");
        return 0;
    }
    void SetProxyAddr(const char* a, uint16_t p, uint32_t k) override { Log("SetProxyAddr %s %u %u", a, p, k); }
    // The second argument is kept out of the log.
    void SetProxyUserPass(const char* u, const char*) override { Log("SetProxyUserPass %s", u ? u : "(null)"); }
    void SetBrowserType(uint32_t t) override { Log("SetBrowserType %u", t); }

    // From here on the calls give fixed answers and write no log line.
    int32_t OnDataRequest(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*) override
    {
        return -1;
    }
    uint32_t OnPlayReady(uint32_t) override { return 0; }
    uint32_t GetCurPlayTime() override { return 0; }
    uint32_t NeedWait4MoreData(uint32_t) override { return 0; }
    uint32_t AllocNewRequestId(uint32_t) override { return 1; }
    void SetTeleParam(uint32_t, TelephoneFileInfo*) override {}
    void NotifyDataError(uint32_t, uint32_t, uint32_t) override {}

private:
    bool m_bReplayed = false;

    void Replay()
    {
        const char* script = std::getenv("PFW_STUB_REPLAY");
        // A request that finds no script or no sink does not use up the replay; a later one can
        // still run it.
        if (!script || !m_pSink || m_bReplayed)
            return;
        // Set before the first step, because a sink may request the data again from within a step,
        // which would otherwise start the script over inside itself. The flag belongs to the
        // engine, so one created after a deletion replays again.
        m_bReplayed = true;
        std::stringstream steps(script);
        std::string step;
        while (std::getline(steps, step, ',')) {
            std::vector<std::string> f;
            std::stringstream parts(step);
            std::string part;
            // "conn:2,time:50" becomes {"conn", "2"} and then {"time", "50"}. A step with an
            // unknown word or another number of fields matches no branch below and is skipped, so
            // a blob's path can hold neither a colon nor a comma.
            while (std::getline(parts, part, ':'))
                f.push_back(part);
            if (f.size() == 2 && f[0] == "conn") {
                m_pSink->SetConnectState(uint32_t(std::stoul(f[1])));
            } else if (f.size() == 3 && f[0] == "data") {
                m_pSink->SetDataStatus(uint32_t(std::stoul(f[1])), uint32_t(std::stoul(f[2])));
            } else if (f.size() == 2 && f[0] == "time") {
                m_pSink->SetPlayTime(uint32_t(std::stoul(f[1])));
            } else if (f.size() == 2 && f[0] == "error") {
                m_pSink->SetPSEErrorCode(uint32_t(std::stoul(f[1])));
            } else if (f.size() == 4 && f[0] == "blob") {
                std::ifstream in(f[3], std::ios::binary);
                // The extra parentheses keep this from being parsed as a function declaration. A
                // file that cannot be opened gives no bytes, and the sink is still called, with
                // size 0. The buffer lasts only for this step.
                std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                m_pSink->SetInitData(uint32_t(std::stoul(f[1])), uint32_t(std::stoul(f[2])),
                                     uint32_t(bytes.size()), bytes.data());
            }
        }
    }
};

// One engine per loaded library, shared by all callers of RVNNewInstance and not counted: a single
// matching RVNDeleteInstance ends it for all of them.
StubEngine* g_engine = nullptr;

}  // namespace

STUB_EXPORT void* RVNNewInstance(uintptr_t a, uintptr_t b)
{
    Log("RVNNewInstance %lu %lu", static_cast<unsigned long>(a), static_cast<unsigned long>(b));
    if (!g_engine)
        g_engine = new StubEngine();
    // The handle is the address of this base, which a void pointer cannot adjust later;
    // RVNDeleteInstance converts to the same base before comparing.
    return static_cast<IRVNPlayPSECtl*>(g_engine);
}

STUB_EXPORT void RVNDeleteInstance(void* h)
{
    Log("RVNDeleteInstance");
    // A null or foreign handle, or a second deletion, is logged and otherwise ignored.
    if (h && h == static_cast<IRVNPlayPSECtl*>(g_engine)) {
        delete g_engine;
        g_engine = nullptr;
    }
}

#ifndef STUB_NO_SET_INTERFACE
// Returns 0 when bound and 1 when an argument is null. Built with STUB_NULL_CC_FACE it still
// returns 0 but leaves *cc untouched, so the caller sees there what it had put in before.
STUB_EXPORT uint32_t RVNSetPSEInterface(void* h, IRVNPlayPSESink* sink, IRVNPlayPSECtl** play, IRVNCCPSECtl** cc)
{
    Log("RVNSetPSEInterface");
    if (!h || !sink)
        return 1;
    g_engine->m_pSink = sink;
    if (!play || !cc)
        return 1;
    *play = g_engine;
#ifndef STUB_NULL_CC_FACE
    *cc = g_engine;
#endif
    return 0;
}
#endif

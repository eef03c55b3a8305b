/*
 * Brings up fake ticket and media servers, takes a provider through an online join against them,
 * and reads saved containers so that tests can compare the cache with its source.
 * RecordingServer::Start has to succeed before JoinAndBind, which needs the ticket server's port.
 * The join alternates between moving the test clock, which releases held-back connections, and
 * pumping the heartbeat until the sink shows the next stage. ContainerFiles and PlayableCopy walk
 * the same table: the entry count at byte 16, then 32-byte entries from byte 24.
 */
#include "player/provider/tests/RvnOnlineServer.h"

#include <algorithm>
#include <cstring>

#include "common/LittleEndian.h"
#include "player/provider/RvnClientSession.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "session/client/MmClientSessionInterface.h"
#include "toolkit/CmTimeValue.h"

namespace online_test {

namespace {

uint32_t Le32(const std::string& s, size_t at)
{
    return LeRead32(reinterpret_cast<const uint8_t*>(s.data()) + at);
}

// Looks only at statuses from index aFrom on, so one left by an earlier link doesn't count. The
// index is clamped to the list's size, and a mark past the end finds nothing.
bool HasStatus(const feeder_test::RecordingProviderSink& aSink, uint32_t aStatus, size_t aFrom = 0)
{
    return std::find(aSink.statuses.begin() + static_cast<std::ptrdiff_t>(std::min(aFrom, aSink.statuses.size())),
                     aSink.statuses.end(), aStatus) != aSink.statuses.end();
}

}  // namespace

bool RecordingServer::Start(const std::string& container)
{
    if (!m_Kdt.Start() || !m_Mcs.Start({"--app", RECORDING_SERVER}))
        return false;
    if (!Command("bind 0") || !Command("keepalive on") || !Command("rec load " + container))
        return false;
    // Set last because the answer carries the media server's port, which is read once that server
    // runs.
    m_Kdt.Answer("200\nhttp://127.0.0.1:" + std::to_string(m_Mcs.Port()) + "/mcs?sequenceid=42");
    return true;
}

std::string RecordingServer::PumpLine(const std::string& aPrefix, int aMs)
{
    // The deadline runs on real time, so moving the test clock neither shortens nor stretches the
    // wait. Beats and 10 ms waits alternate to keep the provider reading while the server prints.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
    while (std::chrono::steady_clock::now() < deadline) {
        for (int i = 0; i < 10; ++i)
            provider_test::HeartBeat();
        const std::string line = m_Mcs.WaitLine(aPrefix, 10);
        if (!line.empty())
            return line;
    }
    return std::string();
}

void Step(int64_t aMs)
{
    CCmTestClock::AdvanceMs(aMs);
    // The network thread must see the new time before the beats run; the second flush wakes it
    // again after them.
    MmFlushNetwork();
    for (int i = 0; i < 10; ++i)
        provider_test::HeartBeat();
    MmFlushNetwork();
}

time_t ToolkitSeconds()
{
    return static_cast<time_t>(CCmTimeValue::GetTimeOfDay().GetSec());
}

CmResult PlainHttpSession(CRVNProvider* pProvider, IRvnServerSession*& pSession)
{
    const CmResult rv = RvnCreateClientSession(pProvider, pSession);
    if (rv != CM_OK)
        return rv;
    DWORD dwPlain = 1;
    pSession->SetOpt(10, &dwPlain);
    // The proxy settings sit in process-wide singletons, so they outlast this session and apply to
    // later ones too.
    CCmHttpProxyManager::Instance()->InitGetterArray(TRUE);
    CCmHttpProxyInfoGetterByUpperLayer::Instance()->SetProxy(CCmString(), CCmString("DIRECT"));
    return CM_OK;
}

bool WaitBound(feeder_test::RecordingProviderSink& aSink, size_t aFrom)
{
    // The data link of a playback session is TCP, held back 2 s from the join.
    Step(2000);
    return provider_test::PumpUntil([&] { return HasStatus(aSink, MM_SESS_PROGRESS_BOUND, aFrom); });
}

bool JoinAndBind(CRVNProvider& p, RecordingServer& aServer, feeder_test::RecordingProviderSink& aSink,
                 DWORD aRecordID)
{
    tagRVNSessionInfo info;
    // info only points at addr, ticket and random, which live until this function returns and so
    // through all the pumping below.
    std::string addr = "127.0.0.1";
    BYTE ticket[] = {'T', 'K'};
    BYTE random[] = {'R', 'N', 'D'};
    info.pszAddr = &addr[0];
    info.wPort = aServer.Kdt().Port();
    // Plain TCP links (the engine's type 2 asks for TLS on port 443).
    info.cEncryptType = 0;
    info.lpTicket = ticket;
    info.dwTicketLen = sizeof(ticket);
    info.lpRandomNum = random;
    info.dwRandomNumLen = sizeof(random);
    info.dwSiteID = 2;
    info.dwRecordID = aRecordID;
    // Taken before the join, so that statuses from an earlier one cannot satisfy the waits.
    const size_t from = aSink.statuses.size();
    if (p.JoinRVNProvider(info, 0) != 0)
        return false;
    // The ticket answered; the TCP command candidate is held back 5 s.
    if (!provider_test::PumpUntil([&] { return HasStatus(aSink, MM_SESS_PROGRESS_KDT_ANSWERED, from); }))
        return false;
    Step(5000);
    // Joins are checked without such a mark: the sink must come in with none recorded, or this
    // wait ends at once on the old one.
    if (!provider_test::PumpUntil([&] { return !aSink.joins.empty(); }) || aSink.joins.back() != 0)
        return false;
    return WaitBound(aSink, from);
}

std::map<std::string, std::string> ContainerFiles(const std::string& aPath)
{
    // Maps an entry's tag to a base id and a name suffix. Tag 0x10e with sequence 0 becomes
    // f20_4.dat and with sequence 1 f1020_4.dat; base 100 ignores the sequence.
    static const std::map<unsigned, std::pair<unsigned, unsigned>> kTags = {
        {0x112, {100, 2}}, {0x10e, {20, 4}}, {0x10f, {20, 1}}, {0x110, {21, 4}},
        {0x111, {21, 1}},  {0x114, {6, 4}},  {0x115, {6, 1}},
    };
    const std::string data = provider_test::ReadFile(aPath);
    std::map<std::string, std::string> out;
    if (data.size() < 24)
        return out;
    const uint32_t count = Le32(data, 16);
    // The count is not relied on alone: an entry must also fit in the data, so 88 bytes yield at
    // most two entries (24 + 2 * 32).
    for (uint32_t i = 0; i < count && 24 + 32 * (i + 1) <= data.size(); ++i) {
        const size_t e = 24 + 32 * i;
        const unsigned tag = static_cast<unsigned char>(data[e]) | (static_cast<unsigned char>(data[e + 1]) << 8);
        auto it = kTags.find(tag);
        if (it == kTags.end())
            continue;
        const uint32_t seq = Le32(data, e + 4), length = Le32(data, e + 8), offset = Le32(data, e + 16);
        const unsigned id = it->second.first == 100 ? 100 : seq * 1000 + it->second.first;
        // substr shortens a length that runs past the end of the data, but throws if the offset
        // itself lies beyond it.
        out["f" + std::to_string(id) + "_" + std::to_string(it->second.second) + ".dat"] =
            data.substr(offset, length);
    }
    return out;
}

std::string PlayableCopy(const std::string& aPath)
{
    std::string data = provider_test::ReadFile(aPath);
    const uint32_t count = data.size() >= 24 ? Le32(data, 16) : 0;
    for (uint32_t i = 0; i < count && 24 + 32 * (i + 1) <= data.size(); ++i) {
        const size_t e = 24 + 32 * i;
        const uint32_t offset = Le32(data, e + 16);
        // Bytes 12 01 are tag 0x112 in little-endian order. The version sits 8 bytes into that
        // file, and 00 00 01 00 reads as 0x10000. Replacing four bytes with four keeps the table's
        // other offsets valid.
        if (data[e] == 0x12 && data[e + 1] == 0x01 && offset + 12 <= data.size()) {
            const char version[4] = {0, 0, 1, 0};
            data.replace(offset + 8, 4, version, 4);
        }
    }
    const std::string path = provider_test::FreshDir("server") + "meeting.svk";
    provider_test::WriteFile(path, data);
    return path;
}

// Taken by value because the provider wants a writable buffer; the copy lives only until the call
// returns.
uint32_t Download(CRVNProvider& p, std::string aBytes)
{
    return p.DownloadRequest(static_cast<uint32_t>(aBytes.size()), reinterpret_cast<uint8_t*>(&aBytes[0]));
}

}  // namespace online_test

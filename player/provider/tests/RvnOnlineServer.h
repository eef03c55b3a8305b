// The provider's online road against the fake recording server on
// 127.0.0.1: the fake KDT answers the ticket request, the fake MCS takes the
// playback join and the bind, and its recording-server module serves a
// container's files by the play protocol. The test clock moves the
// session's held-back connection candidates and the provider's check timer.
#pragma once

#include <ctime>
#include <map>
#include <string>

#include "player/provider/RvnProvider.h"
#include "player/provider/tests/RvnProviderTestUtil.h"
#include "session/client/tests/MmSessionTestHost.h"

namespace online_test {

class RecordingServer
{
public:
    // Both peers started, binds answered, the container's files served.
    bool Start(const std::string& container);
    // The command, once the server took it.
    bool Command(const std::string& aLine) { return m_Mcs.Command(aLine); }
    // The command, once the server took it and every one before it (the
    // server's lines up to then are passed by).
    void CommandSync(const std::string& aLine) { m_Mcs.CommandSync(aLine); }
    // The server's next line that starts with aPrefix, or empty after aMs.
    std::string WaitLine(const std::string& aPrefix, int aMs = 30000) { return m_Mcs.WaitLine(aPrefix, aMs); }
    // The same while the heartbeat runs (the provider takes what the server
    // sends, so the server's sends go on).
    std::string PumpLine(const std::string& aPrefix, int aMs = 30000);
    CMmFakeKdt& Kdt() { return m_Kdt; }
    // Whether a line that starts with aPrefix was printed.
    bool Saw(const std::string& aPrefix)
    {
        m_Mcs.WaitLine("\n", 200);
        for (const std::string& line : m_Mcs.Seen()) {
            if (line.rfind(aPrefix, 0) == 0)
                return true;
        }
        return false;
    }
    // What the server printed so far, for failure messages.
    std::string Dump()
    {
        m_Mcs.WaitLine("\n", 200);
        std::string all;
        for (const std::string& line : m_Mcs.Seen())
            all += line.substr(0, 120) + "\n";
        return all;
    }
    WORD McsPort() const { return m_Mcs.Port(); }

private:
    CMmFakeKdt m_Kdt;
    CMmFakeMcs m_Mcs;
};

// Moves the test clock by aMs, wakes the network thread (its select sleeps
// in real time) so that its timers see the new time, and runs a few beats.
void Step(int64_t aMs);

// The seconds of the toolkit's wall clock, which the test clock moves.
time_t ToolkitSeconds();

// The library's session, asking the fake KDT over plain HTTP and connecting
// directly.
CmResult PlainHttpSession(CRVNProvider* pProvider, IRvnServerSession*& pSession);

// Joins the provider online (record id aRecordID) and pumps the heartbeat,
// moving the test clock over the session's held-back candidates, until the
// join is reported and the data link is bound.
bool JoinAndBind(CRVNProvider& p, RecordingServer& aServer, feeder_test::RecordingProviderSink& aSink,
                 DWORD aRecordID);

// After a join was reported: moves the clock over the data link's hold and
// pumps until the session reports it bound (a status after the first aFrom).
bool WaitBound(feeder_test::RecordingProviderSink& aSink, size_t aFrom);

// The files of a saved-recording container under the names the server
// lists them by.
std::map<std::string, std::string> ContainerFiles(const std::string& aPath);

uint32_t Download(CRVNProvider& p, std::string aBytes);

// A copy of the container, in a fresh folder, whose conference file carries
// the format version 0x10000 that the provider plays.
std::string PlayableCopy(const std::string& aPath);

}  // namespace online_test

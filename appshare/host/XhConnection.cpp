// The extension's link.
#include "appshare/host/XhConnection.h"

#include "appshare/common/AsTrace.h"
#include "base/OXTrace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace appshare {

namespace {

// Runs one TCP link to a peer by listening or dialling, and turns its bytes into packets for the
// sink. Listen finds a free port. From then on, repeated OnIdle calls accept the peer, read and
// cut its input, and send queued output. XhCutPackets hands packets back through OnPacket to
// HandlePacket, which passes them to the sink. Input buffer and packet length belong to the
// current connection, so Disconnect clears both, and the listening and dialling calls start with
// it.
constexpr char kUnit[] = "XhConnection.cpp";
// Serves as random spread, number of attempts and wrap step alike, so one Listen tries 200
// different ports within its range.
constexpr int kPortsTried = 200;
// The port Connect() dials on the local host.
constexpr uint16_t kDialPort = 6000;

}  // namespace

CXRelayConnection::CXRelayConnection(IXRelayConnectionSink* pSink, int32_t nWStreamSize, int32_t nRStreamSize)
    : m_xhOutputStream(nWStreamSize), m_xhStream(nRStreamSize), m_pSink(pSink)
{
    OX_ASSERT(kUnit, pSink != nullptr);
}

CXRelayConnection::~CXRelayConnection()
{
    Disconnect();
}

int CXRelayConnection::GetSeedOfTime()
{
    const time_t now = time(nullptr);
    tm utc{};
    if (!gmtime_r(&now, &utc))
        return 0;
    // Runs from 0 to 86399 on an ordinary day; 01:02:03 gives 3600 + 120 + 3 = 3723.
    return utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec;
}

int CXRelayConnection::GetListenPort() const
{
    srand(unsigned(GetSeedOfTime()));
    return m_nListenPortRange1 + rand() % kPortsTried;
}

void CXRelayConnection::SetSocketOpt(int, int, int) {}

void CXRelayConnection::SetIncomingSocketOpt(int) {}

int CXRelayConnection::Listen()
{
    Disconnect();
    XTorvaSessionTrace("CXRelayConnection::Listen begin,last listen port is %d", m_nListenedPort);
    int port = m_nListenedPort < 1 ? GetListenPort() : m_nListenedPort + 1;
    for (int i = 0; i < kPortsTried; ++i, ++port) {
        // The upper bound itself is not tried: a start at 6200 wraps to 6000, and a start at 6199
        // tries that port and then goes on at 6000.
        if (port >= m_nListenPortRange2)
            port -= kPortsTried;
        if (m_socketConnection.Listen(P2PNetAddr(m_dwListenedIP), P2PNetPort(uint16_t(port))) == P2P_OK) {
            m_nListenedPort = port;
            XTorvaSessionTrace("XRelayConnection.Listen - Listen IP=%x, port=%d success", m_dwListenedIP, port);
            return 0;
        }
    }
    // Zero makes the next Listen start from a random port again instead of the one after the last.
    m_nListenedPort = 0;
    XTorvaSessionTrace("XRelayConnection.Listen - Listen IP=%x fail", m_dwListenedIP);
    return 1;
}

void CXRelayConnection::ReListen()
{
    // Listening comes first so that the sink's callback can already read the new port from
    // GetListenedPort.
    Listen();
    if (m_pSink)
        m_pSink->XcHandleXRelayReopenConnection();
}

void CXRelayConnection::OnIdle()
{
    // Accepting first lets a new peer's data be read in the same round, and flushing last sends
    // what the sink queued while handling those packets.
    HandleIncomingConnection();
    Pack();
    FlushXRelayOutputStream();
}

int CXRelayConnection::HandleIncomingConnection()
{
    // Must be read before the check below, which may itself open the connection; afterwards a new
    // peer would look like one that was already there.
    const bool had = m_socketConnection.IsConnected();
    // Taken while none is open; closed at once while one is.
    const int socket = m_socketConnection.CheckIncomingConnection();
    if (socket == -1 || had)
        return 0;
    SetSocketOpt(socket, m_nSocketRcvBufSize, m_nSocketSndBufSize);
    SetIncomingSocketOpt(socket);
    if (m_pSink)
        m_pSink->XcHandleXRelayConnection();
    return 0;
}

int32_t CXRelayConnection::GetReadableSize()
{
    return int32_t(m_socketConnection.GetReadableSize());
}

int32_t XhReadInto(CP2PSocketConnection& socket, CXhWStream& stream)
{
    // The upper limit keeps the cast to 32 bits from changing the count.
    const long waiting = socket.GetReadableSize();
    if (waiting <= 0 || waiting > INT32_MAX)
        return 0;
    uint8_t* room = XhReserve(stream, int32_t(waiting));
    if (!room)
        return 0;
    const long got = socket.Read(room, waiting);
    // The room was reserved for all waiting bytes, but only those really read are committed: with
    // 500 waiting and 300 read, the stream grows by 300.
    if (got <= 0 || !stream.Commit(int32_t(got)))
        return 0;
    return int32_t(got);
}

int32_t CXRelayConnection::ReadStream()
{
    return XhReadInto(m_socketConnection, m_xhStream);
}

int CXRelayConnection::Pack()
{
    if (ReadStream() < 1)
        return 0;
    // Lengths 1 to 3 are packets shorter than their own length field.
    if (XhCutPackets(m_xhStream, m_lPacketSize, 1, this) < 0) {
        // Traced before the disconnect, which resets the packet length to 0.
        XTorvaSessionTrace("XRelayConnection.Pack - packet length %d cannot be cut, link closed", m_lPacketSize);
        Disconnect();
        return -1;
    }
    return 0;
}

int CXRelayConnection::HandlePacket(const uint8_t* lpBuffer, uint32_t nSize)
{
    OX_ASSERT(kUnit, lpBuffer != nullptr && nSize != 0);
    return m_pSink ? m_pSink->XcHandleXRelayPdu(lpBuffer, nSize, 3) : 0;
}

void CXRelayConnection::FlushXRelayOutputStream()
{
    const int32_t size = m_xhOutputStream.GetBufferSize();
    if (!m_socketConnection.IsConnected() || size <= 0)
        return;
    // A write may take only part: of 1000 bytes with 600 sent, 400 stay queued for the next round.
    // A failed write removes nothing.
    const long sent = m_socketConnection.Write(m_xhOutputStream.GetBuffer(), size);
    if (sent > 0)
        m_xhOutputStream.Remove(int32_t(sent), 0);
}

CXhWStream* CXRelayConnection::GetOutputStream()
{
    // Callers must test the result each time, since the link can close between two rounds.
    return m_socketConnection.IsConnected() ? &m_xhOutputStream : nullptr;
}

uint32_t CXRelayConnection::GetLocalHostAddr() const
{
    uint32_t addr = XAsGetLocalIPAddress();
    if (!addr)
        addr = htonl(INADDR_LOOPBACK);
    XTorvaSessionTrace("XRelayConnection.GetLocalHostAddr - %x", addr);
    return addr;
}

int CXRelayConnection::Connect()
{
    Disconnect();
    const int result = m_socketConnection.Connect(GetLocalHostAddr(), P2PNetPort(kDialPort));
    if (m_socketConnection.IsConnected())
        SetSocketOpt(m_socketConnection.GetConnectionSocket(), m_nSocketRcvBufSize, m_nSocketSndBufSize);
    return result;
}

int CXRelayConnection::Connect(uint32_t dwIP, int nPort)
{
    Disconnect();
    // Both values arrive in network order and are stored in host order, whether or not the
    // connection then succeeds. On a little-endian machine port 6000 arrives as 28695 and is kept
    // as 6000.
    m_dwListenedIP = ntohl(dwIP);
    m_nListenedPort = ntohs(uint16_t(nPort));
    const int result = m_socketConnection.Connect(dwIP, uint32_t(uint16_t(nPort)));
    if (m_socketConnection.IsConnected())
        SetSocketOpt(m_socketConnection.GetConnectionSocket(), m_nSocketRcvBufSize, m_nSocketSndBufSize);
    return result;
}

int CXRelayConnection::Disconnect()
{
    m_socketConnection.Disconnect();
    m_xhStream.Remove(m_xhStream.GetBufferSize(), 0);
    m_lPacketSize = 0;
    return 0;
}

}  // namespace appshare

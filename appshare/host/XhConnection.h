// The link with the sharing X server extension: a loopback TCP port that
// the extension connects to, its byte stream cut into packets for a sink,
// and the output stream sent back to it.
#pragma once

#include "appshare/protocol/stream/XhStream.h"
#include "docshare/common/net/P2PSocketConnection.h"

#include <cstdint>

namespace appshare {

class IXRelayConnectionSink {
public:
    // The extension has connected.
    virtual int XcHandleXRelayConnection() = 0;
    // One whole packet, its length field included.
    virtual int XcHandleXRelayPdu(const uint8_t* lpBuffer, uint32_t nSize, int priority) = 0;
    // Listening on a new port: the extension must be told again.
    virtual void XcHandleXRelayReopenConnection() {}

protected:
    ~IXRelayConnectionSink() = default;
};

// Reads what waits on the connection in behind the stream's data; the
// bytes read, 0 when none (or the stream cannot grow).
int32_t XhReadInto(CP2PSocketConnection& socket, CXhWStream& stream);

class CXRelayConnection : private IXhPacketSink {
public:
    CXRelayConnection(IXRelayConnectionSink* pSink, int32_t nWStreamSize, int32_t nRStreamSize);
    virtual ~CXRelayConnection();
    CXRelayConnection(const CXRelayConnection&) = delete;
    CXRelayConnection& operator=(const CXRelayConnection&) = delete;

    // Listens on 127.0.0.1 at a port from 6000 to 6199: a random one first,
    // the one after the last listened port on a repeat; 0, or 1 after 200
    // ports failed.
    int Listen();
    // Listen, then the sink's reopen callback.
    void ReListen();
    // One service round: accept, cut packets, send.
    void OnIdle();
    // Takes the extension's connection when none is open; a further peer is
    // closed at once. 0.
    int HandleIncomingConnection();
    // Reads what the socket holds and delivers every whole packet. 0; a
    // length field that cannot be a packet (0 or negative, above 16 MiB;
    // 1 to 3 are packets shorter than their length field) closes the link
    // (-1).
    int Pack();
    // Bytes read from the socket into the input stream.
    int32_t ReadStream();
    int HandlePacket(const uint8_t* lpBuffer, uint32_t nSize);
    void FlushXRelayOutputStream();
    // Null until the extension has connected.
    CXhWStream* GetOutputStream();
    CXhWStream& GetStream() { return m_xhStream; }
    // The length field of the packet at the head of the input stream; 0
    // while fewer than 5 bytes wait.
    int32_t GetPacketSize() const { return m_lPacketSize; }
    int GetListenedPort() const { return m_nListenedPort; }
    uint32_t GetListenedIP() const { return m_dwListenedIP; }
    // A start port from 6001 to 6200: the C library's generator seeded
    // with the seconds since midnight UTC (two listeners started in the
    // same second start on one port; the second moves on).
    int GetListenPort() const;
    static int GetSeedOfTime();
    // Called with each freshly connected or accepted socket; they set no
    // option.
    virtual void SetSocketOpt(int socket, int nRcvSize, int nSndSize);
    virtual void SetIncomingSocketOpt(int socket);
    int32_t GetReadableSize();
    // The local IPv4 address (network order), 127.0.0.1 when there is none.
    uint32_t GetLocalHostAddr() const;
    // The module's side dialling instead of listening: disconnects, then
    // connects to port 6000 of the local host address, or to the address
    // and port given (network order), which become the listened address and
    // port (kept in host order, as Listen keeps them). The socket layer's
    // code: 0, 1 no socket, 2 no connection.
    int Connect();
    int Connect(uint32_t dwIP, int nPort);
    int Disconnect();
    bool IsConnected() const { return m_socketConnection.IsConnected(); }

    int m_nListenPortRange1 = 6001;
    int m_nListenPortRange2 = 6200;
    int m_nListenedPort = 0;
    uint32_t m_dwListenedIP = 0x7F000001;
    // Buffer sizes handed to the socket-option hook.
    int m_nSocketRcvBufSize = 0x100000;
    int m_nSocketSndBufSize = 0;

private:
    int OnPacket(const uint8_t* lpBuffer, uint32_t nSize) override { return HandlePacket(lpBuffer, nSize); }

    CXhWStream m_xhOutputStream;
    // Bytes received and not yet cut into packets, and the length field of
    // the one at their head.
    CXhWStream m_xhStream;
    int32_t m_lPacketSize = 0;
    CP2PSocketConnection m_socketConnection;
    IXRelayConnectionSink* m_pSink;
};

}  // namespace appshare

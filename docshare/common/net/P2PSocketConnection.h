// One TCP connection between two local processes: listen for exactly one
// peer or connect to one, then read and write bytes. The office loader uses
// it to find a free local port; the application-sharing module for its own
// local link.
#pragma once

#include <cstdint>

// Results of Listen and Connect.
enum : int {
    P2P_OK = 0,
    P2P_ERR_SOCKET = 1,       // the socket was not created
    P2P_ERR_BIND_CONNECT = 2, // bind or connect failed
    P2P_ERR_LISTEN = 3,       // listen failed
};

class CP2PSocketConnection {
public:
    CP2PSocketConnection() = default;
    ~CP2PSocketConnection();
    CP2PSocketConnection(const CP2PSocketConnection&) = delete;
    CP2PSocketConnection& operator=(const CP2PSocketConnection&) = delete;

    // Address and port in network byte order, as the callers pass them.
    int Listen(uint32_t addr, uint32_t port);
    int Connect(uint32_t addr, uint32_t port);
    // Takes one pending peer: its descriptor, or -1 (none pending, no
    // listening socket, or a peer already connected: the newcomer is closed).
    int CheckIncomingConnection();
    // Closes the listening socket alone; a connected peer stays.
    void StopListening();
    int Disconnect();

    // One send or recv; 0 without a connection, on failure and at end of stream.
    long Write(const void* lpBuffer, long lSize);
    long Read(uint8_t* lpBuffer, long lSize);
    // Bytes waiting on the connection; 0 without one or on failure.
    long GetReadableSize();

    bool IsConnected() const { return m_socketConnection != -1; }
    bool IsListening() const { return m_socketListen != -1; }
    int GetConnectionSocket() const { return m_socketConnection; }
    int GetListeningSocket() const { return m_socketListen; }

private:
    int m_socketListen = -1;
    int m_socketConnection = -1;
};

// Host-order helpers for the callers' network-order arguments.
uint32_t P2PNetAddr(uint32_t hostOrderAddr);
uint32_t P2PNetPort(uint16_t hostOrderPort);

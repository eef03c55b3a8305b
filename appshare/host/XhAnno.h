// The link with the annotation helper `oxanno`: the presenter's module
// starts the helper from its own folder as a child process, listens for its
// one loopback connection and exchanges fixed-layout messages with it (the
// helper's window, the presenter's strokes; viewers' strokes, colours,
// start, init, quit, keep-alive and a desktop image the other way).
#pragma once

#include "appshare/host/XhConnection.h"
#include "appshare/protocol/stream/XhStream.h"
#include "appshare/common/XAsAnnoPen.h"
#include "appshare/common/XAsSession.h"
#include "docshare/common/net/P2PSocketConnection.h"

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace appshare {

// Message types.
enum XhAnnoMessageType : uint32_t {
    kAnnoWindowReady = 200,
    kAnnoStroke = 202,
    kAnnoMapped = 203,
    kAnnoColor = 204,
    kAnnoStart = 205,
    kAnnoBeginAnnotate = 206,
    kAnnoInit = 207,
    kAnnoImageHead = 208,
    kAnnoImageFirst = 209,
    kAnnoImageChunk = 210,
    kAnnoImageEnd = 211,
    kAnnoMenu = 212,
    kAnnoQuit = 300,
    kAnnoHello = 301,
};

// Every message: length (its own 4 bytes included), type, object id, a
// 32-bit value (a point count, a window, a colour index, flags), the pen,
// then the data of its type; integers little-endian, the target's host
// order, since the helper runs on the same machine.
constexpr uint32_t kAnnoHeadSize = 21;
constexpr uint32_t kAnnoPointSize = 4;
// The image record of message 208: 22 fields of 4 bytes (Xlib's XImage on
// the 32-bit target, its pointers written as 0), then the data size.
constexpr uint32_t kAnnoImageRecordSize = 88;
constexpr uint32_t kAnnoImageChunkSize = 32768;
// Start flags of message 205.
constexpr uint32_t kAnnoStartNotSampling = 1;
constexpr uint32_t kAnnoStartPresenter = 2;
constexpr uint32_t kAnnoStartStandardColor = 4;
// The helper's ports: a start port drawn from the C library's generator
// seeded with the time of day, then the ports after it, 7000 wrapping to
// 6801.
constexpr long kAnnoPortFirst = 6801;
constexpr long kAnnoPortCount = 200;
// The helper's program, in the module's folder.
constexpr const char* kAnnoHelperName = "oxanno";

struct XhAnnoMessage {
    uint32_t length = 0;
    uint32_t type = 0;
    uint32_t objectID = 0;
    uint32_t value = 0;
    XASPen pen{};
    // The bytes behind the head, within the message.
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
};

// Reads a whole message; false (out untouched) when fewer than 21 bytes are
// given or its length field is not the size given.
bool XhReadAnnoMessage(const uint8_t* p, uint32_t n, XhAnnoMessage* out);
// The n points of a stroke message; false when they pass its end.
bool XhReadAnnoPoints(const XhAnnoMessage& msg, uint32_t n, std::vector<XASPoint>* out);
// Appends one message: the head, then the data.
void XhWriteAnnoMessage(std::vector<uint8_t>& out, uint32_t type, uint32_t objectID, uint32_t value,
                        const XASPen& pen, const uint8_t* data, uint32_t size);
// The 88-byte record of an image, field by field, pointers 0.
void XhWriteAnnoImageRecord(std::vector<uint8_t>& out, const XImage& image);

// What the link needs of the presenting session beyond the session base.
class IXhAnnoPresenter {
public:
    virtual void GrabKeyboardOfFocusWindow(int status) = 0;
    virtual void OnAnnoPopupMenu() = 0;

protected:
    ~IXhAnnoPresenter() = default;
};

// The framed socket: one listening port, one helper, whole messages to the
// sink.
class CXhAnnoSocket : private IXhPacketSink {
public:
    explicit CXhAnnoSocket(IXRelayConnectionSink* pSink);
    ~CXhAnnoSocket();
    CXhAnnoSocket(const CXhAnnoSocket&) = delete;
    CXhAnnoSocket& operator=(const CXhAnnoSocket&) = delete;

    // Listens on 127.0.0.1 at port, port + 1, ... (7000 wraps to 6801), 200
    // ports in all; 0 with the address (host order) and port, or 1.
    int Listen(unsigned long* ip, long* port_return, long port);
    // Connects to 127.0.0.1 port 6801 (the helper's side of the link).
    int Connect();
    int Disconnect();
    int IsConnected() const { return m_socketConnection.IsConnected(); }
    bool IsListening() const { return m_socketConnection.IsListening(); }
    // The output stream while connected, else null.
    CXhWStream* GetOutputStream();
    CXhWStream& GetStream() { return m_cutter.Stream(); }
    // Connected: reads and delivers the whole messages, then writes; else
    // takes a pending connection. The flush's result when connected, -1
    // otherwise.
    int OnIdle();
    // 0 when bytes were written, -1 not connected or nothing written (a
    // full socket too; the bytes stay for the next flush), -2 nothing to
    // write.
    int FlushXRelayOutputStream();
    // Reads what waits and delivers every whole message; -1 when the
    // stream broke (a length below 4), which closes the link.
    int Pack();
    int GetReadableSize();
    long ReadStream(CXhWStream& stream);
    int HandlePacket(const uint8_t* lpBuffer, long nSize);
    void SetIncomingSocketOpt(int socket);
    // Takes the helper's connection and closes the listening socket: no
    // second peer can come in.
    int HandleIncomingConnection();
    unsigned long GetLocalHostAddr();

private:
    int OnPacket(const uint8_t* lpBuffer, uint32_t nSize) override { return HandlePacket(lpBuffer, long(nSize)); }

    CXhWStream m_xhOutputStream{32768};
    CXhPacketCutter m_cutter{262144};
    CP2PSocketConnection m_socketConnection;
    IXRelayConnectionSink* m_pSink;
};

class CXhAnnoContainer : public IXRelayConnectionSink {
public:
    explicit CXhAnnoContainer(CXAsSession* pSession);
    virtual ~CXhAnnoContainer();
    CXhAnnoContainer(const CXhAnnoContainer&) = delete;
    CXhAnnoContainer& operator=(const CXhAnnoContainer&) = delete;

    int XcHandleXRelayConnection() override;
    int XcHandleXRelayPdu(const uint8_t* lpBuffer, uint32_t nSize, int priority) override;

    // Listens and starts the helper; its process id, 0 when no port was free
    // (nothing started), -1 when the helper could not be started (the
    // failure is traced).
    pid_t Start();
    // Asks the helper to end (SIGUSR1) and forgets it; an ended helper is
    // collected by IsRunning.
    int Stop();
    // Whether a helper is there: an ended one is collected and still counts
    // once; after that (or without one) 0.
    int IsRunning();
    // The annotation timer's tick: the link's service round and the
    // keep-alive; -1 without a helper. A helper that died unannounced is
    // noticed by the next message that cannot go.
    int OnTimer(unsigned long dwId);
    // A start port from 6801 to 7000 from the C library's generator, seeded
    // with GetSeedOfTime.
    long GetListenPort();
    // The seconds since midnight UTC.
    unsigned int GetSeedOfTime();
    void DoShareAnnotation(Window window);
    int HandleInSocketData() { return 0; }

    int SendQuitMsg();
    int SendHelloMsg();
    int SendColorChanged(int index);
    int HilightAnnotation(unsigned long shareID, const XASPen* pen, unsigned short pointCount,
                          const XASPoint* pointList);
    int SendAnnoImage(const XImage* image, int iSize);
    int SendAnnoStart();
    int SendAnnoInit();
    void SetPresenter(int b) { m_bPresenter = b; }
    int GetPresenter() const { return m_bPresenter; }

    int IsConnected() const { return m_bConnected; }
    pid_t GetPid() const { return m_pid; }
    CXhAnnoSocket& GetSocket() { return m_socket; }
    long GetListenedPort() const { return m_nListenedPort; }

private:
    // One message into the output stream and out; the flush's result, -3
    // when the link is not connected (annotation then ends in the session).
    int SendMessage(const char* lpszWho, uint32_t type, uint32_t objectID, uint32_t value, const XASPen& pen,
                    const uint8_t* data, uint32_t size);
    // A send's result: -3 (not connected) as it is; a failed flush traced
    // (when a text is given), annotation ended, -1; else 0.
    int Settle(int rc, const char* lpszFailed);
    void EndSharing();
    IXhAnnoPresenter* Presenter();

    pid_t m_pid = -1;
    CXhAnnoSocket m_socket{this};
    int m_bConnected = 0;
    uint32_t m_dwfrequence = 0;
    CXAsSession* m_pSession;
    int m_bPresenter = 0;
    long m_nListenedPort = 0;
};

}  // namespace appshare

// The annotation helper's link.
#include "appshare/host/XhAnno.h"

#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/common/AsTrace.h"
#include "base/OXTrace.h"
#include "common/LittleEndian.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace appshare {

namespace {

constexpr char kUnit[] = "XhAnno.cpp";
constexpr uint32_t kLoopback = 0x7F000001;
constexpr int kIncomingBuffer = 1048576;
// A hello goes after this many ticks that wrote output.
constexpr uint32_t kHelloTicks = 199;
// Each full image chunk is followed by a pause, so that the helper keeps up.
constexpr int kImageChunkPauseMs = 30;

}  // namespace

bool XhReadAnnoMessage(const uint8_t* p, uint32_t n, XhAnnoMessage* out)
{
    if (!p || !out || n < kAnnoHeadSize || TSLoadDWORD(p) != n)
        return false;
    XhAnnoMessage m;
    m.length = n;
    m.type = TSLoadDWORD(p + 4);
    m.objectID = TSLoadDWORD(p + 8);
    m.value = TSLoadDWORD(p + 12);
    m.pen.style = p[16];
    m.pen.width = p[17];
    m.pen.c1 = p[18];
    m.pen.c2 = p[19];
    m.pen.c3 = p[20];
    m.data = p + kAnnoHeadSize;
    m.dataSize = n - kAnnoHeadSize;
    *out = m;
    return true;
}

bool XhReadAnnoPoints(const XhAnnoMessage& msg, uint32_t n, std::vector<XASPoint>* out)
{
    if (!out || uint64_t(n) * kAnnoPointSize > msg.dataSize)
        return false;
    out->resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* q = msg.data + i * kAnnoPointSize;
        (*out)[i].x = int16_t(LeRead16(q));
        (*out)[i].y = int16_t(LeRead16(q + 2));
    }
    return true;
}

void XhWriteAnnoMessage(std::vector<uint8_t>& out, uint32_t type, uint32_t objectID, uint32_t value,
                        const XASPen& pen, const uint8_t* data, uint32_t size)
{
    LeAppend32(out, kAnnoHeadSize + size);
    LeAppend32(out, type);
    LeAppend32(out, objectID);
    LeAppend32(out, value);
    out.insert(out.end(), {pen.style, pen.width, pen.c1, pen.c2, pen.c3});
    if (data && size)
        out.insert(out.end(), data, data + size);
}

void XhWriteAnnoImageRecord(std::vector<uint8_t>& out, const XImage& image)
{
    for (long v : {long(image.width), long(image.height), long(image.xoffset), long(image.format), 0L,
                   long(image.byte_order), long(image.bitmap_unit), long(image.bitmap_bit_order), long(image.bitmap_pad),
                   long(image.depth), long(image.bytes_per_line), long(image.bits_per_pixel), long(image.red_mask),
                   long(image.green_mask), long(image.blue_mask)})
        LeAppend32(out, uint32_t(v));
    // obdata and the six function pointers.
    for (int i = 0; i < 7; ++i)
        LeAppend32(out, 0);
}

CXhAnnoSocket::CXhAnnoSocket(IXRelayConnectionSink* pSink) : m_pSink(pSink)
{
    OX_ASSERT(kUnit, pSink);
}

CXhAnnoSocket::~CXhAnnoSocket()
{
    Disconnect();
}

int CXhAnnoSocket::Listen(unsigned long* ip, long* port_return, long port)
{
    Disconnect();
    for (long i = 0; i < kAnnoPortCount; ++i, ++port) {
        if (port > kAnnoPortFirst + kAnnoPortCount - 1)
            port = kAnnoPortFirst;
        if (m_socketConnection.Listen(P2PNetAddr(kLoopback), P2PNetPort(uint16_t(port))) == P2P_OK) {
            XTorvaSessionTrace("AnnoSocket.Listen - Listen IP=%x, port=%ld success", kLoopback, port);
            if (ip)
                *ip = kLoopback;
            if (port_return)
                *port_return = port;
            return 0;
        }
    }
    XTorvaSessionTrace("AnnoSocket.Listen - Listen IP=%x fail", kLoopback);
    return 1;
}

int CXhAnnoSocket::Connect()
{
    return m_socketConnection.Connect(P2PNetAddr(kLoopback), P2PNetPort(uint16_t(kAnnoPortFirst)));
}

int CXhAnnoSocket::Disconnect()
{
    m_socketConnection.Disconnect();
    m_cutter.Reset();
    m_xhOutputStream.Remove(m_xhOutputStream.GetBufferSize(), 0);
    return 0;
}

CXhWStream* CXhAnnoSocket::GetOutputStream()
{
    return m_socketConnection.IsConnected() ? &m_xhOutputStream : nullptr;
}

int CXhAnnoSocket::OnIdle()
{
    if (!m_socketConnection.IsConnected()) {
        HandleIncomingConnection();
        return -1;
    }
    Pack();
    return FlushXRelayOutputStream();
}

int CXhAnnoSocket::FlushXRelayOutputStream()
{
    if (!m_socketConnection.IsConnected())
        return -1;
    const int32_t size = m_xhOutputStream.GetBufferSize();
    if (size <= 0)
        return -2;
    const long sent = m_socketConnection.Write(m_xhOutputStream.GetBuffer(), size);
    if (sent <= 0)
        return -1;
    m_xhOutputStream.Remove(int32_t(sent), 0);
    return 0;
}

int CXhAnnoSocket::GetReadableSize()
{
    return int(m_socketConnection.GetReadableSize());
}

long CXhAnnoSocket::ReadStream(CXhWStream&)
{
    return XhReadInto(m_socketConnection, m_cutter.Stream());
}

int CXhAnnoSocket::Pack()
{
    if (ReadStream(m_cutter.Stream()) < 1)
        return 0;
    if (m_cutter.Pack(this) < 0) {
        XTorvaSessionTrace("AnnoSocket.Pack - message length %d cannot be cut, link closed", m_cutter.PacketSize());
        m_socketConnection.Disconnect();
        m_cutter.Reset();
        return -1;
    }
    return 0;
}

int CXhAnnoSocket::HandlePacket(const uint8_t* lpBuffer, long nSize)
{
    OX_ASSERT(kUnit, lpBuffer);
    OX_ASSERT(kUnit, nSize);
    if (!lpBuffer || nSize <= 0 || !m_pSink)
        return 0;
    return m_pSink->XcHandleXRelayPdu(lpBuffer, uint32_t(nSize), 0);
}

void CXhAnnoSocket::SetIncomingSocketOpt(int socket)
{
    const int flags = fcntl(socket, F_GETFL, 0);
    if (flags != -1)
        fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    int original = 0, now = 0;
    socklen_t len = sizeof original;
    getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &original, &len);
    const int wanted = kIncomingBuffer;
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    len = sizeof now;
    getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &now, &len);
    XTorvaSessionTrace("SetIncomingSocketOpt - socket original rcv buffer size is %d, set new buffer size to %d",
                       original, now);
}

int CXhAnnoSocket::HandleIncomingConnection()
{
    XTorvaSessionTrace("CXhAnnoSocket::HandleIncomingConnection");
    if (!m_socketConnection.IsListening())
        return 0;
    const int socket = m_socketConnection.CheckIncomingConnection();
    if (socket == -1)
        return 0;
    XTorvaSessionTrace("socket=%d", socket);
    // The one helper is in: nobody else may connect.
    m_socketConnection.StopListening();
    SetIncomingSocketOpt(socket);
    if (m_pSink)
        m_pSink->XcHandleXRelayConnection();
    return 0;
}

unsigned long CXhAnnoSocket::GetLocalHostAddr()
{
    const unsigned long addr = P2PNetAddr(kLoopback);
    XTorvaSessionTrace("GetLocalHostAddr - %lx", addr);
    return addr;
}

CXhAnnoContainer::CXhAnnoContainer(CXAsSession* pSession) : m_pSession(pSession)
{
    OX_ASSERT(kUnit, pSession);
}

CXhAnnoContainer::~CXhAnnoContainer()
{
    Stop();
}

IXhAnnoPresenter* CXhAnnoContainer::Presenter()
{
    return dynamic_cast<IXhAnnoPresenter*>(m_pSession);
}

unsigned int CXhAnnoContainer::GetSeedOfTime()
{
    return unsigned(CXRelayConnection::GetSeedOfTime());
}

long CXhAnnoContainer::GetListenPort()
{
    std::srand(GetSeedOfTime());
    return kAnnoPortFirst + long(std::rand() % int(kAnnoPortCount));
}

pid_t CXhAnnoContainer::Start()
{
    XTorvaSessionTrace("XhAnnoContainer::Start");
    const long port = GetListenPort();
    XTorvaSessionTrace("listen port is %ld", port);
    unsigned long ip = 0;
    long bound = 0;
    if (m_socket.Listen(&ip, &bound, port) != 0)
        return 0;
    m_nListenedPort = bound;

    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls run (the process has threads).
    // Without the module's folder the path is empty: its launch fails and
    // is reported as any other.
    char path[4096] = "";
    TorvaModulePathName(kAnnoHelperName, path, int(sizeof path));
    char ipText[24], portText[24];
    std::snprintf(ipText, sizeof ipText, "%lu", ip);
    std::snprintf(portText, sizeof portText, "%ld", bound);
    char* const argv[] = {ipText, portText, nullptr};
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        XTorvaSessionTrace("XhAnnoContainer::Start failed to create child");
        m_socket.Disconnect();
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // The helper keeps no descriptor of ours but its standard ones; the
        // report pipe closes itself on a successful exec.
        if (report[1] > 3)
            close_range(3, unsigned(report[1]) - 1, 0);
        close_range(unsigned(report[1]) + 1, ~0u, 0);
        execv(path, argv);
        const int err = errno;
        ssize_t ignored = write(report[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        XTorvaSessionTrace("XhAnnoContainer::Start failed to create child");
        m_socket.Disconnect();
        XTorvaSessionTrace("XhAnnoContainer::Start exit, listen=%d", 0);
        return -1;
    }
    int err = 0;
    ssize_t got;
    do
        got = read(report[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == ssize_t(sizeof err)) {
        XTorvaSessionTrace("XhAnnoContainer::ChildProcessEntry launch %s failed errno=%d", path, err);
        waitpid(pid, nullptr, 0);
        m_socket.Disconnect();
        return -1;
    }
    m_pid = pid;
    if (m_pSession)
        m_pSession->SetAnnoState(1);
    XTorvaSessionTrace("XhAnnoContainer::Start exit, listen=%d", 0);
    return m_pid;
}

int CXhAnnoContainer::Stop()
{
    XTorvaSessionTrace("CXhAnnoContainer::Stop begin");
    if (m_pid > 0) {
        XTorvaSessionTrace("m_pid is %d", int(m_pid));
        if (kill(m_pid, 0) != 0)
            XTorvaSessionTrace("process annotation have no response,errno is %d", errno);
        else
            kill(m_pid, SIGUSR1);
    }
    m_pid = -1;
    return 0;
}

int CXhAnnoContainer::IsRunning()
{
    if (m_pid <= 0)
        return 0;
    // A helper that has just ended is collected here and still counts once.
    if (waitpid(m_pid, nullptr, WNOHANG) >= 0)
        return 1;
    m_pid = -1;
    return 0;
}

int CXhAnnoContainer::OnTimer(unsigned long)
{
    if (m_pid <= 0)
        return -1;
    if (m_socket.OnIdle() < 0)
        return 0;
    if (m_dwfrequence > kHelloTicks) {
        m_dwfrequence = 0;
        SendHelloMsg();
        return 0;
    }
    ++m_dwfrequence;
    return 2;
}

void CXhAnnoContainer::DoShareAnnotation(Window window)
{
    OX_ASSERT(kUnit, m_pSession);
    if (m_pSession)
        m_pSession->DoShareAnnotation(window);
}

int CXhAnnoContainer::XcHandleXRelayConnection()
{
    XTorvaSessionTrace("CXhAnnoContainer::XcHandleXRelayConnection");
    m_bConnected = 1;
    return 0;
}

int CXhAnnoContainer::XcHandleXRelayPdu(const uint8_t* lpBuffer, uint32_t nSize, int)
{
    XTorvaSessionTrace("CXhAnnoContainer::XcHandleXRelayPdu");
    XhAnnoMessage msg;
    if (!XhReadAnnoMessage(lpBuffer, nSize, &msg)) {
        XTorvaSessionTrace("CXhAnnoContainer::XcHandleXRelayPdu - message of %u bytes refused", nSize);
        return 0;
    }
    XTorvaSessionTrace("event type=%d", int(msg.type));
    switch (msg.type) {
    case kAnnoWindowReady:
        if (!m_pSession)
            break;
        DoShareAnnotation(Window(msg.value));
        SendColorChanged(m_pSession->GetCurrentColorIndex());
        m_pSession->UnGrabPointer();
        SendAnnoInit();
        break;
    case kAnnoStroke: {
        const uint16_t n = uint16_t(msg.value);
        std::vector<XASPoint> points;
        if (!m_pSession || !XhReadAnnoPoints(msg, n, &points)) {
            XTorvaSessionTrace("CXhAnnoContainer::XcHandleXRelayPdu - %u points past the end", unsigned(n));
            break;
        }
        int x0 = 0, y0 = 0;
        m_pSession->GetPointXY(&x0, &y0);
        for (XASPoint& p : points) {
            p.x = int16_t(p.x - x0);
            p.y = int16_t(p.y - y0);
        }
        XASPen pen = msg.pen;
        m_pSession->HilightAnnotation(msg.objectID, &pen, n, points.data());
        break;
    }
    case kAnnoMapped:
        if (m_bPresenter && m_pSession) {
            m_pSession->AnnotationMapOver();
            m_pSession->CreateAnnoMenu();
        }
        break;
    case kAnnoBeginAnnotate:
        if (IXhAnnoPresenter* presenter = Presenter()) {
            presenter->GrabKeyboardOfFocusWindow(1);
            SendAnnoStart();
        }
        break;
    case kAnnoMenu:
        if (IXhAnnoPresenter* presenter = Presenter())
            presenter->OnAnnoPopupMenu();
        break;
    case kAnnoQuit:
        EndSharing();
        break;
    default: break;
    }
    return 0;
}

void CXhAnnoContainer::EndSharing()
{
    if (!m_pSession)
        return;
    m_pSession->UnShareAnnotation();
    m_pSession->SetAnnoState(0);
}

int CXhAnnoContainer::SendMessage(const char* lpszWho, uint32_t type, uint32_t objectID, uint32_t value,
                                  const XASPen& pen, const uint8_t* data, uint32_t size)
{
    CXhWStream* out = m_socket.GetOutputStream();
    if (!out) {
        XTorvaSessionTrace("CAsAnnotationMgr::%s Failed to get stream", lpszWho);
        EndSharing();
        return -3;
    }
    std::vector<uint8_t> message;
    XhWriteAnnoMessage(message, type, objectID, value, pen, data, size);
    if (out->Write(message.data(), int32_t(message.size())) != int32_t(message.size()))
        return -1;
    return m_socket.FlushXRelayOutputStream();
}

int CXhAnnoContainer::Settle(int rc, const char* lpszFailed)
{
    if (rc == -3)
        return rc;
    if (rc < 0) {
        if (lpszFailed)
            XTorvaSessionTrace("%s", lpszFailed);
        EndSharing();
        return -1;
    }
    return 0;
}

int CXhAnnoContainer::SendQuitMsg()
{
    XTorvaSessionTrace("CXhAnnoContainer::SendQuitMsg");
    const int rc = Settle(SendMessage("SendQuitMsg", kAnnoQuit, 0, 0, XASPen{}, nullptr, 0),
                          "CXhAnnoContainer::SendQuitMsg restore mana");
    // The helper ends on its own now.
    if (rc == 0)
        m_pid = -1;
    return rc == -3 ? rc : 0;
}

int CXhAnnoContainer::SendHelloMsg()
{
    const int rc = Settle(SendMessage("SendHelloMsg", kAnnoHello, 0, 0, XASPen{}, nullptr, 0),
                          "CXhAnnoContainer::SendHelloMsg restore mana");
    return rc == -3 ? rc : 0;
}

int CXhAnnoContainer::SendColorChanged(int index)
{
    if (index == -1)
        return -1;
    const int rc = Settle(SendMessage("SendColorChanged", kAnnoColor, 0, uint32_t(index), XASPen{}, nullptr, 0),
                          "CXhAnnoContainer::SendColorChanged restore mana");
    return rc == -3 ? rc : 0;
}

int CXhAnnoContainer::HilightAnnotation(unsigned long, const XASPen* pen, unsigned short pointCount,
                                        const XASPoint* pointList)
{
    if (!m_bConnected)
        return 0;
    std::vector<uint8_t> points;
    for (unsigned i = 0; pointList && i < pointCount; ++i) {
        LeAppend16(points, uint16_t(pointList[i].x));
        LeAppend16(points, uint16_t(pointList[i].y));
    }
    const int rc = Settle(SendMessage("SendAnnoPoints", kAnnoStroke, 0, pointList ? pointCount : 0u,
                                      pen ? *pen : XASPen{}, points.data(), uint32_t(points.size())),
                          "CXhAnnoContainer::SendColorChanged restore mana");
    return rc == -3 ? rc : 0;
}

int CXhAnnoContainer::SendAnnoImage(const XImage* image, int iSize)
{
    XTorvaSessionTrace("SendAnnoImage begin");
    if (!image || !image->data || iSize < 0)
        return -1;
    const uint32_t size = uint32_t(iSize);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(image->data);
    const std::vector<uint8_t> bytes(data, data + size);
    const uint32_t chunks = size / kAnnoImageChunkSize, rest = size % kAnnoImageChunkSize;
    XTorvaSessionTrace("size1 is %u", chunks);
    XTorvaSessionTrace("size2 is %u", rest);
    // A piece the socket refused ends annotation in the session, and the
    // pieces after it still go: what the socket did not take waits in the
    // stream. Without a link nothing more is sent.
    std::vector<uint8_t> body;
    XhWriteAnnoImageRecord(body, *image);
    LeAppend32(body, size);
    if (Settle(SendMessage("SendAnnoImage", kAnnoImageHead, 0, 0, XASPen{}, body.data(), uint32_t(body.size())),
               "CXhAnnoContainer::SendAnnoImage11 begin failed") == -3)
        return -3;
    body.clear();
    LeAppend32(body, rest);
    body.insert(body.end(), bytes.begin(), bytes.begin() + rest);
    if (Settle(SendMessage("SendAnnoImage", kAnnoImageFirst, 0, 0, XASPen{}, body.data(), uint32_t(body.size())),
               "CXhAnnoContainer::SendAnnoImage22 begin failed") == -3)
        return -3;
    for (uint32_t i = 0; i < chunks; ++i) {
        body.clear();
        LeAppend32(body, kAnnoImageChunkSize);
        const auto chunk = bytes.begin() + rest + size_t(i) * kAnnoImageChunkSize;
        body.insert(body.end(), chunk, chunk + kAnnoImageChunkSize);
        if (Settle(SendMessage("SendAnnoImage", kAnnoImageChunk, 0, 0, XASPen{}, body.data(), uint32_t(body.size())),
                   "CXhAnnoContainer::SendAnnoImage33 begin failed") == -3)
            return -3;
        std::this_thread::sleep_for(std::chrono::milliseconds(kImageChunkPauseMs));
    }
    if (Settle(SendMessage("SendAnnoImage", kAnnoImageEnd, 0, 0, XASPen{}, nullptr, 0),
               "CXhAnnoContainer::SendAnnoImage33 begin failed") == -3)
        return -3;
    return 0;
}

int CXhAnnoContainer::SendAnnoStart()
{
    XTorvaSessionTrace("CXhAnnoContainer::SendAnnoStart");
    uint32_t flags = 0;
    if (m_pSession) {
        if (m_pSession->GetShareMethod() != 2)
            flags |= kAnnoStartNotSampling;
        if (m_bPresenter)
            flags |= kAnnoStartPresenter;
        if (m_pSession->GetSSMethod() == 0)
            flags |= kAnnoStartStandardColor;
    }
    return Settle(SendMessage("SendAnnoStart", kAnnoStart, flags, 666, XASPen{}, nullptr, 0), nullptr);
}

int CXhAnnoContainer::SendAnnoInit()
{
    XTorvaSessionTrace("CXhAnnoContainer::SendAnnoInit");
    return Settle(SendMessage("SendAnnoInit", kAnnoInit, 0, 666, XASPen{}, nullptr, 0), nullptr);
}

}  // namespace appshare

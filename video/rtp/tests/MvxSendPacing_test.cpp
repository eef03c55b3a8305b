// Live pacing: the controller that the engine creates paces a 1.6 Mbit/s
// stream of 1200-byte packets onto a UDP socket on 127.0.0.1 for 5 s; the
// arrival times give the rate, the sequence numbers the order, and nothing
// may be sent once the controller is uninitialised. Arrival times are the
// kernel's (SO_TIMESTAMPNS), taken when a datagram reaches the socket, so a
// receiving thread that a loaded machine runs late does not make paced
// packets look like bursts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "video/rtp/MvxSendingControl.h"
#include "video/rtp/tests/MvxSendTestTools.h"

using namespace mvxsendtest;
using Clock = std::chrono::steady_clock;

namespace {

// The channel's bandwidth. The controller paces between 0.8 and 0.95 of it
// (its smoothed sending rate), so the 1.6 Mbit/s stream fits under even the
// floor: on a loaded machine, where late ticks pull the smoothed rate down,
// the controller still keeps up instead of filling its buffer and dropping.
const DWORD kRate = 2048000;  // bit/s
const size_t kPacket = 1200;
// The stream's frames repeat as 7, 7 and 6 packets.
const int kFramePattern[] = {7, 7, 6};
const int kSeconds = 5;

// Sends every paced packet to a UDP port and counts what it sends.
class UdpDataSink : public IMvxDataSink
{
public:
    UdpDataSink(int fd, const sockaddr_in& to) : m_fd(fd), m_to(to) {}
    int32_t OnOutputData(CMvxEncoderOutput& output) override
    {
        ::sendto(m_fd, output.pDataStream, static_cast<size_t>(output.nLen[0]), 0,
                 reinterpret_cast<const sockaddr*>(&m_to), sizeof(m_to));
        ++sent;
        return 0;
    }
    std::atomic<int> sent{0};

private:
    int m_fd;
    sockaddr_in m_to;
};

struct Received
{
    std::chrono::nanoseconds at;  // the kernel's arrival time
    uint16_t seq;
    size_t len;
};

// Reads one datagram with its arrival time; false when none was read.
bool ReceiveOne(int fd, std::vector<uint8_t>& buf, Received& out)
{
    iovec io = {buf.data(), buf.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr msg = {};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    const ssize_t n = ::recvmsg(fd, &msg, 0);
    if (n < 12)
        return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec ts;
            std::memcpy(&ts, CMSG_DATA(c), sizeof(ts));
            out.at = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
            out.seq = CMvxRtpPacket::get_sequence_number(buf.data());
            out.len = static_cast<size_t>(n);
            return true;
        }
    }
    ADD_FAILURE() << "datagram without an arrival time";
    return false;
}

}  // namespace

TEST(MvxSendPacing, LiveRateOrderAndSilenceAfterStop)
{
    const int rx = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int tx = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(rx, 0);
    ASSERT_GE(tx, 0);
    int bufSize = 4 << 20;
    ::setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &bufSize, sizeof(bufSize));
    int on = 1;
    ASSERT_EQ(0, ::setsockopt(rx, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on)));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(rx, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    socklen_t addrLen = sizeof(addr);
    ASSERT_EQ(0, ::getsockname(rx, reinterpret_cast<sockaddr*>(&addr), &addrLen));

    std::vector<Received> received;
    std::atomic<size_t> receivedCount{0};
    std::atomic<bool> stopRx{false};
    std::thread receiver([&] {
        std::vector<uint8_t> buf(2048);
        Received r;
        while (!stopRx) {
            pollfd p = {rx, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            if (ReceiveOne(rx, buf, r)) {
                received.push_back(r);
                ++receivedCount;
            }
        }
    });

    RecordingStatusSink status;
    UdpDataSink sink(tx, addr);
    std::unique_ptr<IMvxSendingControl> ctl(IMvxSendingControl::CreateSendingController());
    ASSERT_TRUE(ctl);
    ASSERT_EQ(0u, ctl->Initalize(kRate, 5));
    ctl->SetSink(&status);
    ctl->SetDataSink(&sink);
    DWORD rate = kRate;
    ASSERT_EQ(0u, ctl->SetOption(MVX_MM_OPT_SENDING_BW, &rate));

    // The encoder side: 1.6 Mbit/s as 40 ms frames of 7, 7 and 6 packets,
    // each frame handed over at once, so the pacing (not the feeder) sets the
    // receive times. The rate actually fed is measured too: a loaded machine
    // may run this feeder late, and the pacer can only pass on what it got.
    uint16_t seq = 0;
    size_t fedBytes = 0;
    size_t lastFrameBytes = 0;
    Clock::time_point firstFed, lastFed;
    const Clock::time_point start = Clock::now();
    for (uint32_t ts = 0; Clock::now() - start < std::chrono::seconds(kSeconds); ts += 40) {
        const int perFrame = kFramePattern[ts / 40 % 3];
        Frame frame(ts, 0, std::vector<size_t>(static_cast<size_t>(perFrame), kPacket), seq);
        seq = static_cast<uint16_t>(seq + perFrame);
        lastFed = Clock::now();
        if (ts == 0)
            firstFed = lastFed;
        ctl->OnOutputData(frame.output);
        lastFrameBytes = static_cast<size_t>(perFrame) * kPacket;
        fedBytes += lastFrameBytes;
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ts + 40));
    }
    // The rate up to the last hand-over, which starts the last frame.
    fedBytes -= lastFrameBytes;
    ctl->UnInitalize();
    const int sentAtStop = sink.sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(sentAtStop, sink.sent.load()) << "sent after uninitialisation";
    // Loopback loses nothing: wait, however long a loaded machine takes, for
    // the receiver to have read every datagram that was sent.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (receivedCount < static_cast<size_t>(sentAtStop) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stopRx = true;
    receiver.join();
    ::close(rx);
    ::close(tx);

    ASSERT_GT(received.size(), 100u);
    EXPECT_EQ(static_cast<size_t>(sentAtStop), received.size());
    for (size_t i = 1; i < received.size(); ++i)
        ASSERT_EQ(static_cast<uint16_t>(received[i - 1].seq + 1), received[i].seq) << "at " << i;
    // The receive rate over the run, counting from the first packet's
    // arrival, is the rate fed: 1.6 Mbit/s when the feeder kept its time.
    size_t bytes = 0;
    for (size_t i = 1; i < received.size(); ++i)
        bytes += received[i].len;
    const double seconds = std::chrono::duration<double>(received.back().at - received.front().at).count();
    const double fedSeconds = std::chrono::duration<double>(lastFed - firstFed).count();
    ASSERT_GT(seconds, 0.0);
    ASSERT_GT(fedSeconds, 0.0);
    const double bps = bytes * 8 / seconds;
    const double fedBps = fedBytes * 8 / fedSeconds;
    RecordProperty("receive_bps", static_cast<int>(bps));
    RecordProperty("fed_bps", static_cast<int>(fedBps));
    EXPECT_NEAR(fedBps, bps, fedBps * 0.10) << bytes << " bytes in " << seconds << " s";
    // Pacing spreads each frame out over several ticks: without it every
    // frame would arrive as one burst. A tick that a loaded machine runs late
    // may release a frame at once now and then, so the check is that frames
    // arriving whole within a millisecond stay a minority.
    int frames = 0;
    int bursts = 0;
    for (size_t first = 0, f = 0; first < received.size(); first += kFramePattern[f++ % 3]) {
        const size_t last = first + kFramePattern[f % 3] - 1;
        if (last >= received.size())
            break;
        ++frames;
        if (received[last].at - received[first].at < std::chrono::milliseconds(1))
            ++bursts;
    }
    RecordProperty("frames", frames);
    RecordProperty("burst_frames", bursts);
    EXPECT_LT(bursts, frames / 3) << bursts << " of " << frames << " frames arrived as one burst";
}

// Live pacing: the controller that the engine creates paces a 1.6 Mbit/s
// stream of 1200-byte packets onto a UDP socket on 127.0.0.1 for 5 s; the
// receive times give the rate, the sequence numbers the order, and nothing
// may arrive once the controller is uninitialised.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "video/rtp/MvxSendingControl.h"
#include "video/rtp/tests/MvxSendTestTools.h"

using namespace mvxsendtest;
using Clock = std::chrono::steady_clock;

namespace {

const DWORD kRate = 1638400;  // bit/s
const size_t kPacket = 1200;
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
    Clock::time_point at;
    uint16_t seq;
    size_t len;
};

}  // namespace

TEST(MvxSendPacing, LiveRateOrderAndSilenceAfterStop)
{
    const int rx = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int tx = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(rx, 0);
    ASSERT_GE(tx, 0);
    int bufSize = 4 << 20;
    ::setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &bufSize, sizeof(bufSize));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(rx, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    socklen_t addrLen = sizeof(addr);
    ASSERT_EQ(0, ::getsockname(rx, reinterpret_cast<sockaddr*>(&addr), &addrLen));

    std::vector<Received> received;
    std::atomic<bool> stopRx{false};
    std::thread receiver([&] {
        std::vector<uint8_t> buf(2048);
        while (!stopRx) {
            pollfd p = {rx, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            ssize_t n = ::recv(rx, buf.data(), buf.size(), 0);
            if (n >= 12)
                received.push_back({Clock::now(), CMvxRtpPacket::get_sequence_number(buf.data()),
                                    static_cast<size_t>(n)});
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
    // receive times.
    uint16_t seq = 0;
    const Clock::time_point start = Clock::now();
    for (uint32_t ts = 0; Clock::now() - start < std::chrono::seconds(kSeconds); ts += 40) {
        const int perFrame = ts % 120 == 80 ? 6 : 7;
        Frame frame(ts, 0, std::vector<size_t>(static_cast<size_t>(perFrame), kPacket), seq);
        seq = static_cast<uint16_t>(seq + perFrame);
        ctl->OnOutputData(frame.output);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ts + 40));
    }
    ctl->UnInitalize();
    const int sentAtStop = sink.sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stopRx = true;
    receiver.join();
    ::close(rx);
    ::close(tx);

    EXPECT_EQ(sentAtStop, sink.sent.load()) << "sent after uninitialisation";
    ASSERT_GT(received.size(), 100u);
    EXPECT_EQ(static_cast<size_t>(sentAtStop), received.size());
    for (size_t i = 1; i < received.size(); ++i)
        ASSERT_EQ(static_cast<uint16_t>(received[i - 1].seq + 1), received[i].seq) << "at " << i;
    // The receive rate over the run, counting from the first packet's arrival.
    size_t bytes = 0;
    for (size_t i = 1; i < received.size(); ++i)
        bytes += received[i].len;
    const double seconds = std::chrono::duration<double>(received.back().at - received.front().at).count();
    const double bps = bytes * 8 / seconds;
    RecordProperty("receive_bps", static_cast<int>(bps));
    const double target = 1.6e6;
    EXPECT_NEAR(target, bps, target * 0.10) << bytes << " bytes in " << seconds << " s";
    // Pacing spreads each 40 ms frame out: no packet pair arrives in a
    // burst of the whole frame.
    size_t closePairs = 0;
    for (size_t i = 1; i < received.size(); ++i) {
        if (received[i].at - received[i - 1].at < std::chrono::microseconds(500))
            ++closePairs;
    }
    RecordProperty("close_pairs", static_cast<int>(closePairs));
    EXPECT_LT(closePairs, received.size() * 2 / 3);
}

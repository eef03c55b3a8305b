// Helpers of the send-side tests: RTP packets with the engine's priority
// elements, frames of them as the packer hands them over, settable clocks,
// sinks that keep what they were given and a trace recorder.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "video/platform/MvxTrace.h"
#include "video/rtp/MvxRtpPacket.h"
#include "video/rtp/MvxSendingControl.h"
#include "video/rtp/RtpExtend.h"

namespace mvxsendtest {

typedef std::vector<uint8_t> Bytes;

// A packet of `size` bytes: 12-byte header (X set, payload type 98), a
// 0xBEDE block of one word pair holding the priority element (id 1, all
// slots `prio`) and the extended-priority element (id 5), then 0xAB payload.
// Packets under 24 bytes are header-only without extension.
inline Bytes MakeRtpBytes(uint16_t seq, size_t size, uint8_t prio = 0)
{
    Bytes p = {0x90, 98, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0, 1, 0x11, 0x22, 0x33, 0x44};
    if (size < 24) {
        p[0] = 0x80;
        p.resize(size < 12 ? 12 : size, 0xAB);
        return p;
    }
    const Bytes ext = {0xBE, 0xDE, 0x00, 0x02,
                       0x11, static_cast<uint8_t>(prio * 0x11), static_cast<uint8_t>(prio * 0x11),  // id 1
                       0x50, 0x00,                                                                // id 5
                       0x00, 0x00, 0x00};
    p.insert(p.end(), ext.begin(), ext.end());
    p.resize(size, 0xAB);
    return p;
}

// One frame as the RTP packer hands it over: the record and its packets.
struct Frame
{
    std::vector<CMvxRtpPacket> packets;
    CMvxEncoderOutput output;

    Frame(uint32_t ts, int priority, const std::vector<size_t>& sizes, uint16_t firstSeq = 0)
    {
        std::memset(&output, 0, sizeof(output));
        int total = 0;
        for (size_t i = 0; i < sizes.size(); ++i) {
            Bytes b = MakeRtpBytes(static_cast<uint16_t>(firstSeq + i), sizes[i], static_cast<uint8_t>(priority & 0x0F));
            packets.emplace_back(b.data(), static_cast<int>(b.size()));
            total += static_cast<int>(sizes[i]);
        }
        output.time_stamp = ts;
        output.pCPacket = packets.empty() ? nullptr : packets.data();
        output.nCPacketCount = static_cast<int32_t>(packets.size());
        output.nTotalLen = total;
        output.priority = priority;
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
};

// Settable clocks: milliseconds for the pacing pass, microseconds for the
// adaptor's stopwatch.
inline uint32_t& FakeMs()
{
    static uint32_t ms = 0;
    return ms;
}
inline uint32_t FakeMsClock()
{
    return FakeMs();
}
inline int64_t& FakeUs()
{
    static int64_t us = 0;
    return us;
}
inline int64_t FakeUsClock()
{
    return FakeUs();
}

// Keeps every paced packet with its send time.
class RecordingDataSink : public IMvxDataSink
{
public:
    struct Sent
    {
        uint32_t time_stamp;
        Bytes data;
        int32_t nal_count;
        int32_t nTotalLen;
    };

    int32_t OnOutputData(CMvxEncoderOutput& output) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Sent s;
        s.time_stamp = output.time_stamp;
        s.data.assign(output.pDataStream, output.pDataStream + output.nLen[0]);
        s.nal_count = output.nal_count;
        s.nTotalLen = output.nTotalLen;
        m_sent.push_back(std::move(s));
        return 0;
    }

    std::vector<Sent> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Sent> out;
        out.swap(m_sent);
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<Sent> m_sent;
};

class RecordingStatusSink : public IMvxSendingControlSink
{
public:
    void OnPacketSmoothed(CMvxEncoderOutput&) override {}
    void OnPacketFiltered(const CMvxEncoderOutput& output, MvxFilterType type) override
    {
        verdicts.push_back(type);
        priorities.push_back(output.priority);
    }
    std::vector<MvxFilterType> verdicts;
    std::vector<int32_t> priorities;
};

// Installs itself as the engine's trace sink for its lifetime.
class TraceRecorder : public IMvxTraceSink
{
public:
    TraceRecorder() { CMvxTrace::instance()->SetTraceSink(this); }
    ~TraceRecorder() { CMvxTrace::instance()->SetTraceSink(nullptr); }

    int32_t Trace(uint32_t, const char* text, int32_t) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(text);
        return 0;
    }

    bool Contains(const std::string& needle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::string& line : m_lines) {
            if (line.find(needle) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

}  // namespace mvxsendtest

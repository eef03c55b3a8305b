// What the receiving session hands on, over long made-up camera streams: in
// order, with losses, reordering, duplicates, sequence and timestamp wrap,
// packets late by less and more than the hold time, the clock going back,
// forced hand-overs, odd headers, hostile datagrams and parity packets of
// both schemes. Every call, its result, every unit handed to the sink (at
// which call, its header, sizes, mark and bytes) and every trace line go into
// one digest per stream, which must not change when the receive side is
// reworked for speed.
#include "video/rtp/MvxRtpSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/rtp/RtpFecPacket.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

namespace rtpdigest {

using namespace mvxrtptest;

// FNV-1a, 64 bits.
class Digest
{
public:
    void Add(const void* data, size_t len)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < len; ++i) {
            m_value ^= p[i];
            m_value *= 0x100000001B3ull;
        }
    }
    void Add(uint32_t v) { Add(&v, sizeof(v)); }
    void Add(const std::string& s)
    {
        Add(static_cast<uint32_t>(s.size()));
        Add(s.data(), s.size());
    }
    std::string Hex() const
    {
        char buf[24];
        snprintf(buf, sizeof(buf), "%016llx", static_cast<unsigned long long>(m_value));
        return buf;
    }

private:
    uint64_t m_value = 0xCBF29CE484222325ull;
};

class DigestSink : public IMvxRTPSessionSink
{
public:
    explicit DigestSink(Digest& digest) : m_digest(digest) {}
    void OnRTPReceivedIndication(CMvxRtpPacket& packet) override
    {
        ++m_units;
        m_digest.Add(0xD0D0D0D0u);
        m_digest.Add(static_cast<uint32_t>(packet.get_packet_type()));
        m_digest.Add(static_cast<uint32_t>(packet.get_packet_size()));
        m_digest.Add(static_cast<uint32_t>(packet.get_payload_size()));
        m_digest.Add(static_cast<uint32_t>(packet.get_header_size()));
        // Header and payload as the sink reads them.
        m_digest.Add(packet.get_buffer(), static_cast<size_t>(packet.get_packet_size()));
    }
    uint32_t m_units = 0;

private:
    Digest& m_digest;
};

// One step of a stream: a datagram with its receive time, or a forced
// hand-over of a timestamp.
struct Step
{
    Bytes bytes;
    uint32_t timeMs;
    bool force;
    uint32_t forceTs;
};

// Access to the sender's next sequence numbers.
class Sender : public CMMRTPSession4SVC
{
public:
    Sender() : CMMRTPSession4SVC(nullptr, 0x5EED0002) {}
    void SetNextSeq(uint16_t media, uint16_t fec)
    {
        m_wMediaSeq = media;
        m_wFecSeq = fec;
    }
};

struct StreamShape
{
    uint16_t firstSeq;
    uint32_t firstTs;
    int frames;
    int fragmentSize;     // FU-A chunk
    int fecType;          // -1 none, else RTP_FEC_XOR or RTP_FEC_RS
    bool oddHeaders;      // padding, CSRC and extension on some packets
    uint32_t msPerPicture;  // receive time between pictures; 0: 66
};

uint32_t Draw(std::mt19937& rng, uint32_t n)
{
    return static_cast<uint32_t>(rng() % n);
}

Bytes RandomUnit(std::mt19937& rng, uint8_t header, int size)
{
    Bytes unit(static_cast<size_t>(size));
    unit[0] = header;
    for (size_t i = 1; i < unit.size(); ++i)
        unit[i] = static_cast<uint8_t>(rng());
    return unit;
}

Bytes WithOddHeader(std::mt19937& rng, Bytes p)
{
    switch (Draw(rng, 4)) {
    case 0: {  // padding of 1 to 8 bytes
        uint8_t pad = static_cast<uint8_t>(1 + Draw(rng, 8));
        p[0] |= 0x20;
        p.insert(p.end(), pad - 1, 0);
        p.push_back(pad);
        break;
    }
    case 1:  // one contributing source
        p[0] = static_cast<uint8_t>((p[0] & 0xF0) | 1);
        p.insert(p.begin() + 12, {0x11, 0x22, 0x33, 0x44});
        break;
    case 2:  // a one-byte extension element
        p[0] |= 0x10;
        p.insert(p.begin() + 12, {0xBE, 0xDE, 0x00, 0x01, 0x10, 0xAB, 0x00, 0x00});
        break;
    default:
        break;
    }
    return p;
}

// A camera stream of 15 pictures a second: a key picture every 15 with its
// parameter sets in a STAP-A, one or two slices a picture, slices above the
// chunk size cut into FU-A fragments; with parity groups over each picture
// when asked.
std::vector<Step> MakeStream(const StreamShape& shape, uint32_t seed)
{
    std::mt19937 rng(seed);
    Sender sender;
    sender.SetNextSeq(shape.firstSeq, static_cast<uint16_t>(shape.firstSeq + 30000));
    if (shape.fecType >= 0)
        sender.SetFecType(static_cast<uint32_t>(shape.fecType));
    const int bufferSize = shape.fragmentSize + 64;
    std::vector<Step> steps;
    for (int f = 0; f < shape.frames; ++f) {
        const uint32_t ts = shape.firstTs + 6000u * static_cast<uint32_t>(f);
        const uint32_t at = 1000 + (shape.msPerPicture ? shape.msPerPicture : 66u) * static_cast<uint32_t>(f);
        std::vector<CMvxRtpPacket> packets;
        auto room = [&](size_t n) {
            while (packets.size() < n)
                packets.emplace_back(bufferSize);
        };
        std::vector<Bytes> units;
        const bool key = f % 15 == 0;
        if (key) {
            Bytes sps = RandomUnit(rng, 0x67, 10);
            Bytes pps = RandomUnit(rng, 0x68, 5);
            room(packets.size() + 1);
            int lens[2] = {static_cast<int>(sps.size()), static_cast<int>(pps.size())};
            unsigned char* bufs[2] = {sps.data(), pps.data()};
            sender.CreateStapaPacket(ts, 2, lens, bufs, &packets.back());
        }
        if (Draw(rng, 10) == 0) {
            Bytes sei = RandomUnit(rng, 0x06, 8 + static_cast<int>(Draw(rng, 20)));
            room(packets.size() + 1);
            sender.CreateSinglePacket(ts, static_cast<int>(sei.size()), sei.data(), &packets.back());
        }
        const int slices = 1 + static_cast<int>(Draw(rng, 2));
        for (int s = 0; s < slices; ++s) {
            int size = key ? 2500 + static_cast<int>(Draw(rng, 6000)) : 30 + static_cast<int>(Draw(rng, 3500));
            Bytes slice = RandomUnit(rng, key ? 0x65 : 0x41, size);
            if (size <= shape.fragmentSize) {
                room(packets.size() + 1);
                sender.CreateSinglePacket(ts, size, slice.data(), &packets.back());
            } else {
                int count = (size + shape.fragmentSize - 1) / shape.fragmentSize;
                size_t first = packets.size();
                room(first + static_cast<size_t>(count));
                sender.CreateFuaPackets(ts, size, slice.data(), count, &packets[first]);
            }
        }
        packets.back().set_marker_flag(true);
        size_t media = packets.size();
        if (shape.fecType == RTP_FEC_RS && media <= 16) {
            std::vector<CMvxRtpPacket> parity(2, CMvxRtpPacket(bufferSize + 64));
            if (sender.CreateRsFecPackets(packets.data(), static_cast<int>(media), parity.data(), 2) == 0)
                packets.insert(packets.end(), parity.begin(), parity.end());
        } else if (shape.fecType == RTP_FEC_XOR && media <= 16) {
            CRTPFECPacket parity(bufferSize + 64);
            unsigned int mask = (1u << media) - 1;
            if (sender.CreateXorFecPackets(packets.data(), static_cast<int>(media), mask, &parity) == 0)
                packets.push_back(parity);
        }
        for (size_t i = 0; i < packets.size(); ++i) {
            Bytes bytes = PacketBytes(packets[i]);
            if (shape.oddHeaders && i < media && Draw(rng, 3) == 0)
                bytes = WithOddHeader(rng, bytes);
            steps.push_back({bytes, at + static_cast<uint32_t>(i), false, 0});
        }
    }
    return steps;
}

struct Perturbation
{
    int lossPercent;
    int swapPercent;       // with one of the next four
    int duplicatePercent;  // again up to six steps on
    int latePercent;       // a packet moved lateBy steps on
    int lateBy;
    int forceEvery;        // a forced hand-over of two pictures back after every n-th picture's last packet
    bool clockBack;        // receive times go 10 s back half way
    int hostilePercent;    // random datagrams in between
};

std::vector<Step> Perturb(std::vector<Step> in, const Perturbation& p, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<Step> out;
    for (Step& s : in) {
        if (Draw(rng, 100) < static_cast<uint32_t>(p.lossPercent))
            continue;
        out.push_back(s);
    }
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (Draw(rng, 100) < static_cast<uint32_t>(p.swapPercent)) {
            size_t j = std::min(out.size() - 1, i + 1 + Draw(rng, 4));
            std::swap(out[i].bytes, out[j].bytes);
        }
    }
    std::vector<Step> result;
    std::vector<std::pair<size_t, Bytes>> pending;
    for (size_t i = 0; i < out.size(); ++i) {
        for (size_t k = 0; k < pending.size();) {
            if (pending[k].first == i) {
                result.push_back({pending[k].second, out[i].timeMs, false, 0});
                pending.erase(pending.begin() + static_cast<long>(k));
            } else {
                ++k;
            }
        }
        if (Draw(rng, 100) < static_cast<uint32_t>(p.latePercent)) {
            pending.push_back({i + static_cast<size_t>(p.lateBy), out[i].bytes});
            continue;
        }
        result.push_back(out[i]);
        if (Draw(rng, 100) < static_cast<uint32_t>(p.duplicatePercent))
            pending.push_back({i + Draw(rng, 7), out[i].bytes});
        if (p.hostilePercent && Draw(rng, 100) < static_cast<uint32_t>(p.hostilePercent)) {
            Bytes junk(Draw(rng, 40), 0);
            for (uint8_t& b : junk)
                b = static_cast<uint8_t>(rng());
            if (junk.size() > 2 && Draw(rng, 2))
                junk[0] = static_cast<uint8_t>(0x80 | (junk[0] & 0x3F));
            if (junk.size() > 2 && Draw(rng, 2))
                junk[1] = static_cast<uint8_t>(Draw(rng, 2) ? 98 : 111);
            result.push_back({junk, out[i].timeMs, false, 0});
        }
        const Bytes& b = out[i].bytes;
        if (p.forceEvery && b.size() >= 12 && (b[1] & 0x80) && Draw(rng, static_cast<uint32_t>(p.forceEvery)) == 0)
            result.push_back({{}, out[i].timeMs, true, CMvxRtpPacket::get_timestamp(b.data()) - 12000});
    }
    if (p.clockBack) {
        for (size_t i = result.size() / 2; i < result.size(); ++i)
            result[i].timeMs -= 10000;
    }
    return result;
}

std::string NormalisedTrace(const std::string& text)
{
    static const std::regex address("0x[0-9a-fA-F]+");
    return std::regex_replace(text, address, "0x");
}

// Feeds the steps to a new session and returns the digest of what it did.
std::string RunSession(const std::vector<Step>& steps, int fecType, uint32_t* units)
{
    Digest digest;
    DigestSink sink(digest);
    RecordingTraceSink trace;
    {
        SessionPtr session = mvxrtptest::MakeSession(&sink, 0x5EED0002);
        if (fecType >= 0)
            session->SetFecType(static_cast<uint32_t>(fecType));
        trace.Clear();
        for (const Step& s : steps) {
            if (s.force) {
                digest.Add(0xF0F0F0F0u);
                digest.Add(static_cast<uint32_t>(session->ForceHandover(s.forceTs)));
                continue;
            }
            digest.Add(0x10101010u);
            Bytes copy = s.bytes;
            digest.Add(static_cast<uint32_t>(
                session->InputReceivedData(copy.empty() ? nullptr : copy.data(), static_cast<int>(copy.size()),
                                           s.timeMs)));
        }
    }
    for (const RecordingTraceSink::Line& line : trace.Lines()) {
        digest.Add(line.level);
        digest.Add(NormalisedTrace(line.text));
    }
    *units = sink.m_units;
    return digest.Hex();
}

struct DigestCase
{
    const char* name;
    StreamShape shape;
    Perturbation perturbation;
    const char* digest;
    uint32_t units;
};

const DigestCase kCases[] = {
    {"in order", {1000, 90000, 600, 1100, -1, false, 0}, {0, 0, 0, 0, 0, 0, false, 0}, "c07b7742cbb11f38", 1044},
    {"lost", {1000, 90000, 600, 1100, -1, false, 0}, {6, 0, 0, 0, 0, 0, false, 0}, "8d9ac87c50effe07", 877},
    {"reordered", {1000, 90000, 600, 1100, -1, false, 0}, {0, 15, 0, 0, 0, 0, false, 0}, "a609f7bf419a3b24", 1047},
    {"duplicated", {1000, 90000, 600, 1100, -1, false, 0}, {0, 0, 8, 0, 0, 0, false, 0}, "d10a1ca36e79d80f", 1040},
    {"wrapped", {65400, 0xFFFF0000u, 600, 1100, -1, false, 0}, {2, 10, 3, 0, 0, 0, false, 0}, "7f0cf8073ec6ff8c", 1001},
    {"late by one second", {1000, 90000, 600, 1100, -1, false, 0}, {0, 0, 0, 3, 60, 0, false, 0}, "df9506e8b3d87538", 1037},
    {"late past the hold time", {1000, 90000, 600, 1100, -1, false, 0}, {0, 0, 0, 2, 400, 0, false, 0}, "af7d6598dc63fd97", 991},
    {"forced hand-overs", {1000, 90000, 600, 1100, -1, false, 0}, {5, 10, 3, 0, 0, 2, false, 0}, "6204bab2c49ed628", 961},
    {"clock back", {1000, 90000, 600, 1100, -1, false, 0}, {3, 5, 3, 1, 30, 3, true, 0}, "a21d2d846fbfff70", 990},
    // Parity shorter than its header goes without a line.
    {"odd headers and hostile datagrams", {1000, 90000, 400, 1100, -1, true, 0}, {4, 8, 4, 1, 50, 4, false, 6}, "f8990bf1039323ee", 654},
    {"packets above the default buffer", {1000, 90000, 300, 1450, -1, false, 0}, {4, 8, 4, 0, 0, 0, false, 0}, "fe7dd6b7cab11b0d", 426},
    {"long run across the wrap", {60000, 90000, 3000, 1100, -1, false, 0}, {1, 4, 1, 1, 30, 5, false, 0}, "50ab9f48f94e077f", 5085},
    // The parity layout line is written for every Reed-Solomon parity
    // packet; the units handed on are those of the tree before.
    {"Reed-Solomon parity with loss", {1000, 90000, 400, 1100, RTP_FEC_RS, false, 0}, {8, 6, 3, 1, 40, 0, false, 0}, "dd7c7043a9b97a83", 663},
    {"XOR parity with loss", {1000, 90000, 400, 1100, RTP_FEC_XOR, false, 0}, {6, 4, 3, 0, 0, 3, false, 0}, "22258ed215b90f23", 668},
    // Replayed 33 times too fast: thousands of packets held at a time.
    {"fast replay", {30000, 90000, 3000, 1100, -1, false, 2}, {3, 8, 2, 1, 200, 5, false, 0}, "06ab71ab41d8081d", 4784},
};

TEST(MvxRtpSessionDigest, WhatTheSessionHandsOnStaysTheSame)
{
    uint32_t seed = 1;
    for (const DigestCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> steps = Perturb(MakeStream(c.shape, seed), c.perturbation, seed + 1000);
        seed += 1;
        uint32_t units = 0;
        std::string digest = RunSession(steps, c.shape.fecType, &units);
        EXPECT_EQ(digest, c.digest) << "units " << units;
        EXPECT_EQ(units, c.units);
        // The same steps again give the same digest: nothing depends on the
        // heap's addresses or on what an earlier session left.
        if (c.perturbation.hostilePercent || c.shape.fecType >= 0) {
            uint32_t again = 0;
            EXPECT_EQ(RunSession(steps, c.shape.fecType, &again), digest);
        }
    }
}

}  // namespace rtpdigest

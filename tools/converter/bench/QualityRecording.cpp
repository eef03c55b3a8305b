// Makes the damaged camera recordings of the picture-quality table
// (rvntool_v_quality.py): an H.264 stream recorded as the camera sender
// writes it (RTP packets of 1200 bytes at most, IV-encrypted), damaged as a
// network would damage it, and beside it the same damaged stream as a
// standard RTP receiver hands it to its decoder.
//
//   rvn_quality_recording <stream.h264> <folder> <fps> <damage>
//
// damage is one of
//   none               every packet, in order
//   loss=<percent>     packets lost at random (seeded; the first frame whole);
//                      loss=<percent>@<seed> for another pattern than seed 1's
//   lose=<frame>       the middle packet of that frame lost
//   pause=<from>-<to>  a pause over those recording times (ms)
//   reorder=<packets>  one packet in twenty arrives that many places late,
//                      stamped with its arrival
//
// Writes <folder>/cam.idx and cam.dat, pause_time.txt for a pause,
// standard.ivf and frames.txt. Frame f of the stream is at 1000 + f * 1000 /
// fps ms; frames.txt holds "<frame> <ms>" a line. standard.ivf holds, for
// each frame of which a packet arrived, what a standard receiver depacketises
// from the packets that arrived, in sequence order (its jitter buffer puts
// them back in order): a single unit behind a start code, the first fragment
// of a unit behind a start code and the unit's header, later fragments
// appended; the bytes are the clear ones the packet's encrypted bytes stand
// for. Its time stamps are the frames' times in ms.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/LittleEndian.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "common/HelperCommandLine.h"
#include "common/StandardStreams.h"

namespace {

constexpr size_t kMtu = 1200;
constexpr uint32_t kFirstMs = 1000;
// Bytes of a unit that the payload cipher leaves clear (after the start
// code), and the pad-count byte it puts in front of the rest.
constexpr size_t kClearUnit = 12;
const char kStartCode[] = {0, 0, 0, 1};

struct Packet
{
    int frame;
    uint32_t ms;
    std::string record;  // the camera record's payload
    std::string clear;   // what a standard receiver appends for it
};

bool ReadAll(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The clear bytes of a unit that bytes [from, to) of its sent (encrypted)
// form carry: the first twelve stand for themselves, the pad count for
// nothing, the cipher text for the clear text one byte before it, the
// padding for nothing.
std::string ClearOf(const std::string& clear, const std::string& sent, size_t from, size_t to)
{
    if (clear == sent)
        return clear.substr(from, to - from);
    auto map = [&](size_t x) {
        if (x <= kClearUnit)
            return x;
        return std::min(x - 1, clear.size());
    };
    const size_t a = map(from);
    const size_t b = map(to);
    return a < b ? clear.substr(a, b - a) : std::string();
}

// The packets of one unit, with what a standard receiver makes of each.
void PacketiseUnit(rvn_test::RtpPacketizer& rtp, const rvn_test::PayloadCipher& cipher, const std::string& unit,
                   int frame, uint32_t ms, bool lastOfFrame, std::vector<Packet>& out)
{
    const std::string sent = rvn_test::EncryptNal(cipher, unit);
    const std::vector<std::string> packets = rtp.Packetize(sent, 90000 + ms * 90, lastOfFrame, kMtu);
    const std::string startCode(kStartCode, sizeof kStartCode);
    if (packets.size() == 1) {
        out.push_back(Packet{frame, ms, rvn_test::CameraPayload('G', packets[0]), startCode + unit});
        return;
    }
    // Fragments carry sent[1..] in pieces of kMtu - 2 (RtpPacketizer).
    size_t pos = 1;
    for (size_t i = 0; i < packets.size(); ++i) {
        const size_t take = std::min(kMtu - 2, sent.size() - pos);
        std::string clear = ClearOf(unit, sent, pos, pos + take);
        if (i == 0)
            clear = startCode + unit.substr(0, 1) + clear;
        out.push_back(Packet{frame, ms, rvn_test::CameraPayload('G', packets[i]), clear});
        pos += take;
    }
}

void Le16(std::string& s, uint32_t v)
{
    uint8_t b[2];
    LeWrite16(b, static_cast<uint16_t>(v));
    s.append(reinterpret_cast<const char*>(b), sizeof b);
}

void Le32(std::string& s, uint32_t v)
{
    uint8_t b[4];
    LeWrite32(b, v);
    s.append(reinterpret_cast<const char*>(b), sizeof b);
}

// An IVF file of H.264 access units whose time stamps count milliseconds.
std::string Ivf(const std::vector<std::pair<uint32_t, std::string>>& units)
{
    std::string s = "DKIF";
    Le16(s, 0);
    Le16(s, 32);
    s += "H264";
    Le16(s, 0);
    Le16(s, 0);
    Le32(s, 1000);
    Le32(s, 1);
    Le32(s, static_cast<uint32_t>(units.size()));
    Le32(s, 0);
    for (const auto& u : units) {
        Le32(s, static_cast<uint32_t>(u.second.size()));
        Le32(s, u.first);
        Le32(s, 0);
        s += u.second;
    }
    return s;
}

bool Save(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

const char kUsage[] =
    "usage: rvn_quality_recording <stream.h264> <folder> <fps>\n"
    "         none|loss=<percent>[@<seed>]|lose=<frame>|pause=<from>-<to>|reorder=<packets>\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any file is opened: none may take the place of a standard
    // stream and receive the summary line.
    if (rvn_open_standard_streams() != 0)
        return 1;
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc != 5)
        return Usage();
    const std::string dir = argv[2];
    const int fps = std::atoi(argv[3]);
    const std::string damage = argv[4];
    std::string stream;
    if (fps < 1 || fps > 120 || !ReadAll(argv[1], stream)) {
        std::fprintf(stderr, "cannot read %s, or the frame rate is not 1 to 120\n", argv[1]);
        return Usage();
    }

    const rvn_test::KeyDescription key = rvn_test::MakeKey(16, 16);
    const rvn_test::PayloadCipher cipher(key, std::string());
    rvn_test::RtpPacketizer rtp(98, 0x11223344);
    std::vector<Packet> packets;
    std::string frameList;
    const std::vector<std::vector<std::string>> frames = rvn_test::SplitFrames(stream);
    for (size_t f = 0; f < frames.size(); ++f) {
        const uint32_t ms = kFirstMs + static_cast<uint32_t>(f * 1000 / static_cast<size_t>(fps));
        for (size_t i = 0; i < frames[f].size(); ++i)
            PacketiseUnit(rtp, cipher, frames[f][i], static_cast<int>(f), ms, i + 1 == frames[f].size(), packets);
        frameList += std::to_string(f) + " " + std::to_string(ms) + "\n";
    }

    std::vector<bool> lost(packets.size(), false);
    std::vector<size_t> arrival(packets.size());
    for (size_t i = 0; i < packets.size(); ++i)
        arrival[i] = i;
    std::vector<uint32_t> arrivalMs;
    const size_t eq = damage.find('=');
    const std::string kind = damage.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : damage.substr(eq + 1);
    unsigned seed = 1;
    const size_t at = value.find('@');
    if (kind == "loss" && at != std::string::npos) {
        seed = static_cast<unsigned>(std::strtoul(value.c_str() + at + 1, nullptr, 10));
        value.resize(at);
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    if (kind == "loss") {
        const int p = std::atoi(value.c_str());
        for (size_t i = 0; i < packets.size(); ++i)
            lost[i] = packets[i].frame > 0 && percent(random) < p;
    } else if (kind == "lose") {
        const int frame = std::atoi(value.c_str());
        std::vector<size_t> of;
        for (size_t i = 0; i < packets.size(); ++i) {
            if (packets[i].frame == frame)
                of.push_back(i);
        }
        if (of.empty()) {
            std::fprintf(stderr, "the stream has no frame %d\n", frame);
            return 2;
        }
        lost[of[of.size() / 2]] = true;
    } else if (kind == "pause") {
        unsigned from = 0, to = 0;
        if (std::sscanf(value.c_str(), "%u-%u", &from, &to) != 2 || from >= to)
            return Usage();
        rvn_test::WritePauseFile(dir, {{from, to}});
    } else if (kind == "reorder") {
        const size_t late = static_cast<size_t>(std::atoi(value.c_str()));
        std::vector<std::pair<size_t, size_t>> order;
        for (size_t i = 0; i < packets.size(); ++i)
            order.emplace_back(2 * i + (percent(random) < 5 ? 2 * late + 1 : 0), i);
        std::stable_sort(order.begin(), order.end());
        for (size_t i = 0; i < order.size(); ++i)
            arrival[i] = order[i].second;
    } else if (kind != "none") {
        return Usage();
    }

    std::vector<rvn_test::CameraRecord> records;
    uint32_t lastMs = 0;
    for (const size_t i : arrival) {
        if (lost[i])
            continue;
        // The recorder stamps a packet with its arrival: never before the
        // packet before it.
        lastMs = std::max(lastMs, packets[i].ms);
        records.push_back(rvn_test::CameraRecord{packets[i].frame, lastMs, packets[i].record});
    }
    const rvn_test::CameraRecording rec = rvn_test::WriteCameraRecording(records, key);
    rec.idx.Save(dir + "/cam.idx");
    rec.dat.Save(dir + "/cam.dat");

    std::vector<std::pair<uint32_t, std::string>> units;
    for (size_t i = 0; i < packets.size(); ++i) {
        if (lost[i])
            continue;
        if (units.empty() || units.back().first != packets[i].ms)
            units.emplace_back(packets[i].ms, std::string());
        units.back().second += packets[i].clear;
    }
    if (!Save(dir + "/standard.ivf", Ivf(units)) || !Save(dir + "/frames.txt", frameList)) {
        std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
        return 1;
    }
    std::printf("%zu frames, %zu of %zu packets\n", frames.size(), records.size(), packets.size());
    return 0;
}

// Helpers of the RTP library's tests: a private temporary folder, running an
// outside tool, files, a pcap writer with Ethernet/IPv4/UDP framing, Annex B
// splitting, runs of packet objects and a sink that keeps what the session
// delivers.
#pragma once

#include "common/BigEndian.h"
#include "common/LittleEndian.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "video/rtp/MvxRtpPacket.h"
#include "video/rtp/MvxRtpSession.h"

namespace mvxrtptest {

typedef std::vector<uint8_t> Bytes;

// A folder of its own (mode 0700) removed with everything in it.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mvxrtp_XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            m_path = buf.data();
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !m_path.empty(); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs a shell command; its standard output goes to *out when given.
inline int RunCommand(const std::string& command, std::string* out = nullptr)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) {
        if (out)
            out->append(buf, n);
    }
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The interop tests fail, not skip, when a tool is missing.
inline bool HaveTool(const std::string& name)
{
    return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool WriteFile(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

// A classic pcap file (link type Ethernet) with each payload in one UDP
// datagram from 10.0.0.1:srcPort to 10.0.0.2:dstPort.
inline bool WritePcap(const std::string& path, const std::vector<Bytes>& payloads, uint16_t srcPort, uint16_t dstPort)
{
    Bytes file;
    LeAppend32(file, 0xA1B2C3D4);  // magic, microsecond times
    LeAppend16(file, 2);
    LeAppend16(file, 4);
    LeAppend32(file, 0);       // time zone
    LeAppend32(file, 0);       // accuracy
    LeAppend32(file, 65535);   // snap length
    LeAppend32(file, 1);       // Ethernet
    uint32_t usec = 0;
    for (const Bytes& payload : payloads) {
        Bytes frame = {0x02, 0, 0, 0, 0, 2, 0x02, 0, 0, 0, 0, 1, 0x08, 0x00};
        uint16_t ipLength = static_cast<uint16_t>(20 + 8 + payload.size());
        Bytes ip = {0x45, 0x00};
        BeAppend16(ip, ipLength);
        ip.insert(ip.end(), {0x00, 0x01, 0x40, 0x00, 64, 17, 0x00, 0x00, 10, 0, 0, 1, 10, 0, 0, 2});
        uint32_t sum = 0;
        for (size_t i = 0; i < ip.size(); i += 2)
            sum += (ip[i] << 8) | ip[i + 1];
        while (sum >> 16)
            sum = (sum & 0xFFFF) + (sum >> 16);
        uint16_t checksum = static_cast<uint16_t>(~sum);
        ip[10] = static_cast<uint8_t>(checksum >> 8);
        ip[11] = static_cast<uint8_t>(checksum);
        frame.insert(frame.end(), ip.begin(), ip.end());
        BeAppend16(frame, srcPort);
        BeAppend16(frame, dstPort);
        BeAppend16(frame, static_cast<uint16_t>(8 + payload.size()));
        BeAppend16(frame, 0);  // no UDP checksum
        frame.insert(frame.end(), payload.begin(), payload.end());

        LeAppend32(file, 1700000000);
        LeAppend32(file, usec);
        usec += 1000;
        LeAppend32(file, static_cast<uint32_t>(frame.size()));
        LeAppend32(file, static_cast<uint32_t>(frame.size()));
        file.insert(file.end(), frame.begin(), frame.end());
    }
    return WriteFile(path, file);
}

// Lines of text, split on '\n'.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// NAL units of an Annex B stream (3- or 4-byte start codes), without start
// codes and without trailing zero bytes.
inline std::vector<Bytes> SplitAnnexB(const Bytes& stream)
{
    std::vector<Bytes> units;
    size_t i = 0;
    size_t begin = std::string::npos;
    auto flush = [&](size_t end) {
        if (begin == std::string::npos)
            return;
        while (end > begin && stream[end - 1] == 0)
            --end;
        if (end > begin)
            units.emplace_back(stream.begin() + begin, stream.begin() + end);
    };
    while (i + 3 <= stream.size()) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            flush(i);
            i += 3;
            begin = i;
        } else {
            ++i;
        }
    }
    flush(stream.size());
    return units;
}

// The stream rebuilt with a 4-byte start code before every unit.
inline Bytes JoinAnnexB(const std::vector<Bytes>& units)
{
    Bytes out;
    for (const Bytes& unit : units) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

// What one delivery carried.
// Consecutive packet objects, as the session's builders take them.
template <class T>
class PacketArray
{
public:
    PacketArray(int count, int size) : m_count(count), m_packets(static_cast<T*>(::operator new(sizeof(T) * count)))
    {
        for (int i = 0; i < count; ++i)
            new (m_packets + i) T(size);
    }
    ~PacketArray()
    {
        for (int i = 0; i < m_count; ++i)
            m_packets[i].~T();
        ::operator delete(m_packets);
    }
    PacketArray(const PacketArray&) = delete;
    PacketArray& operator=(const PacketArray&) = delete;

    T* data() { return m_packets; }
    T& operator[](int i) { return m_packets[i]; }
    int size() const { return m_count; }

private:
    int m_count;
    T* m_packets;
};

struct Delivered
{
    Bytes payload;
    uint16_t seq;
    uint32_t ts;
    bool marker;
    _packet_type_t type;
};

class CollectingSink : public IMvxRTPSessionSink
{
public:
    void OnRTPReceivedIndication(CMvxRtpPacket& packet) override
    {
        const uint8_t* p = packet.get_payload_ptr();
        m_units.push_back({Bytes(p, p + packet.get_payload_size()), packet.get_sequence_number(),
                           packet.get_timestamp(), packet.get_marker_flag(), packet.get_packet_type()});
    }

    std::vector<Delivered> m_units;
};

struct SessionDeleter
{
    void operator()(IMvxRTPSession* s) const { DestroyMvxRTPSession(s); }
};
typedef std::unique_ptr<IMvxRTPSession, SessionDeleter> SessionPtr;

inline SessionPtr MakeSession(IMvxRTPSessionSink* sink, uint32_t ssrc)
{
    IMvxRTPSession* session = nullptr;
    CreateMvxRTPSession(&session, sink, ssrc, 2);
    return SessionPtr(session);
}

inline Bytes PacketBytes(const CMvxRtpPacket& packet)
{
    return Bytes(packet.get_buffer(), packet.get_buffer() + packet.get_packet_size());
}

}  // namespace mvxrtptest

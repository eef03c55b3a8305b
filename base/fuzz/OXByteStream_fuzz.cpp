// Runs byte-stream operations from the input against a model of the cursor:
// the buffer is exactly as large as the stream is told, so any access past
// it shows under AddressSanitizer, and position, latched failures, bytes
// written and values read must all agree with the model.
//   byte 0: buffer size; then operations of one code byte and their
//   argument bytes (values are taken big-endian from the input).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "base/OXByteStream.h"

namespace {

// What the stream should hold after each operation. The two failure flags are never cleared, so
// after one failure the model expects every later streamed read or write of that kind to fail too.
struct Model {
    std::vector<uint8_t> bytes;
    int64_t pos = 0;
    bool readFailed = false;
    bool writeFailed = false;

    bool Fits(int64_t at, int64_t count) const
    {
        // The sum is made in 64 bits, so an offset near the 32-bit maximum cannot wrap round and
        // seem to fit. A count of 0 fits at the very end, which lets the cursor stand just behind
        // the last byte.
        return at >= 0 && count >= 0 && at + count <= static_cast<int64_t>(bytes.size());
    }
};

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    uint64_t Take(size_t count)
    {
        uint64_t v = 0;
        // Bytes past the end of the input count as zero, so an operation always gets its full
        // argument: with only 12 34 left, Take(4) gives 0x12340000.
        for (size_t i = 0; i < count; ++i)
            v = v << 8 | (m_at < m_size ? m_data[m_at++] : 0);
        return v;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The value's bytes in stream (big-endian) order.
template <typename T> std::vector<uint8_t> StreamBytes(T v)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    // Reversing the memory order gives big-endian on a little-endian host: 0x01020304 lies there
    // as 04 03 02 01 and comes out as 01 02 03 04.
    return std::vector<uint8_t>(std::rbegin(raw), std::rend(raw));
}

template <typename T> void WriteValue(COXByteStream& s, Model& m, T v)
{
    s << v;
    // A value goes in whole or not at all: with 2 bytes left, a 4-byte value changes nothing and
    // latches the failure.
    if (!m.writeFailed && m.Fits(m.pos, sizeof(T))) {
        const std::vector<uint8_t> b = StreamBytes(v);
        std::copy(b.begin(), b.end(), m.bytes.begin() + m.pos);
        m.pos += sizeof(T);
    } else {
        m.writeFailed = true;
    }
}

template <typename T> void ReadValue(COXByteStream& s, Model& m, T marker)
{
    T v = marker;
    s >> v;
    if (!m.readFailed && m.Fits(m.pos, sizeof(T))) {
        Check(StreamBytes(v) == std::vector<uint8_t>(m.bytes.begin() + m.pos, m.bytes.begin() + m.pos + sizeof(T)));
        m.pos += sizeof(T);
    } else {
        m.readFailed = true;
        // A failed read must leave the caller's variable alone, which the marker shows.
        Check(std::memcmp(&v, &marker, sizeof(T)) == 0);
    }
}

void Move(Model& m, int64_t to)
{
    // A target outside the buffer keeps the old position and latches both directions, since the
    // cursor serves reading and writing alike.
    if (m.Fits(to, 0))
        m.pos = to;
    else
        m.readFailed = m.writeFailed = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Input in(data + 1, size - 1);
    const size_t n = data[0];
    // An empty stream still gets a real one-byte allocation. The zero fill matches the model's
    // starting contents.
    std::unique_ptr<unsigned char[]> buf(new unsigned char[n ? n : 1]());
    Model m;
    m.bytes.assign(n, 0);
    COXByteStream s(buf.get(), static_cast<OXLONG>(n));
    // The limit of 256 operations bounds the time spent on one input.
    for (int steps = 0; !in.Empty() && steps < 256; ++steps) {
        switch (in.Take(1) % 12) {
        case 0: WriteValue(s, m, static_cast<unsigned char>(in.Take(1))); break;
        case 1: WriteValue(s, m, static_cast<short>(in.Take(2))); break;
        case 2: WriteValue(s, m, static_cast<int>(in.Take(4))); break;
        // Converted from an integer, so the double is never a NaN or an infinity.
        case 3: WriteValue(s, m, static_cast<double>(static_cast<int64_t>(in.Take(8)))); break;
        case 4: ReadValue(s, m, static_cast<char>(0x5A)); break;
        case 5: ReadValue(s, m, static_cast<unsigned short>(0x5A5A)); break;
        case 6: ReadValue(s, m, static_cast<float>(-3.5f)); break;
        case 7: {
            // A length that may be negative or run past the end.
            const int32_t len = static_cast<int8_t>(in.Take(1));
            std::vector<uint8_t> raw(len > 0 ? len : 0, 0xC3);
            s.Write(raw.data(), len);
            // A length of 0 changes neither position nor flags, even after a failure; a negative
            // or overlong one latches the failure.
            if (len != 0 && !m.writeFailed && len > 0 && m.Fits(m.pos, len)) {
                std::fill(m.bytes.begin() + m.pos, m.bytes.begin() + m.pos + len, 0xC3);
                m.pos += len;
            } else if (len != 0) {
                m.writeFailed = true;
            }
            break;
        }
        case 8: {
            const int32_t len = static_cast<int8_t>(in.Take(1));
            std::vector<uint8_t> raw(len > 0 ? len : 0, 0x3C);
            s.Read(raw.data(), len);
            if (len != 0 && !m.readFailed && len > 0 && m.Fits(m.pos, len)) {
                Check(std::equal(raw.begin(), raw.end(), m.bytes.begin() + m.pos));
                m.pos += len;
            } else if (len != 0) {
                m.readFailed = true;
                // The fill value must survive a failed read in every byte, so a partial copy would
                // show.
                Check(std::all_of(raw.begin(), raw.end(), [](uint8_t b) { return b == 0x3C; }));
            }
            break;
        }
        case 9: {
            const int32_t to = static_cast<int32_t>(in.Take(4));
            // Compared before the model moves, because Seek and Skip return the position they
            // started from.
            Check(s.Seek(to) == m.pos);
            Move(m, to);
            break;
        }
        case 10: {
            const int32_t by = static_cast<int32_t>(in.Take(4));
            Check(s.Skip(by) == m.pos);
            Move(m, m.pos + by);
            break;
        }
        default: {
            // The single-value functions at any offset, inside or not.
            const int32_t at = static_cast<int32_t>(in.Take(4));
            const uint32_t v = static_cast<uint32_t>(in.Take(4));
            // These functions take the buffer directly and leave cursor and flags alone. With n =
            // 5, offset 1 is stored and offset 2 is refused.
            const int stored = COXByteStream::WriteUInt(buf.get(), static_cast<OXLONG>(n), at, v);
            if (m.Fits(at, 4)) {
                Check(stored == 4);
                const std::vector<uint8_t> b = StreamBytes(v);
                std::copy(b.begin(), b.end(), m.bytes.begin() + at);
                Check(COXByteStream::ReadUInt(buf.get(), static_cast<OXLONG>(n), at) == v);
            } else {
                Check(stored == 0);
                Check(COXByteStream::ReadUInt(buf.get(), static_cast<OXLONG>(n), at) == 0);
            }
            break;
        }
        }
        // Comparing everything after each step stops the run at the operation that first went
        // wrong.
        Check(s.Tell() == m.pos);
        Check(s.IsReadGood() == !m.readFailed && s.IsWriteGood() == !m.writeFailed);
        Check(n == 0 || std::memcmp(buf.get(), m.bytes.data(), n) == 0);
    }
    return 0;
}

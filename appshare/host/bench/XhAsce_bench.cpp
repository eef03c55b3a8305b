// The presenter side's engine: packets a second over a fixture of 10,000
// extension packets (lines, rectangles, fills, window paints, text), the
// protocol buffers emptied after each packet as the host session sends
// them; and a 1920 x 1080 32-bit put image read into a protocol bitmap,
// in MB/s beside a bare memcpy of the same bytes.
#include "appshare/host/XhAsce.h"
#include "appshare/host/tests/XhQuietSession.h"
#include "appshare/host/XhPixmap.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace appshare;

class Writer {
public:
    explicit Writer(uint16_t type) : m_type(type) {}
    Writer& u8(uint8_t v)
    {
        m_b.push_back(v);
        return *this;
    }
    Writer& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Writer& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Writer& zeros(size_t n)
    {
        m_b.insert(m_b.end(), n, 0);
        return *this;
    }
    Writer& box(int x1, int y1, int x2, int y2) { return u16(uint16_t(x1)).u16(uint16_t(y1)).u16(uint16_t(x2)).u16(uint16_t(y2)); }
    std::vector<uint8_t> get() const
    {
        Writer head(0);
        head.u32(uint32_t(6 + m_b.size())).u16(m_type);
        std::vector<uint8_t> out = head.m_b;
        for (uint8_t b : m_b)
            out.push_back(b);
        return out;
    }

private:
    uint16_t m_type;
    std::vector<uint8_t> m_b;
};

// One packet of the fixture, varied by its index.
std::vector<uint8_t> FixturePdu(int i)
{
    const int x = i % 1000, y = (i / 7) % 700;
    auto head = [&](uint16_t type) {
        Writer w(type);
        w.zeros(36).u32(1).box(0, 0, 1920, 1080);
        return w;
    };
    auto gcLine = [&](Writer& w) {
        w.u8(3).u8(0).u8(0).u8(0).u32(0xFFFFFFFF).u16(1).u8(0).u8(0).u32(0).u32(0);
        w.u8(uint8_t(i)).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0).u16(0);
    };
    switch (i % 5) {
    case 0: {
        Writer w = head(113);
        gcLine(w);
        w.box(0, 0, 1920, 1080).u32(3).u16(uint16_t(x)).u16(uint16_t(y)).u16(uint16_t(x + 50)).u16(uint16_t(y + 9))
            .u16(uint16_t(x + 90)).u16(uint16_t(y));
        return w.get();
    }
    case 1: {
        Writer w = head(115);
        gcLine(w);
        w.box(0, 0, 1920, 1080).u32(1).u16(uint16_t(x)).u16(uint16_t(y)).u16(40).u16(20);
        return w.get();
    }
    case 2: {
        Writer w = head(129);
        w.u8(3).u8(0).u8(0).u8(0).u32(0xFFFFFFFF).u16(0).u16(0).u32(0).u32(0).u8(uint8_t(i)).u8(9).u8(9).u8(0);
        w.u8(0).u8(0).u8(0).u8(0).box(0, 0, 1920, 1080).u32(1).u16(uint16_t(x)).u16(uint16_t(y)).u16(30).u16(30);
        return w.get();
    }
    case 3: {
        Writer w(80);
        w.zeros(36).u32(1).box(x, y, x + 100, y + 60).box(0, 0, 1920, 1080).u8(2).u32(0).u8(uint8_t(i)).u8(2).u8(3)
            .u8(0);
        return w.get();
    }
    default: {
        Writer w = head(161);
        w.u32(1).u16(64).u16(16).u8(1).u8(1).u16(0).u32(8).zeros(8 * 16);
        w.box(0, 0, 1920, 1080).box(x, y, x + 64, y + 16);
        w.u8(3).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0xFFFFFFFF).u32(0).u32(0).u8(0).u8(0).u8(0).u8(0).u8(255)
            .u8(255).u8(255).u8(0);
        return w.get();
    }
    }
}

void BM_PacketsThroughTheEngine(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> fixture;
    for (int i = 0; i < 10000; ++i)
        fixture.push_back(FixturePdu(i));
    XhServerImageFormat format;
    format.bitmapScanlinePad = 32;
    format.bitmapBitOrder = 1;
    XhSetServerImageFormat(format);
    appshare::test::XhQuietSession session(false);
    CXhAsce engine(&session);
    engine.Initialize(nullptr, 7, "bench");
    const std::vector<uint8_t> version = Writer(16).u16(17).u16(0).u32(0).get();
    engine.HandleXRelayPdu(version.data(), int(version.size()), 3);
    engine.SetSyncCache(1);
    for (auto _ : state) {
        for (const std::vector<uint8_t>& pdu : fixture) {
            benchmark::DoNotOptimize(engine.HandleXRelayPdu(pdu.data(), int(pdu.size()), 3));
            TShareClearBufferP0(&engine.GetTsAsce(), 0);
            TShareClearBufferP1(&engine.GetTsAsce(), 0);
            TShareClearBuffer(&engine.GetTsAsce(), 0);
        }
    }
    state.counters["packets/s"] =
        benchmark::Counter(double(fixture.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PacketsThroughTheEngine)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> PutImagePixmap(int32_t slot)
{
    std::vector<uint8_t> record;
    auto put = [&record](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            record.push_back(uint8_t(v >> (8 * i)));
    };
    put(1, 4), put(1920, 2), put(1080, 2), put(24, 1), put(32, 1), put(0, 2), put(1920 * 4, 4), put(uint32_t(slot), 4);
    std::vector<uint8_t> pixels(size_t(1920) * 1080 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 31);
    record.insert(record.end(), pixels.begin(), pixels.end());
    return record;
}

void BM_PutImage1080p32(benchmark::State& state)
{
    const std::vector<uint8_t> record = PutImagePixmap(-5);
    const tagXRelayVisual visual{};
    XhInitPixmapCache();
    for (auto _ : state) {
        CXhRStream s(record.data(), int32_t(record.size()));
        tagXRelayPixmapInfo info;
        benchmark::DoNotOptimize(CreateTsBitmapFromStream(s, &visual, &info));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1920 * 1080 * 4);
    XhCleanupPixmapCache();
}
BENCHMARK(BM_PutImage1080p32)->Unit(benchmark::kMillisecond);

void BM_Memcpy1080p32(benchmark::State& state)
{
    const std::vector<uint8_t> source(size_t(1920) * 1080 * 4, 7);
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_Memcpy1080p32)->Unit(benchmark::kMillisecond);

}  // namespace

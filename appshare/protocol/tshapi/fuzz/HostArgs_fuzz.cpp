// The host's senders called with arguments taken from the input (sizes of
// 0, depths the bitmaps do not have, 2000-point strokes, null tables and
// lists, counts past what the buffers hold) over buffers that no flush
// empties: every sender must come back, and every buffer must hold whole
// packets only.
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsOrderPdu.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/protocol/tshapi/TsSendKeyFrame.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace appshare;

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t u8() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    int16_t i16() { return int16_t(u16()); }
    // Sizes up to 255, depths among those the bitmaps have and some they lack.
    uint16_t Side() { return u8(); }
    uint8_t Depth()
    {
        static const uint8_t kDepths[] = {0, 1, 4, 8, 15, 16, 24, 32, 33, 255};
        return kDepths[u8() % sizeof(kDepths)];
    }
    // count bytes of the input, repeated, or null now and then.
    std::vector<uint8_t> Bytes(uint64_t count)
    {
        std::vector<uint8_t> v(count);
        for (uint64_t i = 0; i < count; ++i)
            v[i] = m_size ? m_data[(m_at + i) % m_size] : 0;
        return v;
    }
    bool Null() { return u8() % 5 == 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

template <class T>
const T* Maybe(Input& in, const std::vector<T>& v)
{
    return in.Null() ? nullptr : v.data();
}

// A buffer holds whole packets, or the run is a failure.
void CheckWhole(LPTsAsce pAsce, int32_t (*data)(LPTsAsce, uint8_t**, uint32_t*))
{
    uint8_t* mem = nullptr;
    uint32_t size = 0;
    if (data(pAsce, &mem, &size) != 0 || !mem)
        return;
    uint32_t at = 0;
    while (at < size) {
        if (size - at < kTSPacketHeadSize)
            std::abort();
        const uint32_t n = TSLoadDWORD(mem + at + 1);
        if (n < kTSPacketHeadSize || n > size - at)
            std::abort();
        at += n;
    }
}

void Call(LPTsAsce a, Input& in)
{
    const uint16_t w = in.Side(), h = in.Side();
    const uint8_t bpp = in.Depth();
    // Buffers as large as the arguments say: that much the senders may read.
    const std::vector<uint8_t> pixels = in.Bytes(TSRowBytes(w, bpp) * h);
    const std::vector<uint8_t> masks = in.Bytes(TSRowBytes(w, bpp > 1 ? bpp : 1) * h);
    const std::vector<uint8_t> name = in.Bytes(256);
    const std::vector<TSColorRGB> table(256, TSColorRGB{1, 2, 3});
    const std::vector<TSRect16> rects(4, TSRect16{0, 0, 10, 10});
    std::vector<TSPoint16> points(2100, TSPoint16{1, 2});
    const std::vector<uint8_t> types(2100, 2);
    TSBrush brush{};
    brush.style = in.u8() % 6;
    TSPen pen{};
    a->g_pictureQuality = in.u8() % 10;
    const int16_t nRect = int16_t(in.u8() % 6) - 1;
    switch (in.u8() % 14) {
    case 0:
        TSAPI_MemoryBlt(a, 0, 0, 0, 0, int16_t(w), int16_t(h), 0xCC, 0, 0, TSColor{}, TSColor{}, int16_t(w),
                        int16_t(h), bpp, Maybe(in, table), pixels.data(), nRect, Maybe(in, rects), in.u8() & 1);
        break;
    case 1:
        TSAPI_PatternBlt(a, 0, 0, 0, 0, 5, 5, 0xF0, TSColor{}, TSColor{}, in.Null() ? nullptr : &brush, int16_t(w),
                         int16_t(h), bpp, Maybe(in, table), pixels.data(), nRect, Maybe(in, rects), 0);
        break;
    case 2:
        TSAPI_Path(a, 0, 0, 0, 1, 1, TSColor{}, TSColor{}, 13, in.Null() ? nullptr : &pen, 0, &brush, int16_t(w),
                   int16_t(h), bpp, Maybe(in, table), pixels.data(), uint16_t(in.u16() % 2100), Maybe(in, points),
                   Maybe(in, types), nRect, Maybe(in, rects));
        break;
    case 3:
        TSAPI_HilightAnnotation(a, 1, pen, uint16_t(in.u16() % 2100), Maybe(in, points));
        TSAPI_NewHilightAnnotation(a, 1, 0, pen, uint16_t(in.u16() % 2100), Maybe(in, points));
        break;
    case 4: {
        TSLocalInfoEx info{};
        info.uMonitorsCount = in.u8() % 20;
        if (in.u8() & 1)
            info.uMonitorsCount = 0xFFFFFFFFu;
        const std::vector<TSMonitorInfo> monitors(20);
        TSAPI_UpdateLocalInfoEx(a, &info, info.uMonitorsCount < 20 ? Maybe(in, monitors) : nullptr);
        TSAPI_NewUpdateLocalInfoEx(a, &info, nullptr);
        break;
    }
    case 5:
        TSAPI_NewMemoryBlt(a, 0, in.u8(), 0, 0, int16_t(w), int16_t(h), 0xCC, 0, 0, in.u8() & 1 ? 64 : 0, 101, 0, 0,
                           bpp, Maybe(in, table), nullptr, Maybe(in, pixels), nRect, Maybe(in, rects), 1, 0, 0, 0);
        break;
    case 6: {
        std::vector<uint8_t> rows = pixels;
        TSAPI_MemoryBltRAP(a, 0, 0, in.i16() % 300, in.i16() % 300, int16_t(w), int16_t(h), 0xCC, 0, 0, TSColor{},
                           TSColor{}, int16_t(w), int16_t(h), bpp, Maybe(in, table), rows.data(), nRect,
                           Maybe(in, rects), 1);
        break;
    }
    case 7:
        TSAPI_ChangeToColorBitsPointer(a, TSPoint16{}, w, h, bpp, Maybe(in, masks), Maybe(in, masks));
        TSAPI_ChangeToMonoPointer(a, TSPoint16{}, w, h, Maybe(in, masks), Maybe(in, masks));
        break;
    case 8: {
        struct {
            tagTSFontAttribute attr;
            uint16_t name[4];
        } font{{}, {'a', 'b', 0, 0}};
        const std::vector<uint16_t> text(w, 'x');
        const std::vector<int16_t> dx(w, 3);
        TSAPI_ExtText(a, 0, 0, 0, 0, 0, TSColor{}, TSColor{}, 0, in.u8() & 1 ? kTSTextDeltaX : 0,
                      in.Null() ? nullptr : &font.attr, 0, 0, 1, 1, uint16_t(w), Maybe(in, text), Maybe(in, dx),
                      nRect, Maybe(in, rects), 1, 1);
        break;
    }
    case 9: {
        const std::vector<uint16_t> text(w, 'x');
        struct {
            tagTSAnnotFontAttribute attr;
            uint8_t name[256];
        } font{};
        TSAPI_TextAnnotation(a, 1, 0, TSColor{}, 0, 0, in.Null() ? nullptr : &font.attr, uint16_t(h), uint16_t(w),
                             Maybe(in, text));
        TSAPI_PointerAnnotation(a, 1, 2, 3, TSColor{}, 0, 0, 1, uint16_t(w), Maybe(in, text));
        break;
    }
    case 10:
        TSAPI_TransferClipboard(a, 1, uint8_t(w), Maybe(in, name), 100000, uint32_t(pixels.size()),
                                Maybe(in, pixels), 1);
        TSAPI_TransferBinaryData(a, 1, 0, 0, 100000, uint32_t(pixels.size()), Maybe(in, pixels), 0);
        if (pixels.size() >= 4000)
            TSAPI_OutputToConsole(a, 1, 0, 0, 0, 0, Maybe(in, pixels));
        else
            TSAPI_OutputToConsole(a, 1, 0, 0, 0, 0, nullptr);
        break;
    case 11:
        TShareKeyFrameTimer(a, in.u8() & 1);
        break;
    case 12:
        TSAPI_NewPatternBlt(a, 0, 0, 0, 0, 5, 5, 0xF0, TSColor{}, TSColor{}, in.Null() ? nullptr : &brush, 0, 0, 0,
                            nullptr, nullptr, nRect, Maybe(in, rects), 0);
        break;
    default:
        TSAPI_Memory3WayBlt(a, 0, 0, 0, 0, int16_t(w), int16_t(h), 0xB8, 0, 0, TSColor{}, TSColor{}, &brush,
                            int16_t(w), int16_t(h), bpp, pixels.data(), int16_t(w), int16_t(h), bpp,
                            Maybe(in, table), pixels.data(), nRect, Maybe(in, rects), in.u8() & 1);
        break;
    }
}

}  // namespace

// Input: a sequence of calls, each its sender, sizes and flags.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    appshare_test::Owner host(7, 8192, 4096, 4096, 65536);
    Input in(data, size);
    for (int calls = 0; calls < 16 && in.More(); ++calls) {
        Call(&host.asce, in);
        CheckWhole(&host.asce, TShareGetBufferData);
        CheckWhole(&host.asce, TShareGetBufferDataP0);
        CheckWhole(&host.asce, TShareGetBufferDataP1);
        CheckWhole(&host.asce, TShareGetBufferDataEx);
    }
    appshare_test::ClearTraces();
    return 0;
}

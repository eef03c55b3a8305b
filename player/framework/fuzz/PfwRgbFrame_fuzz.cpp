// Fuzz target of the converter's frame input: a script of module frame
// notices into the main frame and its frame buffer. Each record is an op
// byte, the frame's type, bits per pixel (0 to 255), a 16-bit rowstride, a
// height byte (0 a capture tick, 1 a thumbnail request, above that a
// document id without pixels), flags and a byte count of pixels that follow.
// Ops also switch the view, capture and drain the queue.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/framework/mainframe.h"
#include "player/framework/rgbbuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CRVNMainFrame* frame = [] {
        setenv("H264_END_TIME", "60000", 1);
        setenv("H264_WIDTH", "32", 1);
        setenv("H264_HEIGHT", "24", 1);
        unsetenv("MP4_FILE");
        return new CRVNMainFrame();
    }();
    CRgbBuffer* buffer = frame->GetRgbBuffer();
    if (!buffer)
        return 0;
    static const uint32_t kTypes[] = {4, 6, 999, 101, 1101, 21};
    static const uint32_t kViews[] = {0, CRgbBuffer::kViewInfo, CRgbBuffer::kViewSharing,
                                      CRgbBuffer::kViewDocument};
    size_t pos = 0;
    while (pos + 9 <= size) {
        const uint8_t op = data[pos];
        const uint32_t type = kTypes[data[pos + 1] % 6];
        const uint32_t bpp = data[pos + 2];
        const uint32_t stride = uint32_t(data[pos + 3]) | uint32_t(data[pos + 4]) << 8;
        const uint32_t height = data[pos + 5];
        const uint32_t flags = data[pos + 6] & 3;
        size_t count = size_t(data[pos + 7]) | size_t(data[pos + 8]) << 8;
        pos += 9;
        count = std::min(count, size - pos);
        g_dwCurrTime = uint32_t(pos) * 100;
        switch (op % 6) {
        case 0: {
            // A frame with pixels: as many whole rows as the bytes carry.
            std::vector<uint8_t> px(data + pos, data + pos + count);
            const uint32_t rows = stride ? std::min<uint32_t>(height, uint32_t(count / stride)) : height;
            char* title = (op & 0x80) ? strdup("title") : nullptr;
            frame->SetRgbData(type, rgb_t{px.empty() ? nullptr : px.data(), stride, rows, bpp, flags, title});
            break;
        }
        case 1:
            frame->SetRgbData(type, rgb_t{nullptr, stride, height, bpp, flags, (op & 0x80) ? strdup("t") : nullptr});
            break;
        case 2:
            buffer->SwitchView(kViews[data[pos - 8] % 4]);
            break;
        case 3:
            buffer->Sync(0, false, 0, int(flags));
            break;
        case 4: {
            int stop = 0;
            std::vector<CaptureData*> taken;
            buffer->GetData(stop, taken);
            for (CaptureData* d : taken)
                delete d;
            break;
        }
        default:
            frame->SetSVSStatus(flags & 1);
            buffer->AddASEvent(g_dwCurrTime + stride);
            break;
        }
        pos += count;
    }
    int stop = 0;
    std::vector<CaptureData*> taken;
    buffer->GetData(stop, taken);
    for (CaptureData* d : taken)
        delete d;
    return 0;
}

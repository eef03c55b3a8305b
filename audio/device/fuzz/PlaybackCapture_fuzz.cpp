// Fuzzes the two engine-side device objects over random lengths and formats:
// the capture object cuts whatever the driver delivers into whole blocks of
// the interval and keeps less than one block; the playback object queues
// blocks of any channel count and every pull hands out all or nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/device/TrvAeAudioCapture.h"

namespace {

// The using declaration makes InstallFormat public here, so the target can set a format directly,
// without picking or opening a device.
class CFuzzCapture : public CTrvAeAudioCapture
{
public:
    using CTrvAeAudioCapture::InstallFormat;
};

// Each block that reaches the receiver must hold exactly m_blockLen bytes. The target sets
// m_blockLen before the first OnData, since a block checked against the initial 0 would trap.
class CFuzzBlockCheck : public ICaptureReceiver
{
public:
    int OnCaptureData(int, CTrvAeMediaBlock* pDataBlock) override
    {
        if (pDataBlock->GetLeftLength() != m_blockLen)
            __builtin_trap();
        return 0;
    }
    uint32_t m_blockLen = 0;
};

TRVWAVEFORMAT FuzzFormat(uint32_t rate, uint16_t channels)
{
    TRVWAVEFORMAT f{};
    f.dwSize = 20;
    f.wFormatTag = 1;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<uint16_t>(channels * 2);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first four bytes choose the setup and the rest is audio: 1 to 10 channels, one of eight
    // rates, an interval of 10, 20 or 30 ms, and chunks of 1 to 2041 bytes (1 + 255 * 8).
    if (size < 4 || size > 65536)
        return 0;
    static const uint32_t kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};
    const uint16_t channels = static_cast<uint16_t>(1 + data[0] % 10);
    const uint32_t rate = kRates[data[1] % 8];
    const unsigned long interval = 10u * (1 + data[2] % 3);
    const size_t chunk = 1 + data[3] * 8u;
    data += 4;
    size -= 4;

    CFuzzCapture cap;
    CFuzzBlockCheck check;
    cap.AddCaptureReceiver(&check);
    cap.SetTimerInterval(interval);
    cap.InstallFormat(FuzzFormat(rate, channels));
    // The expected block length assumes that 2 to 8 channels are mixed to mono and that other
    // counts pass as they are. At 48000 Hz and 10 ms, stereo has avg 192000 and monoRate 96000, so
    // a block is 960 bytes; 9 channels keep avg 864000 and give 8640.
    const bool mixed = channels >= 2 && channels <= 8;
    const uint32_t avg = rate * channels * 2u;
    const uint32_t monoRate = mixed ? avg / channels : avg;
    check.m_blockLen = static_cast<uint32_t>(interval * monoRate / 1000);
    const size_t frame = static_cast<size_t>(channels) * 2;
    for (size_t at = 0; at < size; at += chunk) {
        size_t n = size - at < chunk ? size - at : chunk;
        // A chunk shorter than one frame becomes 0, so OnData is also tried with an empty
        // delivery. The loop still moves on by chunk, which skips the bytes cut off here.
        n -= n % frame;  // the driver delivers whole frames
        std::vector<unsigned char> buf(data + at, data + at + n);
        cap.OnData(buf.data(), static_cast<int>(n));
        if (cap.ReserveLength() >= check.m_blockLen)
            __builtin_trap();
    }

    CTrvAeAudioPlayback pb;
    std::vector<unsigned char> out(2048);
    int outSize = 0;
    // A pull before anything is queued; it only has to return.
    pb.GetPlayBackRawData(out.data(), static_cast<int>(out.size()), outSize);
    for (size_t at = 0; at + 2 <= size; at += chunk) {
        const size_t n = (size - at < chunk ? size - at : chunk) & ~static_cast<size_t>(1);
        // n is even and can be 0 when chunk is 1; the two extra bytes keep the block's size above
        // zero.
        CTrvAeMediaBlock* pBlock = new CTrvAeMediaBlock(static_cast<DWORD>(n + 2));
        // The target holds its own reference while it fills and hands over the block, and drops it
        // after OnPlaybackData.
        pBlock->AddRef();
        pBlock->GetWaveFormat()->nChannels = static_cast<WORD>(1 + data[at] % 3);
        std::memcpy(pBlock->GetWritePtr(), data + at, n);
        pBlock->AdvanceWritePtr(static_cast<DWORD>(n));
        pb.OnPlaybackData(pBlock);
        pBlock->Release();
        // Between 1 and 1021 bytes, odd lengths included, so pulls seldom line up with the queued
        // blocks.
        const int want = static_cast<int>(1 + data[at] * 4u);
        std::vector<unsigned char> pull(static_cast<size_t>(want));
        const int got = pb.OnNeedData(pull.data(), want);
        if (got != 0 && got != want)
            __builtin_trap();
    }
    return 0;
}

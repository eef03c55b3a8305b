// Fuzzes the video modes' converter over the real video engine: payloads of
// any bytes through VideoConverter::inputData, with its RTP and NAL walks
// (RtpPictureKind, RtpEndsUnit, AnnexBPictureKind and NalPictureKind) in
// front of the transcoder. The first byte picks the kind (bit 0: room video,
// Annex-B payloads, else camera records around an RTP packet, read with
// ParseCameraRecord) and the pass (bit 1: the output pass, H.264 at 64 x 48
// into an output pair, else the statistics pass and its picture size); then
// the records, each behind a little-endian 16-bit length, 40 ms apart.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/converter/fuzz/FuzzFiles.h"
#include "video/codec/MvxModule.h"
#include "tools/converter/video/VideoConverter.h"
#include "tools/converter/video/VideoRecords.h"

namespace {

// One converter (and so one engine start) for the whole run: starting the
// engine and its modules costs far more than a payload. Each input gets a
// fresh transcoder.
VideoConverter& Converter(int kind)
{
    auto make = [](int k) {
        auto* converter = new VideoConverter(k, (rvn_fuzz::WorkDir() + "/out").c_str(), 0, 0);
        tagEncrypt_key_info key{};
        if (converter->init(&key) != 0)
            std::abort();
        return converter;
    };
    static VideoConverter* const s_camera = make(VIDEO_KIND_CAMERA);
    static VideoConverter* const s_room = make(VIDEO_KIND_RL);
    return kind == VIDEO_KIND_RL ? *s_room : *s_camera;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    rvn_fuzz::QuietStdout();
    rvn_fuzz::QuietStderr();
    MvxSetModuleDir(FUZZ_MODULE_DIR);
    const int kind = (data[0] & 1) ? VIDEO_KIND_RL : VIDEO_KIND_CAMERA;
    const bool output = data[0] & 2;
    VideoConverter& converter = Converter(kind);
    if (converter.init_params(output ? OUTPUT_DATA : OUTPUT_STAT_INFO, 48, 64) != 0)
        std::abort();
    if (output && converter.switch_new_outfile(false) != 0)
        std::abort();
    converter.newTimeBase();
    const DWORD framesBefore = converter.getFrameCount();
    DWORD time = 4000;
    DWORD fed = 0;
    size_t pos = 1;
    while (pos + 2 <= size) {
        size_t length = size_t(data[pos]) | size_t(data[pos + 1]) << 8;
        pos += 2;
        length = std::min(length, size - pos);
        std::vector<BYTE> record(data + pos, data + pos + length);
        pos += length;
        time += 40;
        BYTE* payload = record.empty() ? nullptr : record.data();
        DWORD payloadLength = DWORD(record.size());
        if (kind == VIDEO_KIND_RL) {
            const int picture = AnnexBPictureKind(payload, payloadLength);
            if (picture < RVN_PICTURE_NONE || picture > RVN_PICTURE_KEY)
                std::abort();
        } else {
            CCameraRecord camera = {};
            const int parsed = ParseCameraRecord(payload, payloadLength, camera);
            if (parsed != RVN_RECORD_OK && parsed != RVN_RECORD_LONG_LENGTH)
                continue;
            if (camera.dwHeader != CameraRtpOffset(camera.byForm) || camera.pRtp != payload + camera.dwHeader ||
                camera.dwHeader + camera.dwRtpLength > payloadLength)
                std::abort();
            payload = camera.pRtp;
            payloadLength = camera.dwRtpLength;
            if (payloadLength > 12) {
                const int picture = RtpPictureKind(payload + 12, payloadLength - 12);
                if (picture < RVN_PICTURE_NONE || picture > RVN_PICTURE_KEY)
                    std::abort();
                (void)RtpEndsUnit(payload + 12, payloadLength - 12);
            }
        }
        converter.inputData(time, payload, payloadLength, false);
        ++fed;
    }
    if (output) {
        converter.flush(true);
        // Every frame written came of a payload fed.
        if (converter.getFrameCount() - framesBefore > fed)
            std::abort();
        converter.rename_file();
    } else {
        int height = 0, width = 0;
        if (converter.getScaleByStat(height, width, false) == 0 && (height <= 0 || width <= 0))
            std::abort();
    }
    rvn_fuzz::EmptyDir(rvn_fuzz::WorkDir());
    return 0;
}

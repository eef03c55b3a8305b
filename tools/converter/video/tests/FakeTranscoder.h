// A transcoder engine for the converter's tests: it reassembles the NAL units
// of the RTP packets it is fed (decrypting them through the converter's
// cipher as the camera sender ciphered them), counts frames by the picture
// size of the last parameter set seen, and for each completed frame emits the
// next access unit of a real H.264 stream, starting over at its IDR frame
// whenever an IDR frame is asked for. As the engine does, a frame comes out
// only when a later one begins or at Flush, stamped with its RTP time in
// milliseconds (its input time for SVC stream data).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/converter/video/VideoEngine.h"

namespace rvn_test {

struct FakeSize
{
    std::string sps;  // the SPS unit without its start code
    uint32_t width;
    uint32_t height;
};

struct FakeEngineConfig
{
    // Annex-B access units in decoding order; the first an IDR frame with
    // its parameter sets.
    std::vector<std::string> accessUnits;
    std::vector<FakeSize> sizes;
    // 0 lets the engine start; anything else is MvxInit's result.
    int32_t initResult = 0;
    // What every transcoder's Init returns.
    int32_t transcoderInitResult = 0;
    // How many transcoders the engine makes before it refuses one; -1 for
    // no end.
    int transcoderLimit = -1;
    // What setting the trace sink returns; a refused sink is not kept.
    int32_t traceSinkResult = 0;
};

// One emitted frame: its place in the stream and what the converter fed.
struct FakeFrame
{
    size_t unit;
    uint32_t stamp;  // the time stamp it went out with
    bool idr;
};

struct FakeLog
{
    int inits = 0;
    int uninits = 0;
    int transcodersCreated = 0;
    int transcodersDestroyed = 0;
    int enginesDestroyed = 0;
    std::vector<uint32_t> inputTimes;
    std::vector<bool> inputIdr;
    std::vector<bool> inputRefresh;
    std::vector<std::string> nals;  // reassembled and decrypted units
    std::vector<FakeFrame> frames;
    int decryptFailures = 0;
    std::vector<int32_t> modes;  // TRASCODER_OPTION_MODE of each Init
    std::vector<uint32_t> outputWidths;
    std::vector<uint32_t> outputHeights;
    // The trace sink the converter last set (null when it took itself out).
    IMvxTraceSink* traceSink = nullptr;
    int traceSinkCalls = 0;
    // The engine's entry points by name, in the order they were called.
    std::vector<std::string> entryCalls;
};

// Installs the fake as the converter's engine (and clears the log);
// UninstallFakeEngine restores the real entry points.
void InstallFakeEngine(const FakeEngineConfig& config);
void UninstallFakeEngine();
FakeLog& GetFakeLog();

// Annex-B access units of a stream (each with 4-byte start codes): parameter
// sets and other units join the slice that follows them.
std::vector<std::string> SplitAccessUnits(const std::string& stream);
// A stream without B-frames and with one IDR frame at its start, from ffmpeg's
// test source (with noise in every frame when noisy, so that all frames are
// about as large as the first); empty when ffmpeg fails.
std::string MakeIdrOnceH264(const std::string& path, int frames, int width, int height, bool noisy = false);
// The same with every frame an IDR frame: losing one loses no other.
std::string MakeAllIdrH264(const std::string& path, int frames, int width, int height);

}  // namespace rvn_test

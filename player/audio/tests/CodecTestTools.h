// Helpers of the codec family's tests: byte files, espeak-ng speech at
// 8 kHz, and G.723.1 frames encoded by ffmpeg.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/aqe/tests/AqeTestTools.h"
#include "player/audio/G7231Coder.h"

namespace audcodectest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool WriteBytes(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

inline std::vector<int16_t> ToSamples(const Bytes& b)
{
    std::vector<int16_t> pcm(b.size() / 2);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return pcm;
}

// Two seconds or so of espeak-ng speech, 8 kHz 16-bit mono, made once.
inline const std::vector<int16_t>& Speech8k()
{
    static const std::vector<int16_t> speech = aqetest::Pcm(
        "espeak-ng --stdout 'Hello, this is a test of the speech codec in the player.' | "
        "sox -t wav - " + aqetest::Raw(8000) + " -");
    return speech;
}

// The system's interpreter where there is one (it has audioop).
inline std::string PythonCommand()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

inline bool HaveTools(std::initializer_list<const char*> tools)
{
    for (const char* tool : tools) {
        if (!aqetest::HaveTool(tool)) {
            ADD_FAILURE() << tool << " is missing";
            return false;
        }
    }
    return true;
}

// The frames of a G.723.1 stream, each as long as its type says.
inline std::vector<Bytes> SplitFrames(const Bytes& stream)
{
    std::vector<Bytes> frames;
    for (size_t at = 0; at < stream.size();) {
        const size_t n = static_cast<size_t>(G7231FrameBytes(stream[at]));
        if (at + n > stream.size())
            break;
        frames.emplace_back(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n));
        at += n;
    }
    return frames;
}

// ffmpeg's 6.3 kbit/s encoding of the speech.
inline Bytes FfmpegEncoded(const std::vector<int16_t>& pcm)
{
    aqetest::ScratchFile in(".raw"), out(".tco");
    EXPECT_TRUE(in.Write(pcm));
    const std::string command = "ffmpeg -v error -y -f s16le -ar 8000 -ac 1 -i '" + in.Path() +
                                "' -c:a g723_1 -b:a 6300 -f g723_1 '" + out.Path() + "'";
    EXPECT_EQ(0, aqetest::RunCommand(command)) << command;
    return ReadBytes(out.Path());
}

inline std::vector<int16_t> FfmpegDecoded(const Bytes& stream, bool postFilter)
{
    aqetest::ScratchFile in(".tco");
    EXPECT_TRUE(WriteBytes(in.Path(), stream));
    return aqetest::Pcm(std::string("ffmpeg -v error -postfilter ") + (postFilter ? "1" : "0") + " -f g723_1 -i '" +
                        in.Path() + "' -f s16le -ac 1 -");
}

}  // namespace audcodectest

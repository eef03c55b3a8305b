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

}  // namespace audcodectest

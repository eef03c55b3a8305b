// A converter pair's frame index read back against its stream: one line
// per delivery of the engine, the stream walked by the lines' sizes, and
// the lines whose bytes hold a coded picture told from those of parameter
// sets alone.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "player/framework/tests/PfwTestSupport.h"

struct ConvIndexLine {
    uint32_t input;  // the latest input frame's stamp
    uint32_t engine; // the stamp the engine gave the delivery
    uint32_t size;
    bool picture;    // its bytes hold a slice (NAL unit type 1 or 5)
};

// Whether Annex-B bytes hold a coded picture's NAL unit (type 1 or 5).
inline bool ConvHoldsPicture(const std::string& bytes)
{
    for (size_t i = 0; i + 3 < bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
            const unsigned type = uint8_t(bytes[i + 3]) & 0x1F;
            if (type == 1 || type == 5)
                return true;
        }
    return false;
}

// The lines of the index at off (".off"), its stream beside it (".avc");
// whole: whether the sizes add up to the stream exactly. A line past the
// stream's end holds no picture.
inline std::vector<ConvIndexLine> ConvReadIndex(const std::string& off, bool* whole = nullptr)
{
    const std::string stream = PfwReadAll(off.substr(0, off.size() - 4) + ".avc");
    std::istringstream in(PfwReadAll(off));
    std::vector<ConvIndexLine> lines;
    size_t at = 0;
    unsigned long input, engine, size;
    while (in >> input >> engine >> size) {
        const bool inside = at + size <= stream.size();
        lines.push_back({uint32_t(input), uint32_t(engine), uint32_t(size),
                         inside && ConvHoldsPicture(stream.substr(at, size))});
        at += size;
    }
    if (whole)
        *whole = in.eof() && at == stream.size();
    return lines;
}

// The input stamps of the picture lines of the index at off, in order;
// none when its sizes do not walk the stream whole.
inline std::vector<uint32_t> ConvPictureStamps(const std::string& off)
{
    bool whole = false;
    std::vector<uint32_t> stamps;
    for (const ConvIndexLine& line : ConvReadIndex(off, &whole))
        if (line.picture)
            stamps.push_back(line.input);
    return whole ? stamps : std::vector<uint32_t>();
}

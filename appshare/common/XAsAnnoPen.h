// The pen and the points of a highlight stroke as sessions hand them on:
// the protocol's pen (style, width, three colour bytes) and 16-bit points.
#pragma once

#include <cstdint>

namespace appshare {

struct XASPen {
    uint8_t style;
    uint8_t width;
    uint8_t c1, c2, c3;
};

struct XASPoint {
    int16_t x;
    int16_t y;
};

}  // namespace appshare

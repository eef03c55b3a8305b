// Layout of a packed I420 picture as the engine's samples hold it: luma rows
// of the picture's width, then the two chroma planes whose sides round up,
// so pictures of odd size keep their last chroma column and row. For even
// sizes this is the classic w x h x 3 / 2 layout.
#pragma once

#include <cstdint>

struct MvxI420Layout
{
    uint32_t chromaWidth;
    uint32_t chromaHeight;
    uint32_t uOffset;
    uint32_t vOffset;
    uint32_t size;
};

inline MvxI420Layout GetI420Layout(uint32_t width, uint32_t height)
{
    MvxI420Layout l;
    l.chromaWidth = (width + 1) / 2;
    l.chromaHeight = (height + 1) / 2;
    l.uOffset = width * height;
    l.vOffset = l.uOffset + l.chromaWidth * l.chromaHeight;
    l.size = l.vOffset + l.chromaWidth * l.chromaHeight;
    return l;
}

// The points of the GDI+ flat interface, in whole and in floating units, as
// the distribution's drawing library takes them by value and in arrays.
#pragma once

struct GpPoint {
    int X;
    int Y;
};
struct GpPointF {
    float X;
    float Y;
};

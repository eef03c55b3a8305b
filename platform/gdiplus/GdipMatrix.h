// The matrix of the GDI+ flat interface as the distribution's drawing
// library lays it out (cairo's matrix): the flat functions create, fill and
// hand it out by pointer, and callers of the interface set transforms from
// one of their own.
#pragma once

// xx, yx, xy, yy, x0, y0: x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct GpMatrix {
    double xx, yx, xy, yy, x0, y0;
};

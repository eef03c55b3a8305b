// A bound on the pictures that come from outside, checked before any pixel
// memory is taken for them.
#pragma once

#include <cstdint>

// The largest picture the module decodes or converts. A page is drawn into a
// pixmap of the view; the widest page the viewer draws, a 2048-pixel view at
// its largest zoom (4), is 8192 pixels wide, and a picture of more pixels
// than such a square page holds adds nothing a page can show. Its rows
// would cost up to 256 MiB, and pictures come from outside: a small record
// may claim any size.
constexpr uint64_t kPDMaxPicturePixels = 8192ull * 8192ull;
// True for a picture of 1 to kPDMaxPicturePixels pixels; for a larger one a
// trace line that names lpszWhat and the size, and false.
bool PDPictureFits(int64_t nWidth, int64_t nHeight, const char* lpszWhat);

// Colour conversion (JFIF YCbCr) and 4:2:0 sampling of the xpeg line
// workers. The plain set keeps unsigned samples; the SSE2 set keeps signed
// samples (value - 128) that the SSE2 DCT takes directly.
#pragma once

#include "appshare/protocol/xpeg/XpegTypes.h"

// Places and fills the compression or decompression tables in the large buffer.
int init_color_tables(int bCompression, tagColorTbls* tbls, tagxpegbufs* bufs);

// One picture line (32-bit pixels, blue first) into the colour buffers at the
// current line, which then advances.
void rgb_to_ycc(const uint8_t* line, uint32_t width, tagcolormgr* cm);
void rgb_to_ycc_opt(const uint8_t* line, uint32_t width, tagcolormgr* cm);
// The colour-buffer line at the current position into one output line.
void ycc_to_rgb(uint8_t* out, uint32_t width, tagcolormgr* cm);
void ycc_to_rgb_opt(uint8_t* out, uint32_t width, tagcolormgr* cm);

// The two colour lines into row group `rowGroup` of the main buffers.
void down_sampling(tagimginfo* img, uint8_t* const main[3], int rowGroup);
void down_sampling_opt(tagimginfo* img, uint8_t* const main[3], int rowGroup);

// Row group `rowGroup` of the main buffers `cur` into the two colour lines.
// `other` is the set of the neighbouring MCU row (the previous one for row
// group 0, the next one for row group 7); `firstPair` and `lastPair` say
// whether the pair is the picture's first or last.
struct XpegUpsampleRows {
    uint8_t* const* cur;
    uint8_t* const* other;
    int rowGroup;
    bool firstPair;
    bool lastPair;
};
void up_sampling(tagimginfo* img, const XpegUpsampleRows& rows);
void up_sampling_opt(tagimginfo* img, const XpegUpsampleRows& rows);

// Repeats the last sample of a line from `width` up to `to`.
void expand_clorbuf_rightedge(uint8_t* line, int width, int to);

void rgbtoyuvonelinesse2(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* pixels, int count);
void yuvtorgbonelinesse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* pixels, int count);

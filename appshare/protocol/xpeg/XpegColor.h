// Colour conversion (JFIF YCbCr) and 4:2:0 sampling of the xpeg line
// workers. The plain set keeps unsigned samples; the SSE2 set keeps signed
// samples (value - 128) that the SSE2 DCT takes directly.
#pragma once

#include "appshare/protocol/xpeg/XpegTypes.h"

// Places the compression or decompression tables in the large buffer and
// fills them (the builders below, each 1).
int init_color_tables(int bCompression, tagColorTbls* tbls, tagxpegbufs* bufs);
int init_rgb2ycc_clrtbls(int32_t* t);
int init_ycc2rgb_clr_tbls(int32_t* t);
int init_range_limit_tbl(uint8_t* limit);

// One picture line (32-bit pixels, blue first) into the colour buffers at the
// current line, which then advances.
void rgb_to_ycc(const uint8_t* line, uint32_t width, tagcolormgr* cm);
void rgb_to_ycc_opt(const uint8_t* line, uint32_t width, tagcolormgr* cm);
// The colour-buffer line at the current position into one output line
// (blue, green, red; the plain formula leaves the fourth byte), which then
// advances.
void ycc_to_rgb(uint8_t* out, uint32_t width, tagcolormgr* cm);
void ycc_to_rgb_opt(uint8_t* out, uint32_t width, tagcolormgr* cm);

// The two colour lines into row group m_nRowGroup of the main buffers in use.
void down_sampling(tagimginfo* img);
void down_sampling_opt(tagimginfo* img);

// Row group m_nRowGroup of the set being output (the colour manager's
// m_pOutBuf; m_pLastOutBuf holds the neighbouring MCU row) into the two
// colour lines, for the pair starting at output line m_nCurLine. The plain
// one goes through each chroma component's m_pDoUpsamplingPtr: replication
// (do_upsampling) or the triangle filter (do_fancy_upsampling).
void up_sampling(tagimginfo* img);
void up_sampling_opt(tagimginfo* img);
void do_upsampling(tagimginfo* img, int rowgroup, int component);
void do_fancy_upsampling(tagimginfo* img, int rowgroup, int component);

// Repeats the last sample of a line and of the line linedistance after it
// from `width` up to `to`.
void expand_clorbuf_rightedge(uint8_t* line, int width, int to, int linedistance);
// The previous colour line into the current one, which then advances.
void expand_colorbuf_bottom_oneline(tagcolormgr* cm);
// The last filled line of each main buffer down to the end of the MCU row.
void expand_bottom_edge(tagimginfo* img);

void rgbtoyuvonelinesse2(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* pixels, int count);
void yuvtorgbonelinesse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* pixels, int count);

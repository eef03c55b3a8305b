// FEC control tables: layer protect levels, loss-to-state mapping and the
// Reed-Solomon parity counts per frame size and state.
#include "video/rtp/MvxFecControl.h"

#include <algorithm>

#include "video/rtp/MvxRtpTrace.h"

namespace {

// Upper bounds of the loss ratio (per mille) of states 0 to 7.
const int fec_state_thresold[MVX_FEC_STATE_NUM] = {20, 50, 70, 120, 170, 220, 250, 300};

// Fewest packets of a protected frame for protect levels 0 to 3; the value
// for level 3 is not used: GetSuitabeMinPacketNum answers -1 for it.
const int min_suitable_packet_num[4] = {5, 3, 3, 1};

// Parity packets for a frame of k data packets (column k - 1) in FEC state s
// (row s), one table per protect level. Known entries sit at k = 1, 2, 4, 8,
// 16, 32 and 64, together with a few places where a row steps down by one
// from k - 1 to k. The entries in between are interpolated along each row
// between the known ones, rounded down; as the known entries never shrink
// from one state to the next, no column shrinks either, which is what lets
// each parity packet carry the lowest state that asks for it.
const unsigned char FEC_REDUNDANCY_TABLE2[MVX_FEC_STATE_NUM][MVX_FEC_MAX_DATA_PACKETS] = {
    // state 0
    { 0,  0,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  2,
      2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,
      2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,
      2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  3},
    // state 1
    { 0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  2,  2,  2,  2,  3,
      3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  4,
      4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  5,
      5,  5,  5,  5,  5,  5,  5,  4,  5,  5,  5,  5,  5,  5,  5,  6},
    // state 2
    { 1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  3,  3,  3,  3,  4,
      4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  5,
      5,  5,  5,  5,  5,  5,  5,  6,  6,  6,  6,  6,  6,  6,  6,  7,
      7,  7,  7,  7,  7,  7,  7,  8,  8,  8,  8,  8,  8,  8,  8,  9},
    // state 3
    { 1,  2,  2,  3,  3,  3,  3,  4,  4,  4,  4,  5,  5,  5,  5,  6,
      6,  6,  6,  6,  6,  7,  7,  7,  7,  7,  8,  8,  8,  8,  8,  9,
      9,  9,  9,  9,  9,  9, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11,
     11, 11, 11, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 15, 14},
    // state 4
    { 2,  3,  3,  4,  4,  4,  4,  5,  5,  5,  6,  6,  6,  7,  7,  8,
      8,  8,  8,  9,  9,  9,  9, 10, 10, 10, 10, 11, 11, 11, 11, 12,
     12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 15, 15, 15, 15, 16, 16,
     16, 17, 17, 17, 17, 18, 18, 18, 19, 19, 19, 19, 20, 20, 20, 21},
    // state 5
    { 2,  3,  3,  4,  4,  5,  6,  7,  7,  7,  8,  8,  8,  9,  9, 10,
     10, 10, 11, 11, 11, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 16,
     16, 16, 17, 17, 17, 18, 18, 19, 19, 19, 20, 20, 20, 21, 21, 22,
     22, 22, 23, 23, 23, 24, 24, 25, 25, 25, 26, 26, 26, 27, 27, 28},
    // state 6
    { 3,  4,  4,  5,  5,  6,  7,  8,  8,  9,  9, 10, 11, 11, 12, 13,
     13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21,
     21, 21, 22, 22, 23, 23, 24, 24, 24, 25, 25, 26, 26, 27, 27, 28,
     28, 28, 29, 29, 30, 30, 31, 31, 31, 32, 32, 33, 33, 34, 33, 35},
    // state 7
    { 3,  4,  5,  6,  7,  8,  9, 10, 10, 11, 11, 12, 13, 13, 14, 15,
     15, 16, 17, 17, 18, 19, 19, 20, 21, 21, 22, 23, 23, 24, 25, 26,
     26, 27, 27, 28, 28, 29, 29, 30, 31, 31, 32, 32, 33, 33, 34, 35,
     35, 36, 36, 37, 37, 38, 37, 39, 40, 40, 41, 41, 42, 42, 43, 44},
};

// Protect level 1, which GetFecProtectLevel gives only to temporal layer 1 of a four-layer stream.
// In the 64-packet column each state asks for one packet less than at level 0 (state 7: 43 against
// 44), and that column also sets the counts of larger frames. A single-packet frame gets no parity
// before state 2.
const unsigned char FEC_REDUNDANCY_TABLE3[MVX_FEC_STATE_NUM][MVX_FEC_MAX_DATA_PACKETS] = {
    // state 0
    { 0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1,
      1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  2,
      2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,
      2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2},
    // state 1
    { 0,  0,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  2,
      2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  3,
      3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  4,
      4,  4,  4,  4,  4,  3,  4,  4,  4,  4,  4,  4,  4,  4,  4,  5},
    // state 2
    { 1,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  2,  2,  2,  2,  3,
      3,  3,  3,  3,  3,  3,  3,  4,  4,  4,  4,  4,  4,  4,  4,  5,
      5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  6,  6,  6,  6,  6,  6,
      6,  6,  6,  6,  6,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  8},
    // state 3
    { 1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  4,  4,  4,  4,  5,
      5,  5,  5,  5,  5,  6,  6,  6,  6,  6,  7,  7,  7,  7,  7,  8,
      8,  8,  8,  8,  8,  8,  9,  9,  9,  9,  9,  9, 10, 10, 10, 10,
     10, 10, 10, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12, 14, 13},
    // state 4
    { 1,  2,  2,  3,  3,  3,  3,  4,  4,  4,  5,  5,  5,  6,  6,  7,
      7,  7,  7,  8,  8,  8,  8,  9,  9,  9,  9, 10, 10, 10, 10, 11,
     11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 14, 14, 14, 14, 15, 15,
     15, 16, 16, 16, 16, 17, 17, 17, 18, 18, 18, 18, 19, 19, 19, 20},
    // state 5
    { 2,  2,  3,  4,  4,  5,  5,  6,  6,  6,  7,  7,  7,  8,  8,  9,
      9,  9, 10, 10, 10, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 15,
     15, 15, 16, 16, 16, 17, 17, 18, 18, 18, 19, 19, 19, 20, 20, 21,
     21, 21, 22, 22, 22, 23, 23, 24, 24, 24, 25, 25, 25, 26, 26, 27},
    // state 6
    { 2,  3,  3,  4,  4,  5,  6,  7,  7,  8,  8,  9, 10, 10, 11, 12,
     12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20,
     20, 20, 21, 21, 22, 22, 23, 23, 23, 24, 24, 25, 25, 26, 26, 27,
     27, 27, 28, 28, 29, 29, 30, 30, 30, 31, 31, 32, 32, 33, 32, 34},
    // state 7
    { 2,  4,  5,  6,  6,  7,  8,  9,  9, 10, 10, 11, 12, 12, 13, 14,
     14, 15, 16, 16, 17, 18, 18, 19, 20, 20, 21, 22, 22, 23, 24, 25,
     25, 26, 26, 27, 27, 28, 28, 29, 30, 30, 31, 31, 32, 32, 33, 34,
     34, 35, 35, 36, 36, 37, 36, 38, 39, 39, 40, 40, 41, 41, 42, 43},
};

// Protect level 2. The rows of states 0 and 1 are identical, so going from state 0 to state 1 adds
// no parity here, and GetFecCodingParam never tags a packet with level 1 from this table. A row
// can dip as the frame grows: state 3 asks for 5 packets at k = 31 but 4 at k = 32, so callers
// must not assume that more data packets bring at least as much parity.
const unsigned char FEC_REDUNDANCY_TABLE4[MVX_FEC_STATE_NUM][MVX_FEC_MAX_DATA_PACKETS] = {
    // state 0
    { 0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1,
      1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  2,
      2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  3,
      3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  4},
    // state 1
    { 0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1,
      1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  2,
      2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  3,
      3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  4},
    // state 2
    { 0,  0,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  2,
      2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  3,
      3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  4,  4,  4,  4,  4,  4,
      4,  4,  4,  4,  4,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  6},
    // state 3
    { 0,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  2,  2,  2,  2,  3,
      3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  5,  4,
      4,  4,  4,  4,  4,  4,  4,  5,  5,  5,  5,  5,  5,  5,  5,  6,
      6,  6,  6,  6,  6,  6,  6,  7,  7,  7,  7,  7,  7,  7,  7,  8},
    // state 4
    { 0,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  4,
      4,  4,  4,  4,  4,  4,  4,  5,  5,  5,  5,  5,  5,  5,  5,  6,
      6,  6,  6,  6,  6,  6,  7,  7,  7,  7,  7,  7,  8,  8,  8,  8,
      8,  8,  8,  9,  9,  9,  9,  9,  9, 10, 10, 10, 10, 10, 10, 11},
    // state 5
    { 1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  4,  4,  4,  4,  5,
      5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  7,  8,  8,  8,  8,  9,
      9,  9,  9, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12, 13,
     13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15, 16, 16, 16, 16, 17},
    // state 6
    { 1,  2,  2,  3,  3,  3,  3,  4,  4,  4,  5,  5,  5,  6,  6,  7,
      7,  7,  8,  8,  8,  9,  9, 10, 10, 10, 11, 11, 11, 12, 12, 13,
     13, 13, 13, 14, 14, 14, 15, 15, 15, 16, 16, 16, 17, 17, 17, 18,
     18, 18, 18, 19, 19, 19, 20, 20, 20, 21, 21, 21, 22, 22, 22, 23},
    // state 7
    { 1,  2,  2,  3,  3,  4,  4,  5,  5,  5,  6,  6,  6,  7,  7,  8,
      8,  8,  9,  9,  9, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 14,
     14, 14, 14, 15, 15, 15, 16, 16, 16, 17, 17, 17, 18, 18, 18, 19,
     19, 19, 19, 20, 20, 20, 21, 21, 21, 22, 22, 22, 23, 23, 23, 24},
};

// Protect level 3, given to temporal layer 0 when quality_id is not 0. The first column is 0 in
// every state, so a single-packet frame gets no parity at this level, whatever the loss. A higher
// level number does not mean less parity throughout: at 64 packets state 7 asks for 39 here but
// for 24 at level 2.
const unsigned char FEC_REDUNDANCY_TABLE6[MVX_FEC_STATE_NUM][MVX_FEC_MAX_DATA_PACKETS] = {
    // state 0
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
      0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,
      1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
      1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1},
    // state 1
    { 0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1,
      1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  2,
      2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  3,
      3,  3,  3,  3,  3,  2,  3,  3,  3,  3,  3,  3,  3,  3,  3,  4},
    // state 2
    { 0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  1,  1,  2,
      2,  2,  2,  2,  2,  2,  2,  3,  3,  3,  3,  3,  3,  3,  3,  4,
      4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  5,
      5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  6},
    // state 3
    { 0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  4,
      4,  4,  4,  4,  4,  5,  5,  5,  5,  5,  6,  6,  6,  6,  6,  7,
      7,  7,  7,  7,  7,  7,  8,  8,  8,  8,  8,  8,  9,  9,  9,  9,
      9,  9,  9, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 12},
    // state 4
    { 0,  1,  1,  2,  2,  2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  6,
      6,  6,  6,  7,  7,  7,  7,  8,  8,  8,  8,  9,  9,  9,  9, 10,
     10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14,
     14, 14, 14, 15, 15, 15, 15, 16, 16, 16, 16, 17, 17, 17, 17, 18},
    // state 5
    { 0,  1,  1,  2,  2,  3,  4,  5,  5,  5,  6,  6,  6,  7,  7,  8,
      8,  8,  8,  9,  9,  9, 10, 10, 10, 11, 11, 11, 12, 12, 12, 13,
     13, 13, 14, 14, 14, 15, 15, 15, 16, 16, 16, 17, 17, 17, 18, 18,
     18, 19, 19, 19, 20, 20, 20, 21, 21, 21, 22, 22, 22, 23, 23, 24},
    // state 6
    { 0,  1,  2,  3,  3,  4,  5,  6,  6,  7,  7,  8,  8,  9,  9, 10,
     10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18,
     18, 18, 19, 19, 20, 20, 20, 21, 21, 22, 22, 22, 23, 23, 24, 24,
     24, 25, 25, 26, 26, 26, 27, 27, 28, 28, 28, 29, 29, 30, 30, 31},
    // state 7
    { 0,  1,  2,  3,  4,  5,  6,  7,  7,  8,  8,  9, 10, 10, 11, 12,
     12, 13, 13, 14, 15, 15, 16, 17, 17, 18, 18, 19, 20, 20, 21, 22,
     22, 23, 23, 24, 24, 25, 25, 26, 26, 27, 27, 28, 28, 29, 29, 30,
     31, 31, 32, 32, 33, 33, 34, 34, 35, 35, 36, 36, 37, 37, 38, 39},
};
// Indexed by protect level, then state, then k - 1. The numbers in the table names are not the
// levels: level 0 is TABLE2 and level 3 is TABLE6. The order must agree with the levels
// GetFecProtectLevel returns, and the size with the upper bound GetFecCodingParam checks.
const unsigned char (*const kRedundancyTables[4])[MVX_FEC_MAX_DATA_PACKETS] = {
    FEC_REDUNDANCY_TABLE2, FEC_REDUNDANCY_TABLE3, FEC_REDUNDANCY_TABLE4, FEC_REDUNDANCY_TABLE6};

// Largest frame a Reed-Solomon code word can carry with its parity.
const int kMaxCodeWordPackets = 256;

// Parity count of state s for k data packets. The tables stop at 64 data
// packets, while large frames are cut into more: beyond 64 the count of the
// 64-packet column grows in proportion to k, so the share of parity stays,
// capped by the caller's room for levels and by the code word size.
int ParityCount(const unsigned char (*table)[MVX_FEC_MAX_DATA_PACKETS], int s, int k)
{
    // Needs k of at least 1 and s from 0 to 7; GetFecCodingParam checks both before it calls.
    if (k <= MVX_FEC_MAX_DATA_PACKETS)
        return table[s][k - 1];
    // Adding 63 before dividing by 64 rounds up, so the parity share never falls below that of the
    // 64-packet column. At level 0, state 2, that column holds 9: for k = 100 this gives (900 +
    // 63) / 64 = 15. At level 3, state 0, it holds 1, and k = 65 already gives 2.
    int scaled = (table[s][MVX_FEC_MAX_DATA_PACKETS - 1] * k + MVX_FEC_MAX_DATA_PACKETS - 1) / MVX_FEC_MAX_DATA_PACKETS;
    // Data and parity together must fit in 256 packets: k = 250 leaves room for at most 6 parity
    // packets. Above 256 the difference turns negative, and the outer max makes that 0, meaning no
    // parity.
    return std::max(0, std::min({scaled, MVX_FEC_MAX_PARITY_PACKETS, kMaxCodeWordPackets - k}));
}

}  // namespace

// Ranks a layer by how much other layers depend on it; -1 means the layer gets no FEC, and
// GetFecCodingParam accepts that value and answers with zero parity packets. The result depends on
// the total number of temporal layers as well as on the ids, so the same temporal_id can map to
// different levels: temporal layer 1 is unprotected in a two-layer stream, level 2 with three
// layers and level 1 with four.
int CMvxFecControl::GetFecProtectLevel(int temporal_id, int /*spatial_id*/, int quality_id, int temporal_layer_num)
{
    switch (temporal_layer_num) {
    case 1:
    case 2:
        return temporal_id == 0 && quality_id == 0 ? 0 : -1;
    case 3:
        if (temporal_id == 0)
            return quality_id == 0 ? 0 : 3;
        // With three temporal layers level 1 is skipped, and the top layer, temporal_id 2, stays
        // unprotected.
        return temporal_id == 1 && quality_id == 0 ? 2 : -1;
    case 4:
        if (temporal_id == 0)
            return quality_id == 0 ? 0 : 3;
        // From here on temporal_id is not 0, and quality layers above the base get nothing.
        if (quality_id != 0)
            return -1;
        if (temporal_id == 1)
            return 1;
        // The top layer, temporal_id 3, falls through to -1.
        return temporal_id == 2 ? 2 : -1;
    default:
        MVX_RTP_WARNING_TRACE("unsupported temporal_layer_num=" << temporal_layer_num);
        return -1;
    }
}

// Level 3 is answered with -1 like an invalid level, so a caller has to treat -1 as having no
// minimum to compare with, not as a packet count.
int CMvxFecControl::GetSuitabeMinPacketNum(int protect_level)
{
    if (protect_level < 0 || protect_level > 2)
        return -1;
    return min_suitable_packet_num[protect_level];
}

int CMvxFecControl::GetFecState(unsigned int loss_ratio)
{
    for (int s = 0; s < MVX_FEC_STATE_NUM; ++s) {
        // The bound is exclusive: a loss of 19 per mille is state 0, while 20 is already state 1.
        if (static_cast<unsigned int>(fec_state_thresold[s]) > loss_ratio)
            return s;
    }
    // Losses of 300 per mille and more share state 7 with those from 250 to 299, so the result is
    // always a valid table row.
    return MVX_FEC_STATE_NUM - 1;
}

// Returns the parity count for one frame in fec_packet_num and, in fec_level, the lowest state at
// which each parity packet is needed. A sender can thus drop the packets tagged above some state
// and keep exactly the set that state asks for. fec_level needs room for at least the returned
// count; entries past it are not written.
long CMvxFecControl::GetFecCodingParam(int protect_level, int data_packet_num, int& fec_packet_num,
                                       unsigned char* fec_level, int fec_state)
{
    // Cleared before the checks, so every early return leaves a count of 0.
    fec_packet_num = 0;
    if (data_packet_num < 1) {
        MVX_RTP_ERROR_TRACE("invalid param while calling GetFecCodingParam, data_packet_num=" << data_packet_num);
        return -1;
    }
    if (fec_state >= MVX_FEC_STATE_NUM) {
        MVX_RTP_ERROR_TRACE("invalid fec_state while calling GetFecCodingParam, fec_state=" << fec_state);
        return -1;
    }
    // Not an error: a negative state or a level outside 0 to 3 simply means no FEC. This comes
    // before the null check, so fec_level may be null in these cases.
    if (fec_state < 0 || protect_level < 0 || protect_level > 3)
        return 0;
    if (!fec_level)
        return -1;

    const unsigned char(*table)[MVX_FEC_MAX_DATA_PACKETS] = kRedundancyTables[protect_level];
    // Parity packets the lower states already call for come first.
    int previous = 0;
    // Each state tags only the packets it adds to those of the states below. At level 0 with 4
    // data packets the counts for states 0 to 3 are 1, 1, 2 and 3, so fec_state 3 yields the tags
    // 0, 2, 3; state 1 adds nothing and its number does not appear.
    for (int t = 0; t <= fec_state; ++t) {
        int count = ParityCount(table, t, data_packet_num);
        for (int j = previous; j < count; ++j)
            fec_level[j] = static_cast<unsigned char>(t);
        // The maximum keeps the start index from moving back, which would overwrite a lower tag
        // with a higher one.
        previous = std::max(previous, count);
    }
    // Equals previous as long as no table column shrinks from one state to the next; a table edit
    // that broke this would leave the count and the tags out of step.
    fec_packet_num = ParityCount(table, fec_state, data_packet_num);
    return 0;
}

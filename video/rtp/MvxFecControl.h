// The engine's policy for Reed-Solomon protection of sent video: which SVC
// layers are protected and how strongly, how measured loss maps to an FEC
// state, the smallest packet count of a protected frame, and how many parity
// packets a frame gets per state.
#pragma once

#include "video/platform/MvxDef.h"

// FEC states 0 (little loss) to 7.
#define MVX_FEC_STATE_NUM 8
// Data packet counts the redundancy tables cover (1 to 64), and the room a
// caller gives GetFecCodingParam for parity levels.
#define MVX_FEC_MAX_DATA_PACKETS 64
#define MVX_FEC_MAX_PARITY_PACKETS 64

class MVX_EXPORT CMvxFecControl
{
public:
    // Protect level 0 (strongest) to 3 of a layer, or -1 when the layer is
    // not protected; spatial_id plays no part. A temporal layer count other
    // than 1 to 4 gives -1 and a warning.
    static int GetFecProtectLevel(int temporal_id, int spatial_id, int quality_id, int temporal_layer_num);
    // The fewest packets a protected frame is cut into: 5 for level 0, 3 for
    // levels 1 and 2, -1 otherwise.
    static int GetSuitabeMinPacketNum(int protect_level);
    // The first state whose loss bound (20, 50, 70, 120, 170, 220, 250, 300,
    // per mille) lies above loss_ratio; 7 when none does.
    static int GetFecState(unsigned int loss_ratio);
    // fec_packet_num parity packets for data_packet_num data packets in
    // fec_state, and in fec_level (room for MVX_FEC_MAX_PARITY_PACKETS) the
    // lowest state that calls for each parity packet, in order. 0 on success
    // (no parity for a negative state or an unknown protect level); -1 for no
    // data packets, a state of 8 or more or a null fec_level. fec_packet_num
    // is 0 on every failure.
    static long GetFecCodingParam(int protect_level, int data_packet_num, int& fec_packet_num,
                                  unsigned char* fec_level, int fec_state);
};

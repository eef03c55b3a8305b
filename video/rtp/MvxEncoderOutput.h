// The output record that carries encoded video from the encoders down to the
// sender, and the receiver of such records.
#pragma once

#include <cstdint>

#include "platform/gormenc/MvxSvcEncoderApi.h"
#include "video/platform/MvxVideoFormat.h"

class CMvxRtpPacket;

enum { MVX_MAX_NAL_COUNT = 128, MVX_ALL_STREAMS = 15, MVX_LOWEST_PRIORITY = 15 };

// One spatial-layer piece of an encoded frame. Passed by reference; every
// stage may rewrite fields before passing it on.
struct tagCMvxEncoderOutput
{
    int32_t stream_id; // bit k: stream k needs this output; 15 = all
    int32_t mode_idx;  // encode mode of the spatial layer
    MvxVideoCodecType codec_type;
    uint32_t time_stamp; // ms
    union
    {
        unsigned char* pDataStream; // the encoded bytes, owned by the encoder, valid during the call
        CMvxRtpPacket* pCPacket;    // after the RTP packer: this output's packets
    };
    int32_t nLen[MVX_MAX_NAL_COUNT]; // each NAL unit (start code included) or packet
    union
    {
        int32_t nal_count;
        int32_t nCPacketCount;
    };
    GORM_FRAME_IDC eFrame_Idc;
    int32_t frameType; // VIDEO_FRAME_TYPE
    int32_t nTotalLen;
    IDataDropNotifySink* pIDataDropNotifySink;
    int32_t nStartByteCount; // 4: 00 00 00 01
    int32_t priority;        // 0 most important .. 15 least
    int32_t max_priority;    // priority of streams outside stream_id
    int32_t fec_protect_level;
    bool lastFlag; // end of the frame's data: the RTP marker bit
};
typedef tagCMvxEncoderOutput CMvxEncoderOutput;

// Receiver of encoder output; no destructor slot.
class IMvxDataSink
{
public:
    virtual int32_t OnOutputData(CMvxEncoderOutput& output) = 0;

protected:
    ~IMvxDataSink() = default;
};

// The sending controller's interface: the video source channel hands it each
// encoded frame already cut into RTP packets, and it admits, buffers and
// paces them out to the channel's data sink one packet at a time.
#pragma once

#include <cstdint>

#include "video/platform/MvxDef.h"
#include "video/rtp/MvxEncoderOutput.h"

// Admission verdict of one frame.
enum MvxFilterType : int32_t
{
    MVX_PACKET_PASS = 0,
    MVX_PACKET_DROP = 1,
    MVX_PACKET_NOUSE = 2  // takes part in no sending decision (priority 15)
};

enum MvxPaddingType : int32_t
{
    NullPadding = 0,
    VideoDataPadding = 1,
    FECPadding = 2
};

typedef struct tagPaddingStat
{
    bool bPaddingFlag;            // padding on
    MvxPaddingType cPaddingType;  // not read by the controller
    uint32_t dwTargetBandwidth;   // bit/s
} MvxPaddingStat;

// First argument of IMvxSendingControl::SetOption.
enum MvxSendingOption : uint32_t
{
    MVX_MM_OPT_SENDINGL_NONE = 0,
    MVX_MM_OPT_SENDING_BW = 1,                // DWORD bit/s
    MVX_MM_OPT_SENDING_ENABLE_DROP_P0 = 2,    // bool
    MVX_MM_OPT_SENDING_RESET_DROP_POINT = 3,  // value not read (must not be null)
    MVX_MM_OPT_SENDING_CONNECTION_TYPE = 4,   // MvxTransportMode as DWORD
    MVX_MM_OPT_SENDING_CONGEST_STATUS = 5,    // DWORD
    MVX_MM_OPT_SENDING_MAX_DELAY = 6          // DWORD ms
};

// Implemented by the video source channel. The controllers call only
// OnPacketFiltered, on the thread that queued the frame.
class IMvxSendingControlSink
{
public:
    // Both do nothing unless a sink says otherwise.
    virtual void OnPacketSmoothed(CMvxEncoderOutput& output) { (void)output; }
    virtual void OnPacketFiltered(const CMvxEncoderOutput& output, MvxFilterType type)
    {
        (void)output;
        (void)type;
    }
    virtual ~IMvxSendingControlSink() {}
};

// Slot order (OnOutputData first) is part of the contract. OnOutputData
// takes a frame whose pCPacket/nCPacketCount hold its RTP packets; paced
// packets leave through the data sink's OnOutputData as one-packet records
// (pDataStream, nLen[0], nal_count 1, nTotalLen, time_stamp = send time ms),
// on the controller's own thread.
class IMvxSendingControl : public IMvxDataSink
{
public:
    // 0, or 0xFFFFFFFF for a null value or an unknown option.
    virtual DWORD SetOption(DWORD _option, void* _val) = 0;
    // Builds the buffers and starts pacing. dwTimeResolution is the pacing
    // period of the platform-timer variant only.
    virtual DWORD Initalize(DWORD dwInitBw, DWORD dwTimeResolution) = 0;
    virtual void QueueData(const CMvxEncoderOutput& output, MvxFilterType& type) = 0;
    // 0, or MVX_E_POINTER for a null record.
    virtual int32_t SetPaddingStat(MvxPaddingStat* pPaddingStat) = 0;
    virtual void SetSink(IMvxSendingControlSink* pSink) = 0;
    virtual void SetDataSink(IMvxDataSink* pSink) = 0;
    virtual bool IsBandwidthEnough() = 0;
    // Stops pacing, clears both sinks and frees the buffers; nothing is
    // delivered once it has returned.
    virtual void UnInitalize() = 0;
    // One packet out to the data sink; called by the send buffers.
    virtual void SmoothDelivery(DWORD time_stamp, BYTE* data, DWORD len) = 0;
    virtual ~IMvxSendingControl() {}

    // The controller paced by its own task thread every 10 ms; the caller
    // deletes it.
    MVX_EXPORT static IMvxSendingControl* CreateSendingController();
};

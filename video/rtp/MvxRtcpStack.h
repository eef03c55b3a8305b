// The stateless RTCP builder and parser of the video engine: SR, RR, SDES,
// BYE, APP, RTPFB and PSFB packets and compound packets, in RFC 3550/4585
// layout with this engine's two wire differences: the length field counts the
// whole packet in 32-bit words (RFC 3550: words minus one), and SDES chunks
// carry no terminating null item.
#pragma once

#include <cstdint>

#include "video/platform/MvxDef.h"

enum _rtcp_payload_type_t {
    RTCP_PT_SR = 200,
    RTCP_PT_RR = 201,
    RTCP_PT_SDES = 202,
    RTCP_PT_BYE = 203,
    RTCP_PT_APP = 204,
    RTCP_PT_RTPFB = 205,
    RTCP_PT_PSFB = 206
};

enum _RTPFB_FMT_type_t {
    RTCP_RTPFB_FMT_GNACK = 1,
    RTCP_RTPFB_FMT_GCCFB = 2
};

enum _PSFB_FMT_type_t {
    RTCP_PSFB_FMT_PLI = 1,
    RTCP_PSFB_FMT_SLI = 2,
    RTCP_PSFB_FMT_RPSI = 3,
    RTCP_PSFB_FMT_AFB = 15
};

// Sizes of the encoded records.
#define MVX_RTCP_SENDER_INFO_SIZE 20
#define MVX_RTCP_REPORT_BLOCK_SIZE 24

typedef struct _SenderInfo
{
    uint32_t ntpts_most;
    uint32_t ntpts_least;
    uint32_t rtpts;
    uint32_t packet_count;
    uint32_t octet_count;
} SenderInfo;

typedef struct _ReportBlock
{
    uint32_t ssrc;
    uint32_t lost_rate : 8;
    uint32_t lost_cumulant : 24;
    uint32_t highest_sequence;
    uint32_t jitter;
    uint32_t lsr;
    uint32_t dlsr;
} ReportBlock;

typedef struct _SdesItem
{
    uint32_t ssrc;
    uint8_t type;
    uint8_t length;
    uint8_t data[255];  // text, not terminated
} SdesItem;

class IMvxRTCPStackSink
{
public:
    virtual ~IMvxRTCPStackSink() {}
    virtual long OnReceivedSingleRtcpData(unsigned char* data, int len) = 0;
};

// Builders: len is in the buffer size and out the bytes needed (also when
// the buffer is too small, in which case nothing is written and -1 returned).
// Getters take len as the length of one single packet and read nothing
// outside it.
class IMvxRTCPStack
{
public:
    virtual ~IMvxRTCPStack() {}
    virtual int CreateSenderReportPacket(unsigned int ssrc, _SenderInfo* info, _ReportBlock* blocks, int count,
                                         unsigned char* buf, int& len) = 0;
    virtual int CreateReceiverReportPacket(unsigned int ssrc, _ReportBlock* blocks, int count, unsigned char* buf,
                                           int& len) = 0;
    virtual int CreateSdesPacket(_SdesItem* items, int count, unsigned char* buf, int& len) = 0;
    virtual int CreateByePacket(unsigned int* ssrcs, int count, unsigned char* buf, int& len) = 0;
    virtual int CreateAppPacket(unsigned int ssrc, unsigned char subtype, unsigned char* name, unsigned char* data,
                                int dataLen, unsigned char* buf, int& len) = 0;
    virtual int CreateRTPFBPacket(unsigned int senderSsrc, unsigned int mediaSsrc, unsigned char fmt,
                                  unsigned char* fci, int fciLen, unsigned char* buf, int& len) = 0;
    virtual int CreatePSFBPacket(unsigned int senderSsrc, unsigned int mediaSsrc, unsigned char fmt,
                                 unsigned char* fci, int fciLen, unsigned char* buf, int& len) = 0;
    virtual int CreateCompoundPacket(unsigned char** packets, int* lengths, int count, unsigned char* buf,
                                     int& len) = 0;
    // Hands each packet of a compound packet to the sink. 0 when the walk
    // reached the end; -1 null argument or len < 1; -2 a length field of 0;
    // -3 a packet (or header) reaching past the data, which is not handed on.
    virtual int InputReceivedRtcpData(IMvxRTCPStackSink* sink, unsigned char* data, int len) = 0;
    virtual bool IsValidRtcpPacket(unsigned char* buf, int len) = 0;
    virtual unsigned char GetRtcpPacketType(unsigned char* buf, int len) = 0;
    virtual unsigned int GetRtcpPacketSsrc(unsigned char* buf, int len) = 0;
    virtual int GetReportBlockCount(unsigned char* buf, int len) = 0;
    virtual int GetReportBlock(unsigned char* buf, int len, _ReportBlock* out, int& count) = 0;
    virtual int GetReportSenderInfo(unsigned char* buf, int len, _SenderInfo* out) = 0;
    virtual int GetReportExtension(unsigned char* buf, int len, unsigned char*& ext, int& extLen) = 0;
    virtual int GetSdesItemCount(unsigned char* buf, int len) = 0;
    virtual int GetSdesItem(unsigned char* buf, int len, _SdesItem* out, int& count) = 0;
    virtual int GetByeSsrcCount(unsigned char* buf, int len) = 0;
    virtual int GetByeSsrc(unsigned char* buf, int len, unsigned int* out, int& count) = 0;
    virtual unsigned char GetAppSubType(unsigned char* buf, int len) = 0;
    virtual int GetAppName(unsigned char* buf, int len, unsigned char* name) = 0;
    virtual int GetAppData(unsigned char* buf, int len, unsigned char*& data, int& dataLen) = 0;
    virtual unsigned char GetRTPFBSubType(unsigned char* buf, int len) = 0;
    virtual unsigned char GetPSFBSubType(unsigned char* buf, int len) = 0;
    virtual int GetFBSsrc(unsigned char* buf, int len, unsigned int& senderSsrc, unsigned int& mediaSsrc) = 0;
    virtual int GetFBFCIData(unsigned char* buf, int len, unsigned char*& fci, int& fciLen) = 0;
};

extern "C" {
MVX_EXPORT void CreateMvxRTCPStack(IMvxRTCPStack** out);
MVX_EXPORT void DestroyMvxRTCPStack(IMvxRTCPStack* stack);
}

class MVX_EXPORT CMvxRTCPStack : public IMvxRTCPStack
{
public:
    CMvxRTCPStack() {}
    ~CMvxRTCPStack() override {}

    int CreateSenderReportPacket(unsigned int ssrc, _SenderInfo* info, _ReportBlock* blocks, int count,
                                 unsigned char* buf, int& len) override;
    int CreateReceiverReportPacket(unsigned int ssrc, _ReportBlock* blocks, int count, unsigned char* buf,
                                   int& len) override;
    int CreateSdesPacket(_SdesItem* items, int count, unsigned char* buf, int& len) override;
    int CreateByePacket(unsigned int* ssrcs, int count, unsigned char* buf, int& len) override;
    int CreateAppPacket(unsigned int ssrc, unsigned char subtype, unsigned char* name, unsigned char* data,
                        int dataLen, unsigned char* buf, int& len) override;
    int CreateRTPFBPacket(unsigned int senderSsrc, unsigned int mediaSsrc, unsigned char fmt, unsigned char* fci,
                          int fciLen, unsigned char* buf, int& len) override;
    int CreatePSFBPacket(unsigned int senderSsrc, unsigned int mediaSsrc, unsigned char fmt, unsigned char* fci,
                         int fciLen, unsigned char* buf, int& len) override;
    int CreateCompoundPacket(unsigned char** packets, int* lengths, int count, unsigned char* buf, int& len) override;
    int InputReceivedRtcpData(IMvxRTCPStackSink* sink, unsigned char* data, int len) override;
    bool IsValidRtcpPacket(unsigned char* buf, int len) override;
    unsigned char GetRtcpPacketType(unsigned char* buf, int len) override;
    unsigned int GetRtcpPacketSsrc(unsigned char* buf, int len) override;
    int GetReportBlockCount(unsigned char* buf, int len) override;
    int GetReportBlock(unsigned char* buf, int len, _ReportBlock* out, int& count) override;
    int GetReportSenderInfo(unsigned char* buf, int len, _SenderInfo* out) override;
    int GetReportExtension(unsigned char* buf, int len, unsigned char*& ext, int& extLen) override;
    int GetSdesItemCount(unsigned char* buf, int len) override;
    int GetSdesItem(unsigned char* buf, int len, _SdesItem* out, int& count) override;
    int GetByeSsrcCount(unsigned char* buf, int len) override;
    int GetByeSsrc(unsigned char* buf, int len, unsigned int* out, int& count) override;
    unsigned char GetAppSubType(unsigned char* buf, int len) override;
    int GetAppName(unsigned char* buf, int len, unsigned char* name) override;
    int GetAppData(unsigned char* buf, int len, unsigned char*& data, int& dataLen) override;
    unsigned char GetRTPFBSubType(unsigned char* buf, int len) override;
    unsigned char GetPSFBSubType(unsigned char* buf, int len) override;
    int GetFBSsrc(unsigned char* buf, int len, unsigned int& senderSsrc, unsigned int& mediaSsrc) override;
    int GetFBFCIData(unsigned char* buf, int len, unsigned char*& fci, int& fciLen) override;

    // Field accessors on a packet the caller has checked; a null buffer does
    // nothing (setters) or reads 0 (getters).
    static void SetVersion(unsigned char version, unsigned char* buf);
    static unsigned char GetVersion(const unsigned char* buf);
    static void SetPaddingFlag(bool flag, unsigned char* buf);
    static bool GetPaddingFlag(const unsigned char* buf);
    static void SetPayloadCount(unsigned char count, unsigned char* buf);
    static unsigned char GetPayloadCount(const unsigned char* buf);
    static void SetSubType(unsigned char subtype, unsigned char* buf) { SetPayloadCount(subtype, buf); }
    static unsigned char GetSubType(const unsigned char* buf) { return GetPayloadCount(buf); }
    static void SetPayloadType(unsigned char type, unsigned char* buf);
    static unsigned char GetPayloadType(const unsigned char* buf);
    // Writes (bytes + 3) / 4: the whole packet in words.
    static void SetPacketLength(unsigned short bytes, unsigned char* buf);
    static unsigned short GetPacketLength(const unsigned char* buf);
    static void SetSyncSource(unsigned int ssrc, unsigned char* buf);
    static unsigned int GetSyncSource(const unsigned char* buf);
    // 20 bytes written or read (0 for a null argument).
    static int SetSenderInfo(const _SenderInfo* info, unsigned char* buf);
    static int GetSenderInfo(const unsigned char* buf, _SenderInfo* info);
    // 24 bytes written or read (0 for a null argument).
    static int SetReportBlock(const _ReportBlock* block, unsigned char* buf);
    static int GetReportBlock(const unsigned char* buf, _ReportBlock* block);
    // The chunk's size with its padding (0 for a null argument).
    static int SetSdesItem(const _SdesItem* item, unsigned char* buf);
    static int GetSdesItem(const unsigned char* buf, _SdesItem* item);

private:
    // Common header and the packets whose body is one SSRC and raw bytes.
    static void WriteHeader(unsigned char* buf, unsigned char count, unsigned char type);
    int CreateFeedbackPacket(unsigned char type, unsigned int senderSsrc, unsigned int mediaSsrc, unsigned char fmt,
                             unsigned char* fci, int fciLen, unsigned char* buf, int& len);
    int CreateReportPacket(unsigned int ssrc, const _SenderInfo* info, _ReportBlock* blocks, int count,
                           unsigned char* buf, int& len);
    // True for a valid packet of the given type.
    bool IsPacketOfType(unsigned char* buf, int len, unsigned char type);
    bool IsReport(unsigned char* buf, int len);
};

// Interface of the H.264 SVC decoder module "gormdec.so" and the records it
// exchanges with the engine. Shared by the engine's adapter and the module.
#pragma once

#include <cstddef>
#include <cstdint>

// Options of ISVCDecoder::SetOption/GetOption; the value behind the pointer
// is an int32_t unless noted otherwise.
enum DECODER_OPTION : int32_t
{
    DECODER_OPTION_DATAFORMAT = 0,          // output colour code (vVideoFormat)
    DECODER_OPTION_TRUNCATED_MODE = 1,
    DECODER_OPTION_END_OF_STREAM = 2,
    DECODER_OPTION_VCL_NAL = 3,
    DECODER_OPTION_TEMPORAL_ID = 4,         // temporal layer of the last picture
    DECODER_OPTION_MODE = 5,
    DECODER_OPTION_OUTPUT_PROPERTY = 6,
    DECODER_OPTION_FRAME_NUM = 7,           // frame_num of the last picture
    DECODER_OPTION_IDR_PIC_ID = 8,          // idr_pic_id in force
    DECODER_OPTION_LTR_MARKING_FLAG = 9,    // non-zero when the last picture marked a long-term reference
    DECODER_OPTION_LTR_MARKED_FRAME_NUM = 10,
    DECODER_OPTION_DEVICE_INFO = 11,
    DECODER_OPTION_VHD_CONTROLLER = 12,
    DECODER_OPTION_VHD_REQUEST = 13,
    DECODER_OPTION_VHD_PUBLICDATA_SET = 14,
    DECODER_OPTION_VHD_SUPPORTING = 15,
    DECODER_OPTION_VHD_SWDECODER_FREE = 16,
    DECODER_OPTION_VHD_DEC_PARAMETERS = 17,
    DECODER_OPTION_VHD_DEC_STATE = 18
};

// Bit set returned by the decode operations; 0 is success.
enum DECODING_STATE : int32_t
{
    dsErrorFree = 0,
    dsFramePending = 1,
    dsRefLost = 2,
    dsBitstreamError = 4,
    dsDepLayerLost = 8,
    dsNoParamSets = 16,
    dsGPUInvalidBS = 32,
    dsGPUAPIFail = 64,
    dsGPUBSResolutionDown = 128,
    dsInvalidArgument = 4096,
    dsInitialOptExpected = 8192,
    dsOutOfMemory = 16384,
    dsDstBufNeedExpand = 32768
};

enum VIDEO_BITSTREAM_TYPE : int32_t
{
    VIDEO_BITSTREAM_AVC = 0,
    VIDEO_BITSTREAM_NO_QP_DELTA_LIMIT = 1,
    VIDEO_BITSTREAM_SVC = 2,
    VIDEO_BITSTREAM_DEFAULT = VIDEO_BITSTREAM_SVC
};

// The start parameters and the picture description are byte-packed in host
// byte order, one layout for every build of either side.
#pragma pack(push, 1)

struct SVideoProperty
{
    uint32_t size; // sizeof the record with 32-bit words: 8
    VIDEO_BITSTREAM_TYPE video_bs_type;
};

// Start parameters of the decoder.
struct tagSVCDecodingParam
{
    char* file_name_restructed;   // unused; null
    int32_t output_color_format;  // vVideoFormat code of the pictures handed out
    uint32_t cpu_load;
    uint8_t target_dq_layer;      // 255: the highest layer present
    uint8_t ec_active_flag;       // error concealment on
    SVideoProperty video_property;
};
typedef tagSVCDecodingParam SVCDecodingParam;

#pragma pack(pop)

enum BUFFER_PROPERTY : int32_t
{
    BUFFER_HOST = 0,
    BUFFER_DEVICE = 1
};

enum DECODE_MODE : int32_t
{
    AUTO_MODE = 0,
    SW_MODE = 1,
    GPU_MODE = 2,
    SWITCH_MODE = 3
};

#pragma pack(push, 1)

struct SysMemBuffer
{
    int32_t width;
    int32_t height;
    int32_t format;    // vVideoFormat code of the planes (I420)
    int32_t stride[2]; // luma row size, chroma row size, in bytes
};
typedef SysMemBuffer SYS_MEM_BUFFER;

// A device surface; no decoder here produces one.
struct VideoMemBuffer
{
    int32_t width;
    int32_t height;
    int32_t format;
    uint32_t surface_handle;
};

// Description of the picture a decode call handed out. The three plane
// pointers travel separately, in the array the caller passes in.
struct BufferInfo
{
    BUFFER_PROPERTY buffer_property;
    int32_t buffer_status; // 1 when a picture is ready
    DECODE_MODE work_mode;
    union
    {
        SysMemBuffer system_buffer;
        VideoMemBuffer video_buffer;
        uint8_t reserved[32];
    } UsrData;
};
typedef BufferInfo Buffer_Info;

#pragma pack(pop)

// 22 bytes with 4-byte pointers.
static_assert(sizeof(SVCDecodingParam) == 18 + sizeof(char*), "start parameter layout");
static_assert(offsetof(SVCDecodingParam, target_dq_layer) == sizeof(char*) + 8, "start parameter layout");
static_assert(offsetof(SVCDecodingParam, video_property) == sizeof(char*) + 10, "start parameter layout");
static_assert(sizeof(BufferInfo) == 44, "picture description layout");
static_assert(offsetof(BufferInfo, UsrData) == 12, "picture description layout");

// Slot order is the contract between the engine and the module; there is no
// destructor slot because the module's DestroySVCDecoder deletes the object.
class ISVCDecoder
{
public:
    // Slot 0. iReserved is 0.
    virtual int32_t Initialize(const SVCDecodingParam* pParam, int32_t iReserved) = 0;
    // Slot 1.
    virtual int32_t Uninitialize() = 0;
    // Slot 2: decode one access unit and hand out an I420 picture at once
    // (ppDst[3] planes, pStride[2] luma and chroma row sizes); width and
    // height stay 0 when no picture is ready.
    virtual DECODING_STATE DecodeFrame(const unsigned char* pSrc, int32_t iSrcLen, unsigned char** ppDst,
                                       int32_t* pStride, int32_t& iWidth, int32_t& iHeight) = 0;
    // Slot 3: decode one access unit (or, with a null source and length 0,
    // flush one picture still held); pDstInfo->buffer_status tells whether
    // ppDst[3] and the system buffer describe a picture.
    virtual DECODING_STATE DecodeFrame2(const unsigned char* pSrc, int32_t iSrcLen, unsigned char** ppDst,
                                        BufferInfo* pDstInfo) = 0;
    // Slot 4: decode one access unit into a caller buffer of iDstLen bytes as
    // a packed I420 picture of iDstStride luma bytes per row; iDstLen becomes
    // the bytes written, 0 when no picture is ready.
    virtual DECODING_STATE DecodeFrameEx(const unsigned char* pSrc, int32_t iSrcLen, unsigned char* pDst,
                                         int32_t iDstStride, int32_t& iDstLen, int32_t& iWidth,
                                         int32_t& iHeight, int32_t& iColorFormat) = 0;
    // Slot 5.
    virtual int32_t SetOption(DECODER_OPTION eOptionId, void* pOption) = 0;
    // Slot 6.
    virtual int32_t GetOption(DECODER_OPTION eOptionId, void* pOption) = 0;

protected:
    ~ISVCDecoder() = default;
};

typedef int32_t (*LPCreateSVCDecoder)(ISVCDecoder** ppDecoder);
typedef void (*LPDestroySVCDecoder)(ISVCDecoder* pDecoder);

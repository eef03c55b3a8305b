// Parsing pieces of the bit-stream extractor and the decoder module: Annex B
// NAL unit splitting, H.264/SVC NAL headers, SPS and subset SPS (picture
// size with cropping, and the fields slice headers depend on), PPS, the
// start of slice headers and the rewriting of their order count; and the
// pictures written here, a predicted picture of skipped macroblocks (some of
// them replaced by samples as they are) and a key picture of samples as
// they are. Every reader checks lengths and leaves its outputs untouched on
// failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gormext {

// One NAL unit of an Annex B unit: [begin, end) spans its start code (with
// a leading zero byte when there is one) and its bytes; header is the offset
// of its first header byte.
struct CNalSpan
{
    size_t begin;
    size_t header;
    size_t end;
};

// False when the bytes hold no start code. Bytes before the first start code
// belong to no NAL unit.
bool SplitNalUnits(const uint8_t* p, size_t n, std::vector<CNalSpan>& out);

// The fields of a NAL unit header; the SVC fields are read from the
// three-byte extension of types 14 and 20 (dependency 0 otherwise).
struct CNalHeader
{
    uint8_t type;
    bool bExtension;
    uint8_t dependencyId;
    uint8_t qualityId;
    uint8_t temporalId;
    bool bDiscardable;
};
bool ReadNalHeader(const uint8_t* p, size_t n, CNalHeader& out);

struct CSpsInfo
{
    uint32_t id;
    int32_t width;  // after cropping
    int32_t height; // after cropping
    uint32_t log2MaxFrameNum;
    uint32_t pocType;
    uint32_t log2MaxPocLsb;   // of POC type 0
    bool deltaPicOrderAlwaysZero;  // of POC type 1
    uint32_t maxNumRefFrames;
    bool frameMbsOnly;
    bool separateColourPlanes;
    uint32_t mbCount;         // macroblocks of a frame
    uint32_t widthMbs;        // macroblocks of a row
    uint32_t chromaFormat;    // chroma_format_idc: 1 for 4:2:0
    uint32_t bitDepthLuma;
    uint32_t bitDepthChroma;
};
// p and n hold the whole NAL unit of type 7 or 15, header included.
bool ParseSps(const uint8_t* p, size_t n, CSpsInfo& out);

// The ids a PPS (type 8) starts with.
bool ParsePpsIds(const uint8_t* p, size_t n, uint32_t& ppsId, uint32_t& spsId);

// The fields of a PPS (type 8) that slice headers depend on.
struct CPpsInfo
{
    uint32_t id;
    uint32_t spsId;
    bool cabac;
    bool bottomFieldPicOrder;
    uint32_t sliceGroups;
    bool weightedPred;
    bool deblockingControl;
    bool redundantPicCnt;
};
bool ParsePps(const uint8_t* p, size_t n, CPpsInfo& out);

// The start of a slice header (NAL types 1 and 5) up to its picture order
// count, with the SPS and PPS it names.
struct CSliceInfo
{
    uint8_t nalRefIdc;
    bool idr;
    uint32_t firstMb;
    uint32_t ppsId;
    uint32_t frameNum;
    uint32_t idrPicId; // of a key picture, else 0
    uint32_t pocLsb;  // of POC type 0, else 0
};
bool ParseSliceHeader(const uint8_t* p, size_t n, const CSpsInfo& sps, const CPpsInfo& pps, CSliceInfo& out);

// The slice (NAL type 1 or 5, header byte first, no start code) with its
// picture order count LSB (POC type 0) set to pocLsb, in out (emulation
// prevention bytes written anew). False for what has no such field or does
// not read as far.
bool SetSliceOrderCount(const uint8_t* p, size_t n, const CSpsInfo& sps, const CPpsInfo& pps, uint32_t pocLsb,
                        std::vector<uint8_t>& out);

// A reference P picture of frame number frameNum (and POC LSB pocLsb) whose
// macroblocks are all skipped: decoded, it is a copy of the last reference
// picture. One CAVLC slice behind a 4-byte start code. False for what it
// cannot be written for: CABAC, slice groups, weighted prediction, fields,
// separate colour planes.
// With reference false the picture is a non-reference one (nal_ref_idc 0):
// it shows the last reference picture and leaves the references as they are.
bool MakeSkipPicture(const CSpsInfo& sps, const CPpsInfo& pps, uint32_t frameNum, uint32_t pocLsb,
                     std::vector<uint8_t>& out, bool reference = true);

// A PPS of id ppsId over the SPS for the pictures of MakeSkipPicture when
// the stream's own cannot carry them (CABAC, weighted prediction, slice
// groups): CAVLC, one slice group, one reference, no weighting, deblocking
// control present. The NAL unit behind a 4-byte start code in out, and what
// MakeSkipPicture needs of it in info. A stream may mix CAVLC and CABAC
// pictures, so its decoder takes the stand-ins as they are.
bool MakeFillPps(const CSpsInfo& sps, uint32_t ppsId, std::vector<uint8_t>& out, CPpsInfo& info);

// An 8-bit 4:2:0 picture: its planes, the luma and chroma strides, and its
// size in samples after cropping.
struct CPictureView
{
    const uint8_t* planes[3];
    int strides[2];
    int width;
    int height;

    // Plane i (0 luma, 1 and 2 chroma): its size in samples and row y.
    int PlaneWidth(int i) const { return i == 0 ? width : (width + 1) / 2; }
    int PlaneHeight(int i) const { return i == 0 ? height : (height + 1) / 2; }
    const uint8_t* Row(int i, int y) const
    {
        return planes[i] + static_cast<size_t>(y) * static_cast<size_t>(strides[i == 0 ? 0 : 1]);
    }
};

// A key picture (IDR, one I slice) of macroblocks that carry samples as they
// are (I_PCM): macroblock i from `first` where fromFirst[i] is set, else from
// `rest` (fromFirst holds one flag a macroblock of the frame); samples beyond
// a picture's size are taken from its edge. Decoded, it is those samples.
// One CAVLC slice behind a 4-byte start code. False for what it cannot be
// written for: CABAC, slice groups, fields, other samplings and depths,
// pictures of another size than the SPS's, more than kMaxPcmMbs macroblocks.
constexpr uint32_t kMaxPcmMbs = 36864;
bool MakePcmKeyPicture(const CSpsInfo& sps, const CPpsInfo& pps, uint32_t idrPicId, uint32_t pocLsb,
                       const CPictureView& first, const CPictureView& rest, const std::vector<bool>& fromFirst,
                       std::vector<uint8_t>& out);

// A reference P picture of frame number frameNum (and POC LSB pocLsb):
// the macroblocks whose flag in changed is set (one a macroblock of the
// frame) carry the picture's samples as they are (I_PCM), the others are
// skipped. Decoded, it is the last reference picture with those
// macroblocks replaced. One CAVLC slice behind a 4-byte start code; false
// for what MakeSkipPicture or MakePcmKeyPicture cannot be written for.
bool MakePcmPicture(const CSpsInfo& sps, const CPpsInfo& pps, uint32_t frameNum, uint32_t pocLsb,
                    const CPictureView& picture, const std::vector<bool>& changed, std::vector<uint8_t>& out);

// The PPS id of a slice (types 1, 5 and 20).
bool ParseSlicePpsId(const uint8_t* p, size_t n, uint32_t& ppsId);

} // namespace gormext

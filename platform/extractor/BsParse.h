// Parsing pieces of the bit-stream extractor: Annex B NAL unit splitting,
// H.264/SVC NAL headers, SPS and subset SPS (picture size with cropping),
// the ids of PPS and slice headers. Every reader checks lengths and leaves
// its outputs untouched on failure.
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
};
// p and n hold the whole NAL unit of type 7 or 15, header included.
bool ParseSps(const uint8_t* p, size_t n, CSpsInfo& out);

// The ids a PPS (type 8) starts with.
bool ParsePpsIds(const uint8_t* p, size_t n, uint32_t& ppsId, uint32_t& spsId);

// The PPS id of a slice (types 1, 5 and 20).
bool ParseSlicePpsId(const uint8_t* p, size_t n, uint32_t& ppsId);

} // namespace gormext

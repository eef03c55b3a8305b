// A block of PFR resources that follow one another: read, written back, and
// the data of chosen characters moved between blocks of the same faces as
// extract streams (one extract record per resource, each followed by the
// separator "$PFR$").
#pragma once

#include "docshare/format/fonts/PfrResource.h"

#include <memory>
#include <vector>

class CCompoundPfr : public CPDObject {
public:
    CCompoundPfr() = default;
    ~CCompoundPfr() override;
    CCompoundPfr(const CCompoundPfr&) = delete;
    CCompoundPfr& operator=(const CCompoundPfr&) = delete;

    // Every resource of the nSize bytes at p. On an error the resources
    // read so far stay.
    int Read(const uint8_t* p, uint32_t nSize);
    // Every resource for the selected characters; bUnused is not consulted.
    int Write(CEnhanceBuf& oOut, const CPfrCharArray* pArray, int bUnused, uint32_t& nWritten);
    // An extract stream of the selected characters (null selects all).
    int ExtractChars(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten);
    // Merges each record of the stream at p (nAvail bytes) into the resource
    // at the same position; nRead counts the records without separators.
    int MergeExtractData(const uint8_t* p, uint32_t nAvail, uint32_t& nRead);
    // Moves p to the next resource header and shrinks nSize by the bytes
    // skipped: PFR_ERR_SHORT_BLOCK below 11 bytes, PFR_ERR_NO_RESOURCE
    // when there is none.
    static int SeekToHeader(const uint8_t*& p, uint32_t& nSize);

    uint16_t m_nPfrCount = 0;
    std::vector<std::unique_ptr<CPfr>> m_PfrList;
};

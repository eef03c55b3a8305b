// Runs against the run above in DLC's lossless coder: whether the current
// line repeats the run of the line above, and if not how far it gets, in a
// truncated binary code sized by the run above.
#pragma once

#include "appshare/protocol/dlc/MQCoder.h"

#include <cstdint>

namespace appshare {

class CLosslessCompressor;

// The current line and the two above it, as pointers into the picture (the
// decoder writes straight into its output).
struct CLineReader {
    void Initialize(uint32_t argImageWidth) { m_imageWidth = argImageWidth; }
    void CopyOneLineImage(uint32_t* argPBits)
    {
        m_pPrevPrevLineBits = m_pPrevLineBits;
        m_pPrevLineBits = m_pLineBits;
        m_pLineBits = argPBits;
    }

    uint32_t m_imageWidth = 0;
    uint32_t* m_pLineBits = nullptr;
    uint32_t* m_pPrevLineBits = nullptr;
    uint32_t* m_pPrevPrevLineBits = nullptr;
};

// Runs above longer than this are taken as this long, on both ends.
constexpr uint32_t kMaxRunLength = 16384;

class CRunLengthCompressor {
public:
    // The owning lossless coder, whose arithmetic coder codes the bits.
    explicit CRunLengthCompressor(CLosslessCompressor* pCompressor);

    void Initialize();
    // Codes the current line's run from *argPWidth against the run above and
    // moves *argPWidth past it; 1 when the run was exactly as long as the run
    // above. A coder that fails keeps its error, which fails the picture.
    int PredictRunLength(uint32_t* argPWidth, uint32_t argImageWidth, const CLineReader* argLineReader,
                         uint32_t argIndex);
    // The decoder's mirror: moves *argPWidth by the decoded length (never
    // past the run above); the caller fills the pixels.
    int DecodePredictRunLength(uint32_t* argPWidth, uint32_t argImageWidth, const CLineReader* argLineReader,
                               uint32_t argIndex);
    int GolombEncoder(uint32_t argNumofBits, uint32_t argM, uint32_t argN);
    int GolombDecoder(uint32_t argNumofBits, uint32_t argM, uint32_t* argPN);

    static uint32_t BitsOfRun(uint32_t n);

private:
    static uint32_t RunAbove(uint32_t x, uint32_t width, const uint32_t* above);
    CMQCoder& Coder() const;

    CLosslessCompressor* m_pCompressor;
    // k of every run length: the bits of its truncated binary code.
    uint8_t m_quickTable[kMaxRunLength + 1];
    TPriorityTableIndex m_sameLengthContext[15][4];
};

}  // namespace appshare

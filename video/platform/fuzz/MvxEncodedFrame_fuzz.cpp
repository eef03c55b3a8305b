// Drives received picture assembly with byte-chosen operations: pieces of a
// few timestamps with any sequence number and length, pops into buffers of
// any capacity, stale drops and clears, with the sample pool failing at will.
// At the end every sample handed out must have come back exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "video/platform/MvxEncodedFrame.h"
#include "video/platform/fuzz/MvxFuzzInput.h"
#include "video/platform/tests/MvxFrameOwnerDouble.h"

namespace {

uint16_t U16(CMvxFuzzInput& in)
{
    uint16_t hi = in.U8();
    return static_cast<uint16_t>(hi << 8 | in.U8());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCountingFrameOwner owner;
    {
        CEncodedFrameList list;
        CMvxFuzzInput in(data, size);
        std::vector<uint8_t> out;
        while (in.Left()) {
            uint8_t op = in.U8();
            // Low three bits: the operation; the rest picks one of 32 timestamps.
            switch (op & 7) {
            case 0: { // one piece, its bytes taken from the input (copied to its exact length)
                uint32_t ts = (op >> 3) * 33u;
                uint16_t seq = U16(in);
                size_t len = in.U8();
                if (len > in.Left())
                    len = in.Left();
                std::vector<uint8_t> piece(len);
                for (uint8_t& b : piece)
                    b = in.U8();
                list.CachePiece(&owner, ts, piece.empty() ? nullptr : piece.data(),
                                static_cast<uint32_t>(piece.size()), seq);
                break;
            }
            case 1: { // the oldest frame handed on through a buffer of chosen capacity
                CEncodedFrame* pFrame = list.Oldest();
                if (!pFrame)
                    break;
                out.assign(U16(in), 0);
                uint32_t len = static_cast<uint32_t>(out.size());
                pFrame->PopFrame(out.empty() ? nullptr : out.data(), len);
                if (len > out.size())
                    abort();
                list.Remove(pFrame, true);
                break;
            }
            case 2:
                list.Remove(list.Oldest(), false);
                break;
            case 3:
                owner.m_bFailAlloc = !owner.m_bFailAlloc;
                break;
            case 4:
                list.Clear();
                break;
            default:
                break;
            }
        }
    }
    // A sample released twice would stand twice in the pool; a lost one not at all.
    if (!owner.AllReturned())
        abort();
    return 0;
}

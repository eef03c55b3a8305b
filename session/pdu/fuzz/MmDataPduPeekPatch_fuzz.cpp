// Fuzzes the in-place peek and patch of encoded data PDUs over a chain cut
// where the input says: nothing is consumed, a failed patch changes no byte,
// a successful one changes only its field, and a peek then reads the value.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "session/pdu/MmSessionDataPDU.h"
#include "session/pdu/tests/MmPduTestUtil.h"

namespace {

// Puts the PDU into one block chain and drives the static peek and patch functions of four data
// PDU classes over that same chain. A first pass calls peeks with both skip values and asks only
// that the chained length stays as it was. Then eleven patches run through PatchThenPeek, each on
// the bytes the earlier ones left, so a patch that succeeds can change what a later class sees.
// Check turns a broken expectation into a trap, which the fuzzer reports as a crash.
void Check(bool aCondition)
{
    if (!aCondition)
        __builtin_trap();
}

// Runs one patch and its matching peek; aOffset and aWidth locate the field
// from the type byte when the patch succeeds.
template <class T, class Patch, class Peek>
void PatchThenPeek(MmTestChain& aChain, const MmBytes& aBytes, T aValue, DWORD aOffset, Patch aPatch, Peek aPeek)
{
    // The snapshot comes from the chain and not from aBytes, because earlier patches may already
    // have changed the content; aBytes only supplies the expected length.
    const MmBytes before = MmReadable(aChain.Head());
    const int32_t rv = aPatch(aChain.Head(), aValue);
    const MmBytes after = MmReadable(aChain.Head());
    Check(after.size() == aBytes.size());
    // Comparing the whole PDU catches a patch that writes the part of a field before a block cut
    // and then fails.
    if (rv != CM_OK) {
        Check(after == before);
        return;
    }
    // A patch that reports success must have had room for its field: a time stamp at 19 needs at
    // least 23 bytes.
    Check(aOffset + sizeof(T) <= after.size());
    // Only the field's own bytes may differ, for a WORD at 17 these are 17 and 18.
    for (size_t i = 0; i < after.size(); ++i) {
        if (i < aOffset || i >= aOffset + sizeof(T))
            Check(after[i] == before[i]);
    }
    T peeked = 0;
    Check(aPeek(aChain.Head(), peeked) == CM_OK);
    Check(peeked == aValue);
}

}  // namespace

// Input: a layout byte, four bytes of the value to write, then the PDU.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly five bytes pass and give an empty PDU, on which the peeks and patches still run.
    if (size < 5)
        return 0;
    // One byte gives both the block count and the cut seed: 13 makes 1 + 13 % 5 = 4 blocks with
    // seed 13 / 5 = 2.
    const unsigned blocks = 1 + data[0] % 5;
    uint32_t value;
    // memcpy is used because data + 1 need not be aligned for a uint32_t.
    std::memcpy(&value, data + 1, 4);
    const MmBytes bytes(data + 5, data + size);
    MmTestChain chain(bytes, MmCutsFromSeed(bytes.size(), blocks, data[0] / 5));

    WORD w = 0;
    DWORD dw = 0;
    BYTE b = 0;
    for (BOOL skip : {FALSE, TRUE}) {
        CMmAppDataSvcEngine::PeekSeqID(chain.Head(), w, skip);
        CMmAppDataSvcEngine::PeekTimeStamp(chain.Head(), dw, skip);
        CMmAppDataSvcEngine::PeekProcessFlag(chain.Head(), b, skip);
        AppMediaStreamingData::PeekSeqID(chain.Head(), w, skip);
        AppMediaStreamingData::PeekTimeStamp(chain.Head(), dw, skip);
        AppMediaStreamingData::PeekProcessFlag(chain.Head(), b, skip);
        CMmVOIPDataCombinedPDUQ4::PeekSeqID(chain.Head(), w, skip);
        CMmVOIPDataCombinedPDUQ4::PeekTimeStamp(chain.Head(), dw, skip);
        CMmPduRoomlinkVideoData::PeekSeqID(chain.Head(), w, skip);
        CMmPduRoomlinkVideoData::PeekTimeStamp(chain.Head(), dw, skip);
    }
    Check(chain.Head().GetChainedLength() == bytes.size());

    // The narrower fields take the low part of the value: 0x12345678 writes 0x5678 and 0x78.
    const WORD wValue = static_cast<WORD>(value);
    const BYTE bValue = static_cast<BYTE>(value);
    // The lambdas give each peek the two-argument form that PatchThenPeek calls, leaving out the
    // skip argument; a default argument does not travel with a function pointer.
    auto peekSvcSeq = [](CCmMessageBlock& mb, WORD& v) { return CMmAppDataSvcEngine::PeekSeqID(mb, v); };
    auto peekSvcTs = [](CCmMessageBlock& mb, DWORD& v) { return CMmAppDataSvcEngine::PeekTimeStamp(mb, v); };
    auto peekSvcFlag = [](CCmMessageBlock& mb, BYTE& v) { return CMmAppDataSvcEngine::PeekProcessFlag(mb, v); };
    auto peekStrSeq = [](CCmMessageBlock& mb, WORD& v) { return AppMediaStreamingData::PeekSeqID(mb, v); };
    auto peekStrTs = [](CCmMessageBlock& mb, DWORD& v) { return AppMediaStreamingData::PeekTimeStamp(mb, v); };
    auto peekStrFlag = [](CCmMessageBlock& mb, BYTE& v) { return AppMediaStreamingData::PeekProcessFlag(mb, v); };
    auto peekVoipSeq = [](CCmMessageBlock& mb, WORD& v) { return CMmVOIPDataCombinedPDUQ4::PeekSeqID(mb, v); };
    auto peekVoipTs = [](CCmMessageBlock& mb, DWORD& v) { return CMmVOIPDataCombinedPDUQ4::PeekTimeStamp(mb, v); };
    auto peekRoomSeq = [](CCmMessageBlock& mb, WORD& v) { return CMmPduRoomlinkVideoData::PeekSeqID(mb, v); };
    auto peekRoomTs = [](CCmMessageBlock& mb, DWORD& v) { return CMmPduRoomlinkVideoData::PeekTimeStamp(mb, v); };
    auto peekRoomFlag = [](CCmMessageBlock& mb, BYTE& v) { return CMmPduRoomlinkVideoData::PeekProcessFlag(mb, v); };

    // Each offset must match the layout of its class. Here the fields adjoin: 17 + 2 = 19 and 19 +
    // 4 = 23. The streaming fields lie one byte later, and the room link flag at 24 leaves a gap
    // after its time stamp, which ends at 20.
    PatchThenPeek(chain, bytes, wValue, 17, CMmAppDataSvcEngine::SetSeqID, peekSvcSeq);
    PatchThenPeek(chain, bytes, value, 19, CMmAppDataSvcEngine::SetTimeStamp, peekSvcTs);
    PatchThenPeek(chain, bytes, bValue, 23, CMmAppDataSvcEngine::SetProcessFlag, peekSvcFlag);
    PatchThenPeek(chain, bytes, wValue, 18, AppMediaStreamingData::SetSeqID, peekStrSeq);
    PatchThenPeek(chain, bytes, value, 20, AppMediaStreamingData::SetTimeStamp, peekStrTs);
    PatchThenPeek(chain, bytes, bValue, 24, AppMediaStreamingData::SetProcessFlag, peekStrFlag);
    PatchThenPeek(chain, bytes, wValue, 13, CMmVOIPDataCombinedPDUQ4::SetSeqID, peekVoipSeq);
    PatchThenPeek(chain, bytes, value, 15, CMmVOIPDataCombinedPDUQ4::SetTimeStamp, peekVoipTs);
    PatchThenPeek(chain, bytes, wValue, 14, CMmPduRoomlinkVideoData::SetSeqID, peekRoomSeq);
    PatchThenPeek(chain, bytes, value, 16, CMmPduRoomlinkVideoData::SetTimeStamp, peekRoomTs);
    PatchThenPeek(chain, bytes, bValue, 24, CMmPduRoomlinkVideoData::SetProcessFlag, peekRoomFlag);
    return 0;
}

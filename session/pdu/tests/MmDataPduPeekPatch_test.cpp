// Peek and patch of sequence, time stamp and process flag inside encoded
// data PDUs: offsets, validity checks, untouched bytes on failure, blocks
// split inside a field, and no allocation.
#include <gtest/gtest.h>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/pdu/MmSessionDataPDU.h"
#include "session/pdu/tests/MmAllocCounter.h"
#include "session/pdu/tests/MmPduTestUtil.h"

namespace {

// Payload shared by the SVC and streaming PDUs that the tests encode; the VoIP and room video PDUs
// are spelled out in hex instead. Either way the bytes go into an MmTestChain, optionally cut at
// given offsets, the static peek and set calls run on its head block, and MmReadable flattens the
// chain again for byte comparison.
const BYTE kPayload[] = {0xAA, 0xBB, 0xCC, 0xDD};

// An SVC engine PDU of sub type 1 with sequence 300, time stamp 0x01020304
// and process flag 7, as the wire carries it.
MmBytes SvcWithFeed(BYTE btSubType = 1)
{
    // The last argument, 7, is the process flag the tests read back. Sequence and time stamp are
    // patched in below.
    MmBytes wire = MmEncode(CMmAppDataSvcEngine(0, 1, 2, 3, 4, kPayload, sizeof(kPayload), btSubType, 201, 7));
    // Sub type 0 is returned exactly as encoded, because the feed setters refuse a PDU of that sub
    // type.
    if (btSubType == 1) {
        MmTestChain chain(wire);
        // Both setters take the same 17, so it is the start of the feed info and not the offset of
        // the single field.
        EXPECT_EQ(IntelNetFeedInfo::SetSeqID(chain.Head(), 300, 17), CM_OK);
        EXPECT_EQ(IntelNetFeedInfo::SetTimeStamp(chain.Head(), 0x01020304, 17), CM_OK);
        // The setters changed the chain's bytes, not wire, so the result has to be read back.
        wire = MmReadable(chain.Head());
    }
    return wire;
}

TEST(MmPeekPatch, SvcSequenceAtSeventeenThenADecodeReadsThePatch)
{
    const MmBytes wire = SvcWithFeed();
    // 300 is 0x012C, high byte first: 0x01 at 17 and 0x2C at 18.
    EXPECT_EQ(wire[17], 0x01);
    EXPECT_EQ(wire[18], 0x2C);

    // The cut at 18 leaves byte 17 as the last of the first block and byte 18 as the first of the
    // second.
    MmTestChain chain(wire, {18});  // the sequence straddles two blocks
    WORD wSeq = 0;
    ASSERT_EQ(CMmAppDataSvcEngine::PeekSeqID(chain.Head(), wSeq), CM_OK);
    EXPECT_EQ(wSeq, 300);
    // Going from 0x012C to 0x0007 changes both bytes, so a write that reached only one of the two
    // blocks would show up below.
    ASSERT_EQ(CMmAppDataSvcEngine::SetSeqID(chain.Head(), 7), CM_OK);
    const MmBytes patched = MmReadable(chain.Head());
    EXPECT_EQ(patched[17], 0x00);
    EXPECT_EQ(patched[18], 0x07);
    // The patch works in place: it neither consumes nor appends bytes, and the same chain can
    // still be decoded.
    EXPECT_EQ(chain.Head().GetChainedLength(), wire.size());

    // The base part is decoded first, and the SVC PDU then continues on the same chain.
    CMmSessionPDUBase head;
    ASSERT_EQ(head.Decode(chain.Head()), CM_OK);
    CMmAppDataSvcEngine pdu;
    ASSERT_EQ(pdu.Decode(chain.Head()), CM_OK);
    EXPECT_EQ(pdu.GetNetFeedInfo().m_wSequId, 7);
    // Time stamp and process flag still hold their old values, so the sequence patch did not spill
    // into its neighbours.
    EXPECT_EQ(pdu.GetNetFeedInfo().m_dwTimeStamp, 0x01020304u);
    EXPECT_EQ(pdu.GetNetFeedInfo().m_btProcessFlag, 7);
}

TEST(MmPeekPatch, SvcWithTheTypeByteConsumed)
{
    const MmBytes wire = SvcWithFeed();
    // Without the type byte each field sits one lower, the sequence at 16 instead of 17. The TRUE
    // argument tells the peek calls about this shift.
    MmTestChain chain(wire.data() + 1, wire.size() - 1);
    DWORD dwTs = 0;
    ASSERT_EQ(CMmAppDataSvcEngine::PeekTimeStamp(chain.Head(), dwTs, TRUE), CM_OK);
    EXPECT_EQ(dwTs, 0x01020304u);
    BYTE btFlag = 0;
    ASSERT_EQ(CMmAppDataSvcEngine::PeekProcessFlag(chain.Head(), btFlag, TRUE), CM_OK);
    EXPECT_EQ(btFlag, 7);
}

TEST(MmPeekPatch, SvcSubTypeZeroFailsSilently)
{
    const MmBytes wire = SvcWithFeed(0);
    MmTestChain chain(wire);
    TrvTraceDoubleClient trace;
    // Without a loaded double, a count of zero lines would prove nothing.
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    // Distinct non-zero start values show that a failed peek leaves its output argument alone.
    WORD w = 1;
    DWORD dw = 2;
    BYTE b = 3;
    EXPECT_EQ(CMmAppDataSvcEngine::PeekSeqID(chain.Head(), w), CM_ERROR_FAILURE);
    EXPECT_EQ(CMmAppDataSvcEngine::PeekTimeStamp(chain.Head(), dw), CM_ERROR_FAILURE);
    EXPECT_EQ(CMmAppDataSvcEngine::PeekProcessFlag(chain.Head(), b), CM_ERROR_FAILURE);
    EXPECT_EQ(CMmAppDataSvcEngine::SetSeqID(chain.Head(), 9), CM_ERROR_FAILURE);
    EXPECT_EQ(CMmAppDataSvcEngine::SetTimeStamp(chain.Head(), 9), CM_ERROR_FAILURE);
    EXPECT_EQ(CMmAppDataSvcEngine::SetProcessFlag(chain.Head(), 9), CM_ERROR_FAILURE);
    EXPECT_EQ(trace.Count(), 0);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(dw, 2u);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(MmReadable(chain.Head()), wire);
}

TEST(MmPeekPatch, ShortBlocksFailAndStayUntouched)
{
    // Type 80, sub type 1, eight more bytes.
    MmTestChain ten(MmFromHex("50 01 0000 00000001 0000"));
    WORD w = 1;
    DWORD dw = 2;
    BYTE b = 3;
    // The block holds 10 bytes, while the sequence alone needs 19, as it ends at offset 18.
    EXPECT_EQ(CMmAppDataSvcEngine::PeekSeqID(ten.Head(), w), CM_ERROR_FAILURE);
    EXPECT_EQ(CMmAppDataSvcEngine::PeekTimeStamp(ten.Head(), dw), CM_ERROR_FAILURE);
    EXPECT_EQ(CMmAppDataSvcEngine::PeekProcessFlag(ten.Head(), b), CM_ERROR_FAILURE);
    EXPECT_EQ(CMmAppDataSvcEngine::SetSeqID(ten.Head(), 9), CM_ERROR_FAILURE);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(dw, 2u);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(MmReadable(ten.Head()), MmFromHex("50 01 0000 00000001 0000"));

    // A VoIP PDU one byte short of its time stamp's end.
    const MmBytes voip = MmFromHex("48 01 0000000c 01 0100 012c 0007 04d2 000271");
    MmTestChain shortVoip(voip);
    // The time stamp covers offsets 15 to 18 and the PDU has 18 bytes, so three of its four bytes
    // are present. The set must fail before writing any of them, which the byte comparison below
    // confirms.
    EXPECT_EQ(CMmVOIPDataCombinedPDUQ4::PeekTimeStamp(shortVoip.Head(), dw), CM_ERROR_FAILURE);
    EXPECT_EQ(CMmVOIPDataCombinedPDUQ4::SetTimeStamp(shortVoip.Head(), 5), CM_ERROR_FAILURE);
    EXPECT_EQ(dw, 2u);
    EXPECT_EQ(MmReadable(shortVoip.Head()), voip);
}

TEST(MmPeekPatch, StreamingProcessFlagAtTwentyFour)
{
    const MmBytes wire = MmEncode(AppMediaStreamingData(0x0100, 201, 1, 2, 3, 4, 4, kPayload, 1, 0));
    // The cuts at 24 and 25 put the process flag alone in a one-byte block.
    MmTestChain chain(wire, {5, 24, 25});
    BYTE b = 0;
    ASSERT_EQ(AppMediaStreamingData::PeekProcessFlag(chain.Head(), b), CM_OK);
    EXPECT_EQ(b, 1);
    ASSERT_EQ(AppMediaStreamingData::SetProcessFlag(chain.Head(), 192), CM_OK);
    // Comparing the whole PDU with a copy that differs only at 24 also catches stray writes
    // elsewhere.
    MmBytes expected = wire;
    expected[24] = 192;
    EXPECT_EQ(MmReadable(chain.Head()), expected);

    ASSERT_EQ(AppMediaStreamingData::SetSeqID(chain.Head(), 0xBEEF), CM_OK);
    ASSERT_EQ(AppMediaStreamingData::SetTimeStamp(chain.Head(), 0xCAFEF00D), CM_OK);
    WORD w = 0;
    DWORD dw = 0;
    // Both fields are read only after both were written, so an overlap between them would corrupt
    // one of the values.
    ASSERT_EQ(AppMediaStreamingData::PeekSeqID(chain.Head(), w), CM_OK);
    ASSERT_EQ(AppMediaStreamingData::PeekTimeStamp(chain.Head(), dw), CM_OK);
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_EQ(dw, 0xCAFEF00Du);
    // The sequence starts at 18 with its high byte.
    EXPECT_EQ(MmReadable(chain.Head())[18], 0xBE);
}

TEST(MmPeekPatch, StreamingCheckOnAnotherType)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    MmTestChain chain(MmFromHex("48 00 00"));
    EXPECT_FALSE(AppMediaStreamingData::IsGood(chain.Head()));
    // The trace line carries the offending type byte in decimal: 0x48 is 72.
    EXPECT_TRUE(trace.Contains("MediaStreamingData, Error72"));
    // Nothing has been written to this block, so there is no type byte to report and the check
    // fails without a trace line. The clear below drops the line from the previous check, which
    // would otherwise be counted.
    CCmMessageBlock empty(1);
    trace.Clear();
    EXPECT_FALSE(AppMediaStreamingData::IsGood(empty));
    EXPECT_EQ(trace.Count(), 0);
}

TEST(MmPeekPatch, VoipTimeStampAtFifteenWhateverTheType)
{
    MmBytes wire = MmFromHex("48 01 0000000c 01 0100 012c 0007 04d2 00027100 52520000 00000001 41");
    // Peeking does not look at the type byte: 72, 80 and 0 give the same values. Setting the time
    // stamp does, as the end of this test shows.
    for (BYTE cType : {BYTE(72), BYTE(80), BYTE(0)}) {
        SCOPED_TRACE(cType);
        wire[0] = cType;
        MmTestChain chain(wire);
        DWORD dw = 0;
        WORD w = 0;
        ASSERT_EQ(CMmVOIPDataCombinedPDUQ4::PeekTimeStamp(chain.Head(), dw), CM_OK);
        ASSERT_EQ(CMmVOIPDataCombinedPDUQ4::PeekSeqID(chain.Head(), w), CM_OK);
        // 0x00027100 at offset 15 is 160000, and 0x04D2 at 13 is 1234.
        EXPECT_EQ(dw, 160000u);
        EXPECT_EQ(w, 1234);
    }

    // The loop leaves type 0 in wire, which SetTimeStamp would refuse.
    wire[0] = 72;
    MmTestChain voip(wire);
    ASSERT_EQ(CMmVOIPDataCombinedPDUQ4::SetTimeStamp(voip.Head(), 0x11223344), CM_OK);
    ASSERT_EQ(CMmVOIPDataCombinedPDUQ4::SetSeqID(voip.Head(), 0x5566), CM_OK);
    // Sequence at 13 and time stamp at 15 are adjacent, so six bytes show both, in wire order and
    // not in the order they were set.
    EXPECT_EQ(MmToHex(MmReadable(voip.Head()).data() + 13, 6), "556611223344");
    // The patches above went into the chain's own bytes; wire still holds 160000.
    MmTestChain skipped(wire.data() + 1, wire.size() - 1);
    DWORD dw = 0;
    ASSERT_EQ(CMmVOIPDataCombinedPDUQ4::PeekTimeStamp(skipped.Head(), dw, TRUE), CM_OK);
    EXPECT_EQ(dw, 160000u);

    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    // The same type 80 that the peek accepted in the loop makes the set fail, with an assert line
    // in the trace and the bytes unchanged.
    wire[0] = 80;
    MmTestChain svc(wire);
    EXPECT_EQ(CMmVOIPDataCombinedPDUQ4::SetTimeStamp(svc.Head(), 1), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("Assert failed: pduType[0] == MM_SESSION_PDU_TYPE_VOIP_DATA_COMBINED_Q4"));
    EXPECT_EQ(MmReadable(svc.Head()), wire);
}

TEST(MmPeekPatch, RoomVideoVersionZeroHasNoProcessFlag)
{
    const MmBytes v0 = MmFromHex("c9 00 00000001 00000002 03 04 0005 0006 00000007 00000008 0002 4142");
    MmTestChain chain(v0);
    BYTE b = 9;
    // In version 0 offset 24 holds the high byte of 0002, where version 1 has the flag. Without
    // the version check, setting the flag to 1 would turn 0002 into 0102.
    EXPECT_EQ(CMmPduRoomlinkVideoData::PeekProcessFlag(chain.Head(), b), CM_ERROR_FAILURE);
    EXPECT_EQ(CMmPduRoomlinkVideoData::SetProcessFlag(chain.Head(), 1), CM_ERROR_FAILURE);
    EXPECT_EQ(b, 9);
    WORD w = 0;
    DWORD dw = 0;
    ASSERT_EQ(CMmPduRoomlinkVideoData::PeekSeqID(chain.Head(), w), CM_OK);
    ASSERT_EQ(CMmPduRoomlinkVideoData::PeekTimeStamp(chain.Head(), dw), CM_OK);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(dw, 7u);
    ASSERT_EQ(CMmPduRoomlinkVideoData::SetSeqID(chain.Head(), 0x0102), CM_OK);
    ASSERT_EQ(CMmPduRoomlinkVideoData::SetTimeStamp(chain.Head(), 0x03040506), CM_OK);
    // Sequence at 14 and time stamp at 16, both high byte first.
    EXPECT_EQ(MmToHex(MmReadable(chain.Head()).data() + 14, 6), "010203040506");

    // Version 1 inserts the flag, here c0, at 24 and moves 0002 and what follows up by one.
    MmTestChain v1(MmFromHex("c9 01 00000001 00000002 03 04 0005 0006 00000007 00000008 c0 0002 4142"));
    ASSERT_EQ(CMmPduRoomlinkVideoData::PeekProcessFlag(v1.Head(), b), CM_OK);
    EXPECT_EQ(b, 0xC0);
    ASSERT_EQ(CMmPduRoomlinkVideoData::SetProcessFlag(v1.Head(), 0x11), CM_OK);
    EXPECT_EQ(MmReadable(v1.Head())[24], 0x11);
    // These 15 bytes lack the type byte and end with the sequence at 13 and 14, so the peek needs
    // no bytes beyond its own field.
    MmTestChain skipped(MmFromHex("00 00000001 00000002 03 04 0005 0006"));
    ASSERT_EQ(CMmPduRoomlinkVideoData::PeekSeqID(skipped.Head(), w, TRUE), CM_OK);
    EXPECT_EQ(w, 6);
}

// With the trace switched off the failures allocate nothing either; with it
// on, only the recording double stores the lines.
TEST(MmPeekPatch, NothingIsAllocated)
{
    const MmBytes svc = SvcWithFeed();
    const MmBytes svc0 = SvcWithFeed(0);
    const MmBytes stream = MmEncode(AppMediaStreamingData(0, 201, 1, 2, 3, 4, 4, kPayload, 1, 0));
    const MmBytes voip = MmFromHex("48 01 0000000c 01 0100 012c 0007 04d2 00027100 52520000 00000001 41");
    const MmBytes room = MmFromHex("c9 01 00000001 00000002 03 04 0005 0006 00000007 00000008 c0 0002 4142");
    MmTestChain a(svc, {3, 20});
    MmTestChain a0(svc0);
    // This cut, and the one at 14 in the VoIP chain, fall between the two bytes of the sequence,
    // so the split path is measured as well.
    MmTestChain b(stream, {19});
    MmTestChain c(voip, {14});
    MmTestChain d(room);
    MmTestChain tooShort(MmFromHex("50 01 00"));
    // Type 72 with only three bytes, for the streaming and room video calls; the version byte is
    // 1, so version 0 is not what makes the room peek fail.
    MmTestChain wrongType(MmFromHex("48 01 00"));
    WORD w;
    DWORD dw;
    BYTE bt;
    MmTraceSwitchedOff traceOff;
    // Declared after the chains and byte vectors, so that building them stays out of the count.
    MmAllocCounter allocs;
    for (int i = 0; i < 3; ++i) {
        // The results are ORed so that an error from any of the six calls reaches the single
        // comparison.
        EXPECT_EQ(CMmAppDataSvcEngine::PeekSeqID(a.Head(), w) | CMmAppDataSvcEngine::SetSeqID(a.Head(), w + 1) |
                      CMmAppDataSvcEngine::PeekTimeStamp(a.Head(), dw) |
                      CMmAppDataSvcEngine::SetTimeStamp(a.Head(), dw + 1) |
                      CMmAppDataSvcEngine::PeekProcessFlag(a.Head(), bt) |
                      CMmAppDataSvcEngine::SetProcessFlag(a.Head(), bt),
                  CM_OK);
        EXPECT_EQ(AppMediaStreamingData::PeekSeqID(b.Head(), w) | AppMediaStreamingData::SetSeqID(b.Head(), w) |
                      AppMediaStreamingData::PeekTimeStamp(b.Head(), dw) |
                      AppMediaStreamingData::SetProcessFlag(b.Head(), 192),
                  CM_OK);
        EXPECT_EQ(CMmVOIPDataCombinedPDUQ4::PeekSeqID(c.Head(), w) | CMmVOIPDataCombinedPDUQ4::SetSeqID(c.Head(), w) |
                      CMmVOIPDataCombinedPDUQ4::PeekTimeStamp(c.Head(), dw) |
                      CMmVOIPDataCombinedPDUQ4::SetTimeStamp(c.Head(), dw),
                  CM_OK);
        EXPECT_EQ(CMmPduRoomlinkVideoData::PeekSeqID(d.Head(), w) | CMmPduRoomlinkVideoData::SetTimeStamp(d.Head(), 1) |
                      CMmPduRoomlinkVideoData::PeekProcessFlag(d.Head(), bt) |
                      CMmPduRoomlinkVideoData::SetProcessFlag(d.Head(), bt),
                  CM_OK);
        // The failing calls run inside the counted loop too, covering sub type, length and type.
        EXPECT_EQ(CMmAppDataSvcEngine::SetSeqID(a0.Head(), 1), CM_ERROR_FAILURE);
        EXPECT_EQ(CMmAppDataSvcEngine::PeekSeqID(tooShort.Head(), w), CM_ERROR_FAILURE);
        EXPECT_EQ(CMmVOIPDataCombinedPDUQ4::SetTimeStamp(tooShort.Head(), 1), CM_ERROR_FAILURE);
        EXPECT_EQ(AppMediaStreamingData::SetSeqID(wrongType.Head(), 1), CM_ERROR_FAILURE);
        EXPECT_EQ(CMmPduRoomlinkVideoData::PeekProcessFlag(wrongType.Head(), bt), CM_ERROR_FAILURE);
        EXPECT_EQ(CMmVOIPDataCombinedPDUQ4::PeekTimeStamp(tooShort.Head(), dw), CM_ERROR_FAILURE);
    }
    EXPECT_EQ(allocs.Count(), 0u);
}

}  // namespace

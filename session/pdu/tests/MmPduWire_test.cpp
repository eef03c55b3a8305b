// Wire forms as a whole: the golden encodings, every server vector of the
// struct script (its seed corpus) cut short at every length and spread over
// two to five chained blocks, and a table of hostile inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "session/pdu/MmQosControlPDU.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "session/pdu/MmSessionDataPDU.h"
#include "session/pdu/tests/MmAllocCounter.h"
#include "session/pdu/tests/MmPduDump.h"
#include "session/pdu/tests/MmPduTestUtil.h"

namespace {

// Holds the wire format still from both sides. The golden test builds PDUs, encodes them through
// EncodeOf and compares the bytes with hex text written out by hand. The decode tests load
// recorded server PDUs with ServerVectors, pass them through Decode in cut or split form and
// compare result codes and dump strings. The last test feeds broken PDUs straight to
// MmDecodeServerPdu and also bounds the largest single allocation. The arrays here end in a
// terminator that is not part of the data, so callers pass the length themselves.
const BYTE kTicket[] = "TICKET0123";  // 10 bytes
const BYTE kUserInfo[] = "USERI";     // 5 bytes
const BYTE kVoipPacket[] = "0123456789";

// The values run 1, 8, 15 and wrap at 256, so index 36 holds 253 and index 37 holds 4. No value
// repeats within 256 bytes, so data that is shifted or cut in the sizes used here does not compare
// equal.
MmBytes Pattern(size_t aSize)
{
    MmBytes bytes(aSize);
    for (size_t i = 0; i < aSize; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}


// Bytes Encode wrote into a block of GetLength(), Encode's result and GetLength().
struct Encoded
{
    MmBytes bytes;
    CmResult rv;
    // Kept beside bytes because GetLength() may be larger than what Encode writes. The type 49
    // join without user information writes 25 bytes and reports 27.
    DWORD length;
};

// Takes temporaries as well as named PDUs. GetLength() is read before Encode runs, so the recorded
// value is the one a sender would size its block by.
template <class Pdu>
Encoded EncodeOf(Pdu&& aPdu)
{
    Encoded e;
    e.length = aPdu.GetLength();
    e.bytes = MmEncode(aPdu, &e.rv);
    return e;
}

// The payload is static, so the pointer given to the PDU stays valid and the bytes are made once.
// Sub type 1 puts 8 more bytes before the data length than sub type 0 (two, four, one and one),
// which is why the expected lengths are 127 and 119.
Encoded Svc(BYTE btSub)
{
    static const MmBytes kPayload = Pattern(100);
    return EncodeOf(CMmAppDataSvcEngine(0x0002, 0x10, 0x20, 4, 0x30, kPayload.data(), 100, btSub, 201, 7));
}

// The flag shares a byte with the packet count: one packet gives 81 with the flag set and 01 with
// it clear. The rest of the two encodings is the same.
Encoded Voip(BOOL bFlag)
{
    CMmVOIPDataCombinedPDUQ4 pdu(0x0C, 0x0100, bFlag, 300);
    pdu.AddPacket(kVoipPacket, 10);
    return EncodeOf(pdu);
}

// Arguments differ within a case wherever a mix-up should show: the bind request built from 7, 8,
// 9 has to appear on the wire as 7, 9, 8.
TEST(MmPduWire, GoldenEncodings)
{
    const std::string kTicketHex = "5449434b455430313233";
    const std::string kSvcHead = "0002 00000010 00000020 04 00000030";
    StMmRevedInfo noReserved;
    const MmBytes qosContent = MmFromHex("0102030405");
    // Cut after two bytes, so the container has to gather its content from blocks of 2 and 3
    // bytes. The case refers to this chain, which must outlive the loop that runs the cases.
    MmTestChain qosSource(qosContent, {2});

    struct Case
    {
        // encode is a function so that the PDU is built inside the loop, under the trace that
        // names its case.
        const char* name;
        std::function<Encoded()> encode;
        std::string hex;
        // Written out, not worked out from hex, as the two can differ: the type 205 join writes 51
        // bytes for a length of 53, and both commands write 21 for 23.
        DWORD length;
    } const kCases[] = {
        {"211 qos parameters", [] { return EncodeOf(CMmQosControlParamPdu(40, 25, 1000, 200, 64000)); },
         "D3 00 00 00 00 28 00 19 00 00 03 E8 00 00 00 C8 00 00 FA 00", 20},
        {"213 over five unread bytes", [&] { return EncodeOf(CMmQosControlPdu(qosSource.Head(), 4)); },
         "d5 00 00000004 0005 0102030405", 13},
        {"213 empty", [] { return EncodeOf(CMmQosControlPdu()); }, "d5 00 00000000 0000", 8},
        {"49 with user information",
         [] { return EncodeOf(CMmSessionJoinPDURequestRVN2Play(1, 16, 0x0203, kTicket, 10, kUserInfo, 5, 0x11223344)); },
         "31 01 10 0203 000a" + kTicketHex + "11223344 00000001 0005 5553455249", 32},
        {"49 without user information",
         [] { return EncodeOf(CMmSessionJoinPDURequestRVN2Play(1, 16, 0x0203, kTicket, 10, nullptr, 0, 0x11223344)); },
         "31 01 10 0203 000a" + kTicketHex + "11223344 00000000", 27},
        {"205 common join",
         [&] {
             return EncodeOf(CMmCommPduJoinSessRequest(1, 4, 5, kTicket, 10, nullptr, 0, 6, 0x00010002, 0x00030004,
                                                       0x10, noReserved, 1, 1));
         },
         "cd 00010002 00030004 00000010 00000000 00000000 0000 0000 01 01 01 04 0005 000a" + kTicketHex +
             "00000006 00000000",
         53},
        {"13 leave", [] { return EncodeOf(CMmSessionLeavePDURequest(0x0A, 0x0B, 3)); },
         "0d 0000000a 0000000b 00000003", 13},
        {"15 channel join, source flag in 4 bytes", [] { return EncodeOf(CMmChannelJoinPDURequest(1, 2, 3, 4, TRUE)); },
         "0f 00000001 00000002 00000003 00000004 00000001", 21},
        {"17 channel leave", [] { return EncodeOf(CMmChannelLeavePDURequest(1, 2, 3, 4, 9)); },
         "11 00000001 00000002 00000003 00000004 00000009", 21},
        {"19 change role", [] { return EncodeOf(CMmChangeRoleRequest(1, 2, 3, MMS_ROLE_HOST)); },
         "13 00000001 00000002 00000003 80000000", 17},
        {"21 bind", [] { return EncodeOf(CMmBindDataChannelRequest(7, 8, 9)); }, "15 00000007 00000009 00000008", 13},
        {"210 bind with every feature",
         [&] {
             // The three feature calls meet in one word: it follows the fifth argument on the wire
             // and reads 00000007 after them.
             CMmBindRequestEx pdu(1, 2, 3, 4, 5, noReserved);
             pdu.SetTagByRebuildTpt();
             pdu.SetCrcCheckFeature();
             pdu.SetNewKeyCheckFeature();
             return EncodeOf(pdu);
         },
         "d2 00000001 00000003 00000002 00000004 00000005 00000007 00000000 0000 0000", 33},
        {"51 command", [] { return EncodeOf(CMmApplicationCommandPDURVN2(0x33, 0x11, 0x22, 3, 3, kTicket, 0x0101)); },
         "33 03 00000011 00000022 0101 0003 544943 00000033", 23},
        {"76 command", [] { return EncodeOf(CMmApplicationCommandPduQ4(0x33, 0x11, 0x22, 3, 3, kTicket, 0x0101)); },
         "4c 03 00000011 00000022 0101 0003 544943 00000033", 23},
        {"72 one packet, flag set", [] { return Voip(TRUE); },
         "48 81 0000000c 00 0100 012c 0000 0000 00000000 0000000a 30313233343536373839", 33},
        {"72 one packet, flag clear", [] { return Voip(FALSE); },
         "48 01 0000000c 00 0100 012c 0000 0000 00000000 0000000a 30313233343536373839", 33},
        {"80 sub type 1", [] { return Svc(1); }, "50 01" + kSvcHead + "0000 00000000 07 c9 0064" + MmToHex(Pattern(100)),
         127},
        {"80 sub type 0", [] { return Svc(0); }, "50 00" + kSvcHead + "0064" + MmToHex(Pattern(100)), 119},
        {"209 streaming",
         [] { return EncodeOf(AppMediaStreamingData(0x0100, 201, 0x61, 0x62, 0x63, 4, 3, kTicket, 1, 0)); },
         "d1 00 c9 0100 00000061 00000062 00000063 04 0000 00000000 01 0003 544943", 30},
        {"39 playback data", [] { return EncodeOf(CMmApplicationDataPDURVN2(0x39, 4, kUserInfo)); },
         "27 00000039 0004 55534552", 11},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Encoded e = c.encode();
        EXPECT_EQ(e.rv, CM_OK);
        // The expected text goes through MmFromHex and back, so its spaces and its upper or lower
        // case do not matter.
        EXPECT_EQ(MmToHex(e.bytes), MmToHex(MmFromHex(c.hex)));
        EXPECT_EQ(e.length, c.length);
    }
    // The container copied its content without consuming it.
    EXPECT_EQ(qosSource.Head().GetChainedLength(), 5u);
}

// The struct script's vectors, as the decode fuzz target's seeds hold them
// (a layout byte, then the PDU).
std::map<std::string, MmBytes> ServerVectors()
{
    // Keyed by file name, so the vectors run in the same order every time, whatever order the
    // directory gives.
    std::map<std::string, MmBytes> vectors;
    for (const auto& e : std::filesystem::directory_iterator(MM_PDU_CORPUS_DIR)) {
        std::ifstream in(e.path(), std::ios::binary);
        // The extra parentheses around the first iterator make this a variable; without them the
        // line would declare a function.
        MmBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Skips files that hold no PDU after the layout byte. The tests read bytes[0] without a
        // check and rely on this.
        if (bytes.size() > 1)
            vectors[e.path().filename().string()] = MmBytes(bytes.begin() + 1, bytes.end());
    }
    return vectors;
}

// Only the first aLength bytes are copied into the chain, so the decoder has nothing of the
// cut-off rest to read by mistake.
CmResult Decode(const MmBytes& aBytes, size_t aLength, const std::vector<size_t>& aCuts, std::string& aDump)
{
    MmTestChain chain(aBytes.data(), aLength, aCuts);
    return MmDecodeServerPdu(chain.Head(), aDump);
}

// The tests below loop over the vectors and would pass with an empty corpus. This one fails then,
// as long as the type table lists a decoded type.
TEST(MmPduWire, EveryServerTypeHasAVector)
{
    const auto vectors = ServerVectors();
    std::set<uint8_t> covered;
    for (const auto& [name, bytes] : vectors)
        covered.insert(bytes[0]);
    for (uint8_t t : MmServerDecodedTypes())
        EXPECT_TRUE(covered.count(t)) << "type " << int(t);
}

// A proper prefix fails, except where servers may end a PDU early: the join
// response without its server version, a command without its session id.
TEST(MmPduWire, EveryProperPrefixFails)
{
    for (const auto& [name, bytes] : ServerVectors()) {
        SCOPED_TRACE(name);
        const uint8_t cType = bytes[0];
        // Starts at 0, so a PDU with no bytes at all must fail too, and stops one byte before the
        // full length.
        for (size_t len = 0; len < bytes.size(); ++len) {
            SCOPED_TRACE(len);
            std::string dump;
            const CmResult rv = Decode(bytes, len, {}, dump);
            // The join response is accepted from 24 bytes on. A command may lose part or all of
            // its last four bytes: one of 21 bytes is accepted from 17 on. Adding 4 to len avoids
            // a subtraction that could wrap for a short vector.
            const bool bKept = (cType == MM_SESSION_PDU_TYPE_JOIN_SESSION_RSPN && len >= 24) ||
                               ((cType == MM_SESSION_PDU_TYPE_APPLICATION_COMMAND_RVN2 ||
                                 cType == MM_SESSION_PDU_TYPE_APP_CMD_Q4) &&
                                len + 4 >= bytes.size());
            if (!bKept) {
                EXPECT_EQ(rv, CM_ERROR_FAILURE);
                continue;
            }
            EXPECT_EQ(rv, CM_OK);
            if (cType == MM_SESSION_PDU_TYPE_JOIN_SESSION_RSPN) {
                // A server version that is missing or cut in the middle must read as 0, not as a
                // number made from the bytes that did arrive.
                EXPECT_NE(dump.find("server_ver=0"), std::string::npos) << dump;
            }
        }
    }
}

TEST(MmPduWire, ChainedBlocksDecodeAlike)
{
    for (const auto& [name, bytes] : ServerVectors()) {
        SCOPED_TRACE(name);
        std::string whole;
        // The unsplit dump is what every split is compared with, so the test stops here if it
        // cannot be made.
        ASSERT_EQ(Decode(bytes, bytes.size(), {}, whole), CM_OK);
        for (unsigned blocks = 2; blocks <= 5; ++blocks) {
            // The seeds are fixed, so a failing split can be repeated from the printed block count
            // and seed. Each vector gets 48 splits.
            for (uint32_t seed = 0; seed < 12; ++seed) {
                const std::vector<size_t> cuts = MmCutsFromSeed(bytes.size(), blocks, seed);
                std::string split;
                EXPECT_EQ(Decode(bytes, bytes.size(), cuts, split), CM_OK);
                EXPECT_EQ(split, whole) << blocks << " blocks, seed " << seed;
            }
        }
        // One byte per block at the start.
        std::string split;
        // The type byte stands alone in the first block and the fields after it are split too. For
        // a vector shorter than the last cut, the constructor clamps the cuts and adds empty
        // blocks.
        EXPECT_EQ(Decode(bytes, bytes.size(), {1, 2, 3, 4}, split), CM_OK);
        EXPECT_EQ(split, whole);
    }
}

TEST(MmPduWire, HostileInputFailsWithoutLargeAllocations)
{
    // The golden case for sub type 0 starts with these same fields, so the cases that add 0064 and
    // then 99 or 101 bytes differ from it only in the amount of data. Both must fail: the data has
    // to fill the stated length exactly.
    const std::string kSvcHead = "50 00 0002 00000010 00000020 04 00000030";
    const std::string kRoomHead = "c9 01 00000041 00000042 04 c9 0001 0002 00000003 00000043 c0";
    const std::string kStreamHead = "d1 00 c9 0100 00000061 00000062 00000063 04 0011 00000e10 01";
    struct Case
    {
        const char* name;
        std::string hex;
        // 0 means that no such string is in the case. 0x100 marks the cases whose second record
        // states 256 bytes of text that are not there.
        size_t stringLength = 0;  // a 16-bit string length beyond the data
    } const kCases[] = {
        {"23 count 0xFFFFFFFF, short body", "17 00000001 00000002 03 ffffffff 00000001 00000002 00000003 0000 05"},
        {"25 count 0xFFFFFFFF, short body", "19 01 00000001 00000002 ffffffff 00000001 00000002"},
        {"23 count within the data, second record cut",
         "17 00000001 00000002 03 00000002 00000001 00000002 00000003 0000 05 00000001 00000002 00000003 0100 05",
         0x100},
        {"25 count within the data, second name cut",
         "19 01 00000001 00000002 00000002 00000001 00000002 00000003 00000004 0000 00000000 "
         "00000001 00000002 00000003 00000004 0100 00000000",
         0x100},
        {"69 reject flag 3", "45 00000001 00000002 00000003 03 00000004"},
        {"72 packet length wraps past 32 bits",
         "48 02 0000000c 00 0100 012c 0000 0000 00000000 52520000 0000000c 303132333435363738393031 fffffff0 41424344"},
        {"72 only the RR value after the header", "48 01 0000000c 00 0100 012c 0000 0000 00000000 52520000"},
        {"72 more packets announced than held", "48 03 0000000c 00 0100 012c 0000 0000 00000000 52520000 00000001 41"},
        {"80 says 100, 101 follow", kSvcHead + "0064" + MmToHex(Pattern(101))},
        {"80 says 100, 99 follow", kSvcHead + "0064" + MmToHex(Pattern(99))},
        {"80 sub type 2", "50 02 0002 00000010 00000020 04 00000030 0000"},
        {"201 says 3, 4 follow", kRoomHead + "0003 41424344"},
        {"201 version 2", "c9 02 00000041 00000042 04 c9 0001 0002 00000003 00000043 0000"},
        {"209 says 6, 5 follow", kStreamHead + "0006 4142434445"},
        {"212 sub type 1 without its reserved values", "d4 01 00000001 00000002 00000003 00000004 00000005 06"},
        {"213 content cut", "d5 00 00000004 0008 010203"},
        {"12 with 22 bytes after the type", "0c 00000000 00000001 00000002 10 00000003 01bb 000000"},
        {"81 random number cut", "51 00000001 00000002 0001 00000003 0010 52525252"},
        {"a type no class decodes", "28 00000001"},
    };
    MmTraceSwitchedOff traceOff;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const MmBytes bytes = MmFromHex(c.hex);
        std::string dump;
        MmTestChain chain(bytes);
        // Made after the input bytes and the chain, so their blocks are already allocated when the
        // counter comes into being.
        MmAllocCounter allocs;
        EXPECT_EQ(MmDecodeServerPdu(chain.Head(), dump), CM_ERROR_FAILURE) << dump;
        // A decoder may make room for the stated string before it finds the data short, so 256
        // bytes plus one are allowed. In the other cases a count of 0xFFFFFFFF or a packet length
        // of 0xfffffff0 must be refused before memory is taken for it; that length plus 16 is 0 in
        // 32 bits, so a check on the sum could let it through.
        if (c.stringLength != 0)
            EXPECT_LE(allocs.Largest(), c.stringLength + 1);
        else
            EXPECT_LT(allocs.Largest(), 256u);
    }
}

}  // namespace

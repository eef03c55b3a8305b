// Application PDUs: the golden encodings, the three decoders' dispatch, the
// building rules (type member, exact block, nothing kept of the caller), and
// the decoding cases of the offset tables: bounded texts, counted lists,
// older and cut forms.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/pdu/MmAudioPduExports.h"
#include "session/pdu/MmVideoPduCreator.h"
#include "session/pdu/tests/MmAppPduDump.h"

namespace {

// Field name to printed value, both as text: numbers stand in decimal, and byte strings as "x"
// followed by two hex digits a byte, so the bytes 6c 6f 63 are expected as "x6c6f63" and an empty
// string as "x".
typedef std::map<std::string, std::string> Dump;

Dump Parse(const std::string& aLine) { return MmParseDump(aLine); }

// typeid on a reference to a polymorphic object gives its dynamic type, so an instance of a
// derived PDU class does not count as bare, even when its type member is 0.
bool IsBare(const IStreamDataPacket& aPdu) { return typeid(aPdu) == typeid(IStreamDataPacket); }

// Runs bytes written as hex through one decoder and returns the dumped fields. A null result
// becomes a map holding just "class", so a test that then asks at("type") stops with
// std::out_of_range instead of passing unnoticed.
Dump Decode(char aDecoder, const std::string& aHex)
{
    const std::unique_ptr<IStreamDataPacket> pdu = MmDecodeAppBytes(aDecoder, MmFromHex(aHex));
    return pdu ? Parse(MmDumpAppPdu(*pdu)) : Dump{{"class", "null"}};
}


// The bytes a built PDU holds (empty without a block) and its declared length.
struct Built
{
    // Copied out of the block, so the bytes stay valid after Build has deleted the PDU.
    MmBytes bytes;
    // What GetPDULength reported, kept apart from bytes.size() because several builders compute a
    // length and still produce no block.
    DWORD declared;
    // Needed beside bytes, which is empty both without a block and for a block with nothing
    // readable.
    bool hasBlock;
    BYTE type;
};

// Takes ownership of the PDU and deletes it on return, so a pointer may be handed in once and must
// not be null. The result holds plain copies and needs nothing of the PDU afterwards.
Built Build(IStreamDataPacket* pPdu)
{
    std::unique_ptr<IStreamDataPacket> pdu(pPdu);
    Built b{{}, pdu->GetPDULength(), pdu->GetPDUData() != nullptr, pdu->GetType()};
    if (b.hasBlock)
        b.bytes = MmReadable(*pdu->GetPDUData());
    // The bytes were read while pdu still owned its block; the deletion happens after this copy is
    // complete.
    return b;
}

// Asks for the creator on first use and keeps the pointer for the whole run. The pointer is not
// released here, so tests must not delete it. The check inside the lambda runs once and is
// reported in whichever test calls first.
IVideoPduCreator& Creator()
{
    static IVideoPduCreator* const s_pCreator = [] {
        IVideoPduCreator* p = nullptr;
        EXPECT_EQ(MMGetVideoPduCreator(p), CM_OK);
        return p;
    }();
    return *s_pCreator;
}

// Casts const away to suit the builders' BYTE* parameters. The argument is usually a string
// literal, which may not be written to or freed; where it seeds an output pointer it merely serves
// as a value that is not null.
BYTE* Text(const char* s) { return reinterpret_cast<BYTE*>(const_cast<char*>(s)); }

// Compares built bytes with encodings written out by hand. In the video index the size is 0x0d =
// 13: 4 for the size itself, 1, 4 for the table length, 3 for the table and 1 for the last byte.
// The VoIP index has 0x16 = 22: 4 + 1 + 4 + 3 + 1 and 9 for its microphone entry.
TEST(MmAppPdu, GoldenEncodings)
{
    // Every byte of the two ids differs, so a swapped byte order shows: 0x01020304 has to appear
    // as 04030201.
    MM_INDEX_INFO mic[1] = {{0x01020304, 0x05060708, 1}};
    struct Case
    {
        const char* name;
        // Built while the table is initialised and owned by nobody until Build takes it, so the
        // loop must pass each entry to Build exactly once.
        IStreamDataPacket* pdu;
        std::string hex;
    } const kCases[] = {
        {"47 from channel 7 and source 9", Creator().NewPduSvcRequestSubMode(7, 9), "2F 00000007 00000009"},
        {"give up the microphone", NewGiveUpMicPdu(7), "98 00000007"},
        {"grab the microphone", NewGrabMicPdu(7), "97 00000007"},
        // Size field little-endian, sender id big-endian.
        {"video index, 3-byte table", NewVideoIndex(0x0A0B0C0D, 2, 3, Text("abc"), 5),
         "18 0a0b0c0d 0d000000 02 03000000 616263 05"},
        // Every integer little-endian; the index size counts from its own field.
        {"VoIP index, 3-byte table, one microphone", NewVoipIndexPdu(4, 3, const_cast<char*>("toc"), 1, mic),
         "ab 00000000 16000000 04 03000000 746f63 01 04030201 08070605 01"},
        {"jitter statistics, empty name", Creator().NewPduVideoJitterStat(1, 2, 3, 4, ""),
         "1b 00 02 00000001 00000003 00000000 00000004 0000" + std::string(96, '0')},
        {"jitter statistics, 5-byte name", Creator().NewPduVideoJitterStat(1, 2, 3, 4, "abcde"),
         "1b 00 02 00000001 00000003 00000000 00000004 0005 6162636465" + std::string(96, '0')},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Built b = Build(c.pdu);
        // The expected text goes through MmFromHex and back, which drops its spaces and evens out
        // the letter case ("2F" against "2f").
        EXPECT_EQ(MmToHex(b.bytes), MmToHex(MmFromHex(c.hex)));
        EXPECT_EQ(b.declared, b.bytes.size());
    }
    // 21 bytes up to and including the 2-byte name length, no name, then 48 bytes of zeros: 69.
    // The 5-byte name below makes it 74.
    EXPECT_EQ(Build(Creator().NewPduVideoJitterStat(1, 2, 3, 4, "")).bytes.size(), 69u);
    EXPECT_EQ(Build(Creator().NewPduVideoJitterStat(1, 2, 3, 4, "abcde")).bytes.size(), 74u);
}

// The same type byte can give different results: 26 and 55 get a class from the creator and a bare
// packet from the export. A known type whose body is cut keeps its class while its type changes,
// as the single byte 0x11 gives class "mode" with type 16.
TEST(MmAppPdu, DecodersDispatchByTypeByte)
{
    struct Case
    {
        const char* name;
        char decoder;
        std::string hex;
        const char* cls;
        // Compared as dump text. It is the type the object reports after decoding, which differs
        // from the first byte of the input when the decode failed.
        const char* type;
    } const kCases[] = {
        {"ping by the creator", 'M', "1a" + std::string(76, '0'), "ping", "26"},
        {"ping by the export", 'C', "1a" + std::string(76, '0'), "bare", "0"},
        {"jitter by the export", 'C', "1b 00", "bare", "0"},
        {"36 by the export", 'C', "24 00000001 00000002 00000003", "bare", "0"},
        {"55 by the export", 'C', "37 00000001 00000002", "bare", "0"},
        {"55 by the creator", 'M', "37 00000001 00000002", "rvn_stop_kdt", "55"},
        {"16 by the creator", 'M', "10 00000001", "bare", "0"},
        {"16 by the export", 'C', "10 00000001", "bare", "0"},
        {"56 by the creator", 'M', "38 00000001", "bare", "0"},
        {"255 by the export", 'C', "ff", "bare", "0"},
        {"empty by the creator", 'M', "", "bare", "0"},
        {"empty by the export", 'C', "", "bare", "0"},
        {"empty by the audio decoder", 'A', "", "bare", "0"},
        {"150 by the audio decoder", 'A', "96 00000001", "bare", "0"},
        {"162", 'A', "a2 00000001", "bare", "0"},
        {"245, built only", 'A', "f5 00", "bare", "0"},
        {"250, built only", 'A', "fa 00", "bare", "0"},
        {"255 by the audio decoder", 'A', "ff", "bare", "0"},
        {"55 by the audio decoder", 'A', "37 00000001 00000002", "bare", "0"},
        {"stop by the audio decoder", 'A', "32 00000001 00000002 00000003", "rvn_stop", "50"},
        {"one byte of type 17", 'M', "11", "mode", "16"},
        // Bytes after the last field are ignored.
        {"46 with trailing bytes", 'M', "2e 00000001 00000002 00000003 00000004 ffff", "mode_sync_new", "46"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Dump d = Decode(c.decoder, c.hex);
        EXPECT_EQ(d.at("class"), c.cls);
        EXPECT_EQ(d.at("type"), c.type);
    }
    // No data at all reads as no byte.
    for (char decoder : kMmDecoders) {
        // A null pointer with size 0 must still yield an object, since callers of the decoders
        // read the type without expecting null.
        std::unique_ptr<IStreamDataPacket> p = MmDecodeAppBytes(decoder, nullptr, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsBare(*p));
    }
    EXPECT_EQ(IStreamDataPacket().GetType(), 0);
}

TEST(MmAppPdu, AudioDecoderReadsOnlyTheValidBytes)
{
    // Nine bytes: the type, a 4-byte user id and four bytes beyond the PDU. The last argument of
    // DecodeAudioPdu says how many of them count.
    MmBytes buffer = MmFromHex("98 00000007 ffffffff");
    std::unique_ptr<IStreamDataPacket> p(DecodeAudioPdu(static_cast<DWORD>(buffer.size()), buffer.data(), 0, 5));
    EXPECT_EQ(Parse(MmDumpAppPdu(*p)).at("user"), "7");
    // Three valid bytes: the PDU is cut.
    p.reset(DecodeAudioPdu(static_cast<DWORD>(buffer.size()), buffer.data(), 0, 3));
    // The type byte is there, but two of the four id bytes are missing, so the type falls back to
    // that of the audio family's failures.
    EXPECT_EQ(p->GetType(), MMMSG_TYPE_AUDIO_BASE);
    // More valid bytes claimed than the buffer holds: the block refuses to
    // make them readable, so no type is read.
    TrvTraceDoubleClient trace;
    // The client has to be in place before the decode, and the Clear below makes sure that the
    // line found later comes from that one call.
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    // The size argument says 5 while 9 bytes are claimed valid. The vector really holds 9, so the
    // mismatch exists in the arguments alone.
    p.reset(DecodeAudioPdu(5, buffer.data(), 0, 9));
    EXPECT_TRUE(IsBare(*p));
    EXPECT_EQ(p->GetType(), 0);
    // Tells the refusal apart from other ways to end up with a bare packet, such as an unknown
    // type byte.
    EXPECT_TRUE(trace.Contains("Assert failed: m_pWritePtr + aStep <= m_pEndPtr"));
}

// A decoded PDU keeps copies, never the caller's bytes.
TEST(MmAppPdu, DecodedPdusOwnTheirCopies)
{
    // One PDU with a counted data field and one with length-prefixed strings, since these variable
    // parts are where a pointer into the input could be kept.
    MmBytes rtcp = MmFromHex("2b 00000001 00000003 414243");
    MmBytes info = MmFromHex("35 00000001 02 00000003 0002 6970 0003 6c6f63 0000 0000 00000004 00000005 01 00000006");
    std::unique_ptr<IStreamDataPacket> a = MmDecodeAppBytes('M', rtcp);
    std::unique_ptr<IStreamDataPacket> b(DecodeVideoPdu(static_cast<WORD>(info.size()), info.data()));
    const std::string before = MmDumpAppPdu(*a) + MmDumpAppPdu(*b);
    // Overwriting in place keeps the vectors' storage valid, so a pointer kept into them would
    // show as a changed dump and not as a crash.
    std::fill(rtcp.begin(), rtcp.end(), 0xEE);
    std::fill(info.begin(), info.end(), 0xEE);
    EXPECT_EQ(MmDumpAppPdu(*a) + MmDumpAppPdu(*b), before);
    // Comparing two dumps alone would also pass if both lacked the string, so one text is checked
    // by value.
    EXPECT_EQ(Parse(MmDumpAppPdu(*b)).at("loc"), "x6c6f63");
}

// Built PDUs: type member 0 (the type lives in the block), except type 48
// and the classes that keep their fields; exact-length blocks; nothing
// built from missing records.
TEST(MmAppPdu, BuildingRules)
{
    // The type of a PDU made by this builder is found in the first byte of its block; GetType on
    // the built object gives 0. Code that sorts built PDUs by GetType would therefore miss it.
    const Built mode = Build(NewModePdu(1, 2, 3));
    EXPECT_EQ(mode.type, 0);
    EXPECT_EQ(mode.bytes[0], MM_PDU_TYPE_VIDEO_MODE);
    EXPECT_EQ(Build(NewGrabMicPdu(1)).type, 0);
    EXPECT_EQ(Build(NewRVNStopPdu(1, 2)).type, 0);

    // 48 without a count sends neither count nor length, and reports its type.
    const Built downlink = Build(Creator().NewPDU_SVC_Downlink_Info(0, 5, Text("12345"), nullptr));
    // 0x30 is 48, followed by eight zero bytes. Neither the length 5 nor the text "12345" leaves a
    // trace, because the first argument gives a count of 0.
    EXPECT_EQ(MmToHex(downlink.bytes), "300000000000000000");
    EXPECT_EQ(downlink.type, MM_PDU_TYPE_RECEIVER_DOWNLINKINFO);
    // 68 keeps its fields only; the reserved value is given last.
    std::unique_ptr<CReceivingFilterInfo> filter(Creator().NewReceivingFilterInfo(1, 2, 3, 4, 5, 6, 7, 8));
    // 33 is the type byte and eight 4-byte values. The length is reported although there is no
    // block, so a length above 0 does not prove that data exists.
    EXPECT_EQ(filter->GetPDULength(), 33u);
    EXPECT_EQ(filter->GetPDUData(), nullptr);
    EXPECT_EQ(filter->GetType(), MM_PDU_TYPE_VIDEO_RECEIVE_FILTERINFO);
    // All eight arguments differ, so these two getters also pin the argument order: 6 is the
    // sixth, 8 the last.
    EXPECT_EQ(filter->GetEstimatedBandwidth(), 6u);
    EXPECT_EQ(filter->GetReserved(), 8u);

    // With these inputs the builders still return an object, but with neither block nor length. In
    // the first entry a length of 4 is given and declared is 0 all the same, as the data pointer
    // is null.
    struct Nothing
    {
        const char* name;
        IStreamDataPacket* pdu;
    } const kNothing[] = {
        {"43 without data", Creator().NewSVC_RTCP(1, 4, nullptr)},
        {"28 without a record", NewPausingVideo(1, nullptr)},
        {"29 without a record", NewSYN_MPV(1, nullptr)},
        {"35 without a record", Creator().NewSyncMpv4Server(1, nullptr)},
        {"26 without information", Creator().NewPduVideoPingMcs(nullptr)},
        {"49 without start information", NewRVNStartPdu(nullptr)},
        {"36 as an empty holder", new CMmPduModeSync},
    };
    for (const Nothing& c : kNothing) {
        SCOPED_TRACE(c.name);
        const Built b = Build(c.pdu);
        EXPECT_FALSE(b.hasBlock);
        EXPECT_EQ(b.declared, 0u);
    }

    // Counts: the declared length follows the count as sent.
    DWORD users[256] = {};
    // The count travels in one byte, so 256 is sent as 0 and no ids follow: two bytes in all,
    // although 256 ids were passed.
    EXPECT_EQ(MmToHex(Build(NewPassMicPdu(users, 256)).bytes), "9a00");
    // A null array is fine with a count of 0. The PDU is then the type, the count and the last
    // argument: 9 bytes.
    EXPECT_EQ(Build(Creator().NewSVC_Subscription_Report(0, nullptr, 3)).bytes, MmFromHex("2d 00000000 00000003"));
    PausingVideoInfo noData;
    // The type byte and four 4-byte fields, the last of them a data length of 0.
    EXPECT_EQ(Build(NewPausingVideo(1, &noData)).bytes.size(), 17u);
    RvnRecordInfo empty;
    // 10 bytes up to the first string, four empty strings of 2 length bytes each, and 13 bytes
    // behind them: 10 + 8 + 13 = 31.
    EXPECT_EQ(Build(NewRVNInfoPdu(empty)).bytes.size(), 31u);
    // A count whose entries are missing builds no block.
    const Built missing = Build(NewMuteMicPdu(nullptr, 2, 1));
    EXPECT_FALSE(missing.hasBlock);
    // The length was computed for two entries before the null array stopped the block, so hasBlock
    // and not declared tells whether something was built.
    EXPECT_EQ(missing.declared, 18u);
    // A length beyond 32 bits is declared as it wraps, without a block.
    const Built wrapped = Build(Creator().NewSVC_RTCP(1, 0xFFFFFFF8, Text("x")));
    EXPECT_FALSE(wrapped.hasBlock);
    // 1 + 4 + 4 + 0xFFFFFFF8 is 0x100000001, of which 32 bits keep 1. Allocating by that length
    // and copying by the count would run far past the block.
    EXPECT_EQ(wrapped.declared, 1u);
}

// A builder given a count or a length without the items behind it reads
// nothing through the missing pointer and builds nothing: no block (the
// length stays the one computed) or no record. The same for a length whose
// copy with its added zero byte would not fit 32 bits.
TEST(MmAppPdu, CountsWithoutTheirItemsBuildNothing)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    struct Case {
        const char* name;
        // A function instead of a ready PDU, so that the build runs after the trace was cleared
        // for its own case. The lambdas capture nothing, which lets them convert to a plain
        // function pointer.
        Built (*build)();
        // The length as computed for the full count. For 45 with two records it is 9 + 2 * 9 = 27,
        // for 25 with two entries 9 + 2 * 8 = 25, and for 171 with a table size of 3 it is 15 + 3
        // = 18.
        DWORD declared;
        const char* hex;    // the bytes built; null for none
        const char* trace;  // a line that says why; null for none
    } const kCases[] = {
        {"user record of a recording, a name length without the name",
         [] {
             // Both outputs start with values the builder has to replace: a length of -1 and a
             // pointer that is not null. Success of this case means they became 0 and null.
             int iLen = -1;
             BYTE* pRecord = Text("sentinel");
             Creator().NewUserInfoRVN(nullptr, 3, 1, 2, 0, iLen, pRecord);
             // This builder returns a raw record and no PDU, so Built merely carries the two
             // outputs: the length in declared, and in hasBlock whether a record came back.
             return Built{{}, static_cast<DWORD>(iLen), pRecord != nullptr, 0};
         },
         0, nullptr, "NewUserInfoRVN, no name of 3 bytes"},
        {"user record of a recording, a record length beyond 32 bits",
         [] {
             int iLen = -1;
             BYTE* pRecord = Text("sentinel");
             // The name really has 3 bytes, so the builder must refuse the length before it
             // copies. 0xFFFFFFF0 appears in the trace as 4294967280.
             Creator().NewUserInfoRVN(Text("abc"), 0xFFFFFFF0, 1, 2, 0, iLen, pRecord);
             return Built{{}, static_cast<DWORD>(iLen), pRecord != nullptr, 0};
         },
         0, nullptr, "NewUserInfoRVN, no name of 4294967280 bytes"},
        {"70 whose text and zero byte would not fit 32 bits",
         [] {
             // 0xFFFFFFFF plus one zero byte wraps to 0 in 32 bits. The text is left out and its
             // length sent as 0, leaving the type and three 4-byte fields: 13 bytes. The result is
             // a bare message block, owned by the caller.
             std::unique_ptr<CCmMessageBlock> pBlock(Creator().NewSVCClientInfoCollection2(1, "abc", 0xFFFFFFFF, 7));
             return Built{MmReadable(*pBlock), pBlock->GetChainedLength(), true, 0};
         },
         13, "46 00000001 00000000 00000007", nullptr},
        {"45 with two records missing",
         [] { return Build(Creator().NewSVC_Subscription_Report(2, nullptr, 3)); }, 27, nullptr, nullptr},
        {"49 with a location length and no location",
         [] {
             // 16 fixed bytes, 2 for "ip" and 3 for the location that was announced but not given:
             // 21.
             RVNStartInfo info;
             info.cbToken.chCBIP = const_cast<char*>("ip");
             info.dwRcdLocationLen = 3;
             return Build(NewRVNStartPdu(&info));
         },
         21, nullptr, nullptr},
        {"23 with two user ids missing",
         [] {
             // The PDU without ids has 43 bytes; two ids of 4 bytes each make 51.
             SYN_MPV_Info info;
             info.m_bSYN_MPV = TRUE;
             info.m_dwNumOfPorts = 2;
             return Build(Creator().NewVideoSessionInfo(1, 2, 3, 4, 5, 0, 0, 0, &info));
         },
         51, nullptr, nullptr},
        {"29 with two user ids missing",
         [] {
             // 17 bytes without ids and 8 for the two announced ones: 25. The flag must be on
             // here, as with it off the builder sends a count of 0 and there would be nothing
             // missing.
             SYN_MPV_Info info;
             info.m_bSYN_MPV = TRUE;
             info.m_dwNumOfPorts = 2;
             return Build(NewSYN_MPV(9, &info));
         },
         25, nullptr, nullptr},
        {"35 with two user ids missing",
         [] {
             SYN_MPV_Info info;
             info.m_bSYN_MPV = TRUE;
             info.m_dwNumOfPorts = 2;
             return Build(Creator().NewSyncMpv4Server(9, &info));
         },
         25, nullptr, nullptr},
        {"25 with two entries missing", [] { return Build(Creator().NewBroadcastStatus(1, 2, nullptr)); }, 25,
         nullptr, nullptr},
        {"28 with three data bytes missing",
         [] {
             // 17 fixed bytes and the 3 announced ones: 20.
             PausingVideoInfo info;
             info.m_dwLengthOfPausingVideoData = 3;
             return Build(NewPausingVideo(1, &info));
         },
         20, nullptr, nullptr},
        {"171 with a table size and no table", [] { return Build(NewVoipIndexPdu(1, 3, nullptr, 0, nullptr)); }, 18,
         nullptr, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        const Built b = c.build();
        EXPECT_EQ(b.declared, c.declared);
        // An expected encoding implies a block, and a null hex implies none; the table has no
        // separate column for it.
        EXPECT_EQ(b.hasBlock, c.hex != nullptr);
        if (c.hex) {
            EXPECT_EQ(b.bytes, MmFromHex(c.hex));
        }
        // A null here means that the trace is not checked for that case, not that the builder
        // stays silent.
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        }
    }
}

// The caller's records stay as they were, also when the SYN_MPV flag is off.
// The session information builder leaves the caller's sync record alone;
// the two SYN_MPV builders send N = 0 for a record whose SYN_MPV flag is
// false and leave its count at 0. No built PDU keeps the caller's record.
TEST(MmAppPdu, BuildersAndTheCallersSyncRecords)
{
    struct Case {
        const char* name;
        IStreamDataPacket* (*build)(SYN_MPV_Info* pInfo);
        size_t size;
        // The count is the last field in all three layouts when no ids follow, hence size =
        // countAt + 4: 39 and 43, 13 and 17.
        size_t countAt;  // offset of N in the PDU
        // The builders differ in what they do to the caller's record: the first leaves the 5, the
        // other two set it to 0. Code that reuses a record after the latter has lost its count.
        DWORD countAfter;
    } const kCases[] = {
        {"23 session info",
         [](SYN_MPV_Info* p) -> IStreamDataPacket* { return Creator().NewVideoSessionInfo(1, 2, 3, 4, 5, 0, 0, 0, p); },
         43, 39, 5},
        {"29 SYN_MPV", [](SYN_MPV_Info* p) -> IStreamDataPacket* { return NewSYN_MPV(9, p); }, 17, 13, 0},
        {"35 SYN_MPV for the server",
         [](SYN_MPV_Info* p) -> IStreamDataPacket* { return Creator().NewSyncMpv4Server(9, p); }, 17, 13, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Five real ids, so that an empty list in the PDU comes from the flag and not from missing
        // input. They live on the stack, so a builder must not free them either.
        CMmSID ids[5] = {1, 2, 3, 4, 5};
        SYN_MPV_Info off;
        off.m_dwNumOfPorts = 5;
        off.m_pUserList = ids;
        const Built built = Build(c.build(&off));
        EXPECT_EQ(built.bytes.size(), c.size);
        // Two hex digits stand for a byte, so the count at byte 13 starts at digit 26 and takes
        // eight digits.
        EXPECT_EQ(MmToHex(built.bytes).substr(2 * c.countAt, 8), "00000000");
        EXPECT_EQ(off.m_dwNumOfPorts, c.countAfter);
        EXPECT_EQ(off.m_pUserList, ids);
    }

    // The built PDU hands back no record, which means it does not depend on the lifetime of this
    // local.
    SYN_MPV_Info off;
    std::unique_ptr<CMmSYN_MPV> built(NewSYN_MPV(9, &off));
    EXPECT_EQ(built->GetSYN_MPV_Info(), nullptr);
}

// Operations 48 and 50 take the info's length and the reserved word as the
// 32-bit DWORD the PDU carries them in, not the platform's long: a caller's
// value is never cut between the interface and the wire.
static_assert(std::is_same<decltype(&IVideoPduCreator::NewSVCClientInfoCollection),
                           CMmSVCClientInfoCollection* (IVideoPduCreator::*)(CMmSID, const char*, DWORD, DWORD)>::value,
              "operation 48 takes DWORD lengths");
// The whole member pointer type is compared, so a changed return type or parameter stops the
// compile as well. Taking the address without a cast also needs the name to stay free of
// overloads.
static_assert(std::is_same<decltype(&IVideoPduCreator::NewSVCClientInfoCollection2),
                           CCmMessageBlock* (IVideoPduCreator::*)(CMmSID, const char*, DWORD, DWORD)>::value,
              "operation 50 takes DWORD lengths");

// Once a decoder's read falls short, each later field is a failed read the
// byte stream traces (the identifier's codec too): a life time PDU (type
// 41: sender, time, sequence) cut after each of its fields.
TEST(MmAppPdu, EveryReadAfterTheDataRanOutIsTraced)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    // The names of these samples repeat the first byte in hex, so k29 is type 41 and k25 is type
    // 25 in decimal. The three 4-byte fields end at bytes 5, 9 and 13, which is where the cuts
    // below change their count.
    const std::string k29 = "29 00000001 00000002 00000003";
    // Versions read with a stream of their own, then the profile.
    const std::string k37 = "25 00000001 00000002 00000003";
    // Broadcast status: 3 entries within the 5-byte bound, 15 bytes of them.
    const std::string k25 = "19 00000001 00000003 00000007 00000001 00000008 000000";
    // Subscription report: a count of one record, then the channel.
    const std::string k45 = "2d 00000001 01 00000002 00000000 00000009";
    // Index (little-endian body): a table of 3 bytes, then the video mode.
    const std::string k24 = "18 00000001 0d000000 07 03000000 414243 05";
    struct Case {
        // A reference to one of the strings above, which have to outlive the table.
        const std::string& whole;
        size_t bytes;
        // One for the field that was cut and one for every later one. k25 cut at 24 reads 7, 1 and
        // 8, then misses one status and a whole entry: 3. k24 cut at 12 has two bytes left for a
        // 4-byte table length, and the 1-byte video mode behind it fails too: 2.
        int failedReads;
        BYTE type;
    } const kCases[] = {
        {k29, 1, 3, 16}, {k29, 3, 3, 16}, {k29, 5, 2, 16}, {k29, 9, 1, 16}, {k29, 13, 0, 41},
        {k37, 1, 3, 16}, {k37, 3, 3, 16}, {k37, 5, 2, 16}, {k37, 9, 1, 16}, {k37, 13, 0, 37},
        {k25, 24, 3, 16},
        {k45, 3, 2, 16}, {k45, 18, 0, 45},
        {k24, 5, 4, 16}, {k24, 12, 2, 16}, {k24, 18, 0, 24},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.whole.substr(0, 2) + " cut to " + std::to_string(c.bytes));
        trace.Clear();
        const MmBytes whole = MmFromHex(c.whole);
        MmBytes cut(whole.begin(), whole.begin() + static_cast<long>(c.bytes));
        // Calls the creator directly with a flat buffer, so the trace holds the reads of this one
        // decode.
        std::unique_ptr<IStreamDataPacket> pdu(
            Creator().DecodeVideoPdu(static_cast<DWORD>(cut.size()), cut.data()));
        ASSERT_NE(pdu, nullptr);
        EXPECT_EQ(pdu->GetType(), c.type);
        int n = 0;
        for (const TrvTraceRecord& r : trace.Records())
            n += std::string(r.text).find("CCmByteStreamT::Read, can't read. m_ResultRead=") != std::string::npos;
        // The text is matched up to "m_ResultRead=", so the count does not depend on the value
        // printed after it. An exact number also catches a decoder that stops at the first failed
        // read.
        EXPECT_EQ(n, c.failedReads);
    }
}

TEST(MmAppPdu, RecordingTextsAreBounded)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    const std::string addr1023(1023, 'a');
    RVNStartInfo start;
    start.cbToken.chCBIP = const_cast<char*>(addr1023.c_str());
    const Built b = Build(NewRVNStartPdu(&start));
    // The type, two 4-byte ids, the 2-byte address length, the 4-byte location length and the flag
    // make the 16.
    EXPECT_EQ(b.bytes.size(), 1023u + 16);
    const Dump d = Decode('M', MmToHex(b.bytes));
    EXPECT_EQ(d.at("type"), "49");
    // One "x" and two digits for every address byte, so nothing was cut at the upper bound of
    // 1023.
    EXPECT_EQ(d.at("ip").size(), 1 + 2 * 1023u);

    trace.Clear();
    const std::string addr1024(1024, 'a');
    start.cbToken.chCBIP = const_cast<char*>(addr1024.c_str());
    const Built none = Build(NewRVNStartPdu(&start));
    // One byte more is refused outright and not shortened: neither block nor length.
    EXPECT_FALSE(none.hasBlock);
    EXPECT_EQ(none.declared, 0u);
    EXPECT_TRUE(trace.Contains("Assert failed: wLen < 1024"));

    // A received location of 1024 bytes is refused; 1023 bytes are taken up
    // to their first 0 byte.
    const std::string loc1023 = "6c6f6300" + std::string(2 * 1019, 'a');
    // The length 0x3ff covers all 1023 bytes, but the text ends at its fourth, a 0, and gives
    // "loc". The flag is read behind the full 1023 bytes, not behind the 0.
    EXPECT_EQ(Decode('A', "31 00000001 00000002 0000 000003ff" + loc1023 + "01").at("loc"), "x6c6f63");
    EXPECT_EQ(Decode('A', "31 00000001 00000002 0000 00000400" + loc1023 + "aa01").at("type"), "48");
    EXPECT_EQ(Decode('M', "31 00000001 00000002 0004 61620063 00000000 01").at("ip"), "x6162");
    // An over-long text is not read and decoding goes on behind its length.
    const Dump after = Decode('M', "31 00000001 00000002 0400 00000003 616263 07");
    // 0x400 announces 1024 bytes of address. They are neither read nor skipped, so the next four
    // bytes, 00000003, are taken as the location length and the fields behind come out right,
    // while the type still reports the failure.
    EXPECT_EQ(after.at("type"), "48");
    EXPECT_EQ(after.at("ip"), "x");
    EXPECT_EQ(after.at("loc"), "x616263");
    EXPECT_EQ(after.at("flag"), "7");
    const Dump info = Decode('C', "35 00000001 02 00000003 0258 0001 6c 0000 0000 00000004 00000005 01 00000006");
    EXPECT_EQ(info.at("type"), "48");
    // The same holds for a refused first string of 0x258 = 600 bytes: the following 0001 6c is
    // read as the second string. Field values can thus look valid on a PDU whose type says it
    // failed.
    EXPECT_EQ(info.at("loc"), "x6c");
    EXPECT_EQ(info.at("dummy"), "4");
    EXPECT_EQ(info.at("presenter"), "5");
    EXPECT_EQ(info.at("flag"), "1");
    // An information string of 600 bytes is refused.
    EXPECT_EQ(Decode('C', "35 00000001 02 00000003 0000 0258" + std::string(1200, 'b') + "0000 0000 00000004 "
                                                                                         "00000005 01 00000006")
                  .at("type"),
              "48");

    RvnRecordInfo huge;
    huge.cmCBIp.assign(65535, 'h');
    const Built tooLong = Build(NewRVNInfoPdu(huge));
    // The 2-byte length in front of a string could still hold 65535. With the 31 bytes of an
    // otherwise empty record the PDU would have 65566, and no block is built.
    EXPECT_FALSE(tooLong.hasBlock);
}

// Cut, miscounted and older forms, with the fields that come out. A short list is not handled
// alike everywhere: in 43 or 154 it is dropped and the type stays, in 45 the type turns into the
// failure type as well.
TEST(MmAppPdu, DecodingCases)
{
    struct Case
    {
        // In type 25 a count is checked against 5 bytes an entry although an entry takes 8. Count
        // 4 needs 20, has 16 and is dropped with the type kept. Count 3 needs 15 and passes, then
        // the reads run out: type 16, with n still 3 and the entries read so far in place.
        const char* name;
        char decoder;
        // After a dropped list, decoding goes on right behind the counts. In the 170 case the
        // bytes 00010002 are therefore read as the presenter, 65538, and not as options.
        std::string hex;
        // Just the fields that matter to the case; others in the dump are not checked. For the 171
        // table of 1023 bytes, toc stops at the first 0 while toc_len keeps the received 1023, so
        // the length must not be taken for that of the text.
        Dump expect;
    } const kCases[] = {
        {"50 in its older 9-byte form", 'C', "32 00000001 00000002", {{"type", "50"}, {"ts", "0"}}},
        {"50 of 12 bytes", 'A', "32 00000001 00000002 000000", {{"type", "50"}, {"ts", "0"}}},
        {"50 of 13 bytes", 'M', "32 00000001 00000002 00000003", {{"type", "50"}, {"ts", "3"}}},
        {"52 cut after 6 bytes", 'M', "34 00000001 02", {{"type", "48"}}},
        {"55 cut", 'M', "37 00000001 0000", {{"type", "0"}, {"class", "rvn_stop_kdt"}}},
        {"34 cut", 'C', "22 00000001 00", {{"type", "16"}}},
        {"41 cut after 8 bytes", 'M', "29 00000001 000000", {{"type", "16"}}},
        {"32 cut after 6 bytes", 'C', "20 01 02 000000", {{"type", "16"}}},
        {"43 says 10, 4 follow", 'M', "2b 00000001 0000000a 41424344", {{"type", "43"}, {"len", "0"}}},
        {"43 ends inside its sender", 'M', "2b 000000", {{"type", "16"}}},
        {"45 says 3, 20 bytes follow", 'M', "2d 00000003" + std::string(40, '1'), {{"type", "16"}, {"n", "0"}}},
        {"24 without its video mode", 'M', "18 00000001 0d000000 02 03000000 616263", {{"type", "16"}}},
        {"24 with an empty table", 'C', "18 00000001 0a000000 02 00000000 07", {{"type", "24"}, {"vmode", "7"}}},
        {"25 says 3, 16 bytes of entries", 'C', "19 00000001 00000003" + std::string(32, '0'), {{"type", "16"}}},
        {"25 says 3, 15 bytes of entries", 'C', "19 00000001 00000003 00000007 00000001 00000008 000000",
         {{"type", "16"}, {"n", "3"}, {"e0.sender", "7"}, {"e0.status", "1"}, {"e1.sender", "8"}}},
        {"25 says 4, 16 bytes of entries", 'C', "19 00000001 00000004" + std::string(32, '0'),
         {{"type", "25"}, {"n", "0"}}},
        {"29 says 2, one id follows", 'M', "1d 00000001 00000001 00000000 00000002 00000009",
         {{"type", "29"}, {"n", "0"}}},
        {"29 with the flag off reads no ids", 'C', "1d 00000001 00000000 00000000 00000002 00000009 00000008",
         {{"type", "29"}, {"n", "0"}}},
        {"23 with presence byte 5", 'M', "17" + std::string(56, '0') + "00 05 00000001 00000000 00000000",
         {{"type", "23"}, {"sync", "1"}, {"syn", "1"}}},
        {"31 says 5, 3 follow", 'C', "1f 00000001 00000005 414243", {{"type", "31"}, {"len", "0"}}},
        {"27 name of length 0xFFFF", 'M', "1b 00 00 00000000 00000000 00000000 00000000 ffff 00",
         {{"type", "16"}}},
        {"27 says 2 parameters, 20 bytes follow",
         'M', "1b 00 00 00000000 00000000 00000000 00000000 0000" + std::string(88, '0') + "00000002" +
                  std::string(40, '0'),
         {{"type", "27"}, {"n", "0"}}},
        {"151 cut after 3 bytes", 'A', "97 0000", {{"type", "150"}}},
        {"154 says 3, two ids", 'A', "9a 03 00000001 00000002", {{"type", "154"}, {"n", "0"}}},
        {"160 says 2, 13 bytes after the count", 'A', "a0 02 00000009" + std::string(18, '0'),
         {{"type", "160"}, {"n", "0"}, {"sender", "9"}}},
        {"171 table of 1024 bytes", 'A', "ab 00000000 00000000 00 00040000" + std::string(2048, '1') + "00",
         {{"type", "150"}, {"toc_len", "0"}}},
        {"171 table of 1023 bytes up to its 0", 'A', "ab 00000000 00000000 00 ff030000 616200" +
                                                         std::string(2040, '1') + "00",
         {{"type", "171"}, {"toc", "x6162"}, {"toc_len", "1023"}}},
        {"172 without its sender", 'A', "ac 01 00000001 00000002 01", {{"type", "172"}, {"sender", "0"}}},
        {"172 with half a sender", 'A', "ac 01 00000001 00000002 01 0000", {{"type", "150"}}},
        {"205 with no changes", 'A', "cd 0000", {{"type", "205"}, {"n", "0"}}},
        {"205 cut inside its list", 'A', "cd 0002 00000001 00000002 00000003 00000004", {{"type", "150"}}},
        {"205 without its count", 'A', "cd 00", {{"type", "150"}}},
        {"249 media flag 2", 'A', "f9 0000 00000001 0002 00000001 0002 0001 00000001 00000002 00000003 0000 0000 0000",
         {{"type", "249"}, {"media", "0"}, {"session", "1"}, {"session.version", "1"}}},
        {"249 cut inside its session record", 'A', "f9 0000 00000001 0002 00000001 0000 0001 000000",
         {{"type", "249"}, {"node", "1"}, {"codec", "2"}, {"present", "1"}, {"media", "0"}, {"session", "1"},
          {"session.version", "0"}}},
        {"249 cut inside its session strings", 'A',
         "f9 0003 616263 00000001 0002 00000001 0000 0001 00000001 00000002 00000003 0002 6d6d 0004 6363",
         {{"type", "249"}, {"name", "x616263"}, {"session.model", "3"}, {"session.macc", "x6d6d"},
          {"session.conf", "x"}, {"session.voip", "x"}}},
        {"249 cut inside its name", 'A', "f9 0005 616263", {{"type", "249"}, {"name", "x"}, {"node", "0"},
                                                            {"media", "0"}, {"session", "0"}}},
        {"249 record-less", 'A', "f9", {{"type", "249"}, {"name", "x"}, {"node", "0"}, {"media", "0"}}},
        {"174 cut inside its record", 'A', "ae 0001 00000001",
         {{"type", "174"}, {"session", "1"}, {"session.version", "1"}, {"session.hybrid", "0"},
          {"session.macc", "x"}}},
        {"174 cut inside a string", 'A', "ae 0001 00000001 00000002 00000003 0003 61",
         {{"type", "174"}, {"session.model", "3"}, {"session.macc", "x"}, {"session.voip", "x"}}},
        {"174 without its flag", 'A', "ae", {{"type", "174"}, {"session", "0"}}},
        {"176 cut inside a string", 'A', "b0 0001 0003 61",
         {{"type", "176"}, {"codec", "1"}, {"macc", "x"}, {"conf", "x"}}},
        {"176 without its trailing strings", 'A', "b0 0007 0002 6d6d 0001 63",
         {{"type", "176"}, {"codec", "7"}, {"macc", "x6d6d"}, {"conf", "x63"}, {"subconf", "x"}, {"voip", "x"}}},
        {"176 without its codec type", 'A', "b0 00", {{"type", "176"}, {"codec", "0"}, {"macc", "x"}}},
        {"170 says 3 options, 8 bytes after the counts", 'A', "aa 03 00 00010002 00000007 00",
         {{"type", "170"}, {"o", "0"}, {"s", "0"}, {"presenter", "65538"}, {"pause", "0"}}},
        {"157 says 2, one entry", 'A', "9d 02 00010002", {{"type", "157"}, {"n", "0"}}},
        {"253 cut inside its result", 'A', "fd 0000 0000", {{"type", "150"}}},
        {"206 cut inside its address", 'A', "ce 00000001 00000002 00000000 00000003 0004 6162", {{"type", "150"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Dump d = Decode(c.decoder, c.hex);
        // A field absent from the dump compares as "(none)" and so fails with a readable message,
        // where at() alone would throw. The message decodes the input again to show the whole
        // dump.
        for (const auto& [key, value] : c.expect)
            EXPECT_EQ(d.count(key) ? d.at(key) : "(none)", value) << key << " in " << MmDumpAppPdu(*MmDecodeAppBytes(c.decoder, MmFromHex(c.hex)));
    }
}

TEST(MmAppPdu, ActiveChangeNotifyDecodesOnce)
{
    // Two complete PDUs of 15 bytes in one chain: the type, a 2-byte count and one 12-byte entry
    // each.
    MmTestChain chain(MmFromHex("cd 0001 00000001 00000002 00000003 cd 0001 00000004 00000005 00000006"));
    CMmPduActiveChangeNotify pdu;
    EXPECT_EQ(pdu.GetType(), MMMSG_TYPE_ACTIVE_CHANGE_NOTIFY);
    EXPECT_TRUE(pdu.Decode(chain.Head()));
    // The second call reports success without reading. The list keeps its one entry with time
    // stamp 3, and the second PDU's 15 bytes remain in the chain.
    EXPECT_TRUE(pdu.Decode(chain.Head()));
    ASSERT_EQ(pdu.GetSelectChanges()->size(), 1u);
    EXPECT_EQ(pdu.GetSelectChanges()->front().timestamp, 3u);
    EXPECT_EQ(chain.Head().GetChainedLength(), 15u);

    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    // The codec writes into a list it is given; without one it returns an error and traces the
    // assertion.
    CSelectChangePdu2 unbound(nullptr);
    EXPECT_EQ(unbound.Decode(chain.Head()), CM_ERROR_NULL_POINTER);
    EXPECT_TRUE(trace.Contains("Assert failed: m_changeInfo"));

    // The entry that failed stays in the list.
    SelectChangeType list;
    CSelectChangePdu2 codec(&list);
    // The body alone, without the type byte. It announces two entries but has 4 of the 12 bytes of
    // the second.
    MmTestChain cut(MmFromHex("0002 00000001 00000002 00000003 00000009"));
    trace.Clear();
    EXPECT_EQ(codec.Decode(cut.Head()), CM_ERROR_FAILURE);
    // Because the partial entry is in the list, callers have to go by the return value and not by
    // the list's size.
    EXPECT_EQ(list.size(), 2u);
    EXPECT_TRUE(trace.Contains("CSelectChangePdu2::Decode FALIED! this="));
}

TEST(MmAppPdu, UserPdusWithAndWithoutRecords)
{
    struct Case
    {
        const char* name;
        // Types 246 and 245 write the role, the number of reserved words and the words. Six words
        // are accepted, and sent as 24 zero bytes if there is no array; 7 or a negative number is
        // sent as 0, with no words behind it.
        IStreamDataPacket* pdu;
        std::string hex;
    } const kCases[] = {
        {"250 without a record", NewUserInfoPdu(nullptr), "fa"},
        {"247 without a record", NewUserInfoWithRolePdu(nullptr, 9), "f7"},
        {"248 without a record", NewUserInfoBoExPdu(nullptr), "f8"},
        {"246, role 5, 7 reserved words", NewUserInfoExWithRolePdu(nullptr, 5, 7, nullptr), "f6 00000005 00000000"},
        {"246, role 5, no reserved words", NewUserInfoExWithRolePdu(nullptr, 5, 0, nullptr), "f6 00000005 00000000"},
        {"246, negative count", NewUserInfoExWithRolePdu(nullptr, 5, -1, nullptr), "f6 00000005 00000000"},
        {"246, 6 reserved words and no array", NewUserInfoExWithRolePdu(nullptr, 5, 6, nullptr),
         "f6 00000005 00000006" + std::string(48, '0')},
        {"245, 1 reserved word", NewUserInfoBoExWithRolePdu(nullptr, 1, 1, nullptr), "f5 00000001 00000001 00000000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Built b = Build(c.pdu);
        EXPECT_EQ(MmToHex(b.bytes), MmToHex(MmFromHex(c.hex)));
        EXPECT_EQ(b.declared, b.bytes.size());
    }
    DWORD reserved[3] = {7, 8, 9};
    std::unique_ptr<CMmPduUserInfoExWithRole> role(NewUserInfoExWithRolePdu(nullptr, 1, 3, reserved));
    // Changing the caller's array after the build shows that the PDU took a copy: the first word
    // must still be 7.
    reserved[0] = 0;
    ASSERT_EQ(role->GetRevervedNumber(), 3u);
    EXPECT_EQ(role->GetRevervedPtr()[0], 7u);
    EXPECT_EQ(role->GetUserRole(), 1u);
}

// Takes a PDU built without a record through the audio decoder, so that the builder and the
// decoder agree on how a missing record looks on the wire.
TEST(MmAppPdu, RecordLessUserPdusDecodeAsBuilt)
{
    const Built b = Build(NewUserInfoExPdu(nullptr));
    ASSERT_TRUE(b.hasBlock);
    MmBytes bytes = b.bytes;
    std::unique_ptr<IStreamDataPacket> p(
        DecodeAudioPdu(static_cast<DWORD>(bytes.size()), bytes.data(), 0, static_cast<DWORD>(bytes.size())));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetType(), MMMSG_TYPE_AUDIO_USER_INFO_EX);
    const Dump d = Parse(MmDumpAppPdu(*p));
    // A missing key would make at() throw; this way it fails as "(none)" against "0".
    EXPECT_EQ(d.count("media") ? d.at("media") : "(none)", "0");
    EXPECT_EQ(d.count("session") ? d.at("session") : "(none)", "0");
}

TEST(MmAppPdu, UserInformationRecords)
{
    int iLen = -1;
    BYTE* pRecord = Text("sentinel");
    const std::string big(65536, 'n');
    // 65536 does not fit a 16-bit name length. The builder must overwrite both outputs, the -1 and
    // the sentinel pointer, so a caller cannot go on with stale values.
    Creator().NewUserInfo(Text(big.c_str()), 65536, 1, 2, 0, 3, 4, 5, iLen, pRecord);
    EXPECT_EQ(iLen, 0);
    EXPECT_EQ(pRecord, nullptr);
    Creator().NewUserInfo(Text(big.c_str()), 65535, 1, 2, 0, 3, 4, 5, iLen, pRecord);
    // The longest name that is accepted, with 20 bytes of other fields around it.
    EXPECT_EQ(iLen, 65535 + 20);
    EXPECT_EQ(pRecord[0], 0xFF);
    // The record is allocated with new[] and passes to the caller. The delete is valid here
    // because pRecord no longer points to the sentinel literal.
    delete[] pRecord;

    tagMediaSessionInfo session;
    tagStdUserInfo user;
    user.pSessionInfo = &session;
    DWORD dwLength = 0;
    BYTE* pData = nullptr;
    ASSERT_EQ(NewUserMessage(&user, TRUE, dwLength, pData), CM_OK);
    EXPECT_EQ(MmToHex(MmBytes(pData, pData + dwLength)), "0000000000000000000000000001000000000000");
    delete[] pData;
    user.m_strUserName = const_cast<char*>(big.c_str());
    // The array was deleted above, so the pointer is reset first; the check below can then show
    // that the failed call allocated nothing.
    pData = nullptr;
    EXPECT_EQ(NewUserMessage(&user, TRUE, dwLength, pData), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(pData, nullptr);
    user.pSessionInfo = nullptr;
    // The name is still too long at this point, yet the null pointer error comes back, so the
    // missing session record is noticed before the name is measured.
    EXPECT_EQ(NewUserMessage(&user, TRUE, dwLength, pData), CM_ERROR_NULL_POINTER);
    EXPECT_EQ(NewUserMessage(nullptr, TRUE, dwLength, pData), CM_ERROR_NULL_POINTER);
}

TEST(MmAppPdu, VersionNumberParts)
{
    // The cut after two bytes spreads the number over two blocks, so decoding has to join it
    // across them.
    MmTestChain chain(MmFromHex("01020304"), {2});
    CCmVersion version;
    ASSERT_EQ(version.Decode(chain.Head()), CM_OK);
    EXPECT_EQ(version.m_dwValue, 0x01020304u);
    // The parts are in wire order, first byte first. On a little-endian machine the plain memory
    // of the value would read 04030201 instead.
    EXPECT_EQ(MmToHex(MmBytes(version.m_byteArr, version.m_byteArr + 4)), "01020304");
    CCmMessageBlock mb(4);
    EXPECT_EQ(version.Encode(mb), CM_OK);
    EXPECT_EQ(MmToHex(MmReadable(mb)), "01020304");
    // One byte too small: the encode has to report failure.
    CCmMessageBlock small(3);
    EXPECT_EQ(version.Encode(small), CM_ERROR_FAILURE);
    // A 3-byte block cannot hold a whole number, so decoding from it fails whatever the failed
    // encode left there.
    EXPECT_EQ(CCmVersion().Decode(small), CM_ERROR_FAILURE);
}

}  // namespace

// Application PDU wire forms as a whole: every vector of the struct script
// (the decode fuzz target's seeds) cut short at every length and spread over
// two to five chained blocks, and a table of hostile inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "session/pdu/MmAppPduTypes.h"
#include "session/pdu/tests/MmAllocCounter.h"
#include "session/pdu/tests/MmAppPduDump.h"

namespace {

struct Vector
{
    char decoder;
    MmBytes bytes;
};

// The seeds hold the decoder, a layout byte and the PDU.
std::map<std::string, Vector> AppVectors()
{
    std::map<std::string, Vector> vectors;
    for (const auto& e : std::filesystem::directory_iterator(MM_APP_PDU_CORPUS_DIR)) {
        std::ifstream in(e.path(), std::ios::binary);
        MmBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() > 2)
            vectors[e.path().filename().string()] = {kMmDecoders[bytes[0] % 3], MmBytes(bytes.begin() + 2, bytes.end())};
    }
    return vectors;
}

std::map<std::string, std::string> Fields(const std::string& aDump) { return MmParseDump(aDump); }

std::string DecodeChain(char aDecoder, const MmBytes& aBytes, size_t aLength, const std::vector<size_t>& aCuts)
{
    MmTestChain chain(aBytes.data(), aLength, aCuts);
    return MmDumpAppPdu(*MmDecodeAppChain(aDecoder, chain.Head()));
}

TEST(MmAppPduWire, EveryDecodedTypeHasAVector)
{
    const auto vectors = AppVectors();
    for (char decoder : kMmDecoders) {
        std::set<uint8_t> covered;
        for (const auto& [name, v] : vectors) {
            if (v.decoder == decoder)
                covered.insert(v.bytes[0]);
        }
        for (uint8_t t : MmAppDecodedTypes(decoder))
            EXPECT_TRUE(covered.count(t)) << decoder << " type " << int(t);
    }
}

// A proper prefix gives the family's failure type, except where the PDU's
// form allows an end there: the older stop PDU without its time stamp, a
// microphone status without its sender, and a counted list or data that the
// bytes left cannot fill, which is dropped as a whole (its count 0). The
// extended user information, the media server information and the call
// server information keep their type at every length.
TEST(MmAppPduWire, EveryProperPrefixFails)
{
    for (const auto& [name, v] : AppVectors()) {
        SCOPED_TRACE(name);
        const uint8_t cType = v.bytes[0];
        const auto whole = Fields(DecodeChain(v.decoder, v.bytes, v.bytes.size(), {}));
        for (size_t len = 1; len < v.bytes.size(); ++len) {
            SCOPED_TRACE(len);
            const std::string dump = DecodeChain(v.decoder, v.bytes, len, {});
            const auto cut = Fields(dump);
            if (cut.at("type") == std::to_string(MmAppFailureType(cType)))
                continue;
            bool bListDropped = false;
            for (const char* count : {"n", "len", "o", "s"}) {
                if (whole.count(count) && whole.at(count) != "0" && cut.at(count) == "0")
                    bListDropped = true;
            }
            const bool bOlderStop = cType == MMMSG_TYPE_RVN_APP_STOP && len >= 9;
            const bool bNoSender = cType == MMMSG_TYPE_AUDIO_SESSION_MIC_STATUS && len == v.bytes.size() - 4;
            const bool bKeepsType = cType == MMMSG_TYPE_AUDIO_USER_INFO_EX || cType == MMMSG_TYPE_AUDIO_MEDIA_SRV_INFO ||
                                    cType == MMMSG_TYPE_AUDIO_CALL_APP_SVR_INFO;
            EXPECT_TRUE(bListDropped || bOlderStop || bNoSender || bKeepsType) << dump;
            EXPECT_EQ(cut.at("type"), std::to_string(cType));
        }
        // No byte at all is no type.
        EXPECT_EQ(Fields(DecodeChain(v.decoder, v.bytes, 0, {})).at("class"), "bare");
    }
}

TEST(MmAppPduWire, ChainedBlocksDecodeAlike)
{
    for (const auto& [name, v] : AppVectors()) {
        SCOPED_TRACE(name);
        const std::string whole = DecodeChain(v.decoder, v.bytes, v.bytes.size(), {});
        EXPECT_EQ(MmDumpAppPdu(*MmDecodeAppBytes(v.decoder, v.bytes)), whole);
        for (unsigned blocks = 2; blocks <= 5; ++blocks) {
            for (uint32_t seed = 0; seed < 8; ++seed) {
                const std::vector<size_t> cuts = MmCutsFromSeed(v.bytes.size(), blocks, seed);
                EXPECT_EQ(DecodeChain(v.decoder, v.bytes, v.bytes.size(), cuts), whole)
                    << blocks << " blocks, seed " << seed;
            }
        }
        EXPECT_EQ(DecodeChain(v.decoder, v.bytes, v.bytes.size(), {1, 2, 3, 4}), whole);
    }
}

// Counts and lengths far beyond the input: no allocation of the decoder
// grows with them, but for a 16-bit string length, which is taken as it
// stands: the string is sized to it (less than 64 KiB) and holds what there is.
TEST(MmAppPduWire, HostileInputWithoutLargeAllocations)
{
    struct Case
    {
        const char* name;
        char decoder;
        std::string hex;
        const char* type;
        size_t stringLength = 0;  // a 16-bit string length beyond the data
    } const kCases[] = {
        {"23 with 0xFFFFFFFF ids", 'M', "17" + std::string(58, '0') + "01 00000001 00000000 ffffffff 00000001", "23"},
        {"24 table of 0xFFFFFFF0 bytes", 'M', "18 00000001 00000000 00 f0ffffff 0102", "16"},
        {"25 with 0x40000000 entries", 'C', "19 00000001 40000000 00000001 00000001", "25"},
        {"25 count whose 5-fold wraps 32 bits", 'C', "19 00000001 33333334 00000001 00000001", "25"},
        {"27 with 0x15555556 parameters", 'M',
         "1b 00 00 00000000 00000000 00000000 00000000 0000" + std::string(88, '0') + "15555556" + std::string(24, '1'),
         "27"},
        {"28 with 0xFFFFFFFF data bytes", 'C', "1c 00000001 00000002 00000001 ffffffff 41", "28"},
        {"29 with 0x40000001 ids", 'M', "1d 00000001 00000001 00000000 40000001 00000001", "29"},
        {"31 with 0xFFFFFFFF reserved bytes", 'C', "1f 00000001 ffffffff 41", "31"},
        {"43 with 0xFFFFFFF7 data bytes", 'M', "2b 00000001 fffffff7 41", "43"},
        {"45 with 0x1C71C71D records", 'M', "2d 1c71c71d 00000001 00000002 00000003", "16"},
        {"49 address of 0xFFFF bytes", 'A', "31 00000001 00000002 ffff 41", "48"},
        {"49 location of 0xFFFFFFFF bytes", 'A', "31 00000001 00000002 0000 ffffffff 41", "48"},
        {"53 string of 0xFFFF bytes", 'C', "35 00000001 02 00000003 ffff 41", "48"},
        {"154 with 255 ids", 'A', "9a ff 00000001", "154"},
        {"170 with 255 options and speakers", 'A', "aa ff ff 00000001 00", "170"},
        {"171 with 255 microphones", 'A', "ab 00000000 00000000 00 00000000 ff 0102", "171"},
        {"205 with 65535 changes", 'A', "cd ffff 00000001 00000002 00000003", "150"},
        {"249 name of 0xFFFF bytes", 'A', "f9 ffff 41", "249"},
        {"253 strings beyond the data", 'A', "fd 0001 00000001 00000002 00000003 fff0 41", "150", 0xfff0},
    };
    MmTraceSwitchedOff traceOff;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const MmBytes bytes = MmFromHex(c.hex);
        MmTestChain chain(bytes);
        MmAllocCounter allocs;
        const std::unique_ptr<IStreamDataPacket> pdu = MmDecodeAppChain(c.decoder, chain.Head());
        if (c.stringLength != 0)
            EXPECT_LE(allocs.Largest(), c.stringLength + 1);
        else
            EXPECT_LT(allocs.Largest(), 512u);
        const std::string dump = MmDumpAppPdu(*pdu);
        EXPECT_EQ(Fields(dump).at("type"), c.type) << dump;
    }
}

}  // namespace

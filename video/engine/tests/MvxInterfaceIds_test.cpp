// The video engine's interface identifiers, each from its interface's
// header: their byte form is checked against Python's uuid module.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "video/codec/MvxDecoder.h"
#include "video/codec/MvxEncoder.h"
#include "video/codec/MvxVideoProcessing.h"
#include "video/engine/MvxTranscoder.h"
#include "video/engine/MvxVideoListenChannel.h"
#include "video/platform/KbUnknown.h"
#include "video/platform/MvxDelivererMgr.h"
#include "video/platform/MvxInterfaceIds.h"
#include "video/platform/MvxPriorityGenerator.h"
#include "video/platform/MvxUnixCapPerf.h"
#include "video/platform/MvxVideoRenderer.h"
#include "video/platform/MvxVideoSample.h"
#include "video/rtp/MvxEngineChannels.h"
#include "video/rtp/MvxEngineInterface.h"

namespace {

// One row ties a constant to the text it must equal; the name is used only in failure messages.
struct IdCase
{
    const char* name;
    const char* text;
    const KBIID* iid;
};

// The macro makes the name and the address from the same token, so a failure message cannot name a
// different constant from the one compared.
#define ID_CASE(id, text) {#id, text, &id}
// Both tests run over this table alone, so a new identifier is checked only once it has a row. The
// order of rows is also the order of the lines Python prints, since they are matched by index.
const IdCase kIdCases[] = {
    ID_CASE(KBIID_IKbUnknown, "00000000-7819-2510-0123-456789ABCDEF"),
    ID_CASE(MVXIID_IMvxVideoDeliverer, "131D8D30-10D6-459F-A956-9BF682932B08"),
    ID_CASE(MVXIID_IMvxVideoProvider, "C89B50BF-76BC-4C04-8EB8-25B7D198A796"),
    ID_CASE(MVXIID_IMvxVideoCapDevice, "48ADE5FE-54AE-4659-88EB-0A5206E49266"),
    ID_CASE(MVXIID_IMvxEnumVideoCapDevice, "38420FC4-3348-456E-BB1B-EE750E40E2B2"),
    ID_CASE(MVXIID_IMvxVideoCapEngine, "FA9C6970-1503-4329-8B53-40123347898E"),
    ID_CASE(MVXIID_IMvxVideoCrossBar, "144770E2-1E1A-4306-B6DA-4B3BAF8317D0"),
    ID_CASE(MVXIID_IMvxVideoRenderer, "2451F3C4-B4DF-4D5D-A4A4-040F2FAE8FFF"),
    ID_CASE(MVXIID_IMvxVideoSample, "74FA6D67-4C8A-403D-95B3-E24C9991F0FE"),
    ID_CASE(MVXIID_IMvxVideoSampleAllocator, "2DE0FAB1-0BE8-4021-B1E0-132CDAF18E1D"),
    ID_CASE(MVXIID_IMvxVideoRendererWinProfile, "306950BF-6FAC-429E-912D-2536045C7185"),
    ID_CASE(MVXIID_IMvxVideoDeliverer_VA, "E0321369-9933-4C1C-BE80-C0D6D8E08329"),
    ID_CASE(MVXIID_IMvxEngine, "24366B2D-73A7-41AD-AA3C-4F1DE4B133DF"),
    ID_CASE(MVXIID_IMvxVideoSourceChannel, "EA751378-C778-41D6-A3DE-81EC3D0DF3F5"),
    ID_CASE(MVXIID_IMvxVideoListenChannel, "A90EEBEE-E671-4B08-99FD-FBF70D375BC9"),
    ID_CASE(MVXIID_IMvxVideoListenChannel_Internal, "DBD9C2E8-23A8-4489-9C64-BDC32DE0429F"),
    ID_CASE(MVXIID_IMvxVideoCropper, "4B34FF5E-13F7-4860-9660-7690FABB973B"),
    ID_CASE(MVXIID_IMvxNetworkProber, "81D55286-95BE-4384-B1C4-928D2CF74A5B"),
    ID_CASE(MVXIID_IMvxPerformanceAuditor, "F4858802-53FB-4FE5-8884-222BA278B606"),
    ID_CASE(MVXIID_IMvxVideoRendererEffect, "EA97D2E1-6702-45B0-A58E-36E83C1121B1"),
    ID_CASE(MVXIID_IMvxDecoder, "EA97D2E1-6702-45B0-A58E-36E83C1121B3"),
    ID_CASE(MVXIID_IMvxEncoder, "EA97D2E1-6702-45B0-A58E-36E83C1121B6"),
    ID_CASE(MVXIID_IMvxEncoderLTR, "9FA9E673-07C5-4C4D-AC3D-76281F49A129"),
    ID_CASE(MVXIID_IMvxPriorityGenerator, "BB243BEB-8B53-4689-9992-603B295CF89A"),
    ID_CASE(MVXIID_IMvxPriorityGeneratorDS, "78ACC2ED-58E9-4CB9-A93A-F49016587D45"),
    ID_CASE(MVXIID_IMvxTranscoderEngine, "24366B2D-73A7-41AD-AA3C-4F1DE4B133FF"),
    ID_CASE(MVXIID_IMvxTranscoder, "24366B2D-73A7-41AD-AA3C-4F1DE4B13311"),
};
#undef ID_CASE

// Reads the identifier as it lies in memory, so on a little-endian machine the first three groups
// appear with their bytes reversed: 00000000-7819-2510 becomes 00000000 1978 1025, and the last
// eight bytes keep the order of the text. That is the layout of bytes_le.
std::string HexOfMemory(const KBIID& iid)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&iid);
    std::string hex;
    char two[3];
    for (size_t i = 0; i < sizeof(iid); ++i) {
        // The bytes are unsigned, so each prints as exactly two digits; a negative char would be
        // widened and cut off by the buffer of two digits and a terminator.
        snprintf(two, sizeof(two), "%02x", bytes[i]);
        hex += two;
    }
    return hex;
}

// Python's uuid.UUID(text).bytes_le, in hex, one line per text.
std::vector<std::string> PythonBytesLe()
{
    // The \n is a real line break inside the quoted script, needed because Python does not allow a
    // for statement after a semicolon. The texts hold only hex digits and hyphens, so they can
    // follow as arguments without quoting.
    std::string command = "python3 -c 'import sys, uuid\nfor t in sys.argv[1:]: print(uuid.UUID(t).bytes_le.hex())'";
    for (const IdCase& c : kIdCases)
        command += std::string(" ") + c.text;
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    char line[128];
    while (fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines.push_back(text);
    }
    // popen succeeds even if python3 is not installed, because the shell still starts; the exit
    // status tells. Clearing the lines keeps partial output from being compared.
    if (pclose(pipe) != 0)
        lines.clear();
    return lines;
}

TEST(KbIidTest, EveryIdentifierEqualsPythonsBytesLe)
{
    std::vector<std::string> expected = PythonBytesLe();
    // Must stop the test here, as the loop below uses one index for both lists. An empty result
    // from a failed Python run also ends at this check.
    ASSERT_EQ(expected.size(), std::size(kIdCases)) << "python3 with the uuid module is needed";
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(kIdCases[i].name);
        EXPECT_EQ(HexOfMemory(*kIdCases[i].iid), expected[i]);
    }
}

TEST(KbIidTest, IdentifiersAreAllDifferent)
{
    // Compares each pair once and no row with itself. Some rows differ only in their last byte, so
    // a copied identifier is easy to overlook by eye.
    for (size_t i = 0; i < std::size(kIdCases); ++i)
        for (size_t j = i + 1; j < std::size(kIdCases); ++j)
            EXPECT_FALSE(KbIsEqualIID(*kIdCases[i].iid, *kIdCases[j].iid)) << kIdCases[i].name << " " << kIdCases[j].name;
}

}  // namespace

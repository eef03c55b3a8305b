// The meeting writer's recording packed into a saved-recording container,
// with the converter tests' container and file-header writers: the
// conference file (type 100), the audio index and data files and the
// document index file, each behind its 72-byte header. The container is
// kept as a fixture (tests/fixtures/meeting.svk); this test holds the writer
// to it, and RVN_WRITE_FIXTURES=1 writes it anew. The provider's request
// manager serves it in the test "player_engine.meeting_container".
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "player/engine/tests/PseMeetingWriter.h"
#include "tools/converter/tests/RecordingWriter.h"

namespace {

using namespace pse_meeting;

std::string Str(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

std::string MeetingContainer()
{
    const Meeting m;
    const std::string header = rvn_test::RecordingFileHeader(0x10000, 0);
    rvn_test::SvkWriter w;
    w.File(0x112, 0, rvn_test::RecordingFileHeader(0x10001, 1000) + Str(m.conference))
        .File(0x10f, 0, header + Str(m.audioIndex))
        .File(0x10e, 0, header + Str(m.voip))
        .File(0x115, 0, header + Str(m.documentIndex));
    return w.Build();
}

TEST(PseMeetingContainer, WriterMatchesTheKeptFixture)
{
    const std::string built = MeetingContainer();
    const char* write = getenv("RVN_WRITE_FIXTURES");
    if (write && write[0] == '1')
        std::ofstream(PSE_MEETING_FIXTURE, std::ios::binary) << built;
    std::ifstream in(PSE_MEETING_FIXTURE, std::ios::binary);
    ASSERT_TRUE(in.good()) << PSE_MEETING_FIXTURE;
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), built);
}

}  // namespace

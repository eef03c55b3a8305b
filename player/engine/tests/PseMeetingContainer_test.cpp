// The meeting's container is kept as a fixture (tests/fixtures/meeting.svk):
// this test holds the writer to it, and RVN_WRITE_FIXTURES=1 writes it anew.
// The provider's request manager serves it in "player_engine.meeting_container"
// and, into an engine, in the provider-driven meeting test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "player/engine/tests/PseMeetingContainer.h"

namespace {

using namespace pse_meeting;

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

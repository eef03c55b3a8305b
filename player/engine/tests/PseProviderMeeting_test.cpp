// The kept meeting container served by the provider's own request manager:
// its responses (a 17-byte head and the data, the delivery framing) for the
// init request and the audio request go through the engine as deliveries,
// with the same outcome as the writer's deliveries.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "player/engine/tests/PseMeetingContainer.h"
#include "player/provider/tests/RequestTestUtil.h"

namespace {

using namespace pse_meeting;

TEST(PseProviderMeeting, ServedContainerPlaysLikeTheWritersDeliveries)
{
    // A name of this process's own: another run of the test beside it
    // writes its own container.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("pse_meeting_served." + std::to_string(getpid()) + ".svk")).string();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string svk = MeetingContainer();
        ASSERT_EQ(std::fwrite(svk.data(), 1, svk.size(), f), svk.size());
        std::fclose(f);
    }
    std::vector<Bytes> init, media;
    {
        provider_test::RecordingReqSink sink;
        std::unique_ptr<CRequestManager> m = provider_test::OpenLocal(path, sink);
        ASSERT_TRUE(m);
        ASSERT_EQ(provider_test::Append(*m, {1, 1, 0}), 0);
        ASSERT_TRUE(provider_test::TickUntilIdle(*m));
        for (const auto& r : sink.responses)
            init.push_back(r.Wire());
        // The audio and video data files from past their headers, as the
        // modules ask.
        for (uint8_t session : {20, 21}) {
            const size_t n = sink.responses.size();
            ASSERT_EQ(provider_test::Append(*m, {4, session, 0, 1, 0, 0, 0, session, session, 0, 0, 0, 72, 0, 0, 0,
                                                 0, 0, 0, 0}),
                      0);
            ASSERT_TRUE(provider_test::TickUntilIdle(*m));
            ASSERT_EQ(sink.responses.size(), n + 1);
            media.push_back(sink.responses.back().Wire());
        }
    }
    std::remove(path.c_str());
    ASSERT_EQ(init.size(), 5u);
    EXPECT_EQ(init.back(), Bytes{1});
    PlayMeeting(init, media);
}

}  // namespace

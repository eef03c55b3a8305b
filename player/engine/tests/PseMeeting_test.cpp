// A whole meeting from the provider double through the engine: the
// deliveries of the meeting writer arrive in the heartbeat of the engine's
// tick, and the shipped conference reader and session data reader decode
// them into the init state with the meeting's blobs and module records.
#include "player/engine/tests/PseMeetingWriter.h"

namespace {

using namespace pse_meeting;

TEST(PseMeeting, FromDeliveriesToInitData)
{
    const Meeting meeting;
    PlayMeeting(meeting.InitDeliveries(), meeting.MediaDeliveries());
}

}  // namespace

// The meeting writer's recording packed into a saved-recording container
// with the converter tests' container and file-header writers: the
// conference file (type 100), the audio and video index and data files and
// the document index file, each behind its 72-byte header, and document
// sharing's cache index and cache file when the meeting shares documents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/engine/tests/PseMeetingWriter.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace pse_meeting {

// A meeting's files, each behind its 72-byte header, in a container; the
// conference file's format version is given (the saved-recording provider
// plays versions up to 0x10000).
inline std::string PackMeeting(const Meeting& m, uint32_t conferenceVersion = 0x10001)
{
    auto str = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
    const std::string header = rvn_test::RecordingFileHeader(0x10000, 0);
    rvn_test::SvkWriter w;
    w.File(0x112, 0, rvn_test::RecordingFileHeader(conferenceVersion, 1000) + str(m.conference))
        .File(0x10f, 0, header + str(m.audioIndex))
        .File(0x10e, 0, header + str(m.voip))
        .File(0x111, 0, header + str(m.videoIndex))
        .File(0x110, 0, header + str(m.camera))
        .File(0x115, 0, header + str(m.documentIndex));
    // Document sharing's cache: its index and the cache file (session 99).
    if (!m.documentCache.empty())
        w.File(0x10b, 0, header + str(m.documentCacheIndex)).File(0x10a, 0, header + str(m.documentCache));
    return w.Build();
}

inline std::string MeetingContainer(uint32_t end = 60000)
{
    return PackMeeting(Meeting(end));
}

}  // namespace pse_meeting

// Writes the audio mode's benchmark input: a VoIP recording of six senders
// talking at once for the given number of seconds (the tests' six forms and
// codecs, encrypted behind their 17 clear bytes) and its audiocfg.json; with
// index-seconds, an index that names only that first part of the data, as an
// index whose writing stopped early.
//   rvn_voip_recording <folder> [seconds] [index-seconds]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/converter/audio/tests/AudioTestRecording.h"
#include "tools/converter/tests/ConverterTestUtil.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [seconds] [index-seconds]\n", argv[0]);
        return 1;
    }
    const std::string dir = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 600;
    const int indexSeconds = argc > 3 ? std::atoi(argv[3]) : 0;
    if (seconds <= 0 || indexSeconds < 0) {
        std::fprintf(stderr, "%s: the seconds must be whole numbers above 0\n", argv[0]);
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", argv[0], dir.c_str(), ec.message().c_str());
        return 1;
    }
    const std::vector<rvn_test::Sender> senders = rvn_test::MakeSixSenders(dir, seconds * 1000);
    rvn_test::WriteSenderRecording(dir, rvn_test::MakeKey(16, 16), "voip_1000", senders, nullptr,
                                   indexSeconds > 0 ? static_cast<uint32_t>(indexSeconds) * 1000 : UINT32_MAX);
    const long long start = 1342158344000LL;
    rvn_test::WriteFile(dir + "/audiocfg.json",
                        "{\"recording_starttime\":\"" + std::to_string(start) + "\",\"recording_endtime\":\"" +
                            std::to_string(start + seconds * 1000LL) +
                            "\",\"voip_files\":[{\"idx_filename\":\"voip_1000.idx\",\"dat_filename\":\"voip_1000.dat\"}]}");
    return 0;
}

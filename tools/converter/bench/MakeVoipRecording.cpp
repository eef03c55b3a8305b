// Writes the audio mode's benchmark input: a VoIP recording of six senders
// talking at once for the given number of seconds (the tests' six forms and
// codecs, encrypted behind their 17 clear bytes) and its audiocfg.json.
//   rvn_voip_recording <folder> [seconds]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/converter/audio/tests/AudioTestRecording.h"
#include "tools/converter/tests/ConverterTestUtil.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [seconds]\n", argv[0]);
        return 1;
    }
    const std::string dir = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 600;
    if (seconds <= 0)
        return 1;
    const std::vector<rvn_test::Sender> senders = rvn_test::MakeSixSenders(dir, seconds * 1000);
    rvn_test::WriteSenderRecording(dir, rvn_test::MakeKey(16, 16), "voip_1000", senders);
    const long long start = 1342158344000LL;
    rvn_test::WriteFile(dir + "/audiocfg.json",
                        "{\"recording_starttime\":\"" + std::to_string(start) + "\",\"recording_endtime\":\"" +
                            std::to_string(start + seconds * 1000LL) +
                            "\",\"voip_files\":[{\"idx_filename\":\"voip_1000.idx\",\"dat_filename\":\"voip_1000.dat\"}]}");
    return 0;
}

// librvnaudconv.so as a host loads it: the converter's exported functions
// and constant, from a list kept here and not read from the version script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TestLibraryExports.h"

namespace {

TEST(RvnAudConvExports, ConverterFunctionsAndJitterBufferSize)
{
    const CTestExports found =
        TestFindExports(RVNAUDCONV_LIBRARY, {"MMCreateAudioConvert", "MMDestroyAudioConvert", "MMMixerAudioStream",
                                             "MixStream", "JITTER_BUFFER_SIZE"});
    ASSERT_EQ(found.strLoadError, "");
    EXPECT_EQ(found.missing, std::vector<std::string>{});
}

}  // namespace

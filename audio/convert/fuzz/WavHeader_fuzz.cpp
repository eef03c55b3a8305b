// Walks arbitrary bytes as a telephone WAV header, then plans and queries it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/convert/AudioConvert.h"
#include "audio/convert/IndexManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OX_SET_TRACE(-1);
    std::vector<uint8_t> copy(data, data + size);
    CIndexManager m;
    if (!m.DecodeWAVFile(static_cast<DWORD>(size), copy.empty() ? nullptr : copy.data(), 1))
        return 0;
    SessionInfo span = {1000, 900000};
    int count = 1;
    m.CreateTelFileInfo(count, &span, -1);
    DWORD rs, re, id1, off1, len1, id2, off2, len2;
    m.GetTelOffset(1500, 2500, rs, re, id1, off1, len1, id2, off2, len2);
    return 0;
}

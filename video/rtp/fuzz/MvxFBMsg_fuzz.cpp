// Feeds arbitrary bytes to the three feedback message decoders, at the
// input's own length and at each message's FCI size when the input is long
// enough; a decoded message is encoded again and must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/rtp/MvxFBMsg.h"

namespace {

void Check(CMvxFBMsgBase& msg, const uint8_t* data, size_t size, uint32_t fciSize)
{
    // Copies of exactly the lengths given, so any read past them shows.
    std::vector<uint8_t> whole(data, data + size);
    msg.Decode(whole.empty() ? nullptr : whole.data(), static_cast<uint32_t>(size));
    if (size < fciSize)
        return;
    std::vector<uint8_t> fci(data, data + fciSize);
    if (msg.Decode(fci.data(), fciSize) != MVX_S_OK)
        abort();
    unsigned char* block = nullptr;
    uint32_t len = 0;
    msg.Encode(block, len);
    if (len != fciSize || memcmp(block, fci.data(), fciSize) != 0)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMvxFBMsgGCC gcc;
    Check(gcc, data, size, CMvxFBMsgGCC::FCI_SIZE);
    CMvxFBMsgLTRRequest request;
    Check(request, data, size, CMvxFBMsgLTRRequest::FCI_SIZE);
    CMvxFBMsgLTRMark mark;
    Check(mark, data, size, CMvxFBMsgLTRMark::FCI_SIZE);
    return 0;
}

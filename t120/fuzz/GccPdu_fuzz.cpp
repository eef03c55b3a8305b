// Decodes arbitrary bytes as a GCC conference PDU and encodes what decoded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "t120/GccPdu.h"

// Bounds the input to 1 MiB, then runs decode, size calculation and encode in turn. The output
// buffer has exactly the calculated size, so an encoder that writes more than it announced runs
// off the heap block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 20)
        return 0;
    std::vector<uint8_t> in(data, data + size);
    GCC_Conference_Pdu pdu;
    try {
        T120_Byte_Stream s(in.data(), 0, static_cast<uint32_t>(in.size()));
        if (pdu.decode(s) && pdu.pdu != nullptr && pdu.calc_encode_buf_size() <= (16u << 20)) {
            std::vector<uint8_t> out(pdu.calc_encode_buf_size());
            T120_Byte_Stream o(out.data(), 0, static_cast<uint32_t>(out.size()));
            pdu.encode(o);
        }
    } catch (int) {
    }
    return 0;
}

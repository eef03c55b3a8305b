// Inflating arbitrary bytes into a bounded output: never more than the
// capacity, and a stream that inflates deflates back to itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int Compress(unsigned char*, unsigned char*, uint32_t, uint32_t*);
extern "C" int Decompress(unsigned char*, unsigned char*, uint32_t, uint32_t*);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    std::vector<uint8_t> in(data, data + size);
    // The first byte picks a capacity, so that both room and no room are tried.
    const uint32_t dwCapacity = size > 0 ? static_cast<uint32_t>(data[0]) * 256 : 0;
    std::vector<uint8_t> out(dwCapacity + 1);
    uint32_t dwSize = dwCapacity;
    int rc = Decompress(in.data(), out.data(), static_cast<uint32_t>(in.size()), &dwSize);
    if (dwSize > dwCapacity || (rc != 0 && dwSize != 0))
        abort();
    if (rc == 0) {
        std::vector<uint8_t> packed(dwSize + 1024);
        uint32_t dwPacked = static_cast<uint32_t>(packed.size());
        if (Compress(out.data(), packed.data(), dwSize, &dwPacked) != 0)
            abort();
        std::vector<uint8_t> back(dwSize + 1);
        uint32_t dwBack = dwSize;
        if (Decompress(packed.data(), back.data(), dwPacked, &dwBack) != 0 || dwBack != dwSize ||
            !std::equal(back.begin(), back.begin() + dwSize, out.begin()))
            abort();
    }
    return 0;
}

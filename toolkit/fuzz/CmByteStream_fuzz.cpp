// Fuzzes the byte stream's readers over a chain split where the input says:
// strings with 16- and 32-bit lengths and the integer widths in turn, until
// the first failure latches.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/CmByteStream.h"

// Input: one byte choosing the split point (as a fraction of 255), then the
// bytes the chain holds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t len = size - 1;
    const size_t cut = len * data[0] / 255;
    const char* bytes = reinterpret_cast<const char*>(data + 1);

    // Exact-size copies so that a read past the data shows.
    std::unique_ptr<CCmMessageBlock> head(new CCmMessageBlock(static_cast<DWORD>(cut) + 1));
    std::unique_ptr<CCmMessageBlock> tail(new CCmMessageBlock(static_cast<DWORD>(len - cut) + 1));
    head->Write(bytes, static_cast<DWORD>(cut));
    tail->Write(bytes + cut, static_cast<DWORD>(len - cut));
    head->Append(tail.get());

    CCmByteStreamNetwork is(*head);
    for (int step = 0; is.IsGood(); ++step) {
        const DWORD before = head->GetChainedLength();
        CCmString str;
        unsigned char uc;
        unsigned short us;
        unsigned long ul;
        long l;
        switch (step % 4) {
        case 0:
            is >> str;
            break;
        case 1:
            is.ReadStringWith4BytesLength(str);
            break;
        case 2:
            is >> uc >> us;
            break;
        default:
            is >> ul >> l;
            if (is.IsGood() && (ul > UINT32_MAX || l < INT32_MIN || l > INT32_MAX))
                __builtin_trap();
            break;
        }
        // Every successful read consumes, so the loop ends with the data.
        if (is.IsGood() && head->GetChainedLength() >= before)
            __builtin_trap();
    }
    return 0;
}

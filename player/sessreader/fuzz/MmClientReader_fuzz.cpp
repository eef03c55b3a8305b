// Recorded session PDUs of every type the reader handles, clear and
// flagged, through one reader with a keyed cipher.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "player/sessreader/MmClientReader.h"

namespace {

// Adding up the bytes forces a read of every one handed over, so a length that runs past its
// buffer shows under a memory checker.
struct CountingSink : IMmSessionReaderSink {
    size_t bytes = 0;
    void OnReceiveCommand(uint32_t, uint8_t* p, uint32_t n) override { Touch(p, n); }
    void OnReceiveData(uint32_t, uint8_t* p, uint32_t n) override { Touch(p, n); }
    void Touch(const uint8_t* p, uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            bytes += p[i];
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process, as all readers share the one cipher; the IV setting is in place
    // before the key is set.
    static bool keyed = [] {
        setenv("RVN_CRYPTO_DEFAULT_IV", "000102030405060708090a0b0c0d0e0f", 1);
        const char rn[] = "fuzz random number";
        return SetMmEncryInfo(1, 2, 3, rn, sizeof rn - 1) == 0;
    }();
    (void)keyed;
    CountingSink sink;
    CMmClientReader reader;
    reader.Initlize(&sink);
    // The reader takes a writable pointer, so it gets a copy and the fuzzer's input stays
    // unchanged.
    std::vector<uint8_t> pdu(data, data + size);
    reader.HandleMmSessionData(20, pdu.empty() ? nullptr : pdu.data(), uint32_t(pdu.size()));
    return 0;
}

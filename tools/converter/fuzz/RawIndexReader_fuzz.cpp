// Fuzzes the index reader's walks over index records (the key search with
// the key description decoders behind it, and the record starts), for every
// session type.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tools/converter/RawIndexReader.h"
#include "tools/converter/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    rvn_fuzz::QuietStdout();
    const BYTE sessionType = static_cast<BYTE>(RVN_SESSION_CAMERA + (data[0] & 3));
    const std::string path = rvn_fuzz::InputFile(data + 1, size - 1);
    RawIndexReader reader(path.c_str(), sessionType);
    if (reader.init() != 0)
        return 0;
    const tagEncrypt_key_info* key = reader.readForKey();
    if (key && (key->dwRandomNumLen > ENCRYPT_RANDOM_NUM_LEN || key->dwIVLen > ENCRYPT_INFO_IV_LEN))
        std::abort();
    if (key && key->bEncryption != 0 && key->bEncryption != 2 && key->bEncryption != 6)
        std::abort();
    std::unique_ptr<BYTE[]> copy;
    DWORD length = 0;
    if (reader.getIndexData(copy, length) != (size - 1 > 72) || (copy && length != size - 1 - 72))
        std::abort();
    // Every listed start comes from a whole record head: at most one per 19
    // bytes after the header, none inside the header.
    const std::vector<rvntool::CRecordPoint> points = reader.getRecordPoints();
    if (points.size() > (size - 1) / 19)
        std::abort();
    for (const rvntool::CRecordPoint& point : points) {
        if (point.offset < 72)
            std::abort();
    }
    return 0;
}

// Walks arbitrary bytes as a block of index records and queries the table.
#include <cstddef>
#include <cstdint>

#include "audio/convert/AudioConvert.h"
#include "audio/convert/IndexManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OX_SET_TRACE(-1);
    CIndexManager m;
    m.Append(static_cast<DWORD>(size), data, 1);
    DWORD off = 0, len = 0, id = 0, start = 0, end = 0;
    m.GetOffset(size > 0 ? data[0] * 100u : 0u, off, len, id, start, end);
    Encrypt_Key* key = nullptr;
    m.GetEncryptKey(key);
    return 0;
}

// The key description's two forms and the meeting user record, decoded from
// arbitrary bytes with every capacity the index table offers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/convert/EncryptInfo.h"
#include "audio/convert/IndexItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exact-size copy so that any read past the end is caught.
    std::vector<uint8_t> copy(data, data + size);
    const BYTE* src = copy.empty() ? nullptr : copy.data();
    int len = static_cast<int>(size);
    tagEncrypt_key key = {};
    key.dwRandomNumLen = ENCRYPT_RANDOM_NUM_LEN;
    key.dwIVLen = ENCRYPT_INFO_IV_LEN;
    CEncrypt_info::decode_encrypt_info(src, len, key.bEncryption, key.dwMeetingKey, key.dwSiteID, key.dwConfID,
                                       key.dwRandomNumLen, key.pRandomNum);
    key.dwRandomNumLen = ENCRYPT_RANDOM_NUM_LEN;
    CEncrypt_info::decode_encrypt_IV_info(src, len, key.bEncryption, key.dwMeetingKey, key.dwSiteID, key.dwConfID,
                                          key.dwRandomNumLen, key.pRandomNum, key.dwIVLen, key.pIV);
    char name[255];
    WORD cap = sizeof(name);
    DWORD node = 0, user = 0;
    CAudioUserinfoRVNIndex::decode_user_info(src, len, node, user, cap, name);
    return 0;
}

// The converters' test of a deciphered payload against its recorded bytes.
#include "tools/converter/CipherCheck.h"

#include <cstring>

namespace rvntool {

bool CiphersBack(CNewMultMediaEncrypt& cipher, const BYTE* recorded, DWORD recordedLength, BYTE* plain,
                 DWORD plainLength, DWORD clearLength)
{
    LPBYTE again = nullptr;
    DWORD againLength = 0;
    if (cipher.MultiMediaDataEncrypt(plain, plainLength, again, againLength, clearLength) != CM_OK || !again)
        return false;
    return againLength == recordedLength && (recordedLength == 0 || std::memcmp(again, recorded, recordedLength) == 0);
}

}  // namespace rvntool

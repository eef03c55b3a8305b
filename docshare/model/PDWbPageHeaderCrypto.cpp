// The page header with its texts passed through the session cipher, apart
// from the plain record so that programs without the cipher carry no
// reference to it.
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/common/pdcommon/PDCrypto.h"

namespace {

bool Encrypt(unsigned char* p, DWORD n, unsigned char*& pOut, DWORD& nOut)
{
    return CPDCrypto::EncryptData(p, n, pOut, nOut);
}

bool Decrypt(unsigned char* p, DWORD n, unsigned char*& pOut, DWORD& nOut)
{
    return CPDCrypto::DecryptData(p, n, pOut, nOut);
}

const tagPDTextCipher kPageCipher = {&CPDCrypto::IsEnabled, &Encrypt, &Decrypt, &CPDCrypto::FreeData};

}  // namespace

bool CPDWbPageHeader::EncryptToArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nWritePolicy, uint8_t nEncryptionFlag)
{
    return WriteRecord(arFile, oDoc, nWritePolicy, &kPageCipher, nEncryptionFlag);
}

bool CPDWbPageHeader::DecryptFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nReadPolicy, uint8_t nEncryptionFlag)
{
    return ReadRecord(arFile, oDoc, nReadPolicy, &kPageCipher, nEncryptionFlag);
}

// The KDOC header with its texts passed through the session cipher, apart
// from the plain record so that programs without the cipher carry no
// reference to it.
#include "docshare/model/PDDocumentHeader.h"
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

const tagPDTextCipher kSessionCipher = {&CPDCrypto::IsEnabled, &Encrypt, &Decrypt, &CPDCrypto::FreeData};

}  // namespace

bool CPDDocumentHeader::Do_Encrypt_Core(CPDArchive& arFile, int32_t& nPageTableFieldPos, uint8_t nFlag)
{
    return WriteBody(arFile, nPageTableFieldPos, &kSessionCipher, nFlag);
}

bool CPDDocumentHeader::Do_Decrypt_Core(CPDArchive& arFile, uint8_t nFlag)
{
    bool bCipherFailed = false;
    return ReadCore(arFile, &kSessionCipher, nFlag, bCipherFailed) && !bCipherFailed;
}

bool CPDDocumentHeader::EncryptToArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nWritePolicy, uint8_t nFlag)
{
    return WriteRecord(arFile, oDoc, nWritePolicy, &kSessionCipher, nFlag);
}

bool CPDDocumentHeader::DecryptFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nFlag)
{
    return ReadRecord(arFile, &oDoc, &kSessionCipher, nFlag);
}

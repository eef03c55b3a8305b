// Annotations through the session cipher, apart from their plain records so
// that programs without the cipher carry no reference to it.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDEncryptedObject.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/model/PDObjectFactory.h"

#include <new>

namespace {

constexpr char kAnnotationLeftOut[] = "annotation not enciphered, record left out";

// The annotation kind of a deciphered record (the pointer, which the
// factory does not make, included); null for any other class.
CPDAnnotation* NewAnnotation(CPDDocument& oDoc, uint16_t nType)
{
    if (nType == PD_OBJ_POINTER)
        return new (std::nothrow) CPDPointer;
    if (nType < PD_OBJ_ANNOT_LINE || nType > PD_OBJ_ANNOT_TEXT)
        return nullptr;
    CPDIDObject* pObject = CPDObjectFactory::CreateIDObject(oDoc, nType, 0, 0, nullptr);
    auto* pAnnotation = dynamic_cast<CPDAnnotation*>(pObject);
    if (!pAnnotation)
        delete pObject;
    return pAnnotation;
}

}  // namespace

bool CPDAnnotation::EncryptToArchive(CPDArchive& arFile, unsigned char nWritePolicy)
{
    CPDMemArchive plain;
    bool bDone = SerializeToArchive(plain, nWritePolicy) && plain.Tell() > 0;
    unsigned char* pCipher = nullptr;
    DWORD nCipher = 0;
    if (bDone)
        bDone = CPDCrypto::EncryptData(plain.GetBuffer(), DWORD(plain.Tell()), pCipher, nCipher) && pCipher &&
                nCipher > 0;
    // A cipher text longer than the wrapper's 16-bit length cannot travel.
    if (bDone && nCipher > 0xFFFF)
        bDone = false;
    if (bDone) {
        CPDEncryptedObject wrapper;
        wrapper.SetPDDocument(m_pPDDocument);
        wrapper.SetObjectSize(nCipher + 12);
        wrapper.SetObjectID(GetObjectID());
        wrapper.SetEncryptedData(uint16_t(nCipher), pCipher);
        const int32_t nStart = arFile.Tell();
        bDone = wrapper.GetEncryptedDataLength() == nCipher && wrapper.SerializeToArchive(arFile, nWritePolicy);
        if (!bDone)
            arFile.Seek(PDSEEK_BEGIN, nStart);
    }
    if (pCipher)
        CPDCrypto::FreeData(pCipher);
    if (bDone)
        return true;
    // A session that enciphers never gets the annotation in clear.
    if (CPDCrypto::IsEnabled()) {
        PDTraceError(kAnnotationLeftOut);
        return false;
    }
    return SerializeToArchive(arFile, nWritePolicy);
}

CPDIDObject* CPDEncryptedObject::DecryptFromArchive(CPDArchive& arFile, CPDDoc* pDoc, unsigned char nReadPolicy)
{
    CPDDocument* pDocument = dynamic_cast<CPDDocument*>(pDoc);
    if (!pDocument)
        return nullptr;
    CPDEncryptedObject wrapper;
    wrapper.SetPDDocument(pDocument);
    if (!wrapper.SerializeFromArchive(arFile, nReadPolicy, nullptr) || wrapper.GetEncryptedDataLength() == 0 ||
        !wrapper.GetEncryptedData())
        return nullptr;
    unsigned char* pPlain = nullptr;
    DWORD nPlain = 0;
    if (!CPDCrypto::DecryptData(const_cast<unsigned char*>(wrapper.GetEncryptedData()),
                                wrapper.GetEncryptedDataLength(), pPlain, nPlain) ||
        !pPlain || nPlain == 0) {
        if (pPlain)
            CPDCrypto::FreeData(pPlain);
        return nullptr;
    }
    CPDAnnotation* pObject = nullptr;
    {
        CPDMemArchive plain(pPlain, nPlain, 0);
        pObject = NewAnnotation(*pDocument, CPDObjectHeader::GetObjectTypeFromArchive(plain, *pDoc, nReadPolicy));
        if (pObject) {
            pObject->SetPDDocument(pDocument);
            // A deciphered record that does not read gives no object.
            if (!pObject->SerializeFromArchive(plain, nReadPolicy, nullptr)) {
                delete pObject;
                pObject = nullptr;
            }
        }
    }
    CPDCrypto::FreeData(pPlain);
    return pObject;
}

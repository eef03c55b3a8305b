// Enciphered wrappers of arbitrary bytes, deciphered by the tests' cipher
// double: either the bytes as a wrapper record, or (first byte odd) the
// bytes as the plain record inside a wrapper made here. Whatever comes out
// is an annotation kind that writes a record.
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDEncryptedObject.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/common/pdcommon/PDCrypto.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool s_bHome = !PDTestUseHome().empty();
    (void)s_bHome;
    const uint8_t nPolicy = (data[0] & 0x02) ? PD_POLICY_EARLY : PD_POLICY_CURRENT;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) && !bytes.empty() && bytes.size() < 60000) {
        unsigned char* pCipher = nullptr;
        DWORD nCipher = 0;
        if (!CPDCrypto::EncryptData(bytes.data(), DWORD(bytes.size()), pCipher, nCipher))
            return 0;
        CPDEncryptedObject w;
        w.SetPDDocument(pDoc.get());
        w.SetObjectID(1);
        w.SetEncryptedData(uint16_t(nCipher), pCipher);
        CPDCrypto::FreeData(pCipher);
        bytes = PDTestWriteObject(w, nPolicy);
    }
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    std::unique_ptr<CPDIDObject> p(CPDEncryptedObject::DecryptFromArchive(ar, pDoc.get(), nPolicy));
    if (!p)
        return 0;
    if (p->GetObjectType() < PD_OBJ_ANNOT_LINE || p->GetObjectType() > PD_OBJ_POINTER)
        abort();
    if (PDTestWriteObject(*p, nPolicy).empty())
        abort();
    return 0;
}

// The large object's record, type bits, names and file copy.
#include "docshare/model/PDLargeObject.h"

#include "docshare/common/pdcommon/PDFile.h"

#include <memory>

namespace {

constexpr DWORD kCopyChunk = 16384;

}  // namespace

CPDLargeObject::CPDLargeObject()
{
    SetObjectType(PD_OBJ_LARGE);
}

CPDLargeObject::CPDLargeObject(const wchar_t* pFilename) : CPDLargeObject()
{
    SetFilename(pFilename);
}

CPDLargeObject::~CPDLargeObject()
{
    DeleteTempFile();
    PDFreeMem(m_pFilename);
}

void CPDLargeObject::SetPDLargeObjectStru(const PDLargeObject& struPDLargeObject)
{
    m_struLargeObject = struPDLargeObject;
    SetObjectType(PD_OBJ_LARGE);
}

void CPDLargeObject::SetLargeObjectType(uint8_t LargeObjectType)
{
    m_struLargeObject.LargeObjectType =
        static_cast<uint8_t>((m_struLargeObject.LargeObjectType & 0x80) | (LargeObjectType & 0x7F));
}

void CPDLargeObject::SetStoreType(uint8_t StoreType)
{
    m_struLargeObject.LargeObjectType =
        static_cast<uint8_t>((m_struLargeObject.LargeObjectType & 0x7F) | (StoreType & 0x80));
}

void CPDLargeObject::SetFilename(const wchar_t*) {}

void CPDLargeObject::SetOrgDocType(const wchar_t*) {}

bool CPDLargeObject::IsFileExist() const
{
    return PDFile::Exists(m_strFileNameW);
}

void CPDLargeObject::AppendFile(CPDArchive& arFileFrom, CPDArchive& arFileTo)
{
    std::unique_ptr<unsigned char, decltype(&PDFreeMem)> pChunk(static_cast<unsigned char*>(PDAllocMem(kCopyChunk)),
                                                               &PDFreeMem);
    if (!pChunk)
        return;
    const DWORD nSize = arFileFrom.GetArchiveSize();
    for (DWORD i = 0; i < nSize / kCopyChunk; ++i) {
        const DWORD n = arFileFrom.Read(pChunk.get(), kCopyChunk);
        arFileTo.Write(pChunk.get(), n);
    }
    const DWORD nRest = nSize % kCopyChunk;
    if (nRest) {
        const DWORD n = arFileFrom.Read(pChunk.get(), nRest);
        arFileTo.Write(pChunk.get(), n);
    }
}

bool CPDLargeObject::Compare(CPDObject* pObject)
{
    auto* pOther = dynamic_cast<CPDLargeObject*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    return pOther->m_strFileNameW.compare(0, m_strFileNameW.size(), m_strFileNameW) == 0;
}

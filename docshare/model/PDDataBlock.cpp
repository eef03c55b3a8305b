// Data blocks over the shared-data memory handles.
#include "docshare/model/PDDataBlock.h"

#include "base/OXTrace.h"
#include "docshare/common/pdcommon/PDMem.h"

CPDDataBlock::CPDDataBlock(DWORD dwSize)
{
    Alloc(dwSize);
}

CPDDataBlock::~CPDDataBlock()
{
    Release();
}

int CPDDataBlock::Alloc(DWORD dwSize)
{
    Release();
    OXMemHandle hMem = 0;
    if (OXMemoryAlloc(dwSize, &hMem) != OXMEM_OK)
        return 1;
    m_hMem = hMem;
    return 0;
}

void CPDDataBlock::FromHandle(OXMemHandle hMem)
{
    m_hMem = hMem;
    AddRef();
}

int CPDDataBlock::AddRef()
{
    if (!m_hMem)
        return 1;
    OXMemoryAddRef(m_hMem);
    return 0;
}

int CPDDataBlock::Release()
{
    if (!m_hMem) {
        m_dwID = 0;
        return 1;
    }
    OXMemoryRelease(m_hMem);
    m_hMem = 0;
    return 0;
}

DWORD CPDDataBlock::GetSize() const
{
    DWORD dwSize = 0;
    if (!m_hMem || OXMemoryGetSize(m_hMem, &dwSize) != OXMEM_OK)
        return 0;
    return dwSize;
}

DWORD CPDDataBlock::Read(DWORD dwOffset, void* lpData, DWORD dwSize)
{
    if (!m_hMem) {
        OXAssert("m_hMem", "PDDataBlock.cpp", __LINE__);
        return 0;
    }
    DWORD dwLength = dwSize;
    if (OXMemoryRead(m_hMem, dwOffset, lpData, &dwLength) != OXMEM_OK) {
        OXAssert("FALSE", "PDDataBlock.cpp", __LINE__);
        return 0;
    }
    return dwLength;
}

DWORD CPDDataBlock::Write(DWORD dwOffset, const void* lpData, DWORD dwSize)
{
    if (!m_hMem) {
        OXAssert("m_hMem", "PDDataBlock.cpp", __LINE__);
        return 0;
    }
    DWORD dwLength = dwSize;
    if (OXMemoryWrite(m_hMem, dwOffset, const_cast<void*>(lpData), &dwLength) != OXMEM_OK) {
        OXAssert("FALSE", "PDDataBlock.cpp", __LINE__);
        return 0;
    }
    return dwLength;
}

bool CPDDataBlock::SerializeTo(CPDArchive& ar)
{
    const DWORD dwSize = GetSize();
    unsigned char* p = dwSize ? static_cast<unsigned char*>(PDAllocMem(dwSize)) : nullptr;
    if (!p || Read(0, p, dwSize) != dwSize) {
        PDFreeMem(p);
        ar << uint32_t(0);
        return false;
    }
    ar << dwSize;
    ar.Write(p, dwSize);
    PDFreeMem(p);
    return true;
}

bool CPDDataBlock::SerializeFrom(CPDArchive& ar)
{
    m_hMem = 0;
    m_dwID = 0;
    if (ar.Remaining() < 4)
        return false;
    DWORD dwSize = 0;
    ar >> dwSize;
    // The size is checked against what the archive holds before anything is allocated.
    if (dwSize == 0 || dwSize > ar.Remaining())
        return false;
    auto* p = static_cast<unsigned char*>(PDAllocMem(dwSize));
    if (!p)
        return false;
    ar.Read(p, dwSize);
    bool bDone = Alloc(dwSize) == 0 && Write(0, p, dwSize) == dwSize;
    PDFreeMem(p);
    if (!bDone)
        Release();
    return bDone;
}

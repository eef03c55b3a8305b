#include "docshare/format/data/PDBitmapMatrix.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

template <typename T>
bool SameTable(T* a, T* b)
{
    return !a == !b && (!a || a->Compare(b));
}

} // namespace

void CPDBitmap2::SetColortable(CPDColorTable* pTable)
{
    if (pTable != m_pColorTable)
        delete m_pColorTable;
    m_pColorTable = pTable;
    if (pTable)
        m_bFlag |= PD_BMP_COLORTABLE;
}

void CPDBitmap2::SetColortableA(CPDColorTableA* pTable)
{
    if (pTable != m_pColorTableA)
        delete m_pColorTableA;
    m_pColorTableA = pTable;
    if (pTable)
        m_bFlag |= PD_BMP_COLORTABLE_A;
}

bool CPDBitmap2::SetBits(uint32_t nSize, const uint8_t* pBits)
{
    PDFreeMem(m_pBits);
    m_pBits = nullptr;
    m_nBitsSize = 0;
    if (nSize == 0 || !pBits)
        return true;
    m_pBits = static_cast<uint8_t*>(PDAllocMem(nSize));
    if (!m_pBits)
        return false;
    std::memcpy(m_pBits, pBits, nSize);
    m_nBitsSize = nSize;
    return true;
}

void CPDBitmap2::Cleanup()
{
    delete m_pColorTable;
    delete m_pColorTableA;
    m_pColorTable = nullptr;
    m_pColorTableA = nullptr;
    SetBits(0, nullptr);
}

DWORD CPDBitmap2::GetSerializeSize()
{
    uint64_t n = 12 + 3 + CPDPoint::Estimate(m_size.width, m_size.height);
    if (m_bType == PD_BMP_RAW)
        n += 1 + CPDUInt32::Estimate(m_nStride);
    // The tables held count, whichever the flag announces.
    if (m_pColorTable)
        n += m_pColorTable->GetSerializeSize();
    if (m_pColorTableA)
        n += m_pColorTableA->GetSerializeSize();
    if (m_bCompression)
        n += CPDUInt32::Estimate(m_nUnzippedSize);
    const uint32_t nBits = m_pBits ? m_nBitsSize : 0;
    n += CPDUInt32::Estimate(nBits) + static_cast<uint64_t>(nBits);
    return n > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<DWORD>(n);
}

bool CPDBitmap2::WriteBody(CPDArchive& ar, CPDDoc& oDoc)
{
    ar << m_bFlag << m_bCompression << m_bType;
    CPDPoint::Write(ar, m_size.width, m_size.height);
    if (m_bType == PD_BMP_RAW) {
        ar << m_bPixelFormat;
        CPDUInt32::Write(ar, m_nStride);
    }
    if (m_bFlag & PD_BMP_COLORTABLE) {
        CPDColorTable empty;
        (m_pColorTable ? m_pColorTable : &empty)->SerializeToArchive(ar, oDoc);
    } else if (m_bFlag & PD_BMP_COLORTABLE_A) {
        CPDColorTableA empty;
        (m_pColorTableA ? m_pColorTableA : &empty)->SerializeToArchive(ar, oDoc);
    }
    if (m_bCompression)
        CPDUInt32::Write(ar, m_nUnzippedSize);
    const uint32_t nBits = m_pBits ? m_nBitsSize : 0;
    CPDUInt32::Write(ar, nBits);
    if (nBits)
        ar.Write(m_pBits, nBits);
    return true;
}

void CPDBitmap2::ReadBody(CPDArchive& ar, CPDDoc& oDoc)
{
    Cleanup();
    m_bFlag = m_bCompression = m_bType = 0;
    ar >> m_bFlag >> m_bCompression >> m_bType;
    CPDPoint::Read(ar, m_size.width, m_size.height);
    m_bPixelFormat = 0;
    m_nStride = 0;
    if (m_bType == PD_BMP_RAW) {
        ar >> m_bPixelFormat;
        m_nStride = CPDUInt32::Read(ar);
    }
    if (m_bFlag & PD_BMP_COLORTABLE) {
        m_pColorTable = new (std::nothrow) CPDColorTable;
        if (m_pColorTable)
            m_pColorTable->SerializeFromArchive(ar, oDoc);
    } else if (m_bFlag & PD_BMP_COLORTABLE_A) {
        m_pColorTableA = new (std::nothrow) CPDColorTableA;
        if (m_pColorTableA)
            m_pColorTableA->SerializeFromArchive(ar, oDoc);
    }
    m_nUnzippedSize = m_bCompression ? CPDUInt32::Read(ar) : 0;
    const uint32_t nBits = CPDUInt32::Read(ar);
    // Bits the body does not hold are not taken.
    if (nBits == 0 || nBits >= 0x80000000u || nBits > ar.Remaining())
        return;
    m_pBits = static_cast<uint8_t*>(PDAllocMem(nBits));
    if (!m_pBits)
        return;
    m_nBitsSize = nBits;
    ar.Read(m_pBits, nBits);
}

bool CPDBitmap2::Compare(CPDObject* pObject)
{
    CPDBitmap2* p = dynamic_cast<CPDBitmap2*>(pObject);
    if (!p || p->GetObjectType() != GetObjectType())
        return false;
    if (p->m_bFlag != m_bFlag || p->m_bCompression != m_bCompression || p->m_bType != m_bType ||
        p->m_size.width != m_size.width || p->m_size.height != m_size.height || p->m_bPixelFormat != m_bPixelFormat ||
        p->m_nStride != m_nStride || p->m_nUnzippedSize != m_nUnzippedSize || p->m_nBitsSize != m_nBitsSize ||
        !m_pBits != !p->m_pBits)
        return false;
    if (m_pBits && std::memcmp(m_pBits, p->m_pBits, m_nBitsSize) != 0)
        return false;
    return SameTable(m_pColorTable, p->m_pColorTable) && SameTable(m_pColorTableA, p->m_pColorTableA);
}

bool CPDMatrix::WriteBody(CPDArchive& ar, CPDDoc&)
{
    ar << m_matrix.m11 << m_matrix.m12 << m_matrix.m21 << m_matrix.m22 << m_matrix.m31 << m_matrix.m32;
    return true;
}

void CPDMatrix::ReadBody(CPDArchive& ar, CPDDoc&)
{
    m_matrix = {};
    ar >> m_matrix.m11 >> m_matrix.m12 >> m_matrix.m21 >> m_matrix.m22 >> m_matrix.m31 >> m_matrix.m32;
}

bool CPDMatrix::Compare(CPDObject* pObject)
{
    CPDMatrix* p = dynamic_cast<CPDMatrix*>(pObject);
    if (!p || p->GetObjectType() != GetObjectType())
        return false;
    const tagPDMatrix& a = m_matrix;
    const tagPDMatrix& b = p->m_matrix;
    return PDSameFloat(a.m11, b.m11) && PDSameFloat(a.m12, b.m12) && PDSameFloat(a.m21, b.m21) &&
           PDSameFloat(a.m22, b.m22) && PDSameFloat(a.m31, b.m31) && PDSameFloat(a.m32, b.m32);
}

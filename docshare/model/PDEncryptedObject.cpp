// The enciphered wrapper's record body: the cipher text with its 16-bit
// length.
#include "docshare/model/PDEncryptedObject.h"

#include "docshare/common/pdcommon/PDMem.h"

#include <cstring>

CPDEncryptedObject::~CPDEncryptedObject()
{
    PDFreeMem(m_pEncryptedData);
}

uint8_t CPDEncryptedObject::GetSizeWidth()
{
    const uint16_t n = m_struPDEncryptedObject.EncryptedLength;
    return n <= 199 ? 1 : n < 61440 ? 2 : 4;
}

void CPDEncryptedObject::SetEncryptedData(uint16_t nLength, const unsigned char* pData)
{
    PDFreeMem(m_pEncryptedData);
    m_pEncryptedData = nullptr;
    // The length goes with the bytes: kept beside no cipher text it would
    // size a record body that is never written.
    m_struPDEncryptedObject.EncryptedLength = 0;
    if (nLength == 0 || !pData)
        return;
    m_pEncryptedData = static_cast<unsigned char*>(PDAllocMem(nLength));
    if (!m_pEncryptedData)
        return;
    std::memcpy(m_pEncryptedData, pData, nLength);
    m_struPDEncryptedObject.EncryptedLength = nLength;
}

bool CPDEncryptedObject::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < 2)
        return false;
    uint16_t n = 0;
    ar >> n;
    // A refused body leaves the held cipher text and its length together.
    if (n != 0 && n > ar.Remaining())
        return false;
    m_struPDEncryptedObject.EncryptedLength = n;
    if (n == 0)
        return true;
    PDFreeMem(m_pEncryptedData);
    m_pEncryptedData = static_cast<unsigned char*>(PDAllocMem(n));
    if (m_pEncryptedData)
        ar.Read(m_pEncryptedData, n);
    return true;
}

bool CPDEncryptedObject::WriteCoreData_Early(CPDArchive& ar)
{
    if (!m_pEncryptedData || m_struPDEncryptedObject.EncryptedLength == 0) {
        m_struPDEncryptedObject.EncryptedLength = 0;
        ar << uint16_t(0);
        return true;
    }
    ar << m_struPDEncryptedObject.EncryptedLength;
    ar.Write(m_pEncryptedData, m_struPDEncryptedObject.EncryptedLength);
    return true;
}

// The application PDU base and the version number.
#include "session/pdu/MmStreamDataPacket.h"

#include "session/pdu/MmPduStream.h"

IStreamDataPacket::~IStreamDataPacket()
{
    if (m_pMessageBlock)
        m_pMessageBlock->DestroyChained();
}

CmResult CCmVersion::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_dwValue;
    return MmStreamResult(os);
}

CmResult CCmVersion::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_dwValue;
    IntToByteArr(m_dwValue, m_byteArr);
    return MmStreamResult(is);
}

void CCmVersion::IntToByteArr(DWORD val, BYTE* btArr)
{
    for (int i = 0; i < 4; ++i)
        btArr[i] = static_cast<BYTE>(val >> (24 - 8 * i));
}

// Table-driven CRC-16 over buffers and message block chains.
#include "toolkit/CmCrc16.h"

#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmSingleton.h"
#include "toolkit/CmTrace.h"

BYTE CRC16_H_TABLE[256];
BYTE CRC16_L_TABLE[256];

void GenerateCRCTable()
{
    for (unsigned i = 0; i < 256; ++i) {
        WORD crc = 0;
        unsigned data = i;
        for (int bit = 0; bit < 8; ++bit) {
            if ((crc ^ data) & 1)
                crc = static_cast<WORD>((crc >> 1) ^ 0xA001);
            else
                crc = static_cast<WORD>(crc >> 1);
            data >>= 1;
        }
        CRC16_H_TABLE[i] = static_cast<BYTE>(crc & 0xFF);
        CRC16_L_TABLE[i] = static_cast<BYTE>(crc >> 8);
    }
}

WORD CalcCRC16(WORD& wResult, const unsigned char* pData, DWORD dwLen)
{
    CM_ASSERTE_RETURN(pData, 0);
    // Built once under the singleton lock, and built again after a clean-up
    // has destroyed the singletons.
    CCmSingletonT<CRCTAbleInit>::Instance();

    BYTE lo = static_cast<BYTE>(wResult & 0xFF);
    BYTE hi = static_cast<BYTE>(wResult >> 8);
    for (DWORD i = 0; i < dwLen; ++i) {
        const BYTE index = static_cast<BYTE>(pData[i] ^ lo);
        lo = static_cast<BYTE>(CRC16_H_TABLE[index] ^ hi);
        hi = CRC16_L_TABLE[index];
    }
    wResult = static_cast<WORD>(hi << 8 | lo);
    return wResult;
}

WORD CalcCRC16_m(WORD& wResult, const CCmMessageBlock& Data, DWORD dwLen)
{
    for (const CCmMessageBlock* p = &Data; p && dwLen > 0; p = p->GetNext()) {
        const DWORD dwBlock = p->GetTopLevelLength();
        const DWORD dwTake = dwBlock < dwLen ? dwBlock : dwLen;
        // Every block visited, an empty one too (without a read pointer it
        // only writes the assertion line).
        CalcCRC16(wResult, reinterpret_cast<const unsigned char*>(p->GetTopLevelReadPtr()), dwTake);
        dwLen -= dwTake;
    }
    return wResult;
}

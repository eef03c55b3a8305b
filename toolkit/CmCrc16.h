// CRC-16 of the reliable package connections: the reflected polynomial 0x8005
// (0xA001), table driven, no final XOR; started from 0 it is CRC-16/ARC.
#pragma once

#include "toolkit/CmDef.h"

class CCmMessageBlock;

// Entry i of the 16-bit table is the CRC of the single byte i; the "H" table
// holds its low byte and the "L" table its high byte.
extern BYTE CRC16_H_TABLE[256];
extern BYTE CRC16_L_TABLE[256];

void GenerateCRCTable();

// Its construction fills both tables; one instance per process does it.
class CRCTAbleInit
{
public:
    CRCTAbleInit() { GenerateCRCTable(); }
};

// Continues the running CRC in wResult over dwLen bytes and returns it, so a
// buffer fed in pieces gives the CRC of the whole. A null pData changes
// nothing and returns 0.
CM_OS_EXPORT WORD CalcCRC16(WORD& wResult, const unsigned char* pData, DWORD dwLen);

// The same over the first dwLen readable bytes of a chain (fewer when the
// chain holds fewer), block by block from each read position; consumes nothing.
CM_OS_EXPORT WORD CalcCRC16_m(WORD& wResult, const CCmMessageBlock& Data, DWORD dwLen);

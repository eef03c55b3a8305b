// Base64 coder of the crypto wrapper: standard alphabet, "=" padding, no
// line breaks, results in buffers the caller frees with IRiVirova::Free.
#pragma once

#include "toolkit/CmDef.h"

typedef BYTE* LPBYTE;

class CM_OS_EXPORT CCmBase64Algorithm
{
public:
    // Enough for the text of dwDataLen bytes.
    static DWORD GetEncodeBufSize(DWORD dwDataLen) { return dwDataLen / 3 * 4 + 4; }
    static DWORD GetDecodeBufSize(DWORD dwDataLen) { return dwDataLen / 4 * 3; }

    // Builds s_DecodeTable.
    static void InitDecodeTable();

    // lpOutData receives a new NUL-terminated text and dwOutLen its length
    // without the NUL; null and CM_ERROR_OUT_OF_MEMORY when it cannot be had.
    static CmResult Encode(LPBYTE lpInData, DWORD dwInLen, LPBYTE& lpOutData, DWORD& dwOutLen);
    // dwInLen must be a multiple of 4 (CM_ERROR_INVALID_ARG otherwise).
    // Characters outside the alphabet count as 0; a group whose third or
    // fourth character is "=" yields one or two bytes. The bytes are followed
    // by a zero byte in the new buffer.
    static CmResult Decode(LPBYTE lpInData, DWORD dwInLen, LPBYTE& lpOutData, DWORD& dwOutLen);

private:
    // The Base64 alphabet and a NUL.
    static const char s_EncodeTable[65];
    // The 6-bit value of each alphabet character, 0 for any other byte;
    // built once, by the first Decode.
    static BYTE s_DecodeTable[256];
    static bool s_bDecodeTableInit;
};

// An owned run of bytes with its length, compared by content and copied deeply.
#pragma once

#include "base/OXDef.h"

class OX_EXPORT COXBlob {
public:
    COXBlob();
    // nSize bytes, not initialised; 0 or a failed allocation leaves it empty.
    COXBlob(OXDWORD dwSize);
    COXBlob(unsigned char* pData, OXDWORD dwLength, int bAttach);
    COXBlob(const char* lpszText);
    COXBlob(const COXBlob& other);
    virtual ~COXBlob();

    unsigned char* GetData() const { return m_pData; }
    OXDWORD GetLength() const { return m_dwLength; }

    COXBlob& Empty();
    // With bAttach the blob takes the pointer (from new[]) and the length as
    // they are. Otherwise it copies; a failed allocation returns 0 and leaves
    // the blob unchanged. A blob may be set from its own data.
    int SetData(unsigned char* pData, OXDWORD dwLength, int bAttach);
    int CopyFrom(const unsigned char* pData, OXDWORD dwLength);
    // The text together with its terminator; a null text empties the blob.
    int CopyFrom(const char* lpszText);
    COXBlob& CopyFrom(const COXBlob& other);
    COXBlob& operator=(const COXBlob& other);

    int Equals(const unsigned char* pData, OXDWORD dwLength) const;
    int Equals(const COXBlob& other) const { return Equals(other.m_pData, other.m_dwLength); }

private:
    unsigned char* m_pData;
    OXDWORD m_dwLength;
};

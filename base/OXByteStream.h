// Big-endian byte cursor over a caller's buffer, with static single-value
// readers and writers and the host byte-order helpers.
#pragma once

#include "base/OXDef.h"

#include <atomic>

// 1 on a little-endian host, 0 on a big-endian one.
OX_EXPORT int IsLittleEndian();
// Reverses size bytes in place; returns size / 2.
OX_EXPORT int LittelEndianSwap(void* pData, int nSize);
// Leaves the bytes as they are.
OX_EXPORT int BigEndianSwap(void* pData, int nSize);

// The cursor knows no buffer length: the caller keeps it inside its buffer.
// long and unsigned long take exactly 4 bytes in a stream, as they did on the
// 32-bit platform these streams were defined on; reading sign- or
// zero-extends them.
class OX_EXPORT COXByteStream {
public:
    typedef int (*PFN_SWAP)(void*, int);

    explicit COXByteStream(unsigned char* pBuf);

    void Reset(unsigned char* pBuf);
    OXLONG Seek(OXLONG lPos);
    OXLONG Skip(OXLONG lCount);
    OXLONG Tell() const { return m_lPos; }
    unsigned char* GetData() const { return m_pBuf; }

    // A null pointer with a size, or a negative size, is reported and changes
    // nothing.
    void Write(const void* pData, OXLONG lSize);
    void Read(void* pData, OXLONG lSize);

    COXByteStream& operator<<(char v);
    COXByteStream& operator<<(unsigned char v);
    COXByteStream& operator<<(short v);
    COXByteStream& operator<<(unsigned short v);
    COXByteStream& operator<<(int v);
    COXByteStream& operator<<(unsigned int v);
    COXByteStream& operator<<(long v);
    COXByteStream& operator<<(unsigned long v);
    COXByteStream& operator<<(float v);
    COXByteStream& operator<<(double v);

    COXByteStream& operator>>(char& v);
    COXByteStream& operator>>(unsigned char& v);
    COXByteStream& operator>>(short& v);
    COXByteStream& operator>>(unsigned short& v);
    COXByteStream& operator>>(int& v);
    COXByteStream& operator>>(unsigned int& v);
    COXByteStream& operator>>(long& v);
    COXByteStream& operator>>(unsigned long& v);
    COXByteStream& operator>>(float& v);
    COXByteStream& operator>>(double& v);

    static int WriteChar(unsigned char* pBuf, OXLONG lOffset, char v);
    static int WriteUChar(unsigned char* pBuf, OXLONG lOffset, unsigned char v);
    static int WriteShort(unsigned char* pBuf, OXLONG lOffset, int16_t v);
    static int WriteUShort(unsigned char* pBuf, OXLONG lOffset, uint16_t v);
    static int WriteInt(unsigned char* pBuf, OXLONG lOffset, int32_t v);
    static int WriteUInt(unsigned char* pBuf, OXLONG lOffset, uint32_t v);
    static int WriteLong(unsigned char* pBuf, OXLONG lOffset, OXLONG v);
    static int WriteULong(unsigned char* pBuf, OXLONG lOffset, OXDWORD v);
    static int WriteFloat(unsigned char* pBuf, OXLONG lOffset, float v);
    static int WriteDouble(unsigned char* pBuf, OXLONG lOffset, double v);

    static char ReadChar(const unsigned char* pBuf, OXLONG lOffset);
    static unsigned char ReadUChar(const unsigned char* pBuf, OXLONG lOffset);
    static int16_t ReadShort(const unsigned char* pBuf, OXLONG lOffset);
    static uint16_t ReadUShort(const unsigned char* pBuf, OXLONG lOffset);
    static int32_t ReadInt(const unsigned char* pBuf, OXLONG lOffset);
    static uint32_t ReadUInt(const unsigned char* pBuf, OXLONG lOffset);
    static OXLONG ReadLong(const unsigned char* pBuf, OXLONG lOffset);
    static OXDWORD ReadULong(const unsigned char* pBuf, OXLONG lOffset);
    static float ReadFloat(const unsigned char* pBuf, OXLONG lOffset);
    static double ReadDouble(const unsigned char* pBuf, OXLONG lOffset);

    // Converts size bytes between host and stream order in place.
    static void Swap(void* pData, int nSize);

    // The byte-order function, chosen at its first use.
    static std::atomic<PFN_SWAP> s_pfnSwap;

private:
    unsigned char* m_pBuf;
    OXLONG m_lPos;
};

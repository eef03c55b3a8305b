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

// A stream bound with a size covers that many bytes and never reads or writes
// outside them. Like the toolkit's byte stream it latches the first failure
// of each direction: a read or write that does not fit (or a caller error) is
// reported through OXAssert, copies nothing, leaves the position and the
// target as they were, and every later call of that direction does nothing,
// so a codec can run a whole sequence and test IsGood() once at the end.
// A stream bound without a size knows no length: its caller keeps the cursor
// inside the buffer; a null pointer or a negative size is reported and copies
// nothing, and since that call alone is refused, nothing latches.
// Untrusted bytes go through the sized forms.
// long and unsigned long take exactly 4 bytes in a stream, as they did on the
// 32-bit platform these streams were defined on; reading sign- or
// zero-extends them.
class OX_EXPORT COXByteStream {
public:
    typedef int (*PFN_SWAP)(void*, int);

    // The stream covers lSize bytes at pBuf; a null buffer or a negative size
    // is reported and leaves a stream of no bytes.
    COXByteStream(unsigned char* pBuf, OXLONG lSize);
    // The stream has no bound; a null buffer is reported.
    COXByteStream(unsigned char* pBuf);

    // Rebinds the stream and clears both failures.
    void Reset(unsigned char* pBuf, OXLONG lSize);
    void Reset(unsigned char* pBuf);
    // Both return the previous position. In a sized stream a position outside
    // 0 to the size is reported, latches both directions and leaves the
    // position unchanged; a stream without a bound takes any position.
    OXLONG Seek(OXLONG lPos);
    OXLONG Skip(OXLONG lCount);
    OXLONG Tell() const { return m_lPos; }
    // 0 for a stream without a bound.
    OXLONG GetSize() const { return m_lSize; }
    unsigned char* GetData() const { return m_pBuf; }

    // True while neither direction has failed.
    bool IsGood() const { return !m_bReadFailed && !m_bWriteFailed; }
    bool IsReadGood() const { return !m_bReadFailed; }
    bool IsWriteGood() const { return !m_bWriteFailed; }

    // lSize 0 does nothing and does not look at pData. A null pointer with a
    // size, a negative size or a run that does not fit fails as above.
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

    // One value at lOffset of a buffer of lBufSize bytes. A writer returns
    // the number of bytes stored, or 0 (reported, nothing stored) when the
    // value does not fit; a reader returns 0 (reported) in that case.
    static int WriteChar(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, char v);
    static int WriteUChar(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, unsigned char v);
    static int WriteShort(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, int16_t v);
    static int WriteUShort(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, uint16_t v);
    static int WriteInt(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, int32_t v);
    static int WriteUInt(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, uint32_t v);
    static int WriteLong(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, OXLONG v);
    static int WriteULong(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, OXDWORD v);
    static int WriteFloat(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, float v);
    static int WriteDouble(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, double v);

    static char ReadChar(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset);
    static unsigned char ReadUChar(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset);
    static int16_t ReadShort(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset);
    static uint16_t ReadUShort(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset);
    static int32_t ReadInt(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset);
    static uint32_t ReadUInt(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset);
    static OXLONG ReadLong(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset);
    static OXDWORD ReadULong(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset);
    static float ReadFloat(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset);
    static double ReadDouble(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset);

    // The same at lOffset of a buffer whose bounds the caller keeps; a null
    // buffer is reported, a writer then returns 0 and a reader 0.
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
    // Binds a buffer at position 0 with both directions good.
    void Bind(unsigned char* pBuf, bool bBounded, OXLONG lSize);
    // Checks a run of lSize bytes from the position (reported when it does
    // not fit), latching bFailed in a sized stream; true when it may be
    // copied.
    bool Admit(const void* pData, OXLONG lSize, bool& bFailed);

    unsigned char* m_pBuf;
    bool m_bBounded;
    OXLONG m_lSize;
    OXLONG m_lPos;
    bool m_bReadFailed;
    bool m_bWriteFailed;
};

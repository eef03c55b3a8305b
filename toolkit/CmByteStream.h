// Typed cursor that encodes and decodes integers and length-prefixed strings
// over a message block chain, in network or little-endian byte order.
#pragma once

#include <endian.h>

#include <cstdint>
#include <cstring>

#include "toolkit/CmDef.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTrace.h"

// A 16-bit length field cannot carry this value; it marks a corrupt string.
#define STRING_LEN_MAX 65535

// Host order to big-endian (network) order and back; on the little-endian
// hosts the system runs on this reverses the bytes. The two Swap forms take a
// 32-bit and a 16-bit word (the recorded files' `unsigned long` is 32 bits).
class CCmHostNetworkConvertorNormal
{
public:
    static void Swap(uint32_t& aValue) { aValue = htobe32(aValue); }
    static void Swap(uint16_t& aValue) { aValue = htobe16(aValue); }

    static void Swap4(const void* aFrom, void* aTo)
    {
        uint32_t dw;
        std::memcpy(&dw, aFrom, sizeof(dw));
        Swap(dw);
        std::memcpy(aTo, &dw, sizeof(dw));
    }

    static void Swap2(const void* aFrom, void* aTo)
    {
        uint16_t w;
        std::memcpy(&w, aFrom, sizeof(w));
        Swap(w);
        std::memcpy(aTo, &w, sizeof(w));
    }
};

// Host order to little-endian order and back: no change on the system's hosts.
class CCmHostNetworkConvertorIntel
{
public:
    static void Swap(uint32_t& aValue) { aValue = htole32(aValue); }
    static void Swap(uint16_t& aValue) { aValue = htole16(aValue); }
};

// The first failed read and the first failed write are latched separately;
// after that every call of that direction does nothing but trace, so a codec
// runs its whole sequence and tests IsGood() once. A value whose read fails
// keeps what it held.
//
// `long` and `unsigned long` are 4 bytes on the wire, as on the 32-bit
// platform the format comes from: wider values are cut to their low 32 bits
// when written, and read back sign- or zero-extended. (uint64_t is
// `unsigned long` here, so it too travels as 4 bytes.)
template <class StreamType, class ConvertorType>
class CCmByteStreamT
{
public:
    explicit CCmByteStreamT(StreamType& aStream) : m_Block(aStream), m_ResultRead(CM_OK), m_ResultWrite(CM_OK) {}

    CCmByteStreamT(const CCmByteStreamT&) = delete;
    CCmByteStreamT& operator=(const CCmByteStreamT&) = delete;

    BOOL IsGood() const { return m_ResultRead == CM_OK && m_ResultWrite == CM_OK; }

    // Writes aCount bytes at the chain's write position; on a short write the
    // bytes that fitted stay written and CM_ERROR_PARTIAL_DATA is latched.
    CCmByteStreamT& Write(const void* aData, DWORD aCount)
    {
        if (m_ResultWrite == CM_OK) {
            DWORD ulWritten = 0;
            m_ResultWrite = m_Block.Write(aData, aCount, &ulWritten);
            if (m_ResultWrite == CM_OK)
                CM_ASSERTE(ulWritten == aCount);
        }
        if (m_ResultWrite != CM_OK)
            CM_ERROR_TRACE_THIS("CCmByteStreamT::Write, can't write. m_ResultWrite=" << m_ResultWrite);
        return *this;
    }

    // Reads and consumes aCount bytes (a null aData skips them); on a short
    // read what was there is consumed and CM_ERROR_PARTIAL_DATA is latched.
    CCmByteStreamT& Read(void* aData, DWORD aCount)
    {
        if (m_ResultRead == CM_OK) {
            DWORD ulRead = 0;
            m_ResultRead = m_Block.Read(aData, aCount, &ulRead, TRUE);
            if (m_ResultRead == CM_OK)
                CM_ASSERTE(ulRead == aCount);
        }
        if (m_ResultRead != CM_OK)
            CM_ERROR_TRACE_THIS("CCmByteStreamT::Read, can't read. m_ResultRead=" << m_ResultRead);
        return *this;
    }

    CCmByteStreamT& operator<<(char aValue) { return Write(&aValue, 1); }
    CCmByteStreamT& operator<<(unsigned char aValue) { return Write(&aValue, 1); }
    CCmByteStreamT& operator<<(bool aValue) { return *this << static_cast<unsigned char>(aValue ? 1 : 0); }
    CCmByteStreamT& operator<<(short aValue) { return *this << static_cast<unsigned short>(aValue); }
    CCmByteStreamT& operator<<(unsigned short aValue) { return WriteSwapped<uint16_t>(aValue); }
    CCmByteStreamT& operator<<(int aValue) { return WriteSwapped<uint32_t>(static_cast<uint32_t>(aValue)); }
    CCmByteStreamT& operator<<(unsigned int aValue) { return WriteSwapped<uint32_t>(aValue); }
    CCmByteStreamT& operator<<(long aValue) { return WriteSwapped<uint32_t>(static_cast<uint32_t>(aValue)); }
    CCmByteStreamT& operator<<(unsigned long aValue) { return WriteSwapped<uint32_t>(static_cast<uint32_t>(aValue)); }

    // IEEE 754 bits in the stream's byte order; a long double travels as a double.
    CCmByteStreamT& operator<<(float aValue)
    {
        uint32_t dw;
        std::memcpy(&dw, &aValue, sizeof(dw));
        return WriteSwapped<uint32_t>(dw);
    }
    CCmByteStreamT& operator<<(double aValue)
    {
        uint64_t qw;
        std::memcpy(&qw, &aValue, sizeof(qw));
        SwapWord64(qw);
        return Write(&qw, sizeof(qw));
    }
    CCmByteStreamT& operator<<(long double aValue) { return *this << static_cast<double>(aValue); }

    // A null text is written as the empty string.
    CCmByteStreamT& operator<<(const char* aStr) { return WriteString(aStr, aStr ? std::strlen(aStr) : 0); }
    CCmByteStreamT& operator<<(const CCmString& aStr) { return WriteString(aStr.data(), aStr.length()); }

    CCmByteStreamT& operator>>(char& aValue) { return ReadInto(&aValue, 1); }
    CCmByteStreamT& operator>>(unsigned char& aValue) { return ReadInto(&aValue, 1); }
    CCmByteStreamT& operator>>(bool& aValue)
    {
        unsigned char b;
        if (ReadRaw(&b, 1))
            aValue = b != 0;
        return *this;
    }
    CCmByteStreamT& operator>>(short& aValue) { return ReadSwapped<uint16_t>(aValue); }
    CCmByteStreamT& operator>>(unsigned short& aValue) { return ReadSwapped<uint16_t>(aValue); }
    CCmByteStreamT& operator>>(int& aValue) { return ReadSwapped<uint32_t>(aValue); }
    CCmByteStreamT& operator>>(unsigned int& aValue) { return ReadSwapped<uint32_t>(aValue); }
    CCmByteStreamT& operator>>(long& aValue)
    {
        uint32_t dw;
        if (ReadSwappedRaw(dw))
            aValue = static_cast<int32_t>(dw);
        return *this;
    }
    CCmByteStreamT& operator>>(unsigned long& aValue) { return ReadSwapped<uint32_t>(aValue); }

    CCmByteStreamT& operator>>(float& aValue)
    {
        uint32_t dw;
        if (ReadSwappedRaw(dw))
            std::memcpy(&aValue, &dw, sizeof(dw));
        return *this;
    }
    CCmByteStreamT& operator>>(double& aValue)
    {
        uint64_t qw;
        if (ReadWord64(qw))
            std::memcpy(&aValue, &qw, sizeof(qw));
        return *this;
    }
    CCmByteStreamT& operator>>(long double& aValue)
    {
        uint64_t qw;
        if (ReadWord64(qw)) {
            double d;
            std::memcpy(&d, &qw, sizeof(qw));
            aValue = d;
        }
        return *this;
    }

    // A 16-bit length and the bytes. A length of STRING_LEN_MAX or more
    // cannot be carried: nothing is written and the write error is latched,
    // so the loss shows in IsGood() rather than as a missing field.
    CCmByteStreamT& WriteString(const char* aStr, size_t aLen)
    {
        const size_t ll = aLen;
        if (ll >= STRING_LEN_MAX) {
            CM_ASSERTE(ll < STRING_LEN_MAX);
            return LatchWrite(CM_ERROR_UNEXPECTED);
        }
        return WriteCounted<unsigned short>(aStr, ll);
    }

    // A length of 0 leaves aStr as it was, and so does a length that cannot
    // be read. Any other length empties aStr, sizes it to the length and
    // reads into it: a length past the data leaves the bytes there were
    // followed by zeros, with the short read latched.
    CCmByteStreamT& operator>>(CCmString& aStr)
    {
        unsigned short len = 0;
        if (!ReadSwappedRaw(len))
            return *this;
        if (len == STRING_LEN_MAX) {
            CM_ASSERTE(len < STRING_LEN_MAX);
            CM_ERROR_TRACE_THIS("CCmByteStreamT::operator>>CCmString, too long, len=" << len);
            m_ResultRead = CM_ERROR_UNEXPECTED;
            return *this;
        }
        if (len == 0)
            return *this;
        aStr.clear();
        aStr.resize(len);
        return Read(&aStr[0], len);
    }

    // A 32-bit length and the bytes, for texts beyond the 16-bit form.
    CCmByteStreamT& WriteStringWith4BytesLength(const char* aStr, size_t aLen)
    {
        if (aLen > UINT32_MAX) {
            CM_ASSERTE(aLen <= UINT32_MAX);
            return LatchWrite(CM_ERROR_UNEXPECTED);
        }
        return WriteCounted<uint32_t>(aStr, aLen);
    }

    CCmByteStreamT& ReadStringWith4BytesLength(CCmString& aStr)
    {
        uint32_t len = 0;
        if (!ReadSwappedRaw(len))
            return *this;
        return ReadStringBody(aStr, len);
    }

private:
    friend struct CCmByteStreamTestPeer;
    CmResult GetReadResult() const { return m_ResultRead; }
    CmResult GetWriteResult() const { return m_ResultWrite; }

    CCmByteStreamT& LatchWrite(CmResult aResult)
    {
        if (m_ResultWrite == CM_OK)
            m_ResultWrite = aResult;
        return *this;
    }

    // The length in the width Len, then the bytes; aLen fits in Len.
    template <class Len>
    CCmByteStreamT& WriteCounted(const char* aStr, size_t aLen)
    {
        if (!aStr && aLen != 0) {
            CM_ASSERTE(aStr);
            return LatchWrite(CM_ERROR_NULL_POINTER);
        }
        *this << static_cast<Len>(aLen);
        if (aLen != 0)
            Write(aStr, static_cast<DWORD>(aLen));
        return *this;
    }

    bool ReadRaw(void* aData, DWORD aCount)
    {
        Read(aData, aCount);
        return m_ResultRead == CM_OK;
    }

    // Reads into a scratch copy so that the target keeps its value on failure.
    template <class T>
    CCmByteStreamT& ReadInto(T* aValue, DWORD aCount)
    {
        T tmp;
        if (ReadRaw(&tmp, aCount))
            *aValue = tmp;
        return *this;
    }

    // A double's eight bytes in the stream's byte order, built from the
    // convertor's 32-bit swap: each half is swapped, and the halves change
    // places when the convertor reverses bytes.
    static void SwapWord64(uint64_t& aValue)
    {
        uint32_t probe = 1;
        ConvertorType::Swap(probe);
        uint32_t hi = static_cast<uint32_t>(aValue >> 32);
        uint32_t lo = static_cast<uint32_t>(aValue);
        ConvertorType::Swap(hi);
        ConvertorType::Swap(lo);
        if (probe != 1)
            aValue = (static_cast<uint64_t>(lo) << 32) | hi;
        else
            aValue = (static_cast<uint64_t>(hi) << 32) | lo;
    }

    bool ReadWord64(uint64_t& aValue)
    {
        uint64_t qw;
        if (!ReadRaw(&qw, sizeof(qw)))
            return false;
        SwapWord64(qw);
        aValue = qw;
        return true;
    }

    template <class Wire>
    CCmByteStreamT& WriteSwapped(Wire aValue)
    {
        ConvertorType::Swap(aValue);
        return Write(&aValue, sizeof(aValue));
    }

    template <class Wire>
    bool ReadSwappedRaw(Wire& aValue)
    {
        Wire w;
        if (!ReadRaw(&w, sizeof(w)))
            return false;
        ConvertorType::Swap(w);
        aValue = w;
        return true;
    }

    template <class Wire, class T>
    CCmByteStreamT& ReadSwapped(T& aValue)
    {
        Wire w;
        if (ReadSwappedRaw(w))
            aValue = static_cast<T>(w);
        return *this;
    }

    // The bytes of a string whose 32-bit length field was read; a length
    // longer than the chain consumes what is there and latches the short
    // read without allocating for the claimed length, which may be 4 GiB.
    CCmByteStreamT& ReadStringBody(CCmString& aStr, uint32_t aLen)
    {
        if (aLen == 0)
            return *this;
        if (aLen > m_Block.GetChainedLength())
            return Read(nullptr, aLen);
        CCmString str(aLen, '\0');
        if (ReadRaw(&str[0], aLen))
            aStr.swap(str);
        return *this;
    }

    StreamType& m_Block;
    CmResult m_ResultRead;
    CmResult m_ResultWrite;
};

typedef CCmByteStreamT<CCmMessageBlock, CCmHostNetworkConvertorNormal> CCmByteStreamNetwork;
typedef CCmByteStreamT<CCmMessageBlock, CCmHostNetworkConvertorIntel> CCmByteStreamIntel;

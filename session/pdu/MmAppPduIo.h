// Field readers and writers of the application PDUs: a byte stream of the
// PDU's byte order for its own fields, the identifier codec for identifiers,
// and one verdict for both, so that a short identifier fails its PDU as any
// other short field does.
#pragma once

#include <cstdint>

#include "session/pdu/MmSID.h"
#include "toolkit/CmByteStream.h"
#include "toolkit/CmMessageBlock.h"

template <class Stream>
class CMmPduReaderT
{
public:
    explicit CMmPduReaderT(CCmMessageBlock& aMb) : m_mb(aMb), m_is(aMb) {}

    CMmPduReaderT(const CMmPduReaderT&) = delete;
    CMmPduReaderT& operator=(const CMmPduReaderT&) = delete;

    // Reads the fields in order. Once a read fell short, every later field
    // is a failed read too: the stream skips it and traces it, as does the
    // identifier codec, and the field keeps its value. After Fail() nothing
    // more is read.
    template <class... Fields>
    CMmPduReaderT& operator()(Fields&... aFields)
    {
        (Get(aFields), ...);
        return *this;
    }

    // aCount raw bytes; a null aData skips them.
    CMmPduReaderT& Bytes(void* aData, DWORD aCount)
    {
        if (!m_bFailed && aCount != 0)
            m_is.Read(aData, aCount);
        return *this;
    }

    // Marks the PDU as failed although every read succeeded (a field's value
    // says the PDU cannot be whole).
    void Fail() { m_bFailed = true; }

    bool IsGood() const { return !m_bFailed && !m_bIdFailed && m_is.IsGood(); }
    // The block, for a nested codec that reads with a stream of its own.
    CCmMessageBlock& Block() { return m_mb; }
    // Unread bytes of the whole chain.
    DWORD Left() const { return m_mb.GetChainedLength(); }
    // Whether aCount entries of aSize bytes fit the unread bytes, computed
    // without overflow.
    bool Fits(uint64_t aCount, uint64_t aSize) const { return aCount * aSize <= Left(); }

private:
    // A short read consumes what was left, so the reads behind a failed one
    // find the block empty.
    void Get(CMmSID& aId)
    {
        if (!m_bFailed && aId.Decode(m_mb) != CM_OK)
            m_bIdFailed = true;
    }
    template <class T>
    void Get(T& aValue)
    {
        if (!m_bFailed)
            m_is >> aValue;
    }

    CCmMessageBlock& m_mb;
    Stream m_is;
    bool m_bFailed = false;    // Fail(): a field's value ends the reading
    bool m_bIdFailed = false;  // an identifier fell short
};

template <class Stream>
class CMmPduWriterT
{
public:
    explicit CMmPduWriterT(CCmMessageBlock& aMb) : m_mb(aMb), m_os(aMb) {}

    CMmPduWriterT(const CMmPduWriterT&) = delete;
    CMmPduWriterT& operator=(const CMmPduWriterT&) = delete;

    // Writes the fields in order; after a failure nothing more is written.
    template <class... Fields>
    CMmPduWriterT& operator()(const Fields&... aFields)
    {
        (Put(aFields), ...);
        return *this;
    }

    // aCount raw bytes; bytes that are announced but missing fail the PDU.
    CMmPduWriterT& Bytes(const void* aData, DWORD aCount)
    {
        if (aCount == 0)
            return *this;
        if (!aData)
            m_bFailed = true;
        if (IsGood())
            m_os.Write(aData, aCount);
        return *this;
    }

    void Fail() { m_bFailed = true; }
    bool IsGood() const { return !m_bFailed && m_os.IsGood(); }
    // The block, for a nested codec that writes with a stream of its own.
    CCmMessageBlock& Block() { return m_mb; }

private:
    void Put(const CMmSID& aId)
    {
        if (IsGood() && aId.Encode(m_mb) != CM_OK)
            m_bFailed = true;
    }
    template <class T>
    void Put(const T& aValue)
    {
        if (IsGood())
            m_os << aValue;
    }

    CCmMessageBlock& m_mb;
    Stream m_os;
    bool m_bFailed = false;
};

typedef CMmPduReaderT<CCmByteStreamNetwork> CMmPduReader;
typedef CMmPduWriterT<CCmByteStreamNetwork> CMmPduWriter;
// The bodies of the two index PDUs are little-endian.
typedef CMmPduReaderT<CCmByteStreamIntel> CMmPduReaderLE;
typedef CMmPduWriterT<CCmByteStreamIntel> CMmPduWriterLE;

// Helpers of the session PDU tests, fuzz targets and benchmarks: message
// block chains cut where a test says, readable bytes, hex text, and encoding
// a PDU into a block of exactly its GetLength().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/CmMessageBlock.h"

typedef std::vector<uint8_t> MmBytes;

// A chain over a copy of some bytes, cut into blocks at the given offsets
// (ascending, inside the bytes). Each block holds exactly its share, so a read
// past the data shows. The chain owns its blocks.
class MmTestChain
{
public:
    explicit MmTestChain(const MmBytes& aBytes, const std::vector<size_t>& aCuts = {});
    MmTestChain(const uint8_t* aData, size_t aSize, const std::vector<size_t>& aCuts = {});

    CCmMessageBlock& Head() { return *m_blocks.front(); }
    size_t BlockCount() const { return m_blocks.size(); }

private:
    std::vector<std::unique_ptr<CCmMessageBlock>> m_blocks;
};

// Unread bytes of a chain, not consumed.
MmBytes MmReadable(const CCmMessageBlock& aMb);

MmBytes MmFromHex(const std::string& aHex);
std::string MmToHex(const void* aData, size_t aSize);
inline std::string MmToHex(const std::string& aStr) { return MmToHex(aStr.data(), aStr.size()); }
inline std::string MmToHex(const MmBytes& aBytes) { return MmToHex(aBytes.data(), aBytes.size()); }

// Cut points that split aSize bytes into aBlocks pieces, chosen from aSeed;
// some pieces may be empty.
std::vector<size_t> MmCutsFromSeed(size_t aSize, unsigned aBlocks, uint32_t aSeed);

// "name=value" words appended to a dump line: numbers in decimal, bytes as
// "x" and hex.
class MmDumpFields
{
public:
    explicit MmDumpFields(std::string& aOut) : m_out(aOut) {}

    MmDumpFields& Num(const std::string& aName, uint64_t aValue)
    {
        Add(aName, std::to_string(aValue));
        return *this;
    }
    MmDumpFields& Bytes(const std::string& aName, const std::string& aValue)
    {
        Add(aName, "x" + MmToHex(aValue));
        return *this;
    }
    MmDumpFields& Bytes(const std::string& aName, const void* aData, size_t aSize)
    {
        Add(aName, "x" + MmToHex(aData, aSize));
        return *this;
    }

private:
    void Add(const std::string& aName, const std::string& aValue)
    {
        if (!m_out.empty())
            m_out += ' ';
        m_out += aName + "=" + aValue;
    }

    std::string& m_out;
};

// What a sender does: a block of GetLength() bytes, Encode, the bytes written.
template <class Pdu>
MmBytes MmEncode(const Pdu& aPdu, int32_t* pResult = nullptr)
{
    CCmMessageBlock mb(aPdu.GetLength());
    const int32_t rv = const_cast<Pdu&>(aPdu).Encode(mb);
    if (pResult)
        *pResult = rv;
    return MmReadable(mb);
}

// Chains, hex text and readable bytes for the session PDU tests.
#include "session/pdu/tests/MmPduTestUtil.h"

#include <algorithm>
#include <cstdio>

// Builds the block chains that the tests decode from, and turns bytes into hex text and back. This
// constructor hands over to the pointer form, which copies the bytes piece by piece, links each
// block to the one before and keeps ownership in m_blocks. MmCutsFromSeed supplies repeatable cut
// points for it.
MmTestChain::MmTestChain(const MmBytes& aBytes, const std::vector<size_t>& aCuts)
    : MmTestChain(aBytes.data(), aBytes.size(), aCuts)
{
}

MmTestChain::MmTestChain(const uint8_t* aData, size_t aSize, const std::vector<size_t>& aCuts)
{
    size_t begin = 0;
    // Runs once more than there are cuts, so even no bytes and no cuts give one block and Head()
    // has something to return.
    for (size_t i = 0; i <= aCuts.size(); ++i) {
        // Clamps a cut between the previous one and the end: 5 bytes cut at {2, 9} give pieces of
        // 2, 3 and 0 bytes.
        const size_t end = i < aCuts.size() ? std::min(std::max(aCuts[i], begin), aSize) : aSize;
        const DWORD len = static_cast<DWORD>(end - begin);
        // A block of 0 bytes has no data; give empty pieces one byte of room.
        auto mb = std::make_unique<CCmMessageBlock>(len == 0 ? 1 : len);
        if (len != 0)
            mb->Write(aData + begin, len);
        if (!m_blocks.empty())
            m_blocks.back()->Append(mb.get());
        m_blocks.push_back(std::move(mb));
        begin = end;
    }
}

MmBytes MmReadable(const CCmMessageBlock& aMb)
{
    MmBytes bytes(aMb.GetChainedLength());
    if (!bytes.empty())
        aMb.Peek(bytes.data(), static_cast<DWORD>(bytes.size()));
    return bytes;
}

MmBytes MmFromHex(const std::string& aHex)
{
    MmBytes bytes;
    int high = -1;
    for (char c : aHex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        // high waits for its partner across skipped characters, so "0 1" is one byte; a last
        // single digit is dropped.
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return bytes;
}

std::string MmToHex(const void* aData, size_t aSize)
{
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* p = static_cast<const uint8_t*>(aData);
    std::string hex;
    hex.reserve(aSize * 2);
    for (size_t i = 0; i < aSize; ++i) {
        hex += kDigits[p[i] >> 4];
        hex += kDigits[p[i] & 0xF];
    }
    return hex;
}

std::vector<size_t> MmCutsFromSeed(size_t aSize, unsigned aBlocks, uint32_t aSeed)
{
    std::vector<size_t> cuts;
    if (aBlocks < 2)
        return cuts;
    // The 1 keeps seed 0 from starting the xorshift at 0, which it would never leave.
    uint32_t x = aSeed * 2654435761u + 1;
    for (unsigned i = 1; i < aBlocks; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        cuts.push_back(aSize == 0 ? 0 : x % (aSize + 1));
    }
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

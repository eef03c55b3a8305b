// PDUs whose bodies are flagged as enciphered, deciphered through the crypto
// module under a fixed key: whatever the plain bytes hold, the body reader
// stays inside them and the framing goes on behind the PDU.
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/playback/PDPduFrames.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool Setup()
{
    static const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    static const uint8_t kIV[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    static CDvSessionKeys s_keys;
    LoadCryptoEngine();
    s_keys.SetSessionKey(kKey, 16);
    s_keys.SetIVec(kIV, 16);
    s_keys.m_bNewCrypto = 1;
    CPDCrypto::UseSessionKeys(&s_keys);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bReady = Setup();
    (void)s_bReady;
    if (size < 2)
        return 0;
    // The first byte picks the type; the rest is the body, behind a version-7
    // header with bit 0 set.
    std::vector<uint8_t> bytes = {7, 16, 0, data[0]};
    const uint32_t nSize = uint32_t(16 + size - 1);
    for (uint32_t v : {nSize, 0u, 1u})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    bytes.insert(bytes.end(), data + 1, data + size);
    // A plain PDU behind it must still be found.
    const uint8_t kTail[] = {7, 16, 0, 5, 29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    bytes.insert(bytes.end(), kTail, kTail + sizeof(kTail));
    CPDPduFrames frames(bytes.data(), uint32_t(bytes.size()));
    tagPDPduFrame f;
    if (!frames.Next(f) || f.nEnd != nSize)
        abort();
    if (!frames.Next(f) || f.nResult != PD_PDU_OK || f.pPdu->GetPDUType() != 5)
        abort();
    return 0;
}

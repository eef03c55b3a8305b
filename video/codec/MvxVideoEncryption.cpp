// Encryption stage of encoded video.
#include "video/codec/MvxVideoEncryption.h"

#include <cstring>
#include <new>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxTrace.h"
#include "video/rtp/SvcNAL.h"

#ifndef MVX_SUCCEEDED
// Splits an encoder output into its NAL units, encrypts the body of those that qualify and sends
// every unit on as a record of its own. OnOutputData reuses the caller's record for this, so its
// fields are overwritten. Encrypted units are assembled in one member buffer that the next one
// overwrites, so the data sink must be done with the bytes, or have copied them, when its call
// returns.
#define MVX_SUCCEEDED(rv) ((rv) == MVX_S_OK)
#endif

namespace {

// Start code, NAL header and the 11 bytes after it travel in the clear so a
// receiver can still find and classify the unit.
constexpr int kClearBytes = 16;
constexpr uint32_t kInitialBufferLen = 65536;
// H.264 gives type 6 to supplemental enhancement information; these units are sent on unencrypted.
constexpr BYTE kNalSei = 6;

} // namespace

// If the allocation fails the length is 0, so the first unit to encrypt tries again.
CMvxVideoEncryption::CMvxVideoEncryption()
    : m_pEncrytBuffer(new (std::nothrow) unsigned char[kInitialBufferLen]),
      m_dwEncrytBufferLen(m_pEncrytBuffer ? kInitialBufferLen : 0)
{
}

CMvxVideoEncryption::~CMvxVideoEncryption() = default;

int32_t CMvxVideoEncryption::OnOutputData(CMvxEncoderOutput& output)
{
    // Without both sinks the output is dropped and still counts as success; nothing goes out
    // unencrypted in its place.
    if (!m_pEncryptSink || !m_pDataSink)
        return MVX_S_OK;

    // The next stage may rewrite the record, so what describes the units is
    // taken first.
    const uint32_t timeStamp = output.time_stamp;
    unsigned char* const data = output.pDataStream;
    const int32_t count = output.nal_count;
    if (count < 0 || count > MVX_MAX_NAL_COUNT || (count > 0 && !data))
        return MVX_E_INVALIDARG;
    int32_t lens[MVX_MAX_NAL_COUNT];
    // Checking the lengths before the sending loop means a negative one stops the call before any
    // unit has gone out.
    for (int32_t i = 0; i < count; ++i) {
        if (output.nLen[i] < 0)
            return MVX_E_INVALIDARG;
        lens[i] = output.nLen[i];
    }

    size_t offset = 0;
    for (int32_t i = 0; i < count; ++i) {
        unsigned char* const unit = data + offset;
        const int32_t len = lens[i];
        // Advanced here for clear and encrypted units alike, using the saved length, as nLen[0] is
        // overwritten below.
        offset += static_cast<size_t>(len);

        unsigned char* piece = unit;
        int32_t pieceLen = len;
        // A unit of 16 bytes or less has nothing beyond its clear part. The type is read at offset
        // 4, after a four-byte start code.
        if (len > kClearBytes && CSvcNAL::GetNALType(unit + 4) != kNalSei) {
            unsigned char* pTemp = nullptr;
            int TempOutLen = 0;
            const int32_t lResult = m_pEncryptSink->Encrypt(unit + kClearBytes, len - kClearBytes, &pTemp, TempOutLen);
            MVX_ASSERTE_RETURN(((MVX_S_OK == lResult) && pTemp && TempOutLen > 0), MVX_E_INVALIDARG);
            // The cipher may change the length: if the 84 bytes after the clear part of a 100-byte
            // unit come back as 96, the new unit takes 112.
            const uint32_t need = static_cast<uint32_t>(TempOutLen) + kClearBytes;
            if (need > m_dwEncrytBufferLen) {
                m_pEncrytBuffer.reset(new (std::nothrow) unsigned char[need]);
                m_dwEncrytBufferLen = m_pEncrytBuffer ? need : 0;
            }
            if (!m_pEncrytBuffer) {
                // The cipher's block still has to go back to it.
                m_pEncryptSink->FreeBlock(pTemp);
                MVX_ASSERTE_RETURN((m_pEncrytBuffer), MVX_E_INVALIDARG);
            }
            std::memcpy(m_pEncrytBuffer.get(), unit, kClearBytes);
            std::memcpy(m_pEncrytBuffer.get() + kClearBytes, pTemp, static_cast<size_t>(TempOutLen));
            piece = m_pEncrytBuffer.get();
            pieceLen = static_cast<int32_t>(need);
            // The block has been copied by now, so a failure to free it is only asserted and the
            // unit is still sent.
            const int32_t lret = m_pEncryptSink->FreeBlock(pTemp);
            MVX_ASSERTE(MVX_SUCCEEDED(lret));
        }

        // Set again for each unit, because the sink may have altered the record during the
        // previous call.
        output.time_stamp = timeStamp;
        output.pDataStream = piece;
        output.nLen[0] = pieceLen;
        output.nTotalLen = pieceLen;
        output.nal_count = 1;
        m_pDataSink->OnOutputData(output);
    }
    return MVX_S_OK;
}

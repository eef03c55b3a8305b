// Encryption stage of encoded video: hands each NAL unit of an encoder output
// to the user's cipher (all but its first 16 bytes) and passes the units on
// one record at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "video/codec/MvxEncoder.h"
#include "video/codec/MvxEncryptSink.h"

class CMvxVideoEncryption : public IMvxDataSink
{
public:
    CMvxVideoEncryption();
    virtual ~CMvxVideoEncryption();
    CMvxVideoEncryption(const CMvxVideoEncryption&) = delete;
    CMvxVideoEncryption& operator=(const CMvxVideoEncryption&) = delete;

    void SetEncryptionSink(IMvxEncryptSink* pSink) { m_pEncryptSink = pSink; }
    void SetDataSink(IMvxDataSink* pSink) { m_pDataSink = pSink; }

    // MVX_S_OK, or MVX_E_INVALIDARG when a unit could not be ciphered; the
    // units before it have been passed on, it and the rest are dropped.
    int32_t OnOutputData(CMvxEncoderOutput& output) override;

private:
    friend struct CMvxVideoEncryptionTestPeer;

    IMvxDataSink* m_pDataSink = nullptr;
    IMvxEncryptSink* m_pEncryptSink = nullptr;
    std::unique_ptr<unsigned char[]> m_pEncrytBuffer;
    uint32_t m_dwEncrytBufferLen = 0;
};

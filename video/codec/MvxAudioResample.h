// Audio pre-processing of the video engine: sample width and channel count
// conversion on top of the resampler.
#pragma once

#include <cstdint>
#include <memory>

#include "video/codec/MvxG722.h"
#include "video/codec/MvxResample.h"
#include "video/platform/MvxDef.h"

class IMvxAudioPreprocessSink
{
public:
    virtual int SetFormat(MvxAudioSampleFormat* pFormat, MvxAudioSampleFormat* pOutFormat) = 0;
    virtual int DoProcess(void* pData, int nLen, void** pOutData, int& nOutLen) = 0;

protected:
    ~IMvxAudioPreprocessSink() = default;
};

class MVX_EXPORT CSamplePreProcess : public IMvxAudioPreprocessSink
{
public:
    CSamplePreProcess();
    virtual ~CSamplePreProcess();
    CSamplePreProcess(const CSamplePreProcess&) = delete;
    CSamplePreProcess& operator=(const CSamplePreProcess&) = delete;

    int SetFormat(MvxAudioSampleFormat* pFormat, MvxAudioSampleFormat* pOutFormat) override;
    // nLen and nOutLen count sample frames; the output stays valid until the next call.
    int DoProcess(void* pData, int nLen, void** pOutData, int& nOutLen) override;
    int EstimateOutLen(unsigned int uLen, unsigned int& uOutLen);

private:
    void Convert(const void* pData, int nLen);

    std::unique_ptr<CtrvResample> m_pResample1;
    std::unique_ptr<CtrvResample> m_pResample2;
    MvxAudioSampleFormat m_InputFormat;
    MvxAudioSampleFormat m_OutputFormat;
    uint32_t m_uBufSize;
    std::unique_ptr<short[]> m_pBuf;
    std::unique_ptr<short[]> m_pInputBuf;
    int32_t m_nInputBufSize;
};

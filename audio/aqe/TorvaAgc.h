// Digital automatic gain control of the microphone path: per block a peak
// envelope picks a target gain from a fixed input-to-output peak curve, the
// gain is smoothed and capped so that no output sample exceeds the ceiling,
// and a 2 ms cross-fade joins the previous block's gain to the new one. The
// output lags the input by those 2 ms. Samples are floats on the 16-bit scale.
#pragma once

#include <cstdint>
#include <memory>

struct tagAGCParameters
{
    uint32_t sampleRate;
    uint32_t oneframeTime;
    uint32_t oneFrameSize;
};
typedef tagAGCParameters AGCParameters;

class IClientTorvaAgc
{
public:
    // 1 for null buffers or a length not above 0, else 0. echoFlag non-zero:
    // the block carries echo, and the gain may fall but not rise.
    virtual int DoAgcProcess(const float* src, float* dest, int srcLen, int echoFlag) = 0;
    virtual void ResetAgc() = 0;
    virtual void SetAGCLevel(short nLevel) = 0;

protected:
    // Destroyed through DestroyIClientTorvaAgc only.
    ~IClientTorvaAgc() = default;
};

// 1 for a null out-pointer; otherwise an AGC configured for the rate and 0.
extern "C" int CreateIClientTorvaAgc(IClientTorvaAgc** ppAgc, AGCParameters agcParameters);
extern "C" int DestroyIClientTorvaAgc(IClientTorvaAgc* pAgc);

class CTorvaAgc : public IClientTorvaAgc
{
public:
    static constexpr float kLevelMax = 27851.94921875f;

    CTorvaAgc();
    virtual ~CTorvaAgc();
    CTorvaAgc(const CTorvaAgc&) = delete;
    CTorvaAgc& operator=(const CTorvaAgc&) = delete;

    int DoAgcProcess(const float* src, float* dest, int srcLen, int echoFlag) override;
    // Back to unity gain; later blocks pass without the delay and cross-fade.
    void ResetAgc() override;
    void SetAGCLevel(short nLevel) override;

    void Release();
    bool SetAGCParameters(AGCParameters agcParam);
    int16_t Agc(float x) const;

private:
    void UpdateGain(const float* x, int n, int echoFlag);
    void FreeBuffers();

    float m_fGain;
    int32_t m_iLowValueCount;
    float m_fSetLevelMaxValue;
    float m_fPeakEnvelope;
    AGCParameters m_agcParam;
    std::unique_ptr<float[]> m_nDataOld;  // the previous block's last 2 ms of input
    std::unique_ptr<float[]> m_fResCpy;   // the previous output's windowed tail
    std::unique_ptr<float[]> m_fFilter;   // rising then falling half of the cross-fade window
    int32_t m_sampNum_10ms;
    int32_t m_sampNum_overlap;
    int32_t m_overflow_hang;
    std::unique_ptr<float[]> m_input;
    int32_t m_inputLen;
    std::unique_ptr<float[]> m_output;
    int32_t m_outputLen;
    float m_line_1_a;
    float m_line_1_b;
    float m_line_2_a;
    float m_line_2_b;
    int32_t m_echoHang;
};

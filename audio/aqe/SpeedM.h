// The play-speed object of a playback channel: decoded 16-bit mono PCM goes
// in and comes out unchanged or shortened in time without a change of pitch,
// with loss concealment by pitch-period repetition and the splice that joins
// new input to concealed output. libsoundcore exports its factory functions;
// users call through the interface's slots in this order.
#pragma once

#include <memory>

#include "audio/aqe/TSM.h"
#include "audio/engine/TrvAudioEngine.h"

class ISpeedM
{
public:
    virtual ~ISpeedM() {}
    virtual void Reset() = 0;
    // A new rate rebuilds the buffers; 0, or -1 for an unsupported rate
    // (the object keeps its rate).
    virtual int ResetTSM(int Fs) = 0;
    // Sizes of the input and output regions in samples, up to those the
    // object was built with.
    virtual void SetInBufferLen(int len) = 0;
    virtual void SetOutBufferLen(int len) = 0;
    virtual void SetInsideVAD(bool bInside) = 0;
    // Appends len samples and turns what it can into output at the speed
    // (voiced input only, at most 1.5). 1 processed; 2 processed and the
    // input region nearly full; 3 refused, nothing appended (no room in the
    // input or output even after held input has gone on to the output, len
    // not above 0, speed not above 0.48 or NaN); 0 appended, too little input
    // to process yet.
    virtual int Process(short* In, int len, float speed, int Vad) = 0;
    // Up to len ms of output; returns the samples copied (whole 10 ms
    // granules when less than asked is readable).
    virtual int GetData(short* out, int len) = 0;
    // ms held: readable output and unprocessed input together.
    virtual int GetOutDataLen() = 0;
    virtual int GetOutDataLen_Byte() = 0;
    virtual int GetOutPLCLen() = 0;
    // Extends the output by at least Len ms, releasing held input first and
    // repeating the last pitch period; returns the samples generated.
    virtual int PLC(int Len) = 0;
    // Joins new input to concealed output: mode 1 plainly, mode 0 at the best
    // match. 1 joined, 3 refused as in Process (or another mode), 0 too
    // little input for a smooth join.
    virtual int PLC_Mix(short* In, int len, int Vad, int mode) = 0;
    virtual int PLC_reset() = 0;
};

extern "C" {
// A play-speed object for 8000 to 96000 Hz; null for other rates.
TRVAE_EXPORT ISpeedM* CreateISpeedMInst(int Fs);
TRVAE_EXPORT int DeleteISpeedMInst(ISpeedM* p);
}

class CSpeedM : public ISpeedM
{
public:
    static constexpr int kMinFs = 8000;
    static constexpr int kMaxFs = 96000;

    explicit CSpeedM(int Fs);
    ~CSpeedM() override;
    CSpeedM(const CSpeedM&) = delete;
    CSpeedM& operator=(const CSpeedM&) = delete;

    // Builds the regions and the engine for the current rate; false when
    // memory is short.
    bool init();

    void Reset() override;
    int ResetTSM(int Fs) override;
    void SetInBufferLen(int len) override;
    void SetOutBufferLen(int len) override;
    void SetInsideVAD(bool bInside) override { m_bIsInVAD = bInside; }
    int Process(short* In, int len, float speed, int Vad) override;
    int GetData(short* out, int len) override;
    int GetOutDataLen() override;
    int GetOutDataLen_Byte() override;
    int GetOutPLCLen() override;
    int PLC(int Len) override;
    int PLC_Mix(short* In, int len, int Vad, int mode) override;
    int PLC_reset() override;

private:
    bool InputFits(const short* In, int len) const;
    void Append(const short* In, int len);
    // Removes n samples from the front of the input region, keeping the
    // area behind the valid input zero.
    void DropInput(int n);
    void TakeVoiceFlag(int Vad);
    // Copies n held samples to the output unchanged.
    void PassThrough(int n);
    // One engine run over the held input; false when it is too short for a step.
    bool RunEngine(float speed);
    int Readable() const;
    int ProcessResult() const;
    void FadeConcealment();

    int m_nFs;
    std::unique_ptr<short[]> m_pSamples;  // input region, a zero margin, output region, concealment region
    short* m_psInbuffer;
    short* m_psOutbuffer;
    short* m_psPLCBuffer;
    int m_nInCapacity;
    int m_nOutCapacity;
    int m_nDelay;  // output held back at the end, never read
    int m_nInWrite;
    int m_nOutWrite;
    int m_nHisBufferLen;
    int m_nInRead;
    int m_nInReadSp1;  // where output continues seamlessly in the input
    int m_nOutRead;
    int m_nInLen;
    int m_nOutLen;
    int m_nPLCBuffLen;
    int m_nMinOutLen;
    bool m_bIsInVAD;
    int m_nVad;
    int m_nVadpre;  // the voice flag of the input before
    // State of the built-in voice detection.
    int m_nVadnxt;
    float m_fEngFrm;
    float m_fSpwr;
    float m_fNpwr;
    float m_fTNpwr;
    bool m_bInit;  // the engine must be primed before the next speed change
    float m_fMaxSpeed;
    std::unique_ptr<CTSM> m_CTSM;
    int m_nWov;
    bool m_bPLCInit;  // no concealment in progress
    int m_nLenPLC;
    short m_nGainPLC;
    int m_nStartpointPLC;
    int m_nPLCBuffUsedPLC;
    int m_nAddLenPLC;
};

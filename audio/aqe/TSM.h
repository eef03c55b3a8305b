// Waveform-similarity overlap-add (WSOLA) engine in integer arithmetic: it
// shortens or stretches 16-bit PCM in time without changing its pitch, and
// repeats or splices pitch periods for loss concealment. Windows are Q12.
#pragma once

#include <vector>

class CTSM
{
public:
    CTSM(float frame_ms, float overlap_ms, int Fs);

    // Positions, correlations, strides, offset and search width 0, no
    // buffers, speed 1.
    void ResetTSM();
    void SetSpeed(float speed);
    void SetStep(int corr_step, int k_step);
    void SetKmax(int M);
    int SetBuffer(short* in, short* out, int MaxLen);
    void SetMaxOutLen(int len) { m_nMaxOutLen = len; }
    // True when an output of len samples can take the whole input at the speed.
    bool SafeOutLen(int len) const;

    // Starts time-scaling: copies the first overlap of input to out. False,
    // with nothing copied, when the output could not take the input.
    bool TSMinit(short* in, short* out, int MaxLen, int MaxOutLen, float speed);
    // Time-scales in[0, inlen) onto out from out_pos while input and output
    // room last. The input may be read up to a hop past inlen (the caller
    // keeps that area zero). Sets *in_offset to the input no later step needs
    // and returns where output continues in the input (0 when no step ran);
    // -1 when the input is too short for a step.
    int SpeedModify(short* in, int inlen, short* out, int out_pos, float speed, int* in_offset);

    // Finds, in the output before `out`, the lag at which the signal best
    // repeats its last overlap; `in` points p samples further back than the
    // last overlap. Returns the offset K (0 or negative): the period is p - K.
    int PLC_TSM_init(short* in, short* out, int MaxLen, int MaxOutLen);
    // Cross-fades the output's last short overlap into the repeated segment
    // and appends one period of len samples after out.
    int PLC_TSM(short* in, short* out, int len);
    // Joins avail samples of new input to the output ending at out: mode 1
    // copies len of them, mode 0 splices where the input best continues the
    // output. Returns the continuation point in the input, -1 when too short.
    int PLC_Link(short* in, int len, int avail, short* out, int mode);

    // Time-scales the whole input given with SetBuffer (after TSMinit primed
    // the output) at the speed set, the last frame up to the input's end;
    // then resets the engine. 1 when input went to the output, else 0 (at
    // once for no input, or an output not primed).
    int process();
    // Splices the input at errpoint onto what came before it: the errpoint
    // samples in front of it are copied unchanged, then, at speed 1, the
    // frame after the error point that best continues the output is
    // overlap-added, a synthesis hop at a time, until the output has caught
    // up with that frame's end. in and out hold 30 ms. Sets out_endpoint to
    // that end in the input (where the output goes on from) and outlen to
    // the output's length; returns how far the output still falls short of
    // it (0 once caught up). Without an overlap before the error point, or a
    // frame after it, the input is copied as it is.
    int audio_link(short* in, short* out, int errpoint, int* out_endpoint, int* outlen);

    int InPos() const { return m_nIn_pos; }
    int OutPos() const { return m_nOut_pos; }
    int CorrLen() const { return m_nWcorr; }
    int SynthesisHop() const { return m_nSs; }

private:
    // The best offset for the frame at the analysis position.
    void Get_km();
    // Cross-fades the chosen frame in behind the output and advances both positions.
    void Overlap();
    void Overlap_PLC(int len);
    // The last frame of a whole-buffer run: cross-faded in as Overlap does,
    // then the input up to its end (at most up to the output's capacity).
    void Overlap_end();

    int m_nFs;
    short* m_fpIn;
    short* m_fpOut;
    int m_nMaxlen;
    int m_nMaxOutLen;
    int m_nIn_pos;
    int m_nOut_pos;
    float m_fSpeed;
    int m_nSs;  // synthesis hop
    int m_nSa;  // analysis hop: m_nSs * speed
    int m_nWov;
    int m_nWcorr;
    int m_nWovbit;  // right shift of each correlation product
    int m_nW;
    int m_nKoffset;
    int m_nCorr_step;
    int m_nKstep;
    int m_nKmax;
    int m_nWov_short;
    std::vector<int> m_fpWin;  // m_nWov weights, then the m_nWov_short short ones
};

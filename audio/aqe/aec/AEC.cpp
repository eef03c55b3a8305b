/*
 * Cancels the loudspeaker's echo in a microphone stream, one frame at a time. process() cuts both
 * inputs into frames and sends pairs through ProcessFrame, which prepares and analyses both
 * signals, follows the delay, runs the adaptive filter, the post filter and the shell stage on
 * spectra, and synthesises the output. One surplus frame on either side takes a shorter path that
 * keeps the stages in step. The stages share one float buffer and the m_sAec record, whose
 * pointers lead into that buffer and into the stages, so AEC_init must build everything before it
 * fills m_sAec. The adaptive filter's output spectrum also serves as scratch space while delay
 * lines are moved.
 */
#include "AEC.h"

#include "audio/engine/TrvAeTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace trvaqe {

namespace {

// The most whole frames process() accepts on either side in one call.
const int kMaxFrames = 10;
const float kTiny = 1e-26f;
const char* const kDumpDirSetting = "RVN_AEC_DUMP_DIR";

// The dump folder: a real directory (not a link) of this user that nobody
// else may enter.
bool PrivateFolder(const char* dir)
{
    // lstat judges a link itself rather than its target. The mask 077 rejects a folder with any
    // group or other permission: mode 0700 passes, 0750 does not.
    struct stat st;
    return lstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

// Lengths become whole samples, truncated and held at 0 or above: 16000 Hz with 16 ms and 10 ms
// gives a transform of 256 and a frame of 160. With a frame size of 0, process() returns -1 before
// it touches a sample.
CAEC::CAEC(int Fs, float fftlen_ms, float framlen_ms, float Valu0dB)
    : m_CShell(nullptr), m_CMicAna(nullptr), m_CSpeAna(nullptr), m_CMicPrePos(nullptr), m_CSpePrePos(nullptr),
      m_CMicSyn(nullptr), m_CDely(nullptr), m_CDTD(nullptr), m_CDTD2(nullptr), m_CSubAd(nullptr), m_CPost(nullptr),
      m_sAec(), m_lmt(nullptr), m_Vad(nullptr), m_nFarVAD(0), m_fValu0dB(Valu0dB), m_nDelyEst(0), m_nFs(Fs),
      m_fFrameLen_ms(10.0f), m_nFramSize(std::max(0, static_cast<int>(Fs * framlen_ms / 1000.0f))),
      m_nFftSize(std::max(0, static_cast<int>(Fs * fftlen_ms / 1000.0f))), m_fFftLen_ms(16.0f), m_nOffset(2),
      farin(nullptr), nearin(nullptr), out(nullptr), m_fpMicFftBuf(nullptr), m_fpSpeFftBuf(nullptr),
      m_fpMicIn(nullptr), m_fpSpeIn(nullptr), m_fpOutErr(nullptr), m_fpOutEst(nullptr), m_faCorrGain(),
      m_fUpCorr(0.49f), m_fDownCorr(0.1f), m_bAECOnOff(true), m_bNROnOff(true), m_bLimiter(false),
      m_bEchoIndi(true), m_nFrmCnt(0), m_fpPwrImi(), m_fpPwrSta(), m_pAecQI(nullptr), m_sOutinfo(),
      m_bEnableWriteFile(false), m_nfileNameCount(0), m_bDumpRefusalTraced(false)
{
    AEC_init();
}

CAEC::~CAEC()
{
    for (FILE** f : {&farin, &nearin, &out})
        if (*f)
            fclose(*f);
}

// Spectra hold pairs of floats, so the rounded bin number is doubled to give an index into them.
// For 62.5 Hz, 16 * 62.5 / 1000 + 0.5 = 1.5 truncates to bin 1, hence offset 2. AEC_init copies
// the result into m_sAec.offset, so this has to run first.
void CAEC::SetOffset(float fre_start)
{
    m_nOffset = 2 * static_cast<int>(16.0f * fre_start / 1000.0f + 0.5f);
}

void CAEC::AEC_init()
{
    SetOffset(1000.0f / 16.0f);
    const int L = m_nFftSize, N = m_nFramSize;
    // One zeroed block is cut into six areas of L, L, 2N, 2N, L and L floats. With L = 256 and N =
    // 160 they start at 0, 256, 512, 832, 1152 and 1408 of 1664. Only m_fpMicFftBuf owns memory;
    // the other pointers must be derived again whenever it is replaced.
    m_fpMicFftBuf.reset(new float[4 * size_t(L + N)]());
    m_fpSpeFftBuf = m_fpMicFftBuf.get() + L;
    m_fpMicIn = m_fpSpeFftBuf + L;
    m_fpSpeIn = m_fpMicIn + 2 * N;
    m_fpOutErr = m_fpSpeIn + 2 * N;
    m_fpOutEst = m_fpOutErr + L;

    m_CDely.reset(new CDelay(m_nFs, 16.0f, 50, 20, 0.0f, 0.0f));
    // The two detectors get adjoining ranges, 4 to 32 and 33 to 60; ProcessFrame keeps the larger
    // of their results.
    m_CDTD.reset(new CDTDetector(m_nFs, 15, 4, 32, 10, 10.0f));
    m_CDTD2.reset(new CDTDetector(m_nFs, 15, 33, 60, 10, 10.0f));
    m_nDelyEst = 0;
    m_CMicPrePos.reset(new CPrePosAna(m_nFs, 10.0f, 1));
    m_CSpePrePos.reset(new CPrePosAna(m_nFs, 10.0f, 1));
    m_CMicAna.reset(new CAnalysis(m_nFs, 10.0f, 16.0f));
    m_CMicSyn.reset(new CSynthesis(m_nFs, 10.0f, 16.0f));
    m_CSpeAna.reset(new CAnalysis(m_nFs, 10.0f, 16.0f));
    m_CSubAd.reset(new CSubbandAdap(m_nFs, 16.0f));
    m_lmt.reset(new CLmtr(m_nFs, 10));
    m_Vad.reset(new CAecVad(L));
    m_pAecQI.reset(new CTrvAecQI());
    m_CPost.reset(new CPostFilter(m_nFs, L));
    m_CShell.reset();
    // Reset clears the shared buffer, so it can only run once that is allocated. Of the stages, it
    // rebuilds only m_CShell itself.
    Reset();

    // These are borrowed pointers, so replacing the buffer, m_CSubAd or m_CPost means filling them
    // in again. AECon points at the switch itself, so a later change of it shows through m_sAec at
    // once.
    m_sAec.mic_fft = m_fpMicFftBuf.get();
    m_sAec.len_fft = L;
    m_sAec.est_fft = m_fpOutEst;
    m_sAec.err_fft = m_fpOutErr;
    m_sAec.ref_fft = m_fpSpeFftBuf;
    m_sAec.maxsubtaps = m_CSubAd->GetMaxTapsVector();
    m_sAec.len_subband = m_CSubAd->GetSubbands();
    m_sAec.maxtaps = 0.0f;
    m_sAec.gain = m_CPost->GetGain();
    m_sAec.gainlen = L / 2;
    m_sAec.offset = m_nOffset;
    m_sAec.AECon = &m_bAECOnOff;
    m_sAec.noise = m_CPost->GetNoiseEst();
    m_sAec.noisebef = m_CPost->GetBef();
    m_sAec.noisetotl = m_CPost->GetAft();
    m_sAec.shellgain = m_CPost->GetShellgain();
    m_sAec.Noiselevel = 0.0f;
    m_sAec.farVAD = 0;
    m_sAec.DTD_corr = 0.0f;
    m_sAec.DTD_gain = 0.0f;
    m_fUpCorr = 0.49f;
    m_fDownCorr = 0.1f;
}

void CAEC::Reset()
{
    m_nFarVAD = 0;
    m_sOutinfo = Aec_outinfo();
    SetAEC_OnOff(ON);
    SetNR_OnOff(ON);
    m_bLimiter = false;
    m_bEchoIndi = true;
    m_nFrmCnt = 0;
    std::memset(m_fpMicFftBuf.get(), 0, sizeof(float) * 4 * size_t(m_nFftSize + m_nFramSize));
    std::memset(m_fpPwrImi, 0, sizeof(m_fpPwrImi));
    std::memset(m_fpPwrSta, 0, sizeof(m_fpPwrSta));
    if (m_nFs == 48000)
        m_CShell.reset(new CShell(48, 116, m_nFftSize));
    else if (m_nFs == 16000)
        m_CShell.reset(new CShell(16, 116, m_nFftSize));
    else
        m_CShell.reset(new CShell(m_nFs / 1000, 60, m_nFftSize));
    // A raised-cosine ramp of 129 entries for DTDGain: entry 0 is 0, entry 64 about 0.5 and entry
    // 128 about 1.
    for (int i = 0; i <= 128; ++i)
        m_faCorrGain[i] = 0.5f - 0.5f * std::cos(i * 3.1415925f / 128.0f);
}

// Below 1e-19 the square of a value drops under the smallest normal float, about 1.18e-38; such
// values become 0. NaN fails the comparison and stays. Returns n, or 0 when there is nothing to
// work on.
int CAEC::AntiZero(float* buf, int n)
{
    if (!buf || n <= 0)
        return 0;
    for (int i = 0; i < n; ++i)
        if (std::fabs(buf[i]) < 1e-19f)
            buf[i] = 0.0f;
    return n;
}

// Maps a correlation to a gain from 0 to 1 through the ramp between m_fDownCorr and m_fUpCorr.
// With 0.1 and 0.49, a correlation of 0.3 gives 0.2 / 0.39 * 128 = 65.6, so entry 65, about 0.51.
// The two early returns also keep the division away from values outside the ramp.
float CAEC::DTDGain(float corr) const
{
    if (corr >= m_fUpCorr)
        return 1.0f;
    if (corr <= m_fDownCorr)
        return 0.0f;
    const int i = static_cast<int>((corr - m_fDownCorr) / (m_fUpCorr - m_fDownCorr) * 128.0f);
    return m_faCorrGain[std::max(0, std::min(i, 128))];
}

// Only records the wish; the next process() call opens or closes the files. The count rises on
// every call, so files opened after a stop and a restart get new names, and a refused folder may
// be traced once more.
void CAEC::SetWriteDebugInfo(bool enabled)
{
    m_bEnableWriteFile = enabled;
    ++m_nfileNameCount;
    m_bDumpRefusalTraced = false;
}

FILE* CAEC::OpenDump(const char* prefix)
{
    // The setting moves the dump out of the working directory; either way the
    // raw audio goes only where nobody else may read it or plant a link.
    const char* setting = std::getenv(kDumpDirSetting);
    const bool named = setting && *setting;
    const std::string dir = named ? setting : ".";
    if (!PrivateFolder(dir.c_str())) {
        // While dumping is on and a file is not open, each process() call tries again; the flag
        // keeps the log to one warning per SetWriteDebugInfo call.
        if (!m_bDumpRefusalTraced) {
            m_bDumpRefusalTraced = true;
            TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                        "[AE AQE AEC] CAEC::OpenDump: dumping is off: "
                            << (named ? kDumpDirSetting : "the working directory") << " is not a private folder"
                            << " this=" << (const void*)this);
        }
        return nullptr;
    }
    char name[96];
    // The object's address and the count keep the dumps of several live cancellers, and of
    // successive runs, apart.
    snprintf(name, sizeof(name), "%s_%" PRIxPTR "_%d.bin", prefix, reinterpret_cast<uintptr_t>(this),
             m_nfileNameCount);
    const std::string path = dir + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                    "[AE AQE AEC] CAEC::OpenDump: cannot open " << name << " this=" << (const void*)this);
        return nullptr;
    }
    FILE* f = fdopen(fd, "wb");
    // On success the stream owns the descriptor; when fdopen fails the descriptor is still ours to
    // close.
    if (!f)
        close(fd);
    return f;
}

void CAEC::UpdateDumpFiles()
{
    struct Dump
    {
        FILE** f;
        const char* prefix;
    };
    for (const Dump& d : {Dump{&farin, "aecfarin"}, Dump{&nearin, "nearin"}, Dump{&out, "aecout"}}) {
        if (m_bEnableWriteFile && !*d.f)
            *d.f = OpenDump(d.prefix);
        else if (!m_bEnableWriteFile && *d.f) {
            fclose(*d.f);
            *d.f = nullptr;
        }
    }
}

void CAEC::WriteDump(FILE* f, const float* data, int n)
{
    if (m_bEnableWriteFile && f && n > 0)
        fwrite(data, sizeof(float), size_t(n), f);
}

// Returns 1 on success, -1 for an unusable microphone side or frame size, -2 for the loudspeaker
// side, and -3 when the two differ by more than one whole frame. That difference is tested before
// the frame limit, so 12 frames against 10 gives -3.
int CAEC::process(float* mic, float* spe, float* err_out, int miclen_samples, int spelen_samples, unsigned)
{
    UpdateDumpFiles();
    const int N = m_nFramSize;
    if (N <= 0)
        return -1;
    if (miclen_samples < 0)
        return -1;
    if (spelen_samples < 0)
        return -2;
    const int Fm = miclen_samples / N, Fsp = spelen_samples / N, D = Fsp - Fm;
    if (D < -1 || D > 1)
        return -3;
    if (Fm > kMaxFrames)
        return -1;
    if (Fsp > kMaxFrames)
        return -2;
    if ((miclen_samples > 0 && (!mic || !err_out)) || (spelen_samples > 0 && !spe))
        return miclen_samples > 0 && (!mic || !err_out) ? -1 : -2;
    // Pairs go first, then the surplus frame. With N = 160, 480 microphone and 320 loudspeaker
    // samples make two pairs and one ProcessMicPlus call at sample 320.
    const int both = std::min(Fm, Fsp);
    for (int k = 0; k < both; ++k)
        ProcessFrame(mic + k * N, spe + k * N, err_out + k * N);
    if (D == 1)
        ProcessSpePlus(spe + Fm * N);
    else if (D == -1)
        ProcessMicPlus(mic + Fsp * N, err_out + Fsp * N);
    for (int i = 0; i < miclen_samples; ++i)
        err_out[i] *= m_fValu0dB;
    WriteDump(out, err_out, miclen_samples);
    return 1;
}

// Scales the frame in place by 1 / V and adds 1.5259e-5, so digital silence does not become exact
// zeros. With V = 32768 the shift is half a step of a 16-bit sample. Returns the sum of squares,
// not the mean; callers wanting power divide by N.
float CAEC::Normalise(float* x)
{
    const float V = m_fValu0dB, half = V * 1.5259e-5f;
    float p = 0.0f;
    for (int i = 0; i < m_nFramSize; ++i) {
        x[i] = (x[i] + half) / V;
        p += x[i] * x[i];
    }
    return p;
}

void CAEC::AdaptiveFilter()
{
    std::memset(m_fpOutEst, 0, sizeof(float) * m_nFftSize);
    if (!m_CSubAd->IsValid()) {
        // No adaptive filter at this rate: the microphone goes on as with
        // the canceller stage off, rather than as silence.
        std::memcpy(m_fpOutErr, m_fpMicFftBuf.get(), sizeof(float) * m_nFftSize);
        return;
    }
    // MoveFilters and ProcessMicPlus leave delay-line data in m_fpOutErr, so it is cleared before
    // the filter writes its result.
    std::memset(m_fpOutErr, 0, sizeof(float) * m_nFftSize);
    m_CSubAd->process(m_fpSpeFftBuf, m_fpMicFftBuf.get(), m_fpOutErr, m_fpOutEst, m_nOffset, m_sAec);
}

void CAEC::PostFilter()
{
    if (!m_bNROnOff)
        return;
    m_CPost->Process(&m_sAec);
    m_sAec.shellgain = m_CPost->GetShellgain();
    const float* g = m_CPost->GetGain();
    // One gain serves both floats of a bin: g[3] scales entries 6 and 7.
    for (int i = 0; i < m_nFftSize / 2; ++i) {
        m_fpOutErr[2 * i] *= g[i];
        m_fpOutErr[2 * i + 1] *= g[i];
    }
}

void CAEC::Synthesis(float* o, bool withShell)
{
    m_CMicSyn->Synth_process(m_fpOutErr, o);
    if (withShell)
        m_CShell->shell_output(o);
    m_CSpePrePos->postpoecess(o);
}

// Needs both the canceller and the limiter switched on, and Reset turns the limiter off. InvAerl
// is fed only from here, so without the limiter UpdateAecInfo gets no fresh value from it.
void CAEC::Limiter(float* o)
{
    if (!(m_bAECOnOff && m_bLimiter))
        return;
    m_lmt->lslimiter(m_fpSpeIn, o, m_sAec);
    m_lmt->InvAerl(m_CSubAd->GetMaxTaps(), m_nFarVAD);
}

void CAEC::ProcessFrame(float* m, float* s, float* o)
{
    const int N = m_nFramSize, L = m_nFftSize;
    m_CMicPrePos->preprocess(m, m_fpMicIn, 0);
    m_CSpePrePos->preprocess(s, m_fpSpeIn, 0);
    // The input dumps are taken after preprocessing but before Normalise, so they keep the
    // caller's scale, as the output dump does.
    WriteDump(farin, m_fpSpeIn, N);
    WriteDump(nearin, m_fpMicIn, N);
    const float Pm = Normalise(m_fpMicIn), Ps = Normalise(m_fpSpeIn);
    m_CShell->shell_input(m_fpMicIn);
    m_fpPwrImi[0] += Pm / N;
    m_fpPwrImi[1] += Ps / N;
    // m_nFrmCnt alternates between 0 and 1, so the statistics are refreshed on every second frame,
    // from two frames' mean powers divided by 8: a steady power p reads p / 4. Slots 0 to 3 hold
    // the microphone, the loudspeaker, the output and the part removed.
    if (m_nFrmCnt != 0) {
        m_fpPwrSta[0] = m_fpPwrImi[0] / 8.0f;
        m_fpPwrSta[1] = m_fpPwrImi[1] / 8.0f;
        m_fpPwrImi[0] = m_fpPwrImi[1] = 0.0f;
    }
    m_CMicAna->analyse_process(m_fpMicIn, m_fpMicFftBuf.get());
    m_CSpeAna->analyse_process(m_fpSpeIn, m_fpSpeFftBuf);

    if (m_bAECOnOff) {
        m_nDelyEst = m_CDely->DelayEstimation(m_fpMicFftBuf.get(), m_fpSpeFftBuf);
        // The filter has to be shifted to the new delay before AdaptiveFilter runs on this frame,
        // or its taps would meet the wrong loudspeaker spectra.
        MoveFilters();
        m_nFarVAD = m_Vad->Aec_vad(m_fpSpeIn, m_fpSpeFftBuf);
        m_sAec.farVAD = m_nFarVAD;
        const float c1 = m_CDTD->process(m_fpSpeFftBuf, m_fpMicFftBuf.get(), m_sAec.farVAD);
        const float c2 = m_CDTD2->process(m_fpSpeFftBuf, m_fpMicFftBuf.get(), m_sAec.farVAD);
        m_sAec.DTD_corr = c1 > c2 ? c1 : c2;
        m_sAec.DTD_gain = DTDGain(m_sAec.DTD_corr);
        AdaptiveFilter();
    } else {
        std::memcpy(m_fpOutErr, m_fpMicFftBuf.get(), sizeof(float) * L);
    }
    PostFilter();

    const float t = m_CShell->shell_process(&m_sAec, m_fpSpeFftBuf);
    // A negligible shell value leaves the spectrum alone, including the entries below m_nOffset,
    // which are otherwise cleared.
    if (t > kTiny) {
        std::memset(m_fpOutErr, 0, sizeof(float) * std::min(m_nOffset, L));
        for (int i = m_nOffset; i < L; ++i)
            m_fpOutErr[i] -= t * m_fpMicFftBuf[i];
    }
    Synthesis(o, true);

    float Po = 0.0f, Pr = 0.0f;
    for (int i = 0; i < N; ++i) {
        Po += o[i] * o[i];
        // The difference between output and normalised microphone frame measures what the stages
        // took out.
        const float r = o[i] - m_fpMicIn[i];
        Pr += r * r;
    }
    m_fpPwrImi[2] += Po / N;
    m_fpPwrImi[3] += Pr / N;
    if (m_nFrmCnt != 0) {
        m_fpPwrSta[2] = m_fpPwrImi[2] / 8.0f;
        m_fpPwrSta[3] = m_fpPwrImi[3] / 8.0f;
        m_fpPwrImi[2] = m_fpPwrImi[3] = 0.0f;
        m_nFrmCnt = 0;
    } else {
        m_nFrmCnt = 1;
    }
    if (m_bAECOnOff && m_bNROnOff && m_bEchoIndi)
        m_sOutinfo.echo_indicator = m_pAecQI->DoAecQI(m_fpPwrSta[3], m_fpPwrSta[2], m_fpPwrSta[1]);
    Limiter(o);
    UpdateAecInfo();
}

// A microphone frame without a loudspeaker partner. The filter's delay line is refilled from the
// history in m_CDely, with m_fpOutErr as carrier, and the last loudspeaker spectrum is used again.
// Delay, voice activity and double-talk values stay as the previous frame left them, and the power
// statistics are not advanced.
void CAEC::ProcessMicPlus(float* m, float* o)
{
    const int L = m_nFftSize;
    if (m_CSubAd->IsValid()) {
        m_CDely->ReturnHisLsBufFiltBank(m_fpOutErr, m_CSubAd->GetAdapTapsNum(), 0, 0, m_CSubAd->GetSubbands(),
                                        m_nOffset);
        m_CSubAd->moveDelay_UpdatedelylineBackward(m_fpOutErr + m_nOffset, 0);
    }
    m_CMicPrePos->preprocess(m, m_fpMicIn, 1);
    Normalise(m_fpMicIn);
    m_CShell->shell_input(m_fpMicIn);
    m_CMicAna->analyse_process(m_fpMicIn, m_fpMicFftBuf.get());
    if (m_bAECOnOff)
        AdaptiveFilter();
    else
        std::memcpy(m_fpOutErr, m_fpMicFftBuf.get(), sizeof(float) * L);
    PostFilter();
    const float t = m_CShell->shell_process(&m_sAec, m_fpSpeFftBuf);
    std::memset(m_fpOutErr, 0, sizeof(float) * std::min(m_nOffset, L));
    for (int i = m_nOffset; i < L; ++i)
        m_fpOutErr[i] -= t * m_fpMicFftBuf[i];
    Synthesis(o, true);
    Limiter(o);
}

// A loudspeaker frame without a microphone partner: its spectrum enters the delay history and the
// filter, which runs against the last microphone spectrum.
void CAEC::ProcessSpePlus(float* s)
{
    const int L = m_nFftSize, N = m_nFramSize;
    m_CSpePrePos->preprocess(s, m_fpSpeIn, 0);
    Normalise(m_fpSpeIn);
    m_CSpeAna->analyse_process(m_fpSpeIn, m_fpSpeFftBuf);
    m_nFarVAD = m_Vad->Aec_vad(m_fpSpeIn, m_fpSpeFftBuf);
    m_sAec.farVAD = m_nFarVAD;
    if (m_bAECOnOff) {
        m_CDely->Process4SpeExtra(m_fpSpeFftBuf);
        AdaptiveFilter();
    } else {
        std::memcpy(m_fpOutErr, m_fpMicFftBuf.get(), sizeof(float) * L);
    }
    PostFilter();
    // The frame is synthesised to keep every state in step but is not output.
    float* scratch = m_fpMicIn + N;
    Synthesis(scratch, false);
    Limiter(scratch);
}

// Carries a change of delay into the adaptive filter: first the missing spectra are fed into its
// delay line one by one, then the taps move by the same count. For d = -3, three spectra come from
// the history and the taps go back by 3. A delay of 0 or an invalid filter changes nothing.
void CAEC::MoveFilters()
{
    const int d = m_nDelyEst;
    if (d == 0 || !m_CSubAd->IsValid())
        return;
    if (d > 0) {
        for (int i = 0; i < d; ++i) {
            m_CDely->ReturnIntermediaLsBuf(m_fpOutErr, d, i);
            m_CSubAd->moveDelay_UpdatedelylineForward(m_fpOutErr, m_nOffset);
        }
        m_CSubAd->moveDelay_UpdateTapsForward(d);
    } else {
        for (int i = 0; i < -d; ++i) {
            m_CDely->ReturnHisLsBufFiltBank(m_fpOutErr, m_CSubAd->GetAdapTapsNum(), d, i, m_CSubAd->GetSubbands(),
                                            m_nOffset);
            m_CSubAd->moveDelay_UpdatedelylineBackward(m_fpOutErr + m_nOffset, 0);
        }
        m_CSubAd->moveDelay_UpdateTapsBackward(-d);
    }
}

void CAEC::UpdateAecInfo()
{
    // Any one of three signs counts as echo: a high limiter estimate with an active loudspeaker,
    // more than twice as much power removed as left, or a double-talk gain above 0.3. The flag
    // then takes the far-end voice activity value, so it stays 0 while that is 0.
    const bool echo = (m_lmt->GetInvAerl() > 0.7f && m_fpPwrSta[1] > 3.1623e-6f) ||
                      m_fpPwrSta[3] > 2.0f * m_fpPwrSta[2] || m_sAec.DTD_gain > 0.3f;
    m_sOutinfo.echo_flag = (m_bAECOnOff && echo) ? m_nFarVAD : 0;
    m_CPost->UpdateAECinfo(&m_sOutinfo.proi_SNR, &m_sOutinfo.noise_pwr, &m_sOutinfo.speech_probability,
                           &m_sOutinfo.noise_pwr_bef);
    // Set after the stages have run, so they see this noise level from the next frame on.
    m_sAec.Noiselevel = m_sOutinfo.noise_pwr_bef;
}

} // namespace trvaqe

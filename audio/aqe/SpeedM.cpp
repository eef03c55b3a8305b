// Play-speed object. One allocation holds the input region (with a zero
// margin behind it that the engine's last search may read), the output region
// (whose first 120 ms are history kept for concealment, read position just
// behind it) and the concealment region. Nothing allocates after a rate is set.
#include "audio/aqe/SpeedM.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

const float kMinSpeed = 0.48f;
const short kConcealEndGain = 153;  // in 1/256: the fade of repetitions after 60 ms
const int kMaxRepetitions = 100;

}  // namespace

extern "C" ISpeedM* CreateISpeedMInst(int Fs)
{
    if (Fs < CSpeedM::kMinFs || Fs > CSpeedM::kMaxFs)
        return nullptr;
    CSpeedM* speed = new (std::nothrow) CSpeedM(Fs);
    if (!speed)
        return nullptr;
    if (!speed->init()) {
        delete speed;
        return nullptr;
    }
    speed->Reset();
    return speed;
}

extern "C" int DeleteISpeedMInst(ISpeedM* p)
{
    delete p;
    return 0;
}

CSpeedM::CSpeedM(int Fs)
    : m_nFs(Fs), m_psInbuffer(nullptr), m_psOutbuffer(nullptr), m_psPLCBuffer(nullptr), m_nInCapacity(0),
      m_nOutCapacity(0), m_nDelay(0), m_nInWrite(0), m_nOutWrite(0), m_nHisBufferLen(0), m_nInRead(0),
      m_nInReadSp1(0), m_nOutRead(0), m_nInLen(0), m_nOutLen(0), m_nPLCBuffLen(0), m_nMinOutLen(0),
      m_bIsInVAD(false), m_nVad(0), m_nVadpre(0), m_nVadnxt(0), m_fEngFrm(0.0f),
      m_fSpwr(0.0f), m_fNpwr(0.0f), m_fTNpwr(0.0f), m_bInit(true), m_fMaxSpeed(1.5f), m_nWov(0), m_bPLCInit(true),
      m_nLenPLC(0), m_nGainPLC(0), m_nStartpointPLC(0), m_nPLCBuffUsedPLC(0), m_nAddLenPLC(0)
{
}

CSpeedM::~CSpeedM() = default;

bool CSpeedM::init()
{
    m_nInCapacity = m_nFs * 12 / 100;
    m_nOutCapacity = m_nFs * 24 / 100;
    m_nPLCBuffLen = m_nFs / 20;
    m_nInLen = m_nInCapacity;
    m_nOutLen = m_nOutCapacity;
    const int margin = m_nFs / 100;
    if (!m_pSamples) {
        m_pSamples.reset(new (std::nothrow) short[(size_t)m_nInCapacity + margin + m_nOutCapacity + m_nPLCBuffLen]);
        if (!m_pSamples)
            return false;
    }
    m_psInbuffer = m_pSamples.get();
    m_psOutbuffer = m_psInbuffer + m_nInCapacity + margin;
    m_psPLCBuffer = m_psOutbuffer + m_nOutCapacity;
    if (!m_CTSM) {
        m_CTSM.reset(new (std::nothrow) CTSM(10.0f, 5.0f, m_nFs));
        if (!m_CTSM) {
            m_pSamples.reset();
            return false;
        }
    }
    return true;
}

void CSpeedM::Reset()
{
    SetInBufferLen(m_nFs * 12 / 100);
    SetOutBufferLen(m_nFs * 24 / 100);
    m_nPLCBuffLen = m_nFs / 20;
    m_nInWrite = 0;
    m_nInRead = 0;
    m_nInReadSp1 = 0;
    m_nDelay = m_nFs / 200;
    m_nHisBufferLen = m_nFs * 12 / 100;
    m_nOutRead = m_nHisBufferLen;
    m_nOutWrite = m_nOutRead + m_nDelay;
    if (m_pSamples) {
        const size_t total = (size_t)(m_psPLCBuffer - m_psInbuffer) + m_nPLCBuffLen;
        std::fill(m_psInbuffer, m_psInbuffer + total, (short)0);
    }
    m_nWov = m_nFs / 200;
    m_nMinOutLen = m_nFs / 100;
    m_fMaxSpeed = 1.5f;
    m_bInit = true;
    m_nVad = 0;
    m_nVadpre = 0;
    m_nVadnxt = 0;
    m_fEngFrm = 0.0f;
    m_fSpwr = 0.0f;
    m_fNpwr = 0.0f;
    m_fTNpwr = 0.0f;
    SetInsideVAD(false);
    PLC_reset();
}

int CSpeedM::ResetTSM(int Fs)
{
    if (Fs != m_nFs) {
        if (Fs < kMinFs || Fs > kMaxFs)
            return -1;
        m_pSamples.reset();
        m_CTSM.reset();
        m_nFs = Fs;
        if (!init())
            return -1;
    }
    Reset();
    return 0;
}

void CSpeedM::SetInBufferLen(int len)
{
    if (len > 0 && len <= m_nInCapacity)
        m_nInLen = len;
}

void CSpeedM::SetOutBufferLen(int len)
{
    if (len > 0 && len <= m_nOutCapacity)
        m_nOutLen = len;
}

bool CSpeedM::InputFits(const short* In, int len) const
{
    return m_pSamples && In && len > 0 && m_nInLen - m_nInWrite > len;
}

void CSpeedM::Append(const short* In, int len)
{
    std::memcpy(m_psInbuffer + m_nInWrite, In, sizeof(short) * len);
    m_nInWrite += len;
}

void CSpeedM::DropInput(int n)
{
    n = std::min(std::max(n, 0), m_nInWrite);
    std::memmove(m_psInbuffer, m_psInbuffer + n, sizeof(short) * (m_nInWrite - n));
    std::fill(m_psInbuffer + m_nInWrite - n, m_psInbuffer + m_nInWrite, (short)0);
    m_nInWrite -= n;
    m_nInReadSp1 = std::max(0, m_nInReadSp1 - n);
}

void CSpeedM::TakeVoiceFlag(int Vad)
{
    // The built-in detection keeps the flag it has (0 after a reset).
    if (m_bIsInVAD)
        return;
    m_nVadpre = m_nVad;
    m_nVad = Vad;
}

int CSpeedM::Readable() const
{
    return m_nOutWrite - (m_bInit ? 0 : m_nWov) - m_nOutRead - m_nDelay;
}

int CSpeedM::ProcessResult() const
{
    return m_nInWrite >= m_nInLen - 3 * m_nWov ? 2 : 1;
}

int CSpeedM::Process(short* In, int len, float speed, int Vad)
{
    if (!m_pSamples)
        return 3;
    if (!m_bPLCInit || m_nLenPLC >= 1)
        return PLC_Mix(In, len, Vad, 1) == 3 ? 3 : 1;
    if (!In || len <= 0)
        return 3;

    const int vad = m_bIsInVAD ? m_nVad : Vad;
    // Only voiced input is time-scaled, so only there can a speed be unusable.
    if (vad == 1 && !(speed > kMinSpeed))
        return 3;
    const float effective = vad == 1 ? std::min(speed, m_fMaxSpeed) : 1.0f;
    const bool passThrough = std::fabs(effective - 1.0f) < 0.01f;
    if (!InputFits(In, len)) {
        // Held input goes on toward the output first, as far as the output
        // has room, so that a caller who has read can append again.
        if (passThrough)
            PassThrough(std::min(m_nInWrite - m_nInReadSp1, m_nOutLen - m_nOutWrite));
        else if (!m_bInit)
            RunEngine(effective);
        if (!InputFits(In, len))
            return 3;
    }
    const int room = m_nOutLen - m_nOutWrite;
    if (passThrough && room < len)
        return 3;
    if (!passThrough && m_bInit && m_nInWrite + len > m_nWov && room < m_nWov)
        return 3;
    TakeVoiceFlag(Vad);
    Append(In, len);

    if (passThrough) {
        PassThrough(len);
        return ProcessResult();
    }
    if (m_bInit) {
        if (m_nInWrite <= m_nWov)
            return 0;
        DropInput(m_nInReadSp1);
        if (!m_CTSM->TSMinit(m_psInbuffer, m_psOutbuffer + m_nOutWrite, m_nInLen, m_nOutLen, effective))
            return 0;
        m_nOutWrite += m_CTSM->OutPos();
        m_bInit = false;
    }
    if (!RunEngine(effective))
        return 0;
    return ProcessResult();
}

void CSpeedM::PassThrough(int n)
{
    // Output goes on where the last engine step stopped using input.
    n = std::max(0, n);
    std::memcpy(m_psOutbuffer + m_nOutWrite, m_psInbuffer + m_nInReadSp1, sizeof(short) * n);
    m_nOutWrite += n;
    DropInput(m_nInReadSp1 + n);
    m_bInit = true;
}

bool CSpeedM::RunEngine(float speed)
{
    m_CTSM->SetMaxOutLen(m_nOutLen);
    int offset = 0;
    const int next = m_CTSM->SpeedModify(m_psInbuffer, m_nInWrite, m_psOutbuffer, m_nOutWrite, speed, &offset);
    if (next == -1)
        return false;
    // Without a step (the output is full) nothing moved.
    if (m_CTSM->InPos() > 0) {
        m_nInReadSp1 = next;
        m_nOutWrite = m_CTSM->OutPos();
        DropInput(offset);
    }
    return true;
}

int CSpeedM::GetData(short* out, int len)
{
    if (!m_pSamples || !out || len <= 0)
        return 0;
    const int available = Readable();
    if (available < m_nMinOutLen)
        return 0;
    const int64_t wanted = (int64_t)len * m_nFs / 1000;
    const int n = (int)std::min<int64_t>(wanted, available / m_nMinOutLen * m_nMinOutLen);
    std::memcpy(out, m_psOutbuffer + m_nOutRead, sizeof(short) * n);
    // The history moves down with the output, so the read position stays put.
    std::memmove(m_psOutbuffer, m_psOutbuffer + n, sizeof(short) * (m_nOutWrite - n));
    std::fill(m_psOutbuffer + m_nOutWrite - n, m_psOutbuffer + m_nOutWrite, (short)0);
    m_nOutWrite -= n;
    return n;
}

int CSpeedM::GetOutDataLen()
{
    return (m_nOutWrite + m_nInWrite - m_nOutRead - m_nDelay - m_nInReadSp1) * 1000 / m_nFs;
}

int CSpeedM::GetOutDataLen_Byte()
{
    return 2 * std::max(0, Readable());
}

int CSpeedM::GetOutPLCLen()
{
    return m_nLenPLC * 1000 / m_nFs;
}

int CSpeedM::PLC(int Len)
{
    if (!m_pSamples || Len <= 0)
        return 0;
    const int held = m_nInWrite - m_nInReadSp1;
    int64_t need = std::min<int64_t>((int64_t)Len * m_nFs / 1000, m_nOutCapacity);
    const int probe = m_nFs * 3 / 1000;
    if (m_bPLCInit)
        m_nGainPLC = kConcealEndGain;

    if (held > 0) {
        const int n = (int)std::min<int64_t>({(int64_t)held, need, (int64_t)m_nOutLen - m_nOutWrite});
        PassThrough(n);
        m_nInRead = 0;
        need -= std::max(0, n);
    }

    int generated = 0;
    for (int round = 0; round < kMaxRepetitions && generated < need; round++) {
        if (m_bPLCInit) {
            short* end = m_psOutbuffer + m_nOutWrite;
            const int corrLen = m_CTSM->CorrLen();
            const int K = m_CTSM->PLC_TSM_init(end - corrLen - probe, end, m_nOutLen, m_nOutLen);
            m_bPLCInit = false;
            m_nPLCBuffUsedPLC = probe + corrLen - K;
            std::memcpy(m_psPLCBuffer, end - m_nPLCBuffUsedPLC, sizeof(short) * m_nPLCBuffUsedPLC);
            m_nAddLenPLC = probe - K;
            m_nStartpointPLC = -K;
        }
        if (m_nOutLen - m_nOutWrite < m_nAddLenPLC)
            break;
        m_CTSM->PLC_TSM(m_psPLCBuffer + m_nStartpointPLC, m_psOutbuffer + m_nOutWrite, m_nAddLenPLC);
        m_nOutWrite += m_nAddLenPLC;
        generated += m_nAddLenPLC;
    }
    m_nLenPLC += generated;
    if (m_nLenPLC > m_nFs * 60 / 1000)
        FadeConcealment();
    return generated;
}

void CSpeedM::FadeConcealment()
{
    const int c = m_nPLCBuffUsedPLC - m_nStartpointPLC;
    if (c <= 0)
        return;
    const int d = ((256 - m_nGainPLC) << 10) / c;
    short* segment = m_psPLCBuffer + m_nStartpointPLC;
    for (int i = 0; i < c; i++)
        segment[i] = (short)(((256 - ((i * d) >> 10)) * segment[i]) >> 8);
}

int CSpeedM::PLC_Mix(short* In, int len, int Vad, int mode)
{
    if (mode != 0 && mode != 1)
        return 3;
    if (!InputFits(In, len))
        return 3;
    const int room = m_nOutLen - m_nOutWrite;
    if (room < (mode == 1 ? len : m_CTSM->SynthesisHop()))
        return 3;
    TakeVoiceFlag(Vad);
    Append(In, len);
    const int base = m_nInRead;
    const int next =
        m_CTSM->PLC_Link(m_psInbuffer + base, len, m_nInWrite - base, m_psOutbuffer + m_nOutWrite, mode);
    if (next == -1)
        return 0;
    const int consumed = base + m_CTSM->InPos();
    m_nInReadSp1 = base + next;
    m_nOutWrite += m_CTSM->OutPos();
    DropInput(consumed);
    m_nInRead = 0;
    PLC_reset();
    return 1;
}

int CSpeedM::PLC_reset()
{
    m_bPLCInit = true;
    m_nLenPLC = 0;
    m_nGainPLC = 0;
    m_nStartpointPLC = 0;
    m_nPLCBuffUsedPLC = 0;
    m_nAddLenPLC = 0;
    if (m_psPLCBuffer)
        std::fill(m_psPLCBuffer, m_psPLCBuffer + m_nPLCBuffLen, (short)0);
    if (m_CTSM)
        m_CTSM->ResetTSM();
    return 1;
}

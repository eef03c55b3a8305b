// Congestion control of a sender: turns the receiver's reported delay, loss
// and received rate into a sending bandwidth between a minimum and a maximum,
// raising it while the delay stays low and lowering it on congestion or loss.
#pragma once

#include <cstdint>

#include "video/platform/MvxDef.h"
#include "video/rtp/MvxEngineInterface.h"
#include "video/rtp/MvxTransportMode.h"

// Holds the settings, interfaces, trend counters and class through which a sender's rate is
// controlled. A caller creates a control through the manager with a sink, sets the transport and
// limits, and then feeds it one report at a time. Each report updates the delay baseline and the
// counters, and the decision built on them changes a single bandwidth value. The sink hears of
// changed delay and loss before the decision and of a changed rate after it. The state has no
// lock, so calls on one control must not overlap.
typedef struct StNetworkSetting
{
    uint32_t m_dwMaxBw;  // bit/s
    uint32_t m_dwMinBw;
    uint32_t m_dwDefBw;
    uint32_t m_dwConnType;  // MvxTransportMode
} MvxNetworkSetting;

// First argument of IMvxCongestControl::SetOption; the value points to a
// uint32_t.
enum MvxCongestOption : int32_t
{
    MVX_MM_OPT_NONE = 0,
    MVX_MM_OPT_CONN_TYPE = 1,
    MVX_MM_OPT_MAX_BITRATE = 2,
    MVX_MM_OPT_MIN_BITRATE = 3,
    MVX_MM_OPT_INIT_BITRATE = 4,
    MVX_MM_OPT_CRITICAL_LR = 5,
    MVX_MM_OPT_PEER_RECVED_RATE = 6,
    MVX_MM_OPT_CONN_IDENTFY = 7
};

// Receives the results synchronously, from inside the call that caused them. The protected
// destructor prevents deletion through this type, as the control does not own its sink.
class IMvxCongestControlSink
{
public:
    virtual void OnCongestChange(unsigned long bandwidth) = 0;  // bit/s
    virtual void OnDelayChange(unsigned long delay) = 0;        // ms
    virtual void OnLossrateChange(unsigned long loss_rate) = 0;  // per mille

protected:
    ~IMvxCongestControlSink() = default;
};

class IMvxCongestControl
{
public:
    virtual void Initalize(int conn_type, IMvxCongestControlSink* _sink) = 0;
    virtual void SetOption(int option, void* value) = 0;
    virtual void SetNetwork(MvxNetworkSetting& _network) = 0;
    virtual void SetSink(IMvxCongestControlSink* _sink) = 0;
    // One statistics report; each after the first makes one decision.
    virtual void UpdateNetStatus(TNetStat& stat) = 0;
    virtual void UnInitalize() = 0;
    // Virtual because DestroyInstance deletes the control through this interface.
    virtual ~IMvxCongestControl() {}
};

class MVX_EXPORT IMvxCongestControlManger
{
public:
    // 0, or -1 for a null sink or no memory.
    static long CreateInstance(IMvxCongestControl*& pInstance, IMvxCongestControlSink* pSink, DWORD dwMaxBw,
                               DWORD dwMinBw, DWORD dwInitBw);
    static void DestroyInstance(IMvxCongestControl*& pInstance);
};

// Consecutive values above a level.
struct MvxCongestDelayNums
{
    uint32_t m_dwNums = 0;
    // One value at or below the level resets the count to 0.
    void TheValue(uint32_t dwValue, uint32_t dwLeval) { m_dwNums = dwValue > dwLeval ? m_dwNums + 1 : 0; }
    uint32_t GetNums() const { return m_dwNums; }
};

// A run of values within a range that decays slowly outside it.
struct MvxActNums
{
    enum { GOOD_TIMES = 3 };
    uint32_t m_dwNums = 0;
    // A value outside the range first cuts a long run to 2 and then lowers it by one each time:
    // 10, 2, 1, 0. After one outlier a single good value is enough for IsGood again.
    void InValue(uint32_t dwLevl, uint32_t dwUp, uint32_t dwDow)
    {
        if (dwDow <= dwLevl && dwLevl <= dwUp)
            ++m_dwNums;
        else if (m_dwNums > 2)
            m_dwNums = 2;
        else if (m_dwNums > 0)
            --m_dwNums;
    }
    bool IsGood() const { return m_dwNums >= GOOD_TIMES; }
    uint32_t GetNums() const { return m_dwNums; }
};

// Runs of rising and falling values.
struct CMmOrientWatch
{
    uint32_t m_dwIncrs = 0;
    uint32_t m_dwDecrs = 0;
    void MattIn(uint32_t _ls, uint32_t _cr)
    {
        // A rise ends a run of falls and the reverse. Equal values change nothing, except that a
        // repeated 0 counts as a fall, since the value cannot go lower.
        if (_cr > _ls) {
            m_dwDecrs = 0;
            ++m_dwIncrs;
        } else if (_cr < _ls || _cr == 0) {
            m_dwIncrs = 0;
            ++m_dwDecrs;
        }
    }
    uint32_t GetIncrTimes() const { return m_dwIncrs; }
    uint32_t GetDecrTimes() const { return m_dwDecrs; }
};

// Keeps the whole state of one sender's control; copying is disabled, so two controls cannot share
// a sink pointer by accident of a copy.
class MVX_EXPORT CMvxCongestControlEx : public IMvxCongestControl
{
public:
    CMvxCongestControlEx(DWORD dwMaxBw, DWORD dwMinBw, DWORD dwInitBw);
    ~CMvxCongestControlEx() override;

    CMvxCongestControlEx(const CMvxCongestControlEx&) = delete;
    CMvxCongestControlEx& operator=(const CMvxCongestControlEx&) = delete;

    void Initalize(int conn_type, IMvxCongestControlSink* _sink) override;
    void SetOption(int option, void* value) override;
    void SetNetwork(MvxNetworkSetting& _network) override;
    void SetSink(IMvxCongestControlSink* _sink) override;
    void UpdateNetStatus(TNetStat& stat) override;
    void UnInitalize() override;

    // Limits in milliseconds for the unit in which delays are compared.
    static constexpr uint32_t MVX_DELAY_MIN_UNIT = 20;
    static constexpr uint32_t MVX_DELAY_MAX_UNIT = 100;
    static constexpr uint32_t MVX_LOSSRATE_UNIT = 1000;
    // Lower bounds in milliseconds for the accept and critical levels, so that a very short path
    // does not react to small delays.
    static constexpr uint32_t MVX_DEFAULT_ACCEPT_DELAY = 100;
    static constexpr uint32_t MVX_DEFAULT_CRITICAL_DELAY = 250;
    // Jitter at or above this value blocks a raise.
    static constexpr uint32_t MVX_CRI_RELATIVE_DELAY = 300;
    // Jitter divided by this value serves as severity when the delay itself is not critical: 1300
    // gives 2.
    static constexpr uint32_t MVX_CONGEST_RELATIVE_DELAY = 600;
    static constexpr uint32_t MVX_INIT_ACCE_COEFF = 2;
    static constexpr uint32_t MVX_INIT_CRI_COFF = 4;
    static constexpr uint32_t MVX_HIGHER_CRI_COEFF = 3;
    // These two bounds split the minimum delay into three ranges, each with its own formula for
    // the levels. Changing one needs a check that neighbouring formulas still meet at the bound.
    static constexpr uint32_t MVX_HEV_DELAY = 500;
    static constexpr uint32_t MVX_SPI_DELAY = 1000;
    // Declared with the others; no operation uses them.
    static constexpr uint32_t MVX_MIN_BITRATE = 4096;
    static constexpr uint32_t MVX_DEF_BITRATE = 409600;
    static constexpr uint32_t MVX_MAX_BITRATE = 1536000;
    static constexpr uint32_t MVX_INIT_BITRATE = 409600;
    static constexpr uint32_t MVX_CRITICAL_LR = 500;

private:
    friend struct CMvxCongestControlExTestPeer;

    void SetMinDelay(uint32_t _delay, uint32_t _jitter);
    // Delay levels in delay units.
    uint32_t GetDelayVal(uint32_t _val) const;
    // For one minimum delay the levels are ordered near, accept, critical, and the decision relies
    // on that order.
    uint32_t AcceptDelay() const;
    uint32_t NearCongestDelay(uint32_t dwAcceptDelay) const;
    uint32_t CritiDelay() const;
    void NotifyNetworkChange();
    void DoDec();
    uint32_t CorrCaled(bool bDec, double _s, double _rs, uint32_t dwBaseUpdate);
    // coeff is written only when the result is true.
    static bool GetCoeff(double& coeff, uint32_t _cur, uint32_t _thes);
    void IncAccDelay(uint32_t dwCurrDelay, uint32_t dwLastDelay, uint32_t dwAcceptDelay);
    bool UpCriticalSection(double& step);
    void DecAccDelay(uint32_t dwCurrDelay, uint32_t dwCritiDelay);
    // dwRate is set only on true; callers must not rely on it otherwise.
    bool CompCongestDelay(uint32_t dwCurrDelay, uint32_t dwCritiDelay, uint32_t& dwRate);
    bool DownCriticalSection(double& step, uint32_t dwRate);
    void DecAccLossRate();
    // The loss-driven increase: step 0.1, factor 0.85. No decision calls it.
    void IncAccLossRate();
    void CriticalSave(uint32_t dwCurrDelay, uint32_t dwAcceptDelay, uint32_t dwCritiDelay);
    void AdjustCriticalRate(bool bInc);
    bool IsLossAcceptable() const;
    void NotifyUpper();
    void UpdateBandWidth(uint32_t dwRate);

    // Not owned; may be null before SetSink and after UnInitalize.
    IMvxCongestControlSink* m_pSink;
    // False until the first report has been stored; DoDec refuses to run before that.
    MVX_BOOL m_bStarted;
    uint32_t m_dwDelay;
    uint32_t m_dwLastDelay;
    // Lowest delay accepted so far in milliseconds, 0 before a baseline exists.
    uint32_t m_dwMinDelay;
    uint32_t m_dwJitter;
    uint32_t m_dwLastJitter;
    uint32_t m_dwLossRate;
    uint32_t m_dwLastLR;
    // Loss in per mille from which UDP cuts its rate.
    uint32_t m_dwCriticalLR;
    uint32_t m_dwConnMode;
    // Remembered rate around which steps get smaller; 0 means none is known.
    uint32_t m_dwCaledCritiBW;
    uint32_t m_dwMaxBW;
    uint32_t m_dwMinBW;
    uint32_t m_dwBandWidth;
    // Last rate told to the sink or set from outside, used to suppress repeated calls.
    uint32_t m_dwLastReportedBw;
    // Rate the receiver reports; 0 means unknown, and cuts then have no floor from it.
    uint32_t m_dwStatisBW;
    CMmOrientWatch m_delay_watch;
    CMmOrientWatch m_loss_rate_watch;
    MvxCongestDelayNums m_congest_delays;
    // Counts delays up to the near level; it gates raises and the learning and dropping of the
    // critical rate.
    MvxActNums m_delay_nums;
    // Milliseconds per delay unit; must not be 0, as it is a divisor.
    uint32_t m_dwDelayResultion;
    // Set once a first low-jitter delay has become the baseline.
    MVX_BOOL m_bUpdateMinDelay;
    // Cuts in a row; a raise or an unchanged rate resets it.
    uint32_t m_dwDecNums;
    uint32_t m_dwConnId;
};

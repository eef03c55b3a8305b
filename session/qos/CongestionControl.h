// The bandwidth evaluator's congest level and link characteristics. The
// evaluator derives from CBandwidthEvaluatorTypes, so these are its nested
// CBandwidthEvaluator::CongestionControl and CBandwidthEvaluator::CLinkChar.
#pragma once

#include "session/qos/QoSInterface.h"
#include "session/qos/RunningStat.h"
#include "toolkit/CmString.h"

class CM_OS_EXPORT CBandwidthEvaluatorTypes
{
public:
    // A smoothed estimate of the bandwidth at which the link showed
    // congestion, and the growth ratio allowed near it.
    class CM_OS_EXPORT CongestionControl
    {
    public:
        enum CongestionDegree
        {
            CONGESTION_DEGREE_NONE = 0,
            CONGESTION_DEGREE_SLIGHT = 1,
            CONGESTION_DEGREE_SEVERE = 2,
        };

        CongestionControl();

        void AdjustCongestLevel(DWORD dwCurBW, DWORD dwTargetBW, DWORD dwRR, DWORD minBandwidth);
        void Trigger(DWORD dwCurBW, DWORD dwTargetBW, float fLossRate, float fInsLossRate, DWORD nReceivedRate,
                     DWORD minBandwidth);
        void PredictDuration(DWORD dwTargetBW, DWORD oldCongestLevel, DWORD targetCongestLevel, BOOL bRestore);
        void RestoreCongestLevel(DWORD dwCongestLevel, DWORD dwCurBW);
        // The fraction by which the bandwidth may grow in one step; 0 (with an
        // assertion line) while the section is not above 0 or the level is 0.
        float GetAdjustmentRatio(DWORD bandwidth, float fLossRate);

        DWORD GetCongestLevel() const { return m_dwCongestLevel; }
        float GetCongestSection() const { return m_fCongestSection; }
        void SetCongestSection(float f) { m_fCongestSection = f; }
        float GetCongestLevelA_g() const { return m_fCongestLevelA_g; }
        void SetCongestLevelA_g(float f) { m_fCongestLevelA_g = f; }
        BOOL GetUDPMode() const { return m_bUDPMode; }
        void SetUDPMode(BOOL b) { m_bUDPMode = b; }
        CongestionDegree GetDegree() const { return m_degree; }

        void CheckDegree(WORD aStat);
        BOOL IsSevere() const { return m_degree == CONGESTION_DEGREE_SEVERE; }

    private:
        DWORD m_dwCongestLevel;
        float m_fCongestSection;
        float m_fCongestLevelA_g;
        BOOL m_bUDPMode;
        CongestionDegree m_degree;
    };

    // Receive rate, RTT and jitter statistics up to the first congestion,
    // the shaping or policing verdict, and the one report to the peer.
    class CM_OS_EXPORT CLinkChar
    {
    public:
        // pOwner is the evaluator that the traces name.
        explicit CLinkChar(bool bIsUdp, const void* pOwner = nullptr);

        void SetUDPMode(bool bIsUdp) { m_bIsUdp = bIsUdp; }
        void SetIQoSFeedbackSink(IQoSFeedbackSink* pSink) { m_pSink = pSink; }
        bool IsReported() const { return m_bReported; }

        void OnRecvRate(int nRate);
        void OnRTT(int nRTT);
        void OnJitter(int nJitter);
        void OnIPVer(const CCmString& ipv) { m_ipv = ipv; }
        void OnCongestion();
        void CheckShaped();
        void OnLossyLink(bool bloss, float loss);
        CCmString GetLinkCharLog() const;

        bool IsShaped() const { return m_IsShaped; }
        bool IsCongested() const { return m_bCongested; }
        bool IsLossy() const { return m_blossy; }
        float GetLoss() const { return m_loss; }

    private:
        const void* Owner() const { return m_pOwner ? m_pOwner : this; }

        bool m_bIsUdp;
        RunningStat m_bwStat;
        RunningStat m_rttStat;
        RunningStat m_jitterStat;
        bool m_IsShaped;
        bool m_bCongested;
        bool m_blossy;
        float m_loss;
        CCmString m_ipv;
        IQoSFeedbackSink* m_pSink;
        bool m_bReported;
        const void* m_pOwner;
    };
};

// Count, mean, sample variance, maximum and minimum of a stream of values in
// constant space (Welford's one-pass method).
#pragma once

#include "toolkit/CmDef.h"

class CM_OS_EXPORT RunningStat
{
public:
    RunningStat() { Clear(); }

    void Clear();
    void Push(double x);

    int NumDataValues() const { return m_n; }
    double Mean() const { return m_n > 0 ? m_newM : 0.0; }
    double Variance() const { return m_n > 1 ? m_newS / (m_n - 1) : 0.0; }
    double StandardDeviation() const;
    double Max() const { return m_n > 0 ? m_max : 0.0; }
    double Min() const { return m_n > 0 ? m_min : 0.0; }

private:
    int m_n;
    double m_oldM = 0.0;
    double m_newM = 0.0;
    double m_oldS = 0.0;
    double m_newS = 0.0;
    double m_max;
    double m_min;
};

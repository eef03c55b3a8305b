// Running statistics.
#include "session/qos/RunningStat.h"

#include <cmath>
#include <limits>

// Push folds a value into the count, extremes, mean and deviation sum that the getters read.
void RunningStat::Clear()
{
    m_n = 0;
    m_max = std::numeric_limits<double>::lowest();
    m_min = std::numeric_limits<double>::max();
}

void RunningStat::Push(double x)
{
    ++m_n;
    if (m_min > x)
        m_min = x;
    if (x > m_max)
        m_max = x;
    // The first value overwrites the mean and sum, which Clear leaves alone.
    if (m_n == 1) {
        m_oldM = m_newM = x;
        m_oldS = 0.0;
        m_newS = 0.0;
    } else {
        // Pushing 2 and then 4 gives mean 3, sum 2 and variance 2.
        m_newM = m_oldM + (x - m_oldM) / m_n;
        m_newS = m_oldS + (x - m_oldM) * (x - m_newM);
        m_oldM = m_newM;
        m_oldS = m_newS;
    }
}

double RunningStat::StandardDeviation() const
{
    return std::sqrt(Variance());
}

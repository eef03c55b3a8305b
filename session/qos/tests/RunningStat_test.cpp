// Running statistics against Python's statistics module on the same series.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "session/qos/RunningStat.h"

namespace {

TEST(RunningStatTest, TextbookSeries)
{
    RunningStat stat;
    EXPECT_EQ(stat.NumDataValues(), 0);
    EXPECT_EQ(stat.Mean(), 0.0);
    EXPECT_EQ(stat.Variance(), 0.0);
    EXPECT_EQ(stat.StandardDeviation(), 0.0);
    EXPECT_EQ(stat.Max(), 0.0);
    EXPECT_EQ(stat.Min(), 0.0);

    stat.Push(7.5);
    EXPECT_EQ(stat.Mean(), 7.5);
    // A single value has no n - 1 to divide by, so the variance is defined as 0.
    EXPECT_EQ(stat.Variance(), 0.0);

    stat.Clear();
    for (double x : {2, 4, 4, 4, 5, 5, 7, 9})
        stat.Push(x);
    EXPECT_EQ(stat.NumDataValues(), 8);
    EXPECT_DOUBLE_EQ(stat.Mean(), 5.0);
    // The squared deviations from 5 add up to 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16 = 32, divided by n -
    // 1 = 7: this is the sample variance.
    EXPECT_DOUBLE_EQ(stat.Variance(), 32.0 / 7.0);
    EXPECT_EQ(stat.Max(), 9.0);
    EXPECT_EQ(stat.Min(), 2.0);
}

TEST(RunningStatTest, ExtremesOfZeroAndNegativeSeries)
{
    RunningStat zeros;
    for (int i = 0; i < 3; ++i)
        zeros.Push(0.0);
    EXPECT_EQ(zeros.Max(), 0.0);
    EXPECT_EQ(zeros.Min(), 0.0);

    RunningStat negatives;
    for (double x : {-3.0, -1.5, -8.0})
        negatives.Push(x);
    // Extremes that started from 0 instead of the first value would give a maximum of 0 here.
    EXPECT_EQ(negatives.Max(), -1.5);
    EXPECT_EQ(negatives.Min(), -8.0);

    // A cleared statistic forgets the first series entirely.
    negatives.Clear();
    negatives.Push(10.0);
    negatives.Push(20.0);
    EXPECT_EQ(negatives.Mean(), 15.0);
    // Both values lie 5 from the mean, so 25 + 25 over n - 1 = 1 gives 50.
    EXPECT_EQ(negatives.Variance(), 50.0);
    EXPECT_EQ(negatives.Max(), 20.0);
    EXPECT_EQ(negatives.Min(), 10.0);
}

TEST(RunningStatTest, MatchesPythonStatistics)
{
    // The fixed seed makes the engine produce the same sequence in each run.
    std::mt19937 rng(49);
    std::uniform_real_distribution<double> dist(-1000.0, 100000.0);
    std::vector<double> values(120);
    RunningStat stat;
    std::string list;
    for (double& v : values) {
        v = dist(rng);
        stat.Push(v);
        char buf[40];
        // Seventeen significant digits carry a double through text unchanged, so Python works on
        // the very same values. The trailing comma is legal in a Python list.
        std::snprintf(buf, sizeof(buf), "%.17g,", v);
        list += buf;
    }
    const std::string cmd = "python3 -c \"import statistics as s; v=[" + list +
                            "]; print(repr(s.mean(v)), repr(s.variance(v)), repr(max(v)), repr(min(v)))\"";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    double mean = 0, variance = 0, mx = 0, mn = 0;
    ASSERT_EQ(std::fscanf(p, "%lf %lf %lf %lf", &mean, &variance, &mx, &mn), 4);
    // The exit status is checked as well, so a script that fails after printing does not pass.
    ASSERT_EQ(pclose(p), 0);
    // The two sides may round differently on the way to mean and variance, hence the relative
    // tolerance. The extremes are members of the series and must match exactly.
    EXPECT_NEAR(stat.Mean(), mean, 1e-9 * std::abs(mean));
    EXPECT_NEAR(stat.Variance(), variance, 1e-9 * variance);
    EXPECT_EQ(stat.Max(), mx);
    EXPECT_EQ(stat.Min(), mn);
}

}  // namespace

#pragma once
// Helpers shared by the tests of TS samples.
#include "SampleClass.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace qztest {

// Two samples carry the same datagrams and the same analysis: loss, span, packet size, rate, run,
// the packets and the per-PID figures, all exactly.
inline void ExpectSameAnalysis(const TTSSample& a, const TTSSample& b)
{
    EXPECT_EQ(a.Buffers.Count(), b.Buffers.Count());
    EXPECT_EQ(a.LostCount, b.LostCount);
    EXPECT_EQ(a.LossPercent, b.LossPercent);
    EXPECT_EQ(a.SpanFirst, b.SpanFirst);
    EXPECT_EQ(a.SpanLast, b.SpanLast);
    EXPECT_EQ(a.PacketSize, b.PacketSize);
    EXPECT_EQ(a.DataRate, b.DataRate);
    EXPECT_EQ(a.Elapsed, b.Elapsed);
    EXPECT_EQ(a.Packets.Data(), b.Packets.Data());
    ASSERT_EQ(a.PIDStats.size(), b.PIDStats.size());
    for (size_t i = 0; i < a.PIDStats.size(); ++i) {
        EXPECT_EQ(a.PIDStats[i].PID, b.PIDStats[i].PID);
        EXPECT_EQ(a.PIDStats[i].Count, b.PIDStats[i].Count);
        EXPECT_EQ(a.PIDStats[i].Rate, b.PIDStats[i].Rate);
    }
}

} // namespace qztest

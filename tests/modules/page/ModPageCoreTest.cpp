// The windowless page ground: answers taken only at their register length, the bytes of register
// writes, the lamp rules of single and dual modules, and block fields read whole with their checks.
#include "ModPageCore.h"

#include "Stream.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace ModPageCore;

namespace {

TEST(ModPageCore, AnswersAreTakenOnlyAtTheirLength)
{
    // Bytes are read big-endian and only when the answer has exactly the requested length: 07 9E
    // is 1950, and 00 07 3B 90 is 474000.
    EXPECT_EQ(AnswerNumber(std::string("\x07\x9E", 2), 2), 0x079Eu);
    EXPECT_EQ(AnswerNumber(std::string("\x00\x07\x3B\x90", 4), 4), 474000u);
    EXPECT_EQ(AnswerNumber(std::string("\x07\x9E", 2), 4), std::nullopt);
    EXPECT_EQ(AnswerNumber(std::string("\x07\x9E\x00", 3), 2), std::nullopt);
    EXPECT_EQ(AnswerNumber("", 1), std::nullopt);
    // AnswerByte picks byte 1 of a two-byte answer (value 4); a one-byte answer fails the length
    // check.
    EXPECT_EQ(AnswerByte(std::string("\x00\x04", 2), 2, 1), 4);
    EXPECT_EQ(AnswerByte(std::string("\x04", 1), 2, 1), std::nullopt);
    // Four bytes are read as a big-endian IEEE single: 3F C0 00 00 has exponent 127 and mantissa
    // .5, giving 1.5.
    EXPECT_EQ(AnswerSingle(std::string("\x3F\xC0\x00\x00", 4)), 1.5);
    EXPECT_EQ(AnswerSingle(std::string("\x3F\xC0\x00", 3)), std::nullopt);
    // An empty answer returns the status passed in, so the previous status is kept, even -1.
    EXPECT_EQ(StatusOfAnswer(std::string("\x31", 1), 0x30), 0x31);
    EXPECT_EQ(StatusOfAnswer("", 0x30), 0x30);
    EXPECT_EQ(StatusOfAnswer("", -1), -1);
}

TEST(ModPageCore, LampsOfSingleAndDualModules)
{
    struct Case {
        int32_t Status;
        int Single, Channel1, Channel2;
    };
    // In every case the dual rule holds: a channel is 6 when bit 0x10 is clear or the channel's
    // own bit is set (0x01 for channel 1, 0x02 for channel 2), otherwise 1. A single module gives
    // 1 only for 0x30.
    const Case cases[] = {
        {0x30, 1, 1, 1}, {0x31, 6, 6, 1}, {0x32, 6, 1, 6}, {0x33, 6, 6, 6},
        {0x70, 6, 1, 1}, {0x20, 6, 6, 6}, {-1, 6, 6, 6},   {0xFC, 6, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Status);
        EXPECT_EQ(FrontendStateOf(c.Status), c.Single);
        EXPECT_EQ(DualFrontendStateOf(c.Status, 1), c.Channel1);
        EXPECT_EQ(DualFrontendStateOf(c.Status, 2), c.Channel2);
    }
}

TEST(ModPageCore, WritesRoundHalvesToEvenAndRefuseWhatDoesNotFit)
{
    // Halves round to even: 1950.5 becomes 1950, and 1951.5 becomes 1952 (07 A0).
    EXPECT_EQ(RoundedBytes(1950.0, 2), std::string("\x07\x9E", 2));
    EXPECT_EQ(RoundedBytes(1950.5, 2), std::string("\x07\x9E", 2));
    EXPECT_EQ(RoundedBytes(1951.5, 2), std::string("\x07\xA0", 2));
    // The range is checked after rounding: 65535.6 rounds to 65536, which does not fit in two
    // bytes, while -0.4 rounds to 0 and still fits.
    EXPECT_EQ(RoundedBytes(65535.4, 2), std::string("\xFF\xFF", 2));
    EXPECT_EQ(RoundedBytes(65535.6, 2), std::nullopt);
    EXPECT_EQ(RoundedBytes(-0.4, 1), std::string(1, '\0'));
    EXPECT_EQ(RoundedBytes(-0.6, 1), std::nullopt);
    EXPECT_EQ(RoundedBytes(std::nan(""), 4), std::nullopt);
    EXPECT_EQ(RoundedBytes(1e300, 4), std::nullopt);
    // Whole values must lie in 0..256^n-1, so 256 is too big for one byte, -1 is refused, and
    // 0xFFFFFFFF just fits in four.
    EXPECT_EQ(WholeBytes(474000, 4), std::string("\x00\x07\x3B\x90", 4));
    EXPECT_EQ(WholeBytes(256, 1), std::nullopt);
    EXPECT_EQ(WholeBytes(-1, 1), std::nullopt);
    EXPECT_EQ(WholeBytes(0xFFFFFFFFll, 4), std::string(4, '\xFF'));
    // Valid choices run from -1 to count-1, and statuses from -1 to 255.
    EXPECT_TRUE(IsChoice(-1, 3));
    EXPECT_TRUE(IsChoice(2, 3));
    EXPECT_FALSE(IsChoice(3, 3));
    EXPECT_FALSE(IsChoice(-2, 3));
    EXPECT_TRUE(IsModuleStatus(-1) && IsModuleStatus(255));
    EXPECT_FALSE(IsModuleStatus(256) || IsModuleStatus(-2));
}

TEST(ModPageCore, BlockFieldsRoundTripAndStopAtTheFirstMissingOrUnsoundOne)
{
    TMemoryStream s;
    ASSERT_TRUE(TBlockWriter(&s).Str("00123456").Int(-7).Ext(1950.25).Bool(true).Ok());
    const std::string bytes = s.Data();
    // The block takes 27 bytes, and the loop below cuts it at each shorter length; every cut must
    // make the chain fail.
    ASSERT_EQ(bytes.size(), 4u + 8 + 4 + 10 + 1);
    std::string text;
    int32_t i = 0;
    double x = 0;
    bool b = false;
    s.SetPosition(0);
    EXPECT_TRUE(TBlockReader(&s).Str(text).Int(i).Ext(x).Bool(b).Ok());
    EXPECT_EQ(text, "00123456");
    EXPECT_EQ(i, -7);
    EXPECT_EQ(x, 1950.25);
    EXPECT_TRUE(b);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TMemoryStream c(bytes.substr(0, cut));
        EXPECT_FALSE(TBlockReader(&c).Str(text).Int(i).Ext(x).Bool(b).Ok()) << cut;
    }
    // NaN and infinity can be written but are refused on reading.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        TMemoryStream c;
        TBlockWriter(&c).Ext(bad);
        c.SetPosition(0);
        EXPECT_FALSE(TBlockReader(&c).Ext(x).Ok());
    }
    s.SetPosition(0);
    // A failed Check stops the chain, so Ok() is false even though the Int that follows could have
    // been read; a null stream fails at once.
    EXPECT_FALSE(TBlockReader(&s).Str(text).Check(false).Int(i).Ok());
    EXPECT_FALSE(TBlockReader(nullptr).Ok());
}

} // namespace

/*
 * Checks the RemuxProtocol layer with no device or socket. The Build* functions must produce exact
 * request frames, and an empty string for any argument out of range. EncodeOutputRate and
 * DecodeOutputRate must agree on divisor and weight pairs. ParseStatusReply must sort 25-byte
 * replies into the general, rate generator and destination layouts. IsReplyAccepted is checked for
 * each request kind, pairing each request frame with the reply sizes, types and echoed fields it
 * must carry. Expected frames are spelled with devtest::Bytes pieces whose lengths add up to the
 * sizes checked, e.g. a status query is 6 + 2 + 10 = 18 bytes.
 */
#include "DeviceTestUtil.h"
#include "RemuxProtocol.h"

#include <gtest/gtest.h>

using namespace RemuxProtocol;
using devtest::Bytes;
using devtest::Hex;
using devtest::ToHex;

namespace {

// Octets go in dotted order, and the frames below show them in that order: IP(192, 168, 1, 50)
// appears as C0 A8 01 32.
uint32_t IP(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return IPFromBytes({a, b, c, d}); }

// Byte i holds (i * 7 + 3) mod 256, so bytes 0, 1 and 37 are 03, 0A and 06, and a shifted or cut
// payload changes the hex. 1024 bytes is the largest data a block takes, since 1025 is rejected in
// InvalidArgumentsGiveNoFrame.
std::string Pattern1024()
{
    std::string s(1024, '\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 7 + 3);
    return s;
}

// name labels a failing case; built is the builder's output and expected the hand-spelled bytes.
struct TFrameCase {
    const char* name;
    std::string built;
    std::string expected;
};

} // namespace

TEST(RemuxProtocol, EveryRequestFrameByteForByte)
{
    // With only Port set, the defaults give command 02, a mode and format byte of 00 and zeroed
    // address fields, and port 0x1234 goes out high byte first, followed by 00 00.
    TStreamStart own;
    own.Port = 0x1234;

    // The second frame byte combines PacketFormatX16 with the addressing mode: 0x12 here, 0x33 for
    // multicast and 0x21 for broadcast. cmdStartStreamKeep makes the first byte 03, and port 1234
    // is 04 D2.
    TStreamStart iptv;
    iptv.Command = cmdStartStreamKeep;
    iptv.AddressingMode = amIPAddress;
    iptv.PacketFormatX16 = pfIPTV188 * 16;
    iptv.DestIP = IP(192, 168, 1, 50);
    iptv.Port = 1234;

    TStreamStart gateway = iptv;
    gateway.Command = cmdStartStream;
    gateway.GatewayMarker = kGatewayMarker;
    gateway.GatewayMask = IP(255, 255, 255, 0);
    gateway.GatewayIP = IP(10, 0, 0, 1);
    gateway.DestIP = IP(10, 1, 2, 3);

    TStreamStart multicast;
    multicast.AddressingMode = amMulticast;
    multicast.PacketFormatX16 = pfTransparent204 * 16;
    multicast.DestIP = IP(239, 1, 2, 3);
    multicast.DestMAC = {0x01, 0x00, 0x5E, 0x01, 0x02, 0x03};
    multicast.Port = 5000;

    TStreamStart broadcast;
    broadcast.AddressingMode = amBroadcast;
    broadcast.PacketFormatX16 = pfTransparent188 * 16;
    broadcast.DestIP = IP(1, 2, 3, 4); // not sent for broadcast
    broadcast.Port = 0xFFFF;

    const std::string data = Pattern1024();
    const TFrameCase cases[] = {
        {"status kind 0", BuildStatusQuery(0), Bytes({"t:VO-Ved", "x:00 00", "t:  Send ACK"})},
        {"status kind 1", BuildStatusQuery(1), Bytes({"t:VO-Ved", "x:00 01 00 00", "t:QueryNCO"})},
        {"status kind 2", BuildStatusQuery(2), Bytes({"t:VO-Ved", "x:00 02 00", "t:QueryDest"})},
        {"stop TS", BuildStopStream(), Bytes({"t:VO-Ved", "x:01 00", "t:Do not send TS ", "x:00 00"})},
        {"start TS to own address", BuildStartStream(own),
         Bytes({"t:VO-Ved", "x:02 00 00", "z:8", "z:4", "x:12 34 00 00"})},
        {"start TS kept after reset, IP-TV", BuildStartStream(iptv),
         Bytes({"t:VO-Ved", "x:03 12 00", "z:8", "x:C0 A8 01 32", "x:04 D2 00 00"})},
        {"start TS over a gateway", BuildStartStream(gateway),
         Bytes({"t:VO-Ved", "x:02 12 E5 FF FF FF 00 0A 00 00 01 0A 01 02 03 04 D2 00 00"})},
        {"start TS multicast", BuildStartStream(multicast),
         Bytes({"t:VO-Ved", "x:02 33 00 00 00 01 00 5E 01 02 03 EF 01 02 03 13 88 00 00"})},
        {"start TS broadcast", BuildStartStream(broadcast),
         Bytes({"t:VO-Ved", "x:02 21 00", "z:8", "z:4", "x:FF FF 00 00"})},
        {"enable off", BuildEnable(false, tgtModuleBus), Bytes({"t:VO-Ved", "x:04 08", "t:Enable Off"})},
        {"enable on", BuildEnable(true, tgtTableMemory), Bytes({"t:VO-Ved", "x:05 05", "t: Enable On"})},
        {"data block, PID table half", BuildDataBlock(2, LoadDataLabel(1), data),
         Bytes({"t:VO-Ved", "x:08 02", "t:Load Data1"}) + data},
        {"data block, carousel X", BuildDataBlock(tgtTableMemory, kLoadDataXLabel, data),
         Bytes({"t:VO-Ved", "x:08 05", "t:Load DataX"}) + data},
        {"data block, module bus, short data padded", BuildDataBlock(tgtModuleBus, std::string(10, '\0'), "\x11\x22"),
         Bytes({"t:VO-Ved", "x:08 08", "z:10", "x:11 22", "z:1022"})},
        {"fetch", BuildFetch(), Bytes({"t:VO-Ved", "x:09 08", "z:10"})},
        {"204-byte packets, first write", BuildPacketSizeFirst(1), Bytes({"t:VO-Ved", "x:11 82 00 40", "t:Set NCO1"})},
        {"204-byte packets, second write", BuildPacketSizeSecond(1), Bytes({"t:VO-Ved", "x:11 81 FF DF", "t:Set NCO2"})},
        {"188-byte packets, first write", BuildPacketSizeFirst(0), Bytes({"t:VO-Ved", "x:11 82 00 60", "t:Set NCO1"})},
        {"188-byte packets, second write", BuildPacketSizeSecond(0), Bytes({"t:VO-Ved", "x:11 81 FF FF", "t:Set NCO2"})},
        {"PCR correction on", BuildPcrCorrection(true), Bytes({"t:VO-Ved", "x:11 82 00 80 00", "t:SetPCRc"})},
        {"PCR correction off", BuildPcrCorrection(false), Bytes({"t:VO-Ved", "x:11 81 FF 7F FF", "t:SetPCRc"})},
        {"ARP time 0", BuildArpTime(0), Bytes({"t:VO-Ved", "x:13 00 00", "t:S-ARPTime"})},
        {"ARP time 15", BuildArpTime(15), Bytes({"t:VO-Ved", "x:13 00 0F", "t:S-ARPTime"})},
        {"set device IP", BuildSetDeviceIP(IP(192, 168, 1, 20)),
         Bytes({"t:VO-Ved", "x:F0 00 00 00 00 C0 A8 01 14", "t:@CW"})},
        {"set model and serial", BuildSetModelSerial(6381, 0x1234),
         Bytes({"t:VO-Ved", "x:F2 00 00 00 00 18 ED 12 34", "t:TCW"})},
        {"reset", BuildReset(), Bytes({"t:VO-Ved", "x:FF 00", "t: Reset RCW"})},
        {"output rate 56,000,000", BuildOutputRate(EncodeOutputRate(56000000)),
         Bytes({"t:VO-Ved", "x:12 00 00 00 00", "x:00 00 0D 00 00 0E 00 00 00 05 00 00 00 02 00 00 03"})},
        {"output rate 8,000 (exact divisor)", BuildOutputRate(EncodeOutputRate(8000)),
         Bytes({"t:VO-Ved", "x:12 00 00 00 00", "x:01 86 9F 00 00 00 00 00 00 01 00 00 00 00 00 00 01"})},
    };
    // Compared as hex text so a mismatch prints readable bytes, with the case name telling which
    // frame failed.
    for (const auto& c : cases) EXPECT_EQ(ToHex(c.built), ToHex(c.expected)) << c.name;

    // Frame sizes by command
    EXPECT_EQ(BuildStatusQuery(0).size(), 18u);
    // Stop is 6 magic + 2 + a 15-character text + 2 = 25 bytes.
    EXPECT_EQ(BuildStopStream().size(), 25u);
    EXPECT_EQ(BuildStartStream(own).size(), 25u);
    // Empty label and data are padded to 10 and 1024 bytes, so every block frame is 6 + 2 + 10 +
    // 1024 = 1042.
    EXPECT_EQ(BuildDataBlock(1, "", "").size(), 1042u);
    // An output rate frame is 6 magic, 5 header and 17 rate bytes: two 3-byte divisors stored
    // minus 1, two 4-byte weights and a 3-byte ratio.
    EXPECT_EQ(BuildOutputRate(EncodeOutputRate(1000000)).size(), 28u);
}

// Each case breaks one range: status kinds 0 to 2, cmdStopStream as a start command, mode 16,
// format 0x11, a label over 10 characters, data over 1024 bytes, packet sizes other than 0 or 1,
// ARP times outside 0 to 15, and a 9-character control-register text.
TEST(RemuxProtocol, InvalidArgumentsGiveNoFrame)
{
    TStreamStart badCommand;
    badCommand.Command = cmdStopStream;
    TStreamStart badMode;
    badMode.AddressingMode = 16;
    TStreamStart badFormat;
    badFormat.PacketFormatX16 = 0x11;
    const std::string cases[] = {
        BuildStatusQuery(3),
        BuildStatusQuery(-1),
        BuildStartStream(badCommand),
        BuildStartStream(badMode),
        BuildStartStream(badFormat),
        BuildDataBlock(1, "Load Data10", ""),
        BuildDataBlock(1, "", std::string(1025, 'x')),
        BuildPacketSizeFirst(2),
        BuildPacketSizeSecond(-1),
        BuildArpTime(16),
        BuildArpTime(-1),
        BuildControlRegister(crOr, 1, "123456789"),
    };
    // The index stands in for a name, since these cases carry none.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_TRUE(cases[i].empty()) << "case " << i;
}

TEST(RemuxProtocol, OutputRateEncodingClampsRoundsAndPicksTheLargerShareFirst)
{
    struct TCase {
        int64_t requested;
        int64_t sent;
        uint32_t d1, d2, w1, w2, ratio;
    };
    // Sent rates stay within 8,000 to 56,000,000, and each one is what its pair yields. With one
    // divisor the rate is 800,000,000 / D1, so 1,000,005 comes out as 800,000,000 / 800 =
    // 1,000,000. With two divisors it is 800,000,000 x (W1 + W2) / (W1 x D1 + W2 x D2), so the
    // first row gives 800,000,000 x 7 / (70 + 30).
    const TCase cases[] = {
        {56000000, 56000000, 14, 15, 5, 2, 3},
        {56000001, 56000000, 14, 15, 5, 2, 3},
        {7999, 8000, 100000, 1, 1, 0, 1},
        {-5, 8000, 100000, 1, 1, 0, 1},
        {8000, 8000, 100000, 1, 1, 0, 1},
        {1000005, 1000000, 800, 1, 1, 0, 1},
        {40000000, 40000000, 20, 1, 1, 0, 1},
        // B = 3,000,000: d = 33, f = 1,000,000, g = 2,000,000 -> the shorter divisor has the larger share
        {24000000, 24000000, 33, 34, 2, 1, 2},
        // B = 3,750,000 -> d = 26, f = 2,500,000, g = 1,250,000 -> weights 2 : 1, longer divisor first
        {30000000, 30000000, 27, 26, 2, 1, 2},
    };
    for (const auto& c : cases) {
        const TRateSetting s = EncodeOutputRate(c.requested);
        EXPECT_EQ(s.Rate, c.sent) << c.requested;
        EXPECT_EQ(s.Divisor1, c.d1) << c.requested;
        EXPECT_EQ(s.Divisor2, c.d2) << c.requested;
        EXPECT_EQ(s.Weight1, c.w1) << c.requested;
        EXPECT_EQ(s.Weight2, c.w2) << c.requested;
        EXPECT_EQ(s.Ratio, c.ratio) << c.requested;
    }
}

TEST(RemuxProtocol, OutputRateWorkedExampleBothWays)
{
    const TRateSetting s = EncodeOutputRate(56000000);
    const std::string frame = BuildOutputRate(s);
    // substr(11) skips the 6 magic and 5 header bytes, leaving D1 - 1 = 0x0D, D2 - 1 = 0x0E,
    // weights 5 and 2, and ratio 3.
    EXPECT_EQ(ToHex(frame.substr(11)), "00 00 0D 00 00 0E 00 00 00 05 00 00 00 02 00 00 03");
    // The device gives back the divisors minus 1 in its rate generator reply.
    const std::string reply = Bytes({"t:VO-Ved", "x:01 01", "x:00 00 0D 00 00 0E 00 00 00 05 00 00 00 02 00 00 03"});
    // Subtype 01 selects the rate generator layout, and the parser adds the 1 back, so D1 and D2
    // equal the encoder's 14 and 15.
    TRemuxStatus st;
    ASSERT_TRUE(ParseStatusReply(reply, st));
    EXPECT_EQ(st.Layout, TStatusLayout::RateGenerator);
    EXPECT_EQ(st.D1, 14u);
    EXPECT_EQ(st.D2, 15u);
    EXPECT_EQ(st.W1, 5u);
    EXPECT_EQ(st.W2, 2u);
    EXPECT_EQ(OutputRateOf(st), 56000000);
}

TEST(RemuxProtocol, EncodedRatesDecodeToTheSentRate)
{
    // Every multiple of 8 in range decodes exactly; sweep a spread of them.
    for (int64_t r = 8000; r <= 56000000; r += 8 * 7919) {
        // Starting at 8,000 and stepping by 8 x 7919 keeps r a multiple of 8 across 884 rates;
        // ASSERT stops at the first mismatch instead of flooding the log.
        const TRateSetting s = EncodeOutputRate(r);
        ASSERT_EQ(DecodeOutputRate(s.Divisor1, s.Divisor2, s.Weight1, s.Weight2), s.Rate) << r;
    }
    // Rates beside both ends of the range and two inside it, all multiples of 8, must survive
    // encode and decode unchanged.
    const int64_t edges[] = {8008, 55999992, 38014488, 1234568};
    for (int64_t r : edges) {
        const TRateSetting s = EncodeOutputRate(r);
        EXPECT_EQ(DecodeOutputRate(s.Divisor1, s.Divisor2, s.Weight1, s.Weight2), r) << r;
    }
}

TEST(RemuxProtocol, OutputRateDecodingOfFullWidthWeightsDoesNotOverflow)
{
    struct TCase {
        uint32_t d1, d2, w1, w2;
        int64_t rate;
    };
    // Decoding truncates: 14 and 15 with both weights at 0xFFFFFFFF give 800,000,000 x 2 / 29 =
    // 55,172,413.79, reported as 55,172,413. Equal divisors give 800,000,000 / D whatever the
    // weights, and the 0x1000000 row is 800,000,000 x 2^32 / (2^32 - 1 + 2^24).
    const TCase cases[] = {
        {20, 1, 1, 0, 40000000},                  // single divisor: 800,000,000 / D1
        {1, 1, 7, 0, 800000000},
        {16, 16, 0xFFFFFFFF, 0xFFFFFFFF, 50000000}, // 6.4e9 x (W1 + W2) needs 66 bits
        {14, 15, 0xFFFFFFFF, 0xFFFFFFFF, 55172413},
        {1, 0x1000000, 0xFFFFFFFF, 1, 796887159},
        {0, 0, 0, 5, 0}, // nothing to divide by
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeOutputRate(c.d1, c.d2, c.w1, c.w2), c.rate) << c.d1 << " " << c.d2 << " " << c.w1 << " " << c.w2;
}

TEST(RemuxProtocol, StatusReplyLayouts)
{
    // General layout: control 00 E0, IP 192.168.1.20, model 6381, serial 4660, ARP nibble 7, firmware 1.52
    const std::string general =
        Bytes({"t:VO-Ved", "x:01 00 00 E0 AA BB C0 A8 01 14 18 ED 12 34 7C 55 66 01 34"});
    // Offsets in the 25-byte reply: magic 0..5, type 6, subtype 7, control 8..11, IP 12..15, model
    // 16..17, serial 18..19, Byte20 to Byte22, then the firmware word 23..24, shown as V1.52 from
    // 01 34.
    TRemuxStatus s;
    ASSERT_TRUE(ParseStatusReply(general, s));
    EXPECT_EQ(s.Layout, TStatusLayout::General);
    EXPECT_EQ(s.ReplyType, 1);
    EXPECT_EQ(s.ReplySubtype, 0);
    EXPECT_EQ(s.Control[0], 0x00);
    EXPECT_EQ(s.Control[1], 0xE0);
    EXPECT_EQ(s.Control[2], 0xAA);
    EXPECT_EQ(s.Control[3], 0xBB);
    EXPECT_EQ(IPText(s.DeviceIP), "192.168.1.20");
    EXPECT_EQ(s.Model, 6381);
    EXPECT_EQ(s.Serial, 0x1234);
    EXPECT_EQ(s.Byte20, 0x7C);
    EXPECT_EQ(s.Byte21, 0x55);
    EXPECT_EQ(s.Byte22, 0x66);
    EXPECT_EQ(FirmwareText(s), "V1.52");
    // 7 is the high nibble of Byte20 (0x7C); it is read because the firmware is 1.52.
    EXPECT_EQ(ArpTimeOf(s), 7);
    // Control[1] = 0xE0 sets bits 7, 6 and 5: packet mode 0 with PCR correction on.
    EXPECT_EQ(PacketModeOf(s), 0);
    EXPECT_TRUE(PcrCorrectionOf(s));

    // Any (type, subtype) other than (1, 1) and (1, 2) is the general layout.
    const std::string typeTwo = Bytes({"t:VO-Ved", "x:02 01", "z:17"});
    ASSERT_TRUE(ParseStatusReply(typeTwo, s));
    EXPECT_EQ(s.Layout, TStatusLayout::General);

    // Stored divisors are 3-byte fields plus 1: 0x13 + 1 = 20 and 0 + 1 = 1. With W1 = 1 and W2 =
    // 0 the rate is 800,000,000 / 20, and the trailing AA BB CC does not change it.
    const std::string rate = Bytes({"t:VO-Ved", "x:01 01 00 00 13 00 00 00 00 00 00 01 00 00 00 00 AA BB CC"});
    ASSERT_TRUE(ParseStatusReply(rate, s));
    EXPECT_EQ(s.Layout, TStatusLayout::RateGenerator);
    EXPECT_EQ(s.D1, 20u);
    EXPECT_EQ(s.D2, 1u);
    EXPECT_EQ(OutputRateOf(s), 40000000);

    // After the MAC (bytes 8..13), IP (14..17) and port (18..19) come the keep, running and extra
    // bytes. Byte 23, 0x13, splits into PacketFormat 0x10 and AddressingMode 3.
    const std::string dest =
        Bytes({"t:VO-Ved", "x:01 02 00 11 22 33 44 55 7F 00 00 01 D0 C5 01 01 09 13 EE"});
    ASSERT_TRUE(ParseStatusReply(dest, s));
    EXPECT_EQ(s.Layout, TStatusLayout::Destination);
    EXPECT_EQ(ToHex(std::string(s.DestMAC.begin(), s.DestMAC.end())), "00 11 22 33 44 55");
    EXPECT_EQ(IPText(s.DestIP), "127.0.0.1");
    EXPECT_EQ(s.DestPort, 0xD0C5);
    EXPECT_EQ(s.KeepOutputAfterReset, 1);
    EXPECT_EQ(s.OutputRunning, 1);
    EXPECT_EQ(s.DestExtra, 9);
    EXPECT_EQ(s.PacketFormat, 0x10);
    EXPECT_EQ(s.AddressingMode, 3);
    EXPECT_EQ(s.Byte24, 0xEE);
}

TEST(RemuxProtocol, StatusRepliesOfWrongSizeOrMagicAreRejected)
{
    // Only an exact 25-byte reply with the case-sensitive VO-Ved magic parses: one byte short or
    // long, "VO-VED", "XO-Ved" or an empty string all fail.
    const std::string good = Bytes({"t:VO-Ved", "x:01 00", "z:17"});
    const std::string cases[] = {
        good.substr(0, 24),
        good + std::string(1, '\0'),
        Bytes({"t:VO-VED", "x:01 00", "z:17"}),
        Bytes({"t:XO-Ved", "x:01 00", "z:17"}),
        std::string(),
        std::string("VO-Ve"),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        TRemuxStatus s;
        s.Model = 77;
        EXPECT_FALSE(ParseStatusReply(cases[i], s)) << "case " << i;
        EXPECT_EQ(s.Model, 77) << "a rejected reply leaves the record alone, case " << i;
        // A status query's reply must pass the same size and magic checks to be accepted.
        EXPECT_FALSE(IsReplyAccepted(BuildStatusQuery(0), cases[i])) << "case " << i;
    }
    EXPECT_TRUE(IsReplyAccepted(BuildStatusQuery(0), good));
}

TEST(RemuxProtocol, ReplyValidationPerRequest)
{
    const std::string typeOne = Bytes({"t:VO-Ved", "x:01 00", "z:17"});
    const std::string typeTwo = Bytes({"t:VO-Ved", "x:02 00", "z:17"});
    // 6 + 2 + 1024 = 1032 bytes; the 1031 and 1033 byte cases check both sides of that size.
    const std::string block = Bytes({"t:VO-Ved", "x:09 08", "z:1024"});
    std::string blockWrongSub = block;
    // Byte 7 is the subtype, so bytes 6..7 become 09 09.
    blockWrongSub[7] = 0x09;
    std::string blockWrongMagic = block;
    // Changing 'O' to 'o' is enough to break the magic.
    blockWrongMagic[1] = 'o';
    const std::string ipReply = Bytes({"t:VO-Ved", "x:01 00 00 00 00 00 C0 A8 01 14", "z:9"});
    const std::string ipReplyOther = Bytes({"t:VO-Ved", "x:01 00 00 00 00 00 C0 A8 01 15", "z:9"});
    // Model 6381 (18 ED) and serial 0x1234 sit at bytes 16..19.
    const std::string msReply = Bytes({"t:VO-Ved", "x:01 00", "z:8", "x:18 ED 12 34", "z:5"});
    // A default TStreamStart builds a valid start frame, as the own-address case shows.
    const std::string start = BuildStartStream(TStreamStart{});

    struct TCase {
        const char* name;
        std::string request;
        std::string reply;
        bool accepted;
    };
    // Status query and start want a 25-byte type 1 reply; stop, enable and data block a 25-byte
    // type 2. Control register and output rate take any reply given here, ARP time any non-empty
    // one. Set IP and model/serial must echo the requested values.
    const TCase cases[] = {
        {"status query", BuildStatusQuery(1), typeOne, true},
        {"stop", BuildStopStream(), typeTwo, true},
        {"start", start, typeOne, true},
        {"start, short reply", start, typeOne.substr(0, 24), false},
        {"enable with type 2", BuildEnable(true, 5), typeTwo, true},
        {"enable with type 1", BuildEnable(true, 5), typeOne, false},
        {"data block with type 2", BuildDataBlock(8, "", ""), typeTwo, true},
        {"data block with type 1", BuildDataBlock(8, "", ""), typeOne, false},
        {"data block, 26-byte type 2", BuildDataBlock(8, "", ""), typeTwo + "x", false},
        {"fetch", BuildFetch(), block, true},
        {"fetch, bytes 6..7 = 09 09", BuildFetch(), blockWrongSub, false},
        {"fetch, wrong magic", BuildFetch(), blockWrongMagic, false},
        {"fetch, 1031 bytes", BuildFetch(), block.substr(0, 1031), false},
        {"fetch, 1033 bytes", BuildFetch(), block + "x", false},
        {"fetch, status reply", BuildFetch(), typeTwo, false},
        {"control register, anything", BuildPcrCorrection(true), "abc", true},
        {"output rate, anything", BuildOutputRate(EncodeOutputRate(8000)), "?", true},
        {"ARP time, anything", BuildArpTime(3), typeOne, true},
        {"ARP time, nothing", BuildArpTime(3), "", false},
        {"set IP confirmed", BuildSetDeviceIP(IP(192, 168, 1, 20)), ipReply, true},
        {"set IP, other address", BuildSetDeviceIP(IP(192, 168, 1, 20)), ipReplyOther, false},
        {"set IP, short reply", BuildSetDeviceIP(IP(192, 168, 1, 20)), ipReply.substr(0, 24), false},
        {"model/serial confirmed", BuildSetModelSerial(6381, 0x1234), msReply, true},
        {"model/serial, other serial", BuildSetModelSerial(6381, 0x1235), msReply, false},
        {"reset is never confirmed", BuildReset(), typeOne, false},
        {"unknown command", Bytes({"t:VO-Ved", "x:77 00", "z:10"}), typeOne, false},
        {"request too short", "VO-Ved", typeOne, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsReplyAccepted(c.request, c.reply), c.accepted) << c.name;

    EXPECT_TRUE(IsDeviceIPConfirmed(ipReply, "192.168.1.20"));
    // The text must match the dotted form exactly; zero-padded octets are not confirmed.
    EXPECT_FALSE(IsDeviceIPConfirmed(ipReply, "192.168.001.020"));
    EXPECT_TRUE(IsModelSerialConfirmed(msReply, 6381, 0x1234));
}

TEST(RemuxProtocol, ArpTimeNeedsFirmware152AndPacketBitsDecode)
{
    struct TCase {
        uint8_t major, minor, byte20;
        int arp;
    };
    // ARP time is Byte20's high nibble only from firmware 1.52 up: 0xA5 gives 10 at 1.52. Versions
    // 1.51, 1.0 and 0.99 give 0 whatever the byte holds.
    const TCase arp[] = {
        {1, 51, 0xF0, 0}, {1, 52, 0xA5, 10}, {1, 99, 0x3F, 3}, {2, 0, 0x70, 7}, {0, 99, 0xF0, 0}, {1, 0, 0x50, 0},
    };
    for (const auto& c : arp) {
        TRemuxStatus s;
        // Major version goes in the high byte and minor in the low, so 1.52 is 0x0134.
        s.FirmwareWord = static_cast<uint16_t>(c.major << 8 | c.minor);
        s.Byte20 = c.byte20;
        EXPECT_EQ(ArpTimeOf(s), c.arp) << int(c.major) << "." << int(c.minor);
    }
    struct TBits {
        uint8_t low;
        int mode;
        bool pcr;
    };
    // Bit 7 of Control[1] is PCR correction. With bit 6 set, bit 5 set gives mode 0 and bit 5
    // clear gives mode 1; with bit 6 clear the mode is -1, as for 0x20 and 0x80. 0x7F shows that
    // the lower bits are ignored.
    const TBits bits[] = {{0x40, 1, false}, {0x60, 0, false}, {0xC0, 1, true}, {0xE0, 0, true},
                          {0x20, -1, false}, {0x80, -1, true}, {0x7F, 0, false}};
    for (const auto& b : bits) {
        TRemuxStatus s;
        s.Control[1] = b.low;
        EXPECT_EQ(PacketModeOf(s), b.mode) << int(b.low);
        EXPECT_EQ(PcrCorrectionOf(s), b.pcr) << int(b.low);
    }
}

/*
 * Builds each request frame of the device protocol as a std::string and checks and parses the
 * replies, with no I/O of its own. Every builder starts from Frame, which writes the magic, the
 * command and byte 7 over a zero-filled frame, and then places text and big-endian numbers at
 * fixed offsets with PutText and PutBE. ParseStatusReply picks the layout of a reply from its type
 * and subtype bytes. IsReplyAccepted chooses the check for a reply from the command byte of the
 * request that produced it. The output-rate functions convert between bits per second and a pair
 * of 100 MHz clock divisors with weights, and a setting from EncodeOutputRate decodes back to
 * exactly its Rate.
 */
#include "RemuxProtocol.h"

#include <algorithm>
#include <numeric>

namespace RemuxProtocol {

namespace {

// A frame of the given size: magic, command, byte 7, the rest zero.
std::string Frame(size_t size, uint8_t command, uint8_t byte7)
{
    // The size must be at least 8, because bytes 6 and 7 are written without a check; every caller
    // passes one of the frame-size constants.
    std::string f(size, '\0');
    f.replace(0, kMagicSize, kMagic, kMagicSize);
    f[6] = static_cast<char>(command);
    f[7] = static_cast<char>(byte7);
    return f;
}

// Only as many bytes as the text has are replaced, so the zero bytes after it stay as padding.
void PutText(std::string& f, size_t pos, const std::string& text) { f.replace(pos, text.size(), text); }

void PutBE(std::string& f, size_t pos, uint64_t value, size_t bytes)
{
    // Most significant byte first: value 0x1234 with 2 bytes gives 0x12 at pos and 0x34 at pos +
    // 1. Bits above the byte count are dropped.
    for (size_t i = 0; i < bytes; ++i) f[pos + i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
}

uint8_t Byte(const std::string& s, size_t pos) { return static_cast<uint8_t>(s[pos]); }

uint32_t GetBE(const std::string& s, size_t pos, size_t bytes)
{
    uint32_t v = 0;
    // Callers read 2, 3 or 4 bytes, which fit in the 32-bit result.
    for (size_t i = 0; i < bytes; ++i) v = (v << 8) | Byte(s, pos + i);
    return v;
}

} // namespace

uint32_t IPFromBytes(const TIPBytes& b)
{
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

TIPBytes IPToBytes(uint32_t ip)
{
    return {uint8_t(ip >> 24), uint8_t(ip >> 16), uint8_t(ip >> 8), uint8_t(ip)};
}

std::string IPText(uint32_t ip)
{
    const TIPBytes b = IPToBytes(ip);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

// ---- Requests

std::string BuildStatusQuery(int kind)
{
    std::string f;
    // Each query text ends at byte 17, the last byte of the 18-byte frame, which is why the three
    // kinds start their text at different offsets. Any other kind leaves the frame empty.
    switch (kind) {
    case 0:
        f = Frame(kShortRequestSize, cmdStatus, 0);
        PutText(f, 8, "  Send ACK");
        break;
    case 1:
        f = Frame(kShortRequestSize, cmdStatus, 1);
        PutText(f, 10, "QueryNCO");
        break;
    case 2:
        f = Frame(kShortRequestSize, cmdStatus, 2);
        PutText(f, 9, "QueryDest");
        break;
    default:
        break;
    }
    return f;
}

std::string BuildStopStream()
{
    std::string f = Frame(kStreamRequestSize, cmdStopStream, 0);
    PutText(f, 8, "Do not send TS ");
    return f;
}

std::string BuildStartStream(const TStreamStart& s)
{
    // Byte 7 packs the addressing mode into the low nibble and the format into the high nibble. A
    // mode above 15 or a format with low bits set would collide, so such a start is refused.
    if (s.Command != cmdStartStream && s.Command != cmdStartStreamKeep) return {};
    if (s.AddressingMode > 0x0F || (s.PacketFormatX16 & 0x0F) != 0) return {};
    std::string f = Frame(kStreamRequestSize, s.Command, s.AddressingMode | s.PacketFormatX16);
    // The gateway bytes are written only with the marker: the marker in byte 8, the mask in bytes
    // 9..12 and the gateway in bytes 13..16.
    if (s.GatewayMarker == kGatewayMarker) {
        f[8] = static_cast<char>(kGatewayMarker);
        PutBE(f, 9, s.GatewayMask, 4);
        PutBE(f, 13, s.GatewayIP, 4);
    }
    if (s.AddressingMode == amMulticast) {
        // The MAC address takes the place of the gateway bytes.
        f[9] = f[10] = '\0';
        for (size_t i = 0; i < 6; ++i) f[11 + i] = static_cast<char>(s.DestMAC[i]);
    }
    // Own-address and broadcast modes leave bytes 17..20 zero. The port always goes in bytes
    // 21..22, the last two bytes of the 25-byte frame.
    if (s.AddressingMode == amIPAddress || s.AddressingMode == amMulticast) PutBE(f, 17, s.DestIP, 4);
    PutBE(f, 21, s.Port, 2);
    return f;
}

std::string BuildEnable(bool on, uint8_t target)
{
    // " Enable On" has a leading space, so both texts are 10 bytes long and fill bytes 8..17.
    std::string f = Frame(kShortRequestSize, on ? cmdEnableOn : cmdEnableOff, target);
    PutText(f, 8, on ? " Enable On" : "Enable Off");
    return f;
}

std::string BuildDataBlock(uint8_t target, const std::string& label, const std::string& data)
{
    // Oversized input gives an empty frame. The data starts at byte 18 (8 plus the 10-byte label)
    // and can run up to byte 1041.
    if (label.size() > kDataBlockLabelSize || data.size() > kDataBlockPayloadSize) return {};
    std::string f = Frame(kDataBlockSize, cmdDataBlock, target);
    PutText(f, 8, label);
    PutText(f, 8 + kDataBlockLabelSize, data);
    return f;
}

// Part 2 gives "Load Data2".
std::string LoadDataLabel(int part) { return "Load Data" + std::to_string(part); }

// The fetch carries no parameters. IsValidBlockReply later compares bytes 6 and 7 of this frame,
// the command and the module-bus target, with the reply.
std::string BuildFetch() { return Frame(kShortRequestSize, cmdFetch, tgtModuleBus); }

std::string BuildControlRegister(uint8_t operation, uint16_t mask, const std::string& filler)
{
    // A filler longer than 8 bytes would run past byte 17 of the 18-byte frame.
    if (filler.size() > 8) return {};
    std::string f = Frame(kShortRequestSize, cmdControlRegister, operation);
    PutBE(f, 8, mask, 2);
    PutText(f, 10, filler);
    return f;
}

std::string BuildPacketSizeFirst(int packetMode)
{
    // The mask goes in bytes 8..9, so only the low byte changes. In mode 1, OR 0x40 and then AND
    // 0xFFDF leave bits 0x60 at 0x40. In mode 0, OR 0x60 and then AND 0xFFFF leave 0x60.
    // PacketModeOf reads these two values back.
    if (packetMode == 1) return BuildControlRegister(crOr, 0x0040, "Set NCO1");
    if (packetMode == 0) return BuildControlRegister(crOr, 0x0060, "Set NCO1");
    return {};
}

std::string BuildPacketSizeSecond(int packetMode)
{
    if (packetMode == 1) return BuildControlRegister(crAnd, 0xFFDF, "Set NCO2");
    if (packetMode == 0) return BuildControlRegister(crAnd, 0xFFFF, "Set NCO2");
    return {};
}

std::string BuildPcrCorrection(bool on)
{
    // The filler is one byte (0 or 0xFF) plus seven characters, eight bytes in all. OR 0x0080 sets
    // and AND 0xFF7F clears bit 0x80 of the low control byte, which PcrCorrectionOf tests.
    return on ? BuildControlRegister(crOr, 0x0080, std::string(1, '\0') + "SetPCRc")
              : BuildControlRegister(crAnd, 0xFF7F, std::string(1, '\xFF') + "SetPCRc");
}

std::string BuildArpTime(int time)
{
    if (time < 0 || time > 15) return {};
    std::string f = Frame(kShortRequestSize, cmdArpTime, 0);
    // The time value sits in byte 8, ahead of the 9-character text that fills bytes 9..17.
    f[8] = static_cast<char>(time);
    PutText(f, 9, "S-ARPTime");
    return f;
}

std::string BuildSetDeviceIP(uint32_t ip)
{
    std::string f = Frame(kShortRequestSize, cmdSetDeviceIP, 0);
    // The address goes in bytes 11..14, and bytes 8..10 stay zero. IsReplyAccepted reads the
    // address back from these same bytes to check the reply.
    PutBE(f, 11, ip, 4);
    PutText(f, 15, "@CW");
    return f;
}

std::string BuildSetModelSerial(uint16_t model, uint16_t serial)
{
    std::string f = Frame(kShortRequestSize, cmdSetModelSerial, 0);
    // The model goes in bytes 11..12 and the serial in bytes 13..14; IsReplyAccepted reads both
    // back from here.
    PutBE(f, 11, model, 2);
    PutBE(f, 13, serial, 2);
    PutText(f, 15, "TCW");
    return f;
}

std::string BuildReset()
{
    // No case in IsReplyAccepted covers the reset command, so no reply to it counts as accepted.
    std::string f = Frame(kShortRequestSize, cmdReset, 0);
    PutText(f, 8, " Reset RCW");
    return f;
}

// ---- Output rate

TRateSetting EncodeOutputRate(int64_t rate)
{
    constexpr uint64_t kClock = 100000000; // 100 MHz
    TRateSetting s;
    // The rate is clamped, then rounded down to whole bytes per second: 30,000,005 becomes
    // 30,000,000.
    s.Rate = std::clamp(rate, kMinOutputRate, kMaxOutputRate) / 8 * 8;
    const uint64_t b = static_cast<uint64_t>(s.Rate / 8); // bytes per second, 1000 .. 7,000,000
    // An exact divisor needs no mixing: 40,000,000 bit/s is 5,000,000 byte/s, which gives Divisor1
    // = 20 with weights 1 and 0.
    if (kClock % b == 0) {
        s.Divisor1 = static_cast<uint32_t>(kClock / b);
        s.Divisor2 = 1;
        s.Weight1 = 1;
        s.Weight2 = 0;
        s.Ratio = 1;
        return s;
    }
    // For 30,000,000 bit/s, b = 3,750,000 and d = 26. Then f = 2,500,000 and g = 1,250,000, giving
    // Divisor1 27 with weight 2 and Divisor2 26 with weight 1. That averages 80/3 clocks per byte,
    // exactly 1e8 / b.
    const uint64_t d = kClock / b;
    const uint64_t f = kClock - d * b;       // share of the longer divisor d + 1
    const uint64_t g = (d + 1) * b - kClock; // share of the shorter divisor d
    uint64_t w1, w2;
    if (f >= g) {
        s.Divisor1 = static_cast<uint32_t>(d + 1);
        s.Divisor2 = static_cast<uint32_t>(d);
        w1 = f;
        w2 = g;
    } else {
        s.Divisor1 = static_cast<uint32_t>(d);
        s.Divisor2 = static_cast<uint32_t>(d + 1);
        w1 = g;
        w2 = f;
    }
    const uint64_t common = std::gcd(w1, w2); // both are non-zero here
    w1 /= common;
    w2 /= common;
    s.Weight1 = static_cast<uint32_t>(w1);
    s.Weight2 = static_cast<uint32_t>(w2);
    // Ratio is w1 / w2 rounded to the nearest integer: weights 2 and 1 give 2.
    s.Ratio = static_cast<uint32_t>((w2 / 2 + w1) / w2);
    return s;
}

std::string BuildOutputRate(const TRateSetting& s)
{
    std::string f = Frame(kRateRequestSize, cmdOutputRate, 0);
    // The device is sent each divisor minus one, and ParseStatusReply adds the one back.
    PutBE(f, 11, s.Divisor1 > 0 ? s.Divisor1 - 1 : 0, 3);
    PutBE(f, 14, s.Divisor2 > 0 ? s.Divisor2 - 1 : 0, 3);
    PutBE(f, 17, s.Weight1, 4);
    PutBE(f, 21, s.Weight2, 4);
    PutBE(f, 25, s.Ratio, 3);
    return f;
}

int64_t DecodeOutputRate(uint32_t d1, uint32_t d2, uint32_t w1, uint32_t w2)
{
    // With a single divisor the rate is 8e8 / d1 (8 bits times the 100 MHz clock). For d1 = 20
    // this gives 40,000,000.
    if (w2 == 0) return d1 == 0 ? 0 : static_cast<int64_t>((100000000000000ULL / d1) / 125000);
    // 6.4e9 x (W1 + W2) needs up to 66 bits.
    using u128 = unsigned __int128;
    const u128 denominator = u128(w1) * d1 + u128(w2) * d2;
    if (denominator == 0) return 0;
    // The result is 8e8 (w1 + w2) / (w1 d1 + w2 d2). For d 27/26 with weights 2 and 1 this is
    // 19.2e9 / 80 / 8 = 30,000,000.
    const u128 numerator = u128(6400000000ULL) * (u128(w1) + w2);
    return static_cast<int64_t>(numerator / denominator / 8);
}

// ---- Replies

bool HasMagic(const std::string& frame) { return frame.size() >= kMagicSize && frame.compare(0, kMagicSize, kMagic) == 0; }

bool IsStatusReply(const std::string& reply) { return reply.size() == kStatusReplySize && HasMagic(reply); }

bool ParseStatusReply(const std::string& r, TRemuxStatus& st)
{
    // The reply is parsed into a local copy, so st stays untouched when the reply is invalid.
    if (!IsStatusReply(r)) return false;
    TRemuxStatus s;
    s.ReplyType = Byte(r, 6);
    s.ReplySubtype = Byte(r, 7);
    // Only type 1 selects a special layout, through subtype 1 or 2. Every other reply, including
    // the type-2 acceptance reply, is read as the general layout.
    if (s.ReplyType == 1 && s.ReplySubtype == 1) {
        s.Layout = TStatusLayout::RateGenerator;
        // The device reports each divisor minus one.
        s.D1 = GetBE(r, 8, 3) + 1;
        s.D2 = GetBE(r, 11, 3) + 1;
        s.W1 = GetBE(r, 14, 4);
        s.W2 = GetBE(r, 18, 4);
    } else if (s.ReplyType == 1 && s.ReplySubtype == 2) {
        s.Layout = TStatusLayout::Destination;
        for (size_t i = 0; i < 6; ++i) s.DestMAC[i] = Byte(r, 8 + i);
        s.DestIP = GetBE(r, 14, 4);
        s.DestPort = static_cast<uint16_t>(GetBE(r, 18, 2));
        s.KeepOutputAfterReset = Byte(r, 20);
        s.OutputRunning = Byte(r, 21);
        s.DestExtra = Byte(r, 22);
        // Byte 23 uses the same packing as byte 7 of the start-stream request.
        s.PacketFormat = Byte(r, 23) & 0xF0;
        s.AddressingMode = Byte(r, 23) & 0x0F;
        s.Byte24 = Byte(r, 24);
    } else {
        s.Layout = TStatusLayout::General;
        for (size_t i = 0; i < 4; ++i) s.Control[i] = Byte(r, 8 + i);
        s.DeviceIP = GetBE(r, 12, 4);
        s.Model = static_cast<uint16_t>(GetBE(r, 16, 2));
        s.Serial = static_cast<uint16_t>(GetBE(r, 18, 2));
        s.Byte20 = Byte(r, 20);
        s.Byte21 = Byte(r, 21);
        s.Byte22 = Byte(r, 22);
        s.FirmwareWord = static_cast<uint16_t>(GetBE(r, 23, 2));
    }
    st = s;
    return true;
}

bool IsCommandAccepted(const std::string& reply) { return IsStatusReply(reply) && Byte(reply, 6) == 2; }

bool IsValidBlockReply(const std::string& reply, const std::string& request)
{
    // Bytes 6..7 of the reply (command and target) must match those of the request.
    return reply.size() == kBlockReplySize && HasMagic(reply) && request.size() >= 8 &&
           reply.compare(6, 2, request, 6, 2) == 0;
}

bool IsDeviceIPConfirmed(const std::string& reply, const std::string& ipText)
{
    TRemuxStatus s;
    // The address is compared as text, so the reply counts only when its address formats to
    // exactly the requested string.
    return ParseStatusReply(reply, s) && s.Layout == TStatusLayout::General && IPText(s.DeviceIP) == ipText;
}

bool IsModelSerialConfirmed(const std::string& reply, uint16_t model, uint16_t serial)
{
    TRemuxStatus s;
    return ParseStatusReply(reply, s) && s.Layout == TStatusLayout::General && s.Model == model &&
           s.Serial == serial;
}

bool IsReplyAccepted(const std::string& request, const std::string& reply)
{
    // A request shorter than 18 bytes, or one without the magic, never has an accepted reply.
    if (request.size() < kShortRequestSize || !HasMagic(request)) return false;
    switch (Byte(request, 6)) {
    case cmdStatus:
    case cmdStopStream:
    case cmdStartStream:
    case cmdStartStreamKeep:
        return IsStatusReply(reply);
    case cmdEnableOff:
    case cmdEnableOn:
    case cmdDataBlock:
        return IsCommandAccepted(reply);
    case cmdFetch:
        return IsValidBlockReply(reply, request);
    case cmdControlRegister:
    case cmdOutputRate:
    case cmdArpTime:
        // For these commands any non-empty reply counts, and its content is not checked.
        return !reply.empty();
    case cmdSetDeviceIP:
        return IsDeviceIPConfirmed(reply, IPText(GetBE(request, 11, 4)));
    case cmdSetModelSerial:
        return IsModelSerialConfirmed(reply, static_cast<uint16_t>(GetBE(request, 11, 2)),
                                      static_cast<uint16_t>(GetBE(request, 13, 2)));
    default:
        return false;
    }
}

// ---- Fields of a general-layout status

uint8_t FirmwareMajor(const TRemuxStatus& s) { return static_cast<uint8_t>(s.FirmwareWord >> 8); }
uint8_t FirmwareMinor(const TRemuxStatus& s) { return static_cast<uint8_t>(s.FirmwareWord); }

std::string FirmwareText(const TRemuxStatus& s)
{
    return "V" + std::to_string(FirmwareMajor(s)) + "." + std::to_string(FirmwareMinor(s));
}

int ArpTimeOf(const TRemuxStatus& s)
{
    const int major = FirmwareMajor(s), minor = FirmwareMinor(s);
    // Firmware 1.52 or later reports the time: with byte 20 = 0x5A it is 5. V1.51 gives 0.
    if (major > 1 || (major == 1 && minor >= 52)) return s.Byte20 >> 4;
    return 0;
}

int PacketModeOf(const TRemuxStatus& s)
{
    // These are bits 0x60 of the low control byte. 0x00 and 0x20 match neither packet size.
    switch (s.Control[1] & 0x60) {
    case 0x40: return 1;
    case 0x60: return 0;
    default: return -1;
    }
}

// True exactly when bit 0x80 is set.
bool PcrCorrectionOf(const TRemuxStatus& s) { return s.Control[1] > 0x7F; }

int64_t OutputRateOf(const TRemuxStatus& s) { return DecodeOutputRate(s.D1, s.D2, s.W1, s.W2); }

} // namespace RemuxProtocol

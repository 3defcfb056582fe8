#pragma once
// The device command protocol ("VO-Ved" frames over UDP): every request frame byte for byte, the
// parsing and validation of replies and the arithmetic of the output-rate setting. Pure functions;
// the device connection sends the frames through the transport.
//
// Frame: bytes 0..5 "VO-Ved", byte 6 command (request) or reply type (reply), byte 7 sub-code,
// target or first parameter (request) or reply subtype (reply), then the parameters. Multi-byte
// numbers are big-endian. IPv4 addresses are kept as 32-bit values with the first octet in bits 31..24.
#include <array>
#include <cstdint>
#include <string>

namespace RemuxProtocol {

inline constexpr char kMagic[] = "VO-Ved";
inline constexpr size_t kMagicSize = 6;

// Commands (byte 6 of a request).
enum : uint8_t {
    cmdStatus = 0x00,
    cmdStopStream = 0x01,
    cmdStartStream = 0x02,
    cmdStartStreamKeep = 0x03, // start, kept after a device reset
    cmdEnableOff = 0x04,
    cmdEnableOn = 0x05,
    cmdDataBlock = 0x08,
    cmdFetch = 0x09,
    cmdControlRegister = 0x11,
    cmdOutputRate = 0x12,
    cmdArpTime = 0x13,
    cmdSetDeviceIP = 0xF0,
    cmdSetModelSerial = 0xF2,
    cmdReset = 0xFF,
};

// Targets of the enable and data-block commands.
enum : uint8_t {
    tgtOutput1 = 1, // PID filter and remap tables of output stream 1 (to 4)
    tgtOutput4 = 4,
    tgtTableMemory = 5, // SI table memory (carousel)
    tgtModuleBus = 8,   // module command blocks
};

// Control-register operations (byte 7 of command 0x11).
enum : uint8_t { crAnd = 0x81, crOr = 0x82 };

// Addressing modes and packet formats of the TS output.
enum : uint8_t { amOwnAddress = 0, amBroadcast = 1, amIPAddress = 2, amMulticast = 3 };
enum : uint8_t { pfProprietary204 = 0, pfIPTV188 = 1, pfTransparent188 = 2, pfTransparent204 = 3 };
inline constexpr uint8_t kGatewayMarker = 0xE5;

// Frame sizes.
inline constexpr size_t kShortRequestSize = 18;
inline constexpr size_t kStreamRequestSize = 25;
inline constexpr size_t kRateRequestSize = 28;
inline constexpr size_t kDataBlockSize = 1042;
inline constexpr size_t kDataBlockLabelSize = 10;
inline constexpr size_t kDataBlockPayloadSize = 1024;
inline constexpr size_t kStatusReplySize = 25;
inline constexpr size_t kBlockReplySize = 1032;
inline constexpr size_t kBlockReplyEntriesSize = 1023; // bytes 9..1031

using TIPBytes = std::array<uint8_t, 4>;
using TMACBytes = std::array<uint8_t, 6>;

uint32_t IPFromBytes(const TIPBytes& b);
TIPBytes IPToBytes(uint32_t ip);
// "%d.%d.%d.%d", first octet first.
std::string IPText(uint32_t ip);

// ---- Requests. Invalid arguments give an empty frame (which the transport refuses with code 2).

// Kind 0 general status, 1 rate generator settings, 2 TS output destination.
std::string BuildStatusQuery(int kind);
std::string BuildStopStream();

struct TStreamStart {
    uint8_t Command = cmdStartStream; // cmdStartStream or cmdStartStreamKeep
    uint8_t AddressingMode = amOwnAddress; // 0..15
    uint8_t PacketFormatX16 = 0;           // packet format x 16 (bits 7..4)
    uint8_t GatewayMarker = 0;             // kGatewayMarker when a gateway follows
    uint32_t GatewayMask = 0;
    uint32_t GatewayIP = 0;
    uint32_t DestIP = 0;  // modes 2 and 3
    TMACBytes DestMAC {}; // mode 3
    uint16_t Port = 0;
};
std::string BuildStartStream(const TStreamStart& start);

std::string BuildEnable(bool on, uint8_t target);
// label: at most 10 bytes, padded with zero bytes; data: at most 1024 bytes, padded with zero bytes.
std::string BuildDataBlock(uint8_t target, const std::string& label, const std::string& data);
// "Load Data%d" of part (1..4 for the PID-table halves and the memory quarters).
std::string LoadDataLabel(int part);
inline const std::string kLoadDataXLabel = "Load DataX";
std::string BuildFetch();
// Generic control-register write: operation, 16-bit mask, 8 bytes of filler text.
std::string BuildControlRegister(uint8_t operation, uint16_t mask, const std::string& filler);
// The two writes that set the packet size (packetMode 0 = 188-byte, 1 = 204-byte packets);
// empty frames for another mode.
std::string BuildPacketSizeFirst(int packetMode);
std::string BuildPacketSizeSecond(int packetMode);
std::string BuildPcrCorrection(bool on);
// time 0..15; empty frame otherwise.
std::string BuildArpTime(int time);
std::string BuildSetDeviceIP(uint32_t ip);
std::string BuildSetModelSerial(uint16_t model, uint16_t serial);
std::string BuildReset();

// ---- Output rate

inline constexpr int64_t kMinOutputRate = 8000;
inline constexpr int64_t kMaxOutputRate = 56000000;

struct TRateSetting {
    int64_t Rate = 0;     // the requested rate, clamped and rounded down to a multiple of 8 (bit/s)
    uint32_t Divisor1 = 0; // clocks per byte, first divisor
    uint32_t Divisor2 = 0;
    uint32_t Weight1 = 0;
    uint32_t Weight2 = 0;
    uint32_t Ratio = 0;
};
TRateSetting EncodeOutputRate(int64_t rate);
// 28-byte frame of an encoded setting.
std::string BuildOutputRate(const TRateSetting& setting);
// Rate in bit/s from the divisors (D1, D2 >= 1, as the device reports them plus 1) and weights.
// 0 when a divisor is 0. Computed in 128 bits: the weights are full 32-bit values.
int64_t DecodeOutputRate(uint32_t d1, uint32_t d2, uint32_t w1, uint32_t w2);

// ---- Replies

enum class TStatusLayout : uint8_t { General, RateGenerator, Destination };

// A status reply, parsed. Only the fields of Layout are filled; the others stay zero.
struct TRemuxStatus {
    uint8_t ReplyType = 0;
    uint8_t ReplySubtype = 0;
    TStatusLayout Layout = TStatusLayout::General;
    // General layout
    std::array<uint8_t, 4> Control {}; // bytes 8..11 (8 = control register high, 9 = low byte)
    uint32_t DeviceIP = 0;
    uint16_t Model = 0;
    uint16_t Serial = 0;
    uint8_t Byte20 = 0, Byte21 = 0, Byte22 = 0;
    uint16_t FirmwareWord = 0; // major in the high byte
    // Rate generator layout (D1, D2 already plus 1)
    uint32_t D1 = 0, D2 = 0, W1 = 0, W2 = 0;
    // Destination layout
    TMACBytes DestMAC {};
    uint32_t DestIP = 0;
    uint16_t DestPort = 0;
    uint8_t KeepOutputAfterReset = 0; // byte 20
    uint8_t OutputRunning = 0;        // byte 21
    uint8_t DestExtra = 0;            // byte 22
    uint8_t PacketFormat = 0;         // byte 23 AND 0xF0
    uint8_t AddressingMode = 0;       // byte 23 AND 0x0F
    uint8_t Byte24 = 0;
};

bool HasMagic(const std::string& frame);
// A status reply: exactly 25 bytes beginning with "VO-Ved". Fills status when valid.
bool ParseStatusReply(const std::string& reply, TRemuxStatus& status);
bool IsStatusReply(const std::string& reply);
// Enable and data-block commands: a status reply whose type byte is 2.
bool IsCommandAccepted(const std::string& reply);
// Fetch: exactly 1032 bytes, "VO-Ved", bytes 6 and 7 equal to the request's.
bool IsValidBlockReply(const std::string& reply, const std::string& request);
// Set device address: a status reply whose address as "%d.%d.%d.%d" equals the requested text.
bool IsDeviceIPConfirmed(const std::string& reply, const std::string& ipText);
// Set model and serial: a status reply showing both numbers as sent.
bool IsModelSerialConfirmed(const std::string& reply, uint16_t model, uint16_t serial);
// The reply check for any request, chosen by its command byte (the device-address check compares
// with the address bytes of the request). The reset is never confirmed; an unknown request neither.
bool IsReplyAccepted(const std::string& request, const std::string& reply);

// ---- Fields of a general-layout status
uint8_t FirmwareMajor(const TRemuxStatus& s);
uint8_t FirmwareMinor(const TRemuxStatus& s);
std::string FirmwareText(const TRemuxStatus& s); // "V%d.%d"
// ARP repetition time: high nibble of byte 20 with firmware 1.52 or later, else 0.
int ArpTimeOf(const TRemuxStatus& s);
// 1 for 204-byte packets, 0 for 188-byte packets, -1 when the bits say neither.
int PacketModeOf(const TRemuxStatus& s);
bool PcrCorrectionOf(const TRemuxStatus& s);
// Output rate of a rate-generator status.
int64_t OutputRateOf(const TRemuxStatus& s);

} // namespace RemuxProtocol

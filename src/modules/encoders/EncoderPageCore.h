#pragma once
// What the two encoder pages (MPEG-AV and its SDI variant) know without windows: the version gates, the
// registers they read and write with the bytes of their settings, the audio source and gain codes of the
// SDI module, the encoder's own SDT built from the two names, and their fields of the configuration
// block with the checks a loaded value must pass. No Qt.
#include "ModPageCore.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TPAT;
class TSDT;
class TStream;

namespace EncoderPageCore {

// The twelve settings of both encoders, in the order of the configuration block.
enum TSetting {
    VideoStd,     // 0x12F radio group "Video Standard"
    Multiplex,    // 0x149 radio group "Encodieren" (register value = item + 1)
    BitrateMode,  // 0x120 radio group "Bitrate"
    CBRRate,      // 0x121 list "CBR Bitrate:"
    VBRRange,     // 0x122 list "VBR Bitrate:"
    AudioSignal,  // 0x12A radio group "Audio Signal"
    AudioBitrate, // 0x123 list "Audio Bitrate:"
    AudioMode,    // 0x12C list "Audio Modus:"
    Sampling,     // 0x12D list "Sampling Frequenz:"
    Emphasis,     // 0x12B list "Emphase:"
    TestPicture,  // 0x128 radio group "Testbild"
    GOP,          // 0x129 list "GOP:"
    SettingCount
};
using TSettings = std::array<int32_t, SettingCount>; // item indexes, -1 no choice

// Register and number of items of a setting (the video standard with "SECAM": 3 items).
uint16_t RegisterOf(TSetting s);
int ItemsOf(TSetting s);
// The "Sampling Frequenz:" item that digital audio needs ("48 kHz").
constexpr int Sampling48kHz = 2;
// Item of "Encodieren" that encodes audio only, and the one a module without the register does.
constexpr int MultiplexAudio = 0, MultiplexAudioVideo = 2;

// ---- Version gates of the MPEG-AV module

// Bitrate mode, CBR and VBR lists are there when the first character of the hardware text, as a
// number, is not 1 (a non-digit or an empty text counts as 1).
bool BitrateEnabled(const std::string& hardwareVersion);
struct TSoftwareGates {
    bool VideoStdSupported = false; // software above 1.29
    bool MultiplexSupported = false; // software above 1.39
    bool Secam = false;              // "SECAM" offered (as the multiplex register)
};
// Major: the characters before the first "." (none or not a number: 1); minor: the two characters after
// it (not a number: 0), or the first two characters when there is no ".". "1.4000" gives 1 and 40.
TSoftwareGates SoftwareGates(const std::string& softwareVersion);

// ---- Module status (register 0x010): 0x30 nominal (1), 0x31 minor (7), anything else major (6).
int StatusLEDState(int32_t status);

// ---- Reads

// MPEG-AV: 0x000, 0x001, 0x004, 0x010, the ten settings 0x120 .. 0x129 in read order, then 0x12F and
// 0x149 when the module has them.
ModPageCore::TCommandList AVReadCommands(bool videoStd, bool multiplex);
// SDI: the same fourteen, 0x12F, 0x149, then 0x142 .. 0x148 (always all 23).
ModPageCore::TCommandList SDIReadCommands();

// What a read shows. A setting is there only when its answer had its one byte; a byte naming no item is
// no choice (-1). "Encodieren" is the byte - 1, so 0 is no choice too.
struct TReadValues {
    int32_t ModuleStatus = -1; // an empty status answer keeps the previous status
    std::array<std::optional<int32_t>, SettingCount> Settings;
    // SDI only
    std::optional<int32_t> ClockStatus, InputStatus, Divider, LeftSource, LeftGain, RightSource, RightGain;
};
// The answers of AVReadCommands(askedVideo, askedMultiplex); a register the read asked for is taken only
// while the module (by the versions just read) still has it.
TReadValues DecodeAVRead(const std::vector<std::string>& answers, int32_t previousStatus, bool askedVideo,
                         bool askedMultiplex, const TSoftwareGates& now);
// The answers of SDIReadCommands; the video standard's answer is not used.
TReadValues DecodeSDIRead(const std::vector<std::string>& answers, int32_t previousStatus);

// ---- Writes. Each setting is given when it is to be written (changed, or "Alle Parameter speichern").

using TToWrite = std::array<std::optional<int32_t>, SettingCount>;
// MPEG-AV: 0x12F, the ten settings, 0x12F again, 0x149. The video standard goes out (both times) only
// when the module has it, "Encodieren" only when it has that register and a choice is made. Without a
// choice the other registers get 0xFF.
ModPageCore::TCommandList AVWriteCommands(const TToWrite& settings, bool videoStdSupported, bool multiplexSupported);

// The SDI module's own settings.
struct TSDISettings {
    std::optional<int32_t> Divider, LeftSource, LeftGain, RightSource, RightGain;
};
// SDI: the ten settings, 0x149, then 0x144 .. 0x148. Never the video standard. A source without a
// choice is left out, a gain without one sends 0x01 (0 dB), the divider 0xFF.
ModPageCore::TCommandList SDIWriteCommands(const TToWrite& settings, const TSDISettings& sdi);

// The SDI divider, source and gain lists.
constexpr int DividerItems = 16, SourceItems = 14, GainItems = 7;
constexpr int SourceAnalog = 0;
// Source item -> register value: "Analog" 0x00, "1 kHz Test Signal" 0x40, "Digital Gruppe 0".."B"
// 0x80..0x8B; nothing for no choice.
std::optional<uint8_t> SourceCode(int item);
int SourceItem(uint8_t code); // -1 for any other value
// Gain item -> register value: -18 dB 0x88, -12 0x84, -6 0x82, 0 0x01, +6 0x02, +12 0x04, +18 0x08; no
// choice 0x01.
uint8_t GainCode(int item);
int GainItem(uint8_t code); // -1 for any other value

// ---- The encoder's own SDT

// The service descriptor carries both names in at most 255 bytes: together at most 252 characters.
constexpr size_t MaxNamesLength = 252;
bool NamesFit(const std::string& provider, const std::string& service);

// The stream's identity: transport_stream_id 0x0111 and service 1, or from the first PAT section with an
// entry its transport_stream_id and the first programme number that is not 0 (the network entry).
struct TServiceIdentity {
    uint16_t TransportStreamId = 0x0111;
    uint16_t ServiceId = 1;
};
TServiceIdentity IdentityOf(const TPAT& pat);

// Service type: 0x02 (digital radio sound) for "Encodieren" on "Audio", else 0x01 (digital television).
constexpr uint8_t ServiceTypeTV = 0x01, ServiceTypeRadio = 0x02;

// Rebuilds the SDT family with one actual-TS section on PID 0x0011 that holds the one service with a
// service descriptor of the two names (8-bit characters). Names that do not fit leave the family empty
// (false).
bool BuildOwnSDT(TSDT& sdt, const TServiceIdentity& id, uint8_t serviceType, const std::string& provider,
                 const std::string& service);

// ---- Configuration block, after the input page's block

struct TBlock {
    std::string Serial;
    int32_t ModuleStatus = -1;
    TSettings Settings{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::string Provider, Service;
};
struct TSDIBlock {
    int32_t ClockStatus = 0, InputStatus = 0;
    int32_t Divider = -1, LeftSource = -1, LeftGain = -1, RightSource = -1, RightGain = -1;
};
// Reads the fields whole; false on a short block, a choice outside -1..items-1, a status that is no byte
// (the module status may be -1) or names that do not fit the service descriptor together.
bool ReadBlock(TStream* stream, TBlock& block);
bool WriteBlock(TStream* stream, const TBlock& block);
bool ReadSDIBlock(TStream* stream, TSDIBlock& block);
bool WriteSDIBlock(TStream* stream, const TSDIBlock& block);

} // namespace EncoderPageCore

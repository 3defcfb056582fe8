#pragma once
// What the page ground of every module knows without windows: the module channel's place on the device
// (its test-output number), the serial number text of a module's answer, the decoding of register
// answers, the bytes of register writes, the lamp of a module status, and the fields of a page's block
// of the configuration file with the checks a loaded value must pass. No Qt.
//
// A type page is built as a core unit of its own (its register lists, the decoding of its answers, the
// entries it writes, its block fields read whole into a plain structure and checked) plus a thin window
// class that moves those values in and out of its controls.
#include "Extended80.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TStream;

// Code-rate texts of the tuner pages, indexed by the module's answer; "" past the end.
extern const std::vector<std::string> FECTextsDVBS;
extern const std::vector<std::string> FECTextsDualDVBS;
extern const std::vector<std::string> FECTextsDVBT;
std::string FECText(const std::vector<std::string>& table, int index);

namespace ModPageCore {

// One module command: the 16-bit register code (channel bits included) and the data to write (none
// for a read).
using TCommand = std::pair<uint16_t, std::string>;
using TCommandList = std::vector<TCommand>;

// Test-output number of a module channel: input s + 6 x (c - 1) + 1, CI s + 13, output 17 (channel 2:
// 2 on models 5172/5173, 4 on 5174, else 17 + s), base unit 0.
uint8_t TargetAddressOf(int kind, int slotIndex, int channel, int32_t model);
// A 4-byte answer as a big-endian unsigned number, eight digits at least; "" for any other length.
std::string FormatSerialNumber(const std::string& answer);

// ---- Answers. Each is taken only at its register's exact length; any other length gives nothing.

// The big-endian unsigned number of an answer of exactly `length` bytes (1..4).
std::optional<uint32_t> AnswerNumber(const std::string& answer, size_t length);
// The IEEE-754 single of a 4-byte answer (SingleBitsToFloat: a NaN or infinity reads as 0).
std::optional<double> AnswerSingle(const std::string& answer);
// Byte `index` of an answer of exactly `length` bytes.
std::optional<uint8_t> AnswerByte(const std::string& answer, size_t length, size_t index);
// The module status of a 0x010 answer: its first byte; an empty answer keeps `previous`.
int32_t StatusOfAnswer(const std::string& answer, int32_t previous);
// The front-end lamp of a module status: 1 (nominal) for 0x30, else 6 (major).
int FrontendStateOf(int32_t status);
// The same on a dual-channel module: nominal when bits 4 and 5 are set and the channel's own bit (bit 0
// for channel 1, bit 1 for channel 2) is clear; the other bits do not count.
int DualFrontendStateOf(int32_t status, int channel);

// ---- Writes

// `value` as `length` big-endian bytes (the low bytes of it).
std::string BigEndian(uint32_t value, size_t length);
// A value rounded to a whole number (ties to even) as `length` big-endian bytes; nothing when it is
// not finite or does not fit the bytes unsigned.
std::optional<std::string> RoundedBytes(double value, size_t length);
// A whole number as `length` big-endian bytes; nothing when it does not fit them unsigned.
std::optional<std::string> WholeBytes(int64_t value, size_t length);

// ---- Block fields

// True when a rounded value fits `length` bytes unsigned (what a register can take).
bool FitsRegister(double value, size_t length);
// True for a value that an IEEE-754 single holds (the modules' measured values are singles).
bool FitsSingle(double value);
// True for a choice index of a control with `items` items, or -1 for no choice.
bool IsChoice(int32_t index, int items);
// True for a module status as a page keeps it: -1 (never read) or a byte.
bool IsModuleStatus(int32_t status);
// True for a lamp state a page can show (-1 off, 0..7).
bool IsLampState(int32_t state);

// Reads the fields of a block in order; the first field that cannot be read fails the rest, and Ok()
// says whether all of them were there.
class TBlockReader {
public:
    explicit TBlockReader(TStream* stream) : m_stream(stream), m_ok(stream != nullptr) {}
    TBlockReader& Str(std::string& value);
    TBlockReader& Int(int32_t& value);
    // A 10-byte extended float; it must be finite.
    TBlockReader& Ext(double& value);
    TBlockReader& Bool(bool& value);
    // A condition on what was read (false fails the block).
    TBlockReader& Check(bool condition);
    bool Ok() const { return m_ok; }

private:
    TStream* m_stream;
    bool m_ok;
};

// Writes the fields of a block in order; Ok() says whether every write succeeded.
class TBlockWriter {
public:
    explicit TBlockWriter(TStream* stream) : m_stream(stream), m_ok(stream != nullptr) {}
    TBlockWriter& Str(const std::string& value);
    TBlockWriter& Int(int32_t value);
    TBlockWriter& Ext(double value);
    TBlockWriter& Bool(bool value);
    bool Ok() const { return m_ok; }

private:
    TStream* m_stream;
    bool m_ok;
};

} // namespace ModPageCore

/*
 * Holds the window-free helpers behind every module page: it maps a module channel to its
 * test-output number, turns raw register answers (big-endian byte strings) into numbers, a status
 * and lamp states, and builds big-endian write data with range checks. Every answer decoder
 * refuses an answer whose length differs from the one asked for, so a short reply yields no value
 * rather than a partial one. TBlockReader and TBlockWriter chain field calls over one stream, and
 * their ok flag stays false from the first failed field on.
 */
#include "ModPageCore.h"

#include "NAVO_CoreLib.h"
#include "Stream.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

// The answer is the index. In this table "1 / 2" sits at index 4, while in the other two tables it
// is at index 0.
const std::vector<std::string> FECTextsDVBS = {"2 / 3", "3 / 4", "5 / 6", "7 / 8", "1 / 2"};
const std::vector<std::string> FECTextsDualDVBS = {"1 / 2", "2 / 3", "3 / 4", "5 / 6", "6 / 7", "7 / 8"};
const std::vector<std::string> FECTextsDVBT = {"1 / 2", "2 / 3", "3 / 4", "5 / 6", "6 / 7", "7 / 8"};

std::string FECText(const std::vector<std::string>& table, int index)
{
    // A negative index or one past the end gives an empty text. For example, index 5 on
    // FECTextsDVBS, which has five entries, gives "".
    if (index < 0 || index >= static_cast<int>(table.size())) return std::string();
    return table[static_cast<size_t>(index)];
}

namespace ModPageCore {

uint8_t TargetAddressOf(int kind, int slotIndex, int channel, int32_t model)
{
    switch (kind) {
    // Example: kind 1, slot 2, channel 2 gives 2 + 6 + 1 = 9, and channel 1 on the same slot gives
    // 3.
    case 1: return static_cast<uint8_t>(slotIndex + 6 * (channel - 1) + 1);
    case 2: return static_cast<uint8_t>(slotIndex + 13);
    case 3:
        // Any channel but 2 gives 17. For channel 2 the model decides: with model 6381 and slot 1
        // the result is 1 + 17 = 18.
        if (channel != 2) return 17;
        if (model == 5172 || model == 5173) return 2;
        if (model == 5174) return 4;
        return static_cast<uint8_t>(slotIndex + 17);
    default: return 0;
    }
}

std::string FormatSerialNumber(const std::string& answer)
{
    if (answer.size() != 4) return std::string();
    uint32_t v = 0;
    // Bytes go in most significant first, and unsigned char keeps bytes of 0x80 and above from
    // sign-extending. For example, 00 01 E2 40 gives 123456, which is printed as "00123456".
    for (unsigned char c : answer) v = (v << 8) | c;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08u", v);
    return buf;
}

// ---- Answers

std::optional<uint32_t> AnswerNumber(const std::string& answer, size_t length)
{
    // The length is limited to 1..4 so that the shifts fit in 32 bits.
    if (length < 1 || length > 4 || answer.size() != length) return std::nullopt;
    uint32_t v = 0;
    for (unsigned char c : answer) v = (v << 8) | c;
    return v;
}

std::optional<double> AnswerSingle(const std::string& answer)
{
    const auto bits = AnswerNumber(answer, 4);
    if (!bits) return std::nullopt;
    return SingleBitsToFloat(*bits);
}

std::optional<uint8_t> AnswerByte(const std::string& answer, size_t length, size_t index)
{
    if (answer.size() != length || index >= length) return std::nullopt;
    return static_cast<uint8_t>(answer[index]);
}

int32_t StatusOfAnswer(const std::string& answer, int32_t previous)
{
    // The first byte is read as unsigned, 0..255, which is the range IsModuleStatus accepts
    // besides -1.
    return answer.empty() ? previous : static_cast<uint8_t>(answer[0]);
}

int FrontendStateOf(int32_t status) { return status == 0x30 ? 1 : 6; }

// The mask is 0x31 for channel 1 and 0x32 for channel 2. For channel 1, status 0x32 gives 0x30,
// which is nominal (1), and status 0x31 gives 0x31, which is major (6).
int DualFrontendStateOf(int32_t status, int channel) { return (status & (channel | 0x30)) == 0x30 ? 1 : 6; }

// ---- Writes

std::string BigEndian(uint32_t value, size_t length)
{
    std::string r(length, '\0');
    // Byte i takes bits from shift 8 x (length - 1 - i). For example, 0x1234 with length 2 gives
    // 12 34. With a shorter length the top bytes of value are dropped.
    for (size_t i = 0; i < length; ++i) r[i] = static_cast<char>(value >> (8 * (length - 1 - i)));
    return r;
}

std::optional<std::string> WholeBytes(int64_t value, size_t length)
{
    // The limit 2^(8 x length) - 1 is computed in 64 bits, so length 4 gives 4294967295 without
    // overflow. For length 1, values 0..255 pass and 256 gives nothing.
    if (length < 1 || length > 4 || value < 0 || value > (int64_t{1} << (8 * length)) - 1) return std::nullopt;
    return BigEndian(static_cast<uint32_t>(value), length);
}

std::optional<std::string> RoundedBytes(double value, size_t length)
{
    if (!FitsRegister(value, length)) return std::nullopt;
    // FitsRegister runs first, so the rounded value is already known to fit int64 and the
    // register. nearbyint follows the current rounding mode; under the default mode 2.5 becomes 2.
    return WholeBytes(static_cast<int64_t>(std::nearbyint(value)), length);
}

// ---- Block fields

bool FitsRegister(double value, size_t length)
{
    if (!std::isfinite(value) || length < 1 || length > 4) return false;
    const double r = std::nearbyint(value);
    // The value is rounded before the compare. For one byte, 255.4 fits and 255.6 does not; -0.4
    // rounds to -0 and passes.
    return r >= 0 && r <= std::ldexp(1.0, static_cast<int>(8 * length)) - 1;
}

bool FitsSingle(double value) { return std::isfinite(value) && std::fabs(value) <= FLT_MAX; }

bool IsChoice(int32_t index, int items) { return index >= -1 && index < items; }

bool IsModuleStatus(int32_t status) { return status >= -1 && status <= 0xFF; }

bool IsLampState(int32_t state) { return state >= -1 && state <= 7; }

TBlockReader& TBlockReader::Str(std::string& value)
{
    // The && short-circuits, so after the first failure the stream is not read any further and
    // later targets keep their old values.
    m_ok = m_ok && ReadStringFromStream(m_stream, value) >= 0;
    return *this;
}

TBlockReader& TBlockReader::Int(int32_t& value)
{
    m_ok = m_ok && m_stream->ReadI32(value);
    return *this;
}

TBlockReader& TBlockReader::Ext(double& value)
{
    TExtended80 e;
    m_ok = m_ok && e.ReadFrom(*m_stream);
    if (m_ok) {
        value = e.ToDouble();
        // value already holds the converted number when this check fails on an infinity or NaN.
        m_ok = std::isfinite(value);
    }
    return *this;
}

TBlockReader& TBlockReader::Bool(bool& value)
{
    m_ok = m_ok && m_stream->ReadBool(value);
    return *this;
}

TBlockReader& TBlockReader::Check(bool condition)
{
    m_ok = m_ok && condition;
    return *this;
}

TBlockWriter& TBlockWriter::Str(const std::string& value)
{
    m_ok = m_ok && WriteStringToStream(m_stream, value) >= 0;
    return *this;
}

TBlockWriter& TBlockWriter::Int(int32_t value)
{
    m_ok = m_ok && m_stream->WriteI32(value);
    return *this;
}

TBlockWriter& TBlockWriter::Ext(double value)
{
    // As in the reader, a failed write stops all later writes.
    m_ok = m_ok && TExtended80::FromDouble(value).WriteTo(*m_stream);
    return *this;
}

TBlockWriter& TBlockWriter::Bool(bool value)
{
    m_ok = m_ok && m_stream->WriteBool(value);
    return *this;
}

} // namespace ModPageCore

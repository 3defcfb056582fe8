#pragma once
// General helpers shared by every layer: stream strings (the string encoding of every binary format),
// the millisecond wait, byte and bit helpers, text and hex helpers, IEEE single decoding, DVB date
// conversion, version information of the program file and the log-line writer.
#include "Stream.h"

#include <cstdint>
#include <string>

// ---- Message texts of this unit (UTF-8; German defaults; the language module replaces them under
// the keys "strNAVO_CoreLib_" + name).
namespace NAVO_CoreLib_Texts {
extern std::string sNoVerInfo, sCompName, sFileDescr, sFileVer, sIntName, sCopyright, sOrgFile, sProdName,
    sProdVer, sComment, sFlag, sInfinite, sNotANumber;
}

// ---- Stream strings: u32 little-endian count, then the characters, no terminator.
// The plain routines move bytes as they are (8-bit strings of the formats); the readers return the
// number of text bytes read, 0 for an absent stream, and -1 with an empty result when the stream ends
// inside the count or the text (the count is bounded by the bytes left; nothing is allocated beyond).
int WriteStringToStream(TStream* stream, const std::string& bytes);
int WriteWideStringToStream(TStream* stream, const std::u16string& text);
int ReadStringFromStream(TStream* stream, std::string& bytes);
int ReadWideStringFromStream(TStream* stream, std::u16string& text);
// Text variants: UTF-8 in memory, Windows-1252 in the stream.
int WriteAnsiTextToStream(TStream* stream, const std::string& utf8);
int ReadAnsiTextFromStream(TStream* stream, std::string& utf8);

// ---- Timing
int64_t GetPerfCounter();
int64_t GetPerfFrequency();
extern int64_t CounterFrequency;
// Waits at least ms milliseconds (below 1 counts as 1), processing window messages once per round
// through the ProcessMessages hook.
void Delay(int ms);

// ---- Bytes and bits
inline uint8_t HighByteOf(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
inline uint8_t LowByteOf(uint16_t v) { return static_cast<uint8_t>(v); }
inline uint16_t HighWordOf(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
inline uint16_t LowWordOf(uint32_t v) { return static_cast<uint16_t>(v); }
void LongToBytes(uint32_t v, uint8_t& b31_24, uint8_t& b23_16, uint8_t& b15_8, uint8_t& b7_0);
bool IsBitSet16(uint16_t value, unsigned bit);
bool IsBitSet32(uint32_t value, unsigned bit);

// ---- Text (8-bit strings: bytes; wide strings: UTF-16 code units)
bool IsControlChar(uint32_t code);
std::string StripControlChars(const std::string& s);
std::u16string StripControlCharsW(const std::u16string& s);
bool HasControlChars(const std::string& s);
std::string StrToHexIfBinary(const std::string& s, const std::string& separator, bool force);
void CutToken(std::string& s, char delim, std::string& token);
// Hex digits to a signed 32-bit value; false for a non-hex character or a value above 0x7FFFFFFF
// (the result is then 0). An empty text gives true and 0.
bool HexStrToInt(const std::string& s, int32_t& value);
// IEEE single bits to a float; infinity and NaN show a message (ShowTextMessage) and give 0.
double SingleBitsToFloat(uint32_t bits);
// Day number of the date-time type (day 0 = 30 December 1899).
double MJDToDateTime(double mjd);

// ---- Program file
struct TPrgVerInfo {
    std::string CompanyName, FileVersion, FileDescription, InternalName, Copyright, OriginalFilename, ProductName,
        ProductVersion, Comments, Flags;
};
// Value of key index 1..10 ("CompanyName" .. "Flags") of the program's version information.
std::string GetVersionInfoValue(int index);
std::string GetVersionFlagsText();
int GetProgramVersionInfo(TPrgVerInfo& info);
void GetProgramVersion(int parts, std::string& text);
void FormatVersionString(const std::string& version, int parts, std::string& text);

// ---- Log lines
void WriteLogLine(const std::string& fileName, const std::string& prefix, const std::string& data, bool withDate,
                  bool withTime, bool newLine, bool hexAll, double when, bool brackets, std::string& line);

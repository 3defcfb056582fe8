/*
 * Gathers small library helpers. They cover length-prefixed strings in streams, a message-pumping
 * delay, byte and bit tests, control-character filtering and hex dumps, and IEEE single decoding.
 * They also cover version texts from compile-time constants and appending timestamped log lines.
 * User-visible texts live in variables registered with the library text registry, so a language
 * change overwrites them in place.
 */
#include "NAVO_CoreLib.h"

#include "CodePage.h"
#include "CoreHooks.h"
#include "DelphiFormat.h"
#include "LibraryTexts.h"
#include "QzVersion.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace NAVO_CoreLib_Texts {
// German initial texts. They stay in use until the language module overwrites the registered ones.
std::string sNoVerInfo = "< Keine Versions-Info >";
std::string sCompName = "Firma";
std::string sFileDescr = "Beschreibung";
std::string sFileVer = "Dateiversion";
std::string sIntName = "Interner Name";
std::string sCopyright = "Copyright";
std::string sOrgFile = "Originaldateiname";
std::string sProdName = "Produktname";
std::string sProdVer = "Produktversion";
std::string sComment = "Kommentare";
std::string sFlag = "Flags";
std::string sInfinite = "Ergebnis ergibt +/-Unendlich!";
std::string sNotANumber = "Ergebnis ist keine Zahl (NaN)!";
} // namespace NAVO_CoreLib_Texts

// Follow the active language (the copyright label has no key and is never translated).
namespace {
const TLibraryTextReg reg_sNoVerInfo("strNAVO_CoreLib_sNoVerInfo", &NAVO_CoreLib_Texts::sNoVerInfo);
const TLibraryTextReg reg_sCompName("strNAVO_CoreLib_sCompName", &NAVO_CoreLib_Texts::sCompName);
const TLibraryTextReg reg_sFileDescr("strNAVO_CoreLib_sFileDescr", &NAVO_CoreLib_Texts::sFileDescr);
const TLibraryTextReg reg_sFileVer("strNAVO_CoreLib_sFileVer", &NAVO_CoreLib_Texts::sFileVer);
const TLibraryTextReg reg_sIntName("strNAVO_CoreLib_sIntName", &NAVO_CoreLib_Texts::sIntName);
const TLibraryTextReg reg_sOrgFile("strNAVO_CoreLib_sOrgFile", &NAVO_CoreLib_Texts::sOrgFile);
const TLibraryTextReg reg_sProdName("strNAVO_CoreLib_sProdName", &NAVO_CoreLib_Texts::sProdName);
const TLibraryTextReg reg_sProdVer("strNAVO_CoreLib_sProdVer", &NAVO_CoreLib_Texts::sProdVer);
const TLibraryTextReg reg_sComment("strNAVO_CoreLib_sComment", &NAVO_CoreLib_Texts::sComment);
const TLibraryTextReg reg_sFlag("strNAVO_CoreLib_sFlag", &NAVO_CoreLib_Texts::sFlag);
const TLibraryTextReg reg_sInfinite("strNAVO_CoreLib_sInfinite", &NAVO_CoreLib_Texts::sInfinite);
const TLibraryTextReg reg_sNotANumber("strNAVO_CoreLib_sNotANumber", &NAVO_CoreLib_Texts::sNotANumber);
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Stream strings

int WriteStringToStream(TStream* stream, const std::string& bytes)
{
    // The record is a 32-bit count followed by the bytes. A null stream gives 0, a failed write
    // -1, and otherwise the number of payload bytes.
    if (!stream) return 0;
    if (bytes.size() > 0xFFFFFFFFu) return -1;
    if (!stream->WriteU32(static_cast<uint32_t>(bytes.size()))) return -1;
    if (!stream->WriteBytes(bytes)) return -1;
    return static_cast<int>(bytes.size());
}

int WriteWideStringToStream(TStream* stream, const std::u16string& text)
{
    if (!stream) return 0;
    // The count is in UTF-16 units. Limiting it to 0x3FFFFFFF keeps the byte count, returned as an
    // int, in range.
    if (text.size() > 0x3FFFFFFFu) return -1;
    if (!stream->WriteU32(static_cast<uint32_t>(text.size()))) return -1;
    std::string raw;
    raw.reserve(text.size() * 2);
    for (char16_t c : text) {
        // Low byte first: u'A' (0x0041) is written as 0x41, 0x00.
        raw.push_back(static_cast<char>(c & 0xFF));
        raw.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    if (!stream->WriteBytes(raw)) return -1;
    return static_cast<int>(raw.size());
}

namespace {

// Reads the count field and then count * unitSize bytes into raw. On failure (a short count field or
// fewer bytes left than it announces) the stream is left at its end, so a caller reading further
// records fails as well.
bool ReadCountedBytes(TStream* stream, int64_t unitSize, std::string& raw)
{
    uint32_t count = 0;
    if (!stream->ReadU32(count)) {
        stream->Seek(0, TSeekOrigin::End);
        return false;
    }
    // The product is taken in 64 bits, so a count of 0x80000000 with 2-byte units gives
    // 0x100000000 and is refused, not wrapped.
    const int64_t byteCount = static_cast<int64_t>(count) * unitSize;
    if (byteCount > stream->Remaining() || byteCount > 0x7FFFFFFF || !stream->ReadBytes(raw, byteCount)) {
        stream->Seek(0, TSeekOrigin::End);
        return false;
    }
    return true;
}

} // namespace

int ReadStringFromStream(TStream* stream, std::string& bytes)
{
    bytes.clear();
    if (!stream) return 0;
    std::string s;
    if (!ReadCountedBytes(stream, 1, s)) return -1;
    bytes = std::move(s);
    return static_cast<int>(bytes.size());
}

int ReadWideStringFromStream(TStream* stream, std::u16string& text)
{
    text.clear();
    if (!stream) return 0;
    std::string raw;
    if (!ReadCountedBytes(stream, 2, raw)) return -1;
    // The byte count is always even here, so halving it gives exactly the announced count.
    std::u16string out(raw.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                       (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
    text = std::move(out);
    // Returns bytes read, not characters: three characters give 6.
    return static_cast<int>(raw.size());
}

int WriteAnsiTextToStream(TStream* stream, const std::string& utf8)
{
    return WriteStringToStream(stream, Utf8ToCp1252(utf8));
}

int ReadAnsiTextFromStream(TStream* stream, std::string& utf8)
{
    std::string raw;
    const int n = ReadStringFromStream(stream, raw);
    // An empty string (0) or a failure (-1) gives empty text. The code-page conversion runs only
    // on real content.
    utf8 = n > 0 ? Cp1252ToUtf8(raw) : std::string();
    return n;
}

// ---------------------------------------------------------------------------------------------------------------
// Timing

int64_t GetPerfCounter()
{
    // Nanoseconds of the steady clock, which is why the frequency below is fixed at 1e9.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t GetPerfFrequency() { return 1000000000; }

// Set during static initialisation. Delay falls back to GetPerfFrequency if the value is not
// positive.
int64_t CounterFrequency = GetPerfFrequency();

// Callers that run a device sequence hold a CoreHooks::TDeviceBusy around it; the GUI consults
// IsDeviceBusy before starting another one, so the messages processed here cannot start a second
// sequence. Delay itself only pumps.
void Delay(int ms)
{
    // A wait below 1 ms is raised to 1 ms.
    if (ms < 1) ms = 1;
    const int64_t freq = CounterFrequency > 0 ? CounterFrequency : GetPerfFrequency();
    const int64_t start = GetPerfCounter();
    // Ticks of at least ms milliseconds (rounded up).
    const int64_t wanted = (static_cast<int64_t>(ms) * freq + 999) / 1000;
    bool over = false;
    while (!over) {
        const int64_t elapsed = GetPerfCounter() - start;
        // The deadline is checked before pumping, so messages are processed once more after the
        // time is up, and at least once in every call.
        over = elapsed >= wanted;
        CoreHooks::ProcessMessages();
        if (!over) {
            // Give the core away briefly instead of spinning; the wait stays accurate to a fraction of
            // a millisecond and messages are still processed several times per millisecond.
            const double leftNs = static_cast<double>(wanted - elapsed) * 1e9 / static_cast<double>(freq);
            // Sleeps at most 200 µs per round. With 50,000 ns left it sleeps 50 µs and then
            // re-checks the deadline.
            const int64_t napNs = leftNs < 200000.0 ? static_cast<int64_t>(leftNs) : 200000;
            if (napNs > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(napNs));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Bytes and bits

void LongToBytes(uint32_t v, uint8_t& b31_24, uint8_t& b23_16, uint8_t& b15_8, uint8_t& b7_0)
{
    // Most significant byte first: 0x12345678 gives 0x12, 0x34, 0x56, 0x78.
    b31_24 = static_cast<uint8_t>(v >> 24);
    b23_16 = static_cast<uint8_t>(v >> 16);
    b15_8 = static_cast<uint8_t>(v >> 8);
    b7_0 = static_cast<uint8_t>(v);
}

// A bit number out of range gives false rather than shifting past the type's width.
bool IsBitSet16(uint16_t value, unsigned bit) { return bit <= 15 && ((value >> bit) & 1u) != 0; }

bool IsBitSet32(uint32_t value, unsigned bit) { return bit <= 31 && ((value >> bit) & 1u) != 0; }

// ---------------------------------------------------------------------------------------------------------------
// Text

bool IsControlChar(uint32_t code)
{
    // Codes 0x80, 0x91 and 0x92 are not treated as control codes. In the byte versions each byte
    // is tested on its own, and in the wide version each UTF-16 unit.
    return code <= 0x1F || code == 0x7F || (code >= 0x81 && code <= 0x90) || (code >= 0x93 && code <= 0x9F);
}

std::string StripControlChars(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!IsControlChar(static_cast<uint8_t>(c))) out.push_back(c);
    return out;
}

std::u16string StripControlCharsW(const std::u16string& s)
{
    std::u16string out;
    out.reserve(s.size());
    for (char16_t c : s)
        if (!IsControlChar(c)) out.push_back(c);
    return out;
}

bool HasControlChars(const std::string& s)
{
    for (char c : s)
        if (IsControlChar(static_cast<uint8_t>(c))) return true;
    return false;
}

std::string StrToHexIfBinary(const std::string& s, const std::string& separator, bool force)
{
    // The text is returned as it is unless forced or containing a control code. Otherwise each
    // byte becomes two lowercase hex digits: "A\x01" with " " gives "41 01".
    if (!force && !HasControlChars(s)) return s;
    if (s.empty()) return std::string();
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * (2 + separator.size()));
    for (char c : s) {
        const uint8_t b = static_cast<uint8_t>(c);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
        out += separator;
    }
    // Removes the separator after the last byte. The non-empty check above guarantees one is
    // there.
    out.resize(out.size() - separator.size());
    return out;
}

void CutToken(std::string& s, char delim, std::string& token)
{
    // For "a,b,c" and ',' the token is "a" and s becomes "b,c". Without a delimiter the whole
    // string is the token and s is emptied.
    const size_t p = s.find(delim);
    if (p == std::string::npos) {
        token = s;
        s.clear();
    } else {
        token = s.substr(0, p);
        s.erase(0, p + 1);
    }
}

bool HexStrToInt(const std::string& s, int32_t& value)
{
    // An empty string succeeds with 0. On failure `value` stays 0. Values above 0x7FFFFFFF, such
    // as "80000000", are refused.
    value = 0;
    int64_t sum = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        sum = sum * 16 + d;
        if (sum > 0x7FFFFFFF) return false;
    }
    value = static_cast<int32_t>(sum);
    return true;
}

double SingleBitsToFloat(uint32_t bits)
{
    const bool negative = (bits >> 31) != 0;
    const uint32_t e = (bits >> 23) & 0xFF;
    const uint32_t f = bits & 0x7FFFFF;
    double r;
    // Both zeros, including negative zero, return +0.0 before the sign is looked at.
    if (e == 0 && f == 0) return 0.0;
    // An all-ones exponent shows the infinity or NaN text and yields 0.0 instead of the special
    // value.
    if (e == 255) {
        CoreHooks::ShowPlainMessage(f == 0 ? NAVO_CoreLib_Texts::sInfinite : NAVO_CoreLib_Texts::sNotANumber);
        return 0.0;
    }
    // Subnormals have no implicit leading bit. 0x3F800000 has e = 127, f = 0, giving 0x800000 ·
    // 2^-23 = 1.0.
    if (e == 0)
        r = std::ldexp(static_cast<double>(f), -126 - 23);
    else
        r = std::ldexp(static_cast<double>(f | 0x800000u), static_cast<int>(e) - 127 - 23);
    return negative ? -r : r;
}

// The modified Julian day count starts 15018 days before the date-time day 0 (30 December 1899),
// so MJD 15018 maps to 0.0.
double MJDToDateTime(double mjd) { return mjd - 15018.0; }

// ---------------------------------------------------------------------------------------------------------------
// Program file

namespace {

const char* VersionValue(int index)
{
    // Indices 1 to 9 are text fields. Any other index, including the flags, has no text.
    switch (index) {
    case 1: return QZ_COMPANY_NAME;
    case 2: return QZ_FILE_DESCRIPTION;
    case 3: return QZ_FILE_VERSION;
    case 4: return QZ_INTERNAL_NAME;
    case 5: return QZ_LEGAL_COPYRIGHT;
    case 6: return QZ_ORIGINAL_FILENAME;
    case 7: return QZ_PRODUCT_NAME;
    case 8: return QZ_PRODUCT_VERSION;
    case 9: return QZ_COMMENTS;
    default: return nullptr; // "Flags" has no text value; index out of range
    }
}

// Cuts the text before the first '.' off s; without a '.', the part is empty and s stays unchanged.
std::string CutVersionPart(std::string& s)
{
    const size_t p = s.find('.');
    if (p == std::string::npos) return std::string();
    std::string part = s.substr(0, p);
    s.erase(0, p + 1);
    return part;
}

} // namespace

std::string GetVersionInfoValue(int index)
{
    const char* v = VersionValue(index);
    // Gives "-" for an index without text and the "no version info" text for an empty constant.
    // Values are cut to 512 bytes.
    if (!v) return "-";
    std::string s(v);
    if (s.empty()) return NAVO_CoreLib_Texts::sNoVerInfo;
    if (s.size() > 512) s.resize(512);
    return s;
}

std::string GetVersionFlagsText()
{
    const unsigned flags = static_cast<unsigned>(QZ_FILE_FLAGS);
    static const struct {
        unsigned bit;
        const char* text;
    } kFlags[] = {{0x01, ", Debug Build"},   {0x02, ", Pre-Release Build"}, {0x04, ", Patched Build"},
                  {0x08, ", Private Build"}, {0x10, ", InfoInferred"},      {0x20, ", Special Build"}};
    std::string out;
    for (const auto& f : kFlags)
        if (flags & f.bit) out += f.text;
    if (out.empty()) return "-";
    return out.substr(2);
}

int GetProgramVersionInfo(TPrgVerInfo& info)
{
    info.CompanyName = GetVersionInfoValue(1);
    info.FileVersion = GetVersionInfoValue(3);
    info.FileDescription = GetVersionInfoValue(2);
    info.InternalName = GetVersionInfoValue(4);
    info.Copyright = GetVersionInfoValue(5);
    info.OriginalFilename = GetVersionInfoValue(6);
    info.ProductName = GetVersionInfoValue(7);
    info.ProductVersion = GetVersionInfoValue(8);
    info.Comments = GetVersionInfoValue(9);
    info.Flags = GetVersionFlagsText();
    // The result is 0 in every case; every field is filled in.
    return 0;
}

void GetProgramVersion(int parts, std::string& text) { FormatVersionString(GetVersionInfoValue(3), parts, text); }

void FormatVersionString(const std::string& version, int parts, std::string& text)
{
    std::string rest = version;
    const std::string p1 = CutVersionPart(rest);
    const std::string p2 = CutVersionPart(rest);
    const std::string p3 = CutVersionPart(rest);
    switch (parts) {
    case 1: text = p1; break;
    case 3: text = p1 + "." + p2 + "." + p3; break;
    case 4: text = version; break;
    default: text = p1 + "." + p2; break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Log lines

namespace {

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    // Shifts the epoch so years start on 1 March, putting the leap day last, and splits days into
    // 400-year eras of 146097 days. Day 0 traces to doe 135080, yoe 369, doy 306, mp 10, giving 1
    // January 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

// Splits a date-time day number (day 0 = 30 December 1899, the fraction is the time of day, for days
// before day 0 the fraction counts forward from the start of the day) into date and time parts.
void DecodeDateTime(double when, int64_t& year, unsigned& month, unsigned& day, unsigned& hour, unsigned& minute,
                    unsigned& second, unsigned& msec)
{
    // Values that are not finite or lie beyond ±3e6 days are decoded as day 0.
    if (!std::isfinite(when) || std::fabs(when) > 3.0e6) when = 0.0;
    double dayPart = std::trunc(when);
    // The fraction's magnitude is used, so a negative day's time still counts forward. Rounding to
    // milliseconds can reach a full day; the carry below turns that into 00:00:00.000 of the next
    // day.
    int64_t msOfDay = static_cast<int64_t>(std::llround(std::fabs(when - dayPart) * 86400000.0));
    if (msOfDay >= 86400000) {
        msOfDay -= 86400000;
        dayPart += when < 0 ? -1.0 : 1.0;
    }
    // Day 0 of the date-time type is 1899-12-30, which is 25569 days before 1970-01-01.
    CivilFromDays(static_cast<int64_t>(dayPart) - 25569, year, month, day);
    hour = static_cast<unsigned>(msOfDay / 3600000);
    minute = static_cast<unsigned>(msOfDay / 60000 % 60);
    second = static_cast<unsigned>(msOfDay / 1000 % 60);
    msec = static_cast<unsigned>(msOfDay % 1000);
}

} // namespace

void WriteLogLine(const std::string& fileName, const std::string& prefix, const std::string& data, bool withDate,
                  bool withTime, bool newLine, bool hexAll, double when, bool brackets, std::string& line)
{
    line.clear();
    std::string out;
    int64_t year;
    unsigned month, day, hour, minute, second, msec;
    DecodeDateTime(when, year, month, day, hour, minute, second, msec);
    char buf[64];
    if (withDate) {
        // The date is written as day:month:year separated by colons, for example "01:01:1970 ".
        // The time follows as "hh:mm:ss:mmm :  ".
        std::snprintf(buf, sizeof buf, "%02u:%02u:%04lld ", day, month, static_cast<long long>(year));
        out += buf;
    }
    if (withTime) {
        std::snprintf(buf, sizeof buf, "%02u:%02u:%02u:%03u :  ", hour, minute, second, msec);
        out += buf;
    }
    out += prefix;
    for (char c : data) {
        const uint8_t b = static_cast<uint8_t>(c);
        if (brackets) out.push_back('[');
        // Bytes below 0x20 and from 0x7F to 0xFE, or every byte with hexAll, become two lowercase
        // hex digits; 0xFF and printable bytes stay. With brackets, "A\n" gives "[A][0a]".
        if (hexAll || b < 0x20 || (b >= 0x7F && b <= 0xFE)) {
            std::snprintf(buf, sizeof buf, "%.2x", b);
            out += buf;
        } else {
            out.push_back(c);
        }
        if (brackets) out.push_back(']');
    }

    // Appends in binary mode, so only '\n' is written as the line end, and only when newLine is
    // set.
    std::FILE* f = std::fopen(fileName.c_str(), "ab");
    if (!f) return;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (ok && newLine) ok = std::fputc('\n', f) != EOF;
    if (ok) ok = std::fflush(f) == 0;
    if (std::fclose(f) != 0) ok = false;
    // `line` receives the text only when opening, writing, flushing and closing all worked.
    // Otherwise it stays empty.
    if (ok) line = std::move(out);
}

/*
 * Keeps an ini file as a list of parsed lines, so writes preserve comments, blank lines and the
 * order of the other lines. The constructor reads the file once and splits it into lines.
 * FindSection and FindKey locate the first matching header or key line, and every read and write
 * goes through them. Each change edits the list and then calls Changed, which writes the whole
 * list back to disk unless automatic flushing is off.
 */
#include "IniFile.h"

#include "CodePage.h"
#include "Stream.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

// Only equal lengths can match. Each byte is lowered separately, so "Main" equals "MAIN".
bool SameTextAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Every byte at or below the blank counts as white space, including tabs and CR. Bytes of UTF-8
// sequences lie above it and are kept.
std::string TrimText(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Only the trimmed copy is classified. `text` keeps the original spelling, so UpdateFile writes
// the line back unchanged. Blank lines, ";" comments and lines without "=" are neither sections
// nor keys.
TIniFile::TLine TIniFile::ParseLine(const std::string& text)
{
    TLine l;
    l.text = text;
    const std::string t = TrimText(text);
    if (t.empty() || t[0] == ';') return l;
    if (t[0] == '[') {
        const size_t close = t.find(']');
        l.isSection = true;
        // For "[Main] ; note" this takes "Main". Without a closing bracket the whole rest after
        // "[" becomes the name.
        l.section = TrimText(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return l;
    }
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return l;
    l.isKey = true;
    // A line such as "=x" becomes a key with an empty name.
    l.key = TrimText(t.substr(0, eq));
    return l;
}

TIniFile::TIniFile(std::string fileName) : m_fileName(std::move(fileName))
{
    std::string raw;
    // A missing or unreadable file leaves no lines, so every read gives its default.
    if (!ReadWholeFile(m_fileName, raw)) return;
    const std::string text = Cp1252ToUtf8(raw);
    size_t pos = 0;
    // A final line break adds no empty last line: for "a\r\nb\r\n" the loop stops when `pos`
    // reaches the end, giving two lines.
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        m_lines.push_back(ParseLine(line));
        pos = nl + 1;
    }
}

void TIniFile::FindSection(const std::string& section, int& header, int& begin, int& end) const
{
    header = begin = end = -1;
    const std::string name = TrimText(section);
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
        // Only the first header with this name counts. Lines under a later header of the same name
        // are not found.
        if (!m_lines[i].isSection || !SameTextAscii(m_lines[i].section, name)) continue;
        header = i;
        begin = i + 1;
        end = begin;
        while (end < static_cast<int>(m_lines.size()) && !m_lines[end].isSection) ++end;
        return;
    }
}

int TIniFile::FindKey(const std::string& section, const std::string& key) const
{
    int header, begin, end;
    FindSection(section, header, begin, end);
    if (header < 0) return -1;
    const std::string name = TrimText(key);
    // Only key lines between this header and the next one are searched, so a key of the same name
    // in another section is never returned.
    for (int i = begin; i < end; ++i)
        if (m_lines[i].isKey && SameTextAscii(m_lines[i].key, name)) return i;
    return -1;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    const int i = FindKey(section, key);
    if (i < 0) return def;
    const std::string& t = m_lines[i].text;
    // A found key line always contains "=". The value is everything after the first "=", trimmed,
    // so "Path = a=b " gives "a=b".
    std::string v = TrimText(t.substr(t.find('=') + 1));
    // Quotes are removed only when both ends carry the same quote character: "'x'" gives x, while
    // "'x\"" stays as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const
{
    const std::string v = ReadString(section, key, "");
    if (v.empty()) return def;
    // Decimal, or hexadecimal with "$" or "0x" as the Delphi conversion accepts.
    const char* s = v.c_str();
    bool neg = false;
    // The sign comes before any hex prefix. "-$10" gives -16.
    if (*s == '-' || *s == '+') neg = (*s++ == '-');
    int base = 10;
    if (*s == '$') {
        base = 16;
        ++s;
    } else if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    if (!*s) return def;
    char* endp = nullptr;
    errno = 0;
    const long long n = std::strtoll(s, &endp, base);
    // Text left after the number, such as "12abc", or an out-of-range value gives the default.
    if (*endp != '\0' || errno != 0) return def;
    const long long r = neg ? -n : n;
    // Decimal must fit in 32 bits. Hex may use all 32 bits, so "$FFFFFFFF" becomes 4294967295,
    // which the final cast turns into -1.
    if (base == 10 && (r < INT32_MIN || r > INT32_MAX)) return def;
    if (base == 16 && (n > 0xFFFFFFFFLL)) return def;
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(r)));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    // Any non-zero integer reads as true. Text that is not a number, such as "yes", gives the
    // default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string sec = TrimText(section), k = TrimText(key);
    // The value is written unquoted and untrimmed. A read later trims it and strips matching
    // quotes.
    const std::string text = k + "=" + value;
    const int i = FindKey(sec, k);
    if (i >= 0) {
        // The whole line is rebuilt, so "Key = 1" is written back as "Key=1".
        m_lines[i] = ParseLine(text);
        return Changed();
    }
    int header, begin, end;
    FindSection(sec, header, begin, end);
    if (header < 0) {
        m_lines.push_back(ParseLine("[" + sec + "]"));
        m_lines.push_back(ParseLine(text));
        return Changed();
    }
    // After the last non-blank line of the section.
    int at = end;
    while (at > begin && TrimText(m_lines[at - 1].text).empty()) --at;
    m_lines.insert(m_lines.begin() + at, ParseLine(text));
    return Changed();
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const
{
    int header, begin, end;
    FindSection(section, header, begin, end);
    return header >= 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    return FindKey(section, key) >= 0;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> keys;
    int header, begin, end;
    FindSection(section, header, begin, end);
    for (int i = begin; header >= 0 && i < end; ++i)
        if (m_lines[i].isKey) keys.push_back(m_lines[i].key);
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::vector<std::string> names;
    for (const auto& l : m_lines)
        if (l.isSection) names.push_back(l.section);
    return names;
}

bool TIniFile::EraseSection(const std::string& section)
{
    int header, begin, end;
    FindSection(section, header, begin, end);
    // A missing section counts as success and causes no write. The same holds for a missing key
    // below.
    if (header < 0) return true;
    // Removes the header and every line up to the next header, including comments and blanks.
    m_lines.erase(m_lines.begin() + header, m_lines.begin() + end);
    return Changed();
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    const int i = FindKey(section, key);
    if (i < 0) return true;
    m_lines.erase(m_lines.begin() + i);
    return Changed();
}

bool TIniFile::Changed()
{
    // With flushing off, the change is only in memory and reports success.
    return m_autoFlush ? UpdateFile() : true;
}

bool TIniFile::UpdateFile()
{
    std::string text;
    for (const auto& l : m_lines) {
        text += l.text;
        // Each line, including the last, ends in CR LF.
        text += "\r\n";
    }
    // The result is kept for LastWriteOk, so a caller can learn of a failed write after a batch.
    m_lastWriteOk = WriteFileAtomic(m_fileName, Utf8ToCp1252(text));
    return m_lastWriteOk;
}

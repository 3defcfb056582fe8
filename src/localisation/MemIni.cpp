/*
 * Keeps an ini file in memory. The typed readers and writers of TCustomIniFile turn values into
 * text and back through ReadString and WriteString. TMemIniFile keeps a vector of uniquely named
 * sections, and each section owns a TMemIniEntry that holds key/value pairs with duplicates kept.
 * Both lists are ordered by AnsiCompareText and searched with lower_bound, so every insertion goes
 * through lower_bound to keep that order. Loading splits the file into lines and routes them
 * through AddSection and AddLine; UpdateFile writes it all back. SearchPos and DelimitedField are
 * the substring search and the row field reader used with these files.
 */
#include "MemIni.h"

#include <algorithm>
#include <climits>

#include "Stream.h"

// ---- TCustomIniFile -------------------------------------------------------------------------------

bool IniStrToInt(const std::string& s, int& v)
{
    // Accepts an optional sign, then an optional "$" for hexadecimal, then at least one digit. Any
    // other byte, trailing blanks included, makes it fail and leaves v unchanged.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i; // leading blanks are skipped, as the conversion does
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    }
    // A text made only of blanks, a sign or "$" has no digits and fails here.
    if (i >= s.size()) return false;
    long long r = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        r = r * (hex ? 16 : 10) + d;
        // Capping the running value at 0xFFFFFFFF keeps the 64-bit accumulator from overflowing;
        // one digit past that fails.
        if (r > 0xFFFFFFFFLL) return false;
    }
    // For example, "$FFFFFFFF" gives 4294967295 and wraps to -1. Decimal "4294967295" is not
    // wrapped and fails the range check below.
    if (hex && r > INT_MAX) r -= 0x100000000LL; // hexadecimal texts cover the full 32 bits
    // The sign is applied after the wrap, so "-$FFFFFFFF" gives 1.
    if (neg) r = -r;
    // "-2147483648" fits and is accepted; "2147483648" fails.
    if (r > INT_MAX || r < INT_MIN) return false;
    v = static_cast<int>(r);
    return true;
}

int TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) const
{
    // A missing key reads as an empty string, which IniStrToInt rejects, so def comes back.
    std::string s = ReadString(section, ident, std::string());
    // "0x1F" becomes "$1F" and reads as 31. A bare "0x" is only two bytes, so it is not rewritten
    // and fails.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
    int v;
    return IniStrToInt(s, v) ? v : def;
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& ident, int value)
{
    WriteString(section, ident, std::to_string(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const
{
    // Any nonzero integer is true, "-1" included. Text that is not a number gives def.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

bool TCustomIniFile::SectionExists(const std::string& section) const
{
    TStringVec keys;
    // A section counts as present only through its keys, so a header with no keys counts as
    // absent.
    ReadSection(section, keys);
    return !keys.empty();
}

// ---- TMemIniEntry ---------------------------------------------------------------------------------

static bool KeyLess(const std::pair<std::string, std::string>& a, const std::string& key)
{
    // Compares a stored pair against a bare key with the same ordering that Find and AddKey search
    // by.
    return AnsiCompareText(a.first, key) < 0;
}

void TMemIniEntry::AddKey(const std::string& key, const std::string& value)
{
    // Inserted before every equal key, so the key added last is the one found.
    auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key, KeyLess);
    m_keys.insert(it, {key, value});
}

void TMemIniEntry::AddLine(const std::string& line)
{
    // Splits at the first "=", so "a=b=c" gives key "a" and value "b=c". Nothing is trimmed, so "a
    // = b" keeps the key "a ".
    const size_t p = line.find('=');
    if (p == std::string::npos) AddKey(line, std::string());
    else AddKey(line.substr(0, p), line.substr(p + 1));
}

int TMemIniEntry::Find(const std::string& key) const
{
    // After AddKey this lands on the equal key added last.
    auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key, KeyLess);
    if (it != m_keys.end() && AnsiCompareText(it->first, key) == 0) return static_cast<int>(it - m_keys.begin());
    return -1;
}

void TMemIniEntry::Assign(const TStringVec& lines)
{
    // Lines are added in order, so among duplicate keys the later line ends up first.
    m_keys.clear();
    for (const auto& l : lines) AddLine(l);
}

// ---- TMemIniFile ----------------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const std::string& fileName) : TCustomIniFile(fileName)
{
    std::string text;
    // A missing or unreadable file leaves the ini empty with no error. FileName is still kept for
    // UpdateFile.
    if (!fileName.empty() && ReadWholeFile(fileName, text)) LoadFromLines(SplitLines(text));
}

TMemIniEntry* TMemIniFile::FindSection(const std::string& name) const
{
    auto it = std::lower_bound(m_sections.begin(), m_sections.end(), name,
                               [](const auto& a, const std::string& n) { return AnsiCompareText(a.first, n) < 0; });
    if (it != m_sections.end() && AnsiCompareText(it->first, name) == 0) return it->second.get();
    return nullptr;
}

TMemIniEntry* TMemIniFile::AddSection(const std::string& name)
{
    auto it = std::lower_bound(m_sections.begin(), m_sections.end(), name,
                               [](const auto& a, const std::string& n) { return AnsiCompareText(a.first, n) < 0; });
    // A repeated section name continues the section already there, so its keys are not lost.
    if (it != m_sections.end() && AnsiCompareText(it->first, name) == 0) return it->second.get();
    // The entry is held by a unique_ptr, so pointers handed out stay valid when later insertions
    // move the vector's elements.
    it = m_sections.insert(it, {name, std::make_unique<TMemIniEntry>()});
    return it->second.get();
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& def) const
{
    const TMemIniEntry* e = FindSection(section);
    if (!e) return def;
    const int i = e->Find(ident);
    // A key that exists with an empty value returns "", not def.
    return i < 0 ? def : e->Value(i);
}

void TMemIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    TMemIniEntry* e = FindSection(section);
    if (!e) e = AddSection(section);
    // Only one equal key is removed. Any older duplicate stays, but it sorts after the new line,
    // so Find keeps returning the new value.
    const int i = e->Find(ident);
    if (i >= 0) e->Delete(i);
    // Going through AddLine means an ident that contains "=" is split there.
    e->AddLine(ident + "=" + value);
}

void TMemIniFile::ReadSection(const std::string& section, TStringVec& strings) const
{
    strings.clear();
    if (const TMemIniEntry* e = FindSection(section))
        for (int i = 0; i < e->Count(); ++i) strings.push_back(e->Name(i));
}

void TMemIniFile::ReadSections(TStringVec& strings) const
{
    strings.clear();
    // Names come out in the sorted order, not the order they had in the file.
    for (const auto& s : m_sections) strings.push_back(s.first);
}

void TMemIniFile::ReadSectionValues(const std::string& section, TStringVec& strings) const
{
    strings.clear();
    // Gives only the values, without their keys.
    if (const TMemIniEntry* e = FindSection(section))
        for (int i = 0; i < e->Count(); ++i) strings.push_back(e->Value(i));
}

void TMemIniFile::EraseSection(const std::string& section)
{
    // Section names are unique, so the first match is the only one.
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it)
        if (AnsiCompareText(it->first, section) == 0) {
            m_sections.erase(it);
            return;
        }
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    if (TMemIniEntry* e = FindSection(section)) {
        const int i = e->Find(ident);
        if (i >= 0) e->Delete(i);
    }
}

bool TMemIniFile::UpdateFile()
{
    TStringVec lines;
    // The file is rebuilt from memory: comments and the file's own order are not kept.
    SaveToLines(lines);
    return WriteFileAtomic(FileName, JoinLines(lines));
}

void TMemIniFile::LoadFromLines(const TStringVec& lines)
{
    // Lines before the first header have no section and are dropped. Nothing is trimmed, so an
    // indented "[x]" or ";" line is read as a key line.
    Clear();
    TMemIniEntry* cur = nullptr;
    for (const auto& line : lines) {
        if (line.empty() || line[0] == ';') continue;
        // "[]" names a section with an empty name.
        if (line[0] == '[' && line.back() == ']' && line.size() >= 2) {
            cur = AddSection(line.substr(1, line.size() - 2));
            continue;
        }
        if (cur) cur->AddLine(line);
    }
}

void TMemIniFile::SaveToLines(TStringVec& lines) const
{
    // Appends to lines without clearing them first.
    for (const auto& s : m_sections) {
        lines.push_back("[" + s.first + "]");
        for (int i = 0; i < s.second->Count(); ++i) lines.push_back(s.second->Line(i));
        lines.emplace_back();
    }
}

// ---- SearchPos, DelimitedField --------------------------------------------------------------------

int SearchPos(const std::string& pattern, const std::string& text)
{
    const size_t m = pattern.size();
    if (m == 0) return 1;
    size_t skip[256];
    for (auto& s : skip) s = m;
    // Each pattern byte except the last gets its distance from the pattern's end; bytes not in the
    // pattern shift by the full length. For "abc": 'a' shifts 2, 'b' shifts 1, all other bytes
    // shift 3.
    for (size_t i = 0; i + 1 < m; ++i) skip[static_cast<unsigned char>(pattern[i])] = m - 1 - i;
    size_t p = m - 1; // 0-based index of the text byte under the pattern's last byte
    while (p < text.size()) {
        size_t k = 0;
        while (k < m && pattern[m - 1 - k] == text[p - k]) ++k;
        // p is the 0-based end of the match, so its 1-based start is p-m+2. For "abc" in "xabc",
        // p=3 gives 2.
        if (k == m) return static_cast<int>(p - m + 2);
        // The shift is taken from the text byte under the pattern's last position, whichever byte
        // mismatched.
        p += skip[static_cast<unsigned char>(text[p])];
    }
    return 0;
}

std::string DelimitedField(const std::string& row, char delim, int index)
{
    if (row.empty() || index < 0) return {};
    size_t start = 0;
    if (index > 0) {
        size_t pos = 1; // the first byte itself is never taken as a delimiter
        int found = 0;
        while (found < index) {
            const size_t d = row.find(delim, pos);
            // A row with fewer than index delimiters has no such field.
            if (d == std::string::npos) return {};
            ++found;
            pos = d + 1;
        }
        start = pos;
        // A row that ends with its index-th delimiter has an empty last field.
        if (start >= row.size()) return {};
    }
    // With '|': "key|a|b" gives "key", "a" and "b" for 0, 1 and 2. "|x|y" gives "|x" for 0,
    // because the first byte is skipped.
    const size_t end = row.find(delim, start == 0 ? 1 : start);
    return row.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

#pragma once
// The translation engine's ini file held in memory (the ".sil" text translation file is parsed and
// written with it), the engine's substring search and its row field accessor.
//
// Sections and keys are kept in lists sorted without regard to letter case; nothing is trimmed;
// duplicate keys are kept (the one added last is found first). Text is handled as 8-bit bytes.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lcStrUtils.h"

// Abstract ini: the typed readers and writers on top of ReadString/WriteString.
class TCustomIniFile {
public:
    explicit TCustomIniFile(std::string fileName) : FileName(std::move(fileName)) {}
    virtual ~TCustomIniFile() = default;

    virtual std::string ReadString(const std::string& section, const std::string& ident,
                                   const std::string& def) const = 0;
    virtual void WriteString(const std::string& section, const std::string& ident, const std::string& value) = 0;
    virtual int ReadInteger(const std::string& section, const std::string& ident, int def) const;
    virtual void WriteInteger(const std::string& section, const std::string& ident, int value);
    virtual bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
    virtual void WriteBool(const std::string& section, const std::string& ident, bool value);
    virtual void ReadSection(const std::string& section, TStringVec& strings) const = 0;
    virtual void ReadSections(TStringVec& strings) const = 0;
    virtual void ReadSectionValues(const std::string& section, TStringVec& strings) const = 0;
    virtual void EraseSection(const std::string& section) = 0;
    virtual void DeleteKey(const std::string& section, const std::string& ident) = 0;
    virtual bool UpdateFile() = 0;

    // A section counts as present when it has at least one key.
    bool SectionExists(const std::string& section) const;

    std::string FileName;
};

// The integer conversion of the ini readers: optional sign, then decimal digits or "$" and hex digits.
bool IniStrToInt(const std::string& s, int& v);

class TMemIniEntry {
public:
    int Count() const { return static_cast<int>(m_keys.size()); }
    const std::string& Name(int i) const { return m_keys[static_cast<size_t>(i)].first; }
    const std::string& Value(int i) const { return m_keys[static_cast<size_t>(i)].second; }
    std::string Line(int i) const { return Name(i) + "=" + Value(i); }
    // The line rule: key before the first "=", value after it; no "=" gives an empty value.
    void AddLine(const std::string& line);
    void AddKey(const std::string& key, const std::string& value);
    void Delete(int i) { m_keys.erase(m_keys.begin() + i); }
    int Find(const std::string& key) const; // first equal key, -1 when none
    void Clear() { m_keys.clear(); }
    void Assign(const TStringVec& lines);

private:
    std::vector<std::pair<std::string, std::string>> m_keys; // sorted, case-insensitive, duplicates kept
};

class TMemIniFile : public TCustomIniFile {
public:
    // Loads the file when the name is not empty and the file exists.
    explicit TMemIniFile(const std::string& fileName = std::string());

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& def) const override;
    void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    void ReadSection(const std::string& section, TStringVec& strings) const override;
    void ReadSections(TStringVec& strings) const override;
    void ReadSectionValues(const std::string& section, TStringVec& strings) const override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    bool UpdateFile() override;

    void LoadFromLines(const TStringVec& lines);
    void LoadFromText(const std::string& text) { LoadFromLines(SplitLines(text)); }
    void SaveToLines(TStringVec& lines) const;
    TMemIniEntry* AddSection(const std::string& name);
    TMemIniEntry* FindSection(const std::string& name) const;
    void Clear() { m_sections.clear(); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<TMemIniEntry>>> m_sections; // sorted, unique
};

// 1-based position of the first occurrence of pattern in text, 0 when none; an empty pattern gives 1.
// Bytes compared as they are (Boyer-Moore-Horspool).
int SearchPos(const std::string& pattern, const std::string& text);
// Field index of a row whose fields are separated by the byte delim: field 0 runs to the first delim
// after the first byte, field k starts after the k-th delim. Empty when the row has no such field.
std::string DelimitedField(const std::string& row, char delim, int index);

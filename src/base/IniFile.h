#pragma once
// The settings file and the raw table-page file: ini text with the semantics of the Windows profile
// routines. Section and key names compare case-insensitively, names and values are trimmed (a value in
// matching quotes loses them), a missing file or key gives the default, new keys go to the end of their
// section and new sections to the end of the file, a section can be erased. The file is read once when
// the object is made; every write goes to disk at once (through a temporary file and a rename) unless
// automatic flushing is turned off for a batch, which UpdateFile() then writes.
// Text is UTF-8 in memory and Windows-1252 in the file.
#include <string>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return m_fileName; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);
    bool WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSection(const std::string& section) const; // key names in file order
    std::vector<std::string> ReadSections() const;
    bool EraseSection(const std::string& section);
    bool DeleteKey(const std::string& section, const std::string& key);

    // Batch writing: with auto flush off, writes change only the memory copy until UpdateFile().
    void SetAutoFlush(bool on) { m_autoFlush = on; }
    bool UpdateFile();
    // Whether the last write to disk worked (false when the folder is not writable, for example).
    bool LastWriteOk() const { return m_lastWriteOk; }

private:
    struct TLine {
        std::string text;    // the line as read (without line break)
        std::string section; // for a section header: its trimmed name
        std::string key;     // for a key line: its trimmed name
        bool isSection = false;
        bool isKey = false;
    };
    static TLine ParseLine(const std::string& text);
    // Index range [begin, end) of the lines of a section (header excluded); begin = -1 when absent.
    void FindSection(const std::string& section, int& header, int& begin, int& end) const;
    int FindKey(const std::string& section, const std::string& key) const;
    bool Changed();

    std::string m_fileName;
    std::vector<TLine> m_lines;
    bool m_autoFlush = true;
    bool m_lastWriteOk = true;
};

// Case-insensitive comparison of ASCII names, as the profile routines compare section and key names.
bool SameTextAscii(const std::string& a, const std::string& b);
// Leading and trailing blanks and control characters removed.
std::string TrimText(const std::string& s);

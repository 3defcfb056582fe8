/*
 * Serialises a stored language component and whole .sib files byte by byte for tests to read back.
 * U16 and U32 write little-endian integers and Short writes a one-byte length followed by the
 * text; both writers below are built from these three. ComponentStream lays out each property as a
 * short name, a type byte and its value, then ends with two terminating zero bytes. SibFile puts
 * that kind of stream behind a header, an entry count, the fixed text and a directory that maps
 * owner class names to absolute byte offsets.
 */
#pragma once
// Test-only writers of binary translation data: a stored language component as a component stream
// ("TPF0" record) and a whole ".sib" file (header, entry count, fixed-language text, directory, entries).
// The program itself never writes these files.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sibtest {

// Keeps only the low 16 bits of v, low byte first.
inline void U16(std::string& o, uint32_t v)
{
    o += static_cast<char>(v & 0xFF);
    o += static_cast<char>((v >> 8) & 0xFF);
}
inline void U32(std::string& o, uint32_t v)
{
    for (int i = 0; i < 4; ++i) o += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// The length goes into one byte, so texts of 256 bytes or more get a wrong prefix; keep names and
// values shorter.
inline void Short(std::string& o, const std::string& s)
{
    o += static_cast<char>(s.size());
    o += s;
}

struct TExtItem {
    std::string Identifier, Values, Kind = "tkWString";
};

struct TStoredLang {
    std::string ClassName = "TlcLang";
    std::string Name = "lcLang1";
    std::vector<std::string> LangNames;   // LangNames.Strings
    std::string Language;
    int Delim = 1;
    std::string Block;                    // TranslationData
    std::vector<TExtItem> Extended;
    bool InheritedOwner = false;
    // When set, LangNames are written as a four-byte character count with each byte widened by a
    // zero high byte, so only single-byte text comes out as intended.
    bool WideNames = false;               // names as wide strings
};

inline std::string ComponentStream(const TStoredLang& c)
{
    std::string o = "TPF0";
    Short(o, c.ClassName);
    Short(o, c.Name);
    Short(o, "Version");
    o += '\x06';
    Short(o, "6.2");
    Short(o, "LangDelim");
    o += '\x02';
    // Delim is written as one byte, so only values 0 to 255 survive.
    o += static_cast<char>(c.Delim);
    if (!c.LangNames.empty()) {
        Short(o, "LangNames.Strings");
        o += '\x01';
        for (const auto& n : c.LangNames) {
            if (c.WideNames) {
                o += '\x12';
                U32(o, static_cast<uint32_t>(n.size()));
                for (char ch : n) {
                    o += ch;
                    o += '\0';
                }
            } else {
                o += '\x06';
                Short(o, n);
            }
        }
        // A zero byte closes the list of names.
        o += '\0';
    }
    if (!c.Language.empty()) {
        Short(o, "Language");
        o += '\x06';
        Short(o, c.Language);
    }
    if (c.InheritedOwner) {
        Short(o, "IsInheritedOwner");
        o += '\x09';
    }
    Short(o, "NeedAllDlgs");
    o += '\x08';
    if (!c.Extended.empty()) {
        Short(o, "ExtendedTranslations");
        o += '\x0E';
        for (const auto& e : c.Extended) {
            o += '\x01';
            Short(o, "Identifier");
            o += '\x06';
            Short(o, e.Identifier);
            Short(o, "PropertyType");
            o += '\x07';
            Short(o, e.Kind);
            Short(o, "ValuesEx");
            o += '\x0A';
            // Binary values carry a four-byte length before the raw bytes; the zero after them
            // ends the item's properties, and the zero at the end closes the collection.
            U32(o, static_cast<uint32_t>(e.Values.size()));
            o += e.Values;
            o += '\0';
        }
        o += '\0';
    }
    Short(o, "TranslationData");
    o += '\x0A';
    U32(o, static_cast<uint32_t>(c.Block.size()));
    o += c.Block;
    // Every stream ends with these two zeros, whatever optional properties were written before
    // them.
    o += '\0'; // end of properties
    o += '\0'; // no children
    return o;
}

inline std::string Header() { return std::string("SIB file: TlcLang binary translation data") + '\0'; }

// A .sib file: entries (owner class name, entry stream) in order, with a gap between entries.
inline std::string SibFile(const std::vector<std::pair<std::string, std::string>>& entries,
                           const std::string& fixedText = std::string())
{
    std::string head = Header();
    U16(head, static_cast<uint32_t>(entries.size()));
    U16(head, static_cast<uint32_t>(fixedText.size()));
    head += fixedText;
    size_t dirSize = 0;
    // Each directory record is a two-byte name length, the name and a four-byte offset, hence 2 +
    // size + 4: "TMainForm" takes 15 bytes.
    for (const auto& e : entries) dirSize += 2 + e.first.size() + 4;
    size_t offset = head.size() + dirSize + 3; // three padding bytes after the directory
    // Building a string from "\0\0\0" stops at the first NUL and gives an empty string, so assign
    // is what puts the three padding bytes in body.
    std::string dir, body = "\0\0\0";
    body.assign(3, '\0');
    for (const auto& e : entries) {
        U16(dir, static_cast<uint32_t>(e.first.size()));
        dir += e.first;
        // body already holds the three padding bytes, so subtracting 3 gives the offset of this
        // entry: the first entry starts right after the padding, and the second starts that far
        // plus the first stream's size.
        U32(dir, static_cast<uint32_t>(offset + body.size() - 3));
        body += e.second;
    }
    return head + dir + body;
}

} // namespace sibtest

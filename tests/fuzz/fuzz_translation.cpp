// Fuzz target for the readers of translation data: the binary translation file (directory and stored
// components), the component stream, the form-data block and the translation text file. The first
// byte picks the reader; some modes start from a well-formed file and let the input overwrite bytes,
// so the readers get past their headers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MemIni.h"
#include "NAVO_Language.h"
#include "Stream.h"
#include "lcCompStream.h"
#include "lcFormData.h"
#include "lcSIBFile.h"
#include "lcTextFile.h"

namespace {

// Appends the low 16 bits of v, least significant byte first; higher bits are dropped.
void U16(std::string& o, uint32_t v)
{
    o += static_cast<char>(v & 0xFF);
    o += static_cast<char>((v >> 8) & 0xFF);
}
// Appends all four bytes of v, least significant first.
void U32(std::string& o, uint32_t v)
{
    for (int i = 0; i < 4; ++i) o += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Writes a one-byte length and then the bytes, so the length is taken modulo 256; every call here
// passes strings shorter than that.
void Short(std::string& o, const std::string& s)
{
    o += static_cast<char>(s.size());
    o += s;
}

// Builds one complete component stream of a TlcLang object: a language-names list, one extended
// translation and a translation-data block. Modes 1 and 2 then overwrite bytes in it.
std::string Entry()
{
    std::string o = "TPF0";
    Short(o, "TlcLang");
    Short(o, "Lang");
    Short(o, "LangNames.Strings");
    o += '\x01';
    o += '\x06';
    Short(o, "German");
    o += '\x12';
    // The count 2 is in characters: the four bytes after it are two two-byte characters.
    U32(o, 2);
    o += std::string("E\0N\0", 4);
    o += '\0';
    Short(o, "ExtendedTranslations");
    o += '\x0E';
    o += '\x01';
    Short(o, "Identifier");
    o += '\x06';
    Short(o, "a.b[0].c");
    Short(o, "ValuesEx");
    o += '\x0A';
    // The 4 is the byte count of the value, matching the four bytes that follow.
    U32(o, 4);
    o += "x\x01y\x01";
    o += '\0';
    o += '\0';
    // Rows end with CRLF and fields are split by byte 0x01; LoadSib later looks up the "strsA" key
    // defined here.
    const std::string block = "stCaptions\r\nTLangDataModule\x01T\x01U\x01\r\nstStrings\r\nstrsA\x01" "A\x01" "B\x01\r\n";
    Short(o, "TranslationData");
    o += '\x0A';
    // The length is taken from block itself, so editing the text keeps the count right.
    U32(o, static_cast<uint32_t>(block.size()));
    o += block;
    o += '\0';
    o += '\0';
    return o;
}

// Lays out a header, an 8-byte language-names text, a directory of two named entries with absolute
// offsets, and two copies of Entry.
std::string GoodSib()
{
    std::string f = std::string("SIB file: TlcLang binary translation data") + '\0';
    U16(f, 2);
    U16(f, 8);
    f += "German\r\n";
    const std::string e = Entry();
    // dirEnd is computed before the directory is written, by adding the directory's own size: two
    // 2-byte lengths, the 9- and 15-byte names and two 4-byte offsets. With 54 bytes of header and
    // names before it, the first copy starts at 54 + 36 = 90.
    const uint32_t dirEnd = static_cast<uint32_t>(f.size() + 2 + 9 + 4 + 2 + 15 + 4);
    U16(f, 9);
    f += "TMainForm";
    U32(f, dirEnd);
    U16(f, 15);
    f += "TLangDataModule";
    // The second directory entry points right after the first copy.
    U32(f, dirEnd + static_cast<uint32_t>(e.size()));
    return f + e + e;
}

std::string Mutate(std::string base, const uint8_t* data, size_t size)
{
    // Pairs of (position, byte); a last odd byte truncates the file.
    for (size_t i = 0; i + 2 < size; i += 3) {
        // The position is a big-endian 16-bit value modulo size plus one, so a result equal to the
        // size changes nothing and lets an input skip an edit.
        const size_t pos = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % (base.size() + 1);
        if (pos < base.size()) base[pos] = static_cast<char>(data[i + 2]);
    }
    // Scaling happens only when one byte is left after the whole triples. A byte of 255 keeps
    // every byte, 0 empties the file, and 128 cuts 100 bytes to 50. Two leftover bytes are
    // ignored.
    if (size % 3 == 1) base.resize(base.size() * data[size - 1] / 255);
    return base;
}

// A small window for the apply paths: one component "c" with a caption, a string list, a font and a
// collection of two items, each with "Text".
class TItem : public ILcObject {
public:
    std::string Text;
    std::string ClassName() const override { return "TItem"; }
    std::vector<TLcPropInfo> GetPropList() override { return {{"Text", TTypeKind::tkLString, "", true, true}}; }
    // The comma expression assigns only after the name matched and then yields true; any other
    // name returns false with v untouched.
    bool GetPropText(const std::string& n, std::string& v) override { return n == "Text" && (v = Text, true); }
    bool SetPropText(const std::string& n, const std::string& v) override { return n == "Text" && (Text = v, true); }
};

class TColl : public ILcObject, public ILcCollection {
public:
    // There are exactly two items, so Item returns nullptr for any other index: Panels[1] resolves
    // but Panels[2] does not.
    TItem Items[2];
    std::string ClassName() const override { return "TColl"; }
    std::vector<TLcPropInfo> GetPropList() override { return {}; }
    bool GetPropText(const std::string&, std::string&) override { return false; }
    bool SetPropText(const std::string&, const std::string&) override { return false; }
    ILcCollection* AsCollection() override { return this; }
    int Count() override { return 2; }
    ILcObject* Item(int i) override { return i >= 0 && i < 2 ? &Items[i] : nullptr; }
};

class TList : public ILcObject, public ILcStrings {
public:
    std::vector<std::string> Lines;
    std::string ClassName() const override { return "TStrings"; }
    std::vector<TLcPropInfo> GetPropList() override { return {}; }
    bool GetPropText(const std::string&, std::string&) override { return false; }
    bool SetPropText(const std::string&, const std::string&) override { return false; }
    ILcStrings* AsStrings() override { return this; }
    int Count() override { return static_cast<int>(Lines.size()); }
    // at throws std::out_of_range for a bad index instead of reading past Lines.
    std::string Get(int i) override { return Lines.at(static_cast<size_t>(i)); }
    void Put(int i, const std::string& v) override { Lines.at(static_cast<size_t>(i)) = v; }
    void Add(const std::string& v) override { Lines.push_back(v); }
    void Delete(int i) override { Lines.erase(Lines.begin() + i); }
};

class TFontObj : public ILcObject, public ILcFont {
public:
    std::string N;
    int C = 1;
    std::string ClassName() const override { return "TFont"; }
    std::vector<TLcPropInfo> GetPropList() override { return {}; }
    bool GetPropText(const std::string&, std::string&) override { return false; }
    bool SetPropText(const std::string&, const std::string&) override { return false; }
    ILcFont* AsFont() override { return this; }
    std::string Name() override { return N; }
    void SetName(const std::string& n) override { N = n; }
    int Charset() override { return C; }
    void SetCharset(int c) override { C = c; }
};

class TComp : public ILcComponent {
public:
    std::string Caption;
    TList Items;
    TColl Panels;
    TFontObj Font;
    std::string ClassName() const override { return "TComp"; }
    // The fixed name "c" is the first part of every identifier meant to reach this component, such
    // as the fallback in ApplyRows.
    std::string Name() const override { return "c"; }
    bool IsControl() const override { return true; }
    std::vector<TLcPropInfo> GetPropList() override
    {
        return {{"Caption", TTypeKind::tkWString, "", true, true},
                {"Items", TTypeKind::tkClass, "TStrings", true, true},
                {"Panels", TTypeKind::tkClass, "TCollection", true, true},
                {"Font", TTypeKind::tkClass, "TFont", true, true}};
    }
    bool GetPropText(const std::string& n, std::string& v) override { return n == "Caption" && (v = Caption, true); }
    bool SetPropText(const std::string& n, const std::string& v) override { return n == "Caption" && (Caption = v, true); }
    // Only Caption is read as text; the three class-typed properties are reached through this
    // lookup, and unknown names give nullptr.
    ILcObject* GetObjectProp(const std::string& n) override
    {
        if (n == "Items") return &Items;
        if (n == "Panels") return &Panels;
        if (n == "Font") return &Font;
        return nullptr;
    }
};

class TWin : public TLangDataModuleOwner {
public:
    TComp C;
    std::string ClassName() const override { return "TWin"; }
    std::vector<ILcComponent*> Components() override { return {&C}; }
    bool IsForm() const override { return true; }
};

// Fills the string lists and one extended translation of a language object bound to TWin. It then
// switches languages and applies them, so the apply paths run against TComp.
void ApplyRows(const std::string& text)
{
    TWin win;
    TlcLang lang(&win);
    lang.SetNumOfLanguages(3);
    TStringVec lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines are dealt round-robin over the list types by their index; null lists and
        // DlgsCaptions get none.
        TStringVec* list = lang.GetListOfType(static_cast<int>(i % kStringsTypeCount));
        if (list && list != &lang.DlgsCaptions) list->push_back(lines[i]);
    }
    auto& it = lang.ExtendedTranslations.Add();
    // Without lines, the identifier falls back to the second panel's Text.
    it.Identifier = lines.empty() ? std::string("c.Panels[1].Text") : lines[0];
    it.Values = text.substr(0, 40);
    lang.RebuildStringTables();
    lang.SetChangeLocales(true);
    // Passes through all three languages, ending on the first, before applying.
    for (int l : {2, 3, 1}) lang.SetActiveLanguage(l);
    lang.AutoSkipEmpties = true;
    lang.ApplyLanguage();
}

// Loads a binary file into a fresh language object and looks up a string in its last language.
void LoadSib(const std::string& file)
{
    TLangDataModuleOwner owner;
    TlcLang lang(&owner);
    std::string why;
    // The verdict is ignored, so the loader also sees files the validator rejects.
    TSIBFileManager::Validate(file, why);
    TSIBFileManager m;
    // Only ELanguageError is caught; any other exception escapes and ends the run as a failure.
    try {
        m.LoadFromData(lang, "TLangDataModule", file);
        lang.RebuildStringTables();
        lang.SetActiveLanguage(lang.NumOfLanguages());
        (void)lang.TranslatedString("strsA");
    } catch (const ELanguageError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // Modulo 7 selects among the cases; 4 and 5 both reach the default branch.
    const uint8_t mode = data[0] % 7;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (mode) {
    case 0:
        LoadSib(rest);
        break;
    case 1:
        LoadSib(Mutate(GoodSib(), data + 1, size - 1));
        break;
    case 2: {
        TCsObject obj;
        std::string why;
        ReadComponentStream(Mutate(Entry(), data + 1, size - 1), 0, obj, why);
        // Prepends the same leading "TPF0" that Entry writes, then passes the raw bytes.
        ReadComponentStream("TPF0" + rest, 0, obj, why);
        break;
    }
    case 3: {
        TLangDataModuleOwner owner;
        TlcLang lang(&owner);
        // The parity of the input size picks the flag, so both settings are tried without spending
        // an input byte.
        lang.IsInheritedOwner = (size & 1) != 0;
        ReadTranslationData(lang, rest);
        lang.Loaded();
        // After loading, the language count is set to three and the second is selected before
        // writing back.
        lang.SetNumOfLanguages(3);
        lang.SetActiveLanguage(2);
        (void)WriteTranslationData(lang);
        break;
    }
    case 6: {
        // LcFormatSettings() returns something assignable that outlives this call; restoring it
        // keeps settings changed by ApplyRows from carrying over to later inputs.
        const TLcFormatSettings saved = LcFormatSettings();
        ApplyRows(rest);
        LcFormatSettings() = saved;
        break;
    }
    default: {
        TLangDataModuleOwner owner;
        TlcLang lang(&owner);
        // Mode 4 reads the raw bytes as the ini text. Mode 5 puts them after a Captions section
        // header and a "TLangDataModule." prefix, so they start a key inside that section.
        TMemoryStream s(mode == 4 ? rest : "[Captions]\r\nTLangDataModule." + rest);
        lang.LoadAllFromIniStream(s, true);
        // The last language is selected only when at least one was loaded.
        if (lang.NumOfLanguages() >= 1) lang.SetActiveLanguage(lang.NumOfLanguages());
        (void)SearchPos(rest.substr(0, 8), rest);
        (void)DelimitedField(rest, '\x01', static_cast<int>(size % 7));
        break;
    }
    }
    return 0;
}

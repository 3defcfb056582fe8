/*
 * Turns a language component's row lists into the window's text block and back.
 * WriteTranslationData and ReadTranslationData follow the same layout. LoadFormTranslationData
 * reads the levels base first with Streaming held true. Once a level sets IsInheritedOwner,
 * ReadTranslationData stops replacing lists and merges rows by key through MergeInheritedRow.
 */
#include "lcFormData.h"

#include "Stream.h"
#include "lcComp.h"

std::string WriteTranslationData(TlcCustomLang& lang)
{
    std::string out;
    // Every kind whose list exists writes its type name, even when it has no rows; kinds without a
    // list are left out.
    for (int t = 0; t < kStringsTypeCount; ++t) {
        TStringVec* list = lang.GetListOfType(t);
        if (!list) continue;
        out += StringsTypeName(t);
        out += "\r\n";
        for (const auto& row : *list) {
            // CR and LF inside a row become 0x19 and 0x1A, so the CR LF after each row stays the
            // only line break.
            std::string r = ReplaceByte(ReplaceByte(row, '\r', '\x19'), '\n', '\x1A');
            out += r;
            out += "\r\n";
        }
    }
    return out;
}

// Empty text gives no fields, and a trailing delimiter adds no empty last field: "a;;b;" gives
// "a", "", "b".
static std::vector<std::string> SplitFields(const std::string& row, char d)
{
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
        const size_t p = row.find(d, start);
        if (p == std::string::npos) {
            if (start < row.size()) f.push_back(row.substr(start));
            break;
        }
        f.push_back(row.substr(start, p - start));
        start = p + 1;
    }
    return f;
}

// Example with ';': existing "Btn;Ok;Gut;" and incoming "Btn;;Fine;X" give the fields Btn, Ok,
// Fine, X. The key stays the existing one, an empty incoming field keeps the old text, and extra
// incoming fields are appended.
std::string MergeInheritedRow(const std::string& existing, const std::string& incoming, char delim)
{
    const auto e = SplitFields(existing, delim);
    const auto n = SplitFields(incoming, delim);
    std::vector<std::string> r;
    r.push_back(e.empty() ? std::string() : e[0]);
    for (size_t i = 1; i < e.size(); ++i) r.push_back(i < n.size() && !n[i].empty() ? n[i] : e[i]);
    // With no existing fields the incoming key is not taken; copying starts at field 1.
    for (size_t i = e.size() < 1 ? 1 : e.size(); i < n.size(); ++i) r.push_back(n[i]);
    std::string out;
    for (size_t i = 0; i < r.size(); ++i) {
        if (i) out += '\x01';
        out += r[i];
    }
    out += '\x01';
    return out;
}

void ReadTranslationData(TlcCustomLang& lang, const std::string& block)
{
    const TStringVec lines = SplitLines(block, true);
    const char d = lang.LangDelim();
    const std::string ownerPrefix = lang.Owner() ? lang.OwnerClassName() + d : std::string();
    TStringVec* cur = nullptr;
    for (const auto& line : lines) {
        const int type = StringsTypeOfName(line);
        if (type >= 0) {
            cur = lang.GetListOfName(StringsTypeListName(type));
            // A kind's header clears its list unless the level merges, so a later non-merging
            // level replaces the rows read before.
            if (cur && !lang.IsInheritedOwner) cur->clear();
            continue;
        }
        if (!cur || line.empty()) continue; // empty lines never come from the writer
        const std::string row = ReplaceByte(ReplaceByte(line, '\x19', '\r'), '\x1A', '\n');
        if (lang.IsInheritedOwner) {
            const std::string key = TextBefore(row, d);
            bool merged = false;
            for (auto& existing : *cur) {
                if (AnsiSameText(TextBefore(existing, d), key)) {
                    existing = MergeInheritedRow(existing, row, d);
                    merged = true;
                    break;
                }
            }
            if (merged) continue;
        }
        // The owner's row (key = owner class name) goes to the front, where gathering keeps it.
        if (lang.Owner() && StartsStr(ownerPrefix, row)) cur->insert(cur->begin(), row);
        else cur->push_back(row);
    }
}

bool TranslationDataDiffers(TlcCustomLang& lang, TlcCustomLang* ancestor)
{
    // A kind missing on either side is not compared.
    if (!ancestor) return true;
    for (int t = 0; t < kStringsTypeCount; ++t) {
        TStringVec* a = lang.GetListOfType(t);
        TStringVec* b = ancestor->GetListOfType(t);
        if (a && b && JoinLines(*a) != JoinLines(*b)) return true;
    }
    return false;
}

void LoadFormTranslationData(TlcCustomLang& lang, const std::vector<TFormDataLevel>& levels)
{
    for (const auto& level : levels) {
        // The flag is never reset here, so it stays set for every later level and after the call.
        if (level.InheritedOwner) lang.IsInheritedOwner = true;
        lang.Streaming = true;
        ReadTranslationData(lang, level.Block);
    }
    lang.Streaming = false;
}

std::string ReadFormDataFile(const std::string& path)
{
    std::string data;
    if (!ReadWholeFile(path, data)) return {};
    return data;
}

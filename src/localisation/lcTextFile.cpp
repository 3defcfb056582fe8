/*
 * Loads translation rows from ini text into a TlcCustomLang component's row lists, merges them
 * with the rows it already has, loads a single language column, and writes the lists back out as
 * ini text. Every reader first parses the whole text into a TMemIniFile. It keeps the keys of this
 * window (by owner name or owner class) and rebuilds each value with the component's one-character
 * delimiter in place of the file's DELIMITER string. Unless NoApply is set, it then prunes,
 * rebuilds the string tables and applies. The merge and "All" forms set NoApply around their loops
 * so that pruning and applying happen once at the end. The merge forms take a copy of the list
 * first and put it back when loading throws.
 */
#include "lcTextFile.h"

#include <functional>

#include <algorithm>
#include <sys/stat.h>

#include "IniFile.h"
#include "MemIni.h"
#include "Stream.h"
#include "lcApply.h"
#include "lcComp.h"
#include "lcSIBFile.h"

namespace lcTextFile {

namespace {

// Replaces every non-overlapping occurrence. The search resumes after the inserted text, so
// replacing "a" with "aa" in "a" gives "aa" and does not loop.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to)
{
    // An empty pattern is found at every position, so with an empty replacement the loop would
    // never advance.
    if (from.empty()) return s;
    size_t p = 0;
    while ((p = s.find(from, p)) != std::string::npos) {
        s.replace(p, from.size(), to);
        p += to.size();
    }
    return s;
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    // Only regular files count; a directory or an empty path gives false.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// In these two kinds a row key holds '[' and ']', which the file stores as '-' and '+'.
bool BracketSection(int type) { return type == stCollections || type == stListView_TreeView_Items; }

bool ReadIni(TStream& stream, TMemIniFile& ini)
{
    std::string text;
    // Rewinds first, so a stream already read or written to is read from its start; a failed seek
    // or read leaves the ini empty.
    if (stream.Seek(0, TSeekOrigin::Beginning) != 0) return false;
    const int64_t size = stream.Size();
    if (size < 0 || !stream.ReadBytes(text, size)) return false;
    ini.LoadFromText(text);
    return true;
}

bool ReadIniFile(const std::string& fileName, TMemIniFile& ini)
{
    std::string text;
    if (!ReadWholeFile(fileName, text)) return false;
    ini.LoadFromText(text);
    return true;
}

std::string DelimiterOf(const TMemIniFile& ini)
{
    // An empty DELIMITER value falls back to kDefaultDelimiter, so field splitting always has a
    // non-empty separator.
    std::string d = ini.ReadString("OPTIONS", "DELIMITER", kDefaultDelimiter);
    return d.empty() ? std::string(kDefaultDelimiter) : d;
}

// Takes the language names and the fixed-language flags from the file into the component; every
// whole-file load of a kind calls it before the rows.
void ReadNames(TlcCustomLang& lang, const TMemIniFile& ini)
{
    TStringVec keys;
    ini.ReadSection(kNamesSection, keys);
    if (!keys.empty()) {
        TStringVec names;
        // Bounded by the section's key count and by a sane number of languages.
        for (size_t k = 1; k <= keys.size() && k <= kMaxLanguages; ++k) {
            // Reads Language_1, Language_2, … and stops at the first missing or empty one. With
            // Language_1=Deutsch and Language_3=English, only Deutsch is taken.
            const std::string n = ini.ReadString(kNamesSection, "Language_" + std::to_string(k), std::string());
            if (n.empty()) break;
            names.push_back(n);
        }
        // A names section without a first name leaves the component's names (a count of 0 would
        // leave the rows without any language).
        if (!names.empty()) lang.SetLangNames(names);
    }
    // Rebuilt from the OPTIONS flags Language_Fixed1..N; a nonzero flag adds the component's name
    // of that column, so names must be set before this runs.
    lang.FixedLanguages.clear();
    // A language without a name yet (the count can run ahead of the names while streaming) is skipped.
    const int named = std::min(lang.NumOfLanguages(), static_cast<int>(lang.LangNames().size()));
    for (int k = 1; k <= named; ++k)
        if (ini.ReadInteger("OPTIONS", "Language_Fixed" + std::to_string(k), 0) != 0)
            lang.FixedLanguages.push_back(lang.LangNames()[static_cast<size_t>(k - 1)]);
}

// Calls fn for every row of section "Extended" that belongs to the component's window: the identifier
// after "<owner class>.", the row's value and the name of its property kind (the text before the first
// delimiter of the "_TypeKind" row; "tkUnknown" when there is none). The "_TypeKind" rows themselves
// are skipped.
void ForEachExtendedRow(TlcCustomLang& lang, const TMemIniFile& ini,
                        const std::function<void(const std::string& id, const std::string& value,
                                                 const std::string& kind)>& fn)
{
    const std::string delim = DelimiterOf(ini);
    const std::string prefix = lang.OwnerClassName() + ".";
    const std::string suffix = "_TypeKind";
    TStringVec keys, values;
    ini.ReadSection("Extended", keys);
    ini.ReadSectionValues("Extended", values);
    // Keys and values are paired by index in the section's order; a length mismatch stops at the
    // shorter list.
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        const std::string& key = keys[i];
        if (!StartsStr(prefix, key)) continue;
        if (key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0) continue;
        // The kind is looked up under the full key plus "_TypeKind", so each identifier's kind row
        // sits next to it in the same section.
        std::string kind = ini.ReadString("Extended", key + suffix, "tkUnknown");
        const size_t p = kind.find(delim);
        if (p != std::string::npos) kind = kind.substr(0, p);
        // Only the owner class prefix is matched here (case-sensitive); rows under the owner's
        // object name are not visited.
        fn(key.substr(prefix.size()), values[i], kind);
    }
}

} // namespace

// Turns each matching key/value of the kind's section into a row "rowkey" + d + text1 + d + text2
// + d … and adds it to the component's list.
int LoadTypeFromIni(TlcCustomLang& lang, int type, const TMemIniFile& ini, bool clearFirst)
{
    TStringVec* list = lang.GetListOfType(type);
    if (!list) return -1;
    if (clearFirst) list->clear();
    const std::string delim = DelimiterOf(ini);
    // Names come first so that the row columns and the fixed languages follow the file's language
    // order.
    ReadNames(lang, ini);
    const char d = lang.LangDelim();
    const std::string section = StringsTypeSection(type);
    TStringVec keys, values;
    ini.ReadSection(section, keys);
    ini.ReadSectionValues(section, values);
    ILcOwner* owner = lang.Owner();
    const std::string ownerName = owner ? owner->Name() : std::string();
    const std::string ownerClass = lang.OwnerClassName();
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        // The delimiter after the key lets TextBefore(row, d) later isolate the key, also for the
        // DoNotTranslate check below.
        std::string row = keys[i] + d;
        if (BracketSection(type)) {
            const size_t a = row.find('-');
            // Only the first '-' and the first '+' are turned back into brackets.
            if (a != std::string::npos) row[a] = '[';
            const size_t b = row.find('+');
            if (b != std::string::npos) row[b] = ']';
        }
        std::string matched;
        // The owner's object name is tried before its class, both case-insensitively; keys of
        // other windows are skipped.
        if (!ownerName.empty() && StartsText(ownerName + ".", row)) matched = ownerName;
        else if (!ownerClass.empty() && StartsText(ownerClass + ".", row)) matched = ownerClass;
        else continue;
        row = row.substr(matched.size() + 1);
        // The component name is the key's part before its first '.'. For "Button1.Caption" it is
        // "Button1", which is then compared case-insensitively with DoNotTranslate.
        const std::string comp = TextBefore(TextBefore(row, d), '.');
        bool skip = false;
        for (const auto& n : lang.DoNotTranslate)
            if (AnsiSameText(n, comp)) skip = true;
        if (skip) continue;
        const std::string& value = values[i];
        // "Hallo~!@#Hello~!@#" becomes "Hallo|Hello|" for d = '|'. A value without the delimiter
        // is taken as one text and gets a closing d.
        if (value.find(delim) != std::string::npos) row += ReplaceAll(value, delim, std::string(1, d));
        else row += value + d;
        // The file holds 0x19 for CR and 0x1A for LF, the reverse of what SaveTypeToIniText
        // writes.
        row = ReplaceByte(ReplaceByte(row, '\x19', '\r'), '\x1A', '\n');
        // Keeps the invariant that every row ends with d.
        if (row.empty() || row.back() != d) row += d;
        // A row whose key is the matched owner name itself goes to the front of the list; all
        // others are appended in file order.
        if (StartsText(matched + d, row)) list->insert(list->begin(), row);
        else list->push_back(row);
    }
    // With NoApply set by a merge or "All" caller, pruning, table rebuild and apply are left to
    // that caller.
    if (!lang.NoApply) {
        PruneRows(lang, *list, type);
        if (type == stStrings) lang.RebuildStringTables();
        lang.ApplyLanguage();
    }
    // Counts all keys of the section, including other windows' keys and skipped rows, not the rows
    // added.
    return static_cast<int>(keys.size());
}

int LoadTypeFromIniStream(TlcCustomLang& lang, int type, TStream& stream, bool clearFirst)
{
    // A missing list and an unreadable stream both give -1, and the stream is not read for a
    // missing list.
    if (!lang.GetListOfType(type)) return -1;
    TMemIniFile ini;
    if (!ReadIni(stream, ini)) return -1;
    return LoadTypeFromIni(lang, type, ini, clearFirst);
}

int LoadTypeFromFile(TlcCustomLang& lang, int type, const std::string& fileName, bool clearFirst)
{
    if (!lang.GetListOfType(type)) return -1;
    TMemIniFile ini;
    if (!ReadIniFile(fileName, ini)) return -1;
    return LoadTypeFromIni(lang, type, ini, clearFirst);
}

int LoadStringsFromFile(TlcCustomLang& lang, const std::string& fileName, bool clearFirst)
{
    return LoadTypeFromFile(lang, stStrings, fileName, clearFirst);
}

void LoadExtendedFromIni(TlcCustomLang& lang, const TMemIniFile& ini, bool clearFirst)
{
    if (clearFirst) lang.ExtendedTranslations.Clear();
    const std::string delim = DelimiterOf(ini);
    // Unlike the row loader, the language names are not read here; values keep the component's
    // column order as stored.
    ForEachExtendedRow(lang, ini, [&](const std::string& id, const std::string& value, const std::string& kind) {
        // An identifier already present is updated in place, so loading twice without clearFirst
        // does not duplicate items.
        TlcExtendedItem* it = lang.ExtendedTranslations.Find(id);
        if (!it) {
            it = &lang.ExtendedTranslations.Add();
            it->Identifier = id;
        }
        it->Values = ReplaceAll(value, delim, std::string(1, lang.LangDelim()));
        it->PropertyType = TypeKindOfName(kind);
    });
}

void LoadExtendedFromIniStream(TlcCustomLang& lang, TStream& stream, bool clearFirst)
{
    TMemIniFile ini;
    if (ReadIni(stream, ini)) LoadExtendedFromIni(lang, ini, clearFirst);
}

void LoadExtendedFromFile(TlcCustomLang& lang, const std::string& fileName, bool clearFirst)
{
    TMemIniFile ini;
    if (ReadIniFile(fileName, ini)) LoadExtendedFromIni(lang, ini, clearFirst);
}

// Whether a section holds at least one key of the component's window.
static bool HasKeysOf(TlcCustomLang& lang, const TMemIniFile& ini, const std::string& section)
{
    // With no owner the name is empty, and with an unnamed owner it is "."; the size check below
    // excludes both, leaving only the class prefix.
    const std::string name = lang.Owner() ? lang.Owner()->Name() + "." : std::string();
    const std::string cls = lang.OwnerClassName() + ".";
    TStringVec keys;
    ini.ReadSection(section, keys);
    for (const auto& k : keys)
        if ((name.size() > 1 && StartsText(name, k)) || StartsText(cls, k)) return true;
    return false;
}

static void LoadAllFromIni(TlcCustomLang& lang, const TMemIniFile& ini, bool clearFirst, bool apply)
{
    // Each LoadTypeFromIni call then skips its own prune and apply; both happen once in this
    // function.
    lang.NoApply = true;
    for (int t = 0; t < kStringsTypeCount; ++t) {
        // A kind the file carries no rows of this window for keeps the rows the window has (its
        // German form data), so an incomplete file does not leave the window without texts.
        const bool clear = clearFirst && HasKeysOf(lang, ini, StringsTypeSection(t));
        // LoadTypeFromIni returns -1 only when there is no list, so the list dereferenced here
        // exists.
        if (LoadTypeFromIni(lang, t, ini, clear) >= 0) PruneRows(lang, *lang.GetListOfType(t), t);
    }
    // The extended items are cleared on clearFirst regardless of whether the file carries any for
    // this window.
    LoadExtendedFromIni(lang, ini, clearFirst);
    lang.RebuildStringTables();
    lang.NoApply = false;
    if (apply) lang.ApplyLanguage();
}

void LoadAllFromIniStream(TlcCustomLang& lang, TStream& stream, bool clearFirst)
{
    TMemIniFile ini;
    if (!ReadIni(stream, ini)) return;
    LoadAllFromIni(lang, ini, clearFirst, true);
}

void LoadAllFromFile(TlcCustomLang& lang, const std::string& fileName, bool clearFirst)
{
    TMemIniFile ini;
    if (!ReadIniFile(fileName, ini)) return;
    LoadAllFromIni(lang, ini, clearFirst, true);
}

void LoadAllFromFileNoApply(TlcCustomLang& lang, const std::string& fileName, bool clearFirst)
{
    TMemIniFile ini;
    if (!ReadIniFile(fileName, ini)) return;
    LoadAllFromIni(lang, ini, clearFirst, false);
}

// ---- merging ------------------------------------------------------------------------------------

namespace {

// Same stopping rule as ReadNames but without the kMaxLanguages cap; only MergeTypeFromSib does
// not use it.
TStringVec FileNames(const TMemIniFile& ini)
{
    TStringVec names;
    TStringVec keys;
    ini.ReadSection(kNamesSection, keys);
    for (size_t k = 1; k <= keys.size(); ++k) {
        const std::string n = ini.ReadString(kNamesSection, "Language_" + std::to_string(k), std::string());
        if (n.empty()) break;
        names.push_back(n);
    }
    return names;
}

bool MergeLoaded(TlcCustomLang& lang, int type, const TStringVec& kept, const TStringVec& ownNames,
                 const TStringVec& fileNames)
{
    TStringVec* list = lang.GetListOfType(type);
    const char d = lang.LangDelim();
    // Bring the file's columns into the component's language order.
    if (!fileNames.empty() && AnsiCompareText(TrimText(JoinLines(ownNames)), TrimText(JoinLines(fileNames))) != 0) {
        TStringVec order = fileNames; // current column order of the loaded rows
        // Walks the file's names from last to first and tracks the list's current column order in
        // order. With file [Français, Deutsch] and own [Deutsch, Français], Deutsch moves from
        // column 2 to 1 and Français is then already at 2.
        for (int i = static_cast<int>(fileNames.size()) - 1; i >= 0; --i) {
            const std::string& name = fileNames[static_cast<size_t>(i)];
            const auto cur = std::find(order.begin(), order.end(), name);
            const int from = static_cast<int>(cur - order.begin()) + 1;
            int to = 0;
            for (size_t k = 0; k < ownNames.size(); ++k)
                if (AnsiSameText(ownNames[k], name)) to = static_cast<int>(k) + 1;
            if (to == 0) {
                lang.DeleteColumn(*list, from);
                order.erase(cur);
            } else if (to != from) {
                lang.MoveColumn(*list, from, to);
                const std::string moved = *cur;
                order.erase(cur);
                // The insert position is clamped so that a target past the end appends.
                order.insert(order.begin() + std::min<long>(to - 1, static_cast<long>(order.size())), moved);
            }
        }
    }
    // A kept row is re-added only when no loaded row has the same key (case-insensitive), so
    // loaded rows always win over old ones.
    for (const auto& row : kept) {
        const std::string key = TextBefore(row, d);
        bool present = false;
        for (const auto& r : *list)
            if (AnsiSameText(TextBefore(r, d), key)) present = true;
        if (!present) list->push_back(row);
    }
    if (!lang.NoApply) {
        PruneRows(lang, *list, type);
        if (type == stStrings) lang.RebuildStringTables();
        lang.ApplyLanguage();
    }
    return true;
}

} // namespace

bool MergeTypeFromIni(TlcCustomLang& lang, int type, const TMemIniFile& ini)
{
    TStringVec* list = lang.GetListOfType(type);
    // A component without this kind has nothing to merge, which counts as success so the "All"
    // loops go on.
    if (!list) return true;
    const TStringVec kept = *list;
    const TStringVec ownNames = lang.LangNames();
    const bool noApply = lang.NoApply;
    // Set so the load leaves the list unpruned and unapplied; MergeLoaded applies according to the
    // restored flag.
    lang.NoApply = true;
    try {
        // clearFirst is true, so the list holds only the file's rows; the kept copy supplies the
        // rest.
        LoadTypeFromIni(lang, type, ini, true);
    } catch (...) {
        *list = kept;
        lang.SetLangNames(ownNames);
        lang.NoApply = noApply;
        return false;
    }
    lang.NoApply = noApply;
    // Reading the kind gave the component the file's languages, so the file's columns already fit;
    // the rows kept from before are appended as they are.
    const TStringVec newNames = lang.LangNames();
    return MergeLoaded(lang, type, kept, newNames, newNames);
}

bool MergeTypeFromIniStream(TlcCustomLang& lang, int type, TStream& stream)
{
    TMemIniFile ini;
    if (!ReadIni(stream, ini)) return false;
    return MergeTypeFromIni(lang, type, ini);
}

namespace {

// The ".sib" branch: the binary reader replaces the list, the component keeps its languages and the
// file's columns are moved to them.
bool MergeTypeFromSib(TlcCustomLang& lang, int type, const std::string& fileName)
{
    TStringVec* list = lang.GetListOfType(type);
    if (!list) return true;
    // A missing .sib file fails without touching the list.
    if (!FileExists(fileName)) return false;
    const TStringVec kept = *list;
    const TStringVec ownNames = lang.LangNames();
    TStringVec fileNames;
    try {
        // The binary loader replaces the list and reports the file's language names, which
        // MergeLoaded uses to move columns to ownNames.
        TSIBFileManager().LoadType(type, fileName, lang.OwnerClassName(), lang, &fileNames);
    } catch (...) {
        *list = kept;
        return false;
    }
    return MergeLoaded(lang, type, kept, ownNames, fileNames);
}

// The "All" forms: every kind merged and pruned in order, stopping at the first failure.
bool MergeAll(TlcCustomLang& lang, const std::function<bool(int type)>& mergeType, bool apply)
{
    // Each per-kind merge sees NoApply set and defers to the single prune, rebuild and apply here.
    const bool noApply = lang.NoApply;
    lang.NoApply = true;
    bool ok = true;
    for (int t = 0; t < kStringsTypeCount && ok; ++t) {
        ok = mergeType(t);
        // A kind without a list makes mergeType return true, so the null check only skips the
        // prune.
        if (ok && lang.GetListOfType(t)) PruneRows(lang, *lang.GetListOfType(t), t);
    }
    // The tables are rebuilt even after a failure, while the apply runs only when every kind
    // merged.
    lang.RebuildStringTables();
    lang.NoApply = noApply;
    if (ok && apply) lang.ApplyLanguage();
    return ok;
}

bool MergeAllFromIniText(TlcCustomLang& lang, const TMemIniFile& ini, bool apply)
{
    return MergeAll(lang, [&](int t) { return MergeTypeFromIni(lang, t, ini); }, apply);
}

bool MergeAllFromFileAs(TlcCustomLang& lang, const std::string& fileName, bool apply)
{
    if (IsSibFileName(fileName)) {
        // Checked once up front; MergeTypeFromSib checks again for each kind.
        if (!FileExists(fileName)) return false;
        return MergeAll(lang, [&](int t) { return MergeTypeFromSib(lang, t, fileName); }, apply);
    }
    TMemIniFile ini;
    // Any other extension is read as ini text; a file that cannot be read gives false before any
    // kind is touched.
    return ReadIniFile(fileName, ini) && MergeAllFromIniText(lang, ini, apply);
}

} // namespace

bool MergeTypeFromFile(TlcCustomLang& lang, int type, const std::string& fileName)
{
    // The extension alone decides between the binary and the text reader.
    if (IsSibFileName(fileName)) return MergeTypeFromSib(lang, type, fileName);
    TMemIniFile ini;
    if (!ReadIniFile(fileName, ini)) return false;
    return MergeTypeFromIni(lang, type, ini);
}

bool MergeAllFromIniStreamNoApply(TlcCustomLang& lang, TStream& stream)
{
    TMemIniFile ini;
    return ReadIni(stream, ini) && MergeAllFromIniText(lang, ini, false);
}

bool MergeAllFromIniStream(TlcCustomLang& lang, TStream& stream)
{
    TMemIniFile ini;
    return ReadIni(stream, ini) && MergeAllFromIniText(lang, ini, true);
}

bool MergeAllFromFileNoApply(TlcCustomLang& lang, const std::string& fileName)
{
    return MergeAllFromFileAs(lang, fileName, false);
}

bool MergeAllFromFile(TlcCustomLang& lang, const std::string& fileName) { return MergeAllFromFileAs(lang, fileName, true); }

// ---- one language -----------------------------------------------------------------------------------

namespace {

// Position j of the language in the file (1-based), 0 when absent; raises with DoRaiseExceptions.
int FileLanguage(TlcCustomLang& lang, const TMemIniFile& ini, const std::string& fileName, const std::string& name)
{
    // Matching is exact and case-sensitive, unlike TargetColumn, which compares names without
    // regard to case.
    const TStringVec names = FileNames(ini);
    for (size_t k = 0; k < names.size(); ++k)
        if (names[k] == name) return static_cast<int>(k) + 1;
    if (lang.DoRaiseExceptions) throw ELanguageError(name + " not found in " + fileName);
    return 0;
}

// The component's column of the language, appended when missing.
int TargetColumn(TlcCustomLang& lang, const std::string& name)
{
    // Case-insensitive; a match returns its 1-based column without changing the component.
    for (size_t k = 0; k < lang.LangNames().size(); ++k)
        if (AnsiSameText(lang.LangNames()[k], name)) return static_cast<int>(k) + 1;
    // Appends a column: the count is raised first, then the names are resized, so any earlier
    // missing names become empty. With [Deutsch, English], "Français" becomes column 3.
    const int n = lang.NumOfLanguages() + 1;
    lang.SetNumOfLanguages(n);
    TStringVec names = lang.LangNames();
    names.resize(static_cast<size_t>(n));
    names[static_cast<size_t>(n - 1)] = name;
    lang.SetLangNames(names);
    return n;
}

// The j-th (1-based) field of value split by delim. For "Hallo~!@#Hello~!@#", j=1 gives "Hallo",
// j=2 "Hello", j=3 "" (after the last delimiter), and j=4 "" because fewer than 3 delimiters
// exist.
std::string FieldJ(const std::string& value, const std::string& delim, int j)
{
    size_t pos = 0;
    for (int k = 1; k < j; ++k) {
        const size_t p = value.find(delim, pos);
        if (p == std::string::npos) return {};
        pos = p + delim.size();
    }
    const size_t end = value.find(delim, pos);
    return value.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

// Builds a full value of NumOfLanguages fields, each followed by d, with column holding text and
// the others taken from old.
std::string ValuesWith(const TlcCustomLang& lang, int column, const std::string& text, const std::string& old)
{
    const char d = lang.LangDelim();
    std::string r;
    for (int k = 1; k <= lang.NumOfLanguages(); ++k)
        r += (k == column ? text : DelimitedField(std::string("x") + d + old, d, k)) + d;
    return r;
}

void LoadLanguageTypeFromIni(TlcCustomLang& lang, int type, const TMemIniFile& ini, const std::string& fileName,
                             const std::string& languageName)
{
    TStringVec* list = lang.GetListOfType(type);
    if (!list || languageName.empty()) return;
    const int j = FileLanguage(lang, ini, fileName, languageName);
    if (j == 0) return;
    // May append a column to the component before any row is read, even when the file has no rows
    // for this window.
    const int col = TargetColumn(lang, languageName);
    const std::string delim = DelimiterOf(ini);
    const std::string prefix = lang.OwnerClassName() + ".";
    const char d = lang.LangDelim();
    TStringVec keys, values;
    const std::string section = StringsTypeSection(type);
    ini.ReadSection(section, keys);
    ini.ReadSectionValues(section, values);
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        std::string key = keys[i];
        // Only the owner class prefix is taken (case-sensitive); rows under the owner's object
        // name and DoNotTranslate are not considered here.
        if (!StartsStr(prefix, key)) continue;
        if (BracketSection(type)) {
            const size_t a = key.find('-');
            if (a != std::string::npos) key[a] = '[';
            const size_t b = key.find('+');
            if (b != std::string::npos) key[b] = ']';
        }
        key = key.substr(prefix.size());
        // Field j of the file's value, with CR and LF decoded as in the row loader.
        const std::string field = ReplaceByte(ReplaceByte(FieldJ(values[i], delim, j), '\x19', '\r'), '\x1A', '\n');
        bool found = false;
        // An existing row is found by its key plus d (case-sensitive). It gets only its column
        // set; a new row gets empty texts in the other columns.
        for (const auto& row : *list)
            if (StartsStr(key + d, row)) found = true;
        if (found) lang.SetRowValue(*list, field, col, key);
        else list->push_back(key + d + ValuesWith(lang, col, field, std::string()));
    }
    if (!lang.NoApply) {
        PruneRows(lang, *list, type);
        if (type == stStrings) lang.RebuildStringTables();
        lang.ApplyLanguage();
    }
}

void LoadLanguageExtendedFromIni(TlcCustomLang& lang, const TMemIniFile& ini, const std::string& fileName,
                                 const std::string& languageName)
{
    if (languageName.empty()) return;
    const int j = FileLanguage(lang, ini, fileName, languageName);
    if (j == 0) return;
    const int col = TargetColumn(lang, languageName);
    const std::string delim = DelimiterOf(ini);
    ForEachExtendedRow(lang, ini, [&](const std::string& id, const std::string& value, const std::string& kind) {
        const std::string field = FieldJ(value, delim, j);
        // An existing item keeps its PropertyType and its other columns; only a new item takes the
        // kind from the file.
        if (TlcExtendedItem* it = lang.ExtendedTranslations.Find(id)) {
            it->Values = ValuesWith(lang, col, field, it->Values);
        } else {
            TlcExtendedItem& n = lang.ExtendedTranslations.Add();
            n.Identifier = id;
            n.Values = ValuesWith(lang, col, field, std::string());
            n.PropertyType = TypeKindOfName(kind);
        }
    });
}

} // namespace

void LoadLanguageTypeFromFile(TlcCustomLang& lang, int type, const std::string& fileName, const std::string& languageName)
{
    TMemIniFile ini;
    if (!ReadIniFile(fileName, ini)) return;
    LoadLanguageTypeFromIni(lang, type, ini, fileName, languageName);
}

void LoadLanguageExtendedFromFile(TlcCustomLang& lang, const std::string& fileName, const std::string& languageName)
{
    TMemIniFile ini;
    if (!ReadIniFile(fileName, ini)) return;
    LoadLanguageExtendedFromIni(lang, ini, fileName, languageName);
}

void LoadLanguageFromFile(TlcCustomLang& lang, const std::string& fileName, const std::string& languageName)
{
    TMemIniFile ini;
    // An unreadable file or an empty language name does nothing, not even an apply.
    if (!ReadIniFile(fileName, ini) || languageName.empty()) return;
    const bool noApply = lang.NoApply;
    lang.NoApply = true;
    // FileLanguage throws when the file lacks the language and DoRaiseExceptions is set. NoApply
    // is restored and the exception is passed on, without a rebuild or an apply.
    try {
        for (int t = 0; t < kStringsTypeCount; ++t) {
            LoadLanguageTypeFromIni(lang, t, ini, fileName, languageName);
            if (lang.GetListOfType(t)) PruneRows(lang, *lang.GetListOfType(t), t);
        }
        LoadLanguageExtendedFromIni(lang, ini, fileName, languageName);
    } catch (...) {
        lang.NoApply = noApply;
        throw;
    }
    lang.RebuildStringTables();
    lang.NoApply = noApply;
    // Runs regardless of the NoApply value the caller had set.
    lang.ApplyLanguage();
}

// ---- writers --------------------------------------------------------------------------------------

static void WriteNames(TlcCustomLang& lang, TMemIniFile& ini, const std::string& delimiter)
{
    // The written DELIMITER is the one the readers use to split this file's values.
    ini.WriteString("OPTIONS", "DELIMITER", delimiter);
    ini.EraseSection(kNamesSection);
    for (int k = 1; k <= lang.NumOfLanguages(); ++k) {
        std::string n = static_cast<size_t>(k) <= lang.LangNames().size() ? lang.LangNames()[static_cast<size_t>(k - 1)]
                                                                          : std::string();
        // An unnamed column is written as "Language N" plus its number, so the names section never
        // has an empty entry that would end reading early.
        if (n.empty()) n = "Language N" + std::to_string(k);
        ini.WriteString(kNamesSection, "Language_" + std::to_string(k), n);
    }
    // Any section under this second title is dropped, so only kNamesSection carries the names.
    ini.EraseSection("Language names - for intenal use only!");
}

int SaveTypeToIniText(TlcCustomLang& lang, int type, std::string& text, const std::string& delimiter)
{
    TStringVec* list = lang.GetListOfType(type);
    if (!list) return -1;
    TMemIniFile ini;
    // Starts from the given text, so other windows' rows and sections stay; this window's keys are
    // overwritten.
    ini.LoadFromText(text);
    WriteNames(lang, ini, delimiter);
    const char d = lang.LangDelim();
    const std::string section = StringsTypeSection(type);
    for (const auto& row : *list) {
        std::string key = TextBefore(row, d);
        if (BracketSection(type)) {
            // Every bracket is replaced, while the reader turns back only the first '-' and '+'.
            std::replace(key.begin(), key.end(), '[', '-');
            std::replace(key.begin(), key.end(), ']', '+');
        }
        std::string value;
        // One field per language, each followed by the delimiter, so the value ends with it;
        // columns beyond a short row come out empty.
        for (int k = 1; k <= lang.NumOfLanguages(); ++k) value += DelimitedField(row, d, k) + delimiter;
        // Encodes CR and LF as 0x19 and 0x1A so a text stays on one ini line.
        value = ReplaceByte(ReplaceByte(value, '\r', '\x19'), '\n', '\x1A');
        ini.WriteString(section, lang.OwnerClassName() + "." + key, value);
    }
    // Rows of this section keyed by the owner's object name are removed, leaving this window's
    // rows only under the class key. The loop runs backwards so deletions do not shift entries not
    // yet visited.
    if (lang.Owner() && !lang.Owner()->Name().empty()) {
        TMemIniEntry* e = ini.FindSection(section);
        for (int i = e ? e->Count() - 1 : -1; i >= 0; --i)
            if (StartsStr(lang.Owner()->Name() + ".", e->Name(i))) e->Delete(i);
    }
    TStringVec lines;
    ini.SaveToLines(lines);
    text = JoinLines(lines);
    // Returns the list's row count; with no list it returns -1 and text is left unchanged.
    return static_cast<int>(list->size());
}

void SaveExtendedToIniText(TlcCustomLang& lang, std::string& text, const std::string& delimiter)
{
    TMemIniFile ini;
    ini.LoadFromText(text);
    WriteNames(lang, ini, delimiter);
    for (int i = 0; i < lang.ExtendedTranslations.Count(); ++i) {
        const TlcExtendedItem& it = lang.ExtendedTranslations.Items(i);
        const std::string key = lang.OwnerClassName() + "." + it.Identifier;
        ini.WriteString("Extended", key, ReplaceAll(it.Values, std::string(1, lang.LangDelim()), delimiter));
        // Each item is written as two keys: its values with the file's delimiter and its kind name
        // under "_TypeKind".
        ini.WriteString("Extended", key + "_TypeKind", TypeKindName(it.PropertyType));
    }
    TStringVec lines;
    ini.SaveToLines(lines);
    text = JoinLines(lines);
}

void SaveAllToIniText(TlcCustomLang& lang, std::string& text, const std::string& delimiter)
{
    // The text is threaded through each call, so each kind is added to the previous output;
    // WriteNames writing the same names every time is harmless.
    for (int t = 0; t < kStringsTypeCount; ++t) SaveTypeToIniText(lang, t, text, delimiter);
    SaveExtendedToIniText(lang, text, delimiter);
}

bool SaveAllToFile(TlcCustomLang& lang, const std::string& fileName, const std::string& delimiter)
{
    std::string text;
    // The read's result is not checked; the text starts empty, and the sections are then written
    // into whatever was read.
    ReadWholeFile(fileName, text);
    SaveAllToIniText(lang, text, delimiter);
    return WriteFileAtomic(fileName, text);
}

} // namespace lcTextFile

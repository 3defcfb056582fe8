#pragma once
// The translation text file (".sil"): ini text with one section per list kind, keys "owner.rowkey",
// values with one text per language each followed by the file's DELIMITER string ("~!@#" by default),
// the language names, the fixed-language flags and the extended translations.
#include <cstddef>
#include <string>

class TlcCustomLang;
class TStream;
class TMemIniFile;

namespace lcTextFile {

constexpr const char* kDefaultDelimiter = "~!@#";
// More language columns than this are not taken from a file (each costs work on every row).
constexpr size_t kMaxLanguages = 256;
constexpr const char* kNamesSection = "Language names - for internal use only!";

// One list kind from a whole file's text; the number of keys of the kind's section (of all windows),
// -1 when the component has no list of that kind.
int LoadTypeFromIni(TlcCustomLang& lang, int type, const TMemIniFile& ini, bool clearFirst);
int LoadTypeFromIniStream(TlcCustomLang& lang, int type, TStream& stream, bool clearFirst);
int LoadTypeFromFile(TlcCustomLang& lang, int type, const std::string& fileName, bool clearFirst);
void LoadExtendedFromIni(TlcCustomLang& lang, const TMemIniFile& ini, bool clearFirst);
void LoadExtendedFromIniStream(TlcCustomLang& lang, TStream& stream, bool clearFirst);
void LoadExtendedFromFile(TlcCustomLang& lang, const std::string& fileName, bool clearFirst);
// Every kind, each pruned, then the extended items, the string tables and the apply.
void LoadAllFromIniStream(TlcCustomLang& lang, TStream& stream, bool clearFirst);
void LoadAllFromFile(TlcCustomLang& lang, const std::string& fileName, bool clearFirst);
// The same without the apply.
void LoadAllFromFileNoApply(TlcCustomLang& lang, const std::string& fileName, bool clearFirst);
int LoadStringsFromFile(TlcCustomLang& lang, const std::string& fileName, bool clearFirst);

// Merging: the file's rows of a kind replace the list, the rows the file does not have are kept.
// A text file gives the component its language names (when it has a names section); the kept rows
// are put into that language order. A ".sib" file (any letter case, also for the "All" forms) is read
// as the binary translation file: the component keeps its names and the file's columns are moved to
// the positions of those names (a language the component does not have is dropped). False on failure
// (list restored).
bool MergeTypeFromIni(TlcCustomLang& lang, int type, const TMemIniFile& ini);
bool MergeTypeFromIniStream(TlcCustomLang& lang, int type, TStream& stream);
bool MergeTypeFromFile(TlcCustomLang& lang, int type, const std::string& fileName);
bool MergeAllFromIniStreamNoApply(TlcCustomLang& lang, TStream& stream);
bool MergeAllFromIniStream(TlcCustomLang& lang, TStream& stream);
bool MergeAllFromFileNoApply(TlcCustomLang& lang, const std::string& fileName);
bool MergeAllFromFile(TlcCustomLang& lang, const std::string& fileName);

// Loading one language of a file into its column of the component (appended when the component does
// not have that language yet). A language the file does not name raises ELanguageError
// (name + " not found in " + file) when DoRaiseExceptions is set, else nothing happens.
void LoadLanguageTypeFromFile(TlcCustomLang& lang, int type, const std::string& fileName, const std::string& languageName);
void LoadLanguageExtendedFromFile(TlcCustomLang& lang, const std::string& fileName, const std::string& languageName);
void LoadLanguageFromFile(TlcCustomLang& lang, const std::string& fileName, const std::string& languageName);

// Writers: the rows of a kind (or all kinds and the extended items) into ini text that may already
// hold other windows' rows. Returns the number of rows written.
int SaveTypeToIniText(TlcCustomLang& lang, int type, std::string& text, const std::string& delimiter);
void SaveExtendedToIniText(TlcCustomLang& lang, std::string& text, const std::string& delimiter);
void SaveAllToIniText(TlcCustomLang& lang, std::string& text, const std::string& delimiter);
bool SaveAllToFile(TlcCustomLang& lang, const std::string& fileName, const std::string& delimiter);

} // namespace lcTextFile

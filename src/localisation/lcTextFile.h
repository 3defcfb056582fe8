#pragma once
// The translation text file (".sil"): ini text with one section per list kind, keys "owner.rowkey",
// values with one text per language each followed by the file's DELIMITER string ("~!@#" by default),
// the language names, the fixed-language flags and the extended translations.
#include <string>

class TlcCustomLang;
class TStream;
class TMemIniFile;

namespace lcTextFile {

constexpr const char* kDefaultDelimiter = "~!@#";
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

// Writers: the rows of a kind (or all kinds and the extended items) into ini text that may already
// hold other windows' rows. Returns the number of rows written.
int SaveTypeToIniText(TlcCustomLang& lang, int type, std::string& text, const std::string& delimiter);
void SaveExtendedToIniText(TlcCustomLang& lang, std::string& text, const std::string& delimiter);
void SaveAllToIniText(TlcCustomLang& lang, std::string& text, const std::string& delimiter);
bool SaveAllToFile(TlcCustomLang& lang, const std::string& fileName, const std::string& delimiter);

} // namespace lcTextFile

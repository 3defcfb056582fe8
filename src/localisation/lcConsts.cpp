/*
 * Holds the fixed lookup tables for the translation strings: the string-type names with their
 * property and section names, the dialog words with German texts, the locale item names, and the
 * charset names with their numeric values and code pages. Every index-based accessor checks bounds
 * and returns an empty string, or -1 for charset values, when the index is out of range. The
 * name-based and value-based lookups scan a table linearly and return the first match, or else -1,
 * an empty string or code page 1252.
 */
#include "lcConsts.h"

#include "CodePage.h"
#include "lcStrUtils.h"

namespace {

// kTypeNames, kTypeProps and kTypeSections are parallel arrays: the same type index selects the
// list name, property name and section name of one string type.
const char* const kTypeNames[kStringsTypeCount] = {
    "stCaptions", "stHints",        "stDisplayLabels", "stFonts",       "stMultiLines", "stDlgsCaptions",
    "stStrings",  "stOtherStrings", "stLocales",       "stCollections", "stCharSets",   "stListView_TreeView_Items"};

const char* const kTypeProps[kStringsTypeCount] = {"Caption", "Hint",    "DisplayLabel", "Font",
                                                   "TStrings", "Dialog", "Strings",      "Other",
                                                   "Locales", "Collections", "CharSets", "ListView_TreeView_Items"};

const char* const kTypeSections[kStringsTypeCount] = {"Captions", "Hints",   "DisplayLabels", "Fonts",
                                                      "Multilines", "Dialogs", "Strings",    "Other",
                                                      "Locales", "Collections", "CharSets", "ListView_TreeView_Items"};

struct TDlg {
    const char* Word;
    const char* German; // UTF-8 here; converted to Windows-1252 for the rows
};

// Indexed by DlgWord, DlgKey and DlgGerman; Word keeps the '&' accelerator markers, which DlgKey
// strips.
const TDlg kDlgs[kDlgCount] = {
    {"Warning", "Warnung"},
    {"Error", "Fehler"},
    {"Information", "Informationen"},
    {"Confirm", "Bestätigung"},
    {"&Yes", "&Ja"},
    {"&No", "&Nein"},
    {"OK", "OK"},
    {"Cancel", "Abbrechen"},
    {"&Abort", "&Abbrechen"},
    {"&Retry", "&Wiederholen"},
    {"&Ignore", "&Ignorieren"},
    {"&All", "&Alle"},
    {"N&o To All", "&Alle Nein"},
    {"Yes To &All", "A&lle Ja"},
    {"&Help", "&Hilfe"},
    {"&Open", "Ö&ffnen"},
    {"Look &in:", "&Suchen in:"},
    {"File &name:", "Datei&name:"},
    {"Files of &type:", "Datei&typ:"},
    {"&Read-only", "Sch&reibgeschützt"},
    {"&Save", "&Speichern"},
    {"Dri&ves:", "&Laufwerke:"},
    {"Save &in:", "Speichern &unter:"},
    {"Save as &type:", "Speichern als:"},
    {"&Basic colors:", "&Grundfarben:"},
    {"&Custom colors:", "&Benutzerdefinierte Farben:"},
    {"&Define Custom Colors >>", "Farben &definieren >>"},
    {"Color", "Farbe"},
    {"|S&olid", "|Bas&is"},
    {"&Hue:", "&Farbt.:"},
    {"&Sat:", "&Sätt.:"},
    {"&Lum:", "H&ell.:"},
    {"&Red:", "&Rot:"},
    {"&Green:", "Grü&n:"},
    {"Bl&ue:", "B&lau:"},
    {"&Add to Custom Colors", "Farben hin&zufügen"},
    {"&Font:", "&Schriftart:"},
    {"Font st&yle:", "S&chriftschnitt:"},
    {"&Size:", "&Grad:"},
    {"&Color:", "&Farbe:"},
    {"&Apply", "&Übernehmen"},
    {"Effects", "Effekte"},
    {"Stri&keout", "&Durchgestrichen"},
    {"&Underline", "&Unterstrichen"},
    {"Sample", "Beispiel"},
    {"Sc&ript:", "S&kript:"},
    {"Printer", "Drucker"},
    {"&Name:", "&Name:"},
    {"&Properties", "&Eigenschaften"},
    {"Status:", "Status:"},
    {"Type:", "Typ:"},
    {"Where:", "Standort:"},
    {"Comment:", "Kommentar:"},
    {"Paper", "Papier"},
    {"&Source:", "Q&uelle:"},
    {"Orientation", "Ausrichtung"},
    {"P&ortrait", "Ho&chformat"},
    {"L&andscape", "&Querformat"},
    {"Print to &file", "Drucken &in Datei"},
    {"Print", "Drucken"},
    {"&Pages", "&Seiten"},
    {"&Selection", "&Markierung"},
    {"&from:", "&von:"},
    {"&to:", "&bis:"},
    {"Copies", "Exemplare"},
    {"Number of &copies:", "An&zahl Exemplare"},
    {"C&ollate", "S&ortieren"},
    {"Fi&nd what:", "&Suchen nach:"},
    {"Match &whole words only", "Nu&r ganzes Wort suchen"},
    {"Match &case", "Groß-/Kleins&chreibung"},
    {"Direction", "Suchrichtung"},
    {"&Up", "Nach &oben"},
    {"&Down", "Nach &unten"},
    {"&Find Next", "&Weitersuchen"},
    {"&Replace", "&Ersetzen"},
    {"Replace &All", "A&lle ersetzen"},
    {"Re&place with:", "Ersetzen &mit:"},
    {"Picture:", "Grafik:"},
    {"Preview", "Vorschau"},
    {"New Folder", "Neuer Ordner"},
    {"Folder:", "Ordner:"},
    {"(None)", "(Ohne)"},
    {"Close", "Schliessen"},
};

// Item names in index order, as returned by LocaleName.
const char* const kLocales[kLocaleCount] = {
    "Currency String", "Thousand Separator", "Decimal Separator", "Date Separator",    "Short Date Format",
    "Long Date Format", "Time Separator",    "Time AM String",    "Time PM String",    "Short Time Format",
    "Long Time Format", "Short Month Names", "Long Month Names",  "Short Day Names",   "Long Day Names"};

struct TCharset {
    const char* Name;
    int Value;
    int CodePage;
};

// Each entry pairs a charset name with its numeric value and the code page used for it. The values
// in the table are distinct, so lookups by value have a single match.
const TCharset kCharsets[kCharsetCount] = {
    {"ANSI_CHARSET", 0, 1252},        {"DEFAULT_CHARSET", 1, 1252},    {"SYMBOL_CHARSET", 2, 1252},
    {"MAC_CHARSET", 77, 10000},       {"SHIFTJIS_CHARSET", 128, 932},  {"HANGEUL_CHARSET", 129, 949},
    {"JOHAB_CHARSET", 130, 1361},     {"GB2312_CHARSET", 134, 936},    {"CHINESEBIG5_CHARSET", 136, 950},
    {"GREEK_CHARSET", 161, 1253},     {"TURKISH_CHARSET", 162, 1254},  {"VIETNAMESE_CHARSET", 163, 1258},
    {"HEBREW_CHARSET", 177, 1255},    {"ARABIC_CHARSET", 178, 1256},   {"BALTIC_CHARSET", 186, 1257},
    {"RUSSIAN_CHARSET", 204, 1251},   {"THAI_CHARSET", 222, 874},      {"EASTEUROPE_CHARSET", 238, 1250},
    {"OEM_CHARSET", 255, 437}};

} // namespace

const char* StringsTypeName(int type) { return type >= 0 && type < kStringsTypeCount ? kTypeNames[type] : ""; }
// Drops the first two characters of the type name, so type 1 stHints gives Hints. For an
// out-of-range type the empty name is returned whole, since substr(2) on an empty string would
// throw std::out_of_range.
std::string StringsTypeListName(int type) { return std::string(StringsTypeName(type)).substr(type >= 0 && type < kStringsTypeCount ? 2 : 0); }
const char* StringsTypeProperty(int type) { return type >= 0 && type < kStringsTypeCount ? kTypeProps[type] : ""; }
const char* StringsTypeSection(int type) { return type >= 0 && type < kStringsTypeCount ? kTypeSections[type] : ""; }

// Matched with AnsiSameText, the comparison CharsetByName uses for ignoreCase; returns -1 for a
// name not in kTypeNames.
int StringsTypeOfName(const std::string& name)
{
    for (int i = 0; i < kStringsTypeCount; ++i)
        if (AnsiSameText(name, kTypeNames[i])) return i;
    return -1;
}

const char* DlgWord(int i) { return i >= 0 && i < kDlgCount ? kDlgs[i].Word : ""; }

// Removes every '&', so N&o To All gives No To All; an out-of-range index yields an empty string
// because DlgWord returns one.
std::string DlgKey(int i)
{
    std::string r;
    for (const char* p = DlgWord(i); *p; ++p)
        if (*p != '&') r += *p;
    return r;
}

// The UTF-8 text is converted on each call and returned as a new string.
std::string DlgGerman(int i) { return i >= 0 && i < kDlgCount ? Utf8ToCp1252(kDlgs[i].German) : std::string(); }

const char* LocaleName(int i) { return i >= 0 && i < kLocaleCount ? kLocales[i] : ""; }

const char* CharsetName(int i) { return i >= 0 && i < kCharsetCount ? kCharsets[i].Name : ""; }
// -1 marks an out-of-range index, since 0 is itself a valid charset value (ANSI_CHARSET).
int CharsetValue(int i) { return i >= 0 && i < kCharsetCount ? kCharsets[i].Value : -1; }

// With ignoreCase false the name must match exactly. Either way the charset value, not the table
// index, is returned, and -1 when nothing matches.
int CharsetByName(const std::string& name, bool ignoreCase)
{
    for (const auto& c : kCharsets)
        if (ignoreCase ? AnsiSameText(name, c.Name) : name == c.Name) return c.Value;
    return -1;
}

// Inverse of CharsetByName: a value such as 128 gives SHIFTJIS_CHARSET, and an unknown value gives
// an empty string.
std::string CharsetNameOf(int value)
{
    for (const auto& c : kCharsets)
        if (c.Value == value) return c.Name;
    return {};
}

// Unknown charset values fall back to code page 1252, the same page the first three entries use.
int CharsetCodePage(int charset)
{
    for (const auto& c : kCharsets)
        if (c.Value == charset) return c.CodePage;
    return 1252;
}

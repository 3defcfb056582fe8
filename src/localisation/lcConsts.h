#pragma once
// Compiled-in tables of the translation engine: the list kinds and their names, the dialog captions,
// the locale names and the character sets.
#include <string>

enum TStringsType {
    stCaptions,
    stHints,
    stDisplayLabels,
    stFonts,
    stMultiLines,
    stDlgsCaptions,
    stStrings,
    stOtherStrings,
    stLocales,
    stCollections,
    stCharSets,
    stListView_TreeView_Items
};
constexpr int kStringsTypeCount = 12;

// "stCaptions" ... as the enumeration spells them.
const char* StringsTypeName(int type);
// The list property a kind selects ("Captions" ...): the type name without "st".
std::string StringsTypeListName(int type);
// The property rows of a kind write ("Caption", "Hint", "DisplayLabel", "Font", "TStrings", ...).
const char* StringsTypeProperty(int type);
// Section of a kind in the translation text file ("Captions", "Hints", ..., "Dialogs", "Other" ...).
const char* StringsTypeSection(int type);
// Kind of a type name ("stCaptions", letter case ignored), -1 when none.
int StringsTypeOfName(const std::string& name);

// Dialog captions: 83 entries; the first 15 are the message-dialog words.
constexpr int kDlgCount = 83;
constexpr int kBaseDlgCount = 15;
// The English word with its access-key ampersands ("N&o To All").
const char* DlgWord(int i);
// The row key: the word without "&" ("No To All").
std::string DlgKey(int i);
// The German text (Windows-1252 bytes).
std::string DlgGerman(int i);

// The 15 locale names in order.
constexpr int kLocaleCount = 15;
const char* LocaleName(int i);

// The 19 character sets in search order.
constexpr int kCharsetCount = 19;
const char* CharsetName(int i);
int CharsetValue(int i);
// Value of a charset name (exact, or letter case ignored); -1 when none.
int CharsetByName(const std::string& name, bool ignoreCase);
// Name of a charset value ("" when none).
std::string CharsetNameOf(int value);
// The Windows code page a charset selects (the system ANSI page 1252 where the platform gives none).
int CharsetCodePage(int charset);

constexpr int DEFAULT_CHARSET = 1;

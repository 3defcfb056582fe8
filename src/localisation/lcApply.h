#pragma once
// Writing the active language into a language component's owner window, the row pruning that runs
// before, and the string-list refill both share.
#include <string>

#include "lcStrUtils.h"

class TlcCustomLang;
class ILcStrings;

// The whole apply of a component (lists, owner rows, fonts, collections, extended items, event).
void ApplyLanguageTo(TlcCustomLang& lang);
// Determines the component's current charset from its CharSets rows or its font holder.
void DetermineCurrentCharset(TlcCustomLang& lang);
// Prunes the rows of a list of the given kind: rows naming no existing target go to the holding list,
// Caption and Hint rows of action-driven components are dropped, with AutoSkipEmpties empty rows too.
void PruneRows(TlcCustomLang& lang, TStringVec& list, int type);
// Refills a string list from lines: line i replaced where it exists, else appended, surplus deleted
// from the end; a sorted list is unsorted meanwhile.
void RefillStrings(ILcStrings& target, const TStringVec& lines);
// The row's text in the active language with the default-language, test-mode and first-column
// fallbacks (testMode false for Fonts, Locales and CharSets rows).
std::string RowColumnText(TlcCustomLang& lang, const std::string& row, bool allowTestMode);

#pragma once
// The translation data a window carries with it: one block of the language component's row lists in
// the window's design language (German). Layout: for each list kind in order, its type name
// ("stCaptions" ...) and CR LF, then its rows, each followed by CR LF; inside rows CR is stored as
// 0x19 and LF as 0x1A. 8-bit text.
//
// A window whose class derives from another designed window reads the base class's block first and its
// own last; a level read with IsInheritedOwner set merges its rows into the rows already there.
#include <string>
#include <vector>

class TlcCustomLang;

// The block of a component (the writer).
std::string WriteTranslationData(TlcCustomLang& lang);
// Reads a block into a component's lists (no pruning, no tables, no applying).
void ReadTranslationData(TlcCustomLang& lang, const std::string& block);
// Whether the block must be stored for a component whose ancestor is given (none: always).
bool TranslationDataDiffers(TlcCustomLang& lang, TlcCustomLang* ancestor);
// Merge of an existing row with a new row of an inherited level.
std::string MergeInheritedRow(const std::string& existing, const std::string& incoming, char delim);

// One level of a window's form data: the block's bytes (read by the caller from its resource) and
// whether that level merges (IsInheritedOwner).
struct TFormDataLevel {
    std::string Block;
    bool InheritedOwner = false;
};
// Reads the levels base first; a level with InheritedOwner sets the flag for itself and all levels
// above it. The component is left streaming-free; the caller runs Loaded() afterwards.
void LoadFormTranslationData(TlcCustomLang& lang, const std::vector<TFormDataLevel>& levels);
// Reads a block file from disk ("" when it cannot be read).
std::string ReadFormDataFile(const std::string& path);

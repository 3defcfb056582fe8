#pragma once
// Small 8-bit text helpers of the translation engine: ANSI (Windows-1252) letter case, the string-list
// text forms (lines, comma text) and row keys.
#include <string>
#include <vector>

using TStringVec = std::vector<std::string>;

// Windows-1252 letter case of one byte and of a text.
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpperCase(const std::string& s);
// -1, 0, 1: ANSI comparison ignoring letter case / respecting it.
int AnsiCompareText(const std::string& a, const std::string& b);
int AnsiCompareStr(const std::string& a, const std::string& b);
bool AnsiSameText(const std::string& a, const std::string& b);
// a begins with prefix, letter case ignored / respected.
bool StartsText(const std::string& prefix, const std::string& a);
bool StartsStr(const std::string& prefix, const std::string& a);

// Lines of a text: a CR, an LF or a CR LF pair ends a line; a NUL byte ends the text when stopAtNul.
TStringVec SplitLines(const std::string& text, bool stopAtNul = false);
// Lines joined, each followed by CR LF (the string list's Text).
std::string JoinLines(const TStringVec& lines);

// The string list's comma text: items separated by ",", an item holding a blank, a control character,
// a quote or a comma is quoted with '"' (inner quotes doubled); one empty item gives "".
std::string GetCommaText(const TStringVec& items);
// Parsing comma text: quoted items, or runs of bytes up to a blank, control character or comma.
TStringVec ParseCommaText(const std::string& text);

// Text before the first occurrence of c (the whole text when c is absent).
std::string TextBefore(const std::string& s, char c);
// Replaces every byte from by to.
std::string ReplaceByte(std::string s, char from, char to);
// Strict decimal integer with optional sign; false on anything else or overflow.
bool TryStrToInt(const std::string& s, int& v);

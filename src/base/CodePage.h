#pragma once
// Conversions between UTF-8 (our text in memory) and the 8-bit Windows code pages of files and
// translation data. Windows-1252 is table-driven; the five bytes it leaves undefined (0x81 0x8D 0x8F
// 0x90 0x9D) map to the same code points so names round-trip. Other code pages go through iconv.
#include <string>

// Windows-1252 bytes to UTF-8 and back. Characters with no Windows-1252 byte become '?'.
std::string Cp1252ToUtf8(const std::string& bytes);
std::string Utf8ToCp1252(const std::string& utf8);
// The characters of a UTF-8 text that Windows-1252 has no byte for, each once, in the order of the
// text ("" when every character has its byte; an invalid UTF-8 sequence counts as U+FFFD). A text the
// operator enters for an 8-bit field is checked with it before Utf8ToCp1252 could write a '?'.
std::string CharsOutsideCp1252(const std::string& utf8);

// UTF-8 <-> UTF-16 (invalid UTF-8 sequences become U+FFFD).
std::u16string Utf8ToUtf16(const std::string& utf8);
std::string Utf16ToUtf8(const std::u16string& utf16);

// Any Windows code page number (1250..1258, 874, 932, 936, 949, 950, 1252 ...) to UTF-8 and back.
// Returns false when the code page is not known; unconvertible characters become '?'.
bool CodePageToUtf8(int codePage, const std::string& bytes, std::string& utf8);
bool Utf8ToCodePage(int codePage, const std::string& utf8, std::string& bytes);

// Bytes of a character set iconv knows by name ("ISO-8859-7" ...) to UTF-8; a byte the set leaves
// undefined becomes U+FFFD. False when iconv does not know the set.
bool CharsetToUtf8(const char* charset, const std::string& bytes, std::string& utf8);

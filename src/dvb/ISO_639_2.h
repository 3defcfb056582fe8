#pragma once
// The languages of ISO 639-2, offered by name for the ISO 639 language descriptor of the output PMT.
// The DVB tables carry a language code as a 24-bit number of three 8-bit characters.
#include <cstdint>
#include <string_view>

struct TISO639_2Entry {
    char Code[4];       // three lower-case letters and a NUL
    const char* Name;   // English name (UTF-8)
};

// Rows ordered by English name; a language with a bibliographic and a terminology code has one row per
// code, a language with several English names one row per name (the rules and the data source are in
// scripts/gen-iso-tables). The encoder pages store row indexes.
constexpr int ISO639_2Count = 586;
extern const TISO639_2Entry ISO639_2Table[ISO639_2Count];

// The packed code: the text ends at the first NUL (a missing character counts as NUL); an empty text
// gives 0, otherwise c1 * 65536 + c2 * 256 + c3 over the first three characters ("ger" 0x676572).
int32_t ISO639CodeToInt(std::string_view code);

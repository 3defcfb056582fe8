#pragma once
// The countries of ISO 3166-1, offered by name for the country code of the NorDig channel lists. The
// DVB tables carry a country code as a 24-bit number of three 8-bit characters.
#include <cstdint>
#include <string_view>

struct TISO3166_1Entry {
    char Alpha3[3];     // upper-case alpha-3 code (no NUL)
    char Alpha2[2];     // upper-case alpha-2 code (no NUL)
    const char* Name;   // English short name (UTF-8)
};

// Rows ordered by alpha-3 code, "ABW" to "ZWE" (the edition and the data source are in
// scripts/gen-iso-tables).
constexpr int ISO3166_1Count = 244;
extern const TISO3166_1Entry ISO3166_1Table[ISO3166_1Count];

// The packed code, as ISO639CodeToInt ("DEU" 0x444555, "" 0).
int32_t ISO3166CodeToInt(std::string_view code);

// Looks a packed code up (the code is upper-cased first, so "deu" finds "DEU"): true with the first
// matching row copied into entry; false for 0 and for an unknown code, entry unchanged.
bool FindISO3166Entry(int32_t code, TISO3166_1Entry& entry);

/*
 * Defines the ISO 639-2 rows; language codes pack like country codes.
 */
#include "ISO_639_2.h"

#include "ISO_3166_1.h"

const TISO639_2Entry ISO639_2Table[] = {
#include "ISO_639_2_Rows.inc"
};

int32_t ISO639CodeToInt(std::string_view code) { return ISO3166CodeToInt(code); }

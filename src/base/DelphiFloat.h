#pragma once
// Floating-point text in the operator's (German) notation: the pattern formatter of the number edits,
// the general 15-digit form, the shortest round-trip form and a strict reader. No exceptions: a text
// that does not convert is reported by the result.
#include <string>
#include <string_view>

#include "DelphiFormat.h"

// Formats v with a float-format pattern: "0" digit, "#" optional digit, "," (anywhere before the
// point) thousands grouping, "." decimal point, "E-" / "E+" exponent (sign only when negative / always)
// followed by the minimum number of exponent digits. Other characters are copied. At most 15
// significant digits are computed; the last shown digit is rounded half away from zero. Values of 1E18
// and more (and non-finite ones) fall back to DFloatToStr.
std::string DFormatFloat(std::string_view pattern, double v, const TDFormatSettings& fs = {});

// The general form with 15 significant digits ("38,15", "1E20", "1,5E-7"), as the class library's
// float-to-text conversion writes it.
std::string DFloatToStr(double v, const TDFormatSettings& fs = {});

// The shortest text that reads back as exactly v ("0,1", "1E300").
std::string DFloatToStrShortest(double v, const TDFormatSettings& fs = {});

// Reads a decimal number: optional blanks, sign, digits with at most one decimal separator (at least one
// digit), optional exponent "E"/"e" with sign and digits, optional blanks. No thousands separators.
// False (out unchanged) when the text is not such a number or its value lies beyond the double range;
// values too small to represent read as 0.
bool DStrToFloat(std::string_view text, double& out, const TDFormatSettings& fs = {});

#pragma once
// The header of a configuration file (".bvt"): the magic "QZMX" as a stream string, the format version
// byte and the program's version string; the model's configuration body follows.
#include <cstdint>
#include <string>

class TStream;

namespace ConfigFile {

constexpr const char* kMagic = "QZMX";
constexpr uint8_t kFormatVersion = 0;

enum class THeaderResult {
    Ok,
    NoConfigFile, // the magic is missing (its length field must be 4)
    WrongVersion, // the version byte is not kFormatVersion (version holds it)
};

bool WriteHeader(TStream* stream, const std::string& programVersion);
// The first two fields alone (the magic and the version byte), as the NIT descriptor file begins.
bool WriteMagicAndVersion(TStream* stream);
THeaderResult ReadMagicAndVersion(TStream* stream, uint8_t& version);
// Reads the header; on Ok the stream stands at the body.
THeaderResult ReadHeader(TStream* stream, uint8_t& version);

} // namespace ConfigFile

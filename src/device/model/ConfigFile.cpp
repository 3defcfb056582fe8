/*
 * Writes and checks the header of a configuration file: the magic as a length-prefixed stream
 * string, the format version byte, then the program's version string. The magic is checked before
 * the version, so a foreign file gives NoConfigFile, never WrongVersion.
 */
#include "ConfigFile.h"

#include "NAVO_CoreLib.h"
#include "Stream.h"

namespace ConfigFile {

bool WriteMagicAndVersion(TStream* s) { return s && WriteStringToStream(s, kMagic) == 4 && s->WriteU8(kFormatVersion); }

bool WriteHeader(TStream* s, const std::string& programVersion)
{
    return WriteMagicAndVersion(s) && WriteStringToStream(s, programVersion) >= 0;
}

THeaderResult ReadMagicAndVersion(TStream* s, uint8_t& version)
{
    version = 0;
    uint32_t length = 0;
    std::string magic;
    // The length field of a foreign file may announce anything: only 4 is read on.
    if (!s || !s->ReadU32(length) || length != 4 || !s->ReadBytes(magic, 4) || magic != kMagic)
        return THeaderResult::NoConfigFile;
    if (!s->ReadU8(version)) return THeaderResult::NoConfigFile;
    return version == kFormatVersion ? THeaderResult::Ok : THeaderResult::WrongVersion;
}

THeaderResult ReadHeader(TStream* s, uint8_t& version)
{
    const THeaderResult head = ReadMagicAndVersion(s, version);
    if (head != THeaderResult::Ok) return head;
    std::string programVersion;
    // The program version is read only to move the stream on to the body; its value is not
    // checked.
    if (ReadStringFromStream(s, programVersion) < 0) return THeaderResult::NoConfigFile;
    return THeaderResult::Ok;
}

} // namespace ConfigFile

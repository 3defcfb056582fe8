#pragma once
// Helpers of the PSI/SI layer: value-to-text lookups for packet, table and descriptor identities, the
// identifier registries, service and stream types, language and country codes and the one-bit flags of
// SDT and section headers. The texts are fixed English display texts (never translated), UTF-8.
// Every lookup is a pure function: it takes the coded value and returns the text; none fails.
#include <cstdint>
#include <string>

// ---- Value-to-text lookups

// Short and long name of the table carried on a reserved PID; "?" for every other PID.
std::string PIDToTableShortName(uint16_t pid);
std::string PIDToTableName(uint16_t pid);

// Short and long name of the section of a table_id.
std::string TableIdToSectionShortName(uint8_t tableId);
std::string TableIdToSectionName(uint8_t tableId);

// Name of a descriptor tag; the private data specifier only matters for tags 0x83 and 0x87.
std::string DescriptorTagToName(uint8_t tag, uint32_t privateDataSpecifier);

// Registry excerpts. Unlisted identifiers give "" (networks, CA systems, bouquets) or "?" (specifiers).
std::string OriginalNetworkIdToText(uint16_t originalNetworkId);
std::string PrivateDataSpecifierToText(uint32_t privateDataSpecifier);
std::string CASystemIdToText(uint16_t caSystemId);
std::string BouquetIdToText(uint16_t bouquetId);

// Service type of the service descriptor; stream type of the PMT and its kind ("Video", "Audio", "Data").
std::string ServiceTypeToText(uint8_t serviceType);
std::string StreamTypeToText(uint8_t streamType);
std::string StreamTypeToKind(uint8_t streamType);

// running_status (3 bits; larger values give "?").
std::string RunningStatusToText(uint32_t runningStatus);

// One-bit flags: 0 and 1 have a text, any other value gives "?".
std::string CurrentNextToText(uint32_t currentNext);
std::string EITScheduleFlagToText(uint32_t flag);
std::string EITPresentFollowingFlagToText(uint32_t flag);
std::string FreeCAModeToText(uint32_t freeCAMode);

// Three-letter codes in the low 24 bits (first character in bits 23-16). 0 gives ""; any other code
// gives exactly three characters, each byte one character (a zero byte included; bytes from 0x80 up
// are read as Windows-1252 and come out as UTF-8).
std::string LanguageCodeToText(uint32_t code);
std::string CountryCodeToText(uint32_t code);

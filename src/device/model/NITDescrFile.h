#pragma once
// The NIT descriptor file (".nid"): the NIT editor's channel lists and cable delivery entries, so that
// the NITs of several devices of one network can carry the same transport stream loop. Form
// (little-endian): the configuration file's magic "QZMX" as a stream string and its format version
// byte, the list count (signed 32-bit) and the TChListData forms, the entry count and the
// TCableDescrData forms (each with its services). Nothing follows the last entry.
#include "CableNITData.h"

#include <cstdint>
#include <memory>
#include <vector>

class TStream;

namespace NITDescrFile {

using TEntries = std::vector<std::unique_ptr<TCableDescrData>>;

enum class TReadResult {
    Ok,
    NoConfigFile, // the file does not begin with the magic
    WrongVersion, // another format version (version holds it)
    Damaged,      // ends early, holds an impossible count, a refused form or bytes after the last entry
};

// The lists and entries in list order.
bool Write(TStream* stream, const TChannelLists& lists, const TEntries& entries);

// Reads and checks the whole file before it hands anything out: lists and entries are filled only on
// Ok. The lists come in file order, one by one: an id that appears twice is left to the importer.
TReadResult Read(TStream* stream, TChannelLists& lists, TEntries& entries, uint8_t& version);

} // namespace NITDescrFile

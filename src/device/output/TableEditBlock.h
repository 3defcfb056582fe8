#pragma once
// The output-table generator's block of the configuration file, read and written without any window:
// the "Allgemein" settings, the cable delivery entries with their services, the cable grid's tree
// stream (each row holds the 32-bit index of its entry), the NorDig channel lists, the two sorting
// flags and the five table families. No Qt.
//
// Layout (little-endian; strings are stream strings in Windows-1252; Booleans one byte 0 or 1):
// network name, network ID (i32), transport stream ID (i32), same version (bool), common version, NIT,
// SDT, PAT, PMT and CAT versions (i32 each), NIT link, service lists, NorDig LCDs (bool each), cable
// entry count (i32) and the entries, the grid's tree stream, channel list count (i32) and the lists,
// NorDig version 1, NorDig version 2 (bool each), then the NIT, SDT, PAT, PMT and CAT families.
#include "CableNITData.h"
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;

struct TTableEditBlock {
    std::string NetworkName = "NAVO Network";
    int32_t NetworkID = 0;         // 0..65535
    int32_t TransportStreamID = 0; // 0..65535
    bool SameVersion = true;
    int32_t Version = 1;           // every version 0..31 (the version_number field)
    int32_t NITVersion = 0, SDTVersion = 0, PATVersion = 0, PMTVersion = 0, CATVersion = 0;
    bool AddNitLink = true;
    bool AddServiceLists = false;
    bool AddNorDigLCDs = false;
    std::vector<std::unique_ptr<TCableDescrData>> CableDescriptors;
    // The rows of the cable delivery grid in their order: the index of each row's entry.
    std::vector<int32_t> CableGrid;
    TChannelLists ChannelLists;
    bool NorDigV1 = true;
    bool NorDigV2 = false;
    std::unique_ptr<TNIT> NIT = std::make_unique<TNIT>();
    std::unique_ptr<TSDT> SDT = std::make_unique<TSDT>();
    std::unique_ptr<TPAT> PAT = std::make_unique<TPAT>();
    std::unique_ptr<TPMT> PMT = std::make_unique<TPMT>();
    std::unique_ptr<TCAT> CAT = std::make_unique<TCAT>();
};

// Reads a whole block. Every count is checked against the bytes left before anything is allocated,
// IDs and versions against their fields, the grid's indexes against the entries read, and each family
// must decode from its pages. False on any fault; `block` is then untouched.
bool ReadTableEditBlock(TStream* stream, TTableEditBlock& block);
// False for a nil stream, a failed write, or a grid row whose index names no entry.
bool WriteTableEditBlock(TStream* stream, const TTableEditBlock& block);
// Cuts the sections of every sub-table of a family into the sub-table's packets, the form the family's
// stream form stores (the builders make sections only; without packets a saved family comes back empty).
void StoreSectionPackets(TSITable& family);
// Everything before the five families (their owner writes them with TSITable::SaveToStream).
bool WriteTableEditBlockHead(TStream* stream, const TTableEditBlock& block);

#pragma once
// The base-unit page's block of the configuration file, read and written without any window. Layout
// (little-endian; strings are stream strings of 8-bit characters, kept here as they stand; Booleans
// one byte, 0 or 1):
//   software and hardware version texts, serial number text, PCR correction item, packet-size item,
//   output data rate (bit/s), overflow lamp state, PID error count text, EIT: taken, source list
//   (each item followed by CR LF), chosen item; TDT/TOT: the same; PAT cycle and NIT, SDT, PAT, PMT,
//   CAT repetition counts; programming option item; ticks of NIT, SDT, PAT, PMT, CAT, clock signal
//   control and null packet replacement; the table generator's block; ARP repetition item; the remap
//   tree as a tree stream (each node's user data the i32 index of its remapper entry); sort column (i32,
//   -1 none) and sort direction (one byte, 0 ascending, 1 descending).
// The reader takes the whole block or nothing. No Qt.
#include "TableEditBlock.h"
#include "TreeStream.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TPIDRemapper;
class TStream;

struct TQZPageBlock {
    std::string SWVersion, HWVersion, Serial; // 8-bit texts
    int32_t PCRCorrection = -1;               // item, -1 none
    int32_t PacketItem = -1;                  // 0 = 188, 1 = 204 bytes, -1 none
    int32_t OutputRate = 0;                   // bit/s
    int32_t OverflowLED = -1;                 // lamp state
    std::string PIDErrors;
    bool TakeEIT = false;
    std::vector<std::string> EITSources;
    int32_t EITItem = -1;
    bool TakeTDT = false;
    std::vector<std::string> TDTSources;
    int32_t TDTItem = -1;
    // PAT cycle, then the repetition counts of NIT, SDT, PAT, PMT and CAT.
    std::array<int32_t, 6> Numbers{};
    int32_t ProgOption = -1;
    // NIT, SDT, PAT, PMT, CAT, clock signal control, null packet replacement.
    std::array<bool, 7> Ticks{};
    TTableEditBlock Tables;
    int32_t ARPTime = -1;
    // Per service row its entry index and the indexes of its PID rows, in tree order.
    struct TRow {
        int32_t Entry = -1;
        std::vector<int32_t> Children;
    };
    std::vector<TRow> Tree;
    int32_t SortColumn = -1;
    uint8_t SortDirection = 0;
};

// The source lists as one text: each item followed by CR LF.
std::string JoinSourceList(const std::vector<std::string>& items);
// False for a text whose last item lacks its CR LF.
bool SplitSourceList(const std::string& text, std::vector<std::string>& items);

// Reads a whole block and checks it: Booleans 0 or 1, items and states within their ranges (a chosen
// source inside its list, ARP item -1..15, lamp state -1..7, rate 0..56000000), sort column -1..7 and
// direction 0 or 1, and the tree against the remapper: every node has a 4-byte index of an existing
// entry, each entry at most once, service headings on top and their own PID rows below. False on any
// fault; `block` is then untouched.
bool ReadQZPageBlock(TStream* stream, const TPIDRemapper& remapper, TQZPageBlock& block);
// False for a nil stream or a failed write.
bool WriteQZPageBlock(TStream* stream, const TQZPageBlock& block);

#pragma once
// The PSI/SI carousel the device inserts into its output: the five output table families cut into
// 188-byte table pages and laid out as 16 passes, one image for the table memory. Also the filter
// option byte of the PID filter blocks and the sources the operator may take the EIT and the TDT/TOT
// from. No window code: the programming tab hands in its options and shows the results.
#include "DVB_Const.h"

#include <cstdint>
#include <string>
#include <vector>

class TOutputTables;
class TQZRemux;
class TSITable;

// Table pages: each exactly 188 bytes.
using TRPages = std::vector<std::string>;

// Pages of one section (pointer field included): 0 without data, else one page per 184 bytes begun.
int PageCount(const TDynByteArray& data);
// Appends count pages of one section: byte 0 the timing on the first page (0 on the others), the PID
// (with 0x4000 on the first page), 0x10, then 184 bytes of the data with 0xFF after its end.
void BuildTablePages(TRPages& pages, const TDynByteArray& data, uint16_t pid, uint8_t timing, int count);

// The option byte of the PID filter blocks: 0x50, 0x08 for the clock signal control, 0x02 for the
// null packet replacement.
uint8_t FilterOptionByte(bool clockSignal, bool nullPackets);

// The tab's choices for the carousel. Values from a configuration file may lie outside the edits'
// limits; Clamped() brings them inside.
struct TCarouselOptions {
    static constexpr int CycleMin = 40, CycleMax = 508, RateMin = 1, RateMax = 32;
    bool NIT = true, SDT = true, PAT = true, PMT = true, CAT = true;
    int CycleMs = 200; // PAT/PMT cycle
    int PATRate = 4, PMTRate = 4, SDTRate = 1, NITRate = 1, CATRate = 1;
    TCarouselOptions Clamped() const;
};

// The timing byte of the PAT and PMT pages: Trunc(cycle / (pmts + 1) / 2), the cycle clamped first.
uint8_t CarouselTiming(int cycleMs, int pmts);

// The family exists, has that sub-table and the sub-table has that section.
bool HasSection(const TSITable* table, int subTable, int section);

struct TCarousel {
    std::string Image;      // 16 passes of PagesPerPass pages
    int PagesPerPass = 0;   // S
    uint8_t Timing = 0;
    int PMTs = 0;           // PMT sub-tables counted for the timing
};

// The 16-pass image. Each pass: rounds of (the PAT pages while the round is below the PAT count, then
// the pages of every PMT while it is below the PMT count), as many rounds as the larger count; then the
// SDT, the NIT and the CAT pages, each as often as its count. Only ticked tables with sections count;
// only section 0 of a PMT is used. Every PID has one continuity counter over the whole image (PMTs may
// share a PID). The image is sized from what the passes write.
TCarousel BuildCarousel(const TOutputTables& tables, const TCarouselOptions& options);

// A module channel that can feed the EIT or the TDT/TOT into the output: kept as numbers, the text is
// only shown.
struct TTSSourceItem {
    std::string ModuleType;
    int SlotIndex = -1; // 0..5
    int Channel = 0;    // 1 or 2
    int TS = -1;        // output transport stream the channel feeds
    std::string Text() const; // type " (Slot %d, Ch %d, Transportstream %d)"
};
// Every input slot that holds a tile, channels 1 and 2 where the tile has a page for it and the
// channel feeds an output transport stream.
std::vector<TTSSourceItem> TSSourceItems(const TQZRemux& model);

#pragma once
// What the input page knows without windows: the module channel's place on the device, the input-signal
// check, the table analysis of a sample, the service and PID tree with the selection for the output, the
// per-PID rate list and the page's block of the configuration file. The page (InModPropBaseFrame) shows
// these; tests and benchmarks drive them directly. No Qt.
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "Extended80.h"
#include "ModPageCore.h"
#include "RemapperData.h"
#include "Remux_Utils.h"
#include "TreeStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TQZRemux;

namespace InputPageCore {

// The ground's helpers, known here under their old names as well.
using ModPageCore::FormatSerialNumber;
using ModPageCore::TargetAddressOf;
// Whether the module channel has an input signal for a capture (the module status byte of its page).
bool HasInputSignal(int kind, const std::string& moduleType, int targetAddress, int channel, int32_t moduleStatus);
// Sample size in MB of a sample file: 10 when missing, else trunc(size / 1 MiB x 1428 / 1460).
int EstimateSampleSizeMB(const std::string& fileName);

// The analysed table families of one sample.
struct TTableSet {
    TNIT NIT;
    TSDT SDT;
    TPAT PAT;
    TPMT PMT;
    TCAT CAT;
    void Clear(int tableMask);
};

// Lamp states of the five families (-1 untouched).
struct TTableLamps {
    int NIT = -1, SDT = -1, PAT = -1, PMT = -1, CAT = -1;
};

constexpr int MaskNIT = 1 << 1, MaskSDT = 1 << 2, MaskPAT = 1 << 3, MaskPMT = 1 << 4, MaskCAT = 1 << 5;
constexpr int MaskAll = 62;

// Collects and parses the families of tableMask from the sample's packets. 1 complete, 7 NIT/SDT/CAT
// incomplete, 6 PAT or PMT failed. onFamily (optional) is told after each family was rebuilt.
int AnalyseTables(const TTSPacketList& packets, int tableMask, TTableSet& tables, TTableLamps& lamps,
                  const std::function<void(TSITable&)>& onFamily = {});

// ---- Service and PID tree

enum TCheckState : uint8_t { csUnchecked = 0, csMixed = 1, csChecked = 2 };

struct TServiceNode {
    std::unique_ptr<TPIDData> Data;
    TServiceNode* Parent = nullptr;
    std::vector<std::unique_ptr<TServiceNode>> Children;
    TCheckState Check = csUnchecked;
    bool Registered = false; // handed to the remapper
    bool IsService() const { return Parent == nullptr; }
    uint16_t PID() const { return Data ? Data->ESPID : 0xFFFF; }
};

struct TServiceTree {
    std::vector<std::unique_ptr<TServiceNode>> Roots;
    void Clear() { Roots.clear(); }
    // Every PID node in tree order.
    void ForEachPIDNode(const std::function<void(TServiceNode&)>& fn) const;
};

// Register a PID node with the remapper (absent: nothing is registered).
using TRegisterFn = std::function<void(TServiceNode&)>;

// The service tree of an analysis. Nothing when the SDT, the PAT's first sub-table or the PMT family is
// missing. An EMM whose CA system is not in the CAT keeps PID 0xFFFF and is never registered.
void BuildServiceTree(const TTableSet& tables, const TPIDRateList& stats, const std::string& moduleType,
                      int slotIndex, int channel, TServiceTree& tree, const TRegisterFn& registerFn);
// The rate of a PID in the statistics, 0 when absent.
double RateOf(const TPIDRateList& stats, uint16_t pid);
// A name without control characters (below 0x20 and 0x80..0x9F).
std::u16string StripControl(const std::u16string& s);
std::string ToUtf8(const std::u16string& s);
std::u16string FromUtf8(const std::string& s);

// ---- Rate tree

struct TRateNode {
    uint16_t PID = 0;
    int32_t Packets = 0;
    std::u16string Info;
    TExtended80 Rate, Min, Max;
    uint32_t Colour = 0;
    TCheckState Check = csUnchecked;
};
using TRateTree = std::vector<TRateNode>;

// One node per statistics record with its Info; the unreferenced PIDs get a root "Unreferenced PIDs" in
// the service tree (registered through registerFn like the others).
void BuildDataRateTree(const TTableSet& tables, const TPIDRateList& stats, const std::string& moduleType,
                       int slotIndex, int channel, const std::function<uint32_t(int)>& colourOf, TRateTree& rates,
                       TServiceTree& tree, const TRegisterFn& registerFn);

// The output load of a rate sum (kbit/s) against an output rate (bit/s) in percent; false when the output
// rate is 0 (nothing to show).
bool OutputLoad(int32_t outputRate, uint8_t packetMode204, double rateSum, int& load);

// ---- Selection for the output

// The rules and the routing of ticks. Messages go to onError (the texts of the page).
class TServiceSelector {
public:
    TQZRemux* Remux = nullptr;
    std::string ModuleType;
    int Kind = 1;
    int SlotIndex = 0;
    int Channel = 1;
    std::string TextLoop = "Services bei geschalteter ASI-Loop nicht wählbar!";
    std::string TextNoTS = "Services bei unbeschaltetem Eingang nicht wählbar!";
    std::function<void(const std::string&)> OnError;
    std::function<void(uint16_t pid, bool checked)> OnMirror; // rate tree check

    bool IsASILoopSlot() const;
    // The selection rules for a new state; messages shown for a refusal.
    bool Checking(TCheckState newState);
    // The operator's tick: rules, then the node (and for a service node its children) takes the state,
    // each PID node routed and counted. False when refused.
    bool SetChecked(TServiceTree& tree, TServiceNode& node, bool checked);
    // Unroutes every checked PID without rules or messages and lowers the rate sum (shared PIDs once);
    // every node ends unchecked.
    void UncheckAllSilently(TServiceTree& tree);

private:
    void PIDChecked(TServiceTree& tree, TServiceNode& node);
    void UpdateSelectedRate(TServiceTree& tree, const TPIDData& data, bool ticked);
    static void FixParent(TServiceNode& service);
};

// ---- Page block of the configuration file (after the page base's two version strings)

struct TInputPageBlock {
    int32_t SizeMB = 10;
    std::string Labels[7];  // PacketsSoll, PacketsLost, LostPercent, Packets, Start, Stop, Bytes
    int32_t TSLamp = -1;
    std::string Labels2[3]; // TimeGate, Format, Bitrate
    int32_t TableLamps[5] = {-1, -1, -1, -1, -1};
    std::string Log;
    std::unique_ptr<TTableSet> Tables = std::make_unique<TTableSet>();
    int32_t TSStatus = -1;
    TRateTree Rates;
    TServiceTree Services;
    std::string ModuleType;
    int SlotIndex = 0;
    int Channel = 1;
};

// Writes the block; the rate tree is written sorted by PID (rates is sorted in place). The block's own
// Tables, Rates and Services are not used: the caller's are written.
bool WriteInputPageBlock(TStream* stream, const TInputPageBlock& block, TTableSet& tables, TRateTree& rates,
                         const TServiceTree& services);
// Reads a whole block into `block` (fresh tables and trees); false on a short or inconsistent block.
// A family whose decoded sub-tables would not come back from their own stored form (packets that claim
// another PID than their page, say) makes the block inconsistent: it would be lost at the next save.
bool ReadInputPageBlock(TStream* stream, TInputPageBlock& block);
// What a family holds in its stored form: the pages of its sub-tables that carry packets, in order. An
// empty sub-table (a page whose packets decoded into nothing) holds nothing and is not part of it.
std::string StoredContent(const TSITable& family);


} // namespace InputPageCore

#include "TVServiceList.h"
namespace InputPageCore {
// The TV programme list of the service tree: television, radio and similar services with their video
// PID and audio PIDs (language and audio type from the stream's first ISO 639 descriptor).
std::vector<TServiceInfo> BuildTVServiceList(const TTableSet& tables, const TServiceTree& tree);
} // namespace InputPageCore

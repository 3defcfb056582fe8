#pragma once
// The routing model of the whole device: one TPIDFilterData entry per service heading, service row and
// PID of every analysed module channel, each passed, remapped or dropped on its way to the output.
// PIDs that several services of one channel share (PCR and elementary streams) are carried once, the
// PCR follows the service's streams, and with automatic remapping a PID that another module channel
// already puts into the output gets a free PID from StartPID upwards.
//
// How the device model uses it: the input pages hand every analysed record to AddServiceEntry (after
// RemoveModuleEntries for the channel), route or drop PIDs with RoutePID / UnroutePID; the PID-table
// download takes each TS input's lists with GetTSInputLists (or CountRoutedPIDs, GetRoutedList and
// GetRemapList); the configuration file stores the whole remapper with SaveToStream / LoadFromStream.
// Everything runs on the GUI thread.
#include "MultiEPID.h"
#include "RemapperData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Message texts of this unit (UTF-8; German defaults; the language module replaces them under the keys
// "strRemapperClass_" + name).
namespace RemapperClass_Texts {
extern std::string sNoFreePID;         // start PID, PID, slot, channel
extern std::string sTooManyRoutedPIDs; // slot, channel, count, limit
extern std::string sTooManyRemapPairs; // slot, channel, count, limit
} // namespace RemapperClass_Texts

using TPIDEntryEvent = std::function<void(TPIDFilterData* entry)>;
using TPIDConflictEvent = std::function<void(uint8_t code, TPIDFilterData* entry, TPIDFilterData* other)>;

struct TRemapPair {
    uint16_t Source = 0;
    uint16_t Target = 0;
    bool operator==(const TRemapPair&) const = default;
};

class TPIDRemapper {
public:
    // What one TS input's PID filter block holds.
    static constexpr int MaxRoutedPIDs = 254;
    static constexpr int MaxRemapPairs = 128;
    // Highest PID that automatic remapping hands out (0x1FFF is the null packet PID).
    static constexpr uint16_t MaxAllocPID = 0x1FFE;

    TPIDRemapper() = default;
    TPIDRemapper(const TPIDRemapper&) = delete;
    TPIDRemapper& operator=(const TPIDRemapper&) = delete;

    uint16_t StartPID = 4096;
    bool AutoRemap = true;
    std::vector<std::unique_ptr<TPIDFilterData>> Entries;
    TMultiEPID PCRShares; // (slot, channel, PCR PID) -> service ids whose PCR row is routed
    TMultiEPID ESShares;  // (slot, channel, PID) -> service ids that route the stream
    std::vector<uint16_t> Allocated;
    std::vector<uint16_t> PassList, DroppedList, RoutedList;
    std::vector<TRemapPair> RemapList;

    TPIDEntryEvent OnEntryAdded, OnEntryRemoved, OnEntryChanged, OnEntryRouted;

    int Count() const { return static_cast<int>(Entries.size()); }
    TPIDFilterData* Entry(int index) const;
    int IndexOf(const TPIDFilterData* entry) const;

    // ---- Entries and routing
    void Clear();
    int AddServiceEntry(const TPIDData& record);
    int RemoveModuleEntries(const std::string& moduleName, int32_t slotIndex, int32_t channel);
    int RoutePID(const std::string& moduleName, int32_t slotIndex, int32_t channel, uint16_t serviceID, uint16_t pid,
                 uint8_t kind);
    int UnroutePID(const std::string& moduleName, int32_t slotIndex, int32_t channel, uint16_t serviceID,
                   uint16_t pid, uint8_t kind);
    // how: 1 route, 2 drop.
    bool SetRouted(TPIDFilterData* entry, int how);
    // False only when automatic remapping found no free PID (the entry is then left dropped).
    bool SetMode(TPIDFilterData* entry, uint8_t mode, uint16_t target);
    void ApplyModeChange(TPIDFilterData* entry, uint8_t mode);
    bool PropagateMode(TPIDFilterData* entry, int how);
    void SetStartPID(uint16_t pid);
    void SetAutoRemap(bool flag);
    void ReapplyRouting();
    int FindEntry(uint8_t kind, const std::string& moduleName, int from, uint16_t pid, int32_t slotIndex,
                  int32_t channel) const;
    int FindCollision(const TPIDFilterData* entry, int from) const;
    // Lowest PID from StartPID up to MaxAllocPID that is neither allocated nor in the output, recorded
    // in Allocated; 0xFFFF when there is none (nothing recorded).
    uint16_t AllocateFreePID();
    bool ReleasePID(uint16_t pid);
    int AddExtraPID(const std::string& moduleName, int32_t slotIndex, int32_t channel, uint16_t pid);
    int RemoveExtraPID(const std::string& moduleName, int32_t slotIndex, int32_t channel, uint16_t pid);

    // Elementary streams of the entry's service that the service routes: carried by it (modes 1, 2) or
    // selected while another service carries them (mode 5).
    int CountRoutedStreams(const TPIDFilterData* entry) const;
    bool IsPCRInStream(const TPIDFilterData* pcrRow) const;

    // ---- Counts (slot and channel -1 for any), lists (exact slot and channel), conflicts
    int CountOutputPIDs(int32_t slotIndex, int32_t channel) const;
    int CountPassPIDs(int32_t slotIndex, int32_t channel) const;
    int CountRemapPIDs(int32_t slotIndex, int32_t channel) const;
    int CountDroppedPIDs(int32_t slotIndex, int32_t channel) const;
    int CountRoutedPIDs(int32_t slotIndex, int32_t channel) const;
    const std::vector<uint16_t>& GetPassList(int32_t slotIndex, int32_t channel, bool sorted);
    const std::vector<TRemapPair>& GetRemapList(int32_t slotIndex, int32_t channel, bool sorted);
    const std::vector<uint16_t>& GetDroppedList(int32_t slotIndex, int32_t channel, bool sorted);
    const std::vector<uint16_t>& GetRoutedList(int32_t slotIndex, int32_t channel, bool sorted);
    // The sorted routed PIDs and remap pairs of the module channel that feeds one TS input. False, with
    // the operator's message in error, when they do not fit one PID filter block (MaxRoutedPIDs,
    // MaxRemapPairs); the lists are then complete, never cut.
    bool GetTSInputLists(int32_t slotIndex, int32_t channel, std::vector<uint16_t>& routed,
                         std::vector<TRemapPair>& remap, std::string& error);
    int CheckConflicts(const TPIDConflictEvent& handler);

    // ---- The remapper block of the configuration file
    bool SaveToStream(TStream* stream) const;
    // All or nothing: a short or inconsistent block (counts beyond the data, Parent outside the entry
    // list, an AutoRemap byte other than 0 or 1) gives false and leaves the remapper and the stream
    // position unchanged.
    bool LoadFromStream(TStream* stream);

private:
    int AddEntry(const TPIDData& record, uint8_t kind, int parent);
    void InsertEntry(int index, std::unique_ptr<TPIDFilterData> entry);
    void RemoveEntryAt(int index);
    void SetServiceRows(TPIDFilterData* entry, uint8_t mode);
    TPIDFilterData* FindPCRRow(const TPIDFilterData* entry) const;
    void RouteServicePCR(TPIDFilterData* entry);
    // Gives the carrying of a shared PID to another service's entry (SetMode with mode and target).
    void HandOver(TPIDFilterData* heir, uint8_t mode, uint16_t target);
    int RouteOrUnroute(const std::string& moduleName, int32_t slotIndex, int32_t channel, uint16_t serviceID,
                       uint16_t pid, uint8_t kind, int how);
    int EntryCheck(TPIDFilterData* entry, const TPIDConflictEvent& handler);
    void Fire(const TPIDEntryEvent& event, TPIDFilterData* entry);
    // Messages to the operator: one per routing call or re-routing run (the first; the others have the
    // same cause), shown when the outermost call ends.
    void Report(const std::string& text);
    void BeginMessages();
    void EndMessages();

    int m_batchDepth = 0;
    std::string m_batchMessage;
};

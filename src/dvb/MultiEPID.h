#pragma once
// Lists of PIDs that several services of one module channel share (a PCR PID named by more than one
// PMT, an elementary stream listed in more than one service). Each item is keyed by (module slot,
// channel, PID) and records which of the sharing services currently use the PID.
#include "Stream.h"

#include <cstdint>
#include <memory>
#include <vector>

// Results of TMultiEPID::AddPID / RemovePID besides a member count.
constexpr int EPID_NoItem = -1;  // no item with the three keys
constexpr int EPID_Refused = -2; // the item exists but refused the value (full, already a member, not a member)

class TEPIDInfo {
public:
    TEPIDInfo(int32_t keyA, int32_t keyB, uint16_t pid, int32_t maxCount);

    int32_t KeyA = 0;     // module slot index
    int32_t KeyB = 0;     // module channel
    uint16_t PID = 0xFFFF;
    int32_t MaxCount = 0; // number of services that share the PID
    int32_t Count = 0;    // current number of members
    std::vector<uint16_t> Members;

    // Member at index; 0xFFFF outside 0..members-1.
    uint16_t GetPID(int index) const;
    // -1 (no change) when Count has reached MaxCount or the value is a member already (0xFFFF excepted);
    // otherwise appends it and returns the new Count.
    int AddPID(uint16_t value);
    // -1 when Count is 0 or the value is no member; otherwise removes its first occurrence and returns
    // the new Count.
    int RemovePID(uint16_t value);

    // Reads the stream form into the item. False, with the item and the stream position unchanged, for
    // an absent stream or when the data ends early (the member count is checked against the bytes left).
    bool LoadFromStream(TStream* stream);
    bool SaveToStream(TStream* stream) const;
};

class TMultiEPID {
public:
    TMultiEPID() = default;
    TMultiEPID(const TMultiEPID&) = delete;
    TMultiEPID& operator=(const TMultiEPID&) = delete;

    std::vector<std::unique_ptr<TEPIDInfo>> Items;

    void Clear() { Items.clear(); }
    int Size() const { return static_cast<int>(Items.size()); }
    void DeleteAll(int32_t keyA, int32_t keyB);
    int Find(int32_t keyA, int32_t keyB, uint16_t pid) const;
    // False (existing item unchanged) when an item with the three keys exists.
    bool Add(int32_t keyA, int32_t keyB, uint16_t pid, int32_t maxCount);
    // EPID_NoItem without such an item; EPID_Refused when the item refused the value; else the item's
    // new Count.
    int AddPID(int32_t keyA, int32_t keyB, uint16_t pid, uint16_t value);
    int RemovePID(int32_t keyA, int32_t keyB, uint16_t pid, uint16_t value);
    TEPIDInfo* GetItem(int index) const;

    // Replaces every item by the stream's; all or nothing (false leaves the list and the stream position
    // unchanged).
    bool LoadFromStream(TStream* stream);
    bool SaveToStream(TStream* stream) const;
};

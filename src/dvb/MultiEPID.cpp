/*
 * Keeps a list of items, each identified by two keys and a PID and holding up to MaxCount member
 * PIDs. Add creates an item, and AddPID and RemovePID find it by that triple before changing its
 * members. Both classes read back the field order they write, and a failed load rewinds the stream
 * and leaves the object unchanged.
 */
#include "MultiEPID.h"

#include <algorithm>

namespace {
// Smallest size of one stored item, 4+4+2+4+4+4 bytes, used to reject an item count the remaining
// stream cannot hold.
constexpr int64_t kItemHeaderSize = 22; // keys, PID, maximum, count, member count

// Applies change to the item of the keys and PID: its member count after the change, EPID_NoItem
// without such an item, EPID_Refused when the item refuses the change.
template <typename TChange>
int ChangeMembers(const TMultiEPID& list, int32_t keyA, int32_t keyB, uint16_t pid, TChange change)
{
    // A missed Find gives -1, for which GetItem returns null.
    TEPIDInfo* it = list.GetItem(list.Find(keyA, keyB, pid));
    if (!it) return EPID_NoItem;
    // Both member changes answer a refusal with -1.
    if (change(*it) < 0) return EPID_Refused;
    return it->Count;
}
} // namespace

TEPIDInfo::TEPIDInfo(int32_t keyA, int32_t keyB, uint16_t pid, int32_t maxCount)
    : KeyA(keyA), KeyB(keyB), PID(pid), MaxCount(maxCount)
{
}

uint16_t TEPIDInfo::GetPID(int index) const
{
    if (index < 0 || index >= static_cast<int>(Members.size())) return 0xFFFF;
    return Members[static_cast<size_t>(index)];
}

int TEPIDInfo::AddPID(uint16_t value)
{
    // The limit is checked against Count: with MaxCount 2 and two members, a third AddPID returns
    // -1.
    if (Count >= MaxCount) return -1;
    // Only 0xFFFF may be added more than once.
    if (value != 0xFFFF && std::find(Members.begin(), Members.end(), value) != Members.end()) return -1;
    Members.push_back(value);
    ++Count;
    return Count;
}

int TEPIDInfo::RemovePID(uint16_t value)
{
    if (Count <= 0) return -1;
    // Only the first equal member is removed.
    auto it = std::find(Members.begin(), Members.end(), value);
    if (it == Members.end()) return -1;
    Members.erase(it);
    --Count;
    return Count;
}

bool TEPIDInfo::LoadFromStream(TStream* stream)
{
    if (!stream) return false;
    const int64_t start = stream->Position();
    int32_t a, b, maxCount, count, n;
    uint16_t pid;
    bool ok = stream->ReadI32(a) && stream->ReadI32(b) && stream->ReadU16(pid) && stream->ReadI32(maxCount) &&
              stream->ReadI32(count) && stream->ReadI32(n);
    // The member count must fit the remaining bytes before resize, so n = 1000 needs 2000 bytes
    // left.
    ok = ok && n >= 0 && static_cast<int64_t>(n) * 2 <= stream->Remaining();
    std::vector<uint16_t> members;
    if (ok) {
        members.resize(static_cast<size_t>(n));
        for (auto& m : members) {
            if (!stream->ReadU16(m)) {
                ok = false;
                break;
            }
        }
    }
    // Rewinding, and assigning only after every read succeeded, keeps a failed load from changing
    // the item.
    if (!ok) {
        stream->SetPosition(start);
        return false;
    }
    KeyA = a;
    KeyB = b;
    PID = pid;
    MaxCount = maxCount;
    // Count is taken as stored, not recomputed from the members.
    Count = count;
    Members = std::move(members);
    return true;
}

bool TEPIDInfo::SaveToStream(TStream* stream) const
{
    if (!stream) return false;
    bool ok = stream->WriteI32(KeyA) && stream->WriteI32(KeyB) && stream->WriteU16(PID) &&
              stream->WriteI32(MaxCount) && stream->WriteI32(Count) &&
              stream->WriteI32(static_cast<int32_t>(Members.size()));
    // After the first failed write no further members are written.
    for (uint16_t m : Members) ok = ok && stream->WriteU16(m);
    return ok;
}

void TMultiEPID::DeleteAll(int32_t keyA, int32_t keyB)
{
    // Drops every item of both keys, whatever its PID.
    std::erase_if(Items, [&](const std::unique_ptr<TEPIDInfo>& i) { return i->KeyA == keyA && i->KeyB == keyB; });
}

int TMultiEPID::Find(int32_t keyA, int32_t keyB, uint16_t pid) const
{
    for (size_t i = 0; i < Items.size(); ++i) {
        const TEPIDInfo& it = *Items[i];
        if (it.KeyA == keyA && it.KeyB == keyB && it.PID == pid) return static_cast<int>(i);
    }
    return -1;
}

bool TMultiEPID::Add(int32_t keyA, int32_t keyB, uint16_t pid, int32_t maxCount)
{
    // Each key-and-PID triple may exist only once.
    if (Find(keyA, keyB, pid) >= 0) return false;
    Items.push_back(std::make_unique<TEPIDInfo>(keyA, keyB, pid, maxCount));
    return true;
}

int TMultiEPID::AddPID(int32_t keyA, int32_t keyB, uint16_t pid, uint16_t value)
{
    return ChangeMembers(*this, keyA, keyB, pid, [value](TEPIDInfo& it) { return it.AddPID(value); });
}

int TMultiEPID::RemovePID(int32_t keyA, int32_t keyB, uint16_t pid, uint16_t value)
{
    return ChangeMembers(*this, keyA, keyB, pid, [value](TEPIDInfo& it) { return it.RemovePID(value); });
}

TEPIDInfo* TMultiEPID::GetItem(int index) const
{
    if (index < 0 || index >= static_cast<int>(Items.size())) return nullptr;
    return Items[static_cast<size_t>(index)].get();
}

bool TMultiEPID::LoadFromStream(TStream* stream)
{
    if (!stream) return false;
    const int64_t start = stream->Position();
    int32_t n = 0;
    // With n = 10 at least 220 bytes must remain.
    bool ok = stream->ReadI32(n) && n >= 0 && static_cast<int64_t>(n) * kItemHeaderSize <= stream->Remaining();
    std::vector<std::unique_ptr<TEPIDInfo>> items;
    for (int32_t i = 0; ok && i < n; ++i) {
        // Placeholder values, replaced by the read.
        auto item = std::make_unique<TEPIDInfo>(0, 0, 0xFFFF, 0);
        ok = item->LoadFromStream(stream);
        items.push_back(std::move(item));
    }
    // Items read so far are dropped; the list keeps its old contents.
    if (!ok) {
        stream->SetPosition(start);
        return false;
    }
    Items = std::move(items);
    return true;
}

bool TMultiEPID::SaveToStream(TStream* stream) const
{
    if (!stream) return false;
    bool ok = stream->WriteI32(static_cast<int32_t>(Items.size()));
    // Writing stops at the first item that fails.
    for (const auto& i : Items) ok = ok && i->SaveToStream(stream);
    return ok;
}

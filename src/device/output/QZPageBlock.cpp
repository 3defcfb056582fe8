/*
 * Reads and writes the base-unit page's block field by field in one fixed order, and the reader
 * checks each value as it reads it. The EIT and TDT/TOT source lists each travel as one text in
 * which every item ends with CR LF. The remap tree is stored as a tree stream whose nodes carry
 * 4-byte little-endian remapper indexes: NodeOf encodes them, and IndexOfNode with TreeRows
 * decodes them and checks them against the remapper. The reader fills a local block and hands it
 * over only when every step has succeeded.
 */
#include "QZPageBlock.h"

#include "NAVO_CoreLib.h"
#include "RemapperClass.h"
#include "Stream.h"

#include <set>

namespace {

const std::string kCRLF = "\r\n";
constexpr int32_t kMaxRate = 56000000;
// Sort columns run 0..6, and the reader also accepts -1 for no sort column.
constexpr int32_t kSortColumns = 7;

bool ReadStr(TStream* s, std::string& v) { return ReadStringFromStream(s, v) >= 0; }
bool WriteStr(TStream* s, const std::string& v) { return WriteStringToStream(s, v) >= 0; }

// Any byte other than 0 or 1 fails, so a stray value breaks the read instead of counting as true.
bool ReadFlag(TStream* s, bool& v)
{
    uint8_t b = 0;
    if (!s->ReadU8(b) || b > 1) return false;
    v = b != 0;
    return true;
}

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Flag, list text, then the chosen item, which must be -1 or an index into the list; an empty list
// allows only -1.
bool ReadSources(TStream* s, bool& take, std::vector<std::string>& items, int32_t& item)
{
    std::string text;
    if (!ReadFlag(s, take) || !ReadStr(s, text) || !SplitSourceList(text, items) || !s->ReadI32(item)) return false;
    return InRange(item, -1, static_cast<int32_t>(items.size()) - 1);
}

bool WriteSources(TStream* s, bool take, const std::vector<std::string>& items, int32_t item)
{
    return s->WriteBool(take) && WriteStr(s, JoinSourceList(items)) && s->WriteI32(item);
}

// Rebuilds the index from the four user bytes, least significant first, so 02 01 00 00 gives 258.
// A set high bit gives a negative index and fails. The `seen` set is shared across the whole tree,
// so an entry that appears twice anywhere fails, not only among siblings.
bool IndexOfNode(const TreeStream::TNodeIO& n, const TPIDRemapper& r, std::set<int32_t>& seen, int32_t& index)
{
    if (n.User.size() != 4) return false;
    const auto* b = reinterpret_cast<const uint8_t*>(n.User.data());
    index = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return index >= 0 && index < r.Count() && r.Entry(index) && seen.insert(index).second;
}

bool SameService(const TPIDFilterData& a, const TPIDFilterData& b)
{
    return a.SlotIndex == b.SlotIndex && a.Channel == b.Channel && a.ServiceID == b.ServiceID &&
           a.ModuleName == b.ModuleName;
}

// The tree stream's rows: service headings with their own PID rows, nothing deeper.
bool TreeRows(const std::vector<TreeStream::TNodeIO>& roots, const TPIDRemapper& r,
              std::vector<TQZPageBlock::TRow>& rows)
{
    std::set<int32_t> seen;
    for (const TreeStream::TNodeIO& n : roots) {
        TQZPageBlock::TRow row;
        if (!IndexOfNode(n, r, seen, row.Entry)) return false;
        const TPIDFilterData* heading = r.Entry(row.Entry);
        if (heading->Kind != PIDKind::ServiceHeading) return false;
        for (const TreeStream::TNodeIO& c : n.Children) {
            int32_t index = -1;
            // Children may not have children, which keeps the tree at two levels.
            if (!c.Children.empty() || !IndexOfNode(c, r, seen, index)) return false;
            const TPIDFilterData* e = r.Entry(index);
            // A PID row must belong to its heading's service: the same slot, channel, service ID
            // and module name.
            if (e->Kind == PIDKind::ServiceHeading || !SameService(*e, *heading)) return false;
            row.Children.push_back(index);
        }
        rows.push_back(std::move(row));
    }
    return true;
}

// The inverse of IndexOfNode: the index as four bytes, least significant first.
TreeStream::TNodeIO NodeOf(int32_t index)
{
    TreeStream::TNodeIO n;
    const auto v = static_cast<uint32_t>(index);
    n.User = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
              static_cast<char>(v >> 24)};
    return n;
}

} // namespace

std::string JoinSourceList(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& i : items) text += i + kCRLF;
    return text;
}

// Works on a copy, so `items` keeps its old value when the text is rejected. An empty text gives
// an empty list, and "A\r\nB" fails because B lacks its CR LF.
bool SplitSourceList(const std::string& text, std::vector<std::string>& items)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find(kCRLF, at);
        if (end == std::string::npos) return false;
        out.push_back(text.substr(at, end - at));
        at = end + kCRLF.size();
    }
    items = std::move(out);
    return true;
}

bool ReadQZPageBlock(TStream* s, const TPIDRemapper& remapper, TQZPageBlock& block)
{
    if (!s) return false;
    // Saved so that a failed read puts the stream back where it started.
    const int64_t start = s->Position();
    TQZPageBlock b;
    std::vector<TreeStream::TNodeIO> roots;
    uint8_t direction = 0;
    // The && chain stops at the first failed read or range check, so no later field is read from a
    // stream that is already out of step.
    bool ok = ReadStr(s, b.SWVersion) && ReadStr(s, b.HWVersion) && ReadStr(s, b.Serial) &&
              s->ReadI32(b.PCRCorrection) && InRange(b.PCRCorrection, -1, 1) && s->ReadI32(b.PacketItem) &&
              InRange(b.PacketItem, -1, 1) && s->ReadI32(b.OutputRate) && InRange(b.OutputRate, 0, kMaxRate) &&
              s->ReadI32(b.OverflowLED) && InRange(b.OverflowLED, -1, 7) && ReadStr(s, b.PIDErrors) &&
              ReadSources(s, b.TakeEIT, b.EITSources, b.EITItem) && ReadSources(s, b.TakeTDT, b.TDTSources, b.TDTItem);
    for (int32_t& v : b.Numbers) ok = ok && s->ReadI32(v);
    ok = ok && s->ReadI32(b.ProgOption) && b.ProgOption >= -1;
    for (bool& t : b.Ticks) ok = ok && ReadFlag(s, t);
    // The tree can only be checked once the remapper already holds every entry it names.
    ok = ok && ReadTableEditBlock(s, b.Tables) && s->ReadI32(b.ARPTime) && InRange(b.ARPTime, -1, 15) &&
         TreeStream::Read(s, roots) && TreeRows(roots, remapper, b.Tree) && s->ReadI32(b.SortColumn) &&
         InRange(b.SortColumn, -1, kSortColumns - 1) && s->ReadU8(direction) && direction <= 1;
    if (!ok) {
        s->SetPosition(start);
        return false;
    }
    b.SortDirection = direction;
    block = std::move(b);
    return true;
}

bool WriteQZPageBlock(TStream* s, const TQZPageBlock& b)
{
    if (!s) return false;
    // Writes in the reader's order but checks no ranges.
    bool ok = WriteStr(s, b.SWVersion) && WriteStr(s, b.HWVersion) && WriteStr(s, b.Serial) &&
              s->WriteI32(b.PCRCorrection) && s->WriteI32(b.PacketItem) && s->WriteI32(b.OutputRate) &&
              s->WriteI32(b.OverflowLED) && WriteStr(s, b.PIDErrors) &&
              WriteSources(s, b.TakeEIT, b.EITSources, b.EITItem) && WriteSources(s, b.TakeTDT, b.TDTSources, b.TDTItem);
    for (int32_t v : b.Numbers) ok = ok && s->WriteI32(v);
    ok = ok && s->WriteI32(b.ProgOption);
    for (bool t : b.Ticks) ok = ok && s->WriteBool(t);
    // Turns the rows back into two-level tree-stream nodes, each carrying its index through
    // NodeOf.
    std::vector<TreeStream::TNodeIO> roots;
    for (const TQZPageBlock::TRow& row : b.Tree) {
        roots.push_back(NodeOf(row.Entry));
        for (int32_t c : row.Children) roots.back().Children.push_back(NodeOf(c));
    }
    return ok && WriteTableEditBlock(s, b.Tables) && s->WriteI32(b.ARPTime) && TreeStream::Write(s, roots) &&
           s->WriteI32(b.SortColumn) && s->WriteU8(b.SortDirection);
}

/*
 * Reads and writes the table generator's block: the settings head, the cable delivery entries, the
 * grid, the channel lists, and then the five families as stored transport packets. Reading goes
 * into a fresh local block. Every count read from the stream is capped by the bytes still left
 * before any memory is reserved. Each family's pages are checked packet by packet and then decoded
 * by the family itself. Writing is split into the head and the families, and the families only
 * hold packets after StoreSectionPackets has cut their sections into packets.
 */
#include "TableEditBlock.h"

#include "DVB_Utils.h"
#include "NAVO_CoreLib.h"
#include "Stream.h"
#include "TreeStream.h"

namespace {

// The shortest stream form of a cable delivery entry: empty owner address, no services.
constexpr int64_t kMinCableForm = 4 + 4 + 2 + 2 + 10 + 1 + 1 + 10 + 1 + 4;
// The shortest page record of a family.
constexpr int64_t kMinPageForm = 19;
// Length of one MPEG transport packet.
constexpr size_t kPacketSize = 188;

bool ReadFlag(TStream* s, bool& v)
{
    uint8_t b = 0;
    if (!s->ReadU8(b) || b > 1) return false;
    v = b == 1;
    return true;
}

// Accepts only 0..max and leaves `v` unchanged on failure.
bool ReadRange(TStream* s, int32_t& v, int32_t max)
{
    int32_t x = 0;
    if (!s->ReadI32(x) || x < 0 || x > max) return false;
    v = x;
    return true;
}

bool ReadFamily(TStream* s, TSITable& family)
{
    int32_t n = 0;
    // Each page record takes at least 19 bytes, so with 190 bytes left at most 10 pages are
    // accepted, and a corrupt count cannot force a large reservation.
    if (!s->ReadI32(n) || n < 0 || n > s->Remaining() / kMinPageForm) return false;
    TRPageInfoArr pages;
    pages.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        auto page = std::make_unique<TRPageInfo>();
        // After loading, each packet must start with sync byte 0x47 and carry the page's PID in
        // the low 13 bits of bytes 1 and 2; for example, 47 40 11 gives PID 0x0011.
        if (!page->LoadFromStream(s)) return false;
        // Every packet a whole transport packet of the page's own PID.
        for (const std::string& p : page->Packets)
            if (p.size() != kPacketSize || static_cast<uint8_t>(p[0]) != 0x47 ||
                ((static_cast<uint8_t>(p[1]) & 0x1F) << 8 | static_cast<uint8_t>(p[2])) != page->PID)
                return false;
        pages.push_back(std::move(page));
    }
    // A page without packets stands for a sub-table without sections (the NIT of other networks the
    // generator never fills): nothing to decode, the fresh family has that sub-table empty already.
    std::erase_if(pages, [](const std::unique_ptr<TRPageInfo>& p) { return p->Packets.empty(); });
    return family.LoadFromPages(pages);
}

// Reads a flat list: a node with children, a user field that is not 4 bytes long, or an index
// outside 0..entries-1 fails, and `rows` then stays as it was.
bool ReadGrid(TStream* s, size_t entries, std::vector<int32_t>& rows)
{
    std::vector<TreeStream::TNodeIO> nodes;
    if (!TreeStream::Read(s, nodes)) return false;
    std::vector<int32_t> out;
    out.reserve(nodes.size());
    for (const TreeStream::TNodeIO& n : nodes) {
        if (!n.Children.empty() || n.User.size() != 4) return false;
        TMemoryStream u(n.User);
        int32_t index = -1;
        if (!u.ReadI32(index) || index < 0 || static_cast<size_t>(index) >= entries) return false;
        out.push_back(index);
    }
    rows = std::move(out);
    return true;
}

bool ReadBlock(TStream* s, TTableEditBlock& b)
{
    constexpr int32_t kMaxID = 0xFFFF, kMaxVersion = 31;
    // IDs are limited to 0..65535 and every version to 0..31, the range of the version_number
    // field.
    if (ReadAnsiTextFromStream(s, b.NetworkName) < 0 || !ReadRange(s, b.NetworkID, kMaxID) ||
        !ReadRange(s, b.TransportStreamID, kMaxID) || !ReadFlag(s, b.SameVersion) ||
        !ReadRange(s, b.Version, kMaxVersion) || !ReadRange(s, b.NITVersion, kMaxVersion) ||
        !ReadRange(s, b.SDTVersion, kMaxVersion) || !ReadRange(s, b.PATVersion, kMaxVersion) ||
        !ReadRange(s, b.PMTVersion, kMaxVersion) || !ReadRange(s, b.CATVersion, kMaxVersion) ||
        !ReadFlag(s, b.AddNitLink) || !ReadFlag(s, b.AddServiceLists) || !ReadFlag(s, b.AddNorDigLCDs))
        return false;
    int32_t count = 0;
    // Each cable entry takes at least 39 bytes, so the count is bounded by the bytes left.
    if (!s->ReadI32(count) || count < 0 || count > s->Remaining() / kMinCableForm) return false;
    b.CableDescriptors.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<TCableDescrData>();
        if (!entry->LoadFromStream(s)) return false;
        b.CableDescriptors.push_back(std::move(entry));
    }
    // The grid is checked against the entries just read, so it has to come after them.
    return ReadGrid(s, b.CableDescriptors.size(), b.CableGrid) && ReadChannelLists(s, b.ChannelLists) &&
           ReadFlag(s, b.NorDigV1) && ReadFlag(s, b.NorDigV2) && ReadFamily(s, *b.NIT) && ReadFamily(s, *b.SDT) &&
           ReadFamily(s, *b.PAT) && ReadFamily(s, *b.PMT) && ReadFamily(s, *b.CAT);
}

} // namespace

bool ReadTableEditBlock(TStream* stream, TTableEditBlock& block)
{
    if (!stream) return false;
    TTableEditBlock read;
    // `block` changes only on success; the stream position is not restored here.
    if (!ReadBlock(stream, read)) return false;
    block = std::move(read);
    return true;
}

bool WriteTableEditBlock(TStream* stream, const TTableEditBlock& b)
{
    return WriteTableEditBlockHead(stream, b) && b.NIT->SaveToStream(stream) && b.SDT->SaveToStream(stream) &&
           b.PAT->SaveToStream(stream) && b.PMT->SaveToStream(stream) && b.CAT->SaveToStream(stream);
}

bool WriteTableEditBlockHead(TStream* stream, const TTableEditBlock& b)
{
    if (!stream) return false;
    std::vector<TreeStream::TNodeIO> grid;
    // Every index is checked before any byte is written, so a bad index leaves the stream
    // untouched.
    for (int32_t index : b.CableGrid) {
        if (index < 0 || static_cast<size_t>(index) >= b.CableDescriptors.size()) return false;
        TMemoryStream u;
        u.WriteI32(index);
        grid.push_back({0, u.Data(), {}});
    }
    bool ok = WriteAnsiTextToStream(stream, b.NetworkName) >= 0 && stream->WriteI32(b.NetworkID) &&
              stream->WriteI32(b.TransportStreamID) && stream->WriteBool(b.SameVersion) &&
              stream->WriteI32(b.Version) && stream->WriteI32(b.NITVersion) && stream->WriteI32(b.SDTVersion) &&
              stream->WriteI32(b.PATVersion) && stream->WriteI32(b.PMTVersion) && stream->WriteI32(b.CATVersion) &&
              stream->WriteBool(b.AddNitLink) && stream->WriteBool(b.AddServiceLists) &&
              stream->WriteBool(b.AddNorDigLCDs) &&
              stream->WriteI32(static_cast<int32_t>(b.CableDescriptors.size()));
    for (const auto& e : b.CableDescriptors) ok = ok && e->SaveToStream(stream);
    return ok && TreeStream::Write(stream, grid) && WriteChannelLists(stream, b.ChannelLists) &&
           stream->WriteBool(b.NorDigV1) && stream->WriteBool(b.NorDigV2);
}

void StoreSectionPackets(TSITable& family)
{
    for (int t = 0; t < family.GetTableCount(); ++t) {
        TBasicTable* table = family.GetTable(t);
        if (!table) continue;
        // Each sub-table starts its counter at 15; the value PacketizeSection returns is passed to
        // the next section, so one sub-table's sections share one counter run.
        uint8_t cc = 15;
        for (int i = 0; i < table->GetSectionCount() && i < DVB_Const::MaxSections; ++i) {
            auto& cells = table->Packets[static_cast<size_t>(i)];
            // The cells are cleared first, so a section that yields no data leaves them empty
            // instead of holding old packets.
            for (std::string& p : cells) p.clear();
            TDynByteArray bytes;
            std::vector<std::string> packets;
            if (!table->GetSection(i) || !table->GetSection(i)->GetData(bytes)) continue;
            cc = PacketizeSection(table, bytes, cc, &packets);
            for (size_t k = 0; k < packets.size() && k < cells.size(); ++k) cells[k] = std::move(packets[k]);
        }
    }
}

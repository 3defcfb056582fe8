/*
 * Decodes and encodes network information section bodies and loads the two NIT sub-tables from raw
 * pages. ReadBody walks the network descriptor loop and then the transport stream loop, bounding
 * every length by the bytes in front of the CRC. WriteBody lays out the same fields, in the same
 * order, from the stored values. The constructor puts the actual-network sub-table at place 0 and
 * the other-network one at place 1, and LoadFromPages picks the place from each page's table id.
 */
#include "DVB_NIT.h"

using namespace DVB_Const;

bool TNISection::ReadBody(const uint8_t* s, size_t size, TDescriptorContext& ctx)
{
    Descriptors.clear();
    Entries.clear();
    // Both loop length fields and the CRC at least.
    if (size < 16) return false;
    const size_t end = size - 4; // the CRC follows the loops
    reserved_future_use = (s[8] >> 4) & 0x0F;
    network_descriptors_length = static_cast<uint16_t>(((s[8] & 0x0F) << 8) | s[9]);
    size_t pos = 10;
    // The network descriptors and the two bytes of transport_stream_loop_length must both end
    // before the CRC; with end 12 and pos 10, only a network_descriptors_length of 0 passes.
    if (pos + network_descriptors_length + 2 > end) return false;
    if (!ReadDescriptorLoop(ctx, Descriptors, s, size, pos, network_descriptors_length)) return false;
    // The field after the network descriptors is read at pos.
    reserved_future_use2 = (s[pos] >> 4) & 0x0F;
    transport_stream_loop_length = static_cast<uint16_t>(((s[pos] & 0x0F) << 8) | s[pos + 1]);
    pos += 2;
    if (pos + transport_stream_loop_length > end) return false;
    const size_t loopStart = pos;
    // Entries are read until pos has moved transport_stream_loop_length bytes past the loop start;
    // a length of 0 gives no entries.
    while (pos - loopStart < transport_stream_loop_length) {
        if (pos + 6 > end) return false;
        auto e = std::make_unique<TTransportStreamEntry>();
        e->transport_stream_id = static_cast<uint16_t>((s[pos] << 8) | s[pos + 1]);
        e->original_network_id = static_cast<uint16_t>((s[pos + 2] << 8) | s[pos + 3]);
        e->reserved_future_use = (s[pos + 4] >> 4) & 0x0F;
        e->transport_descriptors_length = static_cast<uint16_t>(((s[pos + 4] & 0x0F) << 8) | s[pos + 5]);
        pos += 6;
        TTransportStreamEntry* entry = e.get();
        // The entry is stored before its descriptors are read, so a failed read leaves it, partly
        // filled, as the last element of Entries.
        Entries.push_back(std::move(e));
        if (pos + entry->transport_descriptors_length > end) return false;
        if (!ReadDescriptorLoop(ctx, entry->Descriptors, s, size, pos, entry->transport_descriptors_length))
            return false;
    }
    return true;
}

bool TNISection::WriteBody(TDynByteArray& body) const
{
    // Both length fields are written as stored, not derived from Descriptors or Entries, so they
    // must be kept in step with those arrays for the section to read back.
    const uint16_t a = static_cast<uint16_t>(((reserved_future_use & 0x0F) << 12) | (network_descriptors_length & 0x0FFF));
    body.push_back(static_cast<uint8_t>(a >> 8));
    body.push_back(static_cast<uint8_t>(a));
    if (!AppendDescriptorData(Descriptors, body)) return false;
    const uint16_t b =
        static_cast<uint16_t>(((reserved_future_use2 & 0x0F) << 12) | (transport_stream_loop_length & 0x0FFF));
    body.push_back(static_cast<uint8_t>(b >> 8));
    body.push_back(static_cast<uint8_t>(b));
    for (const auto& e : Entries) {
        if (!e) continue;
        const uint16_t l =
            static_cast<uint16_t>(((e->reserved_future_use & 0x0F) << 12) | (e->transport_descriptors_length & 0x0FFF));
        body.push_back(static_cast<uint8_t>(e->transport_stream_id >> 8));
        body.push_back(static_cast<uint8_t>(e->transport_stream_id));
        body.push_back(static_cast<uint8_t>(e->original_network_id >> 8));
        body.push_back(static_cast<uint8_t>(e->original_network_id));
        body.push_back(static_cast<uint8_t>(l >> 8));
        body.push_back(static_cast<uint8_t>(l));
        if (!AppendDescriptorData(e->Descriptors, body)) return false;
    }
    return true;
}

int TNITTable::AddSection(uint8_t tableId)
{
    // NIT sections are numbered on append (withNumbers true).
    return AppendSection(std::make_unique<TNISection>(), tableId, true);
}

TNIT::TNIT()
{
    Kind = KindNIT;
    // The order matters: LoadFromPages maps TID_NIT_Actual to place 0 and TID_NIT_Other to place
    // 1.
    AppendTable(std::make_unique<TNITTable>(TID_NIT_Actual), "NIT - Actual Network");
    AppendTable(std::make_unique<TNITTable>(TID_NIT_Other), "NIT - Other Network");
}

void TNIT::Clear()
{
    ClearTable(-1);
}

bool TNIT::LoadFromPages(const TRPageInfoArr& pages)
{
    bool result = true;
    bool actual = false;
    bool other = false;
    for (const auto& p : pages) {
        // The scan stops once a page of each table id has been met; until then, a further page of
        // a table id already met loads that sub-table again.
        if (actual && other) break;
        if (!p || p->PID != PID_NIT) continue;
        int i = -1;
        if (p->TID == TID_NIT_Actual) {
            i = 0;
            actual = true;
        } else if (p->TID == TID_NIT_Other) {
            i = 1;
            other = true;
        } else {
            continue;
        }
        // A missing sub-table marks the load as failed, but the remaining pages are still tried.
        if (i >= GetTableCount() || !Tables[static_cast<size_t>(i)]) {
            result = false;
            continue;
        }
        // LoadFromStrings stands left of &&, so it runs even after an earlier failure; AnyValue is
        // passed in place of the page's Ext.
        result = Tables[static_cast<size_t>(i)]->LoadFromStrings(p->Packets, AnyValue) && result;
    }
    // True also when no NIT page is present.
    return result;
}

/*
 * Reads and writes service description sections and loads the actual and other-transport-stream
 * SDT sub-tables from pages. It also plans and builds new SDT sections from a list of service
 * entries. PutEntryHeader lays out the 5-byte entry header for both WriteBody and BuildSDTSection,
 * the same layout ReadBody parses. SplitServicesIntoSections packs entries into sections under
 * MaxSDTLoopBytes, and BuildSDTSection turns one plan plus a template section into finished bytes
 * with a pointer_field and CRC. SaveToPageFile writes every page but joins all other-stream pages
 * into one.
 */
#include "DVB_SDT.h"

#include "DVB_Utils.h"

#include <cstdio>

using namespace DVB_Const;

namespace {

void PutEntryHeader(const TServiceDescriptionEntry& e, TDynByteArray& out)
{
    const uint16_t w = static_cast<uint16_t>(((e.running_status & 7) << 13) | ((e.free_CA_mode & 1) << 12) |
                                             (e.descriptors_loop_length & 0x0FFF));
    out.push_back(static_cast<uint8_t>(e.service_id >> 8));
    out.push_back(static_cast<uint8_t>(e.service_id));
    out.push_back(static_cast<uint8_t>(((e.reserved_future_use & 0x3F) << 2) | ((e.EIT_schedule_flag & 1) << 1) |
                                       (e.EIT_present_following_flag & 1)));
    out.push_back(static_cast<uint8_t>(w >> 8));
    out.push_back(static_cast<uint8_t>(w));
}

std::string Hex4(uint16_t v)
{
    // Four hex digits and the terminator fit in the 8 bytes.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

} // namespace

bool TSDSection::ReadBody(const uint8_t* s, size_t size, TDescriptorContext& ctx)
{
    Entries.clear();
    // original_network_id, reserved byte and the CRC at least.
    if (size < 15) return false;
    original_network_id = static_cast<uint16_t>((s[8] << 8) | s[9]);
    reserved_future_use = s[10];
    // The loop fills everything between byte 11 and the CRC; section_length 12 gives size 15 and
    // an empty loop.
    const size_t loop = size - 15; // section_length - 12
    size_t pos = 11;
    while (pos - 11 < loop) {
        // Each entry's 5-byte header, and then its descriptors, must end before the CRC.
        if (pos + 5 > size - 4) return false;
        auto e = std::make_unique<TServiceDescriptionEntry>();
        e->service_id = static_cast<uint16_t>((s[pos] << 8) | s[pos + 1]);
        e->reserved_future_use = (s[pos + 2] >> 2) & 0x3F;
        e->EIT_schedule_flag = (s[pos + 2] >> 1) & 1;
        e->EIT_present_following_flag = s[pos + 2] & 1;
        e->running_status = (s[pos + 3] >> 5) & 7;
        e->free_CA_mode = (s[pos + 3] >> 4) & 1;
        e->descriptors_loop_length = static_cast<uint16_t>(((s[pos + 3] & 0x0F) << 8) | s[pos + 4]);
        pos += 5;
        TServiceDescriptionEntry* entry = e.get();
        // The entry is kept even if its descriptors then fail to read.
        Entries.push_back(std::move(e));
        if (pos + entry->descriptors_loop_length > size - 4) return false;
        if (!ReadDescriptorLoop(ctx, entry->Descriptors, s, size, pos, entry->descriptors_loop_length)) return false;
    }
    return true;
}

bool TSDSection::WriteBody(TDynByteArray& body) const
{
    body.push_back(static_cast<uint8_t>(original_network_id >> 8));
    body.push_back(static_cast<uint8_t>(original_network_id));
    body.push_back(reserved_future_use);
    for (const auto& e : Entries) {
        if (!e) continue;
        // descriptors_loop_length is written as stored, not recounted from Descriptors.
        PutEntryHeader(*e, body);
        if (!AppendDescriptorData(e->Descriptors, body)) return false;
    }
    return true;
}

int TSDTTable::AddSection(uint8_t tableId)
{
    return AppendSection(std::make_unique<TSDSection>(), tableId, true);
}

TSDT::TSDT()
{
    Kind = KindSDT;
    // Place 0 is kept for the actual transport stream; Clear and LoadFromPages keep it and drop
    // the rest.
    AppendTable(std::make_unique<TSDTTable>(TID_SDT_Actual), "SDT - Actual Transport Stream");
}

void TSDT::Clear()
{
    TruncateTables(1);
    ClearTable(0);
}

int TSDT::AddOtherTS(uint16_t transportStreamId)
{
    return AppendTable(std::make_unique<TSDTTable>(TID_SDT_Other),
                       "SDT - Other Transport Stream (TSID: 0x" + Hex4(transportStreamId) + ")");
}

bool TSDT::LoadFromPages(const TRPageInfoArr& pages)
{
    // Other-stream sub-tables from an earlier load are dropped, and a missing place 0 is put back,
    // so Tables[0] and Names[0] exist below.
    TruncateTables(1);
    if (Tables.empty()) AppendTable(std::make_unique<TSDTTable>(TID_SDT_Actual), "SDT - Actual Transport Stream");
    bool result = true;
    for (const auto& p : pages) {
        if (!p || p->PID != PID_SDT) continue;
        if (p->TID == TID_SDT_Actual) {
            // A null place 0 is replaced directly, not through AppendTable, and the next line
            // points it at the family's descriptor context as the Context field requires.
            if (!Tables[0]) Tables[0] = std::make_unique<TSDTTable>(TID_SDT_Actual);
            Tables[0]->Context = &DescriptorContext();
            result = Tables[0]->LoadFromStrings(p->Packets, AnyValue) && result;
            // Each actual page reloads place 0 and renames it after the page's Ext, shown as the
            // TSID.
            Names[0] = "SDT - Actual Transport Stream (TSID: 0x" + Hex4(p->Ext) + ")";
        } else if (p->TID == TID_SDT_Other) {
            // Each other-stream page becomes a new sub-table, so two pages with the same Ext give
            // two sub-tables.
            const int i = AddOtherTS(p->Ext);
            if (i < 0) {
                result = false;
                continue;
            }
            result = Tables[static_cast<size_t>(i)]->LoadFromStrings(p->Packets, AnyValue) && result;
        }
    }
    return result;
}

bool TSDT::SaveToPageFile(const std::string& fileName)
{
    TRPageInfoArr pages;
    BuildPages(pages);
    // The result is false, with nothing written, when there is no file name or nothing to save.
    if (fileName.empty() || pages.empty()) return false;
    bool ok = true;
    std::vector<std::string> others;
    int firstOther = -1;
    for (size_t i = 0; i < pages.size(); ++i) {
        const TRPageInfo& p = *pages[i];
        if (p.TID != TID_SDT_Other) {
            // Pages that are not other-stream ones are written one by one; the write stands left
            // of &&, so a failure does not stop later writes.
            ok = SavePageToFile(fileName, p.Ident(), p.Packets, false) && ok;
            continue;
        }
        // All other-stream pages are joined into one list, saved under the identity of the first
        // of them.
        if (firstOther < 0) firstOther = static_cast<int>(i);
        others.insert(others.end(), p.Packets.begin(), p.Packets.end());
    }
    if (!others.empty()) {
        // The joined packets go through RenumberContinuityCounters as one list before the single
        // write.
        RenumberContinuityCounters(others);
        ok = SavePageToFile(fileName, pages[static_cast<size_t>(firstOther)]->Ident(), others, false) && ok;
    }
    return ok;
}

bool SplitServicesIntoSections(const TSDEntryArr& entries, bool flag, TSecInfoArr& infos)
{
    infos.clear();
    // An empty list plans one empty section when flag is false and none when it is true; both
    // cases succeed.
    if (entries.empty()) {
        if (!flag) infos.push_back(TSecInfo{1, 0, 0, 0, 0});
        return true;
    }
    // An entry that fits no section makes the whole list unplannable.
    for (const auto& e : entries)
        if (!e || static_cast<int32_t>(e->descriptors_loop_length) + 5 > MaxSDTLoopBytes) return false;
    size_t next = 0;
    while (next < entries.size()) {
        TSecInfo info;
        info.SectionNo = static_cast<int32_t>(infos.size());
        // Entries run on without gaps: each section starts where the previous one's entries
        // stopped.
        info.FirstEntry = infos.empty() ? 0 : infos.back().FirstEntry + infos.back().EntryCount;
        // Packing is greedy, in list order. Example, were the limit 50: entries of 15, 25 and 35
        // bytes give section 0 with the first two (40 bytes) and section 1 with the third.
        while (next < entries.size() && info.LoopBytes < MaxSDTLoopBytes &&
               info.LoopBytes + entries[next]->descriptors_loop_length + 5 <= MaxSDTLoopBytes) {
            info.LoopBytes += entries[next]->descriptors_loop_length + 5;
            ++info.EntryCount;
            ++next;
        }
        infos.push_back(info);
    }
    // SectionCount is known only when planning ends, so it is filled into every plan afterwards.
    for (auto& i : infos) i.SectionCount = static_cast<int32_t>(infos.size());
    return true;
}

void BuildSDTSection(const TSDSection* templ, const TSDEntryArr& entries, const TSecInfo& info, TDynByteArray& bytes)
{
    // bytes is cleared first, so every early return leaves it empty.
    bytes.clear();
    if (templ == nullptr) return;
    if (info.LoopBytes < 0 || info.LoopBytes > MaxSDTLoopBytes || info.FirstEntry < 0 || info.EntryCount < 0 ||
        static_cast<size_t>(info.FirstEntry) + static_cast<size_t>(info.EntryCount) > entries.size())
        return;
    // section_length is 5 header bytes after the length field, original_network_id and the
    // reserved byte (3), the loop, and the 4-byte CRC; a 40-byte loop gives 52.
    const int l = info.LoopBytes + 12;
    TDynByteArray out;
    out.reserve(static_cast<size_t>(l) + 4);
    // A leading pointer_field of 0 matches the layout GetData gives.
    out.push_back(0x00);
    out.push_back(templ->table_id);
    const uint16_t w = static_cast<uint16_t>(((templ->section_syntax_indicator & 1) << 15) |
                                             ((templ->private_indicator & 1) << 14) | ((templ->reserved & 3) << 12) | l);
    out.push_back(static_cast<uint8_t>(w >> 8));
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(templ->table_id_extension >> 8));
    out.push_back(static_cast<uint8_t>(templ->table_id_extension));
    // The version is the template's plus one, wrapping 31 to 0; every other header field except
    // the length and the section numbers comes from the template.
    out.push_back(static_cast<uint8_t>(((templ->reserved2 & 3) << 6) | (((templ->version_number + 1) % 32) << 1) |
                                       (templ->current_next_indicator & 1)));
    out.push_back(static_cast<uint8_t>(info.SectionNo));
    // last_section_number is the planned section count minus one.
    out.push_back(static_cast<uint8_t>(info.SectionCount - 1));
    out.push_back(static_cast<uint8_t>(templ->original_network_id >> 8));
    out.push_back(static_cast<uint8_t>(templ->original_network_id));
    out.push_back(templ->reserved_future_use);
    for (int32_t i = info.FirstEntry; i < info.FirstEntry + info.EntryCount; ++i) {
        const auto& e = entries[static_cast<size_t>(i)];
        if (!e) return;
        PutEntryHeader(*e, out);
        if (!AppendDescriptorData(e->Descriptors, out)) return;
    }
    // The loop written must be the loop planned, or section_length would not describe the bytes.
    if (out.size() != static_cast<size_t>(l)) return;
    // The CRC is computed with Crc32Mpeg2 from table_id on and appended most significant byte
    // first.
    const uint32_t crc = Crc32Mpeg2(out.data() + 1, static_cast<int>(out.size()) - 2, 0xFFFFFFFFu);
    out.push_back(static_cast<uint8_t>(crc >> 24));
    out.push_back(static_cast<uint8_t>(crc >> 16));
    out.push_back(static_cast<uint8_t>(crc >> 8));
    out.push_back(static_cast<uint8_t>(crc));
    bytes = std::move(out);
}

bool CloneServiceEntry(TDescriptorContext& ctx, const TServiceDescriptionEntry* source,
                       std::unique_ptr<TServiceDescriptionEntry>& target)
{
    if (source == nullptr) return false;
    // Fields are copied onto an existing target or a new one; descriptors are appended to any the
    // target already holds, each deep-copied through CloneDescriptor with ctx.
    if (!target) target = std::make_unique<TServiceDescriptionEntry>();
    target->service_id = source->service_id;
    target->reserved_future_use = source->reserved_future_use;
    target->EIT_schedule_flag = source->EIT_schedule_flag;
    target->EIT_present_following_flag = source->EIT_present_following_flag;
    target->running_status = source->running_status;
    target->free_CA_mode = source->free_CA_mode;
    target->descriptors_loop_length = source->descriptors_loop_length;
    for (const auto& d : source->Descriptors) {
        if (!d) continue;
        std::unique_ptr<TBasicDescriptor> copy;
        // A failed copy returns false, leaving the target with the fields and the descriptors
        // copied so far.
        if (!CloneDescriptor(ctx, d.get(), copy)) return false;
        target->Descriptors.push_back(std::move(copy));
    }
    return true;
}

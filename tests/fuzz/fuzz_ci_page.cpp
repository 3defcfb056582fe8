// The common-interface page's readers from arbitrary bytes. The first byte chooses (mod 4):
// 0 the page's block: an accepted block holds only what the page can hold (at most 256 services with
//   at most 12 ticked, 12 status rows with byte counters, 12 CA rows, 24 PID rows with 13-bit PIDs and
//   entry numbers 0..48, a status byte or -1, a choice of the two items or -1); written and read again
//   it gives the same values, and from the first write on the same bytes;
// 1 module answers (each a length byte and that many bytes): a CAM batch whose services are numbered
//   from its first entry on and never read past an answer, the ids of 0x1600 with the status pairs
//   labelled by them, CA ids in rows of four without a 0, PID rows with their entry numbers, and the
//   bytes of a PID filter write that put every PID at its entry;
// 2 a bare tree stream: an accepted one writes and reads back to the same nodes;
// 3 a PID cell's text: accepted only in 0..0x1FFF, and the value's own texts give it back.
#include "CIPageCore.h"
#include "CoreHooks.h"
#include "Stream.h"
#include "TreeStream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace CIPageCore;

std::string Write(const TBlock& b)
{
    TMemoryStream s;
    if (!WriteBlock(&s, b)) std::abort();
    return s.Data();
}

void Block(const std::string& bytes)
{
    TMemoryStream in(bytes);
    TBlock b;
    if (!ReadBlock(&in, b)) return;
    int selected = 0;
    for (const TServiceInfo& s : b.Services) selected += s.Selected;
    if (b.Services.size() > 256 || selected > 12 || b.Status.size() > 12 || b.CARows.size() > 12 ||
        b.PIDRows.size() > 24 || b.ModuleStatus < -1 || b.ModuleStatus > 255 || b.Filtering < -1 || b.Filtering > 1)
        std::abort();
    for (const TStatusRow& r : b.Status)
        if (r.ErrorSeconds < 0 || r.ErrorSeconds > 255 || r.WatchdogEvents < 0 || r.WatchdogEvents > 255) std::abort();
    for (const TPIDRow& r : b.PIDRows)
        if (r.PIDA > MaxPID || r.PIDB > MaxPID || r.EntryA < 0 || r.EntryA > 48 || r.EntryB < 0 || r.EntryB > 48)
            std::abort();
    const std::string once = Write(b);
    TMemoryStream back(once);
    TBlock again;
    if (!ReadBlock(&back, again) || back.Remaining() != 0 || !(again == b)) std::abort();
    if (Write(again) != once) std::abort();
}

std::vector<std::string> Split(const std::string& bytes, size_t count, size_t& pos)
{
    std::vector<std::string> answers;
    while (pos < bytes.size() && answers.size() < count) {
        const size_t len = static_cast<uint8_t>(bytes[pos++]) % 32;
        answers.push_back(bytes.substr(pos, len));
        pos += len;
    }
    return answers;
}

uint16_t BE16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}

void Answers(const std::string& bytes)
{
    size_t pos = 0;
    const std::vector<std::string> batch = Split(bytes, 16, pos);
    std::vector<TServiceInfo> list;
    const bool ended = DecodeCAMBatch(batch, 32, list);
    if (list.size() > batch.size() || (!ended && list.size() != batch.size())) std::abort();
    for (size_t j = 0; j < list.size(); ++j)
        if (list[j].EntryNo != 33 + j || list[j].Name.size() != 12 || list[j].ServiceType < 0 ||
            list[j].ServiceType > 255 || BE16(batch[j], 0) != list[j].ServiceID)
            std::abort();

    const std::vector<std::string> rest = Split(bytes, 10, pos);
    const std::string ids = rest.size() > 0 ? rest[0] : std::string();
    const std::string pairs = rest.size() > 1 ? rest[1] : std::string();
    const std::optional<TIdList> list1600 = DecodeIdList(ids);
    if (list1600.has_value() != (ids.size() == 24)) std::abort();
    if (list1600) {
        if (SelectedIdsBytes(std::vector<uint16_t>(list1600->begin(), list1600->end())) != ids) std::abort();
        const std::vector<TStatusRow> rows = DecodeStatus(pairs, *list1600);
        size_t k = 0;
        for (const TStatusRow& r : rows) {
            while (k < 12 && (*list1600)[k] == 0) ++k;
            if (k == 12 || r.ServiceID != (*list1600)[k] || r.ErrorSeconds != static_cast<uint8_t>(pairs[2 * k]) ||
                r.WatchdogEvents != static_cast<uint8_t>(pairs[2 * k + 1]) || r.DecodingOK != (r.ErrorSeconds == 0))
                std::abort();
            ++k;
        }
    }
    std::vector<std::string> four(rest.begin() + std::min<size_t>(rest.size(), 2),
                                  rest.begin() + std::min<size_t>(rest.size(), 6));
    const std::vector<TCARow> ca = DecodeCAIDs(four);
    if (ca.size() > 12) std::abort();
    // Empty cells only at the end of the last row, never at a row's start.
    for (size_t i = 0; i < ca.size(); ++i) {
        bool empty = false;
        for (uint16_t id : ca[i].IDs) {
            if (id == 0) empty = true;
            else if (empty) std::abort();
        }
        if (ca[i].IDs[0] == 0 || (empty && i + 1 != ca.size())) std::abort();
    }
    const TPIDFilter f = DecodePIDFilter(four);
    if (f.Rows.size() > 24 || f.Rows.size() % 6 != 0) std::abort();
    if (f.Rows.size() == 24) {
        const std::optional<std::string> out = PIDFilterBytes(f.Rows);
        if (!out || out->size() != 96) std::abort();
        for (size_t i = 0; i < 4; ++i)
            if (out->substr(24 * i, 24) != four[i]) std::abort();
        if (PIDFilterCommands(*out).size() != 4) std::abort();
    } else if (!f.Rows.empty() && PIDFilterBytes(f.Rows)) {
        std::abort(); // missing entries are never written
    }
}

bool SameNodes(const std::vector<TreeStream::TNodeIO>& a, const std::vector<TreeStream::TNodeIO>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Check != b[i].Check || a[i].User != b[i].User || !SameNodes(a[i].Children, b[i].Children)) return false;
    return true;
}

void Tree(const std::string& bytes)
{
    TMemoryStream in(bytes);
    std::vector<TreeStream::TNodeIO> nodes;
    if (!TreeStream::Read(&in, nodes)) return;
    TMemoryStream out;
    if (!TreeStream::Write(&out, nodes)) std::abort();
    out.SetPosition(0);
    std::vector<TreeStream::TNodeIO> again;
    if (!TreeStream::Read(&out, again) || !SameNodes(nodes, again)) std::abort();
}

void PIDText(const std::string& text)
{
    const int v = ParsePIDText(text);
    if (v < -1 || v > MaxPID) std::abort();
    if (v < 0) return;
    char hex[16], dec[16];
    std::snprintf(hex, sizeof hex, "0x%x", v);
    std::snprintf(dec, sizeof dec, "%d", v);
    if (ParsePIDText(hex) != v || ParsePIDText(dec) != v) std::abort();
    if (v != 0 && ParsePIDText(HexCellText(static_cast<uint16_t>(v))) != v) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const bool quiet = [] {
        CoreHooks::Hooks().ShowPlainMessage = [](const std::string&) {};
        return true;
    }();
    (void)quiet;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0: Block(rest); break;
    case 1: Answers(rest); break;
    case 2: Tree(rest); break;
    default: PIDText(rest); break;
    }
    return 0;
}

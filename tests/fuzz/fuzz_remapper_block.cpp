// The remapper block of a configuration file from arbitrary bytes: a block that loads must write back
// the same bytes, and routing, counting, listing and checking the loaded entries must stay in bounds.
#include "CoreHooks.h"
#include "RemapperClass.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

TPIDData Record(const char* module, int slot, uint16_t sid, uint16_t pmt, uint16_t pcr, uint16_t pid, int share)
{
    TPIDData r(module, slot, 1);
    r.Kind = PIDKind::Stream;
    r.ServiceID = sid;
    r.PMTPID = pmt;
    r.PCRPID = pcr;
    r.PCRShareCount = share;
    r.ESPID = pid;
    r.ESShareCount = share;
    return r;
}

// A valid block with shared, remapped and extra entries: inputs with an odd first byte are edits of it
// (pairs of a position and a byte value), so the loader gets past the counts and the routing code sees
// loaded entries with odd values.
const std::string& SeedBlock()
{
    static const std::string seed = [] {
        TPIDRemapper r;
        r.StartPID = 5000;
        r.AddServiceEntry(Record("DVB-S", 0, 1, 0x20, 0x100, 0x100, 1));
        r.AddServiceEntry(Record("DVB-S", 0, 1, 0x20, 0x100, 0x300, 2));
        r.AddServiceEntry(Record("DVB-S", 0, 2, 0x21, 0x100, 0x300, 2));
        r.AddServiceEntry(Record("QAM", 1, 3, 0x22, 0x150, 0x100, 1));
        r.RoutePID("DVB-S", 0, 1, 1, 0x300, PIDKind::Stream);
        r.RoutePID("DVB-S", 0, 1, 1, 0x100, PIDKind::Stream);
        r.RoutePID("QAM", 1, 1, 3, 0x100, PIDKind::Stream);
        r.AddExtraPID("QAM", 1, 1, 0x12);
        TMemoryStream s;
        r.SaveToStream(&s);
        return s.Data();
    }();
    return seed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreHooks::Hooks().ShowPlainMessage = [](const std::string&) {};
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0 && (data[0] & 1)) {
        bytes = SeedBlock();
        const size_t edits = size > 1 ? 1 + data[1] % 4 : 0;
        for (size_t i = 2; i + 2 < size && i < 2 + 3 * edits; i += 3) {
            const size_t pos = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % bytes.size();
            bytes[pos] = static_cast<char>(data[i + 2]);
        }
    }
    TMemoryStream in(bytes);
    TPIDRemapper r;
    if (!r.LoadFromStream(&in)) {
        if (in.Position() != 0 || r.Count() != 0) std::abort();
        return 0;
    }
    TMemoryStream out;
    r.SaveToStream(&out);
    if (out.Data() != bytes.substr(0, static_cast<size_t>(in.Position()))) std::abort();

    // Bound the work per input: the routing calls scan the list.
    if (r.Count() > 200) return 0;
    for (int i = 0; i < r.Count(); ++i) {
        const TPIDFilterData* e = r.Entry(i);
        r.CountRoutedStreams(e);
        r.IsPCRInStream(e);
        r.GetRoutedList(e->SlotIndex, e->Channel, true);
        r.GetRemapList(e->SlotIndex, e->Channel, true);
        r.GetDroppedList(e->SlotIndex, e->Channel, true);
        r.CountOutputPIDs(e->SlotIndex, -1);
        r.CountDroppedPIDs(-1, -1);
    }
    r.CheckConflicts([](uint8_t, TPIDFilterData*, TPIDFilterData*) {});
    for (int i = 0; i < r.Count() && i < 16; ++i) {
        TPIDFilterData* e = r.Entry(i);
        r.SetRouted(e, 1 + (i % 2));
    }
    r.StartPID = static_cast<uint16_t>(0x1FF0 + (size % 32));
    r.ReapplyRouting();
    if (r.Count() > 0) {
        const TPIDFilterData* e = r.Entry(0);
        r.RemoveModuleEntries(e->ModuleName, e->SlotIndex, e->Channel);
    }
    CoreHooks::ResetHooks();
    return 0;
}

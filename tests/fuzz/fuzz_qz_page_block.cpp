// The base-unit page's configuration block from arbitrary bytes: a block that reads must write back the
// same bytes and read again to the same block; nothing may read past the data or hang.
#include "QZPageBlock.h"
#include "RemapperClass.h"
#include "../support/RemapRecords.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Two services with a few rows each.
const TPIDRemapper& Entries()
{
    static TPIDRemapper* r = [] {
        auto* m = new TPIDRemapper;
        m->AddServiceEntry(qztest::StreamRecord(1, 0x100, "", "DVB-S"));
        m->AddServiceEntry(qztest::StreamRecord(1, 0x101, "", "DVB-S"));
        m->AddServiceEntry(qztest::StreamRecord(2, 0x200, "", "DVB-S"));
        return m;
    }();
    return *r;
}

// A valid block with every field set: inputs with an odd first byte are edits of it (pairs of a
// position and a byte value), so the reader gets past the counts into the later fields.
const std::string& SeedBlock()
{
    static const std::string seed = [] {
        const TPIDRemapper& r = Entries();
        TQZPageBlock b;
        b.SWVersion = "V 1.0";
        b.Serial = "00000001";
        b.OutputRate = 40000000;
        b.EITSources = {"Modul 1 Kanal 1", "Modul 2 Kanal 1"};
        b.EITItem = 1;
        b.Numbers = {50, 1, 1, 1, 1, 1};
        b.ARPTime = 3;
        for (int i = 0; i < r.Count(); ++i) {
            if (r.Entry(i)->Kind != PIDKind::ServiceHeading) continue;
            TQZPageBlock::TRow row{i, {}};
            for (int j = 0; j < r.Count(); ++j)
                if (j != i && r.Entry(j)->ServiceID == r.Entry(i)->ServiceID) row.Children.push_back(j);
            b.Tree.push_back(row);
        }
        b.SortColumn = 0;
        TMemoryStream s;
        WriteQZPageBlock(&s, b);
        return s.Data();
    }();
    return seed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes;
    if (size > 0 && (data[0] & 1)) {
        bytes = SeedBlock();
        for (size_t i = 1; i + 2 < size; i += 3) {
            const size_t pos = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % bytes.size();
            bytes[pos] = static_cast<char>(data[i + 2]);
        }
    } else {
        bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    TMemoryStream in(bytes);
    TQZPageBlock block;
    if (!ReadQZPageBlock(&in, Entries(), block)) {
        if (in.Position() != 0) std::abort();
        return 0;
    }
    TMemoryStream out;
    if (!WriteQZPageBlock(&out, block)) std::abort();
    TMemoryStream again(out.Data());
    TQZPageBlock back;
    if (!ReadQZPageBlock(&again, Entries(), back)) std::abort();
    TMemoryStream out2;
    WriteQZPageBlock(&out2, back);
    if (out2.Data() != out.Data()) std::abort();
    return 0;
}

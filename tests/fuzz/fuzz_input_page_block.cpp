// The input page's block of a configuration file from arbitrary bytes: the reader never crashes or
// reads past the end, and nothing of a block it accepts is lost by saving and loading it again.
//
// The table families are stored as pages of TS packets and are written back from the sub-tables they
// decoded into, so the first write of an accepted block is its canonical form: page flags, the reserved
// byte and the continuity counters as the sub-tables give them, and packets that decode into nothing
// dropped. A page whose packets do not decode leaves an empty sub-table behind (a heading without
// sections); it is written as an empty page, which the next load does not take up. A block whose decoded
// sub-tables would not come back from their stored form is refused by the reader. So:
// - every field outside the families (labels, lamps, log, status, both trees) is kept as it was read;
// - every sub-table with content is written back packet for packet, in its order;
// - from the second write on, the block is kept byte for byte.
#include "InputPageCore.h"
#include "Stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace InputPageCore;

std::string ServiceBytes(const TServiceNode& n)
{
    TMemoryStream u;
    n.Data->SaveToStream(&u);
    return u.Data() + char(n.Check);
}

bool SameServices(const TServiceTree& a, const TServiceTree& b)
{
    if (a.Roots.size() != b.Roots.size()) return false;
    for (size_t i = 0; i < a.Roots.size(); ++i) {
        const TServiceNode &x = *a.Roots[i], &y = *b.Roots[i];
        if (ServiceBytes(x) != ServiceBytes(y) || x.Children.size() != y.Children.size()) return false;
        for (size_t k = 0; k < x.Children.size(); ++k)
            if (ServiceBytes(*x.Children[k]) != ServiceBytes(*y.Children[k])) return false;
    }
    return true;
}

bool SameRates(const TRateTree& a, const TRateTree& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TRateNode &x = a[i], &y = b[i];
        if (x.PID != y.PID || x.Packets != y.Packets || x.Info != y.Info || !(x.Rate == y.Rate) ||
            !(x.Min == y.Min) || !(x.Max == y.Max) || x.Colour != y.Colour || x.Check != y.Check)
            return false;
    }
    return true;
}

bool SameFields(const TInputPageBlock& a, const TInputPageBlock& b)
{
    return a.SizeMB == b.SizeMB && std::equal(a.Labels, a.Labels + 7, b.Labels) && a.TSLamp == b.TSLamp &&
           std::equal(a.Labels2, a.Labels2 + 3, b.Labels2) && std::equal(a.TableLamps, a.TableLamps + 5, b.TableLamps) &&
           a.Log == b.Log && a.TSStatus == b.TSStatus;
}

bool SameContent(const TTableSet& a, const TTableSet& b)
{
    return StoredContent(a.NIT) == StoredContent(b.NIT) && StoredContent(a.SDT) == StoredContent(b.SDT) &&
           StoredContent(a.PAT) == StoredContent(b.PAT) && StoredContent(a.PMT) == StoredContent(b.PMT) &&
           StoredContent(a.CAT) == StoredContent(b.CAT);
}

std::string Write(TInputPageBlock& b)
{
    TMemoryStream s;
    // Writing into memory cannot fail.
    if (!WriteInputPageBlock(&s, b, *b.Tables, b.Rates, b.Services)) std::abort();
    return s.Data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
    TInputPageBlock block;
    block.ModuleType = "DVB-S";
    if (!ReadInputPageBlock(&in, block)) return 0;
    const std::string once = Write(block);

    TInputPageBlock again;
    again.ModuleType = "DVB-S";
    TMemoryStream back(once);
    if (!ReadInputPageBlock(&back, again) || back.Remaining() != 0) std::abort();
    if (!SameFields(block, again) || !SameRates(block.Rates, again.Rates) ||
        !SameServices(block.Services, again.Services) || !SameContent(*block.Tables, *again.Tables))
        std::abort();
    const std::string twice = Write(again);

    TInputPageBlock third;
    third.ModuleType = "DVB-S";
    TMemoryStream back2(twice);
    if (!ReadInputPageBlock(&back2, third) || back2.Remaining() != 0 || Write(third) != twice) std::abort();
    return 0;
}

// The input page's block of a configuration file from arbitrary bytes: the reader never crashes or
// reads past the end, and nothing of a block it accepts is lost by saving it again.
//
// The table families are stored as pages of TS packets and are written back from the sub-tables they
// decoded into: pages a family cannot decode are not kept, and the page flags, the reserved byte and the
// continuity counters are written as the decoded sub-tables give them. The first write of an accepted
// block is therefore its canonical form: from there every load and save keeps every byte, and every
// field outside the families (labels, lamps, log, status, both trees) is kept as it was read.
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
    if (!SameFields(block, again) || !SameRates(block.Rates, again.Rates) || !SameServices(block.Services, again.Services))
        std::abort();
    if (Write(again) != once) std::abort();
    return 0;
}

// The input page's block of a configuration file from arbitrary bytes: the reader never crashes or
// reads past the end, and a block it accepts is written and accepted again.
#include "InputPageCore.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace InputPageCore;
    TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
    TInputPageBlock block;
    block.ModuleType = "DVB-S";
    if (!ReadInputPageBlock(&in, block)) return 0;
    TMemoryStream once;
    if (!WriteInputPageBlock(&once, block, *block.Tables, block.Rates, block.Services)) return 0;
    TInputPageBlock again;
    again.ModuleType = "DVB-S";
    TMemoryStream back(once.Data());
    if (!ReadInputPageBlock(&back, again) || back.Remaining() != 0) std::abort();
    if (again.Rates.size() != block.Rates.size() || again.Services.Roots.size() != block.Services.Roots.size())
        std::abort();
    return 0;
}

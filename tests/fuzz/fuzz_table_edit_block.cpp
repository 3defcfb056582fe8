// The output-table generator's block of a configuration file from arbitrary bytes: the reader never
// crashes, allocates beyond the input or reads past the end; a block it accepts is written, and what
// was written is accepted again and written to the same bytes.
#include "Stream.h"
#include "TableEditBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
    TTableEditBlock block;
    if (!ReadTableEditBlock(&in, block)) return 0;
    TMemoryStream once;
    if (!WriteTableEditBlock(&once, block)) std::abort();
    TTableEditBlock again;
    TMemoryStream back(once.Data());
    if (!ReadTableEditBlock(&back, again) || back.Remaining() != 0) std::abort();
    if (again.CableDescriptors.size() != block.CableDescriptors.size() || again.CableGrid != block.CableGrid ||
        again.ChannelLists.size() != block.ChannelLists.size() || again.NetworkName != block.NetworkName)
        std::abort();
    TMemoryStream twice;
    if (!WriteTableEditBlock(&twice, again) || twice.Data() != once.Data()) std::abort();
    return 0;
}

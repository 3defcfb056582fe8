// Table-page collection from arbitrary packets (with the pages handed to the table families) and the
// per-PID rate computation over arbitrary datagrams.
#include "DVB_NIT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "DataRateGetter.h"
#include "Remux_Utils.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6) return 0;
    // Table wanted: PID, extension, table_id from the first five bytes; a small set of PIDs keeps
    // the packets relevant.
    static const uint16_t kPids[] = {0x0000, 0x0001, 0x0010, 0x0011, 0x0100, 0x1FFF};
    const uint16_t pid = kPids[data[0] % 6];
    const uint16_t ext = (data[1] & 1) ? 0xFFFF : static_cast<uint16_t>((data[2] << 8) | data[3]);
    uint8_t tid = data[4];
    const bool forceSync = (data[5] & 1) != 0;
    data += 6;
    size -= 6;

    TTSPacketList packets;
    for (size_t o = 0; o + 188 <= size; o += 188) {
        uint8_t p[188];
        for (size_t k = 0; k < 188; ++k) p[k] = data[o + k];
        if (forceSync) {
            p[0] = 0x47;
            p[1] = static_cast<uint8_t>((p[1] & 0xE0) | (pid >> 8));
            p[2] = static_cast<uint8_t>(pid & 0xFF);
            if (o == 0) { // a section start with the wanted table id right after the pointer field
                p[1] |= 0x40;
                p[3] = static_cast<uint8_t>((p[3] & 0x0F) | 0x10);
                p[4] = 0;
                tid = p[5];
            }
        }
        packets.Add(p);
    }
    AnalysisLog.clear();
    TRPageInfoArr pages;
    // A successful collection keeps only whole pages; a failed one may stop at the first cut page it
    // reports, and the families must then refuse what is left.
    if (CollectTablePagesOf(packets, pages, pid, ext, tid))
        for (const auto& page : pages)
            if (!page || !page->AllSectionsPresent()) __builtin_trap();
    TPMT pmt;
    TSDT sdt;
    TNIT nit;
    pmt.LoadFromPages(pages);
    sdt.LoadFromPages(pages);
    nit.LoadFromPages(pages);

    TByteBuffer buffer;
    for (size_t o = 0; o < size; o += 1460) buffer.Add(std::string(reinterpret_cast<const char*>(data + o), std::min<size_t>(1460, size - o)));
    TPIDRateList rates;
    int32_t elapsed = 0;
    ComputeBufferRates(buffer, 0, rates, elapsed);
    ComputeBufferRates(buffer, 188, rates, elapsed);
    ComputeBufferRates(buffer, -1, rates, elapsed);
    if (elapsed < 1) __builtin_trap();
    return 0;
}

// Arbitrary bytes as capture datagrams into the datagram analysis and the TS sample.
//
// Input: byte 0 picks the range and packet-size arguments; then records of a 16-bit length followed by
// that many bytes (what is left when the input ends early). Lengths with the top bit set make a device
// datagram: the bytes go into a 1460-byte datagram that ends with the trailer, so the packet and
// counter paths are reached often.
#include "Remux_Utils.h"
#include "SampleClass.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    size_t pos = 1;

    TBuffer buffer;
    for (int records = 0; pos + 2 <= size && records < 4096; ++records) {
        const uint16_t word = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        const bool device = (word & 0x8000) != 0;
        size_t length = (word & 0x7FFF) % (DatagramSize + 2);
        if (length > size - pos) length = size - pos;
        std::string d(reinterpret_cast<const char*>(data + pos), length);
        pos += length;
        if (device) {
            d.resize(DatagramSize, static_cast<char>(0x47));
            d.replace(DatagramTrailerOffset, DatagramTrailer.size(), DatagramTrailer);
            Check(IsDeviceDatagram(d));
        }
        buffer.Add(d);
    }
    const int count = buffer.Count();

    for (int i = 0; i < count; ++i) {
        const TDatagramBytes d = buffer[i];
        const int ps = DetectPacketSizeBytes(d);
        Check(ps == -1 || ps == 188 || ps == 204);
        for (int s : {188, 204}) {
            const int p = FindFirstPacketStart(d, s);
            Check(p >= -1 && p <= 204);
            if (p >= 0) Check(d[static_cast<size_t>(p)] == 0x47);
        }
        const int c = GetDatagramCounter(d);
        Check(c >= -1 && c <= 255);
        (void)GetHalvedTimeStamp(d);
    }

    int32_t lost = 0;
    const double percent = CountLostDatagrams(buffer, lost);
    Check(lost >= 0 && percent >= 0.0);
    int32_t first = -1, last = -1;
    const bool spanFound = FindLosslessSpan(buffer, first, last);
    Check(spanFound == (count > 0));
    if (spanFound) Check(first >= 0 && first <= last && last < count);

    int32_t elapsed = -1;
    Check(MeasureDataRate(buffer, elapsed, first, last) >= 0 && elapsed >= 0);
    // Ranges from the mode byte, also outside the buffer.
    const int32_t a = static_cast<int32_t>(mode & 0x0F) - 2;
    const int32_t b = static_cast<int32_t>(mode >> 4) - 2;
    (void)MeasureDataRateBytes(buffer, elapsed, a, b);

    const int sizes[] = {0, 188, 204, 100};
    const int size0 = sizes[mode & 3];
    TTSPacketList packets;
    ExtractTSPackets(buffer, a, b, size0, packets);
    Check(packets.Count() <= (count + 1) * (DatagramTSBytes / 188 + 1));
    TPIDRateList list;
    CountPacketsPerPID(packets, list);
    int64_t total = 0;
    for (const auto& r : list) total += r.Count;
    Check(total == packets.Count());
    CountPIDPacketsBytes(buffer, &list, b, size0, a);

    // The packets walked in place in the datagrams are the packets ExtractTSPackets copies out, and
    // per-PID counts and table pages from the view equal those from the copy.
    TTSPacketList view;
    view.SetView(&buffer, a, b, size0);
    TPIDRateList fromView, fromCopy;
    CountPacketsPerPID(view, fromView);
    CountPacketsPerPID(packets, fromCopy);
    Check(fromView.size() == fromCopy.size());
    for (size_t k = 0; k < fromView.size(); ++k)
        Check(fromView[k].PID == fromCopy[k].PID && fromView[k].Count == fromCopy[k].Count);
    static const uint16_t kPids[] = {0x0000, 0x0010, 0x0011, 0x0100};
    const uint16_t pid = kPids[(mode >> 2) & 3];
    const uint8_t tid = pid == 0 ? 0x00 : pid == 0x10 ? 0x40 : pid == 0x11 ? 0x46 : 0x02;
    TRPageInfoArr pagesView, pagesCopy;
    Check(CollectTablePagesOf(view, pagesView, pid, 0xFFFF, tid) ==
          CollectTablePagesOf(packets, pagesCopy, pid, 0xFFFF, tid));
    Check(pagesView.size() == pagesCopy.size());
    for (size_t k = 0; k < pagesView.size(); ++k)
        Check(pagesView[k]->Packets == pagesCopy[k]->Packets && pagesView[k]->Present == pagesCopy[k]->Present);
    Check(view.IsView() && view.Data() == packets.Data());
    AnalysisLog.clear();

    TTSSample sample;
    sample.SetData(std::move(buffer));
    const bool valid = sample.Analyse((mode & 0x80) != 0);
    if (valid) Check(sample.IsValid() && sample.PacketSize >= 188);
    total = 0;
    for (const auto& r : sample.PIDStats) {
        total += r.Count;
        Check(r.Rate >= 0.0 && sample.GetPIDRate(r.PID) == r.Rate);
    }
    if ((mode & 0x80) == 0) Check(total == sample.Packets.Count());
    return 0;
}

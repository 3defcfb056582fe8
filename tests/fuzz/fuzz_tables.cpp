// Arbitrary packets into the table families: page loading, reassembly, section and descriptor decode,
// re-serialisation, page building and the family and page stream records.
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "DVB_Utils.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct TKind {
    uint16_t PID;
    uint8_t TID;
};
const TKind kKinds[] = {{0x0000, 0x00}, {0x0001, 0x01}, {0x0010, 0x40}, {0x0010, 0x41},
                        {0x0011, 0x42}, {0x0011, 0x46}, {0x0100, 0x02}, {0x0100, 0x02}};

// Every decoded section must serialise back to the bytes it was read from (the NIT may leave unread
// bytes between its transport stream loop and the CRC, which come back as zeros: size only).
void CheckSections(const TSITable& family)
{
    for (int i = 0; i < family.GetTableCount(); ++i) {
        const TBasicTable* t = family.GetTable(i);
        if (!t) continue;
        for (int s = 0; s < t->GetSectionCount(); ++s) {
            const TBasicSection* sec = t->GetSection(s);
            if (!sec) continue;
            TDynByteArray received;
            t->GetSectionData(s, received);
            TDynByteArray data;
            if (!sec->GetData(data) || data.size() != received.size() + 1) std::abort();
            if (family.Kind != DVB_Const::KindNIT &&
                !std::equal(received.begin(), received.end(), data.begin() + 1))
                std::abort();
            if (sec->CRCValid && sec->CalcCRC() != sec->CRC && family.Kind != DVB_Const::KindNIT) std::abort();
        }
    }
}

void Exercise(TSITable& family, const TRPageInfoArr& pages)
{
    family.LoadFromPages(pages);
    CheckSections(family);
    TRPageInfoArr built;
    family.BuildPages(built);
    TMemoryStream block;
    family.SaveToStream(&block);
    block.SetPosition(0);
    family.LoadFromStream(&block);
    CheckSections(family);
}

std::vector<std::string> Packets(const uint8_t* data, size_t size, bool forceSync)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < size && out.size() < 64; at += 188) {
        std::string p(reinterpret_cast<const char*>(data + at), std::min<size_t>(188, size - at));
        if (p.size() < 188 && (p.size() & 1)) p.resize(188, '\xFF'); // odd tails padded, even ones kept short
        if (forceSync && !p.empty()) p[0] = 0x47;
        out.push_back(std::move(p));
    }
    return out;
}

// Treats the input as a section body, seals it with a correct CRC and cuts it into packets, so the
// decoders also see sections that pass the CRC check.
std::vector<std::string> SealedSection(const uint8_t* data, size_t size, uint8_t tid, uint16_t pid)
{
    TDynByteArray s = {tid, 0xB0, 0, 0x00, 0x01, 0xC1, 0x00, 0x00};
    const size_t body = std::min<size_t>(size, 1000);
    s.insert(s.end(), data, data + body);
    const size_t sl = s.size() - 3 + 4;
    s[1] = static_cast<uint8_t>(0xB0 | (sl >> 8));
    s[2] = static_cast<uint8_t>(sl);
    const uint32_t crc = Crc32Mpeg2(s.data(), static_cast<int>(s.size()) - 1, 0xFFFFFFFFu);
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
    s.insert(s.begin(), 0x00);
    TPATTable carrier;
    carrier.PID = pid;
    std::vector<std::string> out;
    PacketizeSection(&carrier, s, 15, &out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t mode = data[0];
    const TKind kind = kKinds[mode & 7];
    data += 1;
    size -= 1;

    std::vector<std::string> packets = (mode & 0x10) ? SealedSection(data, size, kind.TID, kind.PID)
                                                     : Packets(data, size, (mode & 0x08) != 0);
    for (const auto& p : packets) {
        GetSectionStartIdx(p, 0xFFFF);
        GetSectionStartIdx(p, static_cast<uint16_t>(mode));
        GetSectionPacketCount(p, 0xFFFF);
        GetTableExtension(static_cast<uint8_t>(mode % 6), p, 0xFFFF);
        GetSDTTransportStreamId(p);
    }

    TRPageInfoArr pages;
    AddPage({kind.PID, kind.TID, static_cast<uint16_t>((mode & 0x20) ? 1 : 0xFFFF)}, pages);
    pages[0]->Packets = packets;
    if (mode & 0x40) { // a second page of another kind with the same packets
        const TKind other = kKinds[(mode >> 1) & 7];
        AddPage({other.PID, other.TID, 1}, pages);
        pages[1]->Packets = packets;
    }

    TPAT pat;
    TPMT pmt;
    TSDT sdt;
    TNIT nit;
    TCAT cat;
    for (TSITable* f : std::initializer_list<TSITable*>{&pat, &pmt, &sdt, &nit, &cat}) {
        f->DescriptorContext().OnMessage = [](const std::string&) {};
        Exercise(*f, pages);
    }

    // The same bytes as stream records.
    const std::string raw(reinterpret_cast<const char*>(data), size);
    TMemoryStream s1(raw);
    TRPageInfo page;
    page.LoadFromStream(&s1);
    TMemoryStream s2(raw);
    sdt.LoadFromStream(&s2);
    CheckSections(sdt);
    return 0;
}

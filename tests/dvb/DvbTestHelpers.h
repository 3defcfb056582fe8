#pragma once
// Fixtures for the table tests: packets and sections built in code, a page collector for captures.
#include "DVB_Descriptors.h"
#include "DVB_Globals.h"
#include "DVB_Utils.h"

#include <memory>

#include <cstdint>
#include <string>
#include <vector>

namespace dvbtest {

// A 188-byte packet: header, optional adaptation field of afLength bytes after its length byte
// (afc 3), pointer_field when pusi, then payload, filled with 0xFF.
std::string MakePacket(uint16_t pid, bool pusi, uint8_t cc, const TDynByteArray& payload, int pointer = 0,
                       int afLength = -1);

// A long-form section from table_id on with header fields, body and a correct CRC (or crcXor applied).
TDynByteArray MakeSection(uint8_t tableId, uint16_t ext, uint8_t version, uint8_t sectionNo, uint8_t lastSectionNo,
                          const TDynByteArray& body, uint32_t crcXor = 0);

// Sections cut into packets back to back: a new section starts right after the previous one, in the
// same packet when there is room (pointer_field pointing at it), counters running on from cc + 1.
std::vector<std::string> PackSections(uint16_t pid, const std::vector<TDynByteArray>& sections, uint8_t cc = 15);
// Each section from a packet of its own (pointer_field 0), counters running on from cc + 1.
std::vector<std::string> SeparateSections(uint16_t pid, const std::vector<TDynByteArray>& sections, uint8_t cc = 15);

// A descriptor: tag, length, payload.
TDynByteArray Desc(uint8_t tag, const TDynByteArray& payload);
TDynByteArray Cat(std::initializer_list<TDynByteArray> parts);

// Packets of a .ts file (188-byte units; a trailing partial packet is dropped).
std::vector<std::string> ReadTsPackets(const std::string& path);

// Collects the packets of every section of the table (pid, tableId, ext or any) into pages, one per
// extension, as the sample analysis does: a section's start packet and the following packets of the
// PID with consecutive counters, each section once. Incomplete pages are dropped.
void CollectPages(const std::vector<std::string>& packets, uint16_t pid, uint8_t tableId, uint16_t ext,
                  TRPageInfoArr& pages);

// Section bytes of a decoded section as GetData gives them, without the pointer_field.
TDynByteArray SectionOf(const TBasicSection& section);

// A section we built, decoded back through our table classes: its bytes (from GetData, without the
// pointer_field) must carry a good CRC and the length its header gives; nullptr otherwise.
template <typename TSection>
std::unique_ptr<TSection> DecodeBuiltSection(const TBasicSection* s, TDynByteArray* bytesOut = nullptr)
{
    if (!s) return nullptr;
    TDynByteArray b;
    if (!s->GetData(b) || b.size() < 5) return nullptr;
    const uint8_t* sec = b.data() + 1;
    const size_t size = b.size() - 1;
    if (Crc32Mpeg2(sec, static_cast<int>(size) - 1, 0xFFFFFFFF) != 0) return nullptr; // CRC over all = 0
    auto d = std::make_unique<TSection>();
    d->ReadHeader(sec);
    TDescriptorContext ctx;
    if (size != size_t(d->section_length) + 3 || !d->ReadBody(sec, size, ctx)) return nullptr;
    if (bytesOut) *bytesOut = b;
    return d;
}

} // namespace dvbtest

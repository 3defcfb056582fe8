/*
 * Reads and writes the conditional access table. Each section body is one descriptor loop, and
 * TCAT holds a single sub-table of table id 0x01 that it loads from PID 0x0001.
 */
#include "DVB_CAT.h"

using namespace DVB_Const;

bool TCASection::ReadBody(const uint8_t* s, size_t size, TDescriptorContext& ctx)
{
    // The list is emptied before the size check, so a section that is too short leaves no old
    // descriptors behind.
    Descriptors.clear();
    if (size < 12) return false;
    size_t pos = 8;
    // The loop starts after the first 8 bytes and spans size - 12 bytes, which leaves the last 4
    // bytes out. For example, a 20-byte section gives 8 bytes of descriptors.
    return ReadDescriptorLoop(ctx, Descriptors, s, size, pos, size - 12);
}

bool TCASection::WriteBody(TDynByteArray& body) const
{
    return AppendDescriptorData(Descriptors, body);
}

int TCATTable::AddSection(uint8_t tableId)
{
    return AppendSection(std::make_unique<TCASection>(), tableId, true);
}

TCAT::TCAT()
{
    Kind = KindCAT;
    AppendTable(std::make_unique<TCATTable>(TID_CAT), "CAT");
}

void TCAT::Clear()
{
    // Drops every table after the first, then empties the first, so the CAT table made by the
    // constructor survives.
    TruncateTables(1);
    ClearTable(0);
}

bool TCAT::LoadFromPages(const TRPageInfoArr& pages)
{
    return LoadFirstTableFromPages(pages, PID_CAT, TID_CAT);
}

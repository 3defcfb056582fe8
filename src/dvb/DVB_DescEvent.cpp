/*
 * Converts the event-related DVB descriptors with tags 0x4D to 0x55 between payload bytes and
 * typed fields, with one SetData and GetData pair per class and a function that registers them in
 * the factory table. SetData walks a TDescReader bounded by Length in wire order, splitting packed
 * bytes with shifts and masks and keeping list entries only when each reads in full. GetData
 * writes the same fields through a TDescWriter, masking each with Bits. Count fields are checked
 * against the data they count on the way out, as with the extended event's LengthOfItems and the
 * mosaic's elementary cell count. Classes that hold lists empty them when a read fails.
 */
#include "DVB_DescEvent.h"

#include "DVB_DescListIO.h"

using namespace desclist;

// ---- 0x4D short event

bool TShortEventDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // A 24-bit language code comes before two counted strings, the name and then the text, each
    // read with its count by ReadCounted.
    LanguageCode = r.U24();
    ReadCounted(r, EventNameLength, EventName);
    ReadCounted(r, TextLength, Text);
    return FinishRead(r, TrailingBytes);
}

bool TShortEventDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U24(Bits(LanguageCode, 24));
    w.U8(EventNameLength);
    // WriteCounted writes EventName under EventNameLength, the pairing that ReadCounted undoes in
    // SetData.
    WriteCounted(w, EventName, EventNameLength);
    w.U8(TextLength);
    WriteCounted(w, Text, TextLength);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x4E extended event

bool TExtendedEventDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    Items.clear();
    TDescReader r(bytes, size, Length);
    // For b2 = 0x13, DescriptorNumber is 1 and LastDescriptorNumber is 3.
    const uint8_t b2 = r.U8();
    DescriptorNumber = b2 >> 4;
    LastDescriptorNumber = b2 & 0x0F;
    LanguageCode = r.U24();
    LengthOfItems = r.U8();
    // Items are read through a sub-reader of LengthOfItems bytes, and the loop ends when that
    // region is used up. Text is then read from r.
    TDescReader items = r.Sub(LengthOfItems);
    while (r.Ok() && items.Ok() && !items.AtEnd()) {
        TExtendedEventEntry e;
        ReadCounted(items, e.ItemDescriptionLength, e.ItemDescription);
        ReadCounted(items, e.ItemLength, e.Item);
        // A failed item fails the outer reader too, which ends the loop and clears Items below.
        if (!items.Ok()) r.Fail(); // an item runs past length_of_items
        else Items.push_back(std::move(e));
    }
    ReadCounted(r, TextLength, Text);
    if (!r.Ok()) Items.clear();
    return FinishRead(r, TrailingBytes);
}

bool TExtendedEventDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(DescriptorNumber, 4) << 4) | Bits(LastDescriptorNumber, 4));
    w.U24(Bits(LanguageCode, 24));
    w.U8(LengthOfItems);
    // The start of the items is recorded so that their written span can be compared with
    // LengthOfItems.
    const size_t itemsStart = w.Pos();
    for (const auto& e : Items) {
        w.U8(e.ItemDescriptionLength);
        WriteCounted(w, e.ItemDescription, e.ItemDescriptionLength);
        w.U8(e.ItemLength);
        WriteCounted(w, e.Item, e.ItemLength);
    }
    // One item with a 3-byte description and a 5-byte item spans 1+3+1+5 = 10 bytes, so
    // LengthOfItems must be 10. Any other value fails the write.
    if (w.Pos() - itemsStart != LengthOfItems) w.Fail();
    w.U8(TextLength);
    WriteCounted(w, Text, TextLength);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x4F time-shifted event

bool TTimeShiftedEventDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Two 16-bit ids, service then event, and the rest goes to TrailingBytes.
    ReferenceServiceId = r.U16();
    ReferenceEventId = r.U16();
    return FinishRead(r, TrailingBytes);
}

bool TTimeShiftedEventDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U16(ReferenceServiceId);
    w.U16(ReferenceEventId);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x50 component

bool TComponentDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    const uint8_t b2 = r.U8();
    // For b2 = 0xF3, Reserved is 15 and StreamContent is 3.
    Reserved = b2 >> 4;
    StreamContent = b2 & 0x0F;
    ComponentType = r.U8();
    ComponentTag = r.U8();
    LanguageCode = r.U24();
    // Text takes every byte left after the six fixed bytes, and it is cleared when the read fails.
    r.Str(r.Left(), Text);
    if (!r.Ok()) Text.clear();
    return r.Ok();
}

bool TComponentDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(Reserved, 4) << 4) | Bits(StreamContent, 4));
    w.U8(ComponentType);
    w.U8(ComponentTag);
    w.U24(Bits(LanguageCode, 24));
    w.Str(Text);
    return w.Finish();
}

// ---- 0x51 mosaic

namespace {

// Identifier bytes a cell carries after its linkage byte.
size_t LinkedIdBytes(uint8_t linkage)
{
    // This mirrors the fields SetData reads for each linkage: 1 gives a bouquet id, 2 and 3 give
    // three ids, and 4 gives those plus an event id. Any other value carries nothing.
    switch (linkage) {
    case 1: return 2;
    case 2:
    case 3: return 6;
    case 4: return 8;
    default: return 0;
    }
}

} // namespace

bool TMosaicDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    Cells.clear();
    TDescReader r(bytes, size, Length);
    const uint8_t b2 = r.U8();
    MosaicEntryPoint = b2 >> 7;
    // For b2 = 0xB5, MosaicEntryPoint is 1, the horizontal count is 3, Reserved is 0 and the
    // vertical count is 5.
    NumberOfHorizontalElementaryCells = (b2 >> 4) & 7;
    Reserved = (b2 >> 3) & 1;
    NumberOfVerticalElementaryCells = b2 & 7;
    while (r.Ok() && !r.AtEnd()) {
        auto c = std::make_unique<TMosaicCellEntry>();
        const uint16_t e01 = r.U16();
        // For e01 = 0x0C0B, LogicalCellId is 3, Reserved is 1 and LogicalCellPresentationInfo is
        // 3.
        c->LogicalCellId = static_cast<uint8_t>(e01 >> 10);
        c->Reserved = static_cast<uint8_t>((e01 >> 3) & 0x7F);
        c->LogicalCellPresentationInfo = e01 & 7;
        c->ElementaryCellFieldLength = r.U8();
        // Each elementary cell is one byte split into two reserved bits and a 6-bit id. The loop
        // stops early once the reader fails.
        for (unsigned i = 0; i < c->ElementaryCellFieldLength && r.Ok(); ++i) {
            const uint8_t v = r.U8();
            c->ElementaryCells.push_back({static_cast<uint8_t>(v >> 6), static_cast<uint8_t>(v & 0x3F)});
        }
        c->CellLinkageInfo = r.U8();
        switch (c->CellLinkageInfo) {
        case 1: c->BouquetId = r.U16(); break;
        case 2:
        case 3:
        case 4:
            c->OriginalNetworkId = r.U16();
            c->TransportStreamId = r.U16();
            c->ServiceId = r.U16();
            if (c->CellLinkageInfo == 4) c->EventId = r.U16();
            break;
        default: break;
        }
        // A cell is kept only if every read for it succeeded. On failure the whole list is cleared
        // below.
        if (r.Ok()) Cells.push_back(std::move(c));
    }
    if (!r.Ok()) Cells.clear();
    return r.Ok();
}

bool TMosaicDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(MosaicEntryPoint, 1) << 7) | (Bits(NumberOfHorizontalElementaryCells, 3) << 4) |
         (Bits(Reserved, 1) << 3) | Bits(NumberOfVerticalElementaryCells, 3));
    for (const auto& c : Cells) {
        // Null cell pointers are skipped and write nothing.
        if (!c) continue;
        w.U16((Bits(c->LogicalCellId, 6) << 10) | (Bits(c->Reserved, 7) << 3) | Bits(c->LogicalCellPresentationInfo, 3));
        // The field length must equal the number of stored elementary cells. A mismatch fails the
        // write, but the cell is still written.
        if (c->ElementaryCells.size() != c->ElementaryCellFieldLength) w.Fail();
        w.U8(c->ElementaryCellFieldLength);
        for (const auto& e : c->ElementaryCells) w.U8((Bits(e.Reserved, 2) << 6) | Bits(e.ElementaryCellId, 6));
        w.U8(c->CellLinkageInfo);
        // The byte count picks the fields: a count of 8 (linkage 4) writes the three ids and then
        // the event id.
        const size_t ids = LinkedIdBytes(c->CellLinkageInfo);
        if (ids == 2) w.U16(c->BouquetId);
        if (ids >= 6) {
            w.U16(c->OriginalNetworkId);
            w.U16(c->TransportStreamId);
            w.U16(c->ServiceId);
        }
        if (ids == 8) w.U16(c->EventId);
    }
    return w.Finish();
}

// ---- 0x52 stream identifier

bool TStreamIdentifierDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    ComponentTag = r.U8();
    return FinishRead(r, TrailingBytes);
}

bool TStreamIdentifierDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8(ComponentTag);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x53 CA identifier

bool TCAIdentifierDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Only whole 2-byte CA system ids are taken. Five bytes give two ids and one trailing byte.
    ReadWhole(r, 2, CASystemIds, [](TDescReader& e, uint16_t& id) { id = e.U16(); });
    return FinishRead(r, TrailingBytes);
}

bool TCAIdentifierDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (uint16_t id : CASystemIds) w.U16(id);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x54 content

bool TContentDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    ReadWhole(r, 2, Entries, [](TDescReader& e, TContentEntry& c) {
        // For entry bytes 0x31 and 0x0F, the content levels are 3 and 1 and the user nibbles are 0
        // and 15.
        const uint8_t e0 = e.U8();
        const uint8_t e1 = e.U8();
        c.ContentNibbleLevel1 = e0 >> 4;
        c.ContentNibbleLevel2 = e0 & 0x0F;
        c.UserNibble1 = e1 >> 4;
        c.UserNibble2 = e1 & 0x0F;
    });
    return FinishRead(r, TrailingBytes);
}

bool TContentDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& c : Entries) {
        w.U8((Bits(c.ContentNibbleLevel1, 4) << 4) | Bits(c.ContentNibbleLevel2, 4));
        w.U8((Bits(c.UserNibble1, 4) << 4) | Bits(c.UserNibble2, 4));
    }
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x55 parental rating

bool TParentalRatingDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    ReadWhole(r, 4, Entries, [](TDescReader& e, TParentalRatingEntry& p) {
        // Each rating entry is four bytes: a 24-bit country code followed by a rating byte.
        p.CountryCode = e.U24();
        p.Rating = e.U8();
    });
    return FinishRead(r, TrailingBytes);
}

bool TParentalRatingDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& p : Entries) {
        w.U24(Bits(p.CountryCode, 24));
        w.U8(p.Rating);
    }
    return FinishWrite(w, TrailingBytes);
}

void RegisterEventDescriptorClasses(std::array<TDescriptorCreateFn, 256>& ordinary)
{
    // Each creator goes into the slot indexed by its tag.
    ordinary[0x4D] = &NewDescriptorOf<TShortEventDescriptor>;
    ordinary[0x4E] = &NewDescriptorOf<TExtendedEventDescriptor>;
    ordinary[0x4F] = &NewDescriptorOf<TTimeShiftedEventDescriptor>;
    ordinary[0x50] = &NewDescriptorOf<TComponentDescriptor>;
    ordinary[0x51] = &NewDescriptorOf<TMosaicDescriptor>;
    ordinary[0x52] = &NewDescriptorOf<TStreamIdentifierDescriptor>;
    ordinary[0x53] = &NewDescriptorOf<TCAIdentifierDescriptor>;
    ordinary[0x54] = &NewDescriptorOf<TContentDescriptor>;
    ordinary[0x55] = &NewDescriptorOf<TParentalRatingDescriptor>;
}

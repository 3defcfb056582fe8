/*
 * Converts DVB descriptors with tags 0x60 to 0x66 and 0x6A to 0x72 between their payload bytes and
 * typed fields, with one SetData and GetData pair per class. SetData builds a TDescReader over the
 * payload, bounded by Length, reads fields in wire order and splits packed bytes with shifts and
 * masks. GetData builds a TDescWriter with Tag and Length, masks each field to its width with Bits
 * and writes the fields back in the same order. Most classes end through FinishRead and
 * FinishWrite with a TrailingBytes buffer. A few keep the remainder themselves through Rest and
 * Bytes. Classes that hold lists empty them when a read fails, and RegisterDVB3DescriptorClasses
 * puts each class's creator into the factory table at its tag.
 */
#include "DVB_DescDVB3.h"

#include "DVB_DescListIO.h"

using namespace desclist;

// ---- 0x60 service move

bool TServiceMoveDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    // The three ids are read in wire order, two bytes each, and what follows them is handed to
    // FinishRead together with TrailingBytes.
    TDescReader r(bytes, size, Length);
    NewOriginalNetworkId = r.U16();
    NewTransportStreamId = r.U16();
    NewServiceId = r.U16();
    return FinishRead(r, TrailingBytes);
}

bool TServiceMoveDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    // The ids are held as int32_t, so Bits keeps only their low 16 bits before writing: 0x12345
    // goes out as 0x2345.
    w.U16(Bits(static_cast<uint32_t>(NewOriginalNetworkId), 16));
    w.U16(Bits(static_cast<uint32_t>(NewTransportStreamId), 16));
    w.U16(Bits(static_cast<uint32_t>(NewServiceId), 16));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x61 short smoothing buffer

bool TShortSmoothingBufferDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // The first payload byte packs two fields. For 0xC5, SbSize is 3 (the top two bits) and
    // SbLeakRate is 5 (the low six bits).
    const uint8_t b2 = r.U8();
    SbSize = b2 >> 6;
    SbLeakRate = b2 & 0x3F;
    // Every byte after the packed byte goes to ReservedBytes, and they are cleared after a failed
    // read so no partial remainder is kept.
    r.Rest(ReservedBytes);
    if (!r.Ok()) ReservedBytes.clear();
    return r.Ok();
}

bool TShortSmoothingBufferDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    // Bits cuts each value to its width, so an oversized SbLeakRate cannot spill into the SbSize
    // bits. ReservedBytes follow unchanged.
    w.U8((Bits(SbSize, 2) << 6) | Bits(SbLeakRate, 6));
    w.Bytes(ReservedBytes);
    return w.Finish();
}

// ---- 0x62 frequency list

bool TFreqListDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    const uint8_t b2 = r.U8();
    // For b2 = 0x0E, Reserved is 3 and CodingType is 2.
    Reserved = b2 >> 2;
    CodingType = b2 & 3;
    // Only whole four-byte frequencies are taken. Eleven bytes after the first byte give two
    // frequencies and leave three bytes for TrailingBytes.
    ReadWhole(r, 4, Frequencies, [](TDescReader& e, uint32_t& f) { f = e.U32(); });
    return FinishRead(r, TrailingBytes);
}

bool TFreqListDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(Reserved, 6) << 2) | Bits(CodingType, 2));
    // Frequencies are written in list order as full 32-bit values, without masking.
    for (uint32_t f : Frequencies) w.U32(f);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x63 partial transport stream

bool TPartialTSDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // The payload is three groups of 24, 24 and 16 bits, each with two reserved bits on top. For
    // g1 = 0xC00010, Reserved1 is 3 and PeakRate is 16.
    const uint32_t g1 = r.U24();
    const uint32_t g2 = r.U24();
    const uint16_t g3 = r.U16();
    Reserved1 = static_cast<uint8_t>(g1 >> 22);
    PeakRate = static_cast<int32_t>(Bits(g1, 22));
    Reserved2 = static_cast<uint8_t>(g2 >> 22);
    MinimumOverallSmoothingRate = static_cast<int32_t>(Bits(g2, 22));
    Reserved3 = static_cast<uint8_t>(g3 >> 14);
    MaximumOverallSmoothingBuffer = static_cast<uint16_t>(Bits(g3, 14));
    return FinishRead(r, TrailingBytes);
}

bool TPartialTSDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    // Each group is rebuilt as two reserved bits above the masked value, the reverse of SetData.
    // The int32_t rates are cast to unsigned before Bits keeps 22 bits.
    w.U24((Bits(Reserved1, 2) << 22) | Bits(static_cast<uint32_t>(PeakRate), 22));
    w.U24((Bits(Reserved2, 2) << 22) | Bits(static_cast<uint32_t>(MinimumOverallSmoothingRate), 22));
    w.U16((Bits(Reserved3, 2) << 14) | Bits(MaximumOverallSmoothingBuffer, 14));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x64 data broadcast

bool TDataBroadcastDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    DataBroadcastId = r.U16();
    ComponentTag = r.U8();
    // SelectorLength gives how many selector bytes are read into SelectorBytes before the 24-bit
    // language code.
    SelectorLength = r.U8();
    r.Bytes(SelectorLength, SelectorBytes);
    LanguageCode = r.U24();
    // ReadCounted takes TextLength and Text together, the counterpart of the U8 count and
    // WriteCounted in GetData.
    ReadCounted(r, TextLength, Text);
    // A failed read also drops the selector, so no half-filled selector remains.
    if (!r.Ok()) SelectorBytes.clear();
    return FinishRead(r, TrailingBytes);
}

bool TDataBroadcastDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U16(DataBroadcastId);
    w.U8(ComponentTag);
    w.U8(SelectorLength);
    // WriteCounted pairs SelectorBytes with the SelectorLength written just before it. Text and
    // TextLength are paired the same way below.
    WriteCounted(w, SelectorBytes, SelectorLength);
    w.U24(Bits(LanguageCode, 24));
    w.U8(TextLength);
    WriteCounted(w, Text, TextLength);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x65 scrambling

bool TScramblingDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // The single byte after the header is the mode. Anything after it goes to TrailingBytes
    // through FinishRead.
    ScramblingMode = r.U8();
    return FinishRead(r, TrailingBytes);
}

bool TScramblingDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8(ScramblingMode);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x66 data broadcast id

bool TDataBroadcastIDDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    DataBroadcastId = r.U16(); // fails for a Length below 2: no negative count
    // Every byte after the id becomes IdSelectorBytes, so this class has no separate trailing
    // buffer.
    r.Rest(IdSelectorBytes);
    if (!r.Ok()) IdSelectorBytes.clear();
    return r.Ok();
}

bool TDataBroadcastIDDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U16(DataBroadcastId);
    // The selector bytes are written as stored, and their count is not compared with anything
    // here.
    w.Bytes(IdSelectorBytes);
    return w.Finish();
}

// ---- 0x6A AC-3

bool TAC3Descriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    const uint8_t b2 = r.U8();
    // For b2 = 0xA3 the four flags are 1, 0, 1 and 0 and Reserved is 3, so only the ComponentType
    // and Mainid bytes follow.
    ComponentTypeFlag = b2 >> 7;
    BsidFlag = (b2 >> 6) & 1;
    MainidFlag = (b2 >> 5) & 1;
    AsvcFlag = (b2 >> 4) & 1;
    Reserved = b2 & 0x0F;
    // A flag whose byte lies past Length fails the read: no negative additional-info count.
    ComponentType = ComponentTypeFlag ? r.U8() : 0;
    Bsid = BsidFlag ? r.U8() : 0;
    Mainid = MainidFlag ? r.U8() : 0;
    Asvc = AsvcFlag ? r.U8() : 0;
    // Whatever follows the optional bytes is AdditionalInfo, which is cleared when any read
    // failed.
    r.Rest(AdditionalInfo);
    if (!r.Ok()) AdditionalInfo.clear();
    return r.Ok();
}

bool TAC3Descriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(ComponentTypeFlag, 1) << 7) | (Bits(BsidFlag, 1) << 6) | (Bits(MainidFlag, 1) << 5) |
         (Bits(AsvcFlag, 1) << 4) | Bits(Reserved, 4));
    // Each optional byte is written only when its masked flag is set, the same bit written above.
    // A flag holding 2 masks to 0 and leaves its byte out in both places.
    if (Bits(ComponentTypeFlag, 1)) w.U8(ComponentType);
    if (Bits(BsidFlag, 1)) w.U8(Bsid);
    if (Bits(MainidFlag, 1)) w.U8(Mainid);
    if (Bits(AsvcFlag, 1)) w.U8(Asvc);
    w.Bytes(AdditionalInfo);
    return w.Finish();
}

// ---- 0x6B ancillary data

bool TAncillaryDataDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // One identifier byte, and any further bytes go to TrailingBytes.
    AncillaryDataIdentifier = r.U8();
    return FinishRead(r, TrailingBytes);
}

bool TAncillaryDataDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8(AncillaryDataIdentifier);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x6C cell list, 0x6D cell frequency link

namespace {

// The two 12-bit extents of a cell or subcell in one 24-bit group, latitude extent on top.
void ReadExtents(TDescReader& r, uint16_t& latitude, uint16_t& longitude)
{
    // For g = 0x123456, the latitude extent is 0x123 and the longitude extent is 0x456.
    const uint32_t g = r.U24();
    latitude = static_cast<uint16_t>(g >> 12);
    longitude = static_cast<uint16_t>(Bits(g, 12));
}

void WriteExtents(TDescWriter& w, uint16_t latitude, uint16_t longitude)
{
    // Both extents are cut to 12 bits, so an extent above 0xFFF loses its high bits instead of
    // overwriting the other extent.
    w.U24((Bits(latitude, 12) << 12) | Bits(longitude, 12));
}

// Reads the subcell loop of loopLength bytes: whole subcells, then the rest of the loop.
template <typename S, typename ReadFn>
void ReadSubcells(TDescReader& r, uint8_t loopLength, size_t subcellSize, std::vector<S>& subcells,
                  TDynByteArray& rest, ReadFn read)
{
    // The loop is read through its own reader of loopLength bytes taken from r. For loopLength 19
    // and 8-byte subcells, two subcells are read and three bytes go to rest.
    TDescReader loop = r.Sub(loopLength);
    ReadWhole(loop, subcellSize, subcells, read);
    loop.Rest(rest);
    // A failure inside the loop is carried to the outer reader, so the caller sees one failed
    // read.
    if (!loop.Ok()) r.Fail();
}

} // namespace

bool TCellListDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    // Entries is cleared first so a repeated SetData does not append to an earlier parse.
    Entries.clear();
    TDescReader r(bytes, size, Length);
    // Each pass reads one cell: three 16-bit values, the 3-byte extents group, the loop length
    // byte and then the loop.
    while (r.Ok() && !r.AtEnd()) {
        TCellListEntry e;
        e.CellId = r.U16();
        e.CellLatitude = r.U16();
        e.CellLongitude = r.U16();
        ReadExtents(r, e.CellExtentOfLatitude, e.CellExtentOfLongitude);
        e.SubcellInfoLoopLength = r.U8();
        ReadSubcells(r, e.SubcellInfoLoopLength, 8, e.Subcells, e.SubcellRest, [](TDescReader& s, TSubcellEntry& c) {
            c.CellIdExtension = s.U8();
            c.SubcellLatitude = s.U16();
            c.SubcellLongitude = s.U16();
            ReadExtents(s, c.SubcellExtentOfLatitude, c.SubcellExtentOfLongitude);
        });
        if (r.Ok()) Entries.push_back(std::move(e));
    }
    // On failure the list is emptied, so a failed read never leaves a partial cell list.
    if (!r.Ok()) Entries.clear();
    return r.Ok();
}

bool TCellListDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& e : Entries) {
        w.U16(e.CellId);
        w.U16(e.CellLatitude);
        w.U16(e.CellLongitude);
        WriteExtents(w, e.CellExtentOfLatitude, e.CellExtentOfLongitude);
        w.U8(e.SubcellInfoLoopLength);
        // The stated loop length must equal what is written: two subcells and three rest bytes
        // need 19. A mismatch marks the writer failed, but writing goes on and Finish gives the
        // result.
        if (e.Subcells.size() * 8 + e.SubcellRest.size() != e.SubcellInfoLoopLength) w.Fail();
        for (const auto& c : e.Subcells) {
            w.U8(c.CellIdExtension);
            w.U16(c.SubcellLatitude);
            w.U16(c.SubcellLongitude);
            WriteExtents(w, c.SubcellExtentOfLatitude, c.SubcellExtentOfLongitude);
        }
        w.Bytes(e.SubcellRest);
    }
    return w.Finish();
}

bool TCellFreqLinkDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    Entries.clear();
    TDescReader r(bytes, size, Length);
    // Each cell here is a 2-byte id, a 4-byte frequency and the loop length byte. The loop holds
    // 5-byte subcells (an extension byte plus a 4-byte transposer frequency) and any rest bytes.
    while (r.Ok() && !r.AtEnd()) {
        TCellLinkEntry e;
        e.CellId = r.U16();
        e.Frequency = r.U32();
        e.SubcellInfoLoopLength = r.U8();
        ReadSubcells(r, e.SubcellInfoLoopLength, 5, e.Subcells, e.SubcellRest, [](TDescReader& s, TSubcellLinkEntry& c) {
            c.CellIdExtension = s.U8();
            c.TransposerFrequency = s.U32();
        });
        if (r.Ok()) Entries.push_back(std::move(e));
    }
    if (!r.Ok()) Entries.clear();
    return r.Ok();
}

bool TCellFreqLinkDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& e : Entries) {
        w.U16(e.CellId);
        w.U32(e.Frequency);
        w.U8(e.SubcellInfoLoopLength);
        // This is the same check as the cell list's, with 5-byte subcells: three subcells and no
        // rest need a loop length of 15.
        if (e.Subcells.size() * 5 + e.SubcellRest.size() != e.SubcellInfoLoopLength) w.Fail();
        for (const auto& c : e.Subcells) {
            w.U8(c.CellIdExtension);
            w.U32(c.TransposerFrequency);
        }
        w.Bytes(e.SubcellRest);
    }
    return w.Finish();
}

// ---- 0x6E announcement support

namespace {

// Reference types 1 to 3 are followed by seven service bytes (three 16-bit ids and a component
// tag). Other types carry none.
bool ReferencesAService(uint8_t referenceType) { return referenceType >= 1 && referenceType <= 3; }

} // namespace

bool TAnnouncementSupportDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    Entries.clear();
    TDescReader r(bytes, size, Length);
    // The 16-bit indicator comes once, before the entries.
    AnnouncementSupportIndicator = r.U16();
    while (r.Ok() && !r.AtEnd()) {
        TAnnouncementEntry e;
        // For e0 = 0x52, AnnouncementType is 5, Reserved is 0 and ReferenceType is 2, so the
        // service fields are read.
        const uint8_t e0 = r.U8();
        e.AnnouncementType = e0 >> 4;
        e.Reserved = (e0 >> 3) & 1;
        e.ReferenceType = e0 & 7;
        if (ReferencesAService(e.ReferenceType)) {
            e.OriginalNetworkId = r.U16();
            e.TransportStreamId = r.U16();
            e.ServiceId = r.U16();
            e.ComponentTag = r.U8();
        }
        // An entry is stored only when its whole read succeeded. Any failure then empties the
        // list.
        if (r.Ok()) Entries.push_back(e);
    }
    if (!r.Ok()) Entries.clear();
    return r.Ok();
}

bool TAnnouncementSupportDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U16(AnnouncementSupportIndicator);
    for (const auto& e : Entries) {
        w.U8((Bits(e.AnnouncementType, 4) << 4) | (Bits(e.Reserved, 1) << 3) | Bits(e.ReferenceType, 3));
        // The test uses the masked ReferenceType, the same three bits just written, so the service
        // fields are present exactly when that written type calls for them on reading.
        if (!ReferencesAService(static_cast<uint8_t>(Bits(e.ReferenceType, 3)))) continue;
        w.U16(e.OriginalNetworkId);
        w.U16(e.TransportStreamId);
        w.U16(e.ServiceId);
        w.U8(e.ComponentTag);
    }
    return w.Finish();
}

// ---- 0x6F application signalling

bool TApplicationSignallingDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Entries are whole 3-byte groups. For e2 = 0xE7, Reserved is 7 and AitVersionNumber is 7.
    ReadWhole(r, 3, Entries, [](TDescReader& e, TApplicationEntry& a) {
        a.ApplicationType = e.U16();
        const uint8_t e2 = e.U8();
        a.Reserved = e2 >> 5;
        a.AitVersionNumber = e2 & 0x1F;
    });
    return FinishRead(r, TrailingBytes);
}

bool TApplicationSignallingDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& a : Entries) {
        w.U16(a.ApplicationType);
        w.U8((Bits(a.Reserved, 3) << 5) | Bits(a.AitVersionNumber, 5));
    }
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x70 adaptation field data

bool TAdaptationFieldDataDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // The payload holds one identifier byte, and anything after it is kept in TrailingBytes.
    AdaptationFieldDataIdentifier = r.U8();
    return FinishRead(r, TrailingBytes);
}

bool TAdaptationFieldDataDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8(AdaptationFieldDataIdentifier);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x71 service identifier

bool TServiceIndentifierDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // The whole payload is the identifier, r.Left() bytes of it, so no trailing buffer exists.
    r.Str(r.Left(), TextualServiceIdentifier);
    return r.Ok();
}

bool TServiceIndentifierDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    // The string is written as stored, with no length field before it.
    w.Str(TextualServiceIdentifier);
    return w.Finish();
}

// ---- 0x72 service availability

bool TServiceAvailabilityDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    const uint8_t b2 = r.U8();
    // The top bit is the flag and the low seven bits are Reserved. Then come 2-byte cell ids, with
    // an odd last byte left for TrailingBytes.
    AvailabilityFlag = b2 >> 7;
    Reserved = b2 & 0x7F;
    ReadWhole(r, 2, CellIds, [](TDescReader& e, uint16_t& id) { id = e.U16(); });
    return FinishRead(r, TrailingBytes);
}

bool TServiceAvailabilityDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(AvailabilityFlag, 1) << 7) | Bits(Reserved, 7));
    for (uint16_t id : CellIds) w.U16(id);
    return FinishWrite(w, TrailingBytes);
}

void RegisterDVB3DescriptorClasses(std::array<TDescriptorCreateFn, 256>& ordinary)
{
    // Each creator goes into the slot indexed by its tag. Slots 0x67 to 0x69 are not set here.
    ordinary[0x60] = &NewDescriptorOf<TServiceMoveDescriptor>;
    ordinary[0x61] = &NewDescriptorOf<TShortSmoothingBufferDescriptor>;
    ordinary[0x62] = &NewDescriptorOf<TFreqListDescriptor>;
    ordinary[0x63] = &NewDescriptorOf<TPartialTSDescriptor>;
    ordinary[0x64] = &NewDescriptorOf<TDataBroadcastDescriptor>;
    ordinary[0x65] = &NewDescriptorOf<TScramblingDescriptor>;
    ordinary[0x66] = &NewDescriptorOf<TDataBroadcastIDDescriptor>;
    ordinary[0x6A] = &NewDescriptorOf<TAC3Descriptor>;
    ordinary[0x6B] = &NewDescriptorOf<TAncillaryDataDescriptor>;
    ordinary[0x6C] = &NewDescriptorOf<TCellListDescriptor>;
    ordinary[0x6D] = &NewDescriptorOf<TCellFreqLinkDescriptor>;
    ordinary[0x6E] = &NewDescriptorOf<TAnnouncementSupportDescriptor>;
    ordinary[0x6F] = &NewDescriptorOf<TApplicationSignallingDescriptor>;
    ordinary[0x70] = &NewDescriptorOf<TAdaptationFieldDataDescriptor>;
    ordinary[0x71] = &NewDescriptorOf<TServiceIndentifierDescriptor>;
    ordinary[0x72] = &NewDescriptorOf<TServiceAvailabilityDescriptor>;
}

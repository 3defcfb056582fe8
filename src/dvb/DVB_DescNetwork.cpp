/*
 * Decodes and re-encodes the network, transport-stream and service descriptors, tags 0x40 to 0x4C
 * and 0x79, between raw bytes and typed fields. Each SetData builds a TDescReader bounded by
 * Length and pulls fields in wire order, splitting packed bytes with shifts and masks. Each
 * GetData mirrors that order through a TDescWriter, masking every field with Bits before packing
 * it. Fixed-size entry lists go through desclist::ReadWhole, and most reads and writes are settled
 * by FinishRead or FinishWrite together with the class's leftover bytes.
 * EnterNetworkDescriptorClasses puts a factory for each class into the ordinary class table by
 * tag.
 */
#include "DVB_DescNetwork.h"

#include "DVB_DescBytes.h"
#include "DVB_DescListIO.h"
#include "DVB_Utils.h"

// ---- 0x40 network name and 0x47 bouquet name: Length bytes as received
bool TNetworkNameDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // The whole payload up to Length becomes the name, character-table selector included; nothing
    // is decoded here.
    r.Str(r.Left(), NetworkName);
    return r.Ok();
}

bool TNetworkNameDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    // The name is written with Length as its byte count, so Length, not the string size, sets the
    // payload size.
    w.Str(NetworkName, Length);
    return w.Finish();
}

bool TBouquetNameDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Same layout as the network name: every payload byte up to Length is kept undecoded.
    r.Str(r.Left(), BouquetName);
    return r.Ok();
}

bool TBouquetNameDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.Str(BouquetName, Length);
    return w.Finish();
}

// ---- 0x41 service list
bool TServiceListDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Entries are three bytes, a 16-bit service id then a type byte; for example payload 00 01 19
    // gives ServiceId 1 and ServiceType 0x19. Whatever ReadWhole leaves goes with TrailingBytes to
    // FinishRead.
    desclist::ReadWhole(r, 3, Entries, [](TDescReader& q, TServiceListEntry& e) {
        e.ServiceId = q.U16();
        e.ServiceType = q.U8();
    });
    return FinishRead(r, TrailingBytes);
}

bool TServiceListDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    // Entries are written in stored order, three bytes each, and FinishWrite then appends
    // TrailingBytes after them.
    for (const auto& e : Entries) {
        w.U16(e.ServiceId);
        w.U8(e.ServiceType);
    }
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x42 stuffing
bool TStuffingDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Every payload byte is kept as stuffing; there are no fields to decode.
    r.Rest(StuffingBytes);
    return r.Ok();
}

bool TStuffingDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    // The stuffing bytes alone make up the payload, handed to FinishWrite.
    return FinishWrite(w, StuffingBytes);
}

// ---- 0x43 satellite delivery system
bool TSatDelivSysDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Frequency and OrbitalPosition are kept as read, with no digit conversion.
    Frequency = r.U32();
    OrbitalPosition = r.U16();
    // This byte packs five fields, high bit first: for example 0xA5 gives WestEastFlag 1,
    // Polarization 1, RollOff 0, ModulationSystem 1 and ModulationType 1.
    const uint8_t b8 = r.U8();
    WestEastFlag = b8 >> 7;
    Polarization = (b8 >> 5) & 3;
    RollOff = (b8 >> 3) & 3;
    ModulationSystem = (b8 >> 2) & 1;
    ModulationType = b8 & 3;
    // The last four bytes hold a 28-bit symbol rate over a 4-bit FECInner: 0x02750003 gives
    // SymbolRate 0x0275000 and FECInner 3.
    const uint32_t rate = r.U32();
    SymbolRate = rate >> 4;
    FECInner = rate & 0x0F;
    return FinishRead(r, TrailingBytes);
}

bool TSatDelivSysDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U32(Frequency);
    w.U16(OrbitalPosition);
    // Bits trims each field to its width before the shift, so an oversized value cannot spill into
    // the bits of its neighbours.
    w.U8((Bits(WestEastFlag, 1) << 7) | (Bits(Polarization, 2) << 5) | (Bits(RollOff, 2) << 3) |
         (Bits(ModulationSystem, 1) << 2) | Bits(ModulationType, 2));
    w.U32((Bits(SymbolRate, 28) << 4) | Bits(FECInner, 4));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x44 cable delivery system
bool TCableDelivSysDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    Frequency = r.U32();
    // The 16-bit word splits into 12 reserved bits and a 4-bit FECOuter: 0xFFF2 gives Reserved
    // 0xFFF and FECOuter 2.
    const uint16_t b67 = r.U16();
    Reserved = b67 >> 4;
    FECOuter = b67 & 0x0F;
    Modulation = r.U8();
    const uint32_t rate = r.U32();
    SymbolRate = rate >> 4;
    FECInner = rate & 0x0F;
    return FinishRead(r, TrailingBytes);
}

bool TCableDelivSysDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U32(Frequency);
    w.U16((Bits(Reserved, 12) << 4) | Bits(FECOuter, 4));
    w.U8(Modulation);
    w.U32((Bits(SymbolRate, 28) << 4) | Bits(FECInner, 4));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x45 VBI data
namespace {

// Decides how a VBI line byte is split: for the listed data service ids it carries reserved,
// parity and offset fields; for any other id the byte is kept whole in Reserved.
bool HasLineFields(uint8_t dataServiceId)
{
    return dataServiceId == 1 || dataServiceId == 2 || (dataServiceId >= 4 && dataServiceId <= 7);
}

} // namespace

bool TVBIDataDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    Entries.clear();
    // Each entry is an id byte, a length byte and that many line bytes, one TVBILineEntry per
    // byte; the loop runs until the outer reader reaches Length or fails.
    while (r.Ok() && !r.AtEnd()) {
        TVBIDataEntry e;
        e.DataServiceId = r.U8();
        e.DataServiceDescriptorLength = r.U8();
        // The line bytes are read through a sub-reader of DataServiceDescriptorLength bytes, so
        // line parsing stops at that count.
        TDescReader lines = r.Sub(e.DataServiceDescriptorLength);
        while (lines.Ok() && !lines.AtEnd()) {
            const uint8_t b = lines.U8();
            TVBILineEntry l;
            if (HasLineFields(e.DataServiceId)) {
                // For example 0xE5 gives Reserved 3, FieldParity 1 and LineOffset 5.
                l.Reserved = b >> 6;
                l.FieldParity = (b >> 5) & 1;
                l.LineOffset = b & 0x1F;
            } else {
                l.Reserved = b;
            }
            e.Lines.push_back(l);
        }
        // An entry read while the outer reader failed is dropped, and a failed outer reader
        // empties Entries below, so a false return comes with no entries.
        if (!r.Ok()) break;
        Entries.push_back(std::move(e));
    }
    if (!r.Ok()) Entries.clear();
    return r.Ok();
}

bool TVBIDataDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& e : Entries) {
        // One line byte is written per Lines entry, so the stored length must equal Lines.size();
        // a mismatch is recorded with Fail while the bytes are still written.
        if (e.DataServiceDescriptorLength != e.Lines.size()) w.Fail(); // the length byte contradicts the lines
        w.U8(e.DataServiceId);
        w.U8(e.DataServiceDescriptorLength);
        for (const auto& l : e.Lines)
            w.U8(HasLineFields(e.DataServiceId)
                     ? (Bits(l.Reserved, 2) << 6) | (Bits(l.FieldParity, 1) << 5) | Bits(l.LineOffset, 5)
                     : l.Reserved);
    }
    return w.Finish();
}

// ---- 0x46 VBI teletext
bool TVBITeletextDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Entries use the TeletextEntrySize-byte layout of ReadTeletextEntry and WriteTeletextEntry.
    desclist::ReadWhole(r, TeletextEntrySize, Entries, ReadTeletextEntry);
    return FinishRead(r, TrailingBytes);
}

bool TVBITeletextDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& e : Entries) WriteTeletextEntry(w, e);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x48 service
bool TServiceDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    ServiceType = r.U8();
    // Each name follows its own length byte and the stored lengths drive both reading and writing:
    // lengths 3 and 5 make 1+1+3+1+5 = 11 payload bytes before TrailingBytes.
    ProviderNameLength = r.U8();
    r.Str(ProviderNameLength, RawProviderName);
    ServiceNameLength = r.U8();
    r.Str(ServiceNameLength, RawServiceName);
    const bool ok = FinishRead(r, TrailingBytes);
    // On failure the raw names are emptied first, so the decoded names are built from empty
    // strings, not from a partial read.
    if (!ok) RawProviderName.clear(), RawServiceName.clear();
    DvbTextToWide(RawProviderName, ProviderName);
    DvbTextToWide(RawServiceName, ServiceName);
    return ok;
}

bool TServiceDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8(ServiceType);
    w.U8(ProviderNameLength);
    // ProviderName and ServiceName are not written; only the raw names with their stored lengths
    // are, so edits must go into the Raw fields and their lengths.
    w.Str(RawProviderName, ProviderNameLength);
    w.U8(ServiceNameLength);
    w.Str(RawServiceName, ServiceNameLength);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x49 country availability
bool TCountryAvailibilityDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    const uint8_t b2 = r.U8();
    // The top bit is the flag and the low seven bits Reserved; each country code after it takes
    // three bytes read as one 24-bit value.
    CountryAvailabilityFlag = b2 >> 7;
    Reserved = b2 & 0x7F;
    desclist::ReadWhole(r, 3, CountryCodes, [](TDescReader& q, uint32_t& code) { code = q.U24(); });
    return FinishRead(r, TrailingBytes);
}

bool TCountryAvailibilityDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(CountryAvailabilityFlag, 1) << 7) | Bits(Reserved, 7));
    // Bits keeps only the low 24 bits of each code, since only three bytes are written.
    for (uint32_t c : CountryCodes) w.U24(Bits(c, 24));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x4A linkage
bool TLinkageDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    TransportStreamId = r.U16();
    OriginalNetworkId = r.U16();
    ServiceId = r.U16();
    LinkageType = r.U8();
    // The hand-over fields are zeroed first, so a descriptor of another linkage type, or one read
    // a second time, keeps no values from before.
    HandOverType = Reserved = OriginType = 0;
    NetworkId = InitialServiceId = 0;
    if (LinkageType == 0x08) {
        // Hand-over: the fields its types call for must fit into Length.
        const uint8_t b9 = r.U8();
        // For example HandOverType 2 with OriginType 0 reads NetworkId and InitialServiceId, five
        // bytes after the seven fixed ones; HandOverType 5 with OriginType 1 reads only this byte.
        HandOverType = b9 >> 4;
        Reserved = (b9 >> 1) & 7;
        OriginType = b9 & 1;
        if (HandOverType < 4) NetworkId = r.U16();
        if (OriginType == 0) InitialServiceId = r.U16();
    }
    // Everything left within Length becomes private data.
    r.Rest(PrivateDataBytes);
    return r.Ok();
}

bool TLinkageDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U16(TransportStreamId);
    w.U16(OriginalNetworkId);
    w.U16(ServiceId);
    w.U8(LinkageType);
    if (LinkageType == 0x08) {
        w.U8((Bits(HandOverType, 4) << 4) | (Bits(Reserved, 3) << 1) | Bits(OriginType, 1));
        // The masked values choose the optional fields as SetData does, so a stored HandOverType
        // of 0x12 counts as 2 and writes NetworkId.
        if (Bits(HandOverType, 4) < 4) w.U16(NetworkId);
        if (Bits(OriginType, 1) == 0) w.U16(InitialServiceId);
    }
    // The private data fill the rest of Length; surplus bytes are not written, too few fail.
    const size_t room = w.Left();
    // For example with room 3 and five private bytes the first three are written and the last two
    // dropped; with two bytes the write fails.
    if (PrivateDataBytes.size() < room) w.Fail();
    else w.Bytes(TDynByteArray(PrivateDataBytes.begin(), PrivateDataBytes.begin() + static_cast<std::ptrdiff_t>(room)));
    return w.Finish();
}

// ---- 0x4B NVOD reference
bool TNVODReferenceDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Six-byte entries of three 16-bit ids in wire order.
    desclist::ReadWhole(r, 6, Entries, [](TDescReader& q, TNVODReferenceEntry& e) {
        e.TransportStreamId = q.U16();
        e.OriginalNetworkId = q.U16();
        e.ServiceId = q.U16();
    });
    return FinishRead(r, TrailingBytes);
}

bool TNVODReferenceDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& e : Entries) {
        w.U16(e.TransportStreamId);
        w.U16(e.OriginalNetworkId);
        w.U16(e.ServiceId);
    }
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x4C time-shifted service
bool TTimeShiftedServiceDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Only a 16-bit reference service id is decoded; anything after it goes to TrailingBytes
    // through FinishRead.
    ReferenceServiceId = r.U16();
    return FinishRead(r, TrailingBytes);
}

bool TTimeShiftedServiceDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U16(ReferenceServiceId);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x79 S2 satellite delivery system
bool TS2SatDelivSysDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Bit 7 selects the scrambling index, bit 6 the input stream id, bit 5 is the compatibility
    // indicator and the low five bits are Reserved1.
    const uint8_t b2 = r.U8();
    ScramblingSequenceSelector = b2 >> 7;
    MultipleInputStreamFlag = (b2 >> 6) & 1;
    BackwardsCompatibilityIndicator = (b2 >> 5) & 1;
    Reserved1 = b2 & 0x1F;
    // Optional fields are zeroed first, so they read 0 whenever their flag is clear.
    Reserved2 = 0;
    ScramblingSequenceIndex = 0;
    InputStreamIdentifier = 0;
    if (ScramblingSequenceSelector) {
        // The three bytes split into a 6-bit Reserved2 and an 18-bit index: 0x0C0005 gives
        // Reserved2 3 and ScramblingSequenceIndex 5.
        const uint32_t v = r.U24();
        Reserved2 = static_cast<uint8_t>(v >> 18);
        ScramblingSequenceIndex = static_cast<int32_t>(v & 0x3FFFF);
    }
    // The stream byte follows the scrambling bytes, so the two flags fix both order and size: 1,
    // 4, 2 or 5 bytes before the trailing bytes.
    if (MultipleInputStreamFlag) InputStreamIdentifier = r.U8();
    return FinishRead(r, TrailingBytes);
}

bool TS2SatDelivSysDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(ScramblingSequenceSelector, 1) << 7) | (Bits(MultipleInputStreamFlag, 1) << 6) |
         (Bits(BackwardsCompatibilityIndicator, 1) << 5) | Bits(Reserved1, 5));
    // The masked flags choose the optional fields as SetData does; the index is cast to unsigned
    // and cut to 18 bits.
    if (Bits(ScramblingSequenceSelector, 1))
        w.U24((Bits(Reserved2, 6) << 18) | Bits(static_cast<uint32_t>(ScramblingSequenceIndex), 18));
    if (Bits(MultipleInputStreamFlag, 1)) w.U8(InputStreamIdentifier);
    return FinishWrite(w, TrailingBytes);
}

void EnterNetworkDescriptorClasses(TDescriptorClassTable& table)
{
    // Each tag slot gets a factory; any later assignment to the same slot in the table replaces
    // it.
    auto& t = table.Ordinary;
    t[0x40] = &NewDescriptorOf<TNetworkNameDescriptor>;
    t[0x41] = &NewDescriptorOf<TServiceListDescriptor>;
    t[0x42] = &NewDescriptorOf<TStuffingDescriptor>;
    t[0x43] = &NewDescriptorOf<TSatDelivSysDescriptor>;
    t[0x44] = &NewDescriptorOf<TCableDelivSysDescriptor>;
    t[0x45] = &NewDescriptorOf<TVBIDataDescriptor>;
    t[0x46] = &NewDescriptorOf<TVBITeletextDescriptor>;
    t[0x47] = &NewDescriptorOf<TBouquetNameDescriptor>;
    t[0x48] = &NewDescriptorOf<TServiceDescriptor>;
    t[0x49] = &NewDescriptorOf<TCountryAvailibilityDescriptor>;
    t[0x4A] = &NewDescriptorOf<TLinkageDescriptor>;
    t[0x4B] = &NewDescriptorOf<TNVODReferenceDescriptor>;
    t[0x4C] = &NewDescriptorOf<TTimeShiftedServiceDescriptor>;
    t[0x79] = &NewDescriptorOf<TS2SatDelivSysDescriptor>;
}

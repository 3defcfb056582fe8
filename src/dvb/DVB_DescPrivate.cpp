/*
 * Decodes and re-encodes the DSM-CC carousel identifier and association tag descriptors and two
 * logical channel descriptors keyed by private data specifier 0x29. SetData reads fields through a
 * TDescReader bounded by Length, and GetData writes them back in the same order through a
 * TDescWriter, masking packed fields with Bits. Optional parts depend on earlier fields such as
 * FormatId, Use and the selector length, and stored length fields are checked against the data
 * they count before writing. EnterPrivateDescriptorClasses registers the first two by tag and the
 * logical channel classes as private entries under 0x29.
 */
#include "DVB_DescPrivate.h"

#include "DVB_DescBytes.h"
#include "DVB_DescListIO.h"

// ---- 0x13 carousel identifier
bool TCarouselIdentifierDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    CarouselId = r.U32();
    // Optional parts are reset first, so a four-byte descriptor leaves FormatId 0 and an empty
    // specifier.
    FormatId = 0;
    FormatSpecifier = TFormatSpecifier{};
    // Length 4 carries the carousel_id alone.
    if (r.Ok() && !r.AtEnd()) FormatId = r.U8();
    // FormatId 1 adds sixteen fixed bytes and then ObjectKeyLength key bytes; any other FormatId
    // leaves the rest to PrivateDataBytes.
    if (FormatId == 1) {
        TFormatSpecifier& f = FormatSpecifier;
        f.ModuleVersion = r.U8();
        f.ModuleId = r.U16();
        f.BlockSize = r.U16();
        f.ModuleSize = r.U32();
        f.CompressionMethod = r.U8();
        f.OriginalSize = r.U32();
        f.TimeOut = r.U8();
        f.ObjectKeyLength = r.U8();
        r.Bytes(f.ObjectKeyLength, f.ObjectKeyData);
    }
    return FinishRead(r, PrivateDataBytes);
}

bool TCarouselIdentifierDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U32(CarouselId);
    // Length, not FormatId, decides whether the FormatId byte exists, as on the read side: Length
    // 4 with FormatId 0 writes only CarouselId.
    if (Length >= 5) w.U8(FormatId);
    else if (FormatId != 0) w.Fail(); // no room for the FormatID it names
    if (Length >= 5 && FormatId == 1) {
        const TFormatSpecifier& f = FormatSpecifier;
        w.U8(f.ModuleVersion);
        w.U16(f.ModuleId);
        w.U16(f.BlockSize);
        w.U32(f.ModuleSize);
        w.U8(f.CompressionMethod);
        w.U32(f.OriginalSize);
        w.U8(f.TimeOut);
        w.U8(f.ObjectKeyLength);
        // A key whose size differs from ObjectKeyLength fails the write, though its bytes are
        // still emitted.
        if (f.ObjectKeyData.size() != f.ObjectKeyLength) w.Fail();
        w.Bytes(f.ObjectKeyData);
    }
    return FinishWrite(w, PrivateDataBytes);
}

// ---- 0x14 association tag
namespace {

// True only when the selector is exactly the 8 bytes of TransactionId and Timeout, the one case
// where the raw selector bytes are not kept.
bool SelectorIsIdAndTimeout(uint16_t use, uint8_t selectorLength)
{
    return use == 0 && selectorLength == 8;
}

} // namespace

bool TAssociationTagDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    AssociationTag = r.U16();
    Use = r.U16();
    Selector = TSelector{};
    Selector.SelectorByteLength = r.U8();
    TDescReader sel = r.Sub(Selector.SelectorByteLength);
    // The ids are read from a copy of the sub-reader, so sel stays at its start: with Use 0 and a
    // 10-byte selector the ids come from the first 8 bytes and SelectorBytes still holds all 10.
    if (Use == 0 && Selector.SelectorByteLength >= 8) {
        TDescReader idAndTimeout = sel;
        Selector.TransactionId = idAndTimeout.U32();
        Selector.Timeout = idAndTimeout.U32();
    }
    if (!SelectorIsIdAndTimeout(Use, Selector.SelectorByteLength)) sel.Rest(Selector.SelectorBytes);
    r.Rest(PrivateDataBytes);
    // A failed read resets the whole selector, so no partly read ids or bytes remain.
    if (!r.Ok()) Selector = TSelector{};
    return r.Ok();
}

bool TAssociationTagDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U16(AssociationTag);
    w.U16(Use);
    w.U8(Selector.SelectorByteLength);
    // Writing uses the same test: with Use 0 and a 10-byte selector the stored SelectorBytes are
    // written and the decoded ids are ignored.
    if (SelectorIsIdAndTimeout(Use, Selector.SelectorByteLength)) {
        w.U32(Selector.TransactionId);
        w.U32(Selector.Timeout);
    } else if (Selector.SelectorBytes.size() != Selector.SelectorByteLength) {
        w.Fail(); // the length byte contradicts the selector
    } else {
        w.Bytes(Selector.SelectorBytes);
    }
    return FinishWrite(w, PrivateDataBytes);
}

// ---- 0x83 / 0x87 logical channels under specifier 0x29
namespace {

void ReadChannel(TDescReader& r, TLogicalChannelEntry& e)
{
    e.ServiceId = r.U16();
    // The second word packs the visible flag, a reserved bit and a 14-bit channel number: 0x8064
    // gives VisibleServiceFlag 1, Reserved 0 and LogicalChannelNumber 100.
    const uint16_t v = r.U16();
    e.VisibleServiceFlag = static_cast<uint8_t>(v >> 15);
    e.Reserved = (v >> 14) & 1;
    e.LogicalChannelNumber = v & 0x3FFF;
}

void WriteChannel(TDescWriter& w, const TLogicalChannelEntry& e)
{
    w.U16(e.ServiceId);
    w.U16((Bits(e.VisibleServiceFlag, 1) << 15) | (Bits(e.Reserved, 1) << 14) | Bits(e.LogicalChannelNumber, 14));
}

} // namespace

bool TLogicalChannelDescriptorV1::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    desclist::ReadWhole(r, 4, Entries, ReadChannel);
    return FinishRead(r, TrailingBytes);
}

bool TLogicalChannelDescriptorV1::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& e : Entries) WriteChannel(w, e);
    return FinishWrite(w, TrailingBytes);
}

bool TLogicalChannelDescriptorV2::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    ChannelLists.clear();
    while (r.Ok() && !r.AtEnd()) {
        TChListEntry l;
        // Each list is an id, a name length, the name, a three-byte country code, a loop length
        // and the channel loop, whose remainder under four bytes goes to TrailingBytes.
        l.ChannelListId = r.U8();
        l.ChannelListNameLength = r.U8();
        r.Str(l.ChannelListNameLength, l.ChannelListName);
        l.CountryCode = r.U24();
        l.DescriptorLength = r.U8();
        // The channel loop is read through a sub-reader of DescriptorLength bytes; only the outer
        // reader's state decides whether the list is kept, and its failure empties ChannelLists.
        TDescReader loop = r.Sub(l.DescriptorLength);
        desclist::ReadWhole(loop, 4, l.Channels, ReadChannel);
        loop.Rest(l.TrailingBytes);
        if (!r.Ok()) break;
        ChannelLists.push_back(std::move(l));
    }
    if (!r.Ok()) ChannelLists.clear();
    return r.Ok();
}

bool TLogicalChannelDescriptorV2::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& l : ChannelLists) {
        // DescriptorLength must describe the channel loop that follows it.
        if (l.DescriptorLength != l.Channels.size() * 4 + l.TrailingBytes.size()) w.Fail();
        w.U8(l.ChannelListId);
        w.U8(l.ChannelListNameLength);
        w.Str(l.ChannelListName, l.ChannelListNameLength);
        w.U24(Bits(l.CountryCode, 24));
        w.U8(l.DescriptorLength);
        for (const auto& c : l.Channels) WriteChannel(w, c);
        w.Bytes(l.TrailingBytes);
    }
    return w.Finish();
}

void EnterPrivateDescriptorClasses(TDescriptorClassTable& table)
{
    table.Ordinary[0x13] = &NewDescriptorOf<TCarouselIdentifierDescriptor>;
    table.Ordinary[0x14] = &NewDescriptorOf<TAssociationTagDescriptor>;
    // Private entries are appended, and lookup takes the first entry whose specifier and tag
    // match.
    table.Private.push_back({0x29, 0x83, &NewDescriptorOf<TLogicalChannelDescriptorV1>});
    table.Private.push_back({0x29, 0x87, &NewDescriptorOf<TLogicalChannelDescriptorV2>});
}

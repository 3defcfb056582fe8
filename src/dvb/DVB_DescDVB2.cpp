/*
 * Decodes and encodes the payloads of descriptor tags 0x56 to 0x5F. Each SetData runs a
 * TDescReader over the bytes and each GetData runs a TDescWriter sized by the stored Length, so
 * Length is never recomputed from the fields. The fixed-layout classes end with FinishRead and
 * FinishWrite, which keep and restore any bytes after the known fields. The multilingual classes
 * keep none, so a leftover byte makes their SetData fail and Finish alone checks the total.
 * RegisterDVB2DescriptorClasses puts the ten classes into the factory table.
 */
#include "DVB_DescDVB2.h"

#include "DVB_DescListIO.h"
#include "DVB_Utils.h"

using namespace desclist;

namespace {

// One language-coded name: code, length byte, raw bytes, and the decode.
bool ReadName(TDescReader& r, uint32_t& code, uint8_t& length, std::string& raw, std::u16string& name)
{
    // Reads a 24-bit language code, then the counted name.
    code = r.U24();
    ReadCounted(r, length, raw);
    // The name is decoded only when every read fitted, so it stays empty on failure.
    name.clear();
    if (!r.Ok()) return false;
    // RawName is kept next to the decode because WriteName writes the raw bytes, so a name goes
    // back out byte for byte.
    DvbTextToWide(raw, name);
    return true;
}

void WriteName(TDescWriter& w, uint32_t code, uint8_t length, const std::string& raw)
{
    // Bits drops anything above 24 bits, so an oversized code cannot spill into the length byte.
    w.U24(Bits(code, 24));
    // The length byte comes from the stored length, not RawName.size(); WriteCounted is given that
    // same count.
    w.U8(length);
    WriteCounted(w, raw, length);
}

template <typename E>
bool ReadNameEntries(const uint8_t* bytes, size_t size, uint8_t length, std::vector<E>& list)
{
    list.clear();
    TDescReader r(bytes, size, length);
    // Stops at the end of the payload or at the first read that does not fit. A failed ReadName
    // pushes nothing.
    while (r.Ok() && !r.AtEnd()) {
        E e;
        if (ReadName(r, e.LanguageCode, e.NameLength, e.RawName, e.Name)) list.push_back(std::move(e));
    }
    // All or nothing. For example, with Length 9 and a first entry of 3 + 1 + 4 = 8 bytes, one
    // byte is left. The next U24 fails, so the list is cleared and false is returned.
    if (!r.Ok()) list.clear();
    return r.Ok();
}

template <typename E>
bool WriteNameEntries(TDynByteArray& bytes, uint8_t tag, uint8_t length, const std::vector<E>& list)
{
    // There are no trailing bytes here, so Finish alone checks that the entries add up to Length.
    TDescWriter w(bytes, tag, length);
    for (const auto& e : list) WriteName(w, e.LanguageCode, e.NameLength, e.RawName);
    return w.Finish();
}

} // namespace

// ---- 0x56 teletext

bool TTeletextDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // ReadWhole fills the entries first; FinishRead then stores any leftover payload in
    // TrailingBytes.
    ReadWhole(r, TeletextEntrySize, Entries, ReadTeletextEntry);
    return FinishRead(r, TrailingBytes);
}

bool TTeletextDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& e : Entries) WriteTeletextEntry(w, e);
    // The trailing bytes are written after the entries, so a descriptor read with leftovers comes
    // out at the same Length.
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x57 telephone

bool TTelephoneDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // The three fixed bytes come first. The fields below are set even when these reads fail; the
    // false return from FinishRead is the only signal.
    const uint8_t b2 = r.U8();
    const uint8_t b3 = r.U8();
    const uint8_t b4 = r.U8();
    Reserved1 = b2 >> 6;
    ForeignAvailability = (b2 >> 5) & 1;
    ConnectionType = b2 & 0x1F;
    Reserved2 = b3 >> 7;
    // For example, b3 = 0x6D gives Reserved2 0, CountryPrefixLength 3, InternationalAreaCodeLength
    // 3 and OperatorCodeLength 1.
    CountryPrefixLength = (b3 >> 5) & 3;
    InternationalAreaCodeLength = (b3 >> 2) & 7;
    OperatorCodeLength = b3 & 3;
    Reserved3 = b4 >> 7;
    NationalAreaCodeLength = (b4 >> 4) & 7;
    CoreNumberLength = b4 & 0x0F;
    // Strings are read in the order of their length fields; any string that runs past Length fails
    // the read.
    r.Str(CountryPrefixLength, CountryPrefix);
    r.Str(InternationalAreaCodeLength, InternationalAreaCode);
    r.Str(OperatorCodeLength, OperatorCode);
    r.Str(NationalAreaCodeLength, NationalAreaCode);
    r.Str(CoreNumberLength, CoreNumber);
    return FinishRead(r, TrailingBytes);
}

bool TTelephoneDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    // Masking keeps an out-of-range field from corrupting its neighbours. For example,
    // ConnectionType 0x25 is written as 0x05.
    w.U8((Bits(Reserved1, 2) << 6) | (Bits(ForeignAvailability, 1) << 5) | Bits(ConnectionType, 5));
    w.U8((Bits(Reserved2, 1) << 7) | (Bits(CountryPrefixLength, 2) << 5) | (Bits(InternationalAreaCodeLength, 3) << 2) |
         Bits(OperatorCodeLength, 2));
    w.U8((Bits(Reserved3, 1) << 7) | (Bits(NationalAreaCodeLength, 3) << 4) | Bits(CoreNumberLength, 4));
    // Each string is counted with the same masked length just written in b3 or b4, so the header
    // and the strings cannot disagree.
    WriteCounted(w, CountryPrefix, Bits(CountryPrefixLength, 2));
    WriteCounted(w, InternationalAreaCode, Bits(InternationalAreaCodeLength, 3));
    WriteCounted(w, OperatorCode, Bits(OperatorCodeLength, 2));
    WriteCounted(w, NationalAreaCode, Bits(NationalAreaCodeLength, 3));
    WriteCounted(w, CoreNumber, Bits(CoreNumberLength, 4));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x58 local time offset

bool TLocalTimeOffsetDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Each entry is 13 bytes: 3 + 1 + 2 + 5 + 2.
    ReadWhole(r, 13, Entries, [](TDescReader& e, TLocalTimeOffsetEntry& o) {
        o.CountryCode = e.U24();
        const uint8_t e3 = e.U8();
        // The top 6 bits are the region, bit 1 is reserved and bit 0 is the polarity.
        o.CountryRegionId = e3 >> 2;
        o.Reserved = (e3 >> 1) & 1;
        o.LocalTimeOffsetPolarity = e3 & 1;
        o.LocalTimeOffset = e.U16();
        // The five time-of-change bytes are copied raw, with no conversion.
        for (auto& b : o.TimeOfChange) b = e.U8();
        o.NextTimeOffset = e.U16();
    });
    return FinishRead(r, TrailingBytes);
}

bool TLocalTimeOffsetDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& o : Entries) {
        w.U24(Bits(o.CountryCode, 24));
        w.U8((Bits(o.CountryRegionId, 6) << 2) | (Bits(o.Reserved, 1) << 1) | Bits(o.LocalTimeOffsetPolarity, 1));
        w.U16(o.LocalTimeOffset);
        for (uint8_t b : o.TimeOfChange) w.U8(b);
        w.U16(o.NextTimeOffset);
    }
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x59 subtitling

bool TSubTitlingDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Each entry is 8 bytes: 3 + 1 + 2 + 2.
    ReadWhole(r, 8, Entries, [](TDescReader& e, TSubtitlingEntry& s) {
        s.LanguageCode = e.U24();
        s.SubtitlingType = e.U8();
        s.CompositionPageId = e.U16();
        s.AncillaryPageId = e.U16();
    });
    return FinishRead(r, TrailingBytes);
}

bool TSubTitlingDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& s : Entries) {
        w.U24(Bits(s.LanguageCode, 24));
        w.U8(s.SubtitlingType);
        w.U16(s.CompositionPageId);
        w.U16(s.AncillaryPageId);
    }
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x5A terrestrial delivery system

bool TTerrestDelivSysDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // The payload is 11 known bytes: a 4-byte frequency, three flag bytes and a 4-byte reserved
    // word.
    CentreFrequency = r.U32();
    const uint8_t b6 = r.U8();
    const uint8_t b7 = r.U8();
    const uint8_t b8 = r.U8();
    // For example, b6 = 0x1C gives Bandwidth 0, Priority 1, TimeSlicingIndicator 1,
    // MpeFecIndicator 1 and Reserved1 0.
    Bandwidth = b6 >> 5;
    Priority = (b6 >> 4) & 1;
    TimeSlicingIndicator = (b6 >> 3) & 1;
    MpeFecIndicator = (b6 >> 2) & 1;
    Reserved1 = b6 & 3;
    Constellation = b7 >> 6;
    HierarchyInformation = (b7 >> 3) & 7;
    CodeRateHP = b7 & 7;
    CodeRateLP = b8 >> 5;
    GuardInterval = (b8 >> 3) & 3;
    TransmissionMode = (b8 >> 1) & 3;
    OtherFrequencyFlag = b8 & 1;
    Reserved2 = r.U32();
    return FinishRead(r, TrailingBytes);
}

bool TTerrestDelivSysDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U32(CentreFrequency);
    w.U8((Bits(Bandwidth, 3) << 5) | (Bits(Priority, 1) << 4) | (Bits(TimeSlicingIndicator, 1) << 3) |
         (Bits(MpeFecIndicator, 1) << 2) | Bits(Reserved1, 2));
    w.U8((Bits(Constellation, 2) << 6) | (Bits(HierarchyInformation, 3) << 3) | Bits(CodeRateHP, 3));
    w.U8((Bits(CodeRateLP, 3) << 5) | (Bits(GuardInterval, 2) << 3) | (Bits(TransmissionMode, 2) << 1) |
         Bits(OtherFrequencyFlag, 1));
    w.U32(Reserved2);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x5B, 0x5C multilingual network and bouquet names

bool TMultiNetNameDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    // Network and bouquet names share one entry layout and one reader.
    return ReadNameEntries(bytes, size, Length, Entries);
}

bool TMultiNetNameDescriptor::GetData(TDynByteArray& bytes) const
{
    return WriteNameEntries(bytes, Tag, Length, Entries);
}

bool TMultiBouquetNameDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    return ReadNameEntries(bytes, size, Length, Entries);
}

bool TMultiBouquetNameDescriptor::GetData(TDynByteArray& bytes) const
{
    return WriteNameEntries(bytes, Tag, Length, Entries);
}

// ---- 0x5D multilingual service name

bool TMultiServiceNameDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    // Each entry is a provider name read as in ReadName, followed by a counted service name.
    Entries.clear();
    TDescReader r(bytes, size, Length);
    while (r.Ok() && !r.AtEnd()) {
        TMultilingualServiceNameEntry e;
        ReadName(r, e.LanguageCode, e.ProviderNameLength, e.RawProviderName, e.ProviderName);
        ReadCounted(r, e.ServiceNameLength, e.RawServiceName);
        // An entry that does not fit is not pushed, and the whole list is then cleared.
        if (!r.Ok()) break;
        // The service name is decoded only after both names fitted.
        DvbTextToWide(e.RawServiceName, e.ServiceName);
        Entries.push_back(std::move(e));
    }
    if (!r.Ok()) Entries.clear();
    return r.Ok();
}

bool TMultiServiceNameDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& e : Entries) {
        WriteName(w, e.LanguageCode, e.ProviderNameLength, e.RawProviderName);
        // The service name's length byte comes from the stored field, as in WriteName.
        w.U8(e.ServiceNameLength);
        WriteCounted(w, e.RawServiceName, e.ServiceNameLength);
    }
    // Without trailing bytes, output that falls short of Length fails here.
    return w.Finish();
}

// ---- 0x5E multilingual component

bool TMultiComponentDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    Entries.clear();
    TDescReader r(bytes, size, Length);
    // The component tag always comes first, so a zero-length payload fails at this read and
    // returns no entries.
    ComponentTag = r.U8();
    while (r.Ok() && !r.AtEnd()) {
        TMultiTextEntry e;
        if (ReadName(r, e.LanguageCode, e.TextLength, e.RawText, e.Text)) Entries.push_back(std::move(e));
    }
    if (!r.Ok()) Entries.clear();
    return r.Ok();
}

bool TMultiComponentDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8(ComponentTag);
    for (const auto& e : Entries) WriteName(w, e.LanguageCode, e.TextLength, e.RawText);
    return w.Finish();
}

// ---- 0x5F private data specifier

bool TPrivDataSpecDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // A payload shorter than 4 bytes fails; bytes after the specifier go to TrailingBytes.
    Specifier = r.U32();
    return FinishRead(r, TrailingBytes);
}

bool TPrivDataSpecDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U32(Specifier);
    return FinishWrite(w, TrailingBytes);
}

// Only slots 0x56 to 0x5F are written; every other entry of ordinary keeps its value.
void RegisterDVB2DescriptorClasses(std::array<TDescriptorCreateFn, 256>& ordinary)
{
    ordinary[0x56] = &NewDescriptorOf<TTeletextDescriptor>;
    ordinary[0x57] = &NewDescriptorOf<TTelephoneDescriptor>;
    ordinary[0x58] = &NewDescriptorOf<TLocalTimeOffsetDescriptor>;
    ordinary[0x59] = &NewDescriptorOf<TSubTitlingDescriptor>;
    ordinary[0x5A] = &NewDescriptorOf<TTerrestDelivSysDescriptor>;
    ordinary[0x5B] = &NewDescriptorOf<TMultiNetNameDescriptor>;
    ordinary[0x5C] = &NewDescriptorOf<TMultiBouquetNameDescriptor>;
    ordinary[0x5D] = &NewDescriptorOf<TMultiServiceNameDescriptor>;
    ordinary[0x5E] = &NewDescriptorOf<TMultiComponentDescriptor>;
    ordinary[0x5F] = &NewDescriptorOf<TPrivDataSpecDescriptor>;
}

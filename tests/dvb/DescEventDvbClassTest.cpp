// Descriptor classes of tags 0x4D-0x72: per class the edge cases and a well-formed case, each decoded
// from a heap buffer of exactly its bytes, written back byte for byte and cloned; objects filled from
// fields; malformed payloads refused; width masks and self-contradictory length fields.
#include "DVB_DescDVB2.h"
#include "DVB_DescDVB3.h"
#include "DVB_DescEvent.h"
#include "DescFixture.h"
#include "DvbTestHelpers.h"

#include <gtest/gtest.h>

using namespace dvbtest;

namespace {

std::string S(const TDynByteArray& b) { return std::string(b.begin(), b.end()); }

// GetData of an object filled from fields.
TDynByteArray Bytes(const TBasicDescriptor& d)
{
    TDynByteArray out;
    EXPECT_TRUE(d.GetData(out));
    return out;
}

bool Writes(const TBasicDescriptor& d)
{
    TDynByteArray out{1, 2};
    const bool ok = d.GetData(out);
    if (!ok) {
        EXPECT_TRUE(out.empty());
    }
    return ok;
}

} // namespace

TEST(EventDescriptors, ShortAndExtendedEvent)
{
    // Name from b6-b7, TextLength from b8, text b9-b11; Length 10.
    if (auto d = DecodeAs<TShortEventDescriptor>(Desc(0x4D, {'d', 'e', 'u', 2, 'N', 'm', 3, 'a', 'b', 'c'}))) {
        EXPECT_EQ(d->Length, 10);
        EXPECT_EQ(d->LanguageCode, 0x646575u);
        EXPECT_EQ(d->EventName, "Nm");
        EXPECT_EQ(d->TextLength, 3);
        EXPECT_EQ(d->Text, "abc");
        EXPECT_TRUE(d->TrailingBytes.empty());
    }
    // Bytes after the text (a newer edition's extension) are kept and written back (were zeros).
    if (auto d = DecodeAs<TShortEventDescriptor>(Desc(0x4D, {'e', 'n', 'g', 0, 0, 0xAB, 0xCD}))) {
        EXPECT_EQ(d->TrailingBytes, (TDynByteArray{0xAB, 0xCD}));
    }

    // No items: TextLength from b7, the text from b8 on.
    if (auto d = DecodeAs<TExtendedEventDescriptor>(Desc(0x4E, {0x13, 'd', 'e', 'u', 0, 2, 'h', 'i'}))) {
        EXPECT_EQ(d->DescriptorNumber, 1);
        EXPECT_EQ(d->LastDescriptorNumber, 3);
        EXPECT_TRUE(d->Items.empty());
        EXPECT_EQ(d->Text, "hi");
    }
    // One item of description length 1 and item length 2 (LengthOfItems 5): ItemLength from b9, the
    // item from b10-b11, TextLength from b12.
    if (auto d = DecodeAs<TExtendedEventDescriptor>(
            Desc(0x4E, {0x00, 'd', 'e', 'u', 5, 1, 'R', 2, 'x', 'y', 1, 'T'}))) {
        {
        ASSERT_EQ(d->Items.size(), 1u);
    }
        EXPECT_EQ(d->Items[0].ItemDescription, "R");
        EXPECT_EQ(d->Items[0].ItemLength, 2);
        EXPECT_EQ(d->Items[0].Item, "xy");
        EXPECT_EQ(d->TextLength, 1);
        EXPECT_EQ(d->Text, "T");
    }
    // Self-contradictory after a change: LengthOfItems no longer matches the items.
    auto d = DecodeAs<TExtendedEventDescriptor>(Desc(0x4E, {0x00, 'd', 'e', 'u', 5, 1, 'R', 2, 'x', 'y', 0}));
    ASSERT_TRUE(d);
    d->LengthOfItems = 4;
    EXPECT_FALSE(Writes(*d));
    d->LengthOfItems = 5;
    d->Items[0].Item = "xyz"; // ItemLength still 2
    EXPECT_FALSE(Writes(*d));
    d->Items[0].Item = "xy";
    EXPECT_TRUE(Writes(*d));
    d->DescriptorNumber = 0x1F; // masked to four bits, the neighbour keeps its value
    d->LastDescriptorNumber = 2;
    EXPECT_EQ(Bytes(*d)[2], 0xF2);
}

TEST(EventDescriptors, FixedFieldClasses)
{
    if (auto d = DecodeAs<TTimeShiftedEventDescriptor>(Desc(0x4F, {0x12, 0x34, 0x56, 0x78}))) {
        EXPECT_EQ(d->ReferenceServiceId, 0x1234);
        EXPECT_EQ(d->ReferenceEventId, 0x5678);
    }
    if (auto d = DecodeAs<TStreamIdentifierDescriptor>(Desc(0x52, {0x07}))) {
        EXPECT_EQ(d->ComponentTag, 7);
    }
    if (auto d = DecodeAs<TStreamIdentifierDescriptor>(Desc(0x52, {0x07, 0xEE}))) {
        EXPECT_EQ(d->TrailingBytes, TDynByteArray{0xEE});
    }

    // Component: Length 9 reads three text bytes b8-b10; Length 6 an empty text.
    if (auto d = DecodeAs<TComponentDescriptor>(Desc(0x50, {0xF2, 0x03, 0x01, 'd', 'e', 'u', 'a', 'b', 'c'}))) {
        EXPECT_EQ(d->Reserved, 0xF);
        EXPECT_EQ(d->StreamContent, 2);
        EXPECT_EQ(d->ComponentType, 3);
        EXPECT_EQ(d->ComponentTag, 1);
        EXPECT_EQ(d->LanguageCode, 0x646575u);
        EXPECT_EQ(d->Text, "abc");
    }
    if (auto d = DecodeAs<TComponentDescriptor>(Desc(0x50, {0x01, 0x03, 0x01, 'd', 'e', 'u'}))) {
        EXPECT_EQ(d->Text, "");
    }
    TComponentDescriptor c;
    c.Length = 6;
    c.Reserved = 0xF;
    c.StreamContent = 2;
    EXPECT_EQ(Bytes(c), (TDynByteArray{0x50, 6, 0xF2, 0, 0, 0, 0, 0}));
    c.StreamContent = 0x12; // a wide value loses its high bits, Reserved stays
    EXPECT_EQ(Bytes(c)[2], 0xF2);
    c.Text = "x"; // longer than Length leaves room for
    EXPECT_FALSE(Writes(c));
}

TEST(EventDescriptors, Mosaic)
{
    // Cell with ElementaryCellFieldLength 2 and linkage 4: 14 bytes, all four identifiers.
    const TDynByteArray cell4 = {0x14, 0x05, 2, 0x41, 0x02, 4, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04};
    // Linkage 7: 6 bytes.
    const TDynByteArray cell7 = {0x08, 0x01, 2, 0x01, 0x02, 7};
    auto d = DecodeAs<TMosaicDescriptor>(Cat({Desc(0x51, Cat({{0xBA}, cell4, cell7}))}));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->MosaicEntryPoint, 1);
    EXPECT_EQ(d->NumberOfHorizontalElementaryCells, 3);
    EXPECT_EQ(d->Reserved, 1);
    EXPECT_EQ(d->NumberOfVerticalElementaryCells, 2);
    ASSERT_EQ(d->Cells.size(), 2u);
    const TMosaicCellEntry& c = *d->Cells[0];
    EXPECT_EQ(c.LogicalCellId, 5);
    EXPECT_EQ(c.Reserved, 0);
    EXPECT_EQ(c.LogicalCellPresentationInfo, 5);
    ASSERT_EQ(c.ElementaryCells.size(), 2u);
    EXPECT_EQ(c.ElementaryCells[0].Reserved, 1);
    EXPECT_EQ(c.ElementaryCells[0].ElementaryCellId, 1);
    EXPECT_EQ(c.OriginalNetworkId, 1);
    EXPECT_EQ(c.TransportStreamId, 2);
    EXPECT_EQ(c.ServiceId, 3);
    EXPECT_EQ(c.EventId, 4);
    EXPECT_EQ(d->Cells[1]->CellLinkageInfo, 7);
    EXPECT_EQ(d->Cells[1]->ElementaryCells.size(), 2u);
    // Bouquet linkage: 2 identifier bytes.
    if (auto b = DecodeAs<TMosaicDescriptor>(Desc(0x51, {0x00, 0x04, 0x00, 0, 1, 0x12, 0x34}))) {
        EXPECT_EQ(b->Cells[0]->BouquetId, 0x1234);
    }
    // The field length must agree with the cells listed.
    d->Cells[1]->ElementaryCells.pop_back();
    EXPECT_FALSE(Writes(*d));
}

TEST(EventDescriptors, EntryListsKeepTheirRemainder)
{
    // CA identifier: Length 4 gives two; Length 3 gives one and keeps the odd byte (the second
    // identifier took its low byte from what follows).
    if (auto d = DecodeAs<TCAIdentifierDescriptor>(Desc(0x53, {0x0B, 0x00, 0x0D, 0x05}))) {
        EXPECT_EQ(d->CASystemIds, (std::vector<uint16_t>{0x0B00, 0x0D05}));
    }
    if (auto d = DecodeAs<TCAIdentifierDescriptor>(Desc(0x53, {0x0B, 0x00, 0x0D}))) {
        EXPECT_EQ(d->CASystemIds, std::vector<uint16_t>{0x0B00});
        EXPECT_EQ(d->TrailingBytes, TDynByteArray{0x0D});
    }
    // Content: 0x12 0x34 gives nibbles 1, 2, 3, 4 and back.
    if (auto d = DecodeAs<TContentDescriptor>(Desc(0x54, {0x12, 0x34, 0xF0}))) {
        ASSERT_EQ(d->Entries.size(), 1u);
        EXPECT_EQ(d->Entries[0].ContentNibbleLevel1, 1);
        EXPECT_EQ(d->Entries[0].ContentNibbleLevel2, 2);
        EXPECT_EQ(d->Entries[0].UserNibble1, 3);
        EXPECT_EQ(d->Entries[0].UserNibble2, 4);
        EXPECT_EQ(d->TrailingBytes, TDynByteArray{0xF0});
    }
    if (auto d = DecodeAs<TParentalRatingDescriptor>(Desc(0x55, {'D', 'E', 'U', 0x09, 'F', 'R', 'A', 0x0C, 1, 2}))) {
        ASSERT_EQ(d->Entries.size(), 2u);
        EXPECT_EQ(d->Entries[0].CountryCode, 0x444555u);
        EXPECT_EQ(d->Entries[1].Rating, 0x0C);
        EXPECT_EQ(d->TrailingBytes, (TDynByteArray{1, 2}));
    }
    if (auto d = DecodeAs<TTeletextDescriptor>(Desc(0x56, {'d', 'e', 'u', 0x09, 0x00, 'e', 'n', 'g', 0x11, 0x88}))) {
        ASSERT_EQ(d->Entries.size(), 2u);
        EXPECT_EQ(d->Entries[0].TeletextType, 1);
        EXPECT_EQ(d->Entries[0].MagazineNumber, 1);
        EXPECT_EQ(d->Entries[1].TeletextType, 2);
        EXPECT_EQ(d->Entries[1].PageNumber, 0x88);
    }
    if (auto d = DecodeAs<TTeletextDescriptor>(Desc(0x56, {}))) {
        EXPECT_TRUE(d->Entries.empty());
    }
    if (auto d = DecodeAs<TTeletextDescriptor>(Desc(0x56, {'d', 'e', 'u', 0x09, 0x00, 'x', 'y'}))) {
        EXPECT_EQ(d->TrailingBytes, (TDynByteArray{'x', 'y'}));
    }
    // Type 2, magazine 1, page 0: e3 = 0x11.
    TTeletextDescriptor t;
    t.Length = 5;
    t.Entries.push_back({0x646575, 2, 1, 0x00});
    EXPECT_EQ(Bytes(t), (TDynByteArray{0x56, 5, 'd', 'e', 'u', 0x11, 0x00}));
    t.Entries[0].MagazineNumber = 9; // masked to three bits
    EXPECT_EQ(Bytes(t)[5], 0x11);
}

TEST(DvbSecondGroupDescriptors, TelephoneTimeOffsetSubtitlingTerrestrial)
{
    // Lengths 2, 0, 1, 3, 7: strings from b5-b6, none, b7, b8-b10, b11-b17; b3 0x41.
    const TDynByteArray tel = Desc(0x57, {0xC5, 0x41, 0x37, '4', '9', '0', '8', '9', '1', '2', '3', '4', '5', '6', '7', '8'});
    if (auto d = DecodeAs<TTelephoneDescriptor>(tel)) {
        EXPECT_EQ(d->Reserved1, 3);
        EXPECT_EQ(d->ConnectionType, 5);
        EXPECT_EQ(d->CountryPrefix, "49");
        EXPECT_EQ(d->InternationalAreaCode, "");
        EXPECT_EQ(d->OperatorCode, "0");
        EXPECT_EQ(d->NationalAreaCode, "891");
        EXPECT_EQ(d->CoreNumber, "2345678");
        d->CoreNumber = "234567"; // shorter than its length field
        EXPECT_FALSE(Writes(*d));
    }

    const TDynByteArray lto = {'D', 'E', 'U', 0x02, 0x01, 0x00, 0xC0, 0x79, 0x01, 0x00, 0x00, 0x02, 0x00};
    if (auto d = DecodeAs<TLocalTimeOffsetDescriptor>(Desc(0x58, Cat({lto, {0x55}})))) {
        ASSERT_EQ(d->Entries.size(), 1u);
        const auto& e = d->Entries[0];
        EXPECT_EQ(e.CountryRegionId, 0);
        EXPECT_EQ(e.Reserved, 1);
        EXPECT_EQ(e.LocalTimeOffsetPolarity, 0);
        EXPECT_EQ(e.LocalTimeOffset, 0x0100);
        EXPECT_EQ(e.TimeOfChange, (std::array<uint8_t, 5>{0xC0, 0x79, 0x01, 0x00, 0x00}));
        EXPECT_EQ(e.NextTimeOffset, 0x0200); // e11-e12, after all five bytes of the change time
        EXPECT_EQ(d->TrailingBytes, TDynByteArray{0x55});
    }

    if (auto d = DecodeAs<TSubTitlingDescriptor>(Desc(0x59, {'d', 'e', 'u', 0x10, 0x00, 0x01, 0x00, 0x02}))) {
        ASSERT_EQ(d->Entries.size(), 1u);
        EXPECT_EQ(d->Entries[0].SubtitlingType, 0x10);
        EXPECT_EQ(d->Entries[0].CompositionPageId, 1);
        EXPECT_EQ(d->Entries[0].AncillaryPageId, 2);
    }

    const TDynByteArray terr = {0x03, 0x8A, 0x5E, 0x20, 0x1F, 0x92, 0x3D, 0xFF, 0xFF, 0xFF, 0xFF};
    if (auto d = DecodeAs<TTerrestDelivSysDescriptor>(Desc(0x5A, terr))) {
        EXPECT_EQ(d->CentreFrequency, 0x038A5E20u);
        EXPECT_EQ(d->Bandwidth, 0);
        EXPECT_EQ(d->Priority, 1);
        EXPECT_EQ(d->TimeSlicingIndicator, 1);
        EXPECT_EQ(d->MpeFecIndicator, 1);
        EXPECT_EQ(d->Reserved1, 3);
        EXPECT_EQ(d->Constellation, 2);
        EXPECT_EQ(d->HierarchyInformation, 2);
        EXPECT_EQ(d->CodeRateHP, 2);
        EXPECT_EQ(d->CodeRateLP, 1);
        EXPECT_EQ(d->GuardInterval, 3);
        EXPECT_EQ(d->TransmissionMode, 2);
        EXPECT_EQ(d->OtherFrequencyFlag, 1);
        EXPECT_EQ(d->Reserved2, 0xFFFFFFFFu);
        d->Constellation = 7; // masked: the hierarchy bits stay
        EXPECT_EQ(Bytes(*d)[7], 0xD2);
    }
    if (auto d = DecodeAs<TTerrestDelivSysDescriptor>(Desc(0x5A, Cat({terr, {9, 8}})))) {
        EXPECT_EQ(d->TrailingBytes, (TDynByteArray{9, 8}));
    }
}

TEST(DvbSecondGroupDescriptors, MultilingualNamesAndSpecifier)
{
    // The selector 0x05 stays in RawName and is written again; Name is its decode.
    if (auto d = DecodeAs<TMultiNetNameDescriptor>(Desc(0x5B, {'t', 'u', 'r', 3, 0x05, 0xDD, 'A', 'e', 'n', 'g', 0}))) {
        ASSERT_EQ(d->Entries.size(), 2u);
        EXPECT_EQ(d->Entries[0].RawName, S({0x05, 0xDD, 'A'}));
        EXPECT_EQ(d->Entries[0].Name, u"\u0130A"); // ISO 8859-9: 0xDD is the capital I with dot
        EXPECT_EQ(d->Entries[1].NameLength, 0);
    }
    if (auto d = DecodeAs<TMultiBouquetNameDescriptor>(Desc(0x5C, {'d', 'e', 'u', 2, 'B', 'q'}))) {
        EXPECT_EQ(d->Entries[0].Name, u"Bq");
    }
    if (auto d = DecodeAs<TMultiServiceNameDescriptor>(Desc(0x5D, {'f', 'r', 'a', 1, 'P', 3, 'R', 'M', 'C'}))) {
        ASSERT_EQ(d->Entries.size(), 1u);
        EXPECT_EQ(d->Entries[0].RawProviderName, "P");
        EXPECT_EQ(d->Entries[0].ServiceName, u"RMC");
    }
    // Length 1: only the component tag.
    if (auto d = DecodeAs<TMultiComponentDescriptor>(Desc(0x5E, {0x21}))) {
        EXPECT_EQ(d->ComponentTag, 0x21);
        EXPECT_TRUE(d->Entries.empty());
    }
    if (auto d = DecodeAs<TMultiComponentDescriptor>(Desc(0x5E, {0x21, 'e', 'n', 'g', 2, 'A', 'D'}))) {
        EXPECT_EQ(d->Entries[0].Text, u"AD");
    }

    // 00 00 00 29 gives 0x29 and, through the factory, the specifier in force.
    if (auto d = DecodeAs<TPrivDataSpecDescriptor>(Desc(0x5F, {0, 0, 0, 0x29}))) {
        EXPECT_EQ(d->Specifier, 0x29u);
    }
    TDescriptorContext ctx;
    std::unique_ptr<TBasicDescriptor> slot;
    ASSERT_EQ(CreateDescriptor(ctx, slot, Desc(0x5F, {0, 0, 0, 0x29, 0x77})), 7);
    EXPECT_EQ(ctx.CurrentPrivateDataSpecifier, 0x29);
    // A 0x5F of Length 2 followed by another descriptor: refused, the specifier stays (the next
    // descriptor's bytes used to decide it).
    ctx.ResetPrivateDataSpecifier();
    EXPECT_EQ(CreateDescriptor(ctx, slot, Cat({Desc(0x5F, {0, 0}), Desc(0x29, {0x00})})), -1);
    EXPECT_EQ(ctx.CurrentPrivateDataSpecifier, -1);
    // As the output-table generator builds it.
    TPrivDataSpecDescriptor made;
    made.Length = 4;
    made.Specifier = 0x29;
    EXPECT_EQ(Bytes(made), (TDynByteArray{0x5F, 0x04, 0x00, 0x00, 0x00, 0x29}));
    EXPECT_EQ(made.PrivateDataSpecifier, -1);
}

TEST(DvbThirdGroupDescriptors, FixedAndByteArrayClasses)
{
    if (auto d = DecodeAs<TServiceMoveDescriptor>(Desc(0x60, {0x00, 0x01, 0x04, 0x4D, 0xFF, 0xFE}))) {
        EXPECT_EQ(d->NewOriginalNetworkId, 1);
        EXPECT_EQ(d->NewTransportStreamId, 0x044D);
        EXPECT_EQ(d->NewServiceId, 0xFFFE);
        d->NewServiceId = 0x12345;
        EXPECT_EQ(Bytes(*d)[7], 0x45);
    }
    if (auto d = DecodeAs<TShortSmoothingBufferDescriptor>(Desc(0x61, {0x6D, 0xFF, 0x00}))) {
        EXPECT_EQ(d->SbSize, 1);
        EXPECT_EQ(d->SbLeakRate, 0x2D);
        EXPECT_EQ(d->ReservedBytes, (TDynByteArray{0xFF, 0x00}));
    }
    if (auto d = DecodeAs<TShortSmoothingBufferDescriptor>(Desc(0x61, {0x40}))) {
        EXPECT_TRUE(d->ReservedBytes.empty());
    }
    // All reserved bits set, peak rate 0x3FFFFF, buffer 0x3FFF: eight 0xFF bytes.
    if (auto d = DecodeAs<TPartialTSDescriptor>(Desc(0x63, TDynByteArray(8, 0xFF)))) {
        EXPECT_EQ(d->Reserved1, 3);
        EXPECT_EQ(d->PeakRate, 0x3FFFFF);
        EXPECT_EQ(d->MinimumOverallSmoothingRate, 0x3FFFFF);
        EXPECT_EQ(d->MaximumOverallSmoothingBuffer, 0x3FFF);
    }
    TPartialTSDescriptor p;
    p.Length = 8;
    p.Reserved1 = p.Reserved2 = p.Reserved3 = 3;
    p.PeakRate = p.MinimumOverallSmoothingRate = 0x3FFFFF;
    p.MaximumOverallSmoothingBuffer = 0x3FFF;
    EXPECT_EQ(Bytes(p), Desc(0x63, TDynByteArray(8, 0xFF)));
    p.PeakRate = 0x7FFFFF; // wide: the reserved bits keep their own value
    p.Reserved1 = 0;
    EXPECT_EQ(Bytes(p)[2], 0x3F);
    if (auto d = DecodeAs<TScramblingDescriptor>(Desc(0x65, {0x01}))) {
        EXPECT_EQ(d->ScramblingMode, 1);
    }
    // Length 2: empty selector.
    if (auto d = DecodeAs<TDataBroadcastIDDescriptor>(Desc(0x66, {0x01, 0x23}))) {
        EXPECT_EQ(d->DataBroadcastId, 0x0123);
        EXPECT_TRUE(d->IdSelectorBytes.empty());
    }
    if (auto d = DecodeAs<TDataBroadcastIDDescriptor>(Desc(0x66, {0x00, 0x0A, 1, 2, 3}))) {
        EXPECT_EQ(d->IdSelectorBytes, (TDynByteArray{1, 2, 3}));
    }
    if (auto d = DecodeAs<TAncillaryDataDescriptor>(Desc(0x6B, {0x45}))) {
        EXPECT_EQ(d->AncillaryDataIdentifier, 0x45);
    }
    if (auto d = DecodeAs<TAdaptationFieldDataDescriptor>(Desc(0x70, {0x01, 0x02}))) {
        EXPECT_EQ(d->TrailingBytes, TDynByteArray{0x02});
    }
    if (auto d = DecodeAs<TServiceIndentifierDescriptor>(Desc(0x71, {'a', 'b'}))) {
        EXPECT_EQ(d->TextualServiceIdentifier, "ab");
    }
    TServiceIndentifierDescriptor si;
    si.Length = 3;
    si.TextualServiceIdentifier = "ab"; // shorter than Length: refused, not padded with zeros
    EXPECT_FALSE(Writes(si));
}

TEST(DvbThirdGroupDescriptors, FrequencyListAndServiceAvailability)
{
    // Length 9: two; Length 7: one and three kept bytes (the rounded count read past the end);
    // Length 11: two and two kept bytes (were written back as zeros); Length 1: none.
    const TDynByteArray f = {0x01, 0x03, 0x12, 0x00, 0x00, 0x03, 0x20, 0x00, 0x00, 0xAA, 0xBB};
    if (auto d = DecodeAs<TFreqListDescriptor>(Desc(0x62, TDynByteArray(f.begin(), f.begin() + 9)))) {
        EXPECT_EQ(d->CodingType, 1);
        EXPECT_EQ(d->Frequencies, (std::vector<uint32_t>{0x03120000, 0x03200000}));
    }
    if (auto d = DecodeAs<TFreqListDescriptor>(Desc(0x62, TDynByteArray(f.begin(), f.begin() + 7)))) {
        EXPECT_EQ(d->Frequencies.size(), 1u);
        EXPECT_EQ(d->TrailingBytes, (TDynByteArray{0x03, 0x20}));
    }
    if (auto d = DecodeAs<TFreqListDescriptor>(Desc(0x62, f))) {
        EXPECT_EQ(d->Frequencies.size(), 2u);
        EXPECT_EQ(d->TrailingBytes, (TDynByteArray{0xAA, 0xBB}));
    }
    if (auto d = DecodeAs<TFreqListDescriptor>(Desc(0x62, {0xFE}))) {
        EXPECT_TRUE(d->Frequencies.empty());
        EXPECT_EQ(d->Reserved, 0x3F);
        EXPECT_EQ(d->CodingType, 2);
    }
    // Length 4: one cell id and a kept byte (was two ids).
    if (auto d = DecodeAs<TServiceAvailabilityDescriptor>(Desc(0x72, {0x80, 0x00, 0x01, 0x02}))) {
        EXPECT_EQ(d->AvailabilityFlag, 1);
        EXPECT_EQ(d->CellIds, std::vector<uint16_t>{1});
        EXPECT_EQ(d->TrailingBytes, TDynByteArray{0x02});
    }
    // Application signalling: Length 4 one entry and a kept byte; Length 6 two.
    if (auto d = DecodeAs<TApplicationSignallingDescriptor>(Desc(0x6F, {0x00, 0x10, 0xE5, 0x99}))) {
        ASSERT_EQ(d->Entries.size(), 1u);
        EXPECT_EQ(d->Entries[0].ApplicationType, 0x10);
        EXPECT_EQ(d->Entries[0].Reserved, 7);
        EXPECT_EQ(d->Entries[0].AitVersionNumber, 5);
        EXPECT_EQ(d->TrailingBytes, TDynByteArray{0x99});
    }
    // Length 5: one entry and two kept bytes (the rounded count made two, the second read past the end).
    if (auto d = DecodeAs<TApplicationSignallingDescriptor>(Desc(0x6F, {0x00, 0x01, 0x01, 0x00, 0x02}))) {
        EXPECT_EQ(d->Entries.size(), 1u);
        EXPECT_EQ(d->TrailingBytes, (TDynByteArray{0x00, 0x02}));
    }
    if (auto d = DecodeAs<TApplicationSignallingDescriptor>(Desc(0x6F, {0x00, 0x01, 0x01, 0x00, 0x02, 0x02}))) {
        EXPECT_EQ(d->Entries.size(), 2u);
    }
}

TEST(DvbThirdGroupDescriptors, DataBroadcastAndAC3)
{
    // Two selector bytes: language from b8-b10, text length b11, text from b12.
    if (auto d = DecodeAs<TDataBroadcastDescriptor>(
            Desc(0x64, {0x01, 0x06, 0x0A, 2, 0xAB, 0xCD, 'd', 'e', 'u', 2, 'h', 'i'}))) {
        {
        EXPECT_EQ(d->DataBroadcastId, 0x0106);
    }
        EXPECT_EQ(d->ComponentTag, 0x0A);
        EXPECT_EQ(d->SelectorBytes, (TDynByteArray{0xAB, 0xCD}));
        EXPECT_EQ(d->LanguageCode, 0x646575u);
        EXPECT_EQ(d->Text, "hi");
        d->SelectorBytes.push_back(0xEF); // SelectorLength still 2
        d->Text = "h";
        EXPECT_FALSE(Writes(*d));
    }
    // b2 = 0xA0, Length 4: ComponentType b3, Mainid b4, one byte of additional info.
    if (auto d = DecodeAs<TAC3Descriptor>(Desc(0x6A, {0xA0, 0x42, 0x07, 0x99}))) {
        EXPECT_EQ(d->ComponentTypeFlag, 1);
        EXPECT_EQ(d->BsidFlag, 0);
        EXPECT_EQ(d->MainidFlag, 1);
        EXPECT_EQ(d->ComponentType, 0x42);
        EXPECT_EQ(d->Bsid, 0);
        EXPECT_EQ(d->Mainid, 0x07);
        EXPECT_EQ(d->AdditionalInfo, TDynByteArray{0x99});
    }
    if (auto d = DecodeAs<TAC3Descriptor>(Desc(0x6A, {0xFF, 1, 2, 3, 4}))) {
        EXPECT_EQ(d->Asvc, 4);
    }
}

TEST(DvbThirdGroupDescriptors, CellsAndAnnouncements)
{
    const TDynByteArray sub = {0x01, 0x10, 0x00, 0x20, 0x00, 0x00, 0x10, 0x01};
    auto cell = [](uint16_t id, uint8_t loop) {
        return TDynByteArray{static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0x40, 0x00, 0x80, 0x00,
                             0x12, 0x34, 0x56, loop};
    };
    // Loop length 16: two subcells, the next cell 26 bytes on.
    if (auto d = DecodeAs<TCellListDescriptor>(Desc(0x6C, Cat({cell(1, 16), sub, sub, cell(2, 0)})))) {
        ASSERT_EQ(d->Entries.size(), 2u);
        EXPECT_EQ(d->Entries[0].CellExtentOfLatitude, 0x123);
        EXPECT_EQ(d->Entries[0].CellExtentOfLongitude, 0x456);
        ASSERT_EQ(d->Entries[0].Subcells.size(), 2u);
        EXPECT_EQ(d->Entries[0].Subcells[1].SubcellExtentOfLatitude, 0x001);
        EXPECT_EQ(d->Entries[0].Subcells[1].SubcellExtentOfLongitude, 0x001);
        EXPECT_EQ(d->Entries[1].CellId, 2);
    }
    // Loop length 12: one subcell and four kept bytes (the rounded count read the next cell); the
    // next cell still starts 22 bytes on.
    if (auto d = DecodeAs<TCellListDescriptor>(Desc(0x6C, Cat({cell(1, 12), sub, {9, 9, 9, 9}, cell(2, 0)})))) {
        ASSERT_EQ(d->Entries.size(), 2u);
        EXPECT_EQ(d->Entries[0].Subcells.size(), 1u);
        EXPECT_EQ(d->Entries[0].SubcellRest, (TDynByteArray{9, 9, 9, 9}));
        EXPECT_EQ(d->Entries[1].CellId, 2);
        d->Entries[0].SubcellInfoLoopLength = 16;
        EXPECT_FALSE(Writes(*d));
    }
    const TDynByteArray link = {0x00, 0x07, 0x03, 0x12, 0x00, 0x00, 6, 0x01, 0x03, 0x13, 0x00, 0x00, 0xEE};
    if (auto d = DecodeAs<TCellFreqLinkDescriptor>(Desc(0x6D, link))) {
        ASSERT_EQ(d->Entries.size(), 1u);
        EXPECT_EQ(d->Entries[0].Frequency, 0x03120000u);
        ASSERT_EQ(d->Entries[0].Subcells.size(), 1u);
        EXPECT_EQ(d->Entries[0].Subcells[0].TransposerFrequency, 0x03130000u);
        EXPECT_EQ(d->Entries[0].SubcellRest, TDynByteArray{0xEE});
    }
    // Reference types 0 and 1: one byte, then eight.
    if (auto d = DecodeAs<TAnnouncementSupportDescriptor>(
            Desc(0x6E, {0x00, 0x03, 0x00, 0x19, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x04}))) {
        {
        EXPECT_EQ(d->AnnouncementSupportIndicator, 3);
    }
        ASSERT_EQ(d->Entries.size(), 2u);
        EXPECT_EQ(d->Entries[0].ReferenceType, 0);
        EXPECT_EQ(d->Entries[1].AnnouncementType, 1);
        EXPECT_EQ(d->Entries[1].Reserved, 1);
        EXPECT_EQ(d->Entries[1].ReferenceType, 1);
        EXPECT_EQ(d->Entries[1].ServiceId, 3);
        EXPECT_EQ(d->Entries[1].ComponentTag, 4);
    }
}

// Every class refuses what it cannot hold: -1, an empty slot and no message box, from a buffer of
// exactly the descriptor's bytes and again with filler after it.
TEST(EventAndDvbDescriptors, MalformedPayloadsAreRefused)
{
    const std::vector<std::pair<const char*, TDynByteArray>> cases = {
        {"short event below the fixed part", Desc(0x4D, {'d', 'e', 'u', 0})},
        {"short event name past Length", Desc(0x4D, {'d', 'e', 'u', 5, 'a', 0})},
        {"short event text past Length", Desc(0x4D, {'d', 'e', 'u', 0, 3, 'a'})},
        {"extended event below the fixed part", Desc(0x4E, {0x00, 'd', 'e', 'u'})},
        {"extended event items past Length", Desc(0x4E, {0x00, 'd', 'e', 'u', 9, 0, 0, 0})},
        {"extended event item past its loop", Desc(0x4E, {0x00, 'd', 'e', 'u', 2, 1, 'a', 0, 0})},
        {"extended event text past Length", Desc(0x4E, {0x00, 'd', 'e', 'u', 0, 4, 'a'})},
        {"time-shifted event", Desc(0x4F, {0x00, 0x01, 0x00})},
        {"component below the fixed part", Desc(0x50, {0x01, 0x03, 0x01, 'd', 'e'})},
        {"mosaic empty", Desc(0x51, {})},
        {"mosaic cell field past Length", Desc(0x51, {0x00, 0x04, 0x00, 5, 0x01})},
        {"mosaic cell identifiers past Length", Desc(0x51, {0x00, 0x04, 0x00, 0, 4, 0x00, 0x01, 0x00, 0x02})},
        {"mosaic cell header cut", Desc(0x51, {0x00, 0x04})},
        {"stream identifier empty", Desc(0x52, {})},
        {"telephone below the fixed part", Desc(0x57, {0x00, 0x00})},
        {"telephone strings past Length", Desc(0x57, {0x00, 0x41, 0x37, '4', '9'})},
        {"terrestrial below 11", Desc(0x5A, TDynByteArray(10, 0))},
        {"network name past Length", Desc(0x5B, {'d', 'e', 'u', 4, 'a', 'b'})},
        {"network name entry cut", Desc(0x5B, {'d', 'e'})},
        {"bouquet name past Length", Desc(0x5C, {'d', 'e', 'u', 1})},
        {"service name provider past Length", Desc(0x5D, {'d', 'e', 'u', 3, 'a'})},
        {"service name past Length", Desc(0x5D, {'d', 'e', 'u', 0, 2, 'a'})},
        {"multilingual component empty", Desc(0x5E, {})},
        {"multilingual component text past Length", Desc(0x5E, {0x01, 'd', 'e', 'u', 2, 'a'})},
        {"private data specifier of Length 3", Desc(0x5F, {0, 0, 0x29})},
        {"service move", Desc(0x60, {0, 1, 0, 2, 0})},
        {"short smoothing buffer empty", Desc(0x61, {})},
        {"frequency list empty", Desc(0x62, {})},
        {"partial TS", Desc(0x63, TDynByteArray(7, 0))},
        {"data broadcast below the fixed part", Desc(0x64, {0, 1, 2})},
        {"data broadcast selector past Length", Desc(0x64, {0, 1, 2, 9, 1, 'd', 'e', 'u', 0})},
        {"data broadcast text past Length", Desc(0x64, {0, 1, 2, 0, 'd', 'e', 'u', 3, 'a'})},
        {"data broadcast language cut", Desc(0x64, {0, 1, 2, 0, 'd', 'e'})},
        {"scrambling empty", Desc(0x65, {})},
        {"data broadcast id of Length 1", Desc(0x66, {0x01})},
        {"AC-3 empty", Desc(0x6A, {})},
        {"AC-3 flags past Length", Desc(0x6A, {0xF0, 1, 2})},
        {"AC-3 one flag past Length", Desc(0x6A, {0x80})},
        {"ancillary data empty", Desc(0x6B, {})},
        {"cell list header cut", Desc(0x6C, {0, 1, 0, 0, 0, 0, 0, 0, 0})},
        {"cell list subcells past Length", Desc(0x6C, {0, 1, 0, 0, 0, 0, 0, 0, 0, 8, 1, 2, 3})},
        {"cell frequency link subcells past Length", Desc(0x6D, {0, 1, 0, 0, 0, 0, 5, 1})},
        {"cell frequency link header cut", Desc(0x6D, {0, 1, 0})},
        {"announcement support below the fixed part", Desc(0x6E, {0x00})},
        {"announcement type 1 cut", Desc(0x6E, {0, 1, 0x01, 0, 1, 0, 2})},
        {"announcement type 2 cut", Desc(0x6E, {0, 1, 0x02})},
        {"announcement type 3 cut", Desc(0x6E, {0, 1, 0x03, 0, 1, 0, 2, 0, 3})},
        {"adaptation field data empty", Desc(0x70, {})},
        {"service availability empty", Desc(0x72, {})},
    };
    for (const auto& [name, bytes] : cases) EXPECT_TRUE(RefusedAsMalformed(bytes)) << name;
}

// Filler after a well-formed descriptor shows up in no field: the object gives back exactly the
// descriptor's bytes.
TEST(EventAndDvbDescriptors, FillerAfterTheDescriptorIsNotRead)
{
    const std::vector<TDynByteArray> cases = {
        Desc(0x4D, {'d', 'e', 'u', 0, 0}),      Desc(0x4E, {0, 'd', 'e', 'u', 0, 0}),
        Desc(0x50, {1, 1, 1, 'd', 'e', 'u'}),   Desc(0x51, {0}),
        Desc(0x53, {0x0B}),                     Desc(0x54, {0x12}),
        Desc(0x55, {'D', 'E', 'U'}),            Desc(0x56, {'d', 'e', 'u', 9}),
        Desc(0x57, {0, 0, 0}),                  Desc(0x58, TDynByteArray(12, 1)),
        Desc(0x59, TDynByteArray(7, 1)),        Desc(0x5B, {}),
        Desc(0x5D, {}),                         Desc(0x5E, {7}),
        Desc(0x61, {0x40}),                     Desc(0x62, {0x01, 1, 2, 3}),
        Desc(0x64, {0, 1, 2, 0, 'd', 'e', 'u', 0}), Desc(0x66, {0, 1}),
        Desc(0x6A, {0x00}),                     Desc(0x6C, {}),
        Desc(0x6D, {}),                         Desc(0x6E, {0, 1}),
        Desc(0x6F, {0, 1}),                     Desc(0x71, {}),
        Desc(0x72, {0x80, 1}),
    };
    for (const auto& bytes : cases) {
        TDynByteArray withFiller = bytes;
        withFiller.insert(withFiller.end(), 64, 0xA5);
        int32_t result = 0;
        auto d = DecodeOne(withFiller, -1, &result);
        ASSERT_TRUE(d) << HexOf(bytes);
        EXPECT_EQ(result, static_cast<int32_t>(bytes.size()));
        EXPECT_TRUE(RoundTrips(*d, bytes)) << HexOf(bytes);
    }
}

// Combined groups keep a wide value from overwriting its neighbours.
TEST(EventAndDvbDescriptors, WideFieldValuesAreMasked)
{
    auto mosaic = DecodeAs<TMosaicDescriptor>(Desc(0x51, {0x00, 0x00, 0x00, 0, 0}));
    ASSERT_TRUE(mosaic);
    mosaic->NumberOfHorizontalElementaryCells = 0xFF;
    mosaic->Cells[0]->LogicalCellId = 0xFF;
    EXPECT_EQ(Bytes(*mosaic), (TDynByteArray{0x51, 5, 0x70, 0xFC, 0x00, 0, 0}));

    auto tel = DecodeAs<TTelephoneDescriptor>(Desc(0x57, {0x00, 0x00, 0x00}));
    ASSERT_TRUE(tel);
    tel->ConnectionType = 0xFF;  // 5 bits: the availability and reserved bits stay 0
    tel->CoreNumberLength = 0x10; // 4 bits: 0, so no string is due
    EXPECT_EQ(Bytes(*tel), (TDynByteArray{0x57, 3, 0x1F, 0x00, 0x00}));

    auto cells = DecodeAs<TCellListDescriptor>(Desc(0x6C, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(cells);
    cells->Entries[0].CellExtentOfLatitude = 0xFFFF; // 12 bits each in one 24-bit group
    EXPECT_EQ(Bytes(*cells), Desc(0x6C, {0, 1, 0, 0, 0, 0, 0xFF, 0xF0, 0, 0}));

    TAnnouncementSupportDescriptor ann;
    ann.Length = 3;
    ann.Entries.push_back({0x1F, 0, 0x08, 1, 2, 3, 4}); // type and reference type wrap to 0xF and 0
    EXPECT_EQ(Bytes(ann), (TDynByteArray{0x6E, 3, 0, 0, 0xF0}));
}

// Random payloads for every tag of this group (a fixed seed): whatever the factory accepts gives its
// bytes back through GetData and CloneDescriptor; nothing reads past the buffer (ASan).
TEST(EventAndDvbDescriptors, RandomPayloadsRoundTripOrAreRefused)
{
    uint32_t state = 0x2545F491;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::vector<uint8_t> tags;
    for (int t = 0x4D; t <= 0x66; ++t) tags.push_back(static_cast<uint8_t>(t));
    for (int t = 0x6A; t <= 0x72; ++t) tags.push_back(static_cast<uint8_t>(t));
    int accepted = 0;
    for (uint8_t tag : tags)
        for (int i = 0; i < 3000; ++i) {
            const size_t len = next() % (i < 1500 ? 24 : 256);
            TDynByteArray payload(len);
            for (auto& b : payload) b = static_cast<uint8_t>(next() % 4 == 0 ? next() % 8 : next());
            const TDynByteArray bytes = Desc(tag, payload);
            int32_t result = 0;
            auto d = DecodeOne(bytes, -1, &result);
            if (!d) continue;
            ++accepted;
            ASSERT_TRUE(RoundTrips(*d, bytes)) << HexOf(bytes);
        }
    EXPECT_GT(accepted, 1000);
}

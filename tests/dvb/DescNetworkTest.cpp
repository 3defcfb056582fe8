// The network and service descriptor classes, tags 0x40 to 0x4C and 0x79: fields, round trips,
// copies, objects built from fields as the output-table generator builds them, and the mended faults.
#include "DVB_DescNetwork.h"
#include "DescFixture.h"
#include "DvbTestHelpers.h"

#include <gtest/gtest.h>

using namespace dvbtest;

TEST(DescNetwork, DeliverySystems)
{
    const TDynByteArray cable{0x44, 0x0B, 0x03, 0x12, 0x00, 0x00, 0xFF, 0xF2, 0x03, 0x00, 0x69, 0x00, 0x05};
    {
        auto d = DecodeAs<TCableDelivSysDescriptor>(cable);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Frequency, 0x03120000u);
        EXPECT_EQ(d->Reserved, 0xFFF);
        EXPECT_EQ(d->FECOuter, 2);
        EXPECT_EQ(d->Modulation, 3);
        EXPECT_EQ(d->SymbolRate, 0x0069000u);
        EXPECT_EQ(d->FECInner, 5);
    }
    // From fields as the generator does: 312 MHz, 6.9 Msymbol/s as BCD digits of value x 10000.
    TCableDelivSysDescriptor c;
    c.Length = 11;
    c.Frequency = 0x03120000;
    c.Reserved = 0xFFF;
    c.FECOuter = 2;
    c.Modulation = 3;
    c.SymbolRate = 0x0069000;
    c.FECInner = 5;
    TDynByteArray out;
    ASSERT_TRUE(c.GetData(out));
    EXPECT_EQ(out, cable);
    {
        auto d = DecodeAs<TSatDelivSysDescriptor>(
            {0x43, 0x0B, 0x01, 0x19, 0x20, 0x00, 0x01, 0x92, 0xA5, 0x02, 0x75, 0x00, 0x03});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Frequency, 0x01192000u);
        EXPECT_EQ(d->OrbitalPosition, 0x0192);
        EXPECT_EQ(d->WestEastFlag, 1);
        EXPECT_EQ(d->Polarization, 1);
        EXPECT_EQ(d->RollOff, 0);
        EXPECT_EQ(d->ModulationSystem, 1);
        EXPECT_EQ(d->ModulationType, 1);
        EXPECT_EQ(d->SymbolRate, 0x0275000u);
        EXPECT_EQ(d->FECInner, 3);
    }
    {
        auto d = DecodeAs<TS2SatDelivSysDescriptor>({0x79, 0x02, 0x40, 0x07});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->MultipleInputStreamFlag, 1);
        EXPECT_EQ(d->InputStreamIdentifier, 7);
        EXPECT_EQ(d->ScramblingSequenceSelector, 0);
        EXPECT_EQ(d->ScramblingSequenceIndex, 0);
    }
    {
        auto d = DecodeAs<TS2SatDelivSysDescriptor>({0x79, 0x05, 0xDF, 0xFE, 0x00, 0x05, 0x09});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->BackwardsCompatibilityIndicator, 0);
        EXPECT_EQ(d->Reserved1, 0x1F);
        EXPECT_EQ(d->Reserved2, 0x3F);
        EXPECT_EQ(d->ScramblingSequenceIndex, 0x20005);
        EXPECT_EQ(d->InputStreamIdentifier, 9);
    }
    // Mended: a delivery descriptor of a newer edition keeps the bytes after the known fields.
    const TDynByteArray longer = Cat({{0x44, 0x0D}, TDynByteArray(cable.begin() + 2, cable.end()), {0xAB, 0xCD}});
    auto d = DecodeAs<TCableDelivSysDescriptor>(longer);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->TrailingBytes, (TDynByteArray{0xAB, 0xCD}));
    // The selector and flag ask for bytes that Length does not give.
    EXPECT_TRUE(RefusedAsMalformed({0x79, 0x02, 0x80, 0x00}));
    EXPECT_TRUE(RefusedAsMalformed({0x79, 0x01, 0x40}));
}

TEST(DescNetwork, Names)
{
    {
        auto d = DecodeAs<TNetworkNameDescriptor>({0x40, 0x04, 0x05, 'N', 'e', 't'});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->NetworkName, "\x05Net");
    }
    {
        auto d = DecodeAs<TBouquetNameDescriptor>({0x47, 0x03, 'B', 'o', 'u'});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->BouquetName, "Bou");
    }
    {
        auto d = DecodeAs<TNetworkNameDescriptor>({0x40, 0x00});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->NetworkName, "");
    }
    // From fields: the first Length characters; a shorter name fails.
    TNetworkNameDescriptor n;
    n.NetworkName = "Kabel";
    n.Length = 5;
    TDynByteArray out;
    ASSERT_TRUE(n.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x40, 5, 'K', 'a', 'b', 'e', 'l'}));
    n.Length = 6;
    EXPECT_FALSE(n.GetData(out));
}

TEST(DescNetwork, Service)
{
    {
        auto d = DecodeAs<TServiceDescriptor>({0x48, 0x08, 0x01, 0x03, 'P', 'r', 'o', 0x02, 'S', 'v'});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Length, 8);
        EXPECT_EQ(d->ServiceType, 1);
        EXPECT_EQ(d->ProviderNameLength, 3);
        EXPECT_EQ(d->RawProviderName, "Pro");
        EXPECT_EQ(d->ProviderName, u"Pro");
        EXPECT_EQ(d->ServiceNameLength, 2);
        EXPECT_EQ(d->RawServiceName, "Sv");
        EXPECT_EQ(d->ServiceName, u"Sv");
    }
    {
        // No provider name: the service name length is b4; names go through the DVB text decode.
        auto d = DecodeAs<TServiceDescriptor>({0x48, 0x06, 0x19, 0x00, 0x03, 0x05, 0xDD, 'x'});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->RawProviderName, "");
        EXPECT_EQ(d->ProviderName, u"");
        EXPECT_EQ(d->RawServiceName, "\x05\xDDx");
        EXPECT_EQ(d->ServiceName, u"\u0130x");
    }
    {
        // Windows-1252 for a name without a selector.
        auto d = DecodeAs<TServiceDescriptor>({0x48, 0x06, 0x01, 0x00, 0x03, 'R', 0xE9, 0x80});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->ServiceName, u"R\u00E9\u20AC");
    }
    {
        // Mended: bytes after the service name are kept and written back.
        auto d = DecodeAs<TServiceDescriptor>({0x48, 0x05, 0x01, 0x00, 0x01, 'S', 0xEE});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->TrailingBytes, (TDynByteArray{0xEE}));
    }
    // Mended: name lengths past Length used to read the next descriptor; now the service descriptor is
    // refused.
    EXPECT_TRUE(RefusedAsMalformed({0x48, 0x05, 0x01, 0x04, 'A', 'B', 'C'}));
    EXPECT_TRUE(RefusedAsMalformed({0x48, 0x05, 0x01, 0x00, 0x04, 'A', 'B'}));
    EXPECT_TRUE(RefusedAsMalformed({0x48, 0x03, 0x01, 0x01, 'A'})); // service name length missing
    // From fields as the encoder pages and the generator build it.
    TServiceDescriptor s;
    s.ServiceType = 0x01;
    s.RawProviderName = "QZ";
    s.ProviderNameLength = 2;
    s.RawServiceName = "Eins";
    s.ServiceNameLength = 4;
    s.Length = 3 + 2 + 4;
    TDynByteArray out;
    ASSERT_TRUE(s.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x48, 9, 0x01, 2, 'Q', 'Z', 4, 'E', 'i', 'n', 's'}));
    s.ServiceNameLength = 5; // longer than the name it stands for
    EXPECT_FALSE(s.GetData(out));
}

TEST(DescNetwork, EntryLists)
{
    {
        auto d = DecodeAs<TServiceListDescriptor>({0x41, 0x06, 0x00, 0x01, 0x01, 0x00, 0x02, 0x19});
        ASSERT_TRUE(d);
        ASSERT_EQ(d->Entries.size(), 2u);
        EXPECT_EQ(d->Entries[1].ServiceId, 2);
        EXPECT_EQ(d->Entries[1].ServiceType, 0x19);
    }
    {
        auto d = DecodeAs<TVBITeletextDescriptor>(
            {0x46, 0x0A, 'd', 'e', 'u', 0x09, 0x00, 'e', 'n', 'g', 0x12, 0x88});
        ASSERT_TRUE(d);
        ASSERT_EQ(d->Entries.size(), 2u);
        EXPECT_EQ(d->Entries[0].LanguageCode, 0x646575u);
        EXPECT_EQ(d->Entries[0].TeletextType, 1);
        EXPECT_EQ(d->Entries[0].MagazineNumber, 1);
        EXPECT_EQ(d->Entries[0].PageNumber, 0);
        EXPECT_EQ(d->Entries[1].TeletextType, 2);
        EXPECT_EQ(d->Entries[1].MagazineNumber, 2);
        EXPECT_EQ(d->Entries[1].PageNumber, 0x88);
    }
    {
        auto d = DecodeAs<TCountryAvailibilityDescriptor>({0x49, 0x07, 0x80, 'D', 'E', 'U', 'A', 'U', 'T'});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->CountryAvailabilityFlag, 1);
        EXPECT_EQ(d->CountryCodes, (std::vector<uint32_t>{0x444555, 0x415554}));
    }
    {
        auto d = DecodeAs<TNVODReferenceDescriptor>({0x4B, 0x06, 0x00, 0x01, 0x00, 0x85, 0x00, 0x10});
        ASSERT_TRUE(d);
        ASSERT_EQ(d->Entries.size(), 1u);
        EXPECT_EQ(d->Entries[0].TransportStreamId, 1);
        EXPECT_EQ(d->Entries[0].OriginalNetworkId, 0x85);
        EXPECT_EQ(d->Entries[0].ServiceId, 0x10);
    }
    {
        auto d = DecodeAs<TTimeShiftedServiceDescriptor>({0x4C, 0x02, 0x12, 0x34});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->ReferenceServiceId, 0x1234);
    }
    {
        auto d = DecodeAs<TStuffingDescriptor>({0x42, 0x03, 0xFF, 0xFF, 0xFF});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->StuffingBytes.size(), 3u);
    }
    // Mended: rounded counts and offset loops read a last entry past the descriptor; now whole entries
    // only, the remainder kept and written back.
    struct Case {
        uint8_t tag;
        uint8_t length;
        size_t entries;
    };
    for (const Case& c : {Case{0x41, 7, 2}, Case{0x41, 8, 2}, Case{0x46, 9, 1}, Case{0x46, 12, 2},
                          Case{0x49, 5, 1}, Case{0x4B, 13, 2}}) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.tag) << " length " << int(c.length));
        TDynByteArray bytes{c.tag, c.length};
        for (uint8_t i = 0; i < c.length; ++i) bytes.push_back(static_cast<uint8_t>(0x30 + i));
        auto d = DecodeOne(bytes);
        ASSERT_TRUE(d);
        EXPECT_TRUE(RoundTrips(*d, bytes));
        size_t n = 0;
        if (auto* s = dynamic_cast<TServiceListDescriptor*>(d.get())) n = s->Entries.size();
        if (auto* s = dynamic_cast<TVBITeletextDescriptor*>(d.get())) n = s->Entries.size();
        if (auto* s = dynamic_cast<TCountryAvailibilityDescriptor*>(d.get())) n = s->CountryCodes.size();
        if (auto* s = dynamic_cast<TNVODReferenceDescriptor*>(d.get())) n = s->Entries.size();
        EXPECT_EQ(n, c.entries);
    }
    // The service list as the generator builds it: three bytes per service.
    TServiceListDescriptor l;
    l.Entries = {{0x0001, 0x01}, {0x0002, 0x02}};
    l.Length = 6;
    TDynByteArray out;
    ASSERT_TRUE(l.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x41, 6, 0, 1, 1, 0, 2, 2}));
}

TEST(DescNetwork, VbiData)
{
    {
        auto d = DecodeAs<TVBIDataDescriptor>({0x45, 0x04, 0x04, 0x02, 0xE5, 0x17});
        ASSERT_TRUE(d);
        ASSERT_EQ(d->Entries.size(), 1u);
        ASSERT_EQ(d->Entries[0].Lines.size(), 2u);
        EXPECT_EQ(d->Entries[0].Lines[0].Reserved, 3);
        EXPECT_EQ(d->Entries[0].Lines[0].FieldParity, 1);
        EXPECT_EQ(d->Entries[0].Lines[0].LineOffset, 5);
        EXPECT_EQ(d->Entries[0].Lines[1].Reserved, 0);
        EXPECT_EQ(d->Entries[0].Lines[1].FieldParity, 0);
        EXPECT_EQ(d->Entries[0].Lines[1].LineOffset, 23);
    }
    {
        auto d = DecodeAs<TVBIDataDescriptor>({0x45, 0x07, 0x03, 0x02, 0xE5, 0x17, 0x01, 0x01, 0x25});
        ASSERT_TRUE(d);
        ASSERT_EQ(d->Entries.size(), 2u);
        EXPECT_EQ(d->Entries[0].Lines[0].Reserved, 0xE5); // service 3: the whole byte
        EXPECT_EQ(d->Entries[0].Lines[0].LineOffset, 0);
        EXPECT_EQ(d->Entries[1].Lines[0].LineOffset, 5);
    }
    // Mended: an entry whose length runs past Length is refused; a stored length that contradicts
    // the lines makes GetData fail.
    EXPECT_TRUE(RefusedAsMalformed({0x45, 0x04, 0x04, 0x03, 0xE5, 0x17}));
    EXPECT_TRUE(RefusedAsMalformed({0x45, 0x03, 0x04, 0x00, 0x01}));
    TVBIDataDescriptor v;
    v.Length = 4;
    v.Entries.push_back({4, 2, {{3, 1, 5}}});
    TDynByteArray out;
    EXPECT_FALSE(v.GetData(out));
    v.Entries[0].Lines.push_back({0, 0, 23});
    ASSERT_TRUE(v.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x45, 0x04, 0x04, 0x02, 0xE5, 0x17}));
}

TEST(DescNetwork, Linkage)
{
    const TDynByteArray head{0x4A, 0, 0x00, 0x01, 0x00, 0x85, 0x00, 0x10};
    auto linkage = [&](uint8_t length, const TDynByteArray& rest) {
        TDynByteArray b = Cat({head, rest});
        b[1] = length;
        return b;
    };
    {
        // Hand-over type 1, origin type 0: network id, initial service id, one private byte.
        auto d = DecodeAs<TLinkageDescriptor>(linkage(13, {0x08, 0x10, 0x12, 0x34, 0x56, 0x78, 0x9A}));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->LinkageType, 0x08);
        EXPECT_EQ(d->HandOverType, 1);
        EXPECT_EQ(d->OriginType, 0);
        EXPECT_EQ(d->NetworkId, 0x1234);
        EXPECT_EQ(d->InitialServiceId, 0x5678);
        EXPECT_EQ(d->PrivateDataBytes, (TDynByteArray{0x9A}));
    }
    {
        // Hand-over type 0, origin type 1: network id and three private bytes.
        auto d = DecodeAs<TLinkageDescriptor>(linkage(13, {0x08, 0x01, 0x12, 0x34, 0x56, 0x78, 0x9A}));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->NetworkId, 0x1234);
        EXPECT_EQ(d->InitialServiceId, 0);
        EXPECT_EQ(d->PrivateDataBytes, (TDynByteArray{0x56, 0x78, 0x9A}));
    }
    {
        auto d = DecodeAs<TLinkageDescriptor>(linkage(9, {0x09, 0xAA, 0xBB}));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->LinkageType, 0x09);
        EXPECT_EQ(d->PrivateDataBytes, (TDynByteArray{0xAA, 0xBB}));
    }
    // Mended: type 0x08 with fields its types call for past Length asked for a negative count.
    EXPECT_TRUE(RefusedAsMalformed(linkage(9, {0x08, 0x10, 0x12})));
    EXPECT_TRUE(RefusedAsMalformed(linkage(7, {0x08})));
    EXPECT_TRUE(RefusedAsMalformed(linkage(6, {})));
}

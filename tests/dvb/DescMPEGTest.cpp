// The MPEG-2 systems descriptor classes, tags 0x02 to 0x12: fields, round trips, copies, objects built
// from fields, and the mended faults (reading past Length, rounded entry counts, bytes no field
// covered, negative counts, wide values overwriting their neighbours).
#include "DVB_DescMPEG.h"
#include "DescFixture.h"
#include "DvbTestHelpers.h"

#include <gtest/gtest.h>

using namespace dvbtest;

TEST(DescMPEG, VideoStream)
{
    {
        // MPEG-2 part present: b2 = multiple frame rate 1, frame rate code 1, MPEG-1 only 0,
        // constrained 1, still 0.
        auto d = DecodeAs<TVideoStreamDescriptor>({0x02, 0x03, 0x8A, 0x48, 0x5F});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->MultipleFrameRateFlag, 1);
        EXPECT_EQ(d->FrameRateCode, 1);
        EXPECT_EQ(d->MPEG1OnlyFlag, 0);
        EXPECT_EQ(d->ConstrainedParameterFlag, 1);
        EXPECT_EQ(d->StillPictureFlag, 0);
        EXPECT_EQ(d->ProfileAndLevelIndication, 0x48);
        EXPECT_EQ(d->ChromaFormat, 1);
        EXPECT_EQ(d->FrameRateExtensionFlag, 0);
        EXPECT_EQ(d->Reserved, 0x1F);
        EXPECT_TRUE(d->TrailingBytes.empty());
    }
    {
        auto d = DecodeAs<TVideoStreamDescriptor>({0x02, 0x01, 0x2C}); // MPEG-1 only, b2 alone
        ASSERT_TRUE(d);
        EXPECT_EQ(d->FrameRateCode, 5);
        EXPECT_EQ(d->MPEG1OnlyFlag, 1);
        EXPECT_EQ(d->ProfileAndLevelIndication, 0);
        EXPECT_TRUE(d->TrailingBytes.empty());
        // MPEG-2 part with frame rate code 3.
        auto m = DecodeAs<TVideoStreamDescriptor>({0x02, 0x03, 0x1A, 0x48, 0x5F});
        ASSERT_TRUE(m);
        EXPECT_EQ(m->FrameRateCode, 3);
        EXPECT_EQ(m->ProfileAndLevelIndication, 0x48);
    }
    {
        // Mended: MPEG-1 only with Length 3 used to write b3 and b4 back as zeros; they are kept.
        auto d = DecodeAs<TVideoStreamDescriptor>({0x02, 0x03, 0x04, 0x48, 0x5F});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->ProfileAndLevelIndication, 0);
        EXPECT_EQ(d->TrailingBytes, (TDynByteArray{0x48, 0x5F}));
    }
    {
        // Mended: an MPEG-2 descriptor whose Length cuts off b3 and b4 is refused; it neither takes
        // them from what follows nor passes with zeros (the malformed table holds more such cuts).
        EXPECT_TRUE(RefusedAsMalformed({0x02, 0x01, 0x00}));
        int32_t r = 0;
        EXPECT_FALSE(DecodeOne({0x02, 0x01, 0x00, 0x48, 0x5F}, -1, &r));
        EXPECT_EQ(r, -1);
    }
    // Objects from fields: MPEG-1 only 0 with Length 1 gives three bytes; wide values are masked.
    TVideoStreamDescriptor v;
    v.Length = 1;
    v.FrameRateCode = 0xFF;
    v.ProfileAndLevelIndication = 0x48;
    TDynByteArray out;
    ASSERT_TRUE(v.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x02, 0x01, 0x78}));
    v.Length = 3;
    v.ChromaFormat = 0xFF; // 2 bits: must not reach the frame rate extension flag
    ASSERT_TRUE(v.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x02, 0x03, 0x78, 0x48, 0xC0}));
}

TEST(DescMPEG, FixedFieldClasses)
{
    {
        auto d = DecodeAs<TAudioStreamDescriptor>({0x03, 0x01, 0xDD}); // 1 1 01 1 101
        ASSERT_TRUE(d);
        EXPECT_EQ(d->FreeFormatFlag, 1);
        EXPECT_EQ(d->Id, 1);
        EXPECT_EQ(d->Layer, 1);
        EXPECT_EQ(d->VariableRateAudioIndicator, 1);
        EXPECT_EQ(d->Reserved, 5);
    }
    {
        auto d = DecodeAs<THierarchyDescriptor>({0x04, 0x04, 0xF3, 0xC5, 0x81, 0x7F});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Reserved1, 0xF);
        EXPECT_EQ(d->HierarchyType, 3);
        EXPECT_EQ(d->Reserved2, 3);
        EXPECT_EQ(d->HierarchyLayerIndex, 5);
        EXPECT_EQ(d->Reserved3, 2);
        EXPECT_EQ(d->HierarchyEmbeddedLayerIndex, 1);
        EXPECT_EQ(d->Reserved4, 1);
        EXPECT_EQ(d->HierarchyChannel, 0x3F);
    }
    {
        auto d = DecodeAs<TDataStreamAlignmentDescriptor>({0x06, 0x01, 0x02});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->AlignmentType, 2);
    }
    {
        auto d = DecodeAs<TTargetBackgroundGridDescriptor>({0x07, 0x04, 0x1E, 0x00, 0x43, 0x82});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->HorizontalSize, 1920);
        EXPECT_EQ(d->VerticalSize, 1080);
        EXPECT_EQ(d->AspectRatioInformation, 2);
    }
    {
        auto d = DecodeAs<TVideoWindowDescriptor>({0x08, 0x04, 0x00, 0x28, 0x01, 0x4F});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->HorizontalOffset, 10);
        EXPECT_EQ(d->VerticalOffset, 20);
        EXPECT_EQ(d->WindowPriority, 15);
    }
    {
        auto d = DecodeAs<TSystemClockDescriptor>({0x0B, 0x02, 0xC5, 0x7F});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->ExternalClockReferenceIndicator, 1);
        EXPECT_EQ(d->Reserved1, 1);
        EXPECT_EQ(d->ClockAccuracyInteger, 5);
        EXPECT_EQ(d->ClockAccuracyExponent, 3);
        EXPECT_EQ(d->Reserved2, 0x1F);
    }
    {
        auto d = DecodeAs<TMultiplexBufferUtilizationDescriptor>({0x0C, 0x04, 0x81, 0x00, 0x7F, 0xFF});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->BoundValidFlag, 1);
        EXPECT_EQ(d->LTWOffsetLowerBound, 0x100);
        EXPECT_EQ(d->Reserved, 0);
        EXPECT_EQ(d->LTWOffsetUpperBound, 0x7FFF);
    }
    {
        auto d = DecodeAs<TMaximumBitrateDescriptor>({0x0E, 0x03, 0xC0, 0x27, 0x10});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Reserved, 3);
        EXPECT_EQ(d->MaximumBitrate, 10000);
    }
    {
        auto d = DecodeAs<TPrivDataIndDescriptor>({0x0F, 0x04, 'A', 'B', 'C', 'D'});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->PrivateDataIndicator, 0x41424344u);
    }
    {
        auto d = DecodeAs<TSmoothingBufferDescriptor>({0x10, 0x06, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x00});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Reserved1, 3);
        EXPECT_EQ(d->SbLeakRate, 0x3FFFFF);
        EXPECT_EQ(d->Reserved2, 0);
        EXPECT_EQ(d->SbSize, 0x1000);
    }
    {
        auto d = DecodeAs<TSystemTargetDecoderDescriptor>({0x11, 0x01, 0xFF});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Reserved, 0x7F);
        EXPECT_EQ(d->LeakValidFlag, 1);
    }
    {
        auto d = DecodeAs<TIBPDescriptor>({0x12, 0x02, 0x80, 0x0F});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->ClosedGOPFlag, 1);
        EXPECT_EQ(d->IdenticalGOPFlag, 0);
        EXPECT_EQ(d->MaxGOPLength, 15);
    }
    // Mended: bytes after the known fields (a newer edition) are kept, not written back as zeros.
    for (const TDynByteArray& longer :
         {TDynByteArray{0x03, 0x03, 0xDD, 0x11, 0x22}, TDynByteArray{0x06, 0x02, 0x02, 0x99},
          TDynByteArray{0x0E, 0x04, 0xC0, 0x27, 0x10, 0xAB}, TDynByteArray{0x12, 0x03, 0x80, 0x0F, 0x01}}) {
        SCOPED_TRACE(HexOf(longer));
        auto d = DecodeOne(longer);
        ASSERT_TRUE(d);
        EXPECT_TRUE(RoundTrips(*d, longer));
    }
}

TEST(DescMPEG, CombinedFieldsAreMaskedToTheirWidths)
{
    // Mended: a wide value used to overwrite its neighbours in the combined groups.
    TDynByteArray out;
    TTargetBackgroundGridDescriptor g;
    g.Length = 4;
    g.HorizontalSize = 0xFFFF;
    ASSERT_TRUE(g.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x07, 0x04, 0xFF, 0xFC, 0x00, 0x00}));
    g.HorizontalSize = 0;
    g.VerticalSize = 0xFFFF;
    g.AspectRatioInformation = 0xFF;
    ASSERT_TRUE(g.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x07, 0x04, 0x00, 0x03, 0xFF, 0xFF}));
    TVideoWindowDescriptor v;
    v.Length = 4;
    v.WindowPriority = 0x1F;
    ASSERT_TRUE(v.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x08, 0x04, 0x00, 0x00, 0x00, 0x0F}));
    TMultiplexBufferUtilizationDescriptor m;
    m.Length = 4;
    m.LTWOffsetLowerBound = 0xFFFF;
    m.LTWOffsetUpperBound = 0x8001;
    ASSERT_TRUE(m.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x0C, 0x04, 0x7F, 0xFF, 0x00, 0x01}));
    TIBPDescriptor i;
    i.Length = 2;
    i.MaxGOPLength = 0xFFFF;
    ASSERT_TRUE(i.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x12, 0x02, 0x3F, 0xFF}));
    TCADescriptor ca;
    ca.Length = 4;
    ca.CAPID = 0xFFFF;
    ASSERT_TRUE(ca.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x09, 0x04, 0x00, 0x00, 0x1F, 0xFF}));
}

TEST(DescMPEG, CaRegistrationCopyright)
{
    {
        auto d = DecodeAs<TCADescriptor>({0x09, 0x04, 0x06, 0x04, 0xE1, 0x00});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->CASystemId, 0x0604);
        EXPECT_EQ(d->Reserved, 7);
        EXPECT_EQ(d->CAPID, 0x0100);
        EXPECT_TRUE(d->PrivateDataBytes.empty());
    }
    {
        auto d = DecodeAs<TCADescriptor>({0x09, 0x06, 0x0B, 0x00, 0xE0, 0x30, 0xAA, 0xBB});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->PrivateDataBytes, (TDynByteArray{0xAA, 0xBB}));
    }
    // As the output-table generator builds it: Length 4, Reserved 7, no private bytes.
    TCADescriptor ca;
    ca.Length = 4;
    ca.CASystemId = 0x0B00;
    ca.Reserved = 7;
    ca.CAPID = 0x0030;
    TDynByteArray out;
    ASSERT_TRUE(ca.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x09, 0x04, 0x0B, 0x00, 0xE0, 0x30}));
    ca.PrivateDataBytes = {1}; // more than Length leaves room for
    EXPECT_FALSE(ca.GetData(out));
    EXPECT_TRUE(out.empty());
    {
        auto d = DecodeAs<TRegistrationDescriptor>({0x05, 0x06, 'H', 'D', 'M', 'V', 0xFF, 0x1B});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->FormatIdentifier, 0x48444D56u);
        EXPECT_EQ(d->AdditionalIdentificationInfo, (TDynByteArray{0xFF, 0x1B}));
    }
    {
        auto d = DecodeAs<TCopyrightDescriptor>({0x0D, 0x05, 0, 0, 0, 7, 0x42});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->CopyrightIdentifier, 7u);
        EXPECT_EQ(d->AdditionalCopyrightInfo, (TDynByteArray{0x42}));
    }
    // Mended: Length below 4 asked for a negative count; now the descriptor is refused.
    for (uint8_t tag : {0x05, 0x09, 0x0D}) {
        SCOPED_TRACE(int(tag));
        EXPECT_TRUE(RefusedAsMalformed({tag, 0x03, 1, 2, 3}));
    }
}

TEST(DescMPEG, LanguageEntries)
{
    {
        auto d = DecodeAs<TISO639LanguageCodeDescriptor>({0x0A, 0x08, 'd', 'e', 'u', 0x01, 'e', 'n', 'g', 0x03});
        ASSERT_TRUE(d);
        ASSERT_EQ(d->Entries.size(), 2u);
        EXPECT_EQ(d->Entries[0].LanguageCode, 0x646575u);
        EXPECT_EQ(d->Entries[0].AudioType, 1);
        EXPECT_EQ(d->Entries[1].LanguageCode, 0x656E67u);
        EXPECT_EQ(d->Entries[1].AudioType, 3);
    }
    // Mended: the count was Length / 4 rounded half to even (6 and 7 gave 2 entries, the second read
    // past the descriptor); now whole entries only, the remainder kept and written back.
    struct Case {
        uint8_t length;
        size_t entries;
        size_t trailing;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{3, 0, 3}, Case{5, 1, 1}, Case{6, 1, 2}, Case{7, 1, 3}, Case{10, 2, 2}}) {
        SCOPED_TRACE(int(c.length));
        TDynByteArray bytes{0x0A, c.length};
        for (uint8_t i = 0; i < c.length; ++i) bytes.push_back(static_cast<uint8_t>('a' + i));
        auto d = DecodeAs<TISO639LanguageCodeDescriptor>(bytes);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Entries.size(), c.entries);
        EXPECT_EQ(d->TrailingBytes.size(), c.trailing);
    }
    // As the output-table generator builds it: one entry, Length 4.
    TISO639LanguageCodeDescriptor l;
    l.Length = 4;
    l.Entries.push_back({0x646575, 0});
    TDynByteArray out;
    ASSERT_TRUE(l.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x0A, 0x04, 'd', 'e', 'u', 0x00}));
    l.Entries.push_back({0x656E67, 0}); // two entries do not fit into Length 4
    EXPECT_FALSE(l.GetData(out));
    l.Length = 12; // nor do they fill Length 12
    EXPECT_FALSE(l.GetData(out));
}

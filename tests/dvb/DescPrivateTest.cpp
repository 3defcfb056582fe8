// The DSM-CC descriptors (carousel identifier, association tag) and the logical channel descriptors
// under private data specifier 0x29: fields, round trips, copies, the generator's objects built from
// fields, and the mended faults.
#include "DVB_DescPrivate.h"
#include "DescFixture.h"
#include "DvbTestHelpers.h"

#include <gtest/gtest.h>

using namespace dvbtest;

namespace {

TLogicalChannelEntry Channel(uint16_t sid, uint16_t lcn)
{
    TLogicalChannelEntry e;
    e.ServiceId = sid;
    e.VisibleServiceFlag = 1;
    e.Reserved = 1; // as the generator sets it
    e.LogicalChannelNumber = lcn;
    return e;
}

} // namespace

TEST(DescPrivate, LogicalChannelsV1)
{
    {
        auto d = DecodeAs<TLogicalChannelDescriptorV1>({0x83, 0x08, 0x00, 0x01, 0xC0, 0x05, 0x00, 0x02, 0x3F, 0xFF}, 0x29);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->PrivateDataSpecifier, 0x29);
        ASSERT_EQ(d->Entries.size(), 2u);
        EXPECT_EQ(d->Entries[0].ServiceId, 1);
        EXPECT_EQ(d->Entries[0].VisibleServiceFlag, 1);
        EXPECT_EQ(d->Entries[0].Reserved, 1);
        EXPECT_EQ(d->Entries[0].LogicalChannelNumber, 5);
        EXPECT_EQ(d->Entries[1].VisibleServiceFlag, 0);
        EXPECT_EQ(d->Entries[1].Reserved, 0);
        EXPECT_EQ(d->Entries[1].LogicalChannelNumber, 0x3FFF);
    }
    // Mended: Length 6 gave two entries (1.5 rounded to 2), the second read past the descriptor;
    // Length 10 lost two bytes. Whole entries only, the remainder kept.
    for (const auto& [length, entries] : {std::pair<uint8_t, size_t>{6, 1}, {10, 2}, {2, 0}, {0, 0}}) {
        SCOPED_TRACE(int(length));
        TDynByteArray b{0x83, length};
        for (uint8_t i = 0; i < length; ++i) b.push_back(static_cast<uint8_t>(0x10 + i));
        auto d = DecodeAs<TLogicalChannelDescriptorV1>(b, 0x29);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Entries.size(), entries);
        EXPECT_EQ(d->TrailingBytes.size(), length - 4u * entries);
    }
    // Built from fields: entry 00 01 C0 05; a wide channel number loses its high bits only.
    TLogicalChannelDescriptorV1 v;
    EXPECT_EQ(v.Tag, 0x83);
    EXPECT_EQ(v.PrivateDataSpecifier, 0x29);
    v.Entries = {Channel(1, 5), Channel(2, 0xFFFF)};
    v.Entries[1].VisibleServiceFlag = 0;
    v.Entries[1].Reserved = 0;
    v.Length = 8;
    TDynByteArray out;
    ASSERT_TRUE(v.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x83, 0x08, 0x00, 0x01, 0xC0, 0x05, 0x00, 0x02, 0x3F, 0xFF}));
}

TEST(DescPrivate, LogicalChannelsV2)
{
    // One list named by four characters with two channels: Length 18, 20 bytes in all.
    const TDynByteArray example{0x87, 0x12, 0x01, 0x04, 'N', 'o', 'r', 'd', 'N', 'O', 'R', 0x08,
                                0x00, 0x01, 0xC0, 0x05, 0x00, 0x02, 0xC0, 0x06};
    {
        auto d = DecodeAs<TLogicalChannelDescriptorV2>(example, 0x29);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->ChannelLists.size(), 1u);
        const TChListEntry& l = d->ChannelLists[0];
        EXPECT_EQ(l.ChannelListId, 1);
        EXPECT_EQ(l.ChannelListNameLength, 4);
        EXPECT_EQ(l.ChannelListName, "Nord");
        EXPECT_EQ(l.CountryCode, 0x4E4F52u);
        EXPECT_EQ(l.DescriptorLength, 8);
        ASSERT_EQ(l.Channels.size(), 2u);
        EXPECT_EQ(l.Channels[1].ServiceId, 2);
        EXPECT_EQ(l.Channels[1].LogicalChannelNumber, 6);
    }
    // As the generator builds it: from fields alone, DescriptorLength raised by 4 per channel.
    TLogicalChannelDescriptorV2 v;
    EXPECT_EQ(v.Tag, 0x87);
    EXPECT_EQ(v.PrivateDataSpecifier, 0x29);
    TChListEntry list;
    list.ChannelListId = 1;
    list.ChannelListName = "Nord";
    list.ChannelListNameLength = 4;
    list.CountryCode = 0x4E4F52;
    for (uint16_t sid : {1, 2}) {
        list.Channels.push_back(Channel(sid, static_cast<uint16_t>(sid + 4)));
        list.DescriptorLength += 4;
    }
    v.ChannelLists.push_back(list);
    v.Length = 18;
    TDynByteArray out;
    ASSERT_TRUE(v.GetData(out));
    EXPECT_EQ(out, example);
    // Mended: a DescriptorLength that contradicts the channels was written as stored.
    v.ChannelLists[0].DescriptorLength = 12;
    v.Length = 22;
    EXPECT_FALSE(v.GetData(out));
    EXPECT_TRUE(out.empty());

    // Mended: DescriptorLength 6 read two channels (1.5 rounded to 2) and the next list at a shifted
    // place; now one channel, two kept bytes, and the next list right after the loop.
    const TDynByteArray two = Cat({{0x87, 0x13}, {0x01, 0x00, 'D', 'E', 'U', 0x06, 0x00, 0x01, 0xC0, 0x05, 0xAA, 0xBB},
                                   {0x02, 0x01, 'X', 'S', 'W', 'E', 0x00}});
    {
        auto d = DecodeAs<TLogicalChannelDescriptorV2>(two, 0x29);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->ChannelLists.size(), 2u);
        EXPECT_EQ(d->ChannelLists[0].Channels.size(), 1u);
        EXPECT_EQ(d->ChannelLists[0].TrailingBytes, (TDynByteArray{0xAA, 0xBB}));
        EXPECT_EQ(d->ChannelLists[1].ChannelListId, 2);
        EXPECT_EQ(d->ChannelLists[1].ChannelListName, "X");
        EXPECT_EQ(d->ChannelLists[1].CountryCode, 0x535745u);
        EXPECT_TRUE(d->ChannelLists[1].Channels.empty());
    }
}

TEST(DescPrivate, CarouselIdentifier)
{
    {
        // Length 4 is legal: the carousel id alone.
        auto d = DecodeAs<TCarouselIdentifierDescriptor>({0x13, 0x04, 0x00, 0x00, 0x00, 0x0B});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->CarouselId, 0x0Bu);
        EXPECT_EQ(d->FormatId, 0);
        EXPECT_TRUE(d->PrivateDataBytes.empty());
    }
    {
        auto d = DecodeAs<TCarouselIdentifierDescriptor>({0x13, 0x07, 0, 0, 0, 1, 0x00, 0xAA, 0xBB});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->FormatId, 0);
        EXPECT_EQ(d->PrivateDataBytes, (TDynByteArray{0xAA, 0xBB}));
    }
    // FormatId 1 with a key of two bytes: key at b23-b24, private data from b25.
    const TDynByteArray withKey{0x13, 0x18, 0, 0, 0, 2, 0x01, 0x05, 0x00, 0x07, 0x10, 0x00, 0x00, 0x00,
                                0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x3C, 0x02, 0x4B, 0x59, 0xEE};
    {
        auto d = DecodeAs<TCarouselIdentifierDescriptor>(withKey);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->FormatId, 1);
        const TFormatSpecifier& f = d->FormatSpecifier;
        EXPECT_EQ(f.ModuleVersion, 5);
        EXPECT_EQ(f.ModuleId, 7);
        EXPECT_EQ(f.BlockSize, 0x1000);
        EXPECT_EQ(f.ModuleSize, 0x100u);
        EXPECT_EQ(f.CompressionMethod, 1);
        EXPECT_EQ(f.OriginalSize, 0x00020000u);
        EXPECT_EQ(f.TimeOut, 0x3C);
        EXPECT_EQ(f.ObjectKeyLength, 2);
        EXPECT_EQ(f.ObjectKeyData, (TDynByteArray{0x4B, 0x59}));
        EXPECT_EQ(d->PrivateDataBytes, (TDynByteArray{0xEE}));
    }
    // Mended: Length below 4 or a key past Length asked for a negative count.
    EXPECT_TRUE(RefusedAsMalformed({0x13, 0x03, 0, 0, 0}));
    TDynByteArray longKey = withKey;
    longKey[22] = 0x04; // ObjectKeyLength
    EXPECT_TRUE(RefusedAsMalformed(longKey));
    EXPECT_TRUE(RefusedAsMalformed({0x13, 0x08, 0, 0, 0, 2, 0x01, 0x05, 0x00, 0x07}));
    // From fields: a FormatId that Length 4 gives no room for fails.
    TCarouselIdentifierDescriptor c;
    c.Length = 4;
    c.FormatId = 1;
    TDynByteArray out;
    EXPECT_FALSE(c.GetData(out));
}

TEST(DescPrivate, AssociationTag)
{
    {
        // Use 0 with a selector of 8 bytes: transaction id and time-out, private data from b15.
        auto d = DecodeAs<TAssociationTagDescriptor>(
            {0x14, 0x0E, 0x00, 0x0B, 0x00, 0x00, 0x08, 0x80, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x77});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->AssociationTag, 0x0B);
        EXPECT_EQ(d->Use, 0);
        EXPECT_EQ(d->Selector.SelectorByteLength, 8);
        EXPECT_EQ(d->Selector.TransactionId, 0x80000002u);
        EXPECT_EQ(d->Selector.Timeout, 0xFFFFFFFFu);
        EXPECT_TRUE(d->Selector.SelectorBytes.empty());
        EXPECT_EQ(d->PrivateDataBytes, (TDynByteArray{0x77}));
    }
    {
        auto d = DecodeAs<TAssociationTagDescriptor>({0x14, 0x07, 0x00, 0x0C, 0x01, 0x00, 0x02, 0x12, 0x34});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Use, 0x100);
        EXPECT_EQ(d->Selector.SelectorBytes, (TDynByteArray{0x12, 0x34}));
    }
    // Mended: the selector bytes of Use 1, and of Use 0 with a selector length other than 8, came
    // back as zeros; they are kept.
    for (const TDynByteArray& b : {TDynByteArray{0x14, 0x07, 0x00, 0x0C, 0x00, 0x01, 0x02, 0x12, 0x34},
                                   TDynByteArray{0x14, 0x08, 0x00, 0x0C, 0x00, 0x00, 0x03, 0x12, 0x34, 0x56}}) {
        SCOPED_TRACE(HexOf(b));
        auto d = DecodeAs<TAssociationTagDescriptor>(b);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Selector.SelectorBytes.size(), b[6]);
        EXPECT_TRUE(d->PrivateDataBytes.empty());
    }
    // Mended: a selector past Length, or a Length below the fixed part, asked for a negative count.
    EXPECT_TRUE(RefusedAsMalformed({0x14, 0x06, 0x00, 0x0C, 0x00, 0x00, 0x08, 0x01}));
    EXPECT_TRUE(RefusedAsMalformed({0x14, 0x04, 0x00, 0x0C, 0x00, 0x00}));
    // A selector length that contradicts the selector bytes.
    TAssociationTagDescriptor a;
    a.Use = 1;
    a.Selector.SelectorByteLength = 2;
    a.Selector.SelectorBytes = {1};
    a.Length = 7;
    TDynByteArray out;
    EXPECT_FALSE(a.GetData(out));
}

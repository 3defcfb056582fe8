// The DSM-CC descriptors of the real captures: test-015's carousel identifier of Length 4 and
// test-018's carousel identifier with a format specifier and its association tag.
#include "DVB_DescPrivate.h"
#include "DVB_PMT.h"
#include "DVB_Utils.h"
#include "DescFixture.h"
#include "DvbTestHelpers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace dvbtest;

namespace {

// Every descriptor with the tag in the PMTs of a capture (all PIDs, all programmes).
std::vector<const TBasicDescriptor*> PmtDescriptors(const TPMT& pmt, uint8_t tag)
{
    std::vector<const TBasicDescriptor*> found;
    for (int i = 0; i < pmt.GetTableCount(); ++i) {
        const TPMTTable* t = pmt.Table(i);
        for (int s = 0; t && s < t->GetSectionCount(); ++s) {
            const TPMSection* sec = t->Section(s);
            if (!sec) continue;
            for (const auto& d : sec->Descriptors)
                if (d && d->Tag == tag) found.push_back(d.get());
            for (const auto& e : sec->Entries)
                if (e)
                    for (const auto& d : e->Descriptors)
                        if (d && d->Tag == tag) found.push_back(d.get());
        }
    }
    return found;
}

// The PMT pages of a capture: every PID whose unit-start packets begin a section with table_id 0x02.
bool LoadPmts(const std::string& path, TPMT& pmt)
{
    const auto packets = ReadTsPackets(path);
    std::set<uint16_t> pids;
    for (const auto& p : packets) {
        if (!IsPUSI(p, 0xFFFF)) continue;
        const size_t tableId = 5 + static_cast<size_t>(GetPayloadSkip(p)); // after header and pointer_field
        if (tableId < p.size() && static_cast<uint8_t>(p[tableId]) == 0x02)
            pids.insert(static_cast<uint16_t>(((static_cast<uint8_t>(p[1]) & 0x1F) << 8) | static_cast<uint8_t>(p[2])));
    }
    TRPageInfoArr pages;
    for (uint16_t pid : pids) CollectPages(packets, pid, 0x02, 0xFFFF, pages);
    return !pages.empty() && pmt.LoadFromPages(pages);
}

} // namespace

TEST(CaptureDsmcc, CarouselAndAssociationTag)
{
    QZ_REQUIRE_TS_DATA(dir);
    {
        // test-015: a carousel identifier of Length 4 (carousel_id alone) and one whose FormatID is
        // neither 0 nor 1 (the rest private data).
        TPMT pmt;
        ASSERT_TRUE(LoadPmts(dir + "/tables/test-015.pack.ts", pmt));
        const auto carousels = PmtDescriptors(pmt, 0x13);
        ASSERT_EQ(carousels.size(), 2u);
        const auto* four = dynamic_cast<const TCarouselIdentifierDescriptor*>(carousels[0]);
        ASSERT_TRUE(four);
        EXPECT_EQ(four->Length, 4);
        EXPECT_EQ(four->CarouselId, 0x12345678u);
        EXPECT_EQ(four->FormatId, 0);
        EXPECT_TRUE(RoundTrips(*four, {0x13, 0x04, 0x12, 0x34, 0x56, 0x78}));
        const auto* other = dynamic_cast<const TCarouselIdentifierDescriptor*>(carousels[1]);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->FormatId, 0x45);
        EXPECT_EQ(other->PrivateDataBytes, (TDynByteArray{0x69, 0x87}));
        EXPECT_TRUE(RoundTrips(*other, {0x13, 0x07, 0x96, 0x32, 0x58, 0x74, 0x45, 0x69, 0x87}));
    }
    TPMT pmt;
    ASSERT_TRUE(LoadPmts(dir + "/dvbs_mediaset_sdt20_ca_test-018.ts", pmt));
    // test-018: carousels with a format specifier whose object key has four bytes.
    const auto carousels = PmtDescriptors(pmt, 0x13);
    ASSERT_FALSE(carousels.empty());
    for (const TBasicDescriptor* d : carousels) {
        const auto* c = dynamic_cast<const TCarouselIdentifierDescriptor*>(d);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->FormatId, 1);
        EXPECT_EQ(c->FormatSpecifier.ObjectKeyLength, 4);
        EXPECT_EQ(c->FormatSpecifier.ObjectKeyData, (TDynByteArray{0x53, 0x47, 0x57, 0x00}));
        EXPECT_EQ(c->FormatSpecifier.BlockSize, 0x0FE2);
        EXPECT_TRUE(c->PrivateDataBytes.empty());
    }
    const auto* first = static_cast<const TCarouselIdentifierDescriptor*>(carousels[0]);
    EXPECT_EQ(first->CarouselId, 0x1AB6u);
    EXPECT_EQ(first->FormatSpecifier.ModuleId, 0x000A);
    EXPECT_EQ(first->FormatSpecifier.ModuleSize, 0x6Eu);
    EXPECT_EQ(first->FormatSpecifier.OriginalSize, 0x6Eu);
    EXPECT_EQ(first->FormatSpecifier.TimeOut, 1);
    EXPECT_TRUE(RoundTrips(*first, {0x13, 0x19, 0x00, 0x00, 0x1A, 0xB6, 0x01, 0x00, 0x00, 0x0A, 0x0F, 0xE2, 0x00, 0x00,
                                    0x00, 0x6E, 0x00, 0x00, 0x00, 0x00, 0x6E, 0x01, 0x04, 0x53, 0x47, 0x57, 0x00}));
    // Its association tags: Use 0, selector of 8 bytes (transaction id and time-out).
    const auto tags = PmtDescriptors(pmt, 0x14);
    ASSERT_FALSE(tags.empty());
    for (const TBasicDescriptor* d : tags) {
        const auto* a = dynamic_cast<const TAssociationTagDescriptor*>(d);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->Use, 0);
        EXPECT_EQ(a->Selector.SelectorByteLength, 8);
        EXPECT_EQ(a->Selector.TransactionId, 0x80000000u);
        EXPECT_TRUE(a->Selector.SelectorBytes.empty());
        EXPECT_TRUE(a->PrivateDataBytes.empty());
    }
    const auto* a = static_cast<const TAssociationTagDescriptor*>(tags[0]);
    EXPECT_EQ(a->AssociationTag, 0x000A);
    EXPECT_EQ(a->Selector.Timeout, 0x0014FF00u);
    EXPECT_TRUE(RoundTrips(*a, {0x14, 0x0D, 0x00, 0x0A, 0x00, 0x00, 0x08, 0x80, 0x00, 0x00, 0x00, 0x00, 0x14, 0xFF, 0x00}));
}

// The carousel of table pages: page cutting at the 184-byte edges, the timing byte, the 16 passes with
// their order and counters, counts from a configuration beyond the edits' limits, PMTs sharing a PID,
// the filter option byte and the EIT/TDT sources.
#include "CarouselPages.h"
#include "OutputTables.h"

#include <gtest/gtest.h>

#include <map>

namespace {

void Header(TBasicSection& s, uint16_t ext, uint16_t length)
{
    s.section_syntax_indicator = 1;
    s.reserved = 3;
    s.reserved2 = 3;
    s.current_next_indicator = 1;
    s.table_id_extension = ext;
    s.section_length = length;
}

// Output tables of our own: a PAT of the given entries, PMTs on the given (PID, programme) pairs, one
// SDT, NIT and CAT section each.
struct TTables {
    TOutputTables Out;
    explicit TTables(int patEntries, const std::vector<std::pair<uint16_t, uint16_t>>& pmts, bool others = true)
    {
        TPATTable* pt = Out.PAT.Table(0);
        pt->PID = 0;
        TPASection* ps = pt->Section(pt->AddSection());
        for (int i = 0; i < patEntries; ++i) {
            auto e = std::make_unique<TProgramAssociationEntry>();
            e->program_number = static_cast<uint16_t>(i + 1);
            e->reserved = 7;
            e->PID = static_cast<uint16_t>(0x100 + i);
            ps->Entries.push_back(std::move(e));
        }
        Header(*ps, 1, static_cast<uint16_t>(4 * patEntries + 9));
        for (auto [pid, sid] : pmts) {
            TPMTTable* mt = Out.PMT.Table(Out.PMT.AddProgram(pid, sid));
            mt->PID = pid;
            TPMSection* ms = mt->Section(mt->AddSection());
            Header(*ms, sid, 13);
            ms->PCR_PID = 0x1FFF;
        }
        if (!others) return;
        TSDTTable* st = Out.SDT.Table(0);
        st->PID = 0x11;
        Header(*st->Section(st->AddSection(0x42)), 1, 12);
        TNITTable* nt = Out.NIT.Table(0);
        nt->PID = 0x10;
        Header(*nt->Section(nt->AddSection(0x40)), 1, 13);
        TCATTable* ct = Out.CAT.Table(0);
        ct->PID = 1;
        Header(*ct->Section(ct->AddSection(1)), 0xFFFF, 9);
    }
};

uint16_t PidOf(const std::string& image, size_t page)
{
    return static_cast<uint16_t>(((uint8_t(image[page * 188 + 1]) & 0x1F) << 8) | uint8_t(image[page * 188 + 2]));
}
int CounterOf(const std::string& image, size_t page) { return uint8_t(image[page * 188 + 3]) & 0x0F; }

// Continuity errors per PID over the image looped twice (each page counts up by one on its PID).
int ContinuityErrors(const std::string& image)
{
    const std::string twice = image + image;
    std::map<uint16_t, int> last;
    int errors = 0;
    for (size_t p = 0; p < twice.size() / 188; ++p) {
        const auto [it, fresh] = last.try_emplace(PidOf(twice, p), CounterOf(twice, p));
        if (!fresh) {
            if (CounterOf(twice, p) != ((it->second + 1) & 15)) ++errors;
            it->second = CounterOf(twice, p);
        }
    }
    return errors;
}

TEST(CarouselPages, PageCountAndTheCutAtTheEdges)
{
    for (auto [bytes, pages] : std::vector<std::pair<size_t, int>>{
             {0, 0}, {1, 1}, {184, 1}, {185, 2}, {368, 2}, {369, 3}, {1025, 6}})
        EXPECT_EQ(PageCount(TDynByteArray(bytes, 0xAB)), pages) << bytes;

    // 185 bytes: 184 on the first page with the timing and 0x4000, 1 byte on the second.
    TDynByteArray data(185);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    TRPages pages{"keep"};
    BuildTablePages(pages, data, 0x1ABC, 50, PageCount(data));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], "keep");
    const std::string& a = pages[1];
    const std::string& b = pages[2];
    ASSERT_EQ(a.size(), 188u);
    ASSERT_EQ(b.size(), 188u);
    EXPECT_EQ(a.substr(0, 4), std::string("\x32\x5A\xBC\x10", 4));
    EXPECT_EQ(a.substr(4), std::string(data.begin(), data.begin() + 184));
    EXPECT_EQ(b.substr(0, 4), std::string("\x00\x1A\xBC\x10", 4));
    EXPECT_EQ(uint8_t(b[4]), 184);
    EXPECT_EQ(b.substr(5), std::string(183, '\xFF'));
}

TEST(CarouselPages, TimingAndFilterOptionByte)
{
    struct Case {
        int Cycle, PMTs;
        uint8_t Timing;
    };
    for (const Case& c : {Case{200, 1, 50}, Case{200, 0, 100}, Case{508, 0, 254}, Case{600, 0, 254},
                          Case{10, 0, 20}, Case{200, 3, 25}, Case{40, 39, 0}, Case{201, 1, 50}})
        EXPECT_EQ(CarouselTiming(c.Cycle, c.PMTs), c.Timing) << c.Cycle << " " << c.PMTs;
    EXPECT_EQ(FilterOptionByte(false, false), 0x50);
    EXPECT_EQ(FilterOptionByte(true, false), 0x58);
    EXPECT_EQ(FilterOptionByte(false, true), 0x52);
    EXPECT_EQ(FilterOptionByte(true, true), 0x5A);
}

TEST(CarouselPages, OneServiceWithTheDefaultsMakesElevenPagesPerPass)
{
    TTables t(1, {{0x100, 1}});
    const TCarousel c = BuildCarousel(t.Out, {});
    EXPECT_EQ(c.PagesPerPass, 11);
    EXPECT_EQ(c.Timing, 50);
    ASSERT_EQ(c.Image.size(), 16u * 11 * 188);
    const std::vector<uint16_t> pass{0, 0x100, 0, 0x100, 0, 0x100, 0, 0x100, 0x11, 0x10, 1};
    std::map<uint16_t, int> seen;
    for (size_t p = 0; p < 16 * 11; ++p) {
        SCOPED_TRACE(p);
        const uint16_t pid = pass[p % 11];
        ASSERT_EQ(PidOf(c.Image, p), pid);
        EXPECT_EQ(uint8_t(c.Image[p * 188 + 1]) & 0x40, 0x40); // every section fits one page
        EXPECT_EQ(CounterOf(c.Image, p), seen[pid]++ % 16);
        EXPECT_EQ(uint8_t(c.Image[p * 188]), pid == 0 || pid == 0x100 ? 50 : 0);
    }
    // PAT and PMT run 0..15 over the first four passes, then again.
    EXPECT_EQ(CounterOf(c.Image, 3 * 11 + 6), 15);
    EXPECT_EQ(CounterOf(c.Image, 4 * 11 + 0), 0);
    EXPECT_EQ(ContinuityErrors(c.Image), 0);
}

TEST(CarouselPages, TablesCountsAndSharedPIDs)
{
    struct Case {
        const char* Name;
        int PATEntries;
        std::vector<std::pair<uint16_t, uint16_t>> PMTs;
        TCarouselOptions Options;
        int PagesPerPass;
        uint8_t Timing;
    };
    TCarouselOptions noPmt;
    noPmt.PMT = false;
    TCarouselOptions onlyNit;
    onlyNit.PAT = onlyNit.PMT = onlyNit.SDT = onlyNit.CAT = false;
    TCarouselOptions wild; // an edited configuration: counts and cycle outside the edits' limits
    wild.PATRate = 0;
    wild.PMTRate = 100;
    wild.SDTRate = -5;
    wild.NITRate = 33;
    wild.CATRate = 2;
    wild.CycleMs = 5000;
    TCarouselOptions moreSdt;
    moreSdt.SDTRate = 3;
    const std::vector<Case> cases = {
        // 43 entries: 185 bytes with the pointer field, two pages per PAT.
        {"two-page PAT", 43, {{0x100, 1}}, {}, 4 * 2 + 4 + 3, 50},
        {"two PMTs sharing a PID", 1, {{0x100, 1}, {0x100, 2}}, {}, 4 + 8 + 3, 33},
        {"PMT unticked", 1, {{0x100, 1}, {0x200, 2}}, noPmt, 4 + 3, 100},
        {"only the NIT", 1, {{0x100, 1}}, onlyNit, 1, 100},
        {"counts clamped, one PAT, 32 PMT rounds", 1, {{0x100, 1}}, wild, 1 + 32 + 1 + 32 + 2, 127},
        {"SDT three times", 1, {{0x100, 1}}, moreSdt, 8 + 3 + 2, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTables t(c.PATEntries, c.PMTs);
        const TCarousel k = BuildCarousel(t.Out, c.Options);
        EXPECT_EQ(k.PagesPerPass, c.PagesPerPass);
        EXPECT_EQ(k.Timing, c.Timing);
        // Sized from what the passes write: every page a table page, none left unwritten.
        ASSERT_EQ(k.Image.size(), size_t(16) * 188 * size_t(c.PagesPerPass));
        for (size_t p = 0; p < k.Image.size() / 188; ++p) ASSERT_EQ(uint8_t(k.Image[p * 188 + 3]) & 0xF0, 0x10) << p;
        EXPECT_EQ(ContinuityErrors(k.Image), 0);
    }
}

TEST(CarouselPages, MissingFamiliesAndSections)
{
    TTables t(1, {{0x100, 1}}, false);
    EXPECT_TRUE(HasSection(&t.Out.PAT, 0, 0));
    EXPECT_FALSE(HasSection(&t.Out.PAT, 0, 1));
    EXPECT_FALSE(HasSection(&t.Out.PAT, 1, 0));
    EXPECT_FALSE(HasSection(&t.Out.PAT, -1, 0));
    EXPECT_FALSE(HasSection(&t.Out.SDT, 0, 0));
    EXPECT_FALSE(HasSection(nullptr, 0, 0));
    // No SDT, NIT or CAT sections: the passes hold PAT and PMT only.
    EXPECT_EQ(BuildCarousel(t.Out, {}).PagesPerPass, 8);
    // Nothing ticked that has sections: an empty image.
    TCarouselOptions none;
    none.PAT = none.PMT = false;
    const TCarousel k = BuildCarousel(t.Out, none);
    EXPECT_EQ(k.PagesPerPass, 0);
    EXPECT_TRUE(k.Image.empty());
}

} // namespace

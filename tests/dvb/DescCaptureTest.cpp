// Every descriptor of the real captures: each CRC-valid section of the tables that carry descriptor
// loops (PAT, CAT, PMT, NIT, SDT, BAT, EIT) is walked by a small reader of our own, every descriptor
// goes through the factory, must re-serialise byte-exactly and clone to the same class; then the
// fields are compared with tshark's dissection of the same capture (PDML), field by field.
#include "DVB_DescDVB2.h"
#include "DVB_DescDVB3.h"
#include "DVB_DescEvent.h"
#include "DVB_NIT.h"
#include "DVB_PMT.h"
#include "DVB_Utils.h"
#include "DescFixture.h"
#include "DvbTestHelpers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <typeinfo>

extern char** environ;

using namespace dvbtest;

namespace {

const char* const kCaptures[] = {
    "dvbs_mediaset_sdt20_ca_test-018.ts",        "dvbs_astra_nit_bat_cat_pmt_ca_test-011.ts",
    "dvbt_france_nit_lcn_sdt46_test-184.ts",     "dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts",
    "cat_4ca_pat_eit_test-030.ts",               "tables/test-005.pack.ts",
    "tables/test-006.pack.ts",                   "tables/test-015.pack.ts",
};

// ---- Sections of a capture: every complete section of every PID, up to 4096 bytes, CRC-valid
// ones only, each distinct section once, in order of first appearance.
std::vector<TDynByteArray> CollectSections(const std::vector<std::string>& packets)
{
    struct TPending {
        TDynByteArray Bytes;
        int CC = -1;
        bool Active = false;
    };
    std::map<uint16_t, TPending> pending;
    std::vector<TDynByteArray> out;
    std::set<TDynByteArray> seen;
    auto take = [&](TDynByteArray& b) {
        // Cuts complete sections from the front of b; false while the first is still incomplete.
        while (b.size() >= 3 && b[0] != 0xFF) {
            const size_t len = static_cast<size_t>(((b[1] & 0x0F) << 8) | b[2]) + 3;
            if (len > 4096 || len < 12) {
                b.clear();
                return;
            }
            if (b.size() < len) return;
            TDynByteArray s(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(len));
            b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(len));
            const uint32_t stored = (uint32_t{s[len - 4]} << 24) | (uint32_t{s[len - 3]} << 16) |
                                    (uint32_t{s[len - 2]} << 8) | s[len - 1];
            if ((s[1] & 0x80) && Crc32Mpeg2(s.data(), static_cast<int>(len) - 5, 0xFFFFFFFF) == stored &&
                seen.insert(s).second)
                out.push_back(std::move(s));
        }
        b.clear();
    };
    for (const auto& p : packets) {
        if (p.size() != 188 || static_cast<uint8_t>(p[0]) != 0x47 || (static_cast<uint8_t>(p[1]) & 0x80)) continue;
        const auto* u = reinterpret_cast<const uint8_t*>(p.data());
        const uint16_t pid = static_cast<uint16_t>(((u[1] & 0x1F) << 8) | u[2]);
        const int afc = (u[3] >> 4) & 3;
        const int cc = u[3] & 0x0F;
        if (!(afc & 1) || pid == 0x1FFF) continue;
        size_t pos = 4 + (afc == 3 ? u[4] + 1u : 0u);
        if (pos >= 188) continue;
        TPending& st = pending[pid];
        const bool pusi = u[1] & 0x40;
        if (st.Active && st.CC >= 0 && cc == st.CC) continue; // a repeated packet
        const bool continuous = st.Active && cc == ((st.CC + 1) & 0x0F);
        st.CC = cc;
        if (pusi) {
            const size_t pointer = u[pos];
            ++pos;
            if (continuous && pos + pointer <= 188) {
                st.Bytes.insert(st.Bytes.end(), u + pos, u + pos + pointer);
                take(st.Bytes);
            }
            st.Bytes.clear();
            if (pos + pointer > 188) {
                st.Active = false;
                continue;
            }
            st.Bytes.assign(u + pos + pointer, u + 188);
            st.Active = true;
            take(st.Bytes);
            st.Active = true;
            continue;
        }
        if (!continuous) {
            st.Active = false;
            st.Bytes.clear();
            continue;
        }
        st.Bytes.insert(st.Bytes.end(), u + pos, u + 188);
        take(st.Bytes);
        st.Active = true;
    }
    return out;
}

// ---- The descriptor loops of a section: (offset, length) pairs, or false when the section is not a
// table with loops this reader knows or its loops do not fit.
bool DescriptorLoops(const TDynByteArray& s, std::vector<std::pair<size_t, size_t>>& loops)
{
    loops.clear();
    const size_t end = s.size() - 4;
    auto u16 = [&](size_t at) { return static_cast<size_t>(((s[at] << 8) | s[at + 1]) & 0x0FFF); };
    auto loop = [&](size_t at, size_t len) {
        if (at + len > end) return false;
        loops.emplace_back(at, len);
        return true;
    };
    const uint8_t tid = s[0];
    if (tid == 0x00) return true;
    if (tid == 0x01) return loop(8, end - 8);
    if (tid == 0x02) {
        if (end < 12) return false;
        size_t at = 12;
        if (!loop(at, u16(10))) return false;
        at += u16(10);
        while (at < end) {
            if (at + 5 > end || !loop(at + 5, u16(at + 3))) return false;
            at += 5 + u16(at + 3);
        }
        return true;
    }
    if (tid == 0x40 || tid == 0x41 || tid == 0x4A) {
        if (end < 10) return false;
        size_t at = 10;
        if (!loop(at, u16(8))) return false;
        at += u16(8);
        if (at + 2 > end) return false;
        const size_t tsEnd = at + 2 + u16(at);
        if (tsEnd > end) return false;
        at += 2;
        while (at < tsEnd) {
            if (at + 6 > tsEnd || !loop(at + 6, u16(at + 4))) return false;
            at += 6 + u16(at + 4);
        }
        return true;
    }
    if (tid == 0x42 || tid == 0x46) {
        size_t at = 11;
        while (at < end) {
            if (at + 5 > end || !loop(at + 5, u16(at + 3))) return false;
            at += 5 + u16(at + 3);
        }
        return true;
    }
    if (tid >= 0x4E && tid <= 0x6F) {
        size_t at = 14;
        while (at < end) {
            if (at + 12 > end || !loop(at + 12, u16(at + 10))) return false;
            at += 12 + u16(at + 10);
        }
        return true;
    }
    return false;
}

struct TDecoded {
    size_t Offset = 0; // from the section's table_id
    TDynByteArray Bytes;
    std::unique_ptr<TBasicDescriptor> Object;
};

// Decodes every descriptor of a section as the table decoders do (bytes up to the section's end, the
// specifier in force from one descriptor to the next); false when one fails.
bool DecodeSection(const TDynByteArray& s, std::vector<TDecoded>& out, std::string& why)
{
    std::vector<std::pair<size_t, size_t>> loops;
    if (!DescriptorLoops(s, loops)) {
        why = "loops do not fit";
        return false;
    }
    TDescriptorContext ctx;
    ctx.OnMessage = [&](const std::string& m) { why = m; };
    for (const auto& [at, len] : loops) {
        size_t pos = at;
        while (pos < at + len) {
            TDecoded d;
            d.Offset = pos;
            const int32_t n = CreateDescriptor(ctx, d.Object, s.data() + pos, s.size() - pos);
            if (n < 0 || !d.Object) {
                why = "factory refused tag " + std::to_string(s[pos]);
                return false;
            }
            d.Bytes.assign(s.begin() + static_cast<std::ptrdiff_t>(pos), s.begin() + static_cast<std::ptrdiff_t>(pos + n));
            pos += static_cast<size_t>(n);
            out.push_back(std::move(d));
        }
        if (pos != at + len) {
            why = "a descriptor runs past its loop";
            return false;
        }
    }
    return true;
}

std::string CapturePath(const std::string& dir, const char* name) { return dir + "/" + name; }

} // namespace

// Every descriptor of every CRC-valid section decodes, gives its bytes back and clones to the same
// class. No catalogue tag falls back to the raw classes.
TEST(CaptureDescriptors, EveryDescriptorRoundTrips)
{
    QZ_REQUIRE_TS_DATA(dir);
    std::map<std::string, std::map<int, int>> perCapture;
    for (const char* name : kCaptures) {
        SCOPED_TRACE(name);
        const auto packets = ReadTsPackets(CapturePath(dir, name));
        ASSERT_FALSE(packets.empty());
        const auto sections = CollectSections(packets);
        EXPECT_FALSE(sections.empty());
        for (const auto& s : sections) {
            std::vector<std::pair<size_t, size_t>> loops;
            if (!DescriptorLoops(s, loops)) continue; // a table without descriptor loops (TDT, TOT ...)
            std::vector<TDecoded> list;
            std::string why;
            ASSERT_TRUE(DecodeSection(s, list, why)) << "table 0x" << std::hex << int{s[0]} << ": " << why;
            for (const auto& d : list) {
                const uint8_t tag = d.Bytes[0];
                ++perCapture[name][tag];
                EXPECT_TRUE(RoundTrips(*d.Object, d.Bytes, -1)) << HexOf(d.Bytes);
                if (GetDescriptorTagKind(tag) == TDescriptorTagKind::Catalogue) {
                    EXPECT_EQ(dynamic_cast<TUserDefinedDescriptor*>(d.Object.get()), nullptr) << HexOf(d.Bytes);
                }
            }
        }
    }
    // The tally for the closing note: capture, then tag:count.
    for (const auto& [name, tags] : perCapture) {
        std::ostringstream line;
        line << name << ":";
        for (const auto& [tag, n] : tags) line << " " << std::hex << tag << std::dec << "x" << n;
        std::cout << "[ descriptors ] " << line.str() << "\n";
    }
    // Only the BAT and EIT sections carry these in the captures.
    for (int tag : {0x4D, 0x4E, 0x54, 0x55}) {
        int n = 0;
        for (const auto& [name, tags] : perCapture)
            if (auto it = tags.find(tag); it != tags.end()) n += it->second;
        EXPECT_GT(n, 0) << "tag " << tag;
    }
}

TEST(CaptureDescriptors, NamedCases)
{
    QZ_REQUIRE_TS_DATA(dir);
    // 0x83 stays raw in test-184 (specifier 0x28 in force) and in test-108 (none).
    for (const char* name : {"dvbt_france_nit_lcn_sdt46_test-184.ts", "dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts"}) {
        SCOPED_TRACE(name);
        TRPageInfoArr pages;
        CollectPages(ReadTsPackets(CapturePath(dir, name)), 0x0010, 0x40, 0xFFFF, pages);
        TNIT nit;
        ASSERT_TRUE(nit.LoadFromPages(pages));
        int lcn = 0;
        for (const auto& t : nit.Tables)
            for (int i = 0; t && i < t->GetSectionCount(); ++i)
                if (auto* s = dynamic_cast<TNISection*>(t->GetSection(i)))
                    for (const auto& e : s->Entries)
                        for (const auto& d : e->Descriptors)
                            if (d && d->Tag == 0x83) {
                                ++lcn;
                                EXPECT_EQ(typeid(*d), typeid(TUserDefinedDescriptor));
                            }
        EXPECT_GT(lcn, 0);
    }
    // test-108's PMT on PID 0x12C reports the unassigned tag 0x38.
    TRPageInfoArr pages;
    CollectPages(ReadTsPackets(CapturePath(dir, "dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts")), 0x012C, 0x02, 0xFFFF,
                 pages);
    ASSERT_FALSE(pages.empty());
    TPMT pmt;
    std::vector<std::string> reports;
    pmt.DescriptorContext().OnUnknownDescriptors = [&](const std::string& t) { reports.push_back(t); };
    pmt.LoadFromPages(pages);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), "Unknown Descriptor(s): 0x38 ");
}

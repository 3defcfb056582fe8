// Every descriptor of the real captures: each CRC-valid section of the tables that carry descriptor
// loops (PAT, CAT, PMT, NIT, SDT, BAT, EIT, and TSDT and TOT) is walked by a small reader of our own, every descriptor
// goes through the factory, must re-serialise byte-exactly and clone to the same class; then the
// fields are compared with tshark's dissection of the same capture (PDML), field by field.
#include "DVB_DescDVB2.h"
#include "DVB_DescDVB3.h"
#include "DVB_DescEvent.h"
#include "DVB_DescMPEG.h"
#include "DVB_DescNetwork.h"
#include "DVB_DescPrivate.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_Utils.h"
#include "DescFixture.h"
#include "DvbTestHelpers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <tuple>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <typeinfo>

// The process environment array; POSIX leaves its declaration to the program rather than to a
// header.
extern char** environ;

using namespace dvbtest;

namespace {

// Capture file names relative to the test data directory that CapturePath joins them to; the tests
// below walk this list in order, and the round-trip test asserts that each file yields packets.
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
    // Reassembly state of one PID: Bytes holds the section data gathered so far, CC the last
    // continuity counter seen, and Active whether Bytes continues without a gap from a payload
    // unit start.
    struct TPending {
        TDynByteArray Bytes;
        // Minus one until the first packet of the PID, so no counter value can equal it; the
        // repeat and continuity checks also require Active.
        int CC = -1;
        bool Active = false;
    };
    // Keyed by PID; operator[] further down creates a fresh state on a PID's first packet.
    std::map<uint16_t, TPending> pending;
    std::vector<TDynByteArray> out;
    // The whole section bytes act as the key, so a section repeated throughout the capture is kept
    // once, while out keeps the order of first appearance.
    std::set<TDynByteArray> seen;
    // Returns nothing: it removes complete sections from the front of b and stops when the next
    // section has not fully arrived, a 0xFF stuffing byte comes first, or fewer than 3 bytes
    // remain.
    auto take = [&](TDynByteArray& b) {
        // Cuts complete sections from the front of b; false while the first is still incomplete.
        while (b.size() >= 3 && b[0] != 0xFF) {
            // The 12-bit section_length from the low nibble of byte 1 and byte 2, plus the 3
            // header bytes it does not count; for example b[1] = 0xB0 and b[2] = 0x0D give 13 + 3
            // = 16.
            const size_t len = static_cast<size_t>(((b[1] & 0x0F) << 8) | b[2]) + 3;
            // A length over 4096 is taken as garbage, and the whole buffer is dropped; the next
            // section can then start only at a later pointer field.
            if (len > 4096) {
                b.clear();
                return;
            }
            // Incomplete: the bytes stay in b so that the next packet of this PID can extend them.
            if (b.size() < len) return;
            // The section is copied out before it is erased, so the loop then reads the next
            // section at the front of b.
            TDynByteArray s(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(len));
            b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(len));
            // Short-form sections (TDT ...) have no CRC; the TOT has one and a descriptor loop.
            if (len < 12 || !((s[1] & 0x80) || s[0] == 0x73)) continue;
            // The CRC_32 stored big-endian in the last four bytes of the section.
            const uint32_t stored = (uint32_t{s[len - 4]} << 24) | (uint32_t{s[len - 3]} << 16) |
                                    (uint32_t{s[len - 2]} << 8) | s[len - 1];
            // CRC first, then the set: only a valid section enters seen, and a repeat of one
            // already kept fails insert and is not appended again.
            if (Crc32Mpeg2(s.data(), static_cast<int>(len) - 5, 0xFFFFFFFF) == stored && seen.insert(s).second)
                out.push_back(std::move(s));
        }
        // Reached on stuffing or a header fragment of fewer than 3 bytes; those bytes are dropped,
        // because data resumes only where a pointer field says.
        b.clear();
    };
    // Each packet is checked and its payload appended to its PID's state in capture order, which
    // is what the continuity counter logic depends on.
    for (const auto& p : packets) {
        // Skips anything that is not a whole 188-byte packet with sync byte 0x47, and packets
        // whose transport_error_indicator (top bit of byte 1) is set.
        if (p.size() != 188 || static_cast<uint8_t>(p[0]) != 0x47 || (static_cast<uint8_t>(p[1]) & 0x80)) continue;
        const auto* u = reinterpret_cast<const uint8_t*>(p.data());
        // The 13-bit PID from the low five bits of byte 1 and all of byte 2.
        const uint16_t pid = static_cast<uint16_t>(((u[1] & 0x1F) << 8) | u[2]);
        // adaptation_field_control: bit 0 means a payload is present, and the value 3 means an
        // adaptation field comes before it.
        const int afc = (u[3] >> 4) & 3;
        const int cc = u[3] & 0x0F;
        // No payload, or the null PID 0x1FFF: nothing to collect.
        if (!(afc & 1) || pid == 0x1FFF) continue;
        // The payload starts after the 4-byte header and, when present, after the adaptation
        // field's length byte and its bytes; u[4] = 7 gives pos = 4 + 8 = 12.
        size_t pos = 4 + (afc == 3 ? u[4] + 1u : 0u);
        // An adaptation field filling the rest of the packet leaves no payload.
        if (pos >= 188) continue;
        // The reference stays valid while the map gets new PIDs, since std::map never moves its
        // nodes.
        TPending& st = pending[pid];
        // payload_unit_start_indicator: the payload begins with a pointer field and at least one
        // new section starts in it.
        const bool pusi = u[1] & 0x40;
        // A packet sent twice carries the same counter; dropping it keeps its payload from being
        // appended twice.
        if (st.Active && st.CC >= 0 && cc == st.CC) continue; // a repeated packet
        // The counter wraps modulo 16, so a packet with 15 followed by one with 0 counts as
        // continuous.
        const bool continuous = st.Active && cc == ((st.CC + 1) & 0x0F);
        // Recorded before the branches, so the next packet of this PID is compared with this one
        // whatever happens below.
        st.CC = cc;
        if (pusi) {
            // The pointer field counts the bytes that still belong to the previous section before
            // the new one begins.
            const size_t pointer = u[pos];
            ++pos;
            // The tail bytes finish the pending section only when nothing was lost in between;
            // take then cuts it, along with any others that completed.
            if (continuous && pos + pointer <= 188) {
                st.Bytes.insert(st.Bytes.end(), u + pos, u + pos + pointer);
                take(st.Bytes);
            }
            // Whatever is left over, an unfinished or broken section, is dropped before the new
            // section starts.
            st.Bytes.clear();
            // A pointer reaching past the packet is malformed; the PID waits, inactive, for its
            // next payload unit start.
            if (pos + pointer > 188) {
                st.Active = false;
                continue;
            }
            // Everything after the pointer belongs to the new section or sections; take cuts each
            // one that already fits in this packet.
            st.Bytes.assign(u + pos + pointer, u + 188);
            st.Active = true;
            take(st.Bytes);
            st.Active = true;
            continue;
        }
        // Without a start indicator a packet can only continue a section begun earlier; after a
        // gap or with no start the partial section is dropped.
        if (!continuous) {
            st.Active = false;
            st.Bytes.clear();
            continue;
        }
        // The whole payload continues the pending section.
        st.Bytes.insert(st.Bytes.end(), u + pos, u + 188);
        take(st.Bytes);
        st.Active = true;
    }
    return out;
}

// ---- The descriptor loops of a section (the TSDT of the synthetic captures too): (offset, length) pairs, or false when the section is not a
// table with loops this reader knows or its loops do not fit.
bool DescriptorLoops(const TDynByteArray& s, std::vector<std::pair<size_t, size_t>>& loops)
{
    // Cleared first, so a false return never leaves stale pairs from an earlier section.
    loops.clear();
    // Offset of the CRC_32, where every loop has to end; CollectSections only returns sections of
    // at least 12 bytes.
    const size_t end = s.size() - 4;
    // A 12-bit length read from two bytes with the top four bits masked off; 0xF0 0x1A gives 0x01A
    // = 26.
    auto u16 = [&](size_t at) { return static_cast<size_t>(((s[at] << 8) | s[at + 1]) & 0x0FFF); };
    // Records one loop as (offset, length) only when it ends at or before the CRC; false makes the
    // whole section count as not fitting.
    auto loop = [&](size_t at, size_t len) {
        if (at + len > end) return false;
        loops.emplace_back(at, len);
        return true;
    };
    const uint8_t tid = s[0];
    // The PAT has no descriptors: true, with no loops.
    if (tid == 0x00) return true;
    // In the CAT and TSDT, descriptors fill everything from byte 8 up to the CRC.
    if (tid == 0x01 || tid == 0x03) return loop(8, end - 8); // CAT, TSDT
    // The TOT's descriptors_loop_length sits at bytes 8 to 9, and its loop starts at 10.
    if (tid == 0x73) return end >= 10 && loop(10, u16(8));     // TOT: local time offsets
    // PMT: program_info_length at bytes 10 to 11 gives the programme loop at 12; each elementary
    // stream then has 5 bytes (stream_type, PID, ES_info_length) followed by its own loop.
    if (tid == 0x02) {
        if (end < 12) return false;
        size_t at = 12;
        if (!loop(at, u16(10))) return false;
        at += u16(10);
        while (at < end) {
            // ES_info_length sits at at + 3; with at = 20 and a length of 6, this loop is (25, 6)
            // and the next entry starts at 31.
            if (at + 5 > end || !loop(at + 5, u16(at + 3))) return false;
            at += 5 + u16(at + 3);
        }
        return true;
    }
    // NIT actual (0x40), NIT other (0x41) and BAT (0x4A): a first loop whose length is at bytes 8
    // to 9, then transport_stream_loop_length, then 6-byte entries (transport_stream_id,
    // original_network_id, length) each followed by its loop.
    if (tid == 0x40 || tid == 0x41 || tid == 0x4A) {
        if (end < 10) return false;
        size_t at = 10;
        if (!loop(at, u16(8))) return false;
        at += u16(8);
        if (at + 2 > end) return false;
        // End of the transport stream loop; every entry and its descriptors must fit before it,
        // and it must fit before the CRC.
        const size_t tsEnd = at + 2 + u16(at);
        if (tsEnd > end) return false;
        at += 2;
        while (at < tsEnd) {
            if (at + 6 > tsEnd || !loop(at + 6, u16(at + 4))) return false;
            at += 6 + u16(at + 4);
        }
        return true;
    }
    // SDT actual and other: after the 11-byte header, each service has 5 bytes (service_id, flags,
    // then running_status, free_CA_mode and the 12-bit loop length at at + 3).
    if (tid == 0x42 || tid == 0x46) {
        size_t at = 11;
        while (at < end) {
            if (at + 5 > end || !loop(at + 5, u16(at + 3))) return false;
            at += 5 + u16(at + 3);
        }
        return true;
    }
    // EIT tables 0x4E to 0x6F: a 14-byte header, then 12-byte events (event_id, start_time,
    // duration, then the loop length at at + 10).
    if (tid >= 0x4E && tid <= 0x6F) {
        size_t at = 14;
        while (at < end) {
            if (at + 12 > end || !loop(at + 12, u16(at + 10))) return false;
            at += 12 + u16(at + 10);
        }
        return true;
    }
    // Any other table id, TDT included, is not read; the round-trip test skips such sections, and
    // DecodeSection reports them as not fitting.
    return false;
}

// One descriptor as the factory read it: Offset counts from the table_id byte, the same base
// ParsePdml uses for tshark's descriptors, Bytes is exactly what the factory consumed, and Object
// owns the decoded descriptor.
struct TDecoded {
    size_t Offset = 0; // from the section's table_id
    TDynByteArray Bytes;
    std::unique_ptr<TBasicDescriptor> Object;
};

// Decodes every descriptor of a section as the table decoders do (bytes up to the section's end, the
// specifier in force from one descriptor to the next); false when one fails.
bool DecodeSection(const TDynByteArray& s, std::vector<TDecoded>& out, std::string& why)
{
    // Filled by DescriptorLoops, which also decides whether this table is one this reader walks.
    std::vector<std::pair<size_t, size_t>> loops;
    if (!DescriptorLoops(s, loops)) {
        why = "loops do not fit";
        return false;
    }
    // One context for every loop of the section, so whatever the factory records in it from one
    // descriptor is there when it reads the next.
    TDescriptorContext ctx;
    // Messages the factory reports land in why; a failure further down overwrites them with its
    // own reason.
    ctx.OnMessage = [&](const std::string& m) { why = m; };
    for (const auto& [at, len] : loops) {
        size_t pos = at;
        while (pos < at + len) {
            TDecoded d;
            d.Offset = pos;
            // The factory sees the bytes up to the section's end rather than to the loop's end, so
            // a descriptor whose Length overruns its loop is caught below, at the loop end check.
            const int32_t n = CreateDescriptor(ctx, d.Object, s.data() + pos, s.size() - pos);
            // A negative count or no object means the factory refused; the tag byte at pos goes
            // into the message.
            if (n < 0 || !d.Object) {
                why = "factory refused tag " + std::to_string(s[pos]);
                return false;
            }
            // Exactly the n consumed bytes, which RoundTrips later compares against the
            // re-serialised descriptor.
            d.Bytes.assign(s.begin() + static_cast<std::ptrdiff_t>(pos), s.begin() + static_cast<std::ptrdiff_t>(pos + n));
            pos += static_cast<size_t>(n);
            out.push_back(std::move(d));
        }
        // The last descriptor ended past the loop's length, which would shift every following
        // offset.
        if (pos != at + len) {
            why = "a descriptor runs past its loop";
            return false;
        }
    }
    return true;
}

// Joins the data directory and a capture name, which may itself contain a subdirectory such as
// tables/.
std::string CapturePath(const std::string& dir, const char* name) { return dir + "/" + name; }

} // namespace

// Every descriptor of every CRC-valid section decodes, gives its bytes back and clones to the same
// class. No catalogue tag falls back to the raw classes.
TEST(CaptureDescriptors, EveryDescriptorRoundTrips)
{
    // Provides dir, the capture directory every path below is built from.
    QZ_REQUIRE_TS_DATA(dir);
    // Capture name, then tag, then count; std::map keeps both levels sorted for the printed tally.
    std::map<std::string, std::map<int, int>> perCapture;
    for (const char* name : kCaptures) {
        SCOPED_TRACE(name);
        const auto packets = ReadTsPackets(CapturePath(dir, name));
        // An unreadable or missing capture stops the test here instead of passing with nothing
        // checked.
        ASSERT_FALSE(packets.empty());
        const auto sections = CollectSections(packets);
        // Each capture must give at least one CRC-valid section, or the checks below would pass
        // vacuously.
        EXPECT_FALSE(sections.empty());
        for (const auto& s : sections) {
            std::vector<std::pair<size_t, size_t>> loops;
            if (!DescriptorLoops(s, loops)) continue; // a table without descriptor loops (TDT, TOT ...)
            std::vector<TDecoded> list;
            std::string why;
            // ASSERT ends the whole test at the first section whose loops or descriptors fail,
            // printing the table id in hex and the reason.
            ASSERT_TRUE(DecodeSection(s, list, why)) << "table 0x" << std::hex << int{s[0]} << ": " << why;
            for (const auto& d : list) {
                const uint8_t tag = d.Bytes[0];
                // Counted per capture and tag before any check, so the tally covers failing
                // descriptors too.
                ++perCapture[name][tag];
                // HexOf prints the descriptor's bytes when the round trip fails.
                EXPECT_TRUE(RoundTrips(*d.Object, d.Bytes, -1)) << HexOf(d.Bytes);
                // Tags of the catalogue kind must decode to their own class, never to the
                // user-defined raw fallback.
                if (GetDescriptorTagKind(tag) == TDescriptorTagKind::Catalogue) {
                    EXPECT_EQ(dynamic_cast<TUserDefinedDescriptor*>(d.Object.get()), nullptr) << HexOf(d.Bytes);
                }
            }
        }
    }
    // The tally for the closing note: capture, then tag:count.
    for (const auto& [name, tags] : perCapture) {
        // One line per capture: each tag in hex followed by its count in decimal, so " 48x12"
        // means tag 0x48 was seen twelve times.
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

// Checks two decoder choices on real data: tag 0x83 decoded under the specifier in force, and the
// report of an unassigned tag in a PMT.
TEST(CaptureDescriptors, NamedCases)
{
    QZ_REQUIRE_TS_DATA(dir);
    // 0x83 stays raw in test-184 (specifier 0x28 in force) and in test-108 (none).
    for (const char* name : {"dvbt_france_nit_lcn_sdt46_test-184.ts", "dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts"}) {
        SCOPED_TRACE(name);
        TRPageInfoArr pages;
        // Pages of table 0x40 from PID 0x0010.
        CollectPages(ReadTsPackets(CapturePath(dir, name)), 0x0010, 0x40, 0xFFFF, pages);
        TNIT nit;
        // The NIT must load from the collected pages before its descriptors can be walked.
        ASSERT_TRUE(nit.LoadFromPages(pages));
        int lcn = 0;
        // Walks every table, section, transport-stream entry and descriptor; a null table pointer
        // or a section of another class is passed over.
        for (const auto& t : nit.Tables)
            for (int i = 0; t && i < t->GetSectionCount(); ++i)
                if (auto* s = dynamic_cast<TNISection*>(t->GetSection(i)))
                    for (const auto& e : s->Entries)
                        for (const auto& d : e->Descriptors)
                            if (d && d->Tag == 0x83) {
                                ++lcn;
                                // typeid requires exactly the raw user-defined class, so a
                                // subclass of it would fail here too.
                                EXPECT_EQ(typeid(*d), typeid(TUserDefinedDescriptor));
                            }
        // Each capture must actually contain tag 0x83, or the check above would prove nothing.
        EXPECT_GT(lcn, 0);
    }
    // test-108's PMT on PID 0x12C reports the unassigned tag 0x38.
    TRPageInfoArr pages;
    // Pages of table 0x02 from PID 0x012C of test-108.
    CollectPages(ReadTsPackets(CapturePath(dir, "dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts")), 0x012C, 0x02, 0xFFFF,
                 pages);
    ASSERT_FALSE(pages.empty());
    TPMT pmt;
    std::vector<std::string> reports;
    // Set before loading, so reports made while the pages are decoded reach the vector.
    pmt.DescriptorContext().OnUnknownDescriptors = [&](const std::string& t) { reports.push_back(t); };
    pmt.LoadFromPages(pages);
    ASSERT_FALSE(reports.empty());
    // The whole report string is compared, trailing space included, and only the last report
    // counts.
    EXPECT_EQ(reports.back(), "Unknown Descriptor(s): 0x38 ");
}

// ---------------------------------------------------------------------------------------------------
// Field by field against tshark.

namespace {

using qztest::RunProgram;

// True when running "tshark -v" succeeds; the two tests that compare with tshark skip otherwise.
bool HaveTshark()
{
    std::string out;
    return RunProgram({"tshark", "-v"}, out);
}

// Reads one attribute's value from a PDML line and undoes XML escapes; an absent attribute gives
// an empty string.
std::string Attr(const std::string& line, const char* name)
{
    // The leading space stops a search for value from matching unmaskedvalue, where the letter
    // before "value" is a d rather than a space.
    const std::string key = std::string(" ") + name + "=\"";
    const size_t at = line.find(key);
    // Absent attribute: empty, which ParsePdml treats as "not given" for unmaskedvalue.
    if (at == std::string::npos) return {};
    const size_t from = at + key.size();
    // With no closing quote the value runs to the end of the line, since substr clamps npos.
    const size_t to = line.find('"', from);
    std::string v = line.substr(from, to - from);
    // The XML escapes PDML uses.
    std::string u;
    // Copies characters one by one; each ampersand starts an entity that ends at the next
    // semicolon.
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '&') {
            u += v[i];
            continue;
        }
        const size_t semi = v.find(';', i);
        const std::string ent = v.substr(i + 1, semi - i - 1);
        if (ent == "amp") u += '&';
        else if (ent == "lt") u += '<';
        else if (ent == "gt") u += '>';
        else if (ent == "quot") u += '"';
        else if (ent == "apos") u += '\'';
        else if (ent.size() > 2 && ent[0] == '#' && ent[1] == 'x') {
            // Hex character references below 0x80 become that character, as in "&#x41;" giving
            // 'A'; higher ones, like unknown entities, are kept as written.
            const unsigned long c = std::strtoul(ent.c_str() + 2, nullptr, 16);
            if (c < 0x80) u += static_cast<char>(c);
            else u += "&" + ent + ";";
        } else u += "&" + ent + ";";
        // Continues after the semicolon; the loop's increment steps past it.
        i = semi;
    }
    return u;
}

// One PDML field line: Pos is its absolute byte offset in the frame, Size its byte count, Show
// tshark's display text, and Value the field's bytes in hex.
struct TPdmlField {
    std::string Name;
    size_t Pos = 0;
    size_t Size = 0;
    std::string Show;
    std::string Value;
    // Set when the line has a value attribute at all; fields without one are not compared.
    bool HasValue = false;
    bool Masked = false; // the value is already masked and shifted (an unmasked value is given)
};

// The fields tshark shows for one descriptor, from its tag field to the field before the next tag.
struct TPdmlDescriptor {
    size_t Offset = 0; // from the section's table_id
    std::vector<TPdmlField> Fields;
};

// One section proto from the PDML, with the identity fields that pair it with a section of ours
// and the descriptors found in it.
struct TPdmlSection {
    int Tid = -1;
    // Ext is the table_id_extension at bytes 3 to 4; for EIT, Ids holds transport_stream_id in the
    // upper 16 bits and original_network_id in the lower, as the test builds them from our bytes.
    uint32_t Ext = 0, Version = 0, SectionNo = 0, Ids = 0;
    // True only when tshark showed the CRC status as 1.
    bool CrcGood = false;
    std::vector<TPdmlDescriptor> Descriptors;
};

// Parses hex digits with no prefix and no check; an empty string gives 0, and "1a" gives 26.
uint64_t HexNum(const std::string& s)
{
    uint64_t v = 0;
    for (char c : s) v = (v << 4) | static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    return v;
}

// The section protos of a PDML text with their descriptors.
std::vector<TPdmlSection> ParsePdml(const std::string& pdml)
{
    // Section protos with a known table id, in PDML order.
    std::vector<TPdmlSection> out;
    TPdmlSection cur;
    // False until the first proto line, so field lines before it are ignored.
    bool in = false;
    size_t base = 0;
    std::istringstream text(pdml);
    std::string line;
    while (std::getline(text, line)) {
        // Each proto line starts a new section; the previous one is kept only if a table id was
        // read for it, which drops protos that carry no mpeg_sect.tid field.
        if (line.find("<proto ") != std::string::npos) {
            if (in && cur.Tid >= 0) out.push_back(std::move(cur));
            cur = TPdmlSection{};
            in = true;
            // The proto's byte position in the frame; field positions are made relative to it, so
            // offsets count from the table_id byte as ours do.
            base = static_cast<size_t>(std::atoi(Attr(line, "pos").c_str()));
            continue;
        }
        // Only field lines inside a proto matter.
        if (!in || line.find("<field ") == std::string::npos) continue;
        TPdmlField f;
        f.Name = Attr(line, "name");
        f.Pos = static_cast<size_t>(std::atoi(Attr(line, "pos").c_str()));
        f.Size = static_cast<size_t>(std::atoi(Attr(line, "size").c_str()));
        f.Show = Attr(line, "show");
        // Presence of the attribute, since the value itself may be empty.
        f.HasValue = line.find(" value=\"") != std::string::npos;
        f.Value = Attr(line, "value");
        const std::string raw = Attr(line, "unmaskedvalue");
        // A non-empty unmaskedvalue means tshark gave the masked and shifted value, so no raw
        // shift is applied later.
        f.Masked = !raw.empty();
        // Keeps rel from wrapping below zero for a field placed before the proto.
        if (f.Pos < base) continue;
        const size_t rel = f.Pos - base;
        // The first matching branch sets one identity field: table id, CRC status, then the rest
        // in order.
        if (f.Name == "mpeg_sect.tid") cur.Tid = static_cast<int>(HexNum(f.Value));
        else if (f.Name == "mpeg_sect.crc.status") cur.CrcGood = f.Show == "1";
        else if (rel == 3 && f.Size == 2 && f.Name.rfind("mpeg_descr", 0) != 0 && !raw.empty() == false)
            cur.Ext = static_cast<uint32_t>(HexNum(f.Value));
        else if (f.Name.rfind("mpeg_descr", 0) != 0 && f.Name.size() > 8 &&
                 f.Name.compare(f.Name.size() - 8, 8, ".version") == 0)
            cur.Version = static_cast<uint32_t>(HexNum(f.Value));
        else if (f.Name.rfind("mpeg_descr", 0) != 0 && f.Name.size() > 9 &&
                 f.Name.compare(f.Name.size() - 9, 9, ".sect_num") == 0 && f.Name.find("last") == std::string::npos)
            cur.SectionNo = static_cast<uint32_t>(HexNum(f.Value));
        else if (rel == 8 && f.Size == 2 && cur.Tid >= 0x4E && cur.Tid <= 0x6F && f.Name.rfind("mpeg_descr", 0) != 0)
            cur.Ids |= static_cast<uint32_t>(HexNum(f.Value)) << 16;
        else if (rel == 10 && f.Size == 2 && cur.Tid >= 0x4E && cur.Tid <= 0x6F && f.Name.rfind("mpeg_descr", 0) != 0)
            cur.Ids |= static_cast<uint32_t>(HexNum(f.Value));
        // Every tag field opens a new descriptor at its offset from the table_id byte.
        if (f.Name == "mpeg_descr.tag") {
            cur.Descriptors.push_back({rel, {}});
        }
        // Every descriptor field, the tag included, goes to the latest descriptor; descriptor
        // fields before any tag are dropped.
        if (f.Name.rfind("mpeg_descr.", 0) == 0 && !cur.Descriptors.empty()) cur.Descriptors.back().Fields.push_back(f);
    }
    // The last proto has no following proto line to flush it.
    if (in && cur.Tid >= 0) out.push_back(std::move(cur));
    return out;
}

// One of our fields: a number of Width bits, raw bytes, or a text with its raw bytes (the character
// table selector is dissected apart by tshark) and, for names, its decode.
struct TOurValue {
    // Selects the comparison: a masked number, hex of raw bytes, or hex of the text bytes after
    // the selector.
    char Kind = 'N'; // N number, B bytes, T text
    uint64_t Num = 0;
    // Raw bytes for B, and for T the raw text with its character-table selector still in front.
    std::string Raw;
    bool Named = false; // compare the shown text with our decode too
};

using TAccessor = std::function<TOurValue(const TBasicDescriptor&, size_t k)>;

struct TFieldMap {
    // Both sides are masked to this many bits before comparing; bytes and text entries carry 0,
    // which the comparison never uses.
    int Width; // bits of a number
    TAccessor Get;
};

// Casts to the class the field map expects; any other class throws an error naming the actual
// class, which the tshark test reports as a failure.
template <typename C>
const C& As(const TBasicDescriptor& b)
{
    const C* c = dynamic_cast<const C*>(&b);
    if (!c) throw std::runtime_error(std::string("class ") + typeid(b).name());
    return *c;
}

// Shorthands building the value kinds the field accessors return.
TOurValue Num(uint64_t v) { return {'N', v, {}, false}; }
TOurValue Raw(const TDynByteArray& b) { return {'B', 0, std::string(b.begin(), b.end()), false}; }
TOurValue Raw(const std::string& s) { return {'B', 0, s, false}; }
TOurValue Text(const std::string& s, bool named = false) { return {'T', 0, s, named}; }

// (tag, tshark field) to our field. Fields that count the entries (k: the k-th occurrence of the name
// inside the descriptor) use the k-th entry.
const std::map<std::pair<int, std::string>, TFieldMap>& FieldMaps()
{
// One map entry: the key joins the tag and "mpeg_descr." NAME by literal concatenation, and the
// lambda casts the descriptor to CLS and evaluates EXPR with d and the occurrence index k.
#define F(TAG, NAME, W, CLS, EXPR)                                                                      \
    {{TAG, "mpeg_descr." NAME}, {W, [](const TBasicDescriptor& b, size_t k) -> TOurValue {             \
         const CLS& d = As<CLS>(b);                                                                    \
         (void)k;                                                                                      \
         return EXPR;                                                                                  \
     }}}
    // Built once on the first call; keying by tag lets one tshark name map per class, as
    // "component.tag" does under both 0x50 and 0x5E.
    static const std::map<std::pair<int, std::string>, TFieldMap> maps = {
        F(0x02, "video_stream.multiple_frame_rate_flag", 1, TVideoStreamDescriptor, Num(d.MultipleFrameRateFlag)),
        F(0x02, "video_stream.frame_rate_code", 4, TVideoStreamDescriptor, Num(d.FrameRateCode)),
        F(0x02, "video_stream.mpeg1_only_flag", 1, TVideoStreamDescriptor, Num(d.MPEG1OnlyFlag)),
        F(0x02, "video_stream.constrained_parameter_flag", 1, TVideoStreamDescriptor, Num(d.ConstrainedParameterFlag)),
        F(0x02, "video_stream.still_picture_flag", 1, TVideoStreamDescriptor, Num(d.StillPictureFlag)),
        F(0x02, "video_stream.profile_level_ind", 8, TVideoStreamDescriptor, Num(d.ProfileAndLevelIndication)),
        F(0x02, "video_stream.chroma_format", 2, TVideoStreamDescriptor, Num(d.ChromaFormat)),
        F(0x02, "video_stream.frame_rate_extension_flag", 1, TVideoStreamDescriptor, Num(d.FrameRateExtensionFlag)),
        F(0x02, "video_stream.reserved", 5, TVideoStreamDescriptor, Num(d.Reserved)),
        F(0x03, "audio_stream.free_format_flag", 1, TAudioStreamDescriptor, Num(d.FreeFormatFlag)),
        F(0x03, "audio_stream.id", 1, TAudioStreamDescriptor, Num(d.Id)),
        F(0x03, "audio_stream.layer", 2, TAudioStreamDescriptor, Num(d.Layer)),
        F(0x03, "audio_stream.vbr_indicator", 1, TAudioStreamDescriptor, Num(d.VariableRateAudioIndicator)),
        F(0x03, "audio_stream.reserved", 3, TAudioStreamDescriptor, Num(d.Reserved)),
        F(0x05, "registration.format_identifier", 32, TRegistrationDescriptor, Num(d.FormatIdentifier)),
        F(0x05, "registration.add_id_info", 0, TRegistrationDescriptor, Raw(d.AdditionalIdentificationInfo)),
        F(0x06, "data_stream_alignment.alignment", 8, TDataStreamAlignmentDescriptor, Num(d.AlignmentType)),
        F(0x09, "ca.sys_id", 16, TCADescriptor, Num(d.CASystemId)),
        F(0x09, "ca.reserved", 3, TCADescriptor, Num(d.Reserved)),
        F(0x09, "ca.pid", 13, TCADescriptor, Num(d.CAPID)),
        F(0x09, "ca.private", 0, TCADescriptor, Raw(d.PrivateDataBytes)),
        F(0x0A, "lang.code", 24, TISO639LanguageCodeDescriptor, Num(d.Entries.at(k).LanguageCode)),
        F(0x0A, "lang.type", 8, TISO639LanguageCodeDescriptor, Num(d.Entries.at(k).AudioType)),
        F(0x0B, "sys_clk.external_clk_ref_ind", 1, TSystemClockDescriptor, Num(d.ExternalClockReferenceIndicator)),
        F(0x0B, "sys_clk.reserved1", 1, TSystemClockDescriptor, Num(d.Reserved1)),
        F(0x0B, "sys_clk.accuracy_integer", 6, TSystemClockDescriptor, Num(d.ClockAccuracyInteger)),
        F(0x0B, "sys_clk.accuracy_exponent", 3, TSystemClockDescriptor, Num(d.ClockAccuracyExponent)),
        F(0x0B, "sys_clk.reserved2", 5, TSystemClockDescriptor, Num(d.Reserved2)),
        F(0x0E, "max_bitrate.reserved", 2, TMaximumBitrateDescriptor, Num(d.Reserved)),
        F(0x0E, "max_bitrate.rate", 22, TMaximumBitrateDescriptor, Num(static_cast<uint32_t>(d.MaximumBitrate))),
        F(0x10, "smoothing_buf.reserved1", 2, TSmoothingBufferDescriptor, Num(d.Reserved1)),
        F(0x10, "smoothing_buf.leak_rate", 22, TSmoothingBufferDescriptor, Num(static_cast<uint32_t>(d.SbLeakRate))),
        F(0x10, "smoothing_buf.reserved2", 2, TSmoothingBufferDescriptor, Num(d.Reserved2)),
        F(0x10, "smoothing_buf.size", 22, TSmoothingBufferDescriptor, Num(static_cast<uint32_t>(d.SbSize))),
        F(0x11, "std.reserved", 7, TSystemTargetDecoderDescriptor, Num(d.Reserved)),
        F(0x11, "std.leak_valid", 1, TSystemTargetDecoderDescriptor, Num(d.LeakValidFlag)),
        F(0x13, "carousel_identifier.id", 32, TCarouselIdentifierDescriptor, Num(d.CarouselId)),
        F(0x13, "carousel_identifier.format_id", 8, TCarouselIdentifierDescriptor, Num(d.FormatId)),
        F(0x13, "carousel_identifier.module_version", 8, TCarouselIdentifierDescriptor, Num(d.FormatSpecifier.ModuleVersion)),
        F(0x13, "carousel_identifier.module_id", 16, TCarouselIdentifierDescriptor, Num(d.FormatSpecifier.ModuleId)),
        F(0x13, "carousel_identifier.block_size", 16, TCarouselIdentifierDescriptor, Num(d.FormatSpecifier.BlockSize)),
        F(0x13, "carousel_identifier.module_size", 32, TCarouselIdentifierDescriptor, Num(d.FormatSpecifier.ModuleSize)),
        F(0x13, "carousel_identifier.comp_method", 8, TCarouselIdentifierDescriptor, Num(d.FormatSpecifier.CompressionMethod)),
        F(0x13, "carousel_identifier.orig_size", 32, TCarouselIdentifierDescriptor, Num(d.FormatSpecifier.OriginalSize)),
        F(0x13, "carousel_identifier.timeout", 8, TCarouselIdentifierDescriptor, Num(d.FormatSpecifier.TimeOut)),
        F(0x13, "carousel_identifier.key_len", 8, TCarouselIdentifierDescriptor, Num(d.FormatSpecifier.ObjectKeyLength)),
        F(0x13, "carousel_identifier.key_data", 0, TCarouselIdentifierDescriptor, Raw(d.FormatSpecifier.ObjectKeyData)),
        F(0x13, "carousel_identifier.private", 0, TCarouselIdentifierDescriptor, Raw(d.PrivateDataBytes)),
        F(0x14, "assoc_tag.tag", 16, TAssociationTagDescriptor, Num(d.AssociationTag)),
        F(0x14, "assoc_tag.use", 16, TAssociationTagDescriptor, Num(d.Use)),
        F(0x14, "assoc_tag.selector_len", 8, TAssociationTagDescriptor, Num(d.Selector.SelectorByteLength)),
        F(0x14, "assoc_tag.transaction_id", 32, TAssociationTagDescriptor, Num(d.Selector.TransactionId)),
        F(0x14, "assoc_tag.timeout", 32, TAssociationTagDescriptor, Num(d.Selector.Timeout)),
        F(0x14, "assoc_tag.selector_bytes", 0, TAssociationTagDescriptor, Raw(d.Selector.SelectorBytes)),
        F(0x14, "assoc_tag.private_bytes", 0, TAssociationTagDescriptor, Raw(d.PrivateDataBytes)),
        F(0x40, "net_name.name", 0, TNetworkNameDescriptor, Text(d.NetworkName, true)),
        F(0x41, "svc_list.id", 16, TServiceListDescriptor, Num(d.Entries.at(k).ServiceId)),
        F(0x41, "svc_list.type", 8, TServiceListDescriptor, Num(d.Entries.at(k).ServiceType)),
        F(0x42, "stuffing", 0, TStuffingDescriptor, Raw(d.StuffingBytes)),
        F(0x43, "sat_delivery.freq", 32, TSatDelivSysDescriptor, Num(d.Frequency)),
        F(0x43, "sat_delivery.orbital_pos", 16, TSatDelivSysDescriptor, Num(d.OrbitalPosition)),
        F(0x43, "sat_delivery.west_east_flag", 1, TSatDelivSysDescriptor, Num(d.WestEastFlag)),
        F(0x43, "sat_delivery.polarization", 2, TSatDelivSysDescriptor, Num(d.Polarization)),
        F(0x43, "sat_delivery.roll_off", 2, TSatDelivSysDescriptor, Num(d.RollOff)),
        F(0x43, "sat_delivery.zero", 2, TSatDelivSysDescriptor, Num(d.RollOff)),
        F(0x43, "sat_delivery.modulation_system", 1, TSatDelivSysDescriptor, Num(d.ModulationSystem)),
        F(0x43, "sat_delivery.modulation_type", 2, TSatDelivSysDescriptor, Num(d.ModulationType)),
        F(0x43, "sat_delivery.symbol_rate", 28, TSatDelivSysDescriptor, Num(d.SymbolRate)),
        F(0x43, "sat_delivery.fec_inner", 4, TSatDelivSysDescriptor, Num(d.FECInner)),
        F(0x44, "cable_delivery.freq", 32, TCableDelivSysDescriptor, Num(d.Frequency)),
        F(0x44, "cable_delivery.reserved", 12, TCableDelivSysDescriptor, Num(d.Reserved)),
        F(0x44, "cable_delivery.fec_outer", 4, TCableDelivSysDescriptor, Num(d.FECOuter)),
        F(0x44, "cable_delivery.modulation", 8, TCableDelivSysDescriptor, Num(d.Modulation)),
        F(0x44, "cable_delivery.sym_rate", 28, TCableDelivSysDescriptor, Num(d.SymbolRate)),
        F(0x44, "cable_delivery.fec_inner", 4, TCableDelivSysDescriptor, Num(d.FECInner)),
        F(0x45, "vbi_data.svc_id", 8, TVBIDataDescriptor, Num(d.Entries.at(k).DataServiceId)),
        F(0x45, "vbi_data.decr_len", 8, TVBIDataDescriptor, Num(d.Entries.at(k).DataServiceDescriptorLength)),
        F(0x47, "bouquet_name.name", 0, TBouquetNameDescriptor, Text(d.BouquetName, true)),
        F(0x48, "svc.type", 8, TServiceDescriptor, Num(d.ServiceType)),
        F(0x48, "svc.provider_name_len", 8, TServiceDescriptor, Num(d.ProviderNameLength)),
        F(0x48, "svc.provider_name", 0, TServiceDescriptor, Text(d.RawProviderName, true)),
        F(0x48, "svc.svc_name_len", 8, TServiceDescriptor, Num(d.ServiceNameLength)),
        F(0x48, "svc.svc_name", 0, TServiceDescriptor, Text(d.RawServiceName, true)),
        F(0x49, "country_avail.avail_flag", 1, TCountryAvailibilityDescriptor, Num(d.CountryAvailabilityFlag)),
        F(0x49, "country_avail.reserved", 7, TCountryAvailibilityDescriptor, Num(d.Reserved)),
        F(0x49, "country_avail.country_code", 24, TCountryAvailibilityDescriptor, Num(d.CountryCodes.at(k))),
        F(0x4A, "linkage.tsid", 16, TLinkageDescriptor, Num(d.TransportStreamId)),
        F(0x4A, "linkage.original_nid", 16, TLinkageDescriptor, Num(d.OriginalNetworkId)),
        F(0x4A, "linkage.svc_id", 16, TLinkageDescriptor, Num(d.ServiceId)),
        F(0x4A, "linkage.type", 8, TLinkageDescriptor, Num(d.LinkageType)),
        F(0x4A, "linkage.hand_over_type", 4, TLinkageDescriptor, Num(d.HandOverType)),
        F(0x4A, "linkage.reserved1", 3, TLinkageDescriptor, Num(d.Reserved)),
        F(0x4A, "linkage.origin_type", 1, TLinkageDescriptor, Num(d.OriginType)),
        F(0x4A, "linkage.network_id", 16, TLinkageDescriptor, Num(d.NetworkId)),
        F(0x4A, "linkage.private_data", 0, TLinkageDescriptor, Raw(d.PrivateDataBytes)),
        F(0x4B, "nvod_ref.tsid", 16, TNVODReferenceDescriptor, Num(d.Entries.at(k).TransportStreamId)),
        F(0x4B, "nvod_ref.onid", 16, TNVODReferenceDescriptor, Num(d.Entries.at(k).OriginalNetworkId)),
        F(0x4B, "nvod_ref.sid", 16, TNVODReferenceDescriptor, Num(d.Entries.at(k).ServiceId)),
        F(0x4C, "time_shifted_service.id", 16, TTimeShiftedServiceDescriptor, Num(d.ReferenceServiceId)),
        F(0x4D, "short_evt.lang_code", 24, TShortEventDescriptor, Num(d.LanguageCode)),
        F(0x4D, "short_evt.name_len", 8, TShortEventDescriptor, Num(d.EventNameLength)),
        F(0x4D, "short_evt.name", 0, TShortEventDescriptor, Text(d.EventName)),
        F(0x4D, "short_evt.txt_len", 8, TShortEventDescriptor, Num(d.TextLength)),
        F(0x4D, "short_evt.txt", 0, TShortEventDescriptor, Text(d.Text)),
        F(0x4E, "ext_evt.descr_num", 4, TExtendedEventDescriptor, Num(d.DescriptorNumber)),
        F(0x4E, "ext_evt.last_descr_num", 4, TExtendedEventDescriptor, Num(d.LastDescriptorNumber)),
        F(0x4E, "ext_evt.lang_code", 24, TExtendedEventDescriptor, Num(d.LanguageCode)),
        F(0x4E, "ext_evt.items_len", 8, TExtendedEventDescriptor, Num(d.LengthOfItems)),
        F(0x4E, "ext_evt.item_descr_len", 8, TExtendedEventDescriptor, Num(d.Items.at(k).ItemDescriptionLength)),
        F(0x4E, "ext_evt.item_descr", 0, TExtendedEventDescriptor, Text(d.Items.at(k).ItemDescription)),
        F(0x4E, "ext_evt.item_len", 8, TExtendedEventDescriptor, Num(d.Items.at(k).ItemLength)),
        F(0x4E, "ext_evt.item", 0, TExtendedEventDescriptor, Text(d.Items.at(k).Item)),
        F(0x4E, "ext_evt.txt_len", 8, TExtendedEventDescriptor, Num(d.TextLength)),
        F(0x4E, "ext_evt.txt", 0, TExtendedEventDescriptor, Text(d.Text)),
        F(0x4F, "tshift_evt.sid", 16, TTimeShiftedEventDescriptor, Num(d.ReferenceServiceId)),
        F(0x4F, "tshift_evt.eid", 16, TTimeShiftedEventDescriptor, Num(d.ReferenceEventId)),
        F(0x50, "component.stream_content_ext", 4, TComponentDescriptor, Num(d.Reserved)),
        F(0x50, "component.stream_content", 4, TComponentDescriptor, Num(d.StreamContent)),
        F(0x50, "component.type", 8, TComponentDescriptor, Num(d.ComponentType)),
        F(0x50, "component.content_type", 12, TComponentDescriptor,
          Num((uint32_t{d.StreamContent} << 8) | d.ComponentType)),
        F(0x50, "component.tag", 8, TComponentDescriptor, Num(d.ComponentTag)),
        F(0x50, "component.lang_code", 24, TComponentDescriptor, Num(d.LanguageCode)),
        F(0x50, "component.text", 0, TComponentDescriptor, Text(d.Text)),
        F(0x52, "stream_id.component_tag", 8, TStreamIdentifierDescriptor, Num(d.ComponentTag)),
        F(0x53, "ca_id.sys_id", 16, TCAIdentifierDescriptor, Num(d.CASystemIds.at(k))),
        F(0x54, "content.nibble_1_2", 8, TContentDescriptor,
          Num((uint32_t{d.Entries.at(k).ContentNibbleLevel1} << 4) | d.Entries.at(k).ContentNibbleLevel2)),
        F(0x54, "content.nibble_lvl_1", 4, TContentDescriptor, Num(d.Entries.at(k).ContentNibbleLevel1)),
        F(0x54, "content.nibble_lvl_2", 4, TContentDescriptor, Num(d.Entries.at(k).ContentNibbleLevel2)),
        F(0x54, "content.user", 8, TContentDescriptor,
          Num((uint32_t{d.Entries.at(k).UserNibble1} << 4) | d.Entries.at(k).UserNibble2)),
        F(0x55, "parental_rating.country_code", 24, TParentalRatingDescriptor, Num(d.Entries.at(k).CountryCode)),
        F(0x55, "parental_rating.rating", 8, TParentalRatingDescriptor, Num(d.Entries.at(k).Rating)),
        F(0x56, "teletext.lang_code", 24, TTeletextDescriptor, Num(d.Entries.at(k).LanguageCode)),
        F(0x56, "teletext.type", 5, TTeletextDescriptor, Num(d.Entries.at(k).TeletextType)),
        F(0x56, "teletext.magazine_num", 3, TTeletextDescriptor, Num(d.Entries.at(k).MagazineNumber)),
        F(0x56, "teletext.page_num", 8, TTeletextDescriptor, Num(d.Entries.at(k).PageNumber)),
        F(0x58, "local_time_offset.country_code", 24, TLocalTimeOffsetDescriptor, Num(d.Entries.at(k).CountryCode)),
        F(0x58, "local_time_offset.region_id", 6, TLocalTimeOffsetDescriptor, Num(d.Entries.at(k).CountryRegionId)),
        F(0x58, "local_time_offset.reserved", 1, TLocalTimeOffsetDescriptor, Num(d.Entries.at(k).Reserved)),
        F(0x58, "local_time_offset.polarity", 1, TLocalTimeOffsetDescriptor,
          Num(d.Entries.at(k).LocalTimeOffsetPolarity)),
        F(0x58, "local_time_offset.offset", 16, TLocalTimeOffsetDescriptor, Num(d.Entries.at(k).LocalTimeOffset)),
        F(0x58, "local_time_offset.time_of_change", 0, TLocalTimeOffsetDescriptor,
          Raw(TDynByteArray(d.Entries.at(k).TimeOfChange.begin(), d.Entries.at(k).TimeOfChange.end()))),
        F(0x58, "local_time_offset.next_time_offset", 16, TLocalTimeOffsetDescriptor,
          Num(d.Entries.at(k).NextTimeOffset)),
        F(0x59, "subtitling.lang_code", 24, TSubTitlingDescriptor, Num(d.Entries.at(k).LanguageCode)),
        F(0x59, "subtitling.type", 8, TSubTitlingDescriptor, Num(d.Entries.at(k).SubtitlingType)),
        F(0x59, "subtitling.composition_page_id", 16, TSubTitlingDescriptor, Num(d.Entries.at(k).CompositionPageId)),
        F(0x59, "subtitling.ancillary_page_id", 16, TSubTitlingDescriptor, Num(d.Entries.at(k).AncillaryPageId)),
        F(0x5A, "terr_delivery.centre_freq", 32, TTerrestDelivSysDescriptor, Num(d.CentreFrequency)),
        F(0x5A, "terr_delivery.bandwidth", 3, TTerrestDelivSysDescriptor, Num(d.Bandwidth)),
        F(0x5A, "terr_delivery.priority", 1, TTerrestDelivSysDescriptor, Num(d.Priority)),
        F(0x5A, "terr_delivery.time_slicing_ind", 1, TTerrestDelivSysDescriptor, Num(d.TimeSlicingIndicator)),
        F(0x5A, "terr_delivery.mpe_fec_ind", 1, TTerrestDelivSysDescriptor, Num(d.MpeFecIndicator)),
        F(0x5A, "terr_delivery.reserved1", 2, TTerrestDelivSysDescriptor, Num(d.Reserved1)),
        F(0x5A, "terr_delivery.constellation", 2, TTerrestDelivSysDescriptor, Num(d.Constellation)),
        F(0x5A, "terr_delivery.hierarchy_information", 3, TTerrestDelivSysDescriptor, Num(d.HierarchyInformation)),
        F(0x5A, "terr_delivery.code_rate_hp_stream", 3, TTerrestDelivSysDescriptor, Num(d.CodeRateHP)),
        F(0x5A, "terr_delivery.code_rate_lp_stream", 3, TTerrestDelivSysDescriptor, Num(d.CodeRateLP)),
        F(0x5A, "terr_delivery.guard_interval", 2, TTerrestDelivSysDescriptor, Num(d.GuardInterval)),
        F(0x5A, "terr_delivery.transmission_mode", 2, TTerrestDelivSysDescriptor, Num(d.TransmissionMode)),
        F(0x5A, "terr_delivery.other_freq_flag", 1, TTerrestDelivSysDescriptor, Num(d.OtherFrequencyFlag)),
        F(0x5A, "terr_delivery.reserved2", 32, TTerrestDelivSysDescriptor, Num(d.Reserved2)),
        F(0x5B, "net_name.lang_code", 24, TMultiNetNameDescriptor, Num(d.Entries.at(k).LanguageCode)),
        F(0x5B, "net_name.name_length", 8, TMultiNetNameDescriptor, Num(d.Entries.at(k).NameLength)),
        F(0x5B, "net_name.name", 0, TMultiNetNameDescriptor, Text(d.Entries.at(k).RawName, true)),
        F(0x5C, "bouquet_name.lang_code", 24, TMultiBouquetNameDescriptor, Num(d.Entries.at(k).LanguageCode)),
        F(0x5C, "bouquet_name.name_length", 8, TMultiBouquetNameDescriptor, Num(d.Entries.at(k).NameLength)),
        F(0x5C, "bouquet_name.name", 0, TMultiBouquetNameDescriptor, Text(d.Entries.at(k).RawName, true)),
        F(0x5D, "svc.lang_code", 24, TMultiServiceNameDescriptor, Num(d.Entries.at(k).LanguageCode)),
        F(0x5D, "svc.provider_name_len", 8, TMultiServiceNameDescriptor, Num(d.Entries.at(k).ProviderNameLength)),
        F(0x5D, "svc.provider_name", 0, TMultiServiceNameDescriptor, Text(d.Entries.at(k).RawProviderName, true)),
        F(0x5D, "svc.svc_name_len", 8, TMultiServiceNameDescriptor, Num(d.Entries.at(k).ServiceNameLength)),
        F(0x5D, "svc.svc_name", 0, TMultiServiceNameDescriptor, Text(d.Entries.at(k).RawServiceName, true)),
        F(0x5E, "component.tag", 8, TMultiComponentDescriptor, Num(d.ComponentTag)),
        F(0x5E, "component.lang_code", 24, TMultiComponentDescriptor, Num(d.Entries.at(k).LanguageCode)),
        F(0x5E, "component.text_length", 8, TMultiComponentDescriptor, Num(d.Entries.at(k).TextLength)),
        F(0x5E, "component.text", 0, TMultiComponentDescriptor, Text(d.Entries.at(k).RawText)),
        F(0x5F, "private_data_specifier.id", 32, TPrivDataSpecDescriptor, Num(d.Specifier)),
        F(0x61, "ssb.sb_size", 2, TShortSmoothingBufferDescriptor, Num(d.SbSize)),
        F(0x61, "ssb.sb_leak_rate", 6, TShortSmoothingBufferDescriptor, Num(d.SbLeakRate)),
        F(0x61, "ssb.dvb_reserved", 0, TShortSmoothingBufferDescriptor, Raw(d.ReservedBytes)),
        F(0x63, "partial_transport_stream.reserved_future_use1", 2, TPartialTSDescriptor, Num(d.Reserved1)),
        F(0x63, "partial_transport_stream.peak_rate", 22, TPartialTSDescriptor, Num(static_cast<uint32_t>(d.PeakRate))),
        F(0x63, "partial_transport_stream.reserved_future_use2", 2, TPartialTSDescriptor, Num(d.Reserved2)),
        F(0x63, "partial_transport_stream.minimum_overall_smoothing_rate", 22, TPartialTSDescriptor,
          Num(static_cast<uint32_t>(d.MinimumOverallSmoothingRate))),
        F(0x63, "partial_transport_stream.reserved_future_use3", 2, TPartialTSDescriptor, Num(d.Reserved3)),
        F(0x63, "partial_transport_stream.maximum_overall_smoothing_buffer", 14, TPartialTSDescriptor,
          Num(d.MaximumOverallSmoothingBuffer)),
        F(0x64, "data_bcast.id", 16, TDataBroadcastDescriptor, Num(d.DataBroadcastId)),
        F(0x64, "data_bcast.component_tag", 8, TDataBroadcastDescriptor, Num(d.ComponentTag)),
        F(0x64, "data_bcast.selector_len", 8, TDataBroadcastDescriptor, Num(d.SelectorLength)),
        F(0x64, "data_bcast.selector_bytes", 0, TDataBroadcastDescriptor, Raw(d.SelectorBytes)),
        F(0x64, "data_bcast.lang_code", 24, TDataBroadcastDescriptor, Num(d.LanguageCode)),
        F(0x64, "data_bcast.text_len", 8, TDataBroadcastDescriptor, Num(d.TextLength)),
        F(0x64, "data_bcast.text", 0, TDataBroadcastDescriptor, Text(d.Text)),
        F(0x66, "data_bcast_id.id", 16, TDataBroadcastIDDescriptor, Num(d.DataBroadcastId)),
        F(0x66, "data_bcast_id.id_selector_bytes", 0, TDataBroadcastIDDescriptor, Raw(d.IdSelectorBytes)),
        F(0x6A, "ac3.component_type_flag", 1, TAC3Descriptor, Num(d.ComponentTypeFlag)),
        F(0x6A, "ac3.bsid_flag", 1, TAC3Descriptor, Num(d.BsidFlag)),
        F(0x6A, "ac3_main_id_flag", 1, TAC3Descriptor, Num(d.MainidFlag)),
        F(0x6A, "ac3.asvc_flag", 1, TAC3Descriptor, Num(d.AsvcFlag)),
        F(0x6A, "ac3.reserved", 4, TAC3Descriptor, Num(d.Reserved)),
        F(0x6A, "ac3.bsid", 8, TAC3Descriptor, Num(d.Bsid)),
        F(0x6A, "ac3.mainid", 8, TAC3Descriptor, Num(d.Mainid)),
        F(0x6A, "ac3.asvc", 8, TAC3Descriptor, Num(d.Asvc)),
        F(0x6A, "ac3.additional_info", 0, TAC3Descriptor, Raw(d.AdditionalInfo)),
        F(0x6F, "app_sig.app_type", 15, TApplicationSignallingDescriptor, Num(d.Entries.at(k).ApplicationType)),
        F(0x6F, "app_sig.ait_ver", 5, TApplicationSignallingDescriptor, Num(d.Entries.at(k).AitVersionNumber)),
        F(0x71, "sid.txt_identifier", 0, TServiceIndentifierDescriptor, Raw(d.TextualServiceIdentifier)),
        F(0x72, "srv_avail.flag", 1, TServiceAvailabilityDescriptor, Num(d.AvailabilityFlag)),
        F(0x72, "srv_avail.reserved", 7, TServiceAvailabilityDescriptor, Num(d.Reserved)),
        F(0x72, "srv_avail.cid", 16, TServiceAvailabilityDescriptor, Num(d.CellIds.at(k))),
    };
#undef F
    // Returned by reference; the static map lives until the program exits.
    return maps;
}

// Each byte as two lowercase hex digits, the form PDML gives its value attributes in; the bytes
// 0x01 0xAB give "01ab".
std::string Hex(const std::string& raw)
{
    std::string s;
    char b[3];
    for (unsigned char c : raw) {
        std::snprintf(b, sizeof b, "%02x", c);
        s += b;
    }
    return s;
}

// The text after its character-table selector (tshark shows the selector as a field of its own).
std::string WithoutSelector(const std::string& raw)
{
    // An empty text or one starting with a printable byte has no selector and is returned as it
    // is.
    if (raw.empty() || static_cast<uint8_t>(raw[0]) >= 0x20) return raw;
    // Selector sizes: 0x10 with its two following bytes is 3, 0x1F with one byte is 2, and any
    // other byte below 0x20 is 1; "\x10\x00\x02Abc" gives "Abc".
    const size_t n = raw[0] == 0x10 ? 3 : raw[0] == 0x1F ? 2 : 1;
    return raw.size() >= n ? raw.substr(n) : std::string();
}

// Encodes UTF-16 code units to UTF-8 one unit at a time, as 1, 2 or 3 bytes; 0xE9 becomes 0xC3
// 0xA9.
std::string Utf8(const std::u16string& w)
{
    std::string s;
    for (char16_t c : w) {
        if (c < 0x80) s += static_cast<char>(c);
        else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

// True when every byte is printable ASCII, 0x20 to 0x7E; control bytes fail, and an empty string
// passes.
bool IsAscii(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

// Differences between tshark's reading and ours, by (tag, tshark field): each is a difference of
// interpretation, not of the bytes (the descriptors round-trip byte-exactly).
//
// | tag  | tshark field          | tshark                                    | ours                              |
// |------|-----------------------|-------------------------------------------|-----------------------------------|
// | 0x6F | app_sig.app_type      | 15 bits (top bit of the first byte taken  | 16-bit application_type; compared |
// |      |                       | as reserved)                              | on the low 15 bits                |
// | 0x43 | sat_delivery.zero     | the roll-off bits named "zero" for DVB-S  | RollOff as received               |
// | any  | *_enc, text lengths   | the selector byte(s) as a field apart     | kept in the raw string            |
// | any  | names shown as text   | trailing zero bytes dropped                | zeros kept (the selector is       |
// |      |                       |                                            | dropped alike, 0x0B decodes as    |
// |      |                       |                                            | ISO 8859-15 in both)              |
// | 0x50 | component.nga.*,      | newer editions' splits of the type byte   | StreamContent / ComponentType     |
// |      | stream_content_both   |                                           | as received                       |
// | 0x83 | nordig.lcd.*          | NorDig LCN whatever the specifier         | raw user-defined payload unless   |
// |      |                       |                                           | specifier 0x29 is in force        |
// | 0x45 | vbi_data line fields  | per line                                  | Lines per entry (not compared)    |
// | 0x4A | linkage event fields  | event linkage (type 0x0D) sub-fields      | private data bytes                |
// | 0x6A | ac3.component_type.*  | sub-fields of component_type              | ComponentType as one byte         |
// Unmapped fields are printed with their counts and listed in the closing report.
// Fields where the two readings differ as the table above says: mismatches are counted, not failed.
// | 0x02 | video_stream.chroma_format | tshark takes other bits than b4 bits 7-6 | bits 7-6 of b4     |
// | 0x0A | lang.code, lang.type  | several entries read as one long code      | 4-byte entries     |
// | 0x13 | carousel_identifier.private | a byte past the object key          | none (key ends it) |
// | 0x13 | carousel_identifier.format_id | read past Length 4 (test-015)     | FormatId from 5 up |
// | 0x4A | linkage.private_data  | no initial_service_id for hand-over origin | InitialServiceId   |
// |      |                       | 0; event linkage fields                    | private data bytes |
const std::set<std::pair<int, std::string>> kKnownDifferences = {
    {0x02, "mpeg_descr.video_stream.chroma_format"}, {0x0A, "mpeg_descr.lang.code"},
    {0x0A, "mpeg_descr.lang.type"},                  {0x13, "mpeg_descr.carousel_identifier.private"},
    {0x13, "mpeg_descr.carousel_identifier.format_id"},
    {0x4A, "mpeg_descr.linkage.private_data"},
};

// Fields that raw PDML values give unshifted (no unmasked value): the bits below the field.
const std::map<std::string, int> kRawShift = {
    {"mpeg_descr.sat_delivery.symbol_rate", 4},
    {"mpeg_descr.cable_delivery.sym_rate", 4},
};

// data and private_data are not compared; tag and len are handled on their own earlier in the
// field loop.
const std::set<std::string> kNotCompared = {
    "mpeg_descr.tag", "mpeg_descr.len", "mpeg_descr.data", "mpeg_descr.private_data",
};

} // namespace

// For every descriptor that both sides read in a CRC-good section, compares each mapped tshark
// field with our decoded value and tallies what cannot be compared.
TEST(CaptureDescriptors, FieldsMatchTshark)
{
    QZ_REQUIRE_TS_DATA(dir);
    // Needs the capture data and the tshark program; without tshark the test is skipped, not
    // failed.
    if (!HaveTshark()) GTEST_SKIP() << "tshark is not installed";
    // Tallies for the closing report; unmapped and knownDiffers are keyed by "0xTT field name",
    // shownDiffers by a description of the difference.
    std::map<std::string, int> unmapped;   // "tag name" -> count
    std::map<std::string, int> compared;   // capture -> descriptors compared
    std::map<std::string, int> shownDiffers;
    std::map<std::string, int> knownDiffers;
    // Named texts whose decode equals tshark's shown text; selectorNamesMatched counts those that
    // start with a character-table selector.
    int namesMatched = 0;
    int selectorNamesMatched = 0;
    // Set only when test-184's accented service name decodes exactly as tshark shows it.
    bool sawRmc = false;
    for (const char* name : kCaptures) {
        SCOPED_TRACE(name);
        const std::string path = CapturePath(dir, name);
        // Our side: every CRC-valid section by its identity.
        std::map<std::tuple<int, uint32_t, uint32_t, uint32_t, uint32_t>, std::vector<TDecoded>> ours;
        // Keys seen with two different section bodies; tshark sections with such a key are
        // skipped, because the pairing would be uncertain.
        std::set<std::tuple<int, uint32_t, uint32_t, uint32_t, uint32_t>> ambiguous;
        // The last section bytes seen for each key, used only to detect ambiguous keys.
        std::map<std::tuple<int, uint32_t, uint32_t, uint32_t, uint32_t>, TDynByteArray> bytesOf;
        for (const auto& s : CollectSections(ReadTsPackets(path))) {
            std::vector<TDecoded> list;
            std::string why;
            // Sections without known loops, or whose descriptors fail, take no part in the
            // comparison.
            if (!DecodeSection(s, list, why)) continue;
            // For EIT: transport_stream_id from bytes 8 to 9 above original_network_id from bytes
            // 10 to 11, the layout ParsePdml builds Ids in.
            const uint32_t ids = (s[0] >= 0x4E && s[0] <= 0x6F) ? (uint32_t{s[8]} << 24 | uint32_t{s[9]} << 16 |
                                                                   uint32_t{s[10]} << 8 | s[11])
                                                                : 0;
            // CAT: reserved bits; TOT: part of the time (several TOTs then share the key and are skipped).
            const uint32_t ext = (s[0] == 0x01 || s[0] == 0x73) ? 0u : static_cast<uint32_t>((s[3] << 8) | s[4]);
            // The key pairs table id, extension, the 5-bit version from bits 1 to 5 of byte 5,
            // section_number from byte 6, and the EIT ids; byte 5 = 0xC3 gives version 1. The
            // TOT's version and section number are zeroed.
            const bool tot = s[0] == 0x73;
            const auto key = std::make_tuple(int{s[0]}, ext, tot ? 0u : uint32_t{static_cast<uint32_t>((s[5] >> 1) & 0x1F)},
                                             tot ? 0u : uint32_t{s[6]}, ids);
            // The same key with different bytes: the later decode replaces the earlier in ours,
            // and the key is marked ambiguous.
            if (bytesOf.count(key) && bytesOf[key] != s) ambiguous.insert(key);
            bytesOf[key] = s;
            ours[key] = std::move(list);
        }
        std::string pdml;
        // CRC verification is switched on so every section carries a crc.status field; the display
        // filter keeps only frames with a descriptor tag, written as PDML.
        ASSERT_TRUE(RunProgram({"tshark", "-r", path, "-o", "mpeg_sect.verify_crc:TRUE", "-Y", "mpeg_descr.tag", "-T",
                                "pdml"},
                               pdml));
        for (const auto& sec : ParsePdml(pdml)) {
            if (!sec.CrcGood) continue; // tshark dissects damaged sections too
            // Ext is zeroed for CAT and TOT, as on our side, so both keys agree.
            const auto key = std::make_tuple(sec.Tid, (sec.Tid == 0x01 || sec.Tid == 0x73) ? 0u : sec.Ext, sec.Version,
                                             sec.SectionNo, sec.Ids);
            if (ambiguous.count(key)) continue;
            auto it = ours.find(key);
            if (it == ours.end()) {
                // A tshark section with no counterpart fails only for PAT, CAT, PMT and tables
                // 0x40 to 0x6F; others, such as TSDT and TOT, are passed over.
                if (sec.Tid <= 0x02 || (sec.Tid >= 0x40 && sec.Tid <= 0x6F)) {
                    ADD_FAILURE() << "tshark has a section we do not: table 0x" << std::hex << sec.Tid << " ext 0x" << sec.Ext;
                }
                continue;
            }
            // Descriptors pair by offset from the table_id byte, so a descriptor of ours at
            // another offset counts as missing.
            for (const auto& td : sec.Descriptors) {
                const TDecoded* d = nullptr;
                for (const auto& o : it->second)
                    if (o.Offset == td.Offset) d = &o;
                if (d == nullptr) {
                    ADD_FAILURE() << "no descriptor of ours at offset " << td.Offset;
                    continue;
                }
                // Counted once each descriptor is paired, whatever its fields give.
                ++compared[name];
                const int tag = d->Bytes[0];
                // Per descriptor, how often each field name has appeared so far; the second
                // "lang.code" gets k = 1 and reads entry 1.
                std::map<std::string, size_t> occurrence;
                for (const auto& f : td.Fields) {
                    const size_t k = occurrence[f.Name]++;
                    // The tag and length tshark shows must equal our first two bytes; neither goes
                    // through the field map.
                    if (f.Name == "mpeg_descr.tag") {
                        EXPECT_EQ(HexNum(f.Value), static_cast<uint64_t>(tag));
                        continue;
                    }
                    if (f.Name == "mpeg_descr.len") {
                        EXPECT_EQ(HexNum(f.Value), d->Bytes[1]);
                        continue;
                    }
                    // Skipped as well: fields without a value, zero-size fields, and the
                    // character-table fields whose names contain "_enc".
                    if (kNotCompared.count(f.Name) || !f.HasValue || f.Size == 0 ||
                        f.Name.find("_enc") != std::string::npos)
                        continue;
                    // Looked up by tag and full field name; a miss is tallied as unmapped rather
                    // than failed.
                    const auto m = FieldMaps().find({tag, f.Name});
                    if (m == FieldMaps().end()) {
                        // "0x%02X " plus the terminator needs 6 bytes of the 8.
                        char t[8];
                        std::snprintf(t, sizeof t, "0x%02X ", tag);
                        ++unmapped[t + f.Name];
                        continue;
                    }
                    TOurValue v;
                    // The accessor throws when the class differs or, through .at(k), when tshark
                    // shows more entries than ours has; both become a failure with the
                    // descriptor's bytes.
                    try {
                        v = m->second.Get(*d->Object, k);
                    } catch (const std::exception& e) {
                        ADD_FAILURE() << f.Name << " #" << k << ": " << e.what() << " in " << HexOf(d->Bytes);
                        continue;
                    }
                    const bool known = kKnownDifferences.count({tag, f.Name}) > 0;
                    bool same = true;
                    if (v.Kind == 'N') {
                        // The low Width bits; Width 22 gives 0x3FFFFF, and 64 or more takes every
                        // bit without an out-of-range shift.
                        const uint64_t mask = m->second.Width >= 64 ? ~0ull : ((1ull << m->second.Width) - 1);
                        // Fields listed in kRawShift come as raw bytes when no unmasked value is
                        // given; shifting drops the bits below the field, so 0x0275000F becomes
                        // 0x00275000 before the 28-bit mask.
                        uint64_t theirs = HexNum(f.Value);
                        if (!f.Masked)
                            if (auto sh = kRawShift.find(f.Name); sh != kRawShift.end()) theirs >>= sh->second;
                        same = (theirs & mask) == (v.Num & mask);
                    } else if (v.Kind == 'B') {
                        // Raw bytes must match tshark's hex exactly, length included.
                        same = f.Value == Hex(v.Raw);
                    } else {
                        // Text is compared on its bytes after the selector, which tshark dissects
                        // as a field of its own.
                        same = f.Value == Hex(WithoutSelector(v.Raw));
                    }
                    // A listed difference that does differ is tallied and skips the text checks;
                    // one that matches is checked like any other field.
                    if (!same && known) {
                        char t[8];
                        std::snprintf(t, sizeof t, "0x%02X ", tag);
                        ++knownDiffers[t + f.Name];
                        continue;
                    }
                    // The text comparison still runs after a failed value check, so both problems
                    // show.
                    EXPECT_TRUE(same) << f.Name << " #" << k << ": tshark " << f.Value << " in " << HexOf(d->Bytes);
                    if (v.Kind == 'T') {
                        // Only names carry Named; for them the shown text is compared with our
                        // decode as well as the bytes.
                        if (v.Named) {
                            std::u16string wide;
                            // Decoded from the raw text, selector included, so the character table
                            // it names is applied.
                            DvbTextToWide(v.Raw, wide);
                            const std::string mine = Utf8(wide);
                            // tshark drops trailing zero bytes, ours keeps them. A name after a
                            // character-table selector (0x0B ...) decodes exactly as tshark shows it.
                            std::string bare = mine;
                            while (!bare.empty() && bare.back() == '\0') bare.pop_back();
                            // A non-negative code means the text starts with a character-table
                            // selector.
                            const bool selector = GetCharTableCode(v.Raw) >= 0;
                            // In order: an exact match is counted; a mismatch after a selector
                            // fails; a difference only in trailing zeros is tallied; two printable
                            // ASCII texts that differ fail; any other difference is tallied by the
                            // two texts.
                            if (mine == f.Show) {
                                ++namesMatched;
                                if (selector) ++selectorNamesMatched;
                            } else if (selector) {
                                ADD_FAILURE() << f.Name << ": tshark \"" << f.Show << "\", ours \"" << mine << "\" from "
                                              << HexOf(TDynByteArray(v.Raw.begin(), v.Raw.end()));
                            } else if (bare == f.Show) {
                                ++shownDiffers["zero byte kept in ours"];
                            } else if (IsAscii(f.Show) && IsAscii(mine)) {
                                ADD_FAILURE() << f.Name << ": tshark \"" << f.Show << "\", ours \"" << mine << "\"";
                            } else {
                                ++shownDiffers[f.Show + " / " + mine];
                            }
                            // The literal is split so that the hex escape \xA9 ends before
                            // "couverte", whose first letter would otherwise be read as another
                            // hex digit.
                            if (mine == "RMC D\xC3\xA9" "couverte" && mine == f.Show) sawRmc = true;
                        }
                    }
                }
            }
        }
    }
    // The closing report: descriptors compared per capture, unmapped fields, known differences and
    // text differences, each with its count.
    for (const auto& [n, c] : compared) std::cout << "[ tshark ] " << n << ": " << c << " descriptors compared\n";
    for (const auto& [n, c] : unmapped) std::cout << "[ tshark unmapped ] " << n << " x" << c << "\n";
    for (const auto& [n, c] : knownDiffers) std::cout << "[ tshark known difference ] " << n << " x" << c << "\n";
    for (const auto& [n, c] : shownDiffers) std::cout << "[ tshark text differs ] " << n << " x" << c << "\n";
    // At least one name must match, and at least one of them after a selector, so the name
    // comparison did real work.
    EXPECT_GT(namesMatched, 0);
    EXPECT_GT(selectorNamesMatched, 0);
    std::cout << "[ tshark ] names shown alike: " << namesMatched << ", " << selectorNamesMatched
              << " of them after a character-table selector\n";
    // Fails unless test-184's accented name went through the selector path and matched tshark.
    EXPECT_TRUE(sawRmc) << "test-184's \"RMC Découverte\" after its ISO 8859-15 selector";
}

// Tags tshark leaves undecoded, against values read by hand from the reference dumps of the two
// synthetic captures (tables/test-005 and test-015 .tstables.txt); the class fixtures hold the rest.
TEST(CaptureDescriptors, UndecodedByTsharkMatchHandVerifiedValues)
{
    // Decoded objects from the two synthetic captures, checked against values read by hand from
    // their reference dumps.
    QZ_REQUIRE_TS_DATA(dir);
    // Only the objects are kept; offsets and bytes are dropped, since the checks look at decoded
    // fields alone.
    std::vector<std::unique_ptr<TBasicDescriptor>> all;
    for (const char* name : {"tables/test-005.pack.ts", "tables/test-015.pack.ts"})
        for (const auto& s : CollectSections(ReadTsPackets(CapturePath(dir, name)))) {
            std::vector<TDecoded> list;
            std::string why;
            if (!DecodeSection(s, list, why)) continue;
            // Moving the objects out leaves the list's entries empty; the list itself is discarded
            // at the end of each section.
            for (auto& d : list) all.push_back(std::move(d.Object));
        }
    // True when some descriptor satisfies the check.
    auto any = [&](auto check) {
        for (const auto& d : all)
            if (d && check(*d)) return true;
        return false;
    };
// Expects some decoded descriptor of class CLS to meet COND; the failure message is the class and
// the condition as written.
#define HAS(CLS, COND)                                                                              \
    EXPECT_TRUE(any([](const TBasicDescriptor& b) {                                                 \
        const auto* p = dynamic_cast<const CLS*>(&b);                                               \
        if (!p) return false;                                                                       \
        const CLS& d = *p;                                                                          \
        return static_cast<bool>(COND);                                                             \
    })) << #CLS ": " #COND
    // Each HAS needs one descriptor that meets every part of its condition, so the parts cannot be
    // met by different descriptors.
    HAS(THierarchyDescriptor, d.HierarchyType == 9 && d.HierarchyLayerIndex == 10 &&
                                  d.HierarchyEmbeddedLayerIndex == 11 && d.HierarchyChannel == 12);
    HAS(TTargetBackgroundGridDescriptor, d.HorizontalSize == 100 && d.VerticalSize == 200 && d.AspectRatioInformation == 3);
    HAS(TVideoWindowDescriptor, d.HorizontalOffset == 50 && d.VerticalOffset == 70 && d.WindowPriority == 1);
    // Both bounds and the valid flag come from one descriptor.
    HAS(TMultiplexBufferUtilizationDescriptor,
        d.BoundValidFlag == 1 && d.LTWOffsetLowerBound == 12345 && d.LTWOffsetUpperBound == 23895);
    HAS(TCopyrightDescriptor, d.CopyrightIdentifier == 0x1234 && d.AdditionalCopyrightInfo.empty());
    HAS(TCopyrightDescriptor,
        d.CopyrightIdentifier == 0x6789 && d.AdditionalCopyrightInfo == (TDynByteArray{0x78, 0x96, 0x32, 0x14, 0x52}));
    HAS(TPrivDataIndDescriptor, d.PrivateDataIndicator == 0x12345678);
    HAS(TIBPDescriptor, d.ClosedGOPFlag == 0 && d.IdenticalGOPFlag == 1 && d.MaxGOPLength == 24);
    // Two entries whose type and page numbers differ, so the entry order is checked too.
    HAS(TVBITeletextDescriptor, d.Entries.size() == 2 && d.Entries[0].LanguageCode == 0x667261 &&
                                    d.Entries[0].TeletextType == 5 && d.Entries[0].MagazineNumber == 0 &&
                                    d.Entries[0].PageNumber == 0x88 && d.Entries[1].TeletextType == 2 &&
                                    d.Entries[1].PageNumber == 0x89);
    // A Length 0 descriptor must decode with no entries.
    HAS(TVBITeletextDescriptor, d.Length == 0 && d.Entries.empty());
    HAS(TServiceMoveDescriptor, d.NewOriginalNetworkId == 0x1234 && d.NewTransportStreamId == 0x5678 &&
                                    d.NewServiceId == 0xABCD);
    // Satellite frequencies in BCD (10 kHz), cable in BCD (100 Hz), terrestrial in 10 Hz units.
    HAS(TFreqListDescriptor, d.CodingType == 1 &&
                                 d.Frequencies == (std::vector<uint32_t>{0x12345678, 0x00387643, 0x00000012}));
    HAS(TFreqListDescriptor, d.CodingType == 2 && d.Frequencies == std::vector<uint32_t>{0x98765432});
    // Terrestrial frequencies are compared as plain numbers, not as BCD.
    HAS(TFreqListDescriptor, d.CodingType == 3 && d.Frequencies == (std::vector<uint32_t>{82500000u, 3912345678u}));
    HAS(TScramblingDescriptor, d.ScramblingMode == 0x02);
    HAS(TScramblingDescriptor, d.ScramblingMode == 0x70);
    // Signed coordinates are held as 16-bit unsigned values, so -16384 is compared through its
    // two's-complement cast, 49152.
    HAS(TCellListDescriptor, d.Entries.size() == 3 && d.Entries[0].CellId == 0x1234 && d.Entries[0].CellLatitude == 0 &&
                                 d.Entries[0].CellLongitude == 32767 && d.Entries[0].CellExtentOfLongitude == 4095 &&
                                 d.Entries[1].CellLatitude == 0x8000 && d.Entries[1].CellExtentOfLatitude == 4095 &&
                                 d.Entries[2].CellExtentOfLatitude == 50 && d.Entries[2].CellExtentOfLongitude == 100 &&
                                 d.Entries[2].Subcells.size() >= 2 && d.Entries[2].Subcells[0].CellIdExtension == 0x12 &&
                                 d.Entries[2].Subcells[0].SubcellLatitude == 16384 &&
                                 d.Entries[2].Subcells[0].SubcellLongitude == static_cast<uint16_t>(-16384) &&
                                 d.Entries[2].Subcells[0].SubcellExtentOfLatitude == 2048 &&
                                 d.Entries[2].Subcells[0].SubcellExtentOfLongitude == 1024);
    // As with the teletext descriptor, an empty cell list must decode with no entries.
    HAS(TCellListDescriptor, d.Length == 0 && d.Entries.empty());
    HAS(TCellFreqLinkDescriptor, d.Entries.size() == 3 && d.Entries[0].CellId == 0x1234 &&
                                     d.Entries[0].Frequency == 123445678u && d.Entries[0].Subcells.size() == 1 &&
                                     d.Entries[0].Subcells[0].CellIdExtension == 0xAB &&
                                     d.Entries[0].Subcells[0].TransposerFrequency == 1234567891u &&
                                     d.Entries[1].Frequency == 987654321u && d.Entries[1].Subcells.empty() &&
                                     d.Entries[2].Subcells.size() == 2 &&
                                     d.Entries[2].Subcells[1].TransposerFrequency == 65465412u);
    HAS(TAnnouncementSupportDescriptor,
        d.AnnouncementSupportIndicator == 0x0012 && d.Entries.size() == 2 && d.Entries[0].AnnouncementType == 1 &&
            d.Entries[0].ReferenceType == 0 && d.Entries[1].AnnouncementType == 4 && d.Entries[1].ReferenceType == 2 &&
            d.Entries[1].OriginalNetworkId == 0x1234 && d.Entries[1].TransportStreamId == 0x5678 &&
            d.Entries[1].ServiceId == 0x9ABC && d.Entries[1].ComponentTag == 0xDE);
    // Two S2 satellite delivery descriptors: a short one with scrambling index and input stream,
    // and a longer one that also keeps a trailing byte.
    HAS(TS2SatDelivSysDescriptor, d.ScramblingSequenceIndex == 0x74 && d.InputStreamIdentifier == 0x45);
    HAS(TS2SatDelivSysDescriptor, d.BackwardsCompatibilityIndicator == 1 && d.ScramblingSequenceIndex == 0x23456 &&
                                      d.InputStreamIdentifier == 0xAB && d.TrailingBytes == TDynByteArray{0xCD});
#undef HAS
}

// Specific carousel identifier and association tag cases from test-015 and test-018.
TEST(CaptureDescriptors, CarouselAndAssociationTagCases)
{
    QZ_REQUIRE_TS_DATA(dir);
    // Every descriptor of the capture whose first byte is tag, decoded with its section; sections
    // that fail to decode are passed over.
    auto descriptorsOf = [&](const char* name, uint8_t tag) {
        std::vector<TDecoded> found;
        for (const auto& s : CollectSections(ReadTsPackets(CapturePath(dir, name)))) {
            std::vector<TDecoded> list;
            std::string why;
            if (!DecodeSection(s, list, why)) continue;
            for (auto& d : list)
                if (d.Bytes[0] == tag) found.push_back(std::move(d));
        }
        return found;
    };
    // test-015: a carousel identifier of Length 4 (carousel_id only) is legal and round-trips.
    bool short4 = false;
    // Every 0x13 descriptor of test-015 must be the carousel class and must round-trip, not only
    // the short one.
    for (const auto& d : descriptorsOf("tables/test-015.pack.ts", 0x13)) {
        const auto* c = dynamic_cast<const TCarouselIdentifierDescriptor*>(d.Object.get());
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(RoundTrips(*c, d.Bytes));
        // The short form: only carousel_id is present, so FormatId must stay 0.
        if (c->Length == 4) {
            short4 = true;
            EXPECT_EQ(c->CarouselId, 0x12345678u);
            EXPECT_EQ(c->FormatId, 0);
        }
    }
    // The capture must really hold the 4-byte form, or the branch above would go untested.
    EXPECT_TRUE(short4);
    // test-018: carousel with FormatId 1 and an object key of 4 bytes; association tag with Use 0 and
    // a selector of 8 bytes.
    const auto carousels = descriptorsOf("dvbs_mediaset_sdt20_ca_test-018.ts", 0x13);
    ASSERT_FALSE(carousels.empty());
    for (const auto& d : carousels) {
        // A reference dynamic_cast throws std::bad_cast when the class differs, which gtest
        // reports as an error in the test.
        const auto& c = dynamic_cast<const TCarouselIdentifierDescriptor&>(*d.Object);
        EXPECT_EQ(c.FormatId, 1);
        EXPECT_EQ(c.FormatSpecifier.ObjectKeyLength, 4);
        EXPECT_EQ(c.FormatSpecifier.ObjectKeyData.size(), 4u);
    }
    const auto tags = descriptorsOf("dvbs_mediaset_sdt20_ca_test-018.ts", 0x14);
    ASSERT_FALSE(tags.empty());
    for (const auto& d : tags) {
        const auto& a = dynamic_cast<const TAssociationTagDescriptor&>(*d.Object);
        // Every association tag of test-018 must have Use 0 and an 8-byte selector, and must
        // round-trip.
        EXPECT_EQ(a.Use, 0);
        EXPECT_EQ(a.Selector.SelectorByteLength, 8);
        EXPECT_TRUE(RoundTrips(a, d.Bytes));
    }
}

// The table checks on the captures: the PMT identities of the PAT and the CA descriptor counts of
// the PMTs equal tshark's reading of the same packets.
TEST(CaptureDescriptors, TableChecksMatchTshark)
{
    // Per capture, the PMT identities derived from the PAT and the per-CA-system and per-CA-PID
    // counts over the PMTs are compared with tshark's reading.
    QZ_REQUIRE_TS_DATA(dir);
    if (!HaveTshark()) GTEST_SKIP() << "tshark is not installed";
    int checkedCa = 0;
    for (const char* name : kCaptures) {
        SCOPED_TRACE(name);
        const std::string path = CapturePath(dir, name);
        const auto packets = ReadTsPackets(path);
        TRPageInfoArr patPages;
        // PAT pages from PID 0, table 0x00; a capture without them is skipped below.
        CollectPages(packets, 0x0000, 0x00, 0xFFFF, patPages);
        if (patPages.empty()) continue;
        TPAT pat;
        ASSERT_TRUE(pat.LoadFromPages(patPages));
        TTableIdentArr idents;
        // Fills idents with the table id, PID and extension of each PMT the PAT announces.
        GetPMTIdents(&pat, idents);

        std::string pdml;
        ASSERT_TRUE(RunProgram({"tshark", "-r", path, "-o", "mpeg_sect.verify_crc:TRUE", "-Y", "mpeg_pat || mpeg_pmt",
                                "-T", "pdml"},
                               pdml));
        // tshark: PAT pairs (program, PID) and, per distinct PMT section, its CA descriptors.
        std::set<std::pair<uint32_t, uint32_t>> theirIdents;
        // How often each CA system id and each CA PID occurs across distinct CRC-good PMT
        // sections.
        std::map<uint32_t, int> theirSystems, theirPids;
        // Keys already counted, so a PMT repeated throughout the capture adds its CA descriptors
        // once.
        std::set<std::string> pmtSeen;
        std::istringstream text(pdml);
        std::string line, proto, pmtKey;
        // The last prog_num read, paired with the prog_map_pid that follows it.
        uint32_t program = 0;
        std::vector<std::pair<uint32_t, uint32_t>> pending; // CA system, CA PID of the current PMT
        bool good = false;
        // Runs at each proto start and once after the last line: counts the pending CA pairs only
        // for a CRC-good PMT with a new key, then resets the per-section state.
        auto flushPmt = [&] {
            if (proto == "mpeg_pmt" && good && pmtSeen.insert(pmtKey).second)
                for (const auto& [sys, pid] : pending) {
                    ++theirSystems[sys];
                    ++theirPids[pid];
                }
            pending.clear();
            pmtKey.clear();
            good = false;
        };
        while (std::getline(text, line)) {
            if (line.find("<proto ") != std::string::npos) {
                flushPmt();
                proto = Attr(line, "name");
                continue;
            }
            const std::string n = Attr(line, "name");
            // Updated by any proto's CRC status, then read by flushPmt when the next proto starts.
            if (n == "mpeg_sect.crc.status") good = Attr(line, "show") == "1";
            if (proto == "mpeg_pat" && n == "mpeg_pat.prog_num") program = static_cast<uint32_t>(HexNum(Attr(line, "value")));
            if (proto == "mpeg_pat" && n == "mpeg_pat.prog_map_pid") {
                const auto pid = static_cast<uint32_t>(HexNum(Attr(line, "value")));
                // Entries pointing at PID 0x0010 are left out of the PMT identities.
                if (pid != 0x0010) theirIdents.insert({pid, program});
            }
            // Program number, version and section number, each followed by "/", form the PMT's
            // key.
            if (proto == "mpeg_pmt" && (n == "mpeg_pmt.pg_num" || n == "mpeg_pmt.version" || n == "mpeg_pmt.sect_num"))
                pmtKey += Attr(line, "value") + "/";
            // Each CA system id starts a pair; the CA PID that follows fills in its second half.
            if (proto == "mpeg_pmt" && n == "mpeg_descr.ca.sys_id")
                pending.push_back({static_cast<uint32_t>(HexNum(Attr(line, "value"))), 0});
            if (proto == "mpeg_pmt" && n == "mpeg_descr.ca.pid" && !pending.empty())
                pending.back().second = static_cast<uint32_t>(HexNum(Attr(line, "value")));
        }
        // The last proto has no following proto line to flush it.
        flushPmt();
        std::set<std::pair<uint32_t, uint32_t>> ourIdents;
        for (const auto& i : idents) {
            EXPECT_EQ(i.TableId, 0x02);
            // Every identity must be a PMT identity, with Ext holding the program number.
            ourIdents.insert({i.PID, i.Ext});
        }
        EXPECT_EQ(ourIdents, theirIdents);

        // Our PMT family from the announced programmes.
        TRPageInfoArr pmtPages;
        // Pages of table 0x02 from each announced PID with that program number as extension, all
        // loaded into one PMT family.
        for (const auto& i : idents) CollectPages(packets, i.PID, 0x02, i.Ext, pmtPages);
        TPMT pmt;
        // The load result is not checked; the counts below show whether it read the CA
        // descriptors.
        pmt.LoadFromPages(pmtPages);
        for (const auto& [sys, n] : theirSystems) {
            int count = -1;
            // The expectation is that CountCASystemUse returns true only for systems used more
            // than once, and that count equals tshark's number of uses.
            EXPECT_EQ(CountCASystemUse(&pmt, static_cast<uint16_t>(sys), count), n > 1) << std::hex << sys;
            EXPECT_EQ(count, n) << "CA system 0x" << std::hex << sys;
            ++checkedCa;
        }
        for (const auto& [pid, n] : theirPids) {
            int count = -1;
            // Only the count is checked for CA PIDs; the return value is ignored.
            CountCAPIDUse(&pmt, static_cast<uint16_t>(pid), count);
            EXPECT_EQ(count, n) << "CA PID 0x" << std::hex << pid;
        }
    }
    // At least one CA system must have been compared across all captures, or the test would pass
    // vacuously.
    EXPECT_GT(checkedCa, 0);
}

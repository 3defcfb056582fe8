// Value-to-text lookups of descriptor fields: every lookup over every input of its width (the 16- and
// 32-bit ones over their range boundaries), the reverse lookups of the NIT editor, and the edge cases.
#include "DVB_Utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Shared by most tables below, so every "reserved" range checks the same exact text, trailing
// words and capitals included; the reverse lookups further down also feed it back in as input.
const std::string kRfu = "Reserved For Future Use";

// One row of expectations: every input from First to Last, both ends included, must give Text. A
// single code is written as a range of one, such as {3, 3, ...}.
struct TRange {
    uint32_t First;
    uint32_t Last;
    std::string Text;
};

// Expected text for every value 0..top: the ranges must cover the whole width, gaps fail the test.
void CheckWhole(const char* name, const std::function<std::string(uint32_t)>& fn, const std::vector<TRange>& rows,
                uint32_t top = 255)
{
    // Top defaults to 255, so an 8-bit lookup is swept over its whole width; v is 32-bit, so the
    // loop still ends after 255.
    for (uint32_t v = 0; v <= top; ++v) {
        // When rows overlap, the first row that covers v is the one expected, because the search
        // breaks at the first hit.
        const TRange* hit = nullptr;
        for (const auto& r : rows)
            if (v >= r.First && v <= r.Last) {
                hit = &r;
                break;
            }
        // ASSERT inside a void helper leaves only this helper, so a gap stops the sweep of this
        // one lookup while the calling test goes on to its next check.
        ASSERT_NE(hit, nullptr) << name << ": no expectation for " << v;
        // EXPECT rather than ASSERT, so every wrong value of the sweep is reported, each with the
        // lookup's name and the input.
        EXPECT_EQ(fn(v), hit->Text) << name << " of " << v;
    }
}

// For wider inputs: each range's first and last value and the values next to them.
void CheckBounds(const char* name, const std::function<std::string(uint32_t)>& fn, const std::vector<TRange>& rows)
{
    // For lookups too wide to sweep, only a few probes are made per row, so a wrong value deep
    // inside a wide range goes unnoticed.
    for (const auto& r : rows) {
        EXPECT_EQ(fn(r.First), r.Text) << name << " of " << r.First;
        EXPECT_EQ(fn(r.Last), r.Text) << name << " of " << r.Last;
        // The inner probe is made only when the range holds more than two values; for {1, 0xFF}
        // the probes are 1, 255 and 2, while for {0, 0} only 0 is tried, twice.
        if (r.Last > r.First + 1) {
            EXPECT_EQ(fn(r.First + 1), r.Text) << name << " of " << r.First + 1;
        }
    }
}

// Adapts a lookup that takes uint8_t to the uint32_t signature the helpers expect.
template <typename F>
std::function<std::string(uint32_t)> U8(F f)
{
    // The cast keeps the low 8 bits; with CheckWhole's default top of 255 no input is cut short.
    return [f](uint32_t v) { return f(static_cast<uint8_t>(v)); };
}

// The same texts again for every multiple of the field's width (only the low bits count).
std::vector<TRange> Repeat(const std::vector<TRange>& rows, uint32_t period)
{
    // Builds rows for the full 0..255 range out of rows for a single period, because these lookups
    // are expected to read only the field's low bits.
    std::vector<TRange> out;
    for (uint32_t base = 0; base < 256; base += period)
        for (const auto& r : rows) out.push_back({base + r.First, base + r.Last, r.Text});
    return out;
}

} // namespace

// Delivery-system fields. The 8-bit lookups are swept over all 256 inputs; CodingTypeToText takes
// the 32-bit value itself, so it only gets boundary probes.
TEST(DescriptorFieldLookups, DeliverySystemFields)
{
    // Any value past the last defined code is expected to give "?" rather than a reserved text.
    CheckWhole("WestEastFlagToText", U8(WestEastFlagToText), {{0, 0, "West"}, {1, 1, "East"}, {2, 255, "?"}});
    CheckWhole("PolarizationToText", U8(PolarizationToText),
               {{0, 0, "Linear - Horizontal"},
                {1, 1, "Linear - Vertical"},
                {2, 2, "Circular - Left"},
                {3, 3, "Circular - Right"},
                {4, 255, "?"}});
    // Period 2: only bit 0 counts, so 3 gives "DVB-S2", as EdgeCases checks once more.
    CheckWhole("ModulationSystemToText", U8(ModulationSystemToText), Repeat({{0, 0, "DVB-S"}, {1, 1, "DVB-S2"}}, 2));
    CheckWhole("S2ModulationTypeToText", U8(S2ModulationTypeToText),
               Repeat({{0, 0, "Auto"}, {1, 1, "QPSK"}, {2, 2, "8PSK"}, {3, 3, "16-QAM"}}, 4));
    CheckWhole("RollOffToText", U8(RollOffToText),
               Repeat({{0, 0, "a=0,35"}, {1, 1, "a=0,25"}, {2, 2, "a=0,20"}, {3, 3, "Reserved"}}, 4));
    CheckWhole("CableModulationToText", U8(CableModulationToText),
               {{0, 0, "Not Defined"},
                {1, 1, "16 QAM"},
                {2, 2, "32 QAM"},
                {3, 3, "64 QAM"},
                {4, 4, "128 QAM"},
                {5, 5, "256 QAM"},
                {6, 255, kRfu}});
    // Two kinds of unknown here: 3..15, still inside a 4-bit field, give the reserved text, while
    // 16 and above give "?".
    CheckWhole("FECOuterToText", U8(FECOuterToText),
               {{0, 0, "Not Defined"}, {1, 1, "No Outer FEC Coding"}, {2, 2, "RS(204/188)"}, {3, 15, kRfu}, {16, 255, "?"}});
    // The same split: 10..14 are reserved and 15 has a name of its own, while anything past 15
    // gives "?".
    CheckWhole("FECInnerToText", U8(FECInnerToText),
               {{0, 0, "Not Defined"},
                {1, 1, "1/2 Conv. Code Rate"},
                {2, 2, "2/3 Conv. Code Rate"},
                {3, 3, "3/4 Conv. Code Rate"},
                {4, 4, "5/6 Conv. Code Rate"},
                {5, 5, "7/8 Conv. Code Rate"},
                {6, 6, "8/9 Conv. Code Rate"},
                {7, 7, "3/5 Conv. Code Rate"},
                {8, 8, "4/5 Conv. Code Rate"},
                {9, 9, "9/10 Conv. Code Rate"},
                {10, 14, kRfu},
                {15, 15, "No Conv. Coding"},
                {16, 255, "?"}});
    // 4..7 are reserved within a 3-bit field, and 8 and above give "?".
    CheckWhole("BandwidthToText", U8(BandwidthToText),
               {{0, 0, "8 MHz"}, {1, 1, "7 MHz"}, {2, 2, "6 MHz"}, {3, 3, "5 MHz"}, {4, 7, kRfu}, {8, 255, "?"}});
    // Only bit 0 decides the priority, so even inputs give LP and odd inputs give HP.
    CheckWhole("PriorityToText", U8(PriorityToText),
               Repeat({{0, 0, "LP (Low Priority)"}, {1, 1, "HP (High Priority)"}}, 2));
    // Code 3 is reserved and 4 and above give "?".
    CheckWhole("ConstellationToText", U8(ConstellationToText),
               {{0, 0, "QPSK"}, {1, 1, "16 QAM"}, {2, 2, "64 QAM"}, {3, 3, kRfu}, {4, 255, "?"}});
    // Code 4 is the in-depth interleaver without hierarchy (was shown as native).
    CheckWhole("HierarchyInfoToText", U8(HierarchyInfoToText),
               {{0, 0, "Non Hierarchical, Native Interleaver"},
                {1, 1, "Alpha = 1, Native Interleaver"},
                {2, 2, "Alpha = 2, Native Interleaver"},
                {3, 3, "Alpha = 4, Native Interleaver"},
                {4, 4, "Non Hierarchical, In-Depth Interleaver"},
                {5, 5, "Alpha = 1, In-Depth Interleaver"},
                {6, 6, "Alpha = 2, In-Depth Interleaver"},
                {7, 7, "Alpha = 4, In-Depth Interleaver"},
                {8, 255, "?"}});
    // 5..7 are reserved and 8 and above give "?".
    CheckWhole("CodeRateToText", U8(CodeRateToText),
               {{0, 0, "1/2"}, {1, 1, "2/3"}, {2, 2, "3/4"}, {3, 3, "5/6"}, {4, 4, "7/8"}, {5, 7, kRfu}, {8, 255, "?"}});
    // Every code past 3 gives "?"; no reserved range is expected here.
    CheckWhole("GuardIntervalToText", U8(GuardIntervalToText),
               {{0, 0, "1/32"}, {1, 1, "1/16"}, {2, 2, "1/8"}, {3, 3, "1/4"}, {4, 255, "?"}});
    // Code 2 is named, code 3 is reserved and 4 and above give "?".
    CheckWhole("TransmissionModeToText", U8(TransmissionModeToText),
               {{0, 0, "2k Mode"}, {1, 1, "8k Mode"}, {2, 2, "4k Mode"}, {3, 3, kRfu}, {4, 255, "?"}});
    // The boundary probes here are 0, 1, 2, 3, 4, 5 and 0xFFFFFFFF.
    CheckBounds("CodingTypeToText", CodingTypeToText,
                {{0, 0, "Not Defined"}, {1, 1, "Satellite"}, {2, 2, "Cable"}, {3, 3, "Terrestrial"}, {4, 0xFFFFFFFFu, "?"}});
}

// Each reverse lookup is checked against its forward lookup: every distinct forward text must map
// back to a code that produces it.
TEST(DescriptorFieldLookups, ReverseLookupsGiveBackEveryCodeWithAUniqueText)
{
    // Forward is stored as a uint8_t function and Back returns uint8_t; Top is the highest code
    // fed to Forward.
    struct TReverse {
        const char* Name;
        std::function<std::string(uint8_t)> Forward;
        std::function<uint8_t(const std::string&)> Back;
        uint32_t Top;
    };
    // All three pairs used by the NIT editor are 8-bit and are swept over all 256 codes.
    const std::vector<TReverse> pairs = {
        {"CableModulation", CableModulationToText, TextToCableModulation, 255},
        {"FECOuter", FECOuterToText, TextToFECOuter, 255},
        {"FECInner", FECInnerToText, TextToFECInner, 255},
    };
    // The lists in codes come out in ascending order, because v counts upward; for FECOuter, the
    // reserved text collects 3..15 and "?" collects 16..255.
    for (const auto& p : pairs) {
        std::map<std::string, std::vector<uint32_t>> codes;
        for (uint32_t v = 0; v <= p.Top; ++v) codes[p.Forward(static_cast<uint8_t>(v))].push_back(v);
        for (const auto& [text, list] : codes) {
            // "?" is expected to map back to 255. 255 is also what any text without a match
            // returns, as the checks further down show.
            if (text == "?") {
                EXPECT_EQ(p.Back(text), 255) << p.Name;
                continue;
            }
            // A shared (reserved) text gives the first code it stands for.
            EXPECT_EQ(p.Back(text), list.front()) << p.Name << " of " << text;
        }
    }
    // The edge cases as the NIT editor meets them.
    EXPECT_EQ(TextToFECInner("No Conv. Coding"), 15);
    // Matching is case-sensitive: the same words in lower case find nothing and give 255.
    EXPECT_EQ(TextToFECInner("no conv. coding"), 255);
    // A reserved text gives the lowest reserved code: 6 for cable modulation, 3 for outer FEC and
    // 10 for inner FEC, which is each list's front in the map above.
    EXPECT_EQ(TextToCableModulation("Reserved For Future Use"), 6);
    EXPECT_EQ(TextToFECOuter("Reserved For Future Use"), 3);
    EXPECT_EQ(TextToFECInner("Reserved For Future Use"), 10);
    // No trimming and no partial match: an empty text, or a named text with a trailing space,
    // gives 255.
    EXPECT_EQ(TextToCableModulation(""), 255);
    EXPECT_EQ(TextToCableModulation("64 QAM "), 255);
}

// Hierarchy, stream content and content nibble lookups, then exhaustive sweeps of the two-argument
// component and content lookups.
TEST(DescriptorFieldLookups, HierarchyComponentAndContent)
{
    // A second reserved block, 7..14, sits below the named code 15, and 16 and above give "?".
    CheckWhole("HierarchyTypeToText", U8(HierarchyTypeToText),
               {{0, 0, "Reserved"},
                {1, 1, "ITU-T Rec. H.262|ISO/IEC 13818-2 Spatial Scalability"},
                {2, 2, "ITU-T Rec. H.262|ISO/IEC 13818-2 SNR Scalability"},
                {3, 3, "ITU-T Rec. H.262|ISO/IEC 13818-2 Temporal Scalability"},
                {4, 4, "ITU-T Rec. H.262|ISO/IEC 13818-2 Data Partitioning"},
                {5, 5, "ISO/IEC 13818-3 Extension Bitstream"},
                {6, 6, "ITU-T Rec. H.220.0|ISO/IEC 13818-1 Private Stream"},
                {7, 14, "Reserved"},
                {15, 15, "Base Layer"},
                {16, 255, "?"}});
    // 12..15 are user defined inside the 4-bit field, and anything wider gives "?".
    CheckWhole("StreamContentToText", U8(StreamContentToText),
               {{0, 0, kRfu}, {1, 1, "Video"}, {2, 2, "Audio"}, {3, 3, "EBU"}, {4, 11, kRfu}, {12, 15, "User Defined"},
                {16, 255, "?"}});
    // Only 12..14 are reserved; 15 is user defined.
    CheckWhole("ContentNibble1ToText", U8(ContentNibble1ToText),
               {{0, 0, "Undefined Content"},
                {1, 1, "Movie / Drama"},
                {2, 2, "News / Current Affairs"},
                {3, 3, "Show / Game Show"},
                {4, 4, "Sports"},
                {5, 5, "Children's / Youth Programmes"},
                {6, 6, "Music / Ballet / Dance"},
                {7, 7, "Arts / Culture (Without Music)"},
                {8, 8, "Social / Political Issues / Economics"},
                {9, 9, "Education / Science / Factual Topics"},
                {10, 10, "Leisure Hobbies"},
                {11, 11, "Special Characteristics"},
                {12, 14, kRfu},
                {15, 15, "User Defined"},
                {16, 255, "?"}});

    // Component type: every pair of stream_content and component_type. The named types per content.
    const std::map<int, std::map<int, std::string>> named = {
        {1,
         {{0x01, "MPEG-2 Video, 4:3 Aspect Ratio, 25 Hz"},
          {0x02, "MPEG-2 Video, 16:9 Aspect Ratio with Pan Vectors, 25 Hz"},
          {0x03, "MPEG-2 Video, 16:9 Aspect Ratio without Pan Vectors"},
          {0x04, "MPEG-2 Video, > 16:9 Aspect Ratio, 25 Hz"},
          {0x05, "MPEG-2 Video, 4:3 Aspect Ratio, 30 Hz"},
          {0x06, "MPEG-2 Video, 16:9 Aspect Ratio with Pan Vectors, 30 Hz"},
          {0x07, "MPEG-2 Video, 16:9 Aspect Ratio without Pan Vectors, 30 Hz"},
          {0x08, "MPEG-2 Video, > 16:9 Aspect Ratio, 30 Hz"},
          {0x09, "MPEG-2 High Definition Video, 4:3 Aspect Ratio, 25 Hz"},
          {0x0A, "MPEG-2 High Definition Video, 16:9 Aspect Ratio with Pan Vectors, 25 Hz"},
          {0x0B, "MPEG-2 High Definition Video, 16:9 Aspect Ratio without Pan Vectors, 25 Hz"},
          {0x0C, "MPEG-2 High Definition Video, > 16:9 Aspect Ratio, 25 Hz"},
          {0x0D, "MPEG-2 High Definition Video, 4:3 Aspect Ratio, 30 Hz"},
          {0x0E, "MPEG-2 High Definition Video, 16:9 Aspect Ratio with Pan Vectors, 30 Hz"},
          {0x0F, "MPEG-2 High Definition Video, 16:9 Aspect Ratio without Pan Vectors, 30 Hz"},
          {0x10, "MPEG-2 High Definition Video, > 16:9 Aspect Ratio, 30 Hz"}}},
        {2,
         {{0x01, "MPEG-1 Layer 2 Audio, Single Mono Channel"},
          {0x02, "MPEG-1 Layer 2 Audio, Dual Mono Channel"},
          {0x03, "MPEG-1 Layer 2 Audio, Stereo (2 Channel)"},
          {0x04, "MPEG-1 Layer 2 Audio, Multi-Lingual, Multi-Channel"},
          {0x05, "MPEG-1 Layer 2 Audio, Surround Sound"},
          {0x40, "MPEG-1 Layer 2 Audio Description for the Visually Impaired"},
          {0x41, "MPEG-1 Layer 2 Audio for the Hard of Hearing"},
          {0x42, "Receiver-Mixed Supplementary Audio"}}},
        {3,
         {{0x01, "EBU Teletext Subtitles"},
          {0x02, "Associated EBU Teletext"},
          {0x03, "VBI Data"},
          {0x10, "DVB subtitles (normal) with no monitor aspect ratio criticality"},
          {0x11, "DVB subtitles (normal) for display on 4:3 aspect ratio monitor"},
          {0x12, "DVB subtitles (normal) for display on 16:9 aspect ratio monitor"},
          {0x13, "DVB subtitles (normal) for display on 2.21:1 aspect ratio monitor"},
          {0x20, "DVB subtitles (for the hard of hearing) with no monitor aspect ratio criticality"},
          {0x21, "DVB subtitles (for the hard of hearing) for display on 4:3 aspect ratio monitor"},
          {0x22, "DVB subtitles (for the hard of hearing) for display on 16:9 aspect ratio monitor"},
          {0x23, "DVB subtitles (for the hard of hearing) for display on 2.21:1 aspect ratio monitor"}}},
        {5,
         {{0x01, "H.264/AVC Standard Definition Video, 4:3 aspect ratio, 25 Hz"},
          {0x03, "H.264/AVC Standard Definition Video, 16:9 aspect ratio, 25 Hz"},
          {0x04, "H.264/AVC Standard Definition Video, > 16:9 aspect ratio, 25 Hz"},
          {0x05, "H.264/AVC Standard Definition Video, 4:3 aspect ratio, 30 Hz"},
          {0x07, "H.264/AVC Standard Definition Video, 16:9 aspect ratio, 30 Hz"},
          {0x08, "H.264/AVC Standard Definition Video, > 16:9 aspect ratio, 30 Hz"},
          {0x0B, "H.264/AVC High Definition Video, 16:9 aspect ratio, 25 Hz"},
          {0x0C, "H.264/AVC High Definition Video, > 16:9 aspect ratio, 25 Hz"},
          {0x0F, "H.264/AVC High Definition Video, 16:9 aspect ratio, 30 Hz"},
          {0x10, "H.264/AVC High Definition Video, > 16:9 aspect ratio, 30 Hz"}}},
        {6,
         {{0x01, "HE-AAC Audio, Single Mono Channel"},
          {0x03, "HE-AAC Audio, Stereo"},
          {0x05, "HE-AAC Audio, Surround Sound"},
          {0x40, "HE-AAC Audio Description for the Visually Impaired"},
          {0x41, "HE-AAC Audio for the Hard of Hearing"},
          {0x42, "HE-AAC Receiver-Mixed Supplementary Audio"},
          {0x43, "HE-AAC v2 Audio, Stereo"},
          {0x44, "HE-AAC v2 Audio Description for the Visually Impaired"},
          {0x45, "HE-AAC v2 Audio for the Hard of Hearing"},
          {0x46, "HE-AAC v2 Receiver-Mixed Supplementary Audio"}}},
    };
    // Sweeps all 65,536 pairs. The rules are tried in order: content above 15 is "Not Defined"
    // whatever the type; 0 and 8..11 are reserved; 12..15 are user defined; 4 and 7 split at 0x80;
    // then comes the named table, then 0xB0..0xFE user defined, and everything else is reserved.
    for (int sc = 0; sc < 256; ++sc)
        for (int ct = 0; ct < 256; ++ct) {
            std::string want;
            // Example traces: (16, 0x01) stops at the first rule and gives "Not Defined"; (5,
            // 0x09) has no named entry and lies outside 0xB0..0xFE, so it is reserved; (2, 0xB0)
            // is user defined.
            if (sc > 15) want = "Not Defined";
            else if (sc == 0 || (sc >= 8 && sc <= 11)) want = kRfu;
            else if (sc >= 12) want = "User Defined";
            else if (sc == 4) want = ct < 0x80 ? "Reserved for AC-3 Audio Modes" : kRfu;
            else if (sc == 7) want = ct < 0x80 ? "Reserved For DTS Audio Modes" : kRfu;
            else if (auto it = named.at(sc).find(ct); it != named.at(sc).end()) want = it->second;
            else want = (ct >= 0xB0 && ct <= 0xFE) ? "User Defined" : kRfu;
            // ASSERT ends the test at the first wrong pair instead of printing up to 65,536
            // failures. By the last branches sc is always 1, 2, 3, 5 or 6, which are exactly the
            // keys of named, so at() always finds its entry.
            ASSERT_EQ(ComponentTypeToText(static_cast<uint8_t>(sc), static_cast<uint8_t>(ct)), want)
                << sc << "/" << ct;
        }

    // Second-level texts for content 1, indexed by the second nibble.
    const std::vector<std::string> movie = {"Movie/Drama (General)", "Detective/Thriller", "Adventure/Western/War",
                                            "Science Fiction/Fantasy/Horror", "Comedy", "Soap/Melodrama/Folkloric",
                                            "Romance", "Serious/Classical/Religious/Historical Movie/Drama",
                                            "Adult Movie/Drama"};
    // Second-level texts for content 2, indexed by the second nibble.
    const std::vector<std::string> news = {"News/Current Affairs (General)", "News/Weather Report", "News Magazine",
                                           "Documentary", "Discussion/Interview/Debate"};
    // Content 0 is "Undefined Content" whatever the second value is; content 3 and above give "?";
    // content 1 and 2 are named by index.
    for (int l1 = 0; l1 < 256; ++l1)
        for (int l2 = 0; l2 < 256; ++l2) {
            std::string want;
            if (l1 == 0) want = "Undefined Content";
            else if (l1 == 1 || l1 == 2) {
                const auto& named2 = l1 == 1 ? movie : news;
                // Past the named entries: up to 14 is reserved, 15 is user defined and above 15 is
                // an empty string. With 9 movie texts, (1, 9) is reserved and (1, 16) gives "".
                if (l2 < static_cast<int>(named2.size())) want = named2[static_cast<size_t>(l2)];
                else if (l2 < 15) want = kRfu;
                else if (l2 == 15) want = "User Defined";
                else want = "";
            } else want = "?";
            // The second value is swept over all 256 values even though it is a nibble, so the
            // behaviour above 15 is pinned down too.
            ASSERT_EQ(ContentNibblesToText(static_cast<uint8_t>(l1), static_cast<uint8_t>(l2)), want) << l1 << "/" << l2;
        }
}

// The remaining 8-bit lookups, two 16-bit ones checked at their boundaries, and the two-argument
// alignment lookup.
TEST(DescriptorFieldLookups, OtherDescriptorFields)
{
    // Codes 1..15 all share one fixed text; the age is not worked out per value.
    CheckWhole("ParentalRatingToText", U8(ParentalRatingToText),
               {{0, 0, "Undefined"}, {1, 15, "Minimum Age = Rating + 3 Years"}, {16, 255, "Defined By The Broadcaster"}});
    CheckWhole("VBIDataServiceIdToText", U8(VBIDataServiceIdToText),
               {{0, 0, kRfu},
                {1, 1, "EBU Teletext"},
                {2, 2, "Inverted Teletext"},
                {3, 3, "Reserved"},
                {4, 4, "VPS"},
                {5, 5, "WSS"},
                {6, 6, "Closed Captioning"},
                {7, 7, "Monochrome 4:2:2 Samples"},
                {8, 255, kRfu}});
    CheckWhole("TeletextTypeToText", U8(TeletextTypeToText),
               {{0, 0, kRfu},
                {1, 1, "Initial Teletext Page"},
                {2, 2, "Teletext Subtitle Page"},
                {3, 3, "Additional Information Page"},
                {4, 4, "Programme Schedule Page"},
                {5, 5, "Teletext Subtitle Page for Hearing Impaired People"},
                {6, 255, kRfu}});
    CheckWhole("AudioTypeToText", U8(AudioTypeToText),
               {{0, 0, "Undefined"},
                {1, 1, "Clean Effects"},
                {2, 2, "Hearing Impaired"},
                {3, 3, "Visual Impaired Commentary"},
                {4, 255, "Reserved"}});
    // Two reserved areas around the user range: 0x0D..0x7F and the single code 0xFF.
    CheckWhole("LinkageTypeToText", U8(LinkageTypeToText),
               {{0x00, 0x00, kRfu},
                {0x01, 0x01, "Information Service"},
                {0x02, 0x02, "EPG Service"},
                {0x03, 0x03, "CA Replacement Service"},
                {0x04, 0x04, "TS Containing Complete Network/Bouquet SI"},
                {0x05, 0x05, "Service Replacement Service"},
                {0x06, 0x06, "Data Broadcast Service"},
                {0x07, 0x07, "RCS Map"},
                {0x08, 0x08, "Mobile Hand-Over"},
                {0x09, 0x09, "System Software Update Service"},
                {0x0A, 0x0A, "TS Containing SSU BAT or NIT"},
                {0x0B, 0x0B, "IP/MAC Notification Service"},
                {0x0C, 0x0C, "TS Containing INT BAT or NIT"},
                {0x0D, 0x7F, kRfu},
                {0x80, 0xFE, "User Defined"},
                {0xFF, 0xFF, kRfu}});
    CheckWhole("HandOverTypeToText", U8(HandOverTypeToText),
               {{0, 0, kRfu},
                {1, 1, "DVB Hand-Over To An Identical Service In A Neighbourhood Country"},
                {2, 2, "DVB Hand-Over To A Local Variation Of The Same Service"},
                {3, 3, "DVB Hand-Over To An Associated Service"},
                {4, 255, kRfu}});
    CheckWhole("OriginTypeToText", U8(OriginTypeToText), {{0, 0, "NIT"}, {1, 1, "SDT"}, {2, 255, "?"}});
    CheckWhole("AnnouncementTypeToText", U8(AnnouncementTypeToText),
               {{0, 0, "Emergency Alarm"},
                {1, 1, "Road Traffic Flash"},
                {2, 2, "Public Transport Flash"},
                {3, 3, "Warning Message"},
                {4, 4, "News Flash"},
                {5, 5, "Weather Flash"},
                {6, 6, "Event Announcement"},
                {7, 7, "Personal Call"},
                {8, 255, kRfu}});
    CheckWhole("ReferenceTypeToText", U8(ReferenceTypeToText),
               {{0, 0, "Announcement is broadcast in the usual audio stream of the service."},
                {1, 1, "Announcement is broadcast in a seperate audio stream that is a part of the service."},
                {2, 2, "Announcement is broadcast is by means of a different service within the same transport stream"},
                {3, 3,
                 "Announcement is broadcast is by means of a different service within a different transport stream"},
                {4, 255, kRfu}});
    // One table serves both cell-count lookups, so both must give exactly the same texts.
    const std::vector<TRange> cells = {{0, 0, "One Cell"},   {1, 1, "Two Cells"},   {2, 2, "Three Cell"},
                                       {3, 3, "Four Cells"}, {4, 4, "Five Cells"},  {5, 5, "Six Cells"},
                                       {6, 6, "Seven Cells"}, {7, 7, "Eight Cells"}, {8, 255, "?"}};
    CheckWhole("HorizontalCellCountToText", U8(HorizontalCellCountToText), cells);
    CheckWhole("VerticalCellCountToText", U8(VerticalCellCountToText), cells);
    // Here, past the 3-bit field the expected text is empty rather than "?".
    CheckWhole("CellPresentationInfoToText", U8(CellPresentationInfoToText),
               {{0, 0, "undefined"}, {1, 1, "Video"}, {2, 2, "Still Picture"}, {3, 3, "Graphics/Text"}, {4, 7, kRfu},
                {8, 255, ""}});
    // The same pattern: 5..7 are reserved and 8 and above give an empty string.
    CheckWhole("CellLinkageInfoToText", U8(CellLinkageInfoToText),
               {{0, 0, "undefined"},
                {1, 1, "Bouquet Related"},
                {2, 2, "Service Related"},
                {3, 3, "Other Mosaic Related"},
                {4, 4, "Event Related"},
                {5, 7, kRfu},
                {8, 255, ""}});
    // Only code 1 carries a value; 0, 2 and 3 are reserved and 4 and above give "?".
    CheckWhole("SBSizeToText", U8(SBSizeToText), {{0, 0, "DVB_Reserved"}, {1, 1, "1536"}, {2, 3, "DVB_Reserved"}, {4, 255, "?"}});
    // The lambda narrows to the lookup's 16-bit parameter. The probes include 3, 4 and 0x7FFF on
    // one side of the split and 0x8000, 0x8001 and 0xFFFF on the other.
    CheckBounds("ApplicationTypeToText", [](uint32_t v) { return ApplicationTypeToText(static_cast<uint16_t>(v)); },
                {{0, 0, kRfu},
                 {1, 1, "DVB-J Application"},
                 {2, 2, "DVB-HTML Application"},
                 {3, 0x7FFF, "Subject To Registration With DVB"},
                 {0x8000, 0xFFFF, "?"}});
    CheckWhole("FormatIdToText", U8(FormatIdToText),
               {{0, 0, "No Format Specifier Present"},
                {1, 1, "Format Specifier Present"},
                {2, 127, kRfu},
                {128, 255, "Reserved For Private Use"}});
    // A range of "?" lies between the one named code 0 and the reserved block starting at 0x0100.
    CheckBounds("AssociationTagUseToText", [](uint32_t v) { return AssociationTagUseToText(static_cast<uint16_t>(v)); },
                {{0, 0, "DSI With IOP Of SGW"},
                 {1, 0xFF, "?"},
                 {0x0100, 0x1FFF, "DVB Reserved"},
                 {0x2000, 0xFFFF, "User Private"}});
    // Period 16: only the low 4 bits decide the aspect ratio text.
    CheckWhole("AspectRatioToText", U8(AspectRatioToText),
               Repeat({{0, 0, "Forbidden"},
                       {1, 1, "SAR 1.0 (Square Sample)"},
                       {2, 2, "DAR 3:4"},
                       {3, 3, "DAR 9:16"},
                       {4, 4, "DAR 1:2.21"},
                       {5, 15, "DAR Reserved"}},
                      16));
    // Code 1 is 24000/1001 = 23,976 frames per second (was shown as "23,967").
    CheckWhole("FrameRateToText", U8(FrameRateToText),
               Repeat({{0, 0, "Forbidden"},
                       {1, 1, "23,976"},
                       {2, 2, "24,0"},
                       {3, 3, "25,0"},
                       {4, 4, "29,97"},
                       {5, 5, "30,0"},
                       {6, 6, "50,0"},
                       {7, 7, "59,94"},
                       {8, 8, "60,0"},
                       {9, 15, "Reserved"}},
                      16));
    // Period 4: only the low 2 bits count.
    CheckWhole("ChromaFormatToText", U8(ChromaFormatToText),
               Repeat({{0, 0, "Reserved"}, {1, 1, "4:2:0"}, {2, 2, "4:2:2"}, {3, 3, "4:4:4"}}, 4));
    // The video and audio alignment tables are checked on their own, and the loop below reuses
    // their lookups to build the expectations for the combined lookup.
    const std::vector<TRange> video = {{0, 0, "Reserved"},
                                       {1, 1, "Slice, or Video Access Unit"},
                                       {2, 2, "Video Access Unit"},
                                       {3, 3, "GOP, or SEQ"},
                                       {4, 4, "SEQ"},
                                       {5, 255, "Reserved"}};
    // Only code 1 has a name; every other code is reserved.
    const std::vector<TRange> audio = {{0, 0, "Reserved"}, {1, 1, "SyncWord"}, {2, 255, "Reserved"}};
    CheckWhole("VideoAlignmentTypeToText", U8(VideoAlignmentTypeToText), video);
    CheckWhole("AudioAlignmentTypeToText", U8(AudioAlignmentTypeToText), audio);
    // 0x01..0x7F share one text; 0x00 and 0xFF are reserved.
    CheckWhole("ScramblingModeToText", U8(ScramblingModeToText),
               {{0x00, 0x00, kRfu}, {0x01, 0x7F, "DVB Defined"}, {0x80, 0xFE, "User Defined"}, {0xFF, 0xFF, kRfu}});
    // AlignmentTypeToText takes the alignment value first and the kind second: kind 0 joins the
    // video and audio texts with " | ", kind 1 gives video only, kind 2 gives audio only, and any
    // other kind gives "?".
    for (uint32_t kind = 0; kind < 256; ++kind)
        for (uint32_t a = 0; a < 256; ++a) {
            const std::string v = VideoAlignmentTypeToText(static_cast<uint8_t>(a));
            const std::string au = AudioAlignmentTypeToText(static_cast<uint8_t>(a));
            const std::string want = kind == 0 ? v + " | " + au : kind == 1 ? v : kind == 2 ? au : "?";
            ASSERT_EQ(AlignmentTypeToText(static_cast<uint8_t>(a), static_cast<uint8_t>(kind)), want) << a << "/" << kind;
        }
    // Worked example: value 1 with kind 0 is video "Slice, or Video Access Unit" plus audio
    // "SyncWord".
    EXPECT_EQ(AlignmentTypeToText(1, 0), "Slice, or Video Access Unit | SyncWord");
}

// Bit-mask lookups list the name of each set bit, from bit 0 upward.
TEST(DescriptorFieldLookups, BitMasks)
{
    // Names for bits 0 through 7, in bit order.
    const std::vector<std::string> ann = {"Emergency Alarm", "Road Traffic Flash", "Public Transport Flash",
                                          "Warning Message", "News Flash",         "Weather Flash",
                                          "Event Announcement", "Personal Call"};
    // Bit 7 has no name of its own and shows up as the reserved text.
    const std::vector<std::string> anc = {"DVD-Video Ancillary Data",    "Extended Ancillary Data",
                                          "Announcement Switching Data", "DAB Ancillary Data",
                                          "Scale Factor Error Check (ScF-CRC)", "MPEG-4 Ancillary Data",
                                          "RDS via UECP",                kRfu};
    // Joins the names of the set bits, lowest bit first, with " / "; bits beyond the list are
    // ignored and 0 gives "". With ann, 5 gives "Emergency Alarm / Public Transport Flash".
    auto join = [](uint32_t v, const std::vector<std::string>& names) {
        std::string out;
        for (size_t b = 0; b < names.size(); ++b)
            if (v & (1u << b)) out += (out.empty() ? "" : " / ") + names[b];
        return out;
    };
    // All 256 byte values. The 16-bit announcement lookup is only swept over its low byte here;
    // its upper bits are checked after the loop.
    for (uint32_t v = 0; v < 256; ++v) {
        ASSERT_EQ(AncillaryDataIdToText(static_cast<uint8_t>(v)), join(v, anc)) << v;
        ASSERT_EQ(AnnouncementSupportToText(static_cast<uint16_t>(v)), join(v, ann)) << v;
        // Bit 0 has a name; any higher bit adds the reserved text exactly once, with its trailing
        // space, however many bits are set. So 6 gives only the reserved text.
        std::string afd = (v & 1) ? "Announcement Switching Data Filed" : "";
        if (v > 1) afd += (afd.empty() ? "" : " / ") + std::string("Reserved For Future Use ");
        ASSERT_EQ(AdaptationFieldDataIdToText(static_cast<uint8_t>(v)), afd) << v;
    }
    // Above the eight named bits: the reserved part last.
    for (uint32_t v : {0x0100u, 0x0101u, 0x8000u, 0xFFFFu})
        EXPECT_EQ(AnnouncementSupportToText(static_cast<uint16_t>(v)),
                  join(v & 0xFF, ann) + ((v & 0xFF) ? " / " : "") + kRfu)
            << v;
    // Bit 0 plus bit 8: the named part first, then one reserved text.
    EXPECT_EQ(AnnouncementSupportToText(0x0101), "Emergency Alarm / Reserved For Future Use");
    // No bits set gives an empty string, not "?".
    EXPECT_EQ(AnnouncementSupportToText(0), "");
    // A lone high bit gives the reserved text with no separator in front of it.
    EXPECT_EQ(AdaptationFieldDataIdToText(2), "Reserved For Future Use ");
    // Bits 0 and 1: the name, then " / ", then the reserved text.
    EXPECT_EQ(AdaptationFieldDataIdToText(3), "Announcement Switching Data Filed / Reserved For Future Use ");
}

// Leak-rate codes map through a fixed table of texts, with a unit added.
TEST(DescriptorFieldLookups, SmoothingBufferLeakRate)
{
    // Index = code. The numbers use a decimal comma, the reserved entries are at 0 and 61..63, and
    // the last rows have no decimals.
    const std::vector<std::string> rates = {
        "DVB_Reserved", "0,0009", "0,0018", "0,0036", "0,0072", "0,0108", "0,0144", "0,0216", "0,0288", "0,075",
        "0,5",    "0,5625", "0,8437", "1,0",  "1,1250", "1,5",  "1,6875", "2,0",  "2,2500", "2,5",
        "3,0",    "3,3750", "3,5",    "4,0",  "4,5",    "5,0",  "5,5",    "6,0",  "6,5",    "6,7500",
        "7,0",    "7,5",    "8,0",    "9",    "10",     "11",   "12",     "13",   "13,5",   "14",
        "15",     "16",     "17",     "18",   "20",     "22",   "24",     "26",   "27",     "28",
        "30",     "32",     "34",     "36",   "38",     "40",   "44",     "48",   "54",     "72",
        "108",    "DVB_Reserved", "DVB_Reserved", "DVB_Reserved"};
    // Guards the indexing below: any code under 64 must have an entry.
    ASSERT_EQ(rates.size(), 64u);
    // Every code under 64 gets " Mbit/s" appended, the reserved ones included; codes from 64 up
    // give a bare "?".
    for (uint32_t v = 0; v < 256; ++v)
        EXPECT_EQ(SBLeakRateToText(static_cast<uint8_t>(v)), v < 64 ? rates[v] + " Mbit/s" : "?") << v;
    // Spot checks against the table: index 45 is "22" and index 55 is "40".
    EXPECT_EQ(SBLeakRateToText(45), "22 Mbit/s");
    EXPECT_EQ(SBLeakRateToText(55), "40 Mbit/s");
    // The unit is added even to the reserved text.
    EXPECT_EQ(SBLeakRateToText(0), "DVB_Reserved Mbit/s");
    // The first value past the table gives "?" without a unit.
    EXPECT_EQ(SBLeakRateToText(64), "?");
    EXPECT_EQ(SBLeakRateToText(31), "7,5 Mbit/s"); // decimal comma whatever the process locale
}

// Single cases from the sweeps above, kept as plain checks so that a failure reads directly.
TEST(DescriptorFieldLookups, EdgeCases)
{
    // 15 sits above the reserved block 7..14, and 16 and 21 fall past the 4-bit field.
    EXPECT_EQ(HierarchyTypeToText(15), "Base Layer");
    EXPECT_EQ(HierarchyTypeToText(7), "Reserved");
    EXPECT_EQ(HierarchyTypeToText(14), "Reserved");
    EXPECT_EQ(HierarchyTypeToText(16), "?");
    EXPECT_EQ(HierarchyTypeToText(21), "?");
    // A component pair on each branch: content 4 at 0x80, content above 15, an unnamed H.264 type,
    // the top of the MPEG-2 video types, and the start of the user range.
    EXPECT_EQ(ComponentTypeToText(4, 0x80), "Reserved For Future Use");
    EXPECT_EQ(ComponentTypeToText(16, 0x01), "Not Defined");
    EXPECT_EQ(ComponentTypeToText(5, 0x09), "Reserved For Future Use");
    EXPECT_EQ(ComponentTypeToText(1, 0xFF), "Reserved For Future Use");
    EXPECT_EQ(ComponentTypeToText(2, 0xB0), "User Defined");
    // Past the second nibble of named content the text is empty; a first nibble of 3 gives "?"
    // whatever the second is.
    EXPECT_EQ(ContentNibblesToText(1, 16), "");
    EXPECT_EQ(ContentNibblesToText(3, 0), "?");
    // Only the low bits count: 3 reads as 1 and 0x13 reads as 3.
    EXPECT_EQ(ModulationSystemToText(3), "DVB-S2");
    EXPECT_EQ(FrameRateToText(0x13), "25,0");
    EXPECT_EQ(FrameRateToText(1), "23,976");
    // Code 4 has its own in-depth text, not the native-interleaver text of code 0.
    EXPECT_EQ(HierarchyInfoToText(4), "Non Hierarchical, In-Depth Interleaver");
}

// Value-to-text lookups: representative codes, range boundaries, reserved and user ranges, and the
// values outside every row.
#include "DVB_Utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// One lookup check: Value is wide enough for every argument type used here, with each lambda
// narrowing it to its function's parameter, and Text is the exact string expected.
struct TCase {
    uint32_t Value;
    std::string Text;
};

// Runs fn on each case and compares the whole text; a failure names the table and the value in
// hex, and later cases still run because EXPECT_EQ does not stop the test.
void CheckTable(const char* name, const std::function<std::string(uint32_t)>& fn, const std::vector<TCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(fn(c.Value), c.Text) << name << " of 0x" << std::hex << c.Value;
}

TEST(DvbLookups, ReservedPIDs)
{
    // The short names leave 0x0003–0x000F, 0x0017–0x001D and the gap from 0x0020 as "?", each gap
    // checked at both ends so that a row shifted by one fails; 0xFFFF lies beyond the 13-bit PID
    // space and also gives "?".
    CheckTable("PIDToTableShortName", [](uint32_t v) { return PIDToTableShortName(static_cast<uint16_t>(v)); },
               {{0x0000, "PAT"},
                {0x0001, "CAT"},
                {0x0002, "TSD"},
                {0x0003, "?"},
                {0x000F, "?"},
                {0x0010, "NIT"},
                {0x0011, "SDT / BAT"},
                {0x0012, "EIT"},
                {0x0013, "RST"},
                {0x0014, "TDT / TOT"},
                {0x0015, "NET SYNC"},
                {0x0016, "RNT"},
                {0x0017, "?"},
                {0x001D, "?"},
                {0x001E, "DIT"},
                {0x001F, "SIT"},
                {0x0020, "?"},
                {0x1FFE, "?"},
                {0x1FFF, "NULL"},
                {0xFFFF, "?"}});
    // The long names follow the same rows as the short ones; 0x2000, the first value past 0x1FFF,
    // gives "?".
    CheckTable("PIDToTableName", [](uint32_t v) { return PIDToTableName(static_cast<uint16_t>(v)); },
               {{0x0000, "Program Association Table"},
                {0x0001, "Conditional Access Table"},
                {0x0002, "Transport Stream Description Table"},
                {0x0010, "Network Information Table"},
                {0x0011, "Service Description Table / Bouquet Association Table"},
                {0x0012, "Event Information Table"},
                {0x0013, "Running Status Table"},
                {0x0014, "Time and Date Table / Time Offset Table"},
                {0x0015, "Network Synchronization"},
                {0x0016, "Resolution Provider Notification Table"},
                {0x0017, "?"},
                {0x001E, "Discontinuity Information Table"},
                {0x001F, "Service Information Table"},
                {0x1FFF, "Null Packet"},
                {0x2000, "?"}});
}

TEST(DvbLookups, TableIds)
{
    // rfu holds the text shared by the reserved table id gaps, so one spelling is pinned for all
    // of them.
    const std::string rfu = "Reserved For Future Use";
    // Table ids fall in blocks: 0x04–0x3F reserved, rfu gaps at 0x43–0x45, 0x47–0x49, 0x4B–0x4D,
    // 0x74–0x78 and 0x7A–0x7D, the schedule sections spanning 0x50–0x5F and 0x60–0x6F, user
    // defined from 0x80 to 0xFE, and 0xFF reserved again; each block is checked at both ends.
    CheckTable("TableIdToSectionShortName",
               [](uint32_t v) { return TableIdToSectionShortName(static_cast<uint8_t>(v)); },
               {{0x00, "PAT Section"},
                {0x01, "CAT Section"},
                {0x02, "PMT Section"},
                {0x03, "TSDT Section"},
                {0x04, "Reserved"},
                {0x3F, "Reserved"},
                {0x40, "NIT Section - Actual Network"},
                {0x41, "NIT Section - Other Network"},
                {0x42, "SDT Section - Actual Transport Stream"},
                {0x43, rfu},
                {0x45, rfu},
                {0x46, "SDT Section - Other Transport Stream"},
                {0x47, rfu},
                {0x49, rfu},
                {0x4A, "BAT Section"},
                {0x4B, rfu},
                {0x4D, rfu},
                {0x4E, "EIT Section - Actual Transport Stream Present/Following"},
                {0x4F, "EIT Section - Other Transport Stream Present/Following"},
                {0x50, "EIT Section - Actual Transport Stream Schedule"},
                {0x5A, "EIT Section - Actual Transport Stream Schedule"},
                {0x5F, "EIT Section - Actual Transport Stream Schedule"},
                {0x60, "EIT Section - Other Transport Stream Schedule"},
                {0x6F, "EIT Section - Other Transport Stream Schedule"},
                {0x70, "TDT Section"},
                {0x71, "RST Section"},
                {0x72, "ST Section"},
                {0x73, "TOT Section"},
                {0x74, rfu},
                {0x78, rfu},
                {0x79, "RNT Section"},
                {0x7A, rfu},
                {0x7D, rfu},
                {0x7E, "DIT Section"},
                {0x7F, "SIT Section"},
                {0x80, "User Defined"},
                {0xFE, "User Defined"},
                {0xFF, "Reserved"}});
    // The long section names share the blocks of the short ones, with one case inside each block
    // rather than at its ends.
    CheckTable("TableIdToSectionName", [](uint32_t v) { return TableIdToSectionName(static_cast<uint8_t>(v)); },
               {{0x00, "Program Association Section"},
                {0x01, "Conditional Access Section"},
                {0x02, "Program Map Section"},
                {0x03, "Transport Stream Description Section"},
                {0x10, "Reserved"},
                {0x40, "Network Information Section - Actual Network"},
                {0x41, "Network Information Section - Other Network"},
                {0x42, "Service Description Section - Actual Transport Stream"},
                {0x44, rfu},
                {0x46, "Service Description Section - Other Transport Stream"},
                {0x4A, "Bouquet Association Section"},
                {0x4E, "Event Information Section - Actual Transport Stream Present/Following"},
                {0x4F, "Event Information Section - Other Transport Stream Present/Following"},
                {0x55, "Event Information Section - Actual Transport Stream Schedule"},
                {0x65, "Event Information Section - Other Transport Stream Schedule"},
                {0x70, "Time Date Section"},
                {0x71, "Running Status Section"},
                {0x72, "Stuffing Section"},
                {0x73, "Time Offset Section"},
                {0x76, rfu},
                {0x79, "Resolution Provider Notification Section"},
                {0x7E, "Discontinuity Information Section"},
                {0x7F, "Selection Information Section"},
                {0x90, "User Defined"},
                {0xFF, "Reserved"}});
}

TEST(DvbLookups, DescriptorTags)
{
    // Descriptor names depend on the private data specifier as well as the tag, so each case
    // carries both.
    struct TTagCase {
        uint8_t Tag;
        uint32_t Pds;
        std::string Text;
    };
    // 0x00, 0x01 and 0x15–0x3F are unknown; 0x73–0x78 and 0x7A–0x7F are reserved around 0x79;
    // 0x80–0xFE is user defined, except that 0x83 and 0x87 get names of their own with specifier
    // 0x29 only (0x28 and 0 fall back). A standard tag such as 0x48 and the forbidden 0xFF ignore
    // the specifier.
    const std::vector<TTagCase> cases = {
        {0x00, 0, "Unknown Descriptor"},
        {0x01, 0, "Unknown Descriptor"},
        {0x02, 0, "Video Stream Descriptor"},
        {0x09, 0, "CA Descriptor"},
        {0x0A, 0, "ISO-639 Language Code Descriptor"},
        {0x11, 0, "System Target Decoder (STD) Descriptor"},
        {0x14, 0, "Association Tag Descriptor"},
        {0x15, 0, "Unknown Descriptor"},
        {0x20, 0, "Unknown Descriptor"},
        {0x3F, 0, "Unknown Descriptor"},
        {0x40, 0, "Network Name Descriptor"},
        {0x49, 0, "Country Availibility Descriptor"},
        {0x5A, 0, "Terrestrial Delivery System Descriptor"},
        {0x5F, 0, "Private Data Specifier Descriptor"},
        {0x61, 0, "Short Smoothing BufferDescriptor"},
        {0x6A, 0, "AC-3 Descriptor"},
        {0x72, 0, "Service Availability Descriptor"},
        {0x73, 0, "Reserverd For Future Use"},
        {0x78, 0, "Reserverd For Future Use"},
        {0x79, 0, "S2 Satellite Delivery System Descriptor"},
        {0x7A, 0, "Reserverd For Future Use"},
        {0x7F, 0, "Reserverd For Future Use"},
        {0x80, 0, "User Defined"},
        {0x83, 0x29, "NorDig Logical Channel Descriptor V1"},
        {0x83, 0, "User Defined"},
        {0x83, 0x28, "User Defined"},
        {0x87, 0x29, "NorDig Logical Channel Descriptor V2"},
        {0x87, 0, "User Defined"},
        {0x84, 0x29, "User Defined"},
        {0x48, 0x29, "Service Descriptor"},
        {0xFE, 0, "User Defined"},
        {0xFF, 0, "Forbidden"},
        {0xFF, 0x29, "Forbidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescriptorTagToName(c.Tag, c.Pds), c.Text) << "tag 0x" << std::hex << int(c.Tag) << " pds " << c.Pds;
}

TEST(DvbLookups, DescriptorTagsAssignedTagsHaveDistinctNames)
{
    // Every tag of the two assigned blocks has a name of its own; a gap in the name table would shift
    // them or repeat one.
    std::set<std::string> names;
    // The two blocks 0x02–0x14 and 0x40–0x72 hold 19 + 51 = 70 tags, so assigned ends at 70 and
    // the set must keep 70 different names.
    int assigned = 0;
    for (int tag = 0x02; tag <= 0x72; ++tag) {
        if (tag > 0x14 && tag < 0x40) continue;
        const std::string name = DescriptorTagToName(static_cast<uint8_t>(tag), 0);
        // Each assigned name contains "Descriptor", so a row pulled from the reserved or user
        // texts fails here.
        EXPECT_NE(name.find("Descriptor"), std::string::npos) << std::hex << tag;
        EXPECT_NE(name, "Unknown Descriptor") << std::hex << tag;
        names.insert(name);
        ++assigned;
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(assigned));
    // Two fixed points, one in the middle of the second block and one near its end, catch a table
    // shifted by a whole row that still has distinct names.
    EXPECT_EQ(DescriptorTagToName(0x44, 0), "Cable Delivery System Descriptor");
    EXPECT_EQ(DescriptorTagToName(0x71, 0), "Service Identifier Descriptor");
}

TEST(DvbLookups, Registries)
{
    // Unlisted network ids give an empty string, not "?": 0x0002 after the first row and 0x00A6
    // right after the 0x00A1–0x00A5 range. Ranges such as 0x0040–0x0050 and 0x00A1–0x00A5 give one
    // text, checked at both ends.
    CheckTable("OriginalNetworkIdToText",
               [](uint32_t v) { return OriginalNetworkIdToText(static_cast<uint16_t>(v)); },
               {{0x0000, "Reserved / Reserved / Reserved"},
                {0x0001, "Astra Satellite Network 19,2\u00B0E / Satellite / SES"},
                {0x0002, ""},
                {0x0027, "Hispasat 30\u00B0W / Satellite / Hispasat FSS"},
                {0x0029, "Hispasat 30\u00B0W / Satellite / Hispasat America"},
                {0x0040, "- / - / HPT - Croatian Post And Telecommunications"},
                {0x0050, "- / - / HPT - Croatian Post And Telecommunications"},
                {0x0058, "Thiacom 1 & 2 colocated 78.5\u00B0E / Satellite / Shinawatra Satellite"},
                {0x00A0, "National Cable Network / Cable / News Datacom"},
                {0x00A1, "News Satellite Network / Satellite / News Datacom"},
                {0x00A5, "News Satellite Network / Satellite / News Datacom"},
                {0x00A6, ""},
                {0x00B5, "Telesat 111.1\u00B0W / Satellite / Telesat Canada"},
                {0x013E, "Eutelsat Satellite System 13\u00B0E / Satellite / European Telecommunications "
                         "Satellite Organisation"},
                {0xFFFF, ""}});
    // Unlike the other registries, private data specifiers return "?" for unlisted values;
    // 0x02–0x04, 0x09–0x0D and 0x46545600–0x46545620 each share one text, and the gaps at 0x2C,
    // 0x3C, 0x0602, 0x3210 and 0x46545621 sit right after listed rows.
    CheckTable("PrivateDataSpecifierToText", [](uint32_t v) { return PrivateDataSpecifierToText(v); },
               {{0x00, "Reserved"},
                {0x01, "SES"},
                {0x02, "BskyB"},
                {0x04, "BskyB"},
                {0x09, "Nagravision SA / Kudelski"},
                {0x0D, "Nagravision SA / Kudelski"},
                {0x18, "@Sky"},
                {0x26, "Pansonic"},
                {0x29, "NorDig"},
                {0x2B, "DTV Haber Ve Gorsel Yayincilik"},
                {0x2C, "?"},
                {0x2D, "Alpha Digital Synthesis S.A."},
                {0x3B, "Wyplay SAS"},
                {0x3C, "?"},
                {0xF0, "France Telecom, CNES and DGA (STENTOR)"},
                {0x0601, "UPC"},
                {0x0602, "?"},
                {0x320F, "Australian Terrestrial Television Networks"},
                {0x3210, "?"},
                {0x6006, "News Datacom"},
                {0x00362275, "Irdeto"},
                {0x46524549, "News Datacom (IL)"},
                {0x46536174, "BBC"},
                {0x46545600, "FreeTV"},
                {0x46545620, "FreeTV"},
                {0x46545621, "?"},
                {0x4F5456FF, "OpenTV"},
                {0x504849FF, "Philips DVS"},
                {0xECCA0001, "ECCA (European Cable Communications Association)"},
                {0xFCFCFCFC, "France Telecom"},
                {0xFFFFFFFF, "?"}});
    // Zero is "Reserved" and 0x0001–0x00FF form one block; unassigned ranges such as 0x1A00–0x1FFF
    // and 0x2700–0x46FF give an empty string at both ends, as does the value just past the
    // 0x4A10–0x4A1F block.
    CheckTable("CASystemIdToText", [](uint32_t v) { return CASystemIdToText(static_cast<uint16_t>(v)); },
               {{0x0000, "Reserved"},
                {0x0001, "Standardized Systems"},
                {0x00FF, "Standardized Systems"},
                {0x0100, "Canal Plus"},
                {0x0500, "France Telecom"},
                {0x0700, "Jerrold/GI/Motorola"},
                {0x1811, "Kudelski SA"},
                {0x19FF, "Titan Information Systems"},
                {0x1A00, ""},
                {0x1FFF, ""},
                {0x2000, "Telefonica Servicios Audiovisuales"},
                {0x26FF, "European Broadcasting Union"},
                {0x2700, ""},
                {0x46FF, ""},
                {0x4700, "General Instrument"},
                {0x4A0F, "Tsinghua TongFang"},
                {0x4A10, "Easycas"},
                {0x4A1F, "Easycas"},
                {0x4A20, ""},
                {0xFFFF, ""}});
    // Only 0x0000 carries "Reserved"; the 0x1000–0x101F range gives one text at both ends, and
    // 0x0001, 0x1020 and 0x60C0 fall outside every row and give an empty string.
    CheckTable("BouquetIdToText", [](uint32_t v) { return BouquetIdToText(static_cast<uint16_t>(v)); },
               {{0x0000, "Reserved / Reserved"},
                {0x0001, ""},
                {0x1000, "BSkyB n\u00B0 / British Sky Broadcasting"},
                {0x101F, "BSkyB n\u00B0 / British Sky Broadcasting"},
                {0x1020, ""},
                {0x4000, "HPT / HPT"},
                {0x4010, "HRT / HRT"},
                {0x501F, "Betatechnik n\u00B0 / Betatechnik"},
                {0x60BF, "NDC n\u00B0 / News Datacom"},
                {0x60C0, ""}});
}

TEST(DvbLookups, DegreeSignIsOneCharacter)
{
    // The registry texts are UTF-8 in memory; the degree sign is U+00B0 (two bytes), no stray byte.
    const std::string t = OriginalNetworkIdToText(0x0027);
    // The 13 bytes are the 11 text bytes before the sign plus C2 B0; a single Latin-1 byte there
    // would make the comparison fail.
    EXPECT_EQ(t.substr(0, 13), "Hispasat 30\xC2\xB0");
}

TEST(DvbLookups, ServiceAndStreamTypes)
{
    const std::string rfu = "Reserved For Future Use";
    // Service types 0x07–0x09, 0x12–0x15 and 0x1C–0x7F are reserved and checked at their ends;
    // 0x80–0xFE are user defined, but 0xFF returns to the reserved text.
    CheckTable("ServiceTypeToText", [](uint32_t v) { return ServiceTypeToText(static_cast<uint8_t>(v)); },
               {{0x00, rfu},
                {0x01, "Digital Television Service"},
                {0x06, "Mosaic Service"},
                {0x07, rfu},
                {0x09, rfu},
                {0x0A, "Advanced Codec Digital Radio Sound Service"},
                {0x0D, "Reserved For Common Interface Usage"},
                {0x11, "MPEG-2 HD Digital Television Service"},
                {0x12, rfu},
                {0x15, rfu},
                {0x16, "Advanced Codec SD Digital Television Service"},
                {0x19, "Advanced Codec HD Digital Television Service"},
                {0x1B, "Advanced Codec HD NVOD Reference Service"},
                {0x1C, rfu},
                {0x7F, rfu},
                {0x80, "User Defined"},
                {0xFE, "User Defined"},
                {0xFF, rfu}});
    // Stream types 0x1C–0x7E share one reserved text while 0x7F has a row of its own, and
    // everything from 0x80 to 0xFF is user private.
    CheckTable("StreamTypeToText", [](uint32_t v) { return StreamTypeToText(static_cast<uint8_t>(v)); },
               {{0x00, "ISO Reserved"},
                {0x01, "ISO 11172 Video (MPEG 1)"},
                {0x02, "ISO 13818-2 Video (MPEG 2)"},
                {0x04, "ISO 13818-3 Audio (MPEG 2)"},
                {0x06, "ISO 13818-1 PES Private Data"},
                {0x0F, "ISO/IEC 13818-7 Audio with ADTS transport sytax"},
                {0x11, "ISO/IEC 14496-3 Audio with LATM transport syntax"},
                {0x19, "Metadata carried in ISO/IEC 13818-6 Synchronized Download Protocol using the Metadata "
                       "Access Unit Wrapper"},
                {0x1A, "IPMP stream"},
                {0x1B, "AVC video stream | ISO/IEC 14496-10 Video"},
                {0x1C, "ITU-T Rec. H.222.0 | ISO/IEC 13818-1 reserved"},
                {0x7E, "ITU-T Rec. H.222.0 | ISO/IEC 13818-1 reserved"},
                {0x7F, "IPMP stream"},
                {0x80, "User Private"},
                {0xFF, "User Private"}});
    // The kind is Video, Audio or Data; values without a video or audio row, such as 0x00, 0x06,
    // 0x0F, 0x1C and 0xFF, fall to Data.
    CheckTable("StreamTypeToKind", [](uint32_t v) { return StreamTypeToKind(static_cast<uint8_t>(v)); },
               {{0x00, "Data"},
                {0x01, "Video"},
                {0x02, "Video"},
                {0x03, "Audio"},
                {0x04, "Audio"},
                {0x06, "Data"},
                {0x0F, "Data"},
                {0x10, "Video"},
                {0x11, "Audio"},
                {0x1B, "Video"},
                {0x1C, "Data"},
                {0xFF, "Data"}});
}

TEST(DvbLookups, StatusAndFlags)
{
    // Running status has names for 0–4, 5–7 share the reserved text, and 8 upward, up to
    // 0xFFFFFFFF, give "?".
    CheckTable("RunningStatusToText", [](uint32_t v) { return RunningStatusToText(v); },
               {{0, "Undefined"},
                {1, "Not Running"},
                {2, "Starts in a few Seconds"},
                {3, "Pausing"},
                {4, "Running"},
                {5, "Reserved For Future Use"},
                {7, "Reserved For Future Use"},
                {8, "?"},
                {0xFFFFFFFF, "?"}});
    // Each flag function names only 0 and 1; the test pairs it with its two texts.
    struct TFlagCase {
        const char* Name;
        std::function<std::string(uint32_t)> Fn;
        std::string Zero, One;
    };
    const std::vector<TFlagCase> flags = {
        {"CurrentNextToText", CurrentNextToText, "Sub-Table is not yet applicable", "Sub-Table is currently applicable"},
        {"EITScheduleFlagToText", EITScheduleFlagToText, "EIT schedule information not present",
         "EIT schedule information present"},
        {"EITPresentFollowingFlagToText", EITPresentFollowingFlagToText, "EIT Present/Following information not present",
         "EIT Present/Following information present"},
        {"FreeCAModeToText", FreeCAModeToText, "Not scrambled", "Controlled by CA System"},
    };
    // 2 and 0x80000000 check that only the exact values 0 and 1 are named, so a function that
    // looked at just the low bit or the sign would fail.
    for (const auto& f : flags)
        CheckTable(f.Name, f.Fn, {{0, f.Zero}, {1, f.One}, {2, "?"}, {0x80000000u, "?"}});
}

TEST(DvbLookups, ThreeLetterCodes)
{
    // Both functions read the same packing: three characters in the low 24 bits, highest byte
    // first, so 0x646575 reads "deu".
    for (auto fn : {&LanguageCodeToText, &CountryCodeToText}) {
        EXPECT_EQ(fn(0x646575), "deu");
        // Zero gives the empty string, but a zero byte inside a non-zero code stays as a NUL
        // character, so 0x000041 gives three characters.
        EXPECT_EQ(fn(0), "");
        EXPECT_EQ(fn(0x000041), std::string("\0\0A", 3));
        EXPECT_EQ(fn(0x410000), std::string("A\0\0", 3));
        EXPECT_EQ(fn(0x7A7A7A), "zzz");
        // Bits above the three characters are not part of the code.
        EXPECT_EQ(fn(0xFF656E67), "eng");
        // A byte from 0x80 is one character of the 8-bit code page.
        EXPECT_EQ(fn(0x66E474), "f\u00E4t");
    }
}

} // namespace

// The NIT editor's ID cells: hexadecimal after "0x" or "$", else decimal; only 1..65535 is a value.
TEST(DvbLookups, ParseHexWordTakesOnlyOneTo65535)
{
    // Each case pairs an input text with the value wanted; -1 marks every text that is refused.
    const struct {
        const char* Text;
        int32_t Want;
    } cases[] = {
        {"0x10", 16},     {"$10", 16},       {"16", 16},      {"0X1f", 31},    {"$ffff", 0xFFFF},
        {"65535", 65535}, {"0xFFFF", 65535}, {"  42", 42},    {"+7", 7},       {"1", 1},
        {"0", -1},        {"0x0000", -1},    {"$0", -1},      {"-1", -1},      {"-0x10", -1},
        {"65536", -1},    {"0x10000", -1},   {"99999999999999999999", -1},     {"", -1},
        {"0x", -1},       {"$", -1},         {"abc", -1},     {"1a", -1},      {"0x1g", -1},
        {"16 ", -1},      {"1.5", -1},       {"0x 10", -1},
    };
    // Zero in any notation, any minus sign, values above 65535 (including one too long for 64
    // bits), empty text, bare prefixes, stray characters and trailing space all give -1; leading
    // spaces, a plus sign and an upper-case X are accepted.
    for (const auto& c : cases) EXPECT_EQ(ParseHexWord(c.Text), c.Want) << '"' << c.Text << '"';
}

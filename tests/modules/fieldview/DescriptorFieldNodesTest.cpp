// AddDescriptorNodes: the complete row list (level, name, width, value, meaning) of every descriptor
// class, built from descriptor bytes through the factory, and the rules that depend on where the
// descriptor sits or on its bytes (hex dump, CA PID meaning, BCD quantities, nil arguments).
#include "DVB_Utils.h"
#include "DelphiFormat.h"
#include "FieldNodeTestUtil.h"
#include "PSI_SIFieldNodes.h"

#include "DVB_DescDVB2.h"
#include "DVB_DescEvent.h"
#include "DVB_DescNetwork.h"
#include "DVB_DescPrivate.h"

#include <gtest/gtest.h>
#include <set>
#include <tuple>

using namespace fieldtest;

namespace {

// One table entry: the descriptor bytes handed to the factory, the private data specifier used
// while decoding, and the exact rows the field tree must yield. The rows are compared as a whole
// vector, so their count and order both matter.
struct TDescCase {
    std::string Name;
    TDynByteArray Bytes; // tag, length, payload
    // Only the logical channel cases set this. Every other case passes -1.
    int32_t Specifier;   // private data specifier in force while parsed (-1 none)
    // Each string is built by R, so it must match the "level|name|length|value|info" text that
    // Rows(tree) produces for a node.
    std::vector<std::string> Rows;
};

// Builds a raw descriptor as tag, one length byte, then the payload. For example, D(0x52, {0x07})
// gives {0x52, 0x01, 0x07}. The length is cast to uint8_t, so a payload over 255 bytes would wrap.
// Every payload here is far shorter.
TDynByteArray D(uint8_t tag, TDynByteArray payload)
{
    TDynByteArray b{tag, static_cast<uint8_t>(payload.size())};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// "level|name|length|value|info"
std::string R(int level, const std::string& name, const std::string& length = "", const std::string& value = "",
              const std::string& info = "")
{
    // Missing parts stay empty, but their separators are still written. So R(0, "Content Loop") is
    // "0|Content Loop|||", which is the form a loop header row takes.
    return std::to_string(level) + "|" + name + "|" + length + "|" + value + "|" + info;
}

// Joins row blocks in the order given. This lets shared blocks such as specRows, linkHead and Lcn
// sit between case-specific rows.
std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Expected rows for one logical channel entry: a header at `level` and four fields at level+1.
// Reserved is always expected as "0". For bytes 0x00 0x01 0x80 0x05: the service id is 0x0001; the
// top bit of 0x8005 gives visible 1; the next bit is reserved 0; the low 14 bits give channel 5.
std::vector<std::string> Lcn(int level, const std::string& sid, int visible, int lcn)
{
    return {R(level, "Channel Entry"), R(level + 1, "Service ID", "16 Bit", sid),
            R(level + 1, "Visible Service Flag", "1 Bit", std::to_string(visible),
              visible ? "Visible / Selectable" : "Non-Visible / Selectable"),
            R(level + 1, "Reserved", "1 Bit", "0"), R(level + 1, "Logical Channel Number", "14 Bit", std::to_string(lcn))};
}

std::vector<std::string> MosaicLinkRows(int link)
{
    // The linkage value is shown as two-digit hex, and its text comes from CellLinkageInfoToText.
    std::vector<std::string> rows{R(2, "Cell Linkage Info", "8 Bit", DFormat("0x%2.2x", link), CellLinkageInfoToText(link))};
    if (link == 1)
        rows.push_back(R(2, "Bouquet ID", "16 Bit", "0x0011", BouquetIdToText(0x11)));
    if (link >= 2) {
        rows.push_back(R(2, "Original Network ID", "16 Bit", "0x0001"));
        rows.push_back(R(2, "Transport Stream ID", "16 Bit", "0x0002"));
        rows.push_back(R(2, "Service ID", "16 Bit", "0x0003"));
    }
    if (link == 4)
        rows.push_back(R(2, "Event ID", "16 Bit", "0x0004"));
    return rows;
}

std::vector<TDescCase> Cases()
{
    // The three letters packed big-endian into 24 bits: 'd' = 0x64, 'e' = 0x65, 'u' = 0x75. The
    // upper-case DEU value is used where the field is a country code rather than a language code.
    const uint32_t deu = 0x646575, eng = 0x656E67, DEU = 0x444555;
    // Computed once, because almost every language code row below expects this same info text.
    const std::string deuText = LanguageCodeToText(deu);
    std::vector<TDescCase> c;

    // ---- MPEG
    c.push_back({"video MPEG-1 only", D(0x02, {0x9D}), -1,
                 {R(0, "Multiple Frame Rate Flag", "1 Bit", "1"), R(0, "Frame Rate Code", "4 Bit", "3", FrameRateToText(3)),
                  R(0, "MPEG 1 Only Flag", "1 Bit", "1"), R(0, "Constrained Parameter Flag", "1 Bit", "0"),
                  R(0, "Still Picture Flag", "1 Bit", "1")}});
    // 0x1A is 0 0011 0 1 0: multiple frame rate 0, frame rate code 3, MPEG-1-only 0, constrained
    // 1, still 0. Because MPEG-1-only is 0, three more fields follow. Profile is 0x48 = 72, and
    // 0x7F splits into chroma 1, extension flag 1 and reserved 31. The MPEG-1 case above stops
    // after five rows.
    c.push_back({"video MPEG-2", D(0x02, {0x1A, 0x48, 0x7F}), -1,
                 {R(0, "Multiple Frame Rate Flag", "1 Bit", "0"), R(0, "Frame Rate Code", "4 Bit", "3", FrameRateToText(3)),
                  R(0, "MPEG 1 Only Flag", "1 Bit", "0"), R(0, "Constrained Parameter Flag", "1 Bit", "1"),
                  R(0, "Still Picture Flag", "1 Bit", "0"), R(0, "Profile and Level Indication", "8 Bit", "72"),
                  R(0, "Chroma Format", "2 Bit", "1", ChromaFormatToText(1)), R(0, "Frame Rate Extension Flag", "1 Bit", "1"),
                  R(0, "Reserved", "5 Bit", "31")}});
    // 0xEF splits as 1 1 10 1 111: free format 1, ID 1, layer 2, variable rate 1, reserved 7.
    c.push_back({"audio", D(0x03, {0xEF}), -1,
                 {R(0, "Free Format Flag", "1 Bit", "1"), R(0, "ID", "1 Bit", "1"), R(0, "Layer", "2 Bit", "2"),
                  R(0, "Variable Rate Audio Indication", "1 Bit", "1"), R(0, "Reserved", "3 Bit", "7")}});
    // 0xF3 gives reserved 15 and type 3. Each of 0xC5, 0xC6 and 0xC7 gives reserved 3 in its top
    // two bits, and its low six bits give the layer index 5, the embedded index 6 and the channel
    // 7.
    c.push_back({"hierarchy", D(0x04, {0xF3, 0xC5, 0xC6, 0xC7}), -1,
                 {R(0, "Reserved", "4 Bit", "15"), R(0, "Hierarchy Type", "4 Bit", "3", HierarchyTypeToText(3)),
                  R(0, "Reserved", "2 Bit", "3"), R(0, "Layer Index", "6 Bit", "5"), R(0, "Reserved", "2 Bit", "3"),
                  R(0, "Embedded Layer Index", "6 Bit", "6"), R(0, "Reserved", "2 Bit", "3"), R(0, "Channel", "6 Bit", "7")}});
    // A 32-bit identifier with its top bit set stays positive.
    c.push_back({"registration", D(0x05, {0x80, 0x00, 0x00, 0x01, 0x01, 0xAB}), -1,
                 {R(0, "Format Identifier", "32 Bit", "2147483649"),
                  R(0, "Additional Identification Info", "2 Bytes", "01 ab ")}});
    c.push_back({"data stream alignment", D(0x06, {0x01}), -1,
                 {R(0, "Alignment Type", "8 Bit", "1", AlignmentTypeToText(1, 0))}});
    {
        // Packs the 32 bits as 14 horizontal bits at shift 18, 14 vertical bits at shift 4 and a
        // 4-bit aspect ratio at the bottom. The value is then written out big-endian.
        const uint32_t v = (720u << 18) | (576u << 4) | 2u;
        c.push_back({"target background grid",
                     D(0x07, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}), -1,
                     {R(0, "Horizontal Size", "14 Bit", "720", "Pixel"), R(0, "Vertical Size", "14 Bit", "576", "Pixel"),
                      R(0, "Aspect Ratio Info", "4 Bit", "2", AspectRatioToText(2))}});
        // Same layout as the grid. A priority of 15 is the largest value the 4-bit field can hold.
        const uint32_t w = (100u << 18) | (50u << 4) | 15u;
        c.push_back({"video window", D(0x08, {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)}), -1,
                     {R(0, "Horizontal Offset", "14 Bit", "100", "Pixel"), R(0, "Vertical Offset", "14 Bit", "50", "Pixel"),
                      R(0, "Window Priority", "4 Bit", "15", "0=Lowest 15=Highest(Always Visible)")}});
    }
    // 0xE1F0 splits into reserved 7 (top three bits) and PID 0x01F0 (low 13 bits). The PID info is
    // empty here because the rows are added with a nil parent. Trailing bytes are dumped as
    // lower-case hex, each followed by a space.
    c.push_back({"CA top level", D(0x09, {0x0B, 0x00, 0xE1, 0xF0, 0xAA}), -1,
                 {R(0, "CA System ID", "16 Bit", "0x0B00", CASystemIdToText(0x0B00)), R(0, "Reserved", "3 Bit", "7"),
                  R(0, "CA PID", "13 Bit", "0x01F0"), R(0, "Private Data", "1 Bytes", "aa ")}});
    // One four-byte entry: three language bytes, then the audio type. Each entry appears as an
    // entry header with its fields one level deeper.
    c.push_back({"ISO 639 language", D(0x0A, {0x64, 0x65, 0x75, 0x01}), -1,
                 {R(0, "Language Code Loop"), R(1, "Language Code Entry"),
                  R(2, "ISO 639 Language Code", "24 Bit", "0x646575", deuText),
                  R(2, "Audio Type", "8 Bit", "1", AudioTypeToText(1))}});
    // An empty payload still yields the loop header, with no entries under it.
    c.push_back({"ISO 639 language empty", D(0x0A, {}), -1, {R(0, "Language Code Loop")}});
    // 0xC5 splits as 1 1 000101 (indicator 1, reserved 1, integer 5). 0x5F splits as 010 11111
    // (exponent 2, reserved 31).
    c.push_back({"system clock", D(0x0B, {0xC5, 0x5F}), -1,
                 {R(0, "External Clock Reference Indicator", "1 Bit", "1"), R(0, "Reserved", "1 Bit", "1"),
                  R(0, "Clock Accuracy Integer", "6 Bit", "5"), R(0, "Clock Accuracy Exponent", "3 Bit", "2"),
                  R(0, "Reserved", "5 Bit", "31")}});
    // 0x8123 gives flag 1 and lower bound 0x123 = 291. 0x8456 gives reserved 1 and upper bound
    // 0x456 = 1110.
    c.push_back({"multiplex buffer utilization", D(0x0C, {0x81, 0x23, 0x84, 0x56}), -1,
                 {R(0, "Bound Valid Flag", "1 Bit", "1"), R(0, "LTW Offset Lower Bound", "15 Bit", "291"),
                  R(0, "Reserved", "1 Bit", "1"), R(0, "LTW Offset Upper Bound", "15 Bit", "1110")}});
    c.push_back({"copyright", D(0x0D, {0x12, 0x34, 0x56, 0x78, 0x01}), -1,
                 {R(0, "Copyright Identifier", "32 Bit", "0x12345678"), R(0, "Additional Copyright Info", "1 Bytes", "01 ")}});
    // 0xC01234 gives 2 reserved bits of value 3, then 22 bits of 0x1234 = 4660.
    c.push_back({"maximum bitrate", D(0x0E, {0xC0, 0x12, 0x34}), -1,
                 {R(0, "Reserved", "2 Bit", "3"), R(0, "Maximum Bitrate", "22 Bit", "4660")}});
    // The 32-bit indicator is shown as eight upper-case hex digits.
    c.push_back({"private data indicator", D(0x0F, {0xDE, 0xAD, 0xBE, 0xEF}), -1,
                 {R(0, "Indicator", "32 Bit", "0xDEADBEEF")}});
    // Two 24-bit groups, each with 2 reserved bits above 22 value bits: 0xC00010 gives 3 and 16,
    // and 0xC00020 gives 3 and 32.
    c.push_back({"smoothing buffer", D(0x10, {0xC0, 0x00, 0x10, 0xC0, 0x00, 0x20}), -1,
                 {R(0, "Reserved", "2 Bit", "3"), R(0, "SB Leak Rate", "22 Bit", "16"), R(0, "Reserved", "2 Bit", "3"),
                  R(0, "SB Size", "22 Bit", "32")}});
    // 0xFF is seven reserved bits (127) followed by the leak flag 1.
    c.push_back({"system target decoder", D(0x11, {0xFF}), -1,
                 {R(0, "Reserved", "7 Bit", "127"), R(0, "Leak Valid Flag", "1 Bit", "1")}});
    // 0x8010 gives closed 1, identical 0 and a 14-bit length of 0x10 = 16.
    c.push_back({"IBP", D(0x12, {0x80, 0x10}), -1,
                 {R(0, "Closed GOP Flag", "1 Bit", "1"), R(0, "Identical GOP Flag", "1 Bit", "0"),
                  R(0, "Maximum GOP Length", "14 Bit", "16")}});
    // Format id 0 yields no format specifier rows. Everything after the format id byte is dumped
    // as private data.
    c.push_back({"carousel format 0", D(0x13, {0, 0, 0, 1, 0x00, 0xAB}), -1,
                 {R(0, "Carousel ID", "32 Bit", "0x00000001"), R(0, "Format ID", "8 Bit", "0x00", FormatIdToText(0)),
                  R(0, "Private Data", "1 Bytes", "ab ")}});
    // Format specifier bytes shared by both format-1 cases: version 1, module id 0x0002, block
    // size 0x0FE2 = 4066, module size 0x80010000, compression 0, original size 0x00020000 = 131072
    // and time out 10. The module size must appear as the unsigned 2147549184 even though its top
    // bit is set.
    const TDynByteArray payload{0x01, 0x00, 0x02, 0x0F, 0xE2, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x0A};
    // These rows sit one level below "Format Specifier". The object key rows are added per case
    // because they depend on the key length.
    const std::vector<std::string> specRows{
        R(0, "Format Specifier"), R(1, "Module Version", "8 Bit", "1"), R(1, "Module ID", "16 Bit", "0x0002"),
        R(1, "Block Size", "16 Bit", "4066"), R(1, "Module Size", "32 Bit", "2147549184"),
        R(1, "Compression Method", "8 Bit", "0"), R(1, "Original Size", "32 Bit", "131072"),
        R(1, "Time Out", "8 Bit", "10", "Seconds")};
    {
        // Carousel id 2, then format id 1, so the specifier block is parsed.
        TDynByteArray p{0, 0, 0, 2, 0x01};
        p.insert(p.end(), payload.begin(), payload.end());
        p.push_back(0x00); // no object key
        // A key length of 0 yields no "Object Key Data" row at all, and nothing is left over for
        // private data.
        c.push_back({"carousel format 1 no key", D(0x13, p), -1,
                     Cat({{R(0, "Carousel ID", "32 Bit", "0x00000002"), R(0, "Format ID", "8 Bit", "0x01", FormatIdToText(1))},
                          specRows,
                          {R(1, "Object Key Length", "8 Bit", "0"), R(0, "Private Data", "0 Bytes", "")}})});
        // Reuses p: the trailing key length becomes 2, two key bytes follow, and the final 0x01
        // remains as private data.
        p.back() = 0x02;
        for (uint8_t b : {0xAA, 0xBB, 0x01})
            p.push_back(b);
        c.push_back({"carousel format 1 with key", D(0x13, p), -1,
                     Cat({{R(0, "Carousel ID", "32 Bit", "0x00000002"), R(0, "Format ID", "8 Bit", "0x01", FormatIdToText(1))},
                          specRows,
                          {R(1, "Object Key Length", "8 Bit", "2"), R(1, "Object Key Data", "2 Bytes", "aa bb "),
                           R(0, "Private Data", "1 Bytes", "01 ")}})});
    }
    // Use 0 with selector length 8 is decoded as a DSI selector: two 32-bit values, transaction id
    // 5 and time out 0x0A. The 0xCC after the selector is private data.
    c.push_back({"association use 0", D(0x14, {0, 1, 0, 0, 8, 0, 0, 0, 5, 0, 0, 0, 0x0A, 0xCC}), -1,
                 {R(0, "Association Tag", "16 Bit", "0x0001"), R(0, "Use", "16 Bit", "0x0000", AssociationTagUseToText(0)),
                  R(0, "Selector Length", "8 Bit", "8", "DSI Selector"), R(0, "Selector"),
                  R(1, "Transaction ID", "32 Bit", "0x00000005"), R(1, "Time Out", "32 Bit", "0x0000000A"),
                  R(0, "Private Data", "1 Bytes", "cc ")}});
    // Use 1 with selector length 0 yields no "Selector" row.
    c.push_back({"association use 1", D(0x14, {0, 2, 0, 1, 0}), -1,
                 {R(0, "Association Tag", "16 Bit", "0x0002"), R(0, "Use", "16 Bit", "0x0001", AssociationTagUseToText(1)),
                  R(0, "Selector Length", "8 Bit", "0", "No Selector Present"), R(0, "Private Data", "0 Bytes", "")}});
    // Use 2 with selector length 2 shows the selector bytes as a generic dump. The byte after them
    // is private data.
    c.push_back({"association use 2", D(0x14, {0, 3, 0, 2, 2, 0xAA, 0xBB, 0x01}), -1,
                 {R(0, "Association Tag", "16 Bit", "0x0003"), R(0, "Use", "16 Bit", "0x0002", AssociationTagUseToText(2)),
                  R(0, "Selector Length", "8 Bit", "2", "Selector Data Present"), R(0, "Selector"),
                  R(1, "Selector Data", "2 Bytes", "aa bb "), R(0, "Private Data", "1 Bytes", "01 ")}});

    // ---- delivery and cells
    c.push_back({"satellite", D(0x43, {0x01, 0x17, 0x50, 0x00, 0x01, 0x92, 0xA1, 0x02, 0x75, 0x00, 0x03}), -1,
                 {R(0, "Frequency", "32 Bit", "0x01175000", "11,75000 GHz"),
                  R(0, "Orbital Position", "16 Bit", "0x0192", "19,2°"),
                  R(0, "West/East Flag", "1 Bit", "1", WestEastFlagToText(1)),
                  R(0, "Polarisation", "2 Bit", "1", PolarizationToText(1)), R(0, "Roll-Off", "2 Bit", "0", RollOffToText(0)),
                  R(0, "Modulation System", "1 Bit", "0", ModulationSystemToText(0)),
                  R(0, "Modulation Type", "2 Bit", "1", S2ModulationTypeToText(1)),
                  R(0, "Symbol Rate", "28 Bit", "0x0275000", "27,5000 MSym/s"),
                  R(0, "FEC Inner", "4 Bit", "3", FECInnerToText(3))}});
    // The frequency is BCD, so 0x03460000 reads as 346,0000 MHz. 0xFFF2 gives reserved 4095 and
    // FEC outer 2. 0x00690005 splits into a 28-bit symbol rate of 0x0069000 (6,9000 MSym/s) and
    // FEC inner 5.
    c.push_back({"cable", D(0x44, {0x03, 0x46, 0x00, 0x00, 0xFF, 0xF2, 0x03, 0x00, 0x69, 0x00, 0x05}), -1,
                 {R(0, "Frequency", "32 Bit", "0x03460000", "346,0000 MHz"),
                  R(0, "Reserved For Future Use", "12 Bit", "4095"), R(0, "FEC Outer", "4 Bit", "2", FECOuterToText(2)),
                  R(0, "Modulation", "8 Bit", "3", CableModulationToText(3)),
                  R(0, "Symbol Rate", "28 Bit", "0x0069000", "6,9000 MSym/s"), R(0, "FEC Inner", "4 Bit", "5", FECInnerToText(5))}});
    {
        // The centre frequency is binary, counted in 10 Hz units: 63029008 × 10 Hz = 630,290,080
        // Hz, shown as "630,290080 MHz" with hex 0x03C1BF10.
        const uint32_t f = 63029008;
        // 0x1F gives bandwidth 0, priority 1, both indicators 1 and reserved 3. 0x82 gives
        // constellation 2, hierarchy 0 and HP rate 2. 0x0B gives LP rate 0, guard 1, mode 1 and
        // other frequency 1. The four 0xFF bytes must show as the unsigned 4294967295.
        c.push_back({"terrestrial",
                     D(0x5A, {uint8_t(f >> 24), uint8_t(f >> 16), uint8_t(f >> 8), uint8_t(f), 0x1F, 0x82, 0x0B, 0xFF, 0xFF,
                              0xFF, 0xFF}),
                     -1,
                     {R(0, "Centre Frequency", "32 Bit", "0x03C1BF10", "630,290080 MHz"),
                      R(0, "Bandwidth", "3 Bit", "0", BandwidthToText(0)), R(0, "Priority", "1 Bit", "1", PriorityToText(1)),
                      R(0, "Time Slicing Indicator", "1 Bit", "1"), R(0, "MPE-FEC Indicator", "1 Bit", "1"),
                      R(0, "Reserved For Future Use", "2 Bit", "3"),
                      R(0, "Constellation", "2 Bit", "2", ConstellationToText(2)),
                      R(0, "Hierarchy Information", "3 Bit", "0", HierarchyInfoToText(0)),
                      R(0, "Code Rate HP Stream", "3 Bit", "2", CodeRateToText(2)),
                      R(0, "Code Rate LP Stream", "3 Bit", "0", CodeRateToText(0)),
                      R(0, "Guard Interval", "2 Bit", "1", GuardIntervalToText(1)),
                      R(0, "Transmission Mode", "2 Bit", "1", TransmissionModeToText(1)),
                      R(0, "Other Frequency Flag", "1 Bit", "1", "One Or More Other Frequency In Use"),
                      R(0, "Reserved For Future Use", "32 Bit", "4294967295")}});
    }
    // With the scrambling selector and the multiple input stream flag both 0, no further bytes are
    // read, so only four rows appear.
    c.push_back({"S2 flags 0/0", D(0x79, {0x1F}), -1,
                 {R(0, "Scrambling Sequence Selector", "1 Bit", "0"), R(0, "Multiple Input Stream Flag", "1 Bit", "0"),
                  R(0, "Backward Compatibility Indicator", "1 Bit", "0"), R(0, "Reserved For Future Use", "5 Bit", "31")}});
    // 0xE0 sets all three flags. 0xFC0005 then splits into reserved 63 and an 18-bit index of 5,
    // and the last byte is stream id 7.
    c.push_back({"S2 flags 1/1", D(0x79, {0xE0, 0xFC, 0x00, 0x05, 0x07}), -1,
                 {R(0, "Scrambling Sequence Selector", "1 Bit", "1"), R(0, "Multiple Input Stream Flag", "1 Bit", "1"),
                  R(0, "Backward Compatibility Indicator", "1 Bit", "1"), R(0, "Reserved For Future Use", "5 Bit", "0"),
                  R(0, "Reserved", "6 Bit", "63"), R(0, "Scrambling Sequence Index", "18 Bit", "0x000005"),
                  R(0, "Input Stream Identifier", "8 Bit", "7")}});
    // 0xFF gives reserved 63 and coding type 3. With this coding type the entry is binary: bytes
    // 03 C1 BF 10 = 63029008, the same frequency as the terrestrial case.
    c.push_back({"frequency list terrestrial", D(0x62, {0xFF, 0x03, 0xC1, 0xBF, 0x10}), -1,
                 {R(0, "Reserved For Future Use", "6 Bit", "63"), R(0, "Coding Type", "2 Bit", "3", CodingTypeToText(3)),
                  R(0, "Frequency List Loop"), R(1, "Frequency List Entry"),
                  R(2, "Centre Frequency", "32 Bit", "63029008", "630,290080 MHz")}});
    // Satellite and cable lists are BCD like their delivery descriptors.
    c.push_back({"frequency list satellite and cable", D(0x62, {0xFD, 0x12, 0x34, 0x56, 0x78}), -1,
                 {R(0, "Reserved For Future Use", "6 Bit", "63"), R(0, "Coding Type", "2 Bit", "1", CodingTypeToText(1)),
                  R(0, "Frequency List Loop"), R(1, "Frequency List Entry"),
                  R(2, "Centre Frequency", "32 Bit", "305419896", "123,45678 GHz")}});
    // Coding type 2 reads the entry as BCD: the value column shows the raw 0x03460000 in decimal
    // (54919168), while the text reads the digits as 346,0000 MHz.
    c.push_back({"frequency list cable", D(0x62, {0xFE, 0x03, 0x46, 0x00, 0x00}), -1,
                 {R(0, "Reserved For Future Use", "6 Bit", "63"), R(0, "Coding Type", "2 Bit", "2", CodingTypeToText(2)),
                  R(0, "Frequency List Loop"), R(1, "Frequency List Entry"),
                  R(2, "Centre Frequency", "32 Bit", "54919168", "346,0000 MHz")}});
    // The header byte alone leaves an empty loop.
    c.push_back({"frequency list empty", D(0x62, {0xFF}), -1,
                 {R(0, "Reserved For Future Use", "6 Bit", "63"), R(0, "Coding Type", "2 Bit", "3", CodingTypeToText(3)),
                  R(0, "Frequency List Loop")}});
    // Latitude 0xC000 is 49152, which read signed is -16384. As a share of 32768, that gives
    // -16384/32768 × 90° = -45°. Longitude 0x4000 gives 16384/32768 × 180° = 90°. The extents
    // 0x100 = 256 and 0x200 = 512 give 0,70° and 2,81°. The subcell loop length of 8 covers
    // exactly one subcell entry.
    c.push_back({"cell list",
                 D(0x6C, {0x00, 0x01, 0xC0, 0x00, 0x40, 0x00, 0x10, 0x02, 0x00, 0x08, 0x05, 0x40, 0x00, 0xC0, 0x00, 0x00,
                          0x10, 0x01}),
                 -1,
                 {R(0, "Cell List Loop"), R(1, "Cell List Entry"), R(2, "Cell ID", "16 Bit", "1"),
                  R(2, "Cell Latitude", "16 Bit", "49152", "-45,00° (South)"),
                  R(2, "Cell Longitude", "16 Bit", "16384", "90,00° (East)"),
                  R(2, "Cell Extend Of Latitude", "12 Bit", "256", "0,70°"),
                  R(2, "Cell Extend Of Longitude", "12 Bit", "512", "2,81°"), R(2, "Subcell Info Loop Length", "8 Bit", "8"),
                  R(2, "Subcell Info Loop"), R(3, "Subcell Info Entry"), R(4, "Cell ID Extension", "8 Bit", "5"),
                  R(4, "Subcell Latitude", "16 Bit", "16384", "45,00° (North)"),
                  R(4, "Subcell Longitude", "16 Bit", "49152", "-90,00° (West)"),
                  R(4, "Subcell Extend Of Latitude", "12 Bit", "1", "0,00°"),
                  R(4, "Subcell Extend Of Longitude", "12 Bit", "1", "0,01°")}});
    // Cell frequencies are binary 10 Hz units, not BCD.
    c.push_back({"cell frequency link",
                 D(0x6D, {0x00, 0x07, 0x07, 0x5B, 0xA1, 0xAE, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x64, 0x02, 0x03, 0xC1, 0xBF,
                          0x10}),
                 -1,
                 {R(0, "Cell Loop"), R(1, "Cell Entry"), R(2, "Cell ID", "16 Bit", "7"),
                  R(2, "Frequency", "32 Bit", "0x075BA1AE", "1234,456780 MHz"),
                  R(2, "Subcell Info Loop Length", "8 Bit", "10"), R(2, "Subcell Info Loop"), R(3, "Subcell Info Entry"),
                  R(4, "Cell ID Extension", "8 Bit", "1"), R(4, "Transposer Frequency", "32 Bit", "0x00000064", "0,001000 MHz"),
                  R(3, "Subcell Info Entry"), R(4, "Cell ID Extension", "8 Bit", "2"),
                  R(4, "Transposer Frequency", "32 Bit", "0x03C1BF10", "630,290080 MHz")}});

    // ---- network, service, linkage, private
    c.push_back({"network name", D(0x40, {'T', 'e', 's', 't'}), -1, {R(0, "Network Name", "4 Chars", "Test")}});
    // Each service entry is three bytes: a 16-bit id and an 8-bit type. Six bytes therefore give
    // two entries.
    c.push_back({"service list", D(0x41, {0, 1, 1, 0, 2, 2}), -1,
                 {R(0, "Service List Loop"), R(1, "Service List Entry"), R(2, "Service ID", "16 Bit", "0x0001"),
                  R(2, "Service Type", "8 Bit", "0x01", ServiceTypeToText(1)), R(1, "Service List Entry"),
                  R(2, "Service ID", "16 Bit", "0x0002"), R(2, "Service Type", "8 Bit", "0x02", ServiceTypeToText(2))}});
    // Stuffing bytes are shown only as a dump.
    c.push_back({"stuffing", D(0x42, {0xFF, 0xFF}), -1, {R(0, "Stuffing Descriptor", "2 Bytes", "ff ff ")}});
    c.push_back({"bouquet name", D(0x47, {'B', 'q'}), -1, {R(0, "Bouquet Name", "2 Chars", "Bq")}});
    {
        // The string literal is split after \x05 because the letters "Caf" are hex digits and
        // would otherwise be swallowed into the escape. The leading byte below 0x20 selects a
        // character table.
        const std::string raw = "\x05" "Caf\xE9";
        // For a name with a table selector, the value column keeps the raw bytes. The info column
        // shows the decoded text plus the table name from CharTableName. Plain names such as "ARD"
        // get no info.
        c.push_back({"service, name with selector 0x05",
                     D(0x48, {0x01, 3, 'A', 'R', 'D', 5, 0x05, 'C', 'a', 'f', 0xE9}), -1,
                     {R(0, "Service Type", "8 Bit", "0x01", ServiceTypeToText(1)),
                      R(0, "Service Provider Name Length", "8 Bit", "3"), R(0, "Service Provider Name", "3 Chars", "ARD"),
                      R(0, "Service Name Length", "8 Bit", "5"),
                      R(0, "Service Name", "5 Chars", raw, "Café (" + CharTableName(raw) + ")")}});
    }
    // 0xFF gives flag 1 and reserved 127. The rest is read in three-byte country codes: 'DEU' =
    // 0x444555 and 'AUT' = 0x415554.
    c.push_back({"country availability", D(0x49, {0xFF, 'D', 'E', 'U', 'A', 'U', 'T'}), -1,
                 {R(0, "Country Availibility Flag", "1 Bit", "1"), R(0, "Reserved For Future Use", "7 Bit", "127"),
                  R(0, "Country Code Loop"), R(1, "Country Code", "24 Bit", "0x444555", CountryCodeToText(DEU)),
                  R(1, "Country Code", "24 Bit", "0x415554", CountryCodeToText(0x415554))}});
    // The first three linkage rows, shared by both linkage cases. Only the original network id
    // carries registry text.
    const std::vector<std::string> linkHead{
        R(0, "Transport Stream ID", "16 Bit", "0x0001"),
        R(0, "Original Network ID", "16 Bit", "0x0085", OriginalNetworkIdToText(0x85)),
        R(0, "Service ID", "16 Bit", "0x0002")};
    // For type 9 nothing after the linkage type is decoded, so the trailing two bytes are dumped.
    c.push_back({"linkage type 9", D(0x4A, {0, 1, 0, 0x85, 0, 2, 9, 1, 2}), -1,
                 Cat({linkHead,
                      {R(0, "Linkage Type", "8 Bit", "0x09", LinkageTypeToText(9)), R(0, "Private Data", "2 Bytes", "01 02 ")}})});
    // 0x1E splits as 0001 111 0: hand-over 1, reserved 7, origin 0. With these values both the
    // network id 0x0010 and the initial service id 0x0003 are read, leaving no private data. The
    // 4-bit and 3-bit fields are shown in hex, e.g. "0x07".
    c.push_back({"linkage type 8 hand-over 1 origin 0", D(0x4A, {0, 1, 0, 0x85, 0, 2, 8, 0x1E, 0, 0x10, 0, 3}), -1,
                 Cat({linkHead,
                      {R(0, "Linkage Type", "8 Bit", "0x08", LinkageTypeToText(8)),
                       R(0, "Hand-Over Type", "4 Bit", "0x01", HandOverTypeToText(1)),
                       R(0, "Reserved For Future Use", "3 Bit", "0x07"), R(0, "Origin Type", "1 Bit", "0x00", OriginTypeToText(0)),
                       R(0, "Network ID", "16 Bit", "0x0010"), R(0, "Initial Service ID", "16 Bit", "0x0003"),
                       R(0, "Private Data", "0 Bytes", "")}})});
    // One six-byte entry holding stream, network and service ids.
    c.push_back({"NVOD reference", D(0x4B, {0, 1, 0, 2, 0, 3}), -1,
                 {R(0, "NVOD Reference Loop"), R(1, "NVOD Reference Entry"), R(2, "Transport Stream ID", "16 Bit", "0x0001"),
                  R(2, "Original Network ID", "16 Bit", "0x0002"), R(2, "Service ID", "16 Bit", "0x0003")}});
    c.push_back({"time shifted service", D(0x4C, {0, 5}), -1, {R(0, "Reference Service ID", "16 Bit", "0x0005")}});
    {
        const std::string raw = "\x05" "Net";
        // Two entries. The first is plain "Netz" with no info. The second begins with selector
        // 0x05, so its value keeps the raw bytes and its info holds the decoded "Net" plus the
        // table name. Here the length column is just the count, without "Chars".
        c.push_back({"multilingual network name", D(0x5B, {'d', 'e', 'u', 4, 'N', 'e', 't', 'z', 'e', 'n', 'g', 4, 5, 'N', 'e', 't'}), -1,
                     {R(0, "Multilingual Network Name Loop"), R(1, "Multilingual Network Name Entry"),
                      R(2, "ISO 639 Language Code", "24 Bit", "0x646575", deuText), R(2, "Network Name Length", "8 Bit", "4"),
                      R(2, "Network Name", "4", "Netz"), R(1, "Multilingual Network Name Entry"),
                      R(2, "ISO 639 Language Code", "24 Bit", "0x656E67", LanguageCodeToText(eng)),
                      R(2, "Network Name Length", "8 Bit", "4"),
                      R(2, "Network Name", "4", raw, "Net (" + CharTableName(raw) + ")")}});
    }
    c.push_back({"multilingual bouquet name", D(0x5C, {'d', 'e', 'u', 2, 'B', 'q'}), -1,
                 {R(0, "Multilingual Bouquet Name Loop"), R(1, "Multilingual Bouquet Name Entry"),
                  R(2, "ISO 639 Language Code", "24 Bit", "0x646575", deuText), R(2, "Bouquet Name Length", "8 Bit", "2"),
                  R(2, "Bouquet Name", "2", "Bq")}});
    c.push_back({"multilingual service name", D(0x5D, {'d', 'e', 'u', 3, 'P', 'r', 'v', 4, 'S', 'e', 'r', 'v'}), -1,
                 {R(0, "Multilingual Service Name Loop"), R(1, "Multilingual Service Name Entry"),
                  R(2, "ISO 639 Language Code", "24 Bit", "0x646575", deuText),
                  R(2, "Service Provider Name Length", "8 Bit", "3"), R(2, "Service Provider Name", "3", "Prv"),
                  R(2, "Service Name Length", "8 Bit", "4"), R(2, "Service Name", "4", "Serv")}});
    // The specifier is shown as eight hex digits, with its text from PrivateDataSpecifierToText.
    c.push_back({"private data specifier", D(0x5F, {0, 0, 0, 0x29}), -1,
                 {R(0, "Specifier", "32 Bit", "0x00000029", PrivateDataSpecifierToText(0x29))}});
    // These 16-bit ids are expected as two-digit hex ("0x01"), unlike most 16-bit ids in this
    // table.
    c.push_back({"service move", D(0x60, {0, 1, 0, 2, 0, 5}), -1,
                 {R(0, "New Orginal Network ID", "16 Bit", "0x01"), R(0, "New Transport Stream ID", "16 Bit", "0x02"),
                  R(0, "New Service ID", "16 Bit", "0x05")}});
    // A data broadcast id is no network id: no registry text.
    c.push_back({"data broadcast", D(0x64, {0, 1, 5, 2, 0xAA, 0xBB, 'd', 'e', 'u', 3, 'a', 'b', 'c'}), -1,
                 {R(0, "Data Broadcast ID", "16 Bit", "0x0001"), R(0, "Component Tag", "8 Bit", "5"),
                  R(0, "Selector Length", "8 Bit", "2"), R(0, "Selector Bytes", "2 Bytes", "aa bb "),
                  R(0, "ISO 639 Language Code", "24 Bit", "0x646575", deuText), R(0, "Text Length", "8 Bit", "3"),
                  R(0, "Text", "3", "abc")}});
    // Everything after the 16-bit id is dumped as selector bytes.
    c.push_back({"data broadcast id", D(0x66, {0, 1, 1, 2}), -1,
                 {R(0, "Data Broadcast ID", "16 Bit", "0x0001"), R(0, "ID Selector Bytes", "2 Bytes", "01 02 ")}});
    // 0xE1 splits as 111 00001: reserved 7, version 1.
    c.push_back({"application signalling", D(0x6F, {0x00, 0x10, 0xE1}), -1,
                 {R(0, "Application Signalling Loop"), R(1, "Application Signalling Entry"),
                  R(2, "Application Type", "16 Bit", "0x0010", ApplicationTypeToText(0x10)),
                  R(2, "Reserved For Future Use", "3 Bit", "7"), R(2, "AIT Version Number", "5 Bit", "1")}});
    c.push_back({"service identifier", D(0x71, {'s', 'v', 'c'}), -1, {R(0, "Service Identifier", "3 Chars", "svc")}});
    // 0xFF gives flag 1 and reserved 127. Each following pair of bytes is one cell id.
    c.push_back({"service availability", D(0x72, {0xFF, 0, 1, 0, 2}), -1,
                 {R(0, "Availability Flag", "1 Bit", "1", "Service Available In Following Cells in Loop"),
                  R(0, "Reserved", "7 Bit", "127"), R(0, "Cell Loop"), R(1, "Cell Entry"), R(2, "Cell ID", "16 Bit", "0x0001"),
                  R(1, "Cell Entry"), R(2, "Cell ID", "16 Bit", "0x0002")}});
    c.push_back({"logical channel V1", D(0x83, {0, 1, 0x80, 5, 0, 2, 0, 6}), 0x29,
                 Cat({{R(0, "Channel Loop")}, Lcn(1, "0x0001", 1, 5), Lcn(1, "0x0002", 0, 6)})});
    // List id 1, name length 3 ("All"), country 'FRA' = 0x465241, then a loop length of 4. Four
    // bytes hold exactly one channel entry, whose rows sit at level 3 under the list entry.
    c.push_back({"logical channel V2", D(0x87, {1, 3, 'A', 'l', 'l', 'F', 'R', 'A', 4, 0, 1, 0x80, 5}), 0x29,
                 Cat({{R(0, "Channel List Loop"), R(1, "Channel List Entry"), R(2, "Channel List ID", "8 Bit", "1"),
                       R(2, "Channel List Name Length", "8 Bit", "3"), R(2, "Channel List Name", "3 Chars", "All"),
                       R(2, "Country Code", "24 Bit", "0x465241", CountryCodeToText(0x465241)),
                       R(2, "Channel Loop Length", "8 Bit", "4"), R(2, "Channel Loop")},
                      Lcn(3, "0x0001", 1, 5)})});
    // Without a specifier in force, the same payload is shown only as a four-byte dump.
    c.push_back({"0x83 without the specifier", D(0x83, {0, 1, 0x80, 5}), -1, {R(0, "Data", "4 Bytes", "00 01 80 05 ")}});

    // ---- event, component, stream
    c.push_back({"VBI data ids 1 and 3", D(0x45, {1, 2, 0xE7, 0x15, 3, 1, 0xAB}), -1,
                 {R(0, "VBI Data Loop"), R(1, "VBI Data Entry"),
                  R(2, "Data Service ID", "8 Bit", "0x01", VBIDataServiceIdToText(1)),
                  R(2, "Data Service Descriptor Length", "8 Bit", "2"), R(2, "Data Service Loop"), R(3, "Data Service Entry"),
                  R(4, "Reserved", "2 Bit", "3"), R(4, "Field Parity", "1 Bit", "1"), R(4, "Line Offset", "5 Bit", "7"),
                  R(3, "Data Service Entry"), R(4, "Reserved", "2 Bit", "0"), R(4, "Field Parity", "1 Bit", "0"),
                  R(4, "Line Offset", "5 Bit", "21"), R(1, "VBI Data Entry"),
                  R(2, "Data Service ID", "8 Bit", "0x03", VBIDataServiceIdToText(3)),
                  R(2, "Data Service Descriptor Length", "8 Bit", "1"), R(2, "Data Service Loop"), R(3, "Data Service Entry"),
                  R(4, "Reserved", "8 Bit", "171")}});
    // Tags 0x46 and 0x56 share a layout, so one loop builds both cases; the loop title also serves
    // as the case name. 0x09 splits as 00001 001: teletext type 1, magazine 1. Page 0 follows.
    for (auto [tag, loop, entry] : {std::tuple<uint8_t, const char*, const char*>{0x46, "VBI Teletext Loop", "VBI Teletext Entry"},
                                    {0x56, "Teletext Loop", "Teletext Entry"}})
        c.push_back({loop, D(tag, {'d', 'e', 'u', 0x09, 0x00}), -1,
                     {R(0, loop), R(1, entry), R(2, "ISO 639 Language Code", "24 Bit", "0x646575", deuText),
                      R(2, "Teletext Type", "5 Bit", "1", TeletextTypeToText(1)), R(2, "Teletext Magazine Number", "3 Bit", "1"),
                      R(2, "Teletext Page Number", "8 Bit", "0")}});
    // Each string has its own length byte: 3 for "Tag" and 2 for "Hi". Here the length column
    // shows only the count.
    c.push_back({"short event", D(0x4D, {'d', 'e', 'u', 3, 'T', 'a', 'g', 2, 'H', 'i'}), -1,
                 {R(0, "ISO 639 Language Code", "24 Bit", "0x646575", deuText), R(0, "Event Name Length", "8 Bit", "3"),
                  R(0, "Event Name", "3", "Tag"), R(0, "Text Length", "8 Bit", "2"), R(0, "Text", "2", "Hi")}});
    // 0x12 gives descriptor number 1 and last number 2. The item length of 8 is exactly one item:
    // 1 + 3 + 1 + 3 bytes. The text after the items is read separately.
    c.push_back({"extended event", D(0x4E, {0x12, 'd', 'e', 'u', 8, 3, 'R', 'e', 'g', 3, 'A', 'b', 'c', 2, 'X', 'y'}), -1,
                 {R(0, "Descriptor Number", "4 Bit", "1"), R(0, "Last Descriptor Number", "4 Bit", "2"),
                  R(0, "ISO 639 Language Code", "24 Bit", "0x646575", deuText), R(0, "Length Of Items", "8 Bit", "8"),
                  R(0, "Items Loop"), R(1, "Item Entry"), R(2, "Item Description Length", "8 Bit", "3"),
                  R(2, "Item Description", "3 Chars", "Reg"), R(2, "Item Length", "8 Bit", "3"), R(2, "Item", "3 Chars", "Abc"),
                  R(0, "Text Length", "8 Bit", "2"), R(0, "Text", "2 Chars", "Xy")}});
    c.push_back({"time shifted event", D(0x4F, {0, 1, 0, 2}), -1,
                 {R(0, "Reference Service ID", "16 Bit", "0x0001"), R(0, "Reference Event ID", "16 Bit", "0x0002")}});
    // 0xF1 gives reserved 15 and stream content 1. The component type text depends on both content
    // and type. All bytes after the language code are the text, and its length is shown as "5
    // Bytes".
    c.push_back({"component, text of 5 characters", D(0x50, {0xF1, 0x03, 0x05, 'd', 'e', 'u', 'H', 'e', 'l', 'l', 'o'}), -1,
                 {R(0, "Reserved For Future Use", "4 Bit", "15"), R(0, "Stream Content", "4 Bit", "1", StreamContentToText(1)),
                  R(0, "Component Type", "8 Bit", "3", ComponentTypeToText(1, 3)), R(0, "Component Tag", "8 Bit", "5"),
                  R(0, "ISO 639 Language Code", "24 Bit", "0x646575", deuText), R(0, "Text", "5 Bytes", "Hello")}});
    {
        // 0x99 splits as 1 001 1 001: entry point 1, one horizontal cell, reserved 1, one vertical
        // cell.
        TDynByteArray p{0x99};
        std::vector<std::string> rows{R(0, "Mosaic Entry Point", "1 Bit", "1"),
                                      R(0, "Number Of Horizontal Elementary Cells", "3 Bit", "1", HorizontalCellCountToText(1)),
                                      R(0, "Reserved For Future Use", "1 Bit", "1"),
                                      R(0, "Number Of Vertical Elementary Cells", "3 Bit", "1", VerticalCellCountToText(1)),
                                      R(0, "Mosaic Cell Loop")};
        // One mosaic cell per linkage value 0 to 4. Each cell's logical id equals its linkage
        // value, so every linkage branch is covered by a single descriptor.
        for (uint8_t link = 0; link <= 4; ++link) {
            // logical_cell_id = link, reserved 0x7F, presentation 1; one elementary cell.
            const uint16_t head = static_cast<uint16_t>((link << 10) | (0x7F << 3) | 1);
            // After the two header bytes come the elementary cell field length 1 and one
            // elementary cell. 0xC2 gives reserved 3 and id 2. The linkage byte follows.
            for (uint8_t b : {uint8_t(head >> 8), uint8_t(head), uint8_t(1), uint8_t(0xC2), link})
                p.push_back(b);
            if (link == 1)
                for (uint8_t b : {0, 0x11})
                    p.push_back(b);
            if (link >= 2)
                for (uint8_t b : {0, 1, 0, 2, 0, 3})
                    p.push_back(b);
            if (link == 4)
                for (uint8_t b : {0, 4})
                    p.push_back(b);
            // The field length row is expected with "8 Bit" as its width and "1 Bytes" as its
            // value.
            for (const auto& r : std::vector<std::string>{
                     R(1, "Mosaic Cell Entry"), R(2, "Logical Cell ID", "6 Bit", DFormat("0x%2.2x", link)),
                     R(2, "Reserved For Future Use", "7 Bit", "0x7F"),
                     R(2, "Logical Cell Presentation Info", "3 Bit", "0x01", CellPresentationInfoToText(1)),
                     R(2, "Elementary Cell Field Length", "8 Bit", "1 Bytes"), R(2, "Elementary Cell Loop"),
                     R(3, "Elementary Cell Entry"), R(4, "Reserved For Future Use", "2 Bit", "3"),
                     R(4, "Elementary Cell ID", "6 Bit", "0x02")})
                rows.push_back(r);
            // The rows for the ids that follow the linkage byte must come after the elementary
            // cell rows, in the same order as the bytes.
            for (const auto& r : MosaicLinkRows(link))
                rows.push_back(r);
        }
        c.push_back({"mosaic linkage 0 to 4", D(0x51, p), -1, rows});
    }
    c.push_back({"stream identifier", D(0x52, {0x07}), -1, {R(0, "Component Tag", "8 Bit", "0x07")}});
    // Each two-byte pair is one CA system id entry.
    c.push_back({"CA identifier", D(0x53, {0x0B, 0x00, 0x17, 0x02}), -1,
                 {R(0, "CA Identifier Loop"), R(1, "CA Identifier Entry"),
                  R(2, "CA System ID", "16 Bit", "0x0B00", CASystemIdToText(0x0B00)), R(1, "CA Identifier Entry"),
                  R(2, "CA System ID", "16 Bit", "0x1702", CASystemIdToText(0x1702))}});
    // 0x12 gives the two content nibbles 1 and 2. The level-2 text depends on both. 0x34 gives the
    // two user nibbles 3 and 4.
    c.push_back({"content", D(0x54, {0x12, 0x34}), -1,
                 {R(0, "Content Loop"), R(1, "Content Entry"),
                  R(2, "Content Nibble Level 1", "4 Bit", "1", ContentNibble1ToText(1)),
                  R(2, "Content Nibble Level 2", "4 Bit", "2", ContentNibblesToText(1, 2)), R(2, "User Nibble", "4 Bit", "3"),
                  R(2, "User Nibble", "4 Bit", "4")}});
    // Country 'DEU', then the rating byte 0x0C shown in hex with its text.
    c.push_back({"parental rating", D(0x55, {'D', 'E', 'U', 0x0C}), -1,
                 {R(0, "Parental Rating Loop"), R(1, "Parental Rating Entry"),
                  R(2, "Country Code", "24 Bit", "0x444555", CountryCodeToText(DEU)),
                  R(2, "Rating", "8 Bit", "0x0C", ParentalRatingToText(0x0C))}});
    // 0xE3 gives reserved 3, foreign 1 and connection type 3. 0xA9 gives reserved 1 and lengths 1,
    // 2 and 1. 0xA3 gives reserved 1 and lengths 2 and 3. The nine digits "412530123" are then cut
    // by these lengths into 4, 12, 5, 30 and 123.
    c.push_back({"telephone", D(0x57, {0xE3, 0xA9, 0xA3, '4', '1', '2', '5', '3', '0', '1', '2', '3'}), -1,
                 {R(0, "Reserved For Future Use", "2 Bit", "3"), R(0, "Foreign Availibility", "1 Bit", "1"),
                  R(0, "Connection Type", "5 Bit", "3"), R(0, "Reserved For Future Use", "1 Bit", "1"),
                  R(0, "Country Prefix Length", "2 Bit", "1"), R(0, "International Area Code Length", "3 Bit", "2"),
                  R(0, "Operator Code Length", "2 Bit", "1"), R(0, "Reserved For Future Use", "1 Bit", "1"),
                  R(0, "National Area Code Length", "3 Bit", "2"), R(0, "Core Number Length", "4 Bit", "3"),
                  R(0, "Country Prefix", "1", "4"), R(0, "International Area Code", "2", "12"), R(0, "Operator Code", "1", "5"),
                  R(0, "National Area Code", "2", "30"), R(0, "Core Number", "3", "123")}});
    {
        // Five time-of-change bytes copied into every entry. The row shows them as spaced hex, and
        // the expected info holds only a date, no time.
        const std::vector<uint8_t> toc{0xC0, 0x79, 0x12, 0x45, 0x00};
        TDynByteArray p;
        std::vector<std::string> rows{R(0, "Local Time Offset Loop")};
        // The entries differ only in the byte holding a 6-bit region, a reserved bit and a
        // polarity bit. 0x1E gives region 7 with polarity 0. 0x03 gives region 0 with polarity 1.
        // 0xF6 gives region 61 with polarity 0. This covers one plain, one zero and one reserved
        // region value.
        const struct {
            uint8_t RegionByte;
            std::string Region, RegionInfo, Polarity, PolarityInfo;
        } entries[] = {{0x1E, "7", "Time Zone 7", "0", "Positive (+)"},
                       {0x03, "0", "No Time Zone Extension Used", "1", "Negative (-)"},
                       {0xF6, "61", "Reserved", "0", "Positive (+)"}};
        // Each entry is 13 bytes: country 'DEU', the region byte, offset 0x0130 (1h:30m), the five
        // change bytes and next offset 0x0200 (2h:0m).
        for (const auto& e : entries) {
            for (uint8_t b : {uint8_t('D'), uint8_t('E'), uint8_t('U'), e.RegionByte, uint8_t(0x01), uint8_t(0x30)})
                p.push_back(b);
            p.insert(p.end(), toc.begin(), toc.end());
            p.push_back(0x02);
            p.push_back(0x00);
            for (const auto& r : std::vector<std::string>{
                     R(1, "Local Time Offset Entry"), R(2, "Country Code", "24 Bit", "0x444555", CountryCodeToText(DEU)),
                     R(2, "Country Region ID", "6 Bit", e.Region, e.RegionInfo), R(2, "Reserved", "1 Bit", "1"),
                     R(2, "Local Time Offset Polarity", "1 Bit", e.Polarity, e.PolarityInfo),
                     R(2, "Local Time Offset", "16 Bit", "0x0130", "1h:30m"),
                     R(2, "Time of Change", "40 Bit", "0xC0 0x79 0x12 0x45 0x00", "13.10.1993"),
                     R(2, "Next Time Offset", "16 Bit", "0x0200", "2h:0m")})
                rows.push_back(r);
        }
        c.push_back({"local time offset", D(0x58, p), -1, rows});
    }
    // The subtitling type and composition page are shown in decimal, while the ancillary page is
    // shown in hex.
    c.push_back({"subtitling", D(0x59, {'d', 'e', 'u', 0x10, 0, 2, 0, 3}), -1,
                 {R(0, "Subtitling Loop"), R(1, "Subtitling Entry"), R(2, "ISO 639 Language Code", "24 Bit", "0x646575", deuText),
                  R(2, "Subtitling Type", "8 Bit", "16"), R(2, "Composition Page", "16 Bit", "2"),
                  R(2, "Ancillary Page ID", "16 Bit", "0x0003")}});
    // The component tag comes before the loop. Each entry holds a language, a length and the
    // description text.
    c.push_back({"multilingual component", D(0x5E, {5, 'd', 'e', 'u', 4, 'T', 'e', 'x', 't'}), -1,
                 {R(0, "Component Tag", "8 Bit", "0x05"), R(0, "Multilingual Component Loop"),
                  R(1, "Multilingual Component Entry"), R(2, "ISO 639 Language Code", "24 Bit", "0x646575", deuText),
                  R(2, "Text Length", "8 Bit", "4"), R(2, "Component Description", "4", "Text")}});
    // 0x45 splits as 01 000101: size 1, leak rate 5. The remaining 0xFF is dumped as reserved.
    c.push_back({"short smoothing buffer", D(0x61, {0x45, 0xFF}), -1,
                 {R(0, "Smoothing Buffer Size", "2 Bit", "1", SBSizeToText(1)),
                  R(0, "Smoothing Buffer Leak Rate", "6 Bit", "5", SBLeakRateToText(5)), R(0, "DVB Reserved", "1 Bytes", "ff ")}});
    // Two 24-bit groups give 3/100 and 3/200. The last 16 bits, 0xC010, give reserved 3 and a
    // 14-bit buffer of 16.
    c.push_back({"partial transport stream", D(0x63, {0xC0, 0x00, 0x64, 0xC0, 0x00, 0xC8, 0xC0, 0x10}), -1,
                 {R(0, "DVB Reserved For Future Use", "2 Bit", "3"), R(0, "Peak Rate", "22 Bit", "100"),
                  R(0, "DVB Reserved For Future Use", "2 Bit", "3"), R(0, "Minimum Overall Smoothing Rate", "22 Bit", "200"),
                  R(0, "DVB Reserved For Future Use", "2 Bit", "3"), R(0, "Maximum Overall Smoothing Buffer", "14 Bit", "16")}});
    c.push_back({"scrambling", D(0x65, {0x01}), -1, {R(0, "Scrambling Mode", "8 Bit", "1", ScramblingModeToText(1))}});
    // With all four flags 0, no optional byte is read. The additional info row still appears,
    // empty.
    c.push_back({"AC-3 all flags 0", D(0x6A, {0x0F}), -1,
                 {R(0, "Component Type Flag", "1 Bit", "0", "No Component Type Field Present"),
                  R(0, "BSID Flag", "1 Bit", "0", "No BSID Field Present"), R(0, "Main ID Flag", "1 Bit", "0", "No Main ID Field Present"),
                  R(0, "ASVC Flag", "1 Bit", "0", "No ASVC Field Present"), R(0, "Reserved", "4 Bit", "15"),
                  R(0, "Additional Info", "0 Bytes", "")}});
    // 0xF0 sets all four flags, so the next four bytes are read in flag order. The final 0xAA is
    // left over as additional info.
    c.push_back({"AC-3 all flags 1", D(0x6A, {0xF0, 0x42, 0x08, 0x01, 0x02, 0xAA}), -1,
                 {R(0, "Component Type Flag", "1 Bit", "1", "Component Type Field Present"),
                  R(0, "BSID Flag", "1 Bit", "1", "BSID Field Present"), R(0, "Main ID Flag", "1 Bit", "1", "Main ID Field Present"),
                  R(0, "ASVC Flag", "1 Bit", "1", "ASVC Field Present"), R(0, "Reserved", "4 Bit", "0"),
                  R(0, "AC-3 Component Type", "8 Bit", "0x42"), R(0, "BS ID", "8 Bit", "0x08", "AC-3 Coding Version"),
                  R(0, "Main ID", "8 Bit", "0x01", "Main Audio Service"), R(0, "ASVC", "8 Bit", "0x02", "Associated Service(s)"),
                  R(0, "Additional Info", "1 Bytes", "aa ")}});
    c.push_back({"ancillary data", D(0x6B, {0x01}), -1,
                 {R(0, "Ancillary Data Identifier", "8 Bit", "0x01", AncillaryDataIdToText(1))}});
    // Indicator 0x0003. 0x18 splits as 0001 1 000: type 1, reference type 0, so no ids follow.
    // 0x29 splits as 0010 1 001: type 2, reference type 1, so the network, stream and service ids
    // and a component tag follow.
    c.push_back({"announcement support, reference types 0 and 1", D(0x6E, {0, 3, 0x18, 0x29, 0, 1, 0, 2, 0, 3, 4}), -1,
                 {R(0, "Announcement Support Indicator", "16 Bit", "3", AnnouncementSupportToText(3)),
                  R(0, "Announcement Support Loop"), R(1, "Announcement Support Entry"),
                  R(2, "Announcement Type", "4 Bit", "1", AnnouncementTypeToText(1)), R(2, "Reserved For Future Use", "1 Bit", "1"),
                  R(2, "Reference Type", "3 Bit", "0", ReferenceTypeToText(0)), R(1, "Announcement Support Entry"),
                  R(2, "Announcement Type", "4 Bit", "2", AnnouncementTypeToText(2)), R(2, "Reserved For Future Use", "1 Bit", "1"),
                  R(2, "Reference Type", "3 Bit", "1", ReferenceTypeToText(1)), R(2, "Original Network ID", "16 Bit", "0x0001"),
                  R(2, "Transport Stream ID", "16 Bit", "0x0002"), R(2, "Service ID", "16 Bit", "0x0003"),
                  R(2, "Component Tag", "8 Bit", "0x04")}});
    c.push_back({"adaptation field data", D(0x70, {0x01}), -1,
                 {R(0, "Adaptation Field Data Identifier", "8 Bit", "0x01", AdaptationFieldDataIdToText(1))}});

    // ---- hex dumps
    c.push_back({"tag 0x67 without decoder", D(0x67, {0x01, 0xAB, 0x00}), -1, {R(0, "Data", "3 Bytes", "01 ab 00 ")}});
    // An empty payload still yields one Data row with an empty value.
    c.push_back({"tag 0x67 zero payload", D(0x67, {}), -1, {R(0, "Data", "0 Bytes", "")}});
    // Tag 0xFF has no decoder here, so its payload is only dumped.
    c.push_back({"tag 0xFF", D(0xFF, {0x01, 0x02}), -1, {R(0, "Data", "2 Bytes", "01 02 ")}});
    return c;
}

// Decodes every case with its own specifier and renders it with a nil parent, so the rows start at
// level 0. Then the whole row list is compared.
TEST(DescriptorFieldNodes, EveryDescriptorGivesItsCompleteRowList)
{
    for (const auto& tc : Cases()) {
        // The case name is shown with any failure, so a mismatch can be traced to its table entry.
        SCOPED_TRACE(tc.Name);
        auto d = Decode(tc.Bytes, tc.Specifier);
        // ASSERT stops the whole test here, so the cases after a refused one go unchecked.
        ASSERT_NE(d, nullptr) << "the factory refused the case's bytes";
        TFieldTree tree;
        AddDescriptorNodes(&tree, nullptr, d.get());
        // Vector equality also fails on extra, missing or reordered rows, not just on differing
        // text.
        EXPECT_EQ(Rows(tree), tc.Rows);
    }
}

// Guards against a descriptor class that has no table case and so would go untested.
TEST(DescriptorFieldNodes, EveryClassBackedTagIsCoveredByACase)
{
    // Every tag with a class gets a case above (so a new class cannot silently fall back to a dump).
    std::set<uint8_t> covered;
    // Bytes[0] is the tag, because D always puts it first.
    for (const auto& tc : Cases())
        covered.insert(tc.Bytes[0]);
    for (int tag = 0x02; tag <= 0x7F; ++tag) {
        // Only tags of kind Catalogue are examined.
        if (GetDescriptorTagKind(static_cast<uint8_t>(tag)) != TDescriptorTagKind::Catalogue)
            continue;
        // Decoded with a 40-byte zero payload and without a specifier argument. A tag counts only
        // if this yields a class other than TUnknownDescriptor; a null result or an unknown
        // descriptor is skipped.
        auto d = Decode(D(static_cast<uint8_t>(tag), TDynByteArray(40, 0)));
        if (d && !dynamic_cast<TUnknownDescriptor*>(d.get())) {
            // On failure, the tag is printed in hex.
            EXPECT_TRUE(covered.count(static_cast<uint8_t>(tag))) << "tag 0x" << std::hex << tag;
        }
    }
}

TEST(DescriptorFieldNodes, BcdDigitAboveNineGivesZero)
{
    // These are the satellite case's bytes with one nibble changed in each BCD field: the
    // frequency ends in A, and the orbital position reads 0x019A.
    auto d = Decode(D(0x43, {0x01, 0x17, 0x50, 0x0A, 0x01, 0x9A, 0xA1, 0x02, 0x75, 0x00, 0x03}));
    ASSERT_NE(d, nullptr);
    TFieldTree tree;
    AddDescriptorNodes(&tree, nullptr, d.get());
    const auto rows = Rows(tree);
    // One non-decimal digit makes the whole quantity read as zero, not just that digit. The hex
    // value column still shows the raw bits.
    EXPECT_EQ(rows[0], R(0, "Frequency", "32 Bit", "0x0117500A", "0,00000 GHz"));
    EXPECT_EQ(rows[1], R(0, "Orbital Position", "16 Bit", "0x019A", "0,0°"));
}

TEST(DescriptorFieldNodes, UnsignedFieldsStayPositive)
{
    // Terrestrial centre frequency 0xE931A84E (39,123,456,780 Hz): no negative number anywhere.
    auto d = Decode(D(0x5A, {0xE9, 0x31, 0xA8, 0x4E, 0x1F, 0x82, 0x0B, 0, 0, 0, 0}));
    ASSERT_NE(d, nullptr);
    TFieldTree tree;
    AddDescriptorNodes(&tree, nullptr, d.get());
    // 0xE931A84E is 3912345678 unsigned; at 10 Hz per unit that gives 39123,456780 MHz.
    EXPECT_EQ(Rows(tree)[0], R(0, "Centre Frequency", "32 Bit", "0xE931A84E", "39123,456780 MHz"));
    // Coding type 3, so the list entry is read in binary. Its value column shows the unsigned
    // decimal 3912345678.
    auto list = Decode(D(0x62, {0xFF, 0xE9, 0x31, 0xA8, 0x4E}));
    TFieldTree listTree;
    AddDescriptorNodes(&listTree, nullptr, list.get());
    EXPECT_EQ(Rows(listTree).back(), R(2, "Centre Frequency", "32 Bit", "3912345678", "39123,456780 MHz"));
}

TEST(DescriptorFieldNodes, CAPIDMeaningFollowsWhereTheDescriptorSits)
{
    // A CA descriptor without private data: PID 0x01F0 below reserved bits 111.
    auto ca = Decode(D(0x09, {0x0B, 0x00, 0xE1, 0xF0}));
    ASSERT_NE(ca, nullptr);
    const struct {
        const char* Grandparent; // nullptr: the descriptor node is at the top level
        const char* Info;
    } cases[] = {{"Program Map Entry", "ECM (Entitlement Control Message)"},
                 {"Program Info Descriptors", "ECM (Entitlement Control Message)"},
                 {"CA Descriptor Loop", "EMM (Entitlement Management Message)"},
                 {"Transport Stream Entry", ""},
                 {nullptr, ""}};
    // Each case builds a fresh tree, so Find sees only one CA PID. The PID row sits under the
    // descriptor node, which sits under `grand`; the name of `grand` picks the info text. Names
    // other than the first three give empty info.
    for (const auto& c : cases) {
        TFieldTree tree;
        TFieldNode* grand = c.Grandparent ? tree.AddChild(nullptr, c.Grandparent) : nullptr;
        // Unlike AddDescriptorNodes, this adds a node for the descriptor itself and returns it;
        // the field rows go beneath that node.
        TFieldNode* node = AddDescriptorNode(&tree, grand, ca.get());
        ASSERT_NE(node, nullptr);
        const TFieldNode* pid = Find(tree, "CA PID");
        ASSERT_NE(pid, nullptr);
        EXPECT_EQ(pid->Data.Value, "0x01F0");
        // Info is held as UTF-16, so it is converted before comparing with the UTF-8 literal.
        EXPECT_EQ(Utf16ToUtf8(pid->Data.Info), c.Info) << (c.Grandparent ? c.Grandparent : "top level");
    }
    // The detail tree: the field rows alone with a nil parent.
    TFieldTree detail;
    // With only the field rows and no ancestors, there is no position to take a meaning from, so
    // the info stays empty.
    AddDescriptorNodes(&detail, nullptr, ca.get());
    EXPECT_EQ(Find(detail, "CA PID")->Data.Info, u"");
}

TEST(DescriptorFieldNodes, NilArgumentsAddNothing)
{
    // The tag 0x52 case from the table. Here it is only used with a nil tree.
    auto d = Decode(D(0x52, {0x07}));
    TFieldTree tree;
    // A nil tree must add nothing. A nil descriptor must add nothing as well.
    AddDescriptorNodes(nullptr, nullptr, d.get());
    AddDescriptorNodes(&tree, nullptr, nullptr);
    // With a nil descriptor, AddDescriptorNode returns nullptr instead of a node.
    EXPECT_EQ(AddDescriptorNode(&tree, nullptr, nullptr), nullptr);
    EXPECT_EQ(tree.NodeCount(), 0u);
}

TEST(DescriptorFieldNodes, LengthFieldsAreShownNotUsedAsBounds)
{
    // Objects whose length fields disagree with what they hold: the rows follow the held data.
    TServiceDescriptor s;
    // The provider length says 200 but only "AB" is held. The length column echoes 200, while the
    // value shows just the held text.
    s.ProviderNameLength = 200;
    s.RawProviderName = "AB";
    // The opposite mismatch: length 0 while nine characters are held. The whole held name is still
    // shown.
    s.ServiceNameLength = 0;
    s.RawServiceName = "Long name";
    TFieldTree tree;
    AddDescriptorNodes(&tree, nullptr, &s);
    const auto rows = Rows(tree);
    // Index 2 is the provider name row and index 4 the service name row, after the type and
    // provider length rows.
    EXPECT_EQ(rows[2], R(0, "Service Provider Name", "200 Chars", "AB"));
    EXPECT_EQ(rows[4], R(0, "Service Name", "0 Chars", "Long name"));

    TCarouselIdentifierDescriptor car;
    // Format id 1 makes the format specifier rows appear, including the object key rows.
    car.FormatId = 1;
    // The key data row reports the bytes actually held (0 Bytes), not the claimed 50.
    car.FormatSpecifier.ObjectKeyLength = 50; // holds no key bytes
    TFieldTree t2;
    AddDescriptorNodes(&t2, nullptr, &car);
    EXPECT_EQ(Find(t2, "Object Key Data")->Data.Length, "0 Bytes");

    // A class object under a tag it does not decode is dumped from its own bytes, never misread.
    TStreamIdentifierDescriptor odd;
    // 0x43 is the satellite delivery tag, which a stream identifier object does not decode. The
    // row list is chosen by the tag, so the result is a dump rather than the satellite fields.
    odd.Tag = 0x43;
    odd.Length = 1;
    odd.ComponentTag = 0x07;
    TFieldTree t3;
    AddDescriptorNodes(&t3, nullptr, &odd);
    // The dump is built from the object's own field, ComponentTag 0x07, together with Length 1.
    EXPECT_EQ(Rows(t3), std::vector<std::string>{R(0, "Data", "1 Bytes", "07 ")});
}

} // namespace

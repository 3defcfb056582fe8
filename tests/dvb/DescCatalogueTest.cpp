// The whole tag table: every tag 0x00-0xFF under no specifier, 0x28 and 0x29 gives its class, its
// PrivateDataSpecifier and its report; every class round-trips a well-formed sample and copies.
#include "DVB_DescDVB2.h"
#include "DVB_DescDVB3.h"
#include "DVB_DescEvent.h"
#include "DVB_DescMPEG.h"
#include "DVB_DescNetwork.h"
#include "DVB_DescPrivate.h"
#include "DVB_Utils.h"
#include "DescFixture.h"
#include "DvbTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <typeindex>

using namespace dvbtest;

namespace {

// Pairs the class a tag must decode to with a payload of that class that decodes cleanly, so one
// table drives both the class check and the round-trip check.
struct TSample {
    // A type_index rather than a type_info, so it can be stored in the map and compared against
    // the dynamic type of a decoded descriptor.
    std::type_index Class;
    TDynByteArray Payload;
};

// One well-formed payload per class.
const std::map<uint8_t, TSample>& Samples()
{
    // Built once on first call and shared by every test. A tag missing from this table has no
    // class of its own under any specifier. 0x83 and 0x87 are missing because their class depends
    // on the specifier.
    static const std::map<uint8_t, TSample> samples = {
        {0x02, {typeid(TVideoStreamDescriptor), {0x8A, 0x48, 0x5F}}},
        {0x03, {typeid(TAudioStreamDescriptor), {0xDD}}},
        {0x04, {typeid(THierarchyDescriptor), {0xF3, 0xC5, 0x81, 0x7F}}},
        {0x05, {typeid(TRegistrationDescriptor), {'H', 'D', 'M', 'V', 0xFF}}},
        {0x06, {typeid(TDataStreamAlignmentDescriptor), {0x02}}},
        {0x07, {typeid(TTargetBackgroundGridDescriptor), {0x1E, 0x00, 0x43, 0x82}}},
        {0x08, {typeid(TVideoWindowDescriptor), {0x00, 0x28, 0x01, 0x4F}}},
        {0x09, {typeid(TCADescriptor), {0x06, 0x04, 0xE1, 0x00}}},
        {0x0A, {typeid(TISO639LanguageCodeDescriptor), {'d', 'e', 'u', 0x01}}},
        {0x0B, {typeid(TSystemClockDescriptor), {0xC5, 0x7F}}},
        {0x0C, {typeid(TMultiplexBufferUtilizationDescriptor), {0x81, 0x00, 0x7F, 0xFF}}},
        {0x0D, {typeid(TCopyrightDescriptor), {0, 0, 0, 7, 0x42}}},
        {0x0E, {typeid(TMaximumBitrateDescriptor), {0xC0, 0x27, 0x10}}},
        {0x0F, {typeid(TPrivDataIndDescriptor), {'A', 'B', 'C', 'D'}}},
        {0x10, {typeid(TSmoothingBufferDescriptor), {0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x00}}},
        {0x11, {typeid(TSystemTargetDecoderDescriptor), {0xFF}}},
        {0x12, {typeid(TIBPDescriptor), {0x80, 0x0F}}},
        {0x13, {typeid(TCarouselIdentifierDescriptor), {0, 0, 0, 1, 0x00, 0xAA}}},
        {0x14, {typeid(TAssociationTagDescriptor), {0x00, 0x0B, 0x00, 0x00, 0x08, 0x80, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {0x40, {typeid(TNetworkNameDescriptor), {'N', 'e', 't'}}},
        {0x41, {typeid(TServiceListDescriptor), {0x00, 0x01, 0x01, 0x00, 0x02, 0x19}}},
        {0x42, {typeid(TStuffingDescriptor), {0xFF, 0xFF}}},
        {0x43, {typeid(TSatDelivSysDescriptor), {0x01, 0x19, 0x20, 0x00, 0x01, 0x92, 0xA5, 0x02, 0x75, 0x00, 0x03}}},
        {0x44, {typeid(TCableDelivSysDescriptor), {0x03, 0x12, 0x00, 0x00, 0xFF, 0xF2, 0x03, 0x00, 0x69, 0x00, 0x05}}},
        {0x45, {typeid(TVBIDataDescriptor), {0x04, 0x02, 0xE5, 0x17}}},
        {0x46, {typeid(TVBITeletextDescriptor), {'d', 'e', 'u', 0x09, 0x00}}},
        {0x47, {typeid(TBouquetNameDescriptor), {'B', 'q'}}},
        {0x48, {typeid(TServiceDescriptor), {0x01, 0x01, 'P', 0x01, 'S'}}},
        {0x49, {typeid(TCountryAvailibilityDescriptor), {0x80, 'D', 'E', 'U'}}},
        {0x4A, {typeid(TLinkageDescriptor), {0, 1, 0, 0x85, 0, 0x10, 0x08, 0x10, 0x12, 0x34, 0x56, 0x78, 0x9A}}},
        {0x4B, {typeid(TNVODReferenceDescriptor), {0x00, 0x01, 0x00, 0x85, 0x00, 0x10}}},
        {0x4C, {typeid(TTimeShiftedServiceDescriptor), {0x12, 0x34}}},
        {0x4D, {typeid(TShortEventDescriptor), {'d', 'e', 'u', 2, 'T', 'i', 1, 'x'}}},
        {0x4E, {typeid(TExtendedEventDescriptor), {0x00, 'd', 'e', 'u', 0x00, 0x01, 'x'}}},
        {0x4F, {typeid(TTimeShiftedEventDescriptor), {0x00, 0x01, 0x00, 0x02}}},
        {0x50, {typeid(TComponentDescriptor), {0xF1, 0x03, 0x01, 'd', 'e', 'u', 'V'}}},
        {0x51, {typeid(TMosaicDescriptor), {0x22, 0x04, 0x00, 0x00, 0x00}}},
        {0x52, {typeid(TStreamIdentifierDescriptor), {0x01}}},
        {0x53, {typeid(TCAIdentifierDescriptor), {0x0B, 0x00}}},
        {0x54, {typeid(TContentDescriptor), {0x12, 0x00}}},
        {0x55, {typeid(TParentalRatingDescriptor), {'D', 'E', 'U', 0x05}}},
        {0x56, {typeid(TTeletextDescriptor), {'d', 'e', 'u', 0x09, 0x00}}},
        {0x57, {typeid(TTelephoneDescriptor), {0xC0, 0x80, 0x80}}},
        {0x58, {typeid(TLocalTimeOffsetDescriptor),
                {'D', 'E', 'U', 0x02, 0x01, 0x00, 0xE3, 0x5B, 0x02, 0x00, 0x00, 0x02, 0x00}}},
        {0x59, {typeid(TSubTitlingDescriptor), {'d', 'e', 'u', 0x10, 0, 1, 0, 1}}},
        {0x5A, {typeid(TTerrestDelivSysDescriptor), {0x02, 0xFA, 0xF0, 0x80, 0x1F, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {0x5B, {typeid(TMultiNetNameDescriptor), {'d', 'e', 'u', 1, 'N'}}},
        {0x5C, {typeid(TMultiBouquetNameDescriptor), {'d', 'e', 'u', 1, 'B'}}},
        {0x5D, {typeid(TMultiServiceNameDescriptor), {'d', 'e', 'u', 1, 'P', 1, 'S'}}},
        {0x5E, {typeid(TMultiComponentDescriptor), {0x01, 'd', 'e', 'u', 1, 'C'}}},
        {0x5F, {typeid(TPrivDataSpecDescriptor), {0x00, 0x00, 0x00, 0x29}}},
        {0x60, {typeid(TServiceMoveDescriptor), {0, 1, 0, 2, 0, 3}}},
        {0x61, {typeid(TShortSmoothingBufferDescriptor), {0x41}}},
        {0x62, {typeid(TFreqListDescriptor), {0xFD, 0x01, 0x23, 0x45, 0x67}}},
        {0x63, {typeid(TPartialTSDescriptor), {0xC0, 0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xC0, 0x10}}},
        {0x64, {typeid(TDataBroadcastDescriptor), {0x00, 0x05, 0x01, 0x00, 'd', 'e', 'u', 0x00}}},
        {0x65, {typeid(TScramblingDescriptor), {0x01}}},
        {0x66, {typeid(TDataBroadcastIDDescriptor), {0x00, 0x0A}}},
        {0x6A, {typeid(TAC3Descriptor), {0x00}}},
        {0x6B, {typeid(TAncillaryDataDescriptor), {0x01}}},
        {0x6C, {typeid(TCellListDescriptor), {0x00, 0x01, 0x10, 0x00, 0x20, 0x00, 0x00, 0x10, 0x01, 0x00}}},
        {0x6D, {typeid(TCellFreqLinkDescriptor), {0x00, 0x01, 0x02, 0xFA, 0xF0, 0x80, 0x00}}},
        {0x6E, {typeid(TAnnouncementSupportDescriptor), {0x00, 0x01, 0x08}}},
        {0x6F, {typeid(TApplicationSignallingDescriptor), {0x00, 0x10, 0xE1}}},
        {0x70, {typeid(TAdaptationFieldDataDescriptor), {0x01}}},
        {0x71, {typeid(TServiceIndentifierDescriptor), {'a', 'b'}}},
        {0x72, {typeid(TServiceAvailabilityDescriptor), {0x80, 0x00, 0x01}}},
        {0x79, {typeid(TS2SatDelivSysDescriptor), {0x40, 0x07}}},
    };
    // Returns a reference to the one static map, so the find and end calls made elsewhere compare
    // iterators of the same container.
    return samples;
}

// A payload that both logical channel classes and the raw classes take.
TDynByteArray PayloadFor(uint8_t tag)
{
    // A tag with a sample gets the sample's payload.
    const auto it = Samples().find(tag);
    if (it != Samples().end()) return it->second.Payload;
    // 0x83 and 0x87 get payloads that decode as logical channel descriptors under specifier 0x29
    // and are taken as raw bytes under any other specifier.
    if (tag == 0x83) return {0x00, 0x01, 0xC0, 0x05};
    if (tag == 0x87) return {0x01, 0x00, 'D', 'E', 'U', 0x00};
    // Every remaining tag gets the three bytes 1, 2, 3, which the unknown and user-defined classes
    // must keep as raw bytes.
    return {1, 2, 3};
}

} // namespace

// Runs 768 cases, one per specifier and tag. The expected class follows a fixed precedence: a
// sample tag first, then 0x83 or 0x87 only under 0x29, then the range 0x80 to 0xFE as
// user-defined, and anything left as unknown. For example, 0x83 under 0x28 falls through to the
// range branch and must give TUserDefinedDescriptor with specifier -1.
TEST(DescCatalogue, EveryTagUnderEverySpecifier)
{
    // -1 is the value a fresh context starts with, as the next test checks, so it stands for no
    // specifier in force.
    for (int32_t specifier : {-1, 0x28, 0x29}) {
        for (int tag = 0; tag < 256; ++tag) {
            // Names the failing pair in any assertion message; std::hex only affects this message,
            // so the tag prints as hex.
            SCOPED_TRACE(testing::Message() << "specifier " << specifier << " tag 0x" << std::hex << tag);
            const uint8_t t = static_cast<uint8_t>(tag);
            const TDynByteArray bytes = Desc(t, PayloadFor(t));
            // Defaults for the final else branch: the unknown class, no specifier recorded, and no
            // report unless the tag kind decides otherwise.
            std::type_index expected = typeid(TUnknownDescriptor);
            int32_t pds = -1;
            bool reported = false;
            const auto it = Samples().find(t);
            if (it != Samples().end()) {
                expected = it->second.Class;
            } else if (specifier == 0x29 && t == 0x83) {
                expected = typeid(TLogicalChannelDescriptorV1);
                pds = 0x29;
            } else if (specifier == 0x29 && t == 0x87) {
                expected = typeid(TLogicalChannelDescriptorV2);
                pds = 0x29;
            } else if (t >= 0x80 && t <= 0xFE) {
                expected = typeid(TUserDefinedDescriptor);
            } else {
                // Only an Unassigned tag must produce a report. A tag that is not Unassigned must
                // then be Reserved, and it decodes to the unknown class without a report.
                reported = GetDescriptorTagKind(t) == TDescriptorTagKind::Unassigned;
                EXPECT_TRUE(reported || GetDescriptorTagKind(t) == TDescriptorTagKind::Reserved);
            }
            // A fresh context for every case, so neither a specifier nor a pending report carries
            // over from the previous tag.
            TDescriptorContext ctx;
            ctx.CurrentPrivateDataSpecifier = specifier;
            std::vector<std::string> reports;
            // Reports are collected through the callback and compared only after the explicit
            // ReportUnknownDescriptors call below.
            ctx.OnUnknownDescriptors = [&](const std::string& text) { reports.push_back(text); };
            std::unique_ptr<TBasicDescriptor> slot;
            // The return value is the number of bytes consumed, and it must cover the whole
            // descriptor, header included.
            ASSERT_EQ(CreateDescriptor(ctx, slot, bytes), static_cast<int32_t>(bytes.size()));
            ASSERT_TRUE(slot);
            // typeid on the dereferenced pointer gives the dynamic class; its name is printed on a
            // mismatch.
            EXPECT_EQ(std::type_index(typeid(*slot)), expected) << typeid(*slot).name();
            // Only the two logical channel classes record the specifier. Every other class keeps
            // -1, even under 0x28 or 0x29.
            EXPECT_EQ(slot->PrivateDataSpecifier, pds);
            EXPECT_EQ(slot->Tag, t);
            ctx.ReportUnknownDescriptors();
            char text[40];
            // The expected text, with two lower-case hex digits and a trailing space. For example,
            // tag 3 would give "Unknown Descriptor(s): 0x03 ", which easily fits in 40 chars.
            std::snprintf(text, sizeof text, "Unknown Descriptor(s): 0x%02x ", tag);
            EXPECT_EQ(reports, reported ? std::vector<std::string>{text} : std::vector<std::string>{});
            // Also covers the copy checks that the file header names, under the same specifier
            // that was used to decode.
            EXPECT_TRUE(RoundTrips(*slot, bytes, specifier));
            // A specifier descriptor sets the specifier for what follows; nothing else changes it.
            EXPECT_EQ(ctx.CurrentPrivateDataSpecifier, t == 0x5F ? 0x29 : specifier);
        }
    }
}

// A 0x5F descriptor too short for its four-byte value must fail the whole loop without touching
// the specifier. A well-formed one, built by GetData, must set the specifier before the next
// descriptor is decoded.
TEST(DescCatalogue, SpecifierComesFromTheParsedValue)
{
    // Mended: a 0x5F descriptor shorter than its value took b2-b5 from the next descriptor, so the
    // next descriptor's bytes decided the class of later 0x83/0x87. Now it fails, the specifier stays.
    const TDynByteArray loop = Cat({Desc(0x5F, {0x00, 0x00}), Desc(0x00, {0x29}), Desc(0x83, {0x00, 0x01, 0xC0, 0x05})});
    TDescriptorContext ctx;
    int messages = 0;
    // Counts calls to OnMessage; the failure must produce no message at all.
    ctx.OnMessage = [&](const std::string&) { ++messages; };
    TBasicDescriptorArray list;
    size_t pos = 0;
    // The loop is read from offset 0 to the end of the buffer and must return false because its
    // first descriptor is malformed.
    EXPECT_FALSE(ReadDescriptorLoop(ctx, list, loop.data(), loop.size(), pos, loop.size()));
    // Still -1, so the partial 0x5F changed nothing.
    EXPECT_EQ(ctx.CurrentPrivateDataSpecifier, -1);
    EXPECT_EQ(messages, 0);
    // Reading stops at the failing descriptor, so only its slot was added; the 0x00 and 0x83
    // descriptors get no entries.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0]); // the failing element stays empty

    // 5F 04 00 00 00 29 as the generator builds it, then the logical channel descriptor it governs.
    TPrivDataSpecDescriptor pds;
    // Specifier and Length are set by hand. GetData writes the tag, Length and the specifier as
    // four big-endian bytes, as the expected output shows.
    pds.Specifier = 0x29;
    pds.Length = 4;
    TDynByteArray out;
    ASSERT_TRUE(pds.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x5F, 0x04, 0x00, 0x00, 0x00, 0x29}));
    // Appends a 0x83 descriptor with Length 4, so the loop holds two descriptors, 6 + 6 bytes.
    const TDynByteArray good = Cat({out, {0x83, 0x04, 0x00, 0x01, 0xC0, 0x05}});
    // A new context starting at -1, so only the 0x5F in the loop can make the specifier 0x29.
    TDescriptorContext ok;
    list.clear();
    pos = 0;
    ASSERT_TRUE(ReadDescriptorLoop(ok, list, good.data(), good.size(), pos, good.size()));
    EXPECT_EQ(ok.CurrentPrivateDataSpecifier, 0x29);
    // The second entry is V1 rather than user-defined, which shows the first descriptor's
    // specifier was applied before the second was decoded.
    EXPECT_EQ(typeid(*list[1]), typeid(TLogicalChannelDescriptorV1));
}

// Writes every sample as a fuzzing seed (byte 0 the specifier selector, then the descriptor) into the
// folder named by QZ_WRITE_FUZZ_SEEDS; nothing without it.
TEST(DescCatalogue, WriteFuzzSeeds)
{
    // getenv returns null when the variable is unset; the test then reports as skipped rather than
    // passed.
    const char* dir = std::getenv("QZ_WRITE_FUZZ_SEEDS");
    if (!dir) GTEST_SKIP() << "QZ_WRITE_FUZZ_SEEDS not set";
    int n = 0;
    for (int tag = 0; tag < 256; ++tag) {
        const uint8_t t = static_cast<uint8_t>(tag);
        // Seeds are written only for tags with a class of their own and for 0x83 and 0x87; the
        // fallback payload for other tags is not written.
        if (!Samples().count(t) && t != 0x83 && t != 0x87) continue;
        // Each descriptor is written once per selector value, so n advances by two for each tag
        // kept.
        for (uint8_t selector : {0, 2}) {
            const TDynByteArray bytes = Cat({{selector}, Desc(t, PayloadFor(t))});
            // Files are numbered seed-0, seed-1 and so on in loop order; binary mode keeps the
            // bytes untranslated, and an existing file of the same name is truncated.
            std::ofstream f(std::string(dir) + "/seed-" + std::to_string(n++), std::ios::binary);
            // ofstream::write takes a char pointer and a streamsize, hence both casts.
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
}

// Appends filler after every tag's descriptor and requires the decoder to stop at the descriptor's
// own end. Re-encoding must then give exactly the original bytes, under no specifier and under
// 0x29.
TEST(DescCatalogue, FillerAfterADescriptorShowsUpInNoField)
{
    // Every sample from a buffer with filler after it gives back exactly its own bytes.
    for (int32_t specifier : {-1, 0x29}) {
        for (int tag = 0; tag < 256; ++tag) {
            const uint8_t t = static_cast<uint8_t>(tag);
            SCOPED_TRACE(testing::Message() << "tag 0x" << std::hex << tag);
            const TDynByteArray bytes = Desc(t, PayloadFor(t));
            TDynByteArray withFiller = bytes;
            // Adds 64 bytes of 0xA5 after the descriptor; if the filler reached any field,
            // re-encoding would no longer match the original bytes.
            withFiller.insert(withFiller.end(), 64, 0xA5);
            int32_t r = 0;
            // r receives the number of bytes consumed.
            auto d = DecodeOne(withFiller, specifier, &r);
            // The count must stop at the descriptor's end, not at the end of the buffer.
            ASSERT_EQ(r, static_cast<int32_t>(bytes.size()));
            ASSERT_TRUE(d);
            EXPECT_TRUE(RoundTrips(*d, bytes, specifier));
        }
    }
}

TEST(DescCatalogue, MalformedPayloadsOfTheSystemsNetworkAndPrivateClasses)
{
    // Mended: each of these read past its Length (fields from the next descriptor or the CRC), asked
    // for a negative count, or read a variable part that does not fit. Now: -1, an empty slot, no
    // message box; from a buffer of exactly Length + 2 bytes and again with filler after it.
    struct Case {
        const char* what;
        TDynByteArray bytes;
        // -1 for no specifier; the LCN V2 cases use 0x29 because only under it does 0x87 decode as
        // that class.
        int32_t specifier;
    };
    // Builds a header followed by length zero bytes. For example, zeros(0x04, 3) gives 04 03 00 00
    // 00, five bytes in all.
    auto zeros = [](uint8_t tag, uint8_t length) {
        TDynByteArray b{tag, length};
        b.resize(length + 2u, 0x00);
        return b;
    };
    std::vector<Case> cases;
    // Length below the fixed part.
    const std::vector<std::pair<uint8_t, uint8_t>> fixedParts = {
        {0x02, 1}, {0x03, 1}, {0x04, 4}, {0x05, 4}, {0x06, 1}, {0x07, 4}, {0x08, 4}, {0x09, 4},
        {0x0B, 2}, {0x0C, 4}, {0x0D, 4}, {0x0E, 3}, {0x0F, 4}, {0x10, 6}, {0x11, 1}, {0x12, 2},
        {0x13, 4}, {0x14, 5}, {0x43, 11}, {0x44, 11}, {0x48, 3}, {0x49, 1}, {0x4A, 7}, {0x4C, 2},
        {0x79, 1}};
    // Each tag is given a Length one below its fixed part. For example, {0x43, 11} gives 0x43 with
    // Length 10 followed by ten zeros.
    for (const auto& [tag, fixed] : fixedParts) cases.push_back({"below the fixed part", zeros(tag, fixed - 1), -1});
    // Hand-built cases where the Length covers the fixed part but a variable part reaches past it.
    // For example, in 48 05 01 04 'A' 'B' 'C', the name length 4 follows the type byte, but only
    // three bytes remain inside Length 5.
    cases.insert(cases.end(), {
        {"video stream MPEG-2 part cut off", {0x02, 0x01, 0x28}, -1},
        {"video stream MPEG-2 part half there", {0x02, 0x02, 0x09, 0x00}, -1},
        {"VBI data entry past Length", {0x45, 0x04, 0x04, 0x03, 0xE5, 0x17}, -1},
        {"VBI data entry header cut", {0x45, 0x03, 0x04, 0x00, 0x07}, -1},
        {"provider name past Length", {0x48, 0x05, 0x01, 0x04, 'A', 'B', 'C'}, -1},
        {"service name past Length", {0x48, 0x05, 0x01, 0x00, 0x04, 'A', 'B'}, -1},
        {"linkage 0x08 network id cut", {0x4A, 0x09, 0, 1, 0, 2, 0, 3, 0x08, 0x10, 0x12}, -1},
        {"linkage 0x08 initial service id cut", {0x4A, 0x0B, 0, 1, 0, 2, 0, 3, 0x08, 0x10, 0x12, 0x34, 0x56}, -1},
        {"linkage 0x08 without b9", {0x4A, 0x07, 0, 1, 0, 2, 0, 3, 0x08}, -1},
        {"S2 scrambling fields cut", {0x79, 0x03, 0x80, 0x00, 0x00}, -1},
        {"S2 input stream id missing", {0x79, 0x04, 0xC0, 0x00, 0x00, 0x01}, -1},
        {"carousel key past Length", Cat({{0x13, 0x16, 0, 0, 0, 1, 0x01}, TDynByteArray(15, 0), {0x02, 0x4B}}), -1},
        {"carousel format specifier cut", {0x13, 0x06, 0, 0, 0, 1, 0x01, 0x05}, -1},
        {"association selector past Length", {0x14, 0x06, 0x00, 0x0C, 0x00, 0x02, 0x02, 0x01}, -1},
        {"LCN V2 name past Length", {0x87, 0x06, 0x01, 0x05, 'N', 'D', 'E', 'U'}, 0x29},
        {"LCN V2 channel loop past Length", {0x87, 0x0A, 0x01, 0x00, 'D', 'E', 'U', 0x08, 0, 1, 0xC0, 5}, 0x29},
        {"LCN V2 list header cut", {0x87, 0x0A, 0x01, 0x00, 'D', 'E', 'U', 0x00, 0x02, 0x00, 'S', 'W'}, 0x29},
    });
    for (const Case& c : cases) {
        // HexOf prints the case's bytes, so a failure shows the exact input.
        SCOPED_TRACE(testing::Message() << c.what << ": " << HexOf(c.bytes));
        // The check covers the file's stated outcome (-1, an empty slot, no message) for both
        // buffer forms.
        EXPECT_TRUE(RefusedAsMalformed(c.bytes, c.specifier));
    }
    // The same bytes under another specifier are raw user-defined descriptors and decode.
    int32_t r = 0;
    // The same bytes as the "LCN V2 name past Length" case; under 0x28 tag 0x87 falls in 0x80 to
    // 0xFE and is kept as a raw user-defined descriptor.
    EXPECT_TRUE(DecodeOne({0x87, 0x06, 0x01, 0x05, 'N', 'D', 'E', 'U'}, 0x28, &r));
    // All 8 bytes are consumed: the 2-byte header plus the 6 payload bytes that the Length claims.
    EXPECT_EQ(r, 8);
}

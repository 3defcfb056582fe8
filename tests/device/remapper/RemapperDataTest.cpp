/*
 * Tests the binary record of the remapper entry classes: the defaults after construction, the
 * exact layout of a full record and of its base-class prefixes, a read that restores every field
 * (including an unnormal 80-bit rate and received names byte for byte), refusal of every short
 * input with the record left unchanged, and the PID chosen for each Kind.
 */
#include "RemapperData.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Turns a list of byte values into a string, so the expected record can be written as a commented
// table.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b) s.push_back(static_cast<char>(v));
    return s;
}

std::string Saved(const TBasicData& r)
{
    TMemoryStream s;
    EXPECT_TRUE(r.SaveToStream(&s));
    return s.Data();
}

TPIDFilterData Sample()
{
    TPIDFilterData r("QAM", 2, 1);
    r.Kind = 5;
    r.ServiceID = 0x1234;
    r.ProviderName = "ARD";
    r.ProviderNameW = u"ARD";
    r.ServiceName = "\xC4"; // "Ä" as received (the stream's bytes, written as they are)
    r.ServiceNameW = u"\u00C4";
    r.ServiceType = 1;
    r.PMTPID = 0x0064;
    r.PCRPID = 0x0065;
    r.ESPID = 0x0065;
    r.ESShareCount = 2;
    r.StreamType = 0x1B;
    // The rate is set from its 10 raw bytes, not from a double, so the layout check sees them
    // exactly.
    const uint8_t rate[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    r.Rate = TExtended80::FromBytes(rate);
    r.TargetPID = 0x1388;
    r.NewServiceName = "N";
    r.Mode = 2;
    r.Parent = 7;
    r.Conflict = 3;
    // -1 is written as FF FF FF FF.
    r.Number = -1;
    return r;
}

// Strings are a 4-byte little-endian length plus their bytes. Wide strings count characters and
// take 2 bytes each. CASystemID and PCRShareCount keep their defaults.
const std::string kSampleBytes = Bytes({
    3, 0, 0, 0, 'Q', 'A', 'M',                 // ModuleName
    2, 0, 0, 0,                                // SlotIndex
    1, 0, 0, 0,                                // Channel
    5,                                         // Kind
    0x34, 0x12,                                // ServiceID
    3, 0, 0, 0, 'A', 'R', 'D',                 // ProviderName
    3, 0, 0, 0, 'A', 0, 'R', 0, 'D', 0,        // ProviderNameW
    1, 0, 0, 0, 0xC4,                          // ServiceName (as received)
    1, 0, 0, 0, 0xC4, 0,                       // ServiceNameW
    1,                                         // ServiceType
    0x64, 0,                                   // PMTPID
    0x65, 0,                                   // PCRPID
    0, 0, 0, 0,                                // PCRShareCount
    0x65, 0,                                   // ESPID
    2, 0, 0, 0,                                // ESShareCount
    0x1B,                                      // StreamType
    0xFF, 0xFF,                                // CASystemID
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10,             // Rate
    0x88, 0x13,                                // TargetPID
    0, 0, 0, 0,                                // NewProviderName
    1, 0, 0, 0, 'N',                           // NewServiceName
    2,                                         // Mode
    7, 0, 0, 0,                                // Parent
    3,                                         // Conflict
    0xFF, 0xFF, 0xFF, 0xFF,                    // Number
});

} // namespace

TEST(RemapperData, ConstructionValues)
{
    const TPIDFilterData r("DVB-S", 0, 1);
    EXPECT_EQ(r.Kind, 0);
    EXPECT_EQ(r.ServiceID, 0xFFFF);
    EXPECT_EQ(r.PMTPID, 0xFFFF);
    EXPECT_EQ(r.PCRPID, 0xFFFF);
    EXPECT_EQ(r.ESPID, 0xFFFF);
    EXPECT_EQ(r.CASystemID, 0xFFFF);
    EXPECT_EQ(r.PCRShareCount, 0);
    EXPECT_EQ(r.ESShareCount, 0);
    EXPECT_EQ(r.Rate.ToDouble(), 0.0);
    EXPECT_EQ(r.TargetPID, 0xFFFF);
    EXPECT_EQ(r.Mode, 0);
    EXPECT_EQ(r.Parent, -1);
    EXPECT_EQ(r.Conflict, 0);
    EXPECT_EQ(r.Number, -1);
}

TEST(RemapperData, BinaryFormOfEachClass)
{
    EXPECT_EQ(Saved(Sample()), kSampleBytes);
    // A record with every string empty writes four zero bytes per string: the smallest record.
    const TPIDFilterData empty("", 0, 0);
    // The record with all strings empty sets the minimum size.
    EXPECT_EQ(static_cast<int64_t>(Saved(empty).size()), kMinFilterRecordSize);
    // The lower classes write their own rows only.
    const TPIDFilterData s = Sample();
    // The last 21 bytes belong to the filter class: TargetPID 2, NewProviderName 4, NewServiceName
    // 5, Mode 1, Parent 4, Conflict 1, Number 4. The basic part is 7+4+4=15.
    EXPECT_EQ(Saved(static_cast<const TPIDData&>(TPIDData(s))), kSampleBytes.substr(0, kSampleBytes.size() - 21));
    EXPECT_EQ(Saved(TBasicData("QAM", 2, 1)), kSampleBytes.substr(0, 15));
}

TEST(RemapperData, ReadBackKeepsEveryFieldAndTheRateBytes)
{
    // An x87 value with no double equivalent (unnormal: integer bit clear) must come back unchanged.
    const uint8_t odd[10] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x08, 0xFF, 0x7F};
    TPIDFilterData src = Sample();
    src.Rate = TExtended80::FromBytes(odd);
    const std::string bytes = Saved(src);

    // The trailing bytes check that the reader stops at the record's end.
    TMemoryStream in(bytes + "tail");
    // The target starts with other values, so every field has to be overwritten.
    TPIDFilterData back("x", 9, 9);
    ASSERT_TRUE(back.LoadFromStream(&in));
    EXPECT_EQ(in.Position(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(back.ModuleName, "QAM");
    EXPECT_EQ(back.ServiceName, "\xC4");
    EXPECT_EQ(back.ServiceNameW, u"\u00C4");
    EXPECT_EQ(back.Rate, src.Rate);
    EXPECT_EQ(back.Parent, 7);
    EXPECT_EQ(back.Conflict, 3);
    EXPECT_EQ(back.Number, -1);
    EXPECT_EQ(Saved(back), bytes);

    // Received names keep their bytes whatever table they are in (selector included); the operator's
    // names are text, Windows-1252 in the stream.
    for (const std::string name : {"\x15Nord Gr\xC3\xBCn", "\x0BRMC D\xE9" "couverte", "Caf\xE9", "\x05\xD0"}) {
        SCOPED_TRACE(name);
        src.ServiceName = name;
        src.ProviderName = name + "!";
        src.NewServiceName = "Gr\xC3\xBCn";
        const std::string saved = Saved(src);
        // The received name is stored with its own byte count and unchanged bytes.
        EXPECT_NE(saved.find(std::string(1, char(name.size())) + std::string(3, '\0') + name), std::string::npos);
        // The UTF-8 "Grün" is stored in 4 bytes with 0xFC, and it reads back as UTF-8.
        EXPECT_NE(saved.find(std::string(1, '\x04') + std::string(3, '\0') + "Gr\xFCn"), std::string::npos);
        TMemoryStream again(saved);
        ASSERT_TRUE(back.LoadFromStream(&again));
        EXPECT_EQ(back.ServiceName, name);
        EXPECT_EQ(back.ProviderName, name + "!");
        EXPECT_EQ(back.NewServiceName, "Gr\xC3\xBCn");
    }

    // Reading the empty record sets Parent back to -1 from the 7 the target held.
    TMemoryStream emptyIn(Saved(TPIDFilterData("", 0, 0)));
    ASSERT_TRUE(back.LoadFromStream(&emptyIn));
    EXPECT_TRUE(back.ModuleName.empty());
    EXPECT_TRUE(back.ProviderNameW.empty());
    EXPECT_EQ(back.Parent, -1);
}

TEST(RemapperData, ShortDataIsRefusedWithoutChange)
{
    TPIDFilterData r("DVB-T", 4, 2);
    r.Kind = 3;
    const std::string before = Saved(r);
    // Every prefix shorter than the sample fails with the stream back at 0, and saving again shows
    // the record kept its bytes.
    for (size_t len = 0; len < kSampleBytes.size(); ++len) {
        TMemoryStream in(kSampleBytes.substr(0, len));
        EXPECT_FALSE(r.LoadFromStream(&in)) << "length " << len;
        EXPECT_EQ(in.Position(), 0) << "length " << len;
        EXPECT_EQ(Saved(r), before) << "length " << len;
    }
    // A string length beyond the data.
    TMemoryStream huge(Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a'}));
    // A length of 0x7FFFFFFF with only one byte behind it is refused.
    EXPECT_FALSE(r.LoadFromStream(&huge));
    EXPECT_EQ(Saved(r), before);
    EXPECT_FALSE(r.LoadFromStream(nullptr));
    EXPECT_FALSE(r.SaveToStream(nullptr));
}

TEST(RemapperData, EffectivePIDByKind)
{
    struct Case {
        uint8_t kind;
        uint16_t want;
    };
    // Kind 0 yields no PID, 1 and 2 the ServiceID, 3 PMTPID, 4 PCRPID, 5 to 9 ESPID, and 10 none
    // again.
    const Case cases[] = {{0, 0xFFFF}, {1, 0x0010}, {2, 0x0010}, {3, 0x0020}, {4, 0x0030}, {5, 0x0040},
                          {6, 0x0040}, {7, 0x0040}, {8, 0x0040}, {9, 0x0040}, {10, 0xFFFF}};
    TPIDFilterData r("DVB-C", 0, 1);
    r.ServiceID = 0x10;
    r.PMTPID = 0x20;
    r.PCRPID = 0x30;
    r.ESPID = 0x40;
    for (const Case& c : cases) {
        r.Kind = c.kind;
        EXPECT_EQ(GetEffectivePID(&r), c.want) << "kind " << int(c.kind);
    }
    // A null record yields 0xFFFF.
    EXPECT_EQ(GetEffectivePID(nullptr), 0xFFFF);
}

// Channel lists, cable delivery entries and their services: stream forms byte for byte, and damaged
// forms refused without touching the record.
#include "CableNITData.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a string from byte values, keeping the low 8 bits of each through the char cast, so
// expected forms with zero bytes inside can be written as plain lists.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// Saves any record through its SaveToStream into a fresh memory stream and returns the bytes
// written; a failed save is reported as a test failure, and whatever was written is still
// returned.
template <class T>
std::string FormOf(const T& record)
{
    TMemoryStream s;
    EXPECT_TRUE(record.SaveToStream(&s));
    return s.Data();
}

// Overwrites four bytes at offset at with v, least significant byte first, matching the
// little-endian counts and lengths in the forms: -1 writes FF FF FF FF and 1 writes 01 00 00 00;
// at + 3 must lie inside data.
void PutI32(std::string& data, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

// Sets every field away from the construction values checked in ConstructionValuesAndFormSizes; n
// shifts ServiceId and LogicalChannel, so the services built with 0 and 1 compare unequal.
std::unique_ptr<TServiceData> FullService(int n)
{
    auto s = std::make_unique<TServiceData>("DVB-S2", 3, 2);
    s->DeviceHost = "192.168.0.17";
    s->AutoAdded = 1;
    s->Name = "Das Erste HD \xC3\xA4";              // UTF-8 in memory, one cp1252 byte in the form
    s->NameW = u"Das Erste HD \u00E4\u20AC";
    s->ServiceId = static_cast<uint16_t>(0x2B66 + n);
    s->ReceivedName = "Das Erste";
    s->ReceivedServiceId = 0x2B66;
    s->ServiceType = 0x19;
    s->Visible = 0;
    s->LogicalChannel = 0x4001 + n;
    s->ChListId = 7;
    return s;
}

// An entry with every field set; the frequency holds bytes no double conversion would produce.
void FillEntry(TCableDescrData& e)
{
    e.DeviceHost = "10.1.2.3";
    e.OwnerIndex = 1;
    e.TransportStreamId = 0x0437;
    e.NetworkId = 0x0085;
    const uint8_t odd[10] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x07, 0x40};
    e.Frequency = TExtended80::FromBytes(odd);
    e.FECOuter = 2;
    e.Modulation = 5;
    e.SymbolRate = TExtended80::FromDouble(6.9);
    e.FECInner = 15;
    // Two services make the service count at offset 43 read 2 and start the first service's form
    // at 47.
    e.Services.push_back(FullService(0));
    e.Services.push_back(FullService(1));
}

} // namespace

TEST(ChListData, FormIsIdNameAndCountryCode)
{
    TChListData fresh;
    EXPECT_EQ(fresh.ListId, -1);
    EXPECT_EQ(fresh.Name, "");
    EXPECT_EQ(fresh.CountryCode, 0);

    TChListData l;
    l.ListId = 5;
    l.Name = "DK";
    l.CountryCode = ('D' << 16) | ('N' << 8) | 'K';
    const std::string form = FormOf(l);
    // CountryCode is ('D'<<16)|('N'<<8)|'K' = 0x444E4B and goes out as the four little-endian
    // bytes 4B 4E 44 00; before it come the id 5, the name length 2 and "DK", 14 bytes in all.
    EXPECT_EQ(form, Bytes({0x05, 0, 0, 0, 0x02, 0, 0, 0, 0x44, 0x4B, 0x4B, 0x4E, 0x44, 0x00}));

    TMemoryStream in(form);
    TChListData back;
    ASSERT_TRUE(back.LoadFromStream(&in));
    EXPECT_EQ(back, l);
    EXPECT_EQ(in.Position(), 14);
}

// A list the logical channel descriptor cannot carry is refused when read; the edges are accepted.
TEST(ChListData, ListsTheDescriptorCannotCarryAreRefused)
{
    // The id edges 0 and 255 and a 255-byte name load; ids below 0 or above 255 and a 256-byte
    // name are refused.
    struct Case {
        int32_t id;
        size_t nameBytes;
        bool accepted;
    } cases[] = {{0, 0, true}, {255, 255, true}, {-1, 2, false}, {256, 2, false}, {-7, 2, false}, {3, 256, false}};
    for (const auto& c : cases) {
        TChListData l;
        l.ListId = c.id;
        l.Name = std::string(c.nameBytes, 'N');
        l.CountryCode = 0x444555;
        TMemoryStream in(FormOf(l));
        TChListData target;
        // Preset with values that no case writes, so a refused load that touched the target would
        // show in the checks below.
        target.ListId = 9;
        target.Name = "alt";
        EXPECT_EQ(target.LoadFromStream(&in), c.accepted) << c.id << " / " << c.nameBytes;
        if (c.accepted) {
            EXPECT_EQ(target, l);
        } else {
            EXPECT_EQ(target.ListId, 9);
            EXPECT_EQ(target.Name, "alt");
            EXPECT_EQ(in.Position(), 0);
        }
    }
}

TEST(ChListData, ListCollectionRefusesRepeatedIdsAndDamagedCounts)
{
    auto make = [](int32_t id, const char* name) {
        auto l = std::make_unique<TChListData>();
        l->ListId = id;
        l->Name = name;
        l->CountryCode = 0x64656E;
        return l;
    };
    TChannelLists good;
    good.push_back(make(1, "Basis"));
    good.push_back(make(2, "Sport"));
    TMemoryStream out;
    ASSERT_TRUE(WriteChannelLists(&out, good));

    TChannelLists held;
    held.push_back(make(9, "alt"));
    auto expectRefused = [&](const std::string& data, const char* what) {
        TMemoryStream in(data);
        EXPECT_FALSE(ReadChannelLists(&in, held)) << what;
        ASSERT_EQ(held.size(), 1u) << what;
        EXPECT_EQ(held[0]->ListId, 9) << what;
        EXPECT_EQ(in.Position(), 0) << what;
    };

    std::string repeated = out.Data();
    // Offset 21 follows the count (4), the first id (4), its name length (4), "Basis" (5) and its
    // country code (4); writing 1 there repeats the first list's id.
    PutI32(repeated, 4 + 4 + 4 + 5 + 4, 1);  // the second list's id := the first's
    expectRefused(repeated, "repeated id");
    // -5 is negative, 3 promises a third list that the data lacks, and 0x7FFFFFFF is far past the
    // data; each must be refused before held changes.
    for (int32_t count : {-5, 3, 0x7FFFFFFF}) {
        std::string damaged = out.Data();
        PutI32(damaged, 0, count);
        expectRefused(damaged, "damaged count");
    }
    for (size_t cut = 0; cut < out.Data().size(); ++cut) expectRefused(out.Data().substr(0, cut), "truncated");

    // After every refusal held still has its one list; the good form leaves exactly two, so a load
    // replaces the collection rather than appending to it.
    TMemoryStream in(out.Data());
    ASSERT_TRUE(ReadChannelLists(&in, held));
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(*held[0], *good[0]);
    EXPECT_EQ(*held[1], *good[1]);
}

TEST(ServiceData, ConstructionValuesAndFormSizes)
{
    TServiceData s("DVB-C", 4, 2);
    EXPECT_EQ(s.ModuleName, "DVB-C");
    EXPECT_EQ(s.SlotIndex, 4);
    EXPECT_EQ(s.Channel, 2);
    EXPECT_EQ(s.DeviceHost, "");
    EXPECT_EQ(s.AutoAdded, 0);
    EXPECT_EQ(s.ServiceId, 0xFFFF);
    EXPECT_EQ(s.ReceivedServiceId, 0xFFFF);
    EXPECT_EQ(s.ServiceType, 0);
    EXPECT_EQ(s.Visible, 1);
    EXPECT_EQ(s.LogicalChannel, 0);
    EXPECT_EQ(s.ChListId, -1);

    TServiceData empty("", 0, 0);
    // With empty strings the form is 46 bytes: NameW's zero length sits at 24 and the 18-byte tail
    // from 28 ends it, so MinFormSize must be 46.
    const std::string plain = FormOf(empty);
    EXPECT_EQ(static_cast<int64_t>(plain.size()), TServiceData::MinFormSize);
    empty.NameW = u"ABC";
    const std::string wide = FormOf(empty);
    // Three UTF-16 units add six bytes, while the length prefix checked below counts units (3),
    // not bytes.
    EXPECT_EQ(wide.size(), plain.size() + 6);
    // NameW sits after ModuleName, SlotIndex, Channel, DeviceHost, AutoAdded and Name: offset 24.
    EXPECT_EQ(wide.substr(24, 10), Bytes({3, 0, 0, 0, 'A', 0, 'B', 0, 'C', 0}));
    // The tail: ServiceId, ReceivedName, ReceivedServiceId, ServiceType, Visible, LogicalChannel, ChListId.
    EXPECT_EQ(plain.substr(28), Bytes({0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(CableDescrData, FreshEntryWrites39ZeroBytesAndReadsBackEqual)
{
    TCableDescrData fresh;
    // With an empty host every offset named in the next test moves back 8: Frequency at 12 and the
    // service count at 35, whose four bytes end the form at 39.
    const std::string form = FormOf(fresh);
    EXPECT_EQ(form, std::string(39, '\0'));

    TCableDescrData e;
    FillEntry(e);
    TMemoryStream in(form);
    // Loading the zero form into a filled entry must drop both services and blank the host and the
    // frequency: a load sets every field and does not merge.
    ASSERT_TRUE(e.LoadFromStream(&in));
    EXPECT_EQ(FormOf(e), form);
    EXPECT_TRUE(e.Services.empty());
    EXPECT_EQ(e.DeviceHost, "");
    EXPECT_EQ(e.Frequency, TExtended80());
}

TEST(CableDescrData, FullEntryRoundTripsByteForByteAndLoadingReplacesTheServices)
{
    TCableDescrData e;
    FillEntry(e);
    const std::string form = FormOf(e);
    // DeviceHost 4 + 8, OwnerIndex, the ids, Frequency at 20; the service count at 43, then the services.
    EXPECT_EQ(form.substr(20, 10), std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF\x07\x40", 10));
    int32_t count = 0;
    std::memcpy(&count, form.data() + 43, 4);
    EXPECT_EQ(count, 2);

    TCableDescrData back;
    // Three stale services with other module names; the load must discard them and leave exactly
    // the two from the form.
    for (int i = 0; i < 3; ++i) back.Services.push_back(std::make_unique<TServiceData>("old", i, 1));
    TMemoryStream in(form);
    ASSERT_TRUE(back.LoadFromStream(&in));
    EXPECT_EQ(in.Position(), static_cast<int64_t>(form.size()));
    ASSERT_EQ(back.Services.size(), 2u);
    EXPECT_EQ(*back.Services[0], *e.Services[0]);
    EXPECT_EQ(*back.Services[1], *e.Services[1]);
    EXPECT_EQ(back.Frequency, e.Frequency);
    EXPECT_EQ(FormOf(back), form);

    back.ClearServices();
    EXPECT_TRUE(back.Services.empty());
}

// Every truncation, damaged service counts and string lengths past the end: refused, the entry keeps
// what it held and the stream is back at the start of the form.
TEST(CableDescrData, DamagedFormsChangeNothing)
{
    TCableDescrData full;
    FillEntry(full);
    const std::string form = FormOf(full);

    std::vector<std::pair<std::string, std::string>> damaged;
    for (size_t cut = 0; cut < form.size(); ++cut) damaged.push_back({"cut at " + std::to_string(cut), form.substr(0, cut)});
    // At offset 43 sits the service count: 3 promises one service more than the data holds, -1 and
    // -5 are negative, and 0x7FFFFFFF is far past the end.
    for (int32_t count : {0x7FFFFFFF, -5, -1, 3}) {
        std::string d = form;
        PutI32(d, 43, count);
        damaged.push_back({"service count " + std::to_string(count), d});
    }
    for (int32_t len : {0x7FFFFFFF, -1, 1000}) {
        std::string host = form;
        // Offset 0 is the host's length; 1000 and 0x7FFFFFFF run past the data, and -1 is
        // negative.
        PutI32(host, 0, len);
        damaged.push_back({"host length " + std::to_string(len), host});
        std::string module = form;
        PutI32(module, 47, len);  // the first service's ModuleName
        damaged.push_back({"module name length " + std::to_string(len), module});
        std::string wide = form;
        // The offset walks past ModuleName "DVB-S2" (4 + 6), SlotIndex, Channel, DeviceHost (4 +
        // 12), AutoAdded and Name (4 + 14, the ä as one byte), reaching 103.
        PutI32(wide, 47 + 4 + 6 + 4 + 4 + 4 + 12 + 4 + 4 + 14, len);  // the first service's NameW
        damaged.push_back({"wide name length " + std::to_string(len), wide});
    }

    TCableDescrData target;
    target.DeviceHost = "keep";
    // The target holds a host and a service of its own, so a refusal that cleared or half-loaded
    // it would change its form.
    target.Services.push_back(std::make_unique<TServiceData>("keep", 1, 1));
    const std::string before = FormOf(target);
    for (const auto& [what, data] : damaged) {
        TMemoryStream in(data);
        EXPECT_FALSE(target.LoadFromStream(&in)) << what;
        EXPECT_EQ(FormOf(target), before) << what;
        EXPECT_EQ(in.Position(), 0) << what;
    }

    // The same for a lone service form.
    const std::string service = FormOf(*full.Services[0]);
    // Each prefix of a lone service form is refused, and the service still equals a freshly built
    // one with the same arguments.
    TServiceData keep("keep", 2, 2);
    for (size_t cut = 0; cut < service.size(); ++cut) {
        TMemoryStream in(service.substr(0, cut));
        EXPECT_FALSE(keep.LoadFromStream(&in)) << cut;
        EXPECT_EQ(keep, TServiceData("keep", 2, 2)) << cut;
    }
}

// A null stream is refused both ways, and the entry keeps its two services.
TEST(CableDescrData, NilStreamReadsAndWritesNothing)
{
    TCableDescrData e;
    FillEntry(e);
    EXPECT_FALSE(e.LoadFromStream(nullptr));
    EXPECT_FALSE(e.SaveToStream(nullptr));
    EXPECT_EQ(e.Services.size(), 2u);
    TChListData l;
    EXPECT_FALSE(l.LoadFromStream(nullptr));
    TServiceData s;
    EXPECT_FALSE(s.SaveToStream(nullptr));
}

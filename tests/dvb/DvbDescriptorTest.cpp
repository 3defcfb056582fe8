// The descriptor factory: the tag table, the private data specifier in force, unrecognised tags,
// length errors, raw payloads and copies.
#include "CoreHooks.h"
#include "DVB_DescNetwork.h"
#include "DVB_Descriptors.h"
#include "DVB_NIT.h"
#include "DVB_Utils.h"
#include "DvbTestHelpers.h"

#include <gtest/gtest.h>

using namespace dvbtest;

namespace {

constexpr int32_t kTestSpecifier = 0x7E570001;

class TTestPrivateDescriptor : public TUserDefinedDescriptor {
public:
    TTestPrivateDescriptor() { PrivateDataSpecifier = kTestSpecifier; }
};

class TTestCatalogueDescriptor : public TUserDefinedDescriptor {};

// Registers a class for the scope of a test and puts back what was there.
struct TScopedPrivateClass {
    uint8_t Tag;
    TDescriptorCreateFn Before;
    explicit TScopedPrivateClass(uint8_t tag)
        : Tag(tag), Before(RegisterPrivateDescriptorClass(kTestSpecifier, tag, [] {
              return std::unique_ptr<TBasicDescriptor>(new TTestPrivateDescriptor);
          }))
    {
    }
    ~TScopedPrivateClass() { RegisterPrivateDescriptorClass(kTestSpecifier, Tag, Before); }
};

// Puts another class (or none) on an ordinary tag for the scope of a test.
struct TScopedClass {
    uint8_t Tag;
    TDescriptorCreateFn Before;
    TScopedClass(uint8_t tag, TDescriptorCreateFn create) : Tag(tag), Before(RegisterDescriptorClass(tag, create)) {}
    ~TScopedClass() { RegisterDescriptorClass(Tag, Before); }
};

TDynByteArray Specifier(int32_t v)
{
    return Desc(0x5F, {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                       static_cast<uint8_t>(v)});
}

} // namespace

TEST(DescriptorFactory, TagTableAndUnknownTagReport)
{
    struct Case {
        uint8_t tag;
        bool userDefined; // else TUnknownDescriptor
        bool reported;
    };
    const std::vector<Case> cases = {
        {0x00, false, true},  {0x01, false, true},  {0x15, false, true},  {0x3F, false, true},
        {0x67, false, true},  {0x69, false, true},  {0xFF, false, true},  {0x73, false, false},
        {0x75, false, false}, {0x78, false, false}, {0x7A, false, false}, {0x7F, false, false},
        {0x80, true, false},  {0x83, true, false},  {0x90, true, false},  {0xFE, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tag));
        TDescriptorContext ctx;
        std::unique_ptr<TBasicDescriptor> slot;
        const TDynByteArray bytes = Desc(c.tag, {1, 2, 3});
        ASSERT_EQ(CreateDescriptor(ctx, slot, bytes), 5);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->Tag, c.tag);
        EXPECT_EQ(slot->Length, 3);
        EXPECT_EQ(slot->PrivateDataSpecifier, -1);
        EXPECT_EQ(dynamic_cast<TUnknownDescriptor*>(slot.get()) == nullptr, c.userDefined);
        auto* raw = dynamic_cast<TUserDefinedDescriptor*>(slot.get());
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(raw->Payload, (TDynByteArray{1, 2, 3}));
        TDynByteArray back;
        ASSERT_TRUE(slot->GetData(back));
        EXPECT_EQ(back, bytes);
        EXPECT_EQ(ctx.UnknownDescriptorTags.size(), c.reported ? 1u : 0u);
    }

    // One list per decode: each tag once, in order of first appearance; the report is handed on.
    TDescriptorContext ctx;
    std::vector<std::string> reports;
    ctx.OnUnknownDescriptors = [&](const std::string& t) { reports.push_back(t); };
    const TDynByteArray loop = Cat({Desc(0x15, {}), Desc(0xFF, {9}), Desc(0x15, {})});
    TBasicDescriptorArray list;
    size_t pos = 0;
    ASSERT_TRUE(ReadDescriptorLoop(ctx, list, loop.data(), loop.size(), pos, loop.size()));
    ASSERT_EQ(list.size(), 3u);
    for (const auto& d : list) EXPECT_NE(dynamic_cast<TUnknownDescriptor*>(d.get()), nullptr);
    EXPECT_EQ(ctx.UnknownDescriptorTags, (std::vector<uint8_t>{0x15, 0xFF}));
    EXPECT_EQ(ctx.UnknownDescriptorsText(), "Unknown Descriptor(s): 0x15 0xff ");
    ctx.ReportUnknownDescriptors();
    ASSERT_EQ(reports, std::vector<std::string>{"Unknown Descriptor(s): 0x15 0xff "});
    EXPECT_EQ(ctx.UnknownDescriptorTags.size(), 2u); // the list stays for a later look
    ctx.ClearUnknownDescriptorTags();
    ctx.ReportUnknownDescriptors();
    EXPECT_EQ(reports.size(), 1u);
}

TEST(DescriptorFactory, CatalogueTagsKeepTheirPayloadWithoutAClass)
{
    // A well-formed service descriptor: type 1, no provider name, the name "S".
    const TDynByteArray service = Desc(0x48, {1, 0, 1, 'S'});
    TDescriptorContext ctx;
    std::unique_ptr<TBasicDescriptor> slot;
    {
        // Without its class (taken out for this scope) the tag keeps its payload raw, unreported.
        TScopedClass none(0x48, nullptr);
        ASSERT_EQ(CreateDescriptor(ctx, slot, service), 6);
        EXPECT_EQ(typeid(*slot), typeid(TUnknownDescriptor));
        EXPECT_TRUE(ctx.UnknownDescriptorTags.empty());
    }
    {
        TScopedClass other(0x48, &NewDescriptorOf<TTestCatalogueDescriptor>);
        ASSERT_EQ(CreateDescriptor(ctx, slot, service), 6);
        EXPECT_EQ(typeid(*slot), typeid(TTestCatalogueDescriptor));
    }
    ASSERT_EQ(CreateDescriptor(ctx, slot, service), 6);
    EXPECT_NE(dynamic_cast<TServiceDescriptor*>(slot.get()), nullptr);
}

TEST(DescriptorFactory, PrivateDataSpecifierGovernsTheDescriptorsAfterIt)
{
    TScopedPrivateClass registered(0x83);
    TDescriptorContext ctx;
    const TDynByteArray lcn = Desc(0x83, {0x00, 0x01, 0xC0, 0x05});
    std::unique_ptr<TBasicDescriptor> slot;

    ASSERT_EQ(CreateDescriptor(ctx, slot, lcn), 6);
    EXPECT_EQ(typeid(*slot), typeid(TUserDefinedDescriptor)); // no specifier in force

    ASSERT_EQ(CreateDescriptor(ctx, slot, Specifier(kTestSpecifier)), 6);
    EXPECT_EQ(ctx.CurrentPrivateDataSpecifier, kTestSpecifier);
    ASSERT_EQ(CreateDescriptor(ctx, slot, lcn), 6);
    EXPECT_EQ(typeid(*slot), typeid(TTestPrivateDescriptor));
    EXPECT_EQ(slot->PrivateDataSpecifier, kTestSpecifier);
    // Other tags of the user range stay raw under the same specifier.
    ASSERT_EQ(CreateDescriptor(ctx, slot, Desc(0x87, {})), 2);
    EXPECT_EQ(typeid(*slot), typeid(TUserDefinedDescriptor));

    ASSERT_EQ(CreateDescriptor(ctx, slot, Specifier(0x28)), 6);
    ASSERT_EQ(CreateDescriptor(ctx, slot, lcn), 6);
    EXPECT_EQ(typeid(*slot), typeid(TUserDefinedDescriptor));
    // Specifiers from 0x80000000 up are kept as negative values.
    ASSERT_EQ(CreateDescriptor(ctx, slot, Specifier(static_cast<int32_t>(0x80000001u))), 6);
    EXPECT_EQ(ctx.CurrentPrivateDataSpecifier, static_cast<int32_t>(0x80000001u));

    // Cloning goes through the same state: a 0x83 copy follows the specifier in force, and cloning a
    // specifier descriptor changes it.
    std::unique_ptr<TBasicDescriptor> pds;
    ASSERT_EQ(CreateDescriptor(ctx, pds, Specifier(kTestSpecifier)), 6);
    std::unique_ptr<TBasicDescriptor> lcnObj;
    ASSERT_EQ(CreateDescriptor(ctx, lcnObj, lcn), 6);
    ctx.ResetPrivateDataSpecifier();
    std::unique_ptr<TBasicDescriptor> copy;
    ASSERT_TRUE(CloneDescriptor(ctx, lcnObj.get(), copy));
    EXPECT_EQ(typeid(*copy), typeid(TUserDefinedDescriptor));
    ASSERT_TRUE(CloneDescriptor(ctx, pds.get(), copy));
    EXPECT_EQ(ctx.CurrentPrivateDataSpecifier, kTestSpecifier);
    ASSERT_TRUE(CloneDescriptor(ctx, lcnObj.get(), copy));
    EXPECT_EQ(typeid(*copy), typeid(TTestPrivateDescriptor));
    TDynByteArray a, b;
    ASSERT_TRUE(lcnObj->GetData(a));
    ASSERT_TRUE(copy->GetData(b));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(CloneDescriptor(ctx, nullptr, copy));
}

TEST(DescriptorFactory, SpecifierLastsForOneSubTableDecode)
{
    TScopedPrivateClass registered(0x83);
    const TDynByteArray lcn = Desc(0x83, {0x00, 0x01, 0xC0, 0x05});
    auto entry = [](uint16_t tsid, const TDynByteArray& descs) {
        return Cat({{static_cast<uint8_t>(tsid >> 8), static_cast<uint8_t>(tsid), 0x00, 0x01,
                     static_cast<uint8_t>(0xF0 | (descs.size() >> 8)), static_cast<uint8_t>(descs.size())},
                    descs});
    };
    auto nitBody = [](const TDynByteArray& entries) {
        return Cat({{0xF0, 0x00, static_cast<uint8_t>(0xF0 | (entries.size() >> 8)), static_cast<uint8_t>(entries.size())},
                    entries});
    };
    // Section 0: the specifier in the first entry, 0x83 in the second; section 1: 0x83 again.
    const auto s0 = MakeSection(0x40, 0x0001, 1, 0, 1,
                                nitBody(Cat({entry(1, Specifier(kTestSpecifier)), entry(2, lcn)})));
    const auto s1 = MakeSection(0x40, 0x0001, 1, 1, 1, nitBody(entry(3, lcn)));
    TNITTable t(0x40);
    ASSERT_TRUE(t.LoadFromStrings(SeparateSections(0x0010, {s0, s1}), 0xFFFF));
    EXPECT_EQ(typeid(*t.Section(0)->Entries[1]->Descriptors[0]), typeid(TTestPrivateDescriptor));
    EXPECT_EQ(typeid(*t.Section(1)->Entries[0]->Descriptors[0]), typeid(TTestPrivateDescriptor));
    // The next decode starts without a specifier.
    const auto alone = MakeSection(0x40, 0x0001, 1, 0, 0, nitBody(entry(3, lcn)));
    ASSERT_TRUE(t.LoadFromStrings(PackSections(0x0010, {alone}), 0xFFFF));
    EXPECT_EQ(typeid(*t.Section(0)->Entries[0]->Descriptors[0]), typeid(TUserDefinedDescriptor));
}

TEST(DescriptorFactory, LengthErrorsAndRawPayloads)
{
    TDescriptorContext ctx;
    std::vector<std::string> messages;
    ctx.OnMessage = [&](const std::string& m) { messages.push_back(m); };
    std::unique_ptr<TBasicDescriptor> slot;

    EXPECT_EQ(CreateDescriptor(ctx, slot, TDynByteArray{}), -1);
    EXPECT_EQ(CreateDescriptor(ctx, slot, TDynByteArray{0x90}), -1);
    EXPECT_EQ(CreateDescriptor(ctx, slot, TDynByteArray{0x90, 10, 1, 2, 3, 4}), -1);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(messages, (std::vector<std::string>{"Error #1: Length = 0 < 1", "Error #2: Length = 6 < DescLen = 10 (+2)"}));
    // Without a receiver of its own the context shows the text in the plain message box.
    std::vector<std::string> boxes;
    CoreHooks::Hooks().ShowPlainMessage = [&](const std::string& m) { boxes.push_back(m); };
    TDescriptorContext plain;
    EXPECT_EQ(CreateDescriptor(plain, slot, TDynByteArray{0x48, 10, 1, 2, 3, 4}), -1);
    EXPECT_EQ(CreateDescriptor(ctx, slot, TDynByteArray{}), -1);
    CoreHooks::ResetHooks();
    EXPECT_EQ(boxes, std::vector<std::string>{"Error #2: Length = 6 < DescLen = 10 (+2)"});
    EXPECT_EQ(messages.size(), 3u);
    // A private data specifier descriptor whose value runs past the bytes given.
    EXPECT_EQ(CreateDescriptor(ctx, slot, TDynByteArray{0x5F, 0x00, 0x00}), -1);
    EXPECT_EQ(ctx.CurrentPrivateDataSpecifier, -1);

    EXPECT_EQ(CreateDescriptor(ctx, slot, TDynByteArray{0x90, 0, 0xAA, 0xBB}), 2);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(static_cast<TUserDefinedDescriptor*>(slot.get())->Payload.empty());

    TUserDefinedDescriptor made;
    EXPECT_EQ(made.Tag, 0);
    EXPECT_EQ(made.PrivateDataSpecifier, -1);
    made.Tag = 0x90;
    made.Length = 3;
    made.Payload = {1, 2};
    TDynByteArray out{7};
    EXPECT_FALSE(made.GetData(out)); // fewer payload bytes than Length
    EXPECT_TRUE(out.empty());
    made.Payload = {1, 2, 3, 4};
    ASSERT_TRUE(made.GetData(out));
    EXPECT_EQ(out, (TDynByteArray{0x90, 3, 1, 2, 3}));

    // A loop whose last descriptor runs past the loop's end is refused.
    const TDynByteArray loop = Cat({Desc(0x90, {1}), Desc(0x91, {1, 2, 3})});
    TBasicDescriptorArray list;
    size_t pos = 0;
    EXPECT_FALSE(ReadDescriptorLoop(ctx, list, loop.data(), loop.size(), pos, 5));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(DescriptorLoopSize(list), 8u);
}

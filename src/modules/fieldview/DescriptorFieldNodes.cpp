// AddDescriptorNodes: the dispatch by tag, the hex dump, the shared row shapes.
#include "DVB_DescPrivate.h"
#include "DVB_Descriptors.h"
#include "DVB_Utils.h"
#include "FieldNodeRows.h"
#include "PSI_SIFieldNodes.h"

namespace fieldrows {

// Each byte becomes two lowercase hex digits followed by a space, so the text is exactly 3 * count
// characters long and ends with a space. For example, {0x0A, 0xFF} gives "0a ff ", and a count of
// 0 gives an empty string.
std::string HexBytes(const uint8_t* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
        text.push_back(' ');
    }
    return text;
}

// Passes the text to ParseNumber unchanged. The delivery rows hand it the Hex8, Hex4 or
// seven-digit hex text of a BCD field, so the result depends only on how ParseNumber reads that
// text.
int32_t BcdNumber(const std::string& hexText)
{
    return ParseNumber(hexText);
}

// Returns an empty string when GetCharTableCode reports -1 for the raw text. Otherwise it returns
// the decoded text, followed by the table's name in parentheses.
std::u16string DecodedTextInfo(const std::string& raw)
{
    if (GetCharTableCode(raw) == -1)
        return {};
    std::u16string decoded;
    DvbTextToWide(raw, decoded);
    return decoded + u" (" + Utf8ToUtf16(CharTableName(raw)) + u")";
}

} // namespace fieldrows

using namespace fieldrows;

namespace {

// The payload after tag and length of an undecoded descriptor. An object of a decoding class that
// reaches here (its tag is not the one its class decodes) shows the bytes it writes back.
void HexDump(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* d)
{
    // A raw descriptor keeps its payload as it was received, so it is shown directly instead of
    // being rebuilt through GetData.
    if (const auto* raw = dynamic_cast<const TUserDefinedDescriptor*>(d)) {
        ByteRun(tree, parent, "Data", raw->Payload);
        return;
    }
    TDynByteArray bytes;
    // If GetData fails or yields fewer than the two header bytes, two zero bytes stand in. The
    // slice below then starts inside the array and produces an empty Data row instead of reading
    // past the end.
    if (!d->GetData(bytes) || bytes.size() < 2)
        bytes.assign(2, 0);
    // Drops the first two bytes, the tag and length, so only the payload is listed.
    ByteRun(tree, parent, "Data", TDynByteArray(bytes.begin() + 2, bytes.end()));
}

// Linear search over the listed tags; an empty list always yields false.
bool InSet(uint8_t tag, std::initializer_list<uint8_t> tags)
{
    for (uint8_t t : tags)
        if (t == tag)
            return true;
    return false;
}

bool AddLogicalChannelRows(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* d);

} // namespace

void AddDescriptorNodes(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* descriptor)
{
    if (!tree || !descriptor)
        return;
    // The tag ranges and sets below do not overlap. 0xFF must be tested first, because the last
    // branch (tag >= 0x80) would otherwise send it to the logical-channel rows.
    const uint8_t tag = descriptor->Tag;
    bool shown = false;
    if (tag == 0xFF)
        shown = false;
    else if (tag >= 0x02 && tag <= 0x14)
        shown = AddMPEGDescriptorRows(tree, parent, descriptor);
    else if (InSet(tag, {0x43, 0x44, 0x5A, 0x62, 0x6C, 0x6D, 0x79}))
        shown = AddDeliveryDescriptorRows(tree, parent, descriptor);
    else if (InSet(tag, {0x40, 0x41, 0x42, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x5B, 0x5C, 0x5D, 0x5F, 0x60, 0x64,
                         0x66, 0x6F, 0x71, 0x72}))
        shown = AddNetworkDescriptorRows(tree, parent, descriptor);
    else if (InSet(tag, {0x45, 0x46, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
                         0x5E, 0x61, 0x63, 0x65, 0x6A, 0x6B, 0x6E, 0x70}))
        shown = AddEventDescriptorRows(tree, parent, descriptor);
    else if (tag >= 0x80)
        shown = AddLogicalChannelRows(tree, parent, descriptor);
    // Reached for unlisted tags such as 0x00 or 0x15–0x3F, for 0xFF, and whenever a group function
    // returns false because the object is not of the class it decodes. In all these cases the
    // payload is shown as hex.
    if (!shown)
        HexDump(tree, parent, descriptor);
}

namespace {

// Adds one group per entry. A VisibleServiceFlag of 1 reads "Visible / Selectable"; any other
// value reads "Non-Visible / Selectable".
void AddChannelEntry(TFieldTree* tree, TFieldNode* loop, const TLogicalChannelEntry& c)
{
    TFieldNode* e = Group(tree, loop, "Channel Entry");
    Row(tree, e, "Service ID", "16 Bit", Hex4(c.ServiceId));
    Row(tree, e, "Visible Service Flag", "1 Bit", Dec(c.VisibleServiceFlag),
        c.VisibleServiceFlag == 1 ? "Visible / Selectable" : "Non-Visible / Selectable");
    Row(tree, e, "Reserved", "1 Bit", Dec(c.Reserved));
    Row(tree, e, "Logical Channel Number", "14 Bit", Dec(c.LogicalChannelNumber));
}

bool AddLogicalChannelRows(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* d)
{
    // The class of the object, not the tag, picks the layout, and V1 is tried before V2. An object
    // of neither class returns false, so the caller falls back to the hex dump for that private
    // tag.
    if (const auto* v1 = dynamic_cast<const TLogicalChannelDescriptorV1*>(d)) {
        TFieldNode* loop = Group(tree, parent, "Channel Loop");
        for (const auto& c : v1->Entries)
            AddChannelEntry(tree, loop, c);
        return true;
    }
    if (const auto* v2 = dynamic_cast<const TLogicalChannelDescriptorV2*>(d)) {
        TFieldNode* lists = Group(tree, parent, "Channel List Loop");
        for (const auto& l : v2->ChannelLists) {
            TFieldNode* e = Group(tree, lists, "Channel List Entry");
            Row(tree, e, "Channel List ID", "8 Bit", Dec(l.ChannelListId));
            Row(tree, e, "Channel List Name Length", "8 Bit", Dec(l.ChannelListNameLength));
            // The length column comes from the stored ChannelListNameLength field, not from the
            // size of the name string.
            TextRow(tree, e, "Channel List Name", Fmt("%d Chars", l.ChannelListNameLength), l.ChannelListName, false);
            Row(tree, e, "Country Code", "24 Bit", Hex6(l.CountryCode), CountryCodeToText(l.CountryCode));
            Row(tree, e, "Channel Loop Length", "8 Bit", Dec(l.DescriptorLength));
            TFieldNode* loop = Group(tree, e, "Channel Loop");
            for (const auto& c : l.Channels)
                AddChannelEntry(tree, loop, c);
        }
        return true;
    }
    return false;
}

} // namespace

/*
 * Turns raw descriptor bytes into descriptor objects and back, choosing each object's class from a
 * class table built on first use. CreateDescriptor checks the tag and length header, lets
 * NewDescriptorFor pick a class by tag kind, ordinary slot and, for user-defined tags, the private
 * data specifier held in the TDescriptorContext, then calls SetData. A private data specifier
 * descriptor updates that context for the descriptors after it, so descriptors must be parsed in
 * stream order. ReadDescriptorLoop repeats this over a loop length, while AppendDescriptorData and
 * DescriptorLoopSize serialise and measure a list.
 */
#include "DVB_Descriptors.h"

#include "CoreHooks.h"
#include "DVB_DescDVB2.h"
#include "DVB_DescDVB3.h"
#include "DVB_DescEvent.h"
#include "DVB_DescMPEG.h"
#include "DVB_DescNetwork.h"
#include "DVB_DescPrivate.h"

#include <array>
#include <cstdio>

namespace {

// The class table. A catalogue tag without a class keeps its payload raw. The decoding classes are
// entered in the set-up, so they are linked wherever the factory is; RegisterDescriptorClass changes
// the table at run time.
struct TClassTable : TDescriptorClassTable {
    TClassTable()
    {
        // Later calls overwrite earlier ones for any tag they share, so this order decides which
        // class a tag gets.
        EnterMPEGDescriptorClasses(*this);
        EnterNetworkDescriptorClasses(*this);
        EnterPrivateDescriptorClasses(*this);
        RegisterEventDescriptorClasses(Ordinary);
        RegisterDVB2DescriptorClasses(Ordinary);
        RegisterDVB3DescriptorClasses(Ordinary);
    }
};

TClassTable& Classes()
{
    // Built once on first use; lookup and both register functions go through this one instance.
    static TClassTable table;
    return table;
}

std::string Hex2Lower(uint8_t v)
{
    char buf[8];
    // For example 0xA7 becomes "0xa7 ", trailing space included, which separates the tags in the
    // report.
    std::snprintf(buf, sizeof buf, "0x%02x ", v);
    return buf;
}

} // namespace

bool TDescriptorContext::AddUnknownDescriptorTag(uint8_t tag)
{
    // A linear scan keeps each tag once; false means it was already listed.
    for (uint8_t t : UnknownDescriptorTags)
        if (t == tag) return false;
    UnknownDescriptorTags.push_back(tag);
    return true;
}

std::string TDescriptorContext::UnknownDescriptorsText() const
{
    if (UnknownDescriptorTags.empty()) return {};
    std::string text = "Unknown Descriptor(s): ";
    for (uint8_t t : UnknownDescriptorTags) text += Hex2Lower(t);
    return text;
}

void TDescriptorContext::Message(const std::string& text) const
{
    if (OnMessage) OnMessage(text);
    else CoreHooks::ShowPlainMessage(text);
}

void TDescriptorContext::ReportUnknownDescriptors()
{
    // Nothing is reported without both a tag and a handler; the list is not cleared, so a later
    // call reports the same tags again.
    if (UnknownDescriptorTags.empty() || !OnUnknownDescriptors) return;
    OnUnknownDescriptors(UnknownDescriptorsText());
}

bool TUserDefinedDescriptor::GetData(TDynByteArray& bytes) const
{
    bytes.clear();
    // Payload must hold at least Length bytes; bytes beyond Length are not written.
    if (Payload.size() < Length) return false;
    bytes.reserve(Length + 2u);
    bytes.push_back(Tag);
    bytes.push_back(Length);
    bytes.insert(bytes.end(), Payload.begin(), Payload.begin() + Length);
    return true;
}

bool TUserDefinedDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    Payload.clear();
    // bytes starts at the tag, so the payload is the Length bytes after the two header bytes.
    if (size < static_cast<size_t>(Length) + 2) return false;
    Payload.assign(bytes + 2, bytes + 2 + Length);
    return true;
}

TDescriptorTagKind GetDescriptorTagKind(uint8_t tag)
{
    // For example 0x79 is catalogue, 0x78 reserved and 0x80 user defined; 0x00, 0x01, 0x15 to
    // 0x3F, 0x67 to 0x69 and 0xFF fall through as unassigned.
    if ((tag >= 0x02 && tag <= 0x14) || (tag >= 0x40 && tag <= 0x66) || (tag >= 0x6A && tag <= 0x72) || tag == 0x79)
        return TDescriptorTagKind::Catalogue;
    if ((tag >= 0x73 && tag <= 0x78) || (tag >= 0x7A && tag <= 0x7F)) return TDescriptorTagKind::Reserved;
    if (tag >= 0x80 && tag <= 0xFE) return TDescriptorTagKind::UserDefined;
    return TDescriptorTagKind::Unassigned;
}

TDescriptorCreateFn RegisterDescriptorClass(uint8_t tag, TDescriptorCreateFn create)
{
    // Returns the previous factory; passing nullptr empties the slot, so the tag falls back to a
    // raw class.
    const TDescriptorCreateFn before = Classes().Ordinary[tag];
    Classes().Ordinary[tag] = create;
    return before;
}

TDescriptorCreateFn RegisterPrivateDescriptorClass(int32_t specifier, uint8_t tag, TDescriptorCreateFn create)
{
    auto& list = Classes().Private;
    for (auto& p : list)
        if (p.Specifier == specifier && p.Tag == tag) {
            const TDescriptorCreateFn before = p.Create;
            p.Create = create;
            return before;
        }
    // No existing pair matched, so the new one is appended and there is no previous factory to
    // return.
    list.push_back({specifier, tag, create});
    return nullptr;
}

namespace {

std::unique_ptr<TBasicDescriptor> NewDescriptorFor(TDescriptorContext& ctx, uint8_t tag)
{
    const TClassTable& t = Classes();
    const TDescriptorTagKind kind = GetDescriptorTagKind(tag);
    // User-defined tags try, in order, a private class for the current specifier, an ordinary
    // class, then the raw TUserDefinedDescriptor.
    if (kind == TDescriptorTagKind::UserDefined) {
        for (const auto& p : t.Private)
            if (p.Tag == tag && p.Specifier == ctx.CurrentPrivateDataSpecifier && p.Create) return p.Create();
        if (t.Ordinary[tag]) return t.Ordinary[tag]();
        return std::make_unique<TUserDefinedDescriptor>();
    }
    if (t.Ordinary[tag]) return t.Ordinary[tag]();
    // Only unassigned tags are recorded as unknown; catalogue and reserved tags without a class
    // get TUnknownDescriptor without a record.
    if (kind == TDescriptorTagKind::Unassigned) ctx.AddUnknownDescriptorTag(tag);
    return std::make_unique<TUnknownDescriptor>();
}

} // namespace

int32_t CreateDescriptor(TDescriptorContext& ctx, std::unique_ptr<TBasicDescriptor>& slot, const uint8_t* bytes,
                         size_t size)
{
    if (bytes == nullptr || size == 0) {
        ctx.Message("Error #1: Length = " + std::to_string(size) + " < 1");
        return -1;
    }
    // A single byte returns -1 without a message.
    if (size < 2) return -1; // the length byte itself is missing
    const uint8_t tag = bytes[0];
    const uint8_t len = bytes[1];
    // For example header 48 05 needs at least 7 bytes; on success the return is 7, the bytes
    // consumed.
    if (size < static_cast<size_t>(len) + 2) {
        ctx.Message("Error #2: Length = " + std::to_string(size) + " < DescLen = " + std::to_string(len) + " (+2)");
        return -1;
    }
    std::unique_ptr<TBasicDescriptor> d = NewDescriptorFor(ctx, tag);
    // Tag and Length are set before SetData, which reads within Length.
    d->Tag = tag;
    d->Length = len;
    if (!d->SetData(bytes, size)) return -1;
    if (tag == DVB_Const::TagPrivateDataSpecifier) {
        // The specifier governs the descriptors that follow this one. It comes from the parsed
        // descriptor's Specifier (a shorter one has failed in its SetData), never from bytes past its
        // Length; without that class, from the value within Length.
        if (const auto* pds = dynamic_cast<const TPrivDataSpecDescriptor*>(d.get()))
            ctx.CurrentPrivateDataSpecifier = static_cast<int32_t>(pds->Specifier);
        else if (len >= 4)
            ctx.CurrentPrivateDataSpecifier = static_cast<int32_t>(
                (static_cast<uint32_t>(bytes[2]) << 24) | (static_cast<uint32_t>(bytes[3]) << 16) |
                (static_cast<uint32_t>(bytes[4]) << 8) | bytes[5]);
        else
            return -1;
    }
    // The slot is filled only on success, so a failing descriptor leaves it as it was.
    slot = std::move(d);
    return len + 2;
}

bool ReadDescriptorLoop(TDescriptorContext& ctx, TBasicDescriptorArray& list, const uint8_t* bytes, size_t size,
                        size_t& pos, size_t loopLength)
{
    size_t consumed = 0;
    while (consumed < loopLength) {
        // The slot is added before parsing, so a failure leaves an empty entry at the end of list,
        // which AppendDescriptorData and DescriptorLoopSize skip.
        list.emplace_back();
        const size_t at = pos + consumed;
        // A start past size takes the null path, which reports Error #1 and fails.
        const int32_t n = at <= size ? CreateDescriptor(ctx, list.back(), bytes + at, size - at)
                                     : CreateDescriptor(ctx, list.back(), nullptr, 0);
        if (n < 0) return false;
        consumed += static_cast<size_t>(n);
    }
    // For example loopLength 10 with descriptors of 7 and 5 bytes consumes 12 and fails; pos moves
    // only on success.
    if (consumed > loopLength) return false; // the last descriptor runs past its loop
    pos += consumed;
    return true;
}

bool AppendDescriptorData(const TBasicDescriptorArray& list, TDynByteArray& out)
{
    TDynByteArray one;
    for (const auto& d : list) {
        if (!d) continue;
        // Stops at the first failure, leaving out with the descriptors before it already appended.
        if (!d->GetData(one)) return false;
        out.insert(out.end(), one.begin(), one.end());
    }
    return true;
}

size_t DescriptorLoopSize(const TBasicDescriptorArray& list)
{
    size_t n = 0;
    // Counts the stored Length plus two header bytes without calling GetData: Lengths 5 and 0 give
    // 9.
    for (const auto& d : list)
        if (d) n += d->Length + 2u;
    return n;
}

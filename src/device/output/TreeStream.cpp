/*
 * Turns a forest of TNodeIO nodes into the chunked tree layout described in the header and parses
 * it back. Write builds the whole image in a memory stream and hands it to the target in one
 * write; WriteNode builds each node in its own buffer, recursing into its children. Read checks
 * the magic and root count, then ReadNode walks each chunk within the bounds of its parent and
 * draws on one node budget shared by the whole tree.
 */
#include "TreeStream.h"

#include "Stream.h"

namespace TreeStream {
namespace {
const char16_t kMagic[6] = {0x045F, u'V', u'T', 2, u' ', 0x2235};
// Deepest accepted nesting: roots are depth 0, so nine levels read and a tenth fails.
constexpr int kMaxDepth = 8;
constexpr uint32_t kMaxNodes = 1u << 20;

bool WriteNode(TMemoryStream& out, const TNodeIO& n)
{
    // The node's size is known only after its body is built; a leaf with User "ab" gives a 25-byte
    // base chunk plus a 10-byte user chunk, so 8 + 35 = 43 bytes in all.
    TMemoryStream body;
    body.WriteI32(2);
    body.WriteI32(17);
    body.WriteU32(static_cast<uint32_t>(n.Children.size()));
    body.WriteU32(18);
    body.WriteU16(0);
    body.WriteU8(0);
    body.WriteU8(n.Check);
    body.WriteU8(1); // check type: check box
    body.WriteU32(0);
    if (!n.User.empty()) {
        body.WriteI32(4);
        body.WriteI32(static_cast<int32_t>(n.User.size()));
        body.WriteBytes(n.User);
    }
    for (const TNodeIO& c : n.Children)
        if (!WriteNode(body, c)) return false;
    return out.WriteI32(1) && out.WriteI32(static_cast<int32_t>(body.Size())) && out.WriteBytes(body.Data());
}

bool ReadNode(TStream* in, int64_t end, TNodeIO& n, int depth, uint32_t& budget)
{
    // The budget is passed by reference through every recursive call, so all roots together can
    // hold at most kMaxNodes nodes.
    if (depth > kMaxDepth || budget == 0) return false;
    --budget;
    int32_t id = 0, size = 0;
    if (end - in->Position() < 8 || !in->ReadI32(id) || !in->ReadI32(size) || id != 1 || size < 0 ||
        size > end - in->Position())
        return false;
    const int64_t nodeEnd = in->Position() + size;
    uint32_t children = 0;
    bool haveBase = false;
    while (in->Position() < nodeEnd) {
        const int64_t at = in->Position();
        if (nodeEnd - at < 8) return false;
        if (!in->ReadI32(id) || !in->ReadI32(size)) return false;
        if (id == 1) { // a child
            // A child is accepted only after the base chunk and while the declared child count is
            // not used up; the rewind lets the recursive call read the child's own header.
            if (!haveBase || children == 0) return false;
            in->SetPosition(at);
            n.Children.emplace_back();
            if (!ReadNode(in, nodeEnd, n.Children.back(), depth + 1, budget)) return false;
            --children;
            continue;
        }
        if (size < 0 || size > nodeEnd - in->Position()) return false;
        if (id == 2) {
            // Exactly one base chunk per node, at least 17 bytes long; bytes beyond the 17 known
            // ones are skipped.
            if (haveBase || size < 17) return false;
            uint32_t height = 0, reserved = 0;
            uint16_t states = 0;
            uint8_t align = 0, checkType = 0;
            if (!in->ReadU32(children) || !in->ReadU32(height) || !in->ReadU16(states) || !in->ReadU8(align) ||
                !in->ReadU8(n.Check) || !in->ReadU8(checkType) || !in->ReadU32(reserved))
                return false;
            // A declared child count larger than the remaining budget fails before any child is
            // read.
            if (children > budget) return false;
            in->Seek(size - 17, TSeekOrigin::Current);
            haveBase = true;
        } else if (id == 4) {
            if (!in->ReadBytes(n.User, size)) return false;
        } else {
            in->Seek(size, TSeekOrigin::Current);
        }
    }
    // Complete only with a base chunk, every declared child present and the chunks ending exactly
    // at the declared size.
    return haveBase && children == 0 && in->Position() == nodeEnd;
}
} // namespace

bool Write(TStream* stream, const std::vector<TNodeIO>& roots)
{
    if (!stream) return false;
    TMemoryStream out;
    for (char16_t c : kMagic) out.WriteU16(c);
    out.WriteU32(static_cast<uint32_t>(roots.size()));
    for (const TNodeIO& n : roots)
        if (!WriteNode(out, n)) return false;
    return stream->WriteBytes(out.Data());
}

bool Read(TStream* stream, std::vector<TNodeIO>& roots)
{
    if (!stream) return false;
    for (char16_t c : kMagic) {
        uint16_t v = 0;
        if (!stream->ReadU16(v) || v != c) return false;
    }
    uint32_t count = 0;
    // Each root needs at least its 8-byte header, so a count above the remaining bytes divided by
    // 8 is rejected before the vector is allocated.
    if (!stream->ReadU32(count) || count > kMaxNodes || count > stream->Remaining() / 8) return false;
    uint32_t budget = kMaxNodes;
    std::vector<TNodeIO> out(count);
    const int64_t end = stream->Size();
    for (TNodeIO& n : out)
        if (!ReadNode(stream, end, n, 0, budget)) return false;
    roots = std::move(out);
    return true;
}
} // namespace TreeStream

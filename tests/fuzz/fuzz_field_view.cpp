// Arbitrary section bytes into a table family (header and body decode), then the field view's node
// builder over the family and over descriptors read straight from the bytes: every row is built from
// held data only, nothing may read outside it or fail.
#include "DVB_CAT.h"
#include "DVB_Descriptors.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "FieldNodeTree.h"
#include "PSI_SIFieldNodes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

template <typename Family, typename Section>
void ShowOne(Family& family, TBasicTable* table, const uint8_t* data, size_t size, TDescriptorContext& ctx)
{
    auto s = std::make_unique<Section>();
    s->ReadHeader(data);
    s->ReadBody(data, size, ctx); // a failed decode keeps what it read: shown all the same
    const int place = s->section_number % 3;
    table->SetSection(place, std::move(s));
    TFieldTree tree;
    ShowTable(&tree, &family);
    // Every node has a place in its parent.
    ForEachFieldNode(tree, [](TFieldNode* n) {
        const TFieldNode* p = n->Parent();
        if (p && p->Child(n->Index()) != n)
            std::abort();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10)
        return 0;
    const uint8_t selector = data[0];
    const int32_t specifier = (selector & 0x80) != 0 ? 0x29 : -1;
    data += 1;
    size -= 1;
    // A heap copy of exactly the section bytes, so a read past them is caught.
    std::vector<uint8_t> bytes(data, data + size);
    TDescriptorContext ctx;
    ctx.CurrentPrivateDataSpecifier = specifier;
    ctx.OnMessage = [](const std::string&) {};
    ctx.OnUnknownDescriptors = [](const std::string&) {};

    switch (selector % 5) {
    case 0: {
        TNIT f;
        ShowOne<TNIT, TNISection>(f, f.GetTable(selector & 1), bytes.data(), bytes.size(), ctx);
        break;
    }
    case 1: {
        TSDT f;
        ShowOne<TSDT, TSDSection>(f, f.GetTable(0), bytes.data(), bytes.size(), ctx);
        break;
    }
    case 2: {
        TPAT f;
        ShowOne<TPAT, TPASection>(f, f.GetTable(0), bytes.data(), bytes.size(), ctx);
        break;
    }
    case 3: {
        TPMT f;
        f.AddProgram(0x0100, 1);
        ShowOne<TPMT, TPMSection>(f, f.GetTable(0), bytes.data(), bytes.size(), ctx);
        break;
    }
    default: {
        TCAT f;
        ShowOne<TCAT, TCASection>(f, f.GetTable(0), bytes.data(), bytes.size(), ctx);
        break;
    }
    }

    // The same bytes as a descriptor loop, each descriptor shown alone (detail tree) and under a
    // PMT stream node.
    TFieldTree tree;
    TFieldNode* stream = tree.AddChild(tree.AddChild(nullptr, "Program Map Entry"), "CA System Descriptor");
    size_t pos = 0;
    while (pos < bytes.size()) {
        std::unique_ptr<TBasicDescriptor> d;
        const int32_t n = CreateDescriptor(ctx, d, bytes.data() + pos, bytes.size() - pos);
        if (n <= 0 || !d)
            break;
        AddDescriptorNodes(&tree, nullptr, d.get());
        AddDescriptorNodes(&tree, stream, d.get());
        pos += static_cast<size_t>(n);
    }
    return 0;
}

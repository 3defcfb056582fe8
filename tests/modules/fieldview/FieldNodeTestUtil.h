#pragma once
// Helpers of the field-view tests: a tree flattened into rows "level|Name|Length|Value|Info" (Info as
// UTF-8), descriptors decoded from bytes.
#include "CodePage.h"
#include "DVB_Descriptors.h"
#include "FieldNodeTree.h"

#include <memory>
#include <string>
#include <vector>

namespace fieldtest {

inline std::string RowText(const TFieldNode* n)
{
    return std::to_string(n->Level()) + "|" + n->Data.Name + "|" + n->Data.Length + "|" + n->Data.Value + "|" +
           Utf16ToUtf8(n->Data.Info);
}

inline std::vector<std::string> Rows(const TFieldTree& tree)
{
    std::vector<std::string> rows;
    ForEachFieldNode(tree, [&](TFieldNode* n) { rows.push_back(RowText(n)); });
    return rows;
}

// Rows below node (node itself excluded).
inline std::vector<std::string> RowsBelow(TFieldNode* node)
{
    std::vector<std::string> rows;
    for (int i = 0; node && i < node->ChildCount(); ++i)
        ForEachFieldNode(node->Child(i), [&](TFieldNode* n) { rows.push_back(RowText(n)); });
    return rows;
}

// The first node with that name (depth first), nullptr when none.
inline TFieldNode* Find(const TFieldTree& tree, const std::string& name)
{
    TFieldNode* found = nullptr;
    ForEachFieldNode(tree, [&](TFieldNode* n) {
        if (!found && n->Data.Name == name)
            found = n;
    });
    return found;
}

// One descriptor from its bytes under the private data specifier in force (-1 none).
inline std::unique_ptr<TBasicDescriptor> Decode(const TDynByteArray& bytes, int32_t specifier = -1)
{
    TDescriptorContext ctx;
    ctx.CurrentPrivateDataSpecifier = specifier;
    ctx.OnMessage = [](const std::string&) {};
    std::unique_ptr<TBasicDescriptor> slot;
    CreateDescriptor(ctx, slot, bytes);
    return slot;
}

} // namespace fieldtest

/*
 * Maps type kinds to and from their names and looks up an object's properties by name. Properties
 * of unknown and method kinds are left out by every lookup.
 */
#include "lcProps.h"

#include <algorithm>

#include "lcStrUtils.h"

namespace {
// The order matches TTypeKind's values, since both functions convert by index.
const char* const kKindNames[] = {"tkUnknown", "tkInteger", "tkChar",  "tkEnumeration", "tkFloat",  "tkString",
                                  "tkSet",     "tkClass",   "tkMethod", "tkWChar",      "tkLString", "tkWString",
                                  "tkVariant", "tkArray",   "tkRecord", "tkInterface",  "tkInt64",   "tkDynArray"};
}

const char* TypeKindName(TTypeKind k)
{
    const auto i = static_cast<size_t>(k);
    // Any value beyond the table gives "tkUnknown".
    return i < sizeof(kKindNames) / sizeof(kKindNames[0]) ? kKindNames[i] : "tkUnknown";
}

TTypeKind TypeKindOfName(const std::string& name)
{
    for (size_t i = 0; i < sizeof(kKindNames) / sizeof(kKindNames[0]); ++i)
        if (AnsiSameText(name, kKindNames[i])) return static_cast<TTypeKind>(i);
    // A name not in the table also gives tkUnknown.
    return TTypeKind::tkUnknown;
}

ILcComponent* ILcOwner::FindComponent(const std::string& name)
{
    // An empty name finds nothing, even if some component has no name; otherwise the first match
    // is returned.
    if (name.empty()) return nullptr;
    for (ILcComponent* c : Components())
        if (c && AnsiSameText(c->Name(), name)) return c;
    return nullptr;
}

TlcPropInfoList::TlcPropInfoList(ILcObject* obj)
{
    if (!obj) return;
    for (auto& p : obj->GetPropList())
        if (p.Kind != TTypeKind::tkUnknown && p.Kind != TTypeKind::tkMethod) m_items.push_back(p);
    // A stable sort, so properties that compare equal keep their original order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const TLcPropInfo& a, const TLcPropInfo& b) { return AnsiCompareText(a.Name, b.Name) < 0; });
}

// A linear search; the pointer refers to an item held in this list.
const TLcPropInfo* TlcPropInfoList::Find(const std::string& name) const
{
    for (const auto& p : m_items)
        if (AnsiSameText(p.Name, name)) return &p;
    return nullptr;
}

bool FindPropInfo(ILcObject* obj, const std::string& name, TLcPropInfo& info)
{
    if (!obj) return false;
    for (auto& p : obj->GetPropList())
        if (p.Kind != TTypeKind::tkUnknown && p.Kind != TTypeKind::tkMethod && AnsiSameText(p.Name, name)) {
            info = p;
            return true;
        }
    return false;
}

bool HasStringProperty(ILcObject* obj, const std::string& name)
{
    TLcPropInfo p;
    return FindPropInfo(obj, name, p) && IsStringKind(p.Kind);
}

bool HasClassProperty(ILcObject* obj, const std::string& name, const std::string& className)
{
    TLcPropInfo p;
    // An empty class name accepts a class property of any type.
    return FindPropInfo(obj, name, p) && p.Kind == TTypeKind::tkClass &&
           (className.empty() || AnsiSameText(p.TypeName, className));
}

#pragma once
// The sorted key tables of a language component's Strings rows and the extended translation items.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lcProps.h"
#include "lcStrUtils.h"

struct TlcStringsCollectionItem {
    std::string Key;
    TStringVec Values; // entry k-1 holds the text of language k
};

// A sorted copy of Strings rows: sort column 0 sorts by key (letter case ignored), k >= 1 by the text
// of language k (letter case significant).
class TlcStringsCollection {
public:
    using TCompare = std::function<int(const TlcStringsCollectionItem&, const TlcStringsCollectionItem&)>;

    int Count() const { return static_cast<int>(m_items.size()); }
    TlcStringsCollectionItem& Items(int i) { return *m_items[static_cast<size_t>(i)]; }
    TlcStringsCollectionItem& Add();
    void Clear() { m_items.clear(); }
    int SortColumn = 0;

    // Sorts with the key or the column comparison (SortColumn).
    void Sort();
    void Sort(const TCompare& compare);
    // First item whose key equals key (letter case ignored), linear; -1 when none.
    int IndexOf(const std::string& key) const;
    // Binary search by key; text of the given 1-based language, "" when not found.
    bool FindValue(const std::string& key, int language, std::string& text) const;
    // Binary search of the sort column's texts (letter case significant); the result starts as text
    // and becomes the found item's value of the given language when that is found.
    bool FindByText(const std::string& text, int language, std::string& result) const;

private:
    void SortStep(int left, int right, const TCompare& compare);
    void MoveItem(int from, int to);
    static std::string ValueOf(const TlcStringsCollectionItem& item, int language);
    std::vector<std::unique_ptr<TlcStringsCollectionItem>> m_items;
};

// A typed property translation: identifier path, one text per language, property type.
struct TlcExtendedItem {
    std::string Identifier; // component name (or the owner's class name) "." property path
    std::string Values;     // text1 D text2 D ... with the component's delimiter
    TTypeKind PropertyType = TTypeKind::tkUnknown;
};

class TlcExtendedItems {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TlcExtendedItem& Items(int i) { return m_items[static_cast<size_t>(i)]; }
    const TlcExtendedItem& Items(int i) const { return m_items[static_cast<size_t>(i)]; }
    TlcExtendedItem& Add() { m_items.emplace_back(); return m_items.back(); }
    void Delete(int i) { m_items.erase(m_items.begin() + i); }
    void Clear() { m_items.clear(); }
    // First item with that identifier (letter case ignored), or none.
    TlcExtendedItem* Find(const std::string& identifier);
    // The item belongs to the owner itself: its identifier begins with the owner's class name and ".".
    static bool IsRoot(const TlcExtendedItem& item, const std::string& ownerClassName);

private:
    std::vector<TlcExtendedItem> m_items;
};

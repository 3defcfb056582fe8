/*
 * Keeps Strings rows as heap-allocated items in a vector and sorts them, by key or by one
 * language's text, with a quicksort that swaps through MoveItem. It looks rows up by binary
 * search, which gives correct results only on a collection sorted the same way: by key for
 * FindValue and by SortColumn for FindByText. IndexOf and the extended items' Find scan linearly
 * and need no order.
 */
#include "lcStrColl.h"

TlcStringsCollectionItem& TlcStringsCollection::Add()
{
    // Items are owned through unique_ptr, so the returned reference stays valid when later
    // additions grow the vector.
    m_items.push_back(std::make_unique<TlcStringsCollectionItem>());
    return *m_items.back();
}

std::string TlcStringsCollection::ValueOf(const TlcStringsCollectionItem& item, int language)
{
    // Languages are 1-based. Zero, a negative number or a language beyond the stored values gives
    // an empty text, e.g. language 3 of an item with two values.
    if (language < 1 || static_cast<size_t>(language) > item.Values.size()) return {};
    return item.Values[static_cast<size_t>(language - 1)];
}

void TlcStringsCollection::Sort()
{
    // Column 0 compares keys ignoring letter case. Any other column compares that language's text
    // byte for byte, and a missing text sorts as empty.
    const int col = SortColumn;
    if (col == 0)
        Sort([](const TlcStringsCollectionItem& a, const TlcStringsCollectionItem& b) {
            return AnsiCompareText(a.Key, b.Key);
        });
    else
        Sort([col](const TlcStringsCollectionItem& a, const TlcStringsCollectionItem& b) {
            return AnsiCompareStr(ValueOf(a, col), ValueOf(b, col));
        });
}

void TlcStringsCollection::Sort(const TCompare& compare)
{
    // SortStep reads a middle element, so an empty collection is never passed to it.
    if (!m_items.empty()) SortStep(0, Count() - 1, compare);
}

void TlcStringsCollection::MoveItem(int from, int to)
{
    if (from == to) return;
    auto p = std::move(m_items[static_cast<size_t>(from)]);
    // Removing and reinserting shifts every item between the two indexes by one place.
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(p));
}

void TlcStringsCollection::SortStep(int left, int right, const TCompare& compare)
{
    // Recursion only on the left part; the right part continues in the loop. Depth is bounded by the
    // item count (each call works on a strictly smaller range).
    do {
        // The pivot is held as a pointer to the item, not as an index, so it still names the same
        // item after MoveItem reorders the vector.
        const TlcStringsCollectionItem* pivot = m_items[static_cast<size_t>((left + right) / 2)].get();
        int i = left, j = right;
        do {
            while (compare(*m_items[static_cast<size_t>(i)], *pivot) < 0) ++i;
            while (compare(*m_items[static_cast<size_t>(j)], *pivot) > 0) --j;
            if (i <= j) {
                // The two moves amount to a swap. For [a, x, b] with i = 0 and j = 2, moving a to
                // 2 gives [x, b, a], then moving b from 1 to 0 gives [b, x, a].
                if (i != j) {
                    // Move item i to index j, then the former item j (now at j-1) to index i.
                    MoveItem(i, j);
                    MoveItem(j - 1, i);
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (left < j) SortStep(left, j, compare);
        left = i;
    } while (left < right);
}

int TlcStringsCollection::IndexOf(const std::string& key) const
{
    // The scan is linear and ignores letter case, so it works on an unsorted collection and
    // returns the first of duplicate keys.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (AnsiCompareText(m_items[i]->Key, key) == 0) return static_cast<int>(i);
    return -1;
}

bool TlcStringsCollection::FindValue(const std::string& key, int language, std::string& text) const
{
    text.clear();
    if (m_items.empty()) return false;
    // The bounds move to m rather than past it, so when l and m meet only the next item is left to
    // try. For keys A, B searching B: m = 0, A sorts before B and l equals m, so item 1 is checked
    // and found. The search assumes keys sorted ignoring letter case.
    int l = 0, h = Count() - 1;
    while (true) {
        const int m = (l + h) / 2;
        const int c = AnsiCompareText(m_items[static_cast<size_t>(m)]->Key, key);
        if (c == 0) {
            text = ValueOf(*m_items[static_cast<size_t>(m)], language);
            return true;
        }
        if (c < 0) {
            if (l == m) {
                if (m + 1 < Count() && AnsiCompareText(m_items[static_cast<size_t>(m + 1)]->Key, key) == 0) {
                    text = ValueOf(*m_items[static_cast<size_t>(m + 1)], language);
                    return true;
                }
                return false;
            }
            l = m;
        } else {
            h = m;
        }
        if (l >= h) {
            // One item left that was not probed yet (a table of one item or the last step).
            if (l == h && l != m && AnsiCompareText(m_items[static_cast<size_t>(l)]->Key, key) == 0) {
                text = ValueOf(*m_items[static_cast<size_t>(l)], language);
                return true;
            }
            return false;
        }
    }
}

bool TlcStringsCollection::FindByText(const std::string& text, int language, std::string& result) const
{
    // result keeps the input text when nothing is found, and also when the found item's text for
    // the requested language is empty.
    result = text;
    if (m_items.empty()) return false;
    const int col = SortColumn;
    int l = 0, h = Count() - 1;
    while (true) {
        const int m = (l + h) / 2;
        // The texts compared are those of SortColumn, so the collection must be sorted by that
        // column beforehand; the comparison respects letter case.
        const int c = AnsiCompareStr(ValueOf(*m_items[static_cast<size_t>(m)], col), text);
        int hit = -1;
        if (c == 0) hit = m;
        else if (c < 0 && l == m && m + 1 < Count() &&
                 AnsiCompareStr(ValueOf(*m_items[static_cast<size_t>(m + 1)], col), text) == 0)
            hit = m + 1;
        if (hit >= 0) {
            const std::string v = ValueOf(*m_items[static_cast<size_t>(hit)], language);
            if (!v.empty()) result = v;
            return true;
        }
        if (c < 0) {
            if (l == m) return false;
            l = m;
        } else {
            h = m;
        }
        if (l >= h) return false;
    }
}

TlcExtendedItem* TlcExtendedItems::Find(const std::string& identifier)
{
    // Letter case is ignored. The first match is returned as a pointer into the vector, which a
    // later Add or Delete can invalidate.
    for (auto& it : m_items)
        if (AnsiSameText(it.Identifier, identifier)) return &it;
    return nullptr;
}

bool TlcExtendedItems::IsRoot(const TlcExtendedItem& item, const std::string& ownerClassName)
{
    // The prefix comparison respects letter case: for owner class TForm1, "TForm1.Caption" counts
    // as root and "tform1.Caption" does not.
    return StartsStr(ownerClassName + ".", item.Identifier);
}

#pragma once
// The sample store of one data-rate series: a list of 64-bit integers with the interface of a singly
// linked list (insert after a position, pop the first, recount). The values are kept in one contiguous
// block, so reading by index and recounting cost O(1) and a full walk is linear.
#include <cstdint>
#include <functional>
#include <vector>

class TLinkedList {
public:
    TLinkedList() = default;

    // Fired after every successful insert; nothing in the program installs it.
    std::function<void(TLinkedList* sender)> OnChange;

    // Index 0: new first value; 0 < Index <= Count: after value Index - 1; else (also a negative
    // index) refused without notification.
    void Insert(int index, int64_t value);
    void Add(int64_t value) { Insert(Count(), value); }
    // Removes value Index; nothing for an index outside 0 .. Count - 1.
    void Delete(int index);
    // The value, or -1 for an index outside 0 .. Count - 1.
    int64_t GetItem(int index) const;
    // GetItem(0), then Delete(0).
    int64_t PopFirst();
    int LastIndex() const { return Count() - 1; }
    int Recount() const { return Count(); }
    void Clear();

    int Count() const { return static_cast<int>(m_values.size() - m_first); }
    // The values oldest first (Count() of them); valid until the next change.
    const int64_t* Data() const { return m_values.data() + m_first; }

private:
    void Compact();

    std::vector<int64_t> m_values;
    size_t m_first = 0; // values before this index were popped and wait for the next compaction
};

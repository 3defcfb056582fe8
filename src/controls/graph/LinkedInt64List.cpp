/*
 * Keeps the values in a vector whose live part starts at m_first. Popping the front only advances
 * that index, and inserting at the front reuses the slot just before it when there is one. Other
 * positions insert into or erase from the vector directly.
 */
#include "LinkedInt64List.h"

void TLinkedList::Insert(int index, int64_t value)
{
    if (index < 0 || index > Count())
        return;
    if (index == 0 && m_first > 0)
        m_values[--m_first] = value;
    else
        m_values.insert(m_values.begin() + static_cast<std::ptrdiff_t>(m_first + static_cast<size_t>(index)), value);
    if (OnChange)
        OnChange(this);
}

void TLinkedList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    if (index == 0) {
        ++m_first;
        Compact();
    } else {
        m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(m_first + static_cast<size_t>(index)));
    }
}

int64_t TLinkedList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return -1;
    return m_values[m_first + static_cast<size_t>(index)];
}

// On an empty list this returns -1 and removes nothing.
int64_t TLinkedList::PopFirst()
{
    const int64_t v = GetItem(0);
    Delete(0);
    return v;
}

void TLinkedList::Clear()
{
    m_values.clear();
    m_first = 0;
}

void TLinkedList::Compact()
{
    // Popped slots are reclaimed once they make up half the block, so a series that scrolls keeps its
    // values contiguous at amortised O(1) per pop.
    if (m_first == m_values.size()) {
        Clear();
    } else if (m_first >= 32 && m_first * 2 >= m_values.size()) {
        m_values.erase(m_values.begin(), m_values.begin() + static_cast<std::ptrdiff_t>(m_first));
        m_first = 0;
    }
}

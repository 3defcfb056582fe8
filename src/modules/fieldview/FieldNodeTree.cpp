/*
 * Keeps the nodes of a field tree and reports changes to its one observer. AddChild links each new
 * node to its parent, its place and its level, and reports it as one insertion unless a
 * BeginUpdate/EndUpdate batch is open; in that case the batch's single reset covers it. Clear and
 * the destructor free nodes without recursion.
 */
#include "FieldNodeTree.h"

TFieldNode* TFieldNode::Child(int i) const
{
    return i >= 0 && i < ChildCount() ? m_children[static_cast<size_t>(i)].get() : nullptr;
}

TFieldTree::~TFieldTree()
{
    // Deep trees are dropped level by level so that no recursion depth depends on the data.
    std::vector<std::unique_ptr<TFieldNode>> pending = std::move(m_roots);
    while (!pending.empty()) {
        // The popped node passes its children to the stack and is freed with an empty list at the
        // end of the step.
        std::unique_ptr<TFieldNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->m_children)
            pending.push_back(std::move(child));
    }
}

TFieldNode* TFieldTree::AddChild(TFieldNode* parent, TFieldNodeData data)
{
    auto& list = parent ? parent->m_children : m_roots;
    auto node = std::make_unique<TFieldNode>();
    node->Data = std::move(data);
    node->m_parent = parent;
    // This is the list size before the push: a parent with three children gives row 3, the row the
    // observer is told.
    node->m_index = static_cast<int>(list.size());
    node->m_level = parent ? parent->m_level + 1 : 0;
    const bool notify = m_observer && m_updating == 0;
    if (notify)
        m_observer->FieldTreeBeginInsert(parent, node->m_index);
    TFieldNode* result = node.get();
    list.push_back(std::move(node));
    ++m_count;
    if (notify)
        m_observer->FieldTreeEndInsert();
    return result;
}

TFieldNode* TFieldTree::AddChild(TFieldNode* parent, std::string name, std::string length, std::string value,
                                 std::u16string info)
{
    return AddChild(parent, TFieldNodeData{std::move(name), std::move(length), std::move(value), std::move(info)});
}

void TFieldTree::Clear()
{
    const bool notify = m_observer && m_updating == 0;
    if (notify)
        m_observer->FieldTreeBeginReset();
    // The local tree has no observer; its destructor frees the old roots between the two reset
    // calls.
    TFieldTree dropped;
    dropped.m_roots = std::move(m_roots);
    m_roots.clear();
    m_count = 0;
    if (notify)
        m_observer->FieldTreeEndReset();
}

TFieldNode* TFieldTree::Root(int i) const
{
    return i >= 0 && i < RootCount() ? m_roots[static_cast<size_t>(i)].get() : nullptr;
}

void TFieldTree::BeginUpdate()
{
    if (m_updating++ == 0 && m_observer)
        m_observer->FieldTreeBeginReset();
}

void TFieldTree::EndUpdate()
{
    // EndUpdate without an open batch does nothing, so the count never goes negative.
    if (m_updating <= 0)
        return;
    if (--m_updating == 0 && m_observer)
        m_observer->FieldTreeEndReset();
}

int64_t FieldNodeRowColour(const TFieldNode* node)
{
    if (!node)
        return -1;
    const int level = node->Level();
    if (level == 0)
        return FieldColourLevel0;
    if (level == 1)
        return FieldColourLevel1;
    if (level < 3 || level > 7)
        return -1;
    const TFieldNode* anchor = node;
    // Example: a level-5 node below the level-3 node at index 2 gets FieldColourEven.
    while (anchor->Level() > 3)
        anchor = anchor->Parent();
    return (anchor->Index() % 2) != 0 ? FieldColourOdd : FieldColourEven;
}

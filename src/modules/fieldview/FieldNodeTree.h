#pragma once
// The field-node tree of the PSI/SI field view: every node carries one TFieldNodeData record (name,
// width, value, meaning). The tree is plain data (no Qt): the node builder fills it headless and the
// Qt model (TFieldNodeModel) only presents it. Nodes are appended, never moved; Clear drops them all.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The record of every node of a field tree.
struct TFieldNodeData {
    std::string Name;    // field or group name (UTF-8; the fixed literals are plain ASCII)
    std::string Length;  // field width such as "13 Bit", or "%d Bytes" / "%d Chars"
    std::string Value;   // the value as 8-bit text; raw DVB text bytes are shown through cp1252
    std::u16string Info; // the value's meaning (wide: decoded DVB texts, the degree sign)
};

class TFieldTree;

class TFieldNode {
public:
    TFieldNodeData Data;

    TFieldNode* Parent() const { return m_parent; }
    int Index() const { return m_index; } // place among its siblings
    int Level() const { return m_level; } // 0 = top level
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    TFieldNode* Child(int i) const;

private:
    friend class TFieldTree;
    TFieldNode* m_parent = nullptr;
    int m_index = 0;
    int m_level = 0;
    std::vector<std::unique_ptr<TFieldNode>> m_children;
};

// Told of every change of a tree (the Qt model). An update batch (BeginUpdate .. EndUpdate, nested)
// and Clear are reported as one reset; a node added outside a batch as one insertion.
class TFieldTreeObserver {
public:
    virtual ~TFieldTreeObserver() = default;
    virtual void FieldTreeBeginReset() = 0;
    virtual void FieldTreeEndReset() = 0;
    virtual void FieldTreeBeginInsert(TFieldNode* parent, int row) = 0;
    virtual void FieldTreeEndInsert() = 0;
};

class TFieldTree {
public:
    TFieldTree() = default;
    ~TFieldTree();
    TFieldTree(const TFieldTree&) = delete;
    TFieldTree& operator=(const TFieldTree&) = delete;

    // Appends a node below parent (nullptr: at the top level) and returns it.
    TFieldNode* AddChild(TFieldNode* parent, TFieldNodeData data);
    TFieldNode* AddChild(TFieldNode* parent, std::string name, std::string length = {}, std::string value = {},
                         std::u16string info = {});
    void Clear();

    int RootCount() const { return static_cast<int>(m_roots.size()); }
    TFieldNode* Root(int i) const;
    // Every node of the tree.
    size_t NodeCount() const { return m_count; }

    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return m_updating > 0; }

    // One observer at a time (nullptr: none). The observer must outlive its registration.
    void SetObserver(TFieldTreeObserver* observer) { m_observer = observer; }
    TFieldTreeObserver* Observer() const { return m_observer; }

private:
    std::vector<std::unique_ptr<TFieldNode>> m_roots;
    size_t m_count = 0;
    int m_updating = 0;
    TFieldTreeObserver* m_observer = nullptr;
};

// Calls fn for node and every node below it, parents first.
template <typename Fn>
void ForEachFieldNode(TFieldNode* node, Fn&& fn)
{
    if (!node)
        return;
    fn(node);
    for (int i = 0; i < node->ChildCount(); ++i)
        ForEachFieldNode(node->Child(i), fn);
}

template <typename Fn>
void ForEachFieldNode(const TFieldTree& tree, Fn&& fn)
{
    for (int i = 0; i < tree.RootCount(); ++i)
        ForEachFieldNode(tree.Root(i), fn);
}

// Row colour of a node (0x00BBGGRR), by level: level 0 and 1 fixed colours, level 2 and 8 and deeper
// none (-1, the tree's background), levels 3 to 7 striped by the index of the node's level-3 ancestor
// (odd and even), so an entry or descriptor shares one colour with all its rows.
int64_t FieldNodeRowColour(const TFieldNode* node);

constexpr uint32_t FieldColourLevel0 = 13023987;  // red 243, green 186, blue 198
constexpr uint32_t FieldColourLevel1 = 14082765;  // red 205, green 226, blue 214
constexpr uint32_t FieldColourOdd = 16510947;     // red 227, green 239, blue 251
constexpr uint32_t FieldColourEven = 13434879;    // red 255, green 255, blue 204

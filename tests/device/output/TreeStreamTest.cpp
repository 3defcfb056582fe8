// The tree-stream codec of the configuration file: the node layout byte for byte, round trips of nested
// trees, unknown chunks skipped, and refusal of every damaged stream without touching the caller's tree.
#include "Stream.h"
#include "TreeStream.h"

#include <gtest/gtest.h>

namespace {

using TreeStream::TNodeIO;

// The writer must accept the tree; the bytes are returned either way.
std::string Written(const std::vector<TNodeIO>& roots)
{
    TMemoryStream s;
    EXPECT_TRUE(TreeStream::Write(&s, roots));
    return s.Data();
}

// Little-endian, built by hand, so the expected bytes do not depend on the codec's own writer.
std::string U32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// Magic and count of a stream with `count` top-level nodes.
std::string Head(uint32_t count)
{
    // Twelve fixed magic bytes and then the top-level count. The damage case changes the byte at
    // index 6 from 2 to 3.
    return std::string("\x5F\x04V\0T\0\x02\0 \0\x35\x22", 12) + U32(count);
}

// A node chunk around a base chunk with the given child count and check state, then `rest`.
std::string Node(uint32_t children, uint8_t check, const std::string& rest)
{
    // The base chunk has id 2 and carries the child count and the check byte.
    std::string base = U32(2) + U32(17) + U32(children) + U32(18) + std::string("\0\0\0", 3) +
                       char(check) + '\x01' + U32(0);
    // Node chunk id 1; its size covers the base chunk and `rest` (user chunk and child nodes), not
    // its own 8-byte header.
    return U32(1) + U32(static_cast<uint32_t>(base.size() + rest.size())) + base + rest;
}

std::vector<TNodeIO> Sample()
{
    // Two roots. The first has user bytes with zeros, a child with text and a child with a
    // grandchild; the second has nothing.
    std::vector<TNodeIO> roots(2);
    roots[0].Check = 1;
    roots[0].User = std::string("\x00\x01\x02\x03", 4);
    roots[0].Children.push_back({2, "child", {}});
    roots[0].Children.push_back({0, "", {{1, "grandchild", {}}}});
    roots[1].Check = 0;
    return roots;
}

bool SameTree(const std::vector<TNodeIO>& a, const std::vector<TNodeIO>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Check != b[i].Check || a[i].User != b[i].User || !SameTree(a[i].Children, b[i].Children))
            return false;
    return true;
}

TEST(TreeStream, NodeLayoutByteForByte)
{
    std::vector<TNodeIO> roots{{1, "AB", {{0, "", {}}}}};
    // The user chunk is id 4, length 2, then its bytes; it comes before the child node inside the
    // parent's size.
    const std::string user = U32(4) + U32(2) + "AB";
    EXPECT_EQ(Written(roots), Head(1) + Node(1, 1, user + Node(0, 0, "")));
    // An empty tree is just the header with count 0.
    EXPECT_EQ(Written({}), Head(0));
}

TEST(TreeStream, NestedTreeRoundTripsAndRewritesTheSameBytes)
{
    const std::string bytes = Written(Sample());
    TMemoryStream in(bytes);
    std::vector<TNodeIO> back;
    ASSERT_TRUE(TreeStream::Read(&in, back));
    EXPECT_TRUE(SameTree(back, Sample()));
    // The reader stops exactly at the end of the stream.
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(Written(back), bytes);
}

TEST(TreeStream, UnknownChunksAreSkippedBySize)
{
    const std::string extra = U32(9) + U32(3) + "xyz";
    // Chunk id 9 is skipped by its size 3, and the user chunk after it is still read.
    TMemoryStream in(Head(1) + Node(0, 2, extra + U32(4) + U32(1) + "u"));
    std::vector<TNodeIO> back;
    ASSERT_TRUE(TreeStream::Read(&in, back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Check, 2);
    EXPECT_EQ(back[0].User, "u");
}

TEST(TreeStream, EveryTruncationIsRefusedAndLeavesTheTreeAlone)
{
    const std::string bytes = Written(Sample());
    for (size_t n = 0; n < bytes.size(); ++n) {
        TMemoryStream in(bytes.substr(0, n));
        // The tree is pre-filled, so any write into it by a failed read would show.
        std::vector<TNodeIO> back{{7, "keep", {}}};
        EXPECT_FALSE(TreeStream::Read(&in, back)) << "length " << n;
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].User, "keep");
    }
}

TEST(TreeStream, DamagedStreamsAreRefused)
{
    // Twelve wraps around a leaf give 13 nested levels.
    std::string deep = Node(0, 0, "");
    for (int i = 0; i < 12; ++i) deep = Node(1, 0, deep);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"wrong magic version", std::string("\x5F\x04V\0T\0\x03\0 \0\x35\x22", 12) + U32(0)},
        {"count beyond the bytes left", Head(1000)},
        {"fewer children than announced", Head(1) + Node(2, 0, Node(0, 0, ""))},
        {"more children than announced", Head(1) + Node(0, 0, Node(0, 0, ""))},
        {"node without base chunk", Head(1) + U32(1) + U32(0)},
        {"node id not 1", Head(1) + U32(3) + U32(0)},
        {"node size past the end", Head(1) + U32(1) + U32(100) + U32(2) + U32(17)},
        {"user chunk past its node", Head(1) + Node(0, 0, U32(4) + U32(50) + "ab")},
        {"negative chunk size", Head(1) + Node(0, 0, U32(9) + U32(0xFFFFFFFF))},
        {"base chunk too short", Head(1) + U32(1) + U32(12) + U32(2) + U32(4) + U32(0)},
        {"nesting too deep", Head(1) + deep},
    };
    for (const auto& c : cases) {
        TMemoryStream in(c.bytes);
        std::vector<TNodeIO> back;
        EXPECT_FALSE(TreeStream::Read(&in, back)) << c.what;
        EXPECT_TRUE(back.empty()) << c.what;
    }
}

} // namespace

// The bounded byte reader and writer of the descriptor classes.
#include "DVB_DescBytes.h"

#include <gtest/gtest.h>

#include <memory>

TEST(DescBytes, ReaderStaysWithinLengthAndTheBytesGiven)
{
    // Tag, Length 5, payload, then two bytes of the next descriptor that no read may reach.
    const TDynByteArray d{0x99, 5, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xEE, 0xEE};
    TDescReader r(d.data(), d.size(), d[1]);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Left(), 5u);
    EXPECT_EQ(r.U16(), 0x1234u);
    EXPECT_EQ(r.Pos(), 2u);
    EXPECT_EQ(r.Count(2), 1u); // whole entries only
    EXPECT_EQ(r.U24(), 0x56789Au);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.U8(), 0u); // past Length: zero, and the reader has failed for good
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Left(), 0u);

    struct Case {
        const char* what;
        size_t left;  // bytes left before the read
        int kind;     // 0 U8, 1 U16, 2 U24, 3 U32, 4 Bytes(left + 1), 5 Skip(left + 1), 6 Str(left + 1)
    };
    for (const Case& c : {Case{"U8", 0, 0}, Case{"U16", 1, 1}, Case{"U24", 2, 2}, Case{"U32", 3, 3},
                          Case{"Bytes", 3, 4}, Case{"Skip", 2, 5}, Case{"Str", 1, 6}}) {
        SCOPED_TRACE(c.what);
        // A heap buffer of exactly the descriptor's bytes.
        const size_t n = c.left + 2;
        std::unique_ptr<uint8_t[]> heap(new uint8_t[n]);
        heap[0] = 0x42;
        heap[1] = static_cast<uint8_t>(c.left);
        for (size_t i = 2; i < n; ++i) heap[i] = 0xFF;
        TDescReader q(heap.get(), n, heap[1]);
        TDynByteArray bytes{1};
        std::string text = "x";
        uint32_t v = 1;
        switch (c.kind) {
        case 0: v = q.U8(); break;
        case 1: v = q.U16(); break;
        case 2: v = q.U24(); break;
        case 3: v = q.U32(); break;
        case 4: EXPECT_FALSE(q.Bytes(c.left + 1, bytes)); v = 0; break;
        case 5: EXPECT_FALSE(q.Skip(c.left + 1)); v = 0; break;
        default: EXPECT_FALSE(q.Str(c.left + 1, text)); v = 0; break;
        }
        EXPECT_EQ(v, 0u);
        EXPECT_FALSE(q.Ok());
        EXPECT_TRUE(c.kind != 4 || bytes.empty());
        EXPECT_TRUE(c.kind != 6 || text.empty());
        EXPECT_EQ(q.U8(), 0u); // stays failed even where a byte would be left
    }

    // Fewer bytes given than Length asks for: failed from the start.
    const TDynByteArray shortOne{0x99, 4, 1, 2};
    TDescReader s(shortOne.data(), shortOne.size(), shortOne[1]);
    EXPECT_FALSE(s.Ok());
    EXPECT_EQ(s.U8(), 0u);
    TDescReader none(nullptr, 0, 0);
    EXPECT_FALSE(none.Ok());
    // Length 0 with bytes after it: nothing to read.
    const TDynByteArray empty{0x99, 0, 7, 7};
    TDescReader e(empty.data(), empty.size(), 0);
    EXPECT_TRUE(e.Ok());
    EXPECT_TRUE(e.AtEnd());
    EXPECT_EQ(e.U8(), 0u);
    EXPECT_FALSE(e.Ok());
}

TEST(DescBytes, SubReadersRestAndStrings)
{
    const TDynByteArray d{0x99, 7, 3, 'a', 'b', 'c', 0x01, 0x02, 0x03, 0xEE};
    TDescReader r(d.data(), d.size(), d[1]);
    const uint8_t n = r.U8();
    std::string s;
    ASSERT_TRUE(r.Str(n, s));
    EXPECT_EQ(s, "abc");
    TDescReader sub = r.Sub(2);
    EXPECT_EQ(sub.U16(), 0x0102u);
    EXPECT_EQ(sub.U8(), 0u); // the sub-reader ends where its bytes end
    EXPECT_FALSE(sub.Ok());
    EXPECT_TRUE(r.Ok());
    TDynByteArray rest;
    r.Rest(rest);
    EXPECT_EQ(rest, (TDynByteArray{0x03}));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.Ok());
    TDescReader over = r.Sub(1); // nothing left: both fail
    EXPECT_FALSE(over.Ok());
    EXPECT_FALSE(r.Ok());
}

TEST(DescBytes, WriterWritesExactlyLengthBytes)
{
    TDynByteArray out{9, 9, 9};
    {
        TDescWriter w(out, 0x44, 6);
        w.U8(0x1FF); // masked by its width: the low byte
        w.U16(0xABCD);
        w.U24(0x010203);
        EXPECT_EQ(w.Left(), 0u);
        ASSERT_TRUE(w.Finish());
        EXPECT_EQ(out, (TDynByteArray{0x44, 6, 0xFF, 0xAB, 0xCD, 0x01, 0x02, 0x03}));
    }
    struct Case {
        const char* what;
        uint8_t length;
        int kind; // 0 too few bytes, 1 one byte too many, 2 string shorter than its count, 3 U32 over the end
    };
    for (const Case& c : {Case{"partial", 4, 0}, Case{"wrapped", 2, 1}, Case{"short string", 3, 2},
                          Case{"u32 over the end", 3, 3}}) {
        SCOPED_TRACE(c.what);
        TDynByteArray o{1};
        TDescWriter w(o, 0x40, c.length);
        switch (c.kind) {
        case 0: w.U16(1); break;
        case 1: w.U16(1); w.U8(2); break;
        case 2: w.Str("ab", 3); break;
        default: w.U32(5); break;
        }
        EXPECT_FALSE(w.Finish());
        EXPECT_TRUE(o.empty());
    }
    TDynByteArray o;
    TDescWriter w(o, 0x40, 3);
    w.Str("abcdef", 2); // only the first n characters
    w.Bytes({7});
    ASSERT_TRUE(w.Finish());
    EXPECT_EQ(o, (TDynByteArray{0x40, 3, 'a', 'b', 7}));
    EXPECT_EQ(Bits(0xFFFF, 14), 0x3FFFu);
    EXPECT_EQ(Bits(0xFFFFFFFFu, 32), 0xFFFFFFFFu);
}

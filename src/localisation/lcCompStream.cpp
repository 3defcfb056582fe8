/*
 * Parses a binary component stream into a TCsObject tree. ReadComponentStream checks the four-byte
 * TPF0 signature, then hands the rest to a TReader that walks one object record, its property list
 * and its child objects recursively. TReader keeps a cursor between a start and an end bound over
 * a borrowed string, and every read checks the bytes left before advancing, so a truncated or
 * oversized length fails instead of reading past the bound. Each read returns false on failure and
 * keeps the first failure message, so callers only pass false upward. Nesting through lists,
 * collections and children is capped at kMaxDepth.
 */
#include "lcCompStream.h"

#include <cstring>

#include "CodePage.h"

namespace {

// This is the deepest recursion level accepted. Value and Object fail once depth exceeds it, so a
// stream that nests deeper is rejected rather than exhausting the stack.
constexpr int kMaxDepth = 32;

class TReader {
public:
    // m_d is held by reference, so the string must outlive the reader; pos and end bound the
    // readable bytes.
    TReader(const std::string& d, size_t pos, size_t end) : m_d(d), m_pos(pos), m_end(end) {}

    bool Fail(const std::string& why)
    {
        // Only the first message is kept, so the innermost cause survives when outer callers fail
        // again, as the child-position check in Object does.
        if (m_error.empty()) m_error = why;
        return false;
    }
    const std::string& Error() const { return m_error; }
    // This is zero once the cursor reaches or passes the end, so every length check compares
    // against a non-negative count.
    size_t Left() const { return m_pos < m_end ? m_end - m_pos : 0; }

    bool U8(uint8_t& v)
    {
        if (Left() < 1) return Fail("unexpected end of data");
        v = static_cast<uint8_t>(m_d[m_pos++]);
        return true;
    }
    bool Peek(uint8_t& v)
    {
        if (Left() < 1) return Fail("unexpected end of data");
        v = static_cast<uint8_t>(m_d[m_pos]);
        return true;
    }
    bool Bytes(std::string& out, uint64_t n)
    {
        // The check comes before the cast to size_t, so a 64-bit length larger than the remaining
        // bytes fails without being truncated.
        if (n > Left()) return Fail("length beyond the end of the data");
        out.assign(m_d, m_pos, static_cast<size_t>(n));
        m_pos += static_cast<size_t>(n);
        return true;
    }
    bool LE(uint64_t& v, int n)
    {
        std::string b;
        if (!Bytes(b, static_cast<uint64_t>(n))) return false;
        v = 0;
        // The value is built from the last byte down, so bytes 34 12 read with n = 2 give 0x1234.
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
        return true;
    }
    bool ShortString(std::string& s)
    {
        uint8_t n;
        return U8(n) && Bytes(s, n);
    }
    // A little-endian signed integer of T's width.
    template <typename T>
    bool Signed(int64_t& v)
    {
        uint64_t u = 0;
        if (!LE(u, static_cast<int>(sizeof(T)))) return false;
        // Narrowing to T and widening back sign-extends: for int16_t, bytes FE FF give u = 0xFFFE
        // and v = -2.
        v = static_cast<T>(u);
        return true;
    }
    // Looks at the next byte; a 0 there closes a list, a property list or a child list and is taken.
    // False at the end of the data.
    bool ListEnd(bool& end, uint8_t& next)
    {
        if (!Peek(next)) return false;
        end = next == 0;
        // Only the 0 marker is consumed; any other byte is left for the item reader to parse.
        if (end) ++m_pos;
        return true;
    }

    bool Value(TCsValue& v, int depth)
    {
        if (depth > kMaxDepth) return Fail("nesting too deep");
        if (!U8(v.Type)) return false;
        uint64_t u = 0;
        switch (v.Type) {
        case vaNull:
        case vaNil:
            return true;
        case vaFalse:
            v.Int = 0;
            return true;
        case vaTrue:
            v.Int = 1;
            return true;
        case vaInt8:
            return Signed<int8_t>(v.Int);
        case vaInt16:
            return Signed<int16_t>(v.Int);
        case vaInt32:
            return Signed<int32_t>(v.Int);
        case vaInt64:
            return Signed<int64_t>(v.Int);
        case vaExtended:
            return Bytes(v.Bytes, 10);
        case vaSingle:
            return Bytes(v.Bytes, 4);
        case vaCurrency:
        case vaDate:
        case vaDouble:
            return Bytes(v.Bytes, 8);
        case vaString:
        case vaIdent:
            return ShortString(v.Bytes);
        case vaLString:
        case vaBinary:
            // The 4-byte little-endian length is checked by Bytes against the bytes left.
            return LE(u, 4) && Bytes(v.Bytes, u);
        case vaUTF8String: {
            std::string raw;
            if (!LE(u, 4) || !Bytes(raw, u)) return false;
            v.Bytes = Utf8ToCp1252(raw);
            return true;
        }
        case vaWString: {
            std::string raw;
            // u counts 16-bit units; comparing it with half the bytes left before doubling keeps u
            // * 2 from exceeding the data or wrapping.
            if (!LE(u, 4) || u > Left() / 2 || !Bytes(raw, u * 2)) return Fail("wide string beyond the end of the data");
            std::u16string w;
            // Byte pairs are combined low byte first into UTF-16 code units, then converted
            // through UTF-8 into Windows-1252.
            for (size_t i = 0; i + 1 < raw.size(); i += 2)
                w.push_back(static_cast<char16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8)));
            v.Bytes = Utf8ToCp1252(Utf16ToUtf8(w));
            return true;
        }
        case vaSet:
            // Bounded: every name takes at least one byte.
            while (true) {
                std::string name;
                if (!ShortString(name)) return false;
                // An empty name, meaning a zero length byte, ends the set.
                if (name.empty()) return true;
                v.SetNames.push_back(name);
            }
        case vaList:
            while (true) {
                uint8_t t;
                bool end = false;
                if (!ListEnd(end, t)) return false;
                if (end) return true;
                TCsValue item;
                if (!Value(item, depth + 1)) return false;
                v.List.push_back(std::move(item));
            }
        case vaCollection:
            while (true) {
                uint8_t t;
                bool end = false;
                if (!ListEnd(end, t)) return false;
                if (end) return true;
                // An integer type byte ahead of an item is parsed as a value so the cursor moves
                // past it to the item's list marker.
                if (t == vaInt8 || t == vaInt16 || t == vaInt32) {
                    TCsValue order;
                    if (!Value(order, depth + 1)) return false;
                }
                uint8_t lb;
                if (!U8(lb)) return false;
                // Each item must begin with a vaList byte, after which its properties run to a 0
                // marker.
                if (lb != vaList) return Fail("collection item without list marker");
                std::vector<TCsProp> props;
                if (!Props(props, depth + 1)) return false;
                v.Items.push_back(std::move(props));
            }
        default:
            return Fail("unknown value type " + std::to_string(v.Type));
        }
    }

    // Properties up to the end marker.
    bool Props(std::vector<TCsProp>& props, int depth)
    {
        while (true) {
            uint8_t t;
            bool end = false;
            if (!ListEnd(end, t)) return false;
            if (end) return true;
            TCsProp p;
            // Property values stay at the owner's depth; only list, collection and child nesting
            // deepen it.
            if (!ShortString(p.Name) || !Value(p.Value, depth)) return false;
            props.push_back(std::move(p));
        }
    }

    bool Object(TCsObject& obj, int depth)
    {
        if (depth > kMaxDepth) return Fail("nesting too deep");
        uint8_t b;
        if (!Peek(b)) return false;
        // A byte whose high nibble is all ones is a flag prefix rather than the class-name length,
        // and its low nibble becomes Flags. For example, 0xF2 gives Flags 2, so a child position
        // value follows.
        if ((b & 0xF0) == 0xF0) {
            ++m_pos;
            obj.Flags = b & 0x0F;
            if (obj.Flags & 0x02) {
                TCsValue pos;
                // Any non-integer value is rejected; if Value itself failed, its earlier message
                // is the one reported.
                if (!Value(pos, depth) || !pos.IsInt()) return Fail("bad child position");
                obj.ChildPos = static_cast<int32_t>(pos.Int);
            }
        }
        if (!ShortString(obj.ClassName) || !ShortString(obj.Name)) return false;
        // An empty class name is rejected, which also rejects a record whose first length byte is
        // 0.
        if (obj.ClassName.empty()) return Fail("object without class name");
        if (!Props(obj.Props, depth)) return false;
        // Children follow the property list's 0 marker and are themselves ended by another 0.
        while (true) {
            uint8_t t;
            bool end = false;
            if (!ListEnd(end, t)) return false;
            if (end) return true;
            TCsObject child;
            if (!Object(child, depth + 1)) return false;
            obj.Children.push_back(std::move(child));
        }
    }

private:
    const std::string& m_d;
    size_t m_pos;
    size_t m_end;
    std::string m_error;
};

} // namespace

const TCsProp* TCsObject::Find(const std::string& name) const
{
    // Linear scan with exact, case-sensitive comparison; duplicates after the first are never
    // returned.
    for (const auto& p : Props)
        if (p.Name == name) return &p;
    return nullptr;
}

bool ReadComponentStream(const std::string& data, size_t offset, TCsObject& obj, std::string& error, size_t limit)
{
    // A limit past the data's size is clipped, so the default of the maximum size_t means the
    // whole string.
    const size_t end = limit < data.size() ? limit : data.size();
    // offset > end is tested first so end - offset cannot underflow before the four-byte length
    // check.
    if (offset > end || end - offset < 4 || std::memcmp(data.data() + offset, "TPF0", 4) != 0) {
        error = "component stream signature missing";
        return false;
    }
    TReader r(data, offset + 4, end);
    // The object is reset so a failed or repeated call never leaves stale properties or children
    // from an earlier object.
    obj = TCsObject();
    if (!r.Object(obj, 0)) {
        error = r.Error();
        return false;
    }
    return true;
}

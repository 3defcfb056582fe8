#pragma once
// A read-only reader of the binary component stream ("TPF0" signature, one object record with its
// properties and children), for the stored language components inside ".sib" translation files.
// Every length and count is checked against the bytes left; nesting depth is capped.
#include <cstdint>
#include <string>
#include <vector>

// Value types of the stream.
enum TCsValueType : uint8_t {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6, vaIdent = 7,
    vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13, vaCollection = 14,
    vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19, vaUTF8String = 20, vaDouble = 21
};

struct TCsProp;

struct TCsValue {
    uint8_t Type = vaNull;
    int64_t Int = 0;           // integer kinds, Booleans (0/1)
    std::string Bytes;         // strings (8-bit; wide and UTF-8 strings as Windows-1252), idents, binary, raw floats
    std::vector<TCsValue> List;                    // vaList items
    std::vector<std::string> SetNames;             // vaSet
    std::vector<std::vector<TCsProp>> Items;       // vaCollection items, each its properties
    bool IsString() const { return Type == vaString || Type == vaLString || Type == vaWString || Type == vaUTF8String; }
    bool IsInt() const { return Type == vaInt8 || Type == vaInt16 || Type == vaInt32 || Type == vaInt64; }
};

struct TCsProp {
    std::string Name;
    TCsValue Value;
};

struct TCsObject {
    uint8_t Flags = 0;
    int32_t ChildPos = -1;
    std::string ClassName;
    std::string Name;
    std::vector<TCsProp> Props;
    std::vector<TCsObject> Children;
    // First property of that name (exact), or none.
    const TCsProp* Find(const std::string& name) const;
};

// Reads the signature and one object record starting at offset, bounded by data's length (and by
// limit when limit < data.size()). On failure returns false with a reason.
bool ReadComponentStream(const std::string& data, size_t offset, TCsObject& obj, std::string& error,
                         size_t limit = static_cast<size_t>(-1));

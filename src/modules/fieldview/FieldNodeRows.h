#pragma once
// Row helpers of the node builder (internal to the field-node units).
#include "DelphiFormat.h"
#include "FieldNodeTree.h"

#include "CodePage.h"

#include <cstdint>
#include <string>
#include <vector>

class TBasicDescriptor;

namespace fieldrows {

inline std::u16string Wide(const std::string& utf8) { return Utf8ToUtf16(utf8); }

template <typename... A>
std::string Fmt(std::string_view pattern, const A&... args)
{
    return DFormat(pattern, args...);
}

// Whole numbers print from their unsigned value (a 32-bit field with its top bit set stays positive).
inline std::string Dec(uint64_t v) { return std::to_string(v); }
inline std::string Hex2(uint32_t v) { return DFormat("0x%2.2x", v); }
inline std::string Hex4(uint32_t v) { return DFormat("0x%4.4x", v); }
inline std::string Hex6(uint32_t v) { return DFormat("0x%6.6x", v); }
inline std::string Hex8(uint32_t v) { return DFormat("0x%8.8x", v); }

inline TFieldNode* Row(TFieldTree* tree, TFieldNode* parent, std::string name, std::string length, std::string value,
                       const std::string& infoUtf8 = {})
{
    return tree->AddChild(parent, std::move(name), std::move(length), std::move(value), Wide(infoUtf8));
}

inline TFieldNode* RowW(TFieldTree* tree, TFieldNode* parent, std::string name, std::string length,
                        std::string value, std::u16string info)
{
    return tree->AddChild(parent, std::move(name), std::move(length), std::move(value), std::move(info));
}

inline TFieldNode* Group(TFieldTree* tree, TFieldNode* parent, std::string name)
{
    return tree->AddChild(parent, std::move(name));
}

// "%2.2x " of every byte: two lower-case hex digits and a blank each.
std::string HexBytes(const uint8_t* bytes, size_t count);
inline std::string HexBytes(const std::vector<uint8_t>& bytes) { return HexBytes(bytes.data(), bytes.size()); }
inline std::string HexBytes(const std::string& bytes)
{
    return HexBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A byte-run row: "%d Bytes" of the run, the bytes as HexBytes.
template <typename Bytes>
TFieldNode* ByteRun(TFieldTree* tree, TFieldNode* parent, std::string name, const Bytes& bytes)
{
    return tree->AddChild(parent, std::move(name), DFormat("%d Bytes", bytes.size()), HexBytes(bytes));
}

} // namespace fieldrows

namespace fieldrows {

// Binary-coded decimal digits shown as hex text, read back as a decimal number: 0 when a digit is
// above 9.
int32_t BcdNumber(const std::string& hexText);

// The decoded-text info of a raw DVB text: "<decoded> (<table name>)" when the text starts with a
// character-table selector, else empty.
std::u16string DecodedTextInfo(const std::string& raw);

// A text row: the stored 8-bit text whatever the length field says.
inline TFieldNode* TextRow(TFieldTree* tree, TFieldNode* parent, std::string name, std::string length,
                           const std::string& raw, bool decodedInfo)
{
    return tree->AddChild(parent, std::move(name), std::move(length), raw,
                          decodedInfo ? DecodedTextInfo(raw) : std::u16string());
}

// The descriptor as the class its tag names; nullptr when it is another class.
template <typename T>
const T* As(const TBasicDescriptor* d)
{
    return dynamic_cast<const T*>(d);
}

// The branches of AddDescriptorNodes by descriptor group; false when the object is not of the class
// its tag names (the caller then dumps it).
bool AddMPEGDescriptorRows(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* d);
bool AddDeliveryDescriptorRows(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* d);
bool AddNetworkDescriptorRows(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* d);
bool AddEventDescriptorRows(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* d);

} // namespace fieldrows

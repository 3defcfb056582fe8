#pragma once
// Small helpers the descriptor classes share on top of the bounded reader and writer: whole-entry
// lists with a kept remainder, strings whose length field must agree with the string, and the
// three-byte language and country codes.
#include "DVB_DescBytes.h"
#include "DVB_Descriptors.h"

#include <string>
#include <vector>

namespace desclist {

// Reads as many whole entries of entrySize bytes as the payload holds from the reader's position;
// read(reader) fills one entry. The bytes after them (fewer than one entry) are not read here.
template <typename E, typename ReadFn>
void ReadWhole(TDescReader& r, size_t entrySize, std::vector<E>& list, ReadFn read)
{
    list.clear();
    const size_t n = r.Count(entrySize);
    list.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        E e{};
        read(r, e);
        list.push_back(std::move(e));
    }
}

// A string that its length field announces: false (writer failed) when the two disagree.
inline void WriteCounted(TDescWriter& w, const std::string& text, uint32_t lengthField)
{
    if (text.size() != lengthField) {
        w.Fail();
        return;
    }
    w.Str(text);
}

inline void WriteCounted(TDescWriter& w, const TDynByteArray& bytes, uint32_t lengthField)
{
    if (bytes.size() != lengthField) {
        w.Fail();
        return;
    }
    w.Bytes(bytes);
}

// A string of n bytes preceded by its 8-bit length byte: false when it runs past the payload.
inline bool ReadCounted(TDescReader& r, uint8_t& length, std::string& text)
{
    length = r.U8();
    return r.Str(length, text);
}

// FinishRead and FinishWrite (the end of every SetData and GetData) are in DVB_DescBytes.h.

} // namespace desclist

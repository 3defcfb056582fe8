#pragma once
// The teletext page entry shared by the teletext descriptor (0x56) and the VBI teletext descriptor
// (0x46): five bytes each.
#include "DVB_DescBytes.h"

struct TTeletextEntry {
    uint32_t LanguageCode = 0;  // three bytes, first character in bits 23-16
    uint8_t TeletextType = 0;   // 5 bits
    uint8_t MagazineNumber = 0; // 3 bits
    uint8_t PageNumber = 0;
};

constexpr size_t TeletextEntrySize = 5;

inline void ReadTeletextEntry(TDescReader& r, TTeletextEntry& e)
{
    e.LanguageCode = r.U24();
    const uint8_t e3 = r.U8();
    e.TeletextType = e3 >> 3;
    e.MagazineNumber = e3 & 7;
    e.PageNumber = r.U8();
}

inline void WriteTeletextEntry(TDescWriter& w, const TTeletextEntry& e)
{
    w.U24(Bits(e.LanguageCode, 24));
    w.U8((Bits(e.TeletextType, 5) << 3) | Bits(e.MagazineNumber, 3));
    w.U8(e.PageNumber);
}

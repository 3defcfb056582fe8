/*
 * Implements the bounds checks behind every descriptor class. The reader works on payload offsets:
 * At is the next byte and End is the payload size. Take tests each request against End - At before
 * any byte is read, so At never passes End and a failure stays set. The writer counts
 * whole-descriptor bytes against Limit, which is Length plus the tag and length bytes. Finish
 * discards any output whose size is not Limit.
 */
#include "DVB_DescBytes.h"

TDescReader::TDescReader(const uint8_t* bytes, size_t size, uint8_t length)
{
    // On failure Good stays false and Data stays null, so every later read fails and returns zero.
    if (bytes == nullptr || size < static_cast<size_t>(length) + 2) return;
    Data = bytes + 2;
    End = length;
    Good = true;
}

bool TDescReader::Take(size_t n)
{
    // Comparing against End - At, not At + n against End, keeps a huge n from wrapping. For
    // example, with End 10 and At 7, Take(5) fails because 5 > 3.
    if (!Good || n > End - At) {
        Good = false;
        return false;
    }
    return true;
}

uint8_t TDescReader::U8()
{
    if (!Take(1)) return 0;
    return Data[At++];
}

uint16_t TDescReader::U16()
{
    if (!Take(2)) return 0;
    // Big-endian: the first byte is the high one.
    const uint16_t v = static_cast<uint16_t>((Data[At] << 8) | Data[At + 1]);
    At += 2;
    return v;
}

uint32_t TDescReader::U24()
{
    if (!Take(3)) return 0;
    const uint32_t v = (uint32_t{Data[At]} << 16) | (uint32_t{Data[At + 1]} << 8) | Data[At + 2];
    At += 3;
    return v;
}

uint32_t TDescReader::U32()
{
    if (!Take(4)) return 0;
    const uint32_t v = (uint32_t{Data[At]} << 24) | (uint32_t{Data[At + 1]} << 16) | (uint32_t{Data[At + 2]} << 8) |
                       Data[At + 3];
    At += 4;
    return v;
}

bool TDescReader::Bytes(size_t n, TDynByteArray& out)
{
    out.clear();
    if (!Take(n)) return false;
    out.assign(Data + At, Data + At + n);
    At += n;
    return true;
}

bool TDescReader::Str(size_t n, std::string& out)
{
    out.clear();
    if (!Take(n)) return false;
    // The bytes are copied as they are, with no character decoding.
    out.assign(reinterpret_cast<const char*>(Data + At), n);
    At += n;
    return true;
}

bool TDescReader::Skip(size_t n)
{
    if (!Take(n)) return false;
    At += n;
    return true;
}

void TDescReader::Rest(TDynByteArray& out)
{
    // Left() is 0 on a failed reader, so out ends up empty.
    Bytes(Left(), out);
}

TDescReader TDescReader::Sub(size_t n)
{
    // A default-built reader has Good false, so a Sub that does not fit gives a reader whose reads
    // all fail, and this reader is marked failed too.
    TDescReader sub;
    if (!Take(n)) return sub;
    sub.Data = Data + At;
    sub.End = n;
    sub.Good = true;
    At += n;
    return sub;
}

// Limit includes the two header bytes. For example, length 4 gives Limit 6.
TDescWriter::TDescWriter(TDynByteArray& out, uint8_t tag, uint8_t length) : Out(out), Limit(size_t{length} + 2)
{
    Out.clear();
    Out.reserve(Limit);
    Out.push_back(tag);
    Out.push_back(length);
}

bool TDescWriter::Room(size_t n)
{
    if (!Good || Out.size() + n > Limit) {
        Good = false;
        return false;
    }
    return true;
}

void TDescWriter::U8(uint32_t v)
{
    // The cast keeps only the low 8 bits; callers mask wider fields with Bits first.
    if (Room(1)) Out.push_back(static_cast<uint8_t>(v));
}

void TDescWriter::U16(uint32_t v)
{
    if (!Room(2)) return;
    Out.push_back(static_cast<uint8_t>(v >> 8));
    Out.push_back(static_cast<uint8_t>(v));
}

void TDescWriter::U24(uint32_t v)
{
    if (!Room(3)) return;
    Out.push_back(static_cast<uint8_t>(v >> 16));
    Out.push_back(static_cast<uint8_t>(v >> 8));
    Out.push_back(static_cast<uint8_t>(v));
}

void TDescWriter::U32(uint32_t v)
{
    if (!Room(4)) return;
    Out.push_back(static_cast<uint8_t>(v >> 24));
    Out.push_back(static_cast<uint8_t>(v >> 16));
    Out.push_back(static_cast<uint8_t>(v >> 8));
    Out.push_back(static_cast<uint8_t>(v));
}

void TDescWriter::Bytes(const TDynByteArray& bytes)
{
    if (Room(bytes.size())) Out.insert(Out.end(), bytes.begin(), bytes.end());
}

void TDescWriter::Str(const std::string& text, size_t n)
{
    // A short text is not padded; it sets failure. A longer text is cut to n bytes.
    if (text.size() < n) {
        Good = false;
        return;
    }
    if (Room(n)) Out.insert(Out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

bool TDescWriter::Finish()
{
    // Catches short output as well as overflow. For example, with Length 6 but only 4 payload
    // bytes written, size 6 differs from Limit 8 and the bytes are cleared.
    if (!Good || Out.size() != Limit) {
        Out.clear();
        return false;
    }
    return true;
}

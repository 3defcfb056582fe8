#pragma once
// Bounded reading and writing of one descriptor's bytes, shared by every descriptor class.
//
// TDescReader reads the payload of one descriptor (b2 onwards) and never past its Length, nor past
// the bytes it was given. A read that does not fit returns zero (or nothing), sets the reader's
// failure flag for good and leaves the position where it was; a class reads all its fields and asks
// Ok() once at the end. Entry lists count whole entries only (Count); what is left is kept as
// trailing bytes (Rest) and written back.
//
// TDescWriter builds exactly Tag, Length and Length payload bytes. Writing past Length sets its
// failure flag; Finish() fails (and empties the output) when the payload written is not exactly
// Length bytes, so no class ever hands out a wrapped, partial or self-contradictory descriptor.
// Values are masked to the width they are written with (Bits).
#include "DVB_Const.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The low width bits of v.
constexpr uint32_t Bits(uint32_t v, unsigned width)
{
    return width >= 32 ? v : (v & ((uint32_t{1} << width) - 1u));
}

class TDescReader {
public:
    // bytes: the descriptor from its tag on; size: the bytes available there; length: the payload
    // size (the descriptor's Length). Fewer than length + 2 bytes: the reader fails at once.
    TDescReader(const uint8_t* bytes, size_t size, uint8_t length);

    bool Ok() const { return Good; }
    void Fail() { Good = false; }
    // Payload offset of the next byte (0 = b2) and the payload bytes left from there.
    size_t Pos() const { return At; }
    size_t Left() const { return Good ? End - At : 0; }
    bool AtEnd() const { return Left() == 0; }

    uint8_t U8();
    uint16_t U16();
    uint32_t U24();
    uint32_t U32();
    // n bytes into out (out cleared first); false (failure set, out empty) when fewer are left.
    bool Bytes(size_t n, TDynByteArray& out);
    bool Str(size_t n, std::string& out);
    bool Skip(size_t n);
    // Every byte left, into out; the reader is then at the end.
    void Rest(TDynByteArray& out);
    // Whole entries of entrySize bytes left in the payload (the remainder is not counted).
    size_t Count(size_t entrySize) const { return entrySize == 0 ? 0 : Left() / entrySize; }
    // A reader over the next n bytes, this one moves past them; a failing one when fewer are left.
    TDescReader Sub(size_t n);

private:
    TDescReader() = default;
    bool Take(size_t n);
    const uint8_t* Data = nullptr; // b2
    size_t At = 0;
    size_t End = 0;
    bool Good = false;
};

class TDescWriter {
public:
    // Clears out and writes tag and length.
    TDescWriter(TDynByteArray& out, uint8_t tag, uint8_t length);

    void U8(uint32_t v);
    void U16(uint32_t v);
    void U24(uint32_t v);
    void U32(uint32_t v);
    void Bytes(const TDynByteArray& bytes);
    // The first n characters of text; fails when text is shorter.
    void Str(const std::string& text, size_t n);
    void Str(const std::string& text) { Str(text, text.size()); }
    void Fail() { Good = false; }
    bool Ok() const { return Good; }
    // Payload bytes written so far and the room left before Length.
    size_t Pos() const { return Out.size() - 2; }
    size_t Left() const { return Good && Out.size() <= Limit ? Limit - Out.size() : 0; }
    // True when every write fitted and the payload is exactly Length bytes; else out is emptied.
    bool Finish();

private:
    bool Room(size_t n);
    TDynByteArray& Out;
    size_t Limit;
    bool Good = true;
};

// The end of a SetData: the bytes left after the known fields go to trailing (written back by
// FinishWrite); true when every read fitted.
inline bool FinishRead(TDescReader& r, TDynByteArray& trailing)
{
    r.Rest(trailing);
    return r.Ok();
}

// The end of a GetData: the trailing bytes, then the check that exactly Length bytes were written.
inline bool FinishWrite(TDescWriter& w, const TDynByteArray& trailing)
{
    w.Bytes(trailing);
    return w.Finish();
}

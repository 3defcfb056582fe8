/*
 * Reads and writes the payloads of the MPEG-2 systems descriptors, tags 0x02 to 0x12. Each SetData
 * opens a TDescReader bounded by Length over the received bytes, takes the fixed fields, splits
 * packed bytes with shifts and masks, and ends in FinishRead, which stores the unread rest in
 * TrailingBytes or in the class's own tail array. Each GetData goes the other way through a
 * TDescWriter: it masks each field with Bits before shifting it into place and ends in
 * FinishWrite, which appends that tail. Tags 0x07 and 0x08 share one 14+14+4 bit layout through
 * SplitGrid and JoinGrid. EnterMPEGDescriptorClasses enters a creation function for every class
 * under its tag.
 */
#include "DVB_DescMPEG.h"

#include "DVB_DescBytes.h"
#include "DVB_DescListIO.h"

// ---- 0x02 video stream
bool TVideoStreamDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    const uint8_t b2 = r.U8();
    // Example: b2 = 0x9C gives MultipleFrameRateFlag 1, FrameRateCode 3, MPEG1OnlyFlag 1 and both
    // remaining flags 0, so b3 and b4 are not read.
    MultipleFrameRateFlag = b2 >> 7;
    FrameRateCode = (b2 >> 3) & 0x0F;
    MPEG1OnlyFlag = (b2 >> 2) & 1;
    ConstrainedParameterFlag = (b2 >> 1) & 1;
    StillPictureFlag = b2 & 1;
    // The optional fields are cleared first, so an MPEG-1-only read leaves them 0 and not holding
    // values from an earlier SetData on the same object.
    ProfileAndLevelIndication = ChromaFormat = FrameRateExtensionFlag = Reserved = 0;
    // Without the MPEG-1 only flag b3 and b4 follow; a Length that cuts them off fails the read.
    if (MPEG1OnlyFlag == 0) {
        ProfileAndLevelIndication = r.U8();
        const uint8_t b4 = r.U8();
        ChromaFormat = b4 >> 6;
        FrameRateExtensionFlag = (b4 >> 5) & 1;
        Reserved = b4 & 0x1F;
    }
    return FinishRead(r, TrailingBytes);
}

bool TVideoStreamDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(MultipleFrameRateFlag, 1) << 7) | (Bits(FrameRateCode, 4) << 3) | (Bits(MPEG1OnlyFlag, 1) << 2) |
         (Bits(ConstrainedParameterFlag, 1) << 1) | Bits(StillPictureFlag, 1));
    // The two optional bytes are written only when the flag is clear and Length leaves room for
    // them. With Length 1 or 2 only b2 is written, and whatever follows must come from
    // TrailingBytes for FinishWrite to reach Length.
    if (Bits(MPEG1OnlyFlag, 1) == 0 && Length >= 3) {
        w.U8(ProfileAndLevelIndication);
        w.U8((Bits(ChromaFormat, 2) << 6) | (Bits(FrameRateExtensionFlag, 1) << 5) | Bits(Reserved, 5));
    }
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x03 audio stream
bool TAudioStreamDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    const uint8_t b2 = r.U8();
    FreeFormatFlag = b2 >> 7;
    Id = (b2 >> 6) & 1;
    Layer = (b2 >> 4) & 3;
    VariableRateAudioIndicator = (b2 >> 3) & 1;
    Reserved = b2 & 7;
    return FinishRead(r, TrailingBytes);
}

bool TAudioStreamDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(FreeFormatFlag, 1) << 7) | (Bits(Id, 1) << 6) | (Bits(Layer, 2) << 4) |
         (Bits(VariableRateAudioIndicator, 1) << 3) | Bits(Reserved, 3));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x04 hierarchy
bool THierarchyDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // All four bytes are read before any field is set. Each holds a reserved part above a 4- or
    // 6-bit value.
    const uint8_t b2 = r.U8(), b3 = r.U8(), b4 = r.U8(), b5 = r.U8();
    Reserved1 = b2 >> 4;
    HierarchyType = b2 & 0x0F;
    Reserved2 = b3 >> 6;
    HierarchyLayerIndex = b3 & 0x3F;
    Reserved3 = b4 >> 6;
    HierarchyEmbeddedLayerIndex = b4 & 0x3F;
    Reserved4 = b5 >> 6;
    HierarchyChannel = b5 & 0x3F;
    return FinishRead(r, TrailingBytes);
}

bool THierarchyDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(Reserved1, 4) << 4) | Bits(HierarchyType, 4));
    w.U8((Bits(Reserved2, 2) << 6) | Bits(HierarchyLayerIndex, 6));
    w.U8((Bits(Reserved3, 2) << 6) | Bits(HierarchyEmbeddedLayerIndex, 6));
    w.U8((Bits(Reserved4, 2) << 6) | Bits(HierarchyChannel, 6));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x05 registration
bool TRegistrationDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    FormatIdentifier = r.U32();
    // Everything after the 4-byte identifier, possibly nothing, becomes
    // AdditionalIdentificationInfo; no TrailingBytes is used here.
    return FinishRead(r, AdditionalIdentificationInfo);
}

bool TRegistrationDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U32(FormatIdentifier);
    return FinishWrite(w, AdditionalIdentificationInfo);
}

// ---- 0x06 data stream alignment
bool TDataStreamAlignmentDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    AlignmentType = r.U8();
    return FinishRead(r, TrailingBytes);
}

bool TDataStreamAlignmentDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8(AlignmentType);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x07 target background grid and 0x08 video window: 14 + 14 + 4 bits in one 32-bit value
namespace {

void SplitGrid(uint32_t v, uint16_t& a, uint16_t& b, uint8_t& c)
{
    // The top 14 bits are a, the next 14 are b and the low 4 are c. Example: v = 0x0B402403 gives
    // a = 720, b = 576, c = 3.
    a = static_cast<uint16_t>(v >> 18);
    b = static_cast<uint16_t>((v >> 4) & 0x3FFF);
    c = static_cast<uint8_t>(v & 0x0F);
}

uint32_t JoinGrid(uint16_t a, uint16_t b, uint8_t c)
{
    // Each part is masked to its width first, so an oversized a or b cannot spill into its
    // neighbour. JoinGrid(720, 576, 3) gives back 0x0B402403.
    return (Bits(a, 14) << 18) | (Bits(b, 14) << 4) | Bits(c, 4);
}

} // namespace

bool TTargetBackgroundGridDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    SplitGrid(r.U32(), HorizontalSize, VerticalSize, AspectRatioInformation);
    return FinishRead(r, TrailingBytes);
}

bool TTargetBackgroundGridDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U32(JoinGrid(HorizontalSize, VerticalSize, AspectRatioInformation));
    return FinishWrite(w, TrailingBytes);
}

bool TVideoWindowDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    SplitGrid(r.U32(), HorizontalOffset, VerticalOffset, WindowPriority);
    return FinishRead(r, TrailingBytes);
}

bool TVideoWindowDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U32(JoinGrid(HorizontalOffset, VerticalOffset, WindowPriority));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x09 CA
bool TCADescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    CASystemId = r.U16();
    const uint16_t pid = r.U16();
    // The 16-bit word carries 3 reserved bits over a 13-bit PID. Example: 0xE100 gives Reserved 7
    // and CAPID 0x0100.
    Reserved = static_cast<uint8_t>(pid >> 13);
    CAPID = pid & 0x1FFF;
    // Bytes after the first four are kept whole as PrivateDataBytes.
    return FinishRead(r, PrivateDataBytes);
}

bool TCADescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U16(CASystemId);
    w.U16((Bits(Reserved, 3) << 13) | Bits(CAPID, 13));
    return FinishWrite(w, PrivateDataBytes);
}

// ---- 0x0A ISO 639 language
bool TISO639LanguageCodeDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Entries are 4 bytes each: a 24-bit language code and an audio type. Example: Length 9 gives
    // two entries, and the ninth byte is left for FinishRead to keep in TrailingBytes.
    desclist::ReadWhole(r, 4, Entries, [](TDescReader& q, TLanguageEntry& e) {
        e.LanguageCode = q.U24();
        e.AudioType = q.U8();
    });
    return FinishRead(r, TrailingBytes);
}

bool TISO639LanguageCodeDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    for (const auto& e : Entries) {
        // Masking to 24 bits drops anything stored above the three code bytes.
        w.U24(Bits(e.LanguageCode, 24));
        w.U8(e.AudioType);
    }
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x0B system clock
bool TSystemClockDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    const uint8_t b2 = r.U8(), b3 = r.U8();
    // b2 holds the indicator in bit 7, a reserved bit 6 and a 6-bit accuracy integer. b3 holds a
    // 3-bit exponent over 5 reserved bits.
    ExternalClockReferenceIndicator = b2 >> 7;
    Reserved1 = (b2 >> 6) & 1;
    ClockAccuracyInteger = b2 & 0x3F;
    ClockAccuracyExponent = b3 >> 5;
    Reserved2 = b3 & 0x1F;
    return FinishRead(r, TrailingBytes);
}

bool TSystemClockDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(ExternalClockReferenceIndicator, 1) << 7) | (Bits(Reserved1, 1) << 6) | Bits(ClockAccuracyInteger, 6));
    w.U8((Bits(ClockAccuracyExponent, 3) << 5) | Bits(Reserved2, 5));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x0C multiplex buffer utilisation
bool TMultiplexBufferUtilizationDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    const uint16_t lower = r.U16(), upper = r.U16();
    // Each 16-bit word is a 1-bit flag over a 15-bit bound. Example: lower = 0x8005 gives
    // BoundValidFlag 1 and LTWOffsetLowerBound 5.
    BoundValidFlag = static_cast<uint8_t>(lower >> 15);
    LTWOffsetLowerBound = lower & 0x7FFF;
    Reserved = static_cast<uint8_t>(upper >> 15);
    LTWOffsetUpperBound = upper & 0x7FFF;
    return FinishRead(r, TrailingBytes);
}

bool TMultiplexBufferUtilizationDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U16((Bits(BoundValidFlag, 1) << 15) | Bits(LTWOffsetLowerBound, 15));
    w.U16((Bits(Reserved, 1) << 15) | Bits(LTWOffsetUpperBound, 15));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x0D copyright
bool TCopyrightDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    CopyrightIdentifier = r.U32();
    return FinishRead(r, AdditionalCopyrightInfo);
}

bool TCopyrightDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U32(CopyrightIdentifier);
    return FinishWrite(w, AdditionalCopyrightInfo);
}

// ---- 0x0E maximum bitrate
bool TMaximumBitrateDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    const uint32_t v = r.U24();
    // The 24-bit value is split into its top 2 bits and a 22-bit rate. Example: 0xC00001 gives
    // Reserved 3 and MaximumBitrate 1.
    Reserved = static_cast<uint8_t>(v >> 22);
    MaximumBitrate = static_cast<int32_t>(v & 0x3FFFFF);
    return FinishRead(r, TrailingBytes);
}

bool TMaximumBitrateDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    // The signed field goes through uint32_t before masking, so only its low 22 bits are written.
    w.U24((Bits(Reserved, 2) << 22) | Bits(static_cast<uint32_t>(MaximumBitrate), 22));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x0F private data indicator
bool TPrivDataIndDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    PrivateDataIndicator = r.U32();
    return FinishRead(r, TrailingBytes);
}

bool TPrivDataIndDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U32(PrivateDataIndicator);
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x10 smoothing buffer
bool TSmoothingBufferDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    // Both 24-bit values are read before any field is set. Each splits like the maximum bitrate
    // field into 2 reserved bits over 22 value bits.
    const uint32_t rate = r.U24(), sb = r.U24();
    Reserved1 = static_cast<uint8_t>(rate >> 22);
    SbLeakRate = static_cast<int32_t>(rate & 0x3FFFFF);
    Reserved2 = static_cast<uint8_t>(sb >> 22);
    SbSize = static_cast<int32_t>(sb & 0x3FFFFF);
    return FinishRead(r, TrailingBytes);
}

bool TSmoothingBufferDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U24((Bits(Reserved1, 2) << 22) | Bits(static_cast<uint32_t>(SbLeakRate), 22));
    w.U24((Bits(Reserved2, 2) << 22) | Bits(static_cast<uint32_t>(SbSize), 22));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x11 STD
bool TSystemTargetDecoderDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    const uint8_t b2 = r.U8();
    // The reserved part is the upper 7 bits; only bit 0 is the leak-valid flag.
    Reserved = b2 >> 1;
    LeakValidFlag = b2 & 1;
    return FinishRead(r, TrailingBytes);
}

bool TSystemTargetDecoderDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    w.U8((Bits(Reserved, 7) << 1) | Bits(LeakValidFlag, 1));
    return FinishWrite(w, TrailingBytes);
}

// ---- 0x12 IBP
bool TIBPDescriptor::SetData(const uint8_t* bytes, size_t size)
{
    TDescReader r(bytes, size, Length);
    const uint16_t v = r.U16();
    // Example: v = 0xC00F gives ClosedGOPFlag 1, IdenticalGOPFlag 1 and MaxGOPLength 15.
    ClosedGOPFlag = static_cast<uint8_t>(v >> 15);
    IdenticalGOPFlag = (v >> 14) & 1;
    MaxGOPLength = v & 0x3FFF;
    return FinishRead(r, TrailingBytes);
}

bool TIBPDescriptor::GetData(TDynByteArray& bytes) const
{
    TDescWriter w(bytes, Tag, Length);
    // MaxGOPLength is cut to 14 bits, so a value of 0x4000 or more loses its high bits rather than
    // changing the two flags.
    w.U16((Bits(ClosedGOPFlag, 1) << 15) | (Bits(IdenticalGOPFlag, 1) << 14) | Bits(MaxGOPLength, 14));
    return FinishWrite(w, TrailingBytes);
}

void EnterMPEGDescriptorClasses(TDescriptorClassTable& table)
{
    // Only the Ordinary table of tags 0x02 to 0x12 is written. Other slots keep what they held,
    // and a second call just rewrites the same slots.
    auto& t = table.Ordinary;
    t[0x02] = &NewDescriptorOf<TVideoStreamDescriptor>;
    t[0x03] = &NewDescriptorOf<TAudioStreamDescriptor>;
    t[0x04] = &NewDescriptorOf<THierarchyDescriptor>;
    t[0x05] = &NewDescriptorOf<TRegistrationDescriptor>;
    t[0x06] = &NewDescriptorOf<TDataStreamAlignmentDescriptor>;
    t[0x07] = &NewDescriptorOf<TTargetBackgroundGridDescriptor>;
    t[0x08] = &NewDescriptorOf<TVideoWindowDescriptor>;
    t[0x09] = &NewDescriptorOf<TCADescriptor>;
    t[0x0A] = &NewDescriptorOf<TISO639LanguageCodeDescriptor>;
    t[0x0B] = &NewDescriptorOf<TSystemClockDescriptor>;
    t[0x0C] = &NewDescriptorOf<TMultiplexBufferUtilizationDescriptor>;
    t[0x0D] = &NewDescriptorOf<TCopyrightDescriptor>;
    t[0x0E] = &NewDescriptorOf<TMaximumBitrateDescriptor>;
    t[0x0F] = &NewDescriptorOf<TPrivDataIndDescriptor>;
    t[0x10] = &NewDescriptorOf<TSmoothingBufferDescriptor>;
    t[0x11] = &NewDescriptorOf<TSystemTargetDecoderDescriptor>;
    t[0x12] = &NewDescriptorOf<TIBPDescriptor>;
}

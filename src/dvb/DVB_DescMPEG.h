#pragma once
// The descriptor classes of MPEG-2 systems, tags 0x02 to 0x12 (program and elementary-stream loops of
// the PMT; the CA descriptor also in the CAT).
//
// Every class reads only within its Length: a Length below the fixed part, or a field that does not
// fit, makes SetData fail (the factory then gives -1). Bytes after the known fields (newer editions of
// a descriptor) are kept in TrailingBytes and written back; entry lists hold whole entries only and
// keep the remainder there too. GetData masks every field to its width and fails unless the fields
// fill exactly Length bytes.
#include "DVB_Descriptors.h"

#include <cstdint>
#include <vector>

class TVideoStreamDescriptor : public TBasicDescriptor {
public:
    TVideoStreamDescriptor() { Tag = 0x02; }
    uint8_t MultipleFrameRateFlag = 0;
    uint8_t FrameRateCode = 0;
    uint8_t MPEG1OnlyFlag = 0;
    uint8_t ConstrainedParameterFlag = 0;
    uint8_t StillPictureFlag = 0;
    // b3 and b4: present when MPEG1OnlyFlag is 0 and Length is 3 or more.
    uint8_t ProfileAndLevelIndication = 0;
    uint8_t ChromaFormat = 0;
    uint8_t FrameRateExtensionFlag = 0;
    uint8_t Reserved = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TAudioStreamDescriptor : public TBasicDescriptor {
public:
    TAudioStreamDescriptor() { Tag = 0x03; }
    uint8_t FreeFormatFlag = 0;
    uint8_t Id = 0;
    uint8_t Layer = 0;
    uint8_t VariableRateAudioIndicator = 0;
    uint8_t Reserved = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class THierarchyDescriptor : public TBasicDescriptor {
public:
    THierarchyDescriptor() { Tag = 0x04; }
    uint8_t Reserved1 = 0;
    uint8_t HierarchyType = 0;
    uint8_t Reserved2 = 0;
    uint8_t HierarchyLayerIndex = 0;
    uint8_t Reserved3 = 0;
    uint8_t HierarchyEmbeddedLayerIndex = 0;
    uint8_t Reserved4 = 0;
    uint8_t HierarchyChannel = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TRegistrationDescriptor : public TBasicDescriptor {
public:
    TRegistrationDescriptor() { Tag = 0x05; }
    uint32_t FormatIdentifier = 0;
    TDynByteArray AdditionalIdentificationInfo; // Length - 4 bytes
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TDataStreamAlignmentDescriptor : public TBasicDescriptor {
public:
    TDataStreamAlignmentDescriptor() { Tag = 0x06; }
    uint8_t AlignmentType = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TTargetBackgroundGridDescriptor : public TBasicDescriptor {
public:
    TTargetBackgroundGridDescriptor() { Tag = 0x07; }
    uint16_t HorizontalSize = 0; // 14 bits
    uint16_t VerticalSize = 0;   // 14 bits
    uint8_t AspectRatioInformation = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TVideoWindowDescriptor : public TBasicDescriptor {
public:
    TVideoWindowDescriptor() { Tag = 0x08; }
    uint16_t HorizontalOffset = 0; // 14 bits
    uint16_t VerticalOffset = 0;   // 14 bits
    uint8_t WindowPriority = 0;    // 0 lowest, 15 highest
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TCADescriptor : public TBasicDescriptor {
public:
    TCADescriptor() { Tag = 0x09; }
    uint16_t CASystemId = 0;
    uint8_t Reserved = 0;  // 3 bits
    uint16_t CAPID = 0;    // 13 bits: ECM PID in a PMT, EMM PID in the CAT
    TDynByteArray PrivateDataBytes; // Length - 4 bytes
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TLanguageEntry {
    uint32_t LanguageCode = 0; // three bytes, the first in bits 23-16
    uint8_t AudioType = 0;
};

class TISO639LanguageCodeDescriptor : public TBasicDescriptor {
public:
    TISO639LanguageCodeDescriptor() { Tag = 0x0A; }
    std::vector<TLanguageEntry> Entries; // 4 bytes each
    TDynByteArray TrailingBytes;         // a remainder shorter than an entry
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TSystemClockDescriptor : public TBasicDescriptor {
public:
    TSystemClockDescriptor() { Tag = 0x0B; }
    uint8_t ExternalClockReferenceIndicator = 0;
    uint8_t Reserved1 = 0;
    uint8_t ClockAccuracyInteger = 0;
    uint8_t ClockAccuracyExponent = 0;
    uint8_t Reserved2 = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TMultiplexBufferUtilizationDescriptor : public TBasicDescriptor {
public:
    TMultiplexBufferUtilizationDescriptor() { Tag = 0x0C; }
    uint8_t BoundValidFlag = 0;
    uint16_t LTWOffsetLowerBound = 0; // 15 bits
    uint8_t Reserved = 0;
    uint16_t LTWOffsetUpperBound = 0; // 15 bits
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TCopyrightDescriptor : public TBasicDescriptor {
public:
    TCopyrightDescriptor() { Tag = 0x0D; }
    uint32_t CopyrightIdentifier = 0;
    TDynByteArray AdditionalCopyrightInfo; // Length - 4 bytes
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TMaximumBitrateDescriptor : public TBasicDescriptor {
public:
    TMaximumBitrateDescriptor() { Tag = 0x0E; }
    uint8_t Reserved = 0;
    int32_t MaximumBitrate = 0; // 22 bits, units of 50 bytes per second
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TPrivDataIndDescriptor : public TBasicDescriptor {
public:
    TPrivDataIndDescriptor() { Tag = 0x0F; }
    uint32_t PrivateDataIndicator = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TSmoothingBufferDescriptor : public TBasicDescriptor {
public:
    TSmoothingBufferDescriptor() { Tag = 0x10; }
    uint8_t Reserved1 = 0;
    int32_t SbLeakRate = 0; // 22 bits, units of 400 bits per second
    uint8_t Reserved2 = 0;
    int32_t SbSize = 0;     // 22 bits, bytes
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TSystemTargetDecoderDescriptor : public TBasicDescriptor {
public:
    TSystemTargetDecoderDescriptor() { Tag = 0x11; }
    uint8_t Reserved = 0; // 7 bits
    uint8_t LeakValidFlag = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TIBPDescriptor : public TBasicDescriptor {
public:
    TIBPDescriptor() { Tag = 0x12; }
    uint8_t ClosedGOPFlag = 0;
    uint8_t IdenticalGOPFlag = 0;
    uint16_t MaxGOPLength = 0; // 14 bits
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

// Enters the classes of this group in the factory's class table.
void EnterMPEGDescriptorClasses(TDescriptorClassTable& table);

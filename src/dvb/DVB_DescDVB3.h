#pragma once
// Descriptor classes of tags 0x60 to 0x66 and 0x6A to 0x72: service move, short smoothing buffer,
// frequency list, partial transport stream, data broadcast, scrambling, data broadcast id, AC-3,
// ancillary data, cell list, cell frequency link, announcement support, application signalling,
// adaptation field data, service identifier and service availability.
//
// Every class reads only within Length: a field, string or entry that does not fit makes SetData
// fail. Lists of fixed-size entries hold whole entries only (no rounded counts); the bytes after the
// known fields, and the bytes of a subcell loop after its whole subcells, are kept and written back.
// GetData masks every field to its width and fails when a length field and the data it counts
// disagree.
#include "DVB_Descriptors.h"

#include <array>
#include <string>
#include <vector>

class TServiceMoveDescriptor : public TBasicDescriptor {
public:
    TServiceMoveDescriptor() { Tag = 0x60; }
    int32_t NewOriginalNetworkId = 0; // 16-bit values
    int32_t NewTransportStreamId = 0;
    int32_t NewServiceId = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TShortSmoothingBufferDescriptor : public TBasicDescriptor {
public:
    TShortSmoothingBufferDescriptor() { Tag = 0x61; }
    uint8_t SbSize = 0;     // 2 bits
    uint8_t SbLeakRate = 0; // 6 bits
    TDynByteArray ReservedBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TFreqListDescriptor : public TBasicDescriptor {
public:
    TFreqListDescriptor() { Tag = 0x62; }
    uint8_t Reserved = 0;   // 6 bits
    uint8_t CodingType = 0; // 2 bits
    std::vector<uint32_t> Frequencies;
    TDynByteArray TrailingBytes; // fewer than four bytes after the last whole frequency
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TPartialTSDescriptor : public TBasicDescriptor {
public:
    TPartialTSDescriptor() { Tag = 0x63; }
    uint8_t Reserved1 = 0;                      // 2 bits
    int32_t PeakRate = 0;                       // 22 bits
    uint8_t Reserved2 = 0;                      // 2 bits
    int32_t MinimumOverallSmoothingRate = 0;    // 22 bits
    uint8_t Reserved3 = 0;                      // 2 bits
    uint16_t MaximumOverallSmoothingBuffer = 0; // 14 bits
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TDataBroadcastDescriptor : public TBasicDescriptor {
public:
    TDataBroadcastDescriptor() { Tag = 0x64; }
    uint16_t DataBroadcastId = 0;
    uint8_t ComponentTag = 0;
    uint8_t SelectorLength = 0;
    TDynByteArray SelectorBytes;
    uint32_t LanguageCode = 0;
    uint8_t TextLength = 0;
    std::string Text;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TScramblingDescriptor : public TBasicDescriptor {
public:
    TScramblingDescriptor() { Tag = 0x65; }
    uint8_t ScramblingMode = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TDataBroadcastIDDescriptor : public TBasicDescriptor {
public:
    TDataBroadcastIDDescriptor() { Tag = 0x66; }
    uint16_t DataBroadcastId = 0;
    TDynByteArray IdSelectorBytes; // Length - 2 bytes
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TAC3Descriptor : public TBasicDescriptor {
public:
    TAC3Descriptor() { Tag = 0x6A; }
    uint8_t ComponentTypeFlag = 0; // 1 bit each
    uint8_t BsidFlag = 0;
    uint8_t MainidFlag = 0;
    uint8_t AsvcFlag = 0;
    uint8_t Reserved = 0; // 4 bits
    uint8_t ComponentType = 0;
    uint8_t Bsid = 0;
    uint8_t Mainid = 0;
    uint8_t Asvc = 0;
    TDynByteArray AdditionalInfo;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TAncillaryDataDescriptor : public TBasicDescriptor {
public:
    TAncillaryDataDescriptor() { Tag = 0x6B; }
    uint8_t AncillaryDataIdentifier = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TSubcellEntry {
    uint8_t CellIdExtension = 0;
    uint16_t SubcellLatitude = 0; // two's complement as received
    uint16_t SubcellLongitude = 0;
    uint16_t SubcellExtentOfLatitude = 0;  // 12 bits
    uint16_t SubcellExtentOfLongitude = 0; // 12 bits
};

struct TCellListEntry {
    uint16_t CellId = 0;
    uint16_t CellLatitude = 0; // two's complement as received
    uint16_t CellLongitude = 0;
    uint16_t CellExtentOfLatitude = 0;  // 12 bits
    uint16_t CellExtentOfLongitude = 0; // 12 bits
    uint8_t SubcellInfoLoopLength = 0;
    std::vector<TSubcellEntry> Subcells;
    TDynByteArray SubcellRest; // bytes of the loop after its whole subcells
};

class TCellListDescriptor : public TBasicDescriptor {
public:
    TCellListDescriptor() { Tag = 0x6C; }
    std::vector<TCellListEntry> Entries;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TSubcellLinkEntry {
    uint8_t CellIdExtension = 0;
    uint32_t TransposerFrequency = 0;
};

struct TCellLinkEntry {
    uint16_t CellId = 0;
    uint32_t Frequency = 0;
    uint8_t SubcellInfoLoopLength = 0;
    std::vector<TSubcellLinkEntry> Subcells;
    TDynByteArray SubcellRest;
};

class TCellFreqLinkDescriptor : public TBasicDescriptor {
public:
    TCellFreqLinkDescriptor() { Tag = 0x6D; }
    std::vector<TCellLinkEntry> Entries;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TAnnouncementEntry {
    uint8_t AnnouncementType = 0; // 4 bits
    uint8_t Reserved = 0;         // 1 bit
    uint8_t ReferenceType = 0;    // 3 bits
    uint16_t OriginalNetworkId = 0; // reference types 1, 2 and 3
    uint16_t TransportStreamId = 0;
    uint16_t ServiceId = 0;
    uint8_t ComponentTag = 0;
};

class TAnnouncementSupportDescriptor : public TBasicDescriptor {
public:
    TAnnouncementSupportDescriptor() { Tag = 0x6E; }
    uint16_t AnnouncementSupportIndicator = 0;
    std::vector<TAnnouncementEntry> Entries;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TApplicationEntry {
    uint16_t ApplicationType = 0;
    uint8_t Reserved = 0;         // 3 bits
    uint8_t AitVersionNumber = 0; // 5 bits
};

class TApplicationSignallingDescriptor : public TBasicDescriptor {
public:
    TApplicationSignallingDescriptor() { Tag = 0x6F; }
    std::vector<TApplicationEntry> Entries;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TAdaptationFieldDataDescriptor : public TBasicDescriptor {
public:
    TAdaptationFieldDataDescriptor() { Tag = 0x70; }
    uint8_t AdaptationFieldDataIdentifier = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TServiceIndentifierDescriptor : public TBasicDescriptor {
public:
    TServiceIndentifierDescriptor() { Tag = 0x71; }
    std::string TextualServiceIdentifier; // Length bytes
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TServiceAvailabilityDescriptor : public TBasicDescriptor {
public:
    TServiceAvailabilityDescriptor() { Tag = 0x72; }
    uint8_t AvailabilityFlag = 0; // 1 bit
    uint8_t Reserved = 0;         // 7 bits
    std::vector<uint16_t> CellIds;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

// Enters the classes of tags 0x60 to 0x66 and 0x6A to 0x72 in the factory's table.
void RegisterDVB3DescriptorClasses(std::array<TDescriptorCreateFn, 256>& ordinary);

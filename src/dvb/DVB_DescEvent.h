#pragma once
// Descriptor classes of the DVB event and component descriptors, tags 0x4D to 0x55: short and
// extended event, time-shifted event, component, mosaic (with its cell objects), stream identifier,
// CA identifier, content and parental rating. Texts stay 8-bit strings as received.
//
// Every class reads only within Length: a field, string or entry that does not fit makes SetData
// fail. Entry lists hold whole entries; the bytes after the known fields are kept in TrailingBytes
// and written back. GetData masks every field to its width and fails when a length field and the
// data it counts disagree.
#include "DVB_Descriptors.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class TShortEventDescriptor : public TBasicDescriptor {
public:
    TShortEventDescriptor() { Tag = 0x4D; }
    uint32_t LanguageCode = 0;
    uint8_t EventNameLength = 0;
    std::string EventName;
    uint8_t TextLength = 0;
    std::string Text;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TExtendedEventEntry {
    uint8_t ItemDescriptionLength = 0;
    std::string ItemDescription;
    uint8_t ItemLength = 0;
    std::string Item;
};

class TExtendedEventDescriptor : public TBasicDescriptor {
public:
    TExtendedEventDescriptor() { Tag = 0x4E; }
    uint8_t DescriptorNumber = 0;     // 4 bits
    uint8_t LastDescriptorNumber = 0; // 4 bits
    uint32_t LanguageCode = 0;
    uint8_t LengthOfItems = 0;
    std::vector<TExtendedEventEntry> Items;
    uint8_t TextLength = 0;
    std::string Text;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TTimeShiftedEventDescriptor : public TBasicDescriptor {
public:
    TTimeShiftedEventDescriptor() { Tag = 0x4F; }
    uint16_t ReferenceServiceId = 0;
    uint16_t ReferenceEventId = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TComponentDescriptor : public TBasicDescriptor {
public:
    TComponentDescriptor() { Tag = 0x50; }
    uint8_t Reserved = 0;      // 4 bits
    uint8_t StreamContent = 0; // 4 bits
    uint8_t ComponentType = 0;
    uint8_t ComponentTag = 0;
    uint32_t LanguageCode = 0;
    std::string Text; // Length - 6 bytes
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TElementaryCellEntry {
    uint8_t Reserved = 0;         // 2 bits
    uint8_t ElementaryCellId = 0; // 6 bits
};

// One logical cell of a mosaic; the mosaic descriptor owns these objects.
class TMosaicCellEntry {
public:
    TMosaicCellEntry() = default;
    ~TMosaicCellEntry() = default;
    uint8_t LogicalCellId = 0;               // 6 bits
    uint8_t Reserved = 0;                    // 7 bits
    uint8_t LogicalCellPresentationInfo = 0; // 3 bits
    uint8_t ElementaryCellFieldLength = 0;
    std::vector<TElementaryCellEntry> ElementaryCells;
    uint8_t CellLinkageInfo = 0;
    uint16_t BouquetId = 0;         // linkage 1
    uint16_t OriginalNetworkId = 0; // linkage 2, 3, 4
    uint16_t TransportStreamId = 0;
    uint16_t ServiceId = 0;
    uint16_t EventId = 0; // linkage 4
};

class TMosaicDescriptor : public TBasicDescriptor {
public:
    TMosaicDescriptor() { Tag = 0x51; }
    uint8_t MosaicEntryPoint = 0;                  // 1 bit
    uint8_t NumberOfHorizontalElementaryCells = 0; // 3 bits
    uint8_t Reserved = 0;                          // 1 bit
    uint8_t NumberOfVerticalElementaryCells = 0;   // 3 bits
    std::vector<std::unique_ptr<TMosaicCellEntry>> Cells;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TStreamIdentifierDescriptor : public TBasicDescriptor {
public:
    TStreamIdentifierDescriptor() { Tag = 0x52; }
    uint8_t ComponentTag = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TCAIdentifierDescriptor : public TBasicDescriptor {
public:
    TCAIdentifierDescriptor() { Tag = 0x53; }
    std::vector<uint16_t> CASystemIds;
    TDynByteArray TrailingBytes; // an odd byte after the last whole identifier
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TContentEntry {
    uint8_t ContentNibbleLevel1 = 0; // 4 bits each
    uint8_t ContentNibbleLevel2 = 0;
    uint8_t UserNibble1 = 0;
    uint8_t UserNibble2 = 0;
};

class TContentDescriptor : public TBasicDescriptor {
public:
    TContentDescriptor() { Tag = 0x54; }
    std::vector<TContentEntry> Entries;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TParentalRatingEntry {
    uint32_t CountryCode = 0;
    uint8_t Rating = 0;
};

class TParentalRatingDescriptor : public TBasicDescriptor {
public:
    TParentalRatingDescriptor() { Tag = 0x55; }
    std::vector<TParentalRatingEntry> Entries;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

// Enters the classes of tags 0x4D to 0x55 in the factory's table.
void RegisterEventDescriptorClasses(std::array<TDescriptorCreateFn, 256>& ordinary);

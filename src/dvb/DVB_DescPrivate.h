#pragma once
// The DSM-CC descriptors of the MPEG-2 tag range (carousel identifier 0x13, association tag 0x14) and
// the logical channel descriptors that tags 0x83 and 0x87 carry under private data specifier 0x29.
// The output-table generator builds the logical channel descriptors from their fields alone.
//
// Reading stays within Length: a Length below the fixed part, a selector, key, name or channel loop
// running past it makes SetData fail. Selector bytes and list remainders the fields do not cover are
// kept and written back. GetData masks every field to its width and fails when the fields do not fill
// exactly Length bytes or a stored length contradicts what follows it.
#include "DVB_Descriptors.h"

#include <cstdint>
#include <string>
#include <vector>

struct TFormatSpecifier {
    uint8_t ModuleVersion = 0;
    uint16_t ModuleId = 0;
    uint16_t BlockSize = 0;
    uint32_t ModuleSize = 0;
    uint8_t CompressionMethod = 0;
    uint32_t OriginalSize = 0;
    uint8_t TimeOut = 0;
    uint8_t ObjectKeyLength = 0;
    TDynByteArray ObjectKeyData;
};

class TCarouselIdentifierDescriptor : public TBasicDescriptor {
public:
    TCarouselIdentifierDescriptor() { Tag = 0x13; }
    uint32_t CarouselId = 0;
    uint8_t FormatId = 0;            // from Length 5 up: 0 no format specifier, 1 present
    TFormatSpecifier FormatSpecifier; // FormatId 1 only
    TDynByteArray PrivateDataBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TSelector {
    uint8_t SelectorByteLength = 0;
    uint32_t TransactionId = 0;  // Use 0 (from the first eight selector bytes)
    uint32_t Timeout = 0;        // Use 0
    // The selector bytes as received, for every Use but 0 with a selector of exactly 8 bytes (which
    // TransactionId and Timeout describe whole).
    TDynByteArray SelectorBytes;
};

class TAssociationTagDescriptor : public TBasicDescriptor {
public:
    TAssociationTagDescriptor() { Tag = 0x14; }
    uint16_t AssociationTag = 0;
    uint16_t Use = 0;
    TSelector Selector;
    TDynByteArray PrivateDataBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TLogicalChannelEntry {
    uint16_t ServiceId = 0;
    uint8_t VisibleServiceFlag = 0;
    uint8_t Reserved = 0;
    uint16_t LogicalChannelNumber = 0; // 14 bits
};

class TLogicalChannelDescriptorV1 : public TBasicDescriptor {
public:
    TLogicalChannelDescriptorV1()
    {
        Tag = 0x83;
        PrivateDataSpecifier = 0x29;
    }
    std::vector<TLogicalChannelEntry> Entries; // 4 bytes each
    TDynByteArray TrailingBytes;               // a remainder shorter than an entry
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TChListEntry {
    uint8_t ChannelListId = 0;
    uint8_t ChannelListNameLength = 0;
    std::string ChannelListName; // as received, not decoded
    uint32_t CountryCode = 0;    // three bytes, the first in bits 23-16
    uint8_t DescriptorLength = 0; // bytes of Channels and TrailingBytes
    std::vector<TLogicalChannelEntry> Channels;
    TDynByteArray TrailingBytes; // a remainder of the channel loop shorter than a channel
};

class TLogicalChannelDescriptorV2 : public TBasicDescriptor {
public:
    TLogicalChannelDescriptorV2()
    {
        Tag = 0x87;
        PrivateDataSpecifier = 0x29;
    }
    std::vector<TChListEntry> ChannelLists;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

// Enters the classes of this group in the factory's class table (the logical channel classes as
// private classes of 0x83 and 0x87 under specifier 0x29).
void EnterPrivateDescriptorClasses(TDescriptorClassTable& table);

#pragma once
// Descriptor classes of tags 0x56 to 0x5F: teletext, telephone, local time offset, subtitling,
// terrestrial delivery system, the four multilingual name descriptors and the private data
// specifier. The multilingual classes keep their raw names and the DvbTextToWide decodes.
//
// Every class reads only within Length: a field, string or entry that does not fit makes SetData
// fail. Entry lists hold whole entries; bytes after the known fields are kept in TrailingBytes and
// written back. GetData masks every field to its width and fails when a length field and the data it
// counts disagree.
#include "DVB_DescTeletext.h"
#include "DVB_Descriptors.h"

#include <array>
#include <string>
#include <vector>

class TTeletextDescriptor : public TBasicDescriptor {
public:
    TTeletextDescriptor() { Tag = 0x56; }
    std::vector<TTeletextEntry> Entries;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TTelephoneDescriptor : public TBasicDescriptor {
public:
    TTelephoneDescriptor() { Tag = 0x57; }
    uint8_t Reserved1 = 0;                   // 2 bits
    uint8_t ForeignAvailability = 0;         // 1 bit
    uint8_t ConnectionType = 0;              // 5 bits
    uint8_t Reserved2 = 0;                   // 1 bit
    uint8_t CountryPrefixLength = 0;         // 2 bits
    uint8_t InternationalAreaCodeLength = 0; // 3 bits
    uint8_t OperatorCodeLength = 0;          // 2 bits
    uint8_t Reserved3 = 0;                   // 1 bit
    uint8_t NationalAreaCodeLength = 0;      // 3 bits
    uint8_t CoreNumberLength = 0;            // 4 bits
    std::string CountryPrefix;
    std::string InternationalAreaCode;
    std::string OperatorCode;
    std::string NationalAreaCode;
    std::string CoreNumber;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TLocalTimeOffsetEntry {
    uint32_t CountryCode = 0;
    uint8_t CountryRegionId = 0;         // 6 bits
    uint8_t Reserved = 0;                // 1 bit
    uint8_t LocalTimeOffsetPolarity = 0; // 1 bit, 1 = negative
    uint16_t LocalTimeOffset = 0;        // BCD hhmm
    std::array<uint8_t, 5> TimeOfChange{}; // MJD, BCD hhmmss
    uint16_t NextTimeOffset = 0;         // BCD hhmm
};

class TLocalTimeOffsetDescriptor : public TBasicDescriptor {
public:
    TLocalTimeOffsetDescriptor() { Tag = 0x58; }
    std::vector<TLocalTimeOffsetEntry> Entries;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TSubtitlingEntry {
    uint32_t LanguageCode = 0;
    uint8_t SubtitlingType = 0;
    uint16_t CompositionPageId = 0;
    uint16_t AncillaryPageId = 0;
};

class TSubTitlingDescriptor : public TBasicDescriptor {
public:
    TSubTitlingDescriptor() { Tag = 0x59; }
    std::vector<TSubtitlingEntry> Entries;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TTerrestDelivSysDescriptor : public TBasicDescriptor {
public:
    TTerrestDelivSysDescriptor() { Tag = 0x5A; }
    uint32_t CentreFrequency = 0;     // 10 Hz units
    uint8_t Bandwidth = 0;            // 3 bits
    uint8_t Priority = 0;             // 1 bit
    uint8_t TimeSlicingIndicator = 0; // 1 bit
    uint8_t MpeFecIndicator = 0;      // 1 bit
    uint8_t Reserved1 = 0;            // 2 bits
    uint8_t Constellation = 0;        // 2 bits
    uint8_t HierarchyInformation = 0; // 3 bits
    uint8_t CodeRateHP = 0;           // 3 bits
    uint8_t CodeRateLP = 0;           // 3 bits
    uint8_t GuardInterval = 0;        // 2 bits
    uint8_t TransmissionMode = 0;     // 2 bits
    uint8_t OtherFrequencyFlag = 0;   // 1 bit
    uint32_t Reserved2 = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TMultiNetNameEntry {
    uint32_t LanguageCode = 0;
    uint8_t NameLength = 0;
    std::string RawName;  // as received, character-table selector included
    std::u16string Name;  // RawName decoded; not written
};

struct TMultiBouquetNameEntry : TMultiNetNameEntry {};

class TMultiNetNameDescriptor : public TBasicDescriptor {
public:
    TMultiNetNameDescriptor() { Tag = 0x5B; }
    std::vector<TMultiNetNameEntry> Entries;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TMultiBouquetNameDescriptor : public TBasicDescriptor {
public:
    TMultiBouquetNameDescriptor() { Tag = 0x5C; }
    std::vector<TMultiBouquetNameEntry> Entries;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TMultilingualServiceNameEntry {
    uint32_t LanguageCode = 0;
    uint8_t ProviderNameLength = 0;
    std::string RawProviderName;
    std::u16string ProviderName;
    uint8_t ServiceNameLength = 0;
    std::string RawServiceName;
    std::u16string ServiceName;
};

class TMultiServiceNameDescriptor : public TBasicDescriptor {
public:
    TMultiServiceNameDescriptor() { Tag = 0x5D; }
    std::vector<TMultilingualServiceNameEntry> Entries;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TMultiTextEntry {
    uint32_t LanguageCode = 0;
    uint8_t TextLength = 0;
    std::string RawText;
    std::u16string Text;
};

class TMultiComponentDescriptor : public TBasicDescriptor {
public:
    TMultiComponentDescriptor() { Tag = 0x5E; }
    uint8_t ComponentTag = 0;
    std::vector<TMultiTextEntry> Entries;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TPrivDataSpecDescriptor : public TBasicDescriptor {
public:
    TPrivDataSpecDescriptor() { Tag = 0x5F; }
    uint32_t Specifier = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

// Enters the classes of tags 0x56 to 0x5F in the factory's table.
void RegisterDVB2DescriptorClasses(std::array<TDescriptorCreateFn, 256>& ordinary);

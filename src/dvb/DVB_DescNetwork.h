#pragma once
// The descriptor classes of networks, transport streams and services, tags 0x40 to 0x4C and 0x79
// (NIT, SDT and PMT loops). Names are kept as received (8-bit strings, character-table selector
// included); the service descriptor also keeps them decoded.
//
// Reading stays within Length; inner lengths that run past it, a Length below the fixed part and
// variable parts that do not fit make SetData fail. Bytes after the known fields and remainders of
// entry lists are kept in TrailingBytes and written back. GetData masks every field to its width and
// fails when the fields do not fill exactly Length bytes or a stored length field contradicts what
// follows it.
#include "DVB_DescTeletext.h"
#include "DVB_Descriptors.h"

#include <cstdint>
#include <string>
#include <vector>

class TNetworkNameDescriptor : public TBasicDescriptor {
public:
    TNetworkNameDescriptor() { Tag = 0x40; }
    std::string NetworkName; // Length bytes as received
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TServiceListEntry {
    uint16_t ServiceId = 0;
    uint8_t ServiceType = 0;
};

class TServiceListDescriptor : public TBasicDescriptor {
public:
    TServiceListDescriptor() { Tag = 0x41; }
    std::vector<TServiceListEntry> Entries; // 3 bytes each
    TDynByteArray TrailingBytes;            // a remainder shorter than an entry
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TStuffingDescriptor : public TBasicDescriptor {
public:
    TStuffingDescriptor() { Tag = 0x42; }
    TDynByteArray StuffingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TSatDelivSysDescriptor : public TBasicDescriptor {
public:
    TSatDelivSysDescriptor() { Tag = 0x43; }
    uint32_t Frequency = 0;        // eight BCD digits, GHz
    uint16_t OrbitalPosition = 0;  // four BCD digits, degrees
    uint8_t WestEastFlag = 0;      // 1 east
    uint8_t Polarization = 0;      // 2 bits
    uint8_t RollOff = 0;           // 2 bits
    uint8_t ModulationSystem = 0;  // 1 DVB-S2
    uint8_t ModulationType = 0;    // 2 bits
    uint32_t SymbolRate = 0;       // seven BCD digits (28 bits), Msymbol/s
    uint8_t FECInner = 0;          // 4 bits
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TCableDelivSysDescriptor : public TBasicDescriptor {
public:
    TCableDelivSysDescriptor() { Tag = 0x44; }
    uint32_t Frequency = 0;  // eight BCD digits, MHz
    uint16_t Reserved = 0;   // 12 bits
    uint8_t FECOuter = 0;    // 4 bits
    uint8_t Modulation = 0;
    uint32_t SymbolRate = 0; // seven BCD digits (28 bits), Msymbol/s
    uint8_t FECInner = 0;    // 4 bits
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TVBILineEntry {
    uint8_t Reserved = 0;    // bits 7-6; the whole byte for data services other than 1, 2 and 4 to 7
    uint8_t FieldParity = 0;
    uint8_t LineOffset = 0;  // 5 bits
};

struct TVBIDataEntry {
    uint8_t DataServiceId = 0;
    uint8_t DataServiceDescriptorLength = 0; // must equal the number of Lines when written
    std::vector<TVBILineEntry> Lines;
};

class TVBIDataDescriptor : public TBasicDescriptor {
public:
    TVBIDataDescriptor() { Tag = 0x45; }
    std::vector<TVBIDataEntry> Entries;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TVBITeletextDescriptor : public TBasicDescriptor {
public:
    TVBITeletextDescriptor() { Tag = 0x46; }
    std::vector<TTeletextEntry> Entries; // 5 bytes each
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TBouquetNameDescriptor : public TBasicDescriptor {
public:
    TBouquetNameDescriptor() { Tag = 0x47; }
    std::string BouquetName; // Length bytes as received
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TServiceDescriptor : public TBasicDescriptor {
public:
    TServiceDescriptor() { Tag = 0x48; }
    uint8_t ServiceType = 0;
    uint8_t ProviderNameLength = 0;
    std::string RawProviderName;   // as received, character-table selector included
    std::u16string ProviderName;   // RawProviderName decoded; not written
    uint8_t ServiceNameLength = 0;
    std::string RawServiceName;
    std::u16string ServiceName;    // RawServiceName decoded; not written
    TDynByteArray TrailingBytes;   // bytes after the service name
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TCountryAvailibilityDescriptor : public TBasicDescriptor {
public:
    TCountryAvailibilityDescriptor() { Tag = 0x49; }
    uint8_t CountryAvailabilityFlag = 0;
    uint8_t Reserved = 0;               // 7 bits
    std::vector<uint32_t> CountryCodes; // three bytes each, the first in bits 23-16
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TLinkageDescriptor : public TBasicDescriptor {
public:
    TLinkageDescriptor() { Tag = 0x4A; }
    uint16_t TransportStreamId = 0;
    uint16_t OriginalNetworkId = 0;
    uint16_t ServiceId = 0;
    uint8_t LinkageType = 0;
    // Linkage type 0x08 only.
    uint8_t HandOverType = 0; // 4 bits; 0 to 3 carry NetworkId
    uint8_t Reserved = 0;     // 3 bits
    uint8_t OriginType = 0;   // 0 carries InitialServiceId
    uint16_t NetworkId = 0;
    uint16_t InitialServiceId = 0;
    TDynByteArray PrivateDataBytes; // the rest up to Length
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

struct TNVODReferenceEntry {
    uint16_t TransportStreamId = 0;
    uint16_t OriginalNetworkId = 0;
    uint16_t ServiceId = 0;
};

class TNVODReferenceDescriptor : public TBasicDescriptor {
public:
    TNVODReferenceDescriptor() { Tag = 0x4B; }
    std::vector<TNVODReferenceEntry> Entries; // 6 bytes each
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TTimeShiftedServiceDescriptor : public TBasicDescriptor {
public:
    TTimeShiftedServiceDescriptor() { Tag = 0x4C; }
    uint16_t ReferenceServiceId = 0;
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

class TS2SatDelivSysDescriptor : public TBasicDescriptor {
public:
    TS2SatDelivSysDescriptor() { Tag = 0x79; }
    uint8_t ScramblingSequenceSelector = 0;
    uint8_t MultipleInputStreamFlag = 0;
    uint8_t BackwardsCompatibilityIndicator = 0;
    uint8_t Reserved1 = 0;                // 5 bits
    uint8_t Reserved2 = 0;                // 6 bits, with the selector only
    int32_t ScramblingSequenceIndex = 0;  // 18 bits, with the selector only
    uint8_t InputStreamIdentifier = 0;    // with the flag only
    TDynByteArray TrailingBytes;
    bool GetData(TDynByteArray& bytes) const override;
    bool SetData(const uint8_t* bytes, size_t size) override;
};

// Enters the classes of this group in the factory's class table.
void EnterNetworkDescriptorClasses(TDescriptorClassTable& table);

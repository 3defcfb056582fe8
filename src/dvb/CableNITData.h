#pragma once
// The records the output-table generator builds the output NIT from: channel lists (NorDig version 2
// logical channel descriptors), cable delivery entries (one per transport stream of the network, with
// its cable delivery parameters) and the services listed under each entry. Plain data holders of the
// GUI thread with their stream forms (configuration file, NIT descriptor file).
//
// Field names here and the names the generator, the NIT editor and its files use for them:
//   TChListData:     ListId = ListID
//   TServiceData:    SlotIndex / Channel = ModuleSlot / Input, DeviceHost = RemuxAddress,
//                    AutoAdded = AutoEntry, Name / NameW = ServiceName / ServiceNameW,
//                    ReceivedName / ReceivedServiceId = InputName / InputServiceID,
//                    LogicalChannel = ChannelNumber, ChListId = ChannelListID
//   TCableDescrData: DeviceHost = OwnerAddress, NetworkId = OriginalNetworkID
//
// 8-bit strings are UTF-8 in memory and Windows-1252 in the stream forms. Every reader is
// all-or-nothing: on a short or damaged form it returns false, the record is unchanged and the stream
// is back where the form began. A nil stream reads and writes nothing (false).
#include "Extended80.h"
#include "Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One NorDig version 2 channel list.
class TChListData {
public:
    // The id range the logical channel descriptor carries, and the longest name it can hold (bytes of
    // the stream form).
    static constexpr int32_t MaxListId = 255;
    static constexpr size_t MaxNameBytes = 255;

    int32_t ListId = -1;
    std::string Name;
    // ISO 3166 three-letter code packed into the low three bytes (first letter in bits 23-16); 0 = none.
    int32_t CountryCode = 0;

    // Form: ListId (4), Name (4 + n), CountryCode (4). A list whose id is outside 0..255 or whose name
    // is longer than 255 bytes is refused: it would break the logical channel descriptor built from it.
    bool LoadFromStream(TStream* stream);
    bool SaveToStream(TStream* stream) const;
    bool operator==(const TChListData&) const = default;
};

// The generator's channel lists, in list order.
using TChannelLists = std::vector<std::unique_ptr<TChListData>>;

// A count (signed 32-bit) followed by that many list forms, as the configuration file and the NIT
// descriptor file store them. The reader refuses a negative count, a count the bytes left cannot hold,
// any refused list and a list id that appears twice; lists is replaced only on success.
bool ReadChannelLists(TStream* stream, TChannelLists& lists);
bool WriteChannelLists(TStream* stream, const TChannelLists& lists);

// One service of a cable delivery entry.
class TServiceData {
public:
    // The shortest stream form: every string empty.
    static constexpr int64_t MinFormSize = 46;

    TServiceData() = default;
    TServiceData(std::string moduleName, int32_t slotIndex, int32_t channel);

    std::string ModuleName;
    int32_t SlotIndex = 0;
    int32_t Channel = 0;
    std::string DeviceHost;
    int32_t AutoAdded = 0;
    std::string Name;
    std::u16string NameW;
    uint16_t ServiceId = 0xFFFF;
    std::string ReceivedName;
    uint16_t ReceivedServiceId = 0xFFFF;
    uint8_t ServiceType = 0;
    uint8_t Visible = 1;
    int32_t LogicalChannel = 0;
    int32_t ChListId = -1;

    bool LoadFromStream(TStream* stream);
    bool SaveToStream(TStream* stream) const;
    bool operator==(const TServiceData&) const = default;
};

using TServiceList = std::vector<std::unique_ptr<TServiceData>>;

// One transport stream of the network with its cable delivery parameters and its services (owned).
class TCableDescrData {
public:
    // The shortest stream form: empty owner address, no services.
    static constexpr int64_t MinFormSize = 39;

    virtual ~TCableDescrData() = default;

    std::string DeviceHost;
    int32_t OwnerIndex = 0;
    uint16_t TransportStreamId = 0;
    uint16_t NetworkId = 0;
    TExtended80 Frequency;      // MHz
    uint8_t FECOuter = 0;
    uint8_t Modulation = 0;
    TExtended80 SymbolRate;     // Msymbol/s
    uint8_t FECInner = 0;
    TServiceList Services;

    void ClearServices() { Services.clear(); }

    // Form: the fields above in order, then the service count S (signed 32-bit) and S service forms.
    // The services are read into a new list that replaces the old one only when the whole form was
    // read; S must be 0 or more and the bytes left must be able to hold S service forms.
    virtual bool LoadFromStream(TStream* stream);
    virtual bool SaveToStream(TStream* stream) const;
};

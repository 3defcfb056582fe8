#pragma once
// Records of the PID routing: which module channel a record belongs to (TBasicData), what the analysis
// of that channel found for one service or PID (TPIDData) and how the remapper routes it
// (TPIDFilterData). All three have one fixed binary form. The names the analysis received
// (ProviderName, ServiceName) are the stream's bytes, kept as they are in memory and in the stream, with
// their decoded forms beside them (the W fields); every other 8-bit text is UTF-8 in memory and
// Windows-1252 in the stream.
#include "Extended80.h"
#include "Stream.h"

#include <cstdint>
#include <string>

// Record kinds (TPIDData::Kind).
namespace PIDKind {
enum : uint8_t {
    ServiceHeading = 1, // heading of one service, or of the group "Unreferenced PIDs" (ServiceID 0xFFFF)
    ServiceId = 2,      // the service's id row
    PMT = 3,            // the service's PMT PID row
    PCR = 4,            // the service's PCR PID row
    Stream = 5,         // an elementary stream
    EMM = 6,            // an EMM PID listed by the CAT
    ECM = 7,            // an ECM PID of the service
    Unreferenced = 8,   // a PID that no table references
    Extra = 9,          // an extra PID passed while the filters are programmed (EIT, TDT/TOT)
};
}

// Routing modes (TPIDFilterData::Mode).
namespace PIDMode {
enum : uint8_t {
    Pass = 1,
    Remap = 2,
    Drop = 3,
    Shared = 4,         // another entry with the same PID carries it
    SharedSelected = 5, // selected as well, while another entry carries it
};
}

class TBasicData {
public:
    TBasicData(std::string moduleName, int32_t slotIndex, int32_t channel);
    virtual ~TBasicData() = default;
    TBasicData(const TBasicData&) = default;
    TBasicData& operator=(const TBasicData&) = default;

    std::string ModuleName;
    int32_t SlotIndex = 0;
    int32_t Channel = 0;

    // Reads this record's rows at the stream position. False for an absent stream or when the data ends
    // early; the record and the stream position are then unchanged.
    virtual bool LoadFromStream(TStream* stream);
    // Writes this record's rows at the stream position; false for an absent stream or a failed write.
    virtual bool SaveToStream(TStream* stream) const;
};

class TPIDData : public TBasicData {
public:
    TPIDData(std::string moduleName, int32_t slotIndex, int32_t channel);

    uint8_t Kind = 0;
    uint16_t ServiceID = 0xFFFF;
    std::string ProviderName;
    std::u16string ProviderNameW;
    std::string ServiceName;
    std::u16string ServiceNameW;
    uint8_t ServiceType = 0;
    uint16_t PMTPID = 0xFFFF;
    uint16_t PCRPID = 0xFFFF;
    int32_t PCRShareCount = 0;
    uint16_t ESPID = 0xFFFF;
    int32_t ESShareCount = 0;
    uint8_t StreamType = 0;
    uint16_t CASystemID = 0xFFFF;
    TExtended80 Rate; // kbit/s, kept as its ten stored bytes

    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) const override;
};

class TPIDFilterData : public TPIDData {
public:
    TPIDFilterData(std::string moduleName, int32_t slotIndex, int32_t channel);

    uint16_t TargetPID = 0xFFFF;
    std::string NewProviderName;
    std::string NewServiceName;
    uint8_t Mode = 0;
    int32_t Parent = -1;
    uint8_t Conflict = 0;
    int32_t Number = -1;

    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) const override;

    // The field that stands for the record's PID by its kind; 0xFFFF for other kinds.
    uint16_t GetEffectivePID() const;
};

// Effective PID of a record; 0xFFFF for an absent record.
uint16_t GetEffectivePID(const TPIDFilterData* record);

// Fewest bytes a TPIDFilterData record takes in a stream (every string empty).
constexpr int64_t kMinFilterRecordSize = 79;

#pragma once
// The service description table on PID 0x0011: table_id 0x42 for the actual transport stream (sub-table
// 0), 0x46 for other transport streams (one sub-table each), and the small builder that spreads service
// entries over sections and serialises them with a fresh CRC.
#include "DVB_Globals.h"

class TServiceDescriptionEntry {
public:
    uint16_t service_id = 0;
    uint8_t reserved_future_use = 0; // 6 bits
    uint8_t EIT_schedule_flag = 0;
    uint8_t EIT_present_following_flag = 0;
    uint8_t running_status = 0; // 3 bits
    uint8_t free_CA_mode = 0;
    uint16_t descriptors_loop_length = 0;
    TBasicDescriptorArray Descriptors;
};
using TSDEntryArr = std::vector<std::unique_ptr<TServiceDescriptionEntry>>;

class TSDSection : public TBasicSection {
public:
    uint16_t original_network_id = 0;
    uint8_t reserved_future_use = 0; // the whole byte after original_network_id
    TSDEntryArr Entries;
    bool ReadBody(const uint8_t* section, size_t size, TDescriptorContext& ctx) override;

protected:
    bool WriteBody(TDynByteArray& body) const override;
};

class TSDTTable : public TBasicTable {
public:
    explicit TSDTTable(uint8_t tableId = DVB_Const::TID_SDT_Actual) : TBasicTable(tableId) {}
    // A new empty section with that table_id at LastSectionNo + 1, numbered; index or -1 when full.
    int AddSection(uint8_t tableId);
    TSDSection* Section(int i) const { return static_cast<TSDSection*>(GetSection(i)); }

protected:
    std::unique_ptr<TBasicSection> NewSection() const override { return std::make_unique<TSDSection>(); }
};

class TSDT : public TSITable {
public:
    TSDT();
    void Clear() override;
    bool LoadFromPages(const TRPageInfoArr& pages) override;
    bool SaveToPageFile(const std::string& fileName) override;
    int AddOtherTS(uint16_t transportStreamId);
    TSDTTable* Table(int i) const { return static_cast<TSDTTable*>(GetTable(i)); }
};

// Plan of one built section.
struct TSecInfo {
    int32_t SectionCount = 0;
    int32_t SectionNo = 0;
    int32_t LoopBytes = 0;
    int32_t EntryCount = 0;
    int32_t FirstEntry = 0;
};
using TSecInfoArr = std::vector<TSecInfo>;

// Largest service loop of one section (keeps section_length at most 1021).
constexpr int32_t MaxSDTLoopBytes = 1009;

// Plans the sections for a list of service entries. False (and no plan) when an entry is larger than
// a section's service loop.
bool SplitServicesIntoSections(const TSDEntryArr& entries, bool flag, TSecInfoArr& infos);
// Serialises one planned section (pointer_field first) with the template's header, its version plus
// one and a fresh CRC; empty bytes when there is no template, the plan does not match the entries or
// a descriptor cannot be serialised.
void BuildSDTSection(const TSDSection* templ, const TSDEntryArr& entries, const TSecInfo& info, TDynByteArray& bytes);
bool CloneServiceEntry(TDescriptorContext& ctx, const TServiceDescriptionEntry* source,
                       std::unique_ptr<TServiceDescriptionEntry>& target);
